/* Physics in a game started from the editor, tried as a new user would: a cube made dynamic
 * ten units over a static plane falls while P runs the game with animation recording on, and
 * its recorded location keys end with it resting on the plane. */

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char *kStarted = "\nQuorvix Game Engine Started\n\n";
constexpr const char *kFinished = "\nQuorvix Game Engine Finished\n\n";

constexpr const char *kMakeScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "cube = qpy.data.objects['Cube']\n"
    "cube.location = (0.0, 0.0, 10.0)\n"
    "cube.game.physics_type = 'DYNAMIC'\n"
    "cube.game.use_collision_bounds = True\n"
    "cube.game.collision_bounds = 'BOX'\n"
    "qpy.ops.mesh.primitive_plane_add()\n"
    "plane = qpy.context.active_object\n"
    "plane.scale = (20.0, 20.0, 1.0)\n"
    "plane.game.physics_type = 'STATIC'\n"
    "s.objects.active = cube\n"
    "s.game_data.use_animation_record = True\n"
    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

/* The z values of the cube's recorded location keys, in frame order. */
constexpr const char *kKeysScript =
    "import qpy\n"
    "cube = qpy.data.objects['Cube']\n"
    "ad = cube.animation_data\n"
    "zs = []\n"
    "if ad is not None and ad.action is not None:\n"
    "    for fc in ad.action.fcurves:\n"
    "        if fc.data_path == 'location' and fc.array_index == 2:\n"
    "            zs = [k.co[1] for k in fc.keyframe_points]\n"
    "print('KEYS', ' '.join('%.6f' % z for z in zs))\n";

struct GamePhysicsWindow : ProgramFolderTest {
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

  int pid = 0;
  _XDisplay *display = nullptr;
};

TEST_F(GamePhysicsWindow, RecordedCubeFallsAndRestsOnThePlane)
{
  write_text_file(folder / "make.py", kMakeScript);
  const Outcome made = run_quorvix({"-b", "startup.quorv", "-P", "make.py"}, folder);
  ASSERT_TRUE(fs::exists(folder / "doc.quorv")) << made.out << made.err;

  pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), std::vector<std::string>{"doc.quorv"});
  ASSERT_GT(pid, 0);
  display = XOpenDisplay(QV_xvfb_display().c_str());
  ASSERT_NE(display, nullptr);
  const unsigned long window = QV_xvfb_top_window(display, 100, 30000);
  ASSERT_NE(window, 0u);
  QV_xtest_pointer_to_middle(display, window);
  QV_xtest_key(display, XK_p);
  ASSERT_TRUE(printed(kStarted)) << output();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kFinished)) << output();
  ASSERT_FALSE(QV_xtest_save_copy(display, (folder / "doc.quorv").string(),
                                  (folder / "after.quorv").string())
                   .empty())
      << output();

  write_text_file(folder / "keys.py", kKeysScript);
  const Outcome keys = run_quorvix({"-b", "after.quorv", "-P", "keys.py"}, folder);
  const size_t at = keys.out.find("KEYS");
  ASSERT_NE(at, std::string::npos) << keys.out << keys.err;
  std::istringstream line(keys.out.substr(at + 4, keys.out.find('\n', at) - at - 4));
  std::vector<double> zs;
  for (double z; line >> z;) {
    zs.push_back(z);
  }
  ASSERT_GE(zs.size(), 60u) << "a second of keys at least";
  EXPECT_LT(zs[zs.size() / 4], zs.front()) << "the cube falls";
  EXPECT_NEAR(zs.back(), 1.0, 1e-3) << "at rest on the plane at its half height";
  EXPECT_NEAR(zs[zs.size() - 10], zs.back(), 1e-3);
}

} // namespace
