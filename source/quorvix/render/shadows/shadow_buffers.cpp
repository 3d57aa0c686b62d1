/* Building and freeing the shadow buffers of spot lamps: jitter and weight tables, automatic
 * clipping, the classic tile compression, deep visibility functions and the threaded build. */

#include "shadow_buffers.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "RE_view.h"
#include "render_lamp.h"
#include "shadow_buffer.h"
#include "shading_point.h"
#include "zbuf_shadow.h"
#include "zbuf_transp.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_jitter.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"
#include "QVI_threads.h"

#include "lamp_types.h"
#include "material_types.h"
#include "scene_types.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

// Builds a lamp's shadow buffer in fixed steps: optional fitting of the clip range, the
// projection, jitter and weights, then a render from the lamp into compressed storage. Classic
// buffers append one tiled depth map per offset, while deep buffers gather the casters of all
// offsets at once and append a single set of per-pixel visibility curves. Lamps are built in turn
// or by workers that claim them under the general lock and read the break state from a shared
// flag. Freeing relies on the size and tile kinds that were in use when building.
static int deep_casters_from_transparent_pass(RenderSession *re, RenderLamp *lar,
                                              const float (*offsets)[2], DeepCasterList *out);
static void deep_casters_list_free(DeepCasterList *list);

/* ---- Jitter and weights ---- */

/* Tables for n = 1 .. 16 after each other: 1 + 4 + ... + 256 = 1496 points. */
static float shb_jitter_store[1496 * 2];
// Indexed by n itself, so slots 0 and 1 stay unused. Flags and store are shared by all lamps,
// hence the lock that shadow_buffer_make holds around its calls.
static bool shb_jitter_made[17];

// Fills a table on its first request and returns the same static memory afterwards, so callers
// must neither free nor change it.
float *shadow_jitter_table_get(int n)
{
  n = std::clamp(n, 2, 16);
  // The table for n starts after those of all smaller sizes: for n = 4 that is 1 + 4 + 9 = 14
  // points, so float index 28.
  int offset = 0;
  for (int i = 1; i < n; i++) {
    offset += i * i;
  }
  float *table = shb_jitter_store + 2 * offset;
  if (!shb_jitter_made[n]) {
    shb_jitter_made[n] = true;
    QVI_jitter_init(table, n * n);
  }
  return table;
}

// Simplification can only lower the count. A samp of 0 or less passes through, so callers have to
// cope with it.
int shadow_buffer_samples(const RenderSession *re, const ShadowBuffer *shb)
{
  int n = shb->samp;
  if ((re->settings.mode & R_SIMPLIFY) && n > 0) {
    n = std::min(n, int(re->settings.simplify_shadowsamples));
  }
  return n;
}

// Needs shb->jitter to be set already, because the weight of tap i comes from the distance of
// jitter point i to the centre. An earlier table is released first, so repeated calls on one
// buffer do not leak.
void shadow_weight_table_make(const RenderSession *re, ShadowBuffer *shb, int filtertype)
{
  const int n = shadow_buffer_samples(re, shb);
  // Negative counts become zero taps, and the allocation below still has one entry, so weights is
  // a valid block even with nothing to filter.
  const int taps = std::max(n, 0) * std::max(n, 0);
  if (shb->weights) {
    MEM_free_block(shb->weights);
  }
  shb->weights = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float) * size_t(std::max(taps, 1)), "weight tab lamp"));
  float sum = 0.0f;
  for (int i = 0; i < taps; i++) {
    const float *j = shb->jitter + 2 * i;
    const float d = std::sqrt(j[0] * j[0] + j[1] * j[1]);
    float w = 1.0f;
    // Type 1 falls linearly with distance: a tap at 0.21 gets 0.5 before scaling, one beyond 0.71
    // a negative weight. Types other than 1 and 2 weigh all taps equally.
    if (filtertype == 1) {
      w = 0.71f - d;
    }
    else if (filtertype == 2) {
      w = RE_filter_value(5, 1.8f * d);
    }
    shb->weights[i] = w;
    sum += w;
  }
  // A zero sum, as with no taps, cannot be scaled to 1, so the weights then stay as they are.
  if (sum != 0.0f) {
    const float f = 1.0f / sum;
    for (int i = 0; i < taps; i++) {
      shb->weights[i] *= f;
    }
  }
}

/* ---- Automatic clipping ---- */

static unsigned int lamp_layer_mask(const RenderLamp *lar)
{
  // Without either layer flag all bits are set, so the layer does not exclude a caster.
  return (lar->mode & (RE_LA_LAYER | RE_LA_LAYER_SHADOW)) ? unsigned(lar->lay) : ~0u;
}

