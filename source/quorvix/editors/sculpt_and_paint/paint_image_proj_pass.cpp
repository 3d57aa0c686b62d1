/* Projection painting, one dab: the buckets under the brush are handed to the painting
 * threads, which weigh every pixel by falloff, texture and mask and change it by the tool, and
 * record the changed regions of the images so that only those parts of the textures are sent
 * again. The same pass, without a brush, projects an image onto the mesh. */
#include "paint_image_proj.h"
#include "paint_image_redraw.h"

#include "ED_view3d.h"
#include "GPU_draw.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "IMB_rect.h"
#include "MEM_guardedalloc.h"
#include "QKE_brush.h"
#include "QKE_brush_painter.h"
#include "QVI_cpu.h"
#include "QVI_linklist.h"
#include "QVI_math_matrix.h"
#include "QVI_memarena.h"
#include "QVI_threads.h"

#include "brush_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

void paint_mix_bytes(const unsigned char first[4], int factor, unsigned char out[4],
                     const unsigned char second[4])
{
  for (int c = 0; c < 4; c++) {
    out[c] = (unsigned char)((factor * second[c] + (255 - factor) * first[c]) / 255);
  }
}

void paint_mix_rgb_bytes(const unsigned char second[4], int factor, unsigned char out[4],
                         const unsigned char first[4])
{
  for (int c = 0; c < 3; c++) {
    out[c] = (unsigned char)((factor * second[c] + (255 - factor) * first[c]) / 255);
  }
}

void paint_mix_floats(const float first[4], const float second[4], float out[4], float t)
{
  for (int c = 0; c < 4; c++) {
    out[c] = first[c] * (1.0f - t) + second[c] * t;
  }
}

void proj_paint_clone_offset_init(ProjectionPaintState *ps, const float mval[2])
{
  float cursor[3] = {0.0f, 0.0f, 0.0f};
  if (const float *location = ps->scene ? ED_view3d_cursor_location(ps->scene, ps->view) :
                                          nullptr)
  {
    memcpy(cursor, location, sizeof(cursor));
  }
  float obinv[4][4];
  QVI_m4_invert(obinv, ps->object->obmat);
  float local[3];
  QVI_m4_transform_point_to(local, obinv, cursor);
  const float v[4] = {local[0], local[1], local[2], 1.0f};
  float h[4];
  QVI_m4_transform_v4_to(h, ps->project_matrix, v);
  const float half_w = ps->target_w * 0.5f, half_h = ps->target_h * 0.5f;
  const float screen[2] = {half_w + half_w * h[0] / h[3], half_h + half_h * h[1] / h[3]};
  ps->clone_offset[0] = mval[0] - screen[0];
  ps->clone_offset[1] = mval[1] - screen[1];
}

/* One painting thread's share of a pass. */
struct ProjPaintHandle {
  ProjectionPaintState *ps;
  float prev_pos[2], cur_pos[2];
  int thread_index;
  int fill_only; /* the first phase: build the pixel lists, paint nothing */
  ProjectionPaintImage *images; /* private copies, so that threads never share a cell */
  MemoryArena *smear_arena;
  LinkNode *smear_bytes, *smear_floats;
  int projected; /* some pixel changed by image projection */
  /* This thread's queues, [next, end) packed as next | end << 32: of the pass's parts of lists
   * to build, a run of them side by side, and of the buckets to paint, of ps->pass_order: the
   * buckets it painted last, so that their records stay in its cache. It takes from the front;
   * threads done with their own queue steal from the back. Every thread writes them, so they
   * keep a cache line of their own. */
  char pad_front[64];
  uint64_t part_queue;
  uint64_t queue;
  char pad_back[64];
  int count;
  ProjPaintHandle *all;
  struct ProjPassFill *fill;
};

/* The lists a pass has to build, cut into parts of a few faces each, so that the threads share
 * the building of one bucket's list (the costly part of a pass) instead of waiting for the
 * one thread that got it. The thread finishing a bucket's last part joins the parts and paints
 * the bucket. */
struct ProjPassFillPart {
  int bucket; /* index into ProjPassFill.buckets */
  const LinkNode *faces;
  int face_count;
  LinkNode *list, *tail; /* the tail found by the thread that built the part, in its cache */
};
struct ProjPassFillBucket {
  int bucket;
  int first_part, part_count;
  int parts_left;
  float bounds[4];
};
struct ProjPassFill {
  ProjPassFillPart *parts;
  ProjPassFillBucket *buckets;
  int part_count, bucket_count;
};

