/* Soft-body collision with deflector meshes. Each body keeps its own world-space copy of every
 * deflecting mesh on its layers (current and previous span, bounds grown by the collider's
 * thickness), and asks it whether a point touches a face, an edge spring crosses a face, or, for
 * face collision, whether collider vertices or edges meet one of its triangles. Collider corners
 * are interpolated at the solver's time fraction of the span.
 *
 * The tests run on the solver's workers at once: they only read the hash and its records. */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_global.h"
#include "QKE_modifier_stack.h"
#include "QVI_ghash.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "meshdata_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "softbody_intern.h"

// Keeps per-body collider records and answers contact queries against them. sb_collider_hash_fill
// builds a record for each deflecting mesh that has none yet, and sb_collider_hash_refresh later
// shifts the recorded positions one step, so it must run after the fill and gives the tests a span
// to interpolate over. The queries walk the hash through sb_for_each_collider and narrow down from
// the mesh box, in most cases through face boxes, to an exact triangle test. They add their push
// to a vector the caller owns and return a small integer code, with 0 for no contact.
// sb_scan_face_collisions turns two of those queries into forces and flags on the body itself.
static constexpr CustomDataMask kColliderMask = 0x19;

// The larger of the inner and outer thickness, because one box has to cover contacts on both sides
// of a face. With 0.05 inside and 0.2 outside, the hull is 0.2. The collider must have its pd set.
static float sb_hull(const Object *ob)
{
  return std::fmax(ob->pd->pdef_sbift, ob->pd->pdef_sboft);
}

static void sb_bounds_grow(float min[3], float max[3], const float co[3], float hull)
{
  for (int k = 0; k < 3; k++) {
    min[k] = std::fmin(min[k], co[k] - hull);
    max[k] = std::fmax(max[k], co[k] + hull);
  }
}

