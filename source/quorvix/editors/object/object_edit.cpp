/* Edit mode and the object modes: entering and leaving edit mode (meshes), the edit-mode
 * toggle, the mode setter and the "Object Non-modal" keymap. */

#include "ED_object.h"
#include "HOOK_registry.h"

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "ED_screen.h"
#include "ED_space_api.h"
#include "WM_document_api.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QVI_editmesh_types.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "id_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "space_types.h"
#include "screen_types.h"
#include "view3d_types.h"

/* Types with an edit mode: mesh, curve, surface, text, metaball, lattice, armature. */
static bool object_type_has_editmode(int type)
{
  switch (type) {
    case OB_MESH:
    case OB_CURVE:
    case OB_SURFACE:
    case OB_TEXT:
    case OB_META:
    case OB_LATTICE:
    case OB_ARMATURE: return true;
    default: return false;
  }
}

static const char *object_mode_toggle_opname(int mode)
{
  if (mode & OB_MODE_EDIT) {
    return "OBJECT_OT_editmode_toggle";
  }
  switch (mode) {
    case 2: return "SCULPT_OT_sculptmode_toggle";
    case 4: return "PAINT_OT_vertex_paint_toggle";
    case 8: return "PAINT_OT_weight_paint_toggle";
    case 16: return "PAINT_OT_texture_paint_toggle";
    case 32: return "PARTICLE_OT_particle_edit_toggle";
    case 64: return "OBJECT_OT_posemode_toggle";
    default: return nullptr;
  }
}

void ED_object_modes_toggle(bContext *C, int mode)
{
  static const int order[] = {2, 4, 8, 16, 32, 64, 1};
  for (int bit : order) {
    if (mode & bit) {
      WM_operator_call_by_name(C, object_mode_toggle_opname(bit), WM_OP_EXEC_REGION_WIN, nullptr);
    }
  }
}

static bool base_layer_visible(bContext *C, const Scene *scene, const Base *base)
{
  const ScrArea *area = CTX_get_area(C);
  if (area && area->spacetype == SPACE_VIEW3D) {
    const View3D *v3d = CTX_get_view3d_space(C);
    return v3d && (base->lay & v3d->lay);
  }
  return (base->lay & scene->lay) != 0;
}

void ED_object_editmode_enter(bContext *C, int flag)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene || scene->id.lib) {
    return;
  }
  Base *base = (flag & EM_IGNORE_LAYER) ? scene->basact : CTX_get_active_base(C);
  if (!base || (!(flag & EM_IGNORE_LAYER) && !base_layer_visible(C, scene, base))) {
    return;
  }
  Object *ob = base->object;
  if (!ob || !ob->data || QKE_object_is_library_data(ob)) {
    return;
  }
  ob->restore_mode = ob->mode;
  ED_object_modes_toggle(C, ob->mode);
  ob->mode = OB_MODE_EDIT;

  if (ob->type != OB_MESH) {
    /* Only meshes have an edit mode built; other kinds stay in object mode. */
    scene->obedit = nullptr;
    ob->mode &= ~OB_MODE_EDIT;
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_OBJECT, scene);
    if (flag & EM_DO_UNDO) {
      ED_undo_push_step(C, "Enter Editmode");
    }
    return;
  }
  scene->obedit = ob;
  Mesh *me = static_cast<Mesh *>(ob->data);
  if (me->pv) {
    QKE_mesh_partial_visibility_clear(ob, me);
  }
  EM_editmesh_from_mesh(scene, ob);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_EDIT_MESH, scene);
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  if (flag & EM_DO_UNDO) {
    ED_undo_push_step(C, "Enter Editmode");
  }
}

void ED_object_editmode_leave(bContext *C, int flag)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  if (!scene || !obedit) {
    return;
  }
  if (obedit->type == OB_MESH) {
    Mesh *me = static_cast<Mesh *>(obedit->data);
    EditMesh *em = me->edit_mesh;
    if (em && em->totvert > 2000000000) {
      return;
    }
    if (em) {
      EM_mesh_from_editmesh(scene, obedit);
      if (flag & EM_FREEDATA) {
        EM_editmesh_free(em);
        MEM_free_block(em);
        me->edit_mesh = nullptr;
      }
    }
    if ((obedit->restore_mode & 8) && ED_editor_hooks.mesh_mirror_end) {
      ED_editor_hooks.mesh_mirror_end();
    }
  }
  if (!(flag & EM_FREEDATA)) {
    return;
  }
  scene->obedit = nullptr;
  if (QKE_dag_hooks.ptcache_reset_all_of_object) {
    QKE_dag_hooks.ptcache_reset_all_of_object(scene, obedit, 2);
  }
  obedit->recalc |= OB_RECALC_OB | OB_RECALC_DATA;
  if (flag & EM_DO_UNDO) {
    ED_undo_push_step(C, "Editmode");
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_OBJECT, scene);
  obedit->mode &= ~OB_MODE_EDIT;
}