static constexpr int PROJ_FILL_PART_FACES = 4;

static void redraw_cell_widen(PaintRedrawCell *cell, int x, int y)
{
  cell->x1 = std::min(cell->x1, x);
  cell->y1 = std::min(cell->y1, y);
  cell->x2 = std::max(cell->x2, x + 1);
  cell->y2 = std::max(cell->y2, y + 1);
}

static void colour_bytes(const float rgb[3], float alpha, unsigned char r[4])
{
  for (int c = 0; c < 3; c++) {
    r[c] = proj_paint_float_to_byte(rgb[c]);
  }
  r[3] = proj_paint_float_to_byte(alpha);
}

/* paint_mix_bytes on pixels held as words. Kept in registers: bytes stored one by one and read
 * back as a word make the read wait until every store before it, the image pixel of the last
 * record too, has reached the cache. */
static unsigned int mix_bytes_word(unsigned int first, int factor, unsigned int second)
{
  unsigned int out = 0;
  for (int c = 0; c < 32; c += 8) {
    const unsigned int a = (first >> c) & 0xffu, b = (second >> c) & 0xffu;
    out |= ((factor * b + (255 - factor) * a) / 255) << c;
  }
  return out;
}

static unsigned int colour_word(const unsigned char colour[4])
{
  unsigned int col;
  memcpy(&col, colour, 4);
  return col;
}

/* Draw and clone into a byte pixel. */
static void paint_pixel_bytes(const ProjectionPaintState *ps, ProjectionPaintPixel *pp,
                              unsigned int col, float alpha, float mask)
{
  if (!ps->airbrush && mask < 1.0f) {
    pp->new_color.uint = IMB_combine_pixel_bytes(pp->new_color.uint, col, int(alpha * 255.0f),
                                                 ps->mix_mode);
    *pp->pixel.uint = mix_bytes_word(pp->orig_color.uint, int(mask * 255.0f),
                                     pp->new_color.uint);
  }
  else {
    *pp->pixel.uint = IMB_combine_pixel_bytes(*pp->pixel.uint, col, int(mask * alpha * 255.0f),
                                              ps->mix_mode);
  }
}

static void paint_pixel_floats(const ProjectionPaintState *ps, ProjectionPaintPixel *pp,
                               const float colour[4], float alpha, float mask)
{
  if (!ps->airbrush && mask < 1.0f) {
    IMB_combine_pixel_floats(pp->new_color.f, pp->new_color.f, colour, alpha, ps->mix_mode);
    paint_mix_floats(pp->orig_color.f, pp->new_color.f, pp->pixel.f, mask);
  }
  else {
    IMB_combine_pixel_floats(pp->pixel.f, pp->pixel.f, colour, mask * alpha, ps->mix_mode);
  }
}

static void smear_pixel(ProjPaintHandle *h, ProjectionPaintPixel *pp, bool is_float,
                        float alpha, float mask, const float delta[2])
{
  const ProjectionPaintState *ps = h->ps;
  const float co[2] = {pp->screen_co[0] - delta[0], pp->screen_co[1] - delta[1]};
  unsigned char sample[4];
  if (!proj_paint_pick_color(ps, co, nullptr, sample, 1)) {
    return;
  }
  unsigned char current[4];
  if (is_float) {
    for (int c = 0; c < 4; c++) {
      current[c] = proj_paint_float_to_byte(pp->pixel.f[c]);
    }
  }
  else {
    memcpy(current, pp->pixel.uint, 4);
  }
  ProjPixelColor *clone = &reinterpret_cast<ProjectionPaintPixelClone *>(pp)->clone_color;
  paint_mix_bytes(current, int(alpha * mask * 255.0f), clone->ch, sample);
  QVI_linknode_prepend_arena(is_float ? &h->smear_floats : &h->smear_bytes, pp, h->smear_arena);
}

static void lock_alpha_restore(ProjectionPaintPixel *pp, bool is_float, bool smear)
{
  if (smear) {
    /* smear writes its result at the end of the pass: keep the alpha there */
    ProjPixelColor *clone = &reinterpret_cast<ProjectionPaintPixelClone *>(pp)->clone_color;
    clone->ch[3] = is_float ? proj_paint_float_to_byte(pp->orig_color.f[3]) :
                              pp->orig_color.ch[3];
  }
  else if (is_float) {
    pp->pixel.f[3] = pp->orig_color.f[3];
  }
  else {
    reinterpret_cast<unsigned char *>(pp->pixel.uint)[3] = pp->orig_color.ch[3];
  }
}