// Each box covers a face at both ends of the span. An interpolated corner lies on the line between
// its two positions, so the box also holds the face at any time fraction from 0 to 1, and the
// tests can reject a face without interpolating it first.
static void sb_face_bounds(ccd_Mesh *pccd, float hull)
{
  for (int f = 0; f < pccd->face_count; f++) {
    const MFace *mf = pccd->faces + f;
    float *b = pccd->face_bounds[f];
    // Start inverted, so the first corner sets both the minimum and the maximum.
    b[0] = b[1] = b[2] = 1e30f;
    b[3] = b[4] = b[5] = -1e30f;
    const int corners[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
    // A v4 of 0 marks a triangle, so vertex 0 can never be read as a fourth corner. The same
    // convention holds in all the face loops below.
    for (int c = 0; c < (mf->v4 ? 4 : 3); c++) {
      sb_bounds_grow(b, b + 3, pccd->verts[corners[c]].co, hull);
      if (pccd->prev_verts) {
        sb_bounds_grow(b, b + 3, pccd->prev_verts[corners[c]].co, hull);
      }
    }
  }
}

// Returns a vertex array the caller owns, or null when the duplicate can't be made. The transform
// is done in place on the duplicate, so the derived mesh keeps its object-space coordinates.
static MVert *sb_world_verts(Object *collider, DerivedMesh *dm)
{
  MVert *verts = dm->dupVertArray(dm);
  if (verts) {
    const int n = dm->vertCount(dm);
    for (int v = 0; v < n; v++) {
      QVI_m4_transform_point(collider->obmat, verts[v].co);
    }
  }
  return verts;
}

// Returns a record that owns all its arrays, or null when there is nothing to collide with or
// memory runs out. prev_verts stays null from the zeroed allocation until the first refresh, and
// the tests then treat the collider as standing still.
ccd_Mesh *sb_collider_mesh_build(Object *collider, DerivedMesh *dm)
{
  if (!dm || !collider->pd) {
    return nullptr;
  }
  const int nverts = dm->vertCount(dm), nfaces = dm->faceCount(dm);
  // Empty meshes get no record, so code that holds a record can count on at least one vertex and
  // one face.
  if (nverts <= 0 || nfaces <= 0) {
    return nullptr;
  }
  ccd_Mesh *pccd = MEM_calloc_struct<ccd_Mesh>("ccd_Mesh");
  if (!pccd) {
    return nullptr;
  }
  pccd->vertex_count = nverts;
  pccd->face_count = nfaces;
  // Stamped before the arrays are allocated, because sb_collider_mesh_free ignores a record
  // without it and the failure path below would otherwise leak.
  pccd->safety = SB_CCD_SAFETY;
  pccd->verts = sb_world_verts(collider, dm);
  pccd->faces = dm->dupFaceArray(dm);
  pccd->face_bounds = static_cast<float(*)[6]>(
      MEM_alloc_block(sizeof(float[6]) * size_t(nfaces), "ccd_Mesh_Faces_mima"));
  if (!pccd->verts || !pccd->faces || !pccd->face_bounds) {
    fprintf(stderr, "soft body: no memory for the collider mesh of %s\n", collider->id.name + 2);
    sb_collider_mesh_free(pccd);
    return nullptr;
  }
  const float hull = sb_hull(collider);
  for (int k = 0; k < 3; k++) {
    pccd->bounds_min[k] = 1e30f;
    pccd->bounds_max[k] = -1e30f;
  }
  for (int v = 0; v < nverts; v++) {
    sb_bounds_grow(pccd->bounds_min, pccd->bounds_max, pccd->verts[v].co, hull);
  }
  sb_face_bounds(pccd, hull);
  return pccd;
}

// Moves the record one step on: the current positions become the previous ones and new ones are
// read from dm. Each early return comes before the first change, so a refresh that can't be done
// leaves the old span whole.
void sb_collider_mesh_refresh(Object *collider, DerivedMesh *dm, ccd_Mesh *pccd)
{
  if (!dm || !pccd || !collider->pd) {
    return;
  }
  // The face array is not read again, so its vertex indices have to fit the new positions. A mesh
  // whose counts changed would be indexed with stale faces, and is left as it was.
  if (dm->vertCount(dm) != pccd->vertex_count || dm->faceCount(dm) != pccd->face_count ||
      pccd->vertex_count <= 0 || pccd->face_count <= 0) {
    return;
  }
  MVert *fresh = sb_world_verts(collider, dm);
  if (!fresh) {
    return;
  }
  // The oldest positions are freed before the pointers shift. Reversing the order would free the
  // array that has just become the previous one, or lose the oldest.
  if (pccd->prev_verts) {
    MEM_free_block(pccd->prev_verts);
  }
  pccd->prev_verts = pccd->verts;
  pccd->verts = fresh;
  const float hull = sb_hull(collider);
  for (int k = 0; k < 3; k++) {
    pccd->bounds_min[k] = 1e30f;
    pccd->bounds_max[k] = -1e30f;
  }
  // Both ends of the span go into the mesh box, as the corners can be asked for at any fraction
  // between them.
  for (int v = 0; v < pccd->vertex_count; v++) {
    sb_bounds_grow(pccd->bounds_min, pccd->bounds_max, pccd->verts[v].co, hull);
    sb_bounds_grow(pccd->bounds_min, pccd->bounds_max, pccd->prev_verts[v].co, hull);
  }
  sb_face_bounds(pccd, hull);
}

// Accepts null and records that are only partly built. A record without the safety stamp is left
// alone, its arrays included.
void sb_collider_mesh_free(ccd_Mesh *pccd)
{
  if (!pccd || pccd->safety != SB_CCD_SAFETY) {
    return;
  }
  for (void *block : {static_cast<void *>(pccd->faces), static_cast<void *>(pccd->verts),
                      static_cast<void *>(pccd->prev_verts),
                      static_cast<void *>(pccd->face_bounds)}) {
    if (block) {
      MEM_free_block(block);
    }
  }
  MEM_free_block(pccd);
}

/* Mesh objects on the body's layers, other than the body, that deflect. */
static bool sb_collider_candidate(const Base *base, const Object *ob)
{
  const Object *o = base->object;
  return o && o->type == OB_MESH && (base->lay & ob->lay) && o != ob && o->pd && o->pd->deflect;
}

// The collider's own soft body flag picks between the final and the deform-only mesh. Fill and
// refresh both come through here, so vertex and face counts stay comparable between them. The
// caller releases the result.
static DerivedMesh *sb_collider_derived(Scene *scene, Object *collider)
{
  return (collider->softflag & OB_SB_COLLFINAL) ?
             QKE_object_final_derived(scene, collider, kColliderMask) :
             QKE_object_deform_derived(scene, collider, kColliderMask);
}

// Only adds: a collider that is already a key keeps its record and its previous positions, so
// calling this again picks up new colliders without disturbing the old ones.
void sb_collider_hash_fill(Scene *scene, Object *ob)
{
  SBScratch *s = ob->soft ? ob->soft->scratch : nullptr;
  if (!scene || !s || !s->collider_hash) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!sb_collider_candidate(base, ob) ||
        QVI_ghash_haskey(s->collider_hash, base->object)) {
      continue;
    }
    DerivedMesh *dm = sb_collider_derived(scene, base->object);
    if (!dm) {
      continue;
    }
    ccd_Mesh *pccd = sb_collider_mesh_build(base->object, dm);
    /* A mesh without faces stays out of the hash until the next reset. */
    if (pccd) {
      QVI_ghash_insert(s->collider_hash, base->object, pccd);
    }
    // The record holds its own duplicates, so the derived mesh can go whether or not a record was
    // made.
    dm->release(dm);
  }
}

