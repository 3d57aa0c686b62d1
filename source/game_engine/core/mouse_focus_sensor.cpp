/*
 * Detects whether the mouse pointer is over the sensor's owner, or over any object, by casting a
 * ray from a camera through the pointer into the physics world. EvaluateSensor runs ParentFocus,
 * which tries cameras through CameraFocus; the ray test reports back through RayHit, which stores
 * the hit in members. Those members then decide the result, feed the comparison with the previous
 * frame and supply the script attributes. In PLAIN mode no ray is cast and the base mouse sensor
 * decides.
 */
#include "DV_MouseFocusSensor.h"

#include "DV_Camera.h"
#include "DV_ClientObjectInfo.h"
#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_RayCast.h"
#include "DV_Scene.h"
#include "RAS_ICanvas.h"
#include "RAS_Rect.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include "MT_Mat4.h"
#include "MT_Vector4.h"
#include "mathutils.h"

#include <cstdint>

DV_MouseFocusSensor::DV_MouseFocusSensor(SCA_EventManager *manager, int start_x, int start_y,
                                         short mouse_mode, int focus_mode,
                                         bool pulse_on_focus_change, DV_Scene *scene,
                                         DV_DravelEngine *engine, SCA_IObject *owner)
    : SCA_MouseSensor(manager, start_x, start_y, mouse_mode, owner), m_focus_mode(focus_mode),
      m_pulse_on_focus_change(pulse_on_focus_change), m_scene(scene), m_engine(engine)
{
  ResetSensor();
}

// Also run by the constructor, so a new sensor and a reset one start from the same state.
void DV_MouseFocusSensor::ResetSensor()
{
  SCA_MouseSensor::ResetSensor();
  m_reset_pending = true;
  m_positive_event = false;
  m_hit_object.Set(nullptr, m_owner);
  m_previous_hit_object = nullptr;
  // Starting from m_invert makes an inverted sensor act as if the pointer had been over the
  // target: if the first evaluation finds no focus, it reports a change at once.
  m_mouse_over_in_previous_frame = m_invert;
  m_hit_position.setValue(0.0, 0.0, 0.0);
  m_previous_target.setValue(0.0, 0.0, 0.0);
  m_previous_source.setValue(0.0, 0.0, 0.0);
  m_hit_normal.setValue(0.0, 0.0, 1.0);
}

void DV_MouseFocusSensor::ReleaseBrick()
{
  m_hit_object.Set(nullptr, m_owner);
  SCA_MouseSensor::ReleaseBrick();
}

CValue *DV_MouseFocusSensor::MakeReplica()
{
  DV_MouseFocusSensor *replica = new DV_MouseFocusSensor(*this);
  replica->PrepareReplica();
  return replica;
}

// A replica keeps its source's scene pointer until this call, and the cameras, viewport and ray
// test are all taken from m_scene.
void DV_MouseFocusSensor::MoveToScene(SCA_IScene *scene)
{
  m_scene = static_cast<DV_Scene *>(scene);
}

bool DV_MouseFocusSensor::RayHit(DV_ClientObjectInfo *client, DV_RayCast *result, void *)
{
  DV_GameObject *object = client->m_gameobject;
  // Outside OVER_ANY mode a hit on something other than the owner leaves the stored hit untouched,
  // which CameraFocus then sees as no focus.
  if (m_focus_mode == OVER_ANY || (object != nullptr && object == m_owner)) {
    m_hit_object.Set(object, m_owner);
    m_hit_position = result->m_hitPoint;
    m_hit_normal = result->m_hitNormal;
    m_hit_uv[0] = result->m_hitUV[0];
    m_hit_uv[1] = result->m_hitUV[1];
  }
  /* The first object along the ray decides: one in front hides the owner. */
  return true;
}

