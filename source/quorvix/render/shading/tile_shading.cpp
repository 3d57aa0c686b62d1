/*
 * Shades one tile for the layers of its result, with or without oversampling. Both ways rasterise
 * solid faces into depth, face and instance buffers on the part, shade what is visible, write it
 * into the layer's passes and end in layer_finish, which adds halos, transparency, sky and edges.
 * With oversampling, the buffers of the sub-samples first go into per-pixel lists of faces with
 * coverage masks, and shading starts from those lists. When the part holds full-sample results,
 * solid samples go to one layer per sub-sample instead. Settings and the break test come from
 * render_active.
 */
#include "tile_shading.h"
#include "result_buffers.h"

#include "RE_pipeline.h"
#include "render_parts.h"
#include "pixel_filter.h"
#include "render_intern.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "sky_pixel.h"
#include "tile_view.h"
#include "zbuf.h"
#include "zbuf_solid.h"
#include "part_rows.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "group_types.h"
#include "lamp_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

/* Records per pool block; the last one is never used. */
const int pool_size = 4096;
/* Session flags. */
const short re_flag_ztra = R_ZTRA, re_flag_halo = R_HALO, re_flag_lamphalo = R_LAMPHALO;
const short re_alphamode_sky = 0, re_alphamode_straight_bit = 0x2;
const short re_sun_atmosphere = 0x2;

// A block of list records; used counts those handed out. Records are never moved, so the next
// pointers of pixel lists may cross from one block to another until pixel_pools_free.
struct PixelPool {
  PixelPool *next, *prev;
  PixStr *records;
  int used;
};

bool test_break()
{
  return render_active->test_break && render_active->test_break(render_active->test_break_handle);
}

bool edges_wanted(const RenderLayer *rl)
{
  return (rl->layer_flags & RE_LAYER_EDGE) && (render_active->settings.mode & R_EDGE);
}

size_t part_pixels(const RenderPart *pa)
{
  return size_t(pa->width) * size_t(pa->height);
}

PixelPool *pool_new(ListBase *pools)
{
  PixelPool *pool = MEM_calloc_array<PixelPool>(1, "pixstrMain");
  if (pool == nullptr) {
    return nullptr;
  }
  pool->records =
      static_cast<PixStr *>(render_scratch_new(sizeof(PixStr) * pool_size, "pixstr", false));
  if (pool->records == nullptr) {
    MEM_free_block(pool);
    return nullptr;
  }
  QVI_list_push_back(pools, pool);
  return pool;
}

} // namespace

void pixel_pools_free(ListBase *pools)
{
  while (PixelPool *pool = static_cast<PixelPool *>(pools->first)) {
    QVI_list_unlink(pools, pool);
    render_buffer_free(pool->records);
    MEM_free_block(pool);
  }
}

// Joins a face seen at several sub-samples into one record: face 7 of instance 0 arriving with
// masks 1 and 4 ends up once, with mask 5. The depth and mask depth of its first arrival are kept.
// New faces go to the end, so list order is order of arrival. Without memory for another block the
// face is dropped for this sub-sample.
void pixel_list_add(PixStr **slot, ListBase *pools, int instance, int face, int z, int mask_z,
                    unsigned short mask)
{
  PixStr **tail = slot;
  for (PixStr *ps = *slot; ps; ps = ps->next) {
    if (ps->instance == instance && ps->face == face) {
      ps->mask |= mask;
      return;
    }
    tail = &ps->next;
  }
  PixelPool *pool = static_cast<PixelPool *>(pools->last);
  if (pool == nullptr || pool->used >= pool_size - 1) {
    pool = pool_new(pools);
    if (pool == nullptr) {
      return;
    }
  }
  PixStr *ps = &pool->records[pool->used++];
  ps->next = nullptr;
  ps->instance = instance;
  ps->face = face;
  ps->z = z;
  ps->mask_z = mask_z;
  ps->mask = mask;
  ps->shadow_count = 0;
  *tail = ps;
}

// Callback for zpass_solid that takes over the buffers of one sub-sample. A face number of 0 marks
// an uncovered pixel. The sample number becomes a bit of a 16-bit mask, so it has to stay below
// 16.
void pixel_lists_fill(RenderPart *pa, ZSpan *zspan, int sample, void *data)
{
  PixelListFill *fill = static_cast<PixelListFill *>(data);
  PixStr **lists = reinterpret_cast<PixStr **>(pa->rect_pixlists);
  const size_t n = part_pixels(pa);
  for (size_t i = 0; i < n; i++) {
    if (zspan->rectp[i] != 0) {
      pixel_list_add(&lists[i], fill->pools, zspan->recto[i], zspan->rectp[i], zspan->rectz[i],
                     zspan->rectmask ? zspan->rectmask[i] : 0, (unsigned short)(1 << sample));
    }
  }
  // Comes after the lists have taken their depths, because edge_detect hands rectz back with its
  // low four bits cleared.
  if (fill->edges && edges_wanted(fill->layer)) {
    edge_detect(pa, fill->edges, zspan->rectz);
  }
}

// Fills out with the layers that take the shading: the layer at the same position in each
// full-sample result, or rl alone. out needs room for sample_count entries; callers here give
// RE_MAX_OSA.
int sample_layers_get(RenderPart *pa, RenderLayer *rl, RenderLayer **out)
{
  if (pa->full_results.first) {
    const int pos = QVI_list_index_of(&pa->result->layers, rl);
    int count = 0;
    for (RenderResult *rr = static_cast<RenderResult *>(pa->full_results.first);
         rr && count < render_active->sample_count; rr = rr->next) {
      RenderLayer *l = static_cast<RenderLayer *>(QVI_list_link_at(&rr->layers, pos));
      out[count++] = l;
    }
    return count;
  }
  out[0] = rl;
  return 1;
}