// Finds the depth range of the casting vertices inside the spot cone, in lamp space, and fits the
// clip range to it. It has to run before the projection is made, which reads clipsta and clipend.
void shadow_buffer_autoclip(RenderSession *re, RenderLamp *lar)
{
  ShadowBuffer *shb = lar->shadow_buffer;
  float minz = 1.0e30f, maxz = -1.0e30f;
  const unsigned int lay = lamp_layer_mask(lar);
  // One mark array, sized for the largest object, serves all instances and is cleared for each.
  int maxvert = 0;
  for (ObjectRen *obr = static_cast<ObjectRen *>((&re->objects)->first); obr; obr = obr->next) {
    maxvert = std::max(maxvert, obr->totvert);
  }
  unsigned char *marks = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(size_t(std::max(maxvert, 1)), "autoclipflag"));

  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>((&re->instance_list)->first); obi; obi = obi->next) {
    ObjectRen *obr = obi->object_ren;
    if (!obr || obr->totvert == 0) {
      continue;
    }
    float mat[4][4];
    if (obi->flag & R_INST_TRANSFORMED) {
      QVI_m4_mul(mat, obi->mat, shb->viewmat);
    }
    else {
      std::memcpy(mat, shb->viewmat, sizeof(mat));
    }
    std::memset(marks, 0, size_t(obr->totvert));
    bool any = false;
    if (obi->lay & lay) {
      for (int f = 0; f < obr->totface; f++) {
        // Faces and vertices lie in blocks of 256: face 600 is entry 88 of block 2.
        const RenderFace *face = obr->vlaknodes[f >> 8].vlak + (f & 255);
        if (!face->mat || !(face->mat->mode & MA_SHADBUF)) {
          continue;
        }
        // v4 is null for triangles. Faces that share a vertex mark it once, so it is transformed
        // once.
        for (const RenderVertex *v : {face->v1, face->v2, face->v3, face->v4}) {
          if (v && v->index >= 0 && v->index < obr->totvert) {
            marks[v->index] = 1;
            any = true;
          }
        }
      }
    }
    if (!any) {
      continue;
    }
    for (int i = 0; i < obr->totvert; i++) {
      if (!marks[i]) {
        continue;
      }
      float v[3];
      QVI_m4_transform_point_to(v, mat, obr->vertnodes[i >> 8].vert[i & 255].co);
      // The lamp looks down its negative z axis, so vertices at z of 0 or more are not in front of
      // it.
      if (v[2] < 0.0f) {
        const float z = -v[2];
        // Stretching z widens the cone a little: at spot_cos 0.8 the point (0.8, 0, -1) has a
        // cosine of 0.78 and would fail, but with z at -1.2 it reaches 0.83 and counts. The depth
        // kept in z is the unstretched one.
        v[2] *= 1.2f;
        const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0.0f && -v[2] / len >= lar->spot_cos) {
          minz = std::min(minz, z);
          maxz = std::max(maxz, z);
        }
      }
    }
  }
  MEM_free_block(marks);

  // False when no vertex was found or all of them share one depth; range and bias then stay
  // unchanged.
  if (minz < maxz) {
    // The margins keep casters off the clip planes: depths from 10 to 20 give a start of 9.8 and
    // an end of 21.
    const float delta = maxz - minz;
    if (lar->bufflag & RE_LA_SHADBUF_AUTO_START) {
      shb->clipsta = minz - 0.02f * delta;
    }
    if (lar->bufflag & RE_LA_SHADBUF_AUTO_END) {
      shb->clipend = maxz + 0.1f * delta;
    }
    // The bias is measured in steps of the depth range, so a shorter range needs a larger number
    // for the same distance: a range of 100 cut to 10 turns a bias of 5 into 50.
    shb->bias = int(((lar->clipend - lar->clipsta) / (shb->clipend - shb->clipsta)) *
                    float(shb->bias));
  }
}

/* ---- Classic buffers ---- */

static ShadowSampleBuffer *sample_buffer_add(ShadowBuffer *shb)
{
  // Zeroed memory matters, since shadow_buffer_free tells classic from deep buffers by which
  // pointers are set. The list in shb owns the result.
  ShadowSampleBuffer *ssb = MEM_calloc_struct<ShadowSampleBuffer>("shad sample buf");
  QVI_list_push_back(&shb->buffers, ssb);
  return ssb;
}

// Byte 0 is the lowest by value, whatever the byte order of the machine.
static inline unsigned byte_of(int z, int b)
{
  return (unsigned(z) >> (8 * b)) & 0xFFu;
}

