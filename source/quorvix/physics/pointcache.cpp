/* Reading, writing, clearing and resetting point caches, and their status text. */
#include <algorithm>
#include <cstdio>
#include <cstring>


#include "HOOK_registry.h"
#include "QKE_smoke.h"
#include "QKE_particle_simulation.h"
#include "QKE_softbody.h"
#include "MEM_guardedalloc.h"
#include "QKE_cloth.h"
#include "QKE_id.h"
#include "QKE_ik.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "QVI_dirlist.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_task_pool.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "ptcache_file.h"
#include "scene_types.h"


static bool ptcache_on_disk(const PTCacheID *pid)
{
  return pid->cache && (pid->cache->flag & PTCACHE_DISK_CACHE);
}

// Frees the frames, the edit data and the block itself, but does not unlink it: a cache in a list
// must be taken out first, as QKE_ptcache_destroy_list does.
void QKE_ptcache_destroy(PointCache *cache)
{
  if (!cache) {
    return;
  }
  /* The cache does not say whose it is: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, cache);
  QKE_ptcache_free_frames(&cache->mem_cache);
  // Edit data is freed through the callback stored with it, since its type is not known here.
  if (cache->edit && cache->free_edit) {
    cache->free_edit(cache->edit);
  }
  MEM_free_block(cache);
}

void QKE_ptcache_destroy_list(ListBase *ptcaches)
{
  while (PointCache *cache = static_cast<PointCache *>(ptcaches->first)) {
    QVI_list_unlink(ptcaches, cache);
    QKE_ptcache_destroy(cache);
  }
}

// Copies the settings of each cache but none of its frames. If a block cannot be allocated the new
// list simply ends there, and the return value is its head or null.
PointCache *QKE_ptcache_duplicate_list(ListBase *new_list, const ListBase *old_list)
{
  new_list->first = new_list->last = nullptr;
  for (const PointCache *c = static_cast<const PointCache *>(old_list->first); c; c = c->next) {
    PointCache *copy = static_cast<PointCache *>(MEM_duplicate_block(c));
    if (!copy) {
      break;
    }
    // The block copy also copied the pointers. Frames and edit data still belong to the old cache,
    // so they are cleared here, or both caches would free them.
    copy->next = copy->prev = nullptr;
    copy->mem_cache.first = copy->mem_cache.last = nullptr;
    // Clearing all flags makes the copy an unbaked memory cache with no valid simulation.
    copy->flag = 0;
    copy->simframe = 0;
    copy->edit = nullptr;
    copy->free_edit = nullptr;
    QVI_list_push_back(new_list, copy);
  }
  return static_cast<PointCache *>(new_list->first);
}

void QKE_ptcache_mark_valid(PointCache *cache, int frame)
{
  cache->flag |= PTCACHE_SIMULATION_VALID;
  cache->simframe = frame;
}

void QKE_ptcache_mark_invalid(PointCache *cache)
{
  cache->flag &= ~PTCACHE_SIMULATION_VALID;
  cache->simframe = 0;
  // A start frame of 1 gives 0, so writing frame 1 counts as the direct successor of the last
  // exact frame. A start of -5 gives -5.
  cache->last_exact = std::min(cache->startframe, 0);
}

int QKE_ptcache_continue_physics(void) { return 0; }

/* ---------------------------------------------------------------------- */
/* Frames                                                                  */

static PTCacheMem *ptcache_mem_find(PointCache *cache, int frame)
{
  for (PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first); pm; pm = pm->next) {
    if (pm->frame == frame) {
      return pm;
    }
  }
  return nullptr;
}

// For a disk cache each call asks the file system, so a loop over a frame range costs one lookup
// per frame.
int QKE_ptcache_frame_exists(PTCacheID *pid, int frame)
{
  if (!pid->cache) {
    return 0;
  }
  if (ptcache_on_disk(pid)) {
    char name[PTCACHE_PATH_MAX];
    return QKE_ptcache_file_name(pid, name, frame, true, true) && QVI_path_exists(name);
  }
  return ptcache_mem_find(pid->cache, frame) != nullptr;
}

/* One frame being read: a memory frame or an open file. */
struct ReadSource {
  PTCacheMem *pm = nullptr;
  PTCacheFile *pf = nullptr;
  // Set for a file without the header magic: its records then go through a float buffer and cells
  // stays null.
  bool legacy = false;
  int frame = 0;
  int totpoint = 0;
  // The current cell of each data type, borrowed from pm or pf; a null entry means that type is
  // not stored.
  void **cells = nullptr;
};

// May be called again on a closed or empty source, because pf is nulled. Memory frames stay with
// the cache.
static void source_close(ReadSource &s)
{
  if (s.pf) {
    ptcache_disk_close(s.pf);
    s.pf = nullptr;
  }
}

