/*
 * Implements script calls on game objects and scenes: two ray casts, a removal request and the
 * spawning of a replica. Each call first turns the Python proxy back into its engine object and
 * returns null if that object is gone. The casts then clear the calling object's last hit, store
 * the property filter on it and run the ray through the active scene's physics with a callback
 * tied to that object. The hit object is read back from the caller and the contact details from
 * the callback, so this state has to be reset before a ray is tested.
 */
#include "DV_PopulationScript.h"

#include "DV_ActiveScene.h"
#include "DV_GameObject.h"
#include "DV_PolyProxy.h"
#include "DV_RayCast.h"
#include "DV_Scene.h"
#include "DV_ScriptMath.h"
#include "PyObjectPlus.h"
#include "RAS_MeshObject.h"

#include <cmath>

// Joins string literals at compile time, so the prefix must itself be a literal and not a
// variable.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

const char DV_RayCastToDoc[] =
    "rayCastTo(other,dist,prop): look towards another point/DV_GameObject and return first object "
    "hit within dist that matches prop\n"
    " prop = property name that object must have; can be omitted => detect any object\n"
    " dist = max distance to look (can be negative => look behind); 0 or omitted => detect up to "
    "other\n"
    " other = 3-tuple or object reference";

const char DV_RayCastDoc[] =
    "rayCast(to,from,dist,prop,face,xray,poly): cast a ray and return 3-tuple (object,hit,normal) "
    "or 4-tuple (object,hit,normal,polygon) or 4-tuple (object,hit,normal,polygon,hituv) of "
    "contact point with object within dist that matches prop.\n"
    " If no hit, return (None,None,None) or (None,None,None,None) or (None,None,None,None,None).\n"
    " to   = 3-tuple or object reference for destination of ray (if object, use center of "
    "object)\n"
    " from = 3-tuple or object reference for origin of ray (if object, use center of object)\n"
    "        Can be None or omitted => start from self object center\n"
    " dist = max distance to look (can be negative => look behind); 0 or omitted => detect up to "
    "to\n"
    " prop = property name that object must have; can be omitted => detect any object\n"
    " face = normal option: 1=>return face normal; 0 or omitted => normal is oriented towards "
    "origin\n"
    " xray = X-ray option: 1=>skip objects that don't match prop; 0 or omitted => stop on first "
    "object\n"
    " poly = polygon option: 1=>return value is a 4-tuple and the 4th element is a DV_PolyProxy "
    "object\n"
    "                           which can be None if hit object has no mesh or if there is no "
    "hit\n"
    "                        2=>return value is a 5-tuple, the 4th element is the DV_PolyProxy "
    "object\n"
    "                           and the 5th element is the vector of UV coordinates at the hit "
    "point of the None if there is no UV mapping\n"
    "        If 0 or omitted, return value is a 3-tuple\n"
    "Note: The object on which you call this method matters: the ray will ignore it.\n"
    "      prop and xray option interact as follow:\n"
    "        prop off, xray off: return closest hit or no hit if there is no object on the full "
    "extend of the ray\n"
    "        prop off, xray on : idem\n"
    "        prop on,  xray off: return closest hit if it matches prop, no hit otherwise\n"
    "        prop on,  xray on : return closest hit matching prop or no hit if there is no "
    "object matching prop on the full extend of the ray\n";