namespace
{

float *pass_at(RenderPass *rp, int offset)
{
  return rp->rect + size_t(offset) * size_t(rp->channels);
}

/* The shading output field a pass kind takes, with its channel count; null for none. */
const float *output_field(const ShadingOutput *shr, int type)
{
  switch (type) {
    case RE_PASS_Z:
      return &shr->z;
    case RE_PASS_RGBA:
      return shr->color;
    case RE_PASS_DIFFUSE:
      return shr->diffuse;
    case RE_PASS_SPEC:
      return shr->specular;
    case RE_PASS_SHADOW:
      return shr->shadow;
    case RE_PASS_AO:
      return shr->ao;
    case RE_PASS_REFLECT:
      return shr->reflect;
    case RE_PASS_NORMAL:
      return shr->normal;
    case RE_PASS_REFRACT:
      return shr->refract;
    case RE_PASS_INDIRECT:
      return shr->indirect;
    case RE_PASS_EMIT:
      return shr->emit;
    case RE_PASS_ENVIRONMENT:
      return shr->env;
    case RE_PASS_VECTOR:
      return shr->speed;
    case RE_PASS_MIST:
      return &shr->mist;
    case RE_PASS_RAYHITS:
      return shr->ray_hits;
    default:
      return nullptr;
  }
}

float object_pass_index(const ShadingPoint *shi)
{
  return shi->object && shi->object->object ? float(shi->object->object->index) : 0.0f;
}

} // namespace

// Overwrites the pixel with one shaded sample, without filtering or weighting, so the last call
// for a pixel stands. It serves tiles without oversampling and the per-sub-sample layers of
// full-sample results.
void passes_add(RenderLayer *rl, int offset, const ShadingPoint *shi, const ShadingOutput *shr)
{
  std::memcpy(rl->rect + size_t(offset) * 4, shr->combined, 4 * sizeof(float));
  for (RenderPass *rp = static_cast<RenderPass *>(rl->passes.first); rp; rp = rp->next) {
    if (rp->rect == nullptr) {
      continue;
    }
    float *dst = pass_at(rp, offset);
    if (rp->type == RE_PASS_INDEXOB) {
      if (shi->face) {
        dst[0] = object_pass_index(shi);
      }
    }
    else if (rp->type == RE_PASS_UV) {
      if (shi->uv_count > 0 || shi->uv_layers[0].uv[0] != 0.0f) {
        const ShadingUVLayer &uv = shi->uv_layers[shi->uv_count > 0 ? shi->active_uv : 0];
        // Maps -1..1 to 0..1, so a coordinate of 0.5 is stored as 0.75; the third channel marks
        // the pixel as having UVs.
        dst[0] = 0.5f + 0.5f * uv.uv[0];
        dst[1] = 0.5f + 0.5f * uv.uv[1];
        dst[2] = 1.0f;
      }
    }
    else if (const float *src = output_field(shr, rp->type)) {
      std::memcpy(dst, src, size_t(rp->channels) * sizeof(float));
    }
  }
}

// Adds one sample that covers the sub-samples in mask. Colour-like passes are spread through the
// mask filter, while depth, speed, object index and UV each follow a rule of their own and touch
// this pixel only. shi may be null as long as the layer has no index or UV pass, which
// shade_tile_rows_shared relies on.
void passes_add_filtered(RenderLayer *rl, unsigned short mask, int row_width, int offset,
                         const ShadingPoint *shi, const ShadingOutput *shr)
{
  splat_mask_filter(mask, shr->combined, rl->rect + size_t(offset) * 4, row_width);
  for (RenderPass *rp = static_cast<RenderPass *>(rl->passes.first); rp; rp = rp->next) {
    if (rp->rect == nullptr) {
      continue;
    }
    float *dst = pass_at(rp, offset);
    switch (rp->type) {
      case RE_PASS_Z:
        dst[0] = shr->z;
        break;
      case RE_PASS_VECTOR:
        /* Each pixel keeps the slowest speed seen, per pair. */
        for (int pair = 0; pair < 4; pair += 2) {
          // Speed is measured as the sum of absolute values: a stored pair (3, -4) counts 7 and
          // gives way to (2, 1) at 3.
          if (std::fabs(shr->speed[pair]) + std::fabs(shr->speed[pair + 1]) <
              std::fabs(dst[pair]) + std::fabs(dst[pair + 1])) {
            dst[pair] = shr->speed[pair];
            dst[pair + 1] = shr->speed[pair + 1];
          }
        }
        break;
      case RE_PASS_INDEXOB:
        if (dst[0] == 0.0f && shi->face) {
          dst[0] = object_pass_index(shi);
        }
        break;
      case RE_PASS_UV: {
        const int osa = render_active->sample_count > 0 ? render_active->sample_count : 1;
        // The weight is the share of covered sub-samples: 2 of 8 adds 0.25. dst[2] thus sums up to
        // the pixel's UV coverage, and the first two channels are weighted by it.
        const float f = float(sample_mask_count(mask)) / float(osa);
        const ShadingUVLayer &uv = shi->uv_layers[shi->uv_count > 0 ? shi->active_uv : 0];
        dst[0] += (0.5f + 0.5f * uv.uv[0]) * f;
        dst[1] += (0.5f + 0.5f * uv.uv[1]) * f;
        dst[2] += f;
        break;
      }
      default:
        if (const float *src = output_field(shr, rp->type)) {
          splat_mask_filter_channels(mask, src, dst, row_width, rp->channels);
        }
        break;
    }
  }
}

