/*
 * Gathers the force fields of a scene or group into a list and adds up the force they exert on a
 * point. QKE_effectors_begin makes an entry for a field, with matrix, surface or curve data worked
 * out for the current frame. QKE_effectors_apply takes the entries through range, sample, falloff,
 * visibility and force, and QKE_effectors_end frees the list. Entries borrow their objects,
 * particle systems and field settings, which must outlive the list. The random generator belongs
 * to the field settings and is reseeded when an entry is made, so building one list restarts the
 * noise of others sharing the field.
 */
#include "QKE_effectors.h"
#include "QKE_particle_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_bvhutils.h"
#include "QKE_collision.h"
#include "QKE_curve.h"
#include "QKE_curve_path.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_system.h"
#include "QKE_texture_hooks.h"
#include "QVI_kdopbvh.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_noise.h"
#include "QVI_rand.h"

#include "curve_types.h"
#include "group_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

// Null weights or a type outside the table count as full weight. The unsigned cast folds both
// range checks into one: a type of -1 becomes a huge number and fails the comparison.
static float effector_weight_of(const EffectorWeights *weights, int type)
{
  return weights && unsigned(type) < unsigned(EFFECTOR_WEIGHT_COUNT) ? weights->weight[type] : 1.0f;
}

/* The object's world matrix at time, with the record restored afterwards so the scene is left
 * as it was, but for settings made on first read meanwhile, which stay the object's. */
static void effector_object_matrix_at(Scene *scene, Object *ob, float time, float r_mat[4][4])
{
  // The whole record is saved because the evaluation below writes into ob itself. Until the
  // restore, other code reading ob would see the pose of another time.
  Object *saved = static_cast<Object *>(MEM_alloc_block(sizeof(Object), "effector object"));
  if (!saved) {
    // Without memory for the copy the object can't be put back, so it isn't evaluated at all and
    // the matrix it holds now stands in for the one at time.
    memcpy(r_mat, ob->obmat, sizeof(float[4][4]));
    return;
  }
  memcpy(static_cast<void *>(saved), ob, sizeof(Object));
  QKE_object_evaluate_transform_at_time(scene, ob, time);
  memcpy(r_mat, ob->obmat, sizeof(float[4][4]));
  QKE_object_record_restore(ob, saved);
  MEM_free_block(saved);
}

// Fills in the entry from its field and object. It relies on the entry being zeroed beforehand,
// since the surface modifier, flag and guide values are set only in some branches.
static void effector_precalculate(EffectorCache *eff)
{
  PartDeflect *pd = eff->field;
  const float cfra = eff->scene ? float(eff->scene->r.cfra) : 0.0f;
  // Adding the frame gives a different sequence per frame yet the same one whenever a frame is
  // repeated: seed 10 at frame 25 gives 35 each time.
  const unsigned int seed = unsigned(pd->seed) + unsigned(std::fabs(cfra));
  if (!pd->rng) {
    pd->rng = QVI_rng_create(seed);
  } else {
    // An existing generator is overwritten in place, so the pointer kept in the field settings
    // stays the same. If no new one can be made, the old one runs on.
    RNG *fresh = QVI_rng_create(seed);
    if (fresh) {
      *pd->rng = *fresh;
      QVI_rng_free(fresh);
    }
  }

  Object *ob = eff->object;
  if (eff->scene) {
    float prev[4][4];
    effector_object_matrix_at(eff->scene, ob, cfra, eff->obmat);
    // The origin one frame earlier is kept so that the sampler can take the field's velocity as
    // the movement over one frame. Without a scene both origins are equal and that velocity is
    // zero.
    effector_object_matrix_at(eff->scene, ob, cfra - 1.0f, prev);
    QVI_v3_copy(eff->prev_origin, prev[3]);
  } else {
    memcpy(eff->obmat, ob->obmat, sizeof(eff->obmat));
    QVI_v3_copy(eff->prev_origin, ob->obmat[3]);
  }

  if (pd->forcefield == PFIELD_GUIDE && ob->type == OB_CURVE) {
    Curve *cu = static_cast<Curve *>(ob->data);
    if (cu && (cu->flag & CU_PATH)) {
      if (!cu->path) {
        QKE_curve_build_displists(eff->scene, ob, 0);
      }
      // The path is tested again because building the display lists may still leave the curve
      // without one; the guide values then stay zero.
      if (cu->path &&
          QKE_curve_path_point_at(ob, 0.0f, eff->guide_location, eff->guide_direction, nullptr,
                                  &eff->guide_path_radius, nullptr)) {
        // The path point and its direction come in the curve's own space and are moved into world
        // space here, the space the query points are compared in.
        QVI_m4_transform_point(eff->obmat, eff->guide_location);
        QVI_m4_transform_direction(eff->obmat, eff->guide_direction);
      }
    }
  } else if (pd->shape == PFIELD_SHAPE_SURFACE) {
    // The first surface modifier is taken. If there is none the pointer stays null, and sampling
    // falls back to the object's origin and Z axis.
    for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
      if (md->type == MODIFIER_TYPE_SURFACE) {
        eff->surface_modifier = reinterpret_cast<SurfaceModifierData *>(md);
        break;
      }
    }
    if (ob->type == OB_CURVE) {
      // Makes QKE_effector_data measure from the nearest surface point instead of the object's
      // origin when it fills in the centre vectors.
      eff->flag |= EFFECTOR_USE_SURFACE_DATA;
    }
  }
  /* Particle fields would rebuild the system's particle tree here; only fluid particles use it,
   * and they build their own tree before stepping. */
}

