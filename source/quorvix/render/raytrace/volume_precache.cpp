/*
 * Computes the light scattered inside volumes ahead of rendering and stores it as a voxel grid per
 * object instance, to be looked up by position later. For an instance, the bounding box gives the
 * grid, the grid is cut into parts, and worker threads light the voxel centres that lie inside the
 * ray tree and mark the others -1. Multiple scattering may then spread the light, and the voxels
 * still negative are filled last from their neighbours. The part list on the session is shared by
 * the scheduler and its workers, while the finished grid belongs to the instance until
 * RE_volume_precache_free.
 */
#include "volume_precache.h"

#include "convert.h"
#include "render_intern.h"
#include "ray_scene.h"
#include "shading_point.h"
#include "volumetric.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "QVI_threads.h"
#include "QVI_voxel.h"
#include "RE_database.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"

#include "material_types.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

int precache_test_break(RenderSession *re)
{
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

// The text is lent only for the length of the callback and cleared afterwards, because callers
// pass buffers on their own stack. A null text reports an empty message.
void precache_stats(RenderSession *re, const char *text)
{
  re->stats.info_text = text;
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  re->stats.info_text = nullptr;
}

// Also takes a cache whose channels were only partly allocated.
void precache_free(VolumePrecache *vp)
{
  for (float *data : {vp->red, vp->green, vp->blue}) {
    if (data) {
      MEM_free_block(data);
    }
  }
  MEM_free_block(vp);
}

size_t voxel_count(const int res[3])
{
  // Widened before multiplying, so that the product is not formed in int.
  return size_t(res[0]) * size_t(res[1]) * size_t(res[2]);
}

int part_done(const PrecachePart *pa)
{
  // Pairs with the release store at the end of precache_part_worker: once done reads 1, the part's
  // voxels are visible to the reading thread too.
  return __atomic_load_n(&pa->done, __ATOMIC_ACQUIRE);
}

// Lights the voxels of one part. Parts cover separate index ranges, so workers write to the same
// channel arrays without a lock.
void *precache_part_worker(void *data)
{
  PrecachePart *pa = static_cast<PrecachePart *>(data);
  /* The lamps' last-hit slots and the random generators have one entry per thread. */
  assert(pa->thread >= 0 && pa->thread < RE_MAX_THREADS);
  // Each worker changes the view vector and thread number, so it needs its own copy; the shared
  // point is only read.
  ShadingPoint shi = *pa->shi;
  shi.thread = short(pa->thread);
  VolumePrecache *vp = pa->obi->volume_light_cache;
  const int *res = pa->resolution;
  for (int z = pa->min_z; z < pa->max_z; z++) {
    for (int y = pa->min_y; y < pa->max_y; y++) {
      for (int x = pa->min_x; x < pa->max_x; x++) {
        const int index[3] = {x, y, z};
        float co[3];
        for (int a = 0; a < 3; a++) {
          // The half step samples the voxel's centre: with a box minimum of 0 and a voxel size of
          // 0.5, index 3 lies at 1.75.
          co[a] = pa->box_min[a] + (float(index[a]) + 0.5f) * pa->voxel_size[a];
        }
        const size_t i = size_t(x) + size_t(res[0]) * (size_t(y) + size_t(res[1]) * size_t(z));
        if (point_inside_tree(pa->tree, co)) {
          // The eye is the origin of this space, so the normalized position is also the view
          // direction.
          QVI_v3_copy(shi.view, co);
          QVI_v3_normalize(shi.view);
          float col[3];
          volume_in_scatter(&shi, col, co);
          vp->red[i] = col[0];
          vp->green[i] = col[1];
          vp->blue[i] = col[2];
        }
        else {
          // The negative value tells a voxel outside the volume from one that is inside but dark,
          // which holds 0.
          vp->red[i] = vp->green[i] = vp->blue[i] = -1.0f;
        }
      }
    }
  }
  __atomic_store_n(&pa->done, 1, __ATOMIC_RELEASE);
  return nullptr;
}

/* T slices per axis of ceil(resolution / T) voxels, x slowest and z fastest. */
void precache_parts_make(RenderSession *re, int threads, RayAccelObject *tree, ShadingPoint *shi,
                         ObjectInstanceRen *obi, const VolumePrecache *vp, const float bbox[6])
{
  QVI_list_free_links(&re->precache_parts);
  int size[3];
  float voxel[3];
  for (int a = 0; a < 3; a++) {
    // Rounded up so that the slices cover the whole axis: 10 voxels over 4 threads give slices of
    // 3, namely 0-3, 3-6, 6-9 and 9-10. Clamping to the resolution can leave the last slices
    // empty: 5 voxels over 4 threads end with 5-5.
    size[a] = (vp->resolution[a] + threads - 1) / threads;
    voxel[a] = (bbox[3 + a] - bbox[a]) / float(vp->resolution[a]);
  }
  int number = 0;
  for (int i = 0; i < threads; i++) {
    for (int j = 0; j < threads; j++) {
      for (int k = 0; k < threads; k++) {
        PrecachePart *pa = MEM_calloc_struct<PrecachePart>("new precache part");
        pa->tree = tree;
        pa->shi = shi;
        pa->obi = obi;
        pa->number = number++;
        const int slice[3] = {i, j, k};
        int *ranges[3][2] = {{&pa->min_x, &pa->max_x}, {&pa->min_y, &pa->max_y},
                             {&pa->min_z, &pa->max_z}};
        for (int a = 0; a < 3; a++) {
          *ranges[a][0] = std::min(slice[a] * size[a], vp->resolution[a]);
          *ranges[a][1] = std::min((slice[a] + 1) * size[a], vp->resolution[a]);
          pa->resolution[a] = vp->resolution[a];
          pa->box_min[a] = bbox[a];
          pa->voxel_size[a] = voxel[a];
        }
        QVI_list_push_back(&re->precache_parts, pa);
      }
    }
  }
}

// Runs the parts from the calling thread, starting at most one per turn and then collecting those
// that finished. A part goes from idle to working to done; working is touched only here, while
// done is also set by the worker.
void precache_threads_run(RenderSession *re, int threads)
{
  ListBase list = {nullptr, nullptr};
  QVI_threads_init(&list, precache_part_worker, threads);
  const int total = threads * threads * threads;
  int finished = 0;
  double last_report = QVI_time_now_seconds();
  for (;;) {
    const int breaking = precache_test_break(re);
    PrecachePart *next = nullptr;
    if (!breaking && QVI_threads_available_count(&list) > 0) {
      for (PrecachePart *pa = static_cast<PrecachePart *>(re->precache_parts.first); pa;
           pa = pa->next) {
        if (!pa->working && !part_done(pa)) {
          next = pa;
          break;
        }
      }
    }
    if (next) {
      next->working = 1;
      next->thread = QVI_threads_available_index(&list);
      if (!QVI_threads_insert(&list, next)) {
        /* Nothing runs it: its voxels keep 0, as a cancelled part's do. */
        next->working = 0;
        next->done = 1;
        finished++;
      }
    }
    else {
      // Reached when no thread is free, no part is waiting or a break was asked for; sleeping
      // keeps the loop from spinning.
      QVI_sleep_ms(50);
    }

    bool pending = false;
    for (PrecachePart *pa = static_cast<PrecachePart *>(re->precache_parts.first); pa;
         pa = pa->next) {
      // Clearing working makes sure that a part is removed and counted once, while done stays set
      // so that it is not started again.
      if (pa->working && part_done(pa)) {
        QVI_threads_remove(&list, pa);
        pa->working = 0;
        finished++;
      }
      else if (!part_done(pa)) {
        pending = true;
      }
    }
    if (!pending) {
      break;
    }
    // After a break no new part starts, but the loop goes on until the running ones have finished
    // and all threads are free.
    if (precache_test_break(re) && QVI_threads_available_count(&list) == threads) {
      break;
    }
    const double now = QVI_time_now_seconds();
    if (now - last_report > 1.0) {
      last_report = now;
      char text[64];
      std::snprintf(text, sizeof(text), "Precaching volume: %d%%",
                    int(float(finished) / float(total) * 100.0f));
      precache_stats(re, text);
    }
  }
  // The threads must end before the parts are freed, since the workers read them.
  QVI_threads_end(&list);
  QVI_list_free_links(&re->precache_parts);
}

float *channel(VolumePrecache *vp, int c)
{
  return c == 0 ? vp->red : (c == 1 ? vp->green : vp->blue);
}

} // namespace

