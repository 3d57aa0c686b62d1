/* Parenting (plain, deforming through a modifier, to a bone, one or three vertices, a path),
 * slow parents and tracking by constraints. */

#include "ED_object.h"
#include "ED_object_data.h"
#include "object_intern.h"

#include "ED_armature.h"
#include "ED_screen.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_object_transform.h"
#include "QKE_report.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "action_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

namespace
{

// Operators that attach selected objects to a parent, to vertices of the edited object or to a
// tracking target, and undo such links. The exec callbacks take the parent or target from the
// context, loop over the selected editable objects, change the link fields, modifiers or
// constraints, tag recalculation flags, then flush the scene or sort its bases and send a
// notifier. Where a child should stay in place, its obmat is turned back into its own transform
// and the parent's influence is cancelled through parentinv. The OBJECT_OT functions at the end
// register these callbacks with their polls and their menu, popup or confirm step.
// ED_object_parent_assign is the direct entry for other code and only sets the link fields.
constexpr unsigned NOTE_TRANSFORM = NOTIFY_OBJECT | NDATA_TRANSFORM;

// The four armature values must stay adjacent, because parent_set_exec recognises them with a
// range test from PAR_ARMATURE to PAR_ARMATURE_AUTO. PAR_OBJECT is 0, which is also the default
// given to the "type" property.
enum {
  PAR_OBJECT = 0,
  PAR_ARMATURE = 1,
  PAR_ARMATURE_NAME = 2,
  PAR_ARMATURE_ENVELOPE = 3,
  PAR_ARMATURE_AUTO = 4,
  PAR_BONE = 5,
  PAR_CURVE = 6,
  PAR_FOLLOW = 7,
  PAR_PATH_CONST = 8,
  PAR_LATTICE = 9,
  PAR_VERTEX = 10,
  PAR_VERTEX_TRI = 11
};

// The leading spaces in three labels indent them under "Armature Deform" in the interface. The
// entry with a null identifier ends the table and must stay last.
const EnumPropertyItem parent_set_items[] = {
    {PAR_OBJECT, "OBJECT", 0, "Object", ""},
    {PAR_ARMATURE, "ARMATURE", 0, "Armature Deform", ""},
    {PAR_ARMATURE_NAME, "ARMATURE_NAME", 0, "   With Empty Groups", ""},
    {PAR_ARMATURE_AUTO, "ARMATURE_AUTO", 0, "   With Automatic Weights", ""},
    {PAR_ARMATURE_ENVELOPE, "ARMATURE_ENVELOPE", 0, "   With Envelope Weights", ""},
    {PAR_BONE, "BONE", 0, "Bone", ""},
    {PAR_CURVE, "CURVE", 0, "Curve Deform", ""},
    {PAR_FOLLOW, "FOLLOW", 0, "Follow Path", ""},
    {PAR_PATH_CONST, "PATH_CONST", 0, "Path Constraint", ""},
    {PAR_LATTICE, "LATTICE", 0, "Lattice Deform", ""},
    {PAR_VERTEX, "VERTEX", 0, "Vertex", ""},
    {PAR_VERTEX_TRI, "TRIA", 0, "Triangle", ""},
    {0, nullptr, 0, nullptr, nullptr}};

// parent_clear_exec treats any value other than CLEAR_INVERSE as a request to drop the parent, and
// CLEAR_KEEP_TRANSFORM adds one step to that.
enum { CLEAR_PARENT = 0, CLEAR_KEEP_TRANSFORM = 1, CLEAR_INVERSE = 2 };
enum { TRACK_DAMPED = 1, TRACK_TO = 2, TRACK_LOCKED = 3 };
constexpr int TRACK_NEGATIVE_Z = 5, UP_Y = 1, LOCK_Y = 1;

// Vertex parenting needs an object in edit mode, and these four types are the ones count_selected
// knows how to walk. A type added here needs a branch there too, or its count stays 0 and the
// operator reports an error.
bool poll_vertex_parent(bContext *C)
{
  Object *obedit = CTX_get_edit_object(C);
  return obedit && (obedit->type == OB_MESH || obedit->type == OB_CURVE ||
                    obedit->type == OB_SURFACE || obedit->type == OB_LATTICE);
}

void sort_and_flush(Scene *scene)
{
  if (scene) {
    DAG_sort_scene_bases(scene);
    object_scene_flush(scene);
  }
}

/* ob lies on par's chain of parents (par itself included). */
bool parent_loop(const Object *par, const Object *ob)
{
  // With A as parent of B and B as parent of C, parenting A to C walks C, B, A and finds A, so the
  // link is refused. The step limit ends the walk if the chain already contains a cycle that does
  // not pass through ob.
  for (int guard = 0; par && guard < 10000; par = par->parent, guard++) {
    if (par == ob) {
      return true;
    }
  }
  return false;
}

// Stores the inverse of the transform the parent gives, so that the two cancel at the moment of
// parenting. If the parent contributes a move of (2, 0, 0), parentinv becomes a move of (-2, 0,
// 0). The parent link, partype and the bone name or vertex indices must be set before the call,
// since the evaluation works from ob as it stands.
void parent_inverse_compute(Scene *scene, Object *ob)
{
  Object work;
  QKE_object_evaluate_parent_only(scene, ob, &work);
  QVI_m4_invert(ob->parentinv, work.obmat);
}

// Decides whether a child gets a deform modifier. Other types, such as lamps and cameras, are
// still parented, but as plain objects.
bool is_deformable(const Object *ob)
{
  switch (ob->type) {
  case OB_MESH:
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT:
  case OB_LATTICE:
    return true;
  default:
    return false;
  }
}

/* ---- Parent set ---- */

int parent_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *par = ED_object_context_object(C);
  const int type = RNA_enum_get(op->ptr, "type");
  if (!par) {
    return OPERATOR_CANCELLED;
  }
  par->recalc |= OB_RECALC_OB;
  // The curve and bone checks come before the loop, so a cancelled call has not altered any child.
  if (type == PAR_FOLLOW || type == PAR_PATH_CONST) {
    if (par->type != OB_CURVE || !par->data) {
      return OPERATOR_CANCELLED;
    }
    auto *cu = static_cast<Curve *>(par->data);
    // The displists are rebuilt only when the path flag is newly switched on. Both branches leave
    // CU_FOLLOW set on the curve.
    if (!(cu->flag & CU_PATH)) {
      cu->flag |= CU_PATH | CU_FOLLOW;
      QKE_curve_build_displists(scene, par, 0);
    } else {
      cu->flag |= CU_FOLLOW;
    }
  }
  // Stays null for kinds other than PAR_BONE; the name copy in the loop relies on this to write an
  // empty parsubstr for them.
  bPoseChannel *pchan = nullptr;
  if (type == PAR_BONE) {
    pchan = QKE_pose_channel_of_active_bone(par);
    if (!pchan) {
      QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "No active Bone");
      return OPERATOR_CANCELLED;
    }
  }
  const bool armature_kind = type >= PAR_ARMATURE && type <= PAR_ARMATURE_AUTO;
  for (Object *ob : object_selected_editable_objects(C)) {
    if (ob == par) {
      continue;
    }
    // A loop skips only this object; the rest of the selection is still processed.
    if (parent_loop(par, ob)) {
      QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "Loop in parents");
      continue;
    }
    // The child's own transform takes over its present world matrix. parent_inverse_compute later
    // cancels the new parent's part, so the two steps together keep the child where it is.
    QKE_object_set_transform_from_matrix(ob, ob->obmat);
    if (type != PAR_PATH_CONST) {
      ob->parent = par;
    }
    // Written for the non-bone kinds too, so a bone name from an earlier parenting does not
    // linger.
    QVI_str_copy_bounded(ob->parsubstr, pchan ? pchan->name : "", sizeof(ob->parsubstr));
    // The path constraint is an alternative to a parent link: ob->parent stays as it was, and the
    // continue below skips the partype and inverse steps.
    if (type == PAR_PATH_CONST) {
      bConstraint *con = QKE_constraint_add_to_object(ob, "AutoPath", CONSTRAINT_TYPE_FOLLOWPATH);
      if (con) {
        static_cast<bFollowPathConstraint *>(con->data)->tar = par;
        float mat[4][4];
        // Starting from identity gives a zero translation to subtract should the query leave the
        // matrix untouched.
        QVI_m4_identity(mat);
        const float time = float(scene ? scene->r.cfra : 0) - QKE_object_time_offset(ob);
        QKE_constraint_target_matrix_get(scene, con, 0, CONSTRAINT_OBTYPE_OBJECT, nullptr, mat,
                                         time);
        // Makes the location an offset from the path point at the current frame. For an object at
        // (5, 0, 0) and a path point at (2, 0, 0), loc becomes (3, 0, 0), and the constraint adds
        // the remaining 2.
        QVI_v3_sub(ob->loc, ob->obmat[3], mat[3]);
      }
      ob->recalc |= OB_RECALC_OB | OB_RECALC_DATA;
      continue;
    }
    if (type == PAR_CURVE || type == PAR_LATTICE || armature_kind) {
      // The link itself is an ordinary object parent, as the deformation comes from the modifier
      // added below. Bits of partype outside the PARTYPE mask are kept.
      ob->partype = short((ob->partype & ~PARTYPE) | PAROBJECT);
      if (is_deformable(ob)) {
        const int mtype = type == PAR_CURVE     ? MODIFIER_TYPE_CURVE
                          : type == PAR_LATTICE ? MODIFIER_TYPE_LATTICE
                                                : MODIFIER_TYPE_ARMATURE;
        // When no modifier is returned, the object still ends up parented.
        if (ModifierData *md = ED_object_modifier_create(op->reports, scene, ob, nullptr, mtype)) {
          /* The three deform records keep their target right after the common header. */
          switch (mtype) {
          case MODIFIER_TYPE_CURVE:
            reinterpret_cast<CurveModifierData *>(md)->object = par;
            break;
          case MODIFIER_TYPE_LATTICE:
            reinterpret_cast<LatticeModifierData *>(md)->object = par;
            break;
          default:
            reinterpret_cast<ArmatureModifierData *>(md)->object = par;
            break;
          }
        }
        // Vertex groups are made only for meshes under a real armature. PAR_ARMATURE itself is
        // left out because it adds the modifier without touching groups.
        if (armature_kind && ob->type == OB_MESH && par->type == OB_ARMATURE &&
            type != PAR_ARMATURE) {
          // Maps the menu choice to the mode argument: 1 for empty named groups, 2 for envelope
          // weights, 3 for automatic weights.
          const int mode = type == PAR_ARMATURE_NAME ? 1 : type == PAR_ARMATURE_ENVELOPE ? 2 : 3;
          ED_armature_vgroups_from_bones(scene, ob, par, mode, 0);
        }
      }
    } else {
      ob->partype = short((ob->partype & ~PARTYPE) | (type == PAR_BONE ? PARBONE : PAROBJECT));
    }
    // Has to follow the parent, parsubstr and partype assignments above, because it evaluates the
    // finished link.
    parent_inverse_compute(scene, ob);
    ob->recalc |= OB_RECALC_OB | OB_RECALC_DATA;
  }
  sort_and_flush(scene);
  WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  return OPERATOR_FINISHED;
}

