/* The search of scene geometry for a snap hit under a point of a 3D view: the nearest vertex,
 * edge or face of mesh objects (edit mesh included), the joints and segments of bones, and every
 * surface crossing of the view ray for volume snapping. */

#include "transform.h"

#include "ED_view3d.h"
#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_bvhutils.h"
#include "QKE_context.h"
#include "QKE_editbone.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_bounds.h"
#include "QKE_scene.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "armature_types.h"
#include "bone_types.h"
#include "dupli_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{

// The mode numbers are compared with the scene's tool setting snap_mode. A value that matches none
// of them makes each of the searches below report no hit.
constexpr int SNAP_MODE_VERTEX = 1;
constexpr int SNAP_MODE_EDGE = 2;
constexpr int SNAP_MODE_FACE = 3;

/* Vertices, edges and faces. */
constexpr CustomDataMask SNAP_MESH_MASK = CD_MASK_OF(CDMVert) | CD_MASK_OF(CDMEdge) |
                                          CD_MASK_OF(CDMFace);
/* Meshes above this many faces are first tested against their bound box. */
constexpr int SNAP_BOUND_BOX_FACES = 16;

// Both bits are tested together, so an object with either one set is left out of the search, and
// its duplicates with it.
constexpr short OBJECT_RESTRICT_VIEW_SELECT = 0x1 | 0x2;
constexpr short OBJECT_DUPLI_KINDS = 0xb18;
/* Bases moving with the running transform (the object conversion's temporary bits). */
constexpr int BASE_MOVES_WITH_TRANSFORM = 0x4 | 0x8;
/* Selected, or deselected for the run as the child of a selected parent. */
constexpr int BASE_SELECTED_FOR_RUN = 0x1 | 0x2;

// A bone that has any one of these bits set is not snapped to. Edit bones and pose bones keep
// their flags in different structs, hence the two masks.
constexpr int EDITBONE_SKIP = 0x400 | 0x2 | 0x4;
constexpr int POSEBONE_SKIP = 0x10040;

// World-space distance along the view ray below which two neighbouring crossings count as one.
// Depths 2.000 and 2.001 merge, 2.000 and 2.002 stay apart.
constexpr float DEPTH_PEEL_MERGE = 0.0015f;

float qv_distance(const float a[3], const float b[3])
{
  float d[3];
  QVI_v3_sub(d, a, b);
  return QVI_v3_length(d);
}

/* The object-space frame of a search: the inverse matrix and the ray in local space. */
struct LocalRay {
  float imat[4][4];
  // Normals need this matrix instead of obmat: under uneven scale, obmat would tilt them away from
  // the perpendicular of their surface.
  float timat[3][3]; /* normals: transpose of the inverse's 3x3 part */
  float start[3];
  // Its length carries the object's scale, so a factor along it is not a world distance. Code that
  // needs a depth takes the point back to world space and measures there.
  float normal[3]; /* not normalised */
};

// Fills every member of lr from the world-space ray. The start is transformed as a point and so
// takes the translation, the normal as a direction and so does not.
void local_ray_make(LocalRay *lr, const float obmat[4][4], const float ray_start[3],
                    const float ray_normal[3])
{
  QVI_m4_invert(lr->imat, obmat);
  QVI_m3_from_m4(lr->timat, lr->imat);
  QVI_m3_transpose(lr->timat);
  // The inverse has to be ready before this step and the direction below, since both go through
  // lr->imat.
  QVI_m4_transform_point_to(lr->start, lr->imat, ray_start);
  QVI_v3_copy(lr->normal, ray_normal);
  QVI_m4_transform_direction(lr->imat, lr->normal);
}

/* A mesh of many faces is searched only when the ray meets its object's bound box. */
bool local_ray_may_hit(Object *ob, DerivedMesh *dm, const LocalRay &lr)
{
  // With 16 faces or fewer, testing each of them costs little, so the bound box is not consulted
  // and the mesh is searched in any case.
  if (dm->faceCount(dm) <= SNAP_BOUND_BOX_FACES) {
    return true;
  }
  const BoundBox *bb = QKE_object_bound_box_get(ob);
  // An object without a bound box cannot be ruled out, so it is searched. The box is tested with
  // the local ray because its corners are in object space.
  return !bb || QKE_boundbox_ray_test(bb, lr.start, lr.normal);
}

