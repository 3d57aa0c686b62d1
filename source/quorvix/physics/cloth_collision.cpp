/* Cloth collision: the cloth's face and vertex trees, contacts of cloth triangles with collider
 * triangles (closest points from Bullet's GJK), impulses that stop the approach, add friction
 * and push the cloth out to its contact distance, and self collision of vertices. */
#include "QKE_cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btMinkowskiPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "MEM_guardedalloc.h"
#include "QKE_collision.h"
#include "QVI_edgehash.h"
#include "QVI_kdopbvh.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"

// Serves both as slack on the contact limit and as the threshold below which approach speeds,
// friction and push distances count as nothing.
static constexpr float COLLISION_EPSILON = 1.1920929e-07f;

/* ------------------------------------------------------------------ */
/* Trees */

static int cloth_face_corners(const MFace &f, int corners[4])
{
  corners[0] = f.v1;
  corners[1] = f.v2;
  corners[2] = f.v3;
  corners[3] = f.v4;
  // A fourth index of 0 marks a triangle, so corners[3] is meaningful only when the returned count
  // is 4.
  return f.v4 ? 4 : 3;
}

// Makes one leaf per face, keyed by the face index, so overlap results can index cloth->faces
// directly. A leaf holds three or four corner points, taken from previous_position;
// cloth_bvh_update later replaces them with the step positions. Gives null when there is no cloth
// or it has no faces.
BVHTree *cloth_bvh_build(ClothModifierData *clmd, float epsilon)
{
  const Cloth *cloth = clmd ? clmd->clothObject : nullptr;
  if (!cloth || !cloth->faces || cloth->face_count == 0) {
    return nullptr;
  }
  BVHTree *tree = QVI_bvhtree_create(int(cloth->face_count), epsilon, 4, 26);
  if (!tree) {
    return nullptr;
  }
  for (unsigned i = 0; i < cloth->face_count; i++) {
    int corners[4];
    const int count = cloth_face_corners(cloth->faces[i], corners);
    float co[4][3];
    for (int k = 0; k < count; k++) {
      memcpy(co[k], cloth->vertices[corners[k]].previous_position, sizeof(float[3]));
    }
    QVI_bvhtree_add_leaf(tree, int(i), co, count);
  }
  QVI_bvhtree_build(tree);
  return tree;
}

// Makes one leaf per vertex, each bounding a single point, so an overlap of this tree with itself
// yields pairs of vertex indices.
BVHTree *cloth_bvh_build_self(ClothModifierData *clmd, float epsilon)
{
  const Cloth *cloth = clmd ? clmd->clothObject : nullptr;
  if (!cloth || !cloth->vertices || cloth->vertex_count == 0) {
    return nullptr;
  }
  BVHTree *tree = QVI_bvhtree_create(int(cloth->vertex_count), epsilon, 4, 6);
  if (!tree) {
    return nullptr;
  }
  for (unsigned i = 0; i < cloth->vertex_count; i++) {
    QVI_bvhtree_add_leaf(tree, int(i), &cloth->vertices[i].previous_position, 1);
  }
  QVI_bvhtree_build(tree);
  return tree;
}

// Refits the existing leaves without rebuilding the tree, so faces must keep the count and order
// they had in cloth_bvh_build. With moving set, each leaf gets the corners at both step_start and
// step_position and so covers the path between them; otherwise it covers step_start alone.
void cloth_bvh_update(ClothModifierData *clmd, int moving)
{
  Cloth *cloth = clmd->clothObject;
  if (!cloth || !cloth->face_tree || !cloth->vertices || !cloth->faces) {
    return;
  }
  for (unsigned i = 0; i < cloth->face_count; i++) {
    int corners[4];
    const int count = cloth_face_corners(cloth->faces[i], corners);
    float co[4][3], co_moving[4][3];
    for (int k = 0; k < count; k++) {
      memcpy(co[k], cloth->vertices[corners[k]].step_start, sizeof(float[3]));
      memcpy(co_moving[k], cloth->vertices[corners[k]].step_position, sizeof(float[3]));
    }
    // A refused leaf ends the loop, but the parent bounds are still refitted from the leaves
    // updated so far.
    if (!QVI_bvhtree_update_leaf(cloth->face_tree, int(i), co, moving ? co_moving : nullptr,
                                 count)) {
      break;
    }
  }
  QVI_bvhtree_update_tree(cloth->face_tree);
}