// Marks pixels whose depth departs from the weighted mean of their eight neighbours, with a
// strength from 0 to 1. rectz is changed while this runs and comes back without its low four bits.
// Pixels on the tile border have no full neighbourhood and get no edge.
void edge_detect(const RenderPart *pa, float *edges, int *rectz)
{
  if (rectz == nullptr) {
    return;
  }
  const size_t n = part_pixels(pa);
  for (size_t i = 0; i < n; i++) {
    // Makes headroom: the neighbour sum below has a total weight of 12 and could overflow an int
    // at full depth range, but fits once values stay within 2 to the power 27.
    rectz[i] >>= 4;
  }
  const int w = pa->width, h = pa->height;
  const int osa = render_active->sample_count;
  for (int y = 1; y < h - 1; y++) {
    for (int x = 1; x < w - 1; x++) {
      const int *c = rectz + y * w + x;
      const int k = c[-w - 1] + c[-w + 1] + c[w - 1] + c[w + 1];
      const int s = c[-w] + c[w] + c[-1] + c[1];
      // Corners weigh 1 and sides 2, 12 in all; divided by 3 that balances four times the centre,
      // so even depth gives 0. A centre of 1000 among zeros gives 4000 >> 5 = 125; with edgeint
      // 100 that becomes 12500 >> 8 = 48, a strength of about 0.19.
      const int v = std::abs(4 * c[0] - (k + 2 * s) / 3) >> 5;
      float strength;
      if (v > 65536) {
        strength = 1.0f;
      }
      else {
        const int t = (render_active->settings.edgeint * v) >> 8;
        if (t <= 0) {
          continue;
        }
        strength = t > 255 ? 1.0f : float(t) / 255.0f;
      }
      if (osa) {
        // With oversampling this runs once per sub-sample and adds a share each time, so an edge
        // found in all of them sums to its full strength.
        edges[y * w + x] += strength / float(osa);
      }
      else {
        edges[y * w + x] = strength;
      }
    }
  }
  for (size_t i = 0; i < n; i++) {
    rectz[i] = int(unsigned(rectz[i]) << 4);
  }
}

void edge_add(const RenderPart *pa, float *rect, const float *edges)
{
  const RenderData &rd = render_active->settings;
  const size_t n = part_pixels(pa);
  for (size_t i = 0; i < n; i++) {
    const float v = edges[i];
    if (v != 0.0f) {
      const float col[4] = {v * rd.edgeR, v * rd.edgeG, v * rd.edgeB, v};
      alpha_over(rect + i * 4, col);
    }
  }
}

// Joins the masks of all faces in each pixel's list into the sub-samples that solid faces cover.
// Null without lists or memory; otherwise the caller frees the block.
unsigned short *solid_mask_make(const RenderPart *pa)
{
  if (pa->rect_pixlists == nullptr) {
    return nullptr;
  }
  const size_t n = part_pixels(pa);
  unsigned short *mask = static_cast<unsigned short *>(
      MEM_alloc_block_zeroed(sizeof(unsigned short) * n, "solidmask"));
  if (mask == nullptr) {
    return nullptr;
  }
  PixStr *const *lists = reinterpret_cast<PixStr *const *>(pa->rect_pixlists);
  for (size_t i = 0; i < n; i++) {
    for (const PixStr *ps = lists[i]; ps; ps = ps->next) {
      mask[i] |= ps->mask;
    }
  }
  return mask;
}

// Puts src over dest by how far their sub-samples overlap. Disjoint masks just add, as neither
// hides the other. If src covers all of dest's sub-samples, or a mask is empty, the usual 1 -
// alpha applies. In between, dest is dimmed less.
void alpha_over_masked(unsigned short dmask, unsigned short smask, float dest[4],
                       const float src[4])
{
  const unsigned short shared = dmask & smask;
  float mul = 1.0f - src[3];
  if (shared != 0 && shared != dmask) {
    // With dmask 0x0F and smask 0x3C, two of six covered sub-samples are shared, so a is 4/6; a
    // src alpha of 0.5 then gives mul = 0.667 + 0.333 * 0.5 = 0.833 in place of 0.5.
    const float b = float(sample_mask_count(shared));
    const float n = float(sample_mask_count(dmask | smask));
    const float a = n > 0.0f ? (n - b) / n : 0.0f;
    mul = a + (1.0f - a) * mul;
  }
  else if (shared == 0 && dmask != 0 && smask != 0) {
    for (int k = 0; k < 4; k++) {
      dest[k] += src[k];
    }
    return;
  }
  for (int k = 0; k < 4; k++) {
    dest[k] = dest[k] * mul + src[k];
  }
}

