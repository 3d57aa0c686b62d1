/* The "DV_GameObject" script type: attributes, methods, item access over the properties and the
 * attribute dictionary, the math values that stay linked to the object, and script values read
 * as game objects. */
#include "DV_ActiveScene.h"
#include "DV_ConvertPhysicsObject.h"
#include "DV_GameObject.h"
#include "DV_MeshProxy.h"
#include "DV_GameObjectScript.h"
#include "DV_IPhysicsController.h"
#include "DV_ParentRelations.h"
#include "DV_PopulationScript.h"
#include "DV_PythonSeq.h"
#include "DV_Scene.h"
#include "DV_ScriptMath.h"
#include "DV_ScriptValueToObject.h"
#include "ListValue.h"
#include "NG_NetScene.h"
#include "ScriptAttributeDef.h"

#include "mathutils.h"

#include <cmath>

// Joins string literals at compile time, so the prefix has to be a literal and not a variable.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

namespace
{

// Stored in each linked vector next to the callback slot, and passed back to the callbacks to say
// which quantity of the object the vector stands for.
enum VectorSubtype {
  VEC_LOCAL_POSITION = 1,
  VEC_WORLD_POSITION = 2,
  VEC_LOCAL_SCALING = 3,
  VEC_WORLD_SCALING = 4,
  VEC_LOCAL_INERTIA = 5,
  VEC_OBJECT_COLOR = 6,
  VEC_LINEAR_VELOCITY_LOCAL = 7,
  VEC_LINEAR_VELOCITY_WORLD = 8,
  VEC_ANGULAR_VELOCITY_LOCAL = 9,
  VEC_ANGULAR_VELOCITY_WORLD = 10,
};

enum MatrixSubtype { MAT_LOCAL_ORIENTATION = 1, MAT_WORLD_ORIENTATION = 2 };

// A linked value holds the object's script proxy, which can outlive the object. The result is null
// once the engine object is gone, and the callbacks report failure then.
DV_GameObject *owner_object(MathWrapBase *math)
{
  return static_cast<DV_GameObject *>(PyObjectPlus::ProxyEngineObject(math->owner));
}

// The script value stores floats while the engine computes in doubles, so a value read back can
// differ slightly from the one in the engine.
void floats_from(MathWrapBase *math, const MT_Vector3 &v)
{
  for (int i = 0; i < 3; i++) {
    math->data[i] = float(v[i]);
  }
}

MT_Vector3 vector_of(MathWrapBase *math)
{
  return MT_Vector3(math->data);
}

// Returns nonzero as long as the owner exists. The matrix callbacks use it too, since it does not
// depend on the kind of value.
int vector_check(MathWrapBase *math, int)
{
  return owner_object(math) != nullptr;
}

// Refreshes the vector's floats from the object before a script uses them. Returns 1 on success
// and 0 if the object is gone or the quantity needs a physics body that is missing.
int vector_read(MathWrapBase *math, int subtype)
{
  DV_GameObject *object = owner_object(math);
  if (object == nullptr) {
    return 0;
  }
  DV_IPhysicsController *body = object->GetPhysicsController();
  switch (subtype) {
  case VEC_LOCAL_POSITION:
    floats_from(math, object->GetLocalLocation());
    return 1;
  case VEC_WORLD_POSITION:
    floats_from(math, object->GetWorldLocation());
    return 1;
  case VEC_LOCAL_SCALING:
    floats_from(math, object->GetLocalScaling());
    return 1;
  case VEC_WORLD_SCALING:
    floats_from(math, object->GetWorldScaling());
    return 1;
  case VEC_LOCAL_INERTIA:
    if (body == nullptr) {
      return 0;
    }
    floats_from(math, body->GetLocalInertia());
    return 1;
  case VEC_OBJECT_COLOR:
    for (int i = 0; i < 4; i++) {
      math->data[i] = float(object->GetObjectColor()[i]);
    }
    return 1;
  case VEC_LINEAR_VELOCITY_LOCAL:
  case VEC_LINEAR_VELOCITY_WORLD:
    // GetLinearVelocity would return zeros without a body. Testing here makes the read fail
    // instead, so a script can tell a missing body from one at rest.
    if (body == nullptr) {
      return 0;
    }
    floats_from(math, object->GetLinearVelocity(subtype == VEC_LINEAR_VELOCITY_LOCAL));
    return 1;
  case VEC_ANGULAR_VELOCITY_LOCAL:
  case VEC_ANGULAR_VELOCITY_WORLD:
    if (body == nullptr) {
      return 0;
    }
    floats_from(math, object->GetAngularVelocity(subtype == VEC_ANGULAR_VELOCITY_LOCAL));
    return 1;
  }
  return 0;
}

// Sends the vector's floats to the object after a script changed them. Location and scaling are
// followed by UpdateWorldNow, because the setters change local values only and the next read of a
// world value would otherwise still return the old one.
int vector_write(MathWrapBase *math, int subtype)
{
  DV_GameObject *object = owner_object(math);
  if (object == nullptr) {
    return 0;
  }
  switch (subtype) {
  case VEC_LOCAL_POSITION:
    object->SetLocalLocation(MT_Point3(vector_of(math)));
    object->UpdateWorldNow(0);
    return 1;
  case VEC_WORLD_POSITION:
    object->SetWorldLocation(MT_Point3(vector_of(math)));
    object->UpdateWorldNow(0);
    return 1;
  case VEC_LOCAL_SCALING:
    object->SetLocalScaling(vector_of(math));
    object->UpdateWorldNow(0);
    return 1;
  // These two are accepted without changing the object. The next read puts the engine's values
  // back into the vector.
  case VEC_WORLD_SCALING:
  case VEC_LOCAL_INERTIA:
    return 1;
  case VEC_OBJECT_COLOR:
    object->SetObjectColor(MT_Vector4(math->data[0], math->data[1], math->data[2], math->data[3]));
    return 1;
  case VEC_LINEAR_VELOCITY_LOCAL:
  case VEC_LINEAR_VELOCITY_WORLD:
    // Without a body this does nothing and the write still counts as done, whereas a read of the
    // same vector fails.
    object->SetLinearVelocity(vector_of(math), subtype == VEC_LINEAR_VELOCITY_LOCAL);
    return 1;
  case VEC_ANGULAR_VELOCITY_LOCAL:
  case VEC_ANGULAR_VELOCITY_WORLD:
    object->SetAngularVelocity(vector_of(math), subtype == VEC_ANGULAR_VELOCITY_LOCAL);
    return 1;
  }
  return 0;
}

// The index is not needed: all components are refreshed, whichever one is asked for.
int vector_read_index(MathWrapBase *math, int subtype, int)
{
  return vector_read(math, subtype);
}

/* The other components are read fresh, so only the one written changes. */
int vector_write_index(MathWrapBase *math, int subtype, int index)
{
  // vector_read overwrites all of data, so the new component has to be set aside first. If a
  // script sets index 1 of a stale (1, 2, 3) to 9 while the object is at (4, 5, 6), the read
  // brings in (4, 5, 6) and (4, 9, 6) is written.
  const float kept = math->data[index];
  if (!vector_read(math, subtype)) {
    return 0;
  }
  math->data[index] = kept;
  return vector_write(math, subtype);
}

// The order of the entries is check, read, write, read one, write one. The entries are matched by
// position, so swapping two would go unnoticed where their signatures agree.
MathOwnerCallbacks vector_callbacks = {vector_check, vector_read, vector_write, vector_read_index,
                                       vector_write_index};

/* Script row i is the rotation's column i, as everywhere the engine hands matrices out. */
int matrix_read(MathWrapBase *math, int subtype)
{
  DV_GameObject *object = owner_object(math);
  if (object == nullptr) {
    return 0;
  }
  // Any subtype other than the local one is read as the world rotation.
  const MT_Mat3 rotation = subtype == MAT_LOCAL_ORIENTATION ? object->GetLocalRotationMatrix()
                                                            : object->GetWorldRotationMatrix();
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      // With c = 0 and r = 1, data[1] receives rotation[1][0]. matrix_write uses the same index
      // formula, so a matrix that is read and written back unchanged keeps its orientation.
      math->data[c * 3 + r] = float(rotation[r][c]);
    }
  }
  return 1;
}