/* Header checks of a file source; false drops the file. */
static bool source_prepare_file(PTCacheID *pid, ReadSource &s)
{
  PTCacheFile *pf = s.pf;
  if (!ptcache_disk_read_magic(pf)) {
    s.legacy = true;
    // A legacy file carries no count, so the owner's count is used and the file must be long
    // enough for it.
    s.totpoint = pid->count_points(pid->owner_data, s.frame);
    return ptcache_file_holds(pf, s.totpoint, ptcache_legacy_record_size(pid->type)) &&
           ptcache_legacy_record_size(pid->type) > 0;
  }
  // The file must be of this cache's type and have a readable header before its slots are bound
  // and its point count is used.
  if (pf->type != pid->type || !pid->header_read || !pid->header_read(pf)) {
    return false;
  }
  ptcache_disk_bind_slots(pf);
  s.totpoint = pf->totpoint;
  s.cells = pf->cur;
  /* A point count that the file's length cannot hold is a damaged file. */
  if (!pid->load_stream && !ptcache_file_holds(pf, s.totpoint, ptcache_record_size(pf->data_types))) {
    fprintf(stderr, "%s: point cache frame is shorter than its point count\n", pf->final_path);
    return false;
  }
  return true;
}

static void source_prepare_mem(ReadSource &s)
{
  // Binding sets up pm->cur, which QKE_ptcache_mem_advance then moves on point by point.
  QKE_ptcache_mem_bind(s.pm);
  s.totpoint = s.pm->totpoint;
  s.cells = s.pm->cur;
}

/* Loads (or interpolates, with older set) every point of src. */
static bool source_load(PTCacheID *pid, ReadSource &src, float fps, float frame,
                        const ReadSource *older)
{
  if (src.pf && pid->load_stream) {
    // A stream is read as a whole, so its count must match the owner's exactly. The older source
    // plays no part here.
    if (src.totpoint != pid->count_points(pid->owner_data, int(frame))) {
      return false;
    }
    pid->load_stream(src.pf, pid->owner_data);
    return true;
  }
  /* Points without a stored index are loaded by position, so no more of them than the owner
   * has can land anywhere. A file's own header says whether its records carry the index: one
   * claiming two billion points of no data at all would otherwise loop for minutes. */
  const unsigned int stored_types = src.pf && !src.legacy ? src.pf->data_types : pid->data_types;
  int count = src.totpoint;
  if (!(stored_types & (1u << PTCACHE_DATA_INDEX))) {
    // A frame of 100 points without indices, read for an owner of 40, loads the first 40.
    count = std::min(count, pid->count_points(pid->owner_data, int(frame)));
  }
  if (older && !pid->interp_point) {
    return false;
  }
  // Holds one legacy record: 14 floats, 56 bytes. The record size of any cache type read this way
  // must not exceed that.
  float legacy[14];
  for (int i = 0; i < count; i++) {
    int index = i;
    if (src.legacy) {
      const int size = ptcache_legacy_record_size(pid->type);
      if (fread(legacy, 1, size_t(size), src.pf->fp) != size_t(size)) {
        return false;
      }
    }
    else if (src.pf) {
      // Reading fills the cells with the next record, so the index must be looked at after it. A
      // stored index replaces the position i as the point to load.
      if (!ptcache_disk_read_point(src.pf)) {
        return false;
      }
      if (src.cells[PTCACHE_DATA_INDEX]) {
        memcpy(&index, src.cells[PTCACHE_DATA_INDEX], sizeof(int));
      }
    }
    else if (src.cells[PTCACHE_DATA_INDEX]) {
      memcpy(&index, src.cells[PTCACHE_DATA_INDEX], sizeof(int));
    }
    // The callbacks get either cells or a raw legacy record; the other pointer is null.
    void **cells = src.legacy ? nullptr : src.cells;
    const float *rec = src.legacy ? legacy : nullptr;
    if (older) {
      // Only the newer record is passed in. The older state must already be in the owner, which is
      // why the older source is loaded first.
      pid->interp_point(index, pid->owner_data, cells, fps, frame, float(older->frame),
                        float(src.frame), rec);
    }
    else {
      pid->load_point(index, pid->owner_data, cells, fps, float(src.frame), rec);
    }
    // Reading a record moves a file on by itself, while a memory frame has to be stepped.
    if (src.pm) {
      QKE_ptcache_mem_advance(src.pm);
    }
  }
  return true;
}

