/* Game materials as a new user sees them: a script makes a document whose game uses GLSL
 * materials, a red cube lit by a sun from the side and a cube textured with glmark2-data's
 * crate-base.png under a camera looking down; in the window, in textured shading through the
 * camera, P shows the red cube brighter on its lit side and the crate's top with the image's
 * mean colour.
 * With the stereo setting on the dome in fisheye mode the game shows inside a circle, the
 * framing colour in the corners. */

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_debian_package.h"
#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char *kStarted = "\nQuorvix Game Engine Started\n\n";
constexpr const char *kFinished = "\nQuorvix Game Engine Finished\n\n";

std::string materials_script(const std::string &crate)
{
  return "import qpy\n"
         "s = qpy.context.scene\n"
         "s.game_data.material_mode = 'GLSL'\n"
         "if s.world is None:\n"
         "    s.world = qpy.data.worlds.new('World')\n"
         "s.world.horizon_color = (0.0, 0.0, 1.0)\n"
         "s.world.ambient_color = (0.0, 0.0, 0.0)\n"
         "cam = qpy.data.objects['Camera']\n"
         "cam.location = (0.0, 0.0, 12.0)\n"
         "cam.rotation_euler = (0.0, 0.0, 0.0)\n"
         "lamp = qpy.data.objects['Lamp']\n"
         "lamp.data.type = 'SUN'\n"
         "lamp.rotation_euler = (0.0, 1.2, 0.0)\n"
         "cube = qpy.data.objects['Cube']\n"
         "cube.location = (-3.5, 0.0, 0.0)\n"
         "red = qpy.data.materials.new('Red')\n"
         "red.diffuse_color = (1.0, 0.0, 0.0)\n"
         "red.specular_intensity = 0.0\n"
         "cube.active_material = red\n"
         "qpy.ops.mesh.primitive_cube_add()\n"
         "crate = qpy.context.active_object\n"
         "qpy.ops.mesh.uv_texture_add()\n"
         "mat = qpy.data.materials.new('Crate')\n"
         "mat.shadeless = True\n"
         "tex = qpy.data.textures.new('crate')\n"
         "tex.type = 'IMAGE'\n"
         "tex = qpy.data.textures['crate']\n"
         "tex.image = qpy.data.images.load('" +
         crate +
         "')\n"
         "mat.add_texture(tex)\n"
         "mat.texture_slots[0].texture_coordinates = 'UV'\n"
         "crate.active_material = mat\n"
         "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";
}

constexpr const char *kDomeScript = "import qpy\n"
                                    "s = qpy.context.scene\n"
                                    "if s.world is None:\n"
                                    "    s.world = qpy.data.worlds.new('World')\n"
                                    "s.world.horizon_color = (0.0, 1.0, 0.0)\n"
                                    "s.game_data.framing_color = (0.0, 0.0, 1.0)\n"
                                    "s.game_data.stereo = 'DOME'\n"
                                    "s.game_data.dome_mode = 'FISHEYE'\n"
                                    "s.game_data.dome_angle = 180\n"
                                    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

using Pixel = std::array<int, 3>;

