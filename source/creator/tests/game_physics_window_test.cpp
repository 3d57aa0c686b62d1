/* Physics in a game started from the editor, tried as a new user would: a cube made dynamic
 * ten units over a static plane falls while P runs the game with animation recording on, and
 * its recorded location keys end with it resting on the plane. */

#include "brick_links.h"
#include "game_window_fixture.h"

#include "object_types.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{

/* Run after kFallingCubeScript. */
constexpr const char *kMakeScript =
    "s.game_data.use_animation_record = True\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
    "cube.game.sensors[0].pulse_true_level = True\n"
    "qpy.ops.logic.controller_add(type='PYTHON')\n"
    "t = qpy.data.texts.new('height.py')\n"
    "t.write(\"import GameLogic\\nz = GameLogic.getCurrentController().owner.worldPosition[2]\\n\"\n"
    "        \"print('HEIGHT %.6f' % z, flush=True)\\n\")\n"
    "cube.game.controllers[0].text = t\n"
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

using GamePhysicsWindow = GameWindowTest;

TEST_F(GamePhysicsWindow, RecordedCubeFallsAndRestsOnThePlane)
{
  make_document(std::string(kFallingCubeScript) + kMakeScript);
  link_bricks(folder / "doc.quorv", [](Main *main) {
    Object *cube = named<Object>(main->objects, "Cube");
    ASSERT_NE(cube, nullptr);
    link_sensor(cube, 0, {0});
  });
  ASSERT_FALSE(HasFailure());
  open_window({"-Y", "doc.quorv"});
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  /* A loaded machine runs fewer frames a second: the game goes on until the cube has rested on
   * the plane for a while, as the heights it prints each frame show. */
  const auto resting = [&] {
    std::vector<double> heights;
    const std::string out = output();
    for (size_t at = out.find("HEIGHT "); at != std::string::npos;
         at = out.find("HEIGHT ", at + 1)) {
      heights.push_back(std::strtod(out.c_str() + at + 7, nullptr));
    }
    return heights.size() >= 80 && std::all_of(heights.end() - 20, heights.end(), [](double z) {
             return std::fabs(z - 1.0) < 1e-3;
           });
  };
  ASSERT_TRUE(QV_wait_until(resting, std::chrono::seconds(120), std::chrono::milliseconds(100)))
      << output();
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished)) << output();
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