// Brings the owner to the given frame, which may be fractional. It returns exact, interpolated or
// old according to which stored frames were used, or 0 when nothing was loaded.
int QKE_ptcache_read_frame(PTCacheID *pid, float frame, float fps)
{
  PointCache *cache = pid->cache;
  if (!cache || !pid->count_points || pid->count_points(pid->owner_data, int(frame)) == 0) {
    return 0;
  }
  if (cache->flag & PTCACHE_READ_INFO) {
    // The flag is cleared before the nested read of frame 0, or that call would recurse without
    // end.
    cache->flag &= ~PTCACHE_READ_INFO;
    QKE_ptcache_read_frame(pid, 0.0f, fps);
  }
  const int cfrai = int(frame);
  const bool disk = ptcache_on_disk(pid);
  ReadSource old_src, new_src;
  bool have_old = false, have_new = false;
  int search_end = cfrai;

  // A whole frame is first looked up directly: 12.0 tries frame 12, while 12.5 goes straight to
  // the search for neighbours.
  if (frame == float(cfrai)) {
    if (disk) {
      old_src.pf = ptcache_disk_open(pid, PTCACHE_FILE_READ, cfrai);
      have_old = old_src.pf != nullptr;
    }
    else {
      old_src.pm = ptcache_mem_find(cache, cfrai);
      have_old = old_src.pm != nullptr;
    }
    old_src.frame = cfrai;
  }
  if (!have_old) {
    // The search looks back to the start frame and forward to the end frame. With files for 10 and
    // 15, a request for 12.5 gets 10 as old and 15 as new.
    if (disk) {
      /* The start frame itself is a candidate too: a frame just after it must find it. */
      int f = cfrai;
      PTCacheFile *pf = ptcache_disk_open(pid, PTCACHE_FILE_READ, f);
      while (!pf && f > cache->startframe) {
        f--;
        pf = ptcache_disk_open(pid, PTCACHE_FILE_READ, f);
      }
      search_end = f;
      old_src.pf = pf;
      old_src.frame = f;
      have_old = pf != nullptr;
      int g = cfrai;
      PTCacheFile *pn = nullptr;
      while (g < cache->endframe && !pn) {
        g++;
        pn = ptcache_disk_open(pid, PTCACHE_FILE_READ, g);
      }
      new_src.pf = pn;
      new_src.frame = g;
      have_new = pn != nullptr;
    }
    else if (cache->mem_cache.first) {
      PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first);
      // Relies on the list being in ascending frame order. With frames 1, 5 and 9, a request for 6
      // stops at 5 here, and the backward walk below stops at 9.
      while (pm->next && float(pm->next->frame) < frame) {
        pm = pm->next;
      }
      old_src.pm = pm;
      old_src.frame = pm->frame;
      have_old = true;
      PTCacheMem *pn = static_cast<PTCacheMem *>(cache->mem_cache.last);
      // When even the last frame lies before the request there is no newer one.
      if (float(pn->frame) < frame) {
        pn = nullptr;
      }
      else {
        while (pn->prev && float(pn->prev->frame) > frame) {
          pn = pn->prev;
        }
      }
      if (pn) {
        new_src.pm = pn;
        new_src.frame = pn->frame;
        have_new = true;
      }
      search_end = have_old ? old_src.frame : cfrai;
    }
    if (have_old && !have_new) {
      // A lone older frame moves to the new slot, which is loaded without interpolation and
      // reported as old. The old slot is emptied so that the same file is not closed twice.
      new_src = old_src;
      old_src = ReadSource();
      have_old = false;
      have_new = true;
      search_end = new_src.frame;
    }
  }

  int result = 0;
  bool ok = have_old || have_new;
  // Each source is prepared on its own: a file that fails its checks is closed and dropped, and
  // the other one may still be used.
  for (ReadSource *s : {&old_src, &new_src}) {
    if (!ok) {
      break;
    }
    if (s->pf && !source_prepare_file(pid, *s)) {
      source_close(*s);
      if (s == &old_src) {
        have_old = false;
      }
      else {
        have_new = false;
      }
    }
    else if (s->pm) {
      source_prepare_mem(*s);
    }
  }
  ok = ok && (have_old || have_new);
  /* A simulation that ran past an older stored frame does not go back to it. */
  if (ok && !have_old && have_new && search_end != 0 && search_end <= cache->simframe) {
    ok = false;
  }
  // Both slots hold the same memory frame when the request lies before the first stored one, such
  // as 3 when the list starts at 5. There is nothing to interpolate between, so nothing is loaded.
  if (ok && have_old && have_new && old_src.frame == new_src.frame && old_src.frame != 0) {
    ok = false;
  }
  if (ok && have_old) {
    ok = source_load(pid, old_src, fps, frame, nullptr);
  }
  if (ok && have_new) {
    ok = source_load(pid, new_src, fps, frame, have_old ? &old_src : nullptr);
  }
  if (ok) {
    if (have_old && have_new) {
      result = PTCACHE_READ_INTERPOLATED;
    }
    else if (have_old) {
      result = PTCACHE_READ_EXACT;
    }
    else {
      result = PTCACHE_READ_OLD;
      // The simulation now stands at the frame that was loaded, not at the one asked for.
      cache->simframe = search_end;
    }
  }
  // Both sources are closed, on failure too, before the clearing below, which may delete these
  // files or free these memory frames.
  source_close(old_src);
  source_close(new_src);

  if (!(cache->flag & PTCACHE_QUICK_CACHE)) {
    if (cache->flag & PTCACHE_OUTDATED) {
      QKE_ptcache_clear(pid, PTCACHE_CLEAR_AFTER, cfrai);
    }
    else if (cache->flag & PTCACHE_FRAMES_SKIPPED) {
      if (frame <= float(cache->last_exact)) {
        cache->flag &= ~PTCACHE_FRAMES_SKIPPED;
      }
      // Frames up to the last exact one are kept: with cfrai 5 and last_exact 8, those after 8 go.
      // At cfrai 10, those after 10 go.
      QKE_ptcache_clear(pid, PTCACHE_CLEAR_AFTER, std::max(cfrai, cache->last_exact));
    }
  }
  return result;
}