int matrix_write(MathWrapBase *math, int subtype)
{
  DV_GameObject *object = owner_object(math);
  if (object == nullptr) {
    return 0;
  }
  MT_Mat3 rotation;
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      rotation[r][c] = math->data[c * 3 + r];
    }
  }
  // The nine numbers are passed on as they stand, without being normalised here. The world variant
  // takes out the parent's rotation, and the update after it makes the new world rotation readable
  // at once.
  if (subtype == MAT_LOCAL_ORIENTATION) {
    object->SetLocalRotationMatrix(rotation);
  } else {
    object->SetWorldRotationMatrix(rotation);
  }
  object->UpdateWorldNow(0);
  return 1;
}

int matrix_read_index(MathWrapBase *math, int subtype, int)
{
  return matrix_read(math, subtype);
}

int matrix_write_index(MathWrapBase *math, int subtype, int)
{
  return matrix_write(math, subtype);
}

MathOwnerCallbacks matrix_callbacks = {vector_check, matrix_read, matrix_write, matrix_read_index,
                                       matrix_write_index};

// A negative slot means not registered yet. DV_GameObjectRegisterMathCallbacks fills both in, and
// the linked values use them to find their callbacks.
int vector_slot = -1;
int matrix_slot = -1;

DV_GameObject *game_object(PyObjectPlus *o)
{
  return static_cast<DV_GameObject *>(o);
}

// Makes sure the callbacks are registered first; otherwise the vector could be created with slot
// -1.
PyObject *linked_vector(PyObjectPlus *o, int size, int subtype)
{
  DV_GameObjectRegisterMathCallbacks();
  return DV_LinkedVector(o, size, vector_slot, subtype);
}

PyObject *linked_matrix(PyObjectPlus *o, int subtype)
{
  DV_GameObjectRegisterMathCallbacks();
  PyObject *owner = o->SharedProxy();
  if (owner == nullptr) {
    return nullptr;
  }
  PyObject *matrix = mathutils_matrix_new_owned(owner, 3, 3, matrix_slot, subtype);
  // SharedProxy hands out a reference that belongs to this function. It is dropped whether or not
  // the matrix could be made.
  Py_DECREF(owner);
  return matrix;
}

/* A float of at least zero, or the attribute error naming the attribute. */
bool float_at_least_zero(PyObject *value, const char *message, double *out)
{
  const double number = PyFloat_AsDouble(value);
  // PyFloat_AsDouble returns -1.0 both on failure and for a real -1.0, so the error state decides.
  // Python's own error is replaced by the attribute's message, and a real -1.0 goes on to be
  // rejected by the range test.
  if (number == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    PyErr_SetString(PyExc_AttributeError, message);
    return false;
  }
  if (number < 0.0) {
    PyErr_SetString(PyExc_AttributeError, message);
    return false;
  }
  *out = number;
  return true;
}

// Creates a sequence over the object's sensors, controllers or actuators, as kind says. The owner
// reference taken here is dropped after creation, also when creation failed.
PyObject *brick_view(PyObjectPlus *o, short kind)
{
  PyObject *owner = o->SharedProxy();
  if (owner == nullptr) {
    return nullptr;
  }
  PyObject *view = DV_PythonSeq::Create(owner, kind);
  Py_DECREF(owner);
  return view;
}

/* The key's text when it is a string; any other key leaves no error and no text. */
const char *key_text(PyObject *key)
{
  // A string that cannot be encoded as UTF-8, such as one with a lone surrogate, counts as having
  // no text either. Such a key can then be found in the attribute dictionary but not among the
  // properties.
  const char *text = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : nullptr;
  if (text == nullptr) {
    PyErr_Clear();
  }
  return text;
}

/* A property as scripts see it: its plain value, else its shared proxy. */
PyObject *property_to_script(CValue *property)
{
  PyObject *value = property->ToScriptValue();
  return value != nullptr ? value : property->SharedProxy();
}

} // namespace

// Can be called any number of times; each table is registered once and keeps its slot.
void DV_GameObjectRegisterMathCallbacks()
{
  if (vector_slot < 0) {
    vector_slot = mathutils_owner_callbacks_register(&vector_callbacks);
  }
  if (matrix_slot < 0) {
    matrix_slot = mathutils_owner_callbacks_register(&matrix_callbacks);
  }
}