// Updates existing records only. A collider that is not in the hash is passed over, and one that
// no longer qualifies keeps its last positions.
void sb_collider_hash_refresh(Scene *scene, Object *ob, GHash *hash)
{
  if (!scene || !hash) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!sb_collider_candidate(base, ob)) {
      continue;
    }
    ccd_Mesh *pccd = static_cast<ccd_Mesh *>(QVI_ghash_lookup(hash, base->object));
    if (!pccd) {
      continue;
    }
    DerivedMesh *dm = sb_collider_derived(scene, base->object);
    if (dm) {
      sb_collider_mesh_refresh(base->object, dm, pccd);
      dm->release(dm);
    }
  }
}

// Stops at the first deflecting object on the given layers. It checks neither the object type nor
// which body is asking, so a result of 1 does not promise that a body will get a collider record.
int sb_scene_has_deflectors(Scene *scene, unsigned int layer)
{
  if (!scene) {
    return 0;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    const Object *o = base->object;
    if (o && (unsigned(base->lay) & layer) && o->pd && o->pd->deflect) {
      return 1;
    }
  }
  return 0;
}

/* The colliders of the body's hash that deflect, with their records; prints and skips a
 * deflecting collider without one. */
template <typename Fn> static void sb_for_each_collider(Object *ob, Fn &&fn)
{
  SBScratch *s = ob->soft ? ob->soft->scratch : nullptr;
  if (!s || !s->collider_hash) {
    return;
  }
  GHashIter it;
  for (QVI_ghash_iter_init(&it, s->collider_hash); !QVI_ghash_iter_done(&it);
       QVI_ghash_iter_step(&it)) {
    Object *collider = static_cast<Object *>(QVI_ghash_iter_key(&it));
    ccd_Mesh *pccd = static_cast<ccd_Mesh *>(QVI_ghash_iter_value(&it));
    // Deflection can have been switched off since the record was made, so the setting is read
    // again on each walk.
    if (!collider || !collider->pd || !collider->pd->deflect) {
      continue;
    }
    if (!pccd) {
      printf("missing cache error \n");
      continue;
    }
    // The callback returns true to go on to the next collider and false to end the walk.
    if (!fn(collider, pccd)) {
      return;
    }
  }
}

