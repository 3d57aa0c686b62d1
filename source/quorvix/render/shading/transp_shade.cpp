/* Shading the transparent samples of a part: per pixel the samples in depth order, front to back
 * until opaque, into the colour buffer and the passes. */

#include "transp_shade.h"

#include "RE_database.h"
#include "RE_pipeline.h"
#include "render_parts.h"
#include "RE_render_types.h"
#include "material_shade.h"
#include "pixel_filter.h"
#include "shading_models.h"
#include "shading_point.h"
#include "tile_shading.h"
#include "zbuf_transp.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"

#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// Shades the transparent samples of a part and composites them into a colour buffer and the
// layer's passes. zbuffer_transp_shade drives it: the transparent z pass fills per-pixel blocks,
// row_gather copies them into one row, transp_row_sort orders it, and the row is walked from its
// last entry, the nearest, backwards. transp_sample_shade leaves its result in the shared sample
// set, and transp_accumulate puts that under one accumulator per sub-sample, so the order of the
// walk decides the colour. With anti-aliasing the accumulators are then filtered into the buffer,
// or sent to separate sample layers; the passes follow from the same accumulators.
static const int transp_pass_fields3[] = {RE_PASS_NORMAL, RE_PASS_EMIT,     RE_PASS_DIFFUSE,
                                          RE_PASS_SPEC,   RE_PASS_SHADOW,   RE_PASS_AO,
                                          RE_PASS_ENVIRONMENT, RE_PASS_INDIRECT,
                                          RE_PASS_REFLECT, RE_PASS_REFRACT};

// Maps a pass type to its three-float field. Null means the type has no such field, and
// transp_passes_merge and transp_passes_add rely on that to skip a pass such as the object index.
static float *output_vec3(ShadingOutput *shr, int type)
{
  switch (type) {
    case RE_PASS_NORMAL:
      return shr->normal;
    case RE_PASS_EMIT:
      return shr->emit;
    case RE_PASS_DIFFUSE:
      return shr->diffuse;
    case RE_PASS_SPEC:
      return shr->specular;
    case RE_PASS_SHADOW:
      return shr->shadow;
    case RE_PASS_AO:
      return shr->ao;
    case RE_PASS_ENVIRONMENT:
      return shr->env;
    case RE_PASS_INDIRECT:
      return shr->indirect;
    case RE_PASS_REFLECT:
      return shr->reflect;
    case RE_PASS_REFRACT:
      return shr->refract;
    default:
      return nullptr;
  }
}

static const float *output_vec3(const ShadingOutput *shr, int type)
{
  // Casting const away is harmless here, because the other overload only picks an address and the
  // result becomes const again on return.
  return output_vec3(const_cast<ShadingOutput *>(shr), type);
}

// The offset counts pixels, so it is scaled by the pass's own channel count. The size_t casts keep
// the product out of int range limits.
static float *pass_pixel(RenderPass *rp, int offset)
{
  return rp->rect + size_t(offset) * size_t(rp->channels);
}

void transp_row_sort(TranspRowEntry *row, int count)
{
  // Two entries need just one comparison and skip the general sort. Equal depths keep their order
  // here, while std::sort promises no order for them.
  if (count == 2) {
    if (row[0].z < row[1].z) {
      std::swap(row[0], row[1]);
    }
    return;
  }
  std::sort(row, row + count,
            [](const TranspRowEntry &a, const TranspRowEntry &b) { return a.z > b.z; });
}

