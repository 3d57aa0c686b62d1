/* The animation layer seen from scripts, end to end (`quorvix -b -P anim.py -- out.txt`): keys
 * from the struct wrapper go through the full keyframing (groups, value kinds, the curve going
 * with its last key), a keying-set kind registered by a script class gets its built-in set, and
 * markers are added once per frame. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

struct ScriptAnimation : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_san_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string script(const std::string &body, Outcome *r_outcome)
  {
    write_text_file(folder / "anim.py",
                    "import sys, qpy\n"
                    "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n" +
                        std::string(QV_SCRIPT_SAY_AND_FAILS) + body + "\nout.close()\n");
    *r_outcome = run_quorvix({"-b", "-P", "anim.py", "--", "out.txt"}, folder);
    return read_text_file(folder / "out.txt");
  }
};

TEST_F(ScriptAnimation, KeysFromScriptsGoThroughKeyframing)
{
  Outcome r;
  const std::string out = script(
      "ob = qpy.context.scene.objects[0]\n"
      "say(ob.keyframe_insert('location', index=-1, frame=3.0, group='Moves'))\n"
      "act = ob.animation_data.action\n"
      "say(len(act.fcurves), [g.name for g in act.groups])\n"
      "say(ob.keyframe_insert('pass_index', frame=3.0))\n"
      "say(ob.keyframe_delete('location', index=1, frame=3.0), len(act.fcurves))\n"
      "say(ob.keyframe_delete('location', index=1, frame=3.0))\n",
      &r);
  EXPECT_EQ(out, "True\n3 ['Moves']\nTrue\nTrue 3\nFalse\n") << r.out << r.err;
}

TEST_F(ScriptAnimation, DriversFromScriptsGetGeneratorsAndTheirValuesAsExpressions)
{
  Outcome r;
  const std::string out = script(
      "ob = qpy.context.scene.objects[0]\n"
      "ob.location = (1.0, 2.5, -3.0)\n"
      "curves = ob.driver_add('location')\n"
      "say(len(curves), [c.driver.expression for c in curves])\n"
      "say([len(c.modifiers) for c in curves], [c.modifiers[0].type for c in curves])\n"
      "say(ob.driver_remove('location', 1), len(ob.animation_data.drivers))\n"
      "say(ob.driver_remove('location'), len(ob.animation_data.drivers))\n",
      &r);
  EXPECT_EQ(out, "3 ['1.000', '2.500', '-3.000']\n[1, 1, 1] ['GENERATOR', 'GENERATOR', "
                 "'GENERATOR']\nTrue 2\nTrue 0\n")
      << r.out << r.err;
}

TEST_F(ScriptAnimation, ScriptKindsGetBuiltInSetsAndMarkersOnePerFrame)
{
  Outcome r;
  const std::string out = script(
      "scene = qpy.context.scene\n"
      "class KS_Test(qpy.types.KeyingSetInfo):\n"
      "    qv_idname = 'KS_Test'\n"
      "    qv_label = 'TestSet'\n"
      "    def poll(ksi, context):\n"
      "        return True\n"
      "    def iterator(ksi, context, ks):\n"
      "        pass\n"
      "    def generate(ksi, context, ks, data):\n"
      "        pass\n"
      "builtin = [k.name for k in scene.all_keying_sets]\n"
      "say(builtin)\n"
      "qpy.types.register(KS_Test)\n"
      "say([k.name for k in scene.all_keying_sets][len(builtin):])\n"
      "qpy.types.unregister(KS_Test)\n"
      "say([k.name for k in scene.all_keying_sets] == builtin)\n"
      "scene.frame_current = 12\n"
      "qpy.ops.marker.add()\n"
      "qpy.ops.marker.add()\n"
      "say([(m.name, m.frame) for m in scene.timeline_markers])\n",
      &r);
  /* The program's own kinds (transform channels by name, which automatic keying and the pose
   * tools look up) come first. */
  EXPECT_EQ(out,
            "['Location', 'Rotation', 'Scaling', 'LocRot', 'LocScale', 'LocRotScale', "
            "'RotScale']\n['TestSet']\nTrue\n[('F_12', 12)]\n")
      << r.out << r.err;
  EXPECT_EQ(r.status, 0);
}

/* The action constraint plays its action on a work object; reading a curve's path makes the
 * settings that are made when first read (force field and collision, a game soft body) on it,
 * and they go with it. */
TEST_F(ScriptAnimation, ActionConstraintLeavesNothingOfItsWorkObject)
{
  Outcome r;
  const std::string out = script(
      "scene = qpy.context.scene\n"
      "cube = qpy.data.objects['Cube']\n"
      "act = qpy.data.actions.new('Act')\n"
      "for path, value in (('location', 2.0), ('field.strength', 3.0),\n"
      "                    ('collision.damping', 0.5), ('game.physics_type', 4.0)):\n"
      "    act.fcurves.new(path, 0, '').keyframe_points.add(1, value)\n"
      "con = cube.constraints.new('ACTION')\n"
      "con.target = qpy.data.objects['Lamp']\n"
      "con.action = act\n"
      "scene.set_frame(1)\n"
      "say(round(cube.matrix[3][0], 3), cube.field is not None)\n",
      &r);
  EXPECT_EQ(out, "2.0 True\n") << r.out << r.err;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);
}

/* Frame duplis evaluate the object at other frames, and its parent with it, and then put both
 * records back as they were: a game soft body a driver made on the way stays the object's. */
TEST_F(ScriptAnimation, DupliFramesKeepSettingsTheirDriversMade)
{
  Outcome r;
  const std::string out = script(
      "scene = qpy.context.scene\n"
      "cube, lamp = qpy.data.objects['Cube'], qpy.data.objects['Lamp']\n"
      "cube.parent = lamp\n"
      "for ob in (cube, lamp):\n"
      "    d = ob.game.driver_add('physics_type')\n"
      "    d.driver.type = 'SUM'\n"
      "    d.modifiers.remove(0)\n"
      "    d.keyframe_points.add(-10, 4.0)\n"
      "    d.keyframe_points.add(10, 4.0)\n"
      "cube.dupli_type = 'FRAMES'\n"
      "cube.dupli_frames_start = 1\n"
      "cube.dupli_frames_end = 3\n"
      "cube.create_dupli_list(scene)\n"
      "say(len(cube.dupli_list))\n"
      "cube.free_dupli_list()\n",
      &r);
  EXPECT_EQ(out, "3\n") << r.out << r.err;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);
}

/* A force field is evaluated at the frame and the one before for the particles it moves, and its
 * record put back: a game soft body a driver made on the way stays the field's object's. */
TEST_F(ScriptAnimation, AFieldEvaluatedAtOtherFramesKeepsSettingsItsDriversMade)
{
  Outcome r;
  const std::string out = script(
      "scene = qpy.context.scene\n"
      "cube, lamp = qpy.data.objects['Cube'], qpy.data.objects['Lamp']\n"
      "lamp.field.type = 'FORCE'\n"
      "d = lamp.game.driver_add('physics_type')\n"
      "d.driver.type = 'SUM'\n"
      "d.modifiers.remove(0)\n"
      "d.keyframe_points.add(-10, 4.0)\n"
      "d.keyframe_points.add(10, 4.0)\n"
      "cube.modifiers.new('Particles', 'PARTICLE_SYSTEM')\n"
      "for frame in (1, 2, 3):\n"
      "    scene.set_frame(frame)\n"
      "say(len(cube.particle_systems))\n",
      &r);
  EXPECT_EQ(out, "1\n") << r.out << r.err;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);
}

} // namespace
