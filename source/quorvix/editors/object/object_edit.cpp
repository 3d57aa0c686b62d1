/* Edit mode and the object modes: entering and leaving edit mode (meshes), the edit-mode
 * toggle, the mode setter and the "Object Non-modal" keymap. */

#include "ED_object.h"
#include "object_intern.h"

#include "ED_armature.h"
#include "ED_curve.h"
#include "ED_lattice.h"
#include "ED_mball.h"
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
#include "QKE_ptcache.h"
#include "QKE_report.h"
#include "QVI_editmesh_types.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_icons.h"

#include "armature_types.h"
#include "notifier_codes.h"

#include "id_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "space_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <cstdio>

// Zero-initialised, so a slot that nobody has filled is null; callers have to test a slot before
// calling through it.
ED_ObjectServiceHooks ED_object_service_hooks = {};
HOOK_TABLE_BEGIN(ED_ObjectServiceHooks, ED_object_service_hooks)
  HOOK_SLOT(preview_id_changed)
  HOOK_SLOT(autokey_allowed)
  HOOK_SLOT(builtin_keyingset_apply)
HOOK_TABLE_END(ED_object_service_hooks)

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

// The edit bit is tested on its own and wins over whatever is combined with it, while the other
// modes must match exactly. A value of 64 together with the edit bit gives the edit toggle, but 2
// + 4 = 6 gives null.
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

// Splits a combined mode into single bits, because object_mode_toggle_opname does not recognise
// most combinations. For 66 it calls the sculpt toggle (2), then the pose toggle (64). Since mode
// is passed by value, the changes the operators make to the object do not affect the loop.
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
  // Inside a 3D view that view's own layers decide, even where they differ from the scene's;
  // elsewhere the scene's layers do.
  const ScrArea *area = CTX_get_area(C);
  if (area && area->spacetype == SPACE_VIEW3D) {
    const View3D *v3d = CTX_get_view3d_space(C);
    return v3d && (base->lay & v3d->lay);
  }
  return (base->lay & scene->lay) != 0;
}

Object *ED_object_context_object(bContext *C)
{
  if (!C) {
    return nullptr;
  }
  // An object that the context names explicitly takes precedence over the active one.
  PointerRNA ptr = CTX_get_pointer(C, "object");
  if (ptr.data) {
    return static_cast<Object *>(ptr.data);
  }
  return CTX_get_active_object(C);
}

/* Builds the edit data of ob; the notifier code of its edit mode, 0 when it has none (or, for a
 * text too long to edit, cannot have one). */
static unsigned int object_edit_data_make(Object *ob)
{
  switch (ob->type) {
    case OB_MESH: {
      Mesh *me = static_cast<Mesh *>(ob->data);
      // Brings hidden parts back first, so that the edit mesh is built from the complete mesh. The
      // edit mesh itself is made afterwards by editmode_enter, and so are the edit bones of an
      // armature.
      if (me->pv) {
        QKE_mesh_partial_visibility_clear(ob, me);
      }
      return NSUB_MODE_EDIT_MESH;
    }
    case OB_CURVE:
    case OB_SURFACE: ED_curve_edit_make(ob); return NSUB_MODE_EDIT_CURVE;
    case OB_TEXT:
      if (!ED_text_edit_make(ob)) {
        // The + 2 skips the two-letter type code at the start of an ID name.
        std::fprintf(stderr, "%s: the text holds more than %d characters, not entering edit mode\n",
                     ob->id.name + 2, TEXT_MAX_CHARS);
        // The zero makes editmode_enter take back the edit state it has already set.
        return 0;
      }
      return NSUB_MODE_EDIT_TEXT;
    case OB_META: ED_metaball_edit_make(ob); return NSUB_MODE_EDIT_MBALL;
    case OB_LATTICE: ED_lattice_edit_make(ob); return NSUB_MODE_EDIT_LATTICE;
    case OB_ARMATURE: return NSUB_MODE_EDIT_ARMATURE;
    default: return 0;
  }
}

