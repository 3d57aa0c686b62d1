/*
 * Builds the PhysicsConstraints script module, through which game scripts tune the active physics
 * environment and create, look up and remove constraints. The script functions parse their
 * arguments first and then fetch the environment anew, so none of them holds on to an environment
 * between calls. Without an environment the setters do nothing and return None. Bodies arrive as
 * numbers and are matched against the controllers of the active scene's objects before use, while
 * constraints are named by the integer id that the environment gives. DV_InitPhysicsConstraints
 * registers the module with Python, or returns the dictionary of the one already registered.
 */
#include "DV_PhysicsConstraints.h"

#include "DV_ActiveScene.h"
#include "DV_ConstraintWrapper.h"
#include "DV_EulerRotation.h"
#include "DV_GameObject.h"
#include "DV_IPhysicsController.h"
#include "DV_Scene.h"
#include "DV_ScriptModuleConstant.h"
#include "DV_VehicleWrapper.h"
#include "ListValue.h"
#include "MT_Mat3.h"
#include "PHY_IPhysicsEnvironment.h"

#include <cmath>

namespace
{

// May be null, and the callers here test for that before use, so a script can call the module
// while no physics environment is active.
PHY_IPhysicsEnvironment *environment()
{
  return DV_GetActivePhysicsEnvironment();
}

/* The setters of one float or one int, each forwarded to the environment. */
template<typename Value, void (PHY_IPhysicsEnvironment::*set)(Value)>
PyObject *set_one(PyObject *args, const char *format)
{
  // PyArg_ParseTuple writes through this pointer with the size that the format names, so Value and
  // format have to agree: float with f, int with i. The two macros below keep the pairs together.
  Value value;
  if (!PyArg_ParseTuple(args, format, &value)) {
    return nullptr;
  }
  // The arguments have been checked by now even if there is no environment, so a wrong call still
  // raises while a correct one returns None.
  if (PHY_IPhysicsEnvironment *env = environment()) {
    (env->*set)(value);
  }
  Py_RETURN_NONE;
}

// The environment method is a template argument, not a runtime one, so the generated function
// keeps the plain two-parameter signature that the method table needs.
#define FLOAT_SETTER(function, method) \
  PyObject *function(PyObject *, PyObject *args) \
  { \
    return set_one<float, &PHY_IPhysicsEnvironment::method>(args, "f"); \
  }
#define INT_SETTER(function, method) \
  PyObject *function(PyObject *, PyObject *args) \
  { \
    return set_one<int, &PHY_IPhysicsEnvironment::method>(args, "i"); \
  }

INT_SETTER(set_debug_mode, setDebugMode)
INT_SETTER(set_num_iterations, setNumIterations)
INT_SETTER(set_num_time_sub_steps, setNumTimeSubSteps)
FLOAT_SETTER(set_deactivation_time, setDeactivationTime)
FLOAT_SETTER(set_deactivation_linear, setDeactivationLinearTreshold)
FLOAT_SETTER(set_deactivation_angular, setDeactivationAngularTreshold)
FLOAT_SETTER(set_contact_breaking, setContactBreakingTreshold)
FLOAT_SETTER(set_sor_constant, setSorConstant)
FLOAT_SETTER(set_solver_tau, setSolverTau)
FLOAT_SETTER(set_solver_damping, setSolverDamping)
FLOAT_SETTER(set_linear_air_damping, setLinearAirDamping)
INT_SETTER(set_solver_type, setSolverType)

PyObject *set_gravity(PyObject *, PyObject *args)
{
  float x, y, z;
  if (!PyArg_ParseTuple(args, "fff", &x, &y, &z)) {
    return nullptr;
  }
  if (PHY_IPhysicsEnvironment *env = environment()) {
    env->setGravity(x, y, z);
  }
  Py_RETURN_NONE;
}

PyObject *set_ccd_mode(PyObject *, PyObject *args)
{
  // Read as a float although the environment takes an int: the cast below drops the fraction, so 1
  // and 1.0 both select mode 1, and so does 1.9.
  float mode;
  if (!PyArg_ParseTuple(args, "f", &mode)) {
    return nullptr;
  }
  if (PHY_IPhysicsEnvironment *env = environment()) {
    env->setCcdMode(int(mode));
  }
  Py_RETURN_NONE;
}

PyObject *set_use_epa(PyObject *, PyObject *args)
{
  int epa;
  if (!PyArg_ParseTuple(args, "i", &epa)) {
    return nullptr;
  }
  if (PHY_IPhysicsEnvironment *env = environment()) {
    // Any non-zero integer switches it on, so 2 and -1 count as true.
    env->setUseEpa(epa != 0);
  }
  Py_RETURN_NONE;
}

/* The controller whose identity a game object of the active scene reports (getPhysicsId), or
 * null: a script's number is never taken for an address by itself. */
PHY_IPhysicsController *controller_with_id(long id)
{
  // The list is walked anew on each call and the search stops at the first match, so the cost
  // grows with the number of objects in the scene.
  DV_Scene *scene = DV_GetActiveScene();
  CListValue *objects = scene != nullptr ? scene->GetObjectList() : nullptr;
  // Zero never matches: the test in the loop condition ends the search before the first object,
  // and so does a missing scene or list.
  for (int i = 0; id != 0 && objects != nullptr && i < objects->Count(); i++) {
    auto *object = static_cast<DV_GameObject *>(objects->ElementAt(i));
    DV_IPhysicsController *body = object->GetPhysicsController();
    // The address of the user data is the number compared. The pointer returned is the one the
    // object holds, not one made from the script's number.
    if (body != nullptr && body->GetUserData() != nullptr &&
        reinterpret_cast<long>(body->GetUserData()) == id)
    {
      return static_cast<PHY_IPhysicsController *>(body->GetUserData());
    }
  }
  return nullptr;
}

// The number of arguments picks the layout: 3 give two bodies and a type, 4 add a pivot x, 6 a
// whole pivot, 9 an axis as well and 10 a flag. What is left out keeps the defaults below, so a
// call with 3 uses pivot (1, 1, 1) and axis (0, 0, 1). The result is a new wrapper around the id
// from the environment, or None when there is no environment or the first body is not found.
PyObject *create_constraint(PyObject *, PyObject *args)
{
  /* The identities are addresses, wider than an int here, so they are read as longs. */
  long first = 0, second = 0;
  int type = 0, flag = 0, pivot_x_int;
  float pivot[3] = {1.0f, 1.0f, 1.0f}, axis[3] = {0.0f, 0.0f, 1.0f};
  bool parsed = true;
  switch (PyTuple_Size(args)) {
    case 3:
      parsed = PyArg_ParseTuple(args, "lli", &first, &second, &type);
      break;
    // The single pivot value is read as an integer and replaces x alone: a fourth argument of 5
    // gives the pivot (5, 1, 1).
    case 4:
      parsed = PyArg_ParseTuple(args, "llii", &first, &second, &type, &pivot_x_int);
      pivot[0] = float(pivot_x_int);
      break;
    case 6:
      parsed = PyArg_ParseTuple(args, "llifff", &first, &second, &type, &pivot[0], &pivot[1],
                                &pivot[2]);
      break;
    case 9:
      parsed = PyArg_ParseTuple(args, "lliffffff", &first, &second, &type, &pivot[0], &pivot[1],
                                &pivot[2], &axis[0], &axis[1], &axis[2]);
      break;
    case 10:
      parsed = PyArg_ParseTuple(args, "lliffffffi", &first, &second, &type, &pivot[0], &pivot[1],
                                &pivot[2], &axis[0], &axis[1], &axis[2], &flag);
      break;
    // Other lengths parse nothing and raise nothing: first stays 0, controller_with_id finds no
    // body for it, and the script gets None.
    default:
      break;
  }
  if (!parsed) {
    return nullptr;
  }
  PHY_IPhysicsEnvironment *env = environment();
  PHY_IPhysicsController *body0 = env != nullptr ? controller_with_id(first) : nullptr;
  if (body0 == nullptr) {
    Py_RETURN_NONE;
  }
  // Unlike the first body, the second may be null and is handed on as such. An id of 0 and an id
  // that no object reports both end up as null here.
  PHY_IPhysicsController *body1 = controller_with_id(second);
  int id;
  // For type 12 the three axis values are Euler angles in degrees, turned into a full frame, and
  // the flag is passed on. Other types take them as a plain axis and send zeros in place of the
  // rest of the frame and the flag.
  if (type == 12) {
    // Degrees to radians: 90 * 0.017453292 is about 1.5708.
    const double deg = 0.017453292;
    const MT_Mat3 rotation = DV_EulerMatrix(MT_Vector3(axis[0] * deg, axis[1] * deg, axis[2] * deg));
    float frame[3][3];
    for (int column = 0; column < 3; column++) {
      for (int row = 0; row < 3; row++) {
        // The indices are swapped so that frame[0], frame[1] and frame[2] hold the columns of the
        // matrix. A first column of (0, 1, 0) becomes frame[0] and is passed as the three numbers
        // right after the pivot.
        frame[column][row] = float(rotation[row][column]);
      }
    }
    id = env->createConstraint(body0, body1, PHY_ConstraintType(type), pivot[0], pivot[1],
                               pivot[2], frame[0][0], frame[0][1], frame[0][2], frame[1][0],
                               frame[1][1], frame[1][2], frame[2][0], frame[2][1], frame[2][2],
                               flag);
  }
  else {
    id = env->createConstraint(body0, body1, PHY_ConstraintType(type), pivot[0], pivot[1],
                               pivot[2], axis[0], axis[1], axis[2], 0, 0, 0, 0, 0, 0, 0);
  }
  return (new DV_ConstraintWrapper(env, id))->ProxyWithOwnership(true);
}

PyObject *get_vehicle_constraint(PyObject *, PyObject *args)
{
  long id;
  if (!PyArg_ParseTuple(args, "l", &id)) {
    return nullptr;
  }
  PHY_IPhysicsEnvironment *env = environment();
  PHY_IVehicle *vehicle = env != nullptr ? env->getVehicleConstraint(int(id)) : nullptr;
  // Null, whether from a missing environment or from the lookup, becomes None and not an error, so
  // scripts have to test the result.
  if (vehicle == nullptr) {
    Py_RETURN_NONE;
  }
  return (new DV_VehicleWrapper(vehicle, env))->ProxyWithOwnership(true);
}

PyObject *remove_constraint(PyObject *, PyObject *args)
{
  long id;
  if (!PyArg_ParseTuple(args, "l", &id)) {
    return nullptr;
  }
  if (PHY_IPhysicsEnvironment *env = environment()) {
    env->removeConstraint(int(id));
  }
  Py_RETURN_NONE;
}

PyObject *get_applied_impulse(PyObject *, PyObject *args)
{
  long id;
  if (!PyArg_ParseTuple(args, "l", &id)) {
    return nullptr;
  }
  PHY_IPhysicsEnvironment *env = environment();
  // A missing environment reads as 0.0, the same value as a constraint that applied no impulse.
  return PyFloat_FromDouble(env != nullptr ? env->getAppliedImpulse(int(id)) : 0.0);
}

// The first string of a row is the name that scripts call; the last is help text, which Python
// does not check against what the function parses. The row of nulls ends the table, since Python
// reads rows until it meets a null name.
PyMethodDef physics_constraints_methods[] = {
    {"setGravity", set_gravity, METH_VARARGS, "setGravity(float x,float y,float z)"},
    {"setDebugMode", set_debug_mode, METH_VARARGS, "setDebugMode(int mode)"},
    {"setNumIterations", set_num_iterations, METH_VARARGS,
     "setNumIterations(int numiter) This sets the number of iterations for an iterative "
     "constraint solver"},
    {"setNumTimeSubSteps", set_num_time_sub_steps, METH_VARARGS,
     "setNumTimeSubSteps(int numsubstep) This sets the number of substeps for each physics "
     "proceed. Tradeoff quality for performance."},
    {"setDeactivationTime", set_deactivation_time, METH_VARARGS,
     "setDeactivationTime(float time) This sets the time after which a resting rigidbody gets "
     "deactived"},
    {"setDeactivationLinearTreshold", set_deactivation_linear, METH_VARARGS,
     "setDeactivationLinearTreshold(float linearTreshold)"},
    {"setDeactivationAngularTreshold", set_deactivation_angular, METH_VARARGS,
     "setDeactivationAngularTreshold(float angularTreshold)"},
    {"setContactBreakingTreshold", set_contact_breaking, METH_VARARGS,
     "setContactBreakingTreshold(float breakingTreshold) Reasonable default is 0.02 (if units "
     "are meters)"},
    {"setCcdMode", set_ccd_mode, METH_VARARGS,
     "setCcdMode(int ccdMode) Very experimental, not recommended"},
    {"setSorConstant", set_sor_constant, METH_VARARGS,
     "setSorConstant(float sor) Very experimental, not recommended"},
    {"setSolverTau", set_solver_tau, METH_VARARGS,
     "setTau(float tau) Very experimental, not recommended"},
    {"setSolverDamping", set_solver_damping, METH_VARARGS,
     "setDamping(float damping) Very experimental, not recommended"},
    {"setLinearAirDamping", set_linear_air_damping, METH_VARARGS,
     "setLinearAirDamping(float damping) Very experimental, not recommended"},
    {"setUseEpa", set_use_epa, METH_VARARGS,
     "setUseEpa(int epa) Very experimental, not recommended"},
    {"setSolverType", set_solver_type, METH_VARARGS,
     "setSolverType(int solverType) Very experimental, not recommended"},
    {"createConstraint", create_constraint, METH_VARARGS,
     "createConstraint(ob1,ob2,float restLength,float restitution,float damping)"},
    {"getVehicleConstraint", get_vehicle_constraint, METH_VARARGS,
     "getVehicleConstraint(int constraintId)"},
    {"removeConstraint", remove_constraint, METH_VARARGS, "removeConstraint(int constraintId)"},
    {"getAppliedImpulse", get_applied_impulse, METH_VARARGS,
     "getAppliedImpulse(int constraintId)"},
    {nullptr, nullptr, 0, nullptr},
};

// The -1 says that the module keeps its state in globals and does not support sub-interpreters.
// The definition and the method table are static because Python keeps pointers to them while the
// module lives.
PyModuleDef physics_constraints_module = {
    PyModuleDef_HEAD_INIT, "PhysicsConstraints",
    "This is the Python API for the Physics Constraints", -1, physics_constraints_methods,
    nullptr, nullptr, nullptr, nullptr,
};

} // namespace

