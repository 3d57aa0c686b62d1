/* The compositing job: one per node editor area, executing a private copy of the scene's tree
 * on a worker thread while the editor keeps editing the original. Previews and buffers change
 * hands only on the main thread (init, update, free). */
#include "node_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_node.h"
#include "WM_jobs_api.h"

#include "node_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <atomic>

namespace
{

// Data handed to the job callbacks. scene and tree are borrowed and must outlive the job, because
// update and free still pass tree to the sync and merge calls, while localtree belongs to the job.
// The struct starts zeroed, so localtree, stop and do_update stay null until init and run fill
// them.
struct CompositorJob {
  Scene *scene;
  bNodeTree *tree;
  bNodeTree *localtree;
  std::atomic<short> *stop;
  std::atomic<short> *do_update;
};

// Reached through the copy's test_break pointer during execution; a nonzero stop flag asks the
// execution to quit.
int compositor_job_break_test(void *handle)
{
  auto *cj = static_cast<CompositorJob *>(handle);
  return cj->stop && cj->stop->load();
}

// Runs during execution, so it only raises a flag; copying results to the original is left to
// compositor_job_update.
void compositor_job_progress(void *handle, int /*nodes_left*/)
{
  auto *cj = static_cast<CompositorJob *>(handle);
  if (cj->do_update) {
    cj->do_update->store(1);
  }
}

void compositor_job_init(void *data)
{
  auto *cj = static_cast<CompositorJob *>(data);
  cj->localtree = QKE_node_tree_localize(cj->tree);
}

void compositor_job_run(void *data, std::atomic<short> *stop, std::atomic<short> *do_update)
{
  auto *cj = static_cast<CompositorJob *>(data);
  if (!cj->scene->use_nodes || !cj->localtree) {
    return;
  }
  cj->stop = stop;
  cj->do_update = do_update;
  bNodeTree *local = cj->localtree;
  local->test_break = compositor_job_break_test;
  local->tbh = cj;
  local->timecursor = compositor_job_progress;
  local->tch = cj;
  QKE_node_tree_composite_execute(local, &cj->scene->r, 1);
  // Cleared once execution returns, so the copy no longer points back at the job when it is
  // merged.
  local->test_break = nullptr;
  local->tbh = nullptr;
  local->timecursor = nullptr;
  local->tch = nullptr;
}

void compositor_job_update(void *data)
{
  auto *cj = static_cast<CompositorJob *>(data);
  if (cj->localtree) {
    QKE_node_tree_local_sync(cj->localtree, cj->tree);
  }
}

void compositor_job_free(void *data)
{
  auto *cj = static_cast<CompositorJob *>(data);
  // Null when init never ran or produced no copy; then only the struct is released.
  if (cj->localtree) {
    /* Merging frees the copy. */
    QKE_node_tree_local_merge(cj->localtree, cj->tree);
    cj->localtree = nullptr;
  }
  MEM_free_block(cj);
}

} // namespace

void node_compositor_job_start(bContext *C, ScrArea *area)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  Scene *scene = CTX_get_scene(C);
  auto *snode = static_cast<SpaceNode *>(area ? area->spacedata.first : nullptr);
  if (!wm || !scene || !snode || !snode->nodetree) {
    return;
  }
  wmWorkerJob *job = WM_job_get_for_owner(wm, CTX_get_window(C), area, WM_JOB_EXCL_RENDER);
  if (!job) {
    return;
  }
  auto *cj = MEM_calloc_struct<CompositorJob>("compo job");
  if (!cj) {
    return;
  }
  cj->scene = scene;
  cj->tree = snode->nodetree;
  // From here the job holds cj and releases it through compositor_job_free, so this function must
  // not free it.
  WM_job_set_data(job, cj, compositor_job_free);
  WM_job_set_timing(job, 0.1, NOTIFY_SCENE, NOTIFY_SCENE | NDATA_RENDER_RESULT);
  WM_job_set_callbacks(job, compositor_job_run, compositor_job_init, compositor_job_update,
                       nullptr);
  WM_job_launch(wm, job);
}