// The functions behind the attribute table and the item protocols. Attribute setters return 0 for
// success and 1 with a Python exception set, while the item functions follow Python's convention
// of -1 for an error.
struct DV_GameObjectScript {
  static PyObject *get_name(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyUnicode_FromString(game_object(o)->ValueName().Text());
  }
  static PyObject *get_parent(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    DV_GameObject *parent = game_object(o)->GetParent();
    if (parent == nullptr) {
      Py_RETURN_NONE;
    }
    PyObject *proxy = parent->SharedProxy();
    // GetParent adds a reference for its caller. It is released once the proxy has been taken,
    // even if the proxy is null.
    parent->ReleaseReference();
    return proxy;
  }
  static PyObject *get_mass(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyFloat_FromDouble(game_object(o)->GetMass());
  }
  static int set_mass(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    double mass;
    // The value is checked before the body is looked for, so a bad mass raises an error even on an
    // object without physics, while a good one is then ignored.
    if (!float_at_least_zero(
            value, "gameOb.mass = float: DV_GameObject, expected a float zero or above", &mass)) {
      return 1;
    }
    if (DV_IPhysicsController *body = game_object(o)->GetPhysicsController()) {
      body->SetMass(mass);
    }
    return 0;
  }
  /* The physics body's speed limits: 0.0 without a body, which a write then leaves alone. */
  template <float (DV_IPhysicsController::*Get)()>
  static PyObject *get_speed_limit(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    DV_IPhysicsController *body = game_object(o)->GetPhysicsController();
    return PyFloat_FromDouble(body != nullptr ? (body->*Get)() : 0.0);
  }
  template <void (DV_IPhysicsController::*Set)(float)>
  static int set_speed_limit(PyObjectPlus *o, const ScriptAttributeDef *def, PyObject *value)
  {
    char message[96];
    // The name comes from the table row, so the one template can report errors for both
    // linVelocityMin and linVelocityMax.
    PyOS_snprintf(message, sizeof(message),
                  "gameOb.%s = float: DV_GameObject, expected a float zero or above", def->name);
    double speed;
    if (!float_at_least_zero(value, message, &speed)) {
      return 1;
    }
    if (DV_IPhysicsController *body = game_object(o)->GetPhysicsController()) {
      (body->*Set)(float(speed));
    }
    return 0;
  }
  static PyObject *get_visible(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyBool_FromLong(game_object(o)->IsVisible());
  }
  static int set_visible(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    const int truth = PyObject_IsTrue(value);
    if (truth == -1) {
      PyErr_Clear();
      PyErr_SetString(PyExc_AttributeError,
                      "gameOb.visible = bool: DV_GameObject, expected True or False");
      return 1;
    }
    DV_GameObject *object = game_object(o);
    // Without a node the flag stays as it was, matching DV_GameObject::SetVisible. Otherwise the
    // graphic controller is switched first, and UpdateBuckets then copies the flag to the mesh
    // slots. Children are not affected; the setVisible method can include them.
    if (object->GetNode() != nullptr) {
      object->m_visible = truth != 0;
      object->ActivateGraphicController(false);
    }
    object->UpdateBuckets(false);
    return 0;
  }
  template <void (DV_GameObject::*Set)(const MT_Point3 &)>
  static int set_location(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    double v[3];
    // On failure the conversion has already set the Python error, so this just reports it and
    // leaves the object unmoved.
    if (!DV_PySequenceToVector3(value, v)) {
      return 1;
    }
    (game_object(o)->*Set)(MT_Point3(v));
    // The setter changed the local location only. Updating now lets a script read worldPosition
    // correctly on its next line.
    game_object(o)->UpdateWorldNow(0);
    return 0;
  }
  template <void (DV_GameObject::*Set)(const MT_Mat3 &)>
  static int set_rotation(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    /* "orientation" writes as "localOrientation" does, under that name. */
    char prefix[80];
    PyOS_snprintf(prefix, sizeof(prefix), "gameOb.%s = sequence: DV_GameObject, ",
                  Set == &DV_GameObject::SetLocalRotationMatrix ? "localOrientation"
                                                                : "worldOrientation");
    MT_Mat3 rotation;
    if (!DV_ScriptToOrientation(value, rotation, prefix)) {
      return 1;
    }
    (game_object(o)->*Set)(rotation);
    game_object(o)->UpdateWorldNow(0);
    return 0;
  }
  // Serves both "scaling" and "localScale", so both write the local scaling, although "scaling"
  // reads the world one.
  static int set_local_scale(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    double v[3];
    if (!DV_PySequenceToVector3(value, v)) {
      return 1;
    }
    DV_GameObject *object = game_object(o);
    SG_Node *node = object->GetNode();
    if (node != nullptr) {
      if (node->GetParent() == nullptr && object->GetPhysicsController() != nullptr) {
        object->GetPhysicsController()->SetScaling(MT_Vector3(v));
      }
      object->SetLocalScaling(MT_Vector3(v));
      object->UpdateWorldNow(0);
    }
    return 0;
  }
  static PyObject *get_time_offset(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    DV_SlowParentRelation *relation = slow_relation(game_object(o));
    return PyFloat_FromDouble(relation != nullptr ? relation->GetRelax() : 0.0);
  }
  static int set_time_offset(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    // Without a node the assignment counts as done before the value is even looked at, so a value
    // of the wrong type raises no error in that case.
    if (game_object(o)->GetNode() == nullptr) {
      return 0;
    }
    double relax;
    if (!float_at_least_zero(
            value, "gameOb.timeOffset = float: DV_GameObject, expected a float zero or above",
            &relax)) {
      return 1;
    }
    // The value has a place only when the parent relation is a slow one. For other relations it is
    // checked and then dropped, and get_time_offset returns 0.0.
    if (DV_SlowParentRelation *relation = slow_relation(game_object(o))) {
      relation->SetRelax(relax);
    }
    return 0;
  }
  /* The slow relation of the node's parent node, as the parent actuator gives it. */
  static DV_SlowParentRelation *slow_relation(DV_GameObject *object)
  {
    SG_Node *node = object->GetNode();
    SG_Node *parent = node != nullptr ? node->GetParent() : nullptr;
    SG_ParentRelation *relation = parent != nullptr ? parent->GetParentRelation() : nullptr;
    // The cast is valid only because IsSlowRelation was asked first; a plain relation yields null.
    return relation != nullptr && relation->IsSlowRelation()
               ? static_cast<DV_SlowParentRelation *>(relation)
               : nullptr;
  }
  static PyObject *get_state(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return PyLong_FromUnsignedLong(game_object(o)->State());
  }
  static int set_state(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    // The mask conversion wraps large and negative integers instead of raising an overflow error.
    // A real -1 becomes all ones, the same value that signals failure, so the error state has to
    // be checked too.
    const unsigned long state = PyLong_AsUnsignedLongMask(value);
    if (state == static_cast<unsigned long>(-1) && PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError,
                      "gameOb.state = int: DV_GameObject, expected an int bit field");
      return 1;
    }
    // At least one of the low 30 bits must be set. 0 and 1 << 30 are refused, while 5, with bits 0
    // and 2 set, passes.
    if ((state & ((1u << 30) - 1)) == 0) {
      PyErr_SetString(PyExc_AttributeError,
                      "gameOb.state = int: DV_GameObject, state bitfield was not between 0 and 30 "
                      "(1<<0 and 1<<29)");
      return 1;
    }
    game_object(o)->ChangeState(static_cast<unsigned int>(state));
    return 0;
  }
  template <bool Linear, bool Local>
  static int set_velocity(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    double v[3];
    if (!DV_PySequenceToVector3(value, v)) {
      return 1;
    }
    DV_GameObject *object = game_object(o);
    // A valid vector assigned to an object without a body is accepted and has no effect.
    if (object->GetPhysicsController() != nullptr) {
      if (Linear) {
        object->SetLinearVelocity(MT_Vector3(v), Local);
      } else {
        object->SetAngularVelocity(MT_Vector3(v), Local);
      }
    }
    return 0;
  }
  static PyObject *children_list(CListValue *list)
  {
    // Passing true gives the list's reference to the proxy, so the list is released along with it.
    // If no proxy could be made, that reference is still held here and must be released, or the
    // list would leak.
    PyObject *proxy = list->ProxyWithOwnership(true);
    if (proxy == nullptr) {
      list->ReleaseReference();
    }
    return proxy;
  }
  static PyObject *get_children(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return children_list(game_object(o)->GetChildren());
  }
  static PyObject *get_children_recursive(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return children_list(game_object(o)->GetChildrenRecursive());
  }
  static PyObject *get_attr_dict(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    // Returns the live dictionary, created on first access, so changes a script makes to it show
    // up in item access on the object. Py_XNewRef passes on the null of a failed creation.
    PyObject *dict = game_object(o)->EnsureAttributeDictionary();
    return Py_XNewRef(dict);
  }
  static int set_color(PyObjectPlus *o, const ScriptAttributeDef *, PyObject *value)
  {
    double rgba[4];
    if (!DV_ScriptToVector4(value, rgba)) {
      return 1;
    }
    // Besides storing the colour, this switches the object to using it, which the mesh slots pick
    // up at their next bucket update.
    game_object(o)->SetObjectColor(MT_Vector4(rgba[0], rgba[1], rgba[2], rgba[3]));
    return 0;
  }
  static PyObject *get_sensors(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return brick_view(o, DV_SEQ_OBJECT_SENSORS);
  }
  static PyObject *get_controllers(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return brick_view(o, DV_SEQ_OBJECT_CONTROLLERS);
  }
  static PyObject *get_actuators(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return brick_view(o, DV_SEQ_OBJECT_ACTUATORS);
  }

  template <int Subtype, int Size = 3>
  static PyObject *get_linked_vector(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return linked_vector(o, Size, Subtype);
  }
  template <int Subtype>
  static PyObject *get_linked_matrix(PyObjectPlus *o, const ScriptAttributeDef *)
  {
    return linked_matrix(o, Subtype);
  }

  static ScriptAttributeDef attributes[];

  /* Item access: properties first, then the attribute dictionary. */
  static PyObject *subscript(PyObject *self, PyObject *key)
  {
    // The text is worked out before the object is checked; it can be null, and then just the
    // dictionary is searched.
    const char *text = key_text(key);
    DV_GameObject *object = game_object(PyObjectPlus::ProxyEngineObject(self));
    if (object == nullptr) {
      PyErr_SetString(PyExc_SystemError, "val = gameOb[key]: DV_GameObject, " SCRIPT_FREED_TEXT);
      return nullptr;
    }
    if (text != nullptr) {
      // A property hides a dictionary entry of the same name. assign_subscript keeps a key in one
      // of the two places, so this matters mainly for entries made directly through attrDict.
      if (CValue *property = object->FindProperty(text)) {
        return property_to_script(property);
      }
    }
    if (PyObject *dict = object->GetAttributeDictionary()) {
      // The lookup gives a borrowed reference, so the caller needs a new one. An unhashable key
      // leaves an error, which is cleared and ends up as the KeyError below.
      PyObject *value = PyDict_GetItemWithError(dict, key);
      if (value != nullptr) {
        return Py_NewRef(value);
      }
      PyErr_Clear();
    }
    if (text != nullptr) {
      PyErr_Format(PyExc_KeyError, "value = gameOb[key]: DV_GameObject, key \"%s\" does not exist",
                   text);
    } else {
      PyErr_SetString(PyExc_KeyError, "value = gameOb[key]: DV_GameObject, key does not exist");
    }
    return nullptr;
  }

  // Values that convert to an engine property are stored as properties, where the engine can see
  // them. Everything else, including game objects and values under keys that are not strings, goes
  // into the attribute dictionary.
  static int assign_subscript(PyObject *self, PyObject *key, PyObject *value)
  {
    const char *text = key_text(key);
    DV_GameObject *object = game_object(PyObjectPlus::ProxyEngineObject(self));
    // Python calls this same slot for "del gameOb[key]" and passes a null value.
    if (value == nullptr) {
      return delete_subscript(self, object, key, text);
    }
    if (object == nullptr) {
      PyErr_SetString(PyExc_SystemError, "gameOb[key] = value: DV_GameObject, " SCRIPT_FREED_TEXT);
      return -1;
    }
    if (text != nullptr && !PyObjectPlus::IsGameType(Py_TYPE(value))) {
      CValue *converted = CValue::FromScriptValue(value, "");
      if (converted != nullptr) {
        // An existing property is changed in place, so whatever already refers to that property
        // object sees the new value.
        if (CValue *existing = object->FindProperty(text)) {
          existing->AssignFrom(converted);
        } else {
          object->StoreProperty(text, converted);
        }
        // Drops the reference that came from the conversion, in both branches.
        converted->ReleaseReference();
        if (PyObject *dict = object->GetAttributeDictionary()) {
          // Removes an older dictionary entry under the same key, so that the key does not live in
          // both places. The key is often not there, and the error raised for that is cleared.
          if (PyDict_DelItem(dict, key) != 0) {
            PyErr_Clear();
          }
        }
        return 0;
      }
      PyErr_Clear();
    }
    // Reached for a key that is not a string, for a game type, or when the conversion failed; the
    // error of a failed conversion has been cleared by now.
    PyObject *dict = object->EnsureAttributeDictionary();
    if (dict == nullptr || PyDict_SetItem(dict, key, value) != 0) {
      PyErr_Clear();
      if (text != nullptr) {
        PyErr_Format(PyExc_KeyError,
                     "gameOb[key] = value: DV_GameObject, key \"%s\" not be added to internal "
                     "dictionary",
                     text);
      } else {
        PyErr_SetString(PyExc_KeyError,
                        "gameOb[key] = value: DV_GameObject, key not be added to internal "
                        "dictionary");
      }
      return -1;
    }
    // A property of the same name would be found first by subscript and hide the new value. After
    // gameOb["a"] = 1 and then gameOb["a"] = some_object, the property holding 1 has to go. It is
    // removed only after the dictionary has taken the value, so a failure loses nothing.
    if (text != nullptr) {
      object->DeleteProperty(text);
    }
    return 0;
  }

  static int delete_subscript(PyObject *, DV_GameObject *object, PyObject *key, const char *text)
  {
    if (object == nullptr) {
      PyErr_SetString(PyExc_SystemError, "gameOb[key] = value: DV_GameObject, " SCRIPT_FREED_TEXT);
      return -1;
    }
    // Both places are cleared, and a hit in either counts as success. A KeyError is raised only if
    // neither held the key.
    bool deleted = text != nullptr && object->DeleteProperty(text);
    if (PyObject *dict = object->GetAttributeDictionary()) {
      if (PyDict_DelItem(dict, key) == 0) {
        deleted = true;
      } else {
        PyErr_Clear();
      }
    }
    if (deleted) {
      return 0;
    }
    if (text != nullptr) {
      PyErr_Format(PyExc_KeyError,
                   "gameOb[key] = value: DV_GameObject, key \"%s\" could not be set", text);
    } else {
      PyErr_SetString(PyExc_KeyError, "del gameOb[key]: DV_GameObject, key could not be deleted");
    }
    return -1;
  }

  // Backs the "in" operator: 1 for found, 0 for not found, -1 for a freed object. It looks in the
  // same places as subscript, so a key reported here can also be read.
  static int contains(PyObject *self, PyObject *key)
  {
    DV_GameObject *object = game_object(PyObjectPlus::ProxyEngineObject(self));
    if (object == nullptr) {
      PyErr_SetString(PyExc_SystemError, "val in gameOb: DV_GameObject, " SCRIPT_FREED_TEXT);
      return -1;
    }
    const char *text = key_text(key);
    if (text != nullptr && object->FindProperty(text) != nullptr) {
      return 1;
    }
    if (PyObject *dict = object->GetAttributeDictionary()) {
      const int found = PyDict_Contains(dict, key);
      // An unhashable key cannot be in the dictionary; the error is cleared and the answer is
      // simply no.
      if (found < 0) {
        PyErr_Clear();
      }
      return found > 0 ? 1 : 0;
    }
    return 0;
  }
};

