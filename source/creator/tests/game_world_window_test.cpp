/* The world's colours reach the game as a new user sees them: a script gives the world a green
 * horizon and the cube logic of a kind the engine does not have yet; in the window, with
 * textured shading (Alt Z), P shows the game before a green background. */

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char *kStarted = "\nQuorvix Game Engine Started\n\n";
constexpr const char *kFinished = "\nQuorvix Game Engine Finished\n\n";

constexpr const char *kMakeScript =
    "import qpy\n"
    "scene = qpy.context.scene\n"
    "if scene.world is None:\n"
    "    scene.world = qpy.data.worlds.new('World')\n"
    "scene.world.horizon_color = (0.0, 1.0, 0.0)\n"
    "cube = qpy.data.objects['Cube']\n"
    "scene.objects.active = cube\n"
    "qpy.ops.logic.sensor_add(type='KEYBOARD')\n"
    "cube.game.sensors[0].key = 'SPACE'\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND')\n"
    "qpy.ops.logic.actuator_add(type='SOUND')\n"
    "qpy.ops.logic.actuator_add(type='FILTER_2D')\n"
    "cube.game.actuators[1].mode = 'INVERT'\n"
    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

struct GameWorldWindow : ProgramFolderTest {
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
  /* Pixels of exactly this colour in the window as drawn once all input is handled. */
  long count_colour(unsigned char r, unsigned char g, unsigned char b)
  {
    QV_xtest_sync(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
      return -1;
    }
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
      return -1;
    }
    long n = 0;
    for (int y = 0; y < attributes.height; y++) {
      for (int x = 0; x < attributes.width; x++) {
        const unsigned long p = XGetPixel(image, x, y);
        n += ((p >> 16) & 0xFF) == r && ((p >> 8) & 0xFF) == g && (p & 0xFF) == b;
      }
    }
    XDestroyImage(image);
    return n;
  }

  int pid = 0;
  _XDisplay *display = nullptr;
  unsigned long window = 0;
};

TEST_F(GameWorldWindow, GreenHorizonIsTheGamesBackground)
{
  write_text_file(folder / "make.py", kMakeScript);
  const Outcome made = run_quorvix({"-b", "startup.quorv", "-P", "make.py"}, folder);
  ASSERT_TRUE(fs::exists(folder / "doc.quorv")) << made.out << made.err;

  const std::vector<std::string> args = {"doc.quorv"};
  pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), args);
  ASSERT_GT(pid, 0);
  display = XOpenDisplay(QV_xvfb_display().c_str());
  ASSERT_NE(display, nullptr);
  window = QV_xvfb_top_window(display, 100, 30000);
  ASSERT_NE(window, 0u);
  QV_xtest_pointer_to_middle(display, window);
  QV_xtest_key(display, XK_z, {XK_Alt_L});
  const long before = count_colour(0, 255, 0);
  QV_xtest_key(display, XK_p);
  ASSERT_TRUE(printed(kStarted)) << output();
  /* The sound actuator has no engine class yet: one line names it, the rest still converts. */
  EXPECT_NE(output().find("Skipped actuator \"Sound\" of object \"Cube\": SOUND actuators"),
            std::string::npos)
      << output();
  long green = 0;
  QV_wait_until([&] { return (green = count_colour(0, 255, 0)) > before + 10000; },
                std::chrono::seconds(20), std::chrono::milliseconds(100));
  EXPECT_GT(green, before + 10000) << "green pixels before the game: " << before;
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kFinished)) << output();
}

} // namespace