static void paint_bucket_pixels(ProjPaintHandle *h, int bucket, int *last_image,
                                bool lock_alpha)
{
  ProjectionPaintState *ps = h->ps;
  Brush *brush = ps->brush;
  const float radius = brush->size * 0.5f;
  const float radius_sq = radius * radius;
  const float delta[2] = {h->cur_pos[0] - h->prev_pos[0], h->cur_pos[1] - h->prev_pos[1]};
  /* an untextured brush paints one colour */
  unsigned char plain_colour[4];
  colour_bytes(brush->rgb, 1.0f, plain_colour);
  const unsigned int plain_word = colour_word(plain_colour);
  for (LinkNode *node = ps->bucketRect[bucket]; node; node = node->next) {
    auto *pp = static_cast<ProjectionPaintPixel *>(node->value);
    const float dx = pp->screen_co[0] - h->cur_pos[0], dy = pp->screen_co[1] - h->cur_pos[1];
    const float dist_sq = dx * dx + dy * dy;
    if (!(dist_sq < radius_sq)) {
      continue;
    }
    const float dist = std::sqrt(dist_sq);
    const float falloff = QKE_brush_falloff_clamped(brush, dist, radius);
    if (!(falloff > 0.0f)) {
      continue;
    }
    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (ps->textured_brush) {
      QKE_brush_texture_sample(brush, pp->screen_co, rgba);
    }
    float alpha = ps->textured_brush ? rgba[3] : 1.0f;
    float mask;
    if (ps->airbrush) {
      alpha *= falloff * brush->alpha;
      mask = pp->mask / 65535.0f;
    }
    else {
      const float f = 1.0f - falloff;
      const int m = int(brush->alpha * (1.0f - f * f) * pp->mask);
      if (m <= pp->mask_max) {
        continue; /* a stroke never lowers a pixel's mask */
      }
      pp->mask_max = (unsigned short)m;
      mask = m / 65535.0f;
    }
    ProjectionPaintImage *pi = &h->images[pp->image_index];
    const bool is_float = pi->ibuf->float_pixels != nullptr;
    if (alpha > 0.0f) {
      if (*last_image != pp->image_index) {
        *last_image = pp->image_index;
        pi->touched = 1;
      }
      redraw_cell_widen(&pi->redraw_cells[pp->redraw_cell], pp->x, pp->y);
      const ProjPixelColor *clone =
          (ps->tool == PAINT_TOOL_CLONE || ps->tool == PAINT_TOOL_SMEAR) ?
              &reinterpret_cast<ProjectionPaintPixelClone *>(pp)->clone_color :
              nullptr;
      if (ps->tool == PAINT_TOOL_SMEAR) {
        smear_pixel(h, pp, is_float, alpha, mask, delta);
      }
      else if (ps->tool == PAINT_TOOL_CLONE) {
        if (is_float ? clone->f[3] > 0.0f : clone->ch[3] != 0) {
          if (is_float) {
            paint_pixel_floats(ps, pp, clone->f, alpha, mask);
          }
          else {
            paint_pixel_bytes(ps, pp, clone->uint, alpha, mask);
          }
        }
      }
      else {
        const float rgb[3] = {brush->rgb[0] * rgba[0], brush->rgb[1] * rgba[1],
                              brush->rgb[2] * rgba[2]};
        const float colour_alpha = ps->textured_brush ? rgba[3] : 1.0f;
        if (is_float) {
          const float colour[4] = {rgb[0], rgb[1], rgb[2], colour_alpha};
          paint_pixel_floats(ps, pp, colour, alpha, mask);
        }
        else if (!ps->textured_brush) {
          paint_pixel_bytes(ps, pp, plain_word, alpha, mask);
        }
        else {
          unsigned char colour[4];
          colour_bytes(rgb, colour_alpha, colour);
          paint_pixel_bytes(ps, pp, colour_word(colour), alpha, mask);
        }
      }
    }
    if (lock_alpha) {
      lock_alpha_restore(pp, is_float, ps->tool == PAINT_TOOL_SMEAR);
    }
  }
}

/* Image projection: every pixel takes the projected image's colour, weighed by its mask and
 * the sample's alpha; float images are mixed in floats. */
