/*
 * Fills point caches by stepping a scene through a range of frames, and moves cached frames
 * between memory and disk files. A bake first prepares the chosen caches, clearing stale ones and
 * settling the frame range, then evaluates the scene frame by frame, and finally swaps the baking
 * flags for valid or baked ones. Frames are stored during scene evaluation, not by the loop here.
 * Outside background mode the loop runs in a worker thread that shares its frame, stop and finish
 * values with the polling caller. The storage functions rely on PTCACHE_DISK_CACHE to select which
 * copy a clear removes.
 */
#include "QKE_ptcache_bake.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_particle_simulation.h"
#include "QKE_ptcache.h"
#include "QKE_scene.h"
#include "QVI_dirlist.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "ptcache_file.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <chrono>
#include <thread>

QKE_PtcacheBakeHooks QKE_ptcache_bake_hooks = {};
HOOK_TABLE_BEGIN(QKE_PtcacheBakeHooks, QKE_ptcache_bake_hooks)
  HOOK_WINDOW(windows_busy_cursor)
HOOK_TABLE_END(QKE_ptcache_bake_hooks)

static constexpr int PTCACHE_MAX_FRAME = 300000;
// Either bit marks stored frames that can't be reused, so a single-cache run clears them first
// even when it isn't a bake.
static constexpr int PTCACHE_REDO_NEEDED = PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED;
static constexpr int PTCACHE_DUPLI_DEPTH = 8;

// Does nothing while no hook is installed, so a bake needs no window system.
static void busy_cursor(int on)
{
  if (QKE_ptcache_bake_hooks.windows_busy_cursor) {
    QKE_ptcache_bake_hooks.windows_busy_cursor(on);
  }
}

// A particle system without settings matches no type.
static bool pid_is_particles_of_type(const PTCacheID *pid, int type)
{
  if (pid->type != PTCACHE_TYPE_PARTICLES) {
    return false;
  }
  const ParticleSystem *psys = static_cast<const ParticleSystem *>(pid->owner_data);
  return psys->part && psys->part->type == type;
}

// Rewrites the first and last frame of emitter caches; other caches keep theirs. It has to run
// before the range is read from the cache, or the run would cover the earlier range.
static void pid_particle_range(PTCacheID *pid, Scene *scene)
{
  if (pid_is_particles_of_type(pid, PART_EMITTER)) {
    QKE_particle_cache_range(scene, static_cast<ParticleSystem *>(pid->owner_data),
                             &pid->cache->startframe, &pid->cache->endframe);
  }
}

/* Every cache identifier of every base of the scene and its background sets, collected into
 * list (free with QKE_ptcache_free_ids). */
static void bake_collect_scene_ids(Scene *scene, ListBase *list)
{
  for (Scene *sce = scene; sce; sce = sce->set) {
    for (Base *base = static_cast<Base *>(sce->base.first); base; base = base->next) {
      if (!base->object) {
        continue;
      }
      // The identifiers gathered for one object are moved, not copied, so the caller's list ends
      // up owning them.
      ListBase ids = {nullptr, nullptr};
      QKE_ptcache_collect_ids(&ids, base->object, scene, PTCACHE_DUPLI_DEPTH);
      QVI_list_move_all_to_tail(list, &ids);
    }
    // A chain of sets that leads back to the starting scene ends here instead of collecting the
    // same bases again.
    if (sce->set == scene) {
      break;
    }
  }
}

static int bake_progress(const PTCacheBaker *baker, int frame, int start, int end);