// Appends one entry and creates the list on the first call, so a scene without usable fields ends
// with a null list. When memory runs out the field is left out silently.
static void effector_add(ListBase **list, Scene *scene, Object *ob, ParticleSystem *psys,
                         PartDeflect *pd)
{
  if (!*list) {
    *list = MEM_calloc_struct<ListBase>("effectors list");
    if (!*list) {
      return;
    }
  }
  EffectorCache *eff = MEM_calloc_struct<EffectorCache>("EffectorCache");
  if (!eff) {
    return;
  }
  eff->scene = scene;
  eff->object = ob;
  eff->particle_system = psys;
  eff->field = pd;
  eff->frame = -1.0f;
  effector_precalculate(eff);
  QVI_list_push_back(*list, eff);
}

static void effectors_add_object(ListBase **list, Scene *scene, Object *source, Object *ob,
                                 EffectorWeights *weights)
{
  PartDeflect *pd = ob->pd;
  // An object's own field doesn't act on the object itself, and fields weighted to zero are
  // dropped here so that they cost nothing per point later.
  if (ob == source || effector_weight_of(weights, pd->forcefield) == 0.0f) {
    return;
  }
  // The points shape takes its elements from the vertices of the final mesh, so without that mesh
  // there is nothing to sample.
  if (pd->shape == PFIELD_SHAPE_POINTS && !ob->derivedFinal) {
    return;
  }
  effector_add(list, scene, ob, nullptr, pd);
}

static void effectors_add_particle_system(ListBase **list, Scene *scene, Object *ob,
                                          ParticleSystem *psys, ParticleSystem *source_psys,
                                          EffectorWeights *weights)
{
  ParticleSettings *part = psys->part;
  if (!part || !QKE_particlesystem_enabled_check(ob, psys)) {
    return;
  }
  // Particles act on their own system only when its settings ask for it. Even then
  // QKE_effector_data skips the pairing of a particle with itself.
  if (psys == source_psys && !(part->flag & PART_SELF_EFFECT)) {
    return;
  }
  // Settings can carry two fields, and each gets an entry of its own, so one system may appear
  // twice in the list.
  for (PartDeflect *pd : {part->pd, part->pd2}) {
    if (pd && pd->forcefield && effector_weight_of(weights, pd->forcefield) != 0.0f) {
      effector_add(list, scene, ob, psys, pd);
    }
  }
}

// An object can add both its own field and those of its particle systems. The source object's
// systems are still visited, as only its object field is ruled out by identity.
static void effectors_add_candidate(ListBase **list, Scene *scene, Object *source,
                                    ParticleSystem *source_psys, EffectorWeights *weights,
                                    Object *ob)
{
  if (ob->pd && ob->pd->forcefield) {
    effectors_add_object(list, scene, source, ob, weights);
  }
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    effectors_add_particle_system(list, scene, ob, psys, source_psys, weights);
  }
}

// Collects the fields that share a layer with source. The caller owns the result and hands it to
// QKE_effectors_end; null means no field was found, which QKE_effectors_apply accepts.
ListBase *QKE_effectors_begin(Scene *scene, Object *source, ParticleSystem *source_psys,
                              EffectorWeights *weights)
{
  ListBase *list = nullptr;
  // Without a source the mask is 0, which matches no layer, so the list stays null.
  const int layer = source ? source->lay : 0;
  // A group in the weights replaces the scene as the place to look: objects outside it are not
  // considered, even on a shared layer.
  if (weights && weights->group) {
    for (GroupObject *go = static_cast<GroupObject *>(weights->group->gobject.first); go;
         go = go->next) {
      if (go->ob && (go->ob->lay & layer)) {
        effectors_add_candidate(&list, scene, source, source_psys, weights, go->ob);
      }
    }
  } else if (scene) {
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      if (base->object && (base->lay & layer)) {
        effectors_add_candidate(&list, scene, source, source_psys, weights, base->object);
      }
    }
  }
  return list;
}

void QKE_effectors_end(ListBase **effectors)
{
  if (!effectors || !*effectors) {
    return;
  }
  for (EffectorCache *eff = static_cast<EffectorCache *>((*effectors)->first); eff;
       eff = eff->next) {
    // The guide record is a block of its own, so it has to go before the links that point to it
    // are freed.
    if (eff->guide_record) {
      MEM_free_block(eff->guide_record);
      eff->guide_record = nullptr;
    }
  }
  QVI_list_free_links(*effectors);
  MEM_free_block(*effectors);
  *effectors = nullptr;
}

