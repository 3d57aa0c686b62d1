/* Run-time changes of a scene's population: replicas of objects with their children, mesh
 * exchange, and merging another scene's contents. */
#include "DV_Scene.h"

#include "CcdPhysicsEnvironment.h"
#include "DV_BulletPhysicsController.h"
#include "DV_ClientObjectInfo.h"
#include "DV_ConvertPhysicsObject.h"
#include "DV_GameObject.h"
#include "DV_LightObject.h"
#include "DV_MotionState.h"
#include "DV_ISceneConverter.h"
#include "DV_ParentRelations.h"
#include "DV_SoftBodyDeformer.h"
#include "DV_TouchSensor.h"
#include "FloatValue.h"
#include "ListValue.h"
#include "QGE_deformer_hooks.h"
#include "PHY_IGraphicController.h"
#include "PHY_IPhysicsController.h"
#include "RAS_BucketManager.h"
#include "RAS_MeshObject.h"
#include "SCA_IActuator.h"
#include "SCA_EventManager.h"
#include "SCA_IController.h"
#include "SCA_ISensor.h"
#include "SCA_LogicManager.h"
#include "SCA_TimeEventManager.h"
#include "SG_Controller.h"
#include "SG_Node.h"

#include "group_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "object_types.h"

#include <cstdio>

/* Object.gameflag of a soft body. */
static constexpr int kGameSoftBody = 0x20000;

void *DV_Scene::ReplicateNodeCallback(SG_IObject *node, void *gameobject, void *scene)
{
  DV_Scene *self = static_cast<DV_Scene *>(scene);
  DV_GameObject *replica = self->ReplicateNode(static_cast<SG_Node *>(node),
                                               static_cast<DV_GameObject *>(gameobject));
  if (replica != nullptr) {
    /* The object list holds it now. */
    replica->ReleaseReference();
  }
  return replica;
}

DV_GameObject *DV_Scene::ReplicateNode(SG_Node *node, DV_GameObject *source)
{
  if (source == nullptr ||
      (!m_group_objects.empty() && m_group_objects.count(source) == 0)) {
    return nullptr;
  }
  DV_GameObject *replica = static_cast<DV_GameObject *>(source->MakeReplica());
  m_replica_map[source] = replica;
  for (int i = 0; i < replica->PropertyCount(); i++) {
    CValue *property = replica->PropertyAt(i);
    if (property->FindProperty("timer") != nullptr) {
      m_timemgr->AddTimerProperty(property);
    }
  }
  if (node == nullptr) {
    SG_Node *source_node = source->GetNode();
    node = new SG_Node(replica, this, m_callbacks);
    m_replication_root = node;
    if (source_node != nullptr) {
      node->SetLocalScaling(source_node->GetLocalScaling());
      node->SetLocalLocation(source_node->GetLocalLocation());
      node->SetLocalRotation(source_node->GetLocalRotation());
    }
    node->AttachRelation(new DV_NormalParentRelation);
  }
  replica->SetNode(node);
  node->SetClientObject(replica);
  m_objectlist->Append(replica->AddReference());
  if (replica->GameObjectKind() == 2) {
    m_lightlist->Append(replica->AddReference());
  }
  replica->AddMeshUser();
  m_replicated.emplace_back(source, replica);

  node->RemoveAllControllers();
  if (source->GetNode() != nullptr) {
    for (SG_Controller *controller : source->GetNode()->GetControllers()) {
      SG_Controller *copy = controller->MakeReplica(node);
      if (copy != nullptr) {
        copy->SetNode(node);
        node->AddController(copy);
      }
    }
  }
  if (source->GetGraphicController() != nullptr) {
    PHY_IGraphicController *graphic =
        source->GetGraphicController()->GetReplica(new DV_MotionState(node));
    if (graphic != nullptr) {
      graphic->SetClientInfo(replica->GetClientInfo());
    }
    replica->SetGraphicController(graphic);
  }
  return replica;
}