static void bake_worker(PTCacheBakeJob *job)
{
  Scene *scene = job->scene;
  // The end frame is included, and a stop request is noticed only between frames. With start 1,
  // end 10 and step 3 this evaluates 1, 4, 7 and 10 and leaves the counter at 13.
  while (job->frame.load() <= job->end_frame && !job->break_requested.load()) {
    scene->r.cfra = job->frame.load();
    QKE_scene_evaluate_frame(scene, scene->lay);
    if (QKE_globals.background) {
      printf("bake: frame %d :: %d\n", scene->r.cfra, job->end_frame);
      fflush(stdout);
    }
    // Advanced only after the evaluation, so progress counts finished frames and not the one in
    // work.
    job->frame.store(job->frame.load() + job->step);
    if (job->baker && job->baker->progress_update) {
      job->baker->progress_update(job->baker->progress_context,
                                  bake_progress(job->baker, job->frame.load(), job->start_frame,
                                                job->end_frame));
    }
  }
  // Has to come last and be reached after a break as well: the caller polls this value before it
  // joins the thread.
  job->finished.store(1);
}

static void *bake_worker_thread(void *data)
{
  bake_worker(static_cast<PTCacheBakeJob *>(data));
  return nullptr;
}

// Gives a percentage for a bake, but the bare frame number for other runs, so a progress callback
// has to know which kind it serves.
static int bake_progress(const PTCacheBaker *baker, int frame, int start, int end)
{
  if (!baker->bake) {
    return frame;
  }
  /* A range of one frame is done as soon as it is. */
  if (end <= start) {
    return frame > end ? 100 : 0;
  }
  // From 1 to 11, a counter at 6 gives 5 * 100 / 10 = 50. The counter ends past the last frame, at
  // 12, which gives 110 and is clamped to 100.
  const int progress = int(float(std::min(frame, end + 1) - start) * 100.0f / float(end - start));
  return std::clamp(progress, 0, 100);
}

// Leaves start and end untouched for a cache that is baked already; the caller recognises that by
// start still holding PTCACHE_MAX_FRAME.
static void bake_prepare_one(PTCacheBaker *baker, Scene *scene, PTCacheID *pid, int *start,
                             int *end)
{
  PointCache *cache = pid->cache;
  if (cache->flag & PTCACHE_BAKED) {
    return;
  }
  pid_particle_range(pid, scene);
  // The high resolution smoke of a domain has a cache of its own. It is cleared and flagged along
  // with the domain, or its old frames would stand beside newly simulated ones.
  if (pid->type == PTCACHE_TYPE_SMOKE_DOMAIN && pid->owner) {
    ListBase ids = {nullptr, nullptr};
    QKE_ptcache_collect_ids(&ids, pid->owner, scene, PTCACHE_DUPLI_DEPTH);
    for (PTCacheID *sub = static_cast<PTCacheID *>(ids.first); sub; sub = sub->next) {
      if (sub->type != PTCACHE_TYPE_SMOKE_HIGHRES || !sub->cache ||
          (sub->cache->flag & PTCACHE_BAKED)) {
        continue;
      }
      if (baker->bake || (sub->cache->flag & PTCACHE_REDO_NEEDED)) {
        QKE_ptcache_clear(sub, PTCACHE_CLEAR_ALL, 0);
      }
      if (baker->bake) {
        sub->cache->flag |= PTCACHE_BAKING;
        sub->cache->flag &= ~PTCACHE_BAKED;
      }
    }
    QKE_ptcache_free_ids(&ids);
  }
  // A bake discards what is stored; other runs keep frames that are still usable and carry on from
  // them.
  if (baker->bake || (cache->flag & PTCACHE_REDO_NEEDED)) {
    QKE_ptcache_clear(pid, PTCACHE_CLEAR_ALL, 0);
  }
  *start = std::max(cache->last_exact, cache->startframe);
  // Start is the later of the last exact frame and the first frame: 40 and 1 give 40. A bake runs
  // to the cache's own end, while other runs only shorten the end they were given, so 300 becomes
  // 250 for a cache ending there.
  if (baker->bake) {
    *end = cache->endframe;
    cache->flag |= PTCACHE_BAKING;
  } else {
    *end = std::min(*end, cache->endframe);
  }
  cache->flag &= ~PTCACHE_BAKED;
}