// The point refers to the vectors inside key rather than copying them, so key must outlive the
// point, and pa must lie in the particle array of the system for the index to be right.
void QKE_effector_point_from_particle(const ParticleSimContext *sim, ParticleData *pa,
                                      ParticleKey *key, EffectorQueryPoint *point)
{
  ParticleSystem *psys = sim->psys;
  point->location = key->co;
  point->velocity = key->vel;
  point->index = int(pa - psys->particles);
  point->size = pa->size;
  point->charge = 1.0f;
  point->second_factor = 1.0f;
  point->frame_factor = QKE_particle_time_step(psys);
  point->flag = 0;
  // With these pointers set, a field that turns things adds straight into key->ave; null pointers
  // switch that step off.
  if (psys->part && (psys->part->flag & PART_ROT_DYN)) {
    point->angular_velocity = key->ave;
    point->rotation = key->rot;
  } else {
    point->angular_velocity = nullptr;
    point->rotation = nullptr;
  }
  point->particle_system = psys;
}

void QKE_effector_point_from_location(Scene *scene, float location[3], float velocity[3],
                                      int index, EffectorQueryPoint *point)
{
  point->location = location;
  point->velocity = velocity;
  point->index = index;
  point->size = 0.0f;
  /* Such points carry no charge of their own: a unit charge, as particles have. */
  point->charge = 1.0f;
  // Velocities here are taken as per frame, and this factor turns them into per second: 0.2 a
  // frame at 25 frames a second is 5. Particle points use 1 instead.
  point->second_factor = scene ? float(scene->r.frs_sec) : 25.0f;
  point->frame_factor = 1.0f;
  point->flag = 0;
  point->angular_velocity = nullptr;
  point->rotation = nullptr;
  point->particle_system = nullptr;
}

void QKE_effector_point_from_softbody(Scene *scene, float location[3], float velocity[3],
                                      int index, EffectorQueryPoint *point)
{
  QKE_effector_point_from_location(scene, location, velocity, index, point);
  // The flag is the only difference from a plain location: it makes QKE_effectors_apply report the
  // opposite of the force through impulse.
  point->flag = EFFECTOR_POINT_REPORT_IMPULSE;
}

/* ------------------------------------------------------------------ */
/* Samples */

static void effector_z_axis(const float obmat[4][4], float r_axis[3])
{
  QVI_v3_copy(r_axis, obmat[2]);
  QVI_v3_normalize(r_axis);
}

// Finds the surface point nearest to where the point is heading and gives its position, its normal
// and, on request, the surface's velocity there. Returns 0 when there is no tree or no hit.
static int effector_closest_surface_point(EffectorCache *eff, EffectorSample *sample,
                                          const EffectorQueryPoint *point, int want_velocity)
{
  SurfaceModifierData *smd = eff->surface_modifier;
  BVHTreeFromMesh *data = smd->bvhtree;
  if (!data || !data->tree) {
    return 0;
  }
  float probe[3];
  // The search starts from the position one step ahead: a velocity of 2 with a frame factor of
  // 0.04 moves the probe by 0.08. The distance is later measured from the present location.
  QVI_v3_madd(probe, point->location, point->velocity, point->frame_factor);
  BVHNearestResult nearest = {};
  nearest.index = -1;
  // The largest finite float, so that the first candidate is accepted however far away it is.
  nearest.dist = 3.4028235e38f;
  QVI_bvhtree_nearest(data->tree, probe, &nearest, data->nearest_callback, data);
  if (nearest.index == -1) {
    return 0;
  }
  QVI_v3_copy(sample->location, nearest.co);
  QVI_v3_copy(sample->direction, nearest.no);
  if (want_velocity) {
    const MFace *mface = &data->face[nearest.index];
    const int corners[4] = {mface->v1, mface->v2, mface->v3, mface->v4};
    QVI_v3_zero(sample->velocity);
    // A fourth index of 0 marks a triangle. Corner 0 must then not be averaged in, as it needn't
    // belong to the face.
    const int n = mface->v4 ? 4 : 3;
    for (int k = 0; k < n; k++) {
      // The vectors in smd->v are read as one velocity per vertex, and the face takes the plain
      // mean of its corners, wherever on the face the hit lies.
      QVI_v3_add(sample->velocity, sample->velocity, smd->v[corners[k]].co);
    }
    QVI_v3_scale(sample->velocity, sample->velocity, n == 4 ? 0.25f : 0.333f);
  }
  sample->size = 0.0f;
  return 1;
}

