/* The shading point: what one shaded sample hit (face or strand of an instance), where, with
 * which normals, texture coordinates, derivatives and material values, for which render layer
 * and thread; the shading output with one value per pass; and the per-pixel sample set.
 *
 * A thread owns its sample sets; the render database and the session are only read. */
#pragma once

#include "RE_database.h"
#include "RE_render_types.h"
#include "material_types.h"
#include "texture_types.h"

struct Group;
struct Material;
struct PixStr;
struct RenderLayer;
struct RenderPart;

#define RE_SHADE_MAX_LAYERS 8

struct ShadingUVLayer {
  float duv_dx[3], duv_dy[3];
  float uv[3]; /* -1..1 */
  const char *name;
};

struct ShadingColorLayer {
  float color[3];
  const char *name;
};

struct ShadingPoint {
  /* The triangle block, copied as a unit between sub-samples of one face. */
  Material *material;
  RenderFace *face; /* null: no face (sky) */
  RenderStrand *strand;
  ObjectInstanceRen *instance;
  ObjectRen *object;
  int face_index;
  float face_normal[3];
  short normal_flipped;
  RenderVertex *vertex[3];
  short corner[3];
  short use_derivatives;
  float normal[3];
  float original_normal[3];
  float vertex_normals[3][3];
  int mode;

  float u, v;
  float du_dx, dv_dx, du_dy, dv_dy;
  float co[3];
  float view[3];
  float camera_co[3];

  /* The material's values; textures change the copy. */
  float r, g, b;
  float specr, specg, specb;
  float mirr, mirg, mirb;
  float ambr, ambb, ambg;
  float amb, emit, ang, spectra, ray_mirror;
  float alpha, ref, spec, zoffs, add;
  float translucency;
  int har;

  float orco[3];
  float global_co[3];
  float reflect[3];
  float normal_co[3];
  float window_co[3];
  float sticky_co[3];
  float vertex_color[4];
  float env_color[4];
  float displace[3];
  float strand_co;
  float tangent[3];
  float normal_map_tangent[3];
  float stress;
  float speed[4];
  float dupli_orco[3];
  float dupli_uv[3];
  ShadingUVLayer uv_layers[RE_SHADE_MAX_LAYERS];
  ShadingColorLayer color_layers[RE_SHADE_MAX_LAYERS];
  int uv_count, color_count;
  int active_uv, active_color;

  float dco_dx[3], dco_dy[3];
  float dorco_dx[3], dorco_dy[3];
  float dglobal_dx[3], dglobal_dy[3];
  float dreflect_dx[3], dreflect_dy[3];
  float dnormal_dx[3], dnormal_dy[3];
  float dview_dx, dview_dy;
  float dlamp_dx[3], dlamp_dy[3];
  float dwindow_dx[3], dwindow_dy[3];
  float dsticky_dx[3], dsticky_dy[3];
  float dstrand_dx, dstrand_dy;

  float ao[3];
  float indirect[3];
  float env[3];

  int pixel_x, pixel_y;
  int mask;
  float scan_co[3];
  int sample_number;
  int depth;
  int volume_depth;
  float surface_normal[3];
  float surface_distance;

  short is_preview;
  short thread;
  short sample;
  short in_node_tree;
  unsigned int lay;
  int layer_flag;
  int pass_flag;
  int combined_flag;
  Group *light_override;
  Material *material_override;
};

struct ShadingOutput {
  float combined[4];
  float color[4];
  float alpha;
  float mist;
  float z;
  float emit[3];
  float diffuse[3];
  float specular[3];
  float shadow[3];
  float ao[3];
  float env[3];
  float indirect[3];
  float reflect[3];
  float refract[3];
  float normal[3];
  float speed[4];
  float ray_hits[4];
};

struct ShadingSampleSet {
  int count;
  RenderLayer *layers[RE_MAX_OSA];
  ShadingPoint points[RE_MAX_OSA];
  ShadingOutput outputs[RE_MAX_OSA];
};

/* One face hit by sub-samples of a pixel, in order of first hit. */
struct PixStr {
  PixStr *next;
  int instance;
  int face; /* index + 1, 0x8000000 for a quad's second triangle; -1 sky */
  int z;
  int mask_z;
  unsigned short mask;
  unsigned short shadow_count;
};

/* Quad bit of z-buffer face numbers. */
#define RE_QUAD_SECOND 0x8000000
#define RE_FACE_NUMBER_MASK 0x7FFFFFF

/* Material.texco bits the set-up reads. */
#define RE_TEXCO_OSA 0x200
#define RE_NEED_UV 0x800

/* Material.mode bits of shading points. */
#define RE_MA_TANGENT_V 0x4000000

/* Slots of other subsystems reached from shading; a null slot adds nothing. */
struct RenderShadeHooks {
  /* Approximate occlusion of a point: fills ao, env and indirect. */
  void (*occ_shading_point_sample)(ShadingPoint *shi);
  /* Ray-traced occlusion: fills ao and env. */
  void (*ray_ao)(ShadingPoint *shi, float ao[3], float env[3]);
};

extern RenderShadeHooks render_shade_hooks;

void shading_point_init(ShadingPoint *shi, const RenderPart *pa, const RenderLayer *rl,
                        int sample);
/* Initialises the set's points for pa and rl; returns the number of layers filled. */
int shading_samples_init(ShadingSampleSet *ssamp, RenderPart *pa, RenderLayer *rl);
/* Assigned by the tile shading: the per-sample layers of a part's render layer. */
extern int (*shading_sample_layers_get)(RenderPart *pa, RenderLayer *rl, RenderLayer **out);

void shading_point_set_face(ShadingPoint *shi, int instance, int facenr);
void shading_point_set_triangle(ShadingPoint *shi, ObjectInstanceRen *obi, ObjectRen *obr,
                                RenderFace *face, int c1, int c2, int c3);
void shading_point_copy_triangle(ShadingPoint *shi, const ShadingPoint *from);
void shading_point_set_view_co(ShadingPoint *shi, float x, float y, float xs, float ys, int z);
void shading_point_calc_view_co(ShadingPoint *shi, float x, float y, int z, float view[3],
                                float *dview, float co[3], float *dco_dx, float *dco_dy);
void shading_point_set_uv(ShadingPoint *shi);
void shading_point_set_normals(ShadingPoint *shi);
void shading_point_flip_normals(ShadingPoint *shi);
void shading_point_set_texco(ShadingPoint *shi);
void shading_point_calc_reflect(ShadingPoint *shi);
/* The vertex colour RGB: the active colour layer's, or black without one. */
void shading_point_vertex_color_from_layers(ShadingPoint *shi);
/* The world position (and its derivatives) of the point from the session's inverse view. */
void shading_point_set_global_co(ShadingPoint *shi);
void face_split_corner_indices(const RenderFace *face, int *i1, int *i2, int *i3);
/* The 23 material values and the hardness into the point. */
void shade_material_values_load(ShadingPoint *shi);

void shading_samples_fill(ShadingSampleSet *ssamp, const PixStr *ps, int x, int y);
/* 1 when anything was shaded. */
int shading_samples_shade(ShadingSampleSet *ssamp, const PixStr *ps, int x, int y);
void shading_point_ambient_occlusion(ShadingPoint *shi);
void shading_samples_ambient_occlusion(ShadingSampleSet *ssamp);
