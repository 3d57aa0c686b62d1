/* Moving the start-up Cube, and one of its vertices in edit mode with X-mirror editing, in the
 * real program: `quorvix` runs on a copy of its start-up document on the tests' private X
 * server, keys and pointer motion come through XTest, and the document the program saves
 * (Ctrl+S over its own file) is read back to see where the Cube and its vertices are. */

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "scene_types.h"

/* After the data types: it brings Xlib, whose macros would clash with their names. */
#include "kernel_program_window.h"

#include <gtest/gtest.h>

/* After gtest: Xlib's macros would clash with its names. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

/* The 3D view's background in the default theme. */
constexpr unsigned long VIEW_BACK = (57ul << 16) | (57ul << 8) | 57ul;

Object *find_cube(Main *main)
{
  for (auto *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next))
  {
    if (std::strcmp(ob->id.name + 2, "Cube") == 0) {
      return ob;
    }
  }
  return nullptr;
}

/* The index of the mesh vertex at co, or -1. */
int vertex_at(const Mesh *me, const std::array<float, 3> &co)
{
  for (int i = 0; i < me->totvert; i++) {
    const float *v = me->mvert[i].co;
    if (std::fabs(v[0] - co[0]) < 1e-5f && std::fabs(v[1] - co[1]) < 1e-5f &&
        std::fabs(v[2] - co[2]) < 1e-5f)
    {
      return i;
    }
  }
  return -1;
}

class TransformWindow : public KernelProgramWindow
{
protected:
  fs::path document;
  int root_x = 0, root_y = 0;

  void SetUp() override
  {
    KernelProgramWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    ASSERT_NE(qfd, nullptr);
    document = folder / "cube.quorv";
    document_replace(qfd);
  }

