/* The thumbnails job of the file browser. The worker thread reads and writes only its own load
 * items; the entries are written by the update callback, on the main thread. */
#include "file_thumbnails.h"

#include "file_browser_mem.h"
#include "filelist.h"

#include "IMB_imbuf.h"
#include "IMB_thumbs.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_threads.h"
#include "WM_jobs_api.h"

#include "report_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <atomic>
#include <new>

namespace
{
// Loads pictures for image and movie entries in a worker job owned by the file list.
// file_thumbnails_start copies what the worker needs into load items, thumbnails_run fills them
// one by one, and thumbnails_deliver moves finished pictures into the entries. The atomic made
// flag hands an item from worker to main thread, and done keeps it from being delivered twice.
// Pictures never delivered are released with the job.
constexpr double DELIVER_INTERVAL = 0.5;
constexpr int ITEM_PAUSE_MS = 10;

struct ThumbnailLoad {
  ThumbnailLoad *next, *prev;
  char path[FILE_LIST_DIR_MAX];
  int flags;
  int index;
  int done;
  ImBuf *image;
  /* Raised by the worker once image and flags hold the item's result. */
  std::atomic<int> made;
};

struct ThumbnailJob {
  ListBase items;
  std::atomic<short> *stop;
  std::atomic<short> *do_update;
  FileList *list;
  ReportList reports;
};

// Stop is tested before each item, so a stop request takes effect after the current picture is
// finished.
void thumbnails_run(void *data, std::atomic<short> *stop, std::atomic<short> *do_update)
{
  auto *job = static_cast<ThumbnailJob *>(data);
  job->stop = stop;
  job->do_update = do_update;
  for (auto *item = static_cast<ThumbnailLoad *>(job->items.first); item && !*stop;
       item = item->next) {
    if (item->flags & FILE_TYPE_IMAGE) {
      item->image = IMB_thumb_manage(item->path, THB_NORMAL, THB_SOURCE_IMAGE);
    }
    else if (item->flags & FILE_TYPE_MOVIE) {
      item->image = IMB_thumb_manage(item->path, THB_NORMAL, THB_SOURCE_MOVIE);
      if (!item->image) {
        // The movie flag is swapped in the item only; thumbnails_deliver repeats the swap on the
        // entry.
        item->flags = (item->flags & ~FILE_TYPE_MOVIE) | FILE_TYPE_MOVIE_NO_THUMB;
      }
    }
    // Release pairs with the acquire in thumbnails_deliver, so whoever sees made set also sees
    // image and flags. do_update follows, once there is something to deliver.
    item->made.store(1, std::memory_order_release);
    *do_update = 1;
    QVI_sleep_ms(ITEM_PAUSE_MS);
  }
}

void thumbnails_deliver(void *data)
{
  auto *job = static_cast<ThumbnailJob *>(data);
  FileList *list = job->list;
  if (!list || !list->entries || list->entry_count == 0) {
    return;
  }
  for (auto *item = static_cast<ThumbnailLoad *>(job->items.first); item; item = item->next) {
    if (item->done || !item->made.load(std::memory_order_acquire) ||
        item->index >= list->entry_count) {
      continue;
    }
    // The index counts entries and not visible positions, so filtering again does not misdirect a
    // picture.
    BrowseEntry &entry = list->entries[item->index];
    if (item->flags & FILE_TYPE_MOVIE_NO_THUMB) {
      entry.flags = (entry.flags & ~FILE_TYPE_MOVIE) | FILE_TYPE_MOVIE_NO_THUMB;
    }
    if (item->image) {
      if (entry.image) {
        IMB_imbuf_release(entry.image);
      }
      entry.image = item->image;
      // The entry owns the picture from here on; without the null, thumbnails_free would release
      // it as well.
      item->image = nullptr;
    }
    item->done = 1;
  }
}

void thumbnails_free(void *data)
{
  auto *job = static_cast<ThumbnailJob *>(data);
  for (auto *item = static_cast<ThumbnailLoad *>(job->items.first); item; item = item->next) {
    if (item->image) {
      IMB_imbuf_release(item->image);
    }
  }
  QVI_list_free_links(&job->items);
  QKE_report_list_clear(&job->reports);
  MEM_free_block(job);
}

// A given context limits the search to its own window manager, and one without a window manager
// yields none; only a null context walks them all.
template <typename Fn> void for_each_window_manager(const bContext *C, Fn fn)
{
  if (wmWindowManager *wm = C ? CTX_get_window_manager(C) : nullptr) {
    fn(wm);
    return;
  }
  if (C || !QKE_globals.main) {
    return;
  }
  for (auto *wm = static_cast<wmWindowManager *>(QKE_globals.main->window_managers.first); wm;
       wm = reinterpret_cast<wmWindowManager *>(wm->id.next)) {
    fn(wm);
  }
}

} // namespace

void file_thumbnails_start(FileList *list, const bContext *C)
{
  wmWindowManager *wm = C ? CTX_get_window_manager(C) : nullptr;
  wmWindow *win = C ? CTX_get_window(C) : nullptr;
  if (!list || !wm || !win) {
    return;
  }
  auto *job = MEM_calloc_struct<ThumbnailJob>("thumbnails\n");
  job->list = list;
  for (int i = 0; i < list->entry_count; i++) {
    const BrowseEntry &entry = list->entries[i];
    // Entries that already have a picture are skipped, so restarting loads only what is missing.
    if (entry.image || !(entry.flags & (FILE_TYPE_IMAGE | FILE_TYPE_MOVIE)) || !entry.path) {
      continue;
    }
    // Placement new begins the lifetime of the atomic member, which zeroed memory alone does not
    // do.
    auto *item = new (MEM_alloc_block_zeroed(sizeof(ThumbnailLoad), "loadimage")) ThumbnailLoad();
    // The path is copied so that the worker never reads the entry.
    QVI_str_copy_bounded(item->path, entry.path, sizeof(item->path));
    item->index = i;
    item->flags = entry.flags;
    QVI_list_push_back(&job->items, item);
  }
  QKE_report_list_init(&job->reports, RPT_PRINT);
  wmWorkerJob *wjob = WM_job_get_for_owner(wm, win, list, 0);
  WM_job_set_data(wjob, job, thumbnails_free);
  WM_job_set_timing(wjob, DELIVER_INTERVAL, NOTIFY_WINDOW, NOTIFY_WINDOW);
  WM_job_set_callbacks(wjob, thumbnails_run, nullptr, thumbnails_deliver, nullptr);
  WM_job_launch(wm, wjob);
}

void file_thumbnails_stop(FileList *list, const bContext *C)
{
  if (list) {
    for_each_window_manager(C, [list](wmWindowManager *wm) { WM_job_end_for_owner(wm, list); });
  }
}

bool file_thumbnails_running(FileList *list, const bContext *C)
{
  bool running = false;
  if (list) {
    for_each_window_manager(C, [&](wmWindowManager *wm) {
      // Once one window manager reports a running job, the others are no longer asked.
      running = running || WM_job_is_running_for_owner(wm, list);
    });
  }
  return running;
}

ImBuf *file_entry_image(const FileList *list, int position)
{
  const BrowseEntry *entry = filelist_entry_at(list, position);
  return entry ? entry->image : nullptr;
}
