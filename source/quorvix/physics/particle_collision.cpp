/* Collision response of one particle: its path over the step is cast against every collider's
 * face tree, and each first hit bounces, kills or lets the particle through before the rest of
 * the path is cast again. */
#include "QKE_particle_dynamics.h"

#include <algorithm>
#include <cmath>

#include "QKE_collision.h"
#include "QKE_particle_system.h"
#include "QVI_kdopbvh.h"
#include "QVI_math_geom.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "listbase_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

// Bounds the work for a particle caught between faces: after the tenth hit the path left over is
// taken without another cast.
static constexpr int COLLISION_MAX_DEFLECTIONS = 10;
// Moves the hit point off the face, so that the next cast does not start on the face just hit.
static constexpr float COLLISION_OFFSET = 0.0001f;
static constexpr float COLLISION_ZERO_PATH = 0.000001f;

/* Only the pointers and t start set: the vectors are written before they are read, and zeroing
 * the whole state was a sixth of the time of a path that hits nothing. */
struct ParticleCollisionState {
  // While colliders are being cast, ob and md name the current one; hit_ob and hit_md keep the
  // owner of the nearest hit so far.
  Object *ob = nullptr, *hit_ob = nullptr;
  CollisionModifierData *md = nullptr, *hit_md = nullptr;
  // Normal of the face hit and its movement over a whole step.
  float nor[3], vel[3];
  // Ends of the path still to go; ve1 and ve2 are the movements at those ends, as distances and
  // not per second.
  float co1[3], co2[3];
  float ve1[3], ve2[3];
  float ray_len;
  // Fraction of the step used up by earlier hits.
  float t = 0.0f;
};

/* Tests one collider face against the part of the path still to go; keeps the nearest hit. */
static void particle_face_intersect(void *user, int index, const BVHRay *ray, BVHRayResult *hit)
{
  ParticleCollisionState *col = static_cast<ParticleCollisionState *>(user);
  const CollisionModifierData *md = col->md;
  const MFace *face = &md->mfaces[index];
  const float *corners[4] = {md->x[face->v1].co, md->x[face->v2].co, md->x[face->v3].co,
                             face->v4 ? md->x[face->v4].co : nullptr};
  float vel[3];
  // Only the first three corners are averaged, for quads too: the face is treated as moving in one
  // piece without turning.
  QVI_v3_add(vel, md->current_v[face->v1].co, md->current_v[face->v2].co);
  QVI_v3_add(vel, vel, md->current_v[face->v3].co);
  QVI_v3_scale(vel, vel, 0.33334f);

  /* In the face's frame the face rests and the particle carries the opposite motion. */
  float start[3], end[3], dir[3];
  // By time t the face has already covered t * vel, so the start is shifted by that much and the
  // end by the full movement. For a particle resting at height 2, a face rising by 1 and t = 0.25,
  // the path runs from 1.75 down to 1, so a moving face can hit a particle that stands still.
  QVI_v3_madd(start, col->co1, vel, -col->t);
  QVI_v3_sub(end, col->co2, vel);
  QVI_v3_sub(dir, end, start);

  const float *tris[2][3] = {{corners[0], corners[1], corners[2]},
                             {corners[0], corners[2], corners[3]}};
  const int tri_count = face->v4 ? 2 : 1;
  for (int k = 0; k < tri_count; k++) {
    const float *c0 = tris[k][0], *c1 = tris[k][1], *c2 = tris[k][2];
    float lambda, contact[3];
    int found;
    if (ray->radius == 0.0f) {
      found = QVI_v3_segment_tri_intersect(start, end, c0, c1, c2, &lambda, nullptr);
    } else {
      found = QVI_v3_sweep_sphere_tri(start, end, ray->radius, c0, c1, c2, &lambda, contact);
    }
    // The distance starts at ray_len and is carried on from collider to collider, so lambda must
    // first be below 1 and later below the best hit so far. As only nearer hits get past this
    // test, the fields of col match the hit that is kept.
    if (!found || lambda < 0.0f || lambda >= hit->dist / col->ray_len) {
      continue;
    }
    hit->dist = lambda * col->ray_len;
    hit->index = index;
    if (ray->radius == 0.0f) {
      float e1[3], e2[3];
      QVI_v3_sub(e1, c1, c0);
      QVI_v3_sub(e2, c2, c0);
      QVI_v3_cross(col->nor, e1, e2);
      QVI_v3_normalize(col->nor);
      // The normal is turned against the relative motion, so it points to the side the particle
      // comes from, whichever way the face is wound. The response depends on this sign.
      if (QVI_v3_dot(col->nor, dir) > 0.0f) {
        QVI_v3_negate(col->nor, col->nor);
      }
    } else {
      float on_path[3];
      QVI_v3_madd(on_path, start, dir, lambda);
      // For a sphere the normal runs from the contact point to the centre, which also gives a
      // direction when an edge or a corner is struck.
      QVI_v3_sub(col->nor, on_path, contact);
      QVI_v3_normalize(col->nor);
    }
    QVI_v3_copy(col->vel, vel);
    col->hit_ob = col->ob;
    col->hit_md = col->md;
  }
}