/* Methods: each first takes its object, raising the freed error with its prefix when it is gone.
 * Rows of the table below are in the order scripts list them. */
namespace
{

// Returns null with the error already set, so callers return null at once and must not set
// another.
DV_GameObject *method_object(PyObject *self, const char *freed)
{
  DV_GameObject *object = game_object(PyObjectPlus::ProxyEngineObject(self));
  if (object == nullptr) {
    PyErr_SetString(PyExc_SystemError, freed);
  }
  return object;
}

PyObject *vector_result(const MT_Vector3 &v)
{
  const double values[3] = {v[0], v[1], v[2]};
  return DV_Vector3ToScript(values);
}

/* The common shape of the methods taking a vector and an optional local flag. */
template <void (DV_GameObject::*Apply)(const MT_Vector3 &, bool)>
PyObject *vector_method(PyObject *self, PyObject *args, const char *format, const char *freed)
{
  DV_GameObject *object = method_object(self, freed);
  if (object == nullptr) {
    return nullptr;
  }
  PyObject *value;
  // Stays 0 when the script leaves the flag out, so vectors are taken in world axes by default.
  int local = 0;
  if (!PyArg_ParseTuple(args, format, &value, &local)) {
    return nullptr;
  }
  double v[3];
  if (!DV_PySequenceToVector3(value, v)) {
    return nullptr;
  }
  (object->*Apply)(MT_Vector3(v), local != 0);
  Py_RETURN_NONE;
}

// In the format string, the text before the colon describes the arguments, here one object and an
// optional int. The name after it is what Python prints in argument errors. The wrappers below
// differ just in these strings and in the method they name.
PyObject *apply_force(PyObject *self, PyObject *args)
{
  return vector_method<&DV_GameObject::ApplyForce>(self, args, "O|i:applyForce",
                                                   FREED("DV_GameObject.ApplyForce()"));
}
PyObject *apply_torque(PyObject *self, PyObject *args)
{
  return vector_method<&DV_GameObject::ApplyTorque>(self, args, "O|i:applyTorque",
                                                    FREED("DV_GameObject.ApplyTorque()"));
}
PyObject *apply_rotation(PyObject *self, PyObject *args)
{
  // The three numbers are Euler angles here, not a direction; RotateBy turns them into a matrix.
  return vector_method<&DV_GameObject::RotateBy>(self, args, "O|i:applyRotation",
                                                 FREED("DV_GameObject.ApplyRotation()"));
}
PyObject *apply_movement(PyObject *self, PyObject *args)
{
  return vector_method<&DV_GameObject::MoveBy>(self, args, "O|i:applyMovement",
                                               FREED("DV_GameObject.ApplyMovement()"));
}
PyObject *set_linear_velocity(PyObject *self, PyObject *args)
{
  return vector_method<&DV_GameObject::SetLinearVelocity>(
      self, args, "O|i:setLinearVelocity", FREED("DV_GameObject.SetLinearVelocity()"));
}
PyObject *set_angular_velocity(PyObject *self, PyObject *args)
{
  return vector_method<&DV_GameObject::SetAngularVelocity>(
      self, args, "O|i:setAngularVelocity", FREED("DV_GameObject.SetAngularVelocity()"));
}

// Returns a plain vector computed at the time of the call. The velocity attributes return linked
// vectors instead, which write back to the object when changed.
template<MT_Vector3 (DV_GameObject::*Get)(bool)>
PyObject *velocity_method(PyObject *self, PyObject *args, const char *format, const char *freed)
{
  DV_GameObject *object = method_object(self, freed);
  int local = 0;
  if (object == nullptr || !PyArg_ParseTuple(args, format, &local)) {
    return nullptr;
  }
  return vector_result((object->*Get)(local != 0));
}

PyObject *get_linear_velocity(PyObject *self, PyObject *args)
{
  return velocity_method<&DV_GameObject::GetLinearVelocity>(
      self, args, "|i:getLinearVelocity", FREED("DV_GameObject.GetLinearVelocity()"));
}

PyObject *get_angular_velocity(PyObject *self, PyObject *args)
{
  return velocity_method<&DV_GameObject::GetAngularVelocity>(
      self, args, "|i:getAngularVelocity", FREED("DV_GameObject.GetAngularVelocity()"));
}

PyObject *get_velocity(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.GetVelocity()"));
  PyObject *value = nullptr;
  if (object == nullptr || !PyArg_ParseTuple(args, "|O:getVelocity", &value)) {
    return nullptr;
  }
  // The point is optional and defaults to the origin.
  double point[3] = {0.0, 0.0, 0.0};
  if (value != nullptr && !DV_PySequenceToVector3(value, point)) {
    return nullptr;
  }
  if (object->GetPhysicsController() == nullptr) {
    return vector_result(MT_Vector3(0.0, 0.0, 0.0));
  }
  return vector_result(object->GetVelocity(MT_Point3(point)));
}

PyObject *get_reaction_force(PyObject *self, PyObject *)
{
  if (method_object(self, FREED("DV_GameObject.GetReactionForce()")) == nullptr) {
    return nullptr;
  }
  return Py_BuildValue("(fff)", 0.0f, 0.0f, 0.0f);
}

// The axis defaults to 2, the object's z, and the factor to 1. A factor above 1 is clamped, which
// also gives exactly the value for which mixed_axis takes the vector unmixed. A null vector or a
// wrong axis is printed by alignAxisToVect and does not raise a Python error.
PyObject *align_axis_to_vect(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.AlignAxisToVect()"));
  PyObject *value;
  int axis = 2;
  float factor = 1.0f;
  if (object == nullptr ||
      !PyArg_ParseTuple(args, "O|if:alignAxisToVect", &value, &axis, &factor)) {
    return nullptr;
  }
  double v[3];
  if (!DV_PySequenceToVector3(value, v)) {
    return nullptr;
  }
  if (factor <= 0.0f) {
    Py_RETURN_NONE;
  }
  object->alignAxisToVect(MT_Vector3(v), axis, factor > 1.0f ? 1.0 : double(factor));
  // Needed because the alignment sets the local rotation only; without it a script would still
  // read the old world orientation on its next line.
  object->UpdateWorldNow(0);
  Py_RETURN_NONE;
}

PyObject *get_axis_vect(PyObject *self, PyObject *value)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.GetAxisVect(value)"));
  double v[3];
  if (object == nullptr || !DV_PySequenceToVector3(value, v)) {
    return nullptr;
  }
  // Turns a direction from the object's axes to world axes. Location and scaling play no part, so
  // the length stays the same.
  return vector_result(object->GetWorldRotationMatrix() * MT_Vector3(v));
}

