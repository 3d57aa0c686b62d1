/*
 * Snaps selected points, bones or objects to a grid or the 3D cursor, and the cursor to the grid,
 * the selection, the active item or the origin. For edit data, view3d_transverts_make gathers
 * pointers to the points in a global list, the caller reads or moves the points through them,
 * view3d_transverts_apply updates what depends on moved points, and view3d_transverts_free drops
 * the list. List positions are local to the edited object, so callers convert through obmat. Pose
 * channels and objects are changed directly, without the list. The operators fetch the context,
 * call these functions and send notifiers.
 */
#include "view3d_snap.h"
#include "QKE_lattice.h"
#include "HOOK_registry.h"

#include "ED_editmesh_index.h"
#include "ED_screen.h"
#include "ED_view3d.h"

#include "QKE_armature.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_editbone.h"
#include "QKE_object_transform.h"

#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math.h"

#include "QVI_editmesh_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

// The one shared list of edit points. Its entries point into the edit data without owning it, so
// the list must be dropped before points are added or removed. Two users cannot hold a list at the
// same time, since building one frees the other.
ViewTransVert *view3d_transverts = nullptr;
int view3d_transvert_count = 0;
ED_View3DSnapHooks ED_view3d_snap_hooks;
HOOK_TABLE_BEGIN(ED_View3DSnapHooks, ED_view3d_snap_hooks)
  HOOK_SLOT(armature_edit_mirror_update)
HOOK_TABLE_END(ED_view3d_snap_hooks)

static constexpr int SEL = 0x1;
static constexpr int EBONE_ROOT = 0x2, EBONE_TIP = 0x4, EBONE_CONNECTED = 0x10;
static constexpr short RECALC_OB = 0x1;
static constexpr int RECALC_DATA = 0x2;

/* ---- The point list ---- */