// Builds a popup whose entries depend on the type of the context object: plain object parenting is
// offered in every case, and armature, curve or lattice kinds are added when they fit. It returns
// cancelled because nothing has been parented yet; a chosen entry runs this same operator with its
// "type" value.
int parent_set_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Object *ob = ED_object_context_object(C);
  uiPupMenuRecord *menu = uiPupMenuBegin(C, "Set Parent To", 0);
  uiLayout *layout = menu ? uiPupMenuLayout(menu) : nullptr;
  if (!layout) {
    return OPERATOR_CANCELLED;
  }
  const char *idname = op->type->idname;
  uiItemOpEnum(layout, idname, nullptr, 0, "type", PAR_OBJECT);
  const int by_type[] = {PAR_ARMATURE, PAR_ARMATURE_NAME, PAR_ARMATURE_ENVELOPE, PAR_ARMATURE_AUTO,
                         PAR_BONE};
  if (ob && ob->type == OB_ARMATURE) {
    for (int value : by_type) {
      uiItemOpEnum(layout, idname, nullptr, 0, "type", value);
    }
  } else if (ob && ob->type == OB_CURVE) {
    for (int value : {PAR_CURVE, PAR_FOLLOW, PAR_PATH_CONST}) {
      uiItemOpEnum(layout, idname, nullptr, 0, "type", value);
    }
  } else if (ob && ob->type == OB_LATTICE) {
    uiItemOpEnum(layout, idname, nullptr, 0, "type", PAR_LATTICE);
  }
  uiPupMenuFinish(C, menu);
  return OPERATOR_CANCELLED;
}

