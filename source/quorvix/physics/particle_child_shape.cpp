/*
 * Works out when a child particle lives, how large it is and how its path is bent away from its
 * parent's. Face children take their birth from up to four weighted parents, the others copy one
 * parent, and a single test decides which fields of the child are read. Random values come from
 * one table in the system, looked up by the child's place in the child array, so they stay the
 * same for each key of a path. The factors from settings, textures and vertex groups have to be
 * gathered before the modifier pass, which shapes one key at a time.
 */
#include "QKE_particle_child.h"

#include "QKE_effectors.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_guides.h"
#include "QKE_particle_path.h"
#include "QKE_particle_system.h"
#include "QKE_particle_texture.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_noise.h"

#include <algorithm>
#include <cmath>

#include "material_types.h"
#include "object_types.h"
#include "particle_types.h"

/* Child random table entries. */
#define CHILD_RANDOM_EXIST 24
// These are added to the child's index when the table is read, so neighbouring children share
// entries: the size value of child 0 is also the lifetime value of child 1.
#define CHILD_RANDOM_LIFE 25
#define CHILD_RANDOM_SIZE 26
#define CHILD_RANDOM_THRESHOLD 27

// The index wraps around the table, so children beyond its size reuse earlier values. Without a
// table the result is 0, which switches off the random reductions of lifetime, size and length.
float QKE_particle_child_random(const ParticleSystem *psys, int i, int k)
{
  return psys->frand ? psys->frand[(i + k) % PSYS_RANDOM_TABLE_SIZE] : 0.0f;
}

// When the particles are themselves emitted from particles, the face type is not enough: such
// children follow cpa->parent like the simple ones.
int QKE_particle_is_face_child(const ParticleSettings *part)
{
  return part->childtype == PART_CHILD_FACES && part->from != PART_FROM_PARTICLE;
}

// Works only for an element of psys->child itself. A copy held elsewhere would give a meaningless
// index and so the wrong random values.
static int child_index(const ParticleSystem *psys, const ChildParticle *cpa)
{
  return int(cpa - psys->child);
}

float QKE_particle_child_lifetime(ParticleSystem *psys, const ChildParticle *cpa, float time,
                                  float *birth, float *death)
{
  const ParticleSettings *part = psys->part;
  float b = 0.0f, life;
  if (QKE_particle_is_face_child(part)) {
    // Unused parent slots hold -1 and follow the used ones, so the first negative index ends the
    // blend. Weights 0.75 and 0.25 with births at 10 and 20 give a birth at 12.5.
    for (int w = 0; w < 4 && cpa->pa[w] >= 0; w++) {
      b += cpa->w[w] * psys->particles[cpa->pa[w]].time;
    }
    // With several parents there is no single lifetime to copy, so the child draws its own:
    // lifetime 50, randlife 0.4 and a random value of 0.5 give 40.
    life = part->lifetime *
           (1.0f - part->randlife *
                       QKE_particle_child_random(psys, child_index(psys, cpa), CHILD_RANDOM_LIFE));
  }
  else {
    const ParticleData *pa = &psys->particles[cpa->parent];
    b = pa->time;
    life = pa->lifetime;
  }
  if (birth) {
    *birth = b;
  }
  if (death) {
    *death = b + life;
  }
  // Runs from 0 at birth to 1 at death and is not clamped, so a time outside the child's life
  // gives a value outside that range. A zero lifetime returns 0 instead of dividing by it.
  return life != 0.0f ? (time - b) / life : 0.0f;
}

float QKE_particle_child_size_of(ParticleSystem *psys, const ChildParticle *cpa)
{
  const ParticleSettings *part = psys->part;
  const float base = QKE_particle_is_face_child(part) ? part->size :
                                                         psys->particles[cpa->parent].size;
  float size = base * part->childsize;
  // A base size of 2 with childsize 0.1, childrandsize 0.5 and a random value of 0.4 ends up as
  // 0.16.
  if (part->childrandsize != 0.0f) {
    size *= 1.0f - part->childrandsize * QKE_particle_child_random(psys, child_index(psys, cpa),
                                                                   CHILD_RANDOM_SIZE);
  }
  return size;
}