// Chooses the place on the object the force comes from: nearest surface point, one vertex, foot of
// the perpendicular on a plane, or the origin. The points shape needs element_index to be set by
// the caller.
static int effector_object_sample(EffectorCache *eff, EffectorSample *sample,
                                  const EffectorQueryPoint *point, int want_velocity)
{
  Object *ob = eff->object;
  PartDeflect *pd = eff->field;
  if (pd->shape == PFIELD_SHAPE_SURFACE && eff->surface_modifier) {
    return effector_closest_surface_point(eff, sample, point, want_velocity);
  }
  if (pd->shape == PFIELD_SHAPE_POINTS) {
    DerivedMesh *dm = ob->derivedFinal;
    if (!dm) {
      return 0;
    }
    dm->vertCo(dm, *sample->element_index, sample->location);
    QVI_m4_transform_point(eff->obmat, sample->location);
    dm->vertNormal(dm, *sample->element_index, sample->direction);
    QVI_m4_transform_direction(eff->obmat, sample->direction);
    QVI_v3_normalize(sample->direction);
    sample->size = 0.0f;
    return 1;
  }
  effector_z_axis(eff->obmat, sample->direction);
  if (pd->shape == PFIELD_SHAPE_PLANE) {
    float rel[3];
    QVI_v3_sub(rel, point->location, eff->obmat[3]);
    const float along = QVI_v3_dot(rel, sample->direction);
    // Drops the point onto the plane through the origin. With the axis along Z and the origin at
    // zero, (3, 4, 5) gives along 5 and the location (3, 4, 0), so only the height of 5 counts as
    // distance.
    QVI_v3_madd(sample->location, point->location, sample->direction, -along);
  } else {
    QVI_v3_copy(sample->location, eff->obmat[3]);
  }
  if (want_velocity) {
    QVI_v3_sub(sample->velocity, eff->obmat[3], eff->prev_origin);
  }
  sample->size = 0.0f;
  return 1;
}

// Fills sample for the element that element_index points to; returns 0 when that element has no
// effect on the point. Falloff and force both read these values, so it has to run first for every
// element.
int QKE_effector_data(EffectorCache *eff, EffectorSample *sample, EffectorQueryPoint *point,
                      int want_velocity)
{
  PartDeflect *pd = eff->field;
  int found;
  if (eff->particle_system) {
    ParticleSystem *psys = eff->particle_system;
    const int p = *sample->element_index;
    if (psys == point->particle_system && p == point->index) {
      return 0;
    }
    ParticleKey state = {};
    const float cfra = eff->scene ? float(eff->scene->r.cfra) : 0.0f;
    // The state is asked for one frame back: at frame 10 it is the one of time 9.
    state.time = cfra - 1.0f;
    found = QKE_particle_state_get(eff->scene, eff->object, psys, p, &state, 0);
    if (!found) {
      return 0;
    }
    QVI_v3_copy(sample->location, state.co);
    // The direction is the velocity at its full length, so the wind of a particle grows with the
    // particle's speed.
    QVI_v3_copy(sample->direction, state.vel);
    if (want_velocity) {
      QVI_v3_copy(sample->velocity, state.vel);
    }
    sample->size = psys->particles[p].size;
  } else if (!effector_object_sample(eff, sample, point, want_velocity)) {
    return 0;
  }

  QVI_v3_sub(sample->to_point, point->location, sample->location);
  sample->distance = QVI_v3_length(sample->to_point);
  // Makes f_size the rest length of the spring. At distance 5 with size 2 the vector shrinks to
  // length 3; at distance 1 the factor is -1 and turns it round, so the spring pushes. The
  // distance itself stays unscaled, and a distance of 0 is left out to avoid dividing by it.
  if (pd->forcefield == PFIELD_HARMONIC && pd->f_size != 0.0f && sample->distance > 0.0f) {
    QVI_v3_scale(sample->to_point, sample->to_point,
                 (sample->distance - pd->f_size) / sample->distance);
  }
  if (eff->flag & EFFECTOR_USE_SURFACE_DATA) {
    QVI_v3_copy(sample->centre_to_point, sample->to_point);
    QVI_v3_copy(sample->centre_direction, sample->direction);
  } else {
    QVI_v3_sub(sample->centre_to_point, point->location, eff->obmat[3]);
    effector_z_axis(eff->obmat, sample->centre_direction);
  }
  return 1;
}

/* ------------------------------------------------------------------ */
/* Falloff */

static float effector_falloff_curve(float x, bool use_min, float min, bool use_max, float max,
                                    float power)
{
  if (use_max && x > max) {
    return 0.0f;
  }
  if (use_min && x < min) {
    return 1.0f;
  }
  const float m = use_min ? min : 0.0f;
  return float(std::pow(double(1.0f + x - m), double(-power)));
}

static float effector_falloff_distance(const PartDeflect *pd, float x)
{
  return effector_falloff_curve(x, pd->flag & PFIELD_USEMIN, pd->mindist, pd->flag & PFIELD_USEMAX,
                                pd->maxdist, pd->f_power);
}

