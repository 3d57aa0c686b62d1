/*
 * Turns the document's properties of one object into reference-counted values stored on its game
 * object. make_value picks the value class from the property type; the conversion loop then stores
 * the value, marks timers and registers them with the time manager, and reports properties flagged
 * for debugging to the scene. A name that clashes with a script attribute or method gives a
 * printed warning, but the property is kept.
 */
#include "QV_LogicBrickConversion.h"

#include "BoolValue.h"
#include "DV_GameObject.h"
#include "DV_Scene.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "SCA_TimeEventManager.h"
#include "StringValue.h"

#include "object_types.h"
#include "property_types.h"

#include <cstdio>
#include <cstring>

namespace
{

// The numbers are compared with the type field of the document's properties. A type without an
// entry here, such as 4, gets no value and is not stored.
enum { PROP_BOOL = 0, PROP_INT = 1, PROP_FLOAT = 2, PROP_STRING = 3, PROP_TIMER = 5 };
constexpr short kPropertyDebug = 0x1;
constexpr short kDebugState = 0x4000;

/* The game object's script attributes and methods, which a property of the same name hides
 * from attribute syntax. */
const char *const game_object_attribute_names[] = {
    "name", "parent", "mass", "linVelocityMin", "linVelocityMax", "visible", "occlusion",
    "position", "localInertia", "orientation", "scaling", "timeOffset", "state", "meshes",
    "localOrientation", "worldOrientation", "localPosition", "worldPosition", "localScale",
    "worldScale", "linearVelocity", "localLinearVelocity", "worldLinearVelocity",
    "angularVelocity", "localAngularVelocity", "worldAngularVelocity", "children",
    "childrenRecursive", "attrDict", "color", "sensors", "controllers", "actuators"};
const char *const game_object_method_names[] = {
    "applyForce", "applyTorque", "applyRotation", "applyMovement", "getLinearVelocity",
    "setLinearVelocity", "getAngularVelocity", "setAngularVelocity", "getVelocity",
    "getReactionForce", "alignAxisToVect", "getAxisVect", "suspendDynamics", "restoreDynamics",
    "enableRigidBody", "disableRigidBody", "applyImpulse", "setCollisionMargin", "setParent",
    "setVisible", "setOcclusion", "removeParent", "getPhysicsId", "getPropertyNames",
    "replaceMesh", "endObject", "reinstancePhysicsMesh", "rayCastTo", "rayCast",
    "getDistanceTo", "getVectTo", "sendMessage", "get"};

// The array length is deduced from the table, so a name added to a table is searched with no count
// to update. The match is exact and case-sensitive.
template <size_t N> bool names_hold(const char *const (&names)[N], const char *name)
{
  for (const char *n : names) {
    if (std::strcmp(n, name) == 0) {
      return true;
    }
  }
  return false;
}

// The caller owns the reference of the returned value; null means the type is not handled.
CValue *make_value(const bProperty *prop)
{
  float f;
  switch (prop->type) {
    case PROP_BOOL:
      return new CBoolValue(prop->data != 0);
    case PROP_INT:
      return new CIntValue(int64_t(prop->data));
    case PROP_FLOAT:
      // A float property keeps its bit pattern in the integer field, so the bytes are copied, not
      // converted: data 1065353216 is 0x3F800000 and reads as 1.0, where a cast would give
      // 1065353216.0.
      std::memcpy(&f, &prop->data, sizeof(f));
      return new CFloatValue(f);
    case PROP_STRING:
      return new CStringValue(prop->poin ? static_cast<const char *>(prop->poin) : "", "");
    case PROP_TIMER:
      std::memcpy(&f, &prop->data, sizeof(f));
      return new CFloatValue(f);
    default:
      return nullptr;
  }
}

} // namespace

void QV_ConvertGameProperties(Object *ob, DV_GameObject *object,
                              SCA_TimeEventManager *time_manager, DV_Scene *scene,
                              bool is_in_active_layer)
{
  const char *object_name = ob->id.name + 2;
  for (bProperty *prop = static_cast<bProperty *>(ob->prop.first); prop; prop = prop->next) {
    // An unhandled type skips the storing, but its name is still checked below.
    if (CValue *value = make_value(prop)) {
      object->StoreProperty(prop->name, value);
      if (prop->type == PROP_TIMER) {
        // The mark sits on the value itself and tells a timer from a plain float, since both are
        // CFloatValue.
        CValue *flag = new CBoolValue(true);
        value->StoreProperty("timer", flag);
        flag->ReleaseReference();
        if (is_in_active_layer && time_manager != nullptr) {
          time_manager->AddTimerProperty(value);
        }
      }
      if ((prop->flag & kPropertyDebug) && scene != nullptr) {
        scene->NoteDebugProperty(object, TextString(prop->name));
      }
      // The local reference goes last because the timer steps above still use the value.
      value->ReleaseReference();
    }
    if (names_hold(game_object_attribute_names, prop->name)) {
      std::printf("Warning! user defined property name \"%s\" is also a python attribute for "
                  "object \"%s\"\n\tUse ob[\"%s\"] syntax to avoid conflict\n",
                  prop->name, object_name, prop->name);
    }
    if (names_hold(game_object_method_names, prop->name)) {
      std::printf("Warning! user defined property name \"%s\" is also a python method for "
                  "object \"%s\"\n\tUse ob[\"%s\"] syntax to avoid conflict\n",
                  prop->name, object_name, prop->name);
    }
  }
  // The state does not depend on the property list, so an object without properties can be noted
  // too.
  if ((ob->scaflag & kDebugState) && scene != nullptr) {
    scene->NoteDebugProperty(object, TextString("__state__"));
  }
}