static void project_bucket_pixels(ProjPaintHandle *h, int bucket)
{
  ProjectionPaintState *ps = h->ps;
  for (LinkNode *node = ps->bucketRect[bucket]; node; node = node->next) {
    auto *pp = static_cast<ProjectionPaintPixel *>(node->value);
    unsigned char sample[4] = {0, 0, 0, 0};
    IMB_sample_bilinear(ps->source_ibuf, sample, nullptr, pp->screen_co[0], pp->screen_co[1]);
    if (sample[3] == 0) {
      continue;
    }
    const float factor = pp->mask / 65535.0f * sample[3];
    if (h->images[pp->image_index].ibuf->float_pixels) {
      const float colour[4] = {sample[0] / 255.0f, sample[1] / 255.0f, sample[2] / 255.0f, 0.0f};
      const float alpha = pp->pixel.f[3];
      paint_mix_floats(pp->orig_color.f, colour, pp->pixel.f, factor / 255.0f);
      pp->pixel.f[3] = alpha;
    }
    else {
      memcpy(pp->new_color.ch, sample, 4);
      paint_mix_rgb_bytes(pp->new_color.ch, int(factor),
                          reinterpret_cast<unsigned char *>(pp->pixel.uint), pp->orig_color.ch);
    }
    h->projected = 1;
  }
}

/* The next entry of this thread's queue (the member q of the handles), else from the back of
 * another thread's, starting with the thread before: its run ends where this thread's begins. */
static bool queue_take(ProjPaintHandle *h, uint64_t ProjPaintHandle::*q, int *r_index)
{
  for (int k = 0; k < h->count; k++) {
    const bool own = k == 0;
    std::atomic_ref<uint64_t> queue(h->all[(h->thread_index - k + h->count) % h->count].*q);
    uint64_t was = queue.load(std::memory_order_relaxed);
    for (;;) {
      const uint32_t next = uint32_t(was), end = uint32_t(was >> 32);
      if (next >= end) {
        break;
      }
      const uint64_t now = own ? was + 1 : was - (uint64_t(1) << 32);
      if (queue.compare_exchange_weak(was, now, std::memory_order_relaxed)) {
        *r_index = int(own ? next : end - 1);
        return true;
      }
    }
  }
  return false;
}

/* The next bucket to paint from the queues. */
static bool take_bucket(ProjPaintHandle *h, float bounds[4], int *r_bucket)
{
  int i;
  if (!queue_take(h, &ProjPaintHandle::queue, &i)) {
    return false;
  }
  const ProjectionPaintState *ps = h->ps;
  *r_bucket = ps->pass_order[i];
  proj_paint_bucket_bounds(ps, *r_bucket % ps->bucket_cols, *r_bucket / ps->bucket_cols, bounds);
  return true;
}

/* Sorts the pass's buckets into one queue per thread: a built bucket to the thread that painted
 * it last (a stolen bucket stays with the thief, so it moves once), the others in turn. */
static void queues_fill(ProjectionPaintState *ps, ProjPaintHandle *handles, int count)
{
  const int buckets = std::max(ps->bucket_cols * ps->bucket_rows, 1);
  if (ps->bucketHome == nullptr) {
    ps->bucketHome = static_cast<unsigned char *>(
        MEM_alloc_block_zeroed(size_t(buckets), "paint-bucketHome"));
    ps->pass_order = static_cast<int *>(MEM_alloc_block(sizeof(int) * buckets, "paint-passOrder"));
  }
  int sizes[QVI_MAX_THREADS] = {}, next_new = 0;
  unsigned char *home = static_cast<unsigned char *>(
      MEM_alloc_block(size_t(std::max(ps->pass_count, 1)), "paint-passHome"));
  for (int i = 0; i < ps->pass_count; i++) {
    const int b = ps->pass_buckets[i];
    const bool built = ps->bucketDone[b] & PROJ_BUCKET_DONE;
    home[i] = built && ps->bucketHome[b] < count ? ps->bucketHome[b] :
                                                   (unsigned char)(next_new++ % count);
    sizes[home[i]]++;
  }
  int start = 0, ends[QVI_MAX_THREADS];
  for (int t = 0; t < count; t++) {
    ends[t] = start;
    start += sizes[t];
  }
  for (int i = 0; i < ps->pass_count; i++) {
    if (ps->bucketDone[ps->pass_buckets[i]] & PROJ_BUCKET_DONE) {
      ps->pass_order[ends[home[i]]++] = ps->pass_buckets[i];
    }
  }
  for (int t = 0, begin = 0; t < count; begin += sizes[t], t++) {
    handles[t].queue = uint64_t(uint32_t(begin)) | uint64_t(uint32_t(ends[t])) << 32;
  }
  MEM_free_block(home);
}

