/* The transparent z-buffer pass: sample blocks and their pools, the fill functions and the
 * opaque depth each sub-sample starts from. */

#include "zbuf_transp.h"

#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "zbuf.h"
#include "zbuf_bins.h"
#include "zbuf_shadow.h"
#include "zbuf_solid.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "material_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Records, per pixel of a part, the faces that pass the depth test against the opaque surface,
// with a mask of the sub-samples they cover. The layer and lamp entry points prepare matrix,
// jitter and layers, then call zpass_transparent, which gives each sub-sample its own span and
// opaque depth, projects a face once and rasterizes it into each span. The fill callbacks pass
// surviving pixels to apix_add, which writes into the caller's apixbuf and chains overflow blocks
// from a shared pool list. The heads must be zeroed beforehand, and the pools must outlive the
// reading of the lists.
APixStr *apixstr_pool_next(ZSpan *zspan)
{
  // pool_block is the block handed out last and pool_free counts those after it, so a zeroed span
  // starts here with a new pool.
  if (zspan->pool_free == 0) {
    APixStrPool *pool = MEM_calloc_struct<APixStrPool>("addpsmainA");
    pool->blocks = MEM_calloc_array<APixStr>(APIX_POOL_SIZE, "pixstr");
    QVI_list_push_back(zspan->pool_list, pool);
    zspan->pool_block = pool->blocks;
    // Block 0 is returned right away, which leaves 4095 of the 4096.
    zspan->pool_free = APIX_POOL_SIZE - 1;
    return pool->blocks;
  }
  APixStr *next = static_cast<APixStr *>(zspan->pool_block) + 1;
  zspan->pool_block = next;
  zspan->pool_free--;
  return next;
}

// The head blocks are not part of the pools, so a next pointer leading from them into a pool must
// not be followed after this call.
void apixstr_pools_free(ListBase *pools)
{
  while (APixStrPool *pool = static_cast<APixStrPool *>(pools->first)) {
    QVI_list_unlink(pools, pool);
    MEM_free_block(pool->blocks);
    MEM_free_block(pool);
  }
}

/* The slot walk: the face's entry of this pixel takes the span's sample bit. */
static void apix_add(ZSpan *zspan, APixStr *ap, int obi, int zvlnr, int z)
{
  while (true) {
    for (int k = 0; k < 4; k++) {
      // Slots fill in order and are not emptied here, so the first free one proves that the face
      // has no entry yet. New pool blocks are zeroed, which makes their slot 0 end the walk.
      if (ap->p[k] == 0) {
        ap->obi[k] = obi;
        ap->p[k] = zvlnr;
        ap->z[k] = z;
        ap->mask[k] = (unsigned short)zspan->sample_bit;
        return;
      }
      if (ap->p[k] == zvlnr && ap->obi[k] == obi) {
        // Only the mask grows; z stays that of the first sub-sample that hit. A face covering
        // samples 0 and 3 ends with mask 1 | 8 = 9.
        ap->mask[k] |= (unsigned short)zspan->sample_bit;
        return;
      }
    }
    // The fifth different face on a pixel gets here. Entries stand in drawing order, not in depth
    // order.
    if (!ap->next) {
      ap->next = apixstr_pool_next(zspan);
    }
    ap = ap->next;
  }
}