int QKE_particle_virtual_parent_count(const ParticleSystem *psys, int totchild)
{
  const ParticleSettings *part = psys->part;
  // The product is cut towards zero: parents 0.5 with 1010 children gives 151, not 151.5.
  int count = int(double(part->parents) * double(totchild) * 0.3);
  // For child_nbr 10 and ren_child_nbr 100 a count of 150 becomes 15. If totchild has grown by
  // that same ratio, the render keeps as many virtual parents as the viewport.
  if (psys->renderdata && part->ren_child_nbr) {
    count = int(double(count) * double(part->child_nbr) / double(part->ren_child_nbr));
  }
  return count;
}

// Moves the key off its path in a pattern whose phase, theta, advances with t: freq 2 makes one
// full turn from root to tip. The parent's vel serves as the strand direction, and a key without a
// parent is left as it is.
void QKE_particle_kink(ParticleKey *key, const ParticleKey *parent, const float *parent_rot,
                       float t, float freq, float shape, float amplitude, short type, short axis,
                       const float obmat[4][4])
{
  t = std::clamp(t, 0.0f, 1.0f);
  // Bends the phase along the strand: shape -0.5 turns t = 0.25 into 0.5, so the pattern runs
  // ahead near the root, while 0.5 turns it into 0.0625 and holds it back. Braid is left out
  // because it uses shape for the length of its fade-in.
  if (shape != 0.0f && type != PART_KINK_BRAID) {
    t = shape < 0.0f ? powf(t, shape + 1.0f) : powf(t, 1.0f / (1.0f - shape));
  }
  if (!parent) {
    return;
  }
  const float pi = 3.1415927f;
  const float theta = freq * pi * t;
  float q[4];
  if (parent_rot) {
    QVI_quat_copy(q, parent_rot);
  }
  else {
    QVI_quat_from_direction(q, parent->vel, axis, short((axis + 1) % 3));
  }
  float axis_vec[3] = {0.0f, 0.0f, 0.0f};
  axis_vec[std::clamp(int(axis), 0, 2)] = 1.0f;

  switch (type) {
    case PART_KINK_CURL: {
      float curl[3];
      QVI_v3_copy(curl, axis_vec);
      QVI_quat_rotate_v3(q, curl);
      // The offset is added before the turn, so the whole arm from parent to key swings around the
      // strand, including the distance the child already had.
      QVI_v3_madd(key->co, key->co, curl, amplitude);
      float rel[3], turn[4];
      QVI_v3_sub(rel, key->co, parent->co);
      QVI_axis_angle_to_quat(turn, parent->vel, theta);
      QVI_quat_rotate_v3(turn, rel);
      QVI_v3_add(key->co, parent->co, rel);
      break;
    }
    case PART_KINK_RADIAL: {
      float d[3];
      QVI_v3_sub(d, key->co, parent->co);
      QVI_v3_normalize(d);
      // The sine changes sign, so the key moves away from the parent and towards it in turn.
      QVI_v3_madd(key->co, key->co, d, amplitude * sinf(theta));
      break;
    }
    case PART_KINK_WAVE: {
      float d[3];
      QVI_v3_copy(d, axis_vec);
      if (obmat) {
        QVI_m4_transform_direction(obmat, d);
      }
      if (parent_rot) {
        QVI_quat_rotate_v3(parent_rot, d);
      }
      float along[3];
      // Taking out the part along the strand leaves a purely sideways wave that does not bunch up
      // or stretch the keys.
      QVI_v3_project_onto(along, d, parent->vel);
      QVI_v3_sub(d, d, along);
      QVI_v3_normalize(d);
      QVI_v3_madd(key->co, key->co, d, amplitude * sinf(theta));
      break;
    }
    case PART_KINK_BRAID: {
      float y[3] = {0.0f, 1.0f, 0.0f}, z[3] = {0.0f, 0.0f, 1.0f}, n[3], centre[3];
      QVI_quat_rotate_v3(q, y);
      QVI_quat_rotate_v3(q, z);
      QVI_v3_sub(n, key->co, parent->co);
      QVI_v3_normalize(n);
      const float s60 = sinf(pi / 3.0f);
      // The side of the parent on which the child lies picks one of three strands, with centres
      // 120 degrees apart in the y/z plane. A dot product of 0.5 is 60 degrees, so the first
      // strand takes the 120 degree sector around y. The strands follow the same figure of eight,
      // each a third of a turn out of step with the others.
      if (QVI_v3_dot(y, n) > 0.5f) {
        // The centre has to be taken from y and z before they are scaled into the strand's own
        // offset.
        QVI_v3_copy(centre, y);
        QVI_v3_scale(y, y, amplitude * cosf(theta));
        QVI_v3_scale(z, z, amplitude / 2.0f * sinf(2.0f * theta));
      }
      else if (QVI_v3_dot(z, n) > 0.0f) {
        for (int i = 0; i < 3; i++) {
          centre[i] = s60 * z[i] - 0.5f * y[i];
        }
        QVI_v3_scale(y, y, -amplitude * cosf(theta + pi / 3.0f));
        QVI_v3_scale(z, z, amplitude / 2.0f * cosf(2.0f * theta + pi / 6.0f));
      }
      else {
        for (int i = 0; i < 3; i++) {
          centre[i] = -s60 * z[i] - 0.5f * y[i];
        }
        QVI_v3_scale(y, y, -amplitude * sinf(theta + pi / 6.0f));
        QVI_v3_scale(z, z, -amplitude / 2.0f * sinf(2.0f * theta + pi / 3.0f));
      }
      QVI_v3_madd(centre, parent->co, centre, amplitude);
      float v[3];
      QVI_v3_sub(v, key->co, centre);
      const float len = QVI_v3_length(v);
      // Caps the child's distance from the strand centre at half the amplitude, so widely spread
      // children are still gathered into a strand.
      if (len > amplitude / 2.0f && len > 0.0f) {
        QVI_v3_scale(v, v, amplitude / 2.0f / len);
      }
      float target[3];
      QVI_v3_add(target, parent->co, y);
      QVI_v3_add(target, target, z);
      QVI_v3_add(target, target, v);
      // The braid fades in over the first shape + 1 full turns. With shape 0 and theta at pi the
      // key goes sqrt(0.5), about 0.71, of the way to its target; from 2 pi on it sits on the
      // target.
      const float full = (shape + 1.0f) * 2.0f * pi;
      if (theta < full) {
        QVI_v3_lerp(key->co, key->co, target, sqrtf(theta / full));
      }
      else {
        QVI_v3_copy(key->co, target);
      }
      break;
    }
    default:
      break;
  }
}

