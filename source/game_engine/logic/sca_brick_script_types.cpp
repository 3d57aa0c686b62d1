/* The script types of the gates, the property and actuator sensors and the property, random and
 * 2D-filter actuators. */
#include "SCA_2DFilterActuator.h"
#include "SCA_ActuatorSensor.h"
#include "SCA_IObject.h"
#include "SCA_LogicGates.h"
#include "SCA_PropertyActuator.h"
#include "SCA_PropertySensor.h"
#include "SCA_RandomActuator.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

// The texts are joined as adjacent literals at compile time, so prefix must be a string literal,
// not a variable.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

// The gates bring no script methods or attributes of their own, hence the two null tables; what
// scripts see comes from the SCA_IController base.
#define GATE_SCRIPT_TYPE(cls) SCRIPT_TYPE_RECORD(cls, SCA_IController, nullptr, nullptr)
GATE_SCRIPT_TYPE(SCA_ANDController)
GATE_SCRIPT_TYPE(SCA_ORController)
GATE_SCRIPT_TYPE(SCA_NANDController)
GATE_SCRIPT_TYPE(SCA_NORController)
GATE_SCRIPT_TYPE(SCA_XORController)
GATE_SCRIPT_TYPE(SCA_XNORController)

/* A property name must give a value of the owner. */
static int check_owner_property(SCA_ILogicBrick *brick, const TextString &name)
{
  CValue *found = brick->Owner() ? brick->Owner()->LookupIdentifier(name) : nullptr;
  const bool ok = found != nullptr && !found->IsError();
  // The value serves just to prove that the name exists. The lookup hands over a reference, which
  // has to be released for an error value too, and before either return.
  if (found != nullptr) {
    found->ReleaseReference();
  }
  if (!ok) {
    // A return of 1 goes with a Python exception already set; 0 means the name was accepted and
    // leaves no exception from here.
    PyErr_SetString(PyExc_ValueError, "string does not correspond to a property");
    return 1;
  }
  return 0;
}

// The name is read back from the field, not passed in, so this check has to run once the new name
// is stored.
int SCA_PropertySensor::CheckProperty(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *sensor = static_cast<SCA_PropertySensor *>(self);
  return check_owner_property(sensor, sensor->m_property_name);
}

// The interval expression is built from the sensor's fields, so a new mode or bound must rebuild
// it, or interval mode would go on with the old one. In other modes nothing is built; the write
// that switches to PROP_INTERVAL comes through here and builds it then.
int SCA_PropertySensor::CheckRebuild(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *sensor = static_cast<SCA_PropertySensor *>(self);
  if (sensor->m_mode == PROP_INTERVAL) {
    sensor->BuildIntervalExpression();
  }
  return 0;
}

// The names "value" and "min" both stand for m_value, so a write to one shows in the other, while
// "max" has m_maximum to itself. A write to "mode", "min" or "max" is followed by CheckRebuild,
// and one to "propName" by CheckProperty.
ScriptAttributeDef SCA_PropertySensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_INT_RW_CHECK("mode", 0, 5, false, SCA_PropertySensor, m_mode,
                                  SCA_PropertySensor::CheckRebuild),
    SCRIPT_ATTRIBUTE("propName", SCRIPT_ATTR_STRING, SCRIPT_ATTR_RW, 0, 100, 0.f, 0.f, false,
                     SCA_PropertySensor, m_property_name, 0, 1, SCA_PropertySensor::CheckProperty),
    SCRIPT_ATTRIBUTE_STRING_RW("value", 0, 100, false, SCA_PropertySensor, m_value),
    SCRIPT_ATTRIBUTE("min", SCRIPT_ATTR_STRING, SCRIPT_ATTR_RW, 0, 100, 0.f, 0.f, false,
                     SCA_PropertySensor, m_value, 0, 1, SCA_PropertySensor::CheckRebuild),
    SCRIPT_ATTRIBUTE("max", SCRIPT_ATTR_STRING, SCRIPT_ATTR_RW, 0, 100, 0.f, 0.f, false,
                     SCA_PropertySensor, m_maximum, 0, 1, SCA_PropertySensor::CheckRebuild),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_PropertySensor, SCA_ISensor, nullptr, Attributes)

int SCA_ActuatorSensor::CheckActuator(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *sensor = static_cast<SCA_ActuatorSensor *>(self);
  // Storing the name alone would leave m_actuator on the former actuator. SetActuatorName resolves
  // the stored name on the owner and moves the pointer, and on failure the pointer stays where it
  // was.
  if (!sensor->SetActuatorName(sensor->m_actuator_name)) {
    PyErr_SetString(PyExc_AttributeError, "string does not correspond to an actuator");
    return 1;
  }
  return 0;
}