/* The parts of the lists the pass has to build; null when it builds none. Free with
 * MEM_free_block (one block). */
static ProjPassFill *fill_parts_make(const ProjectionPaintState *ps)
{
  int buckets = 0, parts = 0;
  for (int i = 0; i < ps->pass_count; i++) {
    const int b = ps->pass_buckets[i];
    if (!(ps->bucketDone[b] & PROJ_BUCKET_DONE)) {
      int faces = 0;
      for (const LinkNode *n = ps->bucketFaces[b]; n; n = n->next) {
        faces++;
      }
      buckets++;
      parts += std::max(1, (faces + PROJ_FILL_PART_FACES - 1) / PROJ_FILL_PART_FACES);
    }
  }
  if (buckets == 0) {
    return nullptr;
  }
  const size_t size = sizeof(ProjPassFill) + sizeof(ProjPassFillBucket) * buckets +
                      sizeof(ProjPassFillPart) * parts;
  auto *fill = static_cast<ProjPassFill *>(MEM_alloc_block_zeroed(size, "ProjPassFill"));
  fill->buckets = reinterpret_cast<ProjPassFillBucket *>(fill + 1);
  fill->parts = reinterpret_cast<ProjPassFillPart *>(fill->buckets + buckets);
  for (int i = 0; i < ps->pass_count; i++) {
    const int b = ps->pass_buckets[i];
    if (ps->bucketDone[b] & PROJ_BUCKET_DONE) {
      continue;
    }
    ProjPassFillBucket *fb = &fill->buckets[fill->bucket_count];
    fb->bucket = b;
    fb->first_part = fill->part_count;
    proj_paint_bucket_bounds(ps, b % ps->bucket_cols, b / ps->bucket_cols, fb->bounds);
    const LinkNode *n = ps->bucketFaces[b];
    do {
      ProjPassFillPart *part = &fill->parts[fill->part_count++];
      part->bucket = fill->bucket_count;
      part->faces = n;
      for (int k = 0; k < PROJ_FILL_PART_FACES && n; k++) {
        n = n->next;
        part->face_count++;
      }
    } while (n);
    fb->part_count = fb->parts_left = fill->part_count - fb->first_part;
    fill->bucket_count++;
  }
  return fill;
}

/* Joins the parts of a built bucket's list in face order: the same list one thread makes. */
static void fill_parts_join(ProjectionPaintState *ps, const ProjPassFill *fill,
                            const ProjPassFillBucket *fb)
{
  LinkNode *list = nullptr;
  for (int p = fb->first_part; p < fb->first_part + fb->part_count; p++) {
    const ProjPassFillPart *part = &fill->parts[p];
    if (part->list == nullptr) {
      continue;
    }
    part->tail->next = list;
    list = part->list;
  }
  ps->bucketRect[fb->bucket] = list;
  ps->bucketDone[fb->bucket] |= PROJ_BUCKET_DONE;
}

static void *proj_paint_thread(void *data)
{
  auto *h = static_cast<ProjPaintHandle *>(data);
  ProjectionPaintState *ps = h->ps;
  const bool in_view = ps->source == PROJ_SRC_VIEW;
  const bool lock_alpha = ps->brush && (ps->brush->flag & BRUSH_LOCK_ALPHA) &&
                          ps->mix_mode != IMB_BLEND_ERASE_ALPHA &&
                          ps->mix_mode != IMB_BLEND_ADD_ALPHA;
  float bounds[4];
  int bucket;
  int last_image = -1;
  auto paint = [&](int b) {
    if (h->fill_only) {
      return;
    }
    if (in_view) {
      paint_bucket_pixels(h, b, &last_image, lock_alpha);
    }
    else {
      project_bucket_pixels(h, b);
    }
  };
  if (ProjPassFill *fill = h->fill) {
    int i;
    while (queue_take(h, &ProjPaintHandle::part_queue, &i)) {
      ProjPassFillPart *part = &fill->parts[i];
      ProjPassFillBucket *fb = &fill->buckets[part->bucket];
      proj_paint_bucket_fill_part(ps, h->thread_index, fb->bucket, fb->bounds, part->faces,
                                  part->face_count, &part->list);
      for (LinkNode *tail = part->list; tail; tail = tail->next) {
        part->tail = tail;
      }
      if (std::atomic_ref<int>(fb->parts_left).fetch_sub(1, std::memory_order_acq_rel) == 1) {
        fill_parts_join(ps, fill, fb);
        ps->bucketHome[fb->bucket] = (unsigned char)h->thread_index;
        paint(fb->bucket);
      }
    }
  }
  while (h->count == 1 ? proj_paint_bucket_iter_next(ps, bounds, &bucket, h->cur_pos) :
                         take_bucket(h, bounds, &bucket))
  {
    if (!(ps->bucketDone[bucket] & PROJ_BUCKET_DONE)) {
      proj_paint_bucket_fill(ps, h->thread_index, bucket, bounds);
    }
    if (ps->bucketHome && ps->bucketHome[bucket] != h->thread_index) {
      ps->bucketHome[bucket] = (unsigned char)h->thread_index;
    }
    paint(bucket);
  }
  return nullptr;
}

