/* Object-data editing internals: the weight helpers the vertex-group operators share, the
 * operator definitions and the pieces the tests reach. */
#pragma once

struct bContext;
struct EditMesh;
struct EditMeshVert;
struct MDeformVert;
struct MDeformWeight;
struct Object;
struct PointerRNA;
struct wmOperator;
struct wmOperatorType;

/* The weights of an edit vertex (null without the layer or block). */
MDeformVert *vgroup_edit_vert_weights(EditMesh *em, EditMeshVert *eve);
/* The edit mesh of a mesh object in edit mode, else null. */
EditMesh *vgroup_object_edit_mesh(Object *ob);
/* Entries of one vertex: the last entry of def_nr (null when absent), its removal, and a weight
 * applied with a WEIGHT_* mode. */
MDeformWeight *vgroup_weight_entry_find(const MDeformVert *dv, int def_nr);
void vgroup_weight_entry_remove(MDeformVert *dv, int def_nr);
void vgroup_weight_apply(MDeformVert *dv, int def_nr, float weight, int mode);

/* The object of an operator that edits one stack element: the context member's owner (type
 * struct_name), else "object", else the active object; null when that fails the poll rules. */
Object *object_data_context_owner(bContext *C, const char *member, const char *struct_name,
                                  bool *r_member_linked);

/* Operator set-up with the register and undo flags; tip null keeps the default. */
void object_data_operator_define(wmOperatorType *ot, const char *name, const char *idname,
                                 const char *tip, bool (*poll)(bContext *),
                                 int (*exec)(bContext *, wmOperator *));
/* Tags ob's data for re-evaluation and sends note with ob; returns finished. */
int object_data_changed(bContext *C, Object *ob, unsigned int note);
/* The placeholder list of a run-time enumeration before its items exist. */
struct EnumPropertyItem;
extern const EnumPropertyItem object_data_no_items[];

/* Vertex groups */
void OBJECT_OT_vertex_group_add(wmOperatorType *ot);
void OBJECT_OT_vertex_group_remove(wmOperatorType *ot);
void OBJECT_OT_vertex_group_assign(wmOperatorType *ot);
void OBJECT_OT_vertex_group_remove_from(wmOperatorType *ot);
void OBJECT_OT_vertex_group_select(wmOperatorType *ot);
void OBJECT_OT_vertex_group_deselect(wmOperatorType *ot);
void OBJECT_OT_vertex_group_copy_to_linked(wmOperatorType *ot);
void OBJECT_OT_vertex_group_copy_to_selected(wmOperatorType *ot);
void OBJECT_OT_vertex_group_copy(wmOperatorType *ot);
void OBJECT_OT_vertex_group_normalize(wmOperatorType *ot);
void OBJECT_OT_vertex_group_normalize_all(wmOperatorType *ot);
void OBJECT_OT_vertex_group_invert(wmOperatorType *ot);
void OBJECT_OT_vertex_group_levels(wmOperatorType *ot);
void OBJECT_OT_vertex_group_blend(wmOperatorType *ot);
void OBJECT_OT_vertex_group_clean(wmOperatorType *ot);
void OBJECT_OT_vertex_group_mirror(wmOperatorType *ot);
void OBJECT_OT_vertex_group_set_active(wmOperatorType *ot);
void OBJECT_OT_vertex_group_sort(wmOperatorType *ot);
void OBJECT_OT_vertex_group_move(wmOperatorType *ot);

/* Modifiers */
void OBJECT_OT_modifier_add(wmOperatorType *ot);
void OBJECT_OT_modifier_remove(wmOperatorType *ot);
void OBJECT_OT_modifier_move_up(wmOperatorType *ot);
void OBJECT_OT_modifier_move_down(wmOperatorType *ot);
void OBJECT_OT_modifier_apply(wmOperatorType *ot);
void OBJECT_OT_modifier_convert(wmOperatorType *ot);
void OBJECT_OT_modifier_copy(wmOperatorType *ot);
void OBJECT_OT_multires_subdivide(wmOperatorType *ot);
void OBJECT_OT_multires_reshape(wmOperatorType *ot);
void OBJECT_OT_multires_higher_levels_delete(wmOperatorType *ot);
void OBJECT_OT_multires_save_external(wmOperatorType *ot);
void OBJECT_OT_multires_pack_external(wmOperatorType *ot);
void OBJECT_OT_meshdeform_bind(wmOperatorType *ot);
void OBJECT_OT_explode_refresh(wmOperatorType *ot);

/* Constraints */
void OBJECT_OT_constraint_add(wmOperatorType *ot);
void OBJECT_OT_constraint_add_with_targets(wmOperatorType *ot);
void OBJECT_OT_constraint_copy(wmOperatorType *ot);
void POSE_OT_constraint_add(wmOperatorType *ot);
void POSE_OT_constraint_add_with_targets(wmOperatorType *ot);
void OBJECT_OT_constraints_clear(wmOperatorType *ot);
void POSE_OT_constraints_clear(wmOperatorType *ot);
void POSE_OT_ik_add(wmOperatorType *ot);
void POSE_OT_ik_clear(wmOperatorType *ot);
void CONSTRAINT_OT_delete(wmOperatorType *ot);
void CONSTRAINT_OT_move_up(wmOperatorType *ot);
void CONSTRAINT_OT_move_down(wmOperatorType *ot);
void CONSTRAINT_OT_stretchto_reset(wmOperatorType *ot);
void CONSTRAINT_OT_limitdistance_reset(wmOperatorType *ot);
void CONSTRAINT_OT_childof_set_inverse(wmOperatorType *ot);
void CONSTRAINT_OT_childof_clear_inverse(wmOperatorType *ot);

/* Shape keys */
void OBJECT_OT_shape_key_add(wmOperatorType *ot);
void OBJECT_OT_shape_key_remove(wmOperatorType *ot);
void OBJECT_OT_shape_key_clear(wmOperatorType *ot);
void OBJECT_OT_shape_key_mirror(wmOperatorType *ot);
void OBJECT_OT_shape_key_move(wmOperatorType *ot);

/* Groups */
void GROUP_OT_create(wmOperatorType *ot);
void GROUP_OT_objects_remove(wmOperatorType *ot);
void GROUP_OT_objects_add_active(wmOperatorType *ot);
void GROUP_OT_objects_remove_active(wmOperatorType *ot);
void OBJECT_OT_group_add(wmOperatorType *ot);
void OBJECT_OT_group_link(wmOperatorType *ot);
void OBJECT_OT_group_remove(wmOperatorType *ot);

/* Hooks */
void OBJECT_OT_hook_add_selob(wmOperatorType *ot);
void OBJECT_OT_hook_add_newob(wmOperatorType *ot);
void OBJECT_OT_hook_remove(wmOperatorType *ot);
void OBJECT_OT_hook_select(wmOperatorType *ot);
void OBJECT_OT_hook_assign(wmOperatorType *ot);
void OBJECT_OT_hook_reset(wmOperatorType *ot);
void OBJECT_OT_hook_recenter(wmOperatorType *ot);

/* Baking */
void OBJECT_OT_bake_image(wmOperatorType *ot);

/* Fills the slots other modules keep for object-data editing. */
void object_data_hooks_install(void);