// Plain shading uses the cache only when its flag is set; both multiple scattering types need it
// regardless of the flag.
int volume_precache_uses_cache(const Material *ma)
{
  const VolumeSettings &vol = ma->vol;
  return (vol.shade_type == RE_VOL_SHADE_SHADED && (vol.shadeflag & MA_VOL_PRECACHESHADING)) ||
         vol.shade_type == RE_VOL_SHADE_MULTIPLE || vol.shade_type == RE_VOL_SHADE_SHADED_MULTIPLE;
}

// The longest side gets the full resolution and the others their share, cut to whole voxels: sides
// 4, 2 and 1 at 50 give 50, 25 and 12. Returns 0 when an axis gets no voxel, as with sides 100, 1
// and 1 at 50, where the short ones come to 0.5.
int volume_precache_resolution(const float d[3], int precache_resolution, int resolution[3])
{
  const float m = std::max({d[0], d[1], d[2]});
  for (int a = 0; a < 3; a++) {
    const float r = m > 0.0f ? float(precache_resolution) * d[a] / m : 0.0f;
    resolution[a] = r >= 1.0f ? int(r) : 0;
  }
  return resolution[0] >= 1 && resolution[1] >= 1 && resolution[2] >= 1;
}

// The box must be the one the cache was built with, since the position is turned into a fraction
// of it per axis. A flat axis gives 0 instead of a division by zero.
void volume_precache_sample(const VolumePrecache *vp, const float bbox[6], const float co[3],
                            float col[3])
{
  float q[3];
  for (int a = 0; a < 3; a++) {
    const float extent = bbox[3 + a] - bbox[a];
    q[a] = extent != 0.0f ? (co[a] - bbox[a]) / extent : 0.0f;
  }
  col[0] = QVI_voxel_sample_triquadratic(vp->red, vp->resolution, q);
  col[1] = QVI_voxel_sample_triquadratic(vp->green, vp->resolution, q);
  col[2] = QVI_voxel_sample_triquadratic(vp->blue, vp->resolution, q);
}