namespace
{

struct Collector {
  std::vector<ViewTransVert> out;
  // Keeps the position as it is before any move, so that a later step can take the difference
  // between position and old_position. extra points to an optional further value, such as a
  // radius; without one, old_extra is 0.
  void add(float *position, float *extra, int flag, float *normal = nullptr)
  {
    ViewTransVert tv{};
    tv.position = position;
    QVI_v3_copy(tv.old_position, position);
    tv.extra = extra;
    tv.old_extra = extra ? *extra : 0.0f;
    tv.flag = flag;
    tv.normal = normal;
    out.push_back(tv);
  }
};

bool mesh_vert_marked(const EditMeshVert *v)
{
  return v->tmp.l != 0;
}

// Turns the selection into marks on the vertices, held in tmp.l, and then lists the marked visible
// ones. With mode bit 0x1 the other visible vertices come along with flag 0, provided at least one
// is marked. Earlier contents of tmp.l are overwritten, so no other use of that field may be
// pending.
void collect_mesh(Collector &c, Scene *scene, Object *obedit, int mode)
{
  EditMesh *em = static_cast<Mesh *>(obedit->data)->edit_mesh;
  if (!em) {
    return;
  }
  // Vertex selection is assumed without tool settings. Bit 0x1 wins over 0x2 when both are set,
  // and with neither of them the faces decide.
  const int selectmode = scene && scene->toolsettings ? scene->toolsettings->selectmode : 0x1;
  int marked = 0, visible = 0;
  for (EditMeshVert *v = static_cast<EditMeshVert *>(em->verts.first); v; v = v->next) {
    // Hidden vertices are cleared too, so no mark from earlier use of the field is left over.
    v->tmp.l = 0;
    if (!v->hide) {
      visible++;
      if ((selectmode & 0x1) && (v->select & SEL)) {
        v->tmp.l = 1;
      }
    }
  }
  if (!(selectmode & 0x1)) {
    if (selectmode & 0x2) {
      for (EditMeshEdge *e = static_cast<EditMeshEdge *>(em->edges.first); e; e = e->next) {
        if (!e->hide && (e->select & SEL)) {
          // Marking instead of adding keeps shared vertices single: two selected edges that meet
          // in one vertex give three entries, not four.
          e->v1->tmp.l = e->v2->tmp.l = 1;
        }
      }
    }
    else {
      for (EditMeshFace *f = static_cast<EditMeshFace *>(em->faces.first); f; f = f->next) {
        if (!f->hide && (f->select & SEL)) {
          f->v1->tmp.l = f->v2->tmp.l = f->v3->tmp.l = 1;
          if (f->v4) {
            f->v4->tmp.l = 1;
          }
        }
      }
    }
  }
  for (EditMeshVert *v = static_cast<EditMeshVert *>(em->verts.first); v; v = v->next) {
    // Edges and faces set marks without looking at their vertices' hide state, so it is tested
    // again here.
    marked += (!v->hide && mesh_vert_marked(v));
  }
  const bool all = (mode & 0x1) && marked > 0;
  for (EditMeshVert *v = static_cast<EditMeshVert *>(em->verts.first); v; v = v->next) {
    if (v->hide || !(all || mesh_vert_marked(v))) {
      continue;
    }
    // A zero normal has no direction, so the entry gets null instead of a pointer to it.
    const bool has_normal = v->no[0] != 0.0f || v->no[1] != 0.0f || v->no[2] != 0.0f;
    c.add(v->co, nullptr, mesh_vert_marked(v) ? SEL : 0, has_normal ? v->no : nullptr);
  }
  (void)visible;
}

// Unlike in collect_mesh, mode bit 0x1 takes all points that are not hidden even when none of them
// is selected.
void collect_curve(Collector &c, Object *obedit, int mode)
{
  Curve *cu = static_cast<Curve *>(obedit->data);
  if (!cu->editnurb) {
    return;
  }
  const bool all = mode & 0x1;
  for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    if (nu->bezt) {
      for (int i = 0; i < nu->pntsu; i++) {
        BezTriple *b = &nu->bezt[i];
        if (b->hide) {
          continue;
        }
        // The two handles and the control point between them have their own selection flags, so
        // one triple yields up to three entries. Only the control point, vec[1], brings alfa along
        // as the extra value.
        if (all || (b->f1 & SEL)) {
          c.add(b->vec[0], nullptr, b->f1 & SEL);
        }
        if (all || (b->f2 & SEL)) {
          c.add(b->vec[1], &b->alfa, b->f2 & SEL);
        }
        if (all || (b->f3 & SEL)) {
          c.add(b->vec[2], nullptr, b->f3 & SEL);
        }
      }
    }
    else if (nu->bp) {
      // The points of a spline without Bezier triples lie in one array of pntsu * pntsv, so a
      // patch of 4 by 3 is walked as 12 points.
      for (int i = 0; i < nu->pntsu * nu->pntsv; i++) {
        BPoint *bp = &nu->bp[i];
        if (!bp->hide && (all || (bp->f1 & SEL))) {
          c.add(bp->vec, &bp->alfa, bp->f1 & SEL);
        }
      }
    }
  }
}

void collect_mball(Collector &c, Object *obedit)
{
  MetaBall *mb = static_cast<MetaBall *>(obedit->data);
  if (!mb->editelems) {
    return;
  }
  for (MetaElem *ml = static_cast<MetaElem *>(mb->editelems->first); ml; ml = ml->next) {
    if (ml->flag & SEL) {
      // x is passed as the start of a three-float position, so y and z have to follow it directly
      // in MetaElem. The radius goes along as the extra value.
      c.add(&ml->x, &ml->rad, SEL);
    }
  }
}

// The points come from editlatt, the lattice under edit, and not from the one in obedit->data that
// holds it.
void collect_lattice(Collector &c, Object *obedit, int mode)
{
  Lattice *edit = static_cast<Lattice *>(obedit->data)->editlatt;
  if (!edit || !edit->def) {
    return;
  }
  for (int i = 0; i < edit->pntsu * edit->pntsv * edit->pntsw; i++) {
    BPoint *bp = &edit->def[i];
    if (!bp->hide && ((mode & 0x1) || (bp->f1 & SEL))) {
      c.add(bp->vec, nullptr, bp->f1 & SEL);
    }
  }
}

