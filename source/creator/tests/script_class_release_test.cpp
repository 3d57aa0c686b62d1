/* Registered script classes at quit under -d: each is released, and only one that something
 * still holds after the interpreter has ended is reported as a zombie. */

#include "run_program.h"

#include <string>

namespace
{

const char *const registered_classes =
    "class ReleaseOp(qpy.types.Operator):\n"
    "    qv_idname = 'object.release_op'\n"
    "    qv_label = 'Release Operator'\n"
    "    def execute(self, context):\n"
    "        return {'FINISHED'}\n"
    "class ReleasePanel(qpy.types.Panel):\n"
    "    qv_label = 'Release Panel'\n"
    "    qv_space_type = 'VIEW_3D'\n"
    "    qv_region_type = 'UI'\n"
    "    def draw(self, context):\n"
    "        pass\n"
    "qpy.types.register(ReleaseOp)\n"
    "qpy.types.register(ReleasePanel)\n"
    "say(sorted(qpy.ops.object.release_op()))\n";

struct ScriptClassRelease : ScriptFolderTest {};

} // namespace

TEST_F(ScriptClassRelease, QuitInDebugModeReportsNoZombieClass)
{
  const struct {
    const char *name;
    std::string body;
  } cases[] = {
      {"start-up scripts only", ""},
      {"operator and panel registered, run and kept by the script", registered_classes},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r;
    script({"-d"}, c.body, &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Quorvix quit"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("zombie class"), std::string::npos) << r.err;
  }
}

TEST_F(ScriptClassRelease, ClassHeldPastTheInterpreterIsReported)
{
  /* A reference nobody gives back: the class outlives the interpreter. */
  Outcome r;
  script({"-d"},
         std::string(registered_classes) +
             "import ctypes\n"
             "ctypes.pythonapi.Py_IncRef(ctypes.py_object(ReleaseOp))\n",
         &r);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("<zombie class - ref should be 1> : <class '__main__.ReleaseOp'>"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("ReleasePanel"), std::string::npos) << r.err;
}