ScriptAttributeDef SCA_ActuatorSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE("actuator", SCRIPT_ATTR_STRING, SCRIPT_ATTR_RW, 0, 100, 0.f, 0.f, false,
                     SCA_ActuatorSensor, m_actuator_name, 0, 1, SCA_ActuatorSensor::CheckActuator),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_ActuatorSensor, SCA_ISensor, nullptr, Attributes)

int SCA_PropertyActuator::CheckProperty(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *actuator = static_cast<SCA_PropertyActuator *>(self);
  return check_owner_property(actuator, actuator->m_property_name);
}

ScriptAttributeDef SCA_PropertyActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE("propName", SCRIPT_ATTR_STRING, SCRIPT_ATTR_RW, 0, 100, 0.f, 0.f, false,
                     SCA_PropertyActuator, m_property_name, 0, 1,
                     SCA_PropertyActuator::CheckProperty),
    SCRIPT_ATTRIBUTE_STRING_RW("value", 0, 100, false, SCA_PropertyActuator, m_value),
    SCRIPT_ATTRIBUTE_INT_RW("mode", 1, 4, false, SCA_PropertyActuator, m_mode),
    SCRIPT_ATTRIBUTE_NULL,
};

// The actuator records here name SCA_ILogicBrick as their script base, whereas the sensor and gate
// records name SCA_ISensor and SCA_IController.
SCRIPT_TYPE_RECORD(SCA_PropertyActuator, SCA_ILogicBrick, nullptr, Attributes)

int SCA_RandomActuator::CheckProperty(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // The cached property belongs to the former name. It is emptied before the check, so it goes
  // whether or not the new name is accepted.
  auto *actuator = static_cast<SCA_RandomActuator *>(self);
  /* Called after every write of the name. */
  actuator->m_property_cache = CValuePropertyCache{};
  return check_owner_property(actuator, actuator->m_property_name);
}

static PyObject *random_actuator_seed_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return PyLong_FromLong(static_cast<SCA_RandomActuator *>(self)->Seed());
}

// The seed has functions instead of a member entry because a write must go through Reseed. A value
// that is not an integer raises TypeError and leaves the actuator untouched; Python's True and
// False pass, since bool derives from int.
static int random_actuator_seed_set(PyObjectPlus *self, const ScriptAttributeDef *,
                                    PyObject *value)
{
  if (!PyLong_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "actuator.seed = int: Random Actuator, expected an integer");
    return 1;
  }
  static_cast<SCA_RandomActuator *>(self)->Reseed(int(PyLong_AsLong(value)));
  return 0;
}

/* Each setter: the distribution, its parameters, then the table's limits. */
static constexpr auto random_actuator = PyObjectPlus::MethodEngineObject<SCA_RandomActuator>;

// count is the number of script arguments, and 0 skips the parsing, as a METH_NOARGS method gets
// no tuple. The parser is handed both addresses, but the format decides how many it fills, so b
// stays 0 for one argument. type must agree with the format, int for "i" and float for "f",
// because the parser writes through untyped pointers. p1 and p2 are expressions over a and b,
// worked out after parsing. A failed parse returns before the distribution is touched.
#define RANDOM_SETTER(method, format, prefix, type, count, distribution, p1, p2) \
  static PyObject *random_##method(PyObject *self, PyObject *args) \
  { \
    SCA_RandomActuator *actuator = random_actuator(self, FREED(prefix)); \
    type a = 0, b = 0; \
    if (actuator == nullptr || (count > 0 && !PyArg_ParseTuple(args, format, &a, &b))) { \
      return nullptr; \
    } \
    actuator->SetDistribution(distribution, float(p1), float(p2)); \
    Py_RETURN_NONE; \
  }

// The numbers 1 to 10 select the distribution, a different one for each setter. setBoolConst(5)
// turns its nonzero argument into 1.0 and calls SetDistribution(1, 1.0f, 0.0f); setIntUniform(2,
// 6) calls SetDistribution(5, 2.0f, 6.0f). Integer parameters travel as floats, which hold whole
// numbers exactly up to 16777216.
RANDOM_SETTER(setBoolConst, "i:setBoolConst", "SCA_RandomActuator.setBoolConst(...)", int, 1, 1,
              a != 0 ? 1.0 : 0.0, 0)
RANDOM_SETTER(setBoolUniform, "", "SCA_RandomActuator.setBoolUniform()", int, 0, 2, 0, 0)
RANDOM_SETTER(setBoolBernouilli, "f:setBoolBernouilli", "SCA_RandomActuator.setBoolBernouilli(...)",
              float, 1, 3, a, 0)