/* Smear changes its pixels only once every thread has sampled the unchanged image. */
static void smear_write_back(ProjPaintHandle *h)
{
  for (LinkNode *n = h->smear_bytes; n; n = n->next) {
    auto *pp = static_cast<ProjectionPaintPixelClone *>(n->value);
    *pp->base.pixel.uint = pp->clone_color.uint;
  }
  for (LinkNode *n = h->smear_floats; n; n = n->next) {
    auto *pp = static_cast<ProjectionPaintPixelClone *>(n->value);
    for (int c = 0; c < 4; c++) {
      pp->base.pixel.f[c] = pp->clone_color.ch[c] / 255.0f;
    }
  }
  if (h->smear_arena) {
    QVI_memarena_delete(h->smear_arena);
    h->smear_arena = nullptr;
  }
  h->smear_bytes = h->smear_floats = nullptr;
}

/* The painting threads of a stroke. Starting threads for every dab would cost more than a dab
 * of a small brush paints, so they start with the stroke's first pass that uses them, wait
 * between passes (spinning a little first: the next dab follows at once while painting) and
 * end with the stroke. */
struct ProjPaintWorkers {
  struct Slot {
    ProjPaintWorkers *pool;
    int index;
  };
  ListBase threads = {nullptr, nullptr};
  std::mutex mutex;
  std::condition_variable wake, done;
  std::atomic<unsigned> generation{0};
  std::atomic<int> busy{0};
  std::atomic<bool> quit{false};
  int started = 0; /* workers running, handles 1 .. started */
  ProjPaintHandle *handles = nullptr;
  Slot slots[QVI_MAX_THREADS];
};

/* How often a thread polls before it sleeps, waiting for the next pass or for the others:
 * long enough to catch the next dab while painting, short enough not to take the processor
 * from threads with work when there are more threads than processors. */
static constexpr int PROJ_WORKER_SPINS = 1024;

/* Polls ready() a while; returns it. */
template<typename Ready> static bool spin_until(Ready ready)
{
  for (int spin = 0; spin < PROJ_WORKER_SPINS; spin++) {
    if (ready()) {
      return true;
    }
    QVI_cpu_pause();
  }
  return ready();
}

static void *proj_paint_worker(void *data)
{
  auto *slot = static_cast<ProjPaintWorkers::Slot *>(data);
  ProjPaintWorkers *pool = slot->pool;
  unsigned seen = 0;
  for (;;) {
    auto ready = [&] {
      return pool->quit.load(std::memory_order_acquire) ||
             pool->generation.load(std::memory_order_acquire) != seen;
    };
    if (!spin_until(ready)) {
      std::unique_lock<std::mutex> lock(pool->mutex);
      pool->wake.wait(lock, ready);
    }
    if (pool->quit.load(std::memory_order_acquire)) {
      return nullptr;
    }
    seen = pool->generation.load(std::memory_order_acquire);
    proj_paint_thread(&pool->handles[slot->index]);
    if (pool->busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(pool->mutex);
      pool->done.notify_one();
    }
  }
}

static ProjPaintWorkers *proj_paint_workers_ensure(ProjectionPaintState *ps, int count)
{
  if (ps->workers) {
    return ps->workers;
  }
  void *block = MEM_alloc_block(sizeof(ProjPaintWorkers), "ProjPaintWorkers");
  auto *pool = new (block) ProjPaintWorkers();
  QVI_threads_init(&pool->threads, proj_paint_worker, count - 1);
  for (int i = 1; i < count; i++) {
    pool->slots[i] = {pool, i};
    if (!QVI_threads_insert(&pool->threads, &pool->slots[i])) {
      break; /* the calling thread takes the rest */
    }
    pool->started = i;
  }
  ps->workers = pool;
  return pool;
}