static bool bake_skips(const PTCacheID *pid)
{
  if (pid->type != PTCACHE_TYPE_PARTICLES) {
    return false;
  }
  const ParticleSettings *part = static_cast<const ParticleSystem *>(pid->owner_data)->part;
  return !part || part->type == PART_HAIR || part->phystype == PART_PHYS_KEYED;
}

static void bake_prepare_scene(PTCacheBaker *baker, Scene *scene, ListBase *ids, int *start,
                               int *end)
{
  for (PTCacheID *pid = static_cast<PTCacheID *>(ids->first); pid; pid = pid->next) {
    PointCache *cache = pid->cache;
    if (!cache || (cache->flag & PTCACHE_BAKED) || bake_skips(pid)) {
      continue;
    }
    pid_particle_range(pid, scene);
    // An outdated or invalid quick cache is left as it is during an ordinary run; a render or a
    // bake clears it too.
    if (((cache->flag & PTCACHE_REDO_NEEDED) || !(cache->flag & PTCACHE_SIMULATION_VALID)) &&
        (!(cache->flag & PTCACHE_QUICK_CACHE) || baker->render || baker->bake)) {
      QKE_ptcache_clear(pid, PTCACHE_CLEAR_ALL, 0);
    }
    *start = std::min(*start, cache->startframe);
    if (baker->bake || baker->render) {
      cache->flag |= PTCACHE_BAKING;
    }
    // The shared range has to span the caches being prepared. Ranges 1 to 100 and 10 to 250 with
    // an initial end of 50 give 1 to 250; without a bake the end stays at 50.
    if (baker->bake) {
      *end = std::max(*end, cache->endframe);
    }
    cache->flag &= ~PTCACHE_BAKED;
  }
}

// Drops the flags in cleared and marks the cache valid. The caller chooses the mask because a run
// that skips frames must not lose the mark for it.
static void bake_finish_cache(PTCacheBaker *baker, PTCacheID *pid, int cleared)
{
  PointCache *cache = pid->cache;
  cache->flag &= ~cleared;
  cache->flag |= PTCACHE_SIMULATION_VALID;
  if (baker->bake) {
    cache->flag |= PTCACHE_BAKED;
    // Frame 0 is no simulated frame: its file holds the information that QKE_ptcache_scan_external
    // later reads for the point total.
    if (cache->flag & PTCACHE_DISK_CACHE) {
      QKE_ptcache_write_frame(pid, 0);
    }
  }
}

bool QKE_ptcache_bake_range_holds_frames(const PTCacheID *pid)
{
  const PointCache *cache = pid->cache;
  if (pid->type != PTCACHE_TYPE_CLOTH && pid->type != PTCACHE_TYPE_SOFTBODY) {
    return true;
  }
  /* Cloth after a pre-roll steps into its first frame and writes it; without one, cloth and
   * soft bodies rest at their first frame and write it only once the next one is simulated. */
  const ClothModifierData *clmd = pid->type == PTCACHE_TYPE_CLOTH ?
                                      static_cast<const ClothModifierData *>(pid->owner_data) :
                                      nullptr;
  // A range of 1 to 1 holds a frame for cloth with a pre-roll of 5, but none for cloth without
  // one.
  if (clmd && clmd->sim_parms && clmd->sim_parms->preroll > 0) {
    return cache->endframe >= cache->startframe;
  }
  return cache->endframe > cache->startframe;
}