// Turns a normal stored as shorts into a world-space unit vector: 32767 becomes 1.0 and -32767
// becomes -1.0, then timat rotates it. The last step is needed because timat may also scale.
void normal_from_short(float out[3], const short no[3], const float timat[3][3])
{
  for (int i = 0; i < 3; i++) {
    out[i] = float(no[i]) / 32767.0f;
  }
  QVI_m3_transform_v3(timat, out);
  QVI_v3_normalize(out);
}

/* The world location's screen distance to mval, or -1 when it cannot be projected. */
long long snap_screen_distance(ARegion *region, const float loc[3], const float mval[2])
{
  // The distance is the sum of the horizontal and vertical pixel offsets, not the straight line. A
  // point at (105, 98) with mval at (100, 100) gives 5 + 2 = 7.
  int screen[2];
  ED_view3d_project_int(region, loc, screen);
  if (screen[0] == PROJECT_INVALID_INT) {
    return -1;
  }
  // The sum is made in long long, as a point near the eye plane can project to a coordinate so
  // large that an int difference would overflow.
  return std::llabs(static_cast<long long>(screen[0]) - int(mval[0])) +
         std::llabs(static_cast<long long>(screen[1]) - int(mval[1]));
}

// Finds the first face hit by the ray through a BVH tree instead of a loop. It takes no pixel
// distance, so a face hit leaves the caller's r_dist as it was, and it compares and updates only
// r_depth.
int snap_test_mesh_faces(DerivedMesh *dm, const float obmat[4][4], const LocalRay &lr,
                         float r_loc[3], float r_no[3], float *r_depth)
{
  // The tree starts zeroed because it is freed below whether or not the build succeeded.
  BVHTreeFromMesh tree = {};
  int retval = 0;
  if (QKE_bvh_build_from_dm_faces(&tree, dm, 0.0f, 4, 6)) {
    BVHRayResult hit = {};
    hit.index = -1;
    // Starting from the best depth so far lets the ray cast pass over faces that lie beyond an
    // earlier hit.
    hit.dist = *r_depth;
    if (QVI_bvhtree_raycast(tree.tree, lr.start, lr.normal, 0.0f, &hit, tree.raycast_callback,
                            &tree) != -1 &&
        hit.dist <= *r_depth)
    {
      *r_depth = hit.dist;
      // The hit comes back in object space. The point goes to world space through obmat, the
      // normal through timat, and the normal is then brought back to unit length.
      QVI_m4_transform_point_to(r_loc, obmat, hit.co);
      QVI_m3_transform_v3_to(r_no, lr.timat, hit.no);
      QVI_v3_normalize(r_no);
      retval = 1;
    }
  }
  QKE_bvh_mesh_data_free(&tree);
  return retval;
}

// Offers each vertex of dm to snap_test_vertex, which keeps the best in the r_ arguments. With em
// set, dm is the edit cage, and its vertices are traced back to the edit mesh to read their hidden
// and selected state.
int snap_test_mesh_verts(ARegion *region, DerivedMesh *dm, EditMesh *em, const float obmat[4][4],
                         const float ray_start[3], const LocalRay &lr, const float mval[2],
                         float r_loc[3], float r_no[3], int *r_dist, float *r_depth)
{
  const int count = dm->vertCount(dm);
  MVert *verts = dm->vertArray(dm);
  const int *orig = nullptr;
  if (em) {
    // The index arrays make the lookup by index possible in the loop. They must be released at the
    // end, so the loop skips with continue and never returns early.
    EM_index_arrays_build(em, 1, 0, 0);
    orig = static_cast<const int *>(dm->vertLayerArray(dm, CDOrigIndex));
  }
  int retval = 0;
  for (int i = 0; i < count; i++) {
    if (em) {
      // Without an original-index layer the derived vertices are taken to be in the same order as
      // the edit vertices. An index of -1 marks a vertex that has no original, for instance one a
      // modifier made, and it is passed over.
      const int index = orig ? orig[i] : i;
      if (index == -1) {
        continue;
      }
      const EditMeshVert *eve = EM_vert_at_index(index);
      // Hidden vertices and selected ones are left out, so in edit mode only the unselected,
      // visible part of the mesh offers a target.
      if (!eve || eve->hide || (eve->select & EM_SELECT)) {
        continue;
      }
    }
    // Results are joined with |= so that one hit is enough for a return of 1, while later vertices
    // are still tested and can replace it.
    retval |= snap_test_vertex(region, verts[i].co, verts[i].no, mval, ray_start, lr.start,
                               lr.normal, obmat, lr.timat, r_loc, r_no, r_dist, r_depth);
  }
  if (em) {
    EM_index_arrays_release();
  }
  return retval;
}

