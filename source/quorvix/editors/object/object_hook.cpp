/* Hooks: tying the selected vertices or control points of the edited mesh, curve, surface or
 * lattice to another object through a Hook modifier, and resetting, recentering, reassigning,
 * selecting and removing existing hooks. */

#include "ED_object.h"
#include "object_data_intern.h"

#include "ED_screen.h"
#include "EM_editmesh.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_modifier.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_icons.h"

#include "curve_types.h"
#include "deform_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cstring>
#include <vector>

namespace
{

// Creates and edits Hook modifiers on the object in edit mode. collect gathers the selected
// elements of a mesh, curve, surface or lattice into a HookElements, and add_hook or assign_exec
// stores that in the modifier. The modifier keeps element indices, a centre in the edited object's
// space and a parentinv matrix relating that object to the hook object. The reset, recenter,
// assign and select commands start from find_hook, which takes the modifier from the context or
// from the operator's "modifier" position. Indices count elements in list order, so collecting and
// selecting must walk the data the same way.
constexpr unsigned NOTE_MODIFIER = NOTIFY_OBJECT | NDATA_MODIFIER;

/* The elements a hook takes: indices (or a group name instead) and their centre. */
struct HookElements {
  // Filled in ascending order by the collectors, which select_exec relies on. It stays empty when
  // a mesh falls back to its active vertex group, and then group holds the name.
  std::vector<int> indices;
  char group[32] = {};
  // A running sum while elements are collected; finish_centre turns it into the average.
  float centre[3] = {};
};

void add_point(HookElements &h, int index, const float co[3], int *count)
{
  h.indices.push_back(index);
  for (int i = 0; i < 3; i++) {
    h.centre[i] += co[i];
  }
  (*count)++;
}

void finish_centre(HookElements &h, int count)
{
  // A count of zero skips the loop, so an empty collection leaves the centre at zero and never
  // divides by zero.
  for (int i = 0; count && i < 3; i++) {
    h.centre[i] /= float(count);
  }
}

// Selected vertices take precedence. The active vertex group is tried only when no vertex is
// selected, and the result then carries the group's name and centre but no indices.
bool collect_mesh(Object *ob, HookElements &h)
{
  EditMesh *em = static_cast<Mesh *>(ob->data)->edit_mesh;
  if (!em) {
    return false;
  }
  int count = 0, index = 0;
  // index advances for unselected vertices too, so it is the vertex's position in the edit mesh.
  // With vertices 1 and 3 of four selected, the indices are 1 and 3.
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next, index++) {
    if (eve->select & EM_SELECT) {
      add_point(h, index, eve->co, &count);
    }
  }
  if (count) {
    finish_centre(h, count);
    return true;
  }
  // actdef counts from 1 and 0 means no active group, hence the test and the - 1 on lookup: actdef
  // 2 is the second entry of defbase.
  auto *group = ob->actdef > 0 ? static_cast<bDeformGroup *>(
                                     QVI_list_link_at(&ob->defbase, ob->actdef - 1))
                               : nullptr;
  if (!group || !CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
    return false;
  }
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    const MDeformVert *dv = vgroup_edit_vert_weights(em, eve);
    // Membership is what counts here, not the weight: each vertex with an entry for the group adds
    // equally to the centre.
    if (dv && vgroup_weight_entry_find(dv, ob->actdef - 1)) {
      for (int i = 0; i < 3; i++) {
        h.centre[i] += eve->co[i];
      }
      count++;
    }
  }
  // A group that no vertex belongs to gives nothing to hook, so it fails like an empty selection.
  if (!count) {
    return false;
  }
  finish_centre(h, count);
  QVI_str_copy_bounded(h.group, group->name, sizeof(h.group));
  return true;
}