// Vertex counterpart of cloth_bvh_update, with the same need for an unchanged vertex order. The
// collision step calls it with moving 0, so the bounds then come from step_start only.
void cloth_bvh_update_self(ClothModifierData *clmd, int moving)
{
  Cloth *cloth = clmd->clothObject;
  if (!cloth || !cloth->vertex_tree || !cloth->vertices) {
    return;
  }
  for (unsigned i = 0; i < cloth->vertex_count; i++) {
    const ClothVertex &v = cloth->vertices[i];
    if (!QVI_bvhtree_update_leaf(cloth->vertex_tree, int(i), &v.step_start,
                                 moving ? &v.step_position : nullptr, 1)) {
      break;
    }
  }
  QVI_bvhtree_update_tree(cloth->vertex_tree);
}

/* ------------------------------------------------------------------ */
/* Contacts */

/* Closest points of two triangles: the point on b, the unit direction from b towards a and the
 * signed distance (negative when they intersect); false when the query has no result. */
static bool triangle_closest_points(const float (*a)[3], const float (*b)[3], float r_point[3],
                                    float r_direction[3], float *r_distance)
{
  btTriangleShape shape_a(btVector3(a[0][0], a[0][1], a[0][2]),
                          btVector3(a[1][0], a[1][1], a[1][2]),
                          btVector3(a[2][0], a[2][1], a[2][2]));
  btTriangleShape shape_b(btVector3(b[0][0], b[0][1], b[0][2]),
                          btVector3(b[1][0], b[1][1], b[1][2]),
                          btVector3(b[2][0], b[2][1], b[2][2]));
  // Bullet pads convex shapes with a far larger margin by default, which would blur distances at
  // cloth scale. The margins have to be set before the detector is constructed, because its
  // constructor copies them.
  shape_a.setMargin(btScalar(0.000001));
  shape_b.setMargin(btScalar(0.000001));
  btVoronoiSimplexSolver simplex;
  // GJK alone measures only separated shapes; this solver supplies the depth and direction when
  // the triangles intersect, which is where negative distances come from.
  btMinkowskiPenetrationDepthSolver penetration;
  btGjkPairDetector detector(&shape_a, &shape_b, &simplex, &penetration);
  btGjkPairDetector::ClosestPointInput input;
  // Both triangles are already given in the same space, so neither needs a transform.
  input.m_transformA.setIdentity();
  input.m_transformB.setIdentity();
  btPointCollector output;
  detector.getClosestPoints(input, output, nullptr);
  if (!output.m_hasResult) {
    return false;
  }
  for (int k = 0; k < 3; k++) {
    r_point[k] = float(output.m_pointInWorld[k]);
    r_direction[k] = float(output.m_normalOnBInWorld[k]);
  }
  *r_distance = float(output.m_distance);
  return true;
}

