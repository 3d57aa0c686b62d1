/* Calls that the texture, world, brush and paint code makes into subsystems built separately:
 * texture evaluation (ray tracing and textures), the node library, the geometry kernel's
 * interpolation weights and mesh settings, and the data-access layer's operator properties.
 * Animation data and node-tree copy and free go through QKE_scene_hooks, the end of a tree's
 * execution through QKE_material_hooks.
 *
 * Each subsystem fills its slots once at start-up; while a slot is empty its step is skipped, and
 * each slot says what is left undone then. Main thread only. */
#pragma once

struct ID;
struct MTex;
struct Tex;
struct bNode;
struct bNodeTree;
struct wmOperator;

/* What plain sampling of a texture gives. */
struct QKE_TexSample {
  float tin;            /* intensity */
  float tr, tg, tb, ta; /* colour and alpha, valid with QKE_TEX_SAMPLE_RGB */
};

/* Result bits of QKE_TextureHooks.texture_sample_plain. */
#define QKE_TEX_SAMPLE_RGB 1

struct QKE_TextureHooks {
  /* Texture evaluation outside rendering (RE_texture_slot_sample): non-zero when the slot's
   * texture gave colour (r, g, b, a), else only the intensity is meaningful. Null: brushes
   * sample their texture as absent (white, opaque). */
  int (*texture_slot_sample)(MTex *mtex, const float co[3], float *intensity, float *r, float *g,
                             float *b, float *a);
  /* Plain sampling without derivatives or oversampling (RE_texture_sample_plain): result bits,
   * QKE_TEX_SAMPLE_RGB when result holds a colour. Null: brush texture caches stay zero. */
  int (*texture_sample_plain)(Tex *tex, const float co[3], QKE_TexSample *result);
  /* The slot blend types (texture_mix_value, texture_mix_rgb): tex mixed into base by fact
   * times facg. Null: base stays as it is. */
  float (*texture_mix_value)(float tex, float base, float fact, float facg, int blendtype);
  void (*texture_mix_rgb)(float target[3], const float tex[3], const float base[3], float fact,
                          float facg, int blendtype);

  /* Node library: the active node of tree carrying a block of the ID code, or null. Null: node
   * materials and texture nodes are never found. */
  bNode *(*node_get_active_id)(bNodeTree *tree, short code);

  /* Geometry kernel (QKE_key_interp_weights): the four basis weights at t, type 1 cardinal,
   * 2 B-spline. Null: B_SPLINE and CARDINAL colour bands blend their two neighbouring keys
   * linearly. */
  void (*key_interp_weights)(float t, float weights[4], int type);

  /* Data-access layer: the operator's named properties (RNA_int_get, RNA_float_get,
   * RNA_float_set) and its custom data. Null: the radial control reads 0 and stores nothing;
   * without customdata_set the falloff image is released at once. */
  int (*operator_int_get)(wmOperator *op, const char *name);
  float (*operator_float_get)(wmOperator *op, const char *name);
  void (*operator_float_set)(wmOperator *op, const char *name, float value);
  void (*operator_customdata_set)(wmOperator *op, void *data);
};

extern QKE_TextureHooks QKE_texture_hooks;
