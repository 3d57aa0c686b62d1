/* The UV operators from a script in the running program: `quorvix -b doc.quorv -P script.py`
 * puts the start-up cube in edit mode with a UV layer. Background mode has no image editor, so
 * the 2D-cursor operators fail their poll and pixel snapping is refused with its reason, while
 * the operators that need no image editor run. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct UvOperatorsScript : ScriptFolderTest {
  void SetUp() override
  {
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
};

TEST_F(UvOperatorsScript, CursorOperatorsNeedAnImageEditor)
{
  Outcome r;
  const std::string out = script(
      {"doc.quorv"},
      "ob = qpy.context.active_object\n"
      "say(sorted(qpy.ops.object.editmode_toggle()), sorted(qpy.ops.mesh.uv_texture_add()))\n"
      "fails(lambda: qpy.ops.uv.cursor_set(location=(0.5, 0.5)))\n"
      "fails(lambda: qpy.ops.uv.snap_cursor(target='SELECTION'))\n"
      "say(sorted(qpy.ops.uv.snap_selection(target='PIXELS')))\n"
      "say(sorted(qpy.ops.uv.weld()), sorted(qpy.ops.uv.pin()), "
      "sorted(qpy.ops.uv.hide()), sorted(qpy.ops.uv.reveal()))\n"
      "say(sorted(qpy.ops.object.editmode_toggle()))\n",
      &r);
  EXPECT_EQ(out,
            "['FINISHED'] ['FINISHED']\n"
            "SystemError: Operator qpy.ops.UV_OT_cursor_set.poll() failed, context is incorrect\n"
            "SystemError: Operator qpy.ops.UV_OT_snap_cursor.poll() failed, context is incorrect\n"
            "['CANCELLED']\n"
            "['FINISHED'] ['FINISHED'] ['FINISHED'] ['FINISHED']\n"
            "['FINISHED']\n")
      << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("Snapping to pixels needs an image editor"), std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
}

/* Every face selected, with the UV layer an unwrap makes: the cube has no seams, so the unwrap
 * keeps the new layer's UVs, every face its own unit square, one island each. */
TEST_F(UvOperatorsScript, StretchAverageAndPackLayTheIslandsApartInsideTheUnitSquare)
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

/* The image editor's Select menu, drawn into a layout that records what it offers: the UV
 * selection operators, not only the selection settings. */
TEST_F(UvOperatorsScript, SelectMenuOffersTheSelectionOperators)
{
  Outcome r;
  const std::string out = script(
      {"doc.quorv"},
      "offered = []\n"
      "class Props:\n"
      "    pass\n"
      "class Layout:\n"
      "    def operator(self, name, **kw):\n"
      "        offered.append(name)\n"
      "        return Props()\n"
      "    def __getattr__(self, name):\n"
      "        return lambda *args, **kw: None\n"
      "class Drawn:\n"
      "    layout = Layout()\n"
      "qpy.types.IMAGE_MT_select.draw(Drawn(), qpy.context)\n"
      "say(sorted(set(offered)))\n",
      &r);
  EXPECT_EQ(out,
            "['uv.circle_select', 'uv.select_all', 'uv.select_border', 'uv.select_inverse', "
            "'uv.select_linked', 'uv.select_pinned', 'uv.unlink_selection']\n")
      << r.out << r.err;
}

} // namespace
