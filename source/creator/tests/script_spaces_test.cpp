/* Editor space data from a script, end to end: `quorvix -b -P spaces.py -- out.txt` reads and
 * sets the spaces of the start-up screen through the editors' own lookups. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const char *const default_screen = "scr = qpy.data.screens['Default']\n"
                                   "def shown(kind):\n"
                                   "    return [a for a in scr.areas if a.type == kind][0]\n";

TEST_F(ScriptFolderTest, ThreeDViewMovesTheSceneCursorAndShowsItsRegion)
{
  Outcome r;
  const std::string out = script(
      {},
      std::string(default_screen) +
          "v = shown('VIEW_3D').spaces[0]\n"
          "say(type(v).__name__, type(v.region_3d).__name__, v.region_quadview)\n"
          "v.cursor_location = (1.0, 2.0, 3.0)\n"
          "say(tuple(scr.scene.cursor_location))\n"
          "v.lens = 500\n"
          "v.clip_end = 0.5\n"
          "say(v.lens, v.clip_end)\n"
          "rv = v.region_3d\n"
          "rv.view_location = (1, 2, 3)\n"
          "say(tuple(rv.view_location))\n"
          "v.layers = [False] * 20\n"
          "say(v.layers[0])\n",
      &r);
  EXPECT_EQ(out,
            "SpaceView3D RegionView3D None\n"
            "(1.0, 2.0, 3.0)\n"
            "250.0 1.0\n"
            "(1.0, 2.0, 3.0)\n"
            "True\n")
      << r.err;
}

} // namespace