/* False when a mesh's edit mesh could not be had for want of memory: the object then stays in
 * object mode, its mesh untouched, and reports (when given) tell why. */
static bool editmode_enter(bContext *C, int flag, ReportList *reports)
{
  Scene *scene = CTX_get_scene(C);
  // Having nothing to enter counts as success: here and in the checks below true means only that
  // memory did not run out, not that edit mode is on.
  if (!scene || scene->id.lib) {
    return true;
  }
  // With EM_IGNORE_LAYER the scene's active base is used directly, and the visibility test below
  // is skipped.
  Base *base = (flag & EM_IGNORE_LAYER) ? scene->basact : CTX_get_active_base(C);
  if (!base || (!(flag & EM_IGNORE_LAYER) && !base_layer_visible(C, scene, base))) {
    return true;
  }
  Object *ob = base->object;
  if (!ob || !ob->data || QKE_object_is_library_data(ob)) {
    return true;
  }
  // Has to be stored before the toggles below change ob->mode. editmode_leave and the mode setter
  // read it later.
  ob->restore_mode = ob->mode;
  /* A document saved in edit mode reads back with the edit mode bit set and no edit data:
   * there is no edit mode to leave, and the toggle would only call this again. */
  ED_object_modes_toggle(C, scene->obedit == ob ? ob->mode : ob->mode & ~OB_MODE_EDIT);
  // An assignment, not an added bit: the other modes have just been left.
  ob->mode = OB_MODE_EDIT;

  scene->obedit = ob;
  const unsigned int mode_code = object_edit_data_make(ob);
  // The order of the tests matters: the edit mesh is built only for a mesh, and only once the edit
  // data step has succeeded.
  const bool mesh_refused =
      mode_code != 0 && ob->type == OB_MESH && !EM_editmesh_from_mesh(scene, ob);
  if (mode_code == 0 || mesh_refused) {
    // Takes back both marks of edit mode, scene->obedit and the mode bit; leaving one set would
    // show an object in edit mode without edit data.
    scene->obedit = nullptr;
    ob->mode &= ~OB_MODE_EDIT;
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_OBJECT, scene);
    if (mesh_refused) {
      const Mesh *me = static_cast<const Mesh *>(ob->data);
      QKE_report_list_add_formatted(reports, RPT_ERROR,
                                    "Out of memory for the edit mesh of %d vertices, staying in "
                                    "object mode",
                                    me->totvert);
      return false;
    }
    if (flag & EM_DO_UNDO) {
      ED_undo_push_step(C, "Enter Editmode");
    }
    return true;
  }
  if (ob->type == OB_ARMATURE) {
    bArmature *arm = static_cast<bArmature *>(ob->data);
    if (arm->id.lib) {
      return true;
    }
    // The evaluation is tagged after the edit bones exist, so that it sees the armature in its
    // edit state.
    ED_armature_editbones_make(ob);
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_OB | OB_RECALC_DATA | OB_RECALC_TIME);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | mode_code, scene);
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  if (flag & EM_DO_UNDO) {
    ED_undo_push_step(C, "Enter Editmode");
  }
  return true;
}

void ED_object_editmode_enter(bContext *C, int flag)
{
  // The result is dropped and no reports are passed on, so a caller that needs to know whether
  // edit mode began has to look at the scene or the object.
  editmode_enter(C, flag, nullptr);
}

/* False when the edit data could not be written back: the object then stays in edit mode with
 * its edit data, the stored data as it was, and reports (or, without, the window manager's) say
 * why. */
