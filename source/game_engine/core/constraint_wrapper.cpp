/*
 * Gives scripts a handle on one physics constraint, with calls to read its id and to set or read
 * its parameters. Each call first turns the Python object into its wrapper and then goes through
 * the wrapper's environment with the stored constraint id. The handle counts as valid while the
 * environment it was made for is still the active one.
 */
#include "DV_ConstraintWrapper.h"

#include "DV_ActiveScene.h"
#include "PHY_IPhysicsEnvironment.h"
#include "ScriptTypeRecord.h"

#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

bool DV_ConstraintWrapper::IsEngineDataValid()
{
  /* The environment is read only once it is known to be the live active one. */
  return m_environment != nullptr && m_environment == DV_GetActivePhysicsEnvironment() &&
         m_environment->GetSerial() == m_environment_serial;
}

static constexpr auto wrapper_of = PyObjectPlus::MethodEngineObject<DV_ConstraintWrapper>;

static PyObject *get_constraint_id(PyObject *self, PyObject *)
{
  DV_ConstraintWrapper *wrapper = wrapper_of(self, FREED("DV_ConstraintWrapper.GetConstraintId()"));
  // A null wrapper becomes a null result, which is how a C function tells Python that the call
  // failed.
  return wrapper != nullptr ? PyLong_FromLong(wrapper->GetConstraintId()) : nullptr;
}

static PyObject *set_param(PyObject *self, PyObject *args)
{
  DV_ConstraintWrapper *wrapper = wrapper_of(self, FREED("DV_ConstraintWrapper.SetParam()"));
  int index;
  float value0, value1;
  // The wrapper is tested first, so the arguments of a dead handle are not parsed. The format
  // wants one int and two floats.
  if (wrapper == nullptr || !PyArg_ParseTuple(args, "iff:setParam", &index, &value0, &value1)) {
    return nullptr;
  }
  wrapper->GetEnvironment()->setConstraintParameter(wrapper->GetConstraintId(), index, value0,
                                                     value1);
  Py_RETURN_NONE;
}

static PyObject *get_param(PyObject *self, PyObject *args)
{
  DV_ConstraintWrapper *wrapper = wrapper_of(self, FREED("DV_ConstraintWrapper.GetParam()"));
  int index;
  if (wrapper == nullptr || !PyArg_ParseTuple(args, "i:getParam", &index)) {
    return nullptr;
  }
  return PyFloat_FromDouble(
      wrapper->GetEnvironment()->getConstraintParameter(wrapper->GetConstraintId(), index));
}

static PyMethodDef constraint_methods[] = {
    {"getConstraintId", get_constraint_id, METH_NOARGS, nullptr},
    {"setParam", set_param, METH_VARARGS, nullptr},
    {"getParam", get_param, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

SCRIPT_TYPE_RECORD(DV_ConstraintWrapper, PyObjectPlus, constraint_methods, nullptr)