/* Calls fn(index, position, selection flag pointer) for each curve element in hook order. */
template<typename Fn> void curve_elements(Curve *cu, Fn fn)
{
  if (!cu->editnurb) {
    return;
  }
  // The numbering runs on across splines, and each Bezier point takes three numbers: first handle,
  // control point, second handle. A Bezier spline of 2 points uses 0 to 5, and a 4-point spline of
  // another type after it uses 6 to 9. collect and select_exec both go through this function,
  // which keeps stored indices and later selection in step.
  int index = 0;
  for (auto *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER) {
      for (int a = 0; nu->bezt && a < nu->pntsu; a++) {
        BezTriple *bezt = nu->bezt + a;
        fn(index++, bezt->vec[0], &bezt->f1);
        fn(index++, bezt->vec[1], &bezt->f2);
        fn(index++, bezt->vec[2], &bezt->f3);
      }
    }
    else {
      for (int a = 0; nu->bp && a < nu->pntsu * nu->pntsv; a++) {
        BPoint *bp = nu->bp + a;
        fn(index++, bp->vec, &bp->f1);
      }
    }
  }
}

Lattice *edit_lattice(Object *ob)
{
  return static_cast<Lattice *>(ob->data)->editlatt;
}

bool collect(Object *ob, HookElements &h)
{
  int count = 0;
  switch (ob->type) {
    case OB_MESH: return collect_mesh(ob, h);
    case OB_CURVE:
    case OB_SURFACE:
      curve_elements(static_cast<Curve *>(ob->data), [&](int index, const float *co, auto *f) {
        if (*f & 1) {
          add_point(h, index, co, &count);
        }
      });
      break;
    case OB_LATTICE: {
      Lattice *lt = edit_lattice(ob);
      // Lattice points lie in one flat array, so a 2 by 2 by 3 lattice gives 12 indices. Without
      // an edit lattice the total is 0 and the loop is skipped.
      const int total = lt ? int(lt->pntsu) * lt->pntsv * lt->pntsw : 0;
      for (int i = 0; i < total; i++) {
        // Hidden points are passed over even if their selection bit is still set, but they keep
        // their place in the numbering.
        if ((lt->def[i].f1 & 1) && !lt->def[i].hide) {
          add_point(h, i, lt->def[i].vec, &count);
        }
      }
      break;
    }
    default: return false;
  }
  // The mesh case has already returned with its own average; this one serves curves, surfaces and
  // lattices.
  finish_centre(h, count);
  return count > 0;
}

// Replaces whatever the modifier held. The modifier owns indexar, so the old array is freed first,
// and the pointer is cleared so that an empty collection leaves null with a totindex of 0.
void store_indices(HookModifierData *hmd, const HookElements &h)
{
  if (hmd->indexar) {
    MEM_free_block(hmd->indexar);
    hmd->indexar = nullptr;
  }
  hmd->totindex = int(h.indices.size());
  if (hmd->totindex) {
    hmd->indexar =
        static_cast<int *>(MEM_alloc_block(sizeof(int) * h.indices.size(), "hook indexar"));
    std::memcpy(hmd->indexar, h.indices.data(), sizeof(int) * h.indices.size());
  }
  std::memcpy(hmd->cent, h.centre, sizeof(hmd->cent));
}

// Sets parentinv so that it takes a point from the edited object's space to the hook object's
// space as both stand now. With the edited object at x = 1 and the hook at x = 3, neither rotated
// nor scaled, parentinv is a shift of -2 in x. hmd->object must be set before the call.
void bind_parentinv(Scene *scene, Object *edit, HookModifierData *hmd)
{
  Object *hook = hmd->object;
  // obmat has to be current before it is inverted; a newly added empty has only had its loc
  // changed so far.
  QKE_object_evaluate_transform(scene, hook);
  QVI_m4_invert(hook->imat, hook->obmat);
  QVI_m4_mul_chain(hmd->parentinv, hook->imat, edit->obmat);
}

bool deform_only(const ModifierData *md)
{
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
  return mti && mti->kind == MODIFIER_KIND_DEFORM_ONLY;
}