// Applies the atmosphere of sun lamps to pixels already rendered. It needs a depth pass and runs
// before sky_tile, since it works on the colour and alpha of the geometry before sky is mixed in.
void atmosphere_tile(RenderLayer *rl, RenderPart *pa)
{
  if (pa->rectz == nullptr || RE_layer_pass_rect(rl, RE_PASS_Z) == nullptr) {
    return;
  }
  bool any = false;
  for (GroupObject *go = static_cast<GroupObject *>(render_active->lights.first); go;
       go = go->next) {
    const RenderLamp *lar = static_cast<const RenderLamp *>(go->lampren);
    if (lar && lar->type == LA_SUN && lar->sunsky &&
        (lar->sunsky->effect_type & re_sun_atmosphere)) {
      any = true;
      break;
    }
  }
  if (!any) {
    return;
  }
  RenderLayer *layers[RE_MAX_OSA];
  const int count = sample_layers_get(pa, rl, layers);
  for (int y = pa->disp_rect.ymin, off = 0; y < pa->disp_rect.ymax; y++) {
    for (int x = pa->disp_rect.xmin; x < pa->disp_rect.xmax; x++, off++) {
      for (int s = 0; s < count; s++) {
        const float *zpass = RE_layer_pass_rect(layers[s], RE_PASS_Z);
        if (zpass == nullptr) {
          continue;
        }
        const float z = zpass[off];
        float *col = layers[s]->rect + size_t(off) * 4;
        float result[3] = {0.0f, 0.0f, 0.0f};
        int applied = 0;
        for (GroupObject *go = static_cast<GroupObject *>(render_active->lights.first); go;
             go = go->next) {
          const RenderLamp *lar = static_cast<const RenderLamp *>(go->lampren);
          if (!lar || lar->type != LA_SUN || !lar->sunsky ||
              !(lar->sunsky->effect_type & re_sun_atmosphere)) {
            continue;
          }
          // Skips pixels with background depth, empty pixels, whose zero alpha could not be
          // divided out below, and suns whose object z axis points downward.
          if (z >= 9.9e10f || col[3] == 0.0f || (go->ob && go->ob->obmat[2][2] < 0.0f)) {
            continue;
          }
          float rgb[3] = {col[0], col[1], col[2]};
          // The atmosphere works on unpremultiplied colour, so alpha is divided out and multiplied
          // back in afterwards.
          if (col[3] != 1.0f) {
            QVI_v3_scale(rgb, rgb, 1.0f / col[3]);
          }
          render_atmosphere_pixel(lar->sunsky, rgb, float(x), float(y), z);
          if (col[3] != 1.0f) {
            QVI_v3_scale(rgb, rgb, col[3]);
          }
          for (int k = 0; k < 3; k++) {
            // Every sun starts from the untouched pixel colour and is averaged half and half with
            // the result so far. Three suns thus weigh 1/4, 1/4 and 1/2, so lamp order matters.
            result[k] = applied ? 0.5f * result[k] + 0.5f * rgb[k] : rgb[k];
          }
          applied++;
        }
        if (applied) {
          QVI_v3_copy(col, result);
        }
      }
    }
  }
}

// Puts sky behind what the layer holds, in the sky alpha mode only. It has to follow solid, halo
// and transparent shading, since it fills in whatever alpha they left open.
void sky_tile(RenderLayer *rl, RenderPart *pa)
{
  if (render_active->settings.alphamode != re_alphamode_sky) {
    return;
  }
  RenderLayer *layers[RE_MAX_OSA];
  const int count = sample_layers_get(pa, rl, layers);
  int row = 0;
  for (int y = pa->disp_rect.ymin, off = 0; y < pa->disp_rect.ymax; y++, row++) {
    for (int x = pa->disp_rect.xmin; x < pa->disp_rect.xmax; x++, off++) {
      float sky[4];
      bool done = false;
      for (int s = 0; s < count; s++) {
        float *pix = layers[s]->rect + size_t(off) * 4;
        if (pix[3] >= 1.0f) {
          continue;
        }
        if (!done) {
          render_sky_pixel(sky, float(x), float(y), pa->thread);
          done = true;
        }
        if (pix[3] == 0.0f) {
          QVI_v4_copy(pix, sky);
        }
        else {
          alpha_under(pix, sky);
        }
      }
    }
    if ((row & 1) && test_break()) {
      break;
    }
  }
}

// Turns speeds that no sample replaced into zero. This has to wait until shading is over: zero is
// the slowest speed there is, so passes_add_filtered could not replace it with a real one.
void vector_pass_unset_clear(RenderLayer *rl, RenderPart *pa)
{
  RenderLayer *layers[RE_MAX_OSA];
  const int count = sample_layers_get(pa, rl, layers);
  for (int s = 0; s < count; s++) {
    float *vec = RE_layer_pass_rect(layers[s], RE_PASS_VECTOR);
    if (vec == nullptr) {
      return;
    }
    const size_t n = part_pixels(pa) * 4;
    for (size_t i = 0; i < n; i++) {
      if (vec[i] == RE_PASS_VECTOR_EMPTY) {
        vec[i] = 0.0f;
      }
    }
  }
}

// Divides premultiplied colour by alpha, so 0.2 at alpha 0.5 becomes 0.4. Zero alpha is left out
// to avoid a division by zero, and opaque pixels need no change. It is the last step on a layer,
// as the blending steps before it expect premultiplied colour.
void straight_alpha_convert(RenderLayer *rl, RenderPart *pa)
{
  RenderLayer *layers[RE_MAX_OSA];
  const int count = sample_layers_get(pa, rl, layers);
  const size_t n = part_pixels(pa);
  for (int s = 0; s < count; s++) {
    float *rect = layers[s]->rect;
    for (size_t i = 0; i < n; i++) {
      float *p = rect + i * 4;
      if (p[3] > 0.0f && p[3] < 1.0f) {
        const float inv = 1.0f / p[3];
        p[0] *= inv;
        p[1] *= inv;
        p[2] *= inv;
      }
    }
  }
}