SCA_IObject *DV_Scene::AddReplicaObject(CValue *source, CValue *reference, int lifespan)
{
  return SpawnReplica(source, reference, lifespan);
}

DV_GameObject *DV_Scene::SpawnReplica(CValue *source_value, CValue *reference_value, int lifespan)
{
  DV_GameObject *source = static_cast<DV_GameObject *>(source_value);
  DV_GameObject *reference = static_cast<DV_GameObject *>(reference_value);
  /* A copy's bricks and body stay with the managers and world of its source's scene, which may
   * end before this one. */
  if (source != nullptr && source->GetScene() != this) {
    const char *name = source->ValueName().Text(), *scene = m_name.Text();
    std::fprintf(stderr, "addObject: \"%s\" is not an object of scene \"%s\"; not added\n",
                 name != nullptr ? name : "", scene != nullptr ? scene : "");
    return nullptr;
  }
  m_replicated.clear();
  m_replica_map.clear();
  m_group_objects.clear();
  m_replication_counter++;

  DV_GameObject *replica = ReplicateNode(nullptr, source);
  if (replica == nullptr) {
    return nullptr;
  }
  if (lifespan > 0) {
    m_timed_objects->Append(replica->AddReference());
    CValue *fuse = new CFloatValue(float(lifespan) * 0.02f);
    replica->StoreProperty("::timebomb", fuse);
    fuse->ReleaseReference();
  }
  m_parentlist->Append(replica->AddReference());

  SG_Node *replica_node = replica->GetNode();
  SG_Node *source_node = source->GetNode();
  replica_node->ClearChildren();
  if (source_node != nullptr) {
    for (SG_Node *child : source_node->GetChildren()) {
      SG_Node *child_replica = child->MakeReplica();
      if (child_replica != nullptr) {
        replica_node->AddChildNode(child_replica);
      }
    }
  }
  if (reference != nullptr) {
    replica->SetLocalLocation(reference->GetWorldLocation());
    replica->SetLocalRotationMatrix(reference->GetWorldRotationMatrix());
    SG_Node *reference_root = reference->GetNode() != nullptr ? reference->GetNode()->GetRootNode() :
                                                                nullptr;
    if (reference_root != nullptr) {
      replica->ScaleBy(reference_root->GetLocalScaling());
    }
  }
  replica_node->UpdateWorld(0.0, false);
  if (source_node != nullptr) {
    replica_node->SetLocalBox(source_node->GetLocalBox().Lower(), source_node->GetLocalBox().Upper());
    replica_node->SetRadius(source_node->GetRadius());
  }
  replica->ActivateGraphicController(true);

  ReplicateLogicOfReplicas(reference != nullptr ? reference->GetLayer() : source->GetLayer());
  ExpandReplicatedGroupInstances(nullptr, 0);
  return replica;
}

void DV_Scene::ReplicateLogicOfReplicas(int layer)
{
  /* Bricks may point at any object of the hierarchy: all exist before any is relinked. */
  for (auto &made : m_replicated) {
    made.second->ReplicateLogic();
  }
  for (auto &made : m_replicated) {
    made.second->RelinkLogic(m_replica_map);
    made.second->SetLayer(layer);
    if (made.second->GameObjectKind() == 2) {
      static_cast<DV_LightObject *>(made.second)->GetLightRecord()->m_layer = layer;
    }
    RelinkReplicaLogic(made.first, made.second);
  }
}

static Group *instanced_group(DV_GameObject *object)
{
  Object *ob = object->GetDocumentObject();
  return (ob != nullptr && (ob->transflag & OB_DUPLIGROUP) != 0) ? ob->dup_group : nullptr;
}

void DV_Scene::ExpandReplicatedGroupInstances(DV_GameObject *except, int level)
{
  std::vector<DV_GameObject *> instances;
  for (auto &made : m_replicated) {
    if (made.second != except && instanced_group(made.second) != nullptr) {
      instances.push_back(made.second);
    }
  }
  for (DV_GameObject *instance : instances) {
    ExpandGroupInstance(instance, level);
  }
}