void proj_paint_workers_free(ProjectionPaintState *ps)
{
  ProjPaintWorkers *pool = ps->workers;
  if (pool == nullptr) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->quit.store(true, std::memory_order_release);
  }
  pool->wake.notify_all();
  QVI_threads_end(&pool->threads);
  pool->~ProjPaintWorkers();
  MEM_free_block(pool);
  ps->workers = nullptr;
}

/* Runs the thread body on every handle: on the calling thread with one thread, else on the
 * stroke's workers and the calling thread; returns when all have finished. */
static void run_handles(ProjectionPaintState *ps, ProjPaintHandle *handles, int count)
{
  if (count == 1) {
    proj_paint_thread(&handles[0]);
    return;
  }
  ProjPaintWorkers *pool = proj_paint_workers_ensure(ps, count);
  pool->handles = handles;
  pool->busy.store(pool->started, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->generation.fetch_add(1, std::memory_order_acq_rel);
  }
  pool->wake.notify_all();
  proj_paint_thread(&handles[0]);
  for (int i = pool->started + 1; i < count; i++) {
    proj_paint_thread(&handles[i]);
  }
  auto finished = [&] { return pool->busy.load(std::memory_order_acquire) == 0; };
  if (!spin_until(finished)) {
    std::unique_lock<std::mutex> lock(pool->mutex);
    pool->done.wait(lock, finished);
  }
}

int proj_paint_pass(ProjectionPaintState *ps, ImBuf * /*ibuf*/, const float prev_pos[2],
                    const float cur_pos[2])
{
  if (ps->bucketRect == nullptr || (ps->source == PROJ_SRC_VIEW && ps->brush == nullptr)) {
    return 0;
  }
  if (!proj_paint_bucket_iter_init(ps, cur_pos)) {
    return 0;
  }
  const int count = std::clamp(ps->thread_count, 1, QVI_MAX_THREADS);
  if (ps->brush) {
    /* the falloff curve builds its table on first use: not from several threads at once */
    QKE_brush_falloff_clamped(ps->brush, 0.0f, 1.0f);
  }
  const size_t cells = sizeof(PaintRedrawCell) * PROJ_REDRAW_CELLS;
  const int images = std::max(ps->image_count, 1);
  auto *handles = static_cast<ProjPaintHandle *>(
      MEM_alloc_block_zeroed(sizeof(ProjPaintHandle) * count, "ProjPaintHandle"));
  auto *image_copies = static_cast<ProjectionPaintImage *>(MEM_alloc_block_zeroed(
      sizeof(ProjectionPaintImage) * images * count, "ProjPaintHandle images"));
  auto *cell_copies = static_cast<PaintRedrawCell *>(
      MEM_alloc_block(cells * images * count, "ProjPaintHandle cells"));
  for (int i = 0; i < count; i++) {
    ProjPaintHandle *h = &handles[i];
    h->ps = ps;
    h->prev_pos[0] = prev_pos[0], h->prev_pos[1] = prev_pos[1];
    h->cur_pos[0] = cur_pos[0], h->cur_pos[1] = cur_pos[1];
    h->thread_index = i;
    h->count = count;
    h->all = handles;
    h->images = image_copies + size_t(i) * images;
    for (int k = 0; k < ps->image_count; k++) {
      h->images[k] = ps->images[k];
      h->images[k].touched = 0;
      h->images[k].redraw_cells = cell_copies + (size_t(i) * images + k) * PROJ_REDRAW_CELLS;
      memcpy(h->images[k].redraw_cells, ps->images[k].redraw_cells, cells);
    }
    if (ps->tool == PAINT_TOOL_SMEAR && ps->source == PROJ_SRC_VIEW) {
      h->smear_arena = QVI_memarena_create(1 << 16, "paint smear arena");
    }
  }

  int result = 0;
  /* A new list reads only its own pixels, which no other bucket writes, unless it samples a
   * clone source or a stencil: those may show the image being painted, so then every list the
   * pass lacks is built before any thread paints. */
  const bool fill_first = count > 1 && (ps->tool == PAINT_TOOL_CLONE || ps->use_stencil_layer);
  for (int phase = fill_first ? 0 : 1; phase < 2; phase++) {
    if (phase == 1 && fill_first && !proj_paint_bucket_iter_init(ps, cur_pos)) {
      break;
    }
    for (int i = 0; i < count; i++) {
      handles[i].fill_only = phase == 0;
    }
    ProjPassFill *fill = nullptr;
    if (count > 1) {
      queues_fill(ps, handles, count);
      fill = fill_parts_make(ps);
    }
    /* Each thread builds a run of neighbouring parts: the faces of one part lie beside those
     * of the next, and two threads building them at once would pass the cache lines of the
     * pixels and their owners between them. */
    const int parts = fill ? fill->part_count : 0;
    for (int i = 0; i < count; i++) {
      handles[i].fill = fill;
      handles[i].part_queue = uint64_t(uint32_t(int64_t(parts) * i / count)) |
                              uint64_t(uint32_t(int64_t(parts) * (i + 1) / count)) << 32;
    }
    run_handles(ps, handles, count);
    if (fill) {
      MEM_free_block(fill);
    }
  }

  for (int i = 0; i < count; i++) {
    smear_write_back(&handles[i]);
    result |= handles[i].projected;
  }
  for (int k = 0; k < ps->image_count; k++) {
    ProjectionPaintImage *pi = &ps->images[k];
    for (int i = 0; i < count; i++) {
      const PaintRedrawCell *src = handles[i].images[k].redraw_cells;
      bool any = false;
      for (int c = 0; c < PROJ_REDRAW_CELLS; c++) {
        PaintRedrawCell *dst = &pi->redraw_cells[c];
        dst->x1 = std::min(dst->x1, src[c].x1);
        dst->y1 = std::min(dst->y1, src[c].y1);
        dst->x2 = std::max(dst->x2, src[c].x2);
        dst->y2 = std::max(dst->y2, src[c].y2);
        any = any || dst->x2 != -1;
      }
      if (any) {
        pi->touched = 1;
        result = 1;
      }
    }
  }
  MEM_free_block(cell_copies);
  MEM_free_block(image_copies);
  MEM_free_block(handles);
  return result;
}

