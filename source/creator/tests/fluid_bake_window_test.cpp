/* The fluid bake in the running program with its window on a private X server: the bake runs
 * as a job while the window goes on, its frames show the baked water, and Escape aborts it,
 * keeping the frames already written and never leaving a frame half written. */

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <signal.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

struct FluidBakeWindow : ProgramFolderTest {
  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    ProgramFolderTest::SetUp();
    fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  int surfaces()
  {
    int n = 0;
    for (const auto &entry : fs::directory_iterator(folder / "cache")) {
      const std::string name = entry.path().filename().string();
      n += name.rfind("fluidsurface_final_", 0) == 0 && name.find(".bobj.gz") != std::string::npos;
    }
    return n;
  }
  /* The script's lines that make the start-up cube a domain (resolution 32, its files in cache/)
   * with a box of water in its lower half. */
  std::string dam_script(int end_frame)
  {
    return "import qpy\n"
           "qpy.context.scene.frame_end = " + std::to_string(end_frame) + "\n"
           "dom = qpy.data.objects['Cube']\n"
           "m = dom.modifiers.new('Fluid', 'FLUID_SIMULATION')\n"
           "m.settings.type = 'DOMAIN'\n"
           "m.settings.resolution = 32\n"
           "m.settings.path = '" + (folder / "cache").string() + "/'\n"
           "qpy.ops.mesh.primitive_cube_add(location=(0, 0, -0.4))\n"
           "water = qpy.context.active_object\n"
           "water.scale = (0.6, 0.6, 0.5)\n"
           "water.modifiers.new('Fluid', 'FLUID_SIMULATION').settings.type = 'FLUID'\n"
           "qpy.context.scene.objects.active = dom\n";
  }
  int pid = -1;
  _XDisplay *display = nullptr;
  Window window = 0;
  /* Runs the program on the script and, once ready() holds, finds its window with the pointer
   * over its 3D view. */
  template <typename Ready> void start(const std::string &script, Ready &&ready)
  {
    write_text_file(folder / "s.py", script);
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), {"doc.quorv", "-P", "s.py"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(QV_wait_until(ready, std::chrono::seconds(120), std::chrono::milliseconds(50)))
        << read_text_file(folder / "out.txt");
    display = XOpenDisplay(QV_xvfb_display().c_str());
    ASSERT_NE(display, nullptr);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u);
    QV_xtest_pointer_to_middle(display, window);
  }
  void TearDown() override
  {
    if (pid > 0) {
      QV_test_program_stop(&pid);
    }
    if (display) {
      XCloseDisplay(display);
    }
    ProgramFolderTest::TearDown();
  }
};

/* The number of pixels in which two pictures of one window differ around its middle, inside the
 * start-up layout's 3D view (its headers, whose statistics change with the mesh, lie outside). */
long pixels_differing(XImage *a, XImage *b)
{
  const int width = std::min(a->width, b->width), height = std::min(a->height, b->height);
  long n = 0;
  for (int y = height / 4; y < height * 3 / 4; y++) {
    for (int x = width / 8; x < width * 5 / 8; x++) {
      n += XGetPixel(a, x, y) != XGetPixel(b, x, y);
    }
  }
  return n;
}

/* The window as it is drawn once the program has handled all input so far. */
XImage *window_picture(_XDisplay *display, unsigned long window)
{
  QV_xtest_sync(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    return nullptr;
  }
  return XGetImage(display, window, 0, 0, unsigned(attributes.width),
                   unsigned(attributes.height), AllPlanes, ZPixmap);
}

/* The whole of a surface file reads back: counts, vertices, normals, triangles, nothing more. */
bool surface_complete(const fs::path &file)
{
  gzFile gz = gzopen(file.c_str(), "rb");
  if (!gz) {
    return false;
  }
  bool ok = true;
  /* a velocity file holds only the first part */
  const bool velocities = file.string().find(".bvel.gz") != std::string::npos;
  for (int part = 0; part < (velocities ? 1 : 3) && ok; part++) {
    int count = 0;
    ok = gzread(gz, &count, 4) == 4 && count >= 0;
    std::string values(size_t(count) * 12, '\0');
    ok = ok && gzread(gz, values.data(), unsigned(values.size())) == int(values.size());
  }
  char extra;
  ok = ok && gzread(gz, &extra, 1) == 0;
  gzclose(gz);
  return ok;
}

TEST_F(FluidBakeWindow, EscapeAbortsTheBakeAndKeepsWholeFrames)
{
  fs::create_directories(folder / "cache");
  ASSERT_NO_FATAL_FAILURE(start(dam_script(400) + "print('bake', qpy.ops.fluid.bake())\n",
                                [&] { return surfaces() >= 3; }));
  QV_xtest_key(display, XK_Escape);
  /* Once aborted, no frame is added for several frames' time (a frame takes about one second). */
  int last = surfaces();
  EXPECT_TRUE(QV_wait_until_quiet(
      [&] {
        const int now = surfaces();
        return std::exchange(last, now) != now;
      },
      std::chrono::seconds(120), 50, std::chrono::milliseconds(100)));
  EXPECT_EQ(kill(pid, 0), 0) << "the program goes on";
  QV_test_program_stop(&pid);
  EXPECT_GE(last, 3);
  EXPECT_LT(last, 401);
  for (const auto &entry : fs::directory_iterator(folder / "cache")) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(surface_complete(entry.path()));
  }
  EXPECT_TRUE(fs::exists(folder / "cache" / "fluidsurface_final_0000.bobj.gz"));
}

TEST_F(FluidBakeWindow, FrameFiveShowsTheBakedWater)
{
  /* Only the domain is on the shown layer and only it is selected: what the view shows of the
   * objects is the domain's mesh, the baked water once there are files, else its own box. */
  fs::create_directories(folder / "cache");
  const fs::path last = folder / "cache" / "fluidsurface_final_0005.bobj.gz";
  ASSERT_NO_FATAL_FAILURE(start(dam_script(5) +
                                    "water.layers = [False, True] + [False] * 18\n"
                                    "water.selected = False\n"
                                    "dom.selected = True\n"
                                    "qpy.context.scene.frame_current = 5\n"
                                    "print('bake', qpy.ops.fluid.bake())\n",
                                [&] { return surface_complete(last); }));
  /* Each frame is shown anew: one frame on and back again. */
  auto frame_five = [&] {
    QV_xtest_key(display, XK_Right);
    QV_xtest_key(display, XK_Left);
    return window_picture(display, window);
  };
  XImage *water = frame_five();
  fs::rename(folder / "cache", folder / "moved");
  XImage *box = frame_five();
  QV_xtest_key(display, XK_h); /* hides the domain */
  XImage *empty = window_picture(display, window);
  ASSERT_TRUE(water && box && empty);
  const long water_pixels = pixels_differing(water, empty);
  const long box_pixels = pixels_differing(box, empty);
  EXPECT_GT(water_pixels, 1000) << "the water is drawn";
  EXPECT_LT(water_pixels, box_pixels) << "and it is not the domain's box";
  EXPECT_GT(pixels_differing(water, box), 1000);
  XDestroyImage(water);
  XDestroyImage(box);
  XDestroyImage(empty);
  EXPECT_EQ(kill(pid, 0), 0) << "the program goes on";
}

}  // namespace
