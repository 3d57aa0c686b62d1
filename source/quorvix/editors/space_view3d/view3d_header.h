/* The 3D view's header buttons (mode menu, shading, pivot, manipulator, orientation, mesh
 * select modes, layers), their handler and the layers operator. Main thread only. */
#pragma once

struct ARegionType;
struct Scene;
struct bContext;
struct uiLayout;
struct wmOperatorType;

/* Header button events. */
enum {
  V3D_HEADER_EVENT_MODE = 108,
  V3D_HEADER_EVENT_SELECT_VERTEX = 110,
  V3D_HEADER_EVENT_SELECT_EDGE = 111,
  V3D_HEADER_EVENT_SELECT_FACE = 112,
  V3D_HEADER_EVENT_MANIPULATOR_TRANSLATE = 116,
  V3D_HEADER_EVENT_MANIPULATOR_ROTATE = 117,
  V3D_HEADER_EVENT_MANIPULATOR_SCALE = 118,
  V3D_HEADER_EVENT_REDRAW = 119,
  V3D_HEADER_EVENT_ORIENTATION = 120,
  V3D_HEADER_EVENT_REDRAW_ONLY = 122,
};

/* View3D.flag mode bits refreshed at every header draw. */
#define V3D_MODE_EDIT 0x10
#define V3D_MODE_VERTEX_PAINT 0x20
#define V3D_MODE_FACE_MASK 0x40
#define V3D_MODE_POSE 0x80
#define V3D_MODE_TEXTURE_PAINT 0x100
#define V3D_MODE_WEIGHT_PAINT 0x200

/* Calls into the transform system; a null slot leaves the orientation menu out. */
struct View3DHeaderHooks {
  /* A menu string of the built-in and the scene's custom orientations under title, freed by the
   * caller with MEM_free_block. */
  char *(*transform_orientation_menu_string)(bContext *C, const char *title);
  /* The number of the scene's custom orientations. */
  int (*transform_orientation_count)(bContext *C);
};
extern View3DHeaderHooks view3d_header_hooks;

/* Program-wide, rebuilt by each call of view3d_mode_menu_string. */
extern char view3d_mode_menu_buffer[512];
const char *view3d_mode_menu_string(Scene *scene);
void view3d_header_buttons_draw(uiLayout *layout, bContext *C);
void view3d_header_buttons_handle(bContext *C, void *arg, int event);
/* A scene-locked 3D view outside local view hands its layers and camera to the scene and to
 * every other locked view of the scene. */
void ED_view3d_scene_lock_copy(bContext *C);
void VIEW3D_OT_layers(wmOperatorType *ot);
/* The header type that draws the area's standard buttons and then the 3D view's own. */
void view3d_header_types_register(ARegionType *art);