// Writes one frame file, after thinning the newest frames to the cache's step. It returns 1
// without writing when a frame at or past this one is already stored.
static int ptcache_write_disk(PTCacheID *pid, int frame, int n, unsigned int types)
{
  PointCache *cache = pid->cache;
  bool overwrite = false;
  int o = -1;
  // Frame 0 ahead of a later start holds info and not a simulated state, so no stored frame is
  // cleared for it.
  if (frame == 0 && cache->startframe > 0) {
    /* the info file */
  }
  else if (frame == cache->startframe) {
    // Writing the start frame begins a new run, so the frames of the previous one go first, and
    // the flags that described them with it.
    QKE_ptcache_clear(pid, PTCACHE_CLEAR_ALL, 0);
    cache->flag &= ~(PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED);
  }
  else {
    // Finds the newest stored frame e and the one before it, o, by walking back from the end
    // frame.
    int e = cache->endframe;
    while (e > cache->startframe && !QKE_ptcache_frame_exists(pid, e)) {
      e--;
    }
    o = e - 1;
    while (o > cache->startframe && !QKE_ptcache_frame_exists(pid, o)) {
      o--;
    }
    if (e < cache->startframe || e >= frame) {
      QKE_ptcache_refresh_info(pid);
      return 1;
    }
    // The newest frame is provisional while it is closer than step to the one before. With step 10
    // and frames 1, 11 and 14, writing 15 clears 14 and leaves 1, 11 and 15.
    if (o >= cache->startframe && e - o < cache->step && QKE_ptcache_frame_exists(pid, o)) {
      QKE_ptcache_clear(pid, PTCACHE_CLEAR_FRAME, e);
      overwrite = true;
    }
  }
  PTCacheFile *pf = ptcache_disk_open(pid, PTCACHE_FILE_WRITE, frame);
  if (!pf) {
    return 0;
  }
  pf->type = pid->type;
  // The owner may skip points, so the header takes the count it will really store; the info frame
  // uses the full count.
  pf->totpoint = frame == 0 ? n : pid->count_stored(pid->owner_data, frame);
  pf->data_types = types;
  if (!ptcache_disk_write_magic(pf) || !pid->header_write || !pid->header_write(pf)) {
    ptcache_disk_close(pf, false);
    return 0;
  }
  ptcache_disk_bind_slots(pf);
  PTCacheFile *pf2 = nullptr;
  bool ok = true;
  if (pid->store_stream) {
    /* A stream that could not be written leaves no frame behind. */
    ok = pid->store_stream(pf, pid->owner_data) != 0;
  }
  else {
    for (int i = 0; i < n && ok; i++) {
      const int r = pid->store_point(i, pid->owner_data, pf->cur, frame);
      // The result of store_point steers the loop: 0 leaves the point out, and 2 also asks for it
      // to be put into frame o when the frame after that was cleared.
      if (r == 0) {
        continue;
      }
      ok = ptcache_disk_write_point(pf);
      if (ok && overwrite && r == 2) {
        if (!pf2) {
          // The older file is opened at the first point that needs it. If it cannot be opened, the
          // whole write fails.
          pf2 = ptcache_disk_open(pid, PTCACHE_FILE_UPDATE, o);
          if (pf2) {
            pf2->type = pid->type;
            pf2->totpoint = n;
            pf2->data_types = pid->data_types;
          }
        }
        ok = pf2 && ptcache_disk_seek_point(pf2, i) &&
             pid->store_point(i, pid->owner_data, pf2->cur, frame) &&
             ptcache_disk_write_point(pf2);
      }
    }
  }
  if (pf2) {
    // The close call stands before the && so that it runs even when a write has failed; ok tells
    // it how the write went.
    ok = ptcache_disk_close(pf2, ok) && ok;
  }
  return ptcache_disk_close(pf, ok) && ok;
}

// What the workers need, passed through a void pointer. It lives on the stack of
// ptcache_write_mem, so it must not be used after that call to QVI_task_parallel_range returns.
struct PTCacheStoreRanges {
  PTCacheID *pid;
  PTCacheMem *pm;
  int frame;
};