static bool editmode_leave(bContext *C, int flag, ReportList *reports)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  if (!scene || !obedit) {
    return true;
  }
  // Without EM_FREEDATA this only writes the edits back into the stored data; the object stays in
  // edit mode and the edit data stays alive.
  const bool free_data = (flag & EM_FREEDATA) != 0;
  switch (obedit->type) {
    case OB_MESH: {
      Mesh *me = static_cast<Mesh *>(obedit->data);
      EditMesh *em = me->edit_mesh;
      if (em && em->totvert > 2000000000) {
        return false;
      }
      if (em) {
        // Writing back comes before any freeing. If it fails, the edit mesh is still whole and the
        // early return leaves scene->obedit and the mode bit set, so the user can carry on.
        if (!EM_mesh_from_editmesh(scene, obedit)) {
          QKE_report_list_add_formatted(reports ? reports : CTX_get_wm_reports(C), RPT_ERROR,
                                        "Out of memory for the mesh of %d vertices, %d edges and "
                                        "%d faces: staying in edit mode, the edits are kept",
                                        em->totvert, em->totedge, em->totface);
          return false;
        }
        if (free_data) {
          // Contents first, then the struct, then the pointer: a non-null edit_mesh is taken as
          // live edit data, as the test above shows.
          EM_editmesh_free(em);
          MEM_free_block(em);
          me->edit_mesh = nullptr;
        }
      }
      // Bit 8 is weight paint in object_mode_items, so the hook runs for a mesh that was in weight
      // paint before edit mode.
      if ((obedit->restore_mode & 8) && ED_editor_hooks.mesh_mirror_end) {
        ED_editor_hooks.mesh_mirror_end();
      }
      break;
    }
    case OB_CURVE:
    case OB_SURFACE:
      ED_curve_edit_load(obedit);
      if (free_data) {
        ED_curve_edit_free(obedit);
      }
      break;
    case OB_TEXT:
      /* Without freeing the buffers stay; the length follows the typing, and a save wrote
       * that many format records from stored ones that were not grown with it. */
      if (free_data) {
        ED_text_edit_load(obedit);
        ED_text_edit_free(obedit);
      }
      else {
        ED_text_edit_flush(obedit);
      }
      break;
    case OB_LATTICE:
      ED_lattice_edit_load(obedit);
      if (free_data) {
        ED_lattice_edit_free(obedit);
      }
      break;
    case OB_META:
      if (free_data) {
        ED_metaball_edit_load(obedit);
      }
      break;
    case OB_ARMATURE:
      ED_armature_editbones_load(obedit);
      if (free_data) {
        ED_armature_editbones_free_object(obedit);
      }
      break;
    default: break;
  }
  // A plain write-back ends here; everything below belongs to really leaving edit mode.
  if (!free_data) {
    return true;
  }
  scene->obedit = nullptr;
  // Cached simulation results were computed from the shape before editing and no longer fit the
  // object.
  QKE_ptcache_object_outdate_and_reset(scene, obedit);
  if (QKE_dag_hooks.ptcache_reset_all_of_object) {
    QKE_dag_hooks.ptcache_reset_all_of_object(scene, obedit, 2);
  }
  obedit->recalc |= OB_RECALC_OB | OB_RECALC_DATA;
  if (flag & EM_DO_UNDO) {
    ED_undo_push_step(C, "Editmode");
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_OBJECT, scene);
  obedit->mode &= ~OB_MODE_EDIT;
  return true;
}

bool ED_object_editmode_leave(bContext *C, int flag)
{
  // Without a report list, a failed mesh write-back is reported through the window manager's list.
  // The return value matters: on false the object is still in edit mode.
  return editmode_leave(C, flag, nullptr);
}

void ED_object_posemode_enter(bContext *C, Object *ob)
{
  // Other types and linked armatures are ignored silently; neither the object nor its data may
  // come from a library.
  if (!ob || ob->type != OB_ARMATURE || ob->id.lib || !ob->data ||
      static_cast<ID *>(ob->data)->lib) {
    return;
  }
  ob->restore_mode = ob->mode;
  // Adds the pose bit and keeps the others, unlike editmode_enter, which replaces the whole mode.
  ob->mode |= OB_MODE_POSE;
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_POSE, nullptr);
}