// Stores each 16 x 16 tile in the smallest form that keeps the upper 24 bits of its depths; the
// lowest byte is not kept per pixel. rectz is only read and stays with the caller. Pixels past the
// last whole tile are not stored, so size should be a multiple of 16.
void shadow_buffer_compress(ShadowBuffer *shb, const int *rectz, int drop_tiles)
{
  const int size = shb->size;
  const int tiles = size / SHB_TILE;
  ShadowSampleBuffer *ssb = sample_buffer_add(shb);
  ssb->ztiles = static_cast<intptr_t *>(
      MEM_alloc_block_zeroed(sizeof(intptr_t) * size_t(std::max(tiles * tiles, 1)),
                             "initshadbuf2"));
  ssb->tilekinds = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(size_t(std::max(tiles * tiles, 1)), "initshadbuf3"));
  int *scratch = static_cast<int *>(MEM_alloc_block(sizeof(int) * 257, "makeshadbuf2"));
  const int c = size / 2;

  for (int ty = 0; ty < tiles; ty++) {
    const int y0 = ty * SHB_TILE;
    for (int tx = 0; tx < tiles; tx++) {
      const int x0 = tx * SHB_TILE;
      const int t = ty * tiles + tx;
      if (drop_tiles) {
        // dx and dy reach to the tile's edge nearest the centre, so that a tile crossing the
        // circle is kept. With size 512 the corner tile has dx = dy = -241, a distance of 341,
        // beyond the limit of 268.
        const float dx = float(x0 < c ? x0 + 15 - c : x0 - c);
        const float dy = float(y0 < c ? y0 + 15 - c : y0 - c);
        if (std::sqrt(dx * dx + dy * dy) > float(c + 12)) {
          // A dropped tile owns no memory and reads as depth 0.
          ssb->ztiles[t] = 0;
          ssb->tilekinds[t] = 0;
          continue;
        }
      }
      for (int y = 0; y < SHB_TILE; y++) {
        std::memcpy(scratch + y * SHB_TILE, rectz + size_t(y0 + y) * size_t(size) + x0,
                    sizeof(int) * SHB_TILE);
      }
      // If byte 3 differs within the tile, an equal byte 2 is not exploited and the tile takes the
      // three-byte form.
      bool same24 = true, same3 = true, same2 = true;
      const int first = scratch[0];
      for (int i = 1; i < 256; i++) {
        const int z = scratch[i];
        same24 = same24 && ((unsigned(z) >> 8) == (unsigned(first) >> 8));
        same3 = same3 && byte_of(z, 3) == byte_of(first, 3);
        same2 = same2 && byte_of(z, 2) == byte_of(first, 2);
      }
      // The depth itself sits in the pointer-sized slot, and kind 0 tells reader and free not to
      // take it for an address.
      if (same24) {
        ssb->ztiles[t] = intptr_t(scratch[255]);
        ssb->tilekinds[t] = 0;
        continue;
      }
      unsigned char *data;
      if (same3 && same2) {
        // The first depth, then byte 1 of each pixel. With a first depth of 0x1234AB00 a pixel of
        // 0x12345678 stores 0x56 and reads back as 0x12345600.
        data = static_cast<unsigned char *>(MEM_alloc_block(260, "tile1"));
        std::memcpy(data, &first, 4);
        for (int i = 0; i < 256; i++) {
          data[4 + i] = (unsigned char)byte_of(scratch[i], 1);
        }
        ssb->tilekinds[t] = 1;
      }
      else if (same3) {
        // Only byte 3 is shared here, so two bytes per pixel follow the first depth: 4 + 2 * 256 =
        // 516.
        data = static_cast<unsigned char *>(MEM_alloc_block(516, "Tile2"));
        std::memcpy(data, &first, 4);
        for (int i = 0; i < 256; i++) {
          data[4 + 2 * i] = (unsigned char)byte_of(scratch[i], 2);
          data[5 + 2 * i] = (unsigned char)byte_of(scratch[i], 1);
        }
        ssb->tilekinds[t] = 2;
      }
      else {
        data = static_cast<unsigned char *>(MEM_alloc_block(768, "Tile3"));
        for (int i = 0; i < 256; i++) {
          data[3 * i] = (unsigned char)byte_of(scratch[i], 3);
          data[3 * i + 1] = (unsigned char)byte_of(scratch[i], 2);
          data[3 * i + 2] = (unsigned char)byte_of(scratch[i], 1);
        }
        ssb->tilekinds[t] = 3;
      }
      ssb->ztiles[t] = reinterpret_cast<intptr_t>(data);
    }
  }
  MEM_free_block(scratch);
}