namespace
{

/* Every row on the part's thread, each pixel added into the layer as it is shaded. */
void shade_tile_rows_in_turn(RenderPart *pa, RenderLayer *rl, ShadingSampleSet *ssamp)
{
  const int c = pa->crop ? 1 : 0;
  pa->result->shown_layer = rl;
  PixStr **lists = reinterpret_cast<PixStr **>(pa->rect_pixlists);
  const bool full_sample = pa->full_results.first != nullptr;
  int visited = 0;
  for (int y = pa->disp_rect.ymin + c, row = 0; y < pa->disp_rect.ymax - c; y++, row++) {
    const int yo = y - pa->disp_rect.ymin;
    for (int x = pa->disp_rect.xmin + c; x < pa->disp_rect.xmax - c; x++) {
      const int off = yo * pa->width + (x - pa->disp_rect.xmin);
      // visited counts empty pixels too, so a seed depends on the pixel's place alone and equals
      // the one rows_shade_row takes for the same pixel.
      QVI_thread_rand_seed(pa->thread, unsigned(pa->width * pa->disp_rect.ymin + visited));
      visited++;
      if (lists[off] == nullptr || !shading_samples_shade(ssamp, lists[off], x, y)) {
        continue;
      }
      for (int i = 0; i < ssamp->count; i++) {
        const ShadingPoint *shi = &ssamp->points[i];
        const ShadingOutput *shr = &ssamp->outputs[i];
        // Full-sample layers each take the whole unfiltered sample for every sub-sample bit it
        // covers; otherwise the one layer blends it by its mask.
        if (full_sample) {
          for (int s = 0; s < render_active->sample_count; s++) {
            if ((shi->mask & (1 << s)) && ssamp->layers[s]) {
              passes_add(ssamp->layers[s], off, shi, shr);
            }
          }
        }
        else {
          passes_add_filtered(rl, (unsigned short)shi->mask, pa->width, off, shi, shr);
        }
      }
    }
    if ((row & 1) && test_break()) {
      break;
    }
    pa->result->drawn_rect.ymax++;
    part_progress_show(pa);
  }
}

/* A shaded sample kept until the part's thread adds it into the layer. */
struct RowSample {
  float combined[4];
  float z;
  unsigned short mask;
};

/* The rows of one layer of a part with pixel lists, shaded by any thread into samples kept per
 * pixel, then added into the layer in pixel order by the part's thread. */
struct OversampledRows : PartRowJob {
  RenderPart *pa;
  RenderLayer *rl;
  PixStr **lists;
  int crop;
  int row_width;     /* pixels shaded in a row */
  int *first;        /* per shaded pixel its first kept sample; one entry more at the end */
  unsigned char *count;
  RowSample *samples;
};

// What one thread needs to shade rows: a sample set of its own, which shading writes into, and the
// thread number that picks its random state.
struct RowThread {
  ShadingSampleSet *ssamp;
  int thread;
};

/* True when the kept samples carry every pass of the layer. */
bool passes_kept(const RenderLayer *rl)
{
  for (const RenderPass *rp = static_cast<const RenderPass *>(rl->passes.first); rp;
       rp = rp->next) {
    // Passes without a buffer are skipped by passes_add_filtered and so may be missing from
    // RowSample. A further kind may be let through here only if RowSample carries its data too.
    if (rp->rect != nullptr && rp->type != RE_PASS_Z) {
      return false;
    }
  }
  return true;
}

/* Other threads may shade rows only where nothing of the part belongs to its own thread:
 * irregular shadow buffers and occlusion caches are made per part thread. */
bool rows_shareable(const RenderPart *pa, const RenderLayer *rl)
{
  if (pa->full_results.first != nullptr || render_active->occlusion_tree || !passes_kept(rl)) {
    return false;
  }
  for (const GroupObject *go = static_cast<const GroupObject *>(render_active->lights.first); go;
       go = go->next) {
    const RenderLamp *lar = static_cast<const RenderLamp *>(go->lampren);
    if (lar && lar->shadow_buffer && lar->buftype == LA_SHADBUF_IRREGULAR) {
      return false;
    }
  }
  return true;
}

void *rows_thread_begin(PartRowJob *job, int thread)
{
  OversampledRows &rows = *static_cast<OversampledRows *>(job);
  RowThread *state = MEM_calloc_struct<RowThread>("row thread");
  if (state == nullptr) {
    return nullptr;
  }
  state->ssamp = MEM_calloc_array<ShadingSampleSet>(1, "shade sample set");
  if (state->ssamp == nullptr) {
    MEM_free_block(state);
    return nullptr;
  }
  state->thread = thread;
  shading_samples_init(state->ssamp, rows.pa, rows.rl);
  // shading_samples_init is given only the part and the layer, so the thread doing the work is set
  // afterwards.
  for (ShadingPoint &shi : state->ssamp->points) {
    shi.thread = thread;
  }
  return state;
}

void rows_thread_end(PartRowJob * /*job*/, void *data)
{
  RowThread *state = static_cast<RowThread *>(data);
  MEM_free_block(state->ssamp);
  MEM_free_block(state);
}

// Shades one inner row into the kept samples. Threads do not meet in the results: a row writes
// only the counts and sample ranges of its own pixels, and the layer is left to the merge in
// shade_tile_rows_shared.
void rows_shade_row(PartRowJob *job, void *data, int row)
{
  OversampledRows &rows = *static_cast<OversampledRows *>(job);
  const RowThread &state = *static_cast<RowThread *>(data);
  RenderPart *pa = rows.pa;
  if (test_break()) {
    return;
  }
  const int c = rows.crop;
  const int y = pa->disp_rect.ymin + c + row;
  const int yo = y - pa->disp_rect.ymin;
  int pixel = row * rows.row_width;
  for (int x = pa->disp_rect.xmin + c; x < pa->disp_rect.xmax - c; x++, pixel++) {
    const int off = yo * pa->width + (x - pa->disp_rect.xmin);
    /* Each pixel's numbers start from its place in the part, whichever thread shades it. */
    QVI_thread_rand_seed(state.thread, unsigned(pa->width * pa->disp_rect.ymin + pixel));
    if (rows.lists[off] == nullptr ||
        !shading_samples_shade(state.ssamp, rows.lists[off], x, y)) {
      continue;
    }
    const int room = rows.first[pixel + 1] - rows.first[pixel];
    // Held to the room reserved from the pixel's list, so a pixel cannot write into the samples of
    // the next one.
    const int n = std::min(state.ssamp->count, room);
    RowSample *kept = rows.samples + rows.first[pixel];
    for (int i = 0; i < n; i++) {
      const ShadingOutput &shr = state.ssamp->outputs[i];
      std::memcpy(kept[i].combined, shr.combined, sizeof(kept[i].combined));
      kept[i].z = shr.z;
      kept[i].mask = (unsigned short)state.ssamp->points[i].mask;
    }
    rows.count[pixel] = (unsigned char)n;
  }
}

/* The samples a pixel's list can give at most: one per face, one per sub-sample for faces
 * shaded at every sub-sample. */
int list_samples_most(const PixStr *ps)
{
  int n = 0;
  for (; ps; ps = ps->next) {
    n += sample_mask_count(ps->mask);
  }
  return std::min(n, RE_MAX_OSA);
}

/* Below this many samples a part is not worth other threads' joining. */
const int rows_shared_least = 1024;

/* shade_tile_oversampled with the rows open to idle render threads; false (nothing done) when
 * the part's layer cannot be shared or there is no memory for the kept samples. */
bool shade_tile_rows_shared(RenderPart *pa, RenderLayer *rl, ShadingSampleSet *ssamp)
{
  if (!rows_shareable(pa, rl)) {
    return false;
  }
  const int c = pa->crop ? 1 : 0;
  const int row_width = pa->width - 2 * c, row_count = pa->height - 2 * c;
  if (row_width <= 0 || row_count <= 0) {
    return false;
  }
  PixStr **lists = reinterpret_cast<PixStr **>(pa->rect_pixlists);
  const size_t pixels = size_t(row_width) * size_t(row_count);
  int *first = static_cast<int *>(MEM_alloc_block(sizeof(int) * (pixels + 1), "row samples"));
  // Zeroed because rows_shade_row skips pixels without writing their count.
  unsigned char *count =
      static_cast<unsigned char *>(MEM_alloc_block_zeroed(pixels, "row sample counts"));
  if (!first || !count) {
    for (void *block : {static_cast<void *>(first), static_cast<void *>(count)}) {
      if (block) {
        MEM_free_block(block);
      }
    }
    return false;
  }
  size_t total = 0;
  for (int row = 0, pixel = 0; row < row_count; row++) {
    const int yo = row + c;
    for (int xo = c; xo < pa->width - c; xo++, pixel++) {
      // Running sum: pixels with room for 2, 0 and 3 samples start at 0, 2 and 2, with 5 in the
      // closing entry.
      first[pixel] = int(total);
      total += size_t(list_samples_most(lists[yo * pa->width + xo]));
    }
  }
  first[pixels] = int(total);
  // At least one element, so that a tile with nothing to shade is not taken for lack of memory.
  RowSample *samples = static_cast<RowSample *>(
      MEM_alloc_block(sizeof(RowSample) * std::max<size_t>(total, 1), "row samples"));
  if (!samples) {
    MEM_free_block(first);
    MEM_free_block(count);
    return false;
  }

  OversampledRows rows;
  rows.thread_begin = rows_thread_begin;
  rows.shade_row = rows_shade_row;
  rows.thread_end = rows_thread_end;
  rows.pa = pa;
  rows.rl = rl;
  rows.lists = lists;
  rows.crop = c;
  rows.row_width = row_width;
  rows.first = first;
  rows.count = count;
  rows.samples = samples;
  /* The last row is the part's thread's own, so its random state after the rows is that of
   * one thread shading them all. */
  rows.rows = row_count - 1;
  RowThread own = {ssamp, pa->thread};
  if (total >= size_t(rows_shared_least) && rows.rows > 1) {
    part_rows_publish(&rows);
  }
  // The merge below reads what all rows kept, so it depends on no row still being in work when
  // this returns.
  part_rows_run(&rows, &own);
  rows_shade_row(&rows, &own, row_count - 1);

  pa->result->shown_layer = rl;
  int done_rows = 0;
  // Samples enter the layer row by row and pixel by pixel here, so the sums do not depend on which
  // thread shaded what. After a break the kept samples are dropped, and the layer gets none of
  // them.
  if (!test_break()) {
    // Only combined and z are filled from the kept samples, which is enough because passes_kept
    // let no other pass through; that also allows the null shading point below.
    ShadingOutput shr;
    std::memset(&shr, 0, sizeof(shr));
    for (int row = 0, pixel = 0; row < row_count; row++) {
      const int yo = row + c;
      for (int xo = c; xo < pa->width - c; xo++, pixel++) {
        const RowSample *kept = samples + first[pixel];
        for (int i = 0; i < count[pixel]; i++) {
          std::memcpy(shr.combined, kept[i].combined, sizeof(shr.combined));
          shr.z = kept[i].z;
          passes_add_filtered(rl, kept[i].mask, pa->width, yo * pa->width + xo, nullptr, &shr);
        }
      }
    }
    done_rows = row_count;
  }
  pa->result->drawn_rect.ymax = -2 * c + done_rows;
  part_progress_show(pa);
  MEM_free_block(samples);
  MEM_free_block(first);
  MEM_free_block(count);
  return true;
}

} // namespace