// The edge counterpart of the vertex loop, with the same pairing of index array build and release.
// Here only the edge array is built.
int snap_test_mesh_edges(ARegion *region, DerivedMesh *dm, EditMesh *em, const float obmat[4][4],
                         const float ray_start[3], const LocalRay &lr, const float mval[2],
                         float r_loc[3], float r_no[3], int *r_dist, float *r_depth)
{
  const int count = dm->edgeCount(dm);
  MVert *verts = dm->vertArray(dm);
  MEdge *edges = dm->edgeArray(dm);
  const int vert_count = dm->vertCount(dm);
  const int *orig = nullptr;
  if (em) {
    EM_index_arrays_build(em, 0, 1, 0);
    orig = static_cast<const int *>(dm->edgeLayerArray(dm, CDOrigIndex));
  }
  int retval = 0;
  for (int i = 0; i < count; i++) {
    const MEdge &e = edges[i];
    // An edge whose vertex index lies outside the vertex array is skipped before the index is used
    // to read coordinates.
    if (e.v1 < 0 || e.v2 < 0 || e.v1 >= vert_count || e.v2 >= vert_count) {
      continue;
    }
    if (em) {
      const int index = orig ? orig[i] : i;
      if (index == -1) {
        continue;
      }
      const EditMeshEdge *eed = EM_edge_at_index(index);
      // One selected end is enough to leave the edge out: if that end moves, the edge moves with
      // it, and a target on it would shift during the run.
      if (!eed || eed->hide || (eed->v1->select & EM_SELECT) || (eed->v2->select & EM_SELECT)) {
        continue;
      }
    }
    retval |= snap_test_edge(region, verts[e.v1].co, verts[e.v1].no, verts[e.v2].co,
                             verts[e.v2].no, mval, ray_start, lr.start, lr.normal, obmat,
                             lr.timat, r_loc, r_no, r_dist, r_depth);
  }
  if (em) {
    EM_index_arrays_release();
  }
  return retval;
}

int scene_snap_mode(const Scene *scene)
{
  // Without tool settings the result is 0, which is none of the snap modes, so the search goes
  // through but finds nothing.
  return scene->toolsettings ? scene->toolsettings->snap_mode : 0;
}

// Returns null when the object makes no duplicates or the hook is not installed. A list that is
// returned belongs to the caller, who hands it to object_duplilist_release once the last duplicate
// has been read.
ListBase *object_duplilist_make(Scene *scene, Object *ob)
{
  if (!(ob->transflag & OBJECT_DUPLI_KINDS) || !QKE_scene_hooks.object_make_duplilist) {
    return nullptr;
  }
  return QKE_scene_hooks.object_make_duplilist(scene, ob);
}

void object_duplilist_release(ListBase *list)
{
  if (list && QKE_scene_hooks.object_release_duplilist) {
    QKE_scene_hooks.object_release_duplilist(list);
  }
}

bool base_is_visible(const Base *base, const View3D *v3d)
{
  // The base has to share at least one layer with the view: lay 0x5 and view lay 0x4 overlap in
  // 0x4 and pass, 0x1 and 0x4 do not.
  return base->object && (base->lay & v3d->lay) &&
         !(base->object->restrictflag & OBJECT_RESTRICT_VIEW_SELECT);
}

