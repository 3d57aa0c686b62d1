#include "render_parts.h"

#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "RE_view.h"
#include "render_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

struct PartsTest : testing::Test {
  void SetUp() override
  {
    re = RE_render_acquire_named("parts test");
    re->settings.filtertype = R_FILTER_BOX;
    re->settings.mode = 0;
    re->settings.scemode = 0;
    re->settings.threads = 2;
  }
  void TearDown() override { RE_render_free_all(); }
  void image(int w, int h, int xparts, int yparts)
  {
    re->win_width = re->width = w;
    re->win_height = re->height = h;
    re->disp_rect = rcti{0, w, 0, h};
    re->settings.xparts = short(xparts);
    re->settings.yparts = short(yparts);
  }
  std::vector<RenderPart *> parts() const
  {
    std::vector<RenderPart *> out;
    for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
      out.push_back(pa);
    }
    return out;
  }
  RenderSession *re = nullptr;
};

TEST_F(PartsTest, DivisionKeepsPartsBetweenTheSizeLimitsAndTheLastTakesTheRest)
{
  const struct {
    int w, h, xparts, yparts;
    std::vector<int> widths, heights;
  } cases[] = {
      {100, 100, 4, 4, {50, 50, 50, 50}, {50, 50, 50, 50}},
      {128, 64, 2, 1, {64, 64}, {64, 64}},
      {127, 64, 2, 1, {64, 63}, {64, 64}},
      /* Larger parts than asked for are split to at most 64 pixels a side. */
      {130, 64, 2, 1, {44, 44, 42}, {64, 64, 64}},
      {64, 200, 1, 1, {64, 64, 64, 64}, {50, 50, 50, 50}},
  };
  for (const auto &c : cases) {
    image(c.w, c.h, c.xparts, c.yparts);
    render_parts_init(re);
    std::vector<int> widths, heights;
    for (RenderPart *pa : parts()) {
      widths.push_back(pa->width);
      heights.push_back(pa->height);
      EXPECT_EQ(pa->crop, 0);
    }
    EXPECT_EQ(widths, c.widths) << c.w;
    EXPECT_EQ(heights, c.heights) << c.w;
    EXPECT_EQ(re->stats.part_count, int(c.widths.size()));
  }
}

TEST_F(PartsTest, PixelFilterOrEdgesGrowThePartByItsCrop)
{
  const struct {
    int filter, mode, size, crop;
  } cases[] = {
      {R_FILTER_GAUSS, 0, 68, 2},
      {R_FILTER_BOX, 0, 64, 0},
      {R_FILTER_BOX, R_EDGE, 68, 2},
  };
  for (const auto &c : cases) {
    image(64, 64, 1, 1);
    re->settings.filtertype = short(c.filter);
    re->settings.mode = c.mode;
    render_parts_init(re);
    ASSERT_EQ(parts().size(), 1u);
    RenderPart *pa = parts()[0];
    EXPECT_EQ(pa->width, c.size);
    EXPECT_EQ(pa->height, c.size);
    EXPECT_EQ(pa->crop, c.crop);
  }
}

TEST_F(PartsTest, FirstPartIsTheOneNearestTheCentre)
{
  image(192, 192, 3, 3);
  render_parts_init(re);
  std::vector<RenderPart *> list = parts();
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(part_find_next(re, 0), list[4]);
  /* A finished corner pulls the centre towards it. */
  list[4]->order = 1;
  list[0]->ready = 1;
  RenderPart *next = part_find_next(re, 0);
  EXPECT_TRUE(next == list[1] || next == list[3]);
}

