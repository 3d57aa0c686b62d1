/* The sequencer in the real program: the start-up document with its 3D view turned into a
 * sequencer over two red colour strips made here. The strips must show; right-clicks select,
 * the operator search adds a cross over the selection, K cuts the selected strip at the current
 * frame, each state saved with Ctrl+S and read back; the program must end clean. */

#include "ED_sequencer.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "SEQ_effects.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"

#include "scene_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

namespace
{

namespace fs = std::filesystem;

/* A strip as read back: type, channel, shown range, selected. */
using StripRow = std::tuple<int, int, int, int, bool>;

std::vector<StripRow> read_strips(const fs::path &path)
{
  std::vector<StripRow> out;
  QuorvFileData *qfd = path.empty() ? nullptr : QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return out;
  }
  if (Editing *ed = qfd->curscene ? qfd->curscene->ed : nullptr) {
    for (auto *s = static_cast<Sequence *>(ed->seqbase.first); s; s = s->next) {
      out.emplace_back(s->type, s->machine, s->startdisp, s->enddisp, (s->flag & SEQ_SELECT) != 0);
    }
  }
  QVO_free_document_data(qfd);
  std::sort(out.begin(), out.end(), [](const StripRow &a, const StripRow &b) {
    return std::tie(std::get<1>(a), std::get<2>(a)) < std::tie(std::get<1>(b), std::get<2>(b));
  });
  return out;
}

class SequencerWindow : public KernelProgramWindow
{
protected:
  void install_hooks() override { SEQ_hooks_install(); }

  /* Red colour strips over 10..60 on channel 1 and 40..90 on channel 3, the current frame 70,
   * the timeline over frames 0..100 and channels 0..8. */
  fs::path document()
  {
    const fs::path path = startup_document_showing(seqed_space_create, SPACE_SEQ, "seq.quorv");
    QuorvFileData *qfd = path.empty() ? nullptr : QVO_read_document_file(path.c_str(), nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    Scene *scene = qfd->curscene;
    scene->r.cfra = 70;
    Editing *ed = seq_editing_ensure(scene, 1);
    for (auto [name, start, end, channel] :
         {std::tuple{"A", 10, 60, 1}, std::tuple{"B", 40, 90, 3}}) {
      Sequence *seq = seq_sequence_new(&ed->seqbase, start, channel);
      std::strcpy(seq->name + 2, name);
      seq->type = SEQ_TYPE_COLOR;
      seq->flag = 0;
      seq_effect_get(seq).init(seq);
      auto *vars = static_cast<SolidColorVars *>(seq->effectdata);
      vars->col[0] = 1.0f;
      vars->col[1] = vars->col[2] = 0.0f;
      seq->len = 1;
      seq_set_final_end(seq, end);
      seq_update_bounds(scene, seq);
      seq_unique_name(&ed->seqbase, seq);
    }
    for (auto *area = static_cast<ScrArea *>(qfd->curscreen->areabase.first); area;
         area = area->next) {
      for (auto *region = static_cast<ARegion *>(area->regionbase.first);
           area->spacetype == SPACE_SEQ && region; region = region->next) {
        if (region->regiontype == RGN_TYPE_WINDOW) {
          region->v2d.cur = region->v2d.tot = {0.0f, 100.0f, 0.0f, 8.0f};
        }
      }
    }
    EXPECT_EQ(QVO_write_file(qfd->main, path.c_str(), 0, nullptr), 1);
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return path;
  }

  /* The red strips' pixel rows: the topmost and bottommost rows holding red, and a red pixel
   * in the middle of each. */
  struct Red {
    long count = 0;
    int top_x = -1, top_y = -1, low_x = -1, low_y = -1;
  };
  Red red_pixels()
  {
    Red red;
    WindowShot shot;
    if (!read(&shot)) {
      return red;
    }
    std::vector<std::pair<int, int>> hits;
    for (int y = 0; y < shot.height; y++) {
      /* The timeline's part of the window: left of the outliner and properties. */
      for (int x = 0; x < shot.width * 2 / 3; x++) {
        const uint32_t p = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
        const int r = int(p >> 16) & 0xff, g = int(p >> 8) & 0xff, b = int(p) & 0xff;
        if (r > 180 && g < 40 && b < 40) {
          hits.emplace_back(x, y);
        }
      }
    }
    /* Strips are wide: rows with only a few red pixels are icons (the timeline's record
     * button), not strips. */
    std::map<int, int> per_row;
    for (auto [x, y] : hits) {
      per_row[y]++;
    }
    std::erase_if(hits, [&](const std::pair<int, int> &hit) { return per_row[hit.second] < 40; });
    red.count = long(hits.size());
    if (hits.empty()) {
      return red;
    }
    const int top = hits.front().second, low = hits.back().second;
    for (int row : {top + 3, low - 3}) {
      std::vector<int> xs;
      for (auto [x, y] : hits) {
        if (y == row) {
          xs.push_back(x);
        }
      }
      if (xs.empty()) {
        continue;
      }
      const int mid = xs[xs.size() / 2];
      if (row == top + 3) {
        red.top_x = mid;
        red.top_y = row;
      } else {
        red.low_x = mid;
        red.low_y = row;
      }
    }
    return red;
  }

  /* The strips once both channels' rows have shown (or what showed by the time limit). */
  Red wait_for_strips()
  {
    Red red;
    QV_wait_until(
        [&] {
          QV_xtest_sync(display);
          red = red_pixels();
          return red.count > 400 && red.top_y >= 0 && red.low_y >= 0 &&
                 red.low_y > red.top_y + 20;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(100));
    return red;
  }

  /* Right-clicks the lower strip, Shift+right-clicks the upper one. */
  void select_both(const Red &red)
  {
    click_at(red.low_x, red.low_y, 3);
    pointer_to(red.top_x, red.top_y);
    QV_xtest_sync(display);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), True, 0);
    button(3, true);
    button(3, false);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), False, 0);
  }
};

