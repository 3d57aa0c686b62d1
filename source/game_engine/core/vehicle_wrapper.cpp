/*
 * Lets scripts drive a physics vehicle: add wheels, read their state and set forces and suspension
 * values. Each script method first goes through vehicle_of, which yields the vehicle only while
 * the wrapper is still valid, then parses its arguments and forwards them. The wrapper keeps plain
 * pointers to the vehicle and its environment, plus the environment's serial and the constraint id
 * recorded at creation, to find out whether they still exist.
 */
#include "DV_VehicleWrapper.h"

#include "DV_ActiveScene.h"
#include "DV_GameObject.h"
#include "DV_WheelMotionState.h"
#include "DV_ScriptMath.h"
#include "MT_Mat3.h"
#include "MT_Quaternion.h"
#include "PHY_IPhysicsEnvironment.h"
#include "PHY_IVehicle.h"
#include "ScriptTypeRecord.h"

#include <cstdio>

// Joins adjacent string literals at compile time, so prefix must itself be a literal.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

// Serial and id are read now, while both pointers are live; later checks compare against these
// stored values. A null pointer leaves its number at 0.
DV_VehicleWrapper::DV_VehicleWrapper(PHY_IVehicle *vehicle, PHY_IPhysicsEnvironment *environment)
    : m_vehicle(vehicle),
      m_environment(environment),
      m_environment_serial(environment != nullptr ? environment->GetSerial() : 0),
      m_constraint_id(vehicle != nullptr ? vehicle->getConstraintId() : 0)
{
}

// The operands depend on their order. Comparing with the active environment reads just the pointer
// value, so an ended environment is not dereferenced. The serial tells apart a new environment at
// the same address, and the final lookup fails once the vehicle is removed, even if the
// environment lives on.
bool DV_VehicleWrapper::IsEngineDataValid()
{
  /* A vehicle removed from its environment, or one of an ended game or scene, must not be
   * reached; the environment is read only once it is known to be the live active one. */
  return m_vehicle != nullptr && m_environment != nullptr &&
         m_environment == DV_GetActivePhysicsEnvironment() &&
         m_environment->GetSerial() == m_environment_serial &&
         m_environment->getVehicleConstraint(m_constraint_id) == m_vehicle;
}

// A null result means a Python error carrying the freed text is already set, so callers return
// nullptr without raising one themselves.
static PHY_IVehicle *vehicle_of(PyObject *self, const char *freed)
{
  auto *wrapper = PyObjectPlus::MethodEngineObject<DV_VehicleWrapper>(self, freed);
  return wrapper != nullptr ? wrapper->GetVehicle() : nullptr;
}

// Narrows three doubles to the floats the vehicle takes. On false, callers return nullptr at once
// and leave the error to the conversion.
static bool vector_of(PyObject *value, float out[3])
{
  double vec[3];
  if (!DV_PySequenceToVector3(value, vec)) {
    return false;
  }
  for (int i = 0; i < 3; i++) {
    out[i] = float(vec[i]);
  }
  return true;
}