TEST_F(PartsTest, TheCostliestWaitingPartIsTakenFirstAndEqualCostsByTheCentre)
{
  image(192, 192, 3, 3);
  render_parts_init(re);
  std::vector<RenderPart *> list = parts();
  ASSERT_EQ(list.size(), 9u);
  list[0]->cost = 10.0f;
  list[8]->cost = 30.0f;
  list[2]->cost = 30.0f;
  /* Of the two costliest, as far from the centre, the first. */
  EXPECT_EQ(part_find_next(re, 0), list[2]);
  list[2]->order = 1;
  EXPECT_EQ(part_find_next(re, 0), list[8]);
  list[8]->order = 2;
  EXPECT_EQ(part_find_next(re, 0), list[0]);
  list[0]->order = 3;
  EXPECT_EQ(part_find_next(re, 0), list[4]) << "the rest cost nothing: the centre first";
}

int always_break(void *)
{
  return 1;
}

struct LoopRecord {
  int stats_calls = 0;
  int updates = 0;
};
void count_stats(void *handle, RenderStatsInfo *)
{
  static_cast<LoopRecord *>(handle)->stats_calls++;
}
void count_updates(void *handle, RenderResult *, rcti *)
{
  static_cast<LoopRecord *>(handle)->updates++;
}

TEST_F(PartsTest, LoopRendersEveryPartOnceOrNoneAfterABreak)
{
  const struct {
    int w, h, threads, parts;
    bool brk;
  } cases[] = {
      {128, 128, 2, 4, false},
      {128, 128, 2, 4, true},
      /* More parts than threads: each worker goes on to the next part. */
      {640, 320, 3, 50, false},
      {640, 320, 1, 50, false},
  };
  const RE_TestBreakCallback no_break = re->test_break;
  void *const no_break_handle = re->test_break_handle;
  for (const auto &c : cases) {
    image(c.w, c.h, 2, 2);
    re->settings.threads = short(c.threads);
    LoopRecord record;
    RE_stats_callback_set(re, &record, count_stats);
    RE_display_update_callback_set(re, &record, count_updates);
    if (c.brk) {
      RE_test_break_callback_set(re, nullptr, always_break);
    }
    else {
      RE_test_break_callback_set(re, no_break_handle, no_break);
    }
    RE_render_parts(re);
    EXPECT_NE(re->result, nullptr);
    const int done = c.brk ? 0 : c.parts;
    EXPECT_EQ(re->stats.part_count, c.parts) << c.w;
    EXPECT_EQ(re->stats.parts_done, done) << c.w << " on " << c.threads;
    EXPECT_EQ(record.stats_calls, done) << c.w << " on " << c.threads;
    EXPECT_EQ(record.updates, done) << c.w << " on " << c.threads;
    EXPECT_EQ(re->parts.first, nullptr);
    EXPECT_EQ(render_thread_break.load(), 0);
  }
}

/* A display that reads the rows it is shown, as the image editor's does, and notes the thread. */
struct ProgressRecord {
  std::mutex lock;
  std::thread::id driver = std::this_thread::get_id();
  int finished = 0, progress = 0, progress_on_driver = 0, rows_outside = 0;
  double sum = 0.0;
};
void record_progress(void *handle, RenderResult *rr, rcti *rect)
{
  ProgressRecord *record = static_cast<ProgressRecord *>(handle);
  std::lock_guard<std::mutex> guard(record->lock);
  if (!rect) {
    record->finished++;
    return;
  }
  record->progress++;
  record->progress_on_driver += std::this_thread::get_id() == record->driver;
  const int ymin = rect->ymin + rr->crop, ymax = rect->ymax + rr->crop;
  if (ymin < 0 || ymax > rr->resolution_y) {
    record->rows_outside++;
    return;
  }
  RenderLayer *rl = rr->shown_layer ? rr->shown_layer
                                    : static_cast<RenderLayer *>(rr->layers.first);
  if (rl && rl->rect) {
    for (size_t i = size_t(ymin) * size_t(rr->resolution_x) * 4;
         i < size_t(ymax) * size_t(rr->resolution_x) * 4; i++) {
      record->sum += rl->rect[i];
    }
  }
  rect->ymin = rect->ymax;
}

