/* What the simulation-host modifier types ("ParticleSystem", "Collision", "Surface",
 * "Softbody", "Cloth", "Smoke") hand to the physics kernel, which sits above this module and
 * fills the table at start-up. Main thread only. */
#pragma once

struct BVHTree;
struct ClothModifierData;
struct DerivedMesh;
struct ListBase;
struct PointCache;
struct SmokeModifierData;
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
  /* Point caches: copies of a list (the copy's first returned). */
  PointCache *(*ptcache_duplicate_list)(ListBase *new_list, const ListBase *old_list);
  /* Cloth: the settings' defaults; the step of the modifier at its position in the stack (a new
   * mesh, or null to keep dm); freeing the run-time cloth. */
  void (*cloth_settings_defaults)(ClothModifierData *clmd);
  DerivedMesh *(*cloth_modifier_step)(ClothModifierData *clmd, Scene *scene, Object *ob,
                                      DerivedMesh *dm, int use_render, int final_evaluation);
  void (*cloth_free)(ClothModifierData *clmd);
  /* Smoke: copying the settings of a modifier, releasing them, and the step of a frame. */
  void (*smoke_copy_settings)(SmokeModifierData *source, SmokeModifierData *target);
  void (*smoke_release)(SmokeModifierData *smd);
  void (*smoke_step_frame)(SmokeModifierData *smd, Scene *scene, Object *ob, DerivedMesh *dm);
};
extern MOD_SimulationHooks MOD_simulation_hooks;