  void start()
  {
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), document);
    ASSERT_GE(pid, 0);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u) << "no window opened";
    Window child;
    ASSERT_TRUE(XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &root_x,
                                      &root_y, &child));
  }

  /* Writes qfd as the document the program opens, and frees it. */
  void document_replace(QuorvFileData *qfd)
  {
    const int written = QVO_write_file(qfd->main, document.c_str(), 0, nullptr);
    QVO_free_document_data(qfd);
    ASSERT_EQ(written, 1) << document;
  }

  /* The program started with the pointer in its 3D view; false after a fatal failure. */
  bool start_in_view()
  {
    start();
    if (!HasFatalFailure()) {
      point_into_view();
    }
    return !HasFatalFailure();
  }

  /* The pointer on a pixel of the 3D view's background, once the view has drawn. */
  void point_into_view()
  {
    int found_x = -1, y = 0;
    const bool shown = QV_wait_until(
        [&] {
          XWindowAttributes attributes;
          if (!XGetWindowAttributes(display, window, &attributes)) {
            return false;
          }
          XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                    unsigned(attributes.height), AllPlanes, ZPixmap);
          if (!image) {
            return false;
          }
          /* Left of the middle, clear of the Cube at the view's centre. */
          y = attributes.height / 2;
          for (int x = attributes.width / 8; x < attributes.width / 2 && found_x < 0; x++) {
            if ((XGetPixel(image, x, y) & 0xffffff) == VIEW_BACK) {
              found_x = x;
            }
          }
          XDestroyImage(image);
          return found_x >= 0;
        },
        30s, 50ms);
    if (shown) {
      XTestFakeMotionEvent(display, -1, root_x + found_x + 20, root_y + y, 0);
      XSync(display, False);
      QV_xtest_sync(display);
      return;
    }
    FAIL() << "the 3D view never showed its background";
  }

  void key(KeySym sym, KeySym modifier = 0)
  {
    const KeyCode mod = modifier ? XKeysymToKeycode(display, modifier) : 0;
    const KeyCode code = XKeysymToKeycode(display, sym);
    ASSERT_NE(code, 0) << "no key code for " << sym;
    if (mod) {
      XTestFakeKeyEvent(display, mod, True, 0);
    }
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (mod) {
      XTestFakeKeyEvent(display, mod, False, 0);
    }
    XSync(display, False);
    QV_xtest_sync(display);
  }

  void move_pointer_by(int dx, int dy)
  {
    Window root_return, child_return;
    int x = 0, y = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(display, DefaultRootWindow(display), &root_return, &child_return, &x, &y, &wx,
                  &wy, &mask);
    for (int step = 1; step <= 10; step++) {
      XTestFakeMotionEvent(display, -1, x + dx * step / 10, y + dy * step / 10, 0);
      XSync(display, False);
      QV_xtest_sync(display);
    }
  }

  /* Ctrl+S, then the document the program saved (null, with a failure, when none). */
  QuorvFileData *saved_document()
  {
    /* The old document moves to its backup before the new one is renamed over it: a missing
     * file is a save half done, and the harness waits for the rename. */
    EXPECT_TRUE(QV_xtest_save(display, document.string())) << "the program saved its document";
    QuorvFileData *qfd = QVO_read_document_file(document.c_str(), nullptr);
    if (!qfd) {
      ADD_FAILURE() << "the saved document reads back";
    }
    return qfd;
  }

  /* Window pixels of exactly colour (0xRRGGBB), read once the view has drawn them. */
  std::vector<std::array<int, 2>> pixels_of(unsigned long colour)
  {
    std::vector<std::array<int, 2>> found;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
      return found;
    }
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
      return found;
    }
    for (int y = 0; y < attributes.height; y++) {
      for (int x = 0; x < attributes.width; x++) {
        if ((XGetPixel(image, x, y) & 0xffffff) == colour) {
          found.push_back({x, y});
        }
      }
    }
    XDestroyImage(image);
    return found;
  }

  /* The mean x of the lit Cube's bright pixels in the middle band of the window (-1: none). */
  float bright_centre_x()
  {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
      return -1.0f;
    }
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
      return -1.0f;
    }
    double sum = 0.0;
    long count = 0;
    /* The 3D view's part of the start-up screen only: the properties editor beside it has
     * bright fields of its own. */
    for (int y = attributes.height / 4; y < attributes.height * 3 / 4; y++) {
      for (int x = 0; x < attributes.width * 7 / 10; x++) {
        const unsigned long p = XGetPixel(image, x, y);
        if (((p >> 16) & 0xff) >= 170 && ((p >> 8) & 0xff) >= 170 && (p & 0xff) >= 170) {
          sum += x;
          count++;
        }
      }
    }
    XDestroyImage(image);
    return count >= 100 ? float(sum / double(count)) : -1.0f;
  }

  /* Polls until the Cube's bright centre lies right of x (or 30 s pass); the last reading. */
  float bright_centre_x_beyond(float x)
  {
    float now = -1.0f;
    QV_wait_until([&] { return (now = bright_centre_x()) > x; }, 30s, 50ms);
    return now;
  }

  void button(bool press)
  {
    XTestFakeButtonEvent(display, 1, press ? True : False, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }

  /* The manipulator's X arrow as the window shows it: its line and cone in the X axis colour,
   * at full alpha seen from the side. */
  struct Arrow {
    std::array<int, 2> tip{}, base{};
    float dir[2] = {};
  };
  bool x_arrow_drawn(Arrow *arrow)
  {
    constexpr unsigned long X_AXIS = 220ul << 16;
    const std::vector<std::array<int, 2>> red = pixels_of(X_AXIS);
    if (red.size() < 20) {
      return false;
    }
    /* The arrow's two ends; the cone's is the one with more of the colour around it. */
    std::array<int, 2> ends[2] = {red[0], red[0]};
    long longest = -1;
    for (const auto &p : red) {
      for (const auto &q : red) {
        const long d = long(p[0] - q[0]) * (p[0] - q[0]) + long(p[1] - q[1]) * (p[1] - q[1]);
        if (d > longest) {
          longest = d;
          ends[0] = p;
          ends[1] = q;
        }
      }
    }
    int around[2] = {0, 0};
    for (int e = 0; e < 2; e++) {
      for (const auto &p : red) {
        around[e] += std::abs(p[0] - ends[e][0]) + std::abs(p[1] - ends[e][1]) < 12;
      }
    }
    arrow->tip = around[0] > around[1] ? ends[0] : ends[1];
    arrow->base = around[0] > around[1] ? ends[1] : ends[0];
    const float length = std::sqrt(float(longest));
    if (length <= 20.0f) {
      return false;
    }
    arrow->dir[0] = float(arrow->tip[0] - arrow->base[0]) / length;
    arrow->dir[1] = float(arrow->tip[1] - arrow->base[1]) / length;
    return true;
  }

  /* Presses halfway along the manipulator's X arrow with modifier held (0: none), drags
   * DRAG_PIXELS outward along the arrow on screen and releases; the arrow it pressed on. With
   * base, only once the window shows the arrow starting there (the view drawn after a move).
   * Stopped, the program takes the press, the drag and the release in one pass. */
  static constexpr int DRAG_PIXELS = 120;
  Arrow drag_manipulator_x_arrow(KeySym modifier, const std::array<int, 2> *base = nullptr,
                                 bool stopped = false)
  {
    Arrow arrow;
    const bool drawn = QV_wait_until(
        [&] {
          return x_arrow_drawn(&arrow) &&
                 (!base || std::hypot(float(arrow.base[0] - (*base)[0]),
                                      float(arrow.base[1] - (*base)[1])) < 12.0f);
        },
        30s, 50ms);
    if (!drawn) {
      ADD_FAILURE() << "the manipulator's X arrow is drawn"
                    << (base ? " where the Cube moved to" : "");
      return arrow;
    }

    /* Press halfway along the arrow, drag outward along it, release. */
    XTestFakeMotionEvent(display, -1, root_x + (arrow.tip[0] + arrow.base[0]) / 2,
                         root_y + (arrow.tip[1] + arrow.base[1]) / 2, 0);
    XSync(display, False);
    QV_xtest_sync(display);
    if (stopped) {
      EXPECT_EQ(kill(pid, SIGSTOP), 0);
    }
    if (modifier) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, 0);
    }
    button(true);
    move_pointer_by(int(std::lround(arrow.dir[0] * float(DRAG_PIXELS))),
                    int(std::lround(arrow.dir[1] * float(DRAG_PIXELS))));
    button(false);
    if (modifier) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, 0);
      XSync(display, False);
    }
    if (stopped) {
      EXPECT_EQ(kill(pid, SIGCONT), 0);
    }
    return arrow;
  }

  /* Where a drag along the arrow leaves its base: the Cube follows the pointer along X. */
  static std::array<int, 2> base_after_drag(const Arrow &arrow)
  {
    return {arrow.base[0] + int(std::lround(arrow.dir[0] * float(DRAG_PIXELS))),
            arrow.base[1] + int(std::lround(arrow.dir[1] * float(DRAG_PIXELS)))};
  }

  /* Esc (were the move still running, it would cancel it), Ctrl+S, and the Cube's location,
   * which must have moved along +X only. */
  std::array<float, 3> moved_along_x()
  {
    key(XK_Escape);
    const std::array<float, 3> loc = saved_cube_location();
    EXPECT_GT(loc[0], 0.2f) << "the Cube moved along +X";
    EXPECT_FLOAT_EQ(loc[1], 0.0f) << "and along X only";
    EXPECT_FLOAT_EQ(loc[2], 0.0f);
    return loc;
  }

  /* The start-up document with the view's translate manipulator on. The start-up view has it
   * off, and the view's settings have no data-access path yet for the header button or the
   * Ctrl+Space toggle to reach: as a user's saved layout would. */
  void manipulator_document()
  {
    QuorvFileData *qfd = QVO_read_document_file(document.c_str(), nullptr);
    ASSERT_NE(qfd, nullptr);
    int views = 0;
    for (auto *screen = static_cast<bScreen *>(qfd->main->screens.first); screen;
         screen = static_cast<bScreen *>(screen->id.next))
    {
      for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
        for (auto *sl = static_cast<SpaceLink *>(area->spacedata.first); sl; sl = sl->next) {
          if (sl->spacetype == SPACE_VIEW3D) {
            auto *v3d = reinterpret_cast<View3D *>(sl);
            v3d->twflag |= 1;
            v3d->twtype = 1;
            views++;
          }
        }
      }
    }
    ASSERT_GT(views, 0);
    document_replace(qfd);
  }

  /* Ctrl+S, then the Cube's location in the saved document. */
  std::array<float, 3> saved_cube_location()
  {
    std::array<float, 3> loc = {NAN, NAN, NAN};
    QuorvFileData *qfd = saved_document();
    if (!qfd) {
      return loc;
    }
    if (const Object *ob = find_cube(qfd->main)) {
      loc = {ob->loc[0], ob->loc[1], ob->loc[2]};
    }
    QVO_free_document_data(qfd);
    return loc;
  }
};

