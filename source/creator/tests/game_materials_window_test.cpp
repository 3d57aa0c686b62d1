/* Game materials as a new user sees them: a script makes a document whose game uses GLSL
 * materials, a red cube lit by a sun from the side and a cube textured with glmark2-data's
 * crate-base.png under a camera looking down; in the window, in textured shading through the
 * camera, P shows the red cube brighter on its lit side and the crate's top with the image's
 * mean colour. G runs the red cube's python controller, which gives its material a user shader
 * writing green: the cube turns green.
 * With the stereo setting on the dome in fisheye mode the game shows inside a circle, the
 * framing colour in the corners. */

#include "brick_links.h"
#include "game_window_fixture.h"

#include "qv_test_debian_package.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include "object_types.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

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
         "s.objects.active = cube\n"
         "qpy.ops.logic.sensor_add(type='KEYBOARD')\n"
         "cube.game.sensors[0].key = 'G'\n"
         "qpy.ops.logic.controller_add(type='PYTHON', name='Green')\n"
         "green = qpy.data.texts.new('green.py')\n"
         "green.write('import GameLogic\\n'\n"
         "    'own = GameLogic.getCurrentController().owner\\n'\n"
         "    'shader = own.meshes[0].materials[0].getShader()\\n'\n"
         "    'shader.setSource(\"void main() { gl_Position = ftransform(); }\", '\n"
         "    '\"void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\", 1)\\n')\n"
         "cube.game.controllers[0].text = green\n"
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

struct GameMaterialsWindow : GameWindowTest {
  Shot shot()
  {
    Shot s;
    QV_xtest_sync(display);
    const bool read = visit_pixels([&](int x, int y, int r, int g, int b) {
      s.width = std::max(s.width, x + 1);
      s.height = std::max(s.height, y + 1);
      s.pixels.push_back({r, g, b});
    });
    return read ? s : Shot();
  }
  /* Makes the document (links lets the test join its logic bricks), starts the program on it
   * with its scripts allowed and the game with P. */
  void start_game(const std::string &make, const std::function<void(Main *)> &links = nullptr)
  {
    ASSERT_NO_FATAL_FAILURE(make_document(make));
    if (links) {
      ASSERT_NO_FATAL_FAILURE(link_bricks(folder / "doc.quorv", links));
    }
    ASSERT_NO_FATAL_FAILURE(open_window({"-Y", "doc.quorv"}));
    /* Textured shading and the view through the scene camera, as a user sets them first. */
    QV_xtest_key(display, XK_z, {XK_Alt_L});
    QV_xtest_key(display, XK_KP_0);
    /* Both games show the world's blue around their view once they draw. */
    const auto blue = [](int r, int g, int b) { return r == 0 && g == 0 && b == 255; };
    const long blue_before = count_pixels(blue);
    ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
        << output();
    ASSERT_TRUE(shows(blue, blue_before + 10000)) << "the game never drew";
  }
  void stop_game()
  {
    QV_xtest_key(display, XK_Escape);
    EXPECT_TRUE(printed(kGameFinished)) << output();
  }
};

bool reads_red(const Pixel &p)
{
  return p[0] > 20 && p[1] < p[0] / 8 && p[2] < p[0] / 8;
}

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

  ASSERT_NO_FATAL_FAILURE(start_game(materials_script(crate), [](Main *main) {
    Object *cube = named<Object>(main->objects, "Cube");
    ASSERT_NE(cube, nullptr);
    link_sensor(cube, 0, {0});
  }));
  const Shot s = shot();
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
      if (reads_red(p)) {
        reds.push_back(p[0]);
      }
    }
  }
  ASSERT_GT(reds.size(), 200u) << "the cube reads red";
  std::sort(reds.begin(), reds.end());
  const int dim = reds[reds.size() / 10], bright = reds[reds.size() * 9 / 10];
  EXPECT_GT(bright, dim + 40) << "brighter on the side the sun faces";
  EXPECT_GT(bright, 150);

  /* G: the controller's shader paints the whole cube green, its material's light gone. */
  const auto green = [](int r, int g, int b) { return r == 0 && g == 255 && b == 0; };
  EXPECT_TRUE(press_until(XK_g, [&] { return count_pixels(green) >= long(reds.size() * 9 / 10); }))
      << count_pixels(green) << " green pixels for " << reds.size() << " red ones\n"
      << output();
  const Shot after = shot();
  stop_game();
  ASSERT_EQ(after.width, s.width);
  long still_red = 0;
  for (int y = view[1]; y <= view[3]; y++) {
    for (int x = view[0]; x < crate_box[0] - 5; x++) {
      still_red += reads_red(after.at(x, y));
    }
  }
  EXPECT_EQ(still_red, 0);
  EXPECT_EQ(output().find("Python script error"), std::string::npos) << output();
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