// Unlike parent_set_exec, this lets the child jump: with an identity inverse and a zero location,
// its origin lands on the parent's. Rotation and scale values are left alone.
int parent_no_inverse_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *par = ED_object_context_object(C);
  if (!par) {
    return OPERATOR_CANCELLED;
  }
  par->recalc |= OB_RECALC_OB;
  for (Object *ob : object_selected_editable_objects(C)) {
    if (ob == par) {
      continue;
    }
    if (parent_loop(par, ob)) {
      QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "Loop in parents");
      continue;
    }
    QVI_m4_identity(ob->parentinv);
    QVI_v3_zero(ob->loc);
    ob->recalc |= OB_RECALC_OB | OB_RECALC_DATA;
    ob->parent = par;
    // Assigns the whole field, so flag bits such as PARSLOW are dropped as well, whereas
    // parent_set_exec keeps bits outside the mask.
    ob->partype = PAROBJECT;
  }
  sort_and_flush(scene);
  WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  return OPERATOR_FINISHED;
}

int parent_clear_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  const int type = RNA_enum_get(op->ptr, "type");
  for (Object *ob : object_selected_editable_objects(C)) {
    // This choice keeps the parent and removes only the stored correction, so the object moves to
    // where its own transform puts it relative to the parent.
    if (type == CLEAR_INVERSE) {
      QVI_m4_identity(ob->parentinv);
    } else {
      ob->parent = nullptr;
      // obmat still holds the last evaluated world matrix here. With a parent at x = 10, an
      // identity inverse and a child at local x = 2, obmat has x = 12; keeping the transform
      // writes 12 into the child, while a plain clear leaves 2 and the child jumps.
      if (type == CLEAR_KEEP_TRANSFORM) {
        QKE_object_set_transform_from_matrix(ob, ob->obmat);
      }
    }
    ob->recalc |= OB_RECALC_ALL;
  }
  sort_and_flush(scene);
  WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- Vertex parent ---- */

