/* Force fields acting on simulated points: the per-step list of the fields that may act on a
 * simulation, the sample of one field element as a point sees it, the falloff, and the forces
 * added to a point's accumulators.
 *
 * A list is built on the main thread for one step and freed after it. Building evaluates each
 * field object's transform at the frame and one frame earlier and keeps both, so applying a list
 * never writes objects: several threads may apply one list at once as long as no noise is drawn
 * (f_noise 0) and no field reads particle states. */
#pragma once

struct EffectorWeights;
struct ListBase;
struct Object;
struct ParticleSimContext;
struct ParticleData;
struct ParticleKey;
struct ParticleSystem;
struct PartDeflect;
struct Scene;
struct SurfaceModifierData;

/* PartDeflect.forcefield */
#define PFIELD_FORCE 1
#define PFIELD_VORTEX 2
#define PFIELD_MAGNET 3
#define PFIELD_WIND 4
#define PFIELD_GUIDE 5
#define PFIELD_TEXTURE 6
#define PFIELD_HARMONIC 7
#define PFIELD_CHARGE 8
#define PFIELD_LENNARDJ 9
#define PFIELD_BOID 10
#define PFIELD_TURBULENCE 11
#define PFIELD_DRAG 12

/* PartDeflect.flag */
#define PFIELD_USEMAX 0x1
#define PFIELD_GLOBAL_CO 0x40
#define PFIELD_TEX_2D 0x80
#define PFIELD_MULTIPLE_SPRINGS 0x80
#define PFIELD_USEMIN 0x100
#define PFIELD_USEMAXR 0x200
#define PFIELD_USEMINR 0x400
#define PFIELD_VISIBILITY 0x2000
#define PFIELD_DO_LOCATION 0x4000
#define PFIELD_DO_ROTATION 0x8000

/* PartDeflect.falloff, shape, tex_mode, zdir */
#define PFIELD_FALL_SPHERE 0
#define PFIELD_FALL_TUBE 1
#define PFIELD_FALL_CONE 2
#define PFIELD_SHAPE_POINT 0
#define PFIELD_SHAPE_PLANE 1
#define PFIELD_SHAPE_SURFACE 2
#define PFIELD_SHAPE_POINTS 3
#define PFIELD_TEX_RGB 0
#define PFIELD_TEX_GRAD 1
#define PFIELD_TEX_CURL 2
#define PFIELD_Z_BOTH 0
#define PFIELD_Z_POS 1
#define PFIELD_Z_NEG 2

/* EffectorCache.flag */
#define EFFECTOR_USE_SURFACE_DATA 4

struct EffectorCache {
  EffectorCache *next, *prev;
  Scene *scene;
  Object *object;
  ParticleSystem *particle_system;
  SurfaceModifierData *surface_modifier;
  PartDeflect *field;
  void *guide_record; /* owned by the guide code, freed with the list */
  float guide_location[4], guide_direction[3], guide_path_radius;
  float frame;
  int flag;
  /* The object's world matrix at the list's frame and its origin one frame earlier, taken when
   * the list was built. */
  float obmat[4][4];
  float prev_origin[3];
};

/* EffectorQueryPoint.flag */
#define EFFECTOR_POINT_REPORT_IMPULSE 1

struct EffectorQueryPoint {
  float *location, *velocity;
  float *angular_velocity, *rotation; /* both null without dynamic rotation */
  float frame_factor, second_factor;
  float size, charge;
  unsigned int flag;
  int index;
  ParticleSystem *particle_system;
};

struct EffectorSample {
  float location[3], direction[3], velocity[3];
  float to_point[3];
  float distance, falloff, size, charge;
  float centre_direction[3], centre_to_point[3];
  int *element_index;
};

/* The fields that may act on the source (object, particle system) filtered by weights; null
 * when none. Free with QKE_effectors_end. */
ListBase *QKE_effectors_begin(Scene *scene, Object *source, ParticleSystem *source_psys,
                              EffectorWeights *weights);
void QKE_effectors_end(ListBase **effectors);

void QKE_effector_point_from_particle(const ParticleSimContext *sim, ParticleData *pa,
                                      ParticleKey *key, EffectorQueryPoint *point);
void QKE_effector_point_from_location(Scene *scene, float location[3], float velocity[3],
                                      int index, EffectorQueryPoint *point);
void QKE_effector_point_from_softbody(Scene *scene, float location[3], float velocity[3],
                                      int index, EffectorQueryPoint *point);

/* The point of the surface modifier's mesh closest to co, with its normal and (when r_vel is
 * given) the surface velocity there; 0 without a surface tree or a point. */
int QKE_effector_surface_closest(SurfaceModifierData *smd, const float co[3], float r_co[3],
                                 float r_nor[3], float r_vel[3]);
/* 1 with sample filled, 0 when the element gives none. */
int QKE_effector_data(EffectorCache *eff, EffectorSample *sample, EffectorQueryPoint *point,
                      int want_velocity);
float QKE_effector_falloff(const EffectorCache *eff, const EffectorSample *sample,
                           const EffectorQueryPoint *point, const EffectorWeights *weights);
/* Adds every listed field's force to force (and, for points that report it, the impulse). */
void QKE_effectors_apply(ListBase *effectors, ListBase *colliders, EffectorWeights *weights,
                         EffectorQueryPoint *point, float force[3], float impulse[3]);