// Gives each negative voxel the mean of its positive neighbours, or 0 if there are none, so that
// interpolation near the surface does not mix in the -1 marks. Neighbours of 0.2 and 0.4 among
// marked ones give 0.3. The grid is changed in place, so later voxels also see values filled
// earlier.
void volume_precache_fill_outside(VolumePrecache *vp)
{
  const int *res = vp->resolution;
  for (int c = 0; c < 3; c++) {
    float *data = channel(vp, c);
    for (int z = 0; z < res[2]; z++) {
      for (int y = 0; y < res[1]; y++) {
        for (int x = 0; x < res[0]; x++) {
          const size_t i = size_t(x) + size_t(res[0]) * (size_t(y) + size_t(res[1]) * size_t(z));
          if (data[i] >= 0.0f) {
            continue;
          }
          float sum = 0.0f;
          int count = 0;
          for (int k = std::max(z - 1, 0); k <= std::min(z + 1, res[2] - 1); k++) {
            for (int j = std::max(y - 1, 0); j <= std::min(y + 1, res[1] - 1); j++) {
              for (int h = std::max(x - 1, 0); h <= std::min(x + 1, res[0] - 1); h++) {
                const float v =
                    data[size_t(h) + size_t(res[0]) * (size_t(j) + size_t(res[1]) * size_t(k))];
                if (v > 0.0f) {
                  sum += v;
                  count++;
                }
              }
            }
          }
          data[i] = count ? sum / float(count) : 0.0f;
        }
      }
    }
  }
}