namespace
{

// Callers hand it the message for a freed object and return null straight away when it yields
// null.
constexpr auto own_object = PyObjectPlus::MethodEngineObject<DV_GameObject>;

/* A 3-vector, else a game object's world location; false (error cleared) when neither. */
bool read_point(PyObject *value, MT_Point3 &point)
{
  double xyz[3];
  if (DV_PySequenceToVector3(value, xyz)) {
    point.setValue(xyz[0], xyz[1], xyz[2]);
    return true;
  }
  // The failed vector reading can leave a Python error pending. It has to go before the object is
  // tried, or a success below would return with an exception still set.
  PyErr_Clear();
  DV_GameObject *other = nullptr;
  if (DV_ConvertToGameObject(value, &other, false, "")) {
    point = other->GetWorldLocation();
    return true;
  }
  PyErr_Clear();
  return false;
}

/* Its own body, or its parent's when it has none. */
DV_IPhysicsController *ray_ignored_body(DV_GameObject *object)
{
  DV_IPhysicsController *body = object->GetPhysicsController();
  if (body == nullptr) {
    // Looks one level up only, so the result is null when neither the object nor its direct parent
    // has a body.
    if (DV_GameObject *parent = object->GetParent()) {
      body = parent->GetPhysicsController();
      // GetParent's result carries a reference, which is given back here after the last use of
      // parent.
      parent->ReleaseReference();
    }
  }
  return body;
}

bool finite_point(const MT_Point3 &p)
{
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Builds the no-hit result, whose length follows poly: 0 gives three Nones, 1 gives four, and
// other values give five.
PyObject *miss(int poly)
{
  const Py_ssize_t size = poly == 0 ? 3 : (poly == 1 ? 4 : 5);
  PyObject *tuple = PyTuple_New(size);
  for (Py_ssize_t i = 0; i < size; i++) {
    // PyTuple_SET_ITEM takes over a reference without adding one, so each slot needs its own count
    // on None.
    Py_INCREF(Py_None);
    PyTuple_SET_ITEM(tuple, i, Py_None);
  }
  return tuple;
}

PHY_IPhysicsEnvironment *active_physics()
{
  DV_Scene *scene = DV_GetActiveScene();
  return scene != nullptr ? scene->GetPhysicsEnvironment() : nullptr;
}

} // namespace

// Returns the proxy of the object hit, or None. The ray starts at the calling object's own
// location.
PyObject *DV_GameObject_rayCastTo(PyObject *self, PyObject *args)
{
  DV_GameObject *object = own_object(self, FREED("DV_GameObject.rayCastTo(...)"));
  PyObject *other;
  float distance = 0.0f;
  const char *property = nullptr;
  if (object == nullptr || !PyArg_ParseTuple(args, "O|fs:rayCastTo", &other, &distance, &property)) {
    return nullptr;
  }
  MT_Point3 to;
  if (!read_point(other, to)) {
    PyErr_SetString(PyExc_TypeError,
                    "gameOb.rayCastTo(other,dist,prop): DV_GameObject, the first argument to "
                    "rayCastTo must be a vector or a DV_GameObject");
    return nullptr;
  }
  const MT_Point3 from = object->GetWorldLocation();
  if (distance != 0.0f) {
    // With a distance, the target gives only the direction: from (0,0,0) towards (10,0,0),
    // distance 3 ends the ray at (3,0,0) and -3 at (-3,0,0). The target may coincide with the
    // start and no length check comes first, hence normalized_safe.
    to = from + (to - from).normalized_safe() * double(distance);
  }
  // Drops the hit of an earlier cast. If the ray is skipped below or meets nothing, this null is
  // what leads to None.
  object->SetRayHitObject(nullptr);
  object->RayTestProperty() = property != nullptr ? property : "";
  // A script can pass nan or inf as a coordinate or distance, which would spread into the end
  // point.
  if (finite_point(from) && finite_point(to)) {
    DV_RayCast::Callback<DV_GameObject> callback(object, ray_ignored_body(object));
    DV_RayCast::RayTest(active_physics(), from, to, callback);
  }
  if (object->GetRayHitObject() != nullptr) {
    return object->GetRayHitObject()->SharedProxy();
  }
  Py_RETURN_NONE;
}

// Works out both ends of the ray, casts it and packs object, point, normal and the optional
// polygon and UV into a tuple.
PyObject *DV_GameObject_rayCast(PyObject *self, PyObject *args)
{
  DV_GameObject *object = own_object(self, FREED("DV_GameObject.rayCast(...)"));
  PyObject *to_value, *from_value = nullptr;
  float distance = 0.0f;
  const char *property = nullptr;
  int face = 0, xray = 0, poly = 0;
  if (object == nullptr || !PyArg_ParseTuple(args, "O|Ofsiii:rayCast", &to_value, &from_value,
                                             &distance, &property, &face, &xray, &poly))
  {
    return nullptr;
  }
  MT_Point3 to, from;
  if (!read_point(to_value, to)) {
    PyErr_SetString(PyExc_TypeError,
                    "the first argument to rayCast must be a vector or a DV_GameObject");
    return nullptr;
  }
  // None counts as omitted, so a script can give a distance or property and still start from the
  // object itself.
  if (from_value == nullptr || from_value == Py_None) {
    from = object->GetWorldLocation();
  }
  else if (!read_point(from_value, from)) {
    PyErr_SetString(PyExc_TypeError,
                    "gameOb.rayCast(to,from,dist,prop,face,xray,poly): DV_GameObject, the second "
                    "optional argument to rayCast must be a vector or a DV_GameObject");
    return nullptr;
  }
  if (distance == 0.0f) {
    // length2 is the squared length, so ends closer than 1e-5 units count as one point and give no
    // ray.
    if ((to - from).length2() < 1e-10) {
      return miss(0);
    }
  }
  else {
    const MT_Vector3 d = to - from;
    if (d.length2() < 1e-10) {
      return miss(0);
    }
    // The check above rules out a near-zero length, so normalizing is well defined. From (1,0,0)
    // towards (5,0,0), distance 2 ends at (3,0,0) and -2 at (-1,0,0).
    to = from + d.normalized() * double(distance);
  }
  /* A ray that is not a number hits nothing, and Bullet never sees it. */
  if (!finite_point(from) || !finite_point(to)) {
    return miss(poly);
  }
  object->SetRayHitObject(nullptr);
  object->RayTestProperty() = property != nullptr ? property : "";
  // The property and X-ray settings travel on the object, not as callback arguments, so they must
  // be stored before the test runs.
  object->RayXRay() = xray != 0;
  DV_RayCast::Callback<DV_GameObject> callback(object, ray_ignored_body(object), nullptr, face != 0,
                                               poly == 2);
  DV_RayCast::RayTest(active_physics(), from, to, callback);
  DV_GameObject *hit = object->GetRayHitObject();
  if (hit == nullptr) {
    return miss(poly);
  }
  // The same sizes as in miss, so here a hit and a miss have equal length for a given poly.
  const Py_ssize_t size = poly == 0 ? 3 : (poly == 1 ? 4 : 5);
  PyObject *result = PyTuple_New(size);
  const double point[3] = {callback.m_hitPoint[0], callback.m_hitPoint[1], callback.m_hitPoint[2]};
  const double normal[3] = {callback.m_hitNormal[0], callback.m_hitNormal[1],
                            callback.m_hitNormal[2]};
  PyTuple_SET_ITEM(result, 0, hit->SharedProxy());
  PyTuple_SET_ITEM(result, 1, DV_Vector3ToScript(point));
  PyTuple_SET_ITEM(result, 2, DV_Vector3ToScript(normal));
  for (Py_ssize_t i = 3; i < size; i++) {
    PyObject *extra = nullptr;
    RAS_MeshObject *mesh = callback.m_hitMesh;
    // The polygon index must lie within the mesh: with 12 polygons, 0 to 11 are accepted, and a
    // negative index or 12 leaves None in the slot.
    if (i == 3 && mesh != nullptr && callback.m_hitPolygon >= 0 &&
        callback.m_hitPolygon < mesh->NumPolygons()) {
      // The new wrapper is handed to its Python proxy, which owns it from here on.
      extra = (new DV_PolyProxy(mesh, mesh->GetPolygon(callback.m_hitPolygon)))
                  ->ProxyWithOwnership(true);
    }
    else if (i == 4 && mesh != nullptr && callback.m_hitUVOK) {
      extra = DV_Vector2ToScript(callback.m_hitUV);
    }
    PyTuple_SET_ITEM(result, i, extra != nullptr ? extra : Py_NewRef(Py_None));
  }
  return result;
}

PyObject *DV_GameObject_endObject(PyObject *self, PyObject *)
{
  DV_GameObject *object = own_object(self, FREED("DV_GameObject.EndObject()"));
  if (object == nullptr) {
    return nullptr;
  }
  // The object is only queued with the active scene, not deleted here. Without an active scene
  // nothing is queued and the call still returns None.
  if (DV_Scene *scene = DV_GetActiveScene()) {
    scene->QueueObjectRemoval(object);
  }
  Py_RETURN_NONE;
}

PyObject *DV_Scene_addObject(PyObject *self, PyObject *args)
{
  DV_Scene *scene = static_cast<DV_Scene *>(PyObjectPlus::ProxyEngineObject(self));
  if (scene == nullptr) {
    PyErr_SetString(PyExc_SystemError, FREED("DV_Scene.addObject(...)"));
    return nullptr;
  }
  PyObject *object_value, *other_value;
  int time = 0;
  if (!PyArg_ParseTuple(args, "OO|i:addObject", &object_value, &other_value, &time)) {
    return nullptr;
  }
  DV_GameObject *object = nullptr, *other = nullptr;
  // The second conversion runs only if the first succeeded, so at most one of the two reports an
  // error.
  if (!DV_ConvertToGameObject(object_value, &object, false,
                              "scene.addObject(object, other, time): DV_Scene (first argument)") ||
      !DV_ConvertToGameObject(other_value, &other, false,
                              "scene.addObject(object, other, time): DV_Scene (second argument)"))
  {
    return nullptr;
  }
  DV_GameObject *replica = scene->SpawnReplica(object, other, time);
  // A spawn that yields no replica is reported to the script as None, not as an exception.
  if (replica == nullptr) {
    Py_RETURN_NONE;
  }
  // The proxy is taken before the spawn's reference is released, since that reference may be what
  // keeps the replica alive.
  PyObject *proxy = replica->SharedProxy();
  replica->ReleaseReference();
  return proxy;
}