static float effector_falloff_radial(const PartDeflect *pd, float x)
{
  return effector_falloff_curve(x, pd->flag & PFIELD_USEMINR, pd->minrad,
                                pd->flag & PFIELD_USEMAXR, pd->maxrad, pd->f_power_r);
}

// Combines the weights, the side of the field the point is on, and the falloff shape into one
// factor. It uses the sample as QKE_effector_data left it.
float QKE_effector_falloff(const EffectorCache *eff, const EffectorSample *sample,
                           const EffectorQueryPoint * /*point*/, const EffectorWeights *weights)
{
  const PartDeflect *pd = eff->field;
  // Entry 0 scales every type of field on top of the type's own weight: 0.5 and 0.5 give 0.25.
  const float w = weights ? weights->weight[pd->forcefield] * weights->weight[0] : 1.0f;
  // This is how far the point lies along the field's direction; its sign tells the side, which the
  // one-sided settings use to cut off the other half.
  const float c = QVI_v3_dot(sample->direction, sample->centre_to_point);
  if ((pd->zdir == PFIELD_Z_POS && c < 0.0f) || (pd->zdir == PFIELD_Z_NEG && c > 0.0f)) {
    return 0.0f;
  }
  switch (pd->falloff) {
    case PFIELD_FALL_SPHERE:
      return w * effector_falloff_distance(pd, sample->distance);
    case PFIELD_FALL_TUBE: {
      const float f = w * effector_falloff_distance(pd, std::fabs(c));
      if (f == 0.0f) {
        return 0.0f;
      }
      float radial[3];
      // Taking the part along the axis away leaves the distance from it: (3, 0, 4) with the axis
      // along Z and c = 4 leaves 3.
      QVI_v3_madd(radial, sample->to_point, sample->direction, -c);
      return f * effector_falloff_radial(pd, QVI_v3_length(radial));
    }
    case PFIELD_FALL_CONE: {
      const float f = w * effector_falloff_distance(pd, std::fabs(c));
      if (f == 0.0f) {
        return 0.0f;
      }
      const float len = QVI_v3_length(sample->to_point);
      // c and len can come from different vectors, and rounding adds its share, so the ratio may
      // leave -1 to 1. The ends are handled apart because acos would return NaN there.
      const float cosine = len > 0.0f ? c / len : 1.0f;
      const float angle = cosine <= -1.0f ? float(M_PI) :
                          cosine >= 1.0f  ? 0.0f :
                                            std::acos(cosine);
      // For a cone the radial limits are angles in degrees, not lengths: c = 1 with len = 2 is
      // compared as 60.
      return f * effector_falloff_radial(pd, angle * 180.0f / float(M_PI));
    }
    default:
      return w;
  }
}

/* ------------------------------------------------------------------ */
/* Visibility */

static void effector_ray_blocked(void * /*user*/, int /*index*/, const BVHRay * /*ray*/,
                                 BVHRayResult *hit)
{
  // Counts the first candidate as a block without testing the face more closely. The negative
  // distance leaves nothing nearer to look for, and an index other than -1 reports the hit.
  hit->dist = -1.0f;
  hit->index = 1;
}

// Returns the share of the force that gets past the colliders, 1 when the field doesn't test for
// them. A null colliders makes it fetch a list for this call, which is costly per point.
static float effector_visibility(ListBase *colliders, EffectorCache *eff,
                                 const EffectorSample *sample, const EffectorQueryPoint *point)
{
  if (!(eff->field->flag & PFIELD_VISIBILITY)) {
    return 1.0f;
  }
  ListBase *list = colliders ? colliders : QKE_collider_cache_get(eff->scene, nullptr, nullptr);
  if (!list) {
    return 1.0f;
  }
  float dir[3];
  // to_point runs from the field to the point, so it is reversed for a ray that starts at the
  // point.
  QVI_v3_negate(dir, sample->to_point);
  QVI_v3_normalize(dir);
  float visibility = 1.0f;
  for (ColliderCache *col = static_cast<ColliderCache *>(list->first); col; col = col->next) {
    // The field's own object would otherwise block the ray that ends on it.
    if (col->object == eff->object || !col->collision_modifier ||
        !col->collision_modifier->bvhtree) {
      continue;
    }
    BVHRayResult hit = {};
    hit.index = -1;
    hit.dist = sample->distance + 1.1920929e-7f;
    if (QVI_bvhtree_raycast(col->collision_modifier->bvhtree, point->location, dir, 0.0f, &hit,
                            effector_ray_blocked, nullptr) != -1) {
      const float absorb = col->object->pd ? col->object->pd->absorption : 0.0f;
      // Blockers multiply: two that absorb 0.5 each let 0.25 through. A collider without field
      // settings absorbs nothing.
      visibility *= std::clamp(1.0f - absorb, 0.0f, 1.0f);
      if (visibility <= 0.0f) {
        break;
      }
    }
  }
  // Only a list fetched here is freed; one passed in stays the caller's. The loop leaves by break
  // rather than return so that this is reached.
  if (!colliders) {
    QKE_collider_cache_free(&list);
  }
  return visibility;
}