// Spreads the single scattering already in the cache over neighbouring voxels, frame by frame, and
// scales the result back to a set energy. Returns the number of frames completed, which is 0 when
// the buffers can't be allocated.
int volume_precache_multiple_scatter(RenderSession *re, VolumePrecache *vp, const Material *ma)
{
  const int *r = vp->resolution;
  // The diffusion factor grows with the voxel count: ms_diff 1 on a 50 x 50 x 50 grid gives 12.5.
  const float a = ma->vol.ms_diff * 0.001f * 0.1f * float(r[0]) * float(r[1]) * float(r[2]);
  /* A document's spread is unchecked: a huge or non-finite one must not overflow the count. */
  const double spread = double(ma->vol.ms_spread) * double(std::max({r[0], r[1], r[2]}));
  const int frames = std::isfinite(spread) && spread > 0.0 ? int(std::min(spread, 1.0e6)) : 0;
  const float k = ma->vol.ms_intensity;
  // One voxel of padding on each side stays 0 in both buffers, so the six neighbour reads below
  // need no bounds checks.
  const int px = r[0] + 2, py = r[1] + 2;
  const size_t padded = size_t(px) * size_t(py) * size_t(r[2] + 2);
  float *source[3], *result[3];
  bool all = true;
  for (int c = 0; c < 3; c++) {
    source[c] = MEM_calloc_array<float>(padded, "temporary multiple scattering buffer");
    result[c] = MEM_calloc_array<float>(padded, "temporary multiple scattering buffer");
    all = all && source[c] && result[c];
  }
  if (!all) {
    /* The allocator reported it; the cache keeps its single scattering. */
    for (float *buffer : {source[0], source[1], source[2], result[0], result[1], result[2]}) {
      if (buffer) {
        MEM_free_block(buffer);
      }
    }
    return 0;
  }
  auto at = [px, py](int x, int y, int z) {
    return size_t(x) + size_t(px) * (size_t(y) + size_t(py) * size_t(z));
  };
  const size_t n = voxel_count(r);
  double energy_single = 0.0;
  for (int c = 0; c < 3; c++) {
    const float *data = channel(vp, c);
    for (size_t i = 0; i < n; i++) {
      // Marked voxels must not take away from the sum.
      if (data[i] > 0.0f) {
        energy_single += data[i];
      }
    }
  }

  // At least one frame is assumed, which keeps the divisor of the percentage above 0.
  const double visits_total = double(n) * double(std::max(frames, 1));
  long long visits = 0;
  double last_report = QVI_time_now_seconds();
  int frame = 0;
  for (; frame < frames; frame++) {
    for (int c = 0; c < 3; c++) {
      const float *data = channel(vp, c);
      for (int z = 0; z < r[2]; z++) {
        for (int y = 0; y < r[1]; y++) {
          for (int x = 0; x < r[0]; x++) {
            const float v =
                data[size_t(x) + size_t(r[0]) * (size_t(y) + size_t(r[1]) * size_t(z))];
            if (v <= 0.0f) {
              continue;
            }
            // The single scattering is added again in every frame, on top of what the previous
            // frame spread.
            source[c][at(x + 1, y + 1, z + 1)] += v;
            visits++;
            const double now = QVI_time_now_seconds();
            if (now - last_report > 1.0) {
              last_report = now;
              char text[64];
              std::snprintf(text, sizeof(text), "Simulating multiple scattering: %d%%",
                            int(double(visits) / visits_total * 100.0));
              precache_stats(re, text);
            }
          }
        }
      }
    }
    for (int c = 0; c < 3; c++) {
      const float *s = source[c];
      float *d = result[c];
      for (int z = 1; z <= r[2]; z++) {
        for (int y = 1; y <= r[1]; y++) {
          for (int x = 1; x <= r[0]; x++) {
            // Reads only source and writes only result, so the order of the voxels doesn't matter.
            // The divisor keeps the weight of a neighbour below 1/6 however large the factor gets.
            const float neighbours = s[at(x - 1, y, z)] + s[at(x + 1, y, z)] +
                                     s[at(x, y - 1, z)] + s[at(x, y + 1, z)] +
                                     s[at(x, y, z - 1)] + s[at(x, y, z + 1)];
            d[at(x, y, z)] = s[at(x, y, z)] + a * neighbours / (1.0f + 6.0f * a);
          }
        }
      }
      std::swap(source[c], result[c]);
    }
    if (precache_test_break(re)) {
      // The frame in progress has been completed, so it counts in the return value.
      frame++;
      break;
    }
  }

  /* After the exchange the latest result is in source. */
  double energy_multi = 0.0;
  for (int c = 0; c < 3; c++) {
    for (int z = 1; z <= r[2]; z++) {
      for (int y = 1; y <= r[1]; y++) {
        for (int x = 1; x <= r[0]; x++) {
          const float v = source[c][at(x, y, z)];
          if (v > 0.0f) {
            energy_multi += v;
          }
        }
      }
    }
  }
  /* Without simulated energy there is nothing to scale: the single scattering stays. */
  if (energy_multi > 0.0) {
    // Brings the total to ms_intensity times the single scattering energy: intensity 1, single
    // energy 10 and simulated energy 40 give a factor of 0.25. The combined type then takes half
    // of this and half of the stored light.
    float f = float(double(k) * energy_single / energy_multi);
    float o = 0.0f;
    if (ma->vol.shade_type == RE_VOL_SHADE_SHADED_MULTIPLE) {
      f *= 0.5f;
      o = 0.5f;
    }
    for (int c = 0; c < 3; c++) {
      float *data = channel(vp, c);
      for (int z = 0; z < r[2]; z++) {
        for (int y = 0; y < r[1]; y++) {
          for (int x = 0; x < r[0]; x++) {
            float &v = data[size_t(x) + size_t(r[0]) * (size_t(y) + size_t(r[1]) * size_t(z))];
            v = f * source[c][at(x + 1, y + 1, z + 1)] + o * v;
          }
        }
      }
    }
  }
  for (int c = 0; c < 3; c++) {
    MEM_free_block(source[c]);
    MEM_free_block(result[c]);
  }
  return frame;
}