struct SelectedElements {
  // Running position of the element last offered to take(), counted from 1. It advances for
  // unselected elements too, because found stores positions and not just a tally.
  int number = 0;
  int found[4] = {0, 0, 0, 0};
  // Stops at 4, which is enough to tell "too many" from the accepted counts of 1 and 3.
  int count = 0;
  void take(bool selected)
  {
    number++;
    if (selected && count < 4) {
      found[count++] = number;
    }
  }
};

// Walks the edit-mode data in storage order and offers one entry per vertex or control point.
// Missing edit data simply gives a count of 0, which the caller rejects.
void count_selected(Object *obedit, SelectedElements &sel)
{
  if (obedit->type == OB_MESH) {
    EditMesh *em = static_cast<Mesh *>(obedit->data)->edit_mesh;
    for (auto *eve = em ? static_cast<EditMeshVert *>(em->verts.first) : nullptr; eve;
         eve = eve->next) {
      sel.take(eve->select & 1);
    }
  } else if (obedit->type == OB_CURVE || obedit->type == OB_SURFACE) {
    auto *cu = static_cast<Curve *>(obedit->data);
    // While handles are drawn, a selected handle counts as its control point being selected; with
    // them hidden, only the middle point matters.
    const bool handles_hidden = cu->drawflag & 0x1;
    for (auto *nu = cu->editnurb ? static_cast<Nurb *>(cu->editnurb->first) : nullptr; nu;
         nu = nu->next) {
      const int start = sel.count;
      if (nu->bezt) {
        // A Bezier point is one element however many of its three parts are selected. Leaving the
        // loop early would shift the numbers of later splines, but that happens only once four
        // points are found, and such a selection is refused anyway.
        for (int i = 0; i < nu->pntsu && sel.count - start < 4; i++) {
          const BezTriple &b = nu->bezt[i];
          sel.take((b.f2 & 1) || (!handles_hidden && ((b.f1 & 1) || (b.f3 & 1))));
        }
      } else if (nu->bp) {
        for (int i = 0; i < nu->pntsu * nu->pntsv && sel.count - start < 4; i++) {
          sel.take(nu->bp[i].f1 & 1);
        }
      }
    }
  } else if (obedit->type == OB_LATTICE) {
    auto *lt = static_cast<Lattice *>(obedit->data);
    // Uses the edit copy when there is one and otherwise the lattice itself.
    Lattice *edit = lt->editlatt ? lt->editlatt : lt;
    const int total = edit->pntsu * edit->pntsv * edit->pntsw;
    for (int i = 0; edit->def && i < total; i++) {
      sel.take(edit->def[i].f1 & 1);
    }
  }
}