struct Shot {
  int width = 0, height = 0;
  std::vector<Pixel> pixels;
  const Pixel &at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

/* The bounding box of the pixels that pass. */
template<typename Test> bool bounds(const Shot &shot, Test test, int box[4])
{
  box[0] = shot.width;
  box[1] = shot.height;
  box[2] = box[3] = -1;
  for (int y = 0; y < shot.height; y++) {
    for (int x = 0; x < shot.width; x++) {
      if (test(shot.at(x, y))) {
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
      }
    }
  }
  return box[2] >= 0;
}

bool is(const Pixel &p, int r, int g, int b)
{
  return p[0] == r && p[1] == g && p[2] == b;
}

struct GameMaterialsWindow : ProgramFolderTest {
  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    ProgramFolderTest::SetUp();
    fs::copy_file(QV_STARTUP_DOC, folder / "startup.quorv");
  }
  void TearDown() override
  {
    if (display != nullptr) {
      XCloseDisplay(display);
    }
    QV_test_program_stop(&pid);
    ProgramFolderTest::TearDown();
  }
  std::string output() { return read_text_file(folder / "out.txt"); }
  bool printed(const char *text)
  {
    return QV_wait_until([&] { return output().find(text) != std::string::npos; },
                         std::chrono::seconds(60), std::chrono::milliseconds(50));
  }
  Shot shot()
  {
    Shot s;
    QV_xtest_sync(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
      return s;
    }
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
      return s;
    }
    s.width = attributes.width;
    s.height = attributes.height;
    for (int y = 0; y < s.height; y++) {
      for (int x = 0; x < s.width; x++) {
        const unsigned long p = XGetPixel(image, x, y);
        s.pixels.push_back({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
      }
    }
    XDestroyImage(image);
    return s;
  }
  /* Makes the document, starts the program on it and the game with P. */
  void start_game(const std::string &make)
  {
    write_text_file(folder / "make.py", make);
    const Outcome made = run_quorvix({"-b", "startup.quorv", "-P", "make.py"}, folder);
    ASSERT_TRUE(fs::exists(folder / "doc.quorv")) << made.out << made.err;
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(),
                                std::vector<std::string>{"doc.quorv"});
    ASSERT_GT(pid, 0);
    display = XOpenDisplay(QV_xvfb_display().c_str());
    ASSERT_NE(display, nullptr);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u);
    QV_xtest_pointer_to_middle(display, window);
    /* Textured shading and the view through the scene camera, as a user sets them first. */
    QV_xtest_key(display, XK_z, {XK_Alt_L});
    QV_xtest_key(display, XK_KP_0);
    ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kStarted); }))
        << output();
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  void stop_game()
  {
    QV_xtest_key(display, XK_Escape);
    EXPECT_TRUE(printed(kFinished)) << output();
  }

  int pid = 0;
  _XDisplay *display = nullptr;
  unsigned long window = 0;
};