/* ------------------------------------------------------------------ */
/* Forces */

static float effector_noise(RNG *rng, float noise_factor)
{
  const int r = (QVI_rng_int(rng) + 1) % 128;
  const float g = QVI_rng_float(rng) + 1.0f;
  const float sign = r > 64 ? 1.0f : -1.0f;
  // The last factor is 1/128 and brings r back below 1. A draw of 96 with g = 1.5 gives 64 / 128,
  // so +0.5 times the noise factor; draws up to 64 come out negative.
  return sign * (float(r) / g) * noise_factor * 0.0078125f;
}

// Works out the force F of one element and adds it to force, to the point's angular velocity, or
// to both. Noise is drawn anew on each call, so the order of elements affects the result.
static void effector_apply_physical(EffectorCache *eff, const EffectorSample *s,
                                    EffectorQueryPoint *point, float force[3])
{
  PartDeflect *pd = eff->field;
  const int type = pd->forcefield;
  float strength = pd->f_strength;
  float damp = pd->f_damp;
  if (type == PFIELD_BOID) {
    return;
  }
  if (pd->f_noise > 0.0f && pd->rng) {
    /* The soft-body passes apply one list from several threads; the field's one
     * generator is advanced by one of them at a time. */
    static std::mutex noise_mutex;
    std::lock_guard<std::mutex> lock(noise_mutex);
    strength += effector_noise(pd->rng, pd->f_noise);
    if (type == PFIELD_HARMONIC || type == PFIELD_DRAG) {
      damp += effector_noise(pd->rng, pd->f_noise);
    }
  }
  const float f = s->falloff;
  const float v2s = point->second_factor;
  const float *V = point->velocity;
  float F[3] = {0.0f, 0.0f, 0.0f};
  switch (type) {
    case PFIELD_FORCE:
      QVI_v3_normalize_to(F, s->to_point);
      QVI_v3_scale(F, F, strength * f);
      break;
    case PFIELD_WIND:
      QVI_v3_scale(F, s->direction, strength * f);
      break;
    case PFIELD_VORTEX:
      if (pd->shape == PFIELD_SHAPE_POINT) {
        QVI_v3_cross(F, s->direction, s->to_point);
        QVI_v3_normalize(F);
        QVI_v3_scale(F, F, strength * f * s->distance);
      } else {
        float T[3];
        QVI_v3_cross(T, s->centre_direction, s->centre_to_point);
        QVI_v3_scale(T, T, strength * f);
        // Crossing the axis with the swirl T gives a pull towards the axis. It carries strength
        // twice, so a negative strength reverses the swirl but not the pull.
        QVI_v3_cross(F, s->centre_direction, T);
        QVI_v3_scale(F, F, strength * f);
        QVI_v3_add(F, F, T);
        // Subtracting the present velocity makes the force steer the point towards the swirl
        // instead of speeding it up without end.
        QVI_v3_madd(F, F, V, -v2s);
      }
      break;
    case PFIELD_MAGNET: {
      float M[3];
      if (pd->shape == PFIELD_SHAPE_POINT) {
        QVI_v3_cross(M, s->direction, s->to_point);
      } else {
        QVI_v3_copy(M, s->direction);
      }
      QVI_v3_normalize(M);
      QVI_v3_scale(M, M, strength * f);
      // The force is at right angles to the velocity, so it bends the path, and a point at rest
      // feels none.
      QVI_v3_cross(F, V, M);
      QVI_v3_scale(F, F, v2s);
      break;
    }
    case PFIELD_HARMONIC:
      QVI_v3_scale(F, s->to_point, -strength * f);
      // This is the damping of a spring with unit mass, where damp = 1 is critical. The absolute
      // value keeps the root real when the strength is negative.
      QVI_v3_madd(F, F, V, -2.0f * damp * std::sqrt(std::fabs(strength)) * v2s);
      break;
    case PFIELD_CHARGE:
      QVI_v3_scale(F, s->to_point, strength * f * point->charge);
      break;
    case PFIELD_LENNARDJ: {
      if (s->distance <= 0.0f) {
        break;
      }
      const double r = std::pow(double((s->size + point->size) / s->distance), 6.0);
      // Zero where the distance equals the two sizes together, a push when nearer and a weak pull
      // when farther. With sizes adding to 1, distance 2 gives about -0.008, while 0.5 gives 8064,
      // cut to 2 so that close pairs don't fly apart.
      const float c = std::min(float(-r * (1.0 - r) / s->distance), 2.0f);
      QVI_v3_scale(F, s->to_point, strength * c);
      break;
    }
    case PFIELD_TURBULENCE: {
      float q[3];
      if (pd->flag & PFIELD_GLOBAL_CO) {
        QVI_v3_copy(q, point->location);
      } else {
        QVI_v3_add(q, s->centre_to_point, s->centre_direction);
      }
      const float size = pd->f_size;
      // Maps a noise value of 0 to 1 onto -1 to 1. The three components read the same noise with
      // the coordinates rotated, which makes them differ.
      F[0] = 2.0f * QVI_turbulence_generic(size, q[0], q[1], q[2], 2, 0, 2) - 1.0f;
      F[1] = 2.0f * QVI_turbulence_generic(size, q[1], q[2], q[0], 2, 0, 2) - 1.0f;
      F[2] = 2.0f * QVI_turbulence_generic(size, q[2], q[0], q[1], 2, 0, 2) - 1.0f;
      QVI_v3_scale(F, F, strength * f);
      break;
    }
    case PFIELD_DRAG: {
      const float c = QVI_v3_length(V) * v2s;
      QVI_v3_normalize_to(F, V);
      // Linear and quadratic drag together: speed 3 with strength 0.5 and damp 1 gives 3 * (1.5 +
      // 1) = 7.5 against the motion at full falloff.
      QVI_v3_scale(F, F, -f * c * (c * std::min(strength, 2.0f) + std::min(damp, 2.0f)));
      break;
    }
    default:
      QVI_v3_copy(F, s->to_point);
      break;
  }

  if (pd->flag & PFIELD_DO_LOCATION) {
    QVI_v3_madd(force, force, F, 1.0f / v2s);
    // Flow is a drag along with the field. Harmonic and drag fields are left out because they
    // already have damping of their own.
    if (type != PFIELD_HARMONIC && type != PFIELD_DRAG && pd->f_flow != 0.0f) {
      QVI_v3_madd(force, force, V, -pd->f_flow * f);
    }
  }
  if ((pd->flag & PFIELD_DO_ROTATION) && point->angular_velocity && point->rotation) {
    float x_axis[3] = {1.0f, 0.0f, 0.0f}, dave[3];
    QVI_quat_rotate_v3(point->rotation, x_axis);
    // The force is treated as pulling on the tip of the point's own X axis, so it turns that axis
    // towards F and does nothing once they line up.
    QVI_v3_cross(dave, x_axis, F);
    if (pd->f_flow != 0.0f) {
      QVI_v3_madd(dave, dave, point->angular_velocity, -pd->f_flow * f);
    }
    QVI_v3_add(point->angular_velocity, point->angular_velocity, dave);
  }
}

