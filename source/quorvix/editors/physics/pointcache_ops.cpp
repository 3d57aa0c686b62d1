/* The point-cache buttons' operators: baking in the foreground (the break flag stops it; the
 * progress goes to the window's cursor, or to the console in background mode), freeing bakes,
 * and adding and removing the caches of a list. */
#include "ED_particle.h"
#include "ED_physics.h"
#include "physics_context.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "QKE_ptcache_bake.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "id_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "windowmanager_types.h"

#include <cstdio>

namespace {
/* Caches inside duplicated objects are found this many levels down. */
constexpr int DUPLI_DEPTH = 8;

// The context is the window that baker_init stored in progress_context; the cast depends on the
// two being set together.
void progress_cursor(void *context, int progress)
{
  WM_window_cursor_number(static_cast<wmWindow *>(context), progress);
}

// Counterpart of progress_cursor: gives the window back the cursor it had before the number was
// shown.
void progress_cursor_end(void *context)
{
  WM_window_cursor_modal_restore(static_cast<wmWindow *>(context));
}

// The carriage return makes each update overwrite the last on one line, so 7 shows as "bake:
// 7%". Without a newline the text could sit in the buffer, hence the flush.
void progress_console(void *, int progress)
{
  std::printf("\rbake: %3i%%", progress);
  std::fflush(stdout);
}

// Ends the line that the updates kept rewriting, so later output starts on a fresh one.
void progress_console_end(void *)
{
  std::printf("\n");
  std::fflush(stdout);
}

// Reads the "bake" property, so it suits only operators that define one. A null pid makes the bake
// cover all caches instead of a single one.
void baker_init(PTCacheBaker *baker, bContext *C, wmOperator *op, PTCacheID *pid)
{
  *baker = PTCacheBaker{};
  baker->scene = CTX_get_scene(C);
  baker->bake = RNA_boolean_get(op->ptr, "bake");
  baker->render = 0;
  baker->frame_step = 1;
  baker->pid = pid;
  wmWindow *win = CTX_get_window(C);
  // A number on the cursor needs a window and a foreground session; otherwise progress goes to the
  // console, whose callbacks ignore the context, left null here.
  if (win && !QKE_globals.background) {
    baker->progress_update = progress_cursor;
    baker->progress_end = progress_cursor_end;
    baker->progress_context = win;
  }
  else {
    baker->progress_update = progress_console;
    baker->progress_end = progress_console_end;
  }
}

/* The cache identifiers of the pointer's owner object (the caller frees the list) and the one
 * of its cache, or null. */
PTCacheID *find_cache_id(bContext *C, PointCache *cache, ID *owner, ListBase *r_ids)
{
  *r_ids = ListBase{nullptr, nullptr};
  // Only objects have cache identifiers to collect. The list was already reset, so callers can
  // free it on this path too.
  if (!owner || QKE_id_code(owner) != ID_OB) {
    return nullptr;
  }
  QKE_ptcache_collect_ids(r_ids, reinterpret_cast<Object *>(owner), CTX_get_scene(C),
                          DUPLI_DEPTH);
  // Matches by the cache's address. The result is an element of r_ids, so it is valid only until
  // the caller frees that list.
  for (PTCacheID *pid = static_cast<PTCacheID *>(r_ids->first); pid; pid = pid->next) {
    if (pid->cache == cache) {
      return pid;
    }
  }
  return nullptr;
}

/* A bake whose frames did not all reach the disk cache says so: they are not in the cache. */
void report_unwritten_frames(wmOperator *op, int failures_before)
{
  // The failure counter keeps running across bakes, so only the difference counts: 3 before and 5
  // now means 2 frames of this bake were lost.
  const int failed = QKE_ptcache_disk_write_failures() - failures_before;
  if (failed > 0) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "%d frame(s) could not be written to the disk cache", failed);
  }
}

