/* Converting objects between meshes and curves (in place or on copies) and joining the selected
 * objects into the active one: meshes and armatures through their editors, curves here. */

#include "ED_object.h"
#include "object_intern.h"

#include "ED_armature.h"
#include "ED_mesh.h"
#include "ED_screen.h"
#include "ED_view3d_select.h"
#include "UI_icons.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_mball.h"
#include "QKE_mesh.h"
#include "QKE_mesh_convert.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "id_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"

#include <set>

namespace
{

// Converts selected objects to meshes or curves and joins selected objects into the active one.
// Conversion walks a snapshot of the selected bases, picks a branch by object type and works
// either on the object itself or, when originals are kept, on a duplicate with its own data.
// Metaballs differ: a whole family becomes one new mesh object, and the old balls are removed
// afterwards. Joining checks the shared refusals and dispatches by the active object's type, with
// curves and surfaces merged here in the active object's space. Both paths change the scene's base
// list, so they re-sort it before they finish.
enum { TARGET_MESH = 1, TARGET_CURVE = 2 };
constexpr CustomDataMask FULL_MESH_MASK = CustomDataMask(0x81C7F);

// The object carries its own copy of the base's flags, so both are written together.
void deselect(Base *base)
{
  base->flag &= ~BA_SELECT;
  base->object->flag = short(base->flag);
}

/* A selected copy of ob (base's own when null) in a new base at the head of the scene's bases;
 * the source is deselected. The copy still shares the source's data. */
Base *convert_duplicate_base(Scene *scene, Base *base, Object *ob)
{
  // A caller passes ob when the object to copy is not the base's own, as with a metaball basis
  // reached through another member of its family.
  if (!ob) {
    ob = base->object;
  }
  Object *copy = QKE_object_duplicate(ob);
  if (!copy) {
    return nullptr;
  }
  copy->recalc |= OB_RECALC_ALL;
  auto *made = static_cast<Base *>(MEM_duplicate_block(base));
  // The block copy also copied the links of the source base, which must be cleared before the new
  // base goes into the list.
  made->next = made->prev = nullptr;
  QVI_list_push_front(&scene->base, made);
  made->object = copy;
  made->flag |= BA_SELECT;
  copy->flag = short(made->flag);
  // The base and the copied object may belong to different objects, so both lose the selection.
  base->flag &= ~BA_SELECT;
  ob->flag &= ~BA_SELECT;
  return made;
}

/* Gives ob data in place of the shared data it was copied with. */
void data_replace(Object *ob, void *data)
{
  // Only this object's user is dropped; the source object still refers to the old data.
  if (ob->data) {
    QKE_id_user_decrement(static_cast<ID *>(ob->data));
  }
  ob->data = data;
}

// Turns a text object into a curve object by dropping its fonts and changing its type. The
// outlines already in cu->nurb become the curve, so the display lists have to be built beforehand.
void text_to_curve(Main *main, Object *ob, bool keep)
{
  auto *cu = static_cast<Curve *>(ob->data);
  for (VFont **font : {&cu->vfont, &cu->vfontb, &cu->vfonti, &cu->vfontbi}) {
    if (*font) {
      QKE_id_user_decrement(reinterpret_cast<ID *>(*font));
      *font = nullptr;
    }
  }
  ob->type = OB_CURVE;
  // In-place conversion changes data that other text objects may share, so they have to become
  // curves as well. With keep set the caller has given ob its own data, and the others stay text.
  if (!keep && cu->id.us > 1 && main) {
    for (auto *other = static_cast<Object *>(main->objects.first); other;
         other = static_cast<Object *>(other->id.next)) {
      if (other->data == cu && other->type == OB_TEXT) {
        other->type = OB_CURVE;
        other->recalc |= OB_RECALC_ALL;
      }
    }
  }
  for (auto *nu = static_cast<Nurb *>(cu->nurb.first); nu; nu = nu->next) {
    nu->charidx = 0;
  }
}

void curve_to_mesh(Scene *scene, Object *ob)
{
  // The conversion works from display lists, so they are built first if there are none.
  if (!ob->disp.first) {
    QKE_curve_build_displists(scene, ob, 0);
  }
  QKE_curve_object_to_mesh(ob);
  // The type tells whether the conversion took place; if it is still a curve, the modifiers stay.
  if (ob->type == OB_MESH) {
    QKE_object_release_modifiers(ob);
  }
}

// Builds a mesh from the basis's display list, which must exist already. Returns null if no mesh
// could be created.
Mesh *metaball_mesh_from(Object *basis)
{
  Mesh *me = QKE_mesh_create("Mesh");
  auto *mb = static_cast<MetaBall *>(basis->data);
  if (!me) {
    return nullptr;
  }
  if (mb && mb->totcol > 0) {
    me->mat = static_cast<Material **>(
        MEM_alloc_block_zeroed(sizeof(Material *) * size_t(mb->totcol), "mesh materials"));
    me->totcol = mb->totcol;
    for (int i = 0; i < mb->totcol; i++) {
      me->mat[i] = mb->mat[i];
      // Each filled slot shares the material with the metaball and so counts as one more user;
      // empty slots stay null.
      if (me->mat[i]) {
        QKE_id_user_increment(&me->mat[i]->id);
      }
    }
  }
  QKE_mesh_from_index_displist(&basis->disp, me);
  return me;
}

int convert_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Main *main = CTX_get_main(C);
  const int target = RNA_enum_get(op->ptr, "target");
  const bool keep = RNA_boolean_get(op->ptr, "keep_original") != 0;
  Base *active = CTX_get_active_base(C);
  Base *new_active = nullptr;
  bool metaball_converted = false;
  // Objects already dealt with, so that one reached through a second base or through its metaball
  // family is not converted twice.
  std::set<Object *> done;
  // The vector is filled before the loop starts, so duplicates pushed onto the scene's bases
  // meanwhile are not visited.
  for (Base *base : object_context_bases(C, "selected_editable_bases")) {
    Object *ob = base->object;
    if (done.count(ob)) {
      // Already handled, but not of the target type: such an object, for example a metaball basis
      // converted through another member, is deselected.
      if ((target == TARGET_MESH && ob->type != OB_MESH) ||
          (target == TARGET_CURVE && ob->type != OB_CURVE)) {
        deselect(base);
      }
      continue;
    }
    Base *made = nullptr;
    Object *work = ob;
    if (ob->type == OB_MESH && target == TARGET_CURVE) {
      done.insert(ob);
      // The copy still shares the mesh, so it gets its own before conversion and the original
      // keeps its geometry.
      if (keep && (made = convert_duplicate_base(scene, base, nullptr))) {
        work = made->object;
        data_replace(work, QKE_mesh_duplicate(static_cast<Mesh *>(ob->data)));
      }
      QKE_mesh_object_to_curve(scene, work);
      // Modifiers are released only if the object really became a curve.
      if (work->type == OB_CURVE) {
        QKE_object_release_modifiers(work);
      }
    } else if (ob->type == OB_MESH && target == TARGET_MESH && ob->modifiers.first) {
      done.insert(ob);
      if (keep && (made = convert_duplicate_base(scene, base, nullptr))) {
        work = made->object;
        data_replace(work, QKE_mesh_duplicate(static_cast<Mesh *>(ob->data)));
      } else {
        ob->recalc |= OB_RECALC_ALL;
      }
      if (DerivedMesh *dm = QKE_object_final_derived(scene, work, FULL_MESH_MASK)) {
        DM_write_to_mesh(dm, static_cast<Mesh *>(work->data));
        dm->release(dm);
      }
      // Released after the evaluated result has been written, since that result depends on them.
      QKE_object_release_modifiers(work);
    } else if (ob->type == OB_CURVE || ob->type == OB_SURFACE) {
      done.insert(ob);
      // A curve or surface with the curve target is only marked as done.
      if (target == TARGET_MESH) {
        if (keep && (made = convert_duplicate_base(scene, base, nullptr))) {
          work = made->object;
          data_replace(work, QKE_curve_duplicate(static_cast<Curve *>(ob->data)));
        }
        curve_to_mesh(scene, work);
      }
    } else if (ob->type == OB_TEXT) {
      done.insert(ob);
      if (keep && (made = convert_duplicate_base(scene, base, nullptr))) {
        work = made->object;
        data_replace(work, QKE_curve_duplicate(static_cast<Curve *>(ob->data)));
      }
      // Must run while the object is still text with its fonts, because text_to_curve takes both
      // away.
      if (!work->disp.first) {
        QKE_curve_build_displists(scene, work, 0);
      }
      text_to_curve(main, work, keep);
      if (target == TARGET_MESH) {
        curve_to_mesh(scene, work);
      }
    } else if (ob->type == OB_META && target == TARGET_MESH) {
      deselect(base);
      Object *basis = QKE_mball_basis_of_family(scene, ob);
      if (!basis) {
        continue;
      }
      if (ob != basis) {
        done.insert(ob);
      }
      if (!basis->disp.first) {
        QKE_mball_build_displist(scene, basis);
      }
      if (done.count(basis) && basis != ob) {
        continue;
      }
      done.insert(basis);
      // Copies the basis but takes the base settings from the selected member. This happens with
      // or without keep, since the originals are removed only after the loop.
      if ((made = convert_duplicate_base(scene, base, basis))) {
        Object *copy = made->object;
        data_replace(copy, metaball_mesh_from(basis));
        copy->type = OB_MESH;
        // Any active metaball hands its role to the new mesh, even if it belongs to another
        // family; with several families the last one converted wins.
        if (active && active->object && active->object->type == OB_META) {
          new_active = made;
        }
      }
      metaball_converted = true;
    } else if (ob->type == OB_META) {
      done.insert(ob);
    } else {
      continue;
    }
    // The copy of the active object takes over as the active one.
    if (made && active && ob == active->object) {
      new_active = made;
    }
    if (!keep) {
      ob->recalc |= OB_RECALC_DATA;
    }
  }
  // Removes all metaball bases in the scene, selected or not. This waits until the loop is over
  // because the vector still holds pointers to them.
  if (!keep && metaball_converted) {
    for (auto *base = static_cast<Base *>(scene->base.first); base;) {
      // Read before the removal, after which base can no longer be followed.
      auto *next = base->next;
      if (base->object && base->object->type == OB_META) {
        if (base == new_active) {
          new_active = nullptr;
        }
        ED_object_base_remove_and_release(scene, base);
      }
      base = next;
    }
    DAG_sort_scene_bases(scene);
  }
  if (new_active) {
    ED_object_base_set_active(C, new_active);
    // With no new base, an active object converted in place keeps its role and only a notifier is
    // sent for it.
    scene->basact = new_active;
  } else if (scene->basact && scene->basact->object && done.count(scene->basact->object)) {
    WM_notifier_add(C, NOTIFY_OBJECT | NDATA_OBJECT_CONVERT, scene->basact->object);
  }
  DAG_sort_scene_bases(scene);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, scene);
  return OPERATOR_FINISHED;
}