void proj_paint_redraw_cells_reset(ProjectionPaintState *ps)
{
  for (int k = 0; k < ps->image_count; k++) {
    for (int c = 0; c < PROJ_REDRAW_CELLS; c++) {
      PaintRedrawCell *cell = &ps->images[k].redraw_cells[c];
      cell->x1 = cell->y1 = 10000000;
      cell->x2 = cell->y2 = -1;
      cell->enabled = 1;
    }
  }
}

int proj_paint_refresh(ProjectionPaintState *ps)
{
  int refreshed = 0;
  for (int k = 0; k < ps->image_count; k++) {
    ProjectionPaintImage *pi = &ps->images[k];
    if (!pi->touched) {
      continue;
    }
    bool stale = true;
    for (int c = 0; c < PROJ_REDRAW_CELLS; c++) {
      const PaintRedrawCell *cell = &pi->redraw_cells[c];
      if (cell->x2 == -1) {
        continue;
      }
      paint_image_partial_redraw.x1 = cell->x1;
      paint_image_partial_redraw.y1 = cell->y1;
      paint_image_partial_redraw.x2 = cell->x2;
      paint_image_partial_redraw.y2 = cell->y2;
      paint_image_partial_redraw.enabled = 1;
      /* once per image: the first update rebuilds the display bytes from all the floats */
      if (stale) {
        if (pi->ibuf->float_pixels) {
          IMB_rect_free(pi->ibuf);
        }
        if (pi->ibuf->mip_count) {
          IMB_mipmaps_free(pi->ibuf);
        }
        stale = false;
      }
      GPU_paint_update_image(pi->image, cell->x1, cell->y1, cell->x2 - cell->x1,
                             cell->y2 - cell->y1, 0);
      refreshed = 1;
    }
    pi->touched = 0;
  }
  return refreshed;
}

static int proj_paint_dab(void *user_data, ImBuf *image, const float previous[2],
                          const float position[2])
{
  return proj_paint_pass(static_cast<ProjectionPaintState *>(user_data), image, previous,
                         position);
}

int proj_paint_stroke_segment(ProjectionPaintState *ps, BrushPainter *painter, const int mval[2],
                              double time, float pressure)
{
  proj_paint_redraw_cells_reset(ps);
  const float pos[2] = {float(mval[0]), float(mval[1])};
  const int painted = QKE_stroke_painter_step(painter, proj_paint_dab, pos, time, pressure, ps);
  const int refreshed = proj_paint_refresh(ps);
  return painted && refreshed;
}
