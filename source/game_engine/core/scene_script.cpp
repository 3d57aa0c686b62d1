/* The "DV_Scene" script type record; its attributes and methods come with the engine's script
 * modules. */
#include "DV_Scene.h"
#include "ScriptAttributeDef.h"

static ScriptAttributeDef scene_attributes[] = {SCRIPT_ATTRIBUTE_NULL};

PyTypeObject *DV_Scene::ScriptType()
{
  static PyTypeObject type;
  if (type.tp_name == nullptr) {
    ScriptTypeReady(&type, "DV_Scene", PyObjectPlus::ScriptType(), nullptr, scene_attributes);
  }
  return &type;
}

PyTypeObject *DV_Scene::TypeRecord()
{
  return ScriptType();
}
