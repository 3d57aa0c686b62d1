/* Game scripts in a game started from the editor, tried as a new user would: the falling cube of
 * the physics test gets an always sensor pulsing every frame into a python controller whose text
 * appends the cube's height to a file, and into one whose text raises; R runs a controller that
 * restarts the game. With `quorvix -Y doc.quorv`, P and Esc two seconds later the file holds
 * about 120 heights, falling then resting, the raising text prints its traceback while the game
 * goes on, and R starts the game again from the saved document. Without -Y none of them runs. */

#include "brick_links.h"
#include "game_window_fixture.h"

#include "object_types.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

/* Run after kFallingCubeScript. */
constexpr const char *kMakeScript =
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

struct GameScriptingWindow : GameWindowTest {
  size_t count(const std::string &text, const std::string &what)
  {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
      n++;
    }
    return n;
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
  /* The cube has fallen and lies still on the plane at its half height. */
  bool landed()
  {
    const std::vector<double> zs = heights();
    return zs.size() >= 90 && std::abs(zs.back() - 1.0) < 1e-2 &&
           std::abs(zs[zs.size() - 10] - zs.back()) < 1e-2;
  }
  /* Waits up to a minute; a loaded machine runs the logic tics late, never fewer of them. */
  bool heights_until(const std::function<bool()> &done)
  {
    return QV_wait_until(done, std::chrono::seconds(60), std::chrono::milliseconds(50));
  }
};

TEST_F(GameScriptingWindow, ScriptsRecordTheFallRaiseAndRestart)
{
  make_document(std::string(kFallingCubeScript) + kMakeScript);
  link_bricks(folder / "doc.quorv", [](Main *main) {
    Object *cube = named<Object>(main->objects, "Cube");
    ASSERT_NE(cube, nullptr);
    link_sensor(cube, 0, {0, 1});
    link_sensor(cube, 1, {2});
  });
  ASSERT_FALSE(HasFailure());

  /* Without -Y the document's scripts stay inactive: one line names it, the game still runs. */
  open_window({"doc.quorv"});
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished)) << output();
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

  open_window({"-Y", "doc.quorv"});
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  EXPECT_TRUE(heights_until([&] { return landed(); })) << "the cube never came to rest";
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished)) << output();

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
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted, 2); }))
      << output();
  EXPECT_TRUE(heights_until([&] { return landed(); })) << "the cube never came to rest";
  ASSERT_TRUE(press_until(XK_r, [&] { return times_printed(kGameStarted) >= 3; })) << output();
  EXPECT_TRUE(heights_until([&] {
    const std::vector<double> zs = heights();
    for (size_t i = 1; i < zs.size(); i++) {
      if (zs[i] > zs[i - 1] + 5.0) {
        return true;
      }
    }
    return false;
  })) << "the restarted game never recorded";
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished, 3)) << output();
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