// Lists bone ends rather than bones. Bones outside the armature's visible layers and bones with
// neither end selected add nothing.
void collect_armature(Collector &c, Object *obedit, int mode)
{
  bArmature *arm = static_cast<bArmature *>(obedit->data);
  if (!arm->edbo) {
    return;
  }
  for (EditBone *e = static_cast<EditBone *>(arm->edbo->first); e; e = e->next) {
    if (!(e->layer & arm->layer) || !(e->flag & (EBONE_ROOT | EBONE_TIP))) {
      continue;
    }
    if (e->flag & EBONE_ROOT) {
      // A connected bone shares this joint with its parent's tip. When that tip is selected too,
      // the head is left out, as armature_apply later copies the parent's tail onto it.
      const bool follows_parent =
          (e->flag & EBONE_CONNECTED) && e->parent && (e->parent->flag & EBONE_TIP);
      if (!follows_parent) {
        c.add(e->head, nullptr, SEL);
      }
      // A bone selected at both ends gives at most its head, unless bit 0x2 asks for the tail as
      // well. The bounds and cursor functions set that bit so that the far end counts too;
      // snap_selected does not.
      if ((mode & 0x2) && (e->flag & EBONE_TIP)) {
        c.add(e->tail, nullptr, SEL);
      }
    }
    else {
      c.add(e->tail, nullptr, SEL);
    }
  }
}

} // namespace

// Both globals are reset together, so calling this twice or without a list does nothing.
void view3d_transverts_free(void)
{
  if (view3d_transverts) {
    MEM_free_block(view3d_transverts);
  }
  view3d_transverts = nullptr;
  view3d_transvert_count = 0;
}

// Replaces the global list with the points of obedit. For an unsupported type or an empty
// selection the list stays null and the count 0, which is what callers test. min and max are
// optional and are only widened, in the object's local space, so the caller has to fill them with
// starting values.
void view3d_transverts_make(Scene *scene, Object *obedit, float *min, float *max, int mode)
{
  view3d_transverts_free();
  Collector c;
  const char *tag = nullptr;
  switch (obedit->type) {
    case OB_MESH:
      collect_mesh(c, scene, obedit, mode);
      tag = "maketransverts";
      break;
    case OB_CURVE:
    case OB_SURFACE:
      collect_curve(c, obedit, mode);
      tag = "maketransverts curve";
      break;
    case OB_META:
      collect_mball(c, obedit);
      tag = "maketransverts mball";
      break;
    case OB_LATTICE:
      collect_lattice(c, obedit, mode);
      tag = "maketransverts curve";
      break;
    case OB_ARMATURE:
      collect_armature(c, obedit, mode);
      tag = "maketransverts armature";
      break;
    default:
      return;
  }
  if (c.out.empty()) {
    return;
  }
  // The vector serves while the number of points is unknown. The lasting list is a guarded block,
  // because view3d_transverts_free releases it with MEM_free_block.
  view3d_transverts = MEM_calloc_array<ViewTransVert>(c.out.size(), tag);
  if (!view3d_transverts) {
    return;
  }
  std::copy(c.out.begin(), c.out.end(), view3d_transverts);
  view3d_transvert_count = int(c.out.size());
  if (min && max) {
    for (const ViewTransVert &tv : c.out) {
      for (int k = 0; k < 3; k++) {
        min[k] = std::min(min[k], tv.position[k]);
        max[k] = std::max(max[k], tv.position[k]);
      }
    }
  }
}