void QKE_particle_clump(ParticleKey *key, const ParticleKey *parent, float t, float clumpfac,
                        float clumppow, float factor)
{
  if (!parent || clumpfac == 0.0f) {
    return;
  }
  // Maps clumppow from -1..0 to exponents 0..1 and from 0..1 to 1..10, meeting at 1. A positive
  // clumpfac pulls hardest at the tip, a negative one at the root. With clumppow 0, clumpfac 0.8
  // and factor 1, a key at t = 0.5 moves 0.4 of the way to the parent.
  const float exponent = clumppow < 0.0f ? clumppow + 1.0f : 9.0f * clumppow + 1.0f;
  const float amount = clumpfac < 0.0f ? powf(1.0f - t, exponent) * -clumpfac * factor :
                                         powf(t, exponent) * clumpfac * factor;
  QVI_v3_lerp(key->co, key->co, parent->co, amount);
}

void QKE_particle_rough(const float vec[3], const float mat[4][4], float t, float amount,
                        float size, float threshold, ParticleKey *key)
{
  // Leaves children smooth whose three values add up to nearly 1.5, the middle for values between
  // 0 and 1: a threshold of 0.2 spares sums between 1.2 and 1.8. A threshold of 0 spares none.
  if (threshold != 0.0f && fabsf(vec[0] + vec[1] + vec[2] - 1.5f) < 1.5f * threshold) {
    return;
  }
  float r[3];
  // At the root each child samples the noise at the origin and gets the same values; the samples
  // drift apart as t grows.
  QVI_v3_scale(r, vec, t);
  // Rotating the coordinates draws three different samples from one noise function. Each is then
  // spread to both sides of zero: a sample of 0.75 with amount 2 shifts the key by 1 along its
  // axis.
  const float n[3] = {QVI_turbulence_generic(size, r[0], r[1], r[2], 2, 0, 2),
                      QVI_turbulence_generic(size, r[1], r[2], r[0], 2, 0, 2),
                      QVI_turbulence_generic(size, r[2], r[0], r[1], 2, 0, 2)};
  for (int i = 0; i < 3; i++) {
    QVI_v3_madd(key->co, key->co, mat[i], (2.0f * n[i] - 1.0f) * amount);
  }
}