static PyObject *add_wheel(PyObject *self, PyObject *args)
{
  PHY_IVehicle *vehicle = vehicle_of(self, FREED("DV_VehicleWrapper.AddWheel()"));
  PyObject *wheel, *attach, *down, *axle;
  float rest_length, radius;
  int steering;
  // The vehicle is tested before the arguments are parsed, so a freed vehicle reports that error
  // even when the arguments are wrong too.
  if (vehicle == nullptr || !PyArg_ParseTuple(args, "OOOOffi:addWheel", &wheel, &attach, &down,
                                              &axle, &rest_length, &radius, &steering))
  {
    return nullptr;
  }
  DV_GameObject *object;
  if (!DV_ConvertToGameObject(wheel, &object, false,
                              "vehicle.addWheel(...): DV_VehicleWrapper (first argument)"))
  {
    return nullptr;
  }
  // The wheel's motion state is built on the scene node, so an object without one adds no wheel
  // and the script gets None, not an error.
  if (object->GetNode() == nullptr) {
    Py_RETURN_NONE;
  }
  float attach_at[3], down_dir[3], axle_dir[3];
  if (!vector_of(attach, attach_at) || !vector_of(down, down_dir) || !vector_of(axle, axle_dir)) {
    return nullptr;
  }
  // The axle is reversed between script and vehicle: (-1, 0, 0) from a script arrives as (1, 0,
  // 0).
  for (float &value : axle_dir) {
    value = -value;
  }
  std::printf("attempt for addWheel: suspensionRestLength%f wheelRadius %f, hasSteering:%d\n",
              rest_length, radius, steering);
  // The motion state ties the wheel to the object's node, which is how the object follows the
  // wheel. This code keeps no pointer to it.
  vehicle->addWheel(new DV_WheelMotionState(object->GetNode()), attach_at, down_dir, axle_dir,
                    rest_length, radius, steering != 0);
  Py_RETURN_NONE;
}

static PyObject *get_num_wheels(PyObject *self, PyObject *)
{
  PHY_IVehicle *vehicle = vehicle_of(self, FREED("DV_VehicleWrapper.GetNumWheels()"));
  return vehicle != nullptr ? PyLong_FromLong(vehicle->getNumWheels()) : nullptr;
}

static PyObject *get_wheel_orientation(PyObject *self, PyObject *args)
{
  PHY_IVehicle *vehicle = vehicle_of(self,
                                     FREED("DV_VehicleWrapper.GetWheelOrientationQuaternion()"));
  int wheel;
  if (vehicle == nullptr || !PyArg_ParseTuple(args, "i:getWheelOrientationQuaternion", &wheel)) {
    return nullptr;
  }
  float x, y, z, w;
  vehicle->getWheelOrientationQuaternion(wheel, x, y, z, w);
  // Despite its name, the script method returns a 3x3 matrix built from the quaternion, whose
  // parts are passed in x, y, z, w order.
  return DV_Matrix3ToScript(MT_Mat3(MT_Quaternion(x, y, z, w)));
}

static PyObject *get_wheel_rotation(PyObject *self, PyObject *args)
{
  PHY_IVehicle *vehicle = vehicle_of(self, FREED("DV_VehicleWrapper.GetWheelRotation()"));
  int wheel;
  if (vehicle == nullptr || !PyArg_ParseTuple(args, "i:getWheelRotation", &wheel)) {
    return nullptr;
  }
  return PyFloat_FromDouble(vehicle->getWheelRotation(wheel));
}

static PyObject *get_wheel_position(PyObject *self, PyObject *args)
{
  PHY_IVehicle *vehicle = vehicle_of(self, FREED("DV_VehicleWrapper.GetWheelPosition()"));
  int wheel;
  if (vehicle == nullptr || !PyArg_ParseTuple(args, "i:getWheelPosition", &wheel)) {
    return nullptr;
  }
  float x, y, z;
  vehicle->getWheelPosition(wheel, x, y, z);
  // The vehicle writes floats; they are widened because the script conversion takes doubles.
  const double position[3] = {x, y, z};
  return DV_Vector3ToScript(position);
}

static PyObject *get_constraint_id(PyObject *self, PyObject *)
{
  PHY_IVehicle *vehicle = vehicle_of(self, FREED("DV_VehicleWrapper.GetConstraintId()"));
  return vehicle != nullptr ? PyLong_FromLong(vehicle->getConstraintId()) : nullptr;
}

static PyObject *get_constraint_type(PyObject *self, PyObject *)
{
  PHY_IVehicle *vehicle = vehicle_of(self, FREED("DV_VehicleWrapper.GetConstraintType()"));
  return vehicle != nullptr ? PyLong_FromLong(vehicle->getConstraintType()) : nullptr;
}