PyObject *suspend_dynamics(PyObject *self, PyObject *)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.SuspendDynamics()"));
  if (object == nullptr) {
    return nullptr;
  }
  object->SuspendDynamics();
  Py_RETURN_NONE;
}

PyObject *restore_dynamics(PyObject *self, PyObject *)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.RestoreDynamics()"));
  if (object == nullptr) {
    return nullptr;
  }
  object->RestoreDynamics();
  Py_RETURN_NONE;
}

PyObject *set_rigid_body(PyObject *self, const char *freed, bool rigid)
{
  DV_GameObject *object = method_object(self, freed);
  if (object == nullptr) {
    return nullptr;
  }
  if (DV_IPhysicsController *body = object->GetPhysicsController()) {
    body->SetRigidBody(rigid);
  }
  Py_RETURN_NONE;
}

PyObject *enable_rigid_body(PyObject *self, PyObject *)
{
  return set_rigid_body(self, FREED("DV_GameObject.EnableRigidBody()"), true);
}

PyObject *disable_rigid_body(PyObject *self, PyObject *)
{
  return set_rigid_body(self, FREED("DV_GameObject.DisableRigidBody()"), false);
}

PyObject *apply_impulse(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.ApplyImpulse()"));
  if (object == nullptr) {
    return nullptr;
  }
  DV_IPhysicsController *body = object->GetPhysicsController();
  // A missing body raises an error here, while applyForce ignores it. The test comes before the
  // arguments are parsed, so it is the error a script sees even if its arguments are wrong too.
  if (body == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "This object has no physics controller");
    return nullptr;
  }
  PyObject *point_value, *impulse_value;
  if (!PyArg_ParseTuple(args, "OO:applyImpulse", &point_value, &impulse_value)) {
    return nullptr;
  }
  double point[3], impulse[3];
  if (!DV_PySequenceToVector3(point_value, point) ||
      !DV_PySequenceToVector3(impulse_value, impulse)) {
    return nullptr;
  }
  body->ApplyImpulse(MT_Point3(point), MT_Vector3(impulse));
  Py_RETURN_NONE;
}

PyObject *set_collision_margin(PyObject *self, PyObject *value)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.SetCollisionMargin(value)"));
  if (object == nullptr) {
    return nullptr;
  }
  const double margin = PyFloat_AsDouble(value);
  // The same -1.0 ambiguity as in float_at_least_zero, but here a real -1.0 is passed on to the
  // body.
  if (margin == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "expected a float");
    return nullptr;
  }
  DV_IPhysicsController *body = object->GetPhysicsController();
  if (body == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "This object has no physics controller");
    return nullptr;
  }
  body->SetMargin(float(margin));
  Py_RETURN_NONE;
}

