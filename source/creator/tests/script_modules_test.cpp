/* The script modules end to end: `quorvix -b doc.quorv -P s.py -- out.txt` with the math views
 * of float-array properties mirroring the object they belong to. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

// Gives each test its own temporary folder with a copy of the start-up document, and runs a script
// body there between a fixed prologue and a closing line. The prologue defines say() for output
// and c as the object named Cube, so bodies can use both directly. What say() wrote comes back as
// one string, with the exit status and streams in the Outcome.
struct ScriptModules : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_pym_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  /* Runs body with say() writing into out.txt; returns what it wrote. */
  std::string script(const std::string &body, Outcome *r_outcome)
  {
    // The stream is a temporary destroyed at the end of this statement, which flushes and closes
    // s.py before the program is started on it.
    std::ofstream(folder / "s.py")
        << "import sys, qpy, mathutils\n"
           "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n"
           "def say(*a):\n"
           "    out.write(' '.join(str(x) for x in a) + '\\n')\n"
           "c = [o for o in qpy.data.objects if o.name == 'Cube'][0]\n"
        << body << "\nout.close()\n";
    *r_outcome = run_quorvix({"-b", "doc.quorv", "-P", "s.py", "--", "out.txt"}, folder);
    // If the script never created out.txt, nothing is read and the result is an empty string, so
    // the caller's comparison fails.
    std::ifstream in(folder / "out.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(ScriptModules, ArrayPropertiesAreLiveMathViews)
{
  Outcome r;
  const std::string out = script(
      "c.location = (1, 2, 3)\n"
      "loc = c.location\n"
      "say(type(loc).__name__, loc, loc._owner)\n"
      "loc.y = 7\n"
      "say(c.location)\n"
      "loc.zx = (8, 9)\n"
      "loc += mathutils.Vector((1, 1, 1))\n"
      "say(c.location, loc.is_wrapped)\n"
      "c.rotation_mode = 'ZYX'\n"
      "e = c.rotation_euler\n"
      "say(type(e).__name__, e.order)\n"
      "e.order = 'XZY'\n"
      "say(c.rotation_mode)\n"
      "say(type(c.rotation_quaternion).__name__, type(c.scale).__name__)\n"
      "m = c.matrix\n"
      "say(type(m).__name__, m.row_size, m.col_size)\n"
      "m[3][0] = 9\n"
      "say(c.matrix[3][0])\n"
      "say(type(c.layers).__name__)\n"
      "import geometry\n"
      "c.location = (0, 0, 0)\n"
      "say(geometry.TriangleArea(c.location, mathutils.Vector((2, 0, 0)), mathutils.Vector((0, 2, 0))))\n"
      "import qgl, qvf\n"
      "say(qgl.GL_CLIENT_ALL_ATTRIB_BITS, qgl.Buffer(qgl.GL_INT, 2).list, qvf.SHADOW)\n",
      &r);
  // Views write through to the object: from (1, 7, 3), loc.zx = (8, 9) sets z to 8 and x to 9, and
  // adding one to each gives (10, 8, 9). Setting the euler's order likewise changes rotation_mode.
  // The layers stay a plain qpy_prop_array. The triangle has base 2 and height 2, hence area 2.0.
  EXPECT_EQ(out,
            "vector Vector((1.0, 2.0, 3.0)) <qpy_prop_array, Object.location>\n"
            "Vector((1.0, 7.0, 3.0))\n"
            "Vector((10.0, 8.0, 9.0)) False\n"
            "euler ZYX\n"
            "XZY\n"
            "quaternion vector\n"
            "matrix 4 4\n"
            "9.0\n"
            "qpy_prop_array\n"
            "2.0\n"
            "-1 [0, 0] 4\n")
      << r.err << r.out;
  // Matching output alone does not show that the program also ended normally after the script
  // closed its file.
  EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