// Boxes that merely touch count as overlapping, so a contact exactly on the boundary still reaches
// the exact test.
static bool sb_boxes_overlap(const float min1[3], const float max1[3], const float min2[3],
                             const float max2[3])
{
  for (int k = 0; k < 3; k++) {
    if (max1[k] < min2[k] || min1[k] > max2[k]) {
      return false;
    }
  }
  return true;
}

// Returns 2 when the body's box overlaps at least one collider's box, otherwise 0. The body's
// bounds are read from its scratch data and have to be up to date before the call.
int sb_colliders_near_body(Object *ob)
{
  SBScratch *s = ob->soft ? ob->soft->scratch : nullptr;
  if (!s) {
    return 0;
  }
  int near = 0;
  sb_for_each_collider(ob, [&](Object *, ccd_Mesh *pccd) {
    if (sb_boxes_overlap(pccd->bounds_min, pccd->bounds_max, s->bounds_min, s->bounds_max)) {
      near = 2;
    }
    return true;
  });
  return near;
}

/* A collider corner at the time fraction; its velocity over the span when asked. */
static void sb_corner(const ccd_Mesh *pccd, int index, float time, float co[3], float vel[3])
{
  const float *cur = pccd->verts[index].co;
  if (pccd->prev_verts) {
    const float *prev = pccd->prev_verts[index].co;
    if (vel) {
      QVI_v3_sub(vel, cur, prev);
    }
    for (int k = 0; k < 3; k++) {
      co[k] = time * cur[k] + (1.0f - time) * prev[k];
    }
    return;
  }
  if (vel) {
    QVI_v3_zero(vel);
  }
  QVI_v3_copy(co, cur);
}

// Corner b is the common origin of both edges, so callers measure signed distances from the second
// corner they pass. The result has unit length, which makes a dot product with it a distance.
static void sb_tri_normal(float n[3], const float a[3], const float b[3], const float c[3])
{
  /* normalise((a - b) x (c - b)) in the order the faces are wound: (c - b) x (a - b). */
  float e1[3], e2[3];
  QVI_v3_sub(e1, a, b);
  QVI_v3_sub(e2, c, b);
  QVI_v3_cross(n, e2, e1);
  QVI_v3_normalize(n);
}

static bool sb_point_in_box(const float p[3], const float *min, const float *max)
{
  for (int k = 0; k < 3; k++) {
    if (p[k] < min[k] || p[k] > max[k]) {
      return false;
    }
  }
  return true;
}

