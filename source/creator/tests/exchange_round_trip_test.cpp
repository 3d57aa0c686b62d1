/* What a background script exports comes back when another run imports it: the mirrored
 * object's matrix, the UV layer the material binds to and the material; and what one run saves,
 * another appends or links from it. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Each test writes a file in one run of the program and reads it in a later one, so what the later
// run prints about that data has to have come through the file. The scripts report through say(),
// and the tests compare this text whole, so an extra line fails as well as a missing one. Both
// Collada scripts start with matrix() so that the two sides print alike: it goes to frame 5 and
// updates before reading, and adding 0.0 turns a negative zero, which would print as -0.000, into
// a plain one.
const char *const kMatrix =
    "def matrix(o):\n"
    "    qpy.context.scene.frame_current = 5\n"
    "    qpy.context.scene.update()\n"
    "    return ' '.join('%.3f' % (x + 0.0) for row in o.matrix for x in row)\n";

// The scale (1, -2, 0.5) multiplies to -1, so the matrix mirrors; with a rotation about all three
// axes as well, a lost sign shows in the printed numbers.
TEST_F(ScriptFolderTest, ColladaExportImportsBackWhole)
{
  Outcome r;
  const std::string exported =
      script({},
             std::string(kMatrix) + "qpy.ops.mesh.primitive_cube_add()\n"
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
  // The expected line is 13 characters long with its newline. The test has to stop here on a
  // mismatch, since substr(13) throws on a shorter string.
  ASSERT_EQ(exported.substr(0, 13), "{'FINISHED'}\n") << exported << r.err;
  // Keeps the newline that ends the matrix line, so the comparison below can append the next line
  // directly.
  const std::string matrix = exported.substr(13);

  const std::string imported =
      script({},
             std::string(kMatrix) + "say(qpy.ops.wm.collada_import(path='x.dae'))\n"
                                    "o = qpy.data.objects['Mirrored']\n"
                                    "say(matrix(o))\n"
                                    "say([l.name for l in o.data.uv_textures],\n"
                                    "    [m.name for m in o.data.materials])\n",
             &r);
  // Comparing whole lists means that a second UV layer or a duplicated material fails too.
  EXPECT_EQ(imported, "{'FINISHED'}\n" + matrix + "['UVTex'] ['Red']\n") << r.err;
}

TEST_F(ScriptFolderTest, BackgroundScriptsAppendAndLinkFromASavedDocument)
{
  Outcome r;
  const std::string saved = script({},
                                   "qpy.ops.mesh.primitive_cube_add()\n"
                                   "o = qpy.context.active_object\n"
                                   "o.name = 'Shared'\n"
                                   "o.data.add_material(qpy.data.materials.new('Paint'))\n"
                                   "say(qpy.ops.wm.save_as_mainfile(path='lib.quorv'))\n",
                                   &r);
  ASSERT_EQ(saved, "{'FINISHED'}\n") << r.err;
  // The directory is the library file's path followed by the kind of data, as if the file were a
  // folder, and filename is the name of the data inside it.
  const std::string used =
      script({},
             "import os\n"
             "lib = os.path.abspath('lib.quorv')\n"
             "say(qpy.ops.wm.link_append(directory=lib + '/Object/', filename='Shared',\n"
             "                           link=False))\n"
             "say(qpy.ops.wm.link_append(directory=lib + '/Material/', filename='Paint',\n"
             "                           link=True))\n"
             "o = qpy.data.objects['Shared']\n"
             "say(o.library is None, len(o.data.verts), [m.name for m in o.data.materials])\n"
             "say(sorted((m.name, m.library is not None) for m in qpy.data.materials))\n",
             &r);
  // Paint is there twice: a local one that came with the appended object and one that belongs to
  // the library. Material is neither appended nor linked here, and False sorts before True.
  EXPECT_EQ(used, "{'FINISHED'}\n{'FINISHED'}\n"
                  "True 8 ['Paint']\n"
                  "[('Material', False), ('Paint', False), ('Paint', True)]\n")
      << r.err;
}

/* A linked object brings along, as indirect data, the objects it needs from its library: its
 * parent and the objects its modifiers work with, also after the linking document is saved and
 * read again. */
TEST_F(ScriptFolderTest, LinkedObjectsBringTheirParentAndModifierObjects)
{
  Outcome r;
  // The cube is added last so that it is the active object when modifier_add runs; the modifier
  // then lands on Body as modifiers[0].
  const std::string saved = script({},
                                   "sc = qpy.context.scene\n"
                                   "qpy.ops.object.armature_add()\n"
                                   "sc.objects.active.name = 'Rig'\n"
                                   "qpy.ops.object.add(type='EMPTY')\n"
                                   "holder = sc.objects.active\n"
                                   "holder.name = 'Holder'\n"
                                   "qpy.ops.mesh.primitive_cube_add()\n"
                                   "body = sc.objects.active\n"
                                   "body.name = 'Body'\n"
                                   "body.parent = holder\n"
                                   "qpy.ops.object.modifier_add(type='ARMATURE')\n"
                                   "body.modifiers[0].object = qpy.data.objects['Rig']\n"
                                   "say(qpy.ops.wm.save_as_mainfile(path='lib.quorv'))\n",
                                   &r);
  ASSERT_EQ(saved, "{'FINISHED'}\n") << r.err;
  // Both runs below use these lines. A lost parent or modifier object prints None, so it shows up
  // as a mismatch in the text instead of as a script error.
  const char *const show = "b = qpy.data.objects['Body']\n"
                           "say(b.parent.name if b.parent else None,\n"
                           "    [m.object.name if m.object else None for m in b.modifiers])\n";
  const std::string linked =
      script({},
             "import os\n"
             "say(qpy.ops.wm.save_as_mainfile(path='main.quorv'))\n"
             "say(qpy.ops.wm.link_append(directory=os.path.abspath('lib.quorv') + '/Object/',\n"
             "                           filename='Body', link=True))\n" +
                 std::string(show) + "say(qpy.ops.wm.save_as_mainfile(path='main.quorv'))\n",
             &r);
  EXPECT_EQ(linked, "{'FINISHED'}\n{'FINISHED'}\nHolder ['Rig']\n{'FINISHED'}\n") << r.err;
  // Nothing is linked in this run: Body, Holder and Rig have to come from opening main.quorv
  // alone.
  EXPECT_EQ(script({"main.quorv"}, show, &r), "Holder ['Rig']\n") << r.err;
}

} // namespace
