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

} // namespace
