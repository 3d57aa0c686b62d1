/* The graph editor in the real program: the start-up document with its 3D view turned into a
 * graph editor and the cube's location X keyed at frames 1 and 10, made here. With the pointer
 * over the curves: A selects every key, N shows the side panels, X with its confirmation
 * deletes the keys (and the emptied curve), Ctrl+Z brings them back; each state saved with
 * Ctrl+S and read back. */

#include "ED_graph.h"
#include "graph_intern.h"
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

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

// Declared ahead of the unnamed namespace, because inside it the names would get internal linkage
// and would not bind to the data defined elsewhere.
extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

/* The cube's location X keys and their selection, and whether the graph editor's side
 * panels show. */
struct Saved {
  // True once a cube with an action was seen, even if the action holds no curve for X.
  bool found = false;
  // Parallel to selected: entry i of both describes the same key, in curve order.
  std::vector<float> frames;
  std::vector<int> selected;
  // 1 when hidden, 0 when shown, and -1 when no graph editor with a side panel region was found,
  // so a missing editor cannot pass for either state.
  int buttons_hidden = -1;
};

// Loads the document, copies the few values the test compares and frees it again. It returns false
// when the file cannot be read and then leaves out as it was. A document without the cube still
// returns true, with found false.
bool read_saved(const fs::path &path, Saved *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  *out = Saved();
  for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    // The first two characters of an ID name come before the readable part, so the comparison
    // starts after them.
    if (std::strcmp(ob->id.name + 2, "Cube") != 0 || !ob->adt || !ob->adt->action) {
      continue;
    }
    out->found = true;
    for (auto *fcu = static_cast<FCurve *>(ob->adt->action->curves.first); fcu; fcu = fcu->next) {
      // The index test sits in the loop condition, so curves for the Y and Z components run zero
      // times.
      for (int i = 0; fcu->array_index == 0 && i < fcu->totvert; i++) {
        // The middle of the three points is the key itself, with handles on either side, and its
        // first coordinate is the frame.
        out->frames.push_back(fcu->bezt[i].vec[1][0]);
        out->selected.push_back(fcu->bezt[i].f2 & 1);
      }
    }
  }
  // A document without a current screen gives a null start and leaves buttons_hidden at -1.
  for (auto *area = static_cast<ScrArea *>(qfd->curscreen ? qfd->curscreen->areabase.first
                                                          : nullptr);
       area; area = area->next) {
    // The area type does not change inside the loop, so any area that is not a graph editor is
    // left before its first region. With several graph editors the last one found decides.
    for (auto *region = static_cast<ARegion *>(area->regionbase.first);
         area->spacetype == SPACE_IPO && region; region = region->next) {
      if (region->regiontype == RGN_TYPE_UI) {
        out->buttons_hidden = region->flag & 0x1;
      }
    }
  }
  // Everything needed was copied into out by now, so no pointer into the document outlives it.
  QVO_free_document_data(qfd);
  return true;
}

class GraphWindow : public KernelProgramWindow
{
protected:
  void install_hooks() override { QKE_anim_hooks_install(); }