// Returns 0 for no contact, 1 for an edge only, 2 for a point on or behind a face and 3 for one in
// front. The push is added to force, and normal is the direction of force after that, including
// what the caller had in it. speed is written on each call; damp and normal change only on
// contact, and intrusion only when a face was hit.
int sb_point_vs_collider_faces(const float pos[3], float normal[3], float *damp, float force[3],
                               float time, float speed[3], float *intrusion, Object *ob)
{
  int result = 0, intrusion_count = 0, speed_count = 0;
  float intrusion_sum = 0.0f, speed_sum[3] = {0, 0, 0};
  float nearest = 1000.0f, edge_dir[3] = {0, 0, 0};
  float outer = 0.2f, factor = 1.0f, last_damp = 0.0f;
  float inside[3] = {0, 0, 0}, outside[3] = {0, 0, 0};
  // A debug value of 444 switches the edge test off, leaving only face contacts.
  const bool edges_allowed = QKE_globals.debug_value != 444;
  float local_damp = *damp;

  sb_for_each_collider(ob, [&](Object *collider, ccd_Mesh *pccd) {
    if (!sb_point_in_box(pos, pccd->bounds_min, pccd->bounds_max)) {
      return true;
    }
    const PartDeflect *pd = collider->pd;
    const float inner = -pd->pdef_sbift;
    outer = pd->pdef_sboft;
    // Scales the falloff below so that it equals 1 at a tenth of the outer thickness, where it
    // sets in, and 0 at the full thickness. The force therefore has no jump at either end.
    factor = 1.0f / ((0.1f * outer - outer) * (0.1f * outer - outer));
    last_damp = pd->pdef_sbdamp;
    for (int f = 0; f < pccd->face_count; f++) {
      const float *fb = pccd->face_bounds[f];
      if (!sb_point_in_box(pos, fb, fb + 3)) {
        continue;
      }
      const MFace *mf = pccd->faces + f;
      float c[4][3], v[4][3];
      const int idx[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
      const int nc = mf->v4 ? 4 : 3;
      for (int k = 0; k < nc; k++) {
        sb_corner(pccd, idx[k], time, c[k], v[k]);
      }
      /* Triangles (c1, c2, c3) measured from c2 and, for quads, (c3, c4, c1) from c4. */
      const int tris[2][3] = {{0, 1, 2}, {2, 3, 0}};
      for (int t = 0; t < (nc == 4 ? 2 : 1); t++) {
        const float *ta = c[tris[t][0]], *tb = c[tris[t][1]], *tc = c[tris[t][2]];
        float n[3], d[3];
        sb_tri_normal(n, ta, tb, tc);
        QVI_v3_sub(d, pos, tb);
        // Signed distance from the triangle's plane, positive on the side the normal points to. A
        // contact needs it between minus the inner and plus the outer thickness, with the point
        // inside the prism over the triangle.
        const float s = QVI_v3_dot(d, n);
        const bool prism = t == 0 ? QVI_v3_point_in_tri_prism(pos, c[0], c[1], c[2]) :
                                    QVI_v3_point_in_tri_prism(pos, c[0], c[2], c[3]);
        if (!(s > inner && s < outer) || !prism) {
          continue;
        }
        // Beyond a tenth of the thickness the exponential is also faded out. With outer 0.2 and s
        // 0.11, factor is 1 / 0.18² ≈ 30.9 and the fade is 30.9 * 0.09² ≈ 0.25, so g ≈ 0.577 *
        // 0.25 ≈ 0.14.
        float g = expf(-5.0f * s);
        if (s > 0.1f * outer) {
          g *= factor * (s - outer) * (s - outer);
        }
        local_damp = pd->pdef_sbdamp;
        if (s > 0.0f) {
          // Damping fades linearly with height above the face: a setting of 0.5 at s 0.05 and
          // outer 0.2 gives 0.5 * 0.75 = 0.375. Points behind the face get the full value.
          local_damp *= 1.0f - s / outer;
          QVI_v3_madd(outside, outside, n, g);
          result = 3;
        }
        else {
          QVI_v3_madd(inside, inside, n, g);
          // Never lowers a 3. Once one triangle has the point in front, the inside sum is left out
          // of the final force.
          result = result > 2 ? result : 2;
        }
        if (pccd->prev_verts && local_damp > 0.0f) {
          int best = 0;
          float best_dot = -1.0f;
          for (int k = 0; k < nc; k++) {
            const float dt = fabsf(QVI_v3_dot(pos, c[k]));
            if (dt > best_dot) {
              best_dot = dt;
              best = k;
            }
          }
          QVI_v3_add(speed_sum, speed_sum, v[best]);
          speed_count++;
        }
        intrusion_sum += s;
        intrusion_count++;
      }
      // Edges catch points that lie near a border or crease but in no triangle's prism. They are
      // tried only until a face is hit, and a later face hit still overrides an edge result.
      if (result < 2 && edges_allowed) {
        // The first three pairs are a triangle's edges. For a quad, the third is its diagonal and
        // the last two complete the outline.
        const int edges[5][2] = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {0, 3}};
        for (int e = 0; e < (nc == 4 ? 5 : 3); e++) {
          float closest[3], ev[3];
          QVI_v3_segment_closest_point(closest, pos, c[edges[e][0]], c[edges[e][1]]);
          QVI_v3_sub(ev, pos, closest);
          const float len = QVI_v3_length(ev);
          // nearest is shared by all faces and colliders, so a single closest edge sets the
          // direction instead of a sum over neighbouring edges.
          if (len < outer && len < nearest) {
            result = 1;
            nearest = len;
            QVI_v3_normalize_to(edge_dir, ev);
          }
        }
      }
    }
    return true;
  });

  if (result == 1) {
    float g = expf(-5.0f * nearest);
    if (nearest > 0.1f * outer) {
      g *= factor * (nearest - outer) * (nearest - outer);
    }
    QVI_v3_madd(force, force, edge_dir, g);
    local_damp = last_damp;
    if (nearest > 0.0f) {
      local_damp *= 1.0f - nearest / outer;
    }
  }
  else if (result == 2) {
    QVI_v3_add(force, force, inside);
  }
  else if (result == 3) {
    QVI_v3_add(force, force, outside);
  }
  // The mean displacement over the triangles that were hit, and zero when no moving collider with
  // damping was touched.
  if (speed_count) {
    QVI_v3_scale(speed, speed_sum, 1.0f / float(speed_count));
  }
  else {
    QVI_v3_zero(speed);
  }
  if (intrusion_count) {
    *intrusion = intrusion_sum / float(intrusion_count);
  }
  if (result) {
    *damp = local_damp;
    QVI_v3_normalize_to(normal, force);
  }
  return result;
}