int transp_accumulate(int pass_flag, ShadingOutput *outputs, const ShadingSampleSet *ssamp)
{
  // Without anti-aliasing sample_count is 0, which is handled as one sub-sample using mask bit 0.
  const int osa = render_active->sample_count ? render_active->sample_count : 1;
  int left = 0;
  for (int s = 0; s < osa; s++) {
    ShadingOutput *acc = &outputs[s];
    for (int i = 0; i < ssamp->count; i++) {
      const ShadingPoint *shi = &ssamp->points[i];
      // A shaded point counts only for the sub-samples its mask covers. With mask 5, accumulators
      // 0 and 2 receive it and 1 does not.
      if (!(shi->mask & (1 << s))) {
        continue;
      }
      const ShadingOutput *shr = &ssamp->outputs[i];
      // The share of this sample still visible through what lies in front. It must be taken before
      // alpha_under raises the accumulated alpha. With 0.5 accumulated and a sample alpha of 0.4,
      // f is 0.5 * 0.4 = 0.2.
      const float f = (1.0f - acc->combined[3]) * shr->combined[3];
      alpha_under(acc->combined, shr->combined);
      acc->z = std::min(acc->z, shr->z);
      // Speed is copied, not blended, so the last sample composited into this sub-sample sets it.
      if (pass_flag & RE_PASS_VECTOR) {
        std::memcpy(acc->speed, shr->speed, sizeof(acc->speed));
      }
      if (pass_flag & ~(RE_PASS_Z | RE_PASS_VECTOR | RE_PASS_INDEXOB)) {
        if (pass_flag & RE_PASS_RGBA) {
          alpha_under(acc->color, shr->color);
        }
        // Every type in the table needs a case in output_vec3, since the pointers are used below
        // without a null test.
        for (int type : transp_pass_fields3) {
          if (pass_flag & type) {
            float *d = output_vec3(acc, type);
            const float *src = output_vec3(shr, type);
            for (int c = 0; c < 3; c++) {
              d[c] += f * src[c];
            }
          }
        }
        if (pass_flag & RE_PASS_MIST) {
          acc->mist += f * shr->mist;
        }
      }
    }
    // Alpha approaches 1 without having to reach it, so the limit lets the caller stop early. Two
    // layers of alpha 0.97 give 0.97 + 0.03 * 0.97 = 0.9991, which counts as opaque.
    if (acc->combined[3] <= 0.999f) {
      left++;
    }
  }
  return left;
}

// Folds the sub-sample accumulators into outputs[0], which is overwritten. Whatever needs the
// separate sub-samples, such as the filtering of combined, has to run before this.
void transp_passes_merge(const RenderLayer *rl, ShadingOutput *outputs)
{
  const int osa = render_active->sample_count ? render_active->sample_count : 1;
  const float w = 1.0f / float(osa);
  for (const RenderPass *rp = static_cast<const RenderPass *>(rl->passes.first); rp;
       rp = rp->next) {
    float *first = nullptr;
    int channels = 0;
    switch (rp->type) {
      case RE_PASS_Z:
        first = &outputs[0].z;
        channels = 1;
        break;
      case RE_PASS_MIST:
        first = &outputs[0].mist;
        channels = 1;
        break;
      case RE_PASS_RGBA:
        first = outputs[0].color;
        channels = 4;
        break;
      case RE_PASS_VECTOR:
        // Averaging motion vectors would mix unrelated directions, so the smallest one is kept,
        // measured by |x| + |y|. The two pairs of the speed are compared independently, and
        // sub-samples that nothing covered are passed over.
        for (int s = 1; s < osa; s++) {
          if (outputs[s].combined[3] > 0.0f) {
            for (int pair = 0; pair < 4; pair += 2) {
              const float *sp = outputs[s].speed + pair;
              float *dp = outputs[0].speed + pair;
              if (std::fabs(sp[0]) + std::fabs(sp[1]) < std::fabs(dp[0]) + std::fabs(dp[1])) {
                dp[0] = sp[0];
                dp[1] = sp[1];
              }
            }
          }
        }
        continue;
      default:
        first = output_vec3(&outputs[0], rp->type);
        channels = 3;
        break;
    }
    if (!first) {
      continue;
    }
    // The field's byte offset is the same in each accumulator, so one loop can sum any float field
    // across the array.
    const ptrdiff_t off = reinterpret_cast<char *>(first) - reinterpret_cast<char *>(&outputs[0]);
    for (int c = 0; c < channels; c++) {
      float sum = 0.0f;
      for (int s = 0; s < osa; s++) {
        sum += reinterpret_cast<const float *>(reinterpret_cast<const char *>(&outputs[s]) +
                                               off)[c];
      }
      // Written only once the sum is complete, because first lies inside outputs[0], which is
      // itself one of the summed entries.
      first[c] = sum * w;
    }
  }
}