// Turns the texture around the point into a force, from its colour, the slope of its intensity, or
// the curl of its colour channels. It does nothing without a texture or a registered sampling
// hook.
static void effector_apply_texture(EffectorCache *eff, const EffectorSample *s,
                                   const EffectorQueryPoint *point, float force[3])
{
  PartDeflect *pd = eff->field;
  if (!pd->tex || !QKE_texture_hooks.texture_sample_plain) {
    return;
  }
  float strength = pd->f_strength * s->falloff;
  float q[3];
  QVI_v3_copy(q, point->location);
  if (pd->flag & PFIELD_TEX_2D) {
    QVI_v3_madd(q, q, s->direction, -QVI_v3_dot(q, s->direction));
  }
  if (pd->flag & PFIELD_GLOBAL_CO) {
    QVI_m4_transform_direction(eff->obmat, q);
  }
  QKE_TexSample t[4] = {};
  const int rgb = QKE_texture_hooks.texture_sample_plain(pd->tex, q, &t[0]) & QKE_TEX_SAMPLE_RGB;
  float F[3];
  if (rgb && pd->tex_mode == PFIELD_TEX_RGB) {
    // Middle grey is neutral: a channel of 0.8 gives -0.3 times the strength, one of 0.2 gives
    // +0.3.
    F[0] = (0.5f - t[0].tr) * strength;
    F[1] = (0.5f - t[0].tg) * strength;
    F[2] = (0.5f - t[0].tb) * strength;
  } else {
    const float eps = pd->tex_nabla;
    // Dividing once here turns the differences below into slopes. t[0] is the sample at q, and
    // t[1] to t[3] are the ones shifted by eps along X, Y and Z.
    strength /= eps;
    for (int k = 0; k < 3; k++) {
      float qk[3];
      QVI_v3_copy(qk, q);
      qk[k] += eps;
      QKE_texture_hooks.texture_sample_plain(pd->tex, qk, &t[k + 1]);
    }
    // A texture without colour has only its intensity to go by, so it uses the slope whatever the
    // mode. The force points towards lower intensity.
    if (pd->tex_mode == PFIELD_TEX_GRAD || !rgb) {
      F[0] = (t[0].tin - t[1].tin) * strength;
      F[1] = (t[0].tin - t[2].tin) * strength;
      F[2] = (t[0].tin - t[3].tin) * strength;
    } else {
      F[0] = ((t[2].tb - t[0].tb) - (t[3].tg - t[0].tg)) * strength;
      F[1] = ((t[3].tr - t[0].tr) - (t[1].tb - t[0].tb)) * strength;
      F[2] = ((t[1].tg - t[0].tg) - (t[2].tr - t[0].tr)) * strength;
    }
  }
  if (pd->flag & PFIELD_TEX_2D) {
    // The 2D setting must hold for the result too, so the part of the force along the field's
    // direction is removed.
    QVI_v3_madd(F, F, s->direction, -QVI_v3_dot(F, s->direction));
  }
  QVI_v3_add(force, force, F);
}

