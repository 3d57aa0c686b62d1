/* The start-up scene in a real window: `quorvix` opens its built-in start-up document on the
 * tests' private X server, the window's pixels are read back, and world points of the scene,
 * projected with the view's own matrices (taken from the same document), show the colours the
 * grid, axes, cursor, cube, camera and lamp are drawn in. The screenshot is kept as a PNG in the
 * build folder for a person to look at. */

#include "ED_view3d.h"

#include "qv_test_xvfb.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object_transform.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"

#include "camera_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

/* After gtest: Xlib's macros would clash with its names. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

using namespace std::chrono_literals;
using RGB = std::array<int, 3>;
/* The 3D view's background in the default theme. */
const RGB BACK = {57, 57, 57};

/* The view of the start-up document's 3D view, its objects' world matrices and the region size
 * measured on screen. */
struct StartupView {
  QuorvFileData *qfd = nullptr;
  View3D v3d{};
  RegionView3D rv3d{};
  ARegion region{};
  float cube[4][4], lamp[4][4], camera[4][4];
  std::array<int, 2> box_origin{};

  bool load()
  {
    qfd = QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    if (!qfd || !qfd->curscreen) {
      return false;
    }
    bool found_view = false;
    for (ScrArea *area = static_cast<ScrArea *>(qfd->curscreen->areabase.first); area;
         area = area->next) {
      if (area->spacetype != SPACE_VIEW3D) {
        continue;
      }
      v3d = *static_cast<View3D *>(area->spacedata.first);
      for (ARegion *r = static_cast<ARegion *>(area->regionbase.first); r; r = r->next) {
        if (r->regiontype == RGN_TYPE_WINDOW && r->regiondata) {
          rv3d = *static_cast<RegionView3D *>(r->regiondata);
          found_view = true;
        }
      }
    }
    bool found[3] = {};
    for (Object *ob = static_cast<Object *>(qfd->main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      float(*out)[4] = nullptr;
      const char *name = ob->id.name + 2;
      int slot = std::strcmp(name, "Cube") == 0 ? 0 : std::strcmp(name, "Lamp") == 0 ? 1 : 2;
      if (slot == 2 && std::strcmp(name, "Camera") != 0) {
        continue;
      }
      out = slot == 0 ? cube : slot == 1 ? lamp : camera;
      QKE_object_local_matrix4(ob, out);
      found[slot] = true;
    }
    v3d.localvd = nullptr;
    v3d.camera = nullptr;
    v3d.ob_centre = nullptr;
    rv3d.localvd = nullptr;
    rv3d.clipbb = nullptr;
    rv3d.depths = nullptr;
    return found_view && found[0] && found[1] && found[2];
  }

  /* persmat for a main region of winx by winy, as the view's own drawing builds it. */
  void setup(int winx, int winy)
  {
    region.winx = short(winx);
    region.winy = short(winy);
    region.regiondata = &rv3d;
    rctf plane;
    float near, far;
    const int ortho = ED_view3d_viewplane_get(&v3d, &rv3d, winx, winy, &plane, &near, &far,
                                              nullptr);
    ASSERT_EQ(ortho, 0) << "the start-up view is a perspective user view";
    float(*w)[4] = rv3d.winmat;
    std::memset(w, 0, sizeof(rv3d.winmat));
    /* glFrustum, rows of the row-vector form. */
    w[0][0] = 2.0f * near / (plane.xmax - plane.xmin);
    w[1][1] = 2.0f * near / (plane.ymax - plane.ymin);
    w[2][0] = (plane.xmax + plane.xmin) / (plane.xmax - plane.xmin);
    w[2][1] = (plane.ymax + plane.ymin) / (plane.ymax - plane.ymin);
    w[2][2] = -(far + near) / (far - near);
    w[2][3] = -1.0f;
    w[3][2] = -2.0f * far * near / (far - near);
    ED_view3d_view_matrix_set(nullptr, &v3d, &rv3d);
    QVI_m4_mul(rv3d.persmat, rv3d.viewmat, rv3d.winmat);
  }

  /* The view drawn in box of the window: sized to it, and in_window places what it projects. */
  void setup(const rcti &box)
  {
    box_origin = {box.xmin, box.ymin};
    setup(box.xmax - box.xmin + 1, box.ymax - box.ymin + 1);
  }
  std::array<int, 2> in_window(std::array<int, 2> p) const
  {
    return {p[0] + box_origin[0], p[1] + box_origin[1]};
  }

  std::array<int, 2> project(const float world[3])
  {
    float out[2];
    ED_view3d_project_float_noclip(&region, world, out);
    return {int(out[0]), int(out[1])};
  }
  std::array<int, 2> project_local(float m[4][4], float x, float y, float z)
  {
    const float local[3] = {x, y, z};
    float world[3];
    QVI_m4_transform_point_to(world, m, local);
    return project(world);
  }

  ~StartupView()
  {
    QVO_free_document_data(qfd);
  }
};

/* The program's window as RGB rows from the bottom (GL's order). */
struct Shot {
  int width = 0, height = 0;
  std::vector<RGB> pixels;
  RGB at(int x, int y) const
  {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      return {-1, -1, -1};
    }
    return pixels[size_t(y) * size_t(width) + size_t(x)];
  }
};

bool read_window(Display *display, Window window, Shot *shot)
{
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    return false;
  }
  XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!image) {
    return false;
  }
  shot->width = attributes.width;
  shot->height = attributes.height;
  shot->pixels.assign(size_t(shot->width) * size_t(shot->height), RGB{});
  for (int y = 0; y < shot->height; y++) {
    for (int x = 0; x < shot->width; x++) {
      const unsigned long p = XGetPixel(image, x, shot->height - 1 - y);
      shot->pixels[size_t(y) * size_t(shot->width) + size_t(x)] = {
          int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
  }
  XDestroyImage(image);
  return true;
}

/* The bounding box of the background colour: the 3D view's main region. Rows and columns with
 * only a few such pixels (the outlines of header buttons) do not count. */
rcti background_box(const Shot &shot, RGB back)
{
  std::vector<int> rows(size_t(std::max(shot.height, 0))), columns(size_t(std::max(shot.width, 0)));
  for (int y = 0; y < shot.height; y++) {
    for (int x = 0; x < shot.width; x++) {
      if (shot.at(x, y) == back) {
        rows[size_t(y)]++;
        columns[size_t(x)]++;
      }
    }
  }
  const int least = 200;
  rcti box = {shot.width, -1, shot.height, -1};
  /* The longest run of such rows: the header's buttons below the view shade down to the same
   * grey, and a row of them can hold as many such pixels. */
  for (int y = 0; y < shot.height;) {
    if (rows[size_t(y)] < least) {
      y++;
      continue;
    }
    int end = y;
    while (end + 1 < shot.height && rows[size_t(end + 1)] >= least) {
      end++;
    }
    if (end - y > box.ymax - box.ymin) {
      box.ymin = y;
      box.ymax = end;
    }
    y = end + 1;
  }
  for (int x = 0; x < shot.width; x++) {
    if (columns[size_t(x)] >= least) {
      box.xmin = std::min(box.xmin, x);
      box.xmax = std::max(box.xmax, x);
    }
  }
  return box;
}

void save_png(const Shot &shot, const std::string &path)
{
  ImBuf *ibuf = IMB_imbuf_create(shot.width, shot.height, 24, IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  auto *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (size_t i = 0; i < shot.pixels.size(); i++) {
    for (int c = 0; c < 3; c++) {
      bytes[4 * i + size_t(c)] = (unsigned char)shot.pixels[i][size_t(c)];
    }
    bytes[4 * i + 3] = 255;
  }
  ibuf->file_type = IMBUF_FTYPE_PNG;
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), IMBUF_BYTE_PIXELS), 1) << path;
  IMB_imbuf_release(ibuf);
}

