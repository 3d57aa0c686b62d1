/* Calls that the object, lamp and camera modules make into subsystems built separately: the
 * geometry kernel (object data, modifiers, vertex groups, shape keys), the animation kernel
 * (poses, constraints, drivers, paths), the physics kernel, the game logic, textures, curve
 * mappings, previews, groups, the GPU layer and sculpting.
 *
 * Each subsystem fills its slots once at start-up. While a slot is empty its part of an operation
 * is skipped, and where a copy would need it, the copy gets none rather than sharing the
 * source's record. Main thread only. Animation-data release and dupli
 * lists come from QKE_scene_hooks (QKE_scene.h). */
#pragma once

struct BoundBox;
struct CurveMapping;
struct DerivedMesh;
struct Group;
struct ID;
struct KeyBlock;
struct ListBase;
struct MTex;
struct ModifierData;
struct Object;
struct PartDeflect;
struct ParticleSystem;
struct Path;
struct PreviewImage;
struct Scene;
struct SculptSession;
struct SoftBody;
struct bAnimVizSettings;
struct bController;
struct bMotionPath;
struct bPose;

/* Called for each object pointer a modifier holds, with its address. */
typedef void (*QKE_ObjectLinkFn)(void *user_data, Object *owner, Object **pointer);
/* Called with a point (three floats). */
typedef void (*QKE_PointFn)(void *user_data, const float co[3]);

struct QKE_ObjectHooks {
  /* Geometry kernel: new object data with one user, named name (made unique); null on
   * failure. curve_type: 2 curve, 3 surface, 4 text. */
  ID *(*mesh_create)(const char *name);
  ID *(*curve_create)(const char *name, int curve_type);
  ID *(*mball_create)(const char *name);
  ID *(*lattice_create)(const char *name);
  /* Geometry kernel: the data's materials, shape key and font lose their users; run when the
   * last object using the data goes away. */
  void (*mesh_unlink_data)(ID *mesh);
  void (*curve_unlink_data)(ID *curve);
  void (*mball_unlink_data)(ID *mball);
  /* Geometry kernel: the object's bb, else its mesh's (computed when missing); may be null. */
  BoundBox *(*mesh_bound_box)(Object *ob);
  /* Geometry kernel: the curve's own bb, or null; and its computation from the display lists. */
  BoundBox *(*curve_bound_box)(ID *curve);
  void (*curve_texture_space_update)(ID *curve);
  /* Geometry kernel: the curve's bevobj, taperobj and textoncurve equal to ob become null;
   * returns how many did. */
  int (*curve_clear_object_refs)(ID *curve, Object *ob);
  /* Geometry kernel: for a mesh, curve or metaball, fills each given out-parameter with the
   * address of its texflag, loc, size and rot; 1, or 0 for other data. */
  int (*obdata_texture_space)(ID *data, short **texflag, float **loc, float **size, float **rot);
  /* Geometry kernel: appends a shape-key block named name to the key of the object's mesh,
   * lattice or curve (creating the key), filled from the data or, with from_mix, from the
   * current shape-key mix; the block or null. */
  KeyBlock *(*shape_key_add_to_mesh)(Scene *scene, Object *ob, const char *name, int from_mix);
  KeyBlock *(*shape_key_add_to_lattice)(Scene *scene, Object *ob, const char *name, int from_mix);
  KeyBlock *(*shape_key_add_to_curve)(Scene *scene, Object *ob, const char *name, int from_mix);
  /* Geometry kernel: the basis object of a metaball object's family in scene. */
  Object *(*mball_basis_of_family)(Scene *scene, Object *ob);
  /* Geometry kernel: frees every display list of list; the list ends empty. */
  void (*displist_free_list)(ListBase *list);
  /* Geometry kernel: marks a derived mesh to free itself entirely and releases it. */
  void (*derivedmesh_release)(DerivedMesh *dm);