// Undoes shadow_buffer_compress for one pixel; size must be the value used there, or the tile
// index points elsewhere.
int shadow_tile_read(const ShadowSampleBuffer *ssb, int size, int x, int y)
{
  const int t = (y / SHB_TILE) * (size / SHB_TILE) + x / SHB_TILE;
  const int kind = ssb->tilekinds[t];
  if (kind == 0) {
    return int(ssb->ztiles[t]);
  }
  const unsigned char *data = reinterpret_cast<const unsigned char *>(ssb->ztiles[t]);
  const int i = (y % SHB_TILE) * SHB_TILE + x % SHB_TILE;
  unsigned int z;
  if (kind == 1) {
    std::memcpy(&z, data, 4);
    // The mask clears the byte that varies and keeps the rest of the first depth, its lowest byte
    // included.
    z = (z & 0xFFFF00FFu) | (unsigned(data[4 + i]) << 8);
  }
  else if (kind == 2) {
    std::memcpy(&z, data, 4);
    z = (z & 0xFF0000FFu) | (unsigned(data[4 + 2 * i]) << 16) | (unsigned(data[5 + 2 * i]) << 8);
  }
  else {
    z = (unsigned(data[3 * i]) << 24) | (unsigned(data[3 * i + 1]) << 16) |
        (unsigned(data[3 * i + 2]) << 8);
  }
  return int(z);
}

static bool session_break(RenderSession *re)
{
  return re->test_break && re->test_break(re->test_break_handle);
}

// Renders and compresses one depth map per offset through a single scratch image. A break ends the
// loop after the current map, so a lamp can end up with fewer sample buffers than totbuf.
static void shadow_buffer_render_classic(RenderSession *re, RenderLamp *lar,
                                         const float (*offsets)[2])
{
  ShadowBuffer *shb = lar->shadow_buffer;
  const size_t n = size_t(shb->size) * size_t(shb->size);
  int *rectz = static_cast<int *>(MEM_alloc_block_mapped(sizeof(int) * n, "makeshadbuf"));
  for (int i = 0; i < shb->totbuf; i++) {
    zpass_shadow_map(re, shb->persmat, lar, rectz, shb->size, offsets[i][0], offsets[i][1]);
    shadow_buffer_compress(shb, rectz, !(lar->mode & RE_LA_SQUARE));
    if (session_break(re)) {
      break;
    }
  }
  MEM_free_block(rectz);
}

/* ---- Deep buffers ---- */

namespace
{
// The step in the light at one caster: a is the light before it, b the light after it. Until the
// products are formed, b.visibility carries the caster's alpha.
struct DeepPair {
  DeepShadowSample a, b;
};
}  // namespace

/* The visibility function of one pixel: per sample buffer the sorted, halfway-moved pairs of its
 * casters, merged into one array by taking the smallest next depth of all buffers. */
static int deep_pixel_build(const DeepCaster *casters, int count, int totbuf,
                            DeepShadowSample **out)
{
  // A caster seen by several sample buffers gets a pair in each. total is an upper bound for the
  // merged array, as samples of equal depth from different buffers fuse into one.
  std::vector<std::vector<DeepPair>> per(static_cast<size_t>(totbuf));
  int total = 0;
  for (int c = 0; c < totbuf; c++) {
    for (int k = 0; k < count; k++) {
      if (casters[k].mask & (1u << c)) {
        per[size_t(c)].push_back({{casters[k].z, 1.0f}, {casters[k].z, casters[k].alpha}});
      }
    }
    total += 2 * int(per[size_t(c)].size());
  }
  if (total == 0) {
    *out = nullptr;
    return 0;
  }
  for (std::vector<DeepPair> &pairs : per) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const DeepPair &l, const DeepPair &r) { return l.a.z < r.a.z; });
    // Front to back, each caster lets 1 - alpha of the light through: two casters of alpha 0.5
    // give the steps 1 to 0.5 and 0.5 to 0.25.
    float v = 1.0f;
    for (DeepPair &p : pairs) {
      const float t = p.b.visibility;
      p.a.visibility = v;
      v *= 1.0f - t;
      p.b.visibility = v;
    }
    for (size_t i = 0; i < pairs.size(); i++) {
      // The next pair is still unmoved because the loop runs forward, and halving before adding
      // avoids int overflow. Casters at 100 and 200 move to 150 and to 100 + 1073741823, since the
      // last one goes halfway to the largest depth.
      if (i + 1 < pairs.size()) {
        pairs[i].a.z = (pairs[i].a.z >> 1) + (pairs[i + 1].a.z >> 1);
        pairs[i].b.z = (pairs[i].b.z >> 1) + (pairs[i + 1].b.z >> 1);
      }
      else {
        pairs[i].a.z = (pairs[i].a.z >> 1) + 1073741823;
        pairs[i].b.z = (pairs[i].b.z >> 1) + 1073741823;
      }
    }
  }
  DeepShadowSample *merged = static_cast<DeepShadowSample *>(
      MEM_alloc_block(sizeof(DeepShadowSample) * size_t(total), "deepsample"));
  std::vector<int> next(static_cast<size_t>(totbuf), 0);
  // A buffer counts as fully lit until its first sample is passed.
  std::vector<float> last(static_cast<size_t>(totbuf), 1.0f);
  auto sample_at = [&](int c, int i) -> const DeepShadowSample & {
    const DeepPair &p = per[size_t(c)][size_t(i / 2)];
    return (i & 1) ? p.b : p.a;
  };
  int written = 0;
  // A round moves each buffer on by one sample at most, so the two halves of a pair give two
  // entries with the same z and the step survives. At least one index advances per round, which
  // ends the loop and keeps written within total.
  while (true) {
    bool found = false;
    int zmin = 0;
    for (int c = 0; c < totbuf; c++) {
      if (next[size_t(c)] < 2 * int(per[size_t(c)].size())) {
        const int z = sample_at(c, next[size_t(c)]).z;
        if (!found || z < zmin) {
          zmin = z;
          found = true;
        }
      }
    }
    if (!found) {
      break;
    }
    float sum = 0.0f;
    for (int c = 0; c < totbuf; c++) {
      int &i = next[size_t(c)];
      if (i < 2 * int(per[size_t(c)].size()) && sample_at(c, i).z == zmin) {
        last[size_t(c)] = sample_at(c, i).visibility;
        i++;
      }
      // Buffers without a sample at zmin add their last value: with 4 buffers and an opaque caster
      // in one of them, the average falls from 1 to 0.75.
      sum += last[size_t(c)];
    }
    merged[written++] = {zmin, sum / float(totbuf)};
  }
  *out = merged;
  return written;
}