// Tests one cloth face against one collider face and appends the contacts found to out, returning
// how many were written. Two quads give up to four triangle pairs, so out needs room for four
// entries. Cloth corners are read at step_start and collider corners from current_x, so the
// collider must have been moved to this step beforehand.
int cloth_collision_pair_test(ClothModifierData *clmd, CollisionModifierData *collmd, int face_a,
                              int face_b, CollPair *out)
{
  const Cloth *cloth = clmd->clothObject;
  const MFace &fa = cloth->faces[face_a];
  const MFace &fb = collmd->mfaces[face_b];
  // Contact begins at the sum of both contact distances: with 0.015 for the cloth and 0.02 for the
  // collider tree, triangles up to about 0.035 apart are kept.
  const float limit = clmd->coll_parms->epsilon + QVI_bvhtree_get_epsilon(collmd->bvhtree) +
                      COLLISION_EPSILON;
  /* (A1 A2 A3 | B1 B2 B3), then the second triangle of each quad. */
  const int cloth_tris[2][3] = {{fa.v1, fa.v2, fa.v3}, {fa.v1, fa.v4, fa.v3}};
  // The second triangle of a quad winds the opposite way to the first. That has no effect here,
  // since the contact normal comes from the closest-point direction and not from the winding.
  const int coll_tris[2][3] = {{fb.v1, fb.v2, fb.v3}, {fb.v1, fb.v4, fb.v3}};
  const int pairs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  int written = 0;
  for (const auto &pair : pairs) {
    // Second triangles exist only for quads, so a triangle against a quad tests two pairs and two
    // triangles test one.
    if ((pair[0] && !fa.v4) || (pair[1] && !fb.v4)) {
      continue;
    }
    const int *ct = cloth_tris[pair[0]];
    const int *ot = coll_tris[pair[1]];
    float a[3][3], b[3][3];
    for (int k = 0; k < 3; k++) {
      memcpy(a[k], cloth->vertices[ct[k]].step_start, sizeof(float[3]));
      memcpy(b[k], collmd->current_x[ot[k]].co, sizeof(float[3]));
    }
    // The slot is filled in place but claimed only by written++ at the end, so a rejected pair
    // leaves it to be overwritten by the next one.
    CollPair &c = out[written];
    float distance = 0.0f;
    if (!triangle_closest_points(a, b, c.cloth_point, c.separation, &distance)) {
      continue;
    }
    // Intersecting triangles have a negative distance and pass. The negated form also drops a NaN
    // distance.
    if (!(distance <= limit)) {
      continue;
    }
    // The query returns one point only; the other is reached by going the signed distance along
    // the direction.
    for (int k = 0; k < 3; k++) {
      c.collider_point[k] = c.cloth_point[k] + distance * c.separation[k];
    }
    const float len2 = c.separation[0] * c.separation[0] + c.separation[1] * c.separation[1] +
                       c.separation[2] * c.separation[2];
    // A zero-length direction gives a zero normal. The approach speed then comes out as zero and
    // the response ignores the contact.
    const float inv = len2 > 1e-35f ? 1.0f / std::sqrt(len2) : 0.0f;
    for (int k = 0; k < 3; k++) {
      c.normal[k] = c.separation[k] * inv;
    }
    c.distance = double(distance);
    c.flag = 0;
    c.cloth_v1 = ct[0];
    c.cloth_v2 = ct[1];
    c.cloth_v3 = ct[2];
    c.collider_v1 = ot[0];
    c.collider_v2 = ot[1];
    c.collider_v3 = ot[2];
    written++;
  }
  return written;
}

/* ------------------------------------------------------------------ */
/* Response */