/* ---- Operators ---- */

static bool editmode_toggle_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  return ob && ob->data && !static_cast<ID *>(ob->data)->lib && object_type_has_editmode(ob->type);
}

static int editmode_toggle_exec(bContext *C, wmOperator *)
{
  if (CTX_get_edit_object(C)) {
    ED_object_editmode_leave(C, EM_FREEDATA | 2 | EM_WAITCURSOR | EM_DO_UNDO);
  }
  else {
    ED_object_editmode_enter(C, EM_WAITCURSOR);
  }
  return OPERATOR_FINISHED;
}

static void OBJECT_OT_editmode_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Toggle Editmode";
  ot->idname = "OBJECT_OT_editmode_toggle";
  ot->tip = "Toggle object's editmode";
  ot->on_exec = editmode_toggle_exec;
  ot->on_poll = editmode_toggle_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

static const EnumPropertyItem object_mode_items[] = {
    {0, "OBJECT", 0, "Object", ""},
    {1, "EDIT", 0, "Edit", ""},
    {2, "SCULPT", 0, "Sculpt", ""},
    {4, "VERTEX_PAINT", 0, "Vertex Paint", ""},
    {8, "WEIGHT_PAINT", 0, "Weight Paint", ""},
    {16, "TEXTURE_PAINT", 0, "Texture Paint", ""},
    {32, "PARTICLE_EDIT", 0, "Particle Edit", ""},
    {64, "POSE", 0, "Pose", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static bool object_mode_compatible(const Object *ob, int mode)
{
  if (mode == 0) {
    return true;
  }
  if (!ob) {
    return false;
  }
  switch (ob->type) {
    case OB_MESH: return (mode & (1 | 2 | 4 | 8 | 16 | 32)) != 0;
    case OB_CURVE:
    case OB_SURFACE:
    case OB_TEXT:
    case OB_META: return (mode & 1) != 0;
    case OB_LATTICE: return (mode & (1 | 8)) != 0;
    case OB_ARMATURE: return (mode & (1 | 64)) != 0;
    default: return false;
  }
}

static void object_mode_toggle_call(bContext *C, int mode)
{
  if (const char *name = object_mode_toggle_opname(mode)) {
    WM_operator_call_by_name(C, name, WM_OP_EXEC_REGION_WIN, nullptr);
  }
}

static int object_mode_set_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  const int mode = RNA_enum_get(op->ptr, "mode");
  const int saved = ob ? ob->mode : 0;
  const bool toggle = RNA_boolean_get(op->ptr, "toggle") != 0;
  if (!ob || !object_mode_compatible(ob, mode)) {
    return OPERATOR_PASS_THROUGH;
  }
  if (ob->mode != 0 && ob->mode != mode) {
    object_mode_toggle_call(C, ob->mode);
  }
  if (mode == 0 || (ob->mode == mode && !toggle)) {
    return OPERATOR_FINISHED;
  }
  object_mode_toggle_call(C, mode);
  if (toggle) {
    if (ob->mode == mode) {
      ob->restore_mode = saved;
    }
    else if (ob->restore_mode != 0 && ob->restore_mode != mode) {
      object_mode_toggle_call(C, ob->restore_mode);
    }
  }
  return OPERATOR_FINISHED;
}

static bool object_mode_set_poll(bContext *C)
{
  return ED_poll_object_active_editable(C) != 0;
}

static void OBJECT_OT_mode_set(wmOperatorType *ot)
{
  ot->ui_name = "Set Object Mode";
  ot->idname = "OBJECT_OT_mode_set";
  ot->tip = "Sets the object interaction mode";
  ot->on_exec = object_mode_set_exec;
  ot->on_poll = object_mode_set_poll;
  RNA_def_enum(ot->props_struct, "mode", object_mode_items, 0, "Mode", "");
  RNA_def_boolean_prop(ot->props_struct, "toggle", 0, "Toggle", "");
}

void ED_object_operatortypes_register(void)
{
  WM_operatortype_register(OBJECT_OT_mode_set);
  WM_operatortype_register(OBJECT_OT_editmode_toggle);
}

void ED_object_keymap_define(wmKeyConfig *keyconf)
{
  struct Item {
    int type, modifier, mode;
  };
  static const Item items[] = {
      {TAB, 0, 1}, {TAB, KM_CTRL, 64}, {V, 0, 4}, {TAB, KM_CTRL, 8}};
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Object Non-modal", 0, 0);
  for (const Item &it : items) {
    wmKeyMapItem *kmi = WM_keymap_item_add(km, "OBJECT_OT_mode_set", it.type, WM_EVENT_PRESS,
                                           it.modifier, 0);
    wm_keymap_item_int_set(kmi, "mode", it.mode);
    wm_keymap_item_boolean_set(kmi, "toggle", true);
  }
  WM_keymap_item_add(km, "OBJECT_OT_origin_set", C, WM_EVENT_PRESS, KM_SHIFT | KM_CTRL | KM_ALT,
                     0);
}

void ED_keymap_proportional_editing_items(wmKeyConfig * /*keyconf*/, wmKeyMap *km, int level)
{
  if (level < 1) {
    return;
  }
  wmKeyMapItem *kmi =
      WM_keymap_item_add(km, "WM_OT_context_cycle_enum", O, WM_EVENT_PRESS, KM_SHIFT, 0);
  wm_keymap_item_string_set(kmi, "path", "tool_settings.proportional_editing_falloff");
  struct Toggle {
    int modifier;
    const char *other;
  };
  const Toggle toggles[] = {{0, "ENABLED"}, {KM_ALT, "CONNECTED"}};
  for (int i = 0; i < (level >= 2 ? 2 : 1); i++) {
    kmi = WM_keymap_item_add(km, "WM_OT_context_toggle_enum", O, WM_EVENT_PRESS,
                             toggles[i].modifier, 0);
    wm_keymap_item_string_set(kmi, "path", "tool_settings.proportional_editing");
    wm_keymap_item_string_set(kmi, "value_1", "DISABLED");
    wm_keymap_item_string_set(kmi, "value_2", toggles[i].other);
  }
}

static void object_hook_mode_enter(bContext *C, Object *, int mode)
{
  ED_object_modes_toggle(C, mode);
}

/* A save while editing writes the edit data back and keeps editing. */
static void object_hook_edit_data_flush(bContext *C)
{
  ED_object_editmode_leave(C, 0);
}

void ED_object_hooks_install(void)
{
  ED_EditorHooks &h = ED_editor_hooks;
  h.operatortypes[ED_OPS_OBJECT] = ED_object_operatortypes_register;
  h.keymaps[ED_KM_OBJECT] = ED_object_keymap_define;
  HOOK_SET(h, object_mode_enter, object_hook_mode_enter);
  HOOK_SET(WM_document_hooks, edit_data_flush, object_hook_edit_data_flush);
  HOOK_SET(ED_mesh_keymap_hooks, proportional_editing_items, ED_keymap_proportional_editing_items);
  ED_MeshObjectHooks &add = ED_mesh_object_hooks;
  HOOK_SET(add, add_props_define, ED_object_add_props_define);
  HOOK_SET(add, add_props_fill_defaults, ED_object_add_props_fill_defaults);
  HOOK_SET(add, add_invoke, ED_object_add_invoke);
  HOOK_SET(add, add_props_read, ED_object_add_props_read);
  HOOK_SET(add, add_of_type, ED_object_add_of_type);
  HOOK_SET(add, primitive_matrix, ED_object_primitive_matrix);
  HOOK_SET(add, editmode_enter, ED_object_editmode_enter);
  HOOK_SET(add, editmode_leave, ED_object_editmode_leave);
  HOOK_SET(add, modes_toggle, ED_object_modes_toggle);
  HOOK_SET(add, base_duplicate, ED_object_base_duplicate);
  HOOK_SET(add, base_remove, ED_object_base_remove_and_release);
}
