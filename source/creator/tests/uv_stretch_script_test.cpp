/* Stretch minimisation, packing and scale averaging from a script in the running program, on the
 * start-up cube in edit mode, every face selected, with the UV layer an unwrap makes: the cube has
 * no seams, so the unwrap keeps the new layer's UVs, every face its own unit square. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct UvStretchScript : ScriptFolderTest {
  void SetUp() override
  {
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
};

TEST_F(UvStretchScript, IslandsArePackedApartInsideTheUnitSquare)
{
  Outcome r;
  const std::string out = script(
      {"doc.quorv"},
      "import math\n"
      "ob = qpy.context.active_object\n"
      "say(sorted(qpy.ops.object.editmode_toggle()), "
      "sorted(qpy.ops.mesh.select_all(action='SELECT')), sorted(qpy.ops.uv.unwrap()))\n"
      "say(sorted(qpy.ops.uv.minimize_stretch(iterations=10)), "
      "sorted(qpy.ops.uv.average_islands_scale()), sorted(qpy.ops.uv.pack_islands()))\n"
      "say(sorted(qpy.ops.object.editmode_toggle()))\n"
      "faces = [[tuple(f.uv_raw[2 * i:2 * i + 2]) for i in range(4)] "
      "for f in ob.data.uv_textures[0].data]\n"
      "uvs = [x for f in faces for c in f for x in c]\n"
      "say(len(faces), all(math.isfinite(x) and -1e-5 <= x <= 1 + 1e-5 for x in uvs))\n"
      "boxes = [(min(c[0] for c in f), min(c[1] for c in f), max(c[0] for c in f), "
      "max(c[1] for c in f)) for f in faces]\n"
      "overlap = any(a[0] < b[2] - 1e-5 and b[0] < a[2] - 1e-5 and a[1] < b[3] - 1e-5 and "
      "b[1] < a[3] - 1e-5 for i, a in enumerate(boxes) for b in boxes[i + 1:])\n"
      "say('overlap' if overlap else 'apart', "
      "len(set(round(b[2] - b[0], 4) for b in boxes)))\n",
      &r);
  EXPECT_EQ(out,
            "['FINISHED'] ['FINISHED'] ['FINISHED']\n"
            "['FINISHED'] ['FINISHED'] ['FINISHED']\n"
            "['FINISHED']\n"
            "6 True\n"
            "apart 1\n")
      << r.out << r.err;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
}

} // namespace