bool convert_poll(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  // The active object must itself be selected, local and outside edit mode.
  return scene && !scene->id.lib && ob && ob != CTX_get_edit_object(C) && (ob->flag & BA_SELECT) &&
         !ob->id.lib;
}

/* ---- Joining ---- */

bool join_poll_types(bContext *C, bool shapes)
{
  Object *ob = CTX_get_active_object(C);
  // Edit mode is not tested here; join_refusal catches it at run time, where the operator can
  // report the reason.
  if (!ob || ob->id.lib || !ED_poll_screen_active(C)) {
    return false;
  }
  if (shapes) {
    return ob->type == OB_MESH;
  }
  return ob->type == OB_MESH || ob->type == OB_CURVE || ob->type == OB_SURFACE ||
         ob->type == OB_ARMATURE;
}

bool join_poll(bContext *C)
{
  return join_poll_types(C, false);
}

bool join_shapes_poll(bContext *C)
{
  return join_poll_types(C, true);
}

/* The refusals join and join as shapes share; null when joining may go on. */
const char *join_refusal(bContext *C, Object *ob)
{
  if (CTX_get_edit_object(C)) {
    return "This data does not support joining in editmode.";
  }
  if (QKE_object_is_library_data(ob)) {
    return "Can't edit external libdata.";
  }
  return nullptr;
}

