/* Vertex and weight paint modes and the context operators the paint keymaps bind, end to end on
 * the start-up cube, without relying on the scripts' operators. */
#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

// Puts a copy of the start-up document into the test's own folder as doc.quorv, the relative name
// the test hands to the program, so the script works on the copy.
struct PaintModes : ScriptFolderTest {
  void SetUp() override
  {
    // The base class goes first because folder comes from it; copy_file then throws if the source
    // is missing or doc.quorv already exists.
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
};

TEST_F(PaintModes, ContextOperatorsChangeTheBrushAndTheModesSwitch)
{
  Outcome r;
  // sorted() turns the set an operator returns into a list for printing. The script leaves sculpt
  // mode before vertex paint, then enters weight paint straight from vertex paint; the second
  // weight toggle leads back to object mode.
  const std::string out =
      script({"doc.quorv"},
             "ts = qpy.context.tool_settings\n"
             "ob = qpy.context.active_object\n"
             "qpy.ops.sculpt.sculptmode_toggle()\n"
             "ts.sculpt.brush.size = 50\n"
             "wm = qpy.ops.wm\n"
             "say(sorted(wm.context_scale_int(path='tool_settings.sculpt.brush.size', "
             "value=1.1111112)), ts.sculpt.brush.size)\n"
             "wm.context_scale_int(path='tool_settings.sculpt.brush.size', value=0.9)\n"
             "say(ts.sculpt.brush.size)\n"
             "say(sorted(wm.context_set_int(path='tool_settings.sculpt.active_brush_index', "
             "value=0)), ts.sculpt.active_brush_index)\n"
             "say(sorted(wm.context_set_int(path='tool_settings.sculpt.brush.use_anchor', "
             "value=1)))\n"
             "say(sorted(wm.context_set_int(path='tool_settings.sculpt.brush.size[0]', "
             "value=1)))\n"
             "qpy.ops.sculpt.sculptmode_toggle()\n"
             "say(sorted(qpy.ops.paint.vertex_paint_toggle()), ob.mode)\n"
             "say(sorted(wm.context_toggle(path='vertex_paint_object.data.use_paint_mask')), "
             "ob.data.use_paint_mask)\n"
             "say(sorted(qpy.ops.paint.vertex_color_set()))\n"
             "say(sorted(qpy.ops.paint.weight_paint_toggle()), ob.mode)\n"
             "say(sorted(qpy.ops.paint.weight_paint_toggle()), ob.mode)\n",
             &r);
  // 50 * 1.1111112 is about 55.56 and gives 56, so the result is rounded, not cut off; 56 * 0.9 =
  // 50.4 then gives 50 again. The two cancelled lines come from use_anchor, which is no integer,
  // and from indexing the single value size.
  EXPECT_EQ(out,
            "['FINISHED'] 56\n"
            "50\n"
            "['FINISHED'] 0\n"
            "['CANCELLED']\n"
            "['CANCELLED']\n"
            "['FINISHED'] VERTEX_PAINT\n"
            "['FINISHED'] True\n"
            "['FINISHED']\n"
            "['FINISHED'] WEIGHT_PAINT\n"
            "['FINISHED'] OBJECT\n")
      << r.err;
  EXPECT_NE(r.out.find("Error: Context path is not an integer\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error: Context path 'tool_settings.sculpt.brush.size[0]' not found\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
}

} // namespace
