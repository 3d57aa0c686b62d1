/*
 * Lets scripts place one physics controller, set its velocities and switch it on or off. Each
 * method gets the controller through controller_of, parses its arguments and forwards a single
 * call, and the two velocity methods share set_velocity for this. No state is kept here between
 * calls.
 */
#include "DV_PhysicsObjectWrapper.h"

#include "PHY_IPhysicsController.h"
#include "ScriptTypeRecord.h"

// The pieces are joined at compile time, so prefix has to be a string literal.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

static PHY_IPhysicsController *controller_of(PyObject *self, const char *freed)
{
  auto *wrapper = PyObjectPlus::MethodEngineObject<DV_PhysicsObjectWrapper>(self, freed);
  return wrapper != nullptr ? wrapper->GetController() : nullptr;
}

static PyObject *set_position(PyObject *self, PyObject *args)
{
  PHY_IPhysicsController *controller = controller_of(
      self, FREED("DV_PhysicsObjectWrapper.SetPosition()"));
  float x, y, z;
  // The controller is tested first, so the arguments are not parsed when there is none.
  if (controller == nullptr || !PyArg_ParseTuple(args, "fff:setPosition", &x, &y, &z)) {
    return nullptr;
  }
  controller->SetPosition(x, y, z);
  Py_RETURN_NONE;
}

/* The velocity setters: x, y, z and whether they are in the object's own axes. */
static PyObject *set_velocity(PyObject *self, PyObject *args, const char *freed,
                              const char *format,
                              void (PHY_IPhysicsController::*set)(float, float, float, bool))
{
  PHY_IPhysicsController *controller = controller_of(self, freed);
  float x, y, z;
  // An int because the i format writes one; a bool would be too small for it. The call (0, 0, 5,
  // 1) asks for 5 along the object's own z axis.
  int local;
  if (controller == nullptr || !PyArg_ParseTuple(args, format, &x, &y, &z, &local)) {
    return nullptr;
  }
  (controller->*set)(x, y, z, local != 0);
  Py_RETURN_NONE;
}

static PyObject *set_linear_velocity(PyObject *self, PyObject *args)
{
  // The name after the colon is what Python shows in argument errors. The format must keep three
  // floats and one int, in the order of the variables that set_velocity passes.
  return set_velocity(self, args, FREED("DV_PhysicsObjectWrapper.SetLinearVelocity()"),
                      "fffi:setLinearVelocity", &PHY_IPhysicsController::SetLinearVelocity);
}

static PyObject *set_angular_velocity(PyObject *self, PyObject *args)
{
  return set_velocity(self, args, FREED("DV_PhysicsObjectWrapper.SetAngularVelocity()"),
                      "fffi:setAngularVelocity", &PHY_IPhysicsController::SetAngularVelocity);
}

static PyObject *set_active(PyObject *self, PyObject *args)
{
  PHY_IPhysicsController *controller = controller_of(
      self, FREED("DV_PhysicsObjectWrapper.SetActive()"));
  int active;
  if (controller == nullptr || !PyArg_ParseTuple(args, "i:setActive", &active)) {
    return nullptr;
  }
  controller->SetActive(active != 0);
  Py_RETURN_NONE;
}

static PyMethodDef physics_object_methods[] = {
    {"setPosition", set_position, METH_VARARGS, nullptr},
    {"setLinearVelocity", set_linear_velocity, METH_VARARGS, nullptr},
    {"setAngularVelocity", set_angular_velocity, METH_VARARGS, nullptr},
    {"setActive", set_active, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The null stands where an attribute table would go: this type adds methods alone.
SCRIPT_TYPE_RECORD(DV_PhysicsObjectWrapper, PyObjectPlus, physics_object_methods, nullptr)