void QKE_ptcache_bake(PTCacheBaker *baker)
{
  Scene *scene = baker->scene;
  // Refused before the scene or a flag is touched, so there is nothing to restore on this return.
  if (baker->bake && baker->pid && baker->pid->cache &&
      !(baker->pid->cache->flag & PTCACHE_BAKED) &&
      !QKE_ptcache_bake_range_holds_frames(baker->pid)) {
    fprintf(stderr, "bake: frames %d to %d hold no frame to simulate; nothing baked\n",
            baker->pid->cache->startframe, baker->pid->cache->endframe);
    return;
  }
  const float framelen = scene->r.framelen;
  const int cfra = scene->r.cfra;
  // Starts at the top so that the minimum over the caches works, and doubles as the sign that no
  // cache set a start.
  int start = PTCACHE_MAX_FRAME;
  int end = baker->end_at_scene_start ? scene->r.sfra : scene->r.cfra;
  QKE_globals_break_flag_set(0);

  ListBase ids = {nullptr, nullptr};
  if (baker->pid) {
    bake_prepare_one(baker, scene, baker->pid, &start, &end);
  } else {
    bake_collect_scene_ids(scene, &ids);
    bake_prepare_scene(baker, scene, &ids, &start, &end);
  }
  // With end 50 the start becomes 51, so the worker's loop isn't entered while the finishing steps
  // below still run.
  if (start == PTCACHE_MAX_FRAME) {
    /* Nothing to fill: every cache is baked already, or there is none. */
    start = end + 1;
  }

  scene->r.cfra = start;
  scene->r.framelen = 1.0f;

  PTCacheBakeJob job;
  job.break_requested.store(0);
  job.finished.store(0);
  job.frame.store(start);
  job.end_frame = end;
  // A step of zero or less would keep the worker on the same frame forever.
  job.step = std::max(1, baker->frame_step);
  job.scene = scene;

  bool broke = false;
  // In background mode the worker runs on the calling thread and reports progress itself, so it
  // needs the baker and the first frame.
  if (QKE_globals.background) {
    job.baker = baker;
    job.start_frame = start;
    bake_worker(&job);
  } else {
    int last_progress = -1;
    auto report = [&]() {
      // The callback is called only when the value changes, not at each poll.
      const int progress = bake_progress(baker, job.frame.load(), start, end);
      if (baker->progress_update && progress != last_progress) {
        baker->progress_update(baker->progress_context, progress);
      }
      last_progress = progress;
    };
    report();
    ListBase threads = {nullptr, nullptr};
    QVI_threads_init(&threads, bake_worker_thread, 1);
    QVI_threads_insert(&threads, &job);
    while (!job.finished.load()) {
      report();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // Polled until the first break only, so progress_end and the busy cursor are triggered once.
      // The loop then keeps waiting, since the worker still has to finish its current frame.
      if (!broke && QKE_poll_user_break()) {
        job.break_requested.store(1);
        broke = true;
        if (baker->progress_end) {
          baker->progress_end(baker->progress_context);
        }
        busy_cursor(1);
      }
    }
    // The job lives on this stack frame and the worker changes the scene, so the thread has to be
    // joined before the caches are finished and the scene restored.
    QVI_threads_end(&threads);
    report();
  }

  if (baker->pid) {
    bake_finish_cache(baker, baker->pid, PTCACHE_BAKING | PTCACHE_OUTDATED |
                                             PTCACHE_FRAMES_SKIPPED);
  } else {
    // With a step of 5, say, the cache really has gaps, so PTCACHE_FRAMES_SKIPPED stays if it is
    // set and a later run can tell.
    const int cleared = baker->frame_step > 1 ? (PTCACHE_BAKING | PTCACHE_OUTDATED) :
                                                (PTCACHE_BAKING | PTCACHE_OUTDATED |
                                                 PTCACHE_FRAMES_SKIPPED);
    for (PTCacheID *pid = static_cast<PTCacheID *>(ids.first); pid; pid = pid->next) {
      if (pid->cache && !pid_is_particles_of_type(pid, PART_HAIR)) {
        bake_finish_cache(baker, pid, cleared);
      }
    }
    QKE_ptcache_free_ids(&ids);
  }

  scene->r.framelen = framelen;
  scene->r.cfra = cfra;
  // After a bake the scene still shows the last simulated frame; evaluating again at the restored
  // frame brings it back to where the user was.
  if (baker->bake) {
    QKE_scene_evaluate_frame(scene, scene->lay);
  }
  // A broken run has already called progress_end and only needs its cursor back.
  if (broke) {
    busy_cursor(0);
  } else if (baker->progress_end) {
    baker->progress_end(baker->progress_context);
  }
}