// Builds the cache of one instance. On an early return the instance is left without a new cache.
void volume_precache_instance(RenderSession *re, ObjectInstanceRen *obi, Material *ma)
{
  // The count divides the grid and indexes per-thread data, so it must lie between 1 and
  // RE_MAX_THREADS.
  const int threads = std::clamp(int(re->settings.threads), 1, RE_MAX_THREADS);
  render_session_activate(re);
  RayAccelObject *tree = ray_object_tree_get(re, obi);
  ObjectRen *obr = obi->object_ren;
  if (tree == nullptr || obr == nullptr) {
    return;
  }
  float *bbox = obr->bbox;
  // The box starts inside out, so the first bounds merged replace it. It is written into the
  // object itself and stays there after the call.
  for (int a = 0; a < 3; a++) {
    bbox[a] = 1.0e30f;
    bbox[3 + a] = -1.0e30f;
  }
  RE_rayaccel_merge_bounds(tree, bbox, bbox + 3);
  float d[3];
  for (int a = 0; a < 3; a++) {
    d[a] = bbox[3 + a] - bbox[a];
  }
  VolumePrecache *vp = MEM_calloc_struct<VolumePrecache>("volume light cache");
  if (!volume_precache_resolution(d, ma->vol.precache_resolution, vp->resolution)) {
    precache_free(vp);
    return;
  }
  const size_t n = voxel_count(vp->resolution);
  vp->red = MEM_calloc_array<float>(n, "volume light cache data red channel");
  vp->green = MEM_calloc_array<float>(n, "volume light cache data green channel");
  vp->blue = MEM_calloc_array<float>(n, "volume light cache data blue channel");
  if (!vp->red || !vp->green || !vp->blue) {
    precache_free(vp);
    return;
  }
  // From here on the instance owns the cache. This must come before the threads start, because the
  // workers reach the cache through the instance.
  obi->volume_light_cache = vp;

  ShadingPoint *shi = MEM_calloc_struct<ShadingPoint>("volume precache shading point");
  shi->depth = 1;
  shi->mask = 1;
  shi->material = ma;
  shade_material_values_load(shi);
  shi->instance = obi;
  shi->object = obr;
  shi->lay = unsigned(re->lay);

  precache_parts_make(re, threads, tree, shi, obi, vp, bbox);
  precache_threads_run(re, threads);
  // The parts point to this shading point, so it can go only once the threads have ended.
  MEM_free_block(shi);

  if (ma->vol.shade_type == RE_VOL_SHADE_MULTIPLE ||
      ma->vol.shade_type == RE_VOL_SHADE_SHADED_MULTIPLE) {
    volume_precache_multiple_scatter(re, vp, ma);
  }
  // Runs after multiple scattering, which relies on the negative marks to skip voxels outside.
  volume_precache_fill_outside(vp);
}

// Expects the volumes and instances of the session to be listed already. An object with several
// instances gets a separate cache for each, as the light depends on where the instance stands.
void RE_volume_precache(RenderSession *re)
{
  for (VolumeObject *vo = static_cast<VolumeObject *>(re->volumes.first); vo; vo = vo->next) {
    if (!vo->ma || !volume_precache_uses_cache(vo->ma)) {
      continue;
    }
    for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
         obi = obi->next) {
      if (obi->object_ren == vo->obr) {
        volume_precache_instance(re, obi, vo->ma);
      }
    }
  }
  precache_stats(re, nullptr);
}

void RE_volume_precache_free(RenderSession *re)
{
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next) {
    if (obi->volume_light_cache) {
      precache_free(obi->volume_light_cache);
      // Cleared so that a second call finds nothing to free.
      obi->volume_light_cache = nullptr;
    }
  }
  QVI_list_free_links(&re->volumes);
}
