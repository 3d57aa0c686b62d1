/* The outliner in the real program: the start-up document with its 3D view turned into an
 * outliner of the visible layers. A click right of the active cube's name selects its row, a
 * click on the camera's name makes the camera active (read back from the recovery document
 * written at the end). */

#include "ED_outliner.h"
#include "outliner_intern.h"

#include "MEM_guardedalloc.h"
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

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

struct Saved {
  std::string active;
  std::vector<std::string> objects;
  short cube_restrict = -1;
};

bool read_saved(const fs::path &path, Saved *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  *out = Saved();
  Scene *scene = qfd->curscene;
  if (scene && scene->basact && scene->basact->object) {
    out->active = scene->basact->object->id.name + 2;
  }
  for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    out->objects.emplace_back(ob->id.name + 2);
    if (std::strcmp(ob->id.name + 2, "Cube") == 0) {
      out->cube_restrict = ob->restrictflag;
    }
  }
  QVO_free_document_data(qfd);
  return true;
}

bool holds(const Saved &state, const char *name)
{
  return std::find(state.objects.begin(), state.objects.end(), name) != state.objects.end();
}

struct Spot {
  int x, y;
};

class OutlinerWindow : public KernelProgramWindow
{
protected:
  /* Centre of the active object's highlight behind its icon (the 3D view's active orange, half
   * blended over the row) in the left half of the window, where this test's outliner is. */
  bool find_active_highlight(Spot *spot)
  {
    WindowShot shot;
    if (!read(&shot)) {
      return false;
    }
    long n = 0, sx = 0, sy = 0;
    for (int y = 0; y < shot.height; y++) {
      for (int x = 0; x < shot.width / 2; x++) {
        const uint32_t c = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
        const int r = int(c >> 16) & 0xff, g = int(c >> 8) & 0xff, b = int(c) & 0xff;
        if (r > 140 && r - b > 60 && g > b && g < 180) {
          n++, sx += x, sy += y;
        }
      }
    }
    if (n < 20) {
      return false;
    }
    *spot = {int(sx / n), int(sy / n)};
    return true;
  }

  /* The outliner document in the program, once the active cube's row is highlighted at
   * *cube. */
  void open_outliner(Spot *cube)
  {
    const fs::path document = outliner_document();
    ASSERT_FALSE(document.empty());
    open(document.string());
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(QV_wait_until(
        [&] {
          QV_xtest_sync(display);
          return find_active_highlight(cube);
        },
        std::chrono::seconds(30), std::chrono::milliseconds(100)))
        << output();
  }

  /* The outliner document in the program with a field open on the camera's name: two clicks on
   * it, the row above the cube's, well within the double-click time; the second opens the
   * field. */
  void open_camera_name_field()
  {
    Spot cube = {-1, -1};
    open_outliner(&cube);
    if (HasFatalFailure()) {
      return;
    }
    WindowShot before, after;
    settle(&before);
    pointer_to(cube.x + 30, cube.y - 19);
    QV_xtest_sync(display);
    for (int i = 0; i < 2; i++) {
      button(1, true);
      button(1, false);
    }
    QV_xtest_sync(display);
    settle(&after);
  }

  /* A capital letter and the rest typed over the open name field's text, and confirmed. */
  void retype_name(KeySym capital, const char *rest)
  {
    WindowShot shot;
    for (int i = 0; i < 8; i++) {
      key(XK_BackSpace);
    }
    key(XK_Delete);
    key(capital, {XK_Shift_L});
    type(rest);
    key(XK_Return);
    settle(&shot);
  }

  /* The recovery document the program writes as its window closes. */
  void saved_at_quit(Saved *state)
  {
    close_window();
    expect_clean_end(wait_exit());
    const fs::path recovery = folder / "quorvix-0" / "quit.quorv";
    ASSERT_TRUE(fs::exists(recovery)) << output();
    ASSERT_TRUE(read_saved(recovery, state));
  }

  /* The start-up document with the 3D view's area showing an outliner of the visible layers. */
  fs::path outliner_document()
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    bScreen *screen = qfd->curscreen;
    ScrArea *view = view3d_area(screen);
    EXPECT_NE(view, nullptr);
    if (!view) {
      QKE_globals.main = saved_main;
      QVO_free_document_data(qfd);
      return {};
    }
    SpaceLink *sl = outliner_space_new(nullptr);
    reinterpret_cast<SpaceOops *>(sl)->outlinevis = OUTLINER_VISIBLE_LAYERS;
    show_space(view, sl, SPACE_OUTLINER);
    const fs::path document = folder / "outliner.quorv";
    EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return document;
  }
};