/* Points [begin, end) of a frame whose owner stores each point in its own place. */
static void ptcache_store_range(void *data, int begin, int end)
{
  const PTCacheStoreRanges *in = static_cast<const PTCacheStoreRanges *>(data);
  // Each range has its own cell pointers, because moving the shared pm->cur from several threads
  // would mix up their points.
  void *cells[8];
  for (int s = 0; s < 8; s++) {
    // A range that begins at point 100 with cells of 12 bytes starts at byte 1200. Types that are
    // not stored stay null.
    cells[s] = in->pm->cur[s] ?
                   static_cast<char *>(in->pm->cur[s]) + size_t(begin) * QKE_ptcache_data_size[s] :
                   nullptr;
  }
  for (int i = begin; i < end; i++) {
    // The result is not looked at: point i always takes place i, so this path suits owners that
    // leave no point out.
    in->pid->store_point(i, in->pid->owner_data, cells, in->frame);
    for (int s = 0; s < 8; s++) {
      if (cells[s]) {
        cells[s] = static_cast<char *>(cells[s]) + QKE_ptcache_data_size[s];
      }
    }
  }
}

// The memory counterpart of ptcache_write_disk, with the same thinning by step. Frame 0 has no
// memory form and counts as written.
static int ptcache_write_mem(PTCacheID *pid, int frame, int n)
{
  PointCache *cache = pid->cache;
  bool overwrite = false;
  if (frame == 0) {
    return 1;
  }
  if (!pid->store_point) {
    return 0; /* a stream-only cache (smoke) has no memory form */
  }
  if (frame == cache->startframe) {
    QKE_ptcache_clear(pid, PTCACHE_CLEAR_ALL, 0);
    cache->flag &= ~(PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED);
  }
  else if (PTCacheMem *e = static_cast<PTCacheMem *>(cache->mem_cache.last)) {
    // The last list entry is the newest frame; a frame at or before it is not stored again, and
    // that counts as success.
    if (e->frame >= frame) {
      QKE_ptcache_refresh_info(pid);
      return 1;
    }
    // With step 5 and frames 1, 6 and 8, writing 9 drops 8, since 8 - 6 is less than 5.
    if (e->prev && e->frame - e->prev->frame < cache->step) {
      QKE_ptcache_clear(pid, PTCACHE_CLEAR_FRAME, e->frame);
      overwrite = true;
    }
  }
  PTCacheMem *pm = MEM_calloc_struct<PTCacheMem>("Pointcache mem");
  if (!pm) {
    return 0;
  }
  pm->totpoint = pid->count_stored(pid->owner_data, frame);
  pm->data_types = int(pid->data_types);
  // The new frame is not in the list yet, so on failure only its own block needs freeing.
  if (!QKE_ptcache_mem_alloc(pm)) {
    MEM_free_block(pm);
    fprintf(stderr, "point cache: no memory for frame %d\n", frame);
    return 0;
  }
  QKE_ptcache_mem_bind(pm);
  // Fetched after the clearing above, so with overwrite set this is the frame before the one that
  // was dropped.
  PTCacheMem *newest = static_cast<PTCacheMem *>(cache->mem_cache.last);
  int stored = 0;
  /* Each point from the thread whose cache holds it: one thread would read them all from the
   * caches of the owner's workers. */
  const bool in_ranges = pid->store_threads > 1 && pid->store_grain > 0 && n <= pm->totpoint;
  if (in_ranges) {
    PTCacheStoreRanges ranges = {pid, pm, frame};
    QVI_task_parallel_range(n, pid->store_grain, pid->store_threads, ptcache_store_range,
                            &ranges);
    // Moves the cursors past the n points, to where the loop below would have left them.
    for (int s = 0; s < 8; s++) {
      if (pm->cur[s]) {
        pm->cur[s] = static_cast<char *>(pm->cur[s]) + size_t(n) * QKE_ptcache_data_size[s];
      }
    }
  }
  for (int i = 0; i < n && !in_ranges; i++) {
    // The arrays hold totpoint points, so storing stops there even if the owner offers more.
    if (stored >= pm->totpoint) {
      break;
    }
    const int r = pid->store_point(i, pid->owner_data, pm->cur, frame);
    if (r == 0) {
      continue;
    }
    stored++;
    QKE_ptcache_mem_advance(pm);
    // Point i is stored once more, into the older frame, provided that frame has a place for it.
    if (overwrite && r == 2 && newest && QKE_ptcache_mem_seek(newest, i)) {
      pid->store_point(i, pid->owner_data, newest->cur, frame);
    }
  }
  QKE_ptcache_mem_build_index(pm, pid->count_points(pid->owner_data, frame));
  pm->frame = frame;
  // Appending keeps the list in ascending order, because an equal or later last frame has already
  // led to a return. The neighbour search in QKE_ptcache_read_frame depends on this.
  QVI_list_push_back(&cache->mem_cache, pm);
  return 1;
}