PyObject *set_parent(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.SetParent()"));
  PyObject *value;
  // Both flags default to true: the child's shape joins a compound root, and the child's body is
  // suspended with the ghost flag set.
  int compound = 1, ghost = 1;
  if (object == nullptr || !PyArg_ParseTuple(args, "O|ii:setParent", &value, &compound, &ghost)) {
    return nullptr;
  }
  DV_GameObject *parent;
  if (!DV_ConvertToGameObject(value, &parent, true, "gameOb.setParent(obj): DV_GameObject")) {
    return nullptr;
  }
  // None converts to a null parent and is accepted without doing anything. SetParent can also
  // refuse, for instance on a loop or a nearly zero scaling, and the script gets None in those
  // cases as well.
  if (parent != nullptr) {
    object->SetParent(parent, compound != 0, ghost != 0);
  }
  Py_RETURN_NONE;
}

PyObject *set_visible(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.SetVisible()"));
  int visible, recursive = 0;
  if (object == nullptr || !PyArg_ParseTuple(args, "i|i:setVisible", &visible, &recursive)) {
    return nullptr;
  }
  if (object->GetNode() != nullptr) {
    // SetVisible stores the flag, the graphic controllers are then switched from it, and
    // UpdateBuckets hands it to the mesh slots. The order matters, since the later steps read
    // m_visible.
    object->SetVisible(visible != 0, recursive != 0);
    object->ActivateGraphicController(recursive != 0);
  }
  object->UpdateBuckets(recursive != 0);
  Py_RETURN_NONE;
}

PyObject *set_occlusion(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.SetOcclusion()"));
  int occlusion, recursive = 0;
  if (object == nullptr || !PyArg_ParseTuple(args, "i|i:setOcclusion", &occlusion, &recursive)) {
    return nullptr;
  }
  object->SetOccluder(occlusion != 0, recursive != 0);
  Py_RETURN_NONE;
}

PyObject *remove_parent(PyObject *self, PyObject *)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.RemoveParent()"));
  if (object == nullptr) {
    return nullptr;
  }
  object->RemoveParent(DV_GetActiveScene());
  Py_RETURN_NONE;
}

// Returns the address of the body's user data as an integer, or 0 for an object without a body.
PyObject *get_physics_id(PyObject *self, PyObject *)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.GetPhysicsId()"));
  if (object == nullptr) {
    return nullptr;
  }
  DV_IPhysicsController *body = object->GetPhysicsController();
  return PyLong_FromVoidPtr(body != nullptr ? body->GetUserData() : nullptr);
}

PyObject *get_property_names(PyObject *self, PyObject *)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.GetPropertyNames()"));
  if (object == nullptr) {
    return nullptr;
  }
  PyObject *names = object->PropertyNamesAsScriptList();
  PyObject *dict = object->GetAttributeDictionary();
  PyObject *key;
  Py_ssize_t pos = 0;
  // Adds the dictionary's keys to the property names. PyDict_Next lends the key, and the list
  // takes a reference of its own. If appending fails, names becomes null, which ends the loop and
  // returns the error.
  while (names != nullptr && dict != nullptr && PyDict_Next(dict, &pos, &key, nullptr)) {
    if (PyList_Append(names, key) != 0) {
      Py_CLEAR(names);
    }
  }
  return names;
}

PyObject *replace_mesh(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.ReplaceMesh()"));
  PyObject *value;
  // By default the displayed mesh is replaced and the physics shape is left as it is.
  int use_display_mesh = 1, use_physics_mesh = 0;
  if (object == nullptr ||
      !PyArg_ParseTuple(args, "O|ii:replaceMesh", &value, &use_display_mesh, &use_physics_mesh)) {
    return nullptr;
  }
  RAS_MeshObject *mesh;
  if (!DV_ConvertScriptToMesh(value, &mesh, false, "gameOb.replaceMesh(value): DV_GameObject")) {
    return nullptr;
  }
  // Without an active scene the call does nothing and still returns None.
  if (DV_Scene *scene = DV_GetActiveScene()) {
    scene->ReplaceMesh(object, mesh, use_display_mesh != 0, use_physics_mesh != 0);
  }
  Py_RETURN_NONE;
}

PyObject *reinstance_physics_mesh(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.ReinstancePhysicsMesh()"));
  // Both arguments are optional and start as None. For the object, None converts to a null pointer
  // rather than to an error.
  PyObject *object_value = Py_None, *mesh_value = Py_None;
  if (object == nullptr ||
      !PyArg_ParseTuple(args, "|OO:reinstancePhysicsMesh", &object_value, &mesh_value)) {
    return nullptr;
  }
  const char *prefix = "gameOb.reinstancePhysicsMesh(obj, mesh): DV_GameObject";
  DV_GameObject *from_object;
  RAS_MeshObject *from_mesh;
  if (!DV_ConvertToGameObject(object_value, &from_object, true, prefix) ||
      !DV_ConvertScriptToMesh(mesh_value, &from_mesh, true, prefix)) {
    return nullptr;
  }
  return PyBool_FromLong(DV_ReinstancePhysicsMesh(object, from_object, from_mesh));
}

/* A world point from a 3-vector, else from a game object's world position. */
bool target_point(PyObject *value, const char *prefix, MT_Point3 *out)
{
  // The vector is tried first because that attempt fails cleanly for a game object. The error it
  // leaves must be cleared, or a successful conversion would return with an exception still
  // pending.
  double v[3];
  if (DV_PySequenceToVector3(value, v)) {
    *out = MT_Point3(v);
    return true;
  }
  PyErr_Clear();
  DV_GameObject *other;
  if (!DV_ConvertToGameObject(value, &other, false, prefix)) {
    return false;
  }
  *out = other->GetWorldLocation();
  return true;
}

PyObject *get_distance_to(PyObject *self, PyObject *value)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.getDistanceTo(value)"));
  MT_Point3 target;
  if (object == nullptr ||
      !target_point(value, "gameOb.getDistanceTo(value): DV_GameObject", &target)) {
    return nullptr;
  }
  return PyFloat_FromDouble((target - object->GetWorldLocation()).length());
}

// Returns the distance and the unit direction in world and in local axes. For an object at the
// origin turned 90 degrees about z and a target at (0, 5, 0), the result is 5, (0, 1, 0) and (1,
// 0, 0).
PyObject *get_vect_to(PyObject *self, PyObject *value)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.getVectTo(value)"));
  if (object == nullptr) {
    return nullptr;
  }
  MT_Point3 target;
  if (!target_point(value, "", &target)) {
    // Whatever error the conversion set is replaced by a single TypeError that names both accepted
    // types.
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError,
                    "gameOb.getVectTo(other): DV_GameObject, expected a 3D Vector or DV_GameObject "
                    "type");
    return nullptr;
  }
  MT_Vector3 world = target - object->GetWorldLocation();
  const double distance = world.length();
  MT_Vector3 local(0.0, 0.0, 0.0);
  // Points that coincide have no direction. Both vectors and the distance are returned as zero,
  // which avoids dividing by a tiny length.
  if (distance < 1e-10) {
    world = MT_Vector3(0.0, 0.0, 0.0);
  } else {
    world = world / distance;
    local = object->GetWorldRotationMatrix().transposed() * world;
  }
  PyObject *world_value = vector_result(world);
  PyObject *local_value = vector_result(local);
  // Py_BuildValue with "O" takes its own references, so the two made here are dropped afterwards.
  // The X forms also cover the case where one of the vectors could not be created.
  PyObject *result =
      world_value != nullptr && local_value != nullptr
          ? Py_BuildValue("(dOO)", distance < 1e-10 ? 0.0 : distance, world_value, local_value)
          : nullptr;
  Py_XDECREF(world_value);
  Py_XDECREF(local_value);
  return result;
}

