/* Screenshots of the window or of the context area. Main thread only. */
#pragma once

struct wmOperatorType;

/* The operator's captured pixels (allocation tag "screenshot"; pixels "dumprect", RGBA). */
struct ScreenshotData {
  unsigned int *pixels;
  int width, height;
};

void SCREEN_OT_screenshot(wmOperatorType *ot);

#include <atomic>

struct Scene;
struct ReportList;

/* The screencast job's data (allocation tag "screenshot job"). The pending frame is the only
 * state the main thread and the job's thread share: the update fills it only when it is empty
 * and the thread empties it after writing. */
struct ScreencastJob {
  Scene *scene;
  std::atomic<unsigned int *> pending;
  int x, y, width, height;
  ReportList *reports;
};

void SCREEN_OT_screencast(wmOperatorType *ot);
/* The job's thread body and main-thread update. */
void screencast_thread(void *data, std::atomic<short> *stop, std::atomic<short> *do_update);
void screencast_update(void *data);
ScreencastJob *screencast_job_create(Scene *scene, const int rect[4]);
void screencast_job_free(void *data);
