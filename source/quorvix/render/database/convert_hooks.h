/* Entries of the scene conversion that other parts of the renderer and other subsystems fill
 * when they are built. A null slot is a feature that is not there yet: the build skips it, which
 * is what a scene without that feature gets (no stars, no shadow maps, no ray tree ...).
 *
 * Filled once at start-up by the module that provides the entry; read on the building thread. */
#pragma once

struct Material;
struct ObjectInstanceRen;
struct ObjectRen;
struct Object;
struct ParticleSystem;
struct RenderHalo;
struct RenderLamp;
struct RenderSession;
struct Scene;
struct StrandBound;
struct StrandBuffer;
struct SunSkyRecord;
struct World;

/* What the displacement textures of a material see at one vertex of one face. */
struct RenderDisplacePoint {
  ObjectRen *obr;
  struct RenderFace *face;
  Material *mat;
  float co[3];  /* shading position */
  float no[3];  /* shading normal */
  int has_orco; /* texco ORCO and the vertex has original coordinates */
  float orco[3];
  int has_sticky; /* texco STICKY and the vertex has sticky coordinates */
  float sticky[3];
  int has_global; /* texco GLOBAL */
  float global[3];
  int has_normal; /* texco NORMAL: orignormal */
  float orignormal[3];
  int totuv; /* texco UV: the face's UV layers at this corner, mapped to -1..1 */
  int actuv; /* ObjectRen.bake_uv_layer */
  float uv[8][3];
  const char *uvname[8];
};

/* The projection that halos use (a 4-component homogeneous result). */
typedef void (*RenderProjectFn)(const float co[3], const float mat[4][4], float ho[4]);

struct RenderConvertHooks {
  /* Samplers, ambient occlusion and the ray tree. */
  void (*qmc_samplers_init)(RenderSession *re);
  void (*qmc_samplers_free)(RenderSession *re);
  void (*ao_sphere_init)(World *world);
  void (*lamp_jitter_table_init)(RenderLamp *lar);
  void (*ray_scene_build)(RenderSession *re);
  void (*ray_scene_free)(RenderSession *re);

  /* Textures: preparation and release, environment maps, point densities, voxel data; the
   * displacement of one vertex by a material's slots (writes displacement). */
  void (*textures_prepare_for_render)(RenderSession *re);
  void (*textures_end_render)(RenderSession *re);
  void (*environment_maps_make)(RenderSession *re);
  void (*point_densities_cache)(RenderSession *re);
  void (*point_densities_free)(RenderSession *re);
  void (*voxel_data_load_all)(RenderSession *re);
  void (*voxel_data_free_all)(RenderSession *re);
  void (*material_displace)(RenderSession *re, const RenderDisplacePoint *point,
                            float displacement[3]);

  /* Shading: installs the material loop that shader node trees call for their material nodes. */
  void (*material_loop_install)(void);

  /* Halos and stars. */
  RenderHalo *(*halo_from_vertex)(RenderSession *re, ObjectRen *obr, Material *ma,
                                  const float co[3], const float line_end[3], const float *orco,
                                  float size, float line_factor, int seed);
  void (*render_stars_make)(RenderSession *re, Scene *scene);
  void (*render_halos_sort)(RenderSession *re, int count);
  void (*halos_project)(RenderSession *re, RenderProjectFn project, int panorama,
                        float panorama_angle);
  void (*project_point_diagonal)(const float co[3], const float mat[4][4], float ho[4]);

  /* Shadow buffers: building every lamp's buffer, freeing one (clears lar->shadow_buffer). */
  void (*shadow_buffers_make_all)(RenderSession *re);
  void (*shadow_buffer_free)(RenderLamp *lar);

  /* Sun and sky of sun lamps. */
  void (*sunsky_init)(SunSkyRecord *sunsky, float turbidity, const float to_sun[3],
                      float horizon_brightness, float spread, float sun_brightness, float sun_size,
                      float backscattered_light, float skyblendfac, short skyblendtype,
                      float sky_exposure, short sky_colorspace);
  void (*atmosphere_init)(SunSkyRecord *sunsky, float sun_intensity, float mie_mult, float ray_mult,
                          float inscatter_mult, float extinction_mult, float distance_mult);

  /* Occlusion tree, subsurface scattering, volumes, strand surfaces. */
  void (*occ_tree_prepare)(RenderSession *re);
  void (*occ_tree_release)(RenderSession *re);
  void (*make_sss_tree)(RenderSession *re);
  void (*sss_free)(RenderSession *re);
  void (*volume_precache)(RenderSession *re);
  /* Frees the instances' light caches and the session's volume records. */
  void (*volume_precache_free)(RenderSession *re);
  /* 1 when co (camera space) lies inside the instance's geometry. */
  int (*point_inside_instance)(RenderSession *re, ObjectInstanceRen *obi, const float co[3]);
  void (*strand_surfaces_free)(RenderSession *re);
  /* Fills bbox (min xyz, max xyz) with the box of the bound's strands. */
  void (*strand_bound_box)(StrandBuffer *strandbuf, StrandBound *bound, float bbox[6]);

  /* Other geometry: particle systems (1 when handled), curves, text, surfaces, metaballs. */
  int (*particles_init)(RenderSession *re, ObjectRen *obr, ParticleSystem *psys, int timeoffset);
  void (*curve_init)(RenderSession *re, ObjectRen *obr, int timeoffset);
  void (*surface_init)(RenderSession *re, ObjectRen *obr, int timeoffset);
  void (*mball_init)(RenderSession *re, ObjectRen *obr);

  /* Geometry kernel: original coordinates of curve, text, surface and metaball objects, guarded
   * blocks the caller owns (null when there are none). */
  float *(*curve_make_orco)(Scene *scene, Object *ob);
  float *(*surf_make_orco)(Object *ob);
  float *(*mball_make_orco)(Object *ob);

  /* Geometry kernel: 0 evaluates shape keys with per-vertex time offsets exactly for every
   * vertex, 1 in steps on large meshes (the build turns it to 0 while objects convert). */
  void (*shape_key_eval_mode_set)(int mode);
  /* Core kernel: the debug report of the memory that image buffers hold. */
  void (*image_memory_print)(void);

  /* Physics kernel: switching a particle system to its render settings and back. */
  void (*particlesystem_render_begin)(Object *ob, ParticleSystem *psys, float viewmat[4][4],
                                      float winmat[4][4], int winx, int winy, int timeoffset);
  void (*particlesystem_render_end)(Object *ob, ParticleSystem *psys);
};

extern RenderConvertHooks render_convert_hooks;