/* The fraction of the step at which a particle accelerating evenly from speed s1 reaches the
 * fraction dt of its path; with equal speeds at both ends that is dt itself. */
static float collision_hit_time(float dt, float s1, float a)
{
  if (a == 0.0f) {
    return dt;
  }
  // Solves s1 * x + a * x * x / 2 = dt for x. With s1 = 0.5, a = 1 and dt = 0.28 the root is taken
  // of 0.81, and the result is 0.4: a particle that speeds up needs longer for the first part of
  // its path.
  const float root = 2.0f * a * dt + s1 * s1;
  if (root < 0.0f) {
    return dt;
  }
  const float dt1 = (std::sqrt(root) - s1) / a;
  return std::isfinite(dt1) ? std::clamp(dt1, 0.0f, 1.0f) : dt;
}

static void interp_v3(float out[3], const float a[3], const float b[3], float t)
{
  for (int k = 0; k < 3; k++) {
    out[k] = a[k] + (b[k] - a[k]) * t;
  }
}

// Expects the start of the step in prev_state and the freely integrated end in state. Each hit
// that does not kill rewrites state, while prev_state stays as it was.
void QKE_particle_deflect(ParticleSimContext *sim, int p, float pa_dfra, float cfra)
{
  if (!sim->colliders) {
    return;
  }
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  ParticleData *pa = &psys->particles[p];
  const float dtime = pa_dfra * QKE_particle_time_step(psys);
  const bool boids = part->phystype == PART_PHYS_BOIDS && pa->boid;
  const bool dynamic_rotation = part->flag & PART_ROT_DYN;

  ParticleCollisionState col;
  QVI_v3_copy(col.co1, pa->prev_state.co);
  QVI_v3_copy(col.co2, pa->state.co);
  // Turned into distances over the step, the unit of the path they are compared with.
  QVI_v3_scale(col.ve1, pa->prev_state.vel, dtime);
  QVI_v3_scale(col.ve2, pa->state.vel, dtime);
  float radius = (part->flag & PART_SIZE_DEFL) ? pa->size : 0.0f;
  float boid_z = 0.0f;
  Object *ground = nullptr;
  if (boids) {
    radius = pa->size;
    boid_z = pa->state.co[2];
    ground = pa->boid->ground;
  }

  for (int deflections = 0; deflections < COLLISION_MAX_DEFLECTIONS; deflections++) {
    float ray[3];
    QVI_v3_sub(ray, col.co2, col.co1);
    col.ray_len = QVI_v3_length(ray);
    // A particle at rest must still be tested against moving colliders, and the tiny length keeps
    // the divisions by ray_len defined.
    if (col.ray_len == 0.0f) {
      col.ray_len = COLLISION_ZERO_PATH;
    }
    BVHRayResult hit = {};
    hit.index = -1;
    hit.dist = col.ray_len;

    for (ColliderCache *cc = static_cast<ColliderCache *>(sim->colliders->first); cc;
         cc = cc->next) {
      /* Birth is looked at only for the emitter: pa->time lies on a cache line of its own. */
      if (cc->object == ground ||
          (cc->object == sim->ob && pa->time < cfra && pa->time >= psys->cfra)) {
        continue;
      }
      col.ob = cc->object;
      col.md = cc->collision_modifier;
      if (col.md && col.md->bvhtree) {
        QVI_bvhtree_raycast(col.md->bvhtree, col.co1, ray, radius, &hit, particle_face_intersect,
                            &col);
      }
    }
    if (hit.index < 0) {
      break;
    }

    PartDeflect *pd = col.hit_ob->pd;
    const float perm = pd ? pd->pdef_perm : 0.0f;
    // Drawn again for each hit, so a particle let through one face can still bounce off the next.
    const bool through = QVI_rand_global_float() < perm;

    const float dt = hit.dist / col.ray_len;
    const float s1 = QVI_v3_length(col.ve1) / col.ray_len;
    const float a = QVI_v3_length(col.ve2) / col.ray_len - s1;
    const float dt1 = collision_hit_time(dt, s1, a);
    const float dt2 = 1.0f - dt1;
    // While dt is a fraction of this cast's path, tnew is one of the whole step: after a hit at
    // 0.4, a second one halfway along the rest lies at 0.7.
    const float tnew = col.t + (1.0f - col.t) * dt;

    float co[3];
    interp_v3(co, col.co1, col.co2, dt);
    // The face's movement covers a whole step but u0 below only the rest of it, so it is cut down
    // to the same span before the two are combined.
    QVI_v3_scale(col.vel, col.vel, 1.0f - col.t);

    if (!through && ((part->flag & PART_DIE_ON_COL) || (pd && (pd->flag & 0x10)))) {
      pa->alive = PARS_DYING;
      // Here state.time is the start of the step and cfra its end: with 10, 11 and tnew 0.25 the
      // particle dies at 10.25.
      pa->dietime = pa->state.time + (cfra - pa->state.time) * tnew;
      QVI_v3_madd(pa->state.co, co, col.nor, COLLISION_OFFSET);
      interp_v3(pa->state.vel, pa->prev_state.vel, pa->state.vel, tnew);
      QVI_quat_slerp(pa->state.rot, pa->prev_state.rot, pa->state.rot, tnew);
      interp_v3(pa->state.ave, pa->prev_state.ave, pa->state.ave, tnew);
      return;
    }

    const float r_damp = QVI_rand_global_float(), r_frict = QVI_rand_global_float();
    // A random value of 0.5 leaves the plain setting. Damping 0.5 with a spread of 0.2 and a
    // random value of 0.75 gives 0.6.
    const float damp = std::clamp(
        (pd ? pd->pdef_damp + (r_damp - 0.5f) * 2.0f * pd->pdef_rdamp : 0.0f), 0.0f, 1.0f);
    const float frict = std::clamp(
        (pd ? pd->pdef_frict + (r_frict - 0.5f) * 2.0f * pd->pdef_rfrict : 0.0f), 0.0f, 1.0f);

    float u0[3], u0_tan[3], vc_tan[3], u0_nor[3];
    QVI_v3_sub(u0, col.co2, col.co1);
    float u0_dot = QVI_v3_dot(col.nor, u0);
    QVI_v3_madd(u0_tan, u0, col.nor, -u0_dot);
    const float vc_dot = QVI_v3_dot(col.nor, col.vel);
    QVI_v3_madd(vc_tan, col.vel, col.nor, -vc_dot);

    if (!dynamic_rotation) {
      // Friction draws the sliding motion towards that of the face: 0 lets the particle slide
      // freely, 1 carries it along.
      interp_v3(u0_tan, u0_tan, vc_tan, frict);
    }
    u0_dot *= 1.0f - damp;

    if (through) {
      QVI_v3_scale(u0_nor, col.nor, damp * vc_dot + u0_dot);
    } else if ((vc_dot > u0_dot && u0_dot > 0.0f) || (vc_dot < u0_dot && u0_dot < 0.0f)) {
      QVI_v3_scale(u0_nor, col.nor, vc_dot);
    } else {
      QVI_v3_scale(u0_nor, col.nor, vc_dot - u0_dot);
    }

    if (dynamic_rotation) {
      // Spin is a rate per second, whereas the other vectors here are distances over the rest of
      // the step. The surface motion is therefore multiplied by s, and the change in spin is
      // divided by it again at the end.
      const float s = (1.0f - col.t) * dtime;
      float vr_tan[3], rel[3], f[3], dave[3], dvr[3];
      QVI_v3_cross(vr_tan, pa->state.ave, col.nor);
      QVI_v3_scale(vr_tan, vr_tan, pa->size * s);
      QVI_v3_sub(rel, u0_tan, vc_tan);
      QVI_v3_sub(rel, rel, vr_tan);
      QVI_v3_scale(f, rel, frict);
      QVI_v3_cross(dave, col.nor, f);
      QVI_v3_scale(dave, dave, 1.0f / std::max(pa->size, 0.001f));
      QVI_v3_cross(dvr, dave, col.nor);
      QVI_v3_scale(dvr, dvr, pa->size);
      QVI_v3_madd(u0_tan, vc_tan, rel, 1.0f - frict);
      QVI_v3_madd(u0_tan, u0_tan, vr_tan, 1.0f - 0.01f * frict);
      QVI_v3_add(u0_tan, u0_tan, dvr);
      QVI_v3_scale(pa->state.ave, pa->state.ave, 1.0f - 0.01f * frict);
      QVI_v3_madd(pa->state.ave, pa->state.ave, dave, 1.0f / std::max(s, 0.00001f));
    }

    QVI_v3_madd(co, co, col.nor, through ? -COLLISION_OFFSET : COLLISION_OFFSET);
    QVI_v3_add(u0, u0_tan, u0_nor);
    if (boids && part->boids && (part->boids->options & 0x2) &&
        (pa->boid->data.mode == BOID_MODE_LAND || co[2] <= boid_z)) {
      co[2] = boid_z;
      u0[2] = 0.0f;
    }

    float vnew[3], dve[3];
    QVI_v3_sub(dve, col.ve2, col.ve1);
    QVI_v3_madd(vnew, u0, dve, dt2);
    // The acceleration added back may point into the face, as gravity does for a particle on a
    // floor. Dropping the normal part keeps the particle on the side it belongs to: in front after
    // a bounce, behind after passing through.
    const float d = QVI_v3_dot(col.nor, vnew);
    if ((through && d > 0.0f) || (!through && d < 0.0f)) {
      QVI_v3_madd(vnew, vnew, col.nor, -d);
    }

    QVI_v3_copy(col.co1, co);
    QVI_v3_madd(col.co2, co, vnew, dt2);
    QVI_v3_copy(col.ve1, u0);
    QVI_v3_copy(col.ve2, vnew);

    // Both the rebound and the movement of the step are tiny, so the particle is put to rest at
    // the hit point. At this test state.co still holds the end from before this hit.
    if (QVI_v3_length(u0) < 0.001f && QVI_v3_dist(pa->prev_state.co, pa->state.co) < 0.001f) {
      QVI_v3_zero(pa->state.vel);
      QVI_v3_copy(pa->state.co, co);
      if (dynamic_rotation) {
        QVI_v3_zero(pa->state.ave);
      }
    } else {
      QVI_v3_copy(pa->state.co, col.co2);
      // The movement spans the time since the previous hit, so it is divided by that many seconds.
      // This is why col.t may only advance at the end of the pass.
      QVI_v3_scale(pa->state.vel, vnew, 1.0f / std::max((1.0f - col.t) * dtime, 0.00001f));
      float stick[3];
      QVI_v3_normalize_to(stick, u0_nor);
      // Stickiness takes speed away along the direction in which the particle leaves the face.
      QVI_v3_madd(pa->state.vel, pa->state.vel, stick, -(pd ? pd->pdef_stickness : 0.0f));
    }
    col.t = tnew;
  }
}