int vertex_parent_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  if (!obedit || !scene) {
    return OPERATOR_CANCELLED;
  }
  SelectedElements sel;
  count_selected(obedit, sel);
  // One vertex gives a position to follow, three also define an orientation; other counts have no
  // matching parent type.
  if (sel.count != 1 && sel.count != 3) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s",
                                  "Select either 1 or 3 vertices to parent to");
    return OPERATOR_CANCELLED;
  }
  Object *par = scene->basact ? scene->basact->object : obedit;
  for (Object *ob : object_selected_editable_objects(C)) {
    if (ob == obedit) {
      continue;
    }
    ob->recalc |= OB_RECALC_ALL;
    if (parent_loop(obedit, ob)) {
      QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "Loop in parents");
      continue;
    }
    ob->parent = par;
    if (sel.count == 3) {
      ob->partype = PARVERT3;
      // found counts from 1 while the par fields count from 0. If the 3rd, 6th and 9th vertices
      // are selected, found holds 3, 6, 9 and the stored indices are 2, 5, 8.
      ob->par1 = sel.found[0] - 1;
      ob->par2 = sel.found[1] - 1;
      ob->par3 = sel.found[2] - 1;
    } else {
      // Only par1 is written for a single vertex, so par2 and par3 may keep values from an earlier
      // parenting.
      ob->partype = PARVERT1;
      ob->par1 = sel.found[0] - 1;
    }
    parent_inverse_compute(scene, ob);
  }
  DAG_sort_scene_bases(scene);
  WM_notifier_add(C, NOTIFY_OBJECT, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- Slow parents ---- */

int slow_parent_set_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  for (Object *ob : object_selected_editable_objects(C)) {
    // The slow flag only goes on objects that have a parent; the others are merely tagged for
    // recalculation.
    if (ob->parent) {
      ob->partype |= PARSLOW;
    }
    ob->recalc |= OB_RECALC_OB;
  }
  object_scene_flush(scene);
  WM_notifier_add(C, NOTIFY_SCENE, scene);
  return OPERATOR_FINISHED;
}

int slow_parent_clear_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  for (Object *ob : object_selected_editable_objects(C)) {
    if (ob->parent && (ob->partype & PARSLOW)) {
      ob->partype &= ~PARSLOW;
      QKE_object_evaluate_transform(scene, ob);
      ob->partype |= PARSLOW;
      ob->recalc |= OB_RECALC_OB;
    }
  }
  object_scene_flush(scene);
  WM_notifier_add(C, NOTIFY_SCENE, scene);
  return OPERATOR_FINISHED;
}

/* ---- Tracking ---- */