static void armature_apply(Object *obedit)
{
  bArmature *arm = static_cast<bArmature *>(obedit->data);
  if (!arm->edbo) {
    return;
  }
  int next = 0;
  for (EditBone *e = static_cast<EditBone *>(arm->edbo->first); e; e = e->next) {
    if ((e->flag & EBONE_ROOT) && (e->flag & EBONE_TIP) && next < view3d_transvert_count) {
      const ViewTransVert &tv = view3d_transverts[next++];
      for (int k = 0; k < 3; k++) {
        e->tail[k] += tv.position[k] - tv.old_position[k];
      }
    }
  }
  // Closes the joints of connected bones again. A parent whose tip is selected passes its tail to
  // the child's head; otherwise the child's head sets the parent's tail. If only the child's head
  // moved to (0, 0, 3), the parent's tail becomes (0, 0, 3) as well.
  for (EditBone *e = static_cast<EditBone *>(arm->edbo->first); e; e = e->next) {
    if ((e->flag & EBONE_CONNECTED) && e->parent) {
      if (e->parent->flag & EBONE_TIP) {
        QVI_v3_copy(e->head, e->parent->tail);
      }
      else {
        QVI_v3_copy(e->parent->tail, e->head);
      }
    }
  }
  // The mirror update runs last, when the joints are closed, and is skipped while no function is
  // set in the hook.
  if ((arm->flag & ARM_MIRROR_EDIT) && ED_view3d_snap_hooks.armature_edit_mirror_update) {
    ED_view3d_snap_hooks.armature_edit_mirror_update(obedit);
  }
}

// The points have already moved through the position pointers, so this only brings dependent data
// up to date. It has to run before view3d_transverts_free, because armature_apply still reads old
// and new positions from the list.
void view3d_transverts_apply(Object *obedit)
{
  DAG_tag_id_and_flush(static_cast<ID *>(obedit->data), RECALC_DATA);
  switch (obedit->type) {
    case OB_MESH:
      if (EditMesh *em = static_cast<Mesh *>(obedit->data)->edit_mesh;
          em && EM_mesh_edit_hooks.normals_recompute) {
        EM_mesh_edit_hooks.normals_recompute(em);
      }
      break;
    case OB_CURVE:
    case OB_SURFACE: {
      Curve *cu = static_cast<Curve *>(obedit->data);
      if (cu->editnurb) {
        // Goes over every spline, not just the moved ones, since the list does not record which
        // spline a point came from. Flattening comes first, so that handles are worked out from
        // the final points.
        for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
          QKE_nurb_flatten_if_2d(nu);
          QKE_nurb_test_handles(nu);
          QKE_nurb_recalc_handles(nu);
        }
      }
      break;
    }
    case OB_LATTICE: {
      Lattice *edit = static_cast<Lattice *>(obedit->data)->editlatt;
      if (edit && (edit->flag & 0x2)) {
        QKE_lattice_update_outside(edit);
      }
      break;
    }
    case OB_ARMATURE:
      armature_apply(obedit);
      break;
    default:
      break;
  }
}

// Decides whether snapping works on edit points. With an edit object of another type,
// snap_selected and view3d_snap_cursor_to_selected go on to their branches for poses and objects.
static bool edit_type_supported(const Object *obedit)
{
  switch (obedit->type) {
    case OB_MESH:
    case OB_CURVE:
    case OB_SURFACE:
    case OB_META:
    case OB_LATTICE:
    case OB_ARMATURE:
      return true;
    default:
      return false;
  }
}

// Widens min and max by the selected points in world space and returns 1. It returns 0 and leaves
// both untouched for metaballs, unsupported types and empty selections. The caller seeds them, for
// example with FLT_MAX and -FLT_MAX.
int view3d_snap_min_max_edit(Scene *scene, Object *obedit, float min[3], float max[3])
{
  if (!edit_type_supported(obedit) || obedit->type == OB_META) {
    return 0;
  }
  view3d_transverts_make(scene, obedit, nullptr, nullptr, 0x2);
  // A count of 0 means that no block is held, so leaving here without a free loses nothing.
  if (view3d_transvert_count == 0) {
    return 0;
  }
  for (int i = 0; i < view3d_transvert_count; i++) {
    float co[3];
    QVI_m4_transform_point_to(co, obedit->obmat, view3d_transverts[i].position);
    for (int k = 0; k < 3; k++) {
      min[k] = std::min(min[k], co[k]);
      max[k] = std::max(max[k], co[k]);
    }
  }
  view3d_transverts_free();
  return 1;
}

/* ---- Moving the selection ---- */

static float grid_round(float c, float g)
{
  // Rounds to the nearest multiple of g, with halves going up. For c = 1.3 and g = 0.5, c / g +
  // 0.5 is 3.1, the floor 3 and the result 1.5; c = -0.25 gives 0. g must not be zero.
  return std::floor(c / g + 0.5f) * g;
}