// Greedy line fitting: a segment grows from the current start while one slope passes within
// epsilon of the samples met, and its end becomes the next start. Samples must be sorted by z. The
// write index stays below the read index, so no unread sample is overwritten.
int deep_samples_compress(DeepShadowSample *samples, int count, float epsilon)
{
  if (count <= 1) {
    return count;
  }
  int w = 0;    /* the current start */
  int read = 1; /* the next sample to look at */
  while (read < count) {
    const DeepShadowSample s = samples[w];
    bool have = false;
    double lo = 0.0, hi = 0.0;
    int last = -1;
    bool to_end = false;
    int i = read;
    for (; i < count; i++) {
      const DeepShadowSample &c = samples[i];
      // At the start's own depth there is no slope. A sample within epsilon is skipped, and a
      // larger jump ends the segment and is kept as a vertical step.
      if (c.z == s.z) {
        if (std::fabs(s.visibility - c.visibility) <= epsilon) {
          continue;
        }
        last = i;
        break;
      }
      // Double is needed because the difference of two int depths can exceed the int range. The
      // factor 2147483647 is divided out again when ns is computed.
      const double k = 2147483647.0 / (double(c.z) - double(s.z));
      const double a = (double(c.visibility - epsilon) - double(s.visibility)) * k;
      const double b = (double(c.visibility + epsilon) - double(s.visibility)) * k;
      if (!have) {
        lo = a;
        hi = b;
        have = true;
        continue;
      }
      // From visibility 1 at z 0 with epsilon 0.1, a sample of 0.9 at z 100 allows a fall of 0 to
      // 0.2 per 100, and one of 0.4 at z 200 asks for 0.25 to 0.35. No slope fits both, so the
      // segment ends at z 100 on the middle slope, with visibility 0.9.
      const double nlo = std::max(lo, a), nhi = std::min(hi, b);
      if (nlo > nhi) {
        last = i - 1;
        break;
      }
      lo = nlo;
      hi = nhi;
    }
    if (i >= count) {
      last = count - 1;
      to_end = true;
    }
    DeepShadowSample ns;
    ns.z = samples[last].z;
    // A vertical step and the final segment take the stored visibility, so the fitted curve ends
    // on the true last value.
    if (!have || to_end) {
      ns.visibility = samples[last].visibility;
    }
    else {
      ns.visibility = float(double(s.visibility) +
                            ((lo + hi) / 2.0) * ((double(ns.z) - double(s.z)) / 2147483647.0));
    }
    samples[++w] = ns;
    read = last + 1;
  }
  int kept = w + 1;
  // A closing sample that repeats the visibility before it is dropped; at least one sample
  // remains.
  if (w >= 1 && samples[w].visibility == samples[w - 1].visibility) {
    kept--;
  }
  return kept;
}

