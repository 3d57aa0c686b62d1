/* The dopesheet in the real program: the start-up document with its 3D view turned into a
 * dopesheet and the cube's location keyed at frames 1 and 10, made here. A select click on a
 * curve row's key at 10, Ctrl+C, frame 20 and Ctrl+V, X with its confirmation and Ctrl+Z; each
 * state saved with Ctrl+S and read back. */

#include "ED_dopesheet.h"
#include "ED_keyframing.h"
#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

/* Frames of the cube's location curves by index, and which keys are selected. */
struct SavedKeys {
  bool found = false;
  std::map<int, std::vector<float>> frames;
  std::map<int, std::vector<int>> selected;
};

bool read_keys(const fs::path &path, SavedKeys *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  *out = SavedKeys();
  for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (std::strcmp(ob->id.name + 2, "Cube") != 0 || !ob->adt || !ob->adt->action) {
      continue;
    }
    out->found = true;
    for (auto *fcu = static_cast<FCurve *>(ob->adt->action->curves.first); fcu; fcu = fcu->next) {
      for (int i = 0; i < fcu->totvert; i++) {
        out->frames[fcu->array_index].push_back(fcu->bezt[i].vec[1][0]);
        out->selected[fcu->array_index].push_back(fcu->bezt[i].f2 & 1);
      }
    }
  }
  QVO_free_document_data(qfd);
  return true;
}

/* A key's diamond: its centre in window pixels. */
struct Mark {
  int x, y;
};

class DopesheetWindow : public KernelProgramWindow
{
protected:
  void install_hooks() override { QKE_anim_hooks_install(); }

  /* Centres of the unselected key diamonds (their fill is 0xE8E8E8) in the window. */
  std::vector<Mark> unselected_marks()
  {
    std::vector<Mark> marks;
    WindowShot shot;
    if (!read(&shot)) {
      return marks;
    }
    const int w = shot.width, h = shot.height;
    std::vector<char> seen(size_t(w) * size_t(h), 0);
    auto at = [&](int x, int y) { return size_t(y) * size_t(w) + size_t(x); };
    auto fill = [&](int x, int y) { return shot.pixels[at(x, y)] == 0xe8e8e8; };
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        if (seen[at(x, y)] || !fill(x, y)) {
          continue;
        }
        /* the pixels of one diamond, flooded */
        std::vector<Mark> stack = {{x, y}};
        long count = 0, sx = 0, sy = 0;
        int x0 = x, x1 = x, y0 = y, y1 = y;
        seen[at(x, y)] = 1;
        while (!stack.empty()) {
          const Mark p = stack.back();
          stack.pop_back();
          count++, sx += p.x, sy += p.y;
          x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
          const Mark next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
          for (const Mark &n : next) {
            if (n.x >= 0 && n.y >= 0 && n.x < w && n.y < h && !seen[at(n.x, n.y)] &&
                fill(n.x, n.y)) {
              seen[at(n.x, n.y)] = 1;
              stack.push_back(n);
            }
          }
        }
        /* diamonds are a few pixels across; text and lines are not this shape */
        if (count >= 8 && x1 - x0 <= 14 && y1 - y0 <= 14 && x1 - x0 >= 3 && y1 - y0 >= 3) {
          marks.push_back({int(sx / count), int(sy / count)});
        }
      }
    }
    return marks;
  }

  /* The start-up document with the 3D view's area showing a dopesheet, and the cube, selected
   * and active, keyed on its three location curves at frames 1 and 10, no key selected. */
  fs::path document_with_keys()
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    Scene *scene = qfd->curscene;
    scene->r.cfra = 1;
    Object *cube = nullptr;
    for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      if (std::strcmp(ob->id.name + 2, "Cube") == 0) {
        cube = ob;
      }
    }
    EXPECT_NE(cube, nullptr) << "the start-up document's cube";
    bScreen *screen = qfd->curscreen;
    ScrArea *view = view3d_area(screen);
    EXPECT_NE(view, nullptr);
    if (!cube || !view) {
      QKE_globals.main = saved_main;
      QVO_free_document_data(qfd);
      return {};
    }
    bAction *act = ANIM_id_action_ensure(&cube->id, true);
    for (int index = 0; index < 3; index++) {
      FCurve *fcu = ANIM_action_fcurve_ensure(act, nullptr, "location", index, true);
      for (float frame : {1.0f, 10.0f}) {
        ANIM_fcurve_key_insert(fcu, frame, float(index), KEYINS_FAST);
      }
      for (int i = 0; i < fcu->totvert; i++) {
        fcu->bezt[i].f1 = fcu->bezt[i].f2 = fcu->bezt[i].f3 = 0;
      }
      fcu->flag &= ~0x6;
    }

    bContext *C = CTX_create();
    CTX_set_area(C, view);
    SpaceLink *sl = dopesheet_space_new(C);
    CTX_free(C);
    show_space(view, sl, SPACE_ACTION);
    for (auto *region = static_cast<ARegion *>(view->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == 0) {
        /* frames 1 and 10 far apart */
        region->v2d.cur = region->v2d.tot = {-5.0f, 30.0f, -200.0f, 0.0f};
      }
    }
    const fs::path document = folder / "keys.quorv";
    EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return document;
  }
};

