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

} // namespace