TEST_F(SequencerWindow, SelectAddAndCutStripsByMouseAndKeys)
{
  const fs::path doc = document();
  ASSERT_FALSE(doc.empty());
  ASSERT_EQ(read_strips(doc), (std::vector<StripRow>{{SEQ_TYPE_COLOR, 1, 10, 60, false},
                                                     {SEQ_TYPE_COLOR, 3, 40, 90, false}}));
  open(doc.string());
  if (HasFatalFailure()) {
    return;
  }
  const Red red = wait_for_strips();
  ASSERT_GT(red.count, 400) << "the strips never showed\n" << output();
  ASSERT_GT(red.low_y, red.top_y + 20) << "two channels of strips\n" << output();

  select_both(red);
  QV_xtest_sync(display);
  const fs::path selected = save_copy(doc, "selected.quorv");
  EXPECT_EQ(read_strips(selected), (std::vector<StripRow>{{SEQ_TYPE_COLOR, 1, 10, 60, true},
                                                          {SEQ_TYPE_COLOR, 3, 40, 90, true}}))
      << output();

  /* The operator search adds a cross over the two selected strips. */
  press(XK_space);
  type_text("Add Effect Strip");
  press(XK_Return);
  const fs::path added = save_copy(doc, "added.quorv");
  const std::vector<StripRow> with_cross = read_strips(added);
  ASSERT_EQ(with_cross.size(), 3u) << output();
  bool cross = false;
  for (const StripRow &row : with_cross) {
    if (std::get<0>(row) == SEQ_TYPE_CROSS) {
      cross = true;
      EXPECT_EQ(std::get<2>(row), 40) << "the inputs' common frames";
      EXPECT_EQ(std::get<3>(row), 60);
      EXPECT_TRUE(std::get<4>(row)) << "the new strip replaces the selection";
    } else {
      EXPECT_FALSE(std::get<4>(row));
    }
  }
  EXPECT_TRUE(cross) << output();

  /* Select the upper strip alone and cut it at the current frame. */
  click_at(red.top_x, red.top_y, 3);
  press(XK_k);
  const fs::path cut = save_copy(doc, "cut.quorv");
  close_window();
  expect_clean_end(wait_exit());
  std::vector<StripRow> pieces;
  for (const StripRow &row : read_strips(cut)) {
    if (std::get<0>(row) == SEQ_TYPE_COLOR && std::get<1>(row) == 3) {
      pieces.push_back(row);
    }
  }
  ASSERT_EQ(pieces.size(), 2u) << output();
  EXPECT_EQ(std::get<2>(pieces[0]), 40);
  EXPECT_EQ(std::get<3>(pieces[0]), 70) << "cut at the current frame";
  EXPECT_EQ(std::get<2>(pieces[1]), 70);
  EXPECT_EQ(std::get<3>(pieces[1]), 90);
}

/* The row under channel 1 is drawn: an effect added with the pointer there is placed from
 * channel 1 on, not on channel 0, where no strip is ever shown or rendered. */
TEST_F(SequencerWindow, AStripAddedBelowTheFirstChannelIsPlacedFromTheFirst)
{
  const fs::path doc = document();
  ASSERT_FALSE(doc.empty());
  open(doc.string());
  if (HasFatalFailure()) {
    return;
  }
  const Red red = wait_for_strips();
  ASSERT_GT(red.low_y, red.top_y + 20) << "the strips never showed\n" << output();
  select_both(red);
  /* Half a channel below channel 1's bottom row: the rows from channel 3's top to channel 1's
   * bottom span three channels. */
  const int channel_height = (red.low_y - red.top_y + 6) / 3;
  pointer_to(red.top_x, red.low_y + 3 + channel_height / 2);
  QV_xtest_sync(display);
  press(XK_space);
  type_text("Add Effect Strip");
  press(XK_Return);
  const fs::path added = save_copy(doc, "added.quorv");
  close_window();
  expect_clean_end(wait_exit());
  const std::vector<StripRow> strips = read_strips(added);
  ASSERT_EQ(strips.size(), 3u) << output();
  for (const StripRow &row : strips) {
    if (std::get<0>(row) == SEQ_TYPE_CROSS) {
      /* Channel 1 holds A over the cross's frames: the cross moves on to channel 2. */
      EXPECT_EQ(std::get<1>(row), 2) << "the cross's channel";
    }
  }
}

} // namespace