TEST_F(DopesheetWindow, ClickCopyPasteDeleteAndUndo)
{
  const fs::path document = document_with_keys();
  ASSERT_FALSE(document.empty());
  SavedKeys state;
  ASSERT_TRUE(read_keys(document, &state));
  ASSERT_TRUE(state.found);
  ASSERT_EQ(state.frames[0], (std::vector<float>{1, 10}));

  open(document.string());
  if (HasFatalFailure()) {
    return;
  }
  /* Rows from the top: the cube, its action, then location X, Y and Z; the diamonds at 10
   * (those at 1 lie under the current frame's line). */
  std::vector<Mark> marks;
  QV_wait_until(
      [&] {
        QV_xtest_sync(display);
        marks = unselected_marks();
        return marks.size() >= 5;
      },
      std::chrono::seconds(30), std::chrono::milliseconds(100));
  ASSERT_GE(marks.size(), 5u) << "the key rows never showed\n" << output();
  std::vector<int> rows;
  for (const Mark &m : marks) {
    if (std::none_of(rows.begin(), rows.end(), [&](int y) { return std::abs(y - m.y) <= 3; })) {
      rows.push_back(m.y);
    }
  }
  std::sort(rows.begin(), rows.end());
  ASSERT_GE(rows.size(), 5u);
  const int row_x = rows[2];
  Mark at10 = {-1, -1};
  for (const Mark &m : marks) {
    if (std::abs(m.y - row_x) <= 3 && m.x > at10.x) {
      at10 = m;
    }
  }

  click_at(at10.x, at10.y, 3); /* the select button */
  const fs::path clicked = save_copy(document, "clicked.quorv");
  press(XK_c, {XK_Control_L});
  press(XK_Up);
  press(XK_Up);
  press(XK_Left);
  press(XK_v, {XK_Control_L});
  const fs::path pasted = save_copy(document, "pasted.quorv");
  press(XK_x);
  press(XK_Return);
  const fs::path deleted = save_copy(document, "deleted.quorv");
  press(XK_z, {XK_Control_L});
  const fs::path undone = save_copy(document, "undone.quorv");
  close_window();
  expect_clean_end(wait_exit());

  ASSERT_FALSE(clicked.empty()) << "nothing saved after the click\n" << output();
  ASSERT_TRUE(read_keys(clicked, &state));
  EXPECT_EQ(state.selected[0], (std::vector<int>{0, 1})) << "the key at 10 of location X\n"
                                                         << output();
  EXPECT_EQ(state.selected[1], (std::vector<int>{0, 0})) << "alone";
  EXPECT_EQ(state.selected[2], (std::vector<int>{0, 0}));

  ASSERT_FALSE(pasted.empty()) << "nothing saved after Ctrl+V";
  ASSERT_TRUE(read_keys(pasted, &state));
  EXPECT_EQ(state.frames[0], (std::vector<float>{1, 10, 20})) << "pasted at frame 20";
  EXPECT_EQ(state.frames[1], (std::vector<float>{1, 10}));
  const std::vector<int> selected_after_paste = state.selected[0];
  const long selected_count =
      std::count(selected_after_paste.begin(), selected_after_paste.end(), 1);
  ASSERT_GT(selected_count, 0);

  ASSERT_FALSE(deleted.empty()) << "nothing saved after X";
  ASSERT_TRUE(read_keys(deleted, &state));
  EXPECT_EQ(long(state.frames[0].size()), 3 - selected_count) << "the selected keys went";
  EXPECT_EQ(std::count(state.selected[0].begin(), state.selected[0].end(), 1), 0);
  EXPECT_EQ(state.frames[1], (std::vector<float>{1, 10}));

  ASSERT_FALSE(undone.empty()) << "nothing saved after Ctrl+Z";
  ASSERT_TRUE(read_keys(undone, &state));
  EXPECT_EQ(state.frames[0], (std::vector<float>{1, 10, 20})) << "undo brings them back";
}

} // namespace
