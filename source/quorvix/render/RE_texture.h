/* Texture evaluation: one dispatcher for every texture lookup in and outside the renderer, the
 * blend operations of texture slots, and the entry points other subsystems sample textures with.
 *
 * Every call may run on any render thread at once: textures are read only, results belong to the
 * caller. Texture node trees belong to the node library and reach the dispatcher
 * through RE_texture_hooks; while that is empty they give nothing (flags 0). */
#pragma once

struct ImageUser;
struct MTex;
struct RenderSession;
struct ShadingPoint;
struct Tex;

/* One evaluation's output; made by the caller. */
struct TextureSampleResult {
  float intensity;
  float red, green, blue;
  float alpha;
  int uses_alpha; /* alpha is the texture's own coverage */
  float *normal;  /* set by the caller to ask for a bump normal, or null */
};

/* Returned flags. */
#define TEX_SAMPLE_COLOUR 1
#define TEX_SAMPLE_NORMAL 2

/* Weights that turn a texture colour into an intensity in every slot mapping. */
#define RE_TEX_INTENSITY_R 0.35f
#define RE_TEX_INTENSITY_G 0.45f
#define RE_TEX_INTENSITY_B 0.2f

/* The texture node trees of the node library. */
struct RE_TextureHooks {
  /* Executes tex's node tree; 3 when a normal was asked for, else 1. */
  int (*node_tree_evaluate)(Tex *tex, const float co[3], const float dx[3], const float dy[3],
                            int use_derivatives, TextureSampleResult *res, short thread,
                            short which_output, int cfra, int preview, ShadingPoint *shi,
                            const MTex *slot);
  void (*node_tree_begin)(Tex *tex);
  void (*node_tree_end)(Tex *tex);
};

extern RE_TextureHooks RE_texture_hooks;

/* Fills the evaluator slots of RE_texture_hooks with the renderer's texture types, and the
 * texture-cache, texture-slot, sky and atmosphere entries of the conversion and shading hooks. */
void RE_texture_types_install(void);

/* Brightness and contrast of every evaluator. */
void texture_brightness_contrast(const Tex *tex, TextureSampleResult *res);
void texture_brightness_contrast_rgb(const Tex *tex, TextureSampleResult *res);

/* The dispatcher; returns TEX_SAMPLE_* flags. */
int texture_evaluate(Tex *tex, const float co[3], const float dx[3], const float dy[3],
                     int use_derivatives, TextureSampleResult *res, short thread,
                     short which_output);
/* The dispatcher with the image mapping of a slot; no texture zeroes res and returns 0. */
int texture_evaluate_with_slot(Tex *tex, const float co[3], const float dx[3], const float dy[3],
                               int use_derivatives, TextureSampleResult *res, short thread,
                               short which_output, ShadingPoint *shi, const MTex *slot);
/* The call of the material and volume slots: the slot texture's node tree or the dispatcher,
 * with the point's derivative flag and thread. */
int texture_evaluate_for_shading(ShadingPoint *shi, const MTex *slot, const float co[3],
                                 const float dx[3], const float dy[3], TextureSampleResult *res);
/* texture_evaluate_with_slot on thread 0 without a slot. */
int RE_texture_sample_plain(Tex *tex, const float co[3], const float dx[3], const float dy[3],
                            int use_derivatives, TextureSampleResult *res);
/* A whole slot with its mapping at position; 1 when the texture gave a colour. Without a
 * texture, 0 with the outputs untouched. */
int RE_texture_slot_sample(const MTex *slot, const float position[3], float *intensity,
                           float *red, float *green, float *blue, float *alpha);

/* Mixes tex into base by the slot blend type; target and base may be the same array. */
void texture_mix_rgb(float target[3], const float tex[3], const float base[3], float fact,
                     float facg, int blendtype);
float texture_mix_value(float tex, float base, float fact, float facg, int blendtype);

/* The per-render preparation and finishing of every texture with users. */
void textures_prepare_for_render(RenderSession *re);
void texture_prepare_for_render(RenderSession *re, Tex *tex);
void textures_end_render(RenderSession *re);