// Pixels without casters keep a null pointer and a count of 0. The curves belong to the new sample
// buffer, and the list is only read.
void deep_buffer_compress(ShadowBuffer *shb, const DeepCasterList *list, int totbuf)
{
  const size_t n = size_t(shb->size) * size_t(shb->size);
  ShadowSampleBuffer *ssb = sample_buffer_add(shb);
  ssb->deep_counts = static_cast<int *>(MEM_alloc_block_zeroed(sizeof(int) * n, "deeptotbuf"));
  ssb->deep_samples = static_cast<DeepShadowSample **>(
      MEM_alloc_block_zeroed(sizeof(DeepShadowSample *) * n, "deepbuf"));
  for (size_t p = 0; p < n; p++) {
    const int first = list->first[p];
    const int count = list->first[p + 1] - first;
    if (count <= 0) {
      continue;
    }
    DeepShadowSample *samples = nullptr;
    const int total = deep_pixel_build(list->casters + first, count, totbuf, &samples);
    if (total == 0) {
      continue;
    }
    const int kept = deep_samples_compress(samples, total, shb->compressthresh);
    // The working block has room for the uncompressed curve, so a shorter result moves to a block
    // of its own size.
    if (kept < total) {
      DeepShadowSample *exact = static_cast<DeepShadowSample *>(
          MEM_alloc_block(sizeof(DeepShadowSample) * size_t(kept), "cdeepsample"));
      std::memcpy(exact, samples, sizeof(DeepShadowSample) * size_t(kept));
      MEM_free_block(samples);
      samples = exact;
    }
    ssb->deep_samples[p] = samples;
    ssb->deep_counts[p] = kept;
  }
}

// p is a face number counted from 1, with other bits masked off. Bad indices and faces without a
// material count as opaque.
static float caster_alpha(RenderSession *re, int obi, int p)
{
  if (obi < 0 || obi >= re->instance_count || !re->instances[obi].object_ren) {
    return 1.0f;
  }
  ObjectRen *obr = re->instances[obi].object_ren;
  const int index = (p & RE_FACE_NUMBER_MASK) - 1;
  if (index < 0 || index >= obr->totface) {
    return 1.0f;
  }
  const RenderFace *face = findOrAddVlak(obr, index);
  return face->mat ? face->mat->shad_alpha : 1.0f;
}

static float strand_caster_alpha(RenderSession *re, int obi, int p)
{
  if (obi < 0 || obi >= re->instance_count || !re->instances[obi].object_ren) {
    return 1.0f;
  }
  ObjectRen *obr = re->instances[obi].object_ren;
  const RenderStrand *strand = (p > 0 && p <= obr->totstrand) ? findOrAddStrand(obr, p - 1)
                                                               : nullptr;
  return (strand && strand->buffer && strand->buffer->ma) ? strand->buffer->ma->shad_alpha : 1.0f;
}

/* The casters of every pixel, from the transparent pass rendered from the lamp. */
static int deep_casters_from_transparent_pass(RenderSession *re, RenderLamp *lar,
                                              const float (*offsets)[2], DeepCasterList *out)
{
  // Walks the pixel lists twice, first to count and then to fill arrays of the right size. Both
  // walks need the same stop conditions, or the second would run past the end of casters.
  ShadowBuffer *shb = lar->shadow_buffer;
  const size_t n = size_t(shb->size) * size_t(shb->size);
  APixStr *apixbuf = MEM_calloc_array<APixStr>(n, "APixbuf");
  APixStrStrand *apixbuf_strand = nullptr;
  if (re->totstrand) {
    apixbuf_strand = MEM_calloc_array<APixStrStrand>(n, "APixbufstrand");
  }
  ListBase pools = {nullptr, nullptr};
  zpass_transparent_lamp(re, lar, shb->persmat, apixbuf, apixbuf_strand, &pools, shb->size,
                         shb->totbuf, offsets);

  size_t total = 0;
  for (size_t i = 0; i < n; i++) {
    for (const APixStr *ap = apixbuf + i; ap; ap = ap->next) {
      // A list node has four slots, and the first p of 0 ends the used ones.
      for (int k = 0; k < 4 && ap->p[k]; k++) {
        total++;
      }
    }
    if (apixbuf_strand) {
      for (const APixStrStrand *ap = apixbuf_strand + i; ap; ap = ap->next) {
        for (int k = 0; k < 4 && ap->p[k]; k++) {
          total++;
        }
      }
    }
  }
  out->casters = MEM_calloc_array<DeepCaster>(std::max<size_t>(total, 1), "deep casters");
  out->first = MEM_calloc_array<int>(n + 1, "deep caster index");
  int c = 0;
  for (size_t i = 0; i < n; i++) {
    out->first[i] = c;
    for (const APixStr *ap = apixbuf + i; ap; ap = ap->next) {
      for (int k = 0; k < 4 && ap->p[k]; k++) {
        out->casters[c++] = {ap->z[k], ap->mask[k], caster_alpha(re, ap->obi[k], ap->p[k])};
      }
    }
    if (apixbuf_strand) {
      for (const APixStrStrand *ap = apixbuf_strand + i; ap; ap = ap->next) {
        for (int k = 0; k < 4 && ap->p[k]; k++) {
          out->casters[c++] = {ap->z[k], ap->mask[k],
                               strand_caster_alpha(re, ap->obi[k], ap->p[k])};
        }
      }
    }
  }
  // The closing entry gives the last pixel its count as first[p + 1] - first[p].
  out->first[n] = c;
  MEM_free_block(apixbuf);
  if (apixbuf_strand) {
    MEM_free_block(apixbuf_strand);
  }
  apixstr_pools_free(&pools);
  return 1;
}

