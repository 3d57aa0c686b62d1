/* Physics in a game started from the editor, tried as a new user would: a cube made dynamic
 * ten units over a static plane falls while P runs the game with animation recording on, and
 * its recorded location keys end with it resting on the plane. */

#include "game_window_fixture.h"

#include <X11/keysym.h>

#include <sstream>
#include <thread>

namespace
{

/* Run after kFallingCubeScript. */
constexpr const char *kMakeScript =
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

using GamePhysicsWindow = GameWindowTest;

TEST_F(GamePhysicsWindow, RecordedCubeFallsAndRestsOnThePlane)
{
  make_document(std::string(kFallingCubeScript) + kMakeScript);
  open_window({"doc.quorv"});
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  std::this_thread::sleep_for(std::chrono::seconds(3));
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
