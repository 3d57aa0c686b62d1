/* Object editing internals: the operator definitions and the copying steps the tests reach. */
#pragma once

struct Base;
struct bContext;
struct Scene;
struct wmOperator;
struct wmOperatorType;

/* UserDef.dupflag */
#define DUP_MESH 0x1
#define DUP_CURVE 0x2
#define DUP_SURF 0x4
#define DUP_FONT 0x8
#define DUP_MBALL 0x10
#define DUP_LAMP 0x20
#define DUP_IPO 0x40
#define DUP_MAT 0x80
#define DUP_TEX 0x100
#define DUP_ARM 0x200
#define DUP_ACT 0x400
#define DUP_PSYS 0x800

/* Base.flag: made from a dupli. */
#define OB_FROMDUPLI 0x200

void OBJECT_OT_mode_set(wmOperatorType *ot);
void OBJECT_OT_editmode_toggle(wmOperatorType *ot);
void OBJECT_OT_posemode_toggle(wmOperatorType *ot);
void OBJECT_OT_delete(wmOperatorType *ot);
void OBJECT_OT_duplicate(wmOperatorType *ot);
void OBJECT_OT_add_named(wmOperatorType *ot);
void OBJECT_OT_duplicates_make_real(wmOperatorType *ot);
void OBJECT_OT_add(wmOperatorType *ot);
void OBJECT_OT_effector_add(wmOperatorType *ot);
void OBJECT_OT_camera_add(wmOperatorType *ot);
void OBJECT_OT_curve_add(wmOperatorType *ot);
void OBJECT_OT_surface_add(wmOperatorType *ot);
void OBJECT_OT_metaball_add(wmOperatorType *ot);
void OBJECT_OT_text_add(wmOperatorType *ot);
void OBJECT_OT_armature_add(wmOperatorType *ot);
void OBJECT_OT_lamp_add(wmOperatorType *ot);
void OBJECT_OT_group_instance_add(wmOperatorType *ot);

/* A copy of base at the head of the scene's bases (null for an object in pose mode); the data
 * as dupflag asks, tracked through newid. */
Base *object_duplicate_base_internal(Base *base, Scene *scene, int dupflag);
/* Points the selected objects at the copies made in this operation and clears the marks. */
void object_duplicate_relink(Scene *scene, int dupflag);
/* The duplicate command on bases (C may be null); sources deselected, copies selected. */
void object_duplicate_bases(bContext *C, Scene *scene, Base **bases, int count, int dupflag);
/* Removes the bases; 1 when a lamp was among them (the shaded display lists were rebuilt). */
int object_delete_bases(Scene *scene, Base **bases, int count);
/* Turns the instances of base's dupli settings into objects. */
void object_duplicates_make_real(Scene *scene, Base *base);

/* The object module's operator types in registration order; define is null for a type that
 * another part of object editing provides when it lands. */
struct ObjectOperatorEntry {
  const char *idname;
  void (*define)(wmOperatorType *ot);
};
const ObjectOperatorEntry *object_operator_table(int *r_count);

/* ---- Relations, selection and object properties ---- */

struct EnumPropertyItem;
struct Object;
/* The object types of the typed add and select-by-type menus. */
extern const EnumPropertyItem object_type_items[];

/* The bases of a context collection ("visible_bases", "selected_editable_bases" ...) that have
 * an object. */
#include <vector>
std::vector<Base *> object_context_bases(const bContext *C, const char *member);
/* The objects of the selected editable bases. */
std::vector<Object *> object_selected_editable_objects(const bContext *C);

/* Rewrites a name to its mirror side name in place: Arm.L.001 -> Arm.R.001, L.sword -> R.sword,
 * leftHand -> rightHand, HandRIGHT -> HandLEFT; names without a side stay. */
void object_side_name_flip(char name[32]);

