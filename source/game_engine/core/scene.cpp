#include "DV_Scene.h"
#include "DV_TouchEventManager.h"

#include "CcdPhysicsEnvironment.h"
#include "DV_QuorvixMaterial.h"
#include "DV_Camera.h"
#include "DV_ClientObjectInfo.h"
#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_NetworkEventManager.h"
#include "FloatValue.h"
#include "ListValue.h"
#include "NG_NetScene.h"
#include "OcclusionDepthBuffer.h"
#include "PHY_IPhysicsEnvironment.h"
#include "RAS_2DFilterStack.h"
#include "RAS_BucketManager.h"
#include "RAS_IRasterizer.h"
#include "RAS_MeshObject.h"
#include "SCA_ActuatorEventManager.h"
#include "SCA_BasicEventManager.h"
#include "SCA_IActuator.h"
#include "SCA_IController.h"
#include "SCA_ISensor.h"
#include "SCA_JoystickManager.h"
#include "SCA_KeyboardManager.h"
#include "SCA_LogicManager.h"
#include "SCA_MouseManager.h"
#include "SCA_TimeEventManager.h"
#include "SystemParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

DV_Scene::DV_Scene(SCA_IInputDevice *keyboard, SCA_IInputDevice *mouse,
                   NG_NetworkDeviceInterface *network_device, const TextString &name,
                   Scene *document_scene, RAS_ICanvas *canvas)
    : m_name(name), m_network_device(network_device), m_document_scene(document_scene)
{
  m_callbacks.replicate = ReplicateNodeCallback;
  m_callbacks.destruct = DestructNode;
  m_callbacks.transformChanged = DV_GameObject::PushTransformToPhysics;
  m_callbacks.schedule = ScheduleNode;
  m_callbacks.reschedule = RescheduleNode;

  m_timed_objects = new CListValue;
  m_objectlist = new CListValue;
  m_parentlist = new CListValue;
  m_lightlist = new CListValue;
  m_inactivelist = new CListValue;
  m_removal_queue = new CListValue;

  m_logicmgr = new SCA_LogicManager;
  m_timemgr = new SCA_TimeEventManager(m_logicmgr);
  m_keyboardmgr = new SCA_KeyboardManager(m_logicmgr, keyboard);
  m_mousemgr = new SCA_MouseManager(m_logicmgr, mouse, canvas);
  SCA_ActuatorEventManager *actuatormgr = new SCA_ActuatorEventManager(m_logicmgr);
  SCA_BasicEventManager *basicmgr = new SCA_BasicEventManager(m_logicmgr);
  DV_NetworkEventManager *networkmgr = new DV_NetworkEventManager(m_logicmgr, network_device);
  m_logicmgr->AppendEventManager(actuatormgr);
  m_logicmgr->AppendEventManager(m_keyboardmgr);
  m_logicmgr->AppendEventManager(m_mousemgr);
  m_logicmgr->AppendEventManager(m_timemgr);
  m_logicmgr->AppendEventManager(networkmgr);
  m_logicmgr->AppendEventManager(basicmgr);
  if (SystemParameters_read_int(SystemParameters_instance(), "nojoystick", 0) == 0) {
    m_logicmgr->AppendEventManager(new SCA_JoystickManager(m_logicmgr));
  }
  m_networkscene = new NG_NetScene(network_device);
  m_attribute_dict = PyDict_New();
  m_bucketmanager = new RAS_BucketManager;
  m_filterstack = new RAS_2DFilterStack;
}

DV_Scene::~DV_Scene()
{
  ClearDebugProperties();
  while (m_parentlist->Count() > 0) {
    CValue *first = m_parentlist->ElementAt(0);
    if (static_cast<DV_GameObject *>(first)->GetNode() == nullptr) {
      /* A zombie has no subtree to destruct; only the list lets go of it. */
      m_parentlist->RemoveAt(0);
      first->ReleaseReference();
      continue;
    }
    DestroyObjectNow(first);
  }
  m_objectlist->ReleaseReference();
  m_parentlist->ReleaseReference();
  m_inactivelist->ReleaseReference();
  m_lightlist->ReleaseReference();
  m_timed_objects->ReleaseReference();
  m_removal_queue->ReleaseReference();
  delete m_logicmgr;
  delete m_physics_environment;
  delete m_networkscene;
  if (m_attribute_dict != nullptr) {
    PyDict_Clear(m_attribute_dict);
    Py_DECREF(m_attribute_dict);
  }
  Py_XDECREF(m_pre_draw);
  Py_XDECREF(m_post_draw);
  delete m_filterstack;
  delete m_bucketmanager;
}

