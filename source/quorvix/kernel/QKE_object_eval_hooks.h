/* Calls that object transform evaluation and the per-object update make into subsystems built
 * separately: the animation kernel (drivers, poses, constraints, curve paths), the geometry
 * kernel (vertex positions of parents, display lists, derived meshes) and the physics kernel
 * (particle systems, point caches).
 *
 * Each subsystem fills its slots once at start-up. While a slot is empty its part gives nothing:
 * no driver is evaluated, no constraint changes obmat, a bone or curve-path parent contributes
 * the identity, a parent vertex is not found (the origin), no data is rebuilt. Main thread
 * only.
 *
 * Slots that other kernel modules already offer are used from there rather than repeated here:
 * QKE_scene_hooks.animsys_eval_animdata (drivers), QKE_object_hooks.pose_rebuild_channels,
 * QKE_object_hooks.particlesystem_destroy, QKE_object_hooks.derivedmesh_release,
 * QKE_dag_hooks.pose_flag and QKE_dag_hooks.particle_system_enabled. */
#pragma once

struct DerivedMesh;
struct EditMesh;
struct Group;
struct ID;
struct ListBase;
struct Object;
struct ParticleSystem;
struct Scene;
struct bConstraintOb;
struct bPose;

/* A point of a parent's geometry: its index as the visit defines it and its coordinates. */
typedef void (*QKE_ParentPointFn)(void *user, int index, const float co[3]);
/* A point cache: its flag (1 baked, 2 outdated, 4 simulation valid, 0x80 quick cache), step. */
typedef void (*QKE_PointCacheFn)(void *user, int flag, int step);

/* What a curve-path parent reads of the curve data of a curve object. */
struct QKE_CurvePathInfo {
  int flag;      /* the curve's flag: 0x8 use_path, 0x10 follow, 0x100 offset, 0x1000 radius */
  float ctime;   /* the curve's animated evaluation time */
  float pathlen; /* the frames the path takes */
  int has_path;  /* a path cache exists */
  int path_has_points; /* and its point array is not empty */
  float path_totdist;  /* the path's total length */
};

/* What the per-object update reads of a particle system and its settings. */
struct QKE_ParticleSystemInfo {
  int flag;    /* the system's flag; 0x100 to be deleted */
  int draw_as; /* settings: 10 render as */
  int ren_as;  /* settings: 7 object, 8 group */
  int pad;
  Object *dup_ob; /* settings */
  Group *dup_group;
};

struct QKE_ObjectEvalHooks {
  /* Animation kernel: samples ob's curve path at t (0..1): loc[4] (xyz and tilt), dir, the
   * rotation (quat may be null), radius and weight (each may be null). 1 when ob has a path. */
  int (*curve_path_point_at)(Object *curve_ob, float t, float loc[4], float dir[3], float quat[4],
                             float *radius, float *weight);
  /* Animation kernel, poses: the pose_mat of the channel named name and its bone's length; 1,
   * or 0 when the pose has no such channel. */
  int (*pose_channel_matrix)(bPose *pose, const char *name, float pose_mat[4][4],
                             float *bone_length);
  void (*pose_channels_hash_make)(bPose *pose);
  /* Solves an armature object's pose at the scene frame; copies solved channel matrices. */
  void (*pose_solve)(Scene *scene, Object *ob);
  void (*pose_copy_result)(bPose *target, bPose *source);
  /* Animation kernel, constraints: an evaluation record taking ob's obmat (owner kind 1, no
   * channel); solving a list on it at ctime; writing the result to obmat and freeing it. */
  bConstraintOb *(*constraint_eval_record_make)(Scene *scene, Object *ob, void *pchan,
                                                short owner_kind);
  void (*constraints_solve)(ListBase *constraints, bConstraintOb *cob, float ctime);
  void (*constraint_eval_record_clear)(bConstraintOb *cob);

  /* Geometry kernel, curves: fills info for a curve object's curve data; 0 when it has none.
   * Rebuilding a curve, surface or text object's display lists (and its path with use_path). */
  int (*curve_path_info)(Object *curve_ob, QKE_CurvePathInfo *info);
  void (*curve_build_displists)(Scene *scene, Object *ob, int for_render);
  /* Geometry kernel, parent vertices (coordinates in the parent's local space):
   * - mesh_edit_vertices: when ob's mesh has edit data, fn(key index, co) for each edit vertex
   *   in order, then 1; 0 without edit data.
   * - derived_mesh_vertices: fn(source-vertex index, co) for each vertex of dm (its own index
   *   when dm has no source-index layer).
   * - curve_points: the curves of the edit list in edit mode, else of `nurb`, in order: for a
   *   Bezier curve fn(running number, middle point vec[1]) per Bezier point, for any other
   *   pntsu x pntsv points fn(running number, first three coordinates); 0 without curve data.
   * - lattice_points: the pntsu x pntsv x pntsw points of the lattice (its edit lattice in edit
   *   mode), fn(index, co); 0 without lattice data.
   * - displist_deformed_verts: the coordinates of ob's deformed-vertex display list (type 7)
   *   and their count in *count, or null when ob has none. */
  int (*mesh_edit_vertices)(Object *ob, QKE_ParentPointFn fn, void *user);
  void (*derived_mesh_vertices)(DerivedMesh *dm, QKE_ParentPointFn fn, void *user);
  int (*curve_points)(Object *ob, QKE_ParentPointFn fn, void *user);
  int (*lattice_points)(Object *ob, QKE_ParentPointFn fn, void *user);
  const float *(*displist_deformed_verts)(Object *ob, int *count);
  /* Geometry kernel, object data: the mesh's edit mesh or null; evaluating the modifier stack
   * into derivedDeform and derivedFinal (edit may be null); a render derived mesh the caller
   * releases; the metaball display list; the lattice's deform modifiers. */
  EditMesh *(*mesh_edit_data)(ID *mesh);
  void (*mesh_make_derived)(Scene *scene, Object *ob, EditMesh *edit, int mask);
  DerivedMesh *(*mesh_render_derived)(Scene *scene, Object *ob, int mask);
  void (*mball_build_displist)(Scene *scene, Object *ob);
  void (*lattice_eval_modifiers)(Scene *scene, Object *ob);

  /* Physics kernel, particle systems: fills info (system flag and settings); 0 when the system
   * has no settings. Advancing a system to the scene frame. Clearing bits in the flag of the
   * system's particle-system modifier. */
  int (*particle_system_info)(ParticleSystem *psys, QKE_ParticleSystemInfo *info);
  void (*particle_system_update)(Scene *scene, Object *ob, ParticleSystem *psys);
  void (*particle_system_modifier_clear_flag)(Object *ob, ParticleSystem *psys, int bits);
  /* Physics kernel: fn for every point cache of ob (duplicates followed max_dupli_depth
   * levels); the identifier list it collects is freed before returning. */
  void (*ptcache_foreach)(Object *ob, Scene *scene, int max_dupli_depth, QKE_PointCacheFn fn,
                          void *user);
};

extern QKE_ObjectEvalHooks QKE_object_eval_hooks;
