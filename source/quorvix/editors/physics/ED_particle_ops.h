/* Particle edit mode's polls, selection entry points of the 3D view and operator types. Their
 * registration and the "Particle" keymap come with the physics operators. */
#pragma once

struct PointerRNA;
struct bContext;
struct rcti;
struct wmOperator;
struct wmOperatorType;

/* A scene and an editable active object with a particle system, cloth or soft body. */
int pe_physics_poll(const bContext *C);
/* Particle edit mode on a hair system. */
int pe_hair_mode_poll(const bContext *C);
/* Particle edit mode in the main region of a 3D view. */
int pe_view3d_mode_poll(const bContext *C);

/* The 3D view's gestures; operator results. */
int PE_select_nearest(bContext *C, const short mouse[2], int extend);
int PE_select_in_box(bContext *C, const rcti *rect, int select, int extend);
int PE_select_in_circle(bContext *C, int select, const short mouse[2], float radius);
int PE_select_in_lasso(bContext *C, const short (*points)[2], int count, int select);

/* The brush stroke: 0 when no brush is active (the operator's custom data is set otherwise);
 * one step applies the active brush at the stroke element's "mouse" with its "flip". */
int pe_brush_stroke_begin(bContext *C, wmOperator *op);
void pe_brush_stroke_step(PointerRNA *itemptr, bContext *C, wmOperator *op);

/* The brush circle at the mouse (the paint cursor of the mode). */
void pe_draw_brush_circle(bContext *C, int x, int y, void *custom_data);

void PARTICLE_OT_select_all(wmOperatorType *ot);
void PARTICLE_OT_select_roots(wmOperatorType *ot);
void PARTICLE_OT_select_tips(wmOperatorType *ot);
void PARTICLE_OT_select_linked(wmOperatorType *ot);
void PARTICLE_OT_select_less(wmOperatorType *ot);
void PARTICLE_OT_select_more(wmOperatorType *ot);
void PARTICLE_OT_select_inverse(wmOperatorType *ot);
void PARTICLE_OT_hide(wmOperatorType *ot);
void PARTICLE_OT_reveal(wmOperatorType *ot);
void PARTICLE_OT_particle_edit_toggle(wmOperatorType *ot);
void PARTICLE_OT_rekey(wmOperatorType *ot);
void PARTICLE_OT_subdivide(wmOperatorType *ot);
void PARTICLE_OT_remove_doubles(wmOperatorType *ot);
void PARTICLE_OT_delete(wmOperatorType *ot);
void PARTICLE_OT_weight_set(wmOperatorType *ot);
void PARTICLE_OT_edited_clear(wmOperatorType *ot);
void PARTICLE_OT_mirror(wmOperatorType *ot);
void PARTICLE_OT_brush_edit(wmOperatorType *ot);
void PARTICLE_OT_brush_radial_control(wmOperatorType *ot);