static bool cloth_collision_response(ClothModifierData *clmd, CollisionModifierData *collmd,
                                     const CollPair *contacts, int count)
{
  // Adds up impulses for the contacts without touching any velocity; cloth_collision_resolve
  // applies them afterwards, so every contact in a pass sees the same velocities and their order
  // doesn't favour one. Returns true when at least one contact was approaching.
  Cloth *cloth = clmd->clothObject;
  ClothVertex *verts = cloth->vertices;
  const ClothCollSettings *coll = clmd->coll_parms;
  const float epsilon2 = QVI_bvhtree_get_epsilon(collmd->bvhtree);
  const float steps = float(clmd->sim_parms->stepsPerFrame);
  bool acted = false;
  for (int i = 0; i < count; i++) {
    const CollPair &c = contacts[i];
    const int cv[3] = {c.cloth_v1, c.cloth_v2, c.cloth_v3};
    const int ov[3] = {c.collider_v1, c.collider_v2, c.collider_v3};
    float w[3], u[3];
    // The weights spread the contact over the triangle corners. They interpolate the velocities at
    // the contact and later share the impulse among the cloth corners.
    collision_barycentric(c.cloth_point, verts[cv[0]].step_start, verts[cv[1]].step_start,
                          verts[cv[2]].step_start, &w[0], &w[1], &w[2]);
    collision_barycentric(c.collider_point, collmd->current_x[ov[0]].co,
                          collmd->current_x[ov[1]].co, collmd->current_x[ov[2]].co, &u[0], &u[1],
                          &u[2]);
    float r[3];
    for (int k = 0; k < 3; k++) {
      float vc = 0.0f, vo = 0.0f;
      for (int j = 0; j < 3; j++) {
        vc += verts[cv[j]].step_velocity[k] * w[j];
        vo += collmd->current_v[ov[j]].co[k] * u[j];
      }
      // Velocity of the collider relative to the cloth. The normal points from collider to cloth,
      // so a positive dot product means they are closing in: cloth moving at (0, 0, -0.02) onto a
      // resting collider with normal (0, 0, 1) gives an approach of 0.02.
      r[k] = vo - vc;
    }
    const float approach = r[0] * c.normal[0] + r[1] * c.normal[1] + r[2] * c.normal[2];
    // Contacts that are resting or separating get no impulse at all, not even the push below,
    // however deep they are.
    if (!(approach > COLLISION_EPSILON)) {
      continue;
    }
    // Scales the impulse by how the contact is spread. At a corner, weights (1, 0, 0) give W = 2,
    // so one pass removes half the approach; at the centre, W = 4/3. The remainder is left to the
    // repeated passes in cloth_collision_resolve.
    const float W = 1.0f + w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    float vt[3];
    for (int k = 0; k < 3; k++) {
      vt[k] = r[k] - c.normal[k] * approach;
    }
    const float vt_len = std::sqrt(vt[0] * vt[0] + vt[1] * vt[1] + vt[2] * vt[2]);
    // Friction is a percentage of the approach speed, so 50 with an approach of 0.01 gives 0.005.
    // The cap at the sliding speed keeps it from reversing the slide, and since mt can't exceed
    // vt_len, passing the next test also means the divisor is above zero.
    const float mt = std::min(coll->friction * 0.01f * approach, vt_len);
    if (mt > COLLISION_EPSILON) {
      for (int j = 0; j < 3; j++) {
        for (int k = 0; k < 3; k++) {
          verts[cv[j]].impulse[k] += (vt[k] / vt_len) * w[j] * (mt / W);
        }
      }
    }
    const float stop = approach / W;
    for (int j = 0; j < 3; j++) {
      for (int k = 0; k < 3; k++) {
        verts[cv[j]].impulse[k] += c.normal[k] * w[j] * stop;
      }
      // Counted once per contact, not once per impulse, so averaging keeps the friction, stop and
      // push of one contact at full strength together.
      verts[cv[j]].impulse_count++;
    }
    // Distance still missing to 8/9 of the combined contact distance. Aiming slightly below the
    // detection limit leaves a band in which contacts are found but not pushed. With both
    // distances 0.009 and the triangles 0.01 apart, d = 0.016 - 0.01 = 0.006.
    const float d = float(double(coll->epsilon) * 8.0 / 9.0 + double(epsilon2) * 8.0 / 9.0 -
                          c.distance);
    if (approach < 0.1f * d * steps && d > COLLISION_EPSILON) {
      // The push is limited by the gap per step, the speed still lacking and five times the
      // stopping impulse, but is at least the stopping impulse. Continuing with d = 0.006, 5
      // steps, approach 0.001 and equal weights: stop = 0.00075, push = min(0.0012, 0.002) =
      // 0.0012, and each corner gains 0.0009 along the normal, unweighted.
      float push = std::min(d / steps, 0.1f * d * steps - approach);
      if (stop > COLLISION_EPSILON) {
        push = std::min(push, 5.0f * stop);
      }
      push = std::max(stop, push);
      for (int j = 0; j < 3; j++) {
        for (int k = 0; k < 3; k++) {
          verts[cv[j]].impulse[k] += c.normal[k] * (push / W);
        }
      }
    }
    acted = true;
  }
  return acted;
}

// Runs five passes, each computing impulses from the velocities the last one left. Positions stay
// fixed, so contact points, weights and distances hold throughout. Returns the number of vertex
// updates over all passes: three vertices changed in two passes count as 6.
static int cloth_collision_resolve(ClothModifierData *clmd, CollisionModifierData *collmd,
                                   const CollPair *contacts, int count)
{
  Cloth *cloth = clmd->clothObject;
  int result = 0;
  for (int pass = 0; pass < 5; pass++) {
    if (!collmd->bvhtree || !cloth_collision_response(clmd, collmd, contacts, count)) {
      continue;
    }
    for (unsigned i = 0; i < cloth->vertex_count; i++) {
      ClothVertex &v = cloth->vertices[i];
      if (v.impulse_count > 0) {
        for (int k = 0; k < 3; k++) {
          // Averaging over the contacts stops a vertex shared by many of them from being thrown
          // off by their sum. Impulse and count must be cleared here, or the next pass would apply
          // them again.
          v.step_velocity[k] += v.impulse[k] / float(v.impulse_count);
          v.impulse[k] = 0.0f;
        }
        v.impulse_count = 0;
        result++;
      }
    }
  }
  return result;
}

/* ------------------------------------------------------------------ */
/* Self collision: vertex pairs closer than their scaled spring lengths are pushed apart. */