class StartupWindow : public ::testing::Test
{
protected:
  std::filesystem::path folder;
  Display *display = nullptr;
  pid_t pid = -1;

  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_v3d_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    folder = std::filesystem::canonical(pattern);
    display = XOpenDisplay(QV_xvfb_display().c_str());
    ASSERT_NE(display, nullptr);
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    IMB_library_init();
  }
  void TearDown() override
  {
    QV_test_program_stop(&pid);
    if (display) {
      XCloseDisplay(display);
      IMB_library_exit();
      QKE_free_all();
      QKE_userdef_free();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  /* Runs the program on the built-in start-up document, or on document when given. */
  void start(const std::string &document = {})
  {
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), document);
    ASSERT_GE(pid, 0);
    if (document.empty()) {
      close_splash();
    }
  }

  /* Started without a document, the program shows its splash over the view: Escape closes it,
   * sent with the pointer over the window so that the key goes there. */
  void close_splash()
  {
    const Window window = program_window();
    ASSERT_NE(window, 0u) << "no window opened";
    int x = 0, y = 0;
    XWindowAttributes attributes;
    ASSERT_TRUE(window_origin(window, &x, &y) && XGetWindowAttributes(display, window, &attributes));
    XTestFakeMotionEvent(display, -1, x + attributes.width / 2, y + attributes.height / 2, 0);
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, 0);
    XTestFakeKeyEvent(display, escape, False, 0);
    XSync(display, False);
  }

  /* Where window's pixel (0, 0) lies on the screen, for pointer events. */
  bool window_origin(Window window, int *rx, int *ry)
  {
    Window child;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, rx, ry,
                                 &child);
  }

  /* Reads again until two reads agree. */
  void settle(Window window, Shot *shot)
  {
    for (auto until = std::chrono::steady_clock::now() + 15s;
         std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(300ms);
      Shot again;
      if (read_window(display, window, &again) && again.width == shot->width &&
          again.pixels == shot->pixels) {
        break;
      }
      if (again.width > 0) {
        *shot = std::move(again);
      }
    }
  }

  /* The window once its 3D view shows its background; box is the main region. */
  void shoot(Shot *shot, rcti *box, const char *png_name)
  {
    const Window window = program_window();
    ASSERT_NE(window, 0u) << "no window opened";
    for (auto until = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(300ms)) {
      if (read_window(display, window, shot)) {
        *box = background_box(*shot, BACK);
        if (box->xmax - box->xmin > 200 && box->ymax - box->ymin > 200) {
          /* The first draw's lights and objects are in. */
          settle(window, shot);
          *box = background_box(*shot, BACK);
          break;
        }
      }
    }
    save_png(*shot, std::string(QV_SCREENSHOT_DIR "/") + png_name);
    ASSERT_GT(box->xmax - box->xmin, 200) << "no 3D view background on screen";
  }

  Window program_window() { return QV_xvfb_top_window(display, 100, 30000); }

  /* Moves the pointer to window point p (GL's rows, from the bottom, of a window height pixels
   * high) and waits until the program has handled it. */
  void pointer_to(std::array<int, 2> p, int height)
  {
    int rx = 0, ry = 0;
    ASSERT_TRUE(window_origin(program_window(), &rx, &ry));
    XTestFakeMotionEvent(display, -1, rx + p[0], ry + (height - 1 - p[1]), 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }

  /* A left-button drag from a to b in steps moves. */
  void left_drag(std::array<int, 2> a, std::array<int, 2> b, int steps, int height)
  {
    pointer_to(a, height);
    XTestFakeButtonEvent(display, 1, True, 0);
    for (int i = 1; i <= steps; i++) {
      pointer_to({a[0] + (b[0] - a[0]) * i / steps, a[1] + (b[1] - a[1]) * i / steps}, height);
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }

  /* The window once it has drawn what came before and rests. */
  void shoot_resting(Shot *to)
  {
    std::this_thread::sleep_for(300ms);
    const Window window = program_window();
    ASSERT_TRUE(read_window(display, window, to));
    settle(window, to);
  }
};

bool near_colour(const Shot &shot, std::array<int, 2> p, const std::vector<RGB> &colours)
{
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      for (const RGB &c : colours) {
        if (shot.at(p[0] + dx, p[1] + dy) == c) {
          return true;
        }
      }
    }
  }
  return false;
}

bool near_grey(const Shot &shot, std::array<int, 2> p, RGB back)
{
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      const RGB c = shot.at(p[0] + dx, p[1] + dy);
      const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
      if (lo >= 0 && hi - lo <= 2 && c != back) {
        return true;
      }
    }
  }
  return false;
}