void OBJECT_OT_select_all(wmOperatorType *ot);
void OBJECT_OT_select_inverse(wmOperatorType *ot);
void OBJECT_OT_select_by_type(wmOperatorType *ot);
void OBJECT_OT_select_by_layer(wmOperatorType *ot);
void OBJECT_OT_select_linked(wmOperatorType *ot);
void OBJECT_OT_select_grouped(wmOperatorType *ot);
void OBJECT_OT_select_same_group(wmOperatorType *ot);
void OBJECT_OT_select_mirror(wmOperatorType *ot);
void OBJECT_OT_select_name(wmOperatorType *ot);
void OBJECT_OT_select_random(wmOperatorType *ot);

/* For every object of main parented to ob: its current world matrix into its channels and a
 * parent inverse that keeps it there after ob's transform or geometry moved. */
struct Main;
void object_children_parent_inverse_fix(Object *ob, Scene *scene, Main *main);

void OBJECT_OT_location_clear(wmOperatorType *ot);
void OBJECT_OT_rotation_clear(wmOperatorType *ot);
void OBJECT_OT_scale_clear(wmOperatorType *ot);
void OBJECT_OT_origin_clear(wmOperatorType *ot);
void OBJECT_OT_visual_transform_apply(wmOperatorType *ot);
void OBJECT_OT_location_apply(wmOperatorType *ot);
void OBJECT_OT_scale_apply(wmOperatorType *ot);
void OBJECT_OT_rotation_apply(wmOperatorType *ot);
void OBJECT_OT_origin_set(wmOperatorType *ot);

void OBJECT_OT_parent_set(wmOperatorType *ot);
void OBJECT_OT_parent_no_inverse_set(wmOperatorType *ot);
void OBJECT_OT_parent_clear(wmOperatorType *ot);
void OBJECT_OT_vertex_parent_set(wmOperatorType *ot);
void OBJECT_OT_slow_parent_set(wmOperatorType *ot);
void OBJECT_OT_slow_parent_clear(wmOperatorType *ot);
void OBJECT_OT_track_set(wmOperatorType *ot);
void OBJECT_OT_track_clear(wmOperatorType *ot);

void OBJECT_OT_convert(wmOperatorType *ot);
void OBJECT_OT_join(wmOperatorType *ot);
void OBJECT_OT_join_shapes(wmOperatorType *ot);

void OBJECT_OT_proxy_make(wmOperatorType *ot);
void OBJECT_OT_move_to_layer(wmOperatorType *ot);
void OBJECT_OT_make_links_scene(wmOperatorType *ot);
void OBJECT_OT_make_links_data(wmOperatorType *ot);
void OBJECT_OT_make_local(wmOperatorType *ot);
void OBJECT_OT_make_single_user(wmOperatorType *ot);
void OBJECT_OT_drop_named_material(wmOperatorType *ot);

void OBJECT_OT_restrictview_clear(wmOperatorType *ot);
void OBJECT_OT_restrictview_set(wmOperatorType *ot);
void OBJECT_OT_restrictrender_clear(wmOperatorType *ot);
void OBJECT_OT_restrictrender_set(wmOperatorType *ot);
void OBJECT_OT_shade_smooth(wmOperatorType *ot);
void OBJECT_OT_shade_flat(wmOperatorType *ot);
void OBJECT_OT_paths_calculate(wmOperatorType *ot);
void OBJECT_OT_paths_clear(wmOperatorType *ot);
void OBJECT_OT_game_property_new(wmOperatorType *ot);
void OBJECT_OT_game_property_remove(wmOperatorType *ot);
void OBJECT_OT_game_property_copy(wmOperatorType *ot);
void OBJECT_OT_logic_bricks_copy(wmOperatorType *ot);

/* Operator set-up with the register and undo flags; tip null keeps the default. */
void object_operator_define(wmOperatorType *ot, const char *name, const char *idname,
                            const char *tip, int (*exec)(bContext *, wmOperator *),
                            bool (*poll)(bContext *));
bool object_poll_active_editable(bContext *C);
bool object_poll_view3d(bContext *C);
bool object_poll_scene_editable(bContext *C);
/* Flushes the recalculation tags over the scene's visible layers; null does nothing. */
void object_scene_flush(Scene *scene);