// The zeroed baker means no bake, no render and no single cache: the scene's caches are brought up
// to the current frame without callbacks.
void QKE_ptcache_quick_cache_scene(Scene *scene)
{
  PTCacheBaker baker = {};
  baker.scene = scene;
  baker.frame_step = scene->physics_settings.quick_cache_step;
  QKE_ptcache_bake(&baker);
}

/* ------------------------------------------------------------------ */
/* Storage */

static bool ptcache_debug(void)
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

// Writes each memory frame to its own file and returns 1 only if all of them succeeded. On failure
// it drops PTCACHE_DISK_CACHE, which makes the switch remove the files and keep the memory frames.
int QKE_ptcache_memory_to_disk(PTCacheID *pid)
{
  PointCache *cache = pid->cache;
  // Expects PTCACHE_DISK_CACHE to be set, so that this clears old files and not the memory frames
  // read below.
  QKE_ptcache_clear(pid, PTCACHE_CLEAR_ALL, 0);
  /* A frame that gets no file fails the move as a failed write does: the switch would otherwise
   * empty the memory with the frames missing on disk. */
  bool all_opened = true;
  for (PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first); pm; pm = pm->next) {
    PTCacheFile *pf = ptcache_disk_open(pid, PTCACHE_FILE_WRITE, pm->frame);
    if (!pf) {
      if (ptcache_debug()) {
        printf("Error creating disk cache file\n");
      }
      // Only the first frame that can't be opened is reported, though the loop still tries the
      // rest.
      if (all_opened) {
        char name[PTCACHE_PATH_MAX];
        QKE_ptcache_file_name(pid, name, pm->frame, true, true);
        fprintf(stderr, "%s: cannot be written; the cache stays in memory\n", name);
      }
      all_opened = false;
      continue;
    }
    pf->type = pid->type;
    pf->totpoint = pm->totpoint;
    pf->data_types = unsigned(pm->data_types);
    bool ok = ptcache_disk_write_magic(pf) && pid->header_write && pid->header_write(pf);
    if (ok) {
      ptcache_disk_bind_slots(pf);
      QKE_ptcache_mem_bind(pm);
      for (int i = 0; i < pm->totpoint && ok; i++) {
        // A slot is copied only if both the frame and the file carry it. The file's cursors stay
        // on one point buffer, while the memory cursors move on with each point.
        for (int s = 0; s < 8; s++) {
          if (pm->cur[s] && pf->cur[s]) {
            memcpy(pf->cur[s], pm->cur[s], size_t(QKE_ptcache_data_size[s]));
          }
        }
        ok = ptcache_disk_write_point(pf);
        QKE_ptcache_mem_advance(pm);
      }
    }
    if (!ok) {
      if (ptcache_debug()) {
        printf("Error writing to disk cache\n");
      }
      cache->flag &= ~PTCACHE_DISK_CACHE;
      ptcache_disk_close(pf, false);
      return 0;
    }
    // Closing can fail as well, so a frame counts as moved only once the close succeeds.
    if (!ptcache_disk_close(pf, true)) {
      cache->flag &= ~PTCACHE_DISK_CACHE;
      return 0;
    }
    if (cache->flag & PTCACHE_BAKED) {
      QKE_ptcache_write_frame(pid, 0);
    }
  }
  if (!all_opened) {
    cache->flag &= ~PTCACHE_DISK_CACHE;
    return 0;
  }
  return 1;
}

