/* Unwrapping and projecting from a script in the running program: `quorvix -b doc.quorv -P
 * script.py` puts the start-up cube (corners at +-1, no UVs) in edit mode, all selected; a projection makes
 * its UV layer, the closed cube without seams unwraps to nothing new, and projecting from the
 * view needs a 3D view, which background mode has not. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct UvUnwrapScript : ScriptFolderTest {
  void SetUp() override
  {
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
};

TEST_F(UvUnwrapScript, ProjectionsMakeTheLayerAndUnwrapKeepsAClosedCube)
{
  Outcome r;
  const std::string out = script(
      {"doc.quorv"},
      "ob = qpy.context.active_object\n"
      "def uvs():\n"
      "    return sorted({round(c, 4) for f in ob.data.uv_textures[0].data\n"
      "                   for uv in (f.uv1, f.uv2, f.uv3, f.uv4) for c in uv})\n"
      "def edited(op):\n"
      "    qpy.ops.object.editmode_toggle()\n"
      "    result = sorted(op())\n"
      "    qpy.ops.object.editmode_toggle()\n"
      "    return result\n"
      "say(len(ob.data.uv_textures))\n"
      "qpy.ops.object.editmode_toggle()\n"
      "qpy.ops.mesh.select_all(action='SELECT')\n"
      "qpy.ops.object.editmode_toggle()\n"
      "say(edited(lambda: qpy.ops.uv.cube_project(cube_size=0.5)), len(ob.data.uv_textures), "
      "uvs())\n"
      "before = [tuple(f.uv_raw) for f in ob.data.uv_textures[0].data]\n"
      "say(edited(qpy.ops.uv.unwrap), [tuple(f.uv_raw) for f in ob.data.uv_textures[0].data] "
      "== before)\n"
      "say(edited(lambda: qpy.ops.uv.sphere_project(scale_to_bounds=True)), min(uvs()), "
      "max(uvs()))\n"
      "qpy.ops.object.editmode_toggle()\n"
      "fails(qpy.ops.uv.project_from_view)\n"
      "qpy.ops.object.editmode_toggle()\n",
      &r);
  EXPECT_EQ(out,
            "0\n"
            "['FINISHED'] 1 [0.25, 0.75]\n"
            "['FINISHED'] True\n"
            "['FINISHED'] 0.0 1.0\n"
            "SystemError: Operator qpy.ops.UV_OT_project_from_view.poll() failed, context is "
            "incorrect\n")
      << r.out << r.err;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
}

} // namespace