static int cloth_self_collide(ClothModifierData *clmd)
{
  Cloth *cloth = clmd->clothObject;
  const ClothCollSettings *coll = clmd->coll_parms;
  const bool pin = clmd->sim_parms->flags & CLOTH_SIM_PIN;
  int corrections = 0;
  // The tree is not refitted between loops, so each loop queries the same bounds while the
  // distances are measured afresh from the moved step_position values.
  for (int loop = 0; loop < coll->self_loop_count && cloth->vertex_tree; loop++) {
    int count = 0;
    BVHTreeOverlap *overlap = QVI_bvhtree_overlap(cloth->vertex_tree, cloth->vertex_tree, &count);
    for (int p = 0; overlap && p < count; p++) {
      const int i = overlap[p].indexA, j = overlap[p].indexB;
      if (i == j) {
        continue;
      }
      ClothVertex &vi = cloth->vertices[i];
      ClothVertex &vj = cloth->vertices[j];
      const bool pinned_i = vi.flags & CLOTH_VERTEX_PINNED;
      const bool pinned_j = vj.flags & CLOTH_VERTEX_PINNED;
      // The minimum distance scales with the local mesh size: selfepsilon 0.25 and average spring
      // lengths of 0.1 on both sides give 0.05.
      const float m = coll->selfepsilon * (vi.average_spring_length + vj.average_spring_length);
      if (pin && pinned_i && pinned_j) {
        continue;
      }
      float t[3];
      for (int k = 0; k < 3; k++) {
        t[k] = vi.step_position[k] - vj.step_position[k];
      }
      // A difference above m on one axis already means the distance exceeds m, which spares the
      // hash lookup and square root.
      if (std::fabs(t[0]) > m || std::fabs(t[1]) > m || std::fabs(t[2]) > m) {
        continue;
      }
      // Vertices joined by a spring are left to that spring. The smaller index goes first so that
      // both orders of a pair ask for the same key.
      if (QVI_edgehash_contains(cloth->spring_edges, unsigned(std::min(i, j)),
                                unsigned(std::max(i, j)))) {
        continue;
      }
      const float len2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
      const float l = std::sqrt(len2);
      if (len2 > 1e-35f) {
        for (float &c : t) {
          c /= l;
        }
      }
      else {
        // Coinciding vertices offer no direction to part along, so the zero vector leaves both
        // where they are.
        t[0] = t[1] = t[2] = 0.0f;
      }
      if (!(l < m)) {
        continue;
      }
      // With m = 0.05 and l = 0.03 the shortfall is 0.02: two free vertices move 0.01 each, while
      // a pinned one stays and its partner moves the full 0.02.
      const float c = m - l;
      for (int k = 0; k < 3; k++) {
        if (pinned_i) {
          vj.step_position[k] -= c * t[k];
        }
        else if (pinned_j) {
          vi.step_position[k] += c * t[k];
        }
        else {
          vj.step_position[k] -= 0.5f * c * t[k];
          vi.step_position[k] += 0.5f * c * t[k];
        }
      }
      corrections++;
    }
    if (overlap) {
      MEM_free_block(overlap);
    }
  }
  return corrections;
}

/* ------------------------------------------------------------------ */
/* The collision step */

static CollisionModifierData *collision_modifier_of(Object *ob)
{
  // Returns the first collision modifier in the list, or null. The cast relies on ModifierData
  // being at the start of CollisionModifierData.
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_COLLISION) {
      return reinterpret_cast<CollisionModifierData *>(md);
    }
  }
  return nullptr;
}

// Self collision alone is enough for a yes, so the list of collider objects is fetched only when
// that is off. A collider counts only once its modifier has a tree.
int QKE_cloth_collision_needed(Object *ob, ClothModifierData *clmd)
{
  if (clmd->sim_parms->flags & CLOTH_SIM_NO_COLLISION) {
    return 0;
  }
  if (clmd->coll_parms->flags & CLOTH_COLL_SELF) {
    return 1;
  }
  int object_count = 0;
  Object **objects = QKE_collision_objects_get(clmd->modifier.scene, ob, clmd->coll_parms->group,
                                               &object_count);
  bool any_collider = false;
  for (int o = 0; o < object_count && !any_collider; o++) {
    const CollisionModifierData *collmd = collision_modifier_of(objects[o]);
    any_collider = collmd && collmd->bvhtree;
  }
  MEM_free_block(objects);
  return any_collider ? 1 : 0;
}