// Decides by scope which bases the loop in snap_objects may offer. Bases that move with the run
// are refused first, in any scope, as their position changes with the very result being sought.
bool base_is_candidate(const Scene *scene, const Base *base, int scope)
{
  if (base->flag & BASE_MOVES_WITH_TRANSFORM) {
    return false;
  }
  switch (scope) {
    case SNAP_SCOPE_ALL:
    case SNAP_SCOPE_NOT_EDIT:
      // The active base is left out in both scopes. What sets them apart lies in snap_objects,
      // which tests the edit object separately for SNAP_SCOPE_ALL.
      return base != scene->basact;
    case SNAP_SCOPE_NOT_SELECTED:
      return !(base->flag & BASE_SELECTED_FOR_RUN);
    default:
      return false;
  }
}

int depth_peel_compare(void *a, void *b)
{
  const float da = static_cast<DepthPeel *>(a)->depth, db = static_cast<DepthPeel *>(b)->depth;
  // Sorts ascending, nearest crossing first. The thinning afterwards compares neighbours only and
  // relies on this order.
  return da < db ? -1 : (da > db ? 1 : 0);
}

// Collects the ray's crossings with one mesh object, placed by obmat, which for a duplicate is not
// the object's own matrix. Objects that are not meshes are ignored.
void depth_peel_mesh_object(Scene *scene, Object *ob, Object *obedit, const float obmat[4][4],
                            const float ray_start[3], const float ray_normal[3],
                            ListBase *depth_peels)
{
  if (ob->type != OB_MESH || !ob->data) {
    return;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  DerivedMesh *dm = nullptr;
  // The object in edit mode is searched through its cage, so that the crossings match the mesh
  // being edited. The test is on the object, so a duplicate of the edit object takes this path
  // too.
  if (ob == obedit && me->edit_mesh) {
    dm = QKE_editmesh_cage_derived(scene, ob, me->edit_mesh, SNAP_MESH_MASK);
  }
  else {
    dm = QKE_object_final_derived(scene, ob, SNAP_MESH_MASK);
  }
  if (!dm) {
    return;
  }
  depth_peel_derived_mesh(ob, dm, obmat, ray_start, ray_normal, depth_peels);
  // The derived mesh can be released here because the peels hold copies of points and normals and
  // no pointer into it.
  dm->release(dm);
}

}  // namespace

// Replaces the best hit when the vertex is no further from mval in pixels and also strictly nearer
// to the ray start. With a best of 8 pixels at depth 10, a vertex at 8 pixels and depth 9 wins,
// one at 3 pixels and depth 11 does not. Without a win no r_ argument is touched.
int snap_test_vertex(ARegion *region, const float co[3], const short no[3], const float mval[2],
                     const float ray_start[3], const float ray_start_local[3],
                     const float ray_normal_local[3], const float obmat[4][4],
                     const float timat[3][3], float r_loc[3], float r_no[3], int *r_dist,
                     float *r_depth)
{
  float to_vertex[3];
  QVI_v3_sub(to_vertex, co, ray_start_local);
  // Only vertices in front of the ray start count. Writing the test as a negated comparison also
  // refuses a NaN, for which every comparison is false.
  if (!(QVI_v3_dot(ray_normal_local, to_vertex) > 0.0f)) {
    return 0;
  }
  float loc[3];
  QVI_m4_transform_point_to(loc, obmat, co);
  // Depth is measured in world space, so that hits in objects with different scales can be
  // compared with one another.
  const float new_depth = qv_distance(loc, ray_start);
  const long long screen_dist = snap_screen_distance(region, loc, mval);
  if (screen_dist < 0 || screen_dist > *r_dist || !(new_depth < *r_depth)) {
    return 0;
  }
  *r_depth = new_depth;
  QVI_v3_copy(r_loc, loc);
  *r_dist = int(screen_dist);
  // Bones pass null for the normal, and r_no then keeps its previous content.
  if (r_no && no) {
    normal_from_short(r_no, no, timat);
  }
  return 1;
}

