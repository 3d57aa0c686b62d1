/*
 * Fills a Python module called GameTypes with the engine's script types, so that scripts can reach
 * them by name. It works from one static table that pairs a name with the function that returns
 * its type object. DV_RegisterGameType puts a function into a row that already carries the name,
 * and DV_InitGameTypes walks the table and stores the types it gets in the module's dictionary. A
 * registration therefore has to come before that walk: a later one changes the table but not the
 * module already filled.
 */
#include "DV_GameTypes.h"

#include "DV_Camera.h"
#include "DV_CameraActuator.h"
#include "DV_ConstraintActuator.h"
#include "DV_ConstraintWrapper.h"
#include "DV_GameActuator.h"
#include "DV_GameObject.h"
#include "DV_GameObjectScript.h"
#include "DV_IpoActuator.h"
#include "DV_LightObject.h"
#include "DV_MeshProxy.h"
#include "DV_MouseFocusSensor.h"
#include "DV_NearSensor.h"
#include "DV_NetworkMessageActuator.h"
#include "DV_NetworkMessageSensor.h"
#include "DV_ObjectActuator.h"
#include "DV_ParentActuator.h"
#include "DV_PhysicsObjectWrapper.h"
#include "DV_PolyProxy.h"
#include "DV_PolygonMaterial.h"
#include "DV_PythonSeq.h"
#include "DV_QuorvixMaterial.h"
#include "DV_RadarSensor.h"
#include "DV_RaySensor.h"
#include "DV_SCA_AddObjectActuator.h"
#include "DV_SCA_DynamicActuator.h"
#include "DV_SCA_EndObjectActuator.h"
#include "DV_SCA_ReplaceMeshActuator.h"
#include "DV_Scene.h"
#include "DV_SceneActuator.h"
#include "DV_SoundActuator.h"
#include "DV_StateActuator.h"
#include "DV_TouchSensor.h"
#include "DV_TrackToActuator.h"
#include "DV_VehicleWrapper.h"
#include "DV_VertexProxy.h"
#include "DV_VisibilityActuator.h"
#include "ListValue.h"
#include "PyObjectPlus.h"
#include "QV_Shader.h"
#include "SCA_2DFilterActuator.h"
#include "SCA_ActuatorSensor.h"
#include "SCA_AlwaysSensor.h"
#include "SCA_DelaySensor.h"
#include "SCA_IController.h"
#include "SCA_ILogicBrick.h"
#include "SCA_IObject.h"
#include "SCA_ISensor.h"
#include "SCA_JoystickSensor.h"
#include "SCA_KeyboardSensor.h"
#include "SCA_LogicGates.h"
#include "SCA_MouseSensor.h"
#include "SCA_PropertyActuator.h"
#include "SCA_PropertySensor.h"
#include "SCA_PythonController.h"
#include "SCA_PythonKeyboard.h"
#include "SCA_PythonMouse.h"
#include "SCA_RandomActuator.h"
#include "SCA_RandomSensor.h"

#include <cstdio>
#include <cstring>