// Shades the pixel lists of one layer. The shadow buffers and the occlusion cache of the part have
// to exist before any sample is shaded and are released after the last one, whichever of the two
// ways shades the rows.
void shade_tile_oversampled(RenderPart *pa, RenderLayer *rl)
{
  if (test_break()) {
    return;
  }
  const bool shadows = render_active->settings.mode & R_SHADOW;
  if (shadows) {
    isb_create(pa, nullptr);
  }
  ShadingSampleSet *ssamp = MEM_calloc_array<ShadingSampleSet>(1, "shade sample set");
  if (ssamp == nullptr) {
    return;
  }
  shading_samples_init(ssamp, pa, rl);
  if (render_active->occlusion_tree) {
    occ_cache_fill_part(pa);
  }
  const int c = pa->crop ? 1 : 0;
  pa->result->drawn_rect.ymin = 0;
  pa->result->drawn_rect.ymax = -2 * c;
  // False means that nothing was added to the layer yet, so shading all rows in turn does not
  // count samples twice.
  if (!shade_tile_rows_shared(pa, rl, ssamp)) {
    shade_tile_rows_in_turn(pa, rl, ssamp);
  }
  pa->result->shown_layer = nullptr;
  MEM_free_block(ssamp);
  if (shadows) {
    isb_free(pa);
  }
  if (render_active->occlusion_tree) {
    occ_cache_free_part(pa);
  }
}