void QKE_particle_rough_end(const float rand[2], float t, float amount, float shape,
                            ParticleKey *key, const float mat[4][4])
{
  // With shape 2 the middle of the strand gets a quarter of the displacement at the tip. Only the
  // first two axes of mat are used.
  const float a = powf(t, shape) * amount;
  QVI_v3_madd(key->co, key->co, mat[0], (2.0f * rand[0] - 1.0f) * a);
  QVI_v3_madd(key->co, key->co, mat[1], (2.0f * rand[1] - 1.0f) * a);
}

void QKE_particle_child_offset(const ChildParticle *cpa, ParticleKey *key,
                               const ParticleKey *parent, float flatness, float radius)
{
  // Here fuv is a position around the parent, not a set of face weights. Flatness scales the first
  // axis alone, so 0 collapses the spread into a plane.
  float offset[3] = {cpa->fuv[0] * radius * flatness, cpa->fuv[1] * radius,
                     cpa->fuv[2] * radius};
  QVI_quat_rotate_v3(parent->rot, offset);
  QVI_v3_copy(key->vel, parent->vel);
  QVI_quat_copy(key->rot, parent->rot);
  QVI_v3_add(key->co, parent->co, offset);
}

// Reads the key before the given one, so it must not be called for the first key of a path. Since
// dir and length carry the segment on to the next call, the keys have to be handled in order.
void QKE_particle_path_effectors(ParticleSimContext *sim, int p, ParticleCacheKey *key, int k,
                                 int steps, float dir[3], float factor, float *length)
{
  ParticleSystem *psys = sim->psys;
  if ((psys->flag & PSYS_HAIR_DYNAMICS) || !psys->effectors || p < 0 || p >= psys->totpart) {
    return;
  }
  const ParticleSettings *part = psys->part;
  const ParticleCacheKey *prev = key - 1;
  ParticleKey state = {};
  QVI_v3_copy(state.co, prev->co);
  QVI_v3_copy(state.vel, prev->vel);
  EffectorQueryPoint point;
  QKE_effector_point_from_particle(sim, &psys->particles[p], &state, &point);
  float force[3] = {0.0f, 0.0f, 0.0f};
  QKE_effectors_apply(psys->effectors, sim->colliders, part->effector_weights, &point, force,
                      nullptr);
  // The force gains weight along the hair. With eff_hair 0.01 the exponent is 1, so key 2 of 4
  // steps gets 0.5 / 4 = 0.125 of the force at factor 1; with eff_hair 0 the weight is the same
  // for each key.
  QVI_v3_scale(force, force,
               factor * powf(float(k) / float(steps), 100.0f * part->eff_hair) / float(steps));
  QVI_v3_add(dir, dir, force);
  // The force only turns the segment: once dir is normalized, the key is put at *length from the
  // one before.
  QVI_v3_normalize(dir);
  QVI_v3_madd(key->co, prev->co, dir, *length);
  if (k < steps) {
    QVI_v3_sub(dir, (key + 1)->co, key->co);
    *length = QVI_v3_normalize(dir);
  }
}

void QKE_particle_strand_normal(const Material *ma, const float surfnor[3], float distance,
                                float vec[3])
{
  if (!ma || (ma->mode & MA_TANGENT_STR)) {
    return;
  }
  if (ma->strand_surfnor <= 0.0f) {
    return;
  }
  float c[3], m[3];
  QVI_v3_cross(c, surfnor, vec);
  QVI_v3_cross(m, vec, c);
  QVI_v3_lerp(vec, c, m, std::clamp(QVI_v3_dot(m, surfnor), 0.0f, 1.0f));
  QVI_v3_normalize(vec);
  // Close to the surface the strand takes on the surface normal: strand_surfnor 2 at distance 0.5
  // blends in 0.75 of it, and from distance 2 on nothing.
  if (ma->strand_surfnor > distance) {
    QVI_v3_lerp(vec, vec, surfnor, (ma->strand_surfnor - distance) / ma->strand_surfnor);
    QVI_v3_normalize(vec);
  }
}