// Returns 1 when the frame is stored or need not be, and 0 when there is nothing to store or the
// write failed.
int QKE_ptcache_write_frame(PTCacheID *pid, int frame)
{
  PointCache *cache = pid->cache;
  if (!cache || !pid->count_points) {
    return 0;
  }
  const int n = pid->count_points(pid->owner_data, frame);
  // Frame 0 stores the info types, other frames the simulation types. A set of no types means
  // there is nothing to write.
  const unsigned int types = frame == 0 ? pid->info_types : pid->data_types;
  if (n == 0 || types == 0) {
    return 0;
  }
  const int written = ptcache_on_disk(pid) ? ptcache_write_disk(pid, frame, n, types) :
                                             ptcache_write_mem(pid, frame, n);
  if (!written) {
    QKE_ptcache_refresh_info(pid);
    return 0;
  }
  // After frame 4, writing 5 moves last_exact to 5. Writing 7 next sets the skipped flag and
  // leaves last_exact at 5. The start frame always begins a new exact run.
  if (frame - cache->last_exact == 1 || frame == cache->startframe) {
    cache->flag &= ~PTCACHE_FRAMES_SKIPPED;
    cache->last_exact = frame;
  }
  else {
    cache->flag |= PTCACHE_FRAMES_SKIPPED;
  }
  QKE_ptcache_refresh_info(pid);
  return 1;
}

/* The frame number of a name "stem_NNNNNN_II.qphys" of this cache, -1 for any other name
 * (only exact names are ever deleted). */
static int ptcache_parse_file_frame(const char *name, const char *stem, int index)
{
  const size_t stem_len = strlen(stem);
  const size_t len = strlen(name);
  // The length of the shortest valid ending: underscore, six digits, underscore, two index digits
  // and the extension.
  const size_t tail = 1 + 6 + 1 + 2 + strlen(PTCACHE_EXT);
  // The first test must come first: the lengths are unsigned, so len - tail would wrap for a
  // shorter name.
  if (len < tail || len - tail < stem_len || strncmp(name, stem, stem_len) != 0) {
    return -1;
  }
  /* A wider frame number (seven digits) sits between the stem and the index. */
  const char *p = name + stem_len;
  if (*p != '_') {
    return -1;
  }
  p++;
  const char *digits = p;
  while (*p >= '0' && *p <= '9') {
    p++;
  }
  // Nine digits at most keep the number within an int.
  if (p - digits < 6 || p - digits > 9) {
    return -1;
  }
  char idx[8];
  // Index 3 gives "_03". For the stem "cloth", a name beginning "cloth_000012_03" yields 12 if
  // just the extension follows, while "cloth2_000012_03" fails at the underscore test.
  snprintf(idx, sizeof(idx), "_%02d", index);
  if (strncmp(p, idx, strlen(idx)) != 0 || strcmp(p + strlen(idx), PTCACHE_EXT) != 0) {
    return -1;
  }
  int frame = 0;
  for (const char *d = digits; d < p; d++) {
    frame = frame * 10 + (*d - '0');
  }
  return frame;
}

static void ptcache_clear_disk(PTCacheID *pid, int mode, int frame)
{
  char dir[PTCACHE_PATH_MAX];
  char name[PTCACHE_PATH_MAX];
  // One frame has a known name, so its file is deleted without listing the folder.
  if (mode == PTCACHE_CLEAR_FRAME) {
    if (QKE_ptcache_file_name(pid, name, frame, true, true) && QVI_path_exists(name)) {
      QVI_file_delete(name, 0, 0);
    }
    return;
  }
  /* Claims the index, so stack_index below is the cache's. */
  if (!QKE_ptcache_file_name(pid, name, 0, false, true) || !ptcache_folder_path(pid, dir)) {
    return;
  }
  char stem[PTCACHE_PATH_MAX];
  ptcache_file_stem(pid, stem, sizeof(stem));
  /* A missing folder simply holds no frames. */
  QVIDirEntry *entries = nullptr;
  const int count = QVI_path_is_dir(dir) ? QVI_dir_list(dir, &entries) : 0;
  for (int i = 0; i < count; i++) {
    // Files of other caches in the same folder, and anything else there, give -1 and are left
    // alone.
    const int f = ptcache_parse_file_frame(entries[i].name, stem, pid->stack_index);
    if (f < 0) {
      continue;
    }
    // Both comparisons are strict, so the given frame survives a clear before or after it.
    if (mode == PTCACHE_CLEAR_ALL || (mode == PTCACHE_CLEAR_BEFORE && f < frame) ||
        (mode == PTCACHE_CLEAR_AFTER && f > frame)) {
      QVI_file_delete(entries[i].path, 0, 0);
    }
  }
  QVI_dir_list_free(entries, count);
  if (mode == PTCACHE_CLEAR_ALL) {
    pid->cache->last_exact = std::min(pid->cache->startframe, 0);
  }
}

static void ptcache_mem_free_one(ListBase *list, PTCacheMem *pm)
{
  // The unlinking needs the frame's own links, so they are nulled after it. The one-entry list
  // then makes the shared free routine stop at this frame.
  QVI_list_unlink(list, pm);
  ListBase one = {pm, pm};
  pm->next = pm->prev = nullptr;
  QKE_ptcache_free_frames(&one);
}