/* Adds the hook of edit to hook (null: a new empty); false when there was nothing to hook. */
bool add_hook(bContext *C, Scene *scene, Object *edit, Object *hook)
{
  HookElements h;
  // Collecting comes first, so that with nothing to hook no empty is added to the scene.
  if (!collect(edit, h)) {
    return false;
  }
  if (!hook) {
    // The active base is remembered and put back after the empty is added, so the edited object
    // remains the active one.
    Base *edit_base = scene->basact;
    hook = QKE_object_add_of_type(scene, OB_EMPTY);
    if (!hook) {
      return false;
    }
    // The layers are set on both base and object, so the new empty shows on the same layers as the
    // edited object.
    if (Base *base = QKE_scene_find_base(hook, scene)) {
      base->lay = edit->lay;
    }
    hook->lay = edit->lay;
    scene->basact = edit_base;
    // The centre is in the edited object's space, while loc is a world position, so it goes
    // through obmat. hmd->cent later takes the untransformed centre.
    QVI_m4_transform_point_to(hook->loc, edit->obmat, h.centre);
  }
  auto *hmd = reinterpret_cast<HookModifierData *>(QKE_modifier_create(MODIFIER_TYPE_HOOK));
  if (!hmd) {
    return false;
  }
  auto *before = static_cast<ModifierData *>(edit->modifiers.first);
  // Skips the leading run of deform-only modifiers, so the hook goes in behind them and ahead of
  // the first modifier of another kind. In a stack of deform, deform, other, the hook becomes the
  // third.
  while (before && deform_only(before)) {
    before = before->next;
  }
  QVI_list_insert_before(&edit->modifiers, before, hmd);
  QVI_str_format_bounded(hmd->modifier.name, sizeof(hmd->modifier.name), "Hook-%s",
                         hook->id.name + 2);
  // The name is made unique after the modifier is in the list, since several hooks to one object
  // start out with the same "Hook-" name.
  QKE_modifier_make_name_unique(&edit->modifiers, &hmd->modifier);
  hmd->object = hook;
  store_indices(hmd, h);
  std::memcpy(hmd->name, h.group, sizeof(hmd->name));
  // Comes after hmd->object is set, because the matrix is worked out from that pointer.
  bind_parentinv(scene, edit, hmd);
  DAG_sort_scene_bases(scene);
  (void)C;
  return true;
}

bool hook_poll(bContext *C)
{
  return ED_poll_editmesh(C) || ED_poll_editsurfcurve(C) || ED_poll_editlattice(C);
}

int add_selob_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *edit = CTX_get_edit_object(C);
  Object *hook = nullptr;
  ListBase list = {};
  CTX_get_selected_objects(C, &list);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    // The edited object is usually selected as well, so it is passed over; the first other object
    // in context order becomes the hook and any further ones are ignored.
    if (item->ptr.data && item->ptr.data != edit) {
      hook = static_cast<Object *>(item->ptr.data);
      break;
    }
  }
  QVI_list_free_links(&list);
  if (!hook) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s",
                                  "Can't add hook with no other selected objects.");
    return OPERATOR_CANCELLED;
  }
  add_hook(C, scene, edit, hook);
  WM_notifier_add(C, NOTE_MODIFIER, edit);
  return OPERATOR_FINISHED;
}

int add_newob_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Object *edit = CTX_get_edit_object(C);
  // A null hook asks add_hook to create an empty at the centre of the collected elements.
  add_hook(C, scene, edit, nullptr);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
  WM_notifier_add(C, NOTE_MODIFIER, edit);
  return OPERATOR_FINISHED;
}

EnumPropertyItem *hook_items(bContext *C, PointerRNA *, int *free)
{
  Object *ob = C ? CTX_get_edit_object(C) : nullptr;
  if (!ob) {
    *free = 0;
    return const_cast<EnumPropertyItem *>(object_data_no_items);
  }
  EnumPropertyItem *items = nullptr;
  int count = 0, i = 0;
  // i counts modifiers of every type, so an entry's value is its position in the whole stack. In a
  // stack of another modifier followed by two hooks, the values are 1 and 2, and the lookups in
  // find_hook and remove_exec use the same count.
  for (auto *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next, i++) {
    if (md->type == MODIFIER_TYPE_HOOK) {
      const EnumPropertyItem item = {i, md->name, ICON_HOOK, md->name, ""};
      RNA_enum_item_append(&items, &count, &item);
    }
  }
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

/* The hook an operator works on and its object; null after the error report. */
HookModifierData *find_hook(bContext *C, wmOperator *op, Object **r_ob)
{
  PointerRNA ptr = CTX_get_pointer(C, "modifier");
  auto *md = static_cast<ModifierData *>(ptr.data);
  Object *ob = nullptr;
  // A hook in the context wins over the operator's property, and its object is then the owner of
  // that pointer rather than the edited object. Without one, the property gives a stack position
  // on the edited object.
  if (md && md->type == MODIFIER_TYPE_HOOK) {
    ob = reinterpret_cast<Object *>(ptr.owner_id);
  }
  else {
    ob = CTX_get_edit_object(C);
    md = ob ? static_cast<ModifierData *>(
                  QVI_list_link_at(&ob->modifiers, RNA_enum_get(op->ptr, "modifier")))
            : nullptr;
  }
  // The type is tested again because a stack position can fall on a modifier that is not a hook.
  // r_ob is written only on success, so callers must test the result before using it.
  if (!ob || !md || md->type != MODIFIER_TYPE_HOOK) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "Couldn't find hook modifier");
    return nullptr;
  }
  *r_ob = ob;
  return reinterpret_cast<HookModifierData *>(md);
}

