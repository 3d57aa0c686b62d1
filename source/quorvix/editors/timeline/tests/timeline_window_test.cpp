/* The timeline of the start-up screen in the real program: a click sets the frame under the
 * pointer, S and E take the range's start and end from it, M adds a marker there and Home fits
 * the view to the range; each state saved with Ctrl+S and read back, and the window's pixels
 * show the outside of the range dimmed. */

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

/* What a saved document holds of the scene and the timeline's main region. */
struct SavedTimeline {
  int cfra = 0, sfra = 0, efra = 0;
  std::string marker; /* the first marker's name and frame, "name@frame" */
  rctf cur = {};
  rcti winrct = {}, mask = {};
  bool found = false;
};

bool read_timeline(const fs::path &path, SavedTimeline *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  *out = SavedTimeline();
  if (Scene *scene = qfd->curscene) {
    out->cfra = scene->r.cfra;
    out->sfra = scene->r.sfra;
    out->efra = scene->r.efra;
    if (auto *marker = static_cast<TimeMarker *>(scene->markers.first)) {
      out->marker = std::string(marker->name) + "@" + std::to_string(marker->frame);
    }
  }
  for (auto *area = static_cast<ScrArea *>(qfd->curscreen ? qfd->curscreen->areabase.first
                                                            : nullptr);
       area; area = area->next) {
    if (area->spacetype != SPACE_TIME) {
      continue;
    }
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_WINDOW) {
        out->found = true;
        out->cur = region->v2d.cur;
        out->mask = region->v2d.mask;
        out->winrct = region->winrct;
      }
    }
  }
  QVO_free_document_data(qfd);
  return true;
}

class TimelineWindow : public KernelProgramWindow
{
protected:
  /* The frame under window pixel x of the timeline's view as the saved region maps it. */
  static int frame_at(const SavedTimeline &t, int x)
  {
    const float fx = float(x - t.winrct.xmin - t.mask.xmin) /
                     float(t.mask.xmax - t.mask.xmin);
    return int(std::floor(t.cur.xmin + fx * (t.cur.xmax - t.cur.xmin) + 0.5f));
  }
  /* Window x of frame (the pixel where it starts). */
  static int x_of(const SavedTimeline &t, float frame)
  {
    return t.winrct.xmin + t.mask.xmin +
           int(std::lround((frame - t.cur.xmin) / (t.cur.xmax - t.cur.xmin) *
                           float(t.mask.xmax - t.mask.xmin)));
  }
  void click_at(int x, int y)
  {
    pointer_to(x, y);
    QV_xtest_sync(display);
    button(1, true);
    button(1, false);
    QV_xtest_sync(display);
  }
};

TEST_F(TimelineWindow, ClickSetsTheFrameAndKeysSetTheRangeAndFitTheView)
{
  const fs::path document = folder / "start.quorv";
  {
    std::ofstream out(document, std::ios::binary);
    out.write(reinterpret_cast<const char *>(wm_startup_document_data), wm_startup_document_size);
  }
  open(document.string());
  if (HasFatalFailure()) {
    return;
  }
  WindowShot shot;
  ASSERT_TRUE(wait_for([&](const WindowShot &s) { return count_of(s, 0x393939) > 100000; },
                       &shot))
      << "the start-up screen never showed\n" << output();
  settle(&shot);

  /* Where the timeline's view lies in the window: from a save. */
  SavedTimeline before;
  const fs::path first = save_copy(document, "first.quorv");
  ASSERT_FALSE(first.empty()) << output();
  ASSERT_TRUE(read_timeline(first, &before));
  ASSERT_TRUE(before.found) << "the start-up screen has a timeline";
  ASSERT_GT(before.mask.xmax - before.mask.xmin, 100) << "its view has a width";
  EXPECT_EQ(before.sfra, 1);
  EXPECT_EQ(before.efra, 250);
  EXPECT_FLOAT_EQ(before.cur.xmin, -3.0f);
  EXPECT_FLOAT_EQ(before.cur.xmax, 254.0f);

  /* The view's vertical middle, above the scroll bar, in pixels from the window's top. */
  const int view_y = shot.height - 1 - (before.winrct.ymin + (before.mask.ymin + before.mask.ymax) / 2);
  const int x_start = before.winrct.xmin + (before.winrct.xmax - before.winrct.xmin) / 4;
  const int x_end = before.winrct.xmin + (before.winrct.xmax - before.winrct.xmin) * 3 / 5;
  const int start = frame_at(before, x_start), end = frame_at(before, x_end);

  click_at(x_start, view_y);
  QV_xtest_key(display, XK_s);
  const fs::path started = save_copy(document, "started.quorv");
  click_at(x_end, view_y);
  QV_xtest_key(display, XK_e);
  QV_xtest_key(display, XK_m);
  const fs::path ended = save_copy(document, "ended.quorv");
  QV_xtest_key(display, XK_Home);
  const fs::path fitted = save_copy(document, "fitted.quorv");

  /* The dimmed outside against the inside, on the view's middle row, away from the lines. */
  SavedTimeline t;
  ASSERT_FALSE(fitted.empty()) << output();
  ASSERT_TRUE(read_timeline(fitted, &t));
  settle(&shot);
  shot.save((folder / "timeline.ppm").string());
  auto luma = [&](int x) {
    const uint32_t p = shot.pixels[size_t(view_y) * size_t(shot.width) + size_t(x)];
    return int((p >> 16) & 0xff) + int((p >> 8) & 0xff) + int(p & 0xff);
  };
  const int inside_x = x_of(t, float(start + end) / 2.0f + 0.3f);
  const int left_x = t.winrct.xmin + t.mask.xmin + 2, right_x = t.winrct.xmin + t.mask.xmax - 3;
  const int inside = luma(inside_x), left = luma(left_x), right = luma(right_x);

  close_window();
  expect_clean_end(wait_exit());

  ASSERT_FALSE(started.empty());
  SavedTimeline s;
  ASSERT_TRUE(read_timeline(started, &s));
  EXPECT_EQ(s.cfra, start) << "the click's frame";
  EXPECT_EQ(s.sfra, start) << "S";
  EXPECT_EQ(s.efra, 250);

  ASSERT_FALSE(ended.empty());
  ASSERT_TRUE(read_timeline(ended, &s));
  EXPECT_EQ(s.cfra, end);
  EXPECT_EQ(std::make_pair(s.sfra, s.efra), std::make_pair(start, end)) << "E";
  char name[16];
  std::snprintf(name, sizeof(name), "F_%02d", end);
  EXPECT_EQ(s.marker, std::string(name) + "@" + std::to_string(end)) << "M";

  const float margin = 0.01f * float(end - start);
  EXPECT_NEAR(t.cur.xmin, float(start) - margin, 1e-3f) << "Home";
  EXPECT_NEAR(t.cur.xmax, float(end) + margin, 1e-3f);

  EXPECT_LT(left, inside) << "the view's left of the start is dimmed; see "
                          << (folder / "timeline.ppm");
  EXPECT_LT(right, inside) << "right of the end too";
  EXPECT_EQ(left, right) << "by the same shade";
}

} // namespace
