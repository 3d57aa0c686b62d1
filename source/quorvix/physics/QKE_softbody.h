/* Soft bodies: an object's vertices as a mass-spring system pulled towards the animated shape,
 * stepped frame by frame through the point cache. The SoftBody settings that own the runtime
 * records below are in physics_types.h.
 *
 * Main thread only, except that the force passes of a step run on worker threads of their own. */
#pragma once

struct Object;
struct Scene;
struct SoftBody;

struct BodyPoint {
  float target_start[3], target_end[3], target[3]; /* goal positions */
  float pos[3], vec[3];                            /* position and velocity */
  float force[3];
  float goal;
  float prev_pos[3], prev_vec[3], prev_dx[3], prev_dv[3];
  int spring_count;
  int *springs; /* indices into the soft body's springs touching this point */
  float choke, face_choke;
  float ball;
  short flags; /* 0x1 inside a collider in the current force pass */
  float mass;
  float spring_weight;
};

struct BodySpring {
  int v1, v2;
  float len;
  float choke;
  float ext_force[3];
  int springtype; /* 1 edge, 2 bending or lattice diagonal, 3 quad diagonal */
  short flag;     /* 0x1 intersects a collider */
};

/* Object.softflag */
#define OB_SB_GOAL 0x0002
#define OB_SB_EDGES 0x0004
#define OB_SB_QUADS 0x0008
#define OB_SB_SELF 0x0200
#define OB_SB_FACECOLL 0x0400
#define OB_SB_EDGECOLL 0x0800
#define OB_SB_COLLFINAL 0x1000
#define OB_SB_AERO_ANGLE 0x4000

/* SoftBody.solverflags */
#define SBSO_MONITOR 0x1
#define SBSO_AUTOSTEP 0x2
#define SBSO_ESTIMATEIPO 0x4

/* New settings (tag "softbody") with their defaults, one point cache and effector weights; the
 * frame range comes from scene, which may be null (then 1..250). Null on no memory. */
SoftBody *QKE_softbody_new(Scene *scene);
/* Frees the simulation, the caches, the weights and the record. Null is ignored. */
void QKE_softbody_free(SoftBody *sb);
/* Frees points, springs, scratch and legacy keys; the settings stay. Null is ignored. */
void QKE_softbody_free_simulation(SoftBody *sb);
/* The "Softbody" modifier's step: simulates or reads the frame and writes the points back into
 * coords (object space, count vertices). Coordinates are left as given when the body cannot
 * be evaluated at frame (cache marked invalid). */
void QKE_softbody_object_step(Scene *scene, Object *ob, float frame, float (*coords)[3],
                              int count);