void DV_Scene::ExpandGroupInstance(DV_GameObject *group_object, int level)
{
  Group *group = instanced_group(group_object);
  if (group_object->GetNode() == nullptr || group == nullptr || level > 8) {
    return;
  }
  m_replicated.clear();
  m_replica_map.clear();
  m_replication_counter++;
  m_group_objects.clear();
  Object *group_document = group_object->GetDocumentObject();
  for (GroupObject *member = static_cast<GroupObject *>(group->gobject.first); member != nullptr;
       member = member->next)
  {
    if (member->ob == nullptr || member->ob == group_document) {
      continue;
    }
    DV_GameObject *object =
        static_cast<DV_GameObject *>(m_logicmgr->ObjectForDocumentObject(member->ob));
    if (object == nullptr) {
      continue;
    }
    object->SetDocumentGroupObject(group_document);
    if ((member->ob->lay & group->layer) != 0) {
      m_group_objects.insert(object);
    }
  }
  const MT_Vector3 scale = group_object->GetWorldScaling();
  const MT_Mat3 rotation = group_object->GetWorldRotationMatrix();
  const MT_Point3 place = group_object->GetWorldLocation();
  const MT_Vector3 offset(group->dupli_ofs[0], group->dupli_ofs[1], group->dupli_ofs[2]);
  /* The set changes while its objects are replicated. */
  const std::vector<DV_GameObject *> members(m_group_objects.begin(), m_group_objects.end());
  for (DV_GameObject *object : members) {
    if (DV_GameObject *parent = object->GetParent()) {
      /* Replicated with its parent. */
      parent->ReleaseReference();
      continue;
    }
    DV_GameObject *replica = ReplicateNode(nullptr, object);
    if (replica == nullptr) {
      continue;
    }
    m_parentlist->Append(replica->AddReference());
    SG_Node *replica_node = replica->GetNode();
    SG_Node *source_node = object->GetNode();
    replica_node->ClearChildren();
    if (source_node != nullptr) {
      for (SG_Node *child : source_node->GetChildren()) {
        if (SG_Node *child_replica = child->MakeReplica()) {
          replica_node->AddChildNode(child_replica);
        }
      }
    }
    replica->ScaleBy(scale);
    const MT_Vector3 turned = rotation * (object->GetWorldLocation() - offset);
    replica->SetLocalLocation(
        MT_Point3(place[0] + scale[0] * turned[0], place[1] + scale[1] * turned[1],
                  place[2] + scale[2] * turned[2]));
    replica->SetLocalRotationMatrix(rotation * object->GetWorldRotationMatrix());
    replica_node->UpdateWorld(0.0, false);
    if (source_node != nullptr) {
      replica_node->SetLocalBox(source_node->GetLocalBox().Lower(),
                                source_node->GetLocalBox().Upper());
      replica_node->SetRadius(source_node->GetRadius());
    }
    replica->ActivateGraphicController(true);
    replica->ReleaseReference();
  }
  ReplicateLogicOfReplicas(group_object->GetLayer());
  ExpandReplicatedGroupInstances(group_object, level + 1);
  m_group_objects.clear();
}

/* The brick at the same place in the replica's list, when its owner was replicated; the old
 * brick itself while its owner is still listed; else null. */
template <typename Brick>
static Brick *relinked_brick(Brick *old, const std::map<SCA_IObject *, SCA_IObject *> &replicas,
                             CListValue *objects,
                             std::vector<Brick *> &(SCA_IObject::*list)(), bool *from_replica)
{
  SCA_IObject *owner = old->Owner();
  *from_replica = false;
  auto it = replicas.find(owner);
  if (it != replicas.end()) {
    std::vector<Brick *> &source_bricks = (owner->*list)();
    std::vector<Brick *> &replica_bricks = (it->second->*list)();
    for (size_t i = 0; i < source_bricks.size() && i < replica_bricks.size(); i++) {
      if (source_bricks[i] == old) {
        *from_replica = true;
        return replica_bricks[i];
      }
    }
    return nullptr;
  }
  return objects->ContainsValue(owner) ? old : nullptr;
}