// Finds the point of the edge nearest to the view ray, clamps it to the edge and judges it much as
// a vertex is judged. The normal is blended from those of the two ends.
int snap_test_edge(ARegion *region, const float v1co[3], const short v1no[3],
                   const float v2co[3], const short v2no[3], const float mval[2],
                   const float ray_start[3], const float ray_start_local[3],
                   const float ray_normal_local[3], const float obmat[4][4],
                   const float timat[3][3], float r_loc[3], float r_no[3], int *r_dist,
                   float *r_depth)
{
  float edge[3];
  // The vector runs from v2 to v1, so the factors below are 0 at v2 and 1 at v1.
  QVI_v3_sub(edge, v1co, v2co);
  const float edge_len_sq = QVI_v3_dot(edge, edge);
  /* A collapsed edge has no direction to clamp along: it is its end point. */
  if (!(edge_len_sq > 0.0f)) {
    return snap_test_vertex(region, v1co, v1no, mval, ray_start, ray_start_local,
                            ray_normal_local, obmat, timat, r_loc, r_no, r_dist, r_depth);
  }
  float ray_end[3], intersect[3], on_ray[3];
  // The ray is handed on as two points, so a second point is made far along it. The distance is
  // 2000 times the length of the local normal, not 2000 world units.
  QVI_v3_madd(ray_end, ray_start_local, ray_normal_local, 2000.0f);
  if (QVI_v3_lines_closest_points(v1co, v2co, ray_start_local, ray_end, intersect, on_ray) == 0)
  {
    return 0;
  }
  float dvec[3], from_v2[3];
  QVI_v3_sub(dvec, intersect, ray_start_local);
  QVI_v3_sub(from_v2, intersect, v2co);
  // Position of the nearest point along the edge. With v1 at x = 4, v2 at x = 0 and the point at x
  // = 6, this is 6 * 4 / 16 = 1.5, beyond v1, so the point is moved to v1.
  const float mul = QVI_v3_dot(from_v2, edge) / edge_len_sq;
  if (mul > 1.0f) {
    QVI_v3_copy(intersect, v1co);
  }
  else if (mul < 0.0f) {
    QVI_v3_copy(intersect, v2co);
  }
  if (!(QVI_v3_dot(ray_normal_local, dvec) > 0.0f)) {
    return 0;
  }
  float loc[3];
  QVI_m4_transform_point_to(loc, obmat, intersect);
  const float new_depth = qv_distance(loc, ray_start);
  const long long screen_dist = snap_screen_distance(region, loc, mval);
  /* An edge point slightly behind the best (its own end vertex, say) still wins. */
  if (screen_dist < 0 || screen_dist > *r_dist || !(new_depth < *r_depth * 1.001f)) {
    return 0;
  }
  *r_depth = new_depth;
  QVI_v3_copy(r_loc, loc);
  *r_dist = int(screen_dist);
  if (r_no && v1no && v2no) {
    float n1[3], n2[3];
    for (int i = 0; i < 3; i++) {
      n1[i] = float(v1no[i]) / 32767.0f;
      n2[i] = float(v2no[i]) / 32767.0f;
    }
    // Weight of v1's normal. The point has been clamped by now, so this stays within 0 and 1: a
    // quarter of the way from v2 to v1 gives 0.25, that is n2 + 0.25 * (n1 - n2).
    const float m = qv_distance(intersect, v2co) / std::sqrt(edge_len_sq);
    for (int i = 0; i < 3; i++) {
      r_no[i] = n2[i] + (n1[i] - n2[i]) * m;
    }
    QVI_m3_transform_v3(timat, r_no);
    QVI_v3_normalize(r_no);
  }
  return 1;
}

// Common entry for all mesh searches: builds the local ray, rejects the mesh cheaply if possible
// and then picks the search by snap_mode. The caller keeps ownership of dm; em is null outside
// edit mode.
int snap_test_derived_mesh(int snap_mode, ARegion *region, Object *ob, DerivedMesh *dm,
                           EditMesh *em, const float obmat[4][4], const float ray_start[3],
                           const float ray_normal[3], const float mval[2], float r_loc[3],
                           float r_no[3], int *r_dist, float *r_depth)
{
  if (dm->vertCount(dm) == 0) {
    return 0;
  }
  LocalRay lr;
  local_ray_make(&lr, obmat, ray_start, ray_normal);
  if (!local_ray_may_hit(ob, dm, lr)) {
    return 0;
  }
  switch (snap_mode) {
    case SNAP_MODE_FACE:
      return snap_test_mesh_faces(dm, obmat, lr, r_loc, r_no, r_depth);
    case SNAP_MODE_VERTEX:
      return snap_test_mesh_verts(region, dm, em, obmat, ray_start, lr, mval, r_loc, r_no,
                                  r_dist, r_depth);
    case SNAP_MODE_EDGE:
      return snap_test_mesh_edges(region, dm, em, obmat, ray_start, lr, mval, r_loc, r_no,
                                  r_dist, r_depth);
    default:
      return 0;
  }
}

