/* 3D-view operators that edit settings rather than the view: the scene's render border dragged
 * over the camera frame, the view's background pictures, the 3D cursor placed with a click and
 * the transform manipulator's start and kinds. The functions below the registration run
 * without a window. Main thread. */
#pragma once

struct ARegion;
struct BGpic;
struct Scene;
struct View3D;
struct bContext;
struct rctf;
struct rcti;

void view3d_border_cursor_operatortypes(void);

/* The border of rect (region pixels) as fractions of frame, clamped to 0..1; border rendering
 * is switched off for the whole frame or an empty border. */
void view3d_render_border_set(Scene *scene, const rctf *frame, const rcti *rect);
BGpic *view3d_background_image_add(View3D *v3d);
/* Frees entry index of the list (an index beyond it: nothing). */
void view3d_background_image_remove(View3D *v3d, int index);
/* Moves the cursor under mouse (region pixels): by the inverse projection when the cursor
 * cannot be projected, else onto the surface under the mouse when use_depth finds one (GL
 * context current), else at its own depth. */
void view3d_cursor3d_place(Scene *scene, View3D *v3d, ARegion *region, const short mouse[2],
                           int use_depth);

/* What the transform system fills; null: the manipulator never takes a click. */
struct ED_View3DManipulatorHooks {
  /* 1 when the click on the manipulator started a transform. */
  int (*manipulator_click_transform)(bContext *C, const struct wmEvent *event, void *op);
  /* Defines "constraint_axis" and "constraint_orientation" on the operator type. */
  void (*constraint_props_define)(struct wmOperatorType *ot);
};
extern ED_View3DManipulatorHooks ED_view3d_manipulator_hooks;