int join_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  if (const char *refusal = join_refusal(C, ob)) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", refusal);
    return OPERATOR_CANCELLED;
  }
  // Curves and surfaces share one join function, which then accepts only objects of exactly the
  // active type.
  switch (ob->type) {
  case OB_MESH:
    return ED_mesh_join(C, op->reports);
  case OB_CURVE:
  case OB_SURFACE:
    return ED_curve_join_objects(C);
  case OB_ARMATURE:
    return ED_armature_join(C);
  default:
    return OPERATOR_CANCELLED;
  }
}

int join_shapes_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  if (const char *refusal = join_refusal(C, ob)) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", refusal);
    return OPERATOR_CANCELLED;
  }
  return ob->type == OB_MESH ? ED_mesh_join_shapes(C, op->reports) : OPERATOR_CANCELLED;
}

// Moves all points of one spline by mat. Bezier splines run along pntsu only, while bp holds a
// grid: 4 by 3 points means 12 entries.
void nurb_transform(Nurb *nu, const float mat[4][4])
{
  if (nu->bezt) {
    for (int i = 0; i < nu->pntsu; i++) {
      for (float *p : nu->bezt[i].vec) {
        QVI_m4_transform_point(mat, p);
      }
    }
  } else if (nu->bp) {
    for (int i = 0; i < nu->pntsu * nu->pntsv; i++) {
      QVI_m4_transform_point(mat, nu->bp[i].vec);
    }
  }
}

} // namespace

