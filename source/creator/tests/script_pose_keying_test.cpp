/* Keys the pose tools insert from a background script: adding a pose-library pose and pushing a
 * pose with automatic keying key the selected bone's transforms whether the built-in keying sets
 * are registered, were never registered, or went away after a first use. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Runs pose_add and pose.push on a freshly added armature and reads back which channels received
// keys. The same script is run in a new process for each state of the built-in keying sets, with
// the row's lines placed between the shared set-up and the tools. The expected text is identical
// for the three rows, so a tool that depended on the registered sets would fail in the others.
struct PoseKeying : ScriptFolderTest {
};

TEST_F(PoseKeying, PoseLibraryAddAndPushKeyWithOrWithoutTheBuiltInKeyingSets)
{
  struct Row {
    const char *name;
    const char *before; /* run ahead of the tools, with the armature in pose mode */
  };
  // The last row adds its pose at frame 20, away from the frame 1 that is examined later, and
  // turns automatic keying off again so that the shared part starts with it off, as in the other
  // rows.
  const Row rows[] = {
      {"built-in sets registered", ""},
      {"built-in sets never registered", "for c in qpy.types.KeyingSetInfo.__subclasses__():\n"
                                         "    qpy.types.unregister(c)\n"},
      {"built-in sets gone after a first use",
       "qpy.ops.poselib.pose_add(frame=20, name='First')\n"
       "C.scene.tool_settings.use_auto_keying = True\n"
       "qpy.ops.pose.push(prev_frame=1, next_frame=11, percentage=0.5)\n"
       "C.scene.tool_settings.use_auto_keying = False\n"
       "for c in qpy.types.KeyingSetInfo.__subclasses__():\n"
       "    qpy.types.unregister(c)\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Outcome r;
    // Location x is keyed 0 at frame 1 and 2 at frame 11, and the bone then stands at 0 on frame
    // 6, between the two keys that push is given. Index -1 keys the three components together, so
    // the action has curves 0, 1 and 2.
    const std::string said =
        script({},
               std::string("C = qpy.context\n"
                           "qpy.ops.object.armature_add()\n"
                           "ob = C.object\n"
                           "qpy.ops.object.posemode_toggle()\n"
                           "b = ob.pose.bones[0]\n"
                           "b.bone.selected = True\n"
                           "for f, v in ((1, 0.0), (11, 2.0)):\n"
                           "    b.location = (v, 0, 0)\n"
                           "    b.keyframe_insert('location', -1, float(f))\n"
                           "C.scene.frame_current = 6\n"
                           "b.location = (0, 0, 0)\n"
                           "C.scene.tool_settings.autokey_mode = 'ADD_REPLACE_KEYS'\n") +
                   row.before +
                   "say(qpy.ops.poselib.pose_add(frame=1, name='Rest'))\n"
                   "say(sorted({(f.data_path.split('.')[-1], f.array_index)\n"
                   "            for f in ob.pose_library.fcurves\n"
                   "            if any(k.co[0] == 1 for k in f.keyframe_points)}))\n"
                   "C.scene.tool_settings.use_auto_keying = True\n"
                   "say(qpy.ops.pose.push(prev_frame=1, next_frame=11, percentage=0.5))\n"
                   "say(sorted(f.array_index for f in ob.animation_data.action.fcurves\n"
                   "           if any(k.co[0] == 6 for k in f.keyframe_points)))\n",
               &r);
    // The pose library gets 3 location, 4 quaternion and 3 scale channels at frame 1. Push is
    // checked at frame 6, where the action's three location curves must hold a key.
    EXPECT_EQ(said, "{'FINISHED'}\n"
                    "[('location', 0), ('location', 1), ('location', 2), "
                    "('rotation_quaternion', 0), ('rotation_quaternion', 1), "
                    "('rotation_quaternion', 2), ('rotation_quaternion', 3), "
                    "('scale', 0), ('scale', 1), ('scale', 2)]\n"
                    "{'FINISHED'}\n"
                    "[0, 1, 2]\n")
        << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

} // namespace