// Needs at least one point, as the first one seeds both ends of the box.
static void sb_segment_bounds(const float *const pts[], int n, float min[3], float max[3])
{
  QVI_v3_copy(min, pts[0]);
  QVI_v3_copy(max, pts[0]);
  for (int i = 1; i < n; i++) {
    QVI_v3_minmax(min, max, pts[i]);
  }
}

static bool sb_face_bounds_overlap(const ccd_Mesh *pccd, int f, const float min[3],
                                   const float max[3])
{
  const float *fb = pccd->face_bounds[f];
  return sb_boxes_overlap(fb, fb + 3, min, max);
}

/* The faces of pccd whose bounds overlap min-max, with their corners at the time fraction. */
template <typename Fn>
static void sb_for_each_face_near(const ccd_Mesh *pccd, const float min[3], const float max[3],
                                  float time, Fn &&fn)
{
  for (int f = 0; f < pccd->face_count; f++) {
    if (!sb_face_bounds_overlap(pccd, f, min, max)) {
      continue;
    }
    const MFace *mf = pccd->faces + f;
    float c[4][3];
    const int idx[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
    const int nc = mf->v4 ? 4 : 3;
    for (int k = 0; k < nc; k++) {
      sb_corner(pccd, idx[k], time, c[k], nullptr);
    }
    fn(c, nc);
  }
}

// Adds a push to feedback for each triangle the segment from a to b crosses, and returns 2 if
// there was a crossing, otherwise 0.
int sb_edge_vs_collider_faces(const float a[3], const float b[3], float feedback[3], Object *ob,
                              float time)
{
  float min[3], max[3];
  const float *ends[2] = {a, b};
  sb_segment_bounds(ends, 2, min, max);
  const float L = QVI_v3_dist(a, b);
  int result = 0;
  sb_for_each_collider(ob, [&](Object *, ccd_Mesh *pccd) {
    if (!sb_boxes_overlap(pccd->bounds_min, pccd->bounds_max, min, max)) {
      return true;
    }
    sb_for_each_face_near(pccd, min, max, time, [&](float c[4][3], int nc) {
      /* (c1, c2, c3) measured from c2 and, for quads, (c1, c3, c4) from c4. */
      for (int t = 0; t < (nc == 4 ? 2 : 1); t++) {
        float n[3], lambda, uv[2];
        const float *origin = t == 0 ? c[1] : c[3];
        if (t == 0) {
          sb_tri_normal(n, c[0], c[1], c[2]);
        }
        else {
          sb_tri_normal(n, c[2], c[3], c[0]);
        }
        const bool hit = t == 0 ?
                             QVI_v3_segment_tri_intersect(a, b, c[0], c[1], c[2], &lambda, uv) :
                             QVI_v3_segment_tri_intersect(a, b, c[0], c[2], c[3], &lambda, uv);
        // A spring of zero length has no direction and would divide by zero below.
        if (!hit || L <= 0.0f) {
          continue;
        }
        float da[3], db[3];
        QVI_v3_sub(da, a, origin);
        QVI_v3_sub(db, b, origin);
        // The end that reaches deepest behind the plane sets the strength, relative to the
        // spring's length. With ends at 0.3 and -0.1 and a length of 0.5, the push is 0.1 / 0.5 =
        // 0.2 along the normal.
        const float i = std::fmin(QVI_v3_dot(da, n), QVI_v3_dot(db, n));
        QVI_v3_madd(feedback, feedback, n, -i / L);
        result = 2;
      }
    });
    return true;
  });
  return result;
}

// Reverses the roles of the point test: the body's triangle is the face and the collider's
// vertices are the points. Returns 3 when a vertex lies within the outer thickness on either side
// of the triangle and inside its prism, otherwise 0.
int sb_face_vs_collider_points(const float a[3], const float b[3], const float c[3],
                               float feedback[3], Object *ob, float time)
{
  float min[3], max[3], d[3];
  const float *corners[3] = {a, b, c};
  sb_segment_bounds(corners, 3, min, max);
  sb_tri_normal(d, a, b, c);
  int result = 0;
  sb_for_each_collider(ob, [&](Object *collider, ccd_Mesh *pccd) {
    if (!sb_boxes_overlap(pccd->bounds_min, pccd->bounds_max, min, max)) {
      return true;
    }
    const float outer = collider->pd->pdef_sboft;
    // Once the mesh box overlaps, every vertex is interpolated and tested, so the cost grows with
    // the collider's vertex count and not with its nearby faces.
    for (int v = pccd->vertex_count - 1; v >= 0; v--) {
      float co[3], dv[3];
      sb_corner(pccd, v, time, co, nullptr);
      QVI_v3_sub(dv, co, b);
      const float s = QVI_v3_dot(dv, d);
      if (!(fabsf(s) < outer) || !QVI_v3_point_in_tri_prism(co, a, b, c)) {
        continue;
      }
      const float r = s > 0.0f ? (outer - s) / outer : (outer + s) / outer;
      QVI_v3_madd(feedback, feedback, d, -(0.01f * expf(-100.0f * r)));
      result = 3;
    }
    return true;
  });
  return result;
}

// Returns 2 when an edge of a nearby collider face passes through the body triangle a, b, c,
// otherwise 0. feedback points against the collider's normals; the caller's negative factor turns
// it round.
int sb_face_vs_collider_edges(const float a[3], const float b[3], const float c[3],
                              float feedback[3], Object *ob, float time)
{
  float min[3], max[3];
  const float *corners[3] = {a, b, c};
  sb_segment_bounds(corners, 3, min, max);
  int result = 0;
  sb_for_each_collider(ob, [&](Object *, ccd_Mesh *pccd) {
    if (!sb_boxes_overlap(pccd->bounds_min, pccd->bounds_max, min, max)) {
      return true;
    }
    sb_for_each_face_near(pccd, min, max, time, [&](float k[4][3], int nc) {
      const int tri_edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
      // The second triangle leaves out the diagonal, which the first one has already tested as its
      // edge from corner 2 to corner 0.
      const int quad_edges[2][2] = {{2, 3}, {3, 0}};
      for (int t = 0; t < (nc == 4 ? 2 : 1); t++) {
        float n[3];
        if (t == 0) {
          sb_tri_normal(n, k[0], k[1], k[2]);
        }
        else {
          sb_tri_normal(n, k[2], k[3], k[0]);
        }
        const int count = t == 0 ? 3 : 2;
        for (int e = 0; e < count; e++) {
          const int *edge = t == 0 ? tri_edges[e] : quad_edges[e];
          float lambda, uv[2];
          if (QVI_v3_segment_tri_intersect(k[edge[0]], k[edge[1]], a, b, c, &lambda, uv)) {
            QVI_v3_madd(feedback, feedback, n, -0.5f);
            result = 2;
            // One crossing edge is enough, so each triangle adds at most half a normal however
            // many of its edges cross.
            break;
          }
        }
      }
    });
    return true;
  });
  return result;
}

// Writes to the body's points and faces, and neighbouring faces add to the same points, so the
// loop can't be split over threads as it stands. The object must have a soft body; without scratch
// faces nothing happens.
void sb_scan_face_collisions(Object *ob, float time)
{
  SoftBody *sb = ob->soft;
  SBScratch *s = sb->scratch;
  if (!s || !s->faces) {
    return;
  }
  float tau = -10.0f;
  // The three corners each receive the full feedback, not a third of it. A quad's corners 1 and 3
  // belong to both triangles and can be pushed twice.
  auto push = [&](int v1, int v2, int v3, const float feedback[3], float f) {
    for (int v : {v1, v2, v3}) {
      QVI_v3_madd(sb->bpoint[v].force, sb->bpoint[v].force, feedback, f);
    }
  };
  for (int i = 0; i < s->face_count; i++) {
    SBFace *face = s->faces + i;
    // Flag 0x1 records an edge crossing and 0x2 a collider vertex close by. Both are worked out
    // anew from the points' current positions.
    face->flag &= ~short(0x1);
    QVI_v3_zero(face->ext_force);
    const int tris[2][3] = {{face->v1, face->v2, face->v3}, {face->v1, face->v3, face->v4}};
    const int ntri = face->v4 ? 2 : 1;
    for (int t = 0; t < ntri; t++) {
      float feedback[3] = {0, 0, 0};
      if (sb_face_vs_collider_edges(sb->bpoint[tris[t][0]].pos, sb->bpoint[tris[t][1]].pos,
                                    sb->bpoint[tris[t][2]].pos, feedback, ob, time)) {
        push(tris[t][0], tris[t][1], tris[t][2], feedback, tau);
        face->flag |= 0x1;
      }
    }
    // An edge crossing settles the face, so the costlier vertex test runs only for faces without
    // one.
    if (face->flag & 0x1) {
      continue;
    }
    face->flag &= ~short(0x2);
    tau = -1.0f;
    for (int t = 0; t < ntri; t++) {
      float feedback[3] = {0, 0, 0};
      if (sb_face_vs_collider_points(sb->bpoint[tris[t][0]].pos, sb->bpoint[tris[t][1]].pos,
                                     sb->bpoint[tris[t][2]].pos, feedback, ob, time)) {
        push(tris[t][0], tris[t][1], tris[t][2], feedback, -1.0f);
        face->flag |= 0x2;
      }
    }
  }
  // Faces with either flag raise the choke of their corners to at least 1. Taking the maximum
  // keeps a higher value that is already there and makes the order of faces sharing a point
  // irrelevant.
  for (int i = 0; i < s->face_count; i++) {
    const SBFace *face = s->faces + i;
    if (!(face->flag & 0x3)) {
      continue;
    }
    const int verts[4] = {face->v1, face->v2, face->v3, face->v4};
    for (int k = 0; k < (face->v4 ? 4 : 3); k++) {
      BodyPoint *bp = sb->bpoint + verts[k];
      bp->face_choke = std::fmax(bp->face_choke, 1.0f);
    }
  }
}