namespace
{

int *part_buffer(const RenderPart *pa, const char *tag)
{
  return static_cast<int *>(render_scratch_new(sizeof(int) * part_pixels(pa), tag, false));
}

void free_part_buffers(RenderPart *pa)
{
  for (int **b : {&pa->recto, &pa->rectp, &pa->rectz}) {
    render_buffer_free(*b);
    *b = nullptr;
  }
}

/* The face, instance and depth buffers of the tile; false (none kept) on no memory. */
bool part_buffers_make(RenderPart *pa)
{
  pa->recto = part_buffer(pa, "recto");
  pa->rectp = part_buffer(pa, "rectp");
  pa->rectz = part_buffer(pa, "rectz");
  if (!pa->recto || !pa->rectp || !pa->rectz) {
    free_part_buffers(pa);
    return false;
  }
  return true;
}

/* The transparent pass, halos, sky, edges, vector clearing and straight alpha of one layer. */
void layer_finish(RenderPart *pa, RenderLayer *rl, ListBase *pools, float *edges, bool aa,
                  bool broke)
{
  const RenderSession &r = *render_active;
  // The order of steps matters: halos and transparency are added before the sky goes underneath,
  // and the conversion to straight alpha comes last.
  if ((r.flags & re_flag_lamphalo) && (rl->layer_flags & RE_LAYER_HALO)) {
    lamp_halo_tile(pa, rl);
  }
  if ((r.flags & re_flag_halo) && (rl->layer_flags & RE_LAYER_HALO)) {
    halo_tile(pa, rl);
  }
  const bool strands = r.totstrand > 0;
  if (((r.flags & re_flag_ztra) || strands) &&
      (rl->layer_flags & (RE_LAYER_ZTRANSP | RE_LAYER_STRAND))) {
    if (aa && pa->full_results.first) {
      zbuffer_transp_shade(pa, rl, rl->rect, pools);
    }
    else {
      const size_t n = part_pixels(pa);
      float *transp = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float) * 4 * n, "alpha layer"));
      if (transp) {
        if (rl->rect_saved) {
          MEM_free_block(rl->rect_saved);
        }
        // The transparent buffer stands in as the layer's rect during the pass, so code writing
        // through rl reaches it too. Afterwards it stays with the layer as rect_saved; that is why
        // an older one is freed above and transp is not freed here.
        rl->rect_saved = rl->rect;
        rl->rect = transp;
        unsigned short *tmask = zbuffer_transp_shade(pa, rl, transp, aa ? pools : nullptr);
        rl->rect = rl->rect_saved;
        rl->rect_saved = transp;
        // Holds the coverage of the solid faces, so it goes to alpha_over_masked as its dmask.
        unsigned short *smask = (aa && tmask) ? solid_mask_make(pa) : nullptr;
        const unsigned short full = (unsigned short)((1 << r.sample_count) - 1);
        for (size_t i = 0; i < n; i++) {
          // Masks matter only where solid faces leave sub-samples open. A fully covered pixel, or
          // missing masks, takes the plain blend by alpha.
          if (tmask && smask && smask[i] != full) {
            alpha_over_masked(smask[i], tmask[i], rl->rect + i * 4, transp + i * 4);
          }
          else {
            alpha_over(rl->rect + i * 4, transp + i * 4);
          }
        }
        if (tmask) {
          MEM_free_block(tmask);
        }
        if (smask) {
          MEM_free_block(smask);
        }
      }
    }
  }
  if (rl->layer_flags & RE_LAYER_SKY) {
    atmosphere_tile(rl, pa);
    sky_tile(rl, pa);
  }
  if (edges && edges_wanted(rl) && (aa || !broke)) {
    edge_add(pa, rl->rect, edges);
  }
  if (rl->pass_flags & RE_PASS_VECTOR) {
    vector_pass_unset_clear(rl, pa);
  }
  if (r.settings.alphamode & re_alphamode_straight_bit) {
    straight_alpha_convert(rl, pa);
  }
}

void rectmask_make(RenderPart *pa, const RenderLayer *rl)
{
  if ((rl->layer_flags & RE_LAYER_ZMASK) && (rl->layer_flags & RE_LAYER_NEG_ZMASK)) {
    pa->rectmask = part_buffer(pa, "rectmask");
  }
}

void rectmask_free(RenderPart *pa)
{
  if (pa->rectmask) {
    MEM_free_block(pa->rectmask);
    pa->rectmask = nullptr;
  }
}

} // namespace