int hook_done(bContext *C, Object *ob)
{
  return object_data_changed(C, ob, NOTE_MODIFIER);
}

int remove_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_edit_object(C);
  auto *md = ob ? static_cast<ModifierData *>(
                      QVI_list_link_at(&ob->modifiers, RNA_enum_get(op->ptr, "modifier")))
                : nullptr;
  if (!md || md->type != MODIFIER_TYPE_HOOK) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "Couldn't find hook modifier");
    return OPERATOR_CANCELLED;
  }
  // The modifier leaves the list before it is destroyed, so the stack never links to a destroyed
  // entry.
  QVI_list_unlink(&ob->modifiers, md);
  QKE_modifier_destroy(md);
  return hook_done(C, ob);
}

int reset_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  HookModifierData *hmd = find_hook(C, op, &ob);
  if (!hmd) {
    return OPERATOR_CANCELLED;
  }
  if (Object *hook = hmd->object) {
    // A hook can follow a single bone of an armature. If subtarget is empty, or the object has no
    // pose or no channel of that name, the binding falls back to the whole object.
    bPoseChannel *pchan = hmd->subtarget[0] && hook->pose
                              ? QKE_pose_channel_lookup(hook->pose, hmd->subtarget)
                              : nullptr;
    if (pchan) {
      float mat[4][4], imat[4][4];
      // pose_mat is relative to the armature object, so it is combined with that object's obmat to
      // give the bone's world matrix. Its inverse then plays the part that the hook's imat plays
      // in bind_parentinv.
      QVI_m4_mul(mat, pchan->pose_mat, hook->obmat);
      QVI_m4_invert(imat, mat);
      QVI_m4_mul_chain(hmd->parentinv, imat, ob->obmat);
    }
    else {
      bind_parentinv(CTX_get_scene(C), ob, hmd);
    }
  }
  return hook_done(C, ob);
}

int recenter_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  HookModifierData *hmd = find_hook(C, op, &ob);
  Scene *scene = CTX_get_scene(C);
  if (!hmd || !scene) {
    return OPERATOR_CANCELLED;
  }
  // The cursor is a world position and cent lies in the object's space, so the object's location
  // is subtracted and the rest is undone by the inverse 3x3 part. For an unrotated object at x = 2
  // with scale 2 and the cursor at x = 6, the difference is 4 and cent becomes 2.
  float rot[3][3], inverse[3][3];
  QVI_m3_from_m4(rot, ob->obmat);
  QVI_m3_invert(inverse, rot);
  for (int i = 0; i < 3; i++) {
    hmd->cent[i] = scene->cursor[i] - ob->obmat[3][i];
  }
  QVI_m3_transform_v3(inverse, hmd->cent);
  return hook_done(C, ob);
}

int assign_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  HookModifierData *hmd = find_hook(C, op, &ob);
  if (!hmd) {
    return OPERATOR_CANCELLED;
  }
  HookElements h;
  // An empty collection leaves the modifier as it was, so a mistaken call does not wipe the stored
  // indices.
  if (!collect(ob, h)) {
    QKE_report_list_add_formatted(op->reports, RPT_WARNING, "%s",
                                  "Requires selected vertices or active vertex group");
    return OPERATOR_CANCELLED;
  }
  store_indices(hmd, h);
  return hook_done(C, ob);
}

