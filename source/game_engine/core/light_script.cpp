/* The "DV_LightObject" script type: the light record's fields, clamped to what a lamp can be. */
#include "DV_LightObject.h"
#include "DV_ScriptMath.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include <cstring>

// Declares a read-write float attribute bound directly to a member of DV_LightObject, with its
// permitted range.
#define LIGHT_FLOAT(name, min, max, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, min, max, true, DV_LightObject, \
                   field, 0, 1, nullptr)

struct DV_LightScript {
  // Returns a reference to the light's own record, the one whose address the render tools hold, so
  // a script's write is what ApplyLight reads next.
  static DV_LightRecord &record(PyObjectPlus *o) { return static_cast<DV_LightObject *>(o)->m_lightobj; }

  static PyObject *get_colour(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    const DV_LightRecord &r = record(o);
    return Py_BuildValue("[fff]", r.m_red, r.m_green, r.m_blue);
  }
  static int set_colour(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    double colour[3];
    // All three components are converted before the first is stored, so a bad sequence leaves the
    // old colour whole. Setters return 1 for failure and 0 for success.
    if (!DV_PySequenceToVector3(value, colour)) {
      return 1;
    }
    DV_LightRecord &r = record(o);
    r.m_red = float(colour[0]);
    r.m_green = float(colour[1]);
    r.m_blue = float(colour[2]);
    return 0;
  }
  // One getter serves three attributes and tells them apart by name, so a new constant needs a
  // branch here as well as a table entry.
  static PyObject *get_constant(PyObjectPlus *, const ScriptAttributeDef *def)
  {
    if (strcmp(def->name, "SPOT") == 0) {
      return PyLong_FromLong(DV_LightRecord::SPOT);
    }
    if (strcmp(def->name, "SUN") == 0) {
      return PyLong_FromLong(DV_LightRecord::SUN);
    }
    if (strcmp(def->name, "NORMAL") == 0) {
      return PyLong_FromLong(DV_LightRecord::NORMAL);
    }
    PyErr_SetString(PyExc_TypeError, "light.type: internal error, invalid light type");
    return nullptr;
  }
  static PyObject *get_type(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyLong_FromLong(record(o).m_type);
  }
  static int set_type(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    const long type = PyLong_AsLong(value);
    // PyLong_AsLong reports a non-integer through the Python error state. That error is replaced,
    // so a string and an out-of-range 3 both raise the same ValueError.
    if (PyErr_Occurred() || type < 0 || type > 2) {
      PyErr_Clear();
      PyErr_SetString(PyExc_ValueError,
                      "light.type= val: DV_LightObject, expected an int between 0 and 2");
      return 1;
    }
    record(o).m_type = int(type);
    return 0;
  }

  static ScriptAttributeDef attributes[];
};

// The lower limit on distance keeps ApplyLight's attenuation divisions away from zero. The spot
// size is the full cone angle in degrees, which ApplyLight halves. Both spellings of colour share
// one pair of accessors.
ScriptAttributeDef DV_LightScript::attributes[] = {
    SCRIPT_ATTRIBUTE_INT_RW("layer", 1, 20, true, DV_LightObject, m_lightobj.m_layer),
    LIGHT_FLOAT("energy", 0.0f, 10.0f, m_lightobj.m_energy),
    LIGHT_FLOAT("distance", 0.01f, 5000.0f, m_lightobj.m_distance),
    SCRIPT_ATTRIBUTE_FUNCTION("color", SCRIPT_ATTR_RW, get_colour, set_colour),
    SCRIPT_ATTRIBUTE_FUNCTION("colour", SCRIPT_ATTR_RW, get_colour, set_colour),
    LIGHT_FLOAT("lin_attenuation", 0.0f, 1.0f, m_lightobj.m_att1),
    LIGHT_FLOAT("quad_attenuation", 0.0f, 1.0f, m_lightobj.m_att2),
    LIGHT_FLOAT("spotsize", 1.0f, 180.0f, m_lightobj.m_spotsize),
    LIGHT_FLOAT("spotblend", 0.0f, 1.0f, m_lightobj.m_spotblend),
    SCRIPT_ATTRIBUTE_FUNCTION("SPOT", SCRIPT_ATTR_RO, get_constant, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("SUN", SCRIPT_ATTR_RO, get_constant, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("NORMAL", SCRIPT_ATTR_RO, get_constant, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("type", SCRIPT_ATTR_RW, get_type, set_type),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_LightObject, DV_GameObject, nullptr, DV_LightScript::attributes)
