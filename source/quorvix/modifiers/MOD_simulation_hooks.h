/* What the simulation-host modifier types ("ParticleSystem", "Collision", "Surface",
 * "Softbody") hand to the physics kernel, which sits above this module and
 * fills the table at start-up. Main thread only. */
#pragma once

struct BVHTree;
struct MFace;
struct MVert;
struct Object;
struct ParticleSystem;
struct Scene;

struct MOD_SimulationHooks {
  /* Particle systems: the enabled check and bringing a system to the scene frame. */
  int (*particlesystem_enabled)(Object *ob, ParticleSystem *psys);
  void (*particlesystem_update)(Scene *scene, Object *ob, ParticleSystem *psys);
  /* Collision objects: the face tree of a collider and its refit (moving: swept from positions
   * to positions_moving); whether point caches are switched off for continuous physics. */
  BVHTree *(*collision_bvh_build)(const MFace *faces, int face_count, const MVert *verts,
                                  int vert_count, float epsilon);
  void (*collision_bvh_update)(BVHTree *tree, const MFace *faces, int face_count,
                               const MVert *positions, const MVert *positions_moving,
                               int vert_count, int moving);
  int (*ptcache_continue_physics)(void);
  /* Soft bodies step at the scene's frame. */
  void (*softbody_object_step)(Scene *scene, Object *ob, float frame, float (*positions)[3],
                               int count);
};
extern MOD_SimulationHooks MOD_simulation_hooks;