TEST_F(TransformWindow, TypedMoveRepeatAndCancelledDrag)
{
  if (!start_in_view()) {
    return;
  }

  key(XK_g);
  key(XK_x);
  key(XK_2);
  key(XK_Return);
  std::array<float, 3> loc = saved_cube_location();
  EXPECT_FLOAT_EQ(loc[0], 2.0f) << "G, X, 2, Return moves the Cube to x = 2";
  EXPECT_FLOAT_EQ(loc[1], 0.0f);
  EXPECT_FLOAT_EQ(loc[2], 0.0f);

  /* The repeat runs the operator again from the properties the run saved. */
  key(XK_r, XK_Shift_L);
  loc = saved_cube_location();
  EXPECT_FLOAT_EQ(loc[0], 4.0f) << "the saved value (2, 0, 0) along X moves it by 2 again";
  EXPECT_FLOAT_EQ(loc[1], 0.0f);

  key(XK_g);
  move_pointer_by(80, 40);
  key(XK_Escape);
  loc = saved_cube_location();
  EXPECT_FLOAT_EQ(loc[0], 4.0f) << "a drag cancelled with Esc leaves the Cube in place";
  EXPECT_FLOAT_EQ(loc[1], 0.0f);
  EXPECT_FLOAT_EQ(loc[2], 0.0f);
}