// The dictionary returned is borrowed: Python's module table keeps the module alive, and the
// module its dictionary, so callers must not release it. Null means that the module could not be
// made or registered.
PyObject *DV_InitPhysicsConstraints()
{
  // An already registered module is found here, so a second call does not build another. Its
  // reference can be released before the dictionary is returned because the module table still
  // holds one.
  if (PyObject *existing = PyImport_ImportModule("PhysicsConstraints")) {
    PyObject *dict = PyModule_GetDict(existing);
    Py_DECREF(existing);
    return dict;
  }
  // The failed import left a Python error set, which has to be cleared before more Python calls
  // are made.
  PyErr_Clear();
  PyObject *module = PyModule_Create2(&physics_constraints_module, 1013);
  // PyDict_SetItemString takes its own reference and does not use up ours, so ours is released on
  // the failure path as well as on the normal one.
  if (module == nullptr ||
      PyDict_SetItemString(PyImport_GetModuleDict(), "PhysicsConstraints", module) != 0)
  {
    DV_ReportModuleNotMade("PhysicsConstraints");
    Py_XDECREF(module);
    return nullptr;
  }
  /* The module table holds it from here on. */
  Py_DECREF(module);
  PyObject *dict = PyModule_GetDict(module);
  DV_AddModuleConstant(dict, "PhysicsConstraints", "error",
                       PyUnicode_FromString("PhysicsConstraints.error"));
  return dict;
}