void fill_transparent(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                      const float *v3, const float *v4)
{
  ZSpanPlane plane;
  if (!zspan_polygon_setup(zspan, v1, v2, v3, v4, &plane)) {
    return;
  }
  const int w = zspan->width;
  // A smaller depth is nearer, so subtracting the offset pulls the face towards the viewer before
  // it is tested.
  double zy0 = plane.zy0 - double(zspan->depth_offset);
  for (int y = plane.my2; y >= plane.my0; y--, zy0 -= plane.zyd) {
    int first, last;
    zspan_row_range(zspan, plane.left[y], plane.right[y], &first, &last);
    const int row = y * w;
    // zy0 is the row's depth at x = 0; the jump to first lets the loop add just zxd per pixel. A
    // row with first beyond last draws nothing.
    double z = zy0 + double(first) * plane.zxd;
    for (int x = first; x <= last; x++, z += plane.zxd) {
      const int zi = zbuf_depth_clamp(z);
      // Both tests are strict: a face at exactly the opaque depth is not recorded, and with a mask
      // it must also lie behind the mask depth.
      if (zi < zspan->arectz[row + x] && (!zspan->rectmask || zi > zspan->rectmask[row + x])) {
        apix_add(zspan, zspan->APixbuf + row + x, obi, zvlnr, zi);
      }
    }
  }
}

static void line_transparent_pixel(ZSpan *zspan, int x, int y, int z, int obi, int zvlnr)
{
  // line_walk leaves clipping to its callback, so without this test a line leaving the raster
  // would index outside the buffers.
  if (x < 0 || y < 0 || x >= zspan->width || y >= zspan->height) {
    return;
  }
  const int i = y * zspan->width + x;
  if (z < zspan->arectz[i] && (!zspan->rectmask || z > zspan->rectmask[i])) {
    apix_add(zspan, zspan->APixbuf + i, obi, zvlnr, z);
  }
}

void line_transparent(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2)
{
  line_walk(zspan, obi, zvlnr, v1, v2, line_transparent_pixel);
}

// The branch depends on render_active's sample count, not on the count given to zpass_transparent.
// A part with neither rectz nor pixel lists, such as the lamp's, gets the empty depth under both
// settings.
void transparent_depth_init(const RenderPart *part, int *arectz, int *rectmask, int s)
{
  const size_t n = size_t(part->width) * size_t(part->height);
  if (render_active->sample_count == 0) {
    if (part->rectz) {
      std::memcpy(arectz, part->rectz, sizeof(int) * n);
    }
    else {
      std::fill(arectz, arectz + n, ZB_TRANSP_EMPTY);
    }
    if (rectmask && part->rectmask) {
      std::memcpy(rectmask, part->rectmask, sizeof(int) * n);
    }
    return;
  }
  if (!part->rect_pixlists) {
    std::fill(arectz, arectz + n, ZB_TRANSP_EMPTY);
    return;
  }
  const unsigned bit = 1u << s;
  for (size_t i = 0; i < n; i++) {
    // Stays when no list entry covers this sub-sample. No int exceeds 0x7FFFFFFF, so the same
    // value in rectmask keeps transparent faces out of that pixel.
    arectz[i] = 0x7FFFFFFF;
    if (rectmask) {
      rectmask[i] = 0x7FFFFFFF;
    }
    for (const PixStr *ps = static_cast<const PixStr *>(part->rect_pixlists[i]); ps;
         ps = ps->next) {
      // The first entry holding the sample's bit decides, and the rest of the list is not looked
      // at.
      if (ps->mask & bit) {
        arectz[i] = ps->z;
        if (rectmask) {
          rectmask[i] = ps->mask_z;
        }
        break;
      }
    }
  }
}

static bool session_break(RenderSession *re)
{
  return re->test_break && re->test_break(re->test_break_handle);
}

/* The projected depth distance of moving v1 by -zoffs along view z. */
static int face_depth_offset(const float obmat[4][4], const float co[3], const float ho1[4],
                             float zoffs)
{
  const float moved[3] = {co[0], co[1], co[2] - zoffs};
  float ho[4];
  project_point_diagonal(moved, obmat, ho);
  // The added 1.0 cancels in the difference, so a change of 0.001 in z/w gives about 2.1 million
  // depth units. The result is a magnitude without direction.
  const double a = (double(ho1[2]) / double(ho1[3]) + 1.0) * 2147483648.0;
  const double b = (double(ho[2]) / double(ho[3]) + 1.0) * 2147483648.0;
  return zbuf_depth_clamp(std::fabs(a - b));
}