// Reverse of QKE_ptcache_memory_to_disk, expecting PTCACHE_DISK_CACHE to be off. Each failure sets
// the flag again, so the switch discards the frames loaded so far and the files stay in use.
int QKE_ptcache_disk_to_memory(PTCacheID *pid)
{
  PointCache *cache = pid->cache;
  QKE_ptcache_clear(pid, PTCACHE_CLEAR_ALL, 0);
  for (int frame = cache->startframe; frame <= cache->endframe; frame++) {
    PTCacheFile *pf = ptcache_disk_open(pid, PTCACHE_FILE_READ, frame);
    // Gaps in the range are normal, for instance after a run with a larger step, and don't fail
    // the move.
    if (!pf) {
      continue;
    }
    if (!ptcache_disk_read_magic(pf)) {
      printf("Can't yet convert old cache format\n");
      cache->flag |= PTCACHE_DISK_CACHE;
      ptcache_disk_close(pf);
      return 0;
    }
    if (pf->type != pid->type || !pid->header_read || !pid->header_read(pf)) {
      cache->flag |= PTCACHE_DISK_CACHE;
      ptcache_disk_close(pf);
      return 0;
    }
    PTCacheMem *pm = MEM_calloc_struct<PTCacheMem>("Pointcache mem");
    if (!pm) {
      cache->flag |= PTCACHE_DISK_CACHE;
      ptcache_disk_close(pf);
      return 0;
    }
    pm->totpoint = pf->totpoint;
    pm->data_types = int(pf->data_types);
    pm->frame = frame;
    bool ok = QKE_ptcache_mem_alloc(pm) != 0;
    if (ok) {
      ptcache_disk_bind_slots(pf);
      QKE_ptcache_mem_bind(pm);
      for (int i = 0; i < pm->totpoint && ok; i++) {
        ok = ptcache_disk_read_point(pf);
        if (!ok) {
          printf("Error reading from disk cache\n");
          break;
        }
        for (int s = 0; s < 8; s++) {
          if (pm->cur[s] && pf->cur[s]) {
            memcpy(pm->cur[s], pf->cur[s], size_t(QKE_ptcache_data_size[s]));
          }
        }
        QKE_ptcache_mem_advance(pm);
      }
    }
    ptcache_disk_close(pf);
    if (!ok) {
      cache->flag |= PTCACHE_DISK_CACHE;
      // The frame isn't in the cache's list yet, so a temporary list of one lets the common
      // function free it with its slots.
      ListBase one = {pm, pm};
      QKE_ptcache_free_frames(&one);
      return 0;
    }
    // The index needs room for the owner's full point count, not just the stored points, because
    // it is looked up by the owner's point number.
    QKE_ptcache_mem_build_index(pm, pid->count_points ? pid->count_points(pid->owner_data, frame) :
                                                        pm->totpoint);
    QVI_list_push_back(&cache->mem_cache, pm);
  }
  return 1;
}

// Expects the caller to have set PTCACHE_DISK_CACHE to the wanted storage already; the frames are
// moved to match it.
void QKE_ptcache_switch_storage(PTCacheID *pid)
{
  PointCache *cache = pid->cache;
  char name[PTCACHE_PATH_MAX];
  if (!(cache->flag & PTCACHE_EXTERNAL) && !QKE_ptcache_file_name(pid, name, 1, true, false)) {
    cache->flag &= ~PTCACHE_DISK_CACHE;
    if (ptcache_debug()) {
      printf("File must be saved before using disk cache!\n");
    }
    return;
  }
  // Kept across the clears, so moving the frames doesn't change how far the simulation counts as
  // exact.
  const int last_exact = cache->last_exact;
  if (cache->flag & PTCACHE_DISK_CACHE) {
    QKE_ptcache_memory_to_disk(pid);
  } else {
    QKE_ptcache_disk_to_memory(pid);
  }
  // Flipping the flag aims the clear at the storage just left. After a failed move the flag was
  // already turned back, so the same lines remove the partial copy and keep the original.
  cache->flag ^= PTCACHE_DISK_CACHE;
  QKE_ptcache_clear(pid, PTCACHE_CLEAR_ALL, 0);
  cache->flag ^= PTCACHE_DISK_CACHE;
  cache->last_exact = last_exact;
  QKE_ptcache_refresh_info(pid);
}

