/* What a background script exports comes back when another run imports it: the mirrored
 * object's matrix, the UV layer the material binds to and the material. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const char *const kMatrix =
    "def matrix(o):\n"
    "    qpy.context.scene.frame_current = 5\n"
    "    qpy.context.scene.update()\n"
    "    return ' '.join('%.3f' % (x + 0.0) for row in o.matrix for x in row)\n";

TEST_F(ScriptFolderTest, ColladaExportImportsBackWhole)
{
  Outcome r;
  const std::string exported = script({},
                                      std::string(kMatrix) +
                                          "qpy.ops.mesh.primitive_cube_add()\n"
                                          "o = qpy.context.active_object\n"
                                          "o.name = 'Mirrored'\n"
                                          "o.data.add_uv_texture()\n"
                                          "o.data.add_material(qpy.data.materials.new('Red'))\n"
                                          "o.location = (1, 2, 3)\n"
                                          "o.rotation_euler = (0.1, 0.2, 0.3)\n"
                                          "o.scale = (1, -2, 0.5)\n"
                                          "say(qpy.ops.wm.collada_export(path='x.dae'))\n"
                                          "say(matrix(o))\n",
                                      &r);
  ASSERT_EQ(exported.substr(0, 13), "{'FINISHED'}\n") << exported << r.err;
  const std::string matrix = exported.substr(13);

  const std::string imported = script({},
                                      std::string(kMatrix) +
                                          "say(qpy.ops.wm.collada_import(path='x.dae'))\n"
                                          "o = qpy.data.objects['Mirrored']\n"
                                          "say(matrix(o))\n"
                                          "say([l.name for l in o.data.uv_textures],\n"
                                          "    [m.name for m in o.data.materials])\n",
                                      &r);
  EXPECT_EQ(imported, "{'FINISHED'}\n" + matrix + "['UVTex'] ['Red']\n") << r.err;
}

} // namespace