int zpass_transparent(RenderPart *part, RenderSession *re, APixStr *apixbuf, ListBase *pools,
                      unsigned int lay, int negate_zmask, const float winmat[4][4], int winx,
                      int winy, int sample_count, const float (*jitter)[2], int shadow)
{
  // The spans array below holds RE_MAX_OSA entries and at least one sub-sample is drawn.
  sample_count = std::clamp(sample_count, 1, RE_MAX_OSA);
  const size_t n = size_t(part->width) * size_t(part->height);
  float bounds[4];
  part_clip_bounds(bounds, part, winx, winy);

  ZSpan spans[RE_MAX_OSA];
  for (int s = 0; s < sample_count; s++) {
    ZSpan *zs = &spans[s];
    // Zeroing also sets pool_free to 0, so the first overflow block opens a pool instead of
    // stepping from a null pool_block.
    std::memset(zs, 0, sizeof(*zs));
    zspan_create_edges(zs, part->width, part->height, re->clip_crop);
    zs->scale_x = float(winx) / 2.0f;
    zs->scale_y = float(winy) / 2.0f;
    zs->arectz = static_cast<int *>(MEM_alloc_block(sizeof(int) * n, "Arectz"));
    if (negate_zmask) {
      zs->rectmask = static_cast<int *>(MEM_alloc_block(sizeof(int) * n, "Arectmask"));
    }
    // The spans share one set of heads; that is how the sub-samples of a face come together in one
    // entry's mask.
    zs->APixbuf = apixbuf;
    zs->pool_list = pools;
    zs->fill_polygon = fill_transparent;
    zs->fill_line = line_transparent;
    transparent_depth_init(part, zs->arectz, zs->rectmask, s);
    zs->sample_bit = 1u << s;
    const float jx = jitter ? jitter[s][0] : 0.0f;
    const float jy = jitter ? jitter[s][1] : 0.0f;
    // Moves window coordinates to the part's origin, less the jitter and half a pixel: xmin 64
    // with jitter 0.25 gives -64.75.
    zs->offset_x = -float(part->disp_rect.xmin) - jx - 0.5f;
    zs->offset_y = -float(part->disp_rect.ymin) - jy - 0.5f;
  }
  /* All spans of the part draw from one pool chain: each span continues where the one drawn
   * before it stopped. */
  int pool_owner = 0;
  // Without the copy, a span with an old position would hand out blocks that another span has
  // already linked into a list. It must run before a span draws.
  auto take_pool = [&](int s) {
    if (s != pool_owner) {
      spans[s].pool_block = spans[pool_owner].pool_block;
      spans[s].pool_free = spans[pool_owner].pool_free;
      pool_owner = s;
    }
  };

  /* The frame's bins, when they were made for this window, give the part's faces; an instance
   * they did not project is walked whole. */
  const ZBufBins *bins = re->zbuf_bins;
  // part->bin counts from 1, and 0 means no bin. Bin 3 reads the faces from part_first[2] up to
  // part_first[3]. Shadow passes walk the instances whole.
  const bool binned = !shadow && bins && bins->valid && part->bin > 0 &&
                      part->bin <= bins->part_count && bins->instance_count == re->instance_count &&
                      winx == re->win_width && winy == re->win_height &&
                      std::memcmp(winmat, bins->winmat, sizeof(bins->winmat)) == 0;
  const ZBinFace *bin_it = binned ? bins->faces + bins->part_first[part->bin - 1] : nullptr;
  const ZBinFace *bin_end = binned ? bins->faces + bins->part_first[part->bin] : nullptr;

  int drawn = 0;
  bool stop = false;
  int visited = 0;
  ZProjectCache cache[ZB_PROJECT_CACHE_SIZE];
  for (int i = 0; i < re->instance_count && !stop; i++) {
    const ObjectInstanceRen *obi = &re->instances[i];
    const ObjectRen *obr = obi->object_ren;
    /* This instance's entries of the bin (none when the bins did not project it). */
    const ZBinFace *first = bin_it;
    // The single cursor relies on entries sorted by instance. It must move before the skips below,
    // or a skipped instance would block the entries of the later ones.
    while (bin_it != bin_end && bin_it->instance == i) {
      bin_it++;
    }
    const bool walk_bin = binned && bins->instances[i].ho;
    if (!obr || !(obi->lay & lay)) {
      continue;
    }
    /* An environment map's turn of the database moves the instance as its own placement does. */
    float obmat[4][4];
    if (obi->flag & (R_INST_TRANSFORMED | R_INST_ENV_TRANSFORMED)) {
      QVI_m4_mul(obmat, obi->mat, winmat);
    }
    else {
      std::memcpy(obmat, winmat, sizeof(obmat));
    }
    if (object_outside_view(obr->bbox, bounds, obmat)) {
      continue;
    }
    // Cached projections hold for one object's vertices under one obmat, so they cannot carry over
    // to the next instance.
    projection_cache_clear(cache, obr->totvert);

    const Material *prev_ma = nullptr;
    bool takes_part = false, wire = false;
    const int count = walk_bin ? int(bin_it - first) : obr->totface;
    for (int k = 0; k < count; k++, visited++) {
      // visited runs on across instances, so the break callback is asked once per 256 faces even
      // when objects are small.
      if (visited && (visited & 255) == 0 && session_break(re)) {
        stop = true;
        break;
      }
      // Faces are stored in nodes of 256: face 600 is entry 88 of node 2.
      const int v = walk_bin ? first[k].face : k;
      const RenderFace *face = obr->vlaknodes[v >> 8].vlak + (v & 255);
      const Material *ma = face->mat;
      // The material tests are repeated only when the material changes. A face without a material
      // has mode 0 and is not drawn.
      if (ma != prev_ma || v == 0) {
        prev_ma = ma;
        const int mode = ma ? ma->mode : 0;
        takes_part = shadow ? (mode & MA_SHADBUF) != 0
                            : ((mode & MA_TRANSP) && (mode & MA_ZTRANSP) &&
                               !(mode & ZB_MA_ONLYCAST));
        wire = ma && ma->material_type == MA_TYPE_WIRE;
      }
      if (!takes_part || (face->flag & R_FACE_HIDDEN)) {
        continue;
      }
      float ho1[4], ho2[4], ho3[4], ho4[4];
      if (face_project_cached_in_part(cache, face, obmat, bounds, ho1, ho2, ho3, ho4)) {
        continue;
      }
      // Measured at the face's first vertex and used for the whole face.
      const int offset = (shadow || !ma || ma->zoffs == 0.0f)
                             ? 0
                             : face_depth_offset(obmat, face->v1->co, ho1, ma->zoffs);
      // Face numbers start at 1 because p[k] == 0 marks an empty slot.
      const int zvlnr = v + 1;
      // The clip codes serve each sub-sample, since the spans differ in their offsets and not in
      // the projected corners.
      const int c1 = clip_code(ho1), c2 = clip_code(ho2), c3 = clip_code(ho3);
      const int c4 = face->v4 ? clip_code(ho4) : 0;
      for (int s = 0; s < sample_count; s++) {
        ZSpan *zs = &spans[s];
        take_pool(s);
        // Set for each face, also when 0, so that the offset of an earlier face does not linger in
        // the span.
        zs->depth_offset = offset;
        if (wire) {
          draw_wire_clipped(zs, i, zvlnr, face->edcode, ho1, ho2, ho3, face->v4 ? ho4 : nullptr,
                            c1, c2, c3, c4);
        }
        else if (face->v4 && (face->flag & R_FACE_STRAND)) {
          // A strand quad is filled in one piece under one face number. Other quads are split
          // along the v1-v3 diagonal, and the second half's changed number gives it an entry of
          // its own.
          draw_quad_clipped(zs, i, zvlnr, ho1, ho2, ho3, ho4, c1, c2, c3, c4);
        }
        else {
          draw_triangle_clipped(zs, i, zvlnr, ho1, ho2, ho3, c1, c2, c3);
          if (face->v4) {
            draw_triangle_clipped(zs, i, zvlnr + ZB_QUAD_SECOND, ho1, ho3, ho4, c1, c3, c4);
          }
        }
      }
      // Set even if the depth tests rejected the face's pixels, so a non-zero result does not
      // prove that the lists hold anything.
      drawn = zvlnr;
    }
    if (!stop && session_break(re)) {
      stop = true;
    }
  }

  // Reached after a break as well. The lists and pools filled so far stay with the caller.
  for (int s = 0; s < sample_count; s++) {
    MEM_free_block(spans[s].arectz);
    if (spans[s].rectmask) {
      MEM_free_block(spans[s].rectmask);
    }
    zspan_free_edges(&spans[s]);
  }
  return drawn;
}