RANDOM_SETTER(setIntConst, "i:setIntConst", "SCA_RandomActuator.setIntConst(...)", int, 1, 4, a,
              0)
RANDOM_SETTER(setIntUniform, "ii:setIntUniform", "SCA_RandomActuator.setIntUniform(...)", int, 2,
              5, a, b)
RANDOM_SETTER(setIntPoisson, "f:setIntPoisson", "SCA_RandomActuator.setIntPoisson(...)", float, 1,
              6, a, 0)
RANDOM_SETTER(setFloatConst, "f:setFloatConst", "SCA_RandomActuator.setFloatConst(...)", float, 1,
              7, a, 0)
RANDOM_SETTER(setFloatUniform, "ff:setFloatUniform", "SCA_RandomActuator.setFloatUniform(...)",
              float, 2, 8, a, b)
RANDOM_SETTER(setFloatNormal, "ff:setFloatNormal", "SCA_RandomActuator.setFloatNormal(...)",
              float, 2, 9, a, b)
RANDOM_SETTER(setFloatNegativeExponential, "f:setFloatNegativeExponential",
              "SCA_RandomActuator.setFloatNegativeExponential(...)", float, 1, 10, a, 0)

static PyMethodDef random_methods[] = {
    {"setBoolConst", random_setBoolConst, METH_VARARGS, nullptr},
    {"setBoolUniform", random_setBoolUniform, METH_NOARGS, nullptr},
    {"setBoolBernouilli", random_setBoolBernouilli, METH_VARARGS, nullptr},
    {"setIntConst", random_setIntConst, METH_VARARGS, nullptr},
    {"setIntUniform", random_setIntUniform, METH_VARARGS,
     "setIntUniform(lower_bound, upper_bound)\n\t- lower_bound: integer\n\t- upper_bound: "
     "integer\n\tReturn a random integer between lower_bound and\n\tupper_bound. The boundaries "
     "are included.\n"},
    {"setIntPoisson", random_setIntPoisson, METH_VARARGS, nullptr},
    {"setFloatConst", random_setFloatConst, METH_VARARGS, nullptr},
    {"setFloatUniform", random_setFloatUniform, METH_VARARGS, nullptr},
    {"setFloatNormal", random_setFloatNormal, METH_VARARGS, nullptr},
    {"setFloatNegativeExponential", random_setFloatNegativeExponential, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Scripts can read the distribution and its two parameters but not write them singly: the set
// methods change all three together, so the parameters fit the distribution. The name and the seed
// are writable, each through a function that does the follow-up work.
ScriptAttributeDef SCA_RandomActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE("para1", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RO, 0, 0, -1e30f, 1e30f, false,
                     SCA_RandomActuator, m_parameter1, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE("para2", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RO, 0, 0, -1e30f, 1e30f, false,
                     SCA_RandomActuator, m_parameter2, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE("distribution", SCRIPT_ATTR_ENUM, SCRIPT_ATTR_RO, 0, 100, 0.f, 0.f, false,
                     SCA_RandomActuator, m_distribution, sizeof(int), 1, nullptr),
    SCRIPT_ATTRIBUTE("propName", SCRIPT_ATTR_STRING, SCRIPT_ATTR_RW, 0, 100, 0.f, 0.f, false,
                     SCA_RandomActuator, m_property_name, 0, 1, SCA_RandomActuator::CheckProperty),
    SCRIPT_ATTRIBUTE_FUNCTION("seed", SCRIPT_ATTR_RW, random_actuator_seed_get,
                              random_actuator_seed_set),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_RandomActuator, SCA_ILogicBrick, random_methods, Attributes)

ScriptAttributeDef SCA_2DFilterActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_STRING_RW("shaderText", 0, 64000, false, SCA_2DFilterActuator,
                               m_shader_text),
    SCRIPT_ATTRIBUTE_SHORT_RW("disableMotionBlur", 0, 1, true, SCA_2DFilterActuator,
                              m_disable_motion_blur),
    SCRIPT_ATTRIBUTE_ENUM_RW("mode", -2, 13, false, SCA_2DFilterActuator, m_mode),
    SCRIPT_ATTRIBUTE_INT_RW("passNumber", 0, 100, true, SCA_2DFilterActuator, m_pass_number),
    SCRIPT_ATTRIBUTE("value", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.f, 100.f, true,
                     SCA_2DFilterActuator, m_value, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

// None of the 2D-filter attributes has a check function. A script's write is just stored, and it
// reaches the rasterizer or the scene at the next Step that is not for a lone negative event.
SCRIPT_TYPE_RECORD(SCA_2DFilterActuator, SCA_ILogicBrick, nullptr, Attributes)