void DV_Scene::RelinkReplicaLogic(DV_GameObject *source, DV_GameObject *replica)
{
  SCA_ControllerList &source_controllers = source->Controllers();
  SCA_ControllerList &controllers = replica->Controllers();
  for (size_t c = 0; c < controllers.size(); c++) {
    SCA_IController *controller = controllers[c];
    controller->SetObjectExecutionPriority(m_replication_counter);
    /* The replica's links were cleared when it was made: the source's stand for them. */
    SCA_IController *original = c < source_controllers.size() ? source_controllers[c] : controller;
    const std::vector<SCA_ISensor *> sensors = original->LinkedSensors();
    const std::vector<SCA_IActuator *> actuators = original->LinkedActuators();
    if (original == controller) {
      controller->DetachAllSensors();
      controller->DetachAllActuators();
    }
    bool from_replica;
    for (SCA_ISensor *old : sensors) {
      if (SCA_ISensor *sensor = relinked_brick<SCA_ISensor>(old, m_replica_map, m_objectlist,
                                                             &SCA_IObject::Sensors, &from_replica))
      {
        m_logicmgr->ConnectSensor(controller, sensor);
      }
    }
    for (SCA_IActuator *old : actuators) {
      if (SCA_IActuator *actuator = relinked_brick<SCA_IActuator>(
              old, m_replica_map, m_objectlist, &SCA_IObject::Actuators, &from_replica))
      {
        m_logicmgr->ConnectActuator(controller, actuator);
        if (from_replica) {
          actuator->SetObjectExecutionPriority(m_replication_counter);
        }
      }
    }
  }
  replica->ChangeState(source->State());
}

void DV_Scene::ReplaceMesh(CValue *value, void *mesh_pointer, bool use_display_mesh,
                           bool use_physics_mesh)
{
  DV_GameObject *object = static_cast<DV_GameObject *>(value);
  RAS_MeshObject *mesh = static_cast<RAS_MeshObject *>(mesh_pointer);
  if (object == nullptr) {
    printf("DV_Scene::ReplaceMesh Warning: invalid object, doing nothing\n");
    return;
  }
  if (use_display_mesh && mesh != nullptr) {
    object->RemoveMeshes();
    object->AddMesh(mesh);
    if (object->IsDeformable()) {
      /* A deformer of the old mesh would write into the new one's vertices. */
      delete object->GetDeformer();
      object->SetDeformer(nullptr);
      if (mesh->GetMesh() != nullptr) {
        object->SetDeformer(MakeReplacementDeformer(object, mesh));
      }
    }
    object->AddMeshUser();
  }
  if (use_physics_mesh) {
    DV_ReinstancePhysicsMesh(object, nullptr, use_display_mesh ? nullptr : mesh);
  }
}

