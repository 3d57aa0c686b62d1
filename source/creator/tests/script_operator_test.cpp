/* Operators defined by script classes, end to end: `quorvix -b doc.quorv -P op.py -- out.txt`
 * registering an Operator subclass, calling it through qpy.ops and saving what it changed. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

struct ScriptOperator : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_sop_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  /* Runs body on document with say() writing into out.txt; returns what it wrote. */
  std::string script(const std::string &document, const std::string &body, Outcome *r_outcome)
  {
    write_text_file(folder / "op.py",
                    "import sys, qpy\n"
                    "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n"
                    "def say(*a):\n"
                    "    out.write(' '.join(str(x) for x in a) + '\\n')\n" +
                        body + "\nout.close()\n");
    std::filesystem::remove(folder / "out.txt");
    *r_outcome = run_quorvix({"-b", document, "-P", "op.py", "--", "out.txt"}, folder);
    return read_text_file(folder / "out.txt");
  }
};

const char *const my_op_class =
    "class MyOp(qpy.types.Operator):\n"
    "    qv_idname = 'object.my_op'\n"
    "    qv_label = 'My Operator'\n"
    "    def execute(self, context):\n"
    "        context.scene.frame_current = 42\n"
    "        return {'FINISHED'}\n";

TEST_F(ScriptOperator, ExecuteChangesTheSavedDocument)
{
  Outcome r;
  std::string out = script("doc.quorv",
                           std::string(my_op_class) +
                               "qpy.types.register(MyOp)\n"
                               "say(hasattr(qpy.types, 'OBJECT_OT_my_op'))\n"
                               "say(sorted(qpy.ops.object.my_op()))\n"
                               "say(qpy.context.scene.frame_current)\n"
                               "say(sorted(qpy.ops.wm.save_mainfile(path=sys.argv[-1].replace('out.txt', 'out.quorv'))))\n",
                           &r);
  EXPECT_EQ(out, "True\n['FINISHED']\n42\n['FINISHED']\n") << r.err;
  ASSERT_TRUE(std::filesystem::exists(folder / "out.quorv")) << r.err;

  out = script("out.quorv", "say(qpy.context.scene.frame_current)\n", &r);
  EXPECT_EQ(out, "42\n") << r.err;
}

TEST_F(ScriptOperator, RegistrationForms)
{
  Outcome r;
  const std::string long_name(64, 'L');
  const std::string out = script(
      "doc.quorv",
      std::string(my_op_class) +
          "qpy.types.register(MyOp)\n"
          "first = qpy.types.OBJECT_OT_my_op\n"
          /* Registering the class again replaces the type. */
          "class MyOp2(qpy.types.Operator):\n"
          "    qv_idname = 'object.my_op'\n"
          "    qv_label = 'Again'\n"
          "    def execute(self, context):\n"
          "        context.scene.frame_current = 7\n"
          "        return {'CANCELLED'}\n"
          "qpy.types.register(MyOp2)\n"
          "say(sorted(qpy.ops.object.my_op()), qpy.context.scene.frame_current)\n"
          "say(qpy.types.OBJECT_OT_my_op is MyOp2)\n"
          /* An identifier without a dot stays as written. */
          "class Plain(qpy.types.Operator):\n"
          "    qv_idname = 'PLAIN_OT_thing'\n"
          "    qv_label = 'Plain'\n"
          "    def execute(self, context):\n"
          "        return {'FINISHED'}\n"
          "qpy.types.register(Plain)\n"
          "say(sorted(qpy.ops.plain.thing()))\n"
          /* A 64-character class name is refused. */
          "Long = type('" + long_name + "', (qpy.types.Operator,), {'qv_idname': 'object.long', 'qv_label': 'L'})\n"
          "try:\n"
          "    qpy.types.register(Long)\n"
          "except Exception as e:\n"
          "    say(e)\n"
          "say(hasattr(qpy.types, 'OBJECT_OT_long'))\n"
          /* Unregistering removes the type. */
          "qpy.types.unregister(MyOp2)\n"
          "say(hasattr(qpy.types, 'OBJECT_OT_my_op'))\n",
      &r);
  EXPECT_EQ(out, "['CANCELLED'] 7\n"
                 "True\n"
                 "['FINISHED']\n"
                 "Error: registering operator class: '" + long_name +
                     "' is too long, maximum length is 64.\n\n"
                 "False\n"
                 "False\n")
      << r.err;
}

/* Input properties defined in the class body reach the run through self.properties. */
TEST_F(ScriptOperator, InputPropertiesAndInvoke)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "class PropOp(qpy.types.Operator):\n"
      "    qv_idname = 'object.prop_op'\n"
      "    qv_label = 'Prop'\n"
      "    value = qpy.props.IntProperty(default=3)\n"
      "    def execute(self, context):\n"
      "        context.scene.frame_current = self.properties.value\n"
      "        return {'FINISHED'}\n"
      "qpy.types.register(PropOp)\n"
      "say(sorted(qpy.ops.object.prop_op()), qpy.context.scene.frame_current)\n"
      "say(sorted(qpy.ops.object.prop_op(value=9)), qpy.context.scene.frame_current)\n"
      "",
      &r);
  EXPECT_EQ(out, "['FINISHED'] 3\n"
                 "['FINISHED'] 9\n")
      << r.err;
  EXPECT_EQ(r.err.find("\"OBJECT_OT_prop_op\" freed while holding"), std::string::npos) << r.err;
}

/* A background script runs in the document's first window but in no area, region or editor;
 * the data it has are there. */
TEST_F(ScriptOperator, BackgroundContextMembers)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "C = qpy.context\n"
      "say([getattr(C, n) is None for n in ('area', 'region', 'space_data')])\n"
      "say(C.window.screen == C.screen)\n"
      "say(C.main is None, C.user_preferences is None, C.scene is None, C.mode)\n"
      "say(len(C.manager.keyconfigs) == len(qpy.data.window_managers[0].keyconfigs))\n"
      "a = C.user_preferences.addons\n"
      "first, second = a.new(), a.new()\n"
      "say([x.module for x in a][-2:], a[-2] == first, a[-1] == second)\n",
      &r);
  EXPECT_EQ(out, "[True, True, True]\n"
                 "True\n"
                 "False False False OBJECT\n"
                 "True\n"
                 "['', ''] True True\n")
      << r.err;
}

/* The stored layout: a screen reads its scene until a switch is carried out, a maximised area
 * shows as full screen only for full 1, a fresh area shows its menus. */
TEST_F(ScriptOperator, ScreensAreasAndRegions)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "s = qpy.data.screens[0]\n"
      "old = s.scene\n"
      "other = qpy.data.scenes.new('Other')\n"
      "s.scene = other\n"
      "say(s.scene == old, s.fullscreen, s.animation_playing)\n"
      "area = s.areas[0]\n"
      "say(area.show_menus, area.type in ('EMPTY', 'VIEW_3D', 'TIMELINE', 'PROPERTIES', 'OUTLINER', 'INFO'))\n"
      "area.show_menus = False\n"
      "say(area.show_menus)\n"
      "reg = area.regions[0]\n"
      "say(reg.type in ('WINDOW', 'HEADER'), reg.width >= 0, len(s.areas) > 0)\n"
      "say(len(qpy.data.window_managers[0].windows))\n",
      &r);
  EXPECT_EQ(out, "True False False\n"
                 "True True\n"
                 "False\n"
                 "True True True\n"
                 "1\n")
      << r.err;
}

} // namespace