TEST_F(OutlinerWindow, RowSelectionAndActivationByClicks)
{
  const fs::path document = outliner_document();
  ASSERT_FALSE(document.empty());
  Saved state;
  ASSERT_TRUE(read_saved(document, &state));
  ASSERT_EQ(state.active, "Cube");

  open(document.string());
  if (HasFatalFailure()) {
    return;
  }
  /* Rows, sorted: Camera, Cube, Lamp; the cube is active and highlighted. */
  Spot cube = {-1, -1};
  const bool shown = QV_wait_until(
      [&] {
        QV_xtest_sync(display);
        return find_active_highlight(&cube);
      },
      std::chrono::seconds(30), std::chrono::milliseconds(100));
  if (!shown) {
    WindowShot shot;
    if (read(&shot)) {
      shot.save((fs::temp_directory_path() / "outliner_never_highlighted.ppm").string());
    }
  }
  ASSERT_TRUE(shown) << "the outliner never highlighted the active cube (window in "
                     << (fs::temp_directory_path() / "outliner_never_highlighted.ppm").string()
                     << ")\n"
                     << output();

  auto pixel = [&](const WindowShot &shot, int x, int y) {
    return shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
  };
  WindowShot before, after;
  ASSERT_TRUE(read(&before));
  click_at(cube.x + 200, cube.y, 1); /* right of the name */
  ASSERT_TRUE(wait_changed(before, &after)) << "the click beside the name changed nothing";
  settle(&after);
  /* The row's selection band; the row below keeps its look. */
  EXPECT_NE(pixel(after, cube.x + 200, cube.y), pixel(before, cube.x + 200, cube.y));
  EXPECT_EQ(pixel(after, cube.x + 200, cube.y + 19), pixel(before, cube.x + 200, cube.y + 19));
  /* Past the double-click time, as a person's second click on another row: a quick one is a
   * double click, which renames. */
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  click_at(cube.x + 30, cube.y - 19, 1); /* the camera's name, one row up */
  close_window();
  expect_clean_end(wait_exit());

  /* The recovery document written at the end holds the document after both clicks (without the
   * interface, so the row selection was checked on screen). */
  const fs::path recovery = folder / "quorvix-0" / "quit.quorv";
  ASSERT_TRUE(fs::exists(recovery)) << output();
  ASSERT_TRUE(read_saved(recovery, &state));
  EXPECT_EQ(state.active, "Camera") << "the click on the camera's name activates it";
}

TEST_F(OutlinerWindow, VisibilityKeyAndRenameByCtrlClick)
{
  Spot cube = {-1, -1};
  open_outliner(&cube);
  if (HasFatalFailure()) {
    return;
  }
  WindowShot before, after;
  ASSERT_TRUE(read(&before));
  click_at(cube.x + 200, cube.y, 1); /* selects the cube's row */
  ASSERT_TRUE(wait_changed(before, &after)) << "the click beside the name changed nothing";
  settle(&after);
  before = after;
  key(XK_v); /* the selected rows' objects lose their visibility */
  ASSERT_TRUE(wait_changed(before, &after)) << "V changed nothing";
  settle(&after);

  /* Ctrl-click on the camera's name opens a field on it; the new name replaces the old. */
  before = after;
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), True, 0);
  click_at(cube.x + 30, cube.y - 19, 1);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), False, 0);
  XSync(display, False);
  ASSERT_TRUE(wait_changed(before, &after)) << "Ctrl-click opened no field";
  settle(&after);
  retype_name(XK_c, "ube");
  Saved state;
  saved_at_quit(&state);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_EQ(state.cube_restrict & 0x1, 0x1) << "V restricts the selected cube's view";
  /* The camera took the cube's name; the first of the two in the list, the camera, is then
   * numbered. */
  EXPECT_TRUE(holds(state, "Cube.001")) << output();
  EXPECT_TRUE(holds(state, "Cube"));
  EXPECT_FALSE(holds(state, "Camera"));
}

TEST_F(OutlinerWindow, DoubleClickOnANameRenamesIt)
{
  open_camera_name_field();
  if (HasFatalFailure()) {
    return;
  }
  retype_name(XK_v, "iew");
  Saved state;
  saved_at_quit(&state);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_TRUE(holds(state, "View")) << "the double click opened no field on the name";
  EXPECT_FALSE(holds(state, "Camera"));
  EXPECT_EQ(state.active, "View") << "the first click of the two activates the row";
}

/* A name typed with characters beyond ASCII, keys of a national layout: each goes in whole as
 * UTF-8, and the cursor and backspace step over whole characters ("\u20ac" is three bytes). */
TEST_F(OutlinerWindow, RenameTakesCharactersBeyondAsciiWhole)
{
  open_camera_name_field();
  if (HasFatalFailure()) {
    return;
  }
  for (int i = 0; i < 8; i++) {
    press(XK_BackSpace);
  }
  press(XK_Delete);
  for (KeySym sym : {KeySym(XK_v), KeySym(XK_eacute), KeySym(XK_EuroSign), KeySym(XK_ssharp)}) {
    press(sym);
  }
  press(XK_Left);
  press(XK_BackSpace); /* the euro sign */
  press(XK_Return);
  WindowShot after;
  settle(&after);
  Saved state;
  saved_at_quit(&state);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_TRUE(holds(state, "v\xc3\xa9\xc3\x9f")) << ::testing::PrintToString(state.objects);
  EXPECT_FALSE(holds(state, "Camera"));
}

} // namespace