  /* The centre of the largest patch of the main region's backdrop (0x6b6b6b) in the window;
   * -1, -1 before the graph editor has drawn. */
  std::pair<int, int> curve_view_point()
  {
    WindowShot shot;
    if (!read(&shot)) {
      return {-1, -1};
    }
    const int w = shot.width, h = shot.height;
    // One byte per pixel, set when a pixel is pushed and not when it is popped, so no pixel enters
    // the stack twice or is counted twice.
    std::vector<char> seen(size_t(w) * size_t(h), 0);
    auto at = [&](int x, int y) { return size_t(y) * size_t(w) + size_t(x); };
    long best = 0;
    std::pair<int, int> centre = {-1, -1};
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        if (seen[at(x, y)] || shot.pixels[at(x, y)] != 0x6b6b6b) {
          continue;
        }
        // Flood fill over the four direct neighbours. The stack is explicit because a patch can
        // hold hundreds of thousands of pixels, too deep for recursion.
        std::vector<std::pair<int, int>> stack = {{x, y}};
        seen[at(x, y)] = 1;
        long count = 0, sx = 0, sy = 0;
        while (!stack.empty()) {
          auto [px, py] = stack.back();
          stack.pop_back();
          // The sums give the mean position: three pixels at x 4, 5 and 6 give sx 15 and a centre
          // of 5.
          count++, sx += px, sy += py;
          const std::pair<int, int> next[4] = {{px + 1, py}, {px - 1, py}, {px, py + 1},
                                               {px, py - 1}};
          for (auto [nx, ny] : next) {
            if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[at(nx, ny)] &&
                shot.pixels[at(nx, ny)] == 0x6b6b6b) {
              seen[at(nx, ny)] = 1;
              stack.push_back({nx, ny});
            }
          }
        }
        // Strictly greater, so of two equally large patches the one met first in row order is
        // kept.
        if (count > best) {
          best = count;
          centre = {int(sx / count), int(sy / count)};
        }
      }
    }
    // A patch of 400 pixels or fewer is treated as not drawn yet, so small spots that share the
    // backdrop's colour do not end the wait early.
    return best > 400 ? centre : std::pair<int, int>{-1, -1};
  }

  /* The start-up document with the 3D view's area showing a graph editor over frames -5..30,
   * and the cube keyed on location X at 1 and 10, no key selected. */
  fs::path document_with_keys()
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns a path. The explicit test below does the leaving.
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    // The loaded document stands in as the global main while it is edited. Each way out below puts
    // the old one back before freeing the document, so the global does not point at freed memory.
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    qfd->curscene->r.cfra = 1;
    Object *cube = nullptr;
    for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      if (std::strcmp(ob->id.name + 2, "Cube") == 0) {
        cube = ob;
      }
    }
    ScrArea *view = view3d_area(qfd->curscreen);
    EXPECT_NE(cube, nullptr);
    EXPECT_NE(view, nullptr);
    if (!cube || !view) {
      QKE_globals.main = saved_main;
      QVO_free_document_data(qfd);
      return {};
    }
    bAction *act = ANIM_id_action_ensure(&cube->id, true);
    FCurve *fcu = ANIM_action_fcurve_ensure(act, nullptr, "location", 0, true);
    ANIM_fcurve_key_insert(fcu, 1.0f, 0.0f, KEYINS_FAST);
    ANIM_fcurve_key_insert(fcu, 10.0f, 5.0f, KEYINS_FAST);
    // No key starts out selected, so finding both selected after A shows that the key press did
    // it.
    for (int i = 0; i < fcu->totvert; i++) {
      fcu->bezt[i].f1 = fcu->bezt[i].f2 = fcu->bezt[i].f3 = 0;
    }
    // Assigned and not added, which drops any selected or active flag that making the curve may
    // have left.
    fcu->flag = FCURVE_VISIBLE;

    // A short-lived context that exists to hand the area and the scene to graph_space_new.
    bContext *C = CTX_create();
    CTX_set_area(C, view);
    CTX_set_scene(C, qfd->curscene);
    SpaceLink *sl = graph_space_new(C);
    CTX_free(C);
    show_space(view, sl, SPACE_IPO);
    for (auto *region = static_cast<ARegion *>(view->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_WINDOW) {
        // Frames -5 to 30 across and values -5 to 10 upwards, so the keys at (1, 0) and (10, 5)
        // both lie inside the view.
        region->v2d.cur = region->v2d.tot = {-5.0f, 30.0f, -5.0f, 10.0f};
      }
    }
    const fs::path document = folder / "curves.quorv";
    EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return document;
  }
};

TEST_F(GraphWindow, SelectAllPanelsDeleteAndUndo)
{
  const fs::path document = document_with_keys();
  ASSERT_FALSE(document.empty());
  Saved state;
  ASSERT_TRUE(read_saved(document, &state));
  // Checks the starting state before the program runs, so a faulty document is not mistaken for a
  // failing key press.
  ASSERT_EQ(state.frames, (std::vector<float>{1, 10}));
  ASSERT_EQ(state.buttons_hidden, 1);

  open(document.string());
  // A fatal assertion inside open() ends that function and not this one, so the test has to look
  // and leave by itself.
  if (HasFatalFailure()) {
    return;
  }
  std::pair<int, int> point = {-1, -1};
  // The window exists before the editor has painted, so the shot is repeated every 100 ms for up
  // to 30 seconds until a large enough patch of backdrop shows.
  QV_wait_until(
      [&] {
        QV_xtest_sync(display);
        point = curve_view_point();
        return point.first >= 0;
      },
      std::chrono::seconds(30), std::chrono::milliseconds(100));
  ASSERT_GE(point.first, 0) << "the graph editor never drew\n" << output();
  // Key presses go to the region under the pointer, so it has to rest over the curves before the
  // first one.
  pointer_to(point.first, point.second);
  QV_xtest_sync(display);

  QV_xtest_key(display, XK_a, {});
  // Each step is saved under its own name, so all four states can be compared after the program
  // has ended.
  const fs::path selected = save_copy(document, "selected.quorv");
  QV_xtest_key(display, XK_n, {});
  const fs::path panels = save_copy(document, "panels.quorv");
  QV_xtest_key(display, XK_x, {});
  // X asks for confirmation first, and Return accepts it.
  QV_xtest_key(display, XK_Return, {});
  const fs::path deleted = save_copy(document, "deleted.quorv");
  QV_xtest_key(display, XK_z, {XK_Control_L});
  const fs::path undone = save_copy(document, "undone.quorv");
  // The program is closed and waited for before the saved files are examined, so a failed check
  // below does not leave it running.
  close_window();
  expect_clean_end(wait_exit());

  ASSERT_FALSE(selected.empty()) << "nothing saved after A\n" << output();
  ASSERT_TRUE(read_saved(selected, &state));
  EXPECT_EQ(state.selected, (std::vector<int>{1, 1})) << "A selects every key\n" << output();

  ASSERT_FALSE(panels.empty());
  ASSERT_TRUE(read_saved(panels, &state));
  EXPECT_EQ(state.buttons_hidden, 0) << "N shows the side panels";

  ASSERT_FALSE(deleted.empty());
  ASSERT_TRUE(read_saved(deleted, &state));
  EXPECT_TRUE(state.frames.empty()) << "the keys and their emptied curve went";

  ASSERT_FALSE(undone.empty());
  ASSERT_TRUE(read_saved(undone, &state));
  EXPECT_EQ(state.frames, (std::vector<float>{1, 10})) << "undo brings them back";
}

} // namespace