void ED_object_posemode_exit(bContext *C, Object *ob)
{
  if (!ob) {
    return;
  }
  // Stored while the pose bit is still set, so a later toggle can return to pose mode: a mode of
  // 64 leaves restore_mode at 64 and mode at 0.
  ob->restore_mode = ob->mode;
  ob->mode &= ~OB_MODE_POSE;
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_OBJECT, nullptr);
}

/* ---- Operators ---- */

static bool editmode_toggle_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  // The data must be local, but the object itself is not tested here.
  return ob && ob->data && !static_cast<ID *>(ob->data)->lib && object_type_has_editmode(ob->type);
}

static int editmode_toggle_exec(bContext *C, wmOperator *op)
{
  // The direction depends on whether the context has an edit object, not on the mode bit, which
  // can be set in a loaded document that has no edit data.
  if (CTX_get_edit_object(C)) {
    if (!editmode_leave(C, EM_FREEDATA | 2 | EM_WAITCURSOR | EM_DO_UNDO, op->reports)) {
      return OPERATOR_CANCELLED;
    }
  } else if (!editmode_enter(C, EM_WAITCURSOR, op->reports)) {
    // The object has stayed in object mode, so the operator must not report a finished change.
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_FINISHED;
}

void OBJECT_OT_editmode_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Toggle Editmode";
  ot->idname = "OBJECT_OT_editmode_toggle";
  ot->tip = "Toggle object's editmode";
  ot->on_exec = editmode_toggle_exec;
  ot->on_poll = editmode_toggle_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

static int posemode_toggle_exec(bContext *C, wmOperator *op)
{
  Base *base = CTX_get_active_base(C);
  Object *ob = base ? base->object : nullptr;
  if (!ob || ob->type != OB_ARMATURE) {
    // Lets the event travel on to other handlers, because the key may mean something else for this
    // type of object.
    return OPERATOR_PASS_THROUGH;
  }
  // Going from edit to pose mode needs the edit bones written back first. If that fails, the
  // object stays in edit mode and pose mode is not touched.
  if (ob == CTX_get_edit_object(C)) {
    if (!editmode_leave(C, EM_FREEDATA | EM_DO_UNDO, op->reports)) {
      return OPERATOR_CANCELLED;
    }
    ED_object_posemode_enter(C, ob);
  }
  else if (ob->mode & OB_MODE_POSE) {
    ED_object_posemode_exit(C, ob);
  }
  else {
    ED_object_posemode_enter(C, ob);
  }
  return OPERATOR_FINISHED;
}

static bool object_active_editable_poll(bContext *C)
{
  return ED_poll_object_active_editable(C) != 0;
}

void OBJECT_OT_posemode_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Toggle Pose Mode";
  ot->idname = "OBJECT_OT_posemode_toggle";
  ot->tip = "Enables or disables posing/selecting bones";
  ot->on_exec = posemode_toggle_exec;
  ot->on_poll = object_active_editable_poll;
  ot->flag = OPTYPE_REGISTER;
}

