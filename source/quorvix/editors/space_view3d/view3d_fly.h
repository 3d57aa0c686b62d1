/* Fly mode: the modal operator that turns a 3D view into a flight camera, and what it needs of
 * the animation editors. */
#pragma once

struct ID;
struct Object;
struct RegionView3D;
struct Scene;
struct bContext;
struct wmKeyConfig;
struct wmOperatorType;

/* Fly modal keymap values. */
enum {
  FLY_MODAL_CANCEL = 1,
  FLY_MODAL_CONFIRM,
  FLY_MODAL_ACCELERATE,
  FLY_MODAL_DECELERATE,
  FLY_MODAL_PAN_ENABLE,
  FLY_MODAL_PAN_DISABLE,
  FLY_MODAL_FORWARD,
  FLY_MODAL_BACKWARD,
  FLY_MODAL_LEFT,
  FLY_MODAL_RIGHT,
  FLY_MODAL_UP,
  FLY_MODAL_DOWN,
  FLY_MODAL_AXIS_LOCK_X,
  FLY_MODAL_AXIS_LOCK_Z,
  FLY_MODAL_PRECISION_ENABLE,
  FLY_MODAL_PRECISION_DISABLE,
};

/* Automatic keying of the flown camera; a null slot keys nothing. */
struct View3DFlyHooks {
  /* May automatic keying key id at the scene frame now. */
  int (*autokey_allowed)(Scene *scene, ID *id);
  /* Inserts keys on ob through the built-in keying set called name ("Rotation", "Location") at
   * frame, with ob as its relative source. */
  void (*builtin_keyingset_apply)(bContext *C, Object *ob, const char *name, float frame);
};
extern View3DFlyHooks view3d_fly_hooks;

/* The world matrix of an object standing at the view. */
void view3d_view_to_object_matrix(float mat[4][4], const RegionView3D *rv3d);
void VIEW3D_OT_fly(wmOperatorType *ot);
/* "View3D Fly Modal", when the key configuration has none of that name. */
void view3d_fly_modal_keymap(wmKeyConfig *keyconf);