void DV_Scene::Update2DFilter(const std::vector<TextString> &property_names, void *game_object,
                              int filter_mode, int pass, const TextString &text)
{
  m_filterstack->SetFilter(property_names, static_cast<CValue *>(game_object), filter_mode, pass,
                           text);
}

void DV_Scene::DrawBuckets(const MT_Xform &cameratrans, RAS_IRasterizer *rasterizer,
                           RAS_IRenderTools *rendertools)
{
  m_bucketmanager->DrawBuckets(cameratrans, rasterizer, rendertools);
  DV_QuorvixMaterial::EndMaterialFrame();
}

void DV_Scene::RunFilterPasses(RAS_ICanvas *canvas)
{
  m_filterstack->RunFilters(canvas);
}

static void replace_callbacks(PyObject *&slot, PyObject *list)
{
  Py_XDECREF(slot);
  slot = (list == nullptr || list == Py_None) ? nullptr : list;
  Py_XINCREF(slot);
}

void DV_Scene::SetPreDrawCallbacks(PyObject *list)
{
  replace_callbacks(m_pre_draw, list);
}

void DV_Scene::SetPostDrawCallbacks(PyObject *list)
{
  replace_callbacks(m_post_draw, list);
}

void DV_Scene::RunDrawCallbacks(PyObject *callables)
{
  if (callables == nullptr || !PyList_Check(callables) || PyList_GET_SIZE(callables) == 0) {
    return;
  }
  /* A callback may set the scene's list anew (dropping this one) or take itself out of it. */
  Py_INCREF(callables);
  PyObject *args = PyTuple_New(0);
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(callables); i++) {
    PyObject *callable = PyList_GET_ITEM(callables, i);
    Py_INCREF(callable);
    PyObject *result = PyObject_Call(callable, args, nullptr);
    Py_DECREF(callable);
    if (result == nullptr) {
      PyErr_Print();
      PyErr_Clear();
    }
    Py_XDECREF(result);
  }
  Py_DECREF(args);
  Py_DECREF(callables);
}

PyObject *DV_Scene::ReprText()
{
  return PyUnicode_FromStringAndSize(m_name.Text() ? m_name.Text() : "", m_name.Length());
}

/* An occluder object's meshes, drawn into the depth buffer before it is reported visible. */
static void draw_occluder(void *client_info, OcclusionDepthBuffer &buffer)
{
  DV_GameObject *object =
      DV_ClientObjectGameObject(static_cast<DV_ClientObjectInfo *>(client_info));
  if (object == nullptr || !object->IsOccluder() || object->GetMeshCount() == 0) {
    return;
  }
  std::vector<RAS_MeshObject *> meshes;
  for (int i = 0; i < object->GetMeshCount(); i++) {
    meshes.push_back(object->GetMesh(i));
  }
  const double *matrix = object->GetDrawingMatrix();
  buffer.DrawOccluder(matrix, object->IsNegativeScaling(), meshes.data(), int(meshes.size()));
}

void DV_Scene::AttachPhysics(PHY_IPhysicsEnvironment *environment)
{
  m_physics_environment = environment;
  if (CcdPhysicsEnvironment *bullet = dynamic_cast<CcdPhysicsEnvironment *>(environment)) {
    bullet->setOccluderDrawer(draw_occluder);
  }
  if (environment != nullptr) {
    m_logicmgr->AppendEventManager(new DV_TouchEventManager(m_logicmgr, environment));
  }
}