/* World to the object's local space by the inverse of its 3x3 part. */
static void world_to_local(float out[3], const float obmat[4][4], const float world[3])
{
  float m3[3][3], inv[3][3], d[3];
  QVI_m3_from_m4(m3, obmat);
  QVI_m3_invert(inv, m3);
  // The translation comes off first, because the 3x3 inverse undoes only rotation and scale. With
  // a scale of 2 and an origin at x = 1, world x = 5 becomes 4 and then 2.
  QVI_v3_sub(d, world, obmat[3]);
  QVI_m3_transform_v3_to(out, inv, d);
}

static bool pose_channel_snappable(const bArmature *arm, const bPoseChannel *pchan)
{
  // Connected bones are left out here, while view3d_snap_cursor_to_selected counts them when it
  // averages the selection.
  return pchan->bone && (pchan->bone->flag & BONE_SELECTED) && (pchan->bone->layer & arm->layer) &&
         !(pchan->bone->flag & BONE_CONNECTED);
}

/* Objects move their loc by a world offset, turned into the parent's space when parented. */
static void object_offset_apply(Scene *scene, Object *ob, float d[3])
{
  ob->recalc |= RECALC_OB;
  // Only the 3x3 part is inverted, because d is an offset and the parent's position must not enter
  // it. The caller's d is changed in place.
  if (ob->parent) {
    // QKE_object_origin_matrix is not told which object is meant, so the evaluation of ob has to
    // stay directly before it.
    QKE_object_evaluate_transform(scene, ob);
    float origin[3][3], inv[3][3];
    QKE_object_origin_matrix(origin);
    QVI_m3_invert(inv, origin);
    QVI_m3_transform_v3(inv, d);
  }
  QVI_v3_add(ob->loc, ob->loc, d);
}

/* target: null to round each point to the grid g, else the world point every point goes to. */
static int snap_selected(Scene *scene, Object *obedit, Object *const *objects, int count,
                         float g, const float *target)
{
  // Edit points take precedence: while they can be snapped, the objects passed in are ignored. An
  // empty edit selection cancels, whereas an empty object list still finishes.
  if (obedit && edit_type_supported(obedit)) {
    view3d_transverts_make(scene, obedit, nullptr, nullptr, 0);
    if (view3d_transvert_count == 0) {
      return OPERATOR_CANCELLED;
    }
    // The target is the same for all points, so it is converted to local space once, ahead of the
    // loop.
    float local_target[3] = {0, 0, 0};
    if (target) {
      world_to_local(local_target, obedit->obmat, target);
    }
    for (int i = 0; i < view3d_transvert_count; i++) {
      float *p = view3d_transverts[i].position;
      if (target) {
        QVI_v3_copy(p, local_target);
        continue;
      }
      // Rounding happens in world space, so the grid does not turn or scale with the object. For
      // an unrotated object at x = 0.3 and a grid of 1, a local x of 0.9 is 1.2 in the world,
      // rounds to 1 and is stored as 0.7.
      float w[3];
      QVI_m4_transform_point_to(w, obedit->obmat, p);
      for (float &c : w) {
        c = grid_round(c, g);
      }
      world_to_local(p, obedit->obmat, w);
    }
    // Apply needs the list, so the free comes after it.
    view3d_transverts_apply(obedit);
    view3d_transverts_free();
  }
  else {
    for (int i = 0; i < count; i++) {
      Object *ob = objects[i];
      if ((ob->mode & OB_MODE_POSE) && ob->pose && ob->type == OB_ARMATURE && ob->data) {
        bArmature *arm = static_cast<bArmature *>(ob->data);
        float arm_target[3] = {0, 0, 0};
        if (target) {
          // imat is worked out afresh from obmat, so the target does not depend on an inverse
          // stored earlier.
          QVI_m4_invert(ob->imat, ob->obmat);
          QVI_m4_transform_point_to(arm_target, ob->imat, target);
        }
        for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
             pchan = pchan->next) {
          if (!pose_channel_snappable(arm, pchan)) {
            continue;
          }
          float v[3];
          if (target) {
            QVI_v3_copy(v, arm_target);
          }
          else {
            // Here the grid lies in the armature's own space, because pose_mat[3] is rounded
            // without going through obmat.
            for (int k = 0; k < 3; k++) {
              v[k] = grid_round(pchan->pose_mat[3][k], g);
            }
          }
          // v is a place in armature space, while loc is relative to the channel, so the value
          // cannot be copied over directly.
          QKE_pose_loc_to_channel_space(pchan, v, pchan->loc);
        }
        ob->pose->flag |= 0x2 | 0x4;
        DAG_tag_id_and_flush(&ob->id, RECALC_DATA);
        continue;
      }
      // Works out the world offset from the present origin to the goal. An object at x = 1.3 on a
      // grid of 1 gets 1 - 1.3 = -0.3, which object_offset_apply adds to loc.
      float d[3];
      for (int k = 0; k < 3; k++) {
        const float t = ob->obmat[3][k];
        d[k] = (target ? target[k] : grid_round(t, g)) - t;
      }
      object_offset_apply(scene, ob, d);
    }
  }
  // One flush after the loop covers all objects that were tagged in it.
  DAG_flush_updates_of_current_scene(0);
  return OPERATOR_FINISHED;
}