/* The setters that take a value and a wheel index. */
static PyObject *wheel_setter(PyObject *self, PyObject *args, const char *freed,
                              const char *format, void (*apply)(PHY_IVehicle *, float, int))
{
  // Shared path of the setters: validity, then parsing, then apply. Nothing reaches the vehicle if
  // either of the first two fails.
  PHY_IVehicle *vehicle = vehicle_of(self, freed);
  float value;
  int wheel;
  if (vehicle == nullptr || !PyArg_ParseTuple(args, format, &value, &wheel)) {
    return nullptr;
  }
  apply(vehicle, value, wheel);
  Py_RETURN_NONE;
}

// The lambda captures nothing, so it converts to the plain function pointer wheel_setter expects;
// call can therefore use just vehicle, value and wheel. The name is pasted after the colon of the
// format, as in "fi:setSteeringValue", and so appears in argument errors.
#define WHEEL_SETTER(function, Name, name, call) \
  static PyObject *function(PyObject *self, PyObject *args) \
  { \
    return wheel_setter(self, args, FREED("DV_VehicleWrapper." Name "()"), "fi:" name, \
                        [](PHY_IVehicle *vehicle, float value, int wheel) { call; }); \
  }

// Among these setters applyEngineForce alone flips the sign: a script's 100 reaches the vehicle as
// -100. The rest pass the value unchanged.
WHEEL_SETTER(set_steering_value, "SetSteeringValue", "setSteeringValue",
             vehicle->setSteeringValue(value, wheel))
WHEEL_SETTER(apply_engine_force, "ApplyEngineForce", "applyEngineForce",
             vehicle->applyEngineForce(-value, wheel))
WHEEL_SETTER(apply_braking, "ApplyBraking", "applyBraking", vehicle->applyBraking(value, wheel))
WHEEL_SETTER(set_tyre_friction, "SetTyreFriction", "setTyreFriction",
             vehicle->setTyreFriction(value, wheel))
WHEEL_SETTER(set_suspension_stiffness, "SetSuspensionStiffness", "setSuspensionStiffness",
             vehicle->setSuspensionStiffness(value, wheel))
WHEEL_SETTER(set_suspension_damping, "SetSuspensionDamping", "setSuspensionDamping",
             vehicle->setSuspensionDamping(value, wheel))
WHEEL_SETTER(set_suspension_compression, "SetSuspensionCompression", "setSuspensionCompression",
             vehicle->setSuspensionCompression(value, wheel))
WHEEL_SETTER(set_roll_influence, "SetRollInfluence", "setRollInfluence",
             vehicle->setRollInfluence(value, wheel))

static PyMethodDef vehicle_methods[] = {
    {"addWheel", add_wheel, METH_VARARGS, nullptr},
    {"getNumWheels", get_num_wheels, METH_VARARGS, nullptr},
    {"getWheelOrientationQuaternion", get_wheel_orientation, METH_VARARGS, nullptr},
    {"getWheelRotation", get_wheel_rotation, METH_VARARGS, nullptr},
    {"getWheelPosition", get_wheel_position, METH_VARARGS, nullptr},
    {"getConstraintId", get_constraint_id, METH_VARARGS, nullptr},
    {"getConstraintType", get_constraint_type, METH_VARARGS, nullptr},
    {"setSteeringValue", set_steering_value, METH_VARARGS, nullptr},
    {"applyEngineForce", apply_engine_force, METH_VARARGS, nullptr},
    {"applyBraking", apply_braking, METH_VARARGS, nullptr},
    {"setTyreFriction", set_tyre_friction, METH_VARARGS, nullptr},
    {"setSuspensionStiffness", set_suspension_stiffness, METH_VARARGS, nullptr},
    {"setSuspensionDamping", set_suspension_damping, METH_VARARGS, nullptr},
    {"setSuspensionCompression", set_suspension_compression, METH_VARARGS, nullptr},
    {"setRollInfluence", set_roll_influence, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// No attribute table is given, so this type adds methods alone; wheel state is read through
// getters that take a wheel index.
SCRIPT_TYPE_RECORD(DV_VehicleWrapper, PyObjectPlus, vehicle_methods, nullptr)