// The lookup of subscript with a fallback, None by default, in place of a KeyError.
PyObject *get_value(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.get()"));
  PyObject *key, *fallback = Py_None;
  if (object == nullptr || !PyArg_ParseTuple(args, "O|O:get", &key, &fallback)) {
    return nullptr;
  }
  if (PyUnicode_Check(key)) {
    const char *text = PyUnicode_AsUTF8(key);
    // A string key that cannot be encoded raises its error here, while subscript clears that error
    // and goes on to the dictionary.
    if (text == nullptr) {
      return nullptr;
    }
    if (CValue *property = object->FindProperty(text)) {
      return property_to_script(property);
    }
  }
  if (PyObject *dict = object->GetAttributeDictionary()) {
    PyObject *value = PyDict_GetItemWithError(dict, key);
    if (value != nullptr) {
      return Py_NewRef(value);
    }
    PyErr_Clear();
  }
  return Py_NewRef(fallback);
}

/* As a message actuator does: from this object, through the active scene's message hub. */
PyObject *send_message(PyObject *self, PyObject *args)
{
  DV_GameObject *object = method_object(self, FREED("DV_GameObject.sendMessage(...)"));
  // Only the subject is required; body and recipient are optional.
  const char *subject, *body = "", *to = "";
  if (object == nullptr || !PyArg_ParseTuple(args, "s|ss:sendMessage", &subject, &body, &to)) {
    return nullptr;
  }
  DV_Scene *scene = DV_GetActiveScene();
  // A missing scene or message hub drops the message without an error.
  if (scene != nullptr && scene->GetNetworkScene() != nullptr) {
    scene->GetNetworkScene()->SendMessage(to, object->ValueName(), subject, body);
  }
  Py_RETURN_NONE;
}

} // namespace

// The flag must match what the function expects as its second argument: METH_VARARGS passes a
// tuple that is parsed, METH_O the single argument itself, and METH_NOARGS null. The all-null row
// ends the table.
static PyMethodDef game_object_methods[] = {
    {"applyForce", apply_force, METH_VARARGS, nullptr},
    {"applyTorque", apply_torque, METH_VARARGS, nullptr},
    {"applyRotation", apply_rotation, METH_VARARGS, nullptr},
    {"applyMovement", apply_movement, METH_VARARGS, nullptr},
    {"getLinearVelocity", get_linear_velocity, METH_VARARGS, nullptr},
    {"setLinearVelocity", set_linear_velocity, METH_VARARGS, nullptr},
    {"getAngularVelocity", get_angular_velocity, METH_VARARGS, nullptr},
    {"setAngularVelocity", set_angular_velocity, METH_VARARGS, nullptr},
    {"getVelocity", get_velocity, METH_VARARGS, nullptr},
    {"getReactionForce", get_reaction_force, METH_NOARGS, nullptr},
    {"alignAxisToVect", align_axis_to_vect, METH_VARARGS, nullptr},
    {"getAxisVect", get_axis_vect, METH_O, nullptr},
    {"suspendDynamics", suspend_dynamics, METH_NOARGS, nullptr},
    {"restoreDynamics", restore_dynamics, METH_NOARGS, nullptr},
    {"enableRigidBody", enable_rigid_body, METH_NOARGS, nullptr},
    {"disableRigidBody", disable_rigid_body, METH_NOARGS, nullptr},
    {"applyImpulse", apply_impulse, METH_VARARGS, nullptr},
    {"setCollisionMargin", set_collision_margin, METH_O, nullptr},
    {"setParent", set_parent, METH_VARARGS, nullptr},
    {"setVisible", set_visible, METH_VARARGS, nullptr},
    {"setOcclusion", set_occlusion, METH_VARARGS, nullptr},
    {"removeParent", remove_parent, METH_NOARGS, nullptr},
    {"getPhysicsId", get_physics_id, METH_NOARGS, nullptr},
    {"getPropertyNames", get_property_names, METH_NOARGS, nullptr},
    {"replaceMesh", replace_mesh, METH_VARARGS, nullptr},
    {"endObject", DV_GameObject_endObject, METH_NOARGS, nullptr},
    {"reinstancePhysicsMesh", reinstance_physics_mesh, METH_VARARGS, nullptr},
    {"rayCastTo", DV_GameObject_rayCastTo, METH_VARARGS, DV_RayCastToDoc},
    {"rayCast", DV_GameObject_rayCast, METH_VARARGS, DV_RayCastDoc},
    {"getDistanceTo", get_distance_to, METH_O,
     "getDistanceTo(other): get distance to another point/DV_GameObject"},
    {"getVectTo", get_vect_to, METH_O,
     "getVectTo(other): get vector and the distance to another point/DV_GameObject\nReturns a "
     "3-tuple with (distance,worldVector,localVector)\n"},
    {"get", get_value, METH_VARARGS, nullptr},
    {"sendMessage", send_message, METH_VARARGS,
     "sendMessage(subject, [body, to])\nsends a message in same manner as a message actuator"
     "subject = Subject of the message (string)body = Message body (string)to = Name of object to "
     "send the message to"},
    {nullptr, nullptr, 0, nullptr},
};

/* A velocity's rows: the plain name reads the local vector and sets the world velocity, the local
 * name reads and sets the local one, the world name the world one. */
#define VELOCITY_ROWS(kind, Kind, linear, local_vector, world_vector) \
  SCRIPT_ATTRIBUTE_FUNCTION(kind "Velocity", SCRIPT_ATTR_RW, get_linked_vector<local_vector>, \
                            (set_velocity<linear, false>)), \
      SCRIPT_ATTRIBUTE_FUNCTION("local" Kind "Velocity", SCRIPT_ATTR_RW, \
                                get_linked_vector<local_vector>, (set_velocity<linear, true>)), \
      SCRIPT_ATTRIBUTE_FUNCTION("world" Kind "Velocity", SCRIPT_ATTR_RW, \
                                get_linked_vector<world_vector>, (set_velocity<linear, false>))

