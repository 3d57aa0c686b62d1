/* Game scripts in a game started from the editor, tried as a new user would: the falling cube of
 * the physics test gets an always sensor pulsing every frame into a python controller whose text
 * appends the cube's height to a file, and into one whose text raises; R runs a controller that
 * restarts the game. With `quorvix -Y doc.quorv`, P and Esc two seconds later the file holds
 * about 120 heights, falling then resting, the raising text prints its traceback while the game
 * goes on, and R starts the game again from the saved document. Without -Y none of them runs. */

#include "brick_links.h"
#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include "object_types.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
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

testing::Environment *const reader_env = testing::AddGlobalTestEnvironment(new ReaderStartUp);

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
    "def text(name, body):\n"
    "    t = qpy.data.texts.new(name)\n"
    "    t.write(body)\n"
    "    return t\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
    "cube.game.sensors[0].pulse_true_level = True\n"
    "cube.game.sensors[0].frequency = 0\n"
    "qpy.ops.logic.sensor_add(type='KEYBOARD')\n"
    "cube.game.sensors[1].key = 'R'\n"
    "for name in ('Record', 'Boom', 'Restart'):\n"
    "    qpy.ops.logic.controller_add(type='PYTHON', name=name)\n"
    "cube.game.controllers[0].text = text('record.py',\n"
    "    'import GameLogic, GameTypes\\n'\n"
    "    'cont = GameLogic.getCurrentController()\\n'\n"
    "    'own = cont.owner\\n'\n"
    "    'assert isinstance(cont, GameTypes.SCA_PythonController)\\n'\n"
    "    'assert isinstance(own, GameTypes.DV_GameObject)\\n'\n"
    "    'with open(\"heights.txt\", \"a\") as f:\\n'\n"
    "    '    f.write(\"%f\\\\n\" % own.worldPosition[2])\\n')\n"
    "cube.game.controllers[1].text = text('boom.py', 'raise RuntimeError(\"boom from the game\")\\n')\n"
    "cube.game.controllers[2].text = text('restart.py',\n"
    "    'import GameLogic\\nGameLogic.restartGame()\\n')\n"
    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

struct GameScriptingWindow : ProgramFolderTest {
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
  size_t count(const std::string &text, const std::string &what)
  {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
      n++;
    }
    return n;
  }
  bool printed(const char *text, size_t times = 1)
  {
    return QV_wait_until([&] { return count(output(), text) >= times; },
                         std::chrono::seconds(60), std::chrono::milliseconds(50));
  }
  std::vector<double> heights()
  {
    std::istringstream in(read_text_file(folder / "heights.txt"));
    std::vector<double> zs;
    for (double z; in >> z;) {
      zs.push_back(z);
    }
    return zs;
  }

  int pid = 0;
  _XDisplay *display = nullptr;
};

TEST_F(GameScriptingWindow, ScriptsRecordTheFallRaiseAndRestart)
{
  write_text_file(folder / "make.py", kMakeScript);
  const Outcome made = run_quorvix({"-b", "startup.quorv", "-P", "make.py"}, folder);
  ASSERT_TRUE(fs::exists(folder / "doc.quorv")) << made.out << made.err;
  link_bricks(folder / "doc.quorv", [](Main *main) {
    Object *cube = named<Object>(main->objects, "Cube");
    ASSERT_NE(cube, nullptr);
    link_sensor(cube, 0, {0, 1});
    link_sensor(cube, 1, {2});
  });
  ASSERT_FALSE(HasFailure());

  /* Without -Y the document's scripts stay inactive: one line names it, the game still runs. */
  pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), std::vector<std::string>{"doc.quorv"});
  ASSERT_GT(pid, 0);
  display = XOpenDisplay(QV_xvfb_display().c_str());
  ASSERT_NE(display, nullptr);
  unsigned long window = QV_xvfb_top_window(display, 100, 30000);
  ASSERT_NE(window, 0u);
  QV_xtest_pointer_to_middle(display, window);
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kStarted); }))
      << output();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kFinished)) << output();
  EXPECT_EQ(count(output(), "Game scripts of \"" + (folder / "doc.quorv").string() +
                                "\" are not run: automatic execution of scripts in documents "
                                "is disabled"),
            1u)
      << output();
  EXPECT_EQ(count(output(), "Python script error"), 0u);
  EXPECT_FALSE(fs::exists(folder / "heights.txt"));
  XCloseDisplay(display);
  display = nullptr;
  QV_test_program_stop(&pid);

  pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(),
                              std::vector<std::string>{"-Y", "doc.quorv"});
  ASSERT_GT(pid, 0);
  display = XOpenDisplay(QV_xvfb_display().c_str());
  ASSERT_NE(display, nullptr);
  window = QV_xvfb_top_window(display, 100, 30000);
  ASSERT_NE(window, 0u);
  QV_xtest_pointer_to_middle(display, window);
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kStarted); }))
      << output();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kFinished)) << output();

  const std::vector<double> zs = heights();
  ASSERT_GE(zs.size(), 90u) << "about one height per logic tic";
  EXPECT_LE(zs.size(), 150u);
  EXPECT_NEAR(zs.front(), 10.0, 0.1);
  EXPECT_LT(zs[zs.size() / 4], zs.front()) << "the cube falls";
  EXPECT_NEAR(zs.back(), 1.0, 1e-2) << "at rest on the plane at its half height";
  EXPECT_NEAR(zs[zs.size() - 10], zs.back(), 1e-2);
  /* The raising text, every frame, while the heights went on. */
  const std::string out = output();
  EXPECT_GE(count(out, "Python script error from controller \"Boom#CONTR#2\":"), 60u) << out;
  EXPECT_NE(out.find("RuntimeError: boom from the game"), std::string::npos);
  EXPECT_NE(out.find("File \"boom.py\", line 1"), std::string::npos);

  /* R restarts from the saved document: the cube is back at the top. */
  fs::remove(folder / "heights.txt");
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kStarted, 2); }))
      << output();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  /* Held over a few frames: a press and release within one frame is no key press to a game. */
  const unsigned int r = XKeysymToKeycode(display, XK_r);
  XTestFakeKeyEvent(display, r, True, 0);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  XTestFakeKeyEvent(display, r, False, 0);
  XSync(display, False);
  ASSERT_TRUE(printed(kStarted, 3)) << output();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kFinished, 3)) << output();
  const std::vector<double> again = heights();
  size_t restart = 0;
  for (size_t i = 1; i < again.size(); i++) {
    if (again[i] > again[i - 1] + 5.0) {
      restart = i;
    }
  }
  ASSERT_GT(restart, 0u) << "the heights start over at the top";
  EXPECT_NEAR(again[restart], 10.0, 0.1);
  EXPECT_LT(again[restart - 1], 1.1) << "the cube had landed before R";
}

} // namespace