RAS_Deformer *DV_Scene::MakeReplacementDeformer(DV_GameObject *object, RAS_MeshObject *mesh)
{
  Object *ob = object->GetDocumentObject();
  if (ob == nullptr) {
    return nullptr;
  }
  const Mesh *me = mesh->GetMesh();
  Object *owner = static_cast<Object *>(m_logicmgr->MeshOwnerByName(mesh->GetName()));
  DV_GameObject *parent = object->GetParent();
  /* Only an armature parent is kept by a deformer: any other would be read as one. */
  DV_GameObject *armature_parent =
      parent != nullptr && parent->GameObjectKind() == 0 ? parent : nullptr;
  const bool modifier = QGE_deformer_hooks.has_compatible_modifier(ob);
  const bool shape_keys = me->key != nullptr && me->key->type == KEY_RELATIVE;
  const bool weights = me->dvert != nullptr;
  const bool armature = armature_parent != nullptr && owner != nullptr && ob->parent != nullptr &&
                        ob->parent->type == OB_ARMATURE && (ob->partype & PARTYPE) == PARSKEL &&
                        weights;
  const bool soft_body = parent == nullptr && (ob->gameflag & kGameSoftBody) != 0;

  RAS_Deformer *deformer = nullptr;
  DV_GameObject *kept = nullptr;
  if (owner == nullptr) {
    if (modifier || shape_keys || weights || armature) {
      printf("warning: ReplaceMesh() new mesh is not used in an object from the current scene, "
             "you will get incorrect behavior\n");
    }
  }
  else if (modifier) {
    kept = shape_keys || armature ? armature_parent : nullptr;
    deformer = QGE_deformer_hooks.modifier_deformer(object, m_document_scene, owner, ob, mesh,
                                                    kept);
  }
  else if (shape_keys) {
    kept = armature ? armature_parent : nullptr;
    deformer = QGE_deformer_hooks.shape_deformer(object, owner, ob, mesh, kept);
  }
  else if (armature) {
    kept = armature_parent;
    deformer = QGE_deformer_hooks.skin_deformer(object, owner, ob, mesh, kept);
  }
  else if (weights) {
    deformer = QGE_deformer_hooks.mesh_deformer(object, owner, mesh);
  }
  else if (soft_body) {
    deformer = new DV_SoftBodyDeformer(mesh, object);
  }
  if (owner == nullptr && soft_body) {
    deformer = new DV_SoftBodyDeformer(mesh, object);
  }
  if (parent != nullptr && (deformer == nullptr || kept == nullptr)) {
    parent->ReleaseReference();
  }
  return deformer;
}

void DV_Scene::MoveBrickHere(SCA_ILogicBrick *brick)
{
  brick->MoveToScene(this);
  brick->MoveToNetworkScene(m_networkscene);
  SCA_ISensor *sensor = dynamic_cast<SCA_ISensor *>(brick);
  if (sensor == nullptr) {
    return;
  }
  /* The body leaves the other world first: a sensor body that this scene's touch manager put
   * into this world would otherwise be taken out of the other world with this world's handle. */
  if (sensor->BelongsToTouchFamily()) {
    if (PHY_IPhysicsController *body = static_cast<DV_TouchSensor *>(sensor)->GetPhysicsController()) {
      body->SetEnvironment(m_physics_environment);
    }
  }
  sensor->MoveToEventManager(m_logicmgr);
}

void DV_Scene::MoveObjectFrom(DV_GameObject *object, DV_Scene *other)
{
  for (SCA_IActuator *actuator : object->Actuators()) {
    MoveBrickHere(actuator);
  }
  for (SCA_ISensor *sensor : object->Sensors()) {
    MoveBrickHere(sensor);
  }
  for (SCA_IController *controller : object->Controllers()) {
    MoveBrickHere(controller);
    /* Linked bricks of objects that are in neither list of the other scene come along. */
    const std::vector<SCA_IActuator *> actuators = controller->LinkedActuators();
    for (SCA_IActuator *actuator : actuators) {
      MoveBrickHere(actuator);
    }
    const std::vector<SCA_ISensor *> sensors = controller->LinkedSensors();
    for (SCA_ISensor *sensor : sensors) {
      MoveBrickHere(sensor);
    }
  }
  if (object->GetGraphicController() != nullptr) {
    object->GetGraphicController()->SetEnvironment(m_physics_environment);
  }
  SG_Node *node = object->GetNode();
  if (node != nullptr) {
    if (node->GetClientInfo() == other) {
      node->SetClientInfo(this);
    }
    for (SG_Controller *controller : node->GetControllers()) {
      if (DV_BulletPhysicsController *body = dynamic_cast<DV_BulletPhysicsController *>(controller)) {
        body->SetEnvironment(m_physics_environment);
      }
    }
  }
  if (object->GameObjectKind() == 2) {
    static_cast<DV_LightObject *>(object)->GetLightRecord()->m_scene = this;
  }
  m_logicmgr->MapObjectName(object->ValueName(), object);
  m_logicmgr->MapDocumentObject(object->GetDocumentObject(), object);
  for (int i = 0; i < object->GetMeshCount(); i++) {
    m_logicmgr->MapMeshOwner(object->GetMesh(i)->GetName(), object->GetDocumentObject());
  }
}