// Drops stored frames according to mode. Baked caches are left untouched, whoever calls, so
// callers need not test for that themselves.
void QKE_ptcache_clear(PTCacheID *pid, int mode, int frame)
{
  PointCache *cache = pid->cache;
  if (!cache || (cache->flag & PTCACHE_BAKED)) {
    return;
  }
  if (ptcache_on_disk(pid)) {
    ptcache_clear_disk(pid, mode, frame);
  }
  else if (mode == PTCACHE_CLEAR_ALL) {
    cache->last_exact = std::min(cache->startframe, 0);
    QKE_ptcache_free_frames(&cache->mem_cache);
  }
  else {
    PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first);
    while (pm) {
      // Taken before the frame may be freed, since its links are gone afterwards.
      PTCacheMem *next = pm->next;
      if ((mode == PTCACHE_CLEAR_FRAME && pm->frame == frame) ||
          (mode == PTCACHE_CLEAR_BEFORE && pm->frame < frame) ||
          (mode == PTCACHE_CLEAR_AFTER && pm->frame > frame)) {
        ptcache_mem_free_one(&cache->mem_cache, pm);
      }
      pm = next;
    }
  }
  QKE_ptcache_refresh_info(pid);
}

// Handles one cache according to mode and returns 1 if it reset the simulation or asked for frames
// to be cleared. An unknown mode does nothing.
int QKE_ptcache_reset(Scene *scene, PTCacheID *pid, int mode)
{
  PointCache *cache = pid->cache;
  if (!cache) {
    return 0;
  }
  bool reset = false, clear_all = false, clear_after = false;
  // A change in the scene keeps the simulation state. It marks the cache outdated, baked or not,
  // and an unbaked one loses all frames in quick mode, else those after the current frame.
  if (mode == PTCACHE_RESET_DEPSGRAPH) {
    if (!(cache->flag & PTCACHE_BAKED)) {
      if (cache->flag & PTCACHE_QUICK_CACHE) {
        clear_all = true;
      }
      else {
        clear_after = true;
      }
    }
    cache->flag |= PTCACHE_OUTDATED;
  }
  else if (mode == PTCACHE_RESET_BAKED) {
    reset = true;
    // The clear request still passes through QKE_ptcache_clear, which keeps the frames as long as
    // the baked flag is set.
    clear_all = true;
  }
  else if (mode == PTCACHE_RESET_OUTDATED) {
    // The simulation is reset in any case, but frames are dropped only if they are outdated and
    // not baked.
    reset = true;
    if ((cache->flag & PTCACHE_OUTDATED) && !(cache->flag & PTCACHE_BAKED)) {
      clear_all = true;
      cache->flag &= ~PTCACHE_OUTDATED;
    }
  }
  else {
    return 0;
  }
  if (reset) {
    cache->flag &= ~(PTCACHE_SIMULATION_VALID | PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED);
    cache->simframe = 0;
    cache->last_exact = std::min(cache->startframe, 0);
    // The type decides what owner_data points to, so each cast must match the type set when the id
    // was built. Types not listed have no simulation freed here.
    switch (pid->type) {
      case PTCACHE_TYPE_SOFTBODY:
        QKE_softbody_free_simulation(static_cast<SoftBody *>(pid->owner_data));
        break;
      case PTCACHE_TYPE_PARTICLES:
        QKE_particlesystem_reset(static_cast<ParticleSystem *>(pid->owner_data), 2);
        break;
      case PTCACHE_TYPE_CLOTH:
        cloth_free_modifier(pid->owner, static_cast<ClothModifierData *>(pid->owner_data));
        break;
      case PTCACHE_TYPE_SMOKE_DOMAIN:
        smokeModifier_clear_simulation(static_cast<SmokeModifierData *>(pid->owner_data));
        break;
      case PTCACHE_TYPE_SMOKE_HIGHRES:
        smokeModifier_drop_turbulence(static_cast<SmokeModifierData *>(pid->owner_data));
        break;
    }
  }
  if (clear_all) {
    QKE_ptcache_clear(pid, PTCACHE_CLEAR_ALL, 0);
  }
  else if (clear_after) {
    // Without a scene the current frame is taken as 0, so frames above 0 go.
    QKE_ptcache_clear(pid, PTCACHE_CLEAR_AFTER, scene ? scene->r.cfra : 0);
  }
  return (reset || clear_all || clear_after) ? 1 : 0;
}

