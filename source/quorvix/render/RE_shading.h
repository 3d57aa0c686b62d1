/* The shading point and the shading output as the node library's shader trees read and write
 * them, the material values and lamp loop their material nodes call, and the installer of the
 * renderer's node-tree slots. */
#pragma once

#include "RE_database.h"
#include "RE_render_types.h"
#include "material_types.h"
#include "texture_types.h"

struct Group;
struct Material;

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

/* The 23 material values and the hardness into the point. */
void shade_material_values_load(ShadingPoint *shi);
/* The lamp loop of a material, with translucency, ray tracing and volumes. */
void shade_material_loop(ShadingPoint *shi, ShadingOutput *shr);