void DV_Scene::SetFrameSettings(int type, float red, float green, float blue, unsigned int width,
                                unsigned int height)
{
  m_frame_type = type;
  m_bar_colour[0] = red;
  m_bar_colour[1] = green;
  m_bar_colour[2] = blue;
  m_design_width = width;
  m_design_height = height;
}

void DV_Scene::ChangeGravity(const MT_Vector3 &gravity)
{
  if (m_physics_environment != nullptr) {
    m_physics_environment->setGravity(float(gravity[0]), float(gravity[1]), float(gravity[2]));
  }
}

void DV_Scene::StoreViewport(int left, int bottom, int right, int top)
{
  m_viewport[0] = left;
  m_viewport[1] = bottom;
  m_viewport[2] = right;
  m_viewport[3] = top;
}

bool DV_Scene::ScheduleNode(SG_IObject *node, void *, void *scene)
{
  DV_Scene *self = static_cast<DV_Scene *>(scene);
  SG_Node *n = static_cast<SG_Node *>(node);
  if (!n->Empty()) {
    return false;
  }
  return n->GetParent() != nullptr ? self->m_sghead.AddBack(n) : self->m_sghead.AddFront(n);
}

bool DV_Scene::RescheduleNode(SG_IObject *node, void *, void *scene)
{
  return static_cast<DV_Scene *>(scene)->m_sghead.QAddBack(node);
}

void DV_Scene::UpdateSceneGraph(double time)
{
  while (SG_DList *first = m_sghead.First()) {
    first->Delink();
    static_cast<SG_Node *>(first)->UpdateWorld(time, false);
  }
  while (SG_QList *queued = m_sghead.QFirst()) {
    queued->QDelink();
    ScheduleNode(static_cast<SG_Node *>(queued), nullptr, this);
  }
}

void DV_Scene::QueueObjectRemoval(CValue *object)
{
  if (object != nullptr && !m_removal_queue->ContainsValue(object)) {
    m_removal_queue->Append(object->AddReference());
  }
}

void DV_Scene::DestroyObjectNow(CValue *value)
{
  DV_GameObject *object = static_cast<DV_GameObject *>(value);
  SG_Node *node = object->GetNode();
  if (node != nullptr) {
    node->DetachFromParent();
    node->Destruct();
  }
}

void *DV_Scene::DestructNode(SG_IObject *node, void *gameobject, void *scene)
{
  DV_Scene *self = static_cast<DV_Scene *>(scene);
  DV_GameObject *object = static_cast<DV_GameObject *>(gameobject);
  if (object != nullptr) {
    TextString name = object->ValueName();
    if (self->UnlistObject(object) != 0) {
      printf("Zombie object! name=%s\n", name.Text() ? name.Text() : "");
      /* Its meshes may go before the last reference does (a freed library's). */
      object->RemoveMeshes();
      object->SetNode(nullptr);
      object->SetGraphicController(nullptr);
    }
  }
  delete static_cast<SG_Node *>(node);
  return nullptr;
}

/* Releases the list's reference when the object was in it; false once the object is gone. */
static bool release_from(CListValue *list, DV_GameObject *object, int &remaining)
{
  if (remaining > 0 && list->RemoveEvery(object)) {
    remaining = object->ReleaseReference();
  }
  return remaining > 0;
}