/* The elements [first, last] of the entry that act on point; false when none. */
static bool effector_point_range(const EffectorCache *eff, const EffectorQueryPoint *point,
                                 EffectorSample *sample, int *first, int *last)
{
  const PartDeflect *pd = eff->field;
  *first = *last = 0;
  if (pd->shape == PFIELD_SHAPE_POINTS && !eff->particle_system) {
    DerivedMesh *dm = eff->object->derivedFinal;
    const int n = dm ? dm->numVerts : 1;
    *last = n - 1;
    // A spring ties a point to one vertex rather than to all of them: point 7 on a mesh of 5
    // vertices takes vertex 2.
    if (pd->forcefield == PFIELD_HARMONIC && n > 0 && point->index >= 0) {
      *first = *last = point->index % n;
    }
    return n > 0;
  }
  if (eff->particle_system) {
    const int totpart = eff->particle_system->totpart;
    *last = totpart - 1;
    if (pd->forcefield == PFIELD_CHARGE) {
      sample->charge = pd->f_strength;
    }
    // Without multiple springs a point is tied to one particle by its index, and a point without
    // an index can't be tied. With the setting, all particles pull on it.
    if (pd->forcefield == PFIELD_HARMONIC && !(pd->flag & PFIELD_MULTIPLE_SPRINGS)) {
      if (point->index < 0 || totpart <= 0) {
        return false;
      }
      *first = *last = point->index % totpart;
    }
    return totpart > 0;
  }
  return true;
}

// Adds to force and impulse without clearing them, so the caller sets their starting values. The
// point's angular velocity may change as well.
void QKE_effectors_apply(ListBase *effectors, ListBase *colliders, EffectorWeights *weights,
                         EffectorQueryPoint *point, float force[3], float impulse[3])
{
  if (!effectors) {
    return;
  }
  for (EffectorCache *eff = static_cast<EffectorCache *>(effectors->first); eff;
       eff = eff->next) {
    EffectorSample sample = {};
    int p, last;
    // The sampling functions read the element through this pointer, so advancing p in the loop is
    // enough to move them on.
    sample.element_index = &p;
    if (!effector_point_range(eff, point, &sample, &p, &last)) {
      continue;
    }
    for (; p <= last; p++) {
      if (!QKE_effector_data(eff, &sample, point, 0)) {
        continue;
      }
      sample.falloff = QKE_effector_falloff(eff, &sample, point, weights);
      // The ray tests run only for elements that still have an effect, as they are the expensive
      // part.
      if (sample.falloff > 0.0f) {
        sample.falloff *= effector_visibility(colliders, eff, &sample, point);
      }
      if (sample.falloff <= 0.0f) {
        continue;
      }
      if (eff->field->forcefield == PFIELD_TEXTURE) {
        effector_apply_texture(eff, &sample, point, force);
        continue;
      }
      float before[3];
      QVI_v3_copy(before, force);
      effector_apply_physical(eff, &sample, point, force);
      if ((point->flag & EFFECTOR_POINT_REPORT_IMPULSE) && impulse) {
        // The difference from before is what this element added; subtracting it gathers the equal
        // and opposite push on the field's side.
        impulse[0] -= force[0] - before[0];
        impulse[1] -= force[1] - before[1];
        impulse[2] -= force[2] - before[2];
      }
    }
  }
}

// Runs the fields' own surface search on a temporary entry. The velocity is zero, so the probe is
// co itself. r_vel may be null to skip the velocity, and on a return of 0 the outputs are
// untouched.
int QKE_effector_surface_closest(SurfaceModifierData *smd, const float co[3], float r_co[3],
                                 float r_nor[3], float r_vel[3])
{
  if (!smd || !smd->bvhtree) {
    return 0;
  }
  EffectorCache eff = {};
  eff.surface_modifier = smd;
  EffectorSample sample = {};
  float location[3], velocity[3] = {0, 0, 0};
  QVI_v3_copy(location, co);
  EffectorQueryPoint point = {};
  point.location = location;
  point.velocity = velocity;
  if (!effector_closest_surface_point(&eff, &sample, &point, r_vel != nullptr)) {
    return 0;
  }
  QVI_v3_copy(r_co, sample.location);
  QVI_v3_copy(r_nor, sample.direction);
  if (r_vel) {
    QVI_v3_copy(r_vel, sample.velocity);
  }
  return 1;
}