// The oversampled tile, one layer at a time. Lists, pools and edges are made and dropped per
// layer, while the three part buffers serve them all. Without memory for the lists, solid shading
// is skipped but layer_finish still runs.
void zbuffer_shade_tile_aa(RenderPart *pa)
{
  const RenderSession &r = *render_active;
  if (!part_buffers_make(pa)) {
    return;
  }
  const size_t n = part_pixels(pa);
  for (RenderLayer *rl = static_cast<RenderLayer *>(pa->result->layers.first); rl; rl = rl->next) {
    rectmask_make(pa, rl);
    ListBase pools = {nullptr, nullptr};
    pool_new(&pools);
    // Has to start as null pointers, since pixel_list_add follows whatever a slot holds.
    pa->rect_pixlists = static_cast<void **>(
        render_scratch_new(sizeof(void *) * (n + 1), "zbufDArectd", true));
    float *edges = nullptr;
    if (edges_wanted(rl)) {
      edges = static_cast<float *>(render_scratch_new(sizeof(float) * n, "rectedge", true));
    }
    if (pa->rect_pixlists) {
      PixelListFill fill = {rl, &pools, edges};
      // Sub-samples are taken four at a time, with the group's first index on the part: 8 samples
      // run as 0 and 4. The index goes back to 0 before shading.
      for (pa->sample_group = 0; pa->sample_group < r.sample_count; pa->sample_group += 4) {
        zpass_solid(pa, rl, pixel_lists_fill, &fill);
        if (test_break()) {
          break;
        }
      }
      pa->sample_group = 0;
      if (rl->layer_flags & RE_LAYER_SOLID) {
        shade_tile_oversampled(pa, rl);
      }
    }
    layer_finish(pa, rl, &pools, edges, true, false);
    if (pa->rect_pixlists) {
      render_buffer_free(pa->rect_pixlists);
      pa->rect_pixlists = nullptr;
    }
    // The lists point into the pools, and layer_finish still reads them for the solid mask, so the
    // pools go only now.
    pixel_pools_free(&pools);
    if (edges) {
      render_buffer_free(edges);
    }
    rectmask_free(pa);
  }
  free_part_buffers(pa);
  pa->result->drawn_rect.ymin = pa->result->drawn_rect.ymax = 0;
  pa->result->shown_layer = render_active_layer(render_active, pa->result);
}

// The tile with one sample per pixel: shaded straight from the part buffers, with no lists, pools
// or crop border.
void zbuffer_shade_tile(RenderPart *pa)
{
  if (!part_buffers_make(pa)) {
    return;
  }
  const size_t n = part_pixels(pa);
  ShadingSampleSet *ssamp = MEM_calloc_array<ShadingSampleSet>(1, "shade sample set");
  for (RenderLayer *rl = static_cast<RenderLayer *>(pa->result->layers.first); ssamp && rl;
       rl = rl->next) {
    rectmask_make(pa, rl);
    shading_samples_init(ssamp, pa, rl);
    zpass_solid(pa, rl, nullptr, nullptr);
    float *edges = nullptr;
    bool broke = test_break();
    if (!broke) {
      if (edges_wanted(rl)) {
        edges = static_cast<float *>(render_scratch_new(sizeof(float) * n, "rectedge", true));
        if (edges) {
          edge_detect(pa, edges, pa->rectz);
        }
      }
      pa->result->drawn_rect.ymin = 0;
      pa->result->shown_layer = rl;
      if (rl->layer_flags & RE_LAYER_SOLID) {
        const bool shadows = render_active->settings.mode & R_SHADOW;
        if (shadows) {
          isb_create(pa, nullptr);
        }
        if (render_active->occlusion_tree) {
          occ_cache_fill_part(pa);
        }
        int off = 0;
        for (int y = pa->disp_rect.ymin, row = 0; y < pa->disp_rect.ymax; y++, row++) {
          for (int x = pa->disp_rect.xmin; x < pa->disp_rect.xmax; x++, off++) {
            QVI_thread_rand_seed(pa->thread, unsigned(pa->width * pa->disp_rect.ymin + off));
            if (pa->rectp[off] == 0) {
              continue;
            }
            // A one-record list on the stack for shading_samples_shade; the full mask makes the
            // face count for every sub-sample bit.
            PixStr ps = {nullptr, pa->recto[off], pa->rectp[off], pa->rectz[off], 0, 0xFFFF, 0};
            if (shading_samples_shade(ssamp, &ps, x, y)) {
              passes_add(rl, off, &ssamp->points[0], &ssamp->outputs[0]);
            }
          }
          if ((row & 1) && test_break()) {
            broke = true;
            break;
          }
          pa->result->drawn_rect.ymax++;
          part_progress_show(pa);
        }
        if (render_active->occlusion_tree) {
          occ_cache_free_part(pa);
        }
        if (shadows) {
          isb_free(pa);
        }
      }
      pa->result->shown_layer = nullptr;
    }
    layer_finish(pa, rl, nullptr, edges, false, broke || test_break());
    if (edges) {
      render_buffer_free(edges);
    }
    rectmask_free(pa);
  }
  if (ssamp) {
    MEM_free_block(ssamp);
  }
  free_part_buffers(pa);
  pa->result->drawn_rect.ymin = pa->result->drawn_rect.ymax = 0;
  pa->result->shown_layer = render_active_layer(render_active, pa->result);
}

// A sample count of 0 means no oversampling.
void render_part_shade(RenderPart *pa)
{
  if (render_active->sample_count) {
    zbuffer_shade_tile_aa(pa);
  }
  else {
    zbuffer_shade_tile(pa);
  }
}