int DV_Scene::UnlistObject(DV_GameObject *object)
{
  object->InvalidateProxy();
  m_logicmgr->UnmapDocumentObject(object->GetDocumentObject(), object);
  for (SCA_ISensor *sensor : object->Sensors()) {
    m_logicmgr->DisconnectSensor(sensor);
  }
  for (SCA_IController *controller : object->Controllers()) {
    m_logicmgr->DisconnectController(controller);
  }
  for (SCA_IActuator *actuator : object->Actuators()) {
    m_logicmgr->DisconnectActuator(actuator);
  }
  for (int i = 0; i < object->PropertyCount(); i++) {
    CValue *property = object->PropertyAt(i);
    if (property->FindProperty("timer") != nullptr) {
      m_timemgr->RemoveTimerProperty(property);
    }
  }
  DV_Camera *camera = object->GameObjectKind() == 1 ? static_cast<DV_Camera *>(object) : nullptr;
  int remaining = 1;
  if (object->GameObjectKind() == 2) {
    release_from(m_lightlist, object, remaining);
  }
  for (CListValue *list : {m_objectlist, m_timed_objects, m_parentlist, m_inactivelist,
                           m_removal_queue}) {
    if (!release_from(list, object, remaining)) {
      break;
    }
  }
  /* Its records would keep it alive, and shown, after it left. */
  if (remaining > 0) {
    const int left = ForgetDebugProperties(object);
    remaining = left >= 0 ? left : remaining;
  }
  if (camera != nullptr) {
    /* Compared as addresses only: the camera may be gone already. */
    if (m_active_camera == camera) {
      m_active_camera = nullptr;
    }
    m_cameras.erase(std::remove(m_cameras.begin(), m_cameras.end(), camera), m_cameras.end());
  }
  return remaining;
}

void DV_Scene::BeginLogicFrame(double time)
{
  const float tic = float(1.0 / DV_DravelEngine::GetTicRate());
  for (int i = m_timed_objects->Count() - 1; i >= 0; i--) {
    CValue *object = m_timed_objects->ElementAt(i);
    CValue *timebomb = object->FindProperty("::timebomb");
    if (timebomb == nullptr) {
      continue;
    }
    const float remaining = float(timebomb->AsNumber()) - tic;
    if (remaining > 0.0f) {
      if (CFloatValue *number = dynamic_cast<CFloatValue *>(timebomb)) {
        number->SetFloat(remaining);
      }
      else {
        CValue *replacement = new CFloatValue(remaining);
        object->StoreProperty("::timebomb", replacement);
        replacement->ReleaseReference();
      }
    }
    else {
      QueueObjectRemoval(object);
    }
  }
  m_logicmgr->StartLogicFrame(time, 1.0 / DV_DravelEngine::GetTicRate());
}

void DV_Scene::RunLogicFrame(double time, bool full_frame)
{
  m_logicmgr->StepActuators(time, full_frame);
}

void DV_Scene::EndLogicFrame()
{
  m_logicmgr->FinishLogicFrame();
  while (m_removal_queue->Count() > 0) {
    const int last = m_removal_queue->Count() - 1;
    CValue *object = m_removal_queue->ElementAt(last);
    m_removal_queue->RemoveAt(last);
    object->ReleaseReference();
    DestroyObjectNow(object);
  }
}

void DV_Scene::UpdateActivityCulling()
{
  if (!m_activity_culling || m_active_camera == nullptr) {
    return;
  }
  const MT_Point3 camera = m_active_camera->GetWorldLocation();
  for (int i = 0; i < m_objectlist->Count(); i++) {
    DV_GameObject *object = static_cast<DV_GameObject *>(m_objectlist->ElementAt(i));
    if (object->IsExemptFromSuspension()) {
      continue;
    }
    const MT_Point3 position = object->GetWorldLocation();
    bool far = false;
    for (int axis = 0; axis < 3; axis++) {
      if (std::fabs(position[axis] - camera[axis]) > m_activity_radius) {
        far = true;
      }
    }
    if (far) {
      object->SuspendActivity();
    }
    else {
      object->ResumeActivity();
    }
  }
}

void DV_Scene::TestVisibility(RAS_IRasterizer *rasterizer, DV_GameObject *object,
                              DV_Camera *camera, int layer)
{
  SG_Node *node = object->GetNode();
  if (node == nullptr || !object->IsVisible()) {
    return;
  }
  if (layer != 0 && (object->GetLayer() & layer) == 0) {
    object->SetCulled(true);
    object->UpdateBuckets(false);
    return;
  }
  bool visible = true;
  if (camera->GetFrustumCulling() && !node->ContainsPoint(camera->GetCameraLocation())) {
    const MT_Vector3 &scaling = node->GetWorldScaling();
    int k = 0;
    for (int i = 1; i < 3; i++) {
      if (std::fabs(scaling[i]) > std::fabs(scaling[k])) {
        k = i;
      }
    }
    const double radius = std::fabs(node->GetRadius() * scaling[k]);
    switch (camera->SphereInsideFrustum(node->GetWorldLocation(), radius)) {
      case DV_Camera::INSIDE:
        break;
      case DV_Camera::OUTSIDE:
        visible = false;
        break;
      default: {
        MT_Point3 corners[8];
        node->GetWorldBoxCorners(corners);
        visible = camera->BoxInsideFrustum(corners) != DV_Camera::OUTSIDE;
        break;
      }
    }
  }
  if (visible && rasterizer != nullptr) {
    for (int i = 0; i < object->GetMeshCount(); i++) {
      object->GetMesh(i)->CommitModifications(rasterizer->GetDrawingMode());
    }
  }
  object->SetCulled(!visible);
  object->UpdateBuckets(false);
}