// Snaps to bone ends in vertex mode and to the line from head to tail in edge mode. Bones have no
// faces, so face mode returns at once.
int snap_test_armature(int snap_mode, ARegion *region, Object *ob, bArmature *arm,
                       const float obmat[4][4], const float ray_start[3],
                       const float ray_normal[3], const float mval[2], float r_loc[3],
                       float r_no[3], int *r_dist, float *r_depth)
{
  if (snap_mode != SNAP_MODE_VERTEX && snap_mode != SNAP_MODE_EDGE) {
    return 0;
  }
  LocalRay lr;
  local_ray_make(&lr, obmat, ray_start, ray_normal);
  // Head and tail are given in armature space, so one local ray serves all bones. In vertex mode
  // both ends are tested, as the tail may beat a head that has just been accepted.
  auto test_bone = [&](const float head[3], const float tail[3]) {
    if (snap_mode == SNAP_MODE_VERTEX) {
      int found = snap_test_vertex(region, head, nullptr, mval, ray_start, lr.start, lr.normal,
                                   obmat, lr.timat, r_loc, nullptr, r_dist, r_depth);
      found |= snap_test_vertex(region, tail, nullptr, mval, ray_start, lr.start, lr.normal,
                                obmat, lr.timat, r_loc, nullptr, r_dist, r_depth);
      return found;
    }
    return snap_test_edge(region, head, nullptr, tail, nullptr, mval, ray_start, lr.start,
                          lr.normal, obmat, lr.timat, r_loc, nullptr, r_dist, r_depth);
  };
  (void)r_no; /* bones give no normal */
  int retval = 0;
  // An edit bone list means the armature is in edit mode, and its bones then take the place of the
  // pose. Otherwise the posed positions are used, so the target is where the bone is drawn.
  if (arm->edbo) {
    for (EditBone *ebone = static_cast<EditBone *>(arm->edbo->first); ebone; ebone = ebone->next) {
      if ((ebone->layer & arm->layer) && !(ebone->flag & EDITBONE_SKIP)) {
        retval |= test_bone(ebone->head, ebone->tail);
      }
    }
  }
  else if (ob->pose) {
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next)
    {
      if (pchan->bone && !(pchan->bone->flag & POSEBONE_SKIP)) {
        retval |= test_bone(pchan->pose_head, pchan->pose_tail);
      }
    }
  }
  return retval;
}

// Picks the search by object type; other types give 0. The matrix is passed apart from the object
// so that a duplicate can be tested at its own place.
int snap_test_object(Scene *scene, ARegion *region, Object *ob, int editobject,
                     const float obmat[4][4], const float ray_start[3], const float ray_normal[3],
                     const float mval[2], float r_loc[3], float r_no[3], int *r_dist,
                     float *r_depth)
{
  const int snap_mode = scene_snap_mode(scene);
  if (ob->type == OB_MESH && ob->data) {
    Mesh *me = static_cast<Mesh *>(ob->data);
    // Only a caller that sets editobject gets the cage and the hidden and selected tests.
    // Duplicates and ordinary objects go through the final mesh.
    EditMesh *em = editobject ? me->edit_mesh : nullptr;
    DerivedMesh *dm = em ? QKE_editmesh_cage_derived(scene, ob, em, SNAP_MESH_MASK)
                         : QKE_object_final_derived(scene, ob, SNAP_MESH_MASK);
    if (!dm) {
      return 0;
    }
    const int retval = snap_test_derived_mesh(snap_mode, region, ob, dm, em, obmat, ray_start,
                                              ray_normal, mval, r_loc, r_no, r_dist, r_depth);
    dm->release(dm);
    return retval;
  }
  if (ob->type == OB_ARMATURE && ob->data) {
    return snap_test_armature(snap_mode, region, ob, static_cast<bArmature *>(ob->data), obmat,
                              ray_start, ray_normal, mval, r_loc, r_no, r_dist, r_depth);
  }
  return 0;
}