int view3d_snap_selected_to_grid(Scene *scene, Object *obedit, Object *const *objects, int count,
                                 float grid)
{
  return snap_selected(scene, obedit, objects, count, grid, nullptr);
}

int view3d_snap_selected_to_cursor(Scene *scene, View3D *v3d, Object *obedit,
                                   Object *const *objects, int count)
{
  // The cursor is copied, so the target stays fixed while the selection moves. The grid size of 0
  // passed below is never used to divide, since snap_selected rounds only without a target.
  float cursor[3];
  QVI_v3_copy(cursor, ED_view3d_cursor_location(scene, v3d));
  return snap_selected(scene, obedit, objects, count, 0.0f, cursor);
}

/* ---- Moving the cursor ---- */

void view3d_snap_cursor_to_grid(Scene *scene, View3D *v3d, float grid)
{
  // The returned pointer leads to the cursor itself, so writing through it moves the cursor.
  float *cursor = ED_view3d_cursor_location(scene, v3d);
  for (int k = 0; k < 3; k++) {
    cursor[k] = grid_round(cursor[k], grid);
  }
}

int view3d_snap_cursor_to_selected(Scene *scene, View3D *v3d, Object *obedit, Object *active,
                                   Object *const *objects, int count)
{
  // The limits start inverted, so the first point replaces both of them.
  float sum[3] = {0, 0, 0}, min[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  int found = 0;
  auto add = [&](const float p[3]) {
    for (int k = 0; k < 3; k++) {
      sum[k] += p[k];
      min[k] = std::min(min[k], p[k]);
      max[k] = std::max(max[k], p[k]);
    }
    found++;
  };
  if (obedit && edit_type_supported(obedit)) {
    // Bit 0x2 brings in the tails of fully selected bones, so such a bone pulls the cursor towards
    // its middle and not to its head.
    view3d_transverts_make(scene, obedit, nullptr, nullptr, 0x2);
    if (view3d_transvert_count == 0) {
      return OPERATOR_CANCELLED;
    }
    for (int i = 0; i < view3d_transvert_count; i++) {
      float w[3];
      QVI_m4_transform_point_to(w, obedit->obmat, view3d_transverts[i].position);
      add(w);
    }
    view3d_transverts_free();
  }
  else if (active && (active->mode & OB_MODE_POSE) && active->type == OB_ARMATURE) {
    bArmature *arm = static_cast<bArmature *>(active->data);
    if (active->pose && arm) {
      for (bPoseChannel *pchan = static_cast<bPoseChannel *>(active->pose->chanbase.first);
           pchan; pchan = pchan->next) {
        // Bones count by their head, which is in armature space and goes through obmat before it
        // is added.
        if (pchan->bone && (pchan->bone->flag & BONE_SELECTED) &&
            (pchan->bone->layer & arm->layer)) {
          float w[3];
          QVI_m4_transform_point_to(w, active->obmat, pchan->pose_head);
          add(w);
        }
      }
    }
  }
  else {
    for (int i = 0; i < count; i++) {
      // Objects count by their origin; their size plays no part.
      add(objects[i]->obmat[3]);
    }
  }
  // With nothing found the cursor stays where it is, though the result is still OPERATOR_FINISHED.
  if (found) {
    float *cursor = ED_view3d_cursor_location(scene, v3d);
    for (int k = 0; k < 3; k++) {
      // Median mode takes the mean of the points, other modes and a missing v3d the middle of
      // their bounds. For x values of 0, 1 and 5 the mean is 2 and the middle 2.5.
      cursor[k] = (v3d && v3d->around == V3D_AROUND_MEDIAN) ? sum[k] / float(found)
                                                         : 0.5f * (min[k] + max[k]);
    }
  }
  return OPERATOR_FINISHED;
}

void view3d_snap_cursor_to_active(Scene *scene, View3D *v3d, Object *obedit, Object *active)
{
  float *cursor = ED_view3d_cursor_location(scene, v3d);
  // In edit mode only a mesh with an active element moves the cursor. For other edit objects it
  // stays, and the active object is not used in their place.
  if (obedit) {
    EditMesh *em = obedit->type == OB_MESH ? static_cast<Mesh *>(obedit->data)->edit_mesh
                                           : nullptr;
    EditMeshSelection element;
    if (em && view3d_em_active_element_get(em, &element)) {
      float local[3];
      view3d_em_element_center(local, &element);
      QVI_m4_transform_point_to(cursor, obedit->obmat, local);
    }
  }
  else if (active) {
    QVI_v3_copy(cursor, active->obmat[3]);
  }
}

/* ---- Operators ---- */

/* The selected editable objects of the context. */
static std::vector<Object *> selected_objects(bContext *C)
{
  std::vector<Object *> out;
  ListBase list{};
  CTX_get_selected_editable_objects(C, &list);
  for (ContextCollectionItem *item = static_cast<ContextCollectionItem *>(list.first); item;
       item = item->next) {
    if (item->ptr.data) {
      out.push_back(static_cast<Object *>(item->ptr.data));
    }
  }
  // Only the list's links are freed; the objects they named live on in the returned vector as
  // borrowed pointers.
  QVI_list_free_links(&list);
  return out;
}

static float region_grid(bContext *C)
{
  const RegionView3D *rv3d = static_cast<const RegionView3D *>(CTX_get_region_data(C));
  // The fallback of 1.0 covers a missing region view as well as a grid of zero, so the result is
  // positive and grid_round can divide by it.
  return rv3d && rv3d->gridview > 0.0f ? rv3d->gridview : 1.0f;
}

static int finish_object_move(bContext *C, int result)
{
  // A cancelled snap has moved nothing, so no notifier is sent for it.
  if (result == OPERATOR_FINISHED) {
    WM_notifier_add(C, NOTIFY_OBJECT | NDATA_TRANSFORM, nullptr);
  }
  return result;
}

static int view3d_snap_selected_to_grid_exec(bContext *C, wmOperator *)
{
  // obs owns the pointer array handed on through data(), so it has to live until the snap returns.
  const std::vector<Object *> obs = selected_objects(C);
  return finish_object_move(C, view3d_snap_selected_to_grid(CTX_get_scene(C),
                                                            CTX_get_edit_object(C), obs.data(),
                                                            int(obs.size()), region_grid(C)));
}

static int view3d_snap_selected_to_cursor_exec(bContext *C, wmOperator *)
{
  const std::vector<Object *> obs = selected_objects(C);
  return finish_object_move(
      C, view3d_snap_selected_to_cursor(CTX_get_scene(C), CTX_get_view3d_space(C),
                                        CTX_get_edit_object(C), obs.data(), int(obs.size())));
}

static int view3d_snap_cursor_to_grid_exec(bContext *C, wmOperator *)
{
  View3D *v3d = CTX_get_view3d_space(C);
  view3d_snap_cursor_to_grid(CTX_get_scene(C), v3d, region_grid(C));
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, v3d);
  return OPERATOR_FINISHED;
}