// Copes with null members and clears them after freeing, so a second call does nothing.
static void deep_casters_list_free(DeepCasterList *list)
{
  if (list->casters) {
    MEM_free_block(list->casters);
  }
  if (list->first) {
    MEM_free_block(list->first);
  }
  list->casters = nullptr;
  list->first = nullptr;
}

static void shadow_buffer_render_deep(RenderSession *re, RenderLamp *lar,
                                      const float (*offsets)[2])
{
  DeepCasterList list = {nullptr, nullptr};
  if (deep_casters_from_transparent_pass(re, lar, offsets, &list)) {
    deep_buffer_compress(lar->shadow_buffer, &list, lar->shadow_buffer->totbuf);
  }
  deep_casters_list_free(&list);
}

/* ---- One lamp, every lamp ---- */

static const float shb_no_offset[1][2] = {{0.0f, 0.0f}};

// The order matters: automatic clipping and the fixed irregular size both feed pixsize, which
// feeds the projection.
void shadow_buffer_make(RenderSession *re, RenderLamp *lar)
{
  ShadowBuffer *shb = lar->shadow_buffer;
  if (lar->bufflag & (RE_LA_SHADBUF_AUTO_START | RE_LA_SHADBUF_AUTO_END)) {
    shadow_buffer_autoclip(re, lar);
  }
  if (lar->buftype == LA_SHADBUF_IRREGULAR) {
    shb->size = 1024;
  }
  float a;
  // The ends are handled apart, because acos gives NaN outside -1 to 1.
  if (lar->spot_cos <= -1.0f) {
    a = float(M_PI);
  }
  else if (lar->spot_cos >= 1.0f) {
    a = 0.0f;
  }
  else {
    a = std::acos(lar->spot_cos);
  }
  // w works out as clipsta * tan(a), half the width of the near plane: at 45 degrees, clipsta 1
  // and size 512, pixsize is 1/256 and w is 1.
  shb->pixsize = shb->clipsta / (0.5f * float(shb->size) * std::cos(a) / std::sin(a));
  const float w = shb->pixsize * float(shb->size) * 0.5f;
  QVI_m4_frustum_projection(shb->winmat, -w, w, -w, w, shb->clipsta, shb->clipend);
  QVI_m4_mul(shb->persmat, shb->viewmat, shb->winmat);

  // Irregular lamps need just the matrices at this point; isb_create gathers their samples for
  // each render part.
  if (lar->buftype == LA_SHADBUF_IRREGULAR) {
    return;
  }
  shb->totbuf = lar->buffers;
  const float(*offsets)[2] = shb_no_offset;
  // The lock covers the shared jitter tables. The weights come after the jitter pointer because
  // they read it.
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  shb->jitter = shadow_jitter_table_get(shadow_buffer_samples(re, shb));
  shadow_weight_table_make(re, shb, lar->filtertype);
  if (shb->totbuf == 4) {
    offsets = reinterpret_cast<const float(*)[2]>(shadow_jitter_table_get(2));
  }
  else if (shb->totbuf == 9) {
    offsets = reinterpret_cast<const float(*)[2]>(shadow_jitter_table_get(3));
  }
  else {
    // Counts other than 4 and 9 fall back to one buffer at most, rendered without an offset.
    shb->totbuf = std::min<short>(shb->totbuf, 1);
  }
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);

  if (lar->buftype == LA_SHADBUF_DEEP) {
    shadow_buffer_render_deep(re, lar, offsets);
    // The offsets were merged into one sample buffer, and the count has to agree with that.
    shb->totbuf = 1;
  }
  else {
    shadow_buffer_render_classic(re, lar, offsets);
  }
}

// Written only by shadow_buffers_make_all, so the saved break callback runs on one thread while
// the workers just read this value.
static std::atomic<int> shb_thread_break{0};

static int shb_thread_test_break(void *)
{
  return shb_thread_break.load();
}

// Finding and marking share one lock, so two workers cannot get the same lamp.
static RenderLamp *claim_lamp(RenderSession *re)
{
  RenderLamp *found = nullptr;
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  for (RenderLamp *lar = static_cast<RenderLamp *>((&re->lamps)->first); lar; lar = lar->next) {
    if (lar->shadow_buffer && !lar->thread_claimed) {
      lar->thread_claimed = 1;
      found = lar;
      break;
    }
  }
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  return found;
}

