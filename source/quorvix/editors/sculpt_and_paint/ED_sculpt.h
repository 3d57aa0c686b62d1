/* Sculpt mode: what the rest of the program reaches of it. Main thread. */
#pragma once

struct ARegion;
struct Object;
struct RegionView3D;
struct bContext;

/* "SCULPT_OT_radial_control", "SCULPT_OT_brush_stroke", "SCULPT_OT_sculptmode_toggle" and
 * "SCULPT_OT_set_persistent_base", in that order. */
void ED_sculpt_register_operators(void);
/* Fills the lower modules' sculpt slots and hands the operator registration to start-up. */
void ED_sculpt_hooks_install(void);

/* The four planes (negated) of the changed screen rectangle, widened by 2 pixels, for drawing
 * only what a dab changed; clears the hierarchy's redraw flags. 0 when there is no session or
 * the rectangle is empty. */
int ED_sculpt_redraw_clip_planes(float planes[4][4], ARegion *region, RegionView3D *rv3d,
                                 Object *ob);
/* Writes sculpted multires displacements back when the active object is in sculpt mode (before
 * a document is saved). */
void ED_sculpt_flush_multires(bContext *C);

/* The texture-paint operators: "PAINT_OT_texture_paint_toggle", the two radial controls,
 * "PAINT_OT_image_paint", "PAINT_OT_sample_color", "PAINT_OT_grab_clone",
 * "PAINT_OT_clone_cursor_set", "PAINT_OT_project_image" and "PAINT_OT_image_from_view". */
void ED_paint_texture_register_operators(void);
/* Polls of texture painting, also used by the paint keymaps. */
int paint_image_poll(bContext *C);
int paint_mode_toggle_poll(bContext *C);
int paint_texture_mode_poll(bContext *C);
int paint_texture_keymap_poll(bContext *C);
int paint_face_mask_poll(bContext *C);
/* Adds the brush circle of image painting when enable and none exists, removes it otherwise. */
void paint_image_cursor_toggle(int enable, bContext *C);