namespace
{

// One row of the table. The name is both the key that DV_RegisterGameType compares and the
// attribute scripts look up in the module, so renaming a row affects both.
struct GameType {
  const char *name;
  // A function rather than a type pointer, so the type object is asked for only when
  // DV_InitGameTypes runs and not during static initialisation, when Python may not be running
  // yet.
  PyTypeObject *(*type)();
};

/* The engine's type names in the order the module lists them. A type without a function is
 * not built yet (or lives above the core and has not registered): the module leaves it out. */
GameType game_types[] = {
    {"QV_ActionActuator", nullptr},
    {"QV_Shader", QV_Shader::ScriptType},
    {"QV_ShapeActionActuator", nullptr},
    {"QV_ArmatureObject", nullptr},
    {"QV_ArmatureActuator", nullptr},
    {"QV_ArmatureConstraint", nullptr},
    {"QV_ArmatureBone", nullptr},
    {"QV_ArmatureChannel", nullptr},
    {"CListValue", CListValue::ScriptType},
    {"CValue", CValue::ScriptType},
    {"DV_QuorvixMaterial", DV_QuorvixMaterial::ScriptType},
    {"DV_Camera", DV_Camera::ScriptType},
    {"DV_CameraActuator", DV_CameraActuator::ScriptType},
    {"DV_ConstraintActuator", DV_ConstraintActuator::ScriptType},
    {"DV_ConstraintWrapper", DV_ConstraintWrapper::ScriptType},
    {"DV_GameActuator", DV_GameActuator::ScriptType},
    {"DV_GameObject", DV_GameObject::ScriptType},
    {"DV_IpoActuator", DV_IpoActuator::ScriptType},
    {"DV_LightObject", DV_LightObject::ScriptType},
    {"DV_MeshProxy", DV_MeshProxy::ScriptType},
    {"DV_MouseFocusSensor", DV_MouseFocusSensor::ScriptType},
    {"DV_NearSensor", DV_NearSensor::ScriptType},
    {"DV_NetworkMessageActuator", DV_NetworkMessageActuator::ScriptType},
    {"DV_NetworkMessageSensor", DV_NetworkMessageSensor::ScriptType},
    {"DV_ObjectActuator", DV_ObjectActuator::ScriptType},
    {"DV_ParentActuator", DV_ParentActuator::ScriptType},
    {"DV_PhysicsObjectWrapper", DV_PhysicsObjectWrapper::ScriptType},
    {"DV_PolyProxy", DV_PolyProxy::ScriptType},
    {"DV_PolygonMaterial", DV_PolygonMaterial::ScriptType},
    {"DV_RadarSensor", DV_RadarSensor::ScriptType},
    {"DV_RaySensor", DV_RaySensor::ScriptType},
    {"DV_SCA_AddObjectActuator", DV_SCA_AddObjectActuator::ScriptType},
    {"DV_SCA_DynamicActuator", DV_SCA_DynamicActuator::ScriptType},
    {"DV_SCA_EndObjectActuator", DV_SCA_EndObjectActuator::ScriptType},
    {"DV_SCA_ReplaceMeshActuator", DV_SCA_ReplaceMeshActuator::ScriptType},
    {"DV_Scene", DV_Scene::ScriptType},
    {"DV_SceneActuator", DV_SceneActuator::ScriptType},
    {"DV_SoundActuator", DV_SoundActuator::ScriptType},
    {"DV_StateActuator", DV_StateActuator::ScriptType},
    {"DV_TouchSensor", DV_TouchSensor::ScriptType},
    {"DV_TrackToActuator", DV_TrackToActuator::ScriptType},
    {"DV_VehicleWrapper", DV_VehicleWrapper::ScriptType},
    {"DV_VertexProxy", DV_VertexProxy::ScriptType},
    {"DV_VisibilityActuator", DV_VisibilityActuator::ScriptType},
    {"PyObjectPlus", PyObjectPlus::ScriptType},
    {"SCA_2DFilterActuator", SCA_2DFilterActuator::ScriptType},
    {"SCA_ANDController", SCA_ANDController::ScriptType},
    {"SCA_ActuatorSensor", SCA_ActuatorSensor::ScriptType},
    {"SCA_AlwaysSensor", SCA_AlwaysSensor::ScriptType},
    {"SCA_DelaySensor", SCA_DelaySensor::ScriptType},
    {"SCA_ILogicBrick", SCA_ILogicBrick::ScriptType},
    {"SCA_IObject", SCA_IObject::ScriptType},
    {"SCA_ISensor", SCA_ISensor::ScriptType},
    {"SCA_JoystickSensor", SCA_JoystickSensor::ScriptType},
    {"SCA_KeyboardSensor", SCA_KeyboardSensor::ScriptType},
    {"SCA_MouseSensor", SCA_MouseSensor::ScriptType},
    {"SCA_NANDController", SCA_NANDController::ScriptType},
    {"SCA_NORController", SCA_NORController::ScriptType},
    {"SCA_ORController", SCA_ORController::ScriptType},
    {"SCA_PropertyActuator", SCA_PropertyActuator::ScriptType},
    {"SCA_PropertySensor", SCA_PropertySensor::ScriptType},
    {"SCA_PythonController", SCA_PythonController::ScriptType},
    {"SCA_RandomActuator", SCA_RandomActuator::ScriptType},
    {"SCA_RandomSensor", SCA_RandomSensor::ScriptType},
    {"SCA_XNORController", SCA_XNORController::ScriptType},
    {"SCA_XORController", SCA_XORController::ScriptType},
    {"SCA_IController", SCA_IController::ScriptType},
    {"SCA_PythonKeyboard", SCA_PythonKeyboard::ScriptType},
    {"SCA_PythonMouse", SCA_PythonMouse::ScriptType},
};

} // namespace

// Searches the table with a case-sensitive compare and overwrites the function in the matching
// row. Registering "QV_ArmatureBone" fills the null in that row, and the type keeps its place in
// the order; "qv_armaturebone" matches nothing, so a message goes to stderr and the table stays as
// it was. A second call with the same name replaces the first, and a null function makes the
// module leave the type out. The name must be a valid string, since strcmp reads it.
void DV_RegisterGameType(const char *name, PyTypeObject *(*type)())
{
  for (GameType &entry : game_types) {
    if (std::strcmp(entry.name, name) == 0) {
      entry.type = type;
      return;
    }
  }
  std::fprintf(stderr, "GameTypes: \"%s\" is not a game engine type name, not registered\n", name);
}

void DV_InitGameTypes()
{
  // PyModule_New returns a new reference but does not enter the module in sys.modules, which is
  // why that is done by hand below. The Python interpreter has to be initialised by now.
  PyObject *module = PyModule_New("GameTypes");
  if (module == nullptr) {
    PyErr_Print();
    return;
  }
  // This is a borrowed reference, as is the module's own dictionary below, so neither is released
  // here. Once the module is stored under its name, a script's "import GameTypes" finds it without
  // searching for a file.
  PyObject *modules = PyImport_GetModuleDict();
  PyDict_SetItemString(modules, "GameTypes", module);
  PyObject *dict = PyModule_GetDict(module);
  for (const GameType &entry : game_types) {
    if (entry.type == nullptr) {
      continue;
    }
    PyTypeObject *type = entry.type();
    // Both tests are needed, because a type function could return a type and still leave an
    // exception set, which would disturb the Python calls that follow. PyErr_Print reports the
    // exception and clears it, and the loop carries on, so a failing type costs only its own
    // entry.
    if (type == nullptr || PyErr_Occurred()) {
      PyErr_Print();
      continue;
    }
    // The dictionary takes its own reference to the type.
    PyDict_SetItemString(dict, entry.name, reinterpret_cast<PyObject *>(type));
  }
  // Gives back the reference from PyModule_New. The one held by sys.modules keeps the module
  // alive.
  Py_DECREF(module);
  // Called for its effect alone, as the result is dropped. This type has no row in the table, so
  // the loop does not add it to the module.
  DV_PythonSeq::ScriptType();
  DV_GameObjectRegisterMathCallbacks();
  DV_ObjectActuator::RegisterMathCallbacks();
}