TEST_F(GameMaterialsWindow, GlslMaterialsShowLampLightAndTheCrateImage)
{
  std::string why;
  const std::string root = qv_test::debian_package_root(QV_PROGRAM_TEST_CACHE, "glmark2-data",
                                                        &why);
  if (root.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string crate = root + "/usr/share/glmark2/textures/crate-base.png";
  IMB_library_init();
  ImBuf *image = IMB_imbuf_load_file(crate.c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(image, nullptr) << crate;
  double mean[3] = {0, 0, 0};
  const size_t count = size_t(image->width) * size_t(image->height);
  for (size_t i = 0; i < count; i++) {
    unsigned char rgba[4];
    std::memcpy(rgba, &image->byte_pixels[i], 4);
    for (int c = 0; c < 3; c++) {
      mean[c] += rgba[c];
    }
  }
  IMB_imbuf_release(image);
  IMB_library_exit();
  for (double &m : mean) {
    m /= double(count);
  }

  ASSERT_NO_FATAL_FAILURE(start_game(materials_script(crate)));
  const Shot s = shot();
  stop_game();
  ASSERT_GT(s.width, 0);

  /* The game's view: the world's blue around both cubes. */
  int view[4];
  ASSERT_TRUE(bounds(s, [](const Pixel &p) { return is(p, 0, 0, 255); }, view)) << output();
  const int cx = (view[0] + view[2]) / 2, cy = (view[1] + view[3]) / 2;
  /* The crate's top lies under the camera: from the centre out to the blue. */
  int crate_box[4] = {cx, cy, cx, cy};
  while (crate_box[0] > view[0] && !is(s.at(crate_box[0] - 1, cy), 0, 0, 255)) {
    crate_box[0]--;
  }
  while (crate_box[2] < view[2] && !is(s.at(crate_box[2] + 1, cy), 0, 0, 255)) {
    crate_box[2]++;
  }
  while (crate_box[1] > view[1] && !is(s.at(cx, crate_box[1] - 1), 0, 0, 255)) {
    crate_box[1]--;
  }
  while (crate_box[3] < view[3] && !is(s.at(cx, crate_box[3] + 1), 0, 0, 255)) {
    crate_box[3]++;
  }
  ASSERT_GT(crate_box[2] - crate_box[0], 40) << "the crate's top is seen";
  double seen[3] = {0, 0, 0};
  long n = 0;
  for (int y = crate_box[1] + 1; y < crate_box[3]; y++) {
    for (int x = crate_box[0] + 1; x < crate_box[2]; x++) {
      for (int c = 0; c < 3; c++) {
        seen[c] += s.at(x, y)[c];
      }
      n++;
    }
  }
  for (int c = 0; c < 3; c++) {
    SCOPED_TRACE(c);
    EXPECT_NEAR(seen[c] / double(n), mean[c], 10.0) << "the image's mean colour";
  }

  /* The red cube, left of the crate: its lit side and its top. */
  std::vector<int> reds;
  for (int y = view[1]; y <= view[3]; y++) {
    for (int x = view[0]; x < crate_box[0] - 5; x++) {
      const Pixel &p = s.at(x, y);
      if (p[0] > 20 && p[1] < p[0] / 8 && p[2] < p[0] / 8) {
        reds.push_back(p[0]);
      }
    }
  }
  ASSERT_GT(reds.size(), 200u) << "the cube reads red";
  std::sort(reds.begin(), reds.end());
  const int dim = reds[reds.size() / 10], bright = reds[reds.size() * 9 / 10];
  EXPECT_GT(bright, dim + 40) << "brighter on the side the sun faces";
  EXPECT_GT(bright, 150);
}

TEST_F(GameMaterialsWindow, AFisheyeDomeShowsTheGameInsideACircle)
{
  ASSERT_NO_FATAL_FAILURE(start_game(kDomeScript));
  const Shot s = shot();
  stop_game();
  ASSERT_GT(s.width, 0);
  int view[4];
  ASSERT_TRUE(bounds(s, [](const Pixel &p) { return is(p, 0, 0, 255); }, view)) << output();
  /* Inside the framing colour's box, the game's image. */
  int circle[4] = {view[2], view[3], view[0], view[1]};
  for (int y = view[1]; y <= view[3]; y++) {
    for (int x = view[0]; x <= view[2]; x++) {
      if (!is(s.at(x, y), 0, 0, 255)) {
        circle[0] = std::min(circle[0], x);
        circle[1] = std::min(circle[1], y);
        circle[2] = std::max(circle[2], x);
        circle[3] = std::max(circle[3], y);
      }
    }
  }
  EXPECT_TRUE(is(s.at((circle[0] + circle[2]) / 2, (circle[1] + circle[3]) / 2 - 40), 0, 255, 0))
      << "the world's green inside";
  const int w = circle[2] - circle[0], h = circle[3] - circle[1];
  ASSERT_GT(w, 100);
  EXPECT_NEAR(w, h, 4) << "as wide as high";
  long inside = 0;
  for (int y = circle[1]; y <= circle[3]; y++) {
    for (int x = circle[0]; x <= circle[2]; x++) {
      inside += !is(s.at(x, y), 0, 0, 255);
    }
  }
  const double share = double(inside) / double((w + 1) * (h + 1));
  EXPECT_NEAR(share, 3.14159 / 4.0, 0.05) << "a disc fills pi/4 of its square";
  const int inset = w / 20;
  const Pixel corners[4] = {s.at(circle[0] + inset, circle[1] + inset),
                            s.at(circle[2] - inset, circle[1] + inset),
                            s.at(circle[0] + inset, circle[3] - inset),
                            s.at(circle[2] - inset, circle[3] - inset)};
  for (const Pixel &corner : corners) {
    EXPECT_TRUE(is(corner, 0, 0, 255)) << corner[0] << " " << corner[1] << " " << corner[2];
  }
}

} // namespace