int select_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  HookModifierData *hmd = find_hook(C, op, &ob);
  if (!hmd) {
    return OPERATOR_CANCELLED;
  }
  if (hmd->indexar && hmd->totindex > 0) {
    // Compares two ascending sequences with one forward cursor instead of searching for each
    // element. For stored indices 1 and 4, index 1 matches, indices 2 and 3 move the cursor to 4
    // without a match, and index 4 matches. Callers must ask in rising order, because the cursor
    // never goes back.
    const int *listed = hmd->indexar, *end = hmd->indexar + hmd->totindex;
    auto listed_at = [&](int index) {
      while (listed < end && *listed < index) {
        listed++;
      }
      return listed < end && *listed == index;
    };
    if (ob->type == OB_MESH) {
      if (EditMesh *em = static_cast<Mesh *>(ob->data)->edit_mesh) {
        int index = 0;
        for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve;
             eve = eve->next, index++) {
          if (listed_at(index)) {
            // Only sets the bit: elements already selected stay so, and the hook's elements are
            // added to them.
            eve->select |= EM_SELECT;
          }
        }
        // Only vertex flags were changed above, so edges and faces have to be brought into line
        // with them.
        EM_flush_select_from_verts(em);
      }
    }
    else if (ob->type == OB_LATTICE) {
      if (Lattice *lt = edit_lattice(ob)) {
        const int total = int(lt->pntsu) * lt->pntsv * lt->pntsw;
        for (int i = 0; i < total; i++) {
          if (listed_at(i)) {
            lt->def[i].f1 |= 1;
          }
        }
      }
    }
    else if (ob->type == OB_CURVE || ob->type == OB_SURFACE) {
      curve_elements(static_cast<Curve *>(ob->data), [&](int index, const float *, auto *f) {
        if (listed_at(index)) {
          *f |= 1;
        }
      });
    }
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, ob->data);
  return OPERATOR_FINISHED;
}

// Gives an operator its "modifier" enum. The static table is a placeholder for the entries that
// hook_items builds from the edited object's stack, and menu_prop names this property as the one a
// menu offers.
void modifier_property(wmOperatorType *ot, const char *description)
{
  PropertyRNA *prop =
      RNA_def_enum(ot->props_struct, "modifier", object_data_no_items, 0, "Modifier", description);
  RNA_def_enum_item_callback(prop, hook_items);
  ot->menu_prop = prop;
}

} // namespace

void OBJECT_OT_hook_add_selob(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Hook to Selected Object", "OBJECT_OT_hook_add_selob",
                              "Hook selected vertices to the first selected Object", hook_poll,
                              add_selob_exec);
}

void OBJECT_OT_hook_add_newob(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Hook to New Object", "OBJECT_OT_hook_add_newob",
                              "Hook selected vertices to the first selected Object", hook_poll,
                              add_newob_exec);
}

void OBJECT_OT_hook_remove(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Remove Hook", "OBJECT_OT_hook_remove",
                              "Remove a hook from the active object", hook_poll, remove_exec);
  // Run interactively, the command first shows a menu of hooks; exec then reads the chosen stack
  // position.
  ot->on_invoke = WM_menu_invoke;
  modifier_property(ot, "Modifier number to remove.");
}

void OBJECT_OT_hook_reset(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Reset Hook", "OBJECT_OT_hook_reset",
                              "Recalculate and clear offset transformation", hook_poll,
                              reset_exec);
  modifier_property(ot, "Modifier number to assign to.");
}

void OBJECT_OT_hook_recenter(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Recenter Hook", "OBJECT_OT_hook_recenter",
                              "Set hook center to cursor position", hook_poll, recenter_exec);
  modifier_property(ot, "Modifier number to assign to.");
}

void OBJECT_OT_hook_assign(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Assign to Hook", "OBJECT_OT_hook_assign",
                              "Assign the selected vertices to a hook", hook_poll, assign_exec);
  modifier_property(ot, "Modifier number to assign to.");
}

void OBJECT_OT_hook_select(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Select Hook", "OBJECT_OT_hook_select",
                              "Selects effected vertices on mesh", hook_poll, select_exec);
  modifier_property(ot, "Modifier number to remove.");
}