// Puts the accumulated transparent result over what the passes already hold. The caller supplies
// alpha, as it may be a mean over sub-samples and not the one in shr.
void transp_passes_add(RenderLayer *rl, int offset, const ShadingOutput *shr, float alpha)
{
  for (RenderPass *rp = static_cast<RenderPass *>(rl->passes.first); rp; rp = rp->next) {
    if (!rp->rect) {
      continue;
    }
    float *d = pass_pixel(rp, offset);
    if (rp->type == RE_PASS_Z) {
      d[0] = std::min(d[0], shr->z);
    }
    else if (rp->type == RE_PASS_RGBA) {
      alpha_over(d, shr->color);
    }
    else if (rp->type == RE_PASS_MIST) {
      // The source was already weighted by coverage in transp_accumulate, so only the old value is
      // scaled. With alpha 0.4, an old value of 1.0 and 0.3 to add, the result is 0.6 * 1.0 + 0.3
      // = 0.9.
      d[0] = (1.0f - alpha) * d[0] + shr->mist;
    }
    else if (const float *src = output_vec3(shr, rp->type)) {
      for (int c = 0; c < 3; c++) {
        d[c] = (1.0f - alpha) * d[c] + src[c];
      }
    }
  }
}

static RenderPass *find_pass(RenderLayer *rl, int type)
{
  for (RenderPass *rp = static_cast<RenderPass *>(rl->passes.first); rp; rp = rp->next) {
    // A pass without a buffer is treated as absent, so callers can write to rect without a further
    // test.
    if (rp->type == type && rp->rect) {
      return rp;
    }
  }
  return nullptr;
}

void transp_speed_add(RenderLayer *rl, int offset, const float *speed, float alpha,
                      void **solid_lists)
{
  RenderPass *rp = find_pass(rl, RE_PASS_VECTOR);
  if (!rp) {
    return;
  }
  float *d = pass_pixel(rp, offset);
  // A null speed means the pixel has no transparent sample. Channels still holding the empty
  // marker become 0, and real speeds from solid faces stay.
  if (!speed) {
    for (int c = 0; c < 4; c++) {
      if (d[c] == RE_PASS_VECTOR_EMPTY) {
        d[c] = 0.0f;
      }
    }
    return;
  }
  // With no solid faces listed at this pixel, or when they are nearly hidden, the transparent
  // speed simply replaces the old one.
  if (!solid_lists || !solid_lists[offset] || alpha > 0.95f) {
    std::memcpy(d, speed, 4 * sizeof(float));
    return;
  }
  for (int pair = 0; pair < 4; pair += 2) {
    // Solid and transparent surfaces both show, so the slower motion wins for each pair. A stored
    // (3, 4) sums to 7 and gives way to (1, 2), which sums to 3.
    if (std::fabs(speed[pair]) + std::fabs(speed[pair + 1]) <
        std::fabs(d[pair]) + std::fabs(d[pair + 1])) {
      d[pair] = speed[pair];
      d[pair + 1] = speed[pair + 1];
    }
  }
}

void vector_pass_mark_unset(RenderLayer *rl, const RenderPart *pa, const float *rect)
{
  RenderPass *rp = find_pass(rl, RE_PASS_VECTOR);
  if (!rp || !rect) {
    return;
  }
  const size_t n = size_t(pa->width) * size_t(pa->height);
  for (size_t i = 0; i < n; i++) {
    // Zero alpha means nothing solid covered the pixel. The marker makes that different from a
    // surface that really stands still, whose speed is a valid 0.
    if (rect[4 * i + 3] == 0.0f) {
      std::fill(rp->rect + 4 * i, rp->rect + 4 * i + 4, RE_PASS_VECTOR_EMPTY);
    }
  }
}

