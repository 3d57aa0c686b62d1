/* Tile shading: a render thread's part turned into finished pixels per render layer: the solid
 * z-buffer, the visible surface shaded into the layer and its passes, halos, transparency,
 * atmosphere and sky behind the image, edges and the alpha conversion. With anti-aliasing every
 * pixel keeps a list of the faces its sub-samples hit, spread with the pixel filter. */
#pragma once

struct ListBase;
struct PixStr;
struct RenderLayer;
struct RenderPart;
struct ShadingOutput;
struct ShadingPoint;
struct ZSpan;

/* The tile steps of halos, transparency, irregular shadow buffers and occlusion caches. */
void lamp_halo_tile(RenderPart *pa, RenderLayer *rl);
void halo_tile(RenderPart *pa, RenderLayer *rl);
/* Shades z-transparent faces and strands into rect; returns the mask buffer or null. */
unsigned short *zbuffer_transp_shade(RenderPart *pa, RenderLayer *rl, float *rect, ListBase *pools);
void isb_create(RenderPart *pa, void *data);
void isb_free(RenderPart *pa);
void occ_cache_fill_part(RenderPart *pa);
void occ_cache_free_part(RenderPart *pa);

/* What pixel_lists_fill receives as its data. */
struct PixelListFill {
  RenderLayer *layer;
  ListBase *pools;
  float *edges; /* or null */
};

/* The entry of the part threads: the tile with or without anti-aliasing. */
void render_part_shade(RenderPart *pa);
void zbuffer_shade_tile_aa(RenderPart *pa);
void zbuffer_shade_tile(RenderPart *pa);

void pixel_lists_fill(RenderPart *pa, ZSpan *zspan, int sample, void *data);
void pixel_list_add(PixStr **slot, ListBase *pools, int instance, int face, int z, int mask_z,
                    unsigned short mask);
void pixel_pools_free(ListBase *pools);
void shade_tile_oversampled(RenderPart *pa, RenderLayer *rl);
int sample_layers_get(RenderPart *pa, RenderLayer *rl, RenderLayer **out);
void passes_add(RenderLayer *rl, int offset, const ShadingPoint *shi, const ShadingOutput *shr);
void passes_add_filtered(RenderLayer *rl, unsigned short mask, int row_width, int offset,
                         const ShadingPoint *shi, const ShadingOutput *shr);
void edge_detect(const RenderPart *pa, float *edges, int *rectz);
void edge_add(const RenderPart *pa, float *rect, const float *edges);
/* Null without pixel lists. */
unsigned short *solid_mask_make(const RenderPart *pa);
void alpha_over_masked(unsigned short dmask, unsigned short smask, float dest[4],
                       const float src[4]);
void atmosphere_tile(RenderLayer *rl, RenderPart *pa);
void sky_tile(RenderLayer *rl, RenderPart *pa);
void vector_pass_unset_clear(RenderLayer *rl, RenderPart *pa);
void straight_alpha_convert(RenderLayer *rl, RenderPart *pa);
