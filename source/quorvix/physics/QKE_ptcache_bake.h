/* Baking point caches over a frame range on a worker thread with progress and break handling,
 * the quick cache, moving a cache's frames between memory and disk, and scanning the folder of
 * an external cache.
 *
 * Baking evaluates the scene on the worker while the calling thread only polls; nothing else may
 * evaluate the scene during a bake. */
#pragma once

#include <atomic>

struct PTCacheID;
struct Scene;

struct PTCacheBaker {
  Scene *scene;
  int bake;               /* 1: mark the caches baked and fill their whole range */
  int render;             /* 1: filling for a render */
  int end_at_scene_start; /* 1: the fill range ends at the scene's start frame, else its frame */
  int frame_step;
  PTCacheID *pid; /* one cache, or null for every cache of the scene */
  void (*progress_update)(void *context, int progress);
  void (*progress_end)(void *context);
  void *progress_context;
};

/* Shared by the calling thread and the worker. */
struct PTCacheBakeJob {
  std::atomic<int> break_requested;
  std::atomic<int> finished;
  std::atomic<int> frame; /* the frame being evaluated; the worker moves the scene's frame */
  int end_frame;
  int step;
  Scene *scene;
  /* Background mode: the worker runs on the calling thread and reports each frame itself. */
  const PTCacheBaker *baker = nullptr;
  int start_frame = 0;
};

/* The interface's wait cursor on every window (1) or the previous cursor again (0). */
struct QKE_PtcacheBakeHooks {
  void (*windows_busy_cursor)(int on);
};
extern QKE_PtcacheBakeHooks QKE_ptcache_bake_hooks;

/* False for a cache whose frame range gives its simulation nothing to bake; a bake of that
 * cache alone is refused. */
bool QKE_ptcache_bake_range_holds_frames(const PTCacheID *pid);
void QKE_ptcache_bake(PTCacheBaker *baker);
void QKE_ptcache_quick_cache_scene(Scene *scene);
/* After the caller flipped the cache's disk_cache flag: moves the frames there. */
void QKE_ptcache_switch_storage(PTCacheID *pid);
/* With disk_cache set: writes every memory frame to a file. 0 on a failed write (disk_cache is
 * then cleared again). */
int QKE_ptcache_memory_to_disk(PTCacheID *pid);
/* With disk_cache cleared: reads every frame file into memory. 0 on a failed read (disk_cache
 * is then set again). */
int QKE_ptcache_disk_to_memory(PTCacheID *pid);
void QKE_ptcache_scan_external(PTCacheID *pid);