TEST_F(TransformWindow, CtrlMThenXMirrorsTheCubeAlongX)
{
  if (!start_in_view()) {
    return;
  }
  key(XK_m, XK_Control_L);
  key(XK_x);
  key(XK_Return);
  QuorvFileData *qfd = saved_document();
  ASSERT_NE(qfd, nullptr);
  const Object *cube = find_cube(qfd->main);
  ASSERT_NE(cube, nullptr);
  EXPECT_FLOAT_EQ(cube->size[0], -1.0f) << "mirrored along X";
  EXPECT_FLOAT_EQ(cube->size[1], 1.0f);
  EXPECT_FLOAT_EQ(cube->size[2], 1.0f);
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(cube->loc[i], 0.0f) << "about its own centre";
  }
  QVO_free_document_data(qfd);
}

TEST_F(TransformWindow, EditModeMoveWithXMirrorMovesThePartner)
{
  /* The start-up document with X-mirror editing on and only the vertex at (1, 1, 1) selected. */
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    ASSERT_NE(qfd, nullptr);
    ASSERT_NE(qfd->curscene, nullptr);
    Object *cube = find_cube(qfd->main);
    ASSERT_NE(cube, nullptr);
    for (int i = 0; i < 3; i++) {
      /* Object space is world space, so a move along X is one along the mesh's X. */
      ASSERT_EQ(cube->loc[i], 0.0f);
      ASSERT_EQ(cube->rot[i], 0.0f);
      ASSERT_EQ(cube->size[i], 1.0f);
    }
    Mesh *me = static_cast<Mesh *>(cube->data);
    const int corner = vertex_at(me, {1, 1, 1});
    ASSERT_GE(corner, 0);
    ASSERT_GE(vertex_at(me, {-1, 1, 1}), 0);
    for (int i = 0; i < me->totvert; i++) {
      me->mvert[i].flag = char(i == corner ? 1 : 0);
    }
    for (int i = 0; i < me->totedge; i++) {
      me->medge[i].flag = short(me->medge[i].flag & ~1);
    }
    for (int i = 0; i < me->totface; i++) {
      me->mface[i].flag = char(me->mface[i].flag & ~2);
    }
    me->totselect = 0;
    me->editflag |= 1; /* X-mirror editing */
    qfd->curscene->toolsettings->selectmode = 1;
    document_replace(qfd);
  }
  if (!start_in_view()) {
    return;
  }

  key(XK_Tab);
  key(XK_g);
  key(XK_x);
  key(XK_0);
  key(XK_period);
  key(XK_5);
  key(XK_Return);
  QuorvFileData *qfd = saved_document();
  ASSERT_NE(qfd, nullptr);
  const Object *cube = find_cube(qfd->main);
  ASSERT_NE(cube, nullptr);
  EXPECT_TRUE(cube->mode & 1) << "the Cube is still in edit mode";
  const Mesh *me = static_cast<const Mesh *>(cube->data);
  EXPECT_EQ(me->totvert, 8);
  EXPECT_GE(vertex_at(me, {1.5f, 1, 1}), 0) << "the selected vertex moved by 0.5 along X";
  EXPECT_GE(vertex_at(me, {-1.5f, 1, 1}), 0) << "its mirror partner moved the other way";
  EXPECT_EQ(vertex_at(me, {1, 1, 1}), -1);
  EXPECT_EQ(vertex_at(me, {-1, 1, 1}), -1);
  for (const std::array<float, 3> &unmoved :
       {std::array<float, 3>{1, -1, 1}, {-1, -1, 1}, {1, 1, -1}, {-1, 1, -1}})
  {
    EXPECT_GE(vertex_at(me, unmoved), 0) << unmoved[0] << " " << unmoved[1] << " " << unmoved[2];
  }
  QVO_free_document_data(qfd);
}