int zpass_transparent_layer(RenderPart *part, APixStr *apixbuf, APixStrStrand *apixbuf_strand,
                            ListBase *pools, RenderLayer *rl, void *strand_cache)
{
  RenderSession *re = render_active;
  // A sample_count of 0 means no oversampling, which still draws one sample; during motion blur
  // that sample takes the jitter of the current blur step, counted from 1.
  const int sample_count = re->sample_count ? re->sample_count : 1;
  const float(*jitter)[2] = nullptr;
  if (re->sample_count) {
    jitter = re->jitter;
  }
  else if (re->stats.current_blur > 0) {
    jitter = &re->blur_jitter[re->stats.current_blur - 1];
  }
  const int negate = (rl->layer_flags & RE_LAYER_ZMASK) && (rl->layer_flags & RE_LAYER_NEG_ZMASK);
  float winmat[4][4];
  pass_window_matrix(re, winmat);
  int result = 0;
  if (rl->layer_flags & RE_LAYER_ZTRANSP) {
    result += zpass_transparent(part, re, apixbuf, pools, unsigned(rl->visible_layers), negate,
                                winmat, re->win_width, re->win_height, sample_count, jitter, 0);
  }
  if ((rl->layer_flags & RE_LAYER_STRAND) && apixbuf_strand) {
    // Adds a second face number or flag to the first, so the sum tells only whether something was
    // drawn.
    result += sr_transparent_pass(re, part, apixbuf_strand, pools, unsigned(rl->visible_layers),
                                  winmat, re->win_width, re->win_height, sample_count, jitter,
                                  re->clip_crop, 0, strand_cache);
  }
  return result;
}

int zpass_transparent_lamp(RenderSession *re, const RenderLamp *lar, const float winmat[4][4],
                           APixStr *apixbuf, APixStrStrand *apixbuf_strand, ListBase *pools,
                           int size, int sample_count, const float (*jitter)[2])
{
  RenderPart part;
  // The zeroed part has no opaque depth and no bin, so casters are tested against the empty depth
  // alone and instances are walked whole.
  std::memset(static_cast<void *>(&part), 0, sizeof(part));
  part.disp_rect = rcti{0, size, 0, size};
  part.width = part.height = size;
  // Without the layer flag the mask has each bit set, which admits any instance that lies on at
  // least one layer.
  const unsigned int lay = (lar->mode & RE_LA_LAYER) ? unsigned(lar->lay) : ~0u;
  int result = zpass_transparent(&part, re, apixbuf, pools, lay, 0, winmat, size, size,
                                 sample_count, jitter, 1);
  if (apixbuf_strand) {
    result += sr_transparent_pass(re, &part, apixbuf_strand, pools, lay, winmat, size, size,
                                  sample_count, jitter, re->clip_crop, 1, nullptr);
  }
  return result;
}
