/* Logic-brick and game-property types from a script, end to end: `quorvix -b -P logic.py --
 * out.txt` reads the type lists scripts and stored settings name. */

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

} // namespace