TEST_F(TransformWindow, TheViewDrawsTheCubeWhereADragTakesItBeforeAndAfterTheConfirm)
{
  if (!start_in_view()) {
    return;
  }
  const float start = bright_centre_x_beyond(0.0f);
  ASSERT_GT(start, 0.0f) << "the lit Cube is drawn";
  key(XK_g);
  key(XK_x);
  move_pointer_by(160, 0);
  const float dragging = bright_centre_x_beyond(start + 40.0f);
  EXPECT_GT(dragging, start + 40.0f) << "the Cube is drawn moving during the drag";
  key(XK_Return);
  const float confirmed = bright_centre_x_beyond(start + 40.0f);
  EXPECT_GT(confirmed, start + 40.0f) << "and stays where the drag left it";
  EXPECT_GT(saved_cube_location()[0], 0.1f);
}

TEST_F(TransformWindow, GridSnappingRoundsADraggedMove)
{
  /* The start-up document with snapping on, to increments of the grid. */
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    ASSERT_NE(qfd, nullptr);
    ASSERT_NE(qfd->curscene, nullptr);
    qfd->curscene->toolsettings->snap_flag |= 1;
    qfd->curscene->toolsettings->snap_mode = 0;
    document_replace(qfd);
  }
  if (!start_in_view()) {
    return;
  }
  key(XK_g);
  move_pointer_by(137, -61);
  key(XK_Return);
  const std::array<float, 3> loc = saved_cube_location();
  float moved = 0.0f;
  for (float c : loc) {
    /* The grid step of the view is a power of ten; without snapping a drag of odd pixel
     * counts lands between tenths. */
    EXPECT_NEAR(c * 10.0f, std::round(c * 10.0f), 1e-3f) << c;
    moved = std::max(moved, std::fabs(c));
  }
  EXPECT_GE(moved, 0.1f) << "the drag moved the Cube";
}

TEST_F(TransformWindow, AMoveConfirmedBeforeTheViewDrewTheDragStillMoves)
{
  if (!start_in_view()) {
    return;
  }
  /* Stopped, the program takes G, the drag and Return in one pass, with no redraw between. */
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  key(XK_g);
  move_pointer_by(137, -61);
  key(XK_Return);
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  const std::array<float, 3> loc = saved_cube_location();
  EXPECT_GT(std::fabs(loc[0]) + std::fabs(loc[1]) + std::fabs(loc[2]), 0.1f)
      << "the confirmed run applies the drag it was handed";
}

TEST_F(TransformWindow, DragOnTheManipulatorsXArrowMovesAlongXAndShiftDragInThePlane)
{
  manipulator_document();
  if (HasFatalFailure() || !start_in_view()) {
    return;
  }

  const Arrow first = drag_manipulator_x_arrow(0);
  if (HasFailure()) {
    return;
  }
  const std::array<float, 3> loc = moved_along_x();

  /* With shift the arrow moves in the plane of the other two axes. */
  const std::array<int, 2> moved_base = base_after_drag(first);
  drag_manipulator_x_arrow(XK_Shift_L, &moved_base);
  if (HasFailure()) {
    return;
  }
  key(XK_Escape);
  const std::array<float, 3> plane = saved_cube_location();
  EXPECT_FLOAT_EQ(plane[0], loc[0]) << "a shift-drag on the X arrow keeps X";
  EXPECT_GT(std::fabs(plane[1]) + std::fabs(plane[2]), 0.05f) << "and moves in Y and Z";
}

TEST_F(TransformWindow, AManipulatorDragHandledInOnePassStartsWhereThePressWas)
{
  manipulator_document();
  if (HasFatalFailure() || !start_in_view()) {
    return;
  }
  /* The move starts from the press, not from where the pointer was at the end of the pass. */
  drag_manipulator_x_arrow(0, nullptr, true);
  if (HasFailure()) {
    return;
  }
  moved_along_x();
}

} // namespace