// Runs the tests over all candidates with one shared depth and r_dist, so each object has to beat
// the best of those before it. On entry r_dist holds the largest pixel distance allowed, on a
// vertex or edge hit the distance found.
int snap_objects(Scene *scene, View3D *v3d, ARegion *region, Object *obedit, const float mval[2],
                 int *r_dist, float r_loc[3], float r_no[3], int scope)
{
  // The largest float as a start lets the first candidate win at whatever finite depth it lies.
  float depth = FLT_MAX;
  float ray_start[3], ray_normal[3];
  ED_view3d_win_to_ray(region, v3d, mval, ray_start, ray_normal);
  int retval = 0;
  if (scope == SNAP_SCOPE_ALL && obedit) {
    retval |= snap_test_object(scene, region, obedit, 1, obedit->obmat, ray_start, ray_normal,
                               mval, r_loc, r_no, r_dist, &depth);
  }
  Base *active = scene->basact;
  // The loop below leaves the active base out for two of the scopes, so in particle edit mode the
  // active object is tested here, as the mesh whose particles are edited is a target.
  if (active && active->object && (active->object->mode & OB_MODE_PARTICLE_EDIT)) {
    Object *ob = active->object;
    retval |= snap_test_object(scene, region, ob, 0, ob->obmat, ray_start, ray_normal, mval,
                               r_loc, r_no, r_dist, &depth);
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!base_is_visible(base, v3d) || !base_is_candidate(scene, base, scope)) {
      continue;
    }
    Object *ob = base->object;
    // Duplicates are tested with their own matrices, and the object that makes them is tested
    // afterwards as well.
    if (ListBase *duplis = object_duplilist_make(scene, ob)) {
      for (DupliObject *dob = static_cast<DupliObject *>(duplis->first); dob; dob = dob->next) {
        if (dob->ob) {
          retval |= snap_test_object(scene, region, dob->ob, 0, dob->mat, ray_start, ray_normal,
                                     mval, r_loc, r_no, r_dist, &depth);
        }
      }
      object_duplilist_release(duplis);
    }
    retval |= snap_test_object(scene, region, ob, 0, ob->obmat, ray_start, ray_normal, mval,
                               r_loc, r_no, r_dist, &depth);
  }
  return retval;
}

// Appends one DepthPeel for each face the ray crosses, unsorted. The peels come from the MEM
// allocator and belong to the list, so whoever owns the list frees them.
void depth_peel_derived_mesh(Object *ob, DerivedMesh *dm, const float obmat[4][4],
                             const float ray_start[3], const float ray_normal[3],
                             ListBase *depth_peels)
{
  const int vert_count = dm->vertCount(dm);
  if (vert_count == 0) {
    return;
  }
  LocalRay lr;
  local_ray_make(&lr, obmat, ray_start, ray_normal);
  if (!local_ray_may_hit(ob, dm, lr)) {
    return;
  }
  const int face_count = dm->faceCount(dm);
  MVert *verts = dm->vertArray(dm);
  MFace *faces = dm->faceArray(dm);
  auto corner_ok = [vert_count](int v) { return v >= 0 && v < vert_count; };
  for (int i = 0; i < face_count; i++) {
    const MFace &f = faces[i];
    // A fourth index of 0 marks a triangle, so a quad never has vertex 0 in its last corner.
    const bool quad = f.v4 != 0;
    if (!corner_ok(f.v1) || !corner_ok(f.v2) || !corner_ok(f.v3) || (quad && !corner_ok(f.v4))) {
      continue;
    }
    const float *v1 = verts[f.v1].co, *v2 = verts[f.v2].co, *v3 = verts[f.v3].co;
    const float *v4 = quad ? verts[f.v4].co : nullptr;
    float lambda = 0.0f;
    int hit = QVI_v3_ray_tri_intersect_epsilon(lr.start, lr.normal, v1, v2, v3, &lambda, nullptr,
                                               0.001f);
    // A quad is tested as two triangles, v1 v2 v3 and v3 v4 v1. The second is tried only when the
    // first misses, so a ray through the shared diagonal still gives a single peel.
    if (!hit && quad) {
      hit = QVI_v3_ray_tri_intersect_epsilon(lr.start, lr.normal, v3, v4, v1, &lambda, nullptr,
                                             0.001f);
    }
    if (!hit) {
      continue;
    }
    DepthPeel *peel = MEM_calloc_struct<DepthPeel>("DepthPeel");
    if (!peel) {
      continue;
    }
    float local[3];
    // lambda counts in lengths of the local normal, which is why the same unnormalised vector is
    // used here. The depth is then measured between world-space points.
    QVI_v3_madd(local, lr.start, lr.normal, lambda);
    QVI_m4_transform_point_to(peel->point, obmat, local);
    peel->depth = qv_distance(peel->point, ray_start);
    if (quad) {
      QVI_v3_quad_normal(peel->normal, v1, v2, v3, v4);
    }
    else {
      QVI_v3_tri_normal(peel->normal, v1, v2, v3);
    }
    QVI_m3_transform_v3(lr.timat, peel->normal);
    QVI_v3_normalize(peel->normal);
    // For a duplicate this is the object that was duplicated, not the one that makes the
    // duplicates.
    peel->object = ob;
    QVI_list_push_back(depth_peels, peel);
  }
}