// Visits the soft body, particle, cloth and smoke caches of one object. The result is 1 if any of
// them was reset or had a clear requested.
int QKE_ptcache_reset_all_of_object(Scene *scene, Object *ob, int mode)
{
  if (!ob) {
    return 0;
  }
  PTCacheID pid;
  int result = 0;
  if (ob->soft) {
    QKE_ptcache_id_for_softbody(&pid, ob, ob->soft);
    result |= QKE_ptcache_reset(scene, &pid, mode);
  }
  bool skipped = false;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    if (psys->clmd) {
      QKE_ptcache_id_for_cloth(&pid, ob, psys->clmd);
      /* Baked hair dynamics keep the hair they were baked from. */
      if (mode != PTCACHE_RESET_BAKED && psys->part && psys->part->type == PART_HAIR &&
          pid.cache && (pid.cache->flag & PTCACHE_BAKED)) {
        skipped = true;
      }
      else {
        result |= QKE_ptcache_reset(scene, &pid, mode);
      }
    }
    else if (psys->recalc & (PSYS_RECALC_REDO | PSYS_RECALC_CHILD)) {
      skipped = true;
    }
    if (!skipped && psys->part) {
      QKE_ptcache_id_for_particles(&pid, ob, psys);
      result |= QKE_ptcache_reset(scene, &pid, mode);
    }
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_CLOTH) {
      QKE_ptcache_id_for_cloth(&pid, ob, reinterpret_cast<ClothModifierData *>(md));
      result |= QKE_ptcache_reset(scene, &pid, mode);
    }
    else if (md->type == MODIFIER_TYPE_SMOKE) {
      SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
      // A smoke domain has two caches, the base one and the one for turbulence. The id is refilled
      // between them and each is reset on its own.
      if ((smd->type & MOD_SMOKE_TYPE_DOMAIN) && smd->domain) {
        QKE_ptcache_id_for_smoke(&pid, ob, smd);
        result |= QKE_ptcache_reset(scene, &pid, mode);
        QKE_ptcache_id_for_smoke_turbulence(&pid, ob, smd);
        result |= QKE_ptcache_reset(scene, &pid, mode);
      }
    }
  }
  if (ob->type == OB_ARMATURE && ob->pose) {
    QKE_ik_clear_cache(ob->pose);
  }
  return result;
}

/* The status text is cut to its field, never overrun. */
static void ptcache_info_set(PointCache *cache, const char *text)
{
  // One byte of the field is held back for the terminator.
  const size_t n = std::min(strlen(text), sizeof(cache->info) - 1);
  memcpy(cache->info, text, n);
  cache->info[n] = '\0';
}

// Rebuilds the status text from the frames that exist now, so it is called after each write or
// clear. For files this means one lookup per frame of the range.
void QKE_ptcache_refresh_info(PTCacheID *pid)
{
  PointCache *cache = pid->cache;
  if (!cache) {
    return;
  }
  char text[128];
  if (cache->flag & PTCACHE_EXTERNAL) {
    int frames = 0;
    for (int f = cache->startframe; f <= cache->endframe; f++) {
      frames += QKE_ptcache_frame_exists(pid, f);
    }
    // External caches need both an existing frame and a known point count. Their text returns
    // early, without the notes on outdated or skipped frames.
    if (frames && cache->totpoint) {
      snprintf(text, sizeof(text), "%i points found!", cache->totpoint);
    }
    else {
      snprintf(text, sizeof(text), "No valid data to read!");
    }
    ptcache_info_set(cache, text);
    return;
  }
  if (cache->flag & PTCACHE_DISK_CACHE) {
    int frames = 0;
    for (int f = cache->startframe; f <= cache->endframe; f++) {
      frames += QKE_ptcache_frame_exists(pid, f);
    }
    snprintf(text, sizeof(text), "%i frames on disk", frames);
  }
  else {
    int frames = 0;
    size_t bytes = 0;
    for (PTCacheMem *pm = static_cast<PTCacheMem *>(cache->mem_cache.first); pm; pm = pm->next) {
      frames++;
      for (int s = 0; s < 8; s++) {
        if (pm->data[s]) {
          // Counts the allocated size of each data array; the frame structs themselves are not
          // included.
          bytes += MEM_block_length(pm->data[s]);
        }
      }
    }
    // Exactly 1048576 bytes still reads as 1024.0 kb, while 1572864 bytes reads as 1.5 Mb.
    if (bytes > 1048576) {
      snprintf(text, sizeof(text), "%i frames in memory (%.1f Mb)", frames,
               double(bytes) / 1048576.0);
    }
    else {
      snprintf(text, sizeof(text), "%i frames in memory (%.1f kb)", frames,
               double(bytes) / 1024.0);
    }
  }
  // Larger than text, so that the longest note still fits behind it.
  char full[192];
  // Being outdated takes precedence over skipped frames, so just one note is shown.
  if (cache->flag & PTCACHE_OUTDATED) {
    snprintf(full, sizeof(full), "%s, cache is outdated!", text);
  }
  else if (cache->flag & PTCACHE_FRAMES_SKIPPED) {
    snprintf(full, sizeof(full), "%s, not exact since frame %i.", text, cache->last_exact);
  }
  else {
    snprintf(full, sizeof(full), "%s.", text);
  }
  ptcache_info_set(cache, full);
}