std::string where(std::array<int, 2> p, const Shot &shot)
{
  const RGB c = shot.at(p[0], p[1]);
  return "at (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ") the window shows (" +
         std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

TEST_F(StartupWindow, TheStartupSceneShowsItsColours)
{
  StartupView view;
  ASSERT_TRUE(view.load()) << "the start-up document has a 3D view, a cube, a lamp, a camera";
  EXPECT_EQ(view.v3d.drawtype, 3);
  EXPECT_EQ(view.rv3d.persp, RV3D_PERSP);
  EXPECT_EQ(view.rv3d.view, 7) << "a user view";

  start();
  Shot shot;
  rcti box{};
  shoot(&shot, &box, "view3d_startup_window.png");
  if (HasFatalFailure()) {
    return;
  }
  const RGB back = BACK;
  view.setup(box);

  const float floor_line[3] = {3.5f, 5.0f, 0.0f};
  const float x_axis[3] = {-4.5f, 0.0f, 0.0f};
  const float y_axis[3] = {0.0f, -5.5f, 0.0f};
  const float origin[3] = {0.0f, 0.0f, 0.0f};

  const auto p_floor = view.in_window(view.project(floor_line));
  EXPECT_TRUE(near_colour(shot, p_floor, {{74, 74, 74}})) << where(p_floor, shot);
  const auto p_x = view.in_window(view.project(x_axis));
  EXPECT_TRUE(near_colour(shot, p_x, {{100, 38, 38}})) << where(p_x, shot);
  const auto p_y = view.in_window(view.project(y_axis));
  EXPECT_TRUE(near_colour(shot, p_y, {{28, 130, 28}})) << where(p_y, shot);

  const auto p_cursor = view.in_window(view.project(origin));
  const auto ring = std::array<int, 2>{p_cursor[0], p_cursor[1] + 10};
  EXPECT_TRUE(near_colour(shot, ring, {{255, 0, 0}, {255, 255, 255}})) << where(ring, shot);
  const auto arm = std::array<int, 2>{p_cursor[0] - 15, p_cursor[1]};
  EXPECT_TRUE(near_colour(shot, arm, {{0, 0, 0}})) << where(arm, shot);

  const auto p_top = view.in_window(view.project_local(view.cube, 0.5f, 0.5f, 1.0f));
  EXPECT_TRUE(near_grey(shot, p_top, back)) << "the cube's top face, lit grey: "
                                            << where(p_top, shot);
  const auto p_camera = view.in_window(view.project_local(view.camera, 0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(near_colour(shot, p_camera, {{0, 0, 0}})) << "the camera's lines meet at its origin: "
                                                        << where(p_camera, shot);
  const auto p_lamp = view.in_window(view.project_local(view.lamp, 0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(near_colour(shot, p_lamp, {{0, 0, 0}})) << "the lamp's centre: "
                                                      << where(p_lamp, shot);
  const auto empty = std::array<int, 2>{box.xmin + (box.xmax - box.xmin) / 10,
                                        box.ymax - (box.ymax - box.ymin) / 10};
  EXPECT_EQ(shot.at(empty[0], empty[1]), back) << "empty space";
}

TEST_F(StartupWindow, WireframeDrawsTheActiveCubeInTheActiveColour)
{
  StartupView view;
  ASSERT_TRUE(view.load());
  for (ScrArea *area = static_cast<ScrArea *>(view.qfd->curscreen->areabase.first); area;
       area = area->next) {
    if (area->spacetype == SPACE_VIEW3D) {
      static_cast<View3D *>(area->spacedata.first)->drawtype = 2;
    }
  }
  const std::string document = (folder / "wire.quorv").string();
  ASSERT_EQ(QVO_write_file(view.qfd->main, document.c_str(), 0, nullptr), 1);

  start(document);
  Shot shot;
  rcti box{};
  shoot(&shot, &box, "view3d_startup_window_wire.png");
  if (HasFatalFailure()) {
    return;
  }
  view.setup(box);
  /* The vertical edge nearest the viewer and one along the top. */
  for (const auto &local : {std::array<float, 3>{1.0f, -1.0f, 0.5f},
                            std::array<float, 3>{0.0f, -1.0f, 1.0f}}) {
    const auto p = view.in_window(view.project_local(view.cube, local[0], local[1], local[2]));
    EXPECT_TRUE(near_colour(shot, p, {{255, 140, 25}})) << where(p, shot);
  }
}

/* The cube's outline on screen: the convex hull of its eight projected corners (window pixels),
 * counter-clockwise. */
std::vector<std::array<double, 2>> cube_outline(StartupView &view)
{
  std::vector<std::array<double, 2>> points;
  for (int corner = 0; corner < 8; corner++) {
    const auto p = view.project_local(view.cube, corner & 1 ? 1.0f : -1.0f,
                                      corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f);
    const auto w = view.in_window(p);
    points.push_back({double(w[0]), double(w[1])});
  }
  std::sort(points.begin(), points.end());
  auto cross = [](const std::array<double, 2> &o, const std::array<double, 2> &a,
                  const std::array<double, 2> &b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  };
  std::vector<std::array<double, 2>> hull(16);
  size_t k = 0;
  for (size_t i = 0; i < points.size(); i++) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) {
      k--;
    }
    hull[k++] = points[i];
  }
  for (size_t i = points.size() - 1, t = k + 1; i > 0; i--) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) {
      k--;
    }
    hull[k++] = points[i - 1];
  }
  hull.resize(k - 1);
  return hull;
}

/* Inside the outline, or within margin pixels of it. */
bool inside(const std::vector<std::array<double, 2>> &hull, double x, double y, double margin)
{
  for (size_t i = 0; i < hull.size(); i++) {
    const auto &a = hull[i], &b = hull[(i + 1) % hull.size()];
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    if ((ex * (y - a[1]) - ey * (x - a[0])) / std::hypot(ex, ey) < -margin) {
      return false;
    }
  }
  return true;
}

/* The area centroid of an outline. */
std::array<double, 2> outline_centre(const std::vector<std::array<double, 2>> &hull)
{
  double area = 0, x = 0, y = 0;
  for (size_t i = 0; i < hull.size(); i++) {
    const auto &a = hull[i], &b = hull[(i + 1) % hull.size()];
    const double c = a[0] * b[1] - b[0] * a[1];
    area += c;
    x += (a[0] + b[0]) * c;
    y += (a[1] + b[1]) * c;
  }
  return {x / (3.0 * area), y / (3.0 * area)};
}

bool cube_grey(const RGB &p)
{
  const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
  return hi - lo <= 2 && lo > 20 && hi < 250 && p != BACK && p != RGB{74, 74, 74};
}

/* The lit faces' pixels of a shot near one outline: their mean position; and the share of cube
 * grey among the pixels well inside one outline and well outside the other. */
struct CubePixels {
  double x = 0, y = 0;
  int count = 0;
  double only_this = 0, only_other = 0;
};

CubePixels cube_pixels(const Shot &shot, const std::vector<std::array<double, 2>> &outline,
                       const std::vector<std::array<double, 2>> &other)
{
  CubePixels c;
  int n_this = 0, n_other = 0, grey_this = 0, grey_other = 0;
  for (int y = 0; y < shot.height; y++) {
    for (int x = 0; x < shot.width; x++) {
      const bool grey = cube_grey(shot.at(x, y));
      if (grey && inside(outline, x, y, 3.0)) {
        c.x += x;
        c.y += y;
        c.count++;
      }
      if (inside(outline, x, y, -3.0) && !inside(other, x, y, 3.0)) {
        n_this++;
        grey_this += grey;
      }
      if (inside(other, x, y, -3.0) && !inside(outline, x, y, 3.0)) {
        n_other++;
        grey_other += grey;
      }
    }
  }
  if (c.count) {
    c.x /= c.count;
    c.y /= c.count;
  }
  c.only_this = n_this ? double(grey_this) / n_this : 0.0;
  c.only_other = n_other ? double(grey_other) / n_other : 1.0;
  return c;
}

TEST_F(StartupWindow, MiddleButtonDragTurnsTheView)
{
  StartupView view;
  ASSERT_TRUE(view.load());
  start();
  Shot before;
  rcti box{};
  shoot(&before, &box, "view3d_navigate_before.png");
  if (HasFatalFailure()) {
    return;
  }
  const int width = box.xmax - box.xmin + 1, height = box.ymax - box.ymin + 1;
  view.setup(box);
  const auto outline0 = cube_outline(view);

  /* Turntable: 100 pixels to the right turn the view by 0.35 half-radians about world Z. */
  const float sign = view.rv3d.persmat[2][1] < 0.0f ? -1.0f : 1.0f;
  const float turn[4] = {std::cos(0.35f * sign), 0.0f, 0.0f, std::sin(0.35f * sign)};
  const float start_quat[4] = {view.rv3d.viewquat[0], view.rv3d.viewquat[1],
                               view.rv3d.viewquat[2], view.rv3d.viewquat[3]};
  QVI_quat_mul(view.rv3d.viewquat, start_quat, turn);
  view.setup(box);
  const auto outline1 = cube_outline(view);

  const CubePixels c0 = cube_pixels(before, outline0, outline1);
  ASSERT_GT(c0.count, 500) << "the cube is on screen before the drag";

  const Window window = program_window();
  int rx = 0, ry = 0;
  ASSERT_TRUE(window_origin(window, &rx, &ry));
  /* Window pixels count from the bottom, the X server's from the top. */
  const int sx = rx + box.xmin + width / 4, sy = ry + (before.height - 1 - (box.ymin + height / 2));
  XTestFakeMotionEvent(display, -1, sx, sy, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  XTestFakeButtonEvent(display, 2, True, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  for (int step = 1; step <= 10; step++) {
    XTestFakeMotionEvent(display, -1, sx + 10 * step, sy, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
  XTestFakeButtonEvent(display, 2, False, 0);
  XSync(display, False);

  /* A slow program may not have redrawn yet: the frame before the drag is no "after". A starved
   * one can rest for a while on a step inside the drag, so no pause in the redraws marks its
   * end: wait for the picture the whole turn gives, as long as a loaded machine needs. */
  const auto m0 = outline_centre(outline0), m1 = outline_centre(outline1);
  const auto turned = [&](const Shot &shot) {
    const CubePixels c = cube_pixels(shot, outline1, outline0);
    return c.count > 500 && std::hypot(c.x - m1[0], c.y - m1[1]) < 1.5 && c.only_this > 0.8 &&
           c.only_other < 0.1;
  };
  Shot after;
  bool redrawn = false;
  for (auto until = std::chrono::steady_clock::now() + 30s;
       !(redrawn && turned(after)) && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(200ms)) {
    redrawn = read_window(display, window, &after) && after.width == before.width &&
              after.height == before.height && after.pixels != before.pixels;
  }
  save_png(after, std::string(QV_SCREENSHOT_DIR "/") + "view3d_navigate_after.png");
  ASSERT_TRUE(redrawn) << "the window never changed after the drag";
  const CubePixels c1 = cube_pixels(after, outline1, outline0);
  ASSERT_GT(c1.count, 500) << "the cube is on screen after the drag";
  ASSERT_GT(std::hypot(m1[0] - m0[0], m1[1] - m0[1]), 2.0) << "the turn moves the cube's centre";
  EXPECT_LT(std::hypot(c0.x - m0[0], c0.y - m0[1]), 1.5) << c0.x << ", " << c0.y;
  EXPECT_LT(std::hypot(c1.x - m1[0], c1.y - m1[1]), 1.5)
      << "the cube's centre is where the turned view puts it: (" << c1.x << ", " << c1.y
      << ") against (" << m1[0] << ", " << m1[1] << ")";
  EXPECT_GT(std::hypot(c1.x - c0.x, c1.y - c0.y), 2.0);
  /* Where only one of the two outlines lies, the cube is drawn in its own shot only. */
  EXPECT_GT(c0.only_this, 0.8);
  EXPECT_LT(c0.only_other, 0.1);
  EXPECT_GT(c1.only_this, 0.8);
  EXPECT_LT(c1.only_other, 0.1);
}

/* The camera's frame in its local space: the midpoints of its right and top edges, as the
 * camera drawer lays them out for a camera that is not looked through. */
std::vector<std::array<float, 3>> camera_frame_points(const QuorvFileData *qfd)
{
  for (Object *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->type == OB_CAMERA && ob->data) {
      const Camera *cam = static_cast<const Camera *>(ob->data);
      const float w = cam->drawsize * 1.28f, h = cam->drawsize * 1.024f;
      const float depth = -cam->drawsize * cam->lens / 16.0f;
      return {{w, 0.0f, depth}, {0.0f, -h, depth}};
    }
  }
  return {};
}

TEST_F(StartupWindow, ARightClickOnTheCameraFrameSelectsIt)
{
  StartupView view;
  ASSERT_TRUE(view.load());
  const auto frame = camera_frame_points(view.qfd);
  ASSERT_EQ(frame.size(), size_t(2)) << "the start-up document has a camera";
  start();
  Shot before;
  rcti box{};
  shoot(&before, &box, "view3d_select_before.png");
  if (HasFatalFailure()) {
    return;
  }
  view.setup(box);
  std::vector<std::array<int, 2>> on_frame;
  for (const auto &local : frame) {
    const auto p = view.project_local(view.camera, local[0], local[1], local[2]);
    on_frame.push_back(view.in_window(p));
  }
  for (const auto &p : on_frame) {
    ASSERT_TRUE(near_colour(before, p, {{0, 0, 0}})) << "an unselected camera is drawn black: "
                                                    << where(p, before);
  }

  const Window window = program_window();
  int rx = 0, ry = 0;
  ASSERT_TRUE(window_origin(window, &rx, &ry));
  XTestFakeMotionEvent(display, -1, rx + on_frame[0][0], ry + (before.height - 1 - on_frame[0][1]),
                       0);
  XSync(display, False);
  QV_xtest_sync(display);
  XTestFakeButtonEvent(display, 3, True, 0);
  XTestFakeButtonEvent(display, 3, False, 0);
  XSync(display, False);

  const RGB active = {255, 140, 25};
  Shot after;
  bool shown = false;
  for (auto until = std::chrono::steady_clock::now() + 20s;
       !shown && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(200ms)) {
    if (read_window(display, window, &after)) {
      shown = near_colour(after, on_frame[0], {active}) && near_colour(after, on_frame[1], {active});
    }
  }
  save_png(after, std::string(QV_SCREENSHOT_DIR "/") + "view3d_select_after.png");
  for (const auto &p : on_frame) {
    EXPECT_TRUE(near_colour(after, p, {active})) << "the selected camera's frame: "
                                                 << where(p, after);
  }
}

/* The camera's whole drawing in its local space: the frame's corners, its apex and the tip of
 * the triangle above the frame. */
std::vector<std::array<float, 3>> camera_drawing_points(const QuorvFileData *qfd)
{
  const auto mid = camera_frame_points(qfd);
  if (mid.size() != 2) {
    return {};
  }
  const float w = mid[0][0], h = -mid[1][1], depth = mid[0][2];
  return {{-w, -h, depth}, {w, -h, depth}, {w, h, depth}, {-w, h, depth},
          {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f * h, depth}};
}

TEST_F(StartupWindow, ABorderDragAroundTheCameraSelectsOnlyTheCamera)
{
  StartupView view;
  ASSERT_TRUE(view.load());
  const auto drawing = camera_drawing_points(view.qfd);
  const auto frame = camera_frame_points(view.qfd);
  ASSERT_EQ(frame.size(), size_t(2)) << "the start-up document has a camera";
  /* Wireframe, so that the cube's edges show its selection state. */
  for (ScrArea *area = static_cast<ScrArea *>(view.qfd->curscreen->areabase.first); area;
       area = area->next) {
    if (area->spacetype == SPACE_VIEW3D) {
      static_cast<View3D *>(area->spacedata.first)->drawtype = 2;
    }
  }
  /* Nothing selected at the start, so that the only selection afterwards is the border's (the
   * gesture extends the selection by default). */
  for (Scene *sce = static_cast<Scene *>(view.qfd->main->scenes.first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    for (Base *base = static_cast<Base *>(sce->base.first); base; base = base->next) {
      base->flag &= ~BA_SELECT;
      if (base->object) {
        base->object->flag &= ~BA_SELECT;
      }
    }
  }
  const std::string document = (folder / "border.quorv").string();
  ASSERT_EQ(QVO_write_file(view.qfd->main, document.c_str(), 0, nullptr), 1);
  start(document);
  Shot before;
  rcti box{};
  shoot(&before, &box, "view3d_border_before.png");
  if (HasFatalFailure()) {
    return;
  }
  view.setup(box);
  rcti drag = {INT_MAX, INT_MIN, INT_MAX, INT_MIN};
  for (const auto &local : drawing) {
    const auto p = view.in_window(view.project_local(view.camera, local[0], local[1], local[2]));
    drag.xmin = std::min(drag.xmin, p[0] - 10);
    drag.xmax = std::max(drag.xmax, p[0] + 10);
    drag.ymin = std::min(drag.ymin, p[1] - 10);
    drag.ymax = std::max(drag.ymax, p[1] + 10);
  }
  ASSERT_TRUE(drag.xmin > box.xmin && drag.xmax < box.xmax && drag.ymin > box.ymin &&
              drag.ymax < box.ymax)
      << "the camera lies inside the 3D view";
  std::vector<std::array<int, 2>> cube_edges;
  for (const auto &local : {std::array<float, 3>{1.0f, -1.0f, 0.5f},
                            std::array<float, 3>{0.0f, -1.0f, 1.0f}}) {
    cube_edges.push_back(
        view.in_window(view.project_local(view.cube, local[0], local[1], local[2])));
  }
  for (int corner = 0; corner < 8; corner++) {
    const auto p =
        view.in_window(view.project_local(view.cube, corner & 1 ? 1.0f : -1.0f,
                                          corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f));
    ASSERT_FALSE(p[0] >= drag.xmin && p[0] <= drag.xmax && p[1] >= drag.ymin &&
                 p[1] <= drag.ymax)
        << "the border must leave the cube out";
  }
  const RGB active = {255, 140, 25}, selected = {241, 88, 0};
  for (const auto &p : cube_edges) {
    ASSERT_TRUE(near_colour(before, p, {{0, 0, 0}})) << "the cube starts unselected: "
                                                     << where(p, before);
  }

  std::vector<std::array<int, 2>> on_frame;
  for (const auto &local : frame) {
    on_frame.push_back(
        view.in_window(view.project_local(view.camera, local[0], local[1], local[2])));
    ASSERT_TRUE(near_colour(before, on_frame.back(), {{0, 0, 0}}))
        << "the camera starts unselected: " << where(on_frame.back(), before);
  }

  const Window window = program_window();
  int rx = 0, ry = 0;
  ASSERT_TRUE(window_origin(window, &rx, &ry));
  /* Window pixels count from the bottom, the X server's from the top. */
  auto screen_y = [&](int y) { return ry + (before.height - 1 - y); };
  XTestFakeMotionEvent(display, -1, rx + drag.xmin, screen_y(drag.ymax), 0);
  XSync(display, False);
  QV_xtest_sync(display);
  const KeyCode b = XKeysymToKeycode(display, XK_b);
  XTestFakeKeyEvent(display, b, True, 0);
  XTestFakeKeyEvent(display, b, False, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  XTestFakeButtonEvent(display, 1, True, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  for (int step = 1; step <= 10; step++) {
    XTestFakeMotionEvent(display, -1, rx + drag.xmin + (drag.xmax - drag.xmin) * step / 10,
                         screen_y(drag.ymax - (drag.ymax - drag.ymin) * step / 10), 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);

  Shot after;
  bool shown = false;
  for (auto until = std::chrono::steady_clock::now() + 20s;
       !shown && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(200ms)) {
    if (read_window(display, window, &after)) {
      shown = near_colour(after, on_frame[0], {selected}) &&
              near_colour(after, on_frame[1], {selected});
    }
  }
  save_png(after, std::string(QV_SCREENSHOT_DIR "/") + "view3d_border_after.png");
  for (const auto &p : on_frame) {
    EXPECT_TRUE(near_colour(after, p, {selected})) << "the camera is selected, not active: "
                                                   << where(p, after);
  }
  for (const auto &p : cube_edges) {
    EXPECT_TRUE(near_colour(after, p, {{0, 0, 0}})) << "the cube stays unselected: "
                                                    << where(p, after);
  }
  const auto lamp = view.in_window(view.project_local(view.lamp, 0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(near_colour(after, lamp, {active, selected})) << "the lamp stays unselected: "
                                                             << where(lamp, after);
}


/* The cube's extent along a row (horizontal) or a column through p: the run of lit grey pixels
 * that contains p. */
int grey_run(const Shot &shot, std::array<int, 2> p, bool horizontal)
{
  auto grey = [&](int x, int y) {
    const RGB c = shot.at(x, y);
    const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    return lo >= 0 && hi - lo <= 2 && c != BACK && lo > 60;
  };
  if (!grey(p[0], p[1])) {
    return 0;
  }
  int a = 0, b = 0;
  while (horizontal ? grey(p[0] - a - 1, p[1]) : grey(p[0], p[1] - a - 1)) {
    a++;
  }
  while (horizontal ? grey(p[0] + b + 1, p[1]) : grey(p[0], p[1] + b + 1)) {
    b++;
  }
  return a + b + 1;
}

TEST_F(StartupWindow, NumpadOneAnimatesToTheFrontViewWhereTheCubeIsASquare)
{
  StartupView view;
  ASSERT_TRUE(view.load());
  ASSERT_NE(view.qfd->user, nullptr) << "the start-up document holds the preferences";
  /* The preferences of the built-in document with a half-second transition, as the user's own
   * start-up document in the private home folder. */
  static std::string settings;
  settings = folder.string();
  const UserDef saved_userdef = QKE_userdef;
  QKE_userdef = *view.qfd->user;
  /* Sanitized builds draw several times slower: under load a half-second transition could pass
   * in one redraw there, so they watch a longer one. */
#if defined(__SANITIZE_ADDRESS__)
  QKE_userdef.smooth_viewtx = 2000;
#else
  QKE_userdef.smooth_viewtx = 500;
#endif
  QVO_settings_folder_set(settings.c_str());
  const std::string startup = (folder / QVO_STARTUP_FILE).string();
  const int written = QVO_write_file(view.qfd->main, startup.c_str(), 0, nullptr);
  QVO_settings_folder_set(nullptr);
  QKE_userdef = saved_userdef;
  ASSERT_EQ(written, 1) << startup;

  start();
  Shot before;
  rcti box{};
  shoot(&before, &box, "view3d_smooth_before.png");
  if (HasFatalFailure()) {
    return;
  }
  const Window window = program_window();
  int rx = 0, ry = 0;
  ASSERT_TRUE(window_origin(window, &rx, &ry));
  const int cx = (box.xmin + box.xmax) / 2, cy = (box.ymin + box.ymax) / 2;
  XTestFakeMotionEvent(display, -1, rx + cx, ry + (before.height - 1 - cy), 0);
  XSync(display, False);
  QV_xtest_sync(display);
  /* The front face seen head-on: a square with upright sides, rows and columns clear of the
   * cursor drawn at the cube's centre. */
  const auto front_square = [&](const Shot &shot) {
    const int width = grey_run(shot, {cx, cy + 28}, true);
    const int height = grey_run(shot, {cx + 28, cy}, false);
    return width > 60 && std::abs(width - height) <= 2 &&
           std::abs(grey_run(shot, {cx, cy - 28}, true) - width) <= 1 &&
           std::abs(grey_run(shot, {cx - 28, cy}, false) - height) <= 1;
  };
  /* Every distinct picture the window shows from a numpad key until it rests; with the front
   * view to come, only a rest there counts, since a starved program can stop drawing for longer
   * than the rest rule within the transition. */
  const auto watch = [&](KeySym sym, const Shot &start, bool to_front) {
    std::vector<Shot> frames;
    frames.push_back(start);
    const KeyCode key = XKeysymToKeycode(display, sym);
    if (key == 0) {
      ADD_FAILURE() << "no key code for the numeric pad";
      return frames;
    }
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    XSync(display, False);
    /* A loaded machine may take seconds to take the key: the rest rule starts at the first
     * change. */
    auto last_change = std::chrono::steady_clock::now();
    for (auto until = last_change + 30s; std::chrono::steady_clock::now() < until;) {
      Shot now;
      if (!read_window(display, window, &now) || now.width != start.width) {
        continue;
      }
      if (now.pixels != frames.back().pixels) {
        frames.push_back(std::move(now));
        last_change = std::chrono::steady_clock::now();
      }
      else if (frames.size() > 1 && std::chrono::steady_clock::now() - last_change > 1500ms &&
               (!to_front || front_square(frames.back()))) {
        break;
      }
    }
    return frames;
  };
  std::vector<Shot> frames = watch(XK_KP_End, before, true);
  /* A loaded machine can starve the program for the whole transition, so that one redraw
   * shows its end: then turn to the right view and back again, a few times at most. */
  for (int attempt = 0; frames.size() < 3 && attempt < 3 && !HasFailure(); attempt++) {
    const std::vector<Shot> away = watch(XK_KP_Next, frames.back(), false);
    frames = watch(XK_KP_End, away.back(), true);
  }
  const Shot &after = frames.back();
  save_png(after, std::string(QV_SCREENSHOT_DIR "/") + "view3d_smooth_after.png");
  /* The start, the front view and at least one step between them: a slow frame rate under
   * load may leave only one. */
  EXPECT_GE(frames.size(), size_t(3))
      << "the change is drawn in steps between the start and the front view";

  /* Rows and columns clear of the cursor drawn at the cube's centre. */
  const int width = grey_run(after, {cx, cy + 28}, true);
  const int height = grey_run(after, {cx + 28, cy}, false);
  EXPECT_GT(width, 60) << where({cx, cy + 28}, after);
  EXPECT_NEAR(width, height, 2) << "the front face seen head-on";
  EXPECT_NEAR(grey_run(after, {cx, cy - 28}, true), width, 1) << "and its sides are upright";
  EXPECT_NEAR(grey_run(after, {cx - 28, cy}, false), height, 1);
}

/* The main region's pixels of a shot. */
std::vector<RGB> region_pixels(const Shot &shot, const rcti &box)
{
  std::vector<RGB> out;
  for (int y = box.ymin; y <= box.ymax; y++) {
    for (int x = box.xmin; x <= box.xmax; x++) {
      out.push_back(shot.at(x, y));
    }
  }
  return out;
}

/* The corners of the fly navigation's marks in a main region, each with the direction of its two
 * arms. */
std::array<std::array<int, 4>, 4> fly_marks(const rcti &box)
{
  const int winx = box.xmax - box.xmin + 1, winy = box.ymax - box.ymin + 1;
  const int x1 = box.xmin + int(0.45f * float(winx)), x2 = box.xmin + int(0.55f * float(winx));
  const int y1 = box.ymin + int(0.45f * float(winy)), y2 = box.ymin + int(0.55f * float(winy));
  return {{{x1, y1, 1, 1}, {x2, y1, -1, 1}, {x2, y2, -1, -1}, {x1, y2, 1, -1}}};
}

bool fly_marks_shown(const Shot &shot, const rcti &box)
{
  for (const auto &m : fly_marks(box)) {
    if (!near_colour(shot, {m[0] + 3 * m[2], m[1]}, {{0, 0, 0}}) ||
        !near_colour(shot, {m[0], m[1] + 3 * m[3]}, {{0, 0, 0}})) {
      return false;
    }
  }
  return true;
}

/* The cube's lit pixels in the main region, leaving out the fly navigation's marks (drawn as
 * flight starts, before the view has moved): their number and mean position. */
struct CubeSpot {
  int count = 0;
  double x = 0, y = 0;
};

CubeSpot cube_spot(const Shot &shot, const rcti &box)
{
  const auto marks = fly_marks(box);
  auto near_mark = [&](int x, int y) {
    return std::any_of(marks.begin(), marks.end(), [&](const std::array<int, 4> &m) {
      return std::abs(x - m[0]) <= 8 && std::abs(y - m[1]) <= 8;
    });
  };
  CubeSpot spot;
  for (int y = box.ymin; y <= box.ymax; y++) {
    for (int x = box.xmin; x <= box.xmax; x++) {
      if (cube_grey(shot.at(x, y)) && !near_mark(x, y)) {
        spot.count++;
        spot.x += x;
        spot.y += y;
      }
    }
  }
  if (spot.count) {
    spot.x /= spot.count;
    spot.y /= spot.count;
  }
  return spot;
}

/* The cube has left its place: most of it gone, or its middle ten pixels away. */
bool cube_moved(const CubeSpot &from, const CubeSpot &to)
{
  return to.count * 2 < from.count || std::hypot(to.x - from.x, to.y - from.y) >= 10.0;
}

TEST_F(StartupWindow, ShiftFFliesAndEscapeLeavesTheViewExactlyAsItWas)
{
  start();
  Shot first;
  rcti box{};
  shoot(&first, &box, "view3d_fly_before.png");
  if (HasFatalFailure()) {
    return;
  }
  const Window window = program_window();
  int rx = 0, ry = 0;
  ASSERT_TRUE(window_origin(window, &rx, &ry));
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L), f = XKeysymToKeycode(display, XK_f),
                escape = XKeysymToKeycode(display, XK_Escape);
  ASSERT_TRUE(shift && f && escape);

  /* One flight: shift-F with the pointer at the centre, then the pointer held right of the
   * centre beyond the dead zone, so that the view turns; true when the view turned and escape
   * brought back the region's pixels of before. */
  auto fly_and_escape = [&](const Shot &before, Shot *after, bool compare) {
    const int cx = (box.xmin + box.xmax) / 2, cy = (box.ymin + box.ymax) / 2;
    auto pointer_to = [&](int x, int y) {
      XTestFakeMotionEvent(display, -1, rx + x, ry + (before.height - 1 - y), 0);
      XSync(display, False);
    };
    pointer_to(cx, cy);
    QV_xtest_sync(display);
    XTestFakeKeyEvent(display, shift, True, 0);
    XTestFakeKeyEvent(display, f, True, 0);
    XTestFakeKeyEvent(display, f, False, 0);
    XTestFakeKeyEvent(display, shift, False, 0);
    XSync(display, False);
    /* Flying shows the navigation corner marks; the program has warped the pointer to the
     * centre by then. */
    const std::vector<RGB> start_pixels = region_pixels(before, box);
    EXPECT_FALSE(fly_marks_shown(before, box)) << "no flight before shift-F";
    bool flying = false;
    Shot marked;
    for (auto until = std::chrono::steady_clock::now() + 30s;
         !flying && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms)) {
      flying = read_window(display, window, &marked) && marked.width == before.width &&
               fly_marks_shown(marked, box);
    }
    EXPECT_TRUE(flying) << "shift-F showed no fly navigation marks";
    /* The pointer has stayed in the dead zone: this is still the view of before. (The first
     * picture after start-up differs from later ones, so it is no measure.) */
    const CubeSpot start_spot = cube_spot(marked, box);
    EXPECT_GT(start_spot.count, 500) << "the cube is on screen as the flight starts";
    pointer_to(cx + (box.xmax - box.xmin) / 8, cy);
    bool turned = false;
    Shot turning;
    for (auto until = std::chrono::steady_clock::now() + 30s;
         flying && !turned && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms)) {
      turned = read_window(display, window, &turning) && turning.width == before.width &&
               cube_moved(start_spot, cube_spot(turning, box));
    }
    if (turning.width > 0) {
      save_png(turning, std::string(QV_SCREENSHOT_DIR "/") + "view3d_fly_turning.png");
    }
    EXPECT_TRUE(turned) << "the view did not turn with the pointer right of the centre";
    XTestFakeKeyEvent(display, escape, True, 0);
    XTestFakeKeyEvent(display, escape, False, 0);
    XSync(display, False);
    /* Without a picture to compare, the flight's end shows as the marks going: a starved
     * program can rest on a flying picture for longer than a settling read waits. */
    bool restored = false, landed = false;
    for (auto until = std::chrono::steady_clock::now() + 30s;
         !(compare ? restored : landed) && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(200ms)) {
      landed = read_window(display, window, after) && after->width == before.width &&
               !fly_marks_shown(*after, box);
      restored = landed && region_pixels(*after, box) == start_pixels;
    }
    if (!restored) {
      read_window(display, window, after);
      settle(window, after);
    }
    EXPECT_TRUE(landed) << "escape did not end the flight";
    return turned && restored;
  };

  /* The first redraw after start-up draws the screen's edges and lights afresh: compare a flight
   * between two redrawn pictures. */
  Shot redrawn, after;
  fly_and_escape(first, &redrawn, false);
  save_png(redrawn, std::string(QV_SCREENSHOT_DIR "/") + "view3d_fly_redrawn.png");
  EXPECT_TRUE(fly_and_escape(redrawn, &after, true))
      << "the flight did not turn the view, or escape did not bring back the view of before";
  save_png(after, std::string(QV_SCREENSHOT_DIR "/") + "view3d_fly_after.png");
}

/* T over the view shows the tool shelf at the view's left side, and T again hides it. */
TEST_F(StartupWindow, TOpensTheToolShelf)
{
  start();
  Shot before;
  rcti box{};
  shoot(&before, &box, "view3d_toolshelf_before.png");
  if (HasFatalFailure()) {
    return;
  }
  const Window window = program_window();
  int rx = 0, ry = 0;
  ASSERT_TRUE(window_origin(window, &rx, &ry));
  const int cx = (box.xmin + box.xmax) / 2, cy = (box.ymin + box.ymax) / 2;
  XTestFakeMotionEvent(display, -1, rx + cx, ry + (before.height - 1 - cy), 0);
  XSync(display, False);
  QV_xtest_sync(display);
  const KeyCode t = XKeysymToKeycode(display, XK_t);
  ASSERT_NE(t, 0);

  /* The picture after a T press, once it has changed and rests. */
  auto press_t = [&](const Shot &from, Shot *to) {
    XTestFakeKeyEvent(display, t, True, 0);
    XTestFakeKeyEvent(display, t, False, 0);
    XSync(display, False);
    for (auto until = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(200ms)) {
      if (read_window(display, window, to) && to->width == from.width &&
          to->pixels != from.pixels) {
        settle(window, to);
        return;
      }
    }
  };
  Shot open;
  press_t(before, &open);
  save_png(open, std::string(QV_SCREENSHOT_DIR "/") + "view3d_toolshelf_open.png");
  /* Along the row through the view's centre, clear of the panel's text. */
  auto first_back = [&](const Shot &shot) {
    for (int x = 0; x < shot.width; x++) {
      if (shot.at(x, cy) == BACK) {
        return x;
      }
    }
    return -1;
  };
  EXPECT_GT(first_back(open) - first_back(before), 100) << "the shelf takes the view's left side";
  EXPECT_NEAR(background_box(open, BACK).xmax, box.xmax, 2) << "the view keeps its right side";
  const std::array<int, 2> shelf = {box.xmin + 40, cy};
  EXPECT_NE(open.at(shelf[0], shelf[1]), BACK) << where(shelf, open);
  EXPECT_TRUE(near_grey(open, shelf, BACK)) << "a panel region's grey " << where(shelf, open);

  Shot closed;
  press_t(open, &closed);
  EXPECT_EQ(first_back(closed), first_back(before)) << "T again hides the shelf";
  EXPECT_EQ(closed.at(shelf[0], shelf[1]), BACK) << where(shelf, closed);
}

/* The header strip below or above the main region: the rows next to it in its own colour. */
int header_row(const Shot &shot, const rcti &box, RGB colour)
{
  const int x = box.xmax - 4;
  for (int d = 1; d <= 30; d++) {
    if (shot.at(x, box.ymin - d) == colour) {
      return box.ymin - d;
    }
    if (shot.at(x, box.ymax + d) == colour) {
      return box.ymax + d;
    }
  }
  return -1;
}

TEST_F(StartupWindow, HeaderStripAndPropertiesRegionWithN)
{
  start();
  Shot before;
  rcti box{};
  shoot(&before, &box, "view3d_header_before.png");
  if (HasFatalFailure()) {
    return;
  }
  const RGB header = {114, 114, 114};
  const int row = header_row(before, box, header);
  ASSERT_GE(row, 0) << "no header strip next to the view: "
                    << where({box.xmax - 4, box.ymin - 13}, before);
  /* The mode menu and the other buttons draw over the strip's left part. */
  int drawn = 0;
  for (int y = row - 26; y <= row + 26; y++) {
    if (before.at(box.xmax - 4, y) != header) {
      continue;
    }
    for (int x = box.xmin; x < box.xmin + 400 && x < box.xmax; x++) {
      drawn += before.at(x, y) != header;
    }
  }
  EXPECT_GT(drawn, 100) << "the header shows its buttons";

  const Window window = program_window();
  int rx = 0, ry = 0;
  ASSERT_TRUE(window_origin(window, &rx, &ry));
  const int cx = (box.xmin + box.xmax) / 2, cy = (box.ymin + box.ymax) / 2;
  XTestFakeMotionEvent(display, -1, rx + cx, ry + (before.height - 1 - cy), 0);
  XSync(display, False);
  QV_xtest_sync(display);
  const KeyCode n = XKeysymToKeycode(display, XK_n);
  ASSERT_NE(n, 0);
  XTestFakeKeyEvent(display, n, True, 0);
  XTestFakeKeyEvent(display, n, False, 0);
  XSync(display, False);

  /* The view's background ends where the region begins, along an empty row near the top. */
  const int empty_row = box.ymax - 60;
  auto view_right_edge = [&](const Shot &shot) {
    int x = box.xmin + 30;
    while (x <= box.xmax && shot.at(x, empty_row) == BACK) {
      x++;
    }
    return x - 1;
  };
  const int view_edge = view_right_edge(before);
  ASSERT_GT(view_edge, box.xmin + 400) << "the row is empty before N";
  Shot after;
  int edge = view_edge;
  for (auto until = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(200ms)) {
    if (read_window(display, window, &after) && after.width == before.width &&
        view_right_edge(after) < view_edge - 100) {
      settle(window, &after);
      edge = view_right_edge(after);
      break;
    }
  }
  save_png(after, std::string(QV_SCREENSHOT_DIR "/") + "view3d_properties_region.png");
  ASSERT_LT(edge, view_edge - 100) << "N opened no region at the right";
  EXPECT_NEAR(view_edge - edge, 180, 2) << "the properties region is 180 pixels wide";

  /* Low in the region, under its panels (the view's own drawing may reach up to there). */
  int free_y = box.ymin + 10;
  while (free_y < box.ymin + 200 && before.at(view_edge - 90, free_y) != BACK) {
    free_y++;
  }
  const std::array<int, 2> free_part = {view_edge - 90, free_y};
  EXPECT_EQ(before.at(free_part[0], free_part[1]), BACK) << where(free_part, before);
  EXPECT_EQ(after.at(free_part[0], free_part[1]), header) << where(free_part, after);
  /* The "Transform" panel at the top of the region draws its header and buttons there. */
  int panel = 0;
  for (int y = box.ymax - 60; y <= box.ymax; y++) {
    for (int x = edge + 10; x < view_edge - 10; x++) {
      panel += after.at(x, y) != header;
    }
  }
  EXPECT_GT(panel, 500) << "no panel at the top of the properties region";
}

} // namespace

/* The cube's faces that turn towards the viewer: corners in the order that winds outwards, so a
 * face seen from outside runs counter-clockwise on screen (y up). */
struct CubeFace {
  const char *name;
  std::array<std::array<float, 3>, 4> corners;
};
const CubeFace CUBE_FACES[] = {
    {"-Y", {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}}},
    {"+X", {{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}}},
    {"+Y", {{{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}}},
    {"-X", {{{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}}}},
};

bool face_towards_viewer(StartupView &view, const CubeFace &face)
{
  double area = 0;
  for (size_t i = 0; i < 4; i++) {
    const auto &a = face.corners[i], &b = face.corners[(i + 1) % 4];
    const auto pa = view.project_local(view.cube, a[0], a[1], a[2]);
    const auto pb = view.project_local(view.cube, b[0], b[1], b[2]);
    area += double(pa[0]) * pb[1] - double(pb[0]) * pa[1];
  }
  return area > 0;
}

TEST_F(StartupWindow, SolidSidesHideTheFloorLinesTheyHoldAndTheSelectedCubeIsOutlined)
{
  StartupView view;
  ASSERT_TRUE(view.load());
  start();
  Shot shot;
  rcti box{};
  shoot(&shot, &box, "view3d_solid_grid_outline.png");
  if (HasFatalFailure()) {
    return;
  }
  view.setup(box);
  /* The floor lines at x = ±1 and y = ±1 lie in the cube's sides along z = 0: where a side
   * faces the viewer its own flat colour must win over the line, all along it. */
  int sides = 0;
  for (const CubeFace &face : CUBE_FACES) {
    if (!face_towards_viewer(view, face)) {
      continue;
    }
    SCOPED_TRACE(face.name);
    sides++;
    const auto &a = face.corners[0], &b = face.corners[1];
    auto side_point = [&](float t, float z) {
      return view.in_window(
          view.project_local(view.cube, a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, z));
    };
    /* The 3D cursor at the origin is drawn over the sides. */
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const auto cursor = view.in_window(view.project(origin));
    auto clear_of_cursor = [&](std::array<int, 2> p) {
      return std::hypot(p[0] - cursor[0], p[1] - cursor[1]) > 24.0;
    };
    const auto reference = side_point(0.15f, 0.5f);
    const RGB side = shot.at(reference[0], reference[1]);
    ASSERT_TRUE(cube_grey(side)) << where(reference, shot);
    int other = 0;
    std::string first;
    for (float t = 0.1f; t <= 0.9f; t += 0.02f) {
      const auto p = side_point(t, 0.0f);
      if (clear_of_cursor(p) && shot.at(p[0], p[1]) != side) {
        if (other++ == 0) {
          first = where(p, shot);
        }
      }
    }
    EXPECT_EQ(other, 0) << "pixels along the floor line not in the side's colour, first "
                        << first;
  }
  EXPECT_EQ(sides, 2) << "the start-up view looks at two of the cube's sides";

  /* Just outside the silhouette, the selected object's outline in the active colour. */
  const auto hull = cube_outline(view);
  const auto centre = outline_centre(hull);
  int edges_outlined = 0;
  for (size_t i = 0; i < hull.size(); i++) {
    const auto &p = hull[i], &q = hull[(i + 1) % hull.size()];
    const double mx = (p[0] + q[0]) / 2, my = (p[1] + q[1]) / 2;
    const double dx = mx - centre[0], dy = my - centre[1], d = std::hypot(dx, dy);
    bool found = false;
    for (double s = -1.0; s <= 3.0 && !found; s += 1.0) {
      const int x = int(std::lround(mx + dx / d * s)), y = int(std::lround(my + dy / d * s));
      found = near_colour(shot, {x, y}, {{255, 140, 25}});
    }
    edges_outlined += found ? 1 : 0;
  }
  EXPECT_EQ(edges_outlined, int(hull.size())) << "silhouette edges with the outline colour";
}

/* The spread of grey among the pixels well inside the cube's outline. */
int cube_shading_spread(const Shot &shot, const std::vector<std::array<double, 2>> &hull)
{
  int lo = 255, hi = 0;
  for (int y = 0; y < shot.height; y++) {
    for (int x = 0; x < shot.width; x++) {
      const RGB c = shot.at(x, y);
      if (!inside(hull, x, y, -8.0) || !cube_grey(c)) {
        continue;
      }
      lo = std::min(lo, c[0]);
      hi = std::max(hi, c[0]);
    }
  }
  return hi - lo;
}

TEST_F(StartupWindow, SubdividedCubeStaysLitAtEveryLevel)
{
  StartupView view;
  ASSERT_TRUE(view.load());
  struct Row {
    const char *name;
    int levels;
  };
  for (const Row &row : {Row{"level 1", 1}, Row{"level 3", 3}, Row{"level 4", 4}}) {
    SCOPED_TRACE(row.name);
    const std::string script = (folder / "subsurf.py").string();
    FILE *f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f,
                 "import qpy\n"
                 "m = qpy.data.objects['Cube'].modifiers.new('Subsurf', 'SUBSURF')\n"
                 "m.levels = %d\n",
                 row.levels);
    std::fclose(f);
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), {"-P", script});
    ASSERT_GE(pid, 0);
    close_splash();
    Shot shot;
    rcti box{};
    shoot(&shot, &box, (std::string("view3d_subsurf_") + std::to_string(row.levels) + ".png").c_str());
    if (HasFatalFailure()) {
      return;
    }
    view.setup(box);
    /* Lit from the solid lights, the rounded cube shades from bright to dark; drawn unlit it is
     * one flat grey. */
    EXPECT_GT(cube_shading_spread(shot, cube_outline(view)), 40);
    QV_test_program_stop(&pid);
  }
}

/* Whether two shots agree on the square of half-size r around p. */
bool same_around(const Shot &a, const Shot &b, std::array<int, 2> p, int r)
{
  for (int y = p[1] - r; y <= p[1] + r; y++) {
    for (int x = p[0] - r; x <= p[0] + r; x++) {
      if (a.at(x, y) != b.at(x, y)) {
        return false;
      }
    }
  }
  return true;
}

TEST_F(StartupWindow, TheBrushCircleFollowsThePointerAfterAStroke)
{
  start();
  Shot shot;
  rcti box{};
  shoot(&shot, &box, "view3d_paint_cursor_start.png");
  if (HasFatalFailure()) {
    return;
  }
  auto move = [&](std::array<int, 2> p) { pointer_to(p, shot.height); };
  const int w = box.xmax - box.xmin, h = box.ymax - box.ymin;
  /* The upper left part of the view shows only the background: strokes there paint nothing. */
  const std::array<int, 2> centre = {box.xmin + w / 2, box.ymin + h / 2};
  const std::array<int, 2> rest = {box.xmin + w / 8, box.ymin + h / 8};
  const std::array<int, 2> from = {box.xmin + w / 5, box.ymax - h / 5};
  const std::array<int, 2> to = {from[0] + 60, from[1] - 40};
  const std::array<int, 2> later = {box.xmin + w * 3 / 4, box.ymin + h / 4};
  move(centre);
  QV_xtest_key(display, XK_v);
  move(rest);
  Shot before;
  shoot_resting(&before);
  save_png(before, std::string(QV_SCREENSHOT_DIR "/") + "view3d_paint_cursor_before.png");

  left_drag(from, to, 10, shot.height);
  move(later);
  Shot at_later;
  shoot_resting(&at_later);
  save_png(at_later, std::string(QV_SCREENSHOT_DIR "/") + "view3d_paint_cursor_after.png");
  move(rest);
  Shot at_rest;
  shoot_resting(&at_rest);

  EXPECT_FALSE(same_around(at_later, at_rest, later, 60)) << "the circle is drawn at the pointer";
  EXPECT_TRUE(same_around(at_rest, before, later, 60)) << "and leaves with it";
  EXPECT_TRUE(same_around(at_rest, before, to, 60)) << "nothing stays where the stroke ended";
}

TEST_F(StartupWindow, AnImageEditorShowsTheProjectionStrokeOnceItEnds)
{
  /* The outliner's area shows the cube's image, painted red in texture paint mode. */
  const std::string script = (folder / "texture_paint.py").string();
  FILE *f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("import qpy\n"
             "ob = qpy.data.objects['Cube']\n"
             "ob.data.add_uv_texture()\n"
             "img = qpy.data.images.new('Paint', 128, 128)\n"
             "for face in ob.data.uv_textures[0].data:\n"
             "    face.image = img\n"
             "for area in qpy.context.screen.areas:\n"
             "    if area.type == 'OUTLINER':\n"
             "        area.type = 'IMAGE_EDITOR'\n"
             "        area.spaces[0].image = img\n"
             "qpy.ops.paint.texture_paint_toggle()\n"
             "qpy.context.tool_settings.image_paint.brush.color = (1.0, 0.0, 0.0)\n",
             f);
  std::fclose(f);
  pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), {"-P", script});
  ASSERT_GE(pid, 0);
  close_splash();
  StartupView view;
  ASSERT_TRUE(view.load());
  Shot shot;
  rcti box{};
  shoot(&shot, &box, "view3d_texture_paint_before.png");
  if (HasFatalFailure()) {
    return;
  }
  view.setup(box);
  /* Pixels beside the view that turned red (the properties' icons are red already). */
  auto new_red_pixels = [&](const Shot &before, const Shot &now) {
    auto red = [](const RGB &c) { return c[0] > c[1] + 25 && c[0] > c[2] + 25; };
    int count = 0;
    for (int y = 0; y < now.height; y++) {
      for (int x = box.xmax + 4; x < now.width; x++) {
        count += (red(now.at(x, y)) && !red(before.at(x, y))) ? 1 : 0;
      }
    }
    return count;
  };

  /* Across the cube's middle, then away into empty space. */
  const auto start_at = view.in_window(view.project_local(view.cube, -0.6f, -1.0f, 0.6f));
  const auto end_at = view.in_window(view.project_local(view.cube, 1.0f, 0.6f, 0.6f));
  left_drag(start_at, end_at, 12, shot.height);
  pointer_to({box.xmin + 20, box.ymin + 20}, shot.height);
  Shot after;
  shoot_resting(&after);
  save_png(after, std::string(QV_SCREENSHOT_DIR "/") + "view3d_texture_paint_after.png");
  EXPECT_GT(new_red_pixels(shot, after), 20) << "the image editor redrew the painted image";
}