/* One face or strand sample into the set; 1 when shaded. */
static int transp_sample_shade(int pass_flag, const TranspRowEntry *row, void *strand_cache,
                               ShadingSampleSet *ssamp, const RenderLayer *rl, int x, int y)
{
  if (row->segment != -1) {
    ss_sample_shade(row, ssamp, strand_cache, pass_flag);
    return 1;
    return 0;
  }
  PixStr ps = {nullptr, row->obi, row->p, row->z, 0, (unsigned short)row->mask, 0};
  shading_samples_fill(ssamp, &ps, x, y);
  // No shading point came out of the sample. Returning 0 makes the caller leave the accumulators
  // alone, as the set holds nothing to composite.
  if (ssamp->count == 0) {
    return 0;
  }
  shading_samples_ambient_occlusion(ssamp);
  const int flags = ssamp->points[0].pass_flag;
  // Full shading is needed only if something beyond depth and object index is wanted. For depth
  // alone, the negated view-space z of the point is enough.
  if (flags & ~(RE_PASS_Z | RE_PASS_INDEXOB)) {
    const bool halos = (render_active->flags & R_LAMPHALO) && (rl->layer_flags & RE_LAYER_HALO);
    for (int i = 0; i < ssamp->count; i++) {
      shading_point_set_texco(&ssamp->points[i]);
      shade_sample(&ssamp->points[i], &ssamp->outputs[i]);
      if (halos) {
        spot_halos_render(&ssamp->points[i], ssamp->outputs[i].combined,
                          ssamp->outputs[i].combined[3]);
      }
    }
  }
  else if (flags & RE_PASS_Z) {
    for (int i = 0; i < ssamp->count; i++) {
      ssamp->outputs[i].z = -ssamp->points[i].co[2];
    }
  }
  return 1;
}

// Releases the first count entries of a row. Given the index at which the walk stopped, it covers
// exactly the entries the walk never reached; faces hold nothing in the strand cache and are
// skipped.
static void strand_release(const TranspRowEntry *row, int count, void *cache)
{
  for (int i = 0; i < count; i++) {
    if (row[i].segment != -1) {
      ss_sample_release(&row[i], cache);
    }
  }
}

static int mask_bits(int mask, int osa)
{
  int n = 0;
  for (int s = 0; s < osa; s++) {
    n += (mask >> s) & 1;
  }
  return n;
}

static int row_gather(TranspRowEntry *row, const APixStr *ap, const APixStrStrand *aps, int osa)
{
  int n = 0;
  for (; ap; ap = ap->next) {
    // Each block holds up to four samples, and a zero p ends the used slots.
    for (int k = 0; k < 4 && ap->p[k]; k++) {
      // Samples beyond the row's capacity are dropped, which keeps the fixed array from
      // overflowing.
      if (n < TRANSP_MAX_ROW) {
        row[n++] = {ap->obi[k], ap->z[k], ap->p[k], ap->mask[k], -1, 0.0f, 0.0f};
      }
    }
  }
  for (; aps; aps = aps->next) {
    for (int k = 0; k < 4 && aps->p[k]; k++) {
      if (n < TRANSP_MAX_ROW) {
        // The strand's u and v are divided by the number of sub-samples covered: u 1.5 with mask 7
        // gives 1.5 / 3 = 0.5. The lower bound of 1 avoids dividing by zero on an empty mask.
        const float bits = float(std::max(mask_bits(aps->mask[k], osa), 1));
        row[n++] = {aps->obi[k], aps->z[k],        aps->p[k],       aps->mask[k],
                    aps->seg[k], aps->u[k] / bits, aps->v[k] / bits};
      }
    }
  }
  return n;
}

static void outputs_reset(ShadingOutput *outputs, int osa, bool vector)
{
  for (int s = 0; s < osa; s++) {
    std::memset(&outputs[s], 0, sizeof(ShadingOutput));
    // Zero would be the smallest depth and would win every std::min in transp_accumulate, so depth
    // starts at the empty value instead.
    outputs[s].z = RE_PASS_Z_EMPTY;
    if (vector) {
      std::fill(outputs[s].speed, outputs[s].speed + 4, RE_PASS_VECTOR_EMPTY);
    }
  }
}