void QKE_ptcache_scan_external(PTCacheID *pid)
{
  PointCache *cache = pid->cache;
  // An inverted range means nothing found: the first frame file sets both ends, and an early
  // return leaves the cache empty and not baked.
  cache->startframe = PTCACHE_MAX_FRAME;
  cache->endframe = -1;
  cache->totpoint = 0;
  /* The caller marks an external cache baked before the scan; it stays so only when the scan
   * finds data to read, or the simulation would stop at an empty cache. */
  const int baked = cache->flag & PTCACHE_BAKED;
  cache->flag &= ~PTCACHE_BAKED;

  char folder[PTCACHE_PATH_MAX];
  if (!ptcache_folder_path(pid, folder)) {
    return;
  }
  char stem[PTCACHE_PATH_MAX];
  ptcache_file_stem(pid, stem, int(sizeof(stem)));
  char suffix[32];
  if (cache->index >= 0) {
    snprintf(suffix, sizeof(suffix), "_%02d%s", cache->index, PTCACHE_EXT);
  } else {
    snprintf(suffix, sizeof(suffix), "%s", PTCACHE_EXT);
  }
  if (!QVI_path_is_dir(folder)) {
    return;
  }
  QVIDirEntry *entries = nullptr;
  const int count = QVI_dir_list(folder, &entries);
  bool info = false;
  const size_t stem_len = strlen(stem);
  for (int e = 0; e < count; e++) {
    const char *n = entries[e].name;
    const size_t len = strlen(n);
    // The length test also keeps the step back of 15 characters below inside the name.
    if (!strstr(n, suffix) || strncmp(n, stem, stem_len) != 0 || len < 16) {
      continue;
    }
    /* Six digits name the frame; a stray file of another pattern says nothing about the range. */
    const char *digits = n + len - 15;
    // Digits 000120 add up to 120. The sum is meaningless once another character turns up, and
    // number then discards it.
    int frame = 0;
    bool number = true;
    for (int i = 0; i < 6; i++) {
      number = number && digits[i] >= '0' && digits[i] <= '9';
      frame = frame * 10 + (digits[i] - '0');
    }
    if (!number) {
      continue;
    }
    // Frame 0 is the information file and must not widen the range.
    if (frame) {
      cache->startframe = std::min(cache->startframe, frame);
      cache->endframe = std::max(cache->endframe, frame);
    } else {
      info = true;
    }
  }
  QVI_dir_list_free(entries, count);

  if (cache->startframe <= cache->endframe) {
    // The information file gives the total directly. If it can't be read the total stays 0, and
    // the cache doesn't get its baked mark back.
    if (info) {
      if (PTCacheFile *pf = ptcache_disk_open(pid, PTCACHE_FILE_READ, 0)) {
        if (ptcache_disk_read_magic(pf)) {
          if (pf->type == pid->type && pid->header_read && pid->header_read(pf)) {
            cache->totpoint = pf->totpoint;
            cache->flag |= PTCACHE_READ_INFO;
          } else {
            cache->totpoint = 0;
          }
        }
        ptcache_disk_close(pf);
      }
    } else if (PTCacheFile *pf = ptcache_disk_open(pid, PTCACHE_FILE_READ, cache->startframe)) {
      // Without an information file the total follows from the size of the first frame: a length
      // of 5600 with records of 56 gives 100 points.
      const int size = ptcache_legacy_record_size(pid->type);
      cache->totpoint = size > 0 ? int(pf->length / size) : 0;
      ptcache_disk_close(pf);
    }
  }
  // Both a frame range and a point total are needed before the cache counts as baked again.
  if (cache->startframe <= cache->endframe && cache->totpoint) {
    cache->flag |= baked;
  }
  cache->flag &= ~PTCACHE_REDO_NEEDED;
  QKE_ptcache_refresh_info(pid);
}
