/* Preferences and themes from a script, end to end: `quorvix -b -P prefs.py -- out.txt` reads and
 * sets the running program's preferences and the colours of its first theme. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST_F(ScriptFolderTest, PreferencesAndThemesOfTheRunningProgram)
{
  Outcome r;
  const std::string out = script(
      {},
      "prefs = qpy.context.user_preferences\n"
      "say(type(prefs.view).__name__, type(prefs.system).__name__)\n"
      "prefs.system.dpi = 96\n"
      "say(prefs.system.dpi, len(prefs.system.solid_lights))\n"
      "prefs.view.view2d_grid_minimum_spacing = 40\n"
      "prefs.view.timecode_style = 'SMPTE'\n"
      "say(prefs.view.timecode_style, prefs.view.view2d_grid_minimum_spacing)\n"
      "theme = prefs.themes[0]\n"
      "say(len(theme.bone_color_sets), type(theme.view_3d).__name__)\n"
      "theme.view_3d.back = (1.0, 0.0, 0.998)\n"
      "say([round(c, 4) for c in theme.view_3d.back])\n"
      "theme.view_3d.vertex_size = 7\n"
      "say(theme.view_3d.vertex_size)\n",
      &r);
  EXPECT_EQ(out,
            "UserPreferencesView UserPreferencesSystem\n"
            "96 3\n"
            "SMPTE 65\n"
            "20 ThemeView3D\n"
            "[1.0, 0.0, 0.9961]\n"
            "7\n")
      << r.err;
}

} // namespace