int track_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *target = ED_object_context_object(C);
  const int type = RNA_enum_get(op->ptr, "type");
  // Indexed directly by the operator's type value, with an unused slot 0 because those values
  // start at 1. TRACK_TO is 2 and picks CONSTRAINT_TYPE_TRACKTO.
  const short con_types[] = {0, CONSTRAINT_TYPE_DAMPTRACK, CONSTRAINT_TYPE_TRACKTO,
                             CONSTRAINT_TYPE_LOCKTRACK};
  // The range test also protects the table lookup below. Without a target or with an odd type, no
  // constraint is added, yet the operator still finishes and notifies.
  if (target && type >= TRACK_DAMPED && type <= TRACK_LOCKED) {
    for (Object *ob : object_selected_editable_objects(C)) {
      if (ob == target) {
        continue;
      }
      bConstraint *con = QKE_constraint_add_to_object(ob, "AutoTrack", con_types[type]);
      if (!con) {
        continue;
      }
      // Lamps and cameras point along their local negative Z axis, so their constraints get
      // explicit axes. Other types keep the axes the new constraint came with.
      const bool aims = ob->type == OB_LAMP || ob->type == OB_CAMERA;
      switch (type) {
      case TRACK_DAMPED: {
        auto *data = static_cast<bDampTrackConstraint *>(con->data);
        data->tar = target;
        if (aims) {
          data->trackflag = TRACK_NEGATIVE_Z;
        }
        break;
      }
      case TRACK_TO: {
        auto *data = static_cast<bTrackToConstraint *>(con->data);
        data->tar = target;
        if (aims) {
          // In this constraint's data, reserved1 takes the tracking axis and reserved2 the up
          // axis.
          data->reserved1 = TRACK_NEGATIVE_Z;
          data->reserved2 = UP_Y;
        }
        break;
      }
      default: {
        auto *data = static_cast<bLockTrackConstraint *>(con->data);
        data->tar = target;
        if (aims) {
          data->trackflag = TRACK_NEGATIVE_Z;
          data->lockflag = LOCK_Y;
        }
        break;
      }
      }
      ob->recalc |= OB_RECALC_ALL;
    }
  }
  sort_and_flush(scene);
  WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  return OPERATOR_FINISHED;
}

int track_clear_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (CTX_get_edit_object(C)) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s",
                                  "Operation cannot be performed in EditMode");
    return OPERATOR_CANCELLED;
  }
  const bool keep = RNA_enum_get(op->ptr, "type") == 1;
  for (Object *ob : object_selected_editable_objects(C)) {
    ob->recalc |= OB_RECALC_ALL;
    // Clears the direct track pointer as well as the tracking constraints below, so neither form
    // of tracking remains.
    ob->track = nullptr;
    for (auto *con = static_cast<bConstraint *>(ob->constraints.first); con;) {
      // Read before the removal, since con must not be used once it has been taken off the list.
      auto *next = con->next;
      if (con->type == CONSTRAINT_TYPE_TRACKTO || con->type == CONSTRAINT_TYPE_LOCKTRACK ||
          con->type == CONSTRAINT_TYPE_DAMPTRACK) {
        QKE_constraint_remove(&ob->constraints, con);
      }
      con = next;
    }
    if (keep) {
      // obmat still has the orientation produced by tracking, so writing it back keeps the
      // object's pose now that the constraints are gone. This must happen before the flagged
      // recalculation replaces obmat.
      QKE_object_set_transform_from_matrix(ob, ob->obmat);
    }
  }
  object_scene_flush(scene);
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  return OPERATOR_FINISHED;
}

} // namespace

// Sets only the link fields: it computes no inverse and tags no recalculation, so a caller that
// wants the object to stay in place or update must see to that. A null parent, the object itself
// or a parent that would close a loop leaves ob unparented, without a report.
void ED_object_parent_assign(Object *ob, Object *par, int type, const char *substr)
{
  if (!par || par == ob || parent_loop(par, ob)) {
    ob->parent = nullptr;
    ob->partype = PAROBJECT;
    ob->parsubstr[0] = '\0';
    return;
  }
  ob->parent = par;
  // Only the bits inside PARTYPE are taken from type; the object's other partype bits stay as they
  // are.
  ob->partype = short((ob->partype & ~PARTYPE) | (type & PARTYPE));
  QVI_str_copy_bounded(ob->parsubstr, substr ? substr : "", sizeof(ob->parsubstr));
}

