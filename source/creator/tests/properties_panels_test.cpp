/* The properties editor's panel scripts as the program loads them: every panel of every tab,
 * drawn for each kind of object of a real document through a layout that checks each call
 * against the interface's definition, names only properties, operators and menus that exist
 * and raises no error; and a panel that names a missing property is caught. */

#include "run_program.h"

#include <fstream>
#include <sstream>

namespace
{

std::string walk_script()
{
  std::ifstream in(QV_PANELS_WALK);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct PropertiesPanels : ScriptFolderTest {
  std::string walk(const std::string &before)
  {
    Outcome r;
    const std::string said = script({QV_STARTUP_DOC}, before + walk_script(), &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
    return said;
  }
};

TEST_F(PropertiesPanels, EveryPanelOfEveryTabNamesOnlyWhatExists)
{
  const std::string said = walk("");
  /* Only the summary line: no problem lines before it. */
  ASSERT_EQ(said.rfind("walked ", 0), 0u) << said;
  std::istringstream line(said.substr(7));
  std::string tabs;
  for (std::string tab; line >> tab;) {
    tabs += tab + " ";
  }
  EXPECT_TRUE(tabs.starts_with("bone bone_constraint constraint data material modifier object "
                               "particle physics render scene texture world "))
      << said;
}

TEST_F(PropertiesPanels, APanelNamingAMissingPropertyIsReported)
{
  const std::string said = walk(
      "import qpy\n"
      "from properties_panels import PropertiesPanel\n"
      "class OBJECT_PT_broken(PropertiesPanel):\n"
      "    qv_idname = 'OBJECT_PT_broken'\n"
      "    qv_label = 'Broken'\n"
      "    qv_context = 'object'\n"
      "    def draw(self, context):\n"
      "        self.layout.prop(context.object, 'loaction')\n"
      "        self.layout.operator('object.no_such_thing')\n"
      "        self.layout.row(alig=True)\n"
      "class OBJECT_PT_raising(PropertiesPanel):\n"
      "    qv_idname = 'OBJECT_PT_raising'\n"
      "    qv_label = 'Raising'\n"
      "    qv_context = 'object'\n"
      "    def draw(self, context):\n"
      "        context.object.no_such_setting\n"
      /* Walked, not registered: the walk reads the loaded classes. */
      "qpy.utils._loaded['broken'] = (None, [OBJECT_PT_broken, OBJECT_PT_raising])\n");
  EXPECT_NE(said.find("OBJECT_PT_broken [Cube]: prop: Object has no property 'loaction'"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("OBJECT_PT_broken [Cube]: operator: no operator 'object.no_such_thing'"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("OBJECT_PT_broken [Cube]: row has no keyword 'alig'"), std::string::npos)
      << said;
  EXPECT_NE(said.find("OBJECT_PT_raising [Cube]: Traceback"), std::string::npos) << said;
  EXPECT_NE(said.find("AttributeError"), std::string::npos) << said;
}

/* The scene's keying sets panel offers adding and removing sets and their paths: it listed the
 * sets with no way to make one. With a set and an empty path, the path's fields draw too. */
TEST_F(PropertiesPanels, TheKeyingSetsPanelAddsAndRemovesSetsAndPaths)
{
  Outcome r;
  const std::string said = script({QV_STARTUP_DOC}, walk_script() + R"PY(
offered = set()
draw_call = CheckLayout._call
def recording(self, name, args, kw):
    if name == "operator":
        offered.add(args[0] if args else kw.get("operator"))
    return draw_call(self, name, args, kw)
CheckLayout._call = recording
problems.clear()
scene = qpy.context.scene
for op in (qpy.ops.anim.keying_set_add, qpy.ops.anim.keying_set_path_add):
    say(op.idname(), op())
walk("a keying set", "scene", Context(world=scene.world))
for line in problems:
    say(line)
say("offered", " ".join(sorted(o for o in offered if o.startswith("anim.keying_set"))))
)PY",
                                  &r);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(said.find("offered anim.keying_set_add anim.keying_set_path_add "
                      "anim.keying_set_path_remove anim.keying_set_remove"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("[a keying set]"), std::string::npos) << said;
}

} // namespace