// Some names read and write different frames. "position", "orientation" and "scaling" read the
// world value, but assigning to them sets the local one. Under an unrotated, unscaled parent at
// (10, 0, 0), assigning position = (1, 0, 0) reads back as (11, 0, 0). Changing one component of
// the vector read from "position" goes through vector_write instead and sets the world location.
// For a root object the two frames agree.
ScriptAttributeDef DV_GameObjectScript::attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("name", SCRIPT_ATTR_RO, get_name, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("parent", SCRIPT_ATTR_RO, get_parent, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("mass", SCRIPT_ATTR_RW, get_mass, set_mass),
    SCRIPT_ATTRIBUTE_FUNCTION("linVelocityMin", SCRIPT_ATTR_RW,
                              get_speed_limit<&DV_IPhysicsController::GetLinVelocityMin>,
                              set_speed_limit<&DV_IPhysicsController::SetLinVelocityMin>),
    SCRIPT_ATTRIBUTE_FUNCTION("linVelocityMax", SCRIPT_ATTR_RW,
                              get_speed_limit<&DV_IPhysicsController::GetLinVelocityMax>,
                              set_speed_limit<&DV_IPhysicsController::SetLinVelocityMax>),
    SCRIPT_ATTRIBUTE_FUNCTION("visible", SCRIPT_ATTR_RW, get_visible, set_visible),
    SCRIPT_ATTRIBUTE_BOOL_RW("occlusion", DV_GameObject, m_occluder),
    SCRIPT_ATTRIBUTE_FUNCTION("position", SCRIPT_ATTR_RW, get_linked_vector<VEC_WORLD_POSITION>,
                              set_location<&DV_GameObject::SetLocalLocation>),
    SCRIPT_ATTRIBUTE_FUNCTION("localInertia", SCRIPT_ATTR_RO, get_linked_vector<VEC_LOCAL_INERTIA>,
                              nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("orientation", SCRIPT_ATTR_RW,
                              get_linked_matrix<MAT_WORLD_ORIENTATION>,
                              set_rotation<&DV_GameObject::SetLocalRotationMatrix>),
    SCRIPT_ATTRIBUTE_FUNCTION("scaling", SCRIPT_ATTR_RW, get_linked_vector<VEC_WORLD_SCALING>,
                              set_local_scale),
    SCRIPT_ATTRIBUTE_FUNCTION("timeOffset", SCRIPT_ATTR_RW, get_time_offset, set_time_offset),
    SCRIPT_ATTRIBUTE_FUNCTION("state", SCRIPT_ATTR_RW, get_state, set_state),
    SCRIPT_ATTRIBUTE_FUNCTION("localOrientation", SCRIPT_ATTR_RW,
                              get_linked_matrix<MAT_LOCAL_ORIENTATION>,
                              set_rotation<&DV_GameObject::SetLocalRotationMatrix>),
    SCRIPT_ATTRIBUTE_FUNCTION("worldOrientation", SCRIPT_ATTR_RW,
                              get_linked_matrix<MAT_WORLD_ORIENTATION>,
                              set_rotation<&DV_GameObject::SetWorldRotationMatrix>),
    SCRIPT_ATTRIBUTE_FUNCTION("localPosition", SCRIPT_ATTR_RW,
                              get_linked_vector<VEC_LOCAL_POSITION>,
                              set_location<&DV_GameObject::SetLocalLocation>),
    SCRIPT_ATTRIBUTE_FUNCTION("worldPosition", SCRIPT_ATTR_RW,
                              get_linked_vector<VEC_WORLD_POSITION>,
                              set_location<&DV_GameObject::SetWorldLocation>),
    SCRIPT_ATTRIBUTE_FUNCTION("localScale", SCRIPT_ATTR_RW, get_linked_vector<VEC_LOCAL_SCALING>,
                              set_local_scale),
    SCRIPT_ATTRIBUTE_FUNCTION("worldScale", SCRIPT_ATTR_RO, get_linked_vector<VEC_WORLD_SCALING>,
                              nullptr),
    VELOCITY_ROWS("linear", "Linear", true, VEC_LINEAR_VELOCITY_LOCAL, VEC_LINEAR_VELOCITY_WORLD),
    VELOCITY_ROWS("angular", "Angular", false, VEC_ANGULAR_VELOCITY_LOCAL,
                  VEC_ANGULAR_VELOCITY_WORLD),
    SCRIPT_ATTRIBUTE_FUNCTION("children", SCRIPT_ATTR_RO, get_children, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("childrenRecursive", SCRIPT_ATTR_RO, get_children_recursive, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("attrDict", SCRIPT_ATTR_RO, get_attr_dict, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("color", SCRIPT_ATTR_RW, (get_linked_vector<VEC_OBJECT_COLOR, 4>),
                              set_color),
    SCRIPT_ATTRIBUTE_FUNCTION("sensors", SCRIPT_ATTR_RO, get_sensors, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("controllers", SCRIPT_ATTR_RO, get_controllers, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("meshes", SCRIPT_ATTR_RO, DV_GameObjectMeshes, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("actuators", SCRIPT_ATTR_RO, get_actuators, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

#undef VELOCITY_ROWS

static PyMappingMethods game_object_as_mapping = {nullptr, DV_GameObjectScript::subscript,
                                                  DV_GameObjectScript::assign_subscript};

// The slots are filled by position, and the eighth is the one Python uses for "in".
static PySequenceMethods game_object_as_sequence = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, DV_GameObjectScript::contains,
    nullptr, nullptr,
};

// The static type starts zeroed, so a null tp_name marks the first call; this relies on
// ScriptTypeReady filling it in. Later calls return the same address, which type checks depend on.
// Asking for the base class's type as an argument makes sure that one is ready first.
PyTypeObject *DV_GameObject::ScriptType()
{
  static PyTypeObject type;
  if (type.tp_name == nullptr) {
    /* Cameras and lamps inherit both protocols when they are readied. */
    type.tp_as_mapping = &game_object_as_mapping;
    type.tp_as_sequence = &game_object_as_sequence;
    ScriptTypeReady(&type, "DV_GameObject", SCA_IObject::ScriptType(), game_object_methods,
                    DV_GameObjectScript::attributes);
  }
  return &type;
}

PyTypeObject *DV_GameObject::TypeRecord()
{
  return ScriptType();
}

// Turns a script value into an engine object: None if allowed, a name looked up in the active
// scene with find, or a proxy of the given type. Success is reported through ok, because null is
// also the valid result for an accepted None. On failure a Python error starting with prefix is
// set.
PyObjectPlus *DV_ScriptValueToObject(PyObject *value, bool none_ok, const char *prefix,
                                     const char *kind, PyTypeObject *type,
                                     PyObjectPlus *(*find)(DV_Scene *scene, const char *name),
                                     bool *ok)
{
  *ok = false;
  if (value == nullptr) {
    PyErr_Format(PyExc_TypeError, "%s, python pointer NULL, should never happen", prefix);
    return nullptr;
  }
  if (value == Py_None) {
    if (none_ok) {
      *ok = true;
      return nullptr;
    }
    PyErr_Format(PyExc_TypeError, "%s, expected %s or a %s name, None is invalid", prefix, kind,
                 kind);
    return nullptr;
  }
  if (PyUnicode_Check(value)) {
    const char *name = PyUnicode_AsUTF8(value);
    DV_Scene *scene = DV_GetActiveScene();
    // A missing scene, a string that cannot be encoded and an unknown name all end in the same
    // ValueError below.
    PyObjectPlus *found = (scene != nullptr && name != nullptr) ? find(scene, name) : nullptr;
    if (found != nullptr) {
      *ok = true;
      return found;
    }
    PyErr_Format(PyExc_ValueError, "%s, requested name \"%s\" did not match any %s in this scene",
                 prefix, name != nullptr ? name : "", kind);
    return nullptr;
  }
  // Subtypes pass this check too. A proxy of the right type can still have lost its object, which
  // gives a SystemError rather than a TypeError.
  if (PyObject_TypeCheck(value, type)) {
    PyObjectPlus *object = PyObjectPlus::ProxyEngineObject(value);
    if (object != nullptr) {
      *ok = true;
      return object;
    }
    PyErr_Format(PyExc_SystemError,
                 "%s, Quorvix Game Engine data has been freed, cannot use this python variable",
                 prefix);
    return nullptr;
  }
  PyErr_Format(PyExc_TypeError,
               none_ok ? "%s, expect a %s, a string or None" : "%s, expect a %s or a string",
               prefix, kind);
  return nullptr;
}

// The cast chain goes down to DV_GameObject and back to the base on return, and null stays null.
// It fits the find parameter, so other kinds of object can bring a lookup of their own.
static PyObjectPlus *object_named(DV_Scene *scene, const char *name)
{
  return static_cast<DV_GameObject *>(scene->GetObjectList()->FindByName(name));
}

// The output is written on failure too, as null, so callers must go by the return value. With
// none_ok set, success can also come with a null object, which has to be tested before use.
bool DV_ConvertToGameObject(PyObject *value, DV_GameObject **object, bool none_ok,
                            const char *prefix)
{
  bool ok;
  *object = static_cast<DV_GameObject *>(DV_ScriptValueToObject(
      value, none_ok, prefix, "DV_GameObject", DV_GameObject::ScriptType(), object_named, &ok));
  return ok;
}