// Resolves one step: contacts change step_velocity, positions are rebuilt from it, then self
// collision adjusts the positions and velocities are derived back. Without a face tree it does
// nothing, self collision included.
int QKE_cloth_collide_objects(Object *ob, ClothModifierData *clmd, float step, float step_length)
{
  Cloth *cloth = clmd->clothObject;
  const ClothSimSettings *sim = clmd->sim_parms;
  const ClothCollSettings *coll = clmd->coll_parms;
  if ((sim->flags & CLOTH_SIM_NO_COLLISION) || !cloth || !cloth->face_tree) {
    return 0;
  }
  const bool pin = sim->flags & CLOTH_SIM_PIN;
  int object_count = 0;
  Object **objects = QKE_collision_objects_get(clmd->modifier.scene, ob, coll->group, &object_count);
  /* Refitting is only for the overlap queries below: a tree no query reads this step is left as
   * it is (every refit starts from the positions, not from the last bounds). */
  bool any_collider = false;
  for (int o = 0; o < object_count && !any_collider; o++) {
    const CollisionModifierData *collmd = collision_modifier_of(objects[o]);
    any_collider = collmd && collmd->bvhtree;
  }
  if (any_collider) {
    cloth_bvh_update(clmd, 1);
  }
  if (coll->flags & CLOTH_COLL_SELF) {
    cloth_bvh_update_self(clmd, 0);
  }
  int ret = 0;
  int iterations = 0;
  int total = 0;
  do {
    total = 0;
    CollPair **contacts = MEM_calloc_array<CollPair *>(size_t(std::max(object_count, 1)),
                                                      "CollPair");
    int *contact_counts = MEM_calloc_array<int>(size_t(std::max(object_count, 1)), "CollPair");
    for (int o = 0; o < object_count && contacts && contact_counts; o++) {
      CollisionModifierData *collmd = collision_modifier_of(objects[o]);
      if (!collmd || !collmd->bvhtree) {
        continue;
      }
      // Must come before the overlap query and pair tests, since the contacts and the response
      // read the collider's current positions and velocities.
      QKE_collision_move_object(collmd, step + step_length, step);
      int overlaps = 0;
      BVHTreeOverlap *overlap = QVI_bvhtree_overlap(cloth->face_tree, collmd->bvhtree, &overlaps);
      if (overlap && overlaps > 0) {
        // Four entries per overlap cover the worst case of two quads, so appending at contacts[o]
        // + n stays within the array.
        contacts[o] = MEM_calloc_array<CollPair>(size_t(overlaps) * 4, "collision array");
        if (contacts[o]) {
          int n = 0;
          for (int p = 0; p < overlaps; p++) {
            n += cloth_collision_pair_test(clmd, collmd, overlap[p].indexA, overlap[p].indexB,
                                           contacts[o] + n);
          }
          contact_counts[o] = n;
          // Each object is resolved before the next is tested, so later colliders respond to
          // velocities already corrected by earlier ones.
          ret += cloth_collision_resolve(clmd, collmd, contacts[o], n);
          total += ret;
        }
      }
      if (overlap) {
        MEM_free_block(overlap);
      }
    }
    iterations++;
    for (int o = 0; o < object_count && contacts; o++) {
      if (contacts[o]) {
        MEM_free_block(contacts[o]);
      }
    }
    MEM_free_block(contacts);
    MEM_free_block(contact_counts);

    for (unsigned i = 0; i < cloth->vertex_count; i++) {
      ClothVertex &v = cloth->vertices[i];
      if (pin && (v.flags & CLOTH_VERTEX_PINNED)) {
        continue;
      }
      for (int k = 0; k < 3; k++) {
        // step_velocity is a displacement over the whole step, so adding it to step_start gives
        // the end position. Pinned vertices keep their step_position even if contacts changed
        // their velocity.
        v.step_position[k] = v.step_start[k] + v.step_velocity[k];
      }
    }
    if (coll->flags & CLOTH_COLL_SELF) {
      total += cloth_self_collide(clmd);
      if (total) {
        for (unsigned i = 0; i < cloth->vertex_count; i++) {
          ClothVertex &v = cloth->vertices[i];
          if (v.flags & CLOTH_VERTEX_PINNED) {
            continue;
          }
          for (int k = 0; k < 3; k++) {
            // Self collision moved positions directly. Without carrying that back into the
            // velocity, the next iteration would rebuild step_position from the old velocity and
            // lose the correction.
            v.step_velocity[k] = v.step_position[k] - v.step_start[k];
          }
        }
      }
    }
  } while (total && coll->loop_count > iterations);
  MEM_free_block(objects);
  // Reports only contacts with other objects; self collision corrections keep the loop running but
  // don't affect the result.
  return ret >= 1 ? 1 : 0;
}