/* The culling tree's answer for one visible entry. */
static void tree_culling_callback(void *client_info, void *layer_data)
{
  DV_GameObject *object =
      DV_ClientObjectGameObject(static_cast<DV_ClientObjectInfo *>(client_info));
  const int layer = *static_cast<int *>(layer_data);
  if (object == nullptr || !object->IsVisible() ||
      (layer != 0 && (object->GetLayer() & layer) == 0)) {
    return;
  }
  object->SetCulled(false);
  object->UpdateBuckets(false);
}

void DV_Scene::ComputeVisibleMeshes(RAS_IRasterizer *rasterizer, DV_Camera *camera, int layer)
{
  if (m_tree_culling && m_physics_environment != nullptr) {
    const MT_Vector4 *planes = camera->ClipPlanes(true);
    /* The tree takes near and far first. */
    const int order[6] = {4, 5, 0, 1, 2, 3};
    PHY_CullingPlane culling[6];
    for (int i = 0; i < 6; i++) {
      const MT_Vector4 &p = planes[order[i]];
      culling[i] = {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
    }
    if (m_physics_environment->cullByPlanes(tree_culling_callback, &layer, culling, 6,
                                            m_occlusion_resolution)) {
      return;
    }
  }
  for (int i = 0; i < m_objectlist->Count(); i++) {
    TestVisibility(rasterizer, static_cast<DV_GameObject *>(m_objectlist->ElementAt(i)), camera,
                   layer);
  }
}

void DV_Scene::RegisterCamera(DV_Camera *camera)
{
  if (std::find(m_cameras.begin(), m_cameras.end(), camera) == m_cameras.end()) {
    m_cameras.push_back(camera);
  }
}

DV_Camera *DV_Scene::SearchCamera(DV_Camera *camera)
{
  return std::find(m_cameras.begin(), m_cameras.end(), camera) != m_cameras.end() ? camera :
                                                                                   nullptr;
}

DV_Camera *DV_Scene::SearchCamera(const TextString &name)
{
  for (DV_Camera *camera : m_cameras) {
    if (camera->ValueName() == name) {
      return camera;
    }
  }
  return nullptr;
}

static void announce_added_camera(DV_Camera *camera)
{
  const TextString &name = camera->ValueName();
  printf("Added cam %s\n", name.Text() ? name.Text() : "");
}

void DV_Scene::MakeActiveCamera(DV_Camera *camera)
{
  /* Only this scene's cameras leave its list and its active camera when they go. */
  if (camera->GetScene() != this) {
    const char *name = camera->ValueName().Text(), *scene = m_name.Text();
    std::fprintf(stderr, "Camera \"%s\" is not of scene \"%s\"; not made active\n",
                 name != nullptr ? name : "", scene != nullptr ? scene : "");
    return;
  }
  if (SearchCamera(camera) == nullptr) {
    RegisterCamera(camera);
    announce_added_camera(camera);
  }
  m_active_camera = camera;
}

void DV_Scene::BringCameraToTop(DV_Camera *camera)
{
  auto it = std::find(m_cameras.begin(), m_cameras.end(), camera);
  if (it != m_cameras.end()) {
    m_cameras.erase(it);
    m_cameras.push_back(camera);
    return;
  }
  RegisterCamera(camera);
  announce_added_camera(camera);
}
