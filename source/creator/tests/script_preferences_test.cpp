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

/* The load budget is the running program's preference: an image above it is refused with one
 * line naming the file, and loads once the preference is raised. */
TEST_F(ScriptFolderTest, TheImagePixelLimitRefusesLargerImagesUntilRaised)
{
  Outcome r;
  const std::string out = script(
      {},
      "import os, struct, zlib\n"
      "def chunk(kind, data):\n"
      "    return (struct.pack('>I', len(data)) + kind + data +\n"
      "            struct.pack('>I', zlib.crc32(kind + data)))\n"
      "def grey_png(path, w, h):\n"
      "    rows = b''.join(b'\\0' + bytes(w) for _ in range(h))\n"
      "    with open(path, 'wb') as f:\n"
      "        f.write(b'\\x89PNG\\r\\n\\x1a\\n' +\n"
      "                chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 0, 0, 0, 0)) +\n"
      "                chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))\n"
      "grey_png('wide.png', 1200, 1000)\n"
      "system = qpy.context.user_preferences.system\n"
      "say(system.image_pixel_limit)\n"
      "system.image_pixel_limit = 1\n"
      "image = qpy.data.images.load(os.path.abspath('wide.png'))\n"
      "say(tuple(image.size))\n"
      "system.image_pixel_limit = 2\n"
      "image.reload()\n"
      "say(tuple(image.size))\n",
      &r);
  EXPECT_EQ(out, "0\n(0, 0)\n(1200, 1000)\n") << r.err;
  EXPECT_NE(r.err.find((folder / "wide.png").string() +
                       ": PNG picture of 1200 x 1000 pixels is above the load budget of 1000000 "
                       "pixels (the Image Pixel Limit preference raises it)\n"),
            std::string::npos)
      << r.err;
}

} // namespace