/* A running part is shown when the display has waited (here from the first poll on): by the
 * part's own thread, which alone writes its rows, with rows inside its result; every finished
 * part is still shown once, by the loop. Parts of an empty scene are quick: whether a poll finds
 * one half done is up to the machine, so the render is repeated until one is shown running. */
TEST_F(PartsTest, RunningPartsShowTheirOwnRowsFromTheirOwnThreadWhenTheDisplayWaits)
{
  const int polls = part_progress_polls;
  part_progress_polls = 0;
  image(640, 640, 2, 2);
  re->settings.threads = 3;
  int shown_running = 0;
  for (int attempt = 0; attempt < 50 && shown_running == 0; attempt++) {
    ProgressRecord record;
    RE_display_update_callback_set(re, &record, record_progress);
    RE_render_parts(re);
    EXPECT_EQ(re->stats.parts_done, 100);
    EXPECT_EQ(record.finished, 100);
    EXPECT_EQ(record.progress_on_driver, 0);
    EXPECT_EQ(record.rows_outside, 0);
    shown_running = record.progress;
  }
  part_progress_polls = polls;
  EXPECT_GT(shown_running, 0);
}

/* The interface draws the whole result under its read lock while the parts are rendered: the
 * part threads merge into it under the write lock. */
TEST_F(PartsTest, FinishedPartsMergeWhileTheInterfaceReadsTheResult)
{
  image(320, 320, 2, 2);
  re->settings.threads = 3;
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::thread interface([&] {
    double sum = 0.0;
    while (!done) {
      if (RenderResult *rr = RE_result_acquire_read(re)) {
        RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first);
        if (rl && rl->rect) {
          /* A column through every part row: each part's merge writes it. */
          for (int y = 0; y < rr->resolution_y; y++) {
            sum += rl->rect[4 * (size_t(y) * size_t(rr->resolution_x) + 100)];
          }
          reads++;
        }
      }
      RE_result_release(re);
      std::this_thread::yield();
    }
    EXPECT_EQ(sum, 0.0) << "nothing to see in an empty scene";
  });
  /* Quick parts of an empty scene may all finish before the interface thread first runs: render
   * until it has read at least once while parts merge. */
  for (int i = 0; i < 3 || (reads.load() == 0 && i < 500); i++) {
    RE_render_parts(re);
  }
  done = true;
  interface.join();
  EXPECT_EQ(re->stats.parts_done, 25);
  EXPECT_GT(reads.load(), 0);
}

/* The part loop works on the session itself, never a copy: part threads answer the test-break
 * from the loop's flag, the session's own callback runs only on the driving thread, and the
 * session gets it back. */
struct BreakRecord {
  std::mutex lock;
  std::thread::id driver = std::this_thread::get_id();
  int calls = 0, off_driver = 0;
};
int record_break(void *handle)
{
  BreakRecord *record = static_cast<BreakRecord *>(handle);
  std::lock_guard<std::mutex> guard(record->lock);
  record->calls++;
  record->off_driver += std::this_thread::get_id() != record->driver;
  return 0;
}

TEST_F(PartsTest, LoopRendersTheSessionItselfAndKeepsItsOwnTestBreakOnTheDriver)
{
  image(128, 128, 2, 2);
  BreakRecord record;
  RE_test_break_callback_set(re, &record, record_break);
  RE_render_parts(re);
  EXPECT_EQ(render_active, re);
  EXPECT_EQ(re->test_break, record_break) << "the session's callback is given back";
  EXPECT_EQ(re->test_break_handle, &record);
  EXPECT_EQ(re->stats.parts_done, 4);
  EXPECT_GT(record.calls, 0);
  EXPECT_EQ(record.off_driver, 0) << "part threads never call the session's callback";
  RE_render_free_all();
  EXPECT_NE(render_active, re) << "a freed session is not left active";
  re = RE_render_acquire_named("parts test");
}

}  // namespace