static void *shadow_buffers_worker(void *data)
{
  RenderSession *re = static_cast<RenderSession *>(data);
  while (RenderLamp *lar = claim_lamp(re)) {
    shadow_buffer_make(re, lar);
    QVI_threads_lock_global(QVI_LOCK_GENERAL);
    // Set after the build and not on claiming, because lamps_left waits for finished buffers.
    lar->thread_done = 1;
    QVI_threads_unlock_global(QVI_LOCK_GENERAL);
    if (session_break(re)) {
      break;
    }
  }
  return nullptr;
}

static bool lamps_left(RenderSession *re)
{
  bool left = false;
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  for (RenderLamp *lar = static_cast<RenderLamp *>((&re->lamps)->first); lar; lar = lar->next) {
    if (lar->shadow_buffer && !lar->thread_done) {
      left = true;
      break;
    }
  }
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  return left;
}

// Uses threads only during a render with at least two shadow lamps and two threads; otherwise the
// lamps are built in order on the calling thread.
void shadow_buffers_make_all(RenderSession *re)
{
  int threads = 1;
  if (QKE_globals_rendering()) {
    int count = 0;
    for (RenderLamp *lar = static_cast<RenderLamp *>((&re->lamps)->first); lar; lar = lar->next) {
      count += lar->shadow_buffer != nullptr;
    }
    threads = std::min(count, int(re->settings.threads));
  }
  if (threads > 1) {
    const RE_TestBreakCallback saved = re->test_break;
    void *saved_handle = re->test_break_handle;
    re->test_break = shb_thread_test_break;
    for (RenderLamp *lar = static_cast<RenderLamp *>((&re->lamps)->first); lar; lar = lar->next) {
      lar->thread_claimed = lar->thread_done = 0;
    }
    ListBase list = {nullptr, nullptr};
    QVI_threads_init(&list, shadow_buffers_worker, threads);
    int started = 0;
    for (int i = 0; i < threads; i++) {
      started += QVI_threads_insert(&list, re);
    }
    /* With no worker running nothing would claim the lamps: build them here. */
    if (started == 0) {
      shadow_buffers_worker(re);
    }
    while (true) {
      // A break leaves the loop at once, and workers that see the flag stop claiming, so some
      // lamps can stay unbuilt.
      shb_thread_break.store(saved ? saved(saved_handle) : 0);
      if (shb_thread_break.load()) {
        break;
      }
      QVI_sleep_ms(50);
      if (!lamps_left(re)) {
        break;
      }
    }
    // The workers are ended before the callback and the flag are put back, as they read both while
    // running.
    QVI_threads_end(&list);
    re->test_break = saved;
    re->test_break_handle = saved_handle;
    shb_thread_break.store(0);
    return;
  }
  for (RenderLamp *lar = static_cast<RenderLamp *>((&re->lamps)->first); lar; lar = lar->next) {
    if (session_break(re)) {
      break;
    }
    if (lar->shadow_buffer) {
      shadow_buffer_make(re, lar);
    }
  }
}

// Walks the arrays by the current size, which therefore must not change after the build. The
// jitter table is static and shared, so it is left alone.
void shadow_buffer_free(RenderLamp *lar)
{
  ShadowBuffer *shb = lar->shadow_buffer;
  if (!shb) {
    return;
  }
  const size_t tiles = size_t(shb->size / SHB_TILE) * size_t(shb->size / SHB_TILE);
  const size_t pixels = size_t(shb->size) * size_t(shb->size);
  while (ShadowSampleBuffer *ssb = static_cast<ShadowSampleBuffer *>(shb->buffers.first)) {
    QVI_list_unlink(&shb->buffers, ssb);
    if (ssb->deep_samples) {
      for (size_t p = 0; p < pixels; p++) {
        if (ssb->deep_samples[p]) {
          MEM_free_block(ssb->deep_samples[p]);
        }
      }
      MEM_free_block(ssb->deep_samples);
      MEM_free_block(ssb->deep_counts);
    }
    if (ssb->ztiles) {
      for (size_t t = 0; t < tiles; t++) {
        // Kinds 1 to 3 hold an address, while a kind 0 slot is a depth and must not be freed.
        if (ssb->tilekinds[t]) {
          MEM_free_block(reinterpret_cast<void *>(ssb->ztiles[t]));
        }
      }
      MEM_free_block(ssb->ztiles);
      MEM_free_block(ssb->tilekinds);
    }
    MEM_free_block(ssb);
  }
  if (shb->weights) {
    MEM_free_block(shb->weights);
  }
  MEM_free_block(shb);
  lar->shadow_buffer = nullptr;
}