int bake_all_exec(bContext *C, wmOperator *op)
{
  PTCacheBaker baker;
  baker_init(&baker, C, op, nullptr);
  // Must be read before the bake, or this bake's own failures would be part of the starting count.
  const int failures = QKE_ptcache_disk_write_failures();
  QKE_ptcache_bake(&baker);
  report_unwritten_frames(op, failures);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, baker.scene);
  return OPERATOR_FINISHED;
}

// Clears the baked mark on every cache of every object in the scene, including those found through
// duplicated objects. A cache met twice does no harm, as clearing the bit again changes nothing.
int free_bake_all_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!base->object) {
      continue;
    }
    ListBase ids = {nullptr, nullptr};
    QKE_ptcache_collect_ids(&ids, base->object, scene, DUPLI_DEPTH);
    for (PTCacheID *pid = static_cast<PTCacheID *>(ids.first); pid; pid = pid->next) {
      if (pid->cache) {
        pid->cache->flag &= ~PTCACHE_BAKED;
      }
    }
    // The identifiers are collected anew for each object, so the list is freed inside the loop.
    QKE_ptcache_free_ids(&ids);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
  return OPERATOR_FINISHED;
}

// Bakes the cache shown in the buttons. The identifier list has to outlive the bake, because the
// baker holds a pointer into it.
int bake_exec(bContext *C, wmOperator *op)
{
  ID *owner = nullptr;
  PointCache *cache = physics_context_point_cache(C, &owner);
  ListBase ids;
  PTCacheID *pid = find_cache_id(C, cache, owner, &ids);
  PTCacheBaker baker;
  baker_init(&baker, C, op, pid);
  // Refuses a range without frames to bake before any work starts. The test applies only to a real
  // bake of a known cache that is not yet baked, and this exit has to free the list itself.
  if (baker.bake && pid && !(cache->flag & PTCACHE_BAKED) &&
      !QKE_ptcache_bake_range_holds_frames(pid))
  {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "Cannot bake frames %d to %d: the range needs a frame after "
                                  "its start frame",
                                  cache->startframe, cache->endframe);
    QKE_ptcache_free_ids(&ids);
    return OPERATOR_CANCELLED;
  }
  // Console progress starts with a carriage return and would overwrite whatever stands on the
  // current line, so a new line is begun first.
  if (baker.progress_update == progress_console) {
    std::printf("\n");
  }
  const int failures = QKE_ptcache_disk_write_failures();
  QKE_ptcache_bake(&baker);
  report_unwritten_frames(op, failures);
  if (baker.bake && pid && cache->startframe == cache->endframe) {
    QKE_report_list_add_formatted(op->reports, RPT_INFO, "Baked frame %d only",
                                  cache->startframe);
  }
  // Comes after the last use of pid; from here on both pid and baker.pid point to freed memory.
  QKE_ptcache_free_ids(&ids);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, baker.scene);
  return OPERATOR_FINISHED;
}

// Drops the baked mark and any edit data made on the cache. The poll has already ensured that
// there is a cache, so it is used without a check.
int free_bake_exec(bContext *C, wmOperator *)
{
  PointCache *cache = physics_context_point_cache(C, nullptr);
  if (cache->edit) {
    // Both pointers are cleared right after the free, so the cache keeps neither the dead edit
    // data nor the callback for freeing it.
    PE_free_edit_data(cache->edit);
    cache->edit = nullptr;
    cache->free_edit = nullptr;
  }
  cache->flag &= ~PTCACHE_BAKED;
  return OPERATOR_FINISHED;
}

// Simulates nothing: it only marks the frames already in the cache as baked.
int bake_from_cache_exec(bContext *C, wmOperator *)
{
  physics_context_point_cache(C, nullptr)->flag |= PTCACHE_BAKED;
  return OPERATOR_FINISHED;
}

