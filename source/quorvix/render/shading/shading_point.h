/* The shading point: what one shaded sample hit (face or strand of an instance), where, with
 * which normals, texture coordinates, derivatives and material values, for which render layer
 * and thread; the shading output with one value per pass; and the per-pixel sample set.
 *
 * A thread owns its sample sets; the render database and the session are only read. */
#pragma once

#include "RE_database.h"
#include "RE_render_types.h"
#include "RE_shading.h"
#include "material_types.h"
#include "texture_types.h"

struct Group;
struct Material;
struct PixStr;
struct RenderLayer;
struct RenderPart;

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

/* Occlusion samplers of the ray tracer. */
/* Approximate occlusion of a point: fills ao, env and indirect. */
void occ_shading_point_sample(ShadingPoint *shi);
/* Ray-traced occlusion: fills ao and env. */
void ray_ao(ShadingPoint *shi, float ao[3], float env[3]);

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

void shading_samples_fill(ShadingSampleSet *ssamp, const PixStr *ps, int x, int y);
/* 1 when anything was shaded. */
int shading_samples_shade(ShadingSampleSet *ssamp, const PixStr *ps, int x, int y);
void shading_point_ambient_occlusion(ShadingPoint *shi);
void shading_samples_ambient_occlusion(ShadingSampleSet *ssamp);