static int view3d_snap_cursor_to_selected_exec(bContext *C, wmOperator *)
{
  View3D *v3d = CTX_get_view3d_space(C);
  const std::vector<Object *> obs = selected_objects(C);
  const int result =
      view3d_snap_cursor_to_selected(CTX_get_scene(C), v3d, CTX_get_edit_object(C),
                                     CTX_get_active_object(C), obs.data(), int(obs.size()));
  // An edit selection without points cancels and needs no redraw of the cursor.
  if (result == OPERATOR_FINISHED) {
    WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, v3d);
  }
  return result;
}

static int view3d_snap_cursor_to_active_exec(bContext *C, wmOperator *)
{
  View3D *v3d = CTX_get_view3d_space(C);
  view3d_snap_cursor_to_active(CTX_get_scene(C), v3d, CTX_get_edit_object(C),
                               CTX_get_active_object(C));
  // Sent without a check, as view3d_snap_cursor_to_active does not report whether the cursor
  // moved.
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, v3d);
  return OPERATOR_FINISHED;
}

static int view3d_snap_cursor_to_center_exec(bContext *C, wmOperator *)
{
  View3D *v3d = CTX_get_view3d_space(C);
  float *cursor = ED_view3d_cursor_location(CTX_get_scene(C), v3d);
  cursor[0] = cursor[1] = cursor[2] = 0.0f;
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, v3d);
  return OPERATOR_FINISHED;
}