int add_exec(bContext *C, wmOperator *)
{
  ID *owner = nullptr;
  PointCache *cache = physics_context_point_cache(C, &owner);
  ListBase ids;
  PTCacheID *pid = find_cache_id(C, cache, owner, &ids);
  // The slot is the owner's pointer to its active cache. It changes only when creation succeeds,
  // so after a failure the old cache stays active.
  if (pid && pid->cache_list && pid->cache_slot) {
    if (PointCache *fresh = QKE_ptcache_create(pid->cache_list)) {
      *pid->cache_slot = fresh;
    }
  }
  QKE_ptcache_free_ids(&ids);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, CTX_get_scene(C));
  return OPERATOR_FINISHED;
}

int remove_exec(bContext *C, wmOperator *)
{
  ID *owner = nullptr;
  PointCache *cache = physics_context_point_cache(C, &owner);
  ListBase ids;
  PTCacheID *pid = find_cache_id(C, cache, owner, &ids);
  /* A list keeps its last cache. */
  if (pid && pid->cache_list && pid->cache_slot &&
      pid->cache_list->first != pid->cache_list->last)
  {
    // Unlinked first, because destroying the cache frees the links it is chained by. The first
    // remaining cache then becomes active: removing B from A, B, C selects A, and removing A
    // selects B. At least two were present, so one is left.
    QVI_list_unlink(pid->cache_list, cache);
    QKE_ptcache_destroy(cache);
    *pid->cache_slot = static_cast<PointCache *>(pid->cache_list->first);
  }
  QKE_ptcache_free_ids(&ids);
  return OPERATOR_FINISHED;
}

// Requires both a cache and an owner. The call fills owner before the right side of the condition
// reads it, and the exec functions rely on this check when they use the cache directly.
bool ptcache_op_poll(bContext *C)
{
  ID *owner = nullptr;
  return physics_context_point_cache(C, &owner) && owner;
}

// Passes a null description for every cache operator, so these show the window manager's default
// text.
void define_cache_operator(wmOperatorType *ot, const char *ui_name, const char *idname,
                           int (*exec)(bContext *, wmOperator *), bool (*poll)(bContext *))
{
  physics_operator_define(ot, ui_name, idname, nullptr, exec, poll);
}

}  // namespace

void PTCACHE_OT_bake_all(wmOperatorType *ot)
{
  define_cache_operator(ot, "Bake All Physics", "PTCACHE_OT_bake_all", bake_all_exec,
                        physics_scene_poll);
  // On by default, so the operator bakes when called without arguments.
  RNA_def_boolean_prop(ot->props_struct, "bake", 1, "Bake", "");
}

void PTCACHE_OT_free_bake_all(wmOperatorType *ot)
{
  define_cache_operator(ot, "Free All Physics Bakes", "PTCACHE_OT_free_bake_all",
                        free_bake_all_exec, physics_scene_poll);
}

void PTCACHE_OT_bake(wmOperatorType *ot)
{
  define_cache_operator(ot, "Bake Physics", "PTCACHE_OT_bake", bake_exec, ptcache_op_poll);
  // Off by default, unlike in the bake-all operator: a caller has to pass "bake" as true to get a
  // real bake, and with it the range check and the single-frame report.
  RNA_def_boolean_prop(ot->props_struct, "bake", 0, "Bake", "");
}

void PTCACHE_OT_free_bake(wmOperatorType *ot)
{
  define_cache_operator(ot, "Free Physics Bake", "PTCACHE_OT_free_bake", free_bake_exec,
                        ptcache_op_poll);
}

void PTCACHE_OT_bake_from_cache(wmOperatorType *ot)
{
  define_cache_operator(ot, "Bake From Cache", "PTCACHE_OT_bake_from_cache",
                        bake_from_cache_exec, ptcache_op_poll);
}

void PTCACHE_OT_add(wmOperatorType *ot)
{
  define_cache_operator(ot, "Add new cache", "PTCACHE_OT_add", add_exec, ptcache_op_poll);
}

void PTCACHE_OT_remove(wmOperatorType *ot)
{
  define_cache_operator(ot, "Delete current cache", "PTCACHE_OT_remove", remove_exec,
                        ptcache_op_poll);
}