/* The elements of from join to behind its own; from is left empty. */
static void take_ring(SG_DList &from, SG_DList &to)
{
  while (SG_DList *first = from.First()) {
    first->Delink();
    to.AddBack(first);
  }
}

bool DV_Scene::MergeScene(DV_Scene *other)
{
  CcdPhysicsEnvironment *mine = dynamic_cast<CcdPhysicsEnvironment *>(m_physics_environment);
  CcdPhysicsEnvironment *theirs = dynamic_cast<CcdPhysicsEnvironment *>(other->m_physics_environment);
  if ((mine == nullptr) != (theirs == nullptr)) {
    printf("DV_Scene::MergeScene: physics scenes type differ, aborting\n");
    printf("\tsource %d, terget %d\n", mine != nullptr ? 1 : 0, theirs != nullptr ? 1 : 0);
    return false;
  }
  if (m_converter != other->m_converter) {
    printf("DV_Scene::MergeScene: converters differ, aborting\n");
    return false;
  }
  /* The moved objects' slots live in the other's buckets, which would go with it. */
  m_bucketmanager->TakeBucketsFrom(*other->m_bucketmanager);
  if (m_converter != nullptr) {
    m_converter->MergeSceneData(other, this);
  }
  for (int i = 0; i < other->m_objectlist->Count(); i++) {
    DV_GameObject *object = static_cast<DV_GameObject *>(other->m_objectlist->ElementAt(i));
    MoveObjectFrom(object, other);
    object->UpdateBuckets(false);
  }
  for (int i = 0; i < other->m_inactivelist->Count(); i++) {
    MoveObjectFrom(static_cast<DV_GameObject *>(other->m_inactivelist->ElementAt(i)), other);
  }
  const std::pair<CListValue *, CListValue *> lists[] = {
      {m_timed_objects, other->m_timed_objects}, {m_objectlist, other->m_objectlist},
      {m_inactivelist, other->m_inactivelist},   {m_parentlist, other->m_parentlist},
      {m_lightlist, other->m_lightlist},         {m_removal_queue, other->m_removal_queue}};
  for (const auto &list : lists) {
    list.first->AppendAll(list.second);
    list.second->ReleaseAndClear();
  }
  TakeDebugPropertiesFrom(*other);
  /* The merged cameras are listed here only now; the other scene must not keep them. */
  for (DV_Camera *camera : other->m_cameras) {
    RegisterCamera(camera);
  }
  other->m_cameras.clear();
  other->m_active_camera = nullptr;
  if (mine != nullptr) {
    mine->mergeEnvironment(theirs);
  }
  /* Nodes left waiting in the other's update list would stay in a ring without a head once it
   * goes, and could never be scheduled here. */
  while (SG_DList *pending = other->m_sghead.First()) {
    pending->Delink();
    ScheduleNode(static_cast<SG_Node *>(pending), nullptr, this);
  }
  while (SG_QList *queued = other->m_sghead.QFirst()) {
    queued->QDelink();
    m_sghead.QAddBack(queued);
  }
  /* Actuators still running and controllers still due at the other's logic go on here. */
  take_ring(other->m_logicmgr->ActiveActuatorList(), m_logicmgr->ActiveActuatorList());
  take_ring(other->m_logicmgr->TriggeredControllerList(), m_logicmgr->TriggeredControllerList());
  /* The moved objects' timers would stop counting once the other scene and its managers go. */
  m_timemgr->TakeTimersFrom(*other->m_timemgr);
  /* Sensors still listed at the other's managers trigger through this scene's logic. */
  for (SCA_EventManager *manager : m_logicmgr->EventManagers()) {
    if (SCA_EventManager *theirs = other->m_logicmgr->EventManagerOfKind(manager->KindCode())) {
      theirs->ReplaceLogicManager(m_logicmgr);
    }
  }
  return true;
}