// Finds only the nearest hit, without any response. As col.t stays 0, the movement of the
// colliders over a full step is taken into account. The outputs are written only when 1 is
// returned, and r_ob may be null.
int QKE_particle_collider_cast(ListBase *colliders, Object *skip, const float from[3],
                               const float to[3], float radius, float *r_fraction,
                               float r_normal[3], Object **r_ob)
{
  if (!colliders) {
    return 0;
  }
  ParticleCollisionState col;
  QVI_v3_copy(col.co1, from);
  QVI_v3_copy(col.co2, to);
  float ray[3];
  QVI_v3_sub(ray, to, from);
  col.ray_len = QVI_v3_length(ray);
  if (col.ray_len == 0.0f) {
    col.ray_len = COLLISION_ZERO_PATH;
  }
  BVHRayResult hit = {};
  hit.index = -1;
  hit.dist = col.ray_len;
  for (ColliderCache *cc = static_cast<ColliderCache *>(colliders->first); cc; cc = cc->next) {
    if (cc->object == skip) {
      continue;
    }
    col.ob = cc->object;
    col.md = cc->collision_modifier;
    if (col.md && col.md->bvhtree) {
      QVI_bvhtree_raycast(col.md->bvhtree, col.co1, ray, radius, &hit, particle_face_intersect,
                          &col);
    }
  }
  if (hit.index < 0) {
    return 0;
  }
  *r_fraction = hit.dist / col.ray_len;
  QVI_v3_copy(r_normal, col.nor);
  if (r_ob) {
    *r_ob = col.hit_ob;
  }
  return 1;
}