// Adjoining faces can report nearly the same crossing twice when the ray passes along their common
// edge. Sorting brings such pairs together: depths 2.0, 2.001 and 3.0 end as 2.0 and 3.0.
void depth_peel_sort_and_thin(ListBase *depth_peels)
{
  QVI_list_sort_insertion(depth_peels, depth_peel_compare);
  DepthPeel *peel = static_cast<DepthPeel *>(depth_peels->first);
  while (peel && peel->next) {
    DepthPeel *next = peel->next;
    if (std::fabs(peel->depth - next->depth) < DEPTH_PEEL_MERGE) {
      // The successor has to be read before next is unlinked and freed.
      peel = next->next;
      QVI_list_unlink(depth_peels, next);
      MEM_free_block(next);
    }
    else {
      peel = next;
    }
  }
}

// Every visible mesh takes part, including the active and the selected ones, since no scope is
// applied here. Sorting waits until the end because crossings of different objects interleave in
// depth.
void depth_peel_objects(Scene *scene, View3D *v3d, ARegion *region, Object *obedit,
                        ListBase *depth_peels, const float mval[2])
{
  float ray_start[3], ray_normal[3];
  ED_view3d_win_to_ray(region, v3d, mval, ray_start, ray_normal);
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!base_is_visible(base, v3d)) {
      continue;
    }
    Object *ob = base->object;
    if (ListBase *duplis = object_duplilist_make(scene, ob)) {
      for (DupliObject *dob = static_cast<DupliObject *>(duplis->first); dob; dob = dob->next) {
        if (dob->ob) {
          depth_peel_mesh_object(scene, dob->ob, obedit, dob->mat, ray_start, ray_normal,
                                 depth_peels);
        }
      }
      object_duplilist_release(duplis);
    }
    depth_peel_mesh_object(scene, ob, obedit, ob->obmat, ray_start, ray_normal, depth_peels);
  }
  depth_peel_sort_and_thin(depth_peels);
}

// Resolves the context and passes on to snap_objects. If the scene, the 3D view or the region data
// is absent it returns 0 and writes none of the results.
int ED_transform_snap_objects_context(bContext *C, const float mval[2], int *r_dist,
                                      float r_loc[3], float r_no[3], int scope)
{
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  ARegion *region = CTX_get_region(C);
  if (!scene || !v3d || !region || !region->regiondata) {
    return 0;
  }
  return snap_objects(scene, v3d, region, CTX_get_edit_object(C), mval, r_dist, r_loc, r_no,
                      scope);
}

// Appends to depth_peels, then sorts and thins the whole list, entries already present included.
// Without a usable 3D view the list stays as it was.
void ED_transform_peel_objects_context(bContext *C, ListBase *depth_peels, const float mval[2])
{
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  ARegion *region = CTX_get_region(C);
  if (!scene || !v3d || !region || !region->regiondata) {
    return;
  }
  depth_peel_objects(scene, v3d, region, CTX_get_edit_object(C), depth_peels, mval);
}