// The values are the bits of ob->mode, so they can be compared with it and passed to the toggles
// directly. Loops must stop at the null identifier, not at value 0, which the first entry has as
// well.
static const EnumPropertyItem object_mode_items[] = {
    {0, "OBJECT", ICON_OBJECT_DATAMODE, "Object", ""},
    {1, "EDIT", ICON_EDITMODE_HLT, "Edit", ""},
    {2, "SCULPT", ICON_SCULPTMODE_HLT, "Sculpt", ""},
    {4, "VERTEX_PAINT", ICON_VPAINT_HLT, "Vertex Paint", ""},
    {8, "WEIGHT_PAINT", ICON_WPAINT_HLT, "Weight Paint", ""},
    {16, "TEXTURE_PAINT", ICON_TPAINT_HLT, "Texture Paint", ""},
    {32, "PARTICLE_EDIT", ICON_PARTICLEMODE, "Particle Edit", ""},
    {64, "POSE", ICON_POSE_HLT, "Pose", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* The modes offered for the active object. */
static EnumPropertyItem *object_mode_items_for(bContext *C, PointerRNA *, int *free)
{
  if (!C) {
    *free = 0;
    // The caller must not free this static table, hence the 0 in free; the list built below is
    // allocated and returned with 1.
    return const_cast<EnumPropertyItem *>(object_mode_items);
  }
  Object *ob = CTX_get_active_object(C);
  EnumPropertyItem *items = nullptr;
  int count = 0;
  *free = 1;
  for (const EnumPropertyItem *item = object_mode_items; item->identifier; item++) {
    const int m = item->value;
    // Object mode is offered even when there is no active object.
    bool offered = m == 0;
    if (ob) {
      offered = offered || (m == 1 && object_type_has_editmode(ob->type)) ||
                (ob->type == OB_MESH && (m == 2 || m == 4 || m == 8 || m == 16)) ||
                (m == 32 && ob->particlesystem.first) || (m == 64 && ob->type == OB_ARMATURE);
    }
    if (offered) {
      RNA_enum_item_append(&items, &count, item);
    }
  }
  // The list needs its own end marker, since the loop above stops before copying the table's.
  RNA_enum_item_terminate(&items, &count);
  return items;
}

// Tests by type alone and is wider than the offered list: particle edit (32) passes for a mesh
// without particle systems, although object_mode_items_for leaves it out.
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
  // Mode 0 and combinations without a toggle have no operator name and are skipped.
  if (const char *name = object_mode_toggle_opname(mode)) {
    WM_operator_call_by_name(C, name, WM_OP_EXEC_REGION_WIN, nullptr);
  }
}

static int object_mode_set_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  const int mode = RNA_enum_get(op->ptr, "mode");
  // Taken before any toggle runs, because the calls below change ob->mode.
  const int saved = ob ? ob->mode : 0;
  const bool toggle = RNA_boolean_get(op->ptr, "toggle") != 0;
  if (!ob || !object_mode_compatible(ob, mode)) {
    return OPERATOR_PASS_THROUGH;
  }
  if (ob->mode != 0 && ob->mode != mode) {
    // The current mode is left before the new one is entered. From weight paint (8) to edit (1),
    // the weight paint toggle brings the mode to 0 and the edit toggle then sets 1.
    object_mode_toggle_call(C, ob->mode);
  }
  // For object mode, leaving the old mode was the whole job. Asking for the current mode without
  // toggle changes nothing.
  if (mode == 0 || (ob->mode == mode && !toggle)) {
    return OPERATOR_FINISHED;
  }
  object_mode_toggle_call(C, mode);
  if (toggle) {
    if (ob->mode == mode) {
      // Entering edit mode stored 0 in restore_mode, as the old mode was already left by then;
      // this puts the real previous mode back.
      ob->restore_mode = saved;
    }
    else if (ob->restore_mode != 0 && ob->restore_mode != mode) {
      // Returns to the mode before. Toggling edit from weight paint stored 8; toggling edit again
      // leaves edit mode, so mode no longer equals 1, and the stored 8 switches weight paint back
      // on.
      object_mode_toggle_call(C, ob->restore_mode);
    }
  }
  return OPERATOR_FINISHED;
}

void OBJECT_OT_mode_set(wmOperatorType *ot)
{
  ot->ui_name = "Set Object Mode";
  ot->idname = "OBJECT_OT_mode_set";
  ot->tip = "Sets the object interaction mode";
  ot->on_exec = object_mode_set_exec;
  ot->on_poll = object_active_editable_poll;
  // The property is defined with the full table, and the callback narrows it to the modes that
  // suit the active object.
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "mode", object_mode_items, 0, "Mode", "");
  RNA_def_enum_item_callback(prop, object_mode_items_for);
  RNA_def_boolean_prop(ot->props_struct, "toggle", 0, "Toggle", "");
}

