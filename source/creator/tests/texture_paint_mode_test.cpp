/* Texture paint mode in the running program: `quorvix -b doc.quorv -P script.py` enters and
 * leaves it on the start-up document's cube through qpy.ops (which gives the cube a UV layer),
 * and re-projecting an image with the view it stores: a view of the wrong length is refused with
 * the error, one a script wrote is taken. */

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

/* A stored view is what a script writes too: its numbers are doubles, and a view of 35 of them
 * is taken (it was refused as not being floats); a view of the wrong length is refused. */
TEST_F(TexturePaintMode, EnteredWithAUVLayerAndAStoredViewFromAScript)
{
  const struct {
    const char *name, *view, *result;
    bool refused;
  } rows[] = {
      {"wrong length", "[0.0] * 34", "['CANCELLED']", true},
      {"written by a script",
       "[1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0] * 2 + [0.1, 100.0, 1.0]",
       "['FINISHED']", false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Outcome r;
    const std::string out =
        script({"doc.quorv"},
               "ob = qpy.context.active_object\n"
               "say(ob.type, ob.mode, len(ob.data.uv_textures))\n"
               "say(sorted(qpy.ops.paint.texture_paint_toggle()), ob.mode, "
               "len(ob.data.uv_textures))\n"
               "img = qpy.data.images.new('Render', 16, 16)\n"
               "img['view_data'] = " +
                   std::string(row.view) +
                   "\n"
                   "say(sorted(qpy.ops.paint.project_image(image='Render')))\n"
                   "say(sorted(qpy.ops.paint.texture_paint_toggle()), ob.mode)\n",
               &r);
    EXPECT_EQ(out, std::string("MESH OBJECT 0\n"
                               "['FINISHED'] TEXTURE_PAINT 1\n") +
                       row.result +
                       "\n"
                       "['FINISHED'] OBJECT\n")
        << r.err;
    EXPECT_EQ((r.out + r.err).find("Error: Image project data invalid.") != std::string::npos,
              row.refused)
        << r.out << r.err;
    EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
  }
}

} // namespace