bool DV_MouseFocusSensor::CameraFocus(DV_Camera *camera)
{
  RAS_ICanvas *canvas = m_engine != nullptr ? m_engine->GetCanvas() : nullptr;
  if (camera == nullptr || canvas == nullptr || m_scene == nullptr) {
    return false;
  }
  const int x = X();
  // Flips the pointer's row to count from the bottom like the viewport: with a canvas height of
  // 600, row 100 becomes 500.
  const int y = canvas->GetHeight() - Y();
  RAS_Rect area, viewport;
  m_engine->ComputeSceneViewport(m_scene, camera, area, viewport);
  const int x1 = viewport.Left(), y1 = viewport.Bottom();
  const int x2 = viewport.Right(), y2 = viewport.Top();
  /* The border column and row count as outside. */
  if (!(x1 < x && x < x2 && y1 < y && y < y2)) {
    return false;
  }
  // Both edges belong to the viewport, so edges 0 and 799 give a width of 800.
  const double width = x2 - x1 + 1;
  const double height = y2 - y1 + 1;
  const int flipped = int16_t(y1 + y2 - y);
  const double xn = 2.0 * (x - x1) / width - 1.0;
  // Maps the pointer to -1..1 with up as positive. For edges 0 and 599 and y 500, flipped is 99
  // and yn is 1 - 198/600 = 0.67; likewise x 400 in a width of 800 gives xn 0.
  const double yn = 1.0 - 2.0 * (flipped - y1) / height;
  const double far_z = camera->GetCameraData()->m_perspective ? 1.0 : camera->GetClipEnd();

  MT_Mat4 unproject = camera->GetProjectionMatrix();
  unproject.invert();
  double to_world_gl[16];
  camera->GetCameraToWorld().get_gl_doubles(to_world_gl);
  MT_Mat4 to_world;
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      // The exported array is column-major, while MT_Mat4 is indexed row first.
      to_world[r][c] = to_world_gl[4 * c + r];
    }
  }
  // The product applies the inverse projection first and the camera's transform second; swapping
  // the factors would give wrong points.
  const MT_Mat4 full = to_world * unproject;
  auto world_point = [&](double z) {
    const MT_Vector4 p = full * MT_Vector4(xn, yn, z, 1.0);
    // An inverse projection generally leaves w different from 1, so the division is needed to get
    // a real point.
    return MT_Point3(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
  };
  // The ray ends are kept in members because scripts read them later. They describe the last
  // camera whose viewport held the pointer, even if its ray hit nothing.
  m_previous_source = world_point(0.0);
  m_previous_target = world_point(far_z);

  DV_RayCast::Callback<DV_MouseFocusSensor> callback(this, camera->GetPhysicsController(),
                                                     nullptr, false, true);
  DV_RayCast::RayTest(m_scene->GetPhysicsEnvironment(), m_previous_source, m_previous_target,
                      callback);
  // The answer comes from what RayHit stored, not from the ray test's return. It is valid only
  // because ParentFocus cleared the hit object beforehand.
  return m_hit_object.Get() != nullptr;
}

// Tries the active camera first, then the scene's other cameras that have their viewport enabled,
// and stops at the first with focus. The active one is skipped in the loop so that it is not cast
// twice.
bool DV_MouseFocusSensor::ParentFocus()
{
  m_hit_object.Set(nullptr, m_owner);
  m_hit_position.setValue(0.0, 0.0, 0.0);
  m_hit_normal.setValue(1.0, 0.0, 0.0);
  if (m_scene == nullptr) {
    return false;
  }
  DV_Camera *active = m_scene->GetActiveCamera();
  if (CameraFocus(active)) {
    return true;
  }
  for (DV_Camera *camera : m_scene->GetCameras()) {
    if (camera != active && camera->GetViewportEnabled() && CameraFocus(camera)) {
      return true;
    }
  }
  return false;
}

