/* Texture paint mode in the running program: `quorvix -b doc.quorv -P script.py` enters and
 * leaves it on the start-up document's cube through qpy.ops (which gives the cube a UV layer),
 * and re-projecting an image whose stored view is of the wrong length is refused with the error. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct TexturePaintMode : ScriptFolderTest {
  void SetUp() override
  {
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
};

TEST_F(TexturePaintMode, EnteredWithAUVLayerAndABadStoredViewRefused)
{
  Outcome r;
  const std::string out =
      script({"doc.quorv"},
             "ob = qpy.context.active_object\n"
             "say(ob.type, ob.mode, len(ob.data.uv_textures))\n"
             "say(sorted(qpy.ops.paint.texture_paint_toggle()), ob.mode, "
             "len(ob.data.uv_textures))\n"
             "img = qpy.data.images.new('Render', 16, 16)\n"
             "img['view_data'] = [0.0] * 34\n"
             "say(sorted(qpy.ops.paint.project_image(image='Render')))\n"
             "say(sorted(qpy.ops.paint.texture_paint_toggle()), ob.mode)\n",
             &r);
  EXPECT_EQ(out,
            "MESH OBJECT 0\n"
            "['FINISHED'] TEXTURE_PAINT 1\n"
            "['CANCELLED']\n"
            "['FINISHED'] OBJECT\n")
      << r.err;
  EXPECT_NE((r.out + r.err).find("Error: Image project data invalid."), std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
}

} // namespace