void QKE_particle_child_modifier_factors(ParticleSettings *part, ParticleThreadContext *ctx,
                                         ChildParticle *cpa, int from, int index,
                                         const float fw[4], const float orco[3],
                                         ParticleTextureFactors *ptex)
{
  ParticleSystem *psys = ctx->sim.psys;
  const int i = child_index(psys, cpa);
  // Reads the same table entry as the child's size, so a child that is made smaller at random is
  // also made shorter.
  ptex->length = 1.0f - part->randlength * QKE_particle_child_random(psys, i, CHILD_RANDOM_SIZE);
  if (QKE_particle_child_random(psys, i, CHILD_RANDOM_THRESHOLD) > part->clength_thres) {
    ptex->length *= part->clength;
  }
  ptex->clump = ptex->kink = ptex->effector = ptex->exist = 1.0f;
  ptex->rough1 = ptex->rough2 = ptex->roughe = 1.0f;
  ptex->ivel = ptex->time = ptex->life = ptex->size = 1.0f;
  QKE_particle_child_texture_get(ctx->dm, ctx->ma, index, fw, orco, ptex,
                                 PAMAP_DENS | PAMAP_LENGTH | PAMAP_CLUMP | PAMAP_KINK |
                                     PAMAP_ROUGH);
  // A thinned-out child returns before the vertex groups are applied, so its factors then hold
  // only settings and texture.
  if (ptex->exist < QKE_particle_child_random(psys, i, CHILD_RANDOM_EXIST)) {
    return;
  }
  DerivedMesh *dm = ctx->dm;
  const struct {
    const float *values;
    float *factor;
  } groups[] = {{ctx->vg_length, &ptex->length}, {ctx->vg_clump, &ptex->clump},
                {ctx->vg_kink, &ptex->kink},     {ctx->vg_rough1, &ptex->rough1},
                {ctx->vg_rough2, &ptex->rough2}, {ctx->vg_roughe, &ptex->roughe},
                {ctx->vg_effector, &ptex->effector}};
  for (const auto &g : groups) {
    if (g.values) {
      *g.factor *= QKE_particle_interpolate_value(dm, from, index, fw, g.values);
    }
  }
}

void QKE_particle_child_modifiers(ParticleSimContext *sim, const ParticleTextureFactors *ptex,
                                  const ParticleKey *parent, const float *parent_rot,
                                  ChildParticle *cpa, const float orco[3],
                                  const float hairmat[4][4], ParticleKey *key, float t)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  // Guides take a single particle index, so a face child is represented by the parent in its first
  // slot.
  const int parent_index = QKE_particle_is_face_child(part) ? cpa->pa[0] : cpa->parent;
  // A guide that takes over the key replaces both kink and clump, but roughness is still added
  // afterwards.
  const bool guided = (part->flag & PART_CHILD_EFFECT) &&
                      QKE_particle_apply_guides(psys->effectors, key, parent_index, t);
  if (!guided) {
    if (part->kink) {
      QKE_particle_kink(key, parent, parent_rot, t, part->kink_freq * ptex->kink,
                        part->kink_shape, part->kink_amp, part->kink, part->kink_axis,
                        sim->ob ? sim->ob->obmat : nullptr);
    }
    // Clump comes after kink so that it also draws in the kink's displacement; the other way round
    // the tips would spread again.
    QKE_particle_clump(key, parent, t, part->clumpfac, part->clumppow, ptex->clump);
  }
  const int i = child_index(psys, cpa);
  // The modulus leaves room for the three floats the rough pass reads: the start is at most 1020
  // and the last one read 1022. The index does not depend on t, so a child is displaced
  // consistently along its path.
  const float *rand = psys->frand ? psys->frand + (i + 27) % 1021 : nullptr;
  if (part->rough1 != 0.0f && ptex->rough1 != 0.0f) {
    QKE_particle_rough(orco, hairmat, t, part->rough1 * ptex->rough1, part->rough1_size, 0.0f,
                       key);
  }
  // The pass above samples the noise at orco, which moves children at nearby places alike. This
  // one uses the child's own random values, so neighbours part from each other.
  if (rand && part->rough2 != 0.0f && ptex->rough2 != 0.0f) {
    QKE_particle_rough(rand, hairmat, t, part->rough2 * ptex->rough2, part->rough2_size,
                       part->rough2_thres, key);
  }
  if (rand && part->rough_end != 0.0f && ptex->roughe != 0.0f) {
    QKE_particle_rough_end(rand, t, part->rough_end * ptex->roughe, part->rough_end_shape, key,
                           hairmat);
  }
}
