/* Logic-brick and game-property types from a script, end to end: `quorvix -b -P logic.py --
 * out.txt` reads the type lists scripts and stored settings name, and adds bricks through the
 * logic editor's operators. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST_F(ScriptFolderTest, LogicBrickTypesNameTheirItemsApart)
{
  Outcome r;
  const std::string out = script(
      {},
      "def ids(t, p):\n"
      "    return ' '.join(i.identifier for i in getattr(qpy.types, t).qv_rna.properties[p].items)\n"
      "say(ids('ArmatureSensor', 'test_type'))\n"
      "say(ids('RandomActuator', 'distribution'))\n"
      "say(ids('Actuator', 'type'))\n"
      "say(ids('Controller', 'type'))\n"
      "say(ids('GameProperty', 'type'))\n"
      "say(qpy.types.NearSensor.qv_rna.base.identifier, qpy.types.XorController.qv_rna.name)\n",
      &r);
  EXPECT_EQ(out,
            "STATECHG LINERRORBELOW LINERRORABOVE ROTERRORBELOW ROTERRORABOVE\n"
            "BOOL_CONSTANT BOOL_UNIFORM BOOL_BERNOULLI INT_CONSTANT INT_UNIFORM INT_POISSON "
            "FLOAT_CONSTANT FLOAT_UNIFORM FLOAT_NORMAL FLOAT_NEGATIVE_EXPONENTIAL\n"
            "ACTION ARMATURE CAMERA CONSTRAINT EDIT_OBJECT F-Curve FILTER_2D GAME MESSAGE OBJECT "
            "PARENT PROPERTY RANDOM SCENE SHAPE_ACTION SOUND STATE VISIBILITY\n"
            "LOGIC_AND LOGIC_OR LOGIC_NAND LOGIC_NOR LOGIC_XOR LOGIC_XNOR EXPRESSION PYTHON\n"
            "BOOL INT FLOAT STRING TIMER\n"
            "Sensor Xor Controller\n")
      << r.err;
}

/* The brick operators run in the program on the start-up document's active cube: kind names
 * made unique, a long name cut to 31, the controller in the lowest active state, the mesh-only
 * actuator kind offered. */
TEST_F(ScriptFolderTest, BrickOperatorsAddNamedBricksToTheActiveObject)
{
  Outcome r;
  const std::string out = script(
      {QV_STARTUP_DOC},
      "ob = qpy.context.active_object\n"
      "say(qpy.ops.logic.sensor_add(type='ALWAYS'), qpy.ops.logic.sensor_add(type='ALWAYS'))\n"
      "say(' '.join(s.name for s in ob.game.sensors))\n"
      "say(qpy.ops.logic.controller_add(type='EXPRESSION', name='x' * 40))\n"
      "say(len(ob.game.controllers[0].name), ob.game.controllers[0].type)\n"
      "say(qpy.ops.logic.actuator_add(type='SHAPE_ACTION'))\n"
      "say(ob.game.actuators[0].type, ob.game.actuators[0].name)\n",
      &r);
  EXPECT_EQ(out,
            "{'FINISHED'} {'FINISHED'}\n"
            "Always Always1\n"
            "{'FINISHED'}\n"
            "31 EXPRESSION\n"
            "{'FINISHED'}\n"
            "SHAPE_ACTION Shape Action\n")
      << r.err;
}

/* Unlinking a text that a script controller runs leaves the controller without a text, not with
 * a pointer to the freed one. */
TEST_F(ScriptFolderTest, UnlinkingATextClearsTheScriptControllersUsingIt)
{
  Outcome r;
  const std::string out = script(
      {QV_STARTUP_DOC},
      "ob = qpy.context.active_object\n"
      "qpy.ops.logic.controller_add(type='PYTHON')\n"
      "qpy.ops.logic.controller_add(type='PYTHON')\n"
      "used, other = qpy.data.texts.new('used.py'), qpy.data.texts.new('other.py')\n"
      "ob.game.controllers[0].text = used\n"
      "ob.game.controllers[1].text = other\n"
      "say(qpy.ops.text.unlink({'edit_text': used}))\n"
      "say(ob.game.controllers[0].text, ob.game.controllers[1].text.name)\n"
      "say(' '.join(t.name for t in qpy.data.texts))\n",
      &r);
  EXPECT_EQ(out,
            "{'FINISHED'}\n"
            "None other.py\n"
            "other.py\n")
      << r.err;
}

} // namespace