static bool poll_view3d_active(bContext *C)
{
  return ED_poll_view3d_active(C) != 0;
}

// One row describes one operator; the fields not listed here are the same for all rows and are set
// in define_snap_operator.
struct SnapOperator {
  const char *idname, *ui_name, *tip;
  int (*exec)(bContext *, wmOperator *);
};

static const SnapOperator snap_operators[] = {
    {"VIEW3D_OT_snap_selected_to_grid", "Snap Selection to Grid",
     "Snap selected item(s) to nearest grid node", view3d_snap_selected_to_grid_exec},
    {"VIEW3D_OT_snap_selected_to_cursor", "Snap Selection to Cursor",
     "Snap selected item(s) to cursor", view3d_snap_selected_to_cursor_exec},
    {"VIEW3D_OT_snap_cursor_to_grid", "Snap Cursor to Grid", "Snap cursor to nearest grid node",
     view3d_snap_cursor_to_grid_exec},
    {"VIEW3D_OT_snap_cursor_to_center", "Snap Cursor to Center", "Snap cursor to the Center",
     view3d_snap_cursor_to_center_exec},
    {"VIEW3D_OT_snap_cursor_to_selected", "Snap Cursor to Selected",
     "Snap cursor to center of selected item(s)", view3d_snap_cursor_to_selected_exec},
    {"VIEW3D_OT_snap_cursor_to_active", "Snap Cursor to Active", "Snap cursor to active item",
     view3d_snap_cursor_to_active_exec},
};

// Registration takes a plain function without further data, so the row number is built in as a
// template argument and each row gets a function of its own.
template <int I> static void define_snap_operator(wmOperatorType *ot)
{
  const SnapOperator &op = snap_operators[I];
  ot->idname = op.idname;
  ot->ui_name = op.ui_name;
  ot->tip = op.tip;
  ot->on_exec = op.exec;
  ot->on_poll = poll_view3d_active;
  // All rows share these flags, so moving the cursor is registered for undo just like moving the
  // selection.
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void view3d_snap_operatortypes(void)
{
  // Each row of snap_operators needs a call with its index here. A new row without one is never
  // registered.
  WM_operatortype_register(define_snap_operator<0>);
  WM_operatortype_register(define_snap_operator<1>);
  WM_operatortype_register(define_snap_operator<2>);
  WM_operatortype_register(define_snap_operator<3>);
  WM_operatortype_register(define_snap_operator<4>);
  WM_operatortype_register(define_snap_operator<5>);
}