void OBJECT_OT_parent_set(wmOperatorType *ot)
{
  object_operator_define(ot, "Make Parent", "OBJECT_OT_parent_set", "Set the object's parenting",
                         parent_set_exec, object_poll_active_editable);
  // A custom popup replaces the standard enum menu here, so that unsuitable kinds can be left out.
  // This is also why menu_prop is not set, unlike in the operators using WM_menu_invoke.
  ot->on_invoke = parent_set_invoke;
  RNA_def_enum(ot->props_struct, "type", parent_set_items, 0, "Type", "");
}

void OBJECT_OT_parent_no_inverse_set(wmOperatorType *ot)
{
  object_operator_define(ot, "Make Parent without Inverse", "OBJECT_OT_parent_no_inverse_set",
                         "Set the object's parenting without setting the inverse parent correction",
                         parent_no_inverse_set_exec, object_poll_active_editable);
  ot->on_invoke = WM_operator_invoke_confirm;
}

void OBJECT_OT_parent_clear(wmOperatorType *ot)
{
  static const EnumPropertyItem items[] = {
      {CLEAR_PARENT, "CLEAR", 0, "Clear Parent", ""},
      {CLEAR_KEEP_TRANSFORM, "CLEAR_KEEP_TRANSFORM", 0, "Clear and Keep Transformation", ""},
      {CLEAR_INVERSE, "CLEAR_INVERSE", 0, "Clear Parent Inverse", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  object_operator_define(ot, "Clear Parent", "OBJECT_OT_parent_clear",
                         "Clear the object's parenting", parent_clear_exec,
                         object_poll_active_editable);
  ot->on_invoke = WM_menu_invoke;
  // WM_menu_invoke builds its menu from menu_prop, so the property has to be stored there and not
  // just defined.
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", items, 0, "Type", "");
}

void OBJECT_OT_vertex_parent_set(wmOperatorType *ot)
{
  object_operator_define(ot, "Make Vertex Parent", "OBJECT_OT_vertex_parent_set",
                         "Parent selected objects to the selected vertices", vertex_parent_set_exec,
                         poll_vertex_parent);
  ot->on_invoke = WM_operator_invoke_confirm;
}

void OBJECT_OT_slow_parent_set(wmOperatorType *ot)
{
  object_operator_define(ot, "Set Slow Parent", "OBJECT_OT_slow_parent_set",
                         "Set the object's slow parent", slow_parent_set_exec, object_poll_view3d);
  ot->on_invoke = WM_operator_invoke_confirm;
}

void OBJECT_OT_slow_parent_clear(wmOperatorType *ot)
{
  object_operator_define(ot, "Clear Slow Parent", "OBJECT_OT_slow_parent_clear",
                         "Clear the object's slow parent", slow_parent_clear_exec,
                         object_poll_view3d);
  ot->on_invoke = WM_operator_invoke_confirm;
}

void OBJECT_OT_track_set(wmOperatorType *ot)
{
  // These values index con_types in track_set_exec, so a new entry needs a matching slot there and
  // a wider range test.
  static const EnumPropertyItem items[] = {
      {TRACK_DAMPED, "DAMPTRACK", 0, "Damped Track Constraint", ""},
      {TRACK_TO, "TRACKTO", 0, "Track To Constraint", ""},
      {TRACK_LOCKED, "LOCKTRACK", 0, "Lock Track Constraint", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  object_operator_define(
      ot, "Make Track", "OBJECT_OT_track_set",
      "Make the object track another object, either by constraint or old way or locked track",
      track_set_exec, object_poll_scene_editable);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", items, 0, "Type", "");
}

void OBJECT_OT_track_clear(wmOperatorType *ot)
{
  // track_clear_exec compares against the literal 1 to decide whether to keep the transformation,
  // so these numbers must stay in step with it.
  static const EnumPropertyItem items[] = {
      {0, "CLEAR", 0, "Clear Track", ""},
      {1, "CLEAR_KEEP_TRANSFORM", 0, "Clear and Keep Transformation (Clear Track)", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  object_operator_define(ot, "Clear track", "OBJECT_OT_track_clear",
                         "Clear tracking constraint or flag from object", track_clear_exec,
                         object_poll_scene_editable);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", items, 0, "Type", "");
}