int ED_curve_join_objects(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  Object *act = CTX_get_active_object(C);
  if (!scene || !act || !act->data) {
    return OPERATOR_CANCELLED;
  }
  float inv[4][4];
  // Used to bring the other objects' points into the active object's space.
  QVI_m4_invert(inv, act->obmat);
  // Copies are gathered apart from the active curve. An object may share that same curve, and
  // appending to the list while walking it would never reach the end.
  ListBase collected = {};
  for (Base *base : object_context_bases(C, "selected_editable_bases")) {
    Object *ob = base->object;
    // A curve does not join a surface or the other way round; objects of another type keep their
    // base.
    if (ob == act || ob->type != act->type) {
      continue;
    }
    auto *cu = static_cast<Curve *>(ob->data);
    if (cu && cu->nurb.first) {
      float mat[4][4];
      // From ob's space through world space into the active object's. Without rotation or scale, a
      // point at x 1 in an object at x 5 lies at 6 in the world, and at 4 for an active object at
      // x 2.
      QVI_m4_mul(mat, ob->obmat, inv);
      for (auto *nu = static_cast<Nurb *>(cu->nurb.first); nu; nu = nu->next) {
        if (Nurb *copy = duplicateNurb(nu)) {
          nurb_transform(copy, mat);
          QVI_list_push_back(&collected, copy);
        }
      }
    }
    // An object whose curve is empty adds nothing but is removed too.
    ED_object_base_remove_and_release(scene, base);
  }
  QVI_list_move_all_to_tail(&static_cast<Curve *>(act->data)->nurb, &collected);
  DAG_sort_scene_bases(scene);
  // Entering and leaving edit mode comes after the append, so it runs on the joined splines.
  ED_object_editmode_enter(C, EM_WAITCURSOR);
  ED_object_editmode_leave(C, EM_FREEDATA | EM_WAITCURSOR | EM_DO_UNDO);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
  return OPERATOR_FINISHED;
}

void OBJECT_OT_convert(wmOperatorType *ot)
{
  // The entry with a null identifier ends the list, and static storage keeps the table alive after
  // registration returns.
  static const EnumPropertyItem targets[] = {
      {TARGET_CURVE, "CURVE", ICON_OUTLINER_OB_CURVE, "Curve from Mesh/Text", ""},
      {TARGET_MESH, "MESH", ICON_OUTLINER_OB_MESH, "Mesh from Curve/Meta/Surf/Mesh", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  ot->ui_name = "Convert";
  ot->idname = "OBJECT_OT_convert";
  ot->tip = "Convert selected objects to another type";
  ot->on_invoke = WM_menu_invoke;
  ot->on_exec = convert_exec;
  ot->on_poll = convert_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // Mesh is the default when the operator runs without a chosen target.
  ot->menu_prop = RNA_def_enum(ot->props_struct, "target", targets, TARGET_MESH, "Target",
                               "Type of object to convert to.");
  RNA_def_boolean_prop(ot->props_struct, "keep_original", 0, "Keep Original",
                       "Keep original objects instead of replacing them.");
}

void OBJECT_OT_join(wmOperatorType *ot)
{
  ot->ui_name = "Join";
  ot->idname = "OBJECT_OT_join";
  ot->tip = "Join selected objects into active object";
  ot->on_exec = join_exec;
  ot->on_poll = join_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void OBJECT_OT_join_shapes(wmOperatorType *ot)
{
  ot->ui_name = "Join as Shapes";
  ot->idname = "OBJECT_OT_join_shapes";
  ot->tip = "Merge selected objects to shapes of active object";
  ot->on_exec = join_shapes_exec;
  // Stricter than the plain join: the active object has to be a mesh.
  ot->on_poll = join_shapes_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}