bool DV_MouseFocusSensor::EvaluateSensor()
{
  // A pending reset forces a result only for a level sensor, but it is used up by this evaluation
  // either way.
  const bool reset = m_reset_pending && m_level;
  m_reset_pending = false;
  bool result = false;
  if (m_focus_mode != PLAIN) {
    const bool focus = ParentFocus();
    if (!focus) {
      m_positive_event = false;
      // Returning the previous state reports the loss of focus once. Starting without focus, the
      // frames off, on, on, off give false, true, false, true.
      result = m_mouse_over_in_previous_frame;
    }
    else {
      m_positive_event = true;
      // While focus lasts, a further pulse needs m_pulse_on_focus_change and a different object
      // under the pointer, such as moving from one object straight to its neighbour in OVER_ANY
      // mode.
      result = !m_mouse_over_in_previous_frame ||
               (m_pulse_on_focus_change && m_hit_object.Get() != m_previous_hit_object);
    }
    result = result || reset;
    m_mouse_over_in_previous_frame = focus;
  }
  else {
    result = SCA_MouseSensor::EvaluateSensor();
    // With m_invert set, the base reading is stored flipped.
    m_positive_event = SCA_MouseSensor::ReadsPositive() != m_invert;
    m_mouse_over_in_previous_frame = false;
  }
  // Updated last, because the focus test above compares against the object from the previous
  // evaluation.
  m_previous_hit_object = m_hit_object.Get();
  return result;
}

static PyObject *focus_vector(const MT_Vector3 &v)
{
  float values[3];
  v.getValue(values);
  return mathutils_vector_new(values, 3, MATHUTILS_NEW, nullptr);
}

static DV_MouseFocusSensor *focus_sensor(PyObjectPlus *self)
{
  return static_cast<DV_MouseFocusSensor *>(self);
}

static PyObject *focus_ray_source(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return focus_vector(focus_sensor(self)->RaySource());
}

static PyObject *focus_ray_target(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return focus_vector(focus_sensor(self)->RayTarget());
}

static PyObject *focus_ray_direction(PyObjectPlus *self, const ScriptAttributeDef *)
{
  MT_Vector3 direction = focus_sensor(self)->RayTarget() - focus_sensor(self)->RaySource();
  // Ends closer than about 0.00001 give a zero vector, since normalising would divide by almost
  // nothing. This is also the answer after a reset, when both ends are the origin.
  direction = direction.length2() < 1e-10 ? MT_Vector3(0.0, 0.0, 0.0) : direction.normalized();
  return focus_vector(direction);
}

static PyObject *focus_hit_object(PyObjectPlus *self, const ScriptAttributeDef *)
{
  DV_GameObject *hit = focus_sensor(self)->HitObject();
  return PyObjectPlus::SharedProxyOrNone(hit);
}

static PyObject *focus_hit_position(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return focus_vector(focus_sensor(self)->HitPosition());
}

static PyObject *focus_hit_normal(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return focus_vector(focus_sensor(self)->HitNormal());
}

static PyObject *focus_hit_uv(PyObjectPlus *self, const ScriptAttributeDef *)
{
  const double *uv = focus_sensor(self)->HitUV();
  float values[2] = {float(uv[0]), float(uv[1])};
  return mathutils_vector_new(values, 2, MATHUTILS_NEW, nullptr);
}

// The ray and hit values are read-only results of the latest evaluation; the pulse switch is
// writable and takes effect at the next one.
ScriptAttributeDef DV_MouseFocusSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("raySource", SCRIPT_ATTR_RO, focus_ray_source, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("rayTarget", SCRIPT_ATTR_RO, focus_ray_target, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("rayDirection", SCRIPT_ATTR_RO, focus_ray_direction, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("hitObject", SCRIPT_ATTR_RO, focus_hit_object, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("hitPosition", SCRIPT_ATTR_RO, focus_hit_position, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("hitNormal", SCRIPT_ATTR_RO, focus_hit_normal, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("hitUV", SCRIPT_ATTR_RO, focus_hit_uv, nullptr),
    SCRIPT_ATTRIBUTE_BOOL_RW("usePulseFocus", DV_MouseFocusSensor, m_pulse_on_focus_change),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_MouseFocusSensor, SCA_MouseSensor, nullptr, Attributes)
