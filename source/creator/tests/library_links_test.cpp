/* Data linked from library documents, made local and saved: what a later run reads back. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using LibraryLinks = ScriptFolderTest;

/* A linked object whose mesh holds a material of the library, made local in each mode, saved and
 * read again: local data keeps its material, and what stays linked still comes from the
 * library. */
TEST_F(LibraryLinks, MadeLocalDataKeepsItsMaterialsAfterSaving)
{
  Outcome run;
  const std::string lib = script({}, R"PY(
qpy.ops.mesh.primitive_cube_add()
ob = qpy.context.active_object
ob.name = 'Shared'
qpy.ops.object.material_slot_add()
ob.active_material = qpy.data.materials.new('Paint')
qpy.ops.wm.save_as_mainfile(path='lib.quorv')
say('saved')
)PY",
                                 &run);
  ASSERT_EQ(lib, "saved\n") << run.err;

  const std::string state = R"PY(
ob = qpy.data.objects['Shared']
say(ob.library is not None, ob.data.library is not None,
    [(m.name, m.library is not None) if m else None for m in ob.data.materials])
)PY";
  const struct {
    const char *mode, *state; /* object, mesh linked; the mesh's materials and if linked */
  } cases[] = {
      {"SELECTED_OBJECTS", "False True [('Paint', True)]\n"},
      {"SELECTED_OBJECTS_DATA", "False False [('Paint', False)]\n"},
      {"ALL", "False False [('Paint', False)]\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string made = script({}, std::string(R"PY(
import os
qpy.ops.wm.link_append(directory=os.path.abspath('lib.quorv') + '/Object/', filename='Shared',
                       link=True)
for o in qpy.context.scene.objects:
    o.selected = o.name == 'Shared'
qpy.ops.object.make_local(type=')PY") + c.mode + "')\n" + R"PY(
qpy.ops.wm.save_as_mainfile(path='main.quorv')
)PY" + state,
                                    &run);
    EXPECT_EQ(made, c.state) << run.err;
    EXPECT_EQ(script({"main.quorv"}, state, &run), c.state) << run.err;
  }
}

/* Names the library lacks: each is told, and when none was found the command is refused
 * instead of answering finished with nothing linked. */
TEST_F(LibraryLinks, NamesTheLibraryLacksAreToldAndNothingFoundIsRefused)
{
  Outcome run;
  ASSERT_EQ(script({}, R"PY(
qpy.ops.mesh.primitive_cube_add()
qpy.context.active_object.name = 'Shared'
qpy.ops.wm.save_as_mainfile(path='lib.quorv')
say('saved')
)PY",
                   &run),
            "saved\n")
      << run.err;
  const struct {
    const char *name, *names, *said, *told;
  } cases[] = {
      {"one name, missing", "filename='Missing'", "refused ['Camera', 'Cube', 'Lamp']\n",
       "Error: Nothing linked from "},
      {"two names, one missing", "filename='', files=[{'name': 'Shared'}, {'name': 'Gone'}]",
       "{'FINISHED'} ['Camera', 'Cube', 'Lamp', 'Shared']\n", "Warning: No \"Gone\" in "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said = script({}, std::string(R"PY(
import os
try:
    result = qpy.ops.wm.link_append(directory=os.path.abspath('lib.quorv') + '/Object/',
                                    link=True, )PY") + c.names + R"PY()
except Exception:
    result = 'refused'
say(result, sorted(o.name for o in qpy.data.objects))
)PY",
                                    &run);
    EXPECT_EQ(said, c.said) << run.err;
    EXPECT_NE((run.out + run.err).find(c.told), std::string::npos) << run.out << run.err;
  }
}

/* Saving to a path relative to the working folder, with relative paths remapped: the library's
 * path is made relative to where the document lands, and a later run finds the library. */
TEST_F(LibraryLinks, RemappedSaveToAWorkingFolderPathKeepsTheLibraryFound)
{
  Outcome run;
  ASSERT_EQ(script({}, R"PY(
import os
os.makedirs('lib')
os.makedirs('docs')
qpy.ops.mesh.primitive_cube_add()
qpy.context.active_object.name = 'Shared'
qpy.ops.wm.save_as_mainfile(path=os.path.abspath('lib/lib.quorv'))
say('saved')
)PY",
                   &run),
            "saved\n")
      << run.err;
  const std::string made = script({}, R"PY(
import os
qpy.ops.wm.save_as_mainfile(path=os.path.abspath('docs/main.quorv'))
qpy.ops.wm.link_append(directory=os.path.abspath('lib/lib.quorv') + '/Object/', filename='Shared',
                       link=True, relative_path=True)
qpy.ops.wm.save_mainfile()
say(qpy.data.libraries[0].filename)
)PY",
                                  &run);
  ASSERT_EQ(made, "//../lib/lib.quorv\n") << run.err;

  const std::string state = R"PY(
say([l.filename for l in qpy.data.libraries], [o.name for o in qpy.data.objects if o.library])
)PY";
  const struct {
    const char *target, *state;
  } cases[] = {
      {"docs/../moved.quorv", "['//lib/lib.quorv'] ['Shared']\n"},
      {"docs/../lib/../moved.quorv", "['//lib/lib.quorv'] ['Shared']\n"},
      {"moved.quorv", "['//lib/lib.quorv'] ['Shared']\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.target);
    const std::string saved = script({"docs/main.quorv"}, std::string(R"PY(
qpy.ops.wm.save_as_mainfile(path=')PY") + c.target + "', relative_remap=True)\n" + state,
                                     &run);
    EXPECT_EQ(saved, c.state) << run.err;
    EXPECT_EQ(script({"moved.quorv"}, state, &run), c.state) << run.err;
  }
}

} // namespace