  /* Geometry kernel, modifiers: a new one of a type with its defaults (null for an unknown
   * type); copying mode flags and settings; freeing one. */
  ModifierData *(*modifier_create)(int type);
  void (*modifier_copy_settings)(const ModifierData *source, ModifierData *target);
  void (*modifier_destroy)(ModifierData *md);
  /* Calls fn for every object pointer held by the modifiers of ob. */
  void (*modifiers_foreach_object_link)(Object *ob, QKE_ObjectLinkFn fn, void *user_data);
  /* The address of the system pointer of a particle-system modifier (type 19), else null. */
  ParticleSystem **(*particle_modifier_system)(ModifierData *md);
  /* Vertex groups: target receives duplicates of source's. */
  void (*vgroup_list_copy)(ListBase *target, const ListBase *source);

  /* Animation kernel: a new armature with one user; default motion-path settings. */
  ID *(*armature_create)(const char *name);
  void (*animviz_settings_init)(bAnimVizSettings *avs);
  /* Animation kernel: frees a curve-path cache with its point array. */
  void (*path_free)(Path *path);
  /* Animation kernel, poses: *target (null on entry) receives a copy of source, with the
   * channel constraints when copy_constraints is set; freeing; clearing every channel's
   * transform; making the channels match an armature's bones. */
  void (*pose_copy)(bPose **target, const bPose *source, int copy_constraints);
  void (*pose_destroy)(bPose *pose);
  void (*pose_rest)(bPose *pose);
  void (*pose_rebuild_channels)(Object *ob, ID *armature);
  /* In every channel: clears the location, rotation and scale marks (flag bits 1, 2, 4) and
   * points the channel-constraint targets that are from at to. */
  void (*pose_channels_take_over)(bPose *pose, Object *from, Object *to);
  /* In every channel: constraint targets equal to ob are cleared with their sub-target, and a
   * custom shape equal to ob becomes null. Returns 1 when a constraint target was cleared. */
  int (*pose_clear_object_refs)(bPose *pose, Object *ob);
  /* Makes extern the custom shapes of the channels whose bone layer has no bit in common with
   * the armature's protected layers (a new proxy's pose). */
  void (*pose_unprotected_custom_shapes_make_extern)(Object *ob);
  /* Calls fn with the pose-space head and tail of every channel. */
  void (*pose_foreach_channel_end)(bPose *pose, QKE_PointFn fn, void *user_data);
  /* Animation kernel: frees a motion path and its record. */
  void (*motionpath_destroy)(bMotionPath *mpath);
  /* Animation kernel, constraints: target receives copies of source's (with their data when
   * copy_data is set); freeing a list; clearing the targets equal to ob with their sub-target
   * names, returning how many were cleared. */
  void (*constraint_list_duplicate)(ListBase *target, const ListBase *source, int copy_data);
  void (*constraint_list_free)(ListBase *list);
  int (*constraints_clear_target)(ListBase *constraints, Object *ob);
  /* Animation kernel: ob's drivers become copies of target's; driver-variable ids that are
   * target become ob, others become extern when ob is local. Nothing when target has none. */
  void (*proxy_take_drivers)(Object *ob, Object *target);

  /* Physics kernel: soft bodies: copy, free. */
  SoftBody *(*softbody_duplicate)(const SoftBody *sb);
  void (*softbody_free)(SoftBody *sb);
  /* Physics kernel, particle systems: a copy (one user added to its settings); freeing one with
   * its record; its settings block; clearing its targets, target object, the settings' dupli
   * object and boid objects equal to ob, returning 1 when a target or the target object was. */
  ParticleSystem *(*particlesystem_duplicate)(const ParticleSystem *psys);
  void (*particlesystem_destroy)(Object *ob, ParticleSystem *psys);
  int (*particlesystem_clear_object_refs)(ParticleSystem *psys, Object *ob);

  /* GPU layer: frees the object's GPU lamp records. Sculpting: frees a sculpt session with its
   * hierarchy, texture cache and layer coordinates; final_dm (may be null) is told to drop the
   * hierarchy it took over. */
  void (*gpu_object_lamps_free)(Object *ob);
  void (*sculptsession_free)(SculptSession *ss, DerivedMesh *final_dm);

};

extern QKE_ObjectHooks QKE_object_hooks;