unsigned short *zbuffer_transp_shade(RenderPart *pa, RenderLayer *rl, float *rect,
                                     ListBase *pools)
{
  RenderSession *re = render_active;
  if (re->test_break && re->test_break(re->test_break_handle)) {
    return nullptr;
  }
  // The accumulators and the layer list have RE_MAX_OSA entries, so a larger count would run past
  // them. The render is stopped through the break flag before anything is allocated.
  if (re->sample_count > RE_MAX_OSA) {
    std::printf("zbuffer_transp_shade: osa too large\n");
    QKE_globals_break_flag_set(1);
    return nullptr;
  }
  const int osa = re->sample_count ? re->sample_count : 1;
  const bool aa = re->sample_count > 0;
  const size_t n = size_t(pa->width) * size_t(pa->height);
  APixStr *apixbuf = MEM_calloc_array<APixStr>(n, "APixbuf");
  APixStrStrand *apixbuf_strand = nullptr;
  void *strand_cache = nullptr;
  if (re->totstrand && (rl->layer_flags & RE_LAYER_STRAND)) {
    apixbuf_strand = MEM_calloc_array<APixStrStrand>(n, "APixbufstrand");
    strand_cache = ss_cache_create();
  }
  auto ssamp = std::make_unique<ShadingSampleSet>();
  shading_samples_init(ssamp.get(), pa, rl);
  // Combined colour goes through rect, so its bit is removed. A zero pass_flag then means no pass
  // work at all.
  const int pass_flag = rl->pass_flags & ~RE_PASS_COMBINED;
  const float sample_alpha = 1.0f / float(osa);
  ListBase apix_pools = {nullptr, nullptr};
  unsigned short *ztramask = nullptr;
  bool isb_made = false;

  if (zpass_transparent_layer(pa, apixbuf, apixbuf_strand, &apix_pools, rl, strand_cache)) {
    RenderLayer *layers[RE_MAX_OSA];
    const int nlayers = sample_layers_get(pa, rl, layers);
    const bool full_sample = pa->full_results.first != nullptr;
    if ((re->settings.mode & R_SHADOW)) {
      // Needs the finished sample blocks, and has to come before any shading. The flag makes sure
      // that isb_free runs only after a matching create.
      isb_create(pa, apixbuf);
      isb_made = true;
    }
    if (aa && (rl->layer_flags & RE_LAYER_SOLID) && !full_sample) {
      ztramask = MEM_calloc_array<unsigned short>(n, "ztramask");
    }
    const bool vector = (pass_flag & RE_PASS_VECTOR) != 0;
    // Must run before the pixel loop, while the layer's alpha still describes solid coverage
    // alone.
    if (vector && (rl->layer_flags & RE_LAYER_SOLID)) {
      vector_pass_mark_unset(rl, pa, rl->rect_saved ? rl->rect_saved : rl->rect);
    }
    const int crop = pa->crop ? 1 : 0;
    if (pa->result) {
      pa->result->shown_layer = rl;
      pa->result->drawn_rect.ymax = -crop;
    }
    std::unique_ptr<TranspRowEntry[]> row(new TranspRowEntry[TRANSP_MAX_ROW]);
    std::unique_ptr<ShadingOutput[]> outputs(new ShadingOutput[RE_MAX_OSA]);
    for (int y = crop; y < pa->height - crop; y++) {
      if (re->test_break && re->test_break(re->test_break_handle)) {
        // A cancelled render leaves the loop but not the function, so the buffers and caches below
        // are still freed.
        break;
      }
      for (int x = crop; x < pa->width - crop; x++) {
        const int od = y * pa->width + x;
        const int ix = pa->disp_rect.xmin + x, iy = pa->disp_rect.ymin + y;
        const APixStr *ap = apixbuf + od;
        const APixStrStrand *aps = apixbuf_strand ? apixbuf_strand + od : nullptr;
        if (!ap->p[0] && !(aps && aps->p[0])) {
          if (vector) {
            transp_speed_add(rl, od, nullptr, 0.0f, pa->rect_pixlists);
          }
          continue;
        }
        const int count = row_gather(row.get(), ap, aps, osa);
        transp_row_sort(row.get(), count);
        if (pass_flag & RE_PASS_INDEXOB) {
          // Rows are sorted farthest first, so the last entry is the nearest. The index comes from
          // it alone, as indices cannot be blended; an instance out of range or without an object
          // gives 0.
          const TranspRowEntry &nearest = row[count - 1];
          const ObjectInstanceRen *obi = (nearest.obi >= 0 && nearest.obi < re->instance_count)
                                             ? &re->instances[nearest.obi]
                                             : nullptr;
          const float index = (obi && obi->object) ? float(obi->object->index) : 0.0f;
          for (int l = 0; l < nlayers; l++) {
            if (RenderPass *rp = find_pass(layers[l], RE_PASS_INDEXOB)) {
              pass_pixel(rp, od)[0] = index;
            }
          }
        }
        outputs_reset(outputs.get(), osa, vector);
        if (aa) {
          for (int a = count - 1; a >= 0; a--) {
            if (transp_sample_shade(pass_flag, &row[a], strand_cache, ssamp.get(), rl, ix, iy)) {
              if (ztramask) {
                // Collects the sub-samples touched by transparency, and only for entries that were
                // really shaded.
                ztramask[od] |= (unsigned short)row[a].mask;
              }
              if (transp_accumulate(pass_flag, outputs.get(), ssamp.get()) == 0) {
                // Everything behind is hidden once all sub-samples are opaque. Entries 0 to a - 1
                // are never shaded, so their strand samples are released here.
                strand_release(row.get(), a, strand_cache);
                break;
              }
            }
          }
          if (!full_sample) {
            float alpha = 0.0f;
            for (int s = 0; s < osa; s++) {
              // Each sub-sample is splatted with its own mask bit, so the filter weighs it by its
              // position inside the pixel.
              splat_mask_filter((unsigned short)(1 << s), outputs[s].combined, rect + od * 4,
                                pa->width);
              alpha += outputs[s].combined[3];
            }
            if (pass_flag) {
              // Turns the sum into the pixel's mean coverage. Four fully opaque sub-samples out of
              // eight give 4 / 8 = 0.5.
              alpha *= sample_alpha;
              transp_passes_merge(rl, outputs.get());
              transp_passes_add(rl, od, &outputs[0], alpha);
              if (vector) {
                transp_speed_add(rl, od, outputs[0].speed, alpha, pa->rect_pixlists);
              }
            }
          }
          else {
            // With full sample results sub-sample s belongs to layer s, so it is composited there
            // unfiltered and unaveraged.
            for (int s = 0; s < osa && s < nlayers; s++) {
              const float alpha = outputs[s].combined[3];
              if (alpha == 0.0f) {
                continue;
              }
              RenderLayer *l = layers[s];
              float *dst = (l->rect_saved ? l->rect_saved : l->rect) + od * 4;
              alpha_over(dst, outputs[s].combined);
              transp_passes_add(l, od, &outputs[s], alpha);
              if (vector) {
                transp_speed_add(l, od, outputs[s].speed, alpha, pa->rect_pixlists);
              }
            }
          }
        }
        else {
          for (int a = count - 1; a >= 0; a--) {
            if (transp_sample_shade(pass_flag, &row[a], strand_cache, ssamp.get(), rl, ix, iy)) {
              const int left = transp_accumulate(pass_flag, outputs.get(), ssamp.get());
              // One sub-sample needs no filter, so colour goes straight into rect. It is placed
              // under what is there, so anything rect holds on entry stays in front.
              alpha_under(rect + od * 4, ssamp->outputs[0].combined);
              if (left == 0) {
                strand_release(row.get(), a, strand_cache);
                break;
              }
            }
          }
          const float alpha = outputs[0].combined[3];
          if (alpha != 0.0f) {
            transp_passes_add(rl, od, &outputs[0], alpha);
            if (vector) {
              transp_speed_add(rl, od, outputs[0].speed, alpha, pa->rect_pixlists);
            }
          }
        }
      }
      if (pa->result) {
        pa->result->drawn_rect.ymax++;
        part_progress_show(pa);
      }
    }
  }
  if (pa->result) {
    pa->result->shown_layer = nullptr;
  }
  MEM_free_block(apixbuf);
  if (apixbuf_strand) {
    MEM_free_block(apixbuf_strand);
  }
  if (strand_cache) {
    ss_cache_free(strand_cache);
  }
  apixstr_pools_free(&apix_pools);
  (void)pools;
  if (isb_made) {
    isb_free(pa);
  }
  // The mask is the one buffer not freed here. It is null without anti-aliasing, without a solid
  // layer, with full sample results or when the z pass found nothing.
  return ztramask;
}
