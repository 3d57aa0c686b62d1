/*
 * Builds a running game scene from a document scene. QV_BuildGameScene applies the scene settings,
 * converts the objects of the scene and its sets, then the members of instanced groups, and links
 * parents once all objects exist. Armature bindings, culling entries, physics bodies and logic
 * bricks follow in that order, since later stages look up what earlier ones registered with the
 * converter and the logic manager. The list named converted holds a reference to the objects until
 * the logic is done. Group instances are expanded last, when their members are complete.
 */
#include "QV_GameSceneBuild.h"

#include "DV_Camera.h"
#include "DV_EulerRotation.h"
#include "DV_GameObject.h"
#include "DV_LightObject.h"
#include "DV_MotionState.h"
#include "DV_ParentRelations.h"
#include "DV_QuorvixSceneConverter.h"
#include "DV_Scene.h"
#include "ListValue.h"
#include "PHY_BulletEnvironment.h"
#include "PHY_IGraphicController.h"
#include "PHY_IPhysicsEnvironment.h"
#include "QV_ArmatureObject.h"
#include "QV_CurveControllerConversion.h"
#include "QV_DeformableGameObject.h"
#include "QV_DeformerConversion.h"
#include "QV_GameMeshBuild.h"
#include "QV_LogicBrickConversion.h"
#include "QuorvixWorldInfo.h"
#include "RAS_ICanvas.h"
#include "RAS_MeshObject.h"
#include "SCA_LogicManager.h"

#include "QKE_armature.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "armature_types.h"
#include "bone_types.h"
#include "camera_types.h"
#include "group_types.h"
#include "lamp_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int kFramingLetterbox = 0;
constexpr int kFramingExtend = 1;
// These values are the scene's own and do not line up with the document's framing types: letterbox
// is 0 in the document, but bars are 2 here.
enum { FRAME_SCALE = 0, FRAME_EXTEND = 1, FRAME_BARS = 2 };
constexpr int kGameActivityCulling = 0x8;
constexpr int kGameUseOcclusionCulling = 0x20;
constexpr int kPhysicsBullet = 5;
constexpr int kGameOccluder = 0x40000;
constexpr int kRestrictRender = 0x4;
constexpr int kLampSun = 1;
constexpr int kLampSpot = 2;
constexpr int kLampNegative = 0x10;
constexpr int kLampQuadratic = 0x8;
constexpr int kLampNoSpecular = 0x1000;
constexpr int kLampNoDiffuse = 0x800;

// Shared by all scenes in the process: it reflects the scene last passed to QV_MarkSceneLighting.
int default_face_mode = 1;

struct Converted {
  Object *ob;
  DV_GameObject *object;
  bool active;
};

// A lamp object without lamp data still gives a light, with the record's default values and the
// object's layer. The caller owns the returned reference.
DV_GameObject *make_lamp(Object *ob, DV_Scene *scene, RAS_IRenderTools *render_tools)
{
  const Lamp *la = static_cast<const Lamp *>(ob->data);
  DV_LightRecord record;
  if (la != nullptr) {
    // A negative lamp is expressed through its colour, not its energy: a red of 0.5 becomes -0.5
    // while m_energy stays as it was.
    const float sign = (la->mode & kLampNegative) ? -1.0f : 1.0f;
    record.m_energy = la->energy;
    record.m_red = la->r * sign;
    record.m_green = la->g * sign;
    record.m_blue = la->b * sign;
    record.m_distance = la->dist;
    record.m_att1 = la->att1;
    // The second attenuation factor counts just for lamps with the quadratic flag; otherwise it is
    // zeroed, whatever the document holds.
    record.m_att2 = (la->mode & kLampQuadratic) ? la->att2 : 0.0f;
    record.m_spotsize = la->spotsize;
    record.m_spotblend = la->spotblend;
    record.m_nospecular = la->mode & kLampNoSpecular;
    record.m_nodiffuse = la->mode & kLampNoDiffuse;
    record.m_type = la->type == kLampSun    ? DV_LightRecord::SUN :
                    la->type == kLampSpot   ? DV_LightRecord::SPOT :
                                              DV_LightRecord::NORMAL;
  }
  record.m_layer = ob->lay;
  DV_LightObject *light = new DV_LightObject(scene, scene->GetNodeCallbacks(), render_tools,
                                             record, false);
  // The light list gets a reference of its own, so the one from construction is left for the
  // caller.
  scene->GetLightList()->Append(light->AddReference());
  return light;
}

// Without camera data the defaults of DV_CameraData stay. The camera is registered with the scene
// whatever its layer, and the caller still owns the construction reference.
DV_GameObject *make_camera(Object *ob, DV_Scene *scene)
{
  const Camera *ca = static_cast<const Camera *>(ob->data);
  DV_CameraData data;
  if (ca != nullptr) {
    data.m_lens = ca->lens;
    data.m_scale = ca->ortho_scale;
    data.m_clipstart = ca->clipsta;
    data.m_clipend = ca->clipend;
    data.m_perspective = ca->type == 0;
    data.m_focallength = ca->YF_dofdist;
  }
  DV_Camera *camera = new DV_Camera(scene, scene->GetNodeCallbacks(), data, true, false);
  scene->RegisterCamera(camera);
  return camera;
}

// An object without mesh data comes back with no meshes and no deformer, so later steps that ask
// for its mesh count skip it.
DV_GameObject *make_mesh_object(DV_QuorvixSceneConverter *converter, Object *ob,
                                DV_Scene *scene)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  QV_DeformableGameObject *object =
      new QV_DeformableGameObject(ob, scene, scene->GetNodeCallbacks());
  if (me == nullptr) {
    return object;
  }
  RAS_MeshObject *mesh = QV_BuildGameMesh(me, ob, scene, converter);
  scene->GetLogicManager()->MapMeshName(mesh->GetName(), mesh);
  object->AddMesh(mesh);
  QV_MakeMeshDeformer(object, ob, mesh, scene->GetDocumentScene());
  object->SetOccluder((ob->gameflag & kGameOccluder) != 0, false);
  /* The node's box and radius from the vertices. */
  if (me->totvert > 0 && me->mvert != nullptr) {
    // Both corners start at the first vertex, not at zero; otherwise a mesh lying wholly away from
    // the origin would get a box stretched to include it.
    MT_Point3 low(me->mvert[0].co[0], me->mvert[0].co[1], me->mvert[0].co[2]), high = low;
    double radius2 = 0.0;
    for (int i = 0; i < me->totvert; i++) {
      const float *co = me->mvert[i].co;
      for (int k = 0; k < 3; k++) {
        low[k] = co[k] < low[k] ? co[k] : low[k];
        high[k] = co[k] > high[k] ? co[k] : high[k];
      }
      const double d2 = double(co[0]) * co[0] + double(co[1]) * co[1] + double(co[2]) * co[2];
      // The radius is measured from the object's origin, not from the centre of the box: vertices
      // at x = 1 and x = 3 give a box from 1 to 3 and a radius of 3. Squares are compared so that
      // one root at the end is enough.
      radius2 = d2 > radius2 ? d2 : radius2;
    }
    object->GetNode()->SetLocalBox(low, high);
    object->GetNode()->SetRadius(std::sqrt(radius2));
  }
  return object;
}

/* The parent-inverse node between a child and its parent: the translation, the column lengths
 * and the normalised basis of parentinv. */
SG_Node *make_parent_inverse_node(DV_GameObject *object, Object *ob, DV_Scene *scene)
{
  SG_Node *node = new SG_Node(nullptr, scene, scene->GetNodeCallbacks());
  // This is the default relation; attach_parent_relation attaches another one for vertex, bone and
  // slow parents.
  node->AttachRelation(new DV_NormalParentRelation);
  const float(*m)[4] = ob->parentinv;
  node->SetLocalLocation(MT_Point3(m[3][0], m[3][1], m[3][2]));
  MT_Vector3 scale;
  MT_Mat3 basis;
  for (int c = 0; c < 3; c++) {
    // The first index of parentinv is the column, so the values go into basis with the indices
    // swapped. A column (0, 2, 0) gives a scale of 2 and the unit column (0, 1, 0).
    const MT_Vector3 column(m[c][0], m[c][1], m[c][2]);
    scale[c] = column.length();
    // A column of almost no length is kept undivided, which avoids a division by zero for a
    // flattened parent inverse.
    const MT_Vector3 unit = scale[c] < 1e-10 ? column : column / scale[c];
    for (int r = 0; r < 3; r++) {
      basis[r][c] = unit[r];
    }
  }
  node->SetLocalScaling(scale);
  node->SetLocalRotation(basis);
  // The link is set from both ends. The node itself has no parent yet: QV_BuildGameScene hangs it
  // under the parent's node, or deletes it when the child leaves the game.
  node->AddChildNode(object->GetNode());
  object->GetNode()->SetParent(node);
  return node;
}

// The untyped pointer must be a DV_GameObject pointer, because it is cast back to exactly that
// before the dynamic cast. On failure the result is false and pose is left untouched.
bool bone_pose_matrix(void *armature, const Bone *bone, MT_Mat4 &pose)
{
  auto *object = dynamic_cast<QV_ArmatureObject *>(static_cast<DV_GameObject *>(armature));
  double columns[16];
  if (object == nullptr || !object->BonePoseMatrix(bone, columns)) {
    return false;
  }
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      // The sixteen numbers are stored column by column: columns[12] is row 0 of column 3, the x
      // translation.
      pose[r][c] = columns[c * 4 + r];
    }
  }
  return true;
}

// Anything that is not an armature object gives a length of zero.
float bone_length(void *armature, const Bone *bone)
{
  auto *object = dynamic_cast<QV_ArmatureObject *>(static_cast<DV_GameObject *>(armature));
  return object != nullptr ? object->BoneLength(bone) : 0.0f;
}

// The bone relation gets the address of this table, which therefore has static lifetime.
const DV_BonePoseReader armature_bones = {bone_pose_matrix, bone_length};

/* The relation of a child's parent-inverse node by the document's parent type. */
void attach_parent_relation(SG_Node *inverse, Object *ob)
{
  switch (ob->partype) {
    case PARVERT1:
      inverse->AttachRelation(new DV_VertexParentRelation);
      break;
    case PARBONE: {
      Object *armature = ob->parent;
      bArmature *arm = armature->type == OB_ARMATURE ? static_cast<bArmature *>(armature->data) :
                                                       nullptr;
      // A parent that is not an armature, or a bone name that is not found, leaves the child with
      // the normal relation to the whole object. ob->parent must be set; the caller passes only
      // objects that have a parent.
      if (Bone *bone = arm != nullptr ? QKE_armature_bone_lookup(arm, ob->parsubstr) : nullptr) {
        inverse->AttachRelation(new DV_BoneParentRelation(bone, &armature_bones));
      }
      break;
    }
    case PARSLOW:
      inverse->AttachRelation(new DV_SlowParentRelation(ob->sf));
      break;
    default:
      break;
  }
}

// Takes an object and all its descendants out of the converter and out of the converted list, then
// removes the object from the scene. Works on a child whose node has already been detached from
// its parent-inverse node.
void remove_with_children(DV_Scene *scene, DV_GameObject *object,
                          DV_QuorvixSceneConverter *converter, CListValue *converted)
{
  CListValue *children = object->GetChildrenRecursive();
  for (int i = 0; i < children->Count(); i++) {
    DV_GameObject *child = static_cast<DV_GameObject *>(children->ElementAt(i));
    // Unregistering makes FindGameObject return null for the child, which is how the parenting
    // loop notices that a later entry has already left.
    converter->UnregisterGameObject(child);
    // The list's reference is dropped by hand after the removal, and just when the object was in
    // the list, so it is not released twice.
    if (converted->RemoveEvery(child)) {
      child->ReleaseReference();
    }
  }
  children->ReleaseReference();
  converter->UnregisterGameObject(object);
  if (converted->RemoveEvery(object)) {
    object->ReleaseReference();
  }
  scene->RemoveObject(object);
}

/* Actuators first, then controllers, then sensors, so that every link finds its target; then
 * each object enters its first state. */
void convert_logic(Main *main, CListValue *converted, DV_Scene *scene, DV_DravelEngine *engine,
                   RAS_ICanvas *canvas, DV_QuorvixSceneConverter *converter, int scene_layers,
                   const std::set<DV_GameObject *> &group_members)
{
  SCA_LogicManager *logic = scene->GetLogicManager();
  // Without a document the actuators get an empty path.
  const char *path = main != nullptr ? main->name : "";
  for (int pass = 0; pass < 3; pass++) {
    for (int i = 0; i < converted->Count(); i++) {
      DV_GameObject *object = static_cast<DV_GameObject *>(converted->ElementAt(i));
      Object *ob = object->GetDocumentObject();
      /* A group member is never in an active layer. */
      const int active_layers = group_members.count(object) ? 0 : scene_layers;
      const bool active = (ob->lay & active_layers) != 0;
      if (pass == 0) {
        QV_ConvertActuatorBricks(path, ob, object, logic, scene, engine, active_layers, active,
                                 canvas, converter);
      }
      else if (pass == 1) {
        QV_ConvertControllerBricks(ob, object, logic, active_layers, active, converter);
      }
      else {
        QV_ConvertSensorBricks(ob, object, logic, scene, engine, active_layers, active, canvas,
                               converter);
      }
    }
  }
  for (int i = 0; i < converted->Count(); i++) {
    DV_GameObject *object = static_cast<DV_GameObject *>(converted->ElementAt(i));
    const int state = object->GetDocumentObject()->init_state;
    // A document state of 0 would leave no state bit set, so it becomes 1, the first state. This
    // runs after all three passes, when the bricks of all objects exist.
    object->ChangeState(state != 0 ? unsigned(state) : 1u);
  }
}

}  // namespace

int QV_DefaultFaceMode()
{
  return default_face_mode;
}

// Sets the face mode to 17, which is 1 plus the bit 16, as soon as one lamp is found in the scene
// or its sets, and to 1 otherwise. Layers are not looked at, so a lamp in a hidden layer counts
// too.
void QV_MarkSceneLighting(Scene *scene)
{
  // Reset first, since the value may be left from a scene marked earlier.
  default_face_mode = 1;
  Scene *walk = scene;
  for (Base *base = QKE_scene_next_base_with_sets(&walk, nullptr); base;
       base = QKE_scene_next_base_with_sets(&walk, base)) {
    if (base->object != nullptr && base->object->type == OB_LAMP) {
      default_face_mode = 17;
      return;
    }
  }
}

// Makes the game object for one document object, with its curves, but without placing it or
// putting it in an object list. The caller owns the returned reference. Types without a case here
// give null.
DV_GameObject *QV_MakeGameObject(DV_QuorvixSceneConverter *converter, Object *ob,
                                 DV_Scene *scene, RAS_IRenderTools *render_tools)
{
  DV_GameObject *object = nullptr;
  switch (ob->type) {
    case OB_EMPTY:
      object = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
      break;
    case OB_ARMATURE:
      object = new QV_ArmatureObject(scene, scene->GetNodeCallbacks(), ob,
                                     scene->GetDocumentScene());
      break;
    case OB_MESH:
      object = make_mesh_object(converter, ob, scene);
      break;
    case OB_LAMP:
      object = make_lamp(ob, scene, render_tools);
      break;
    case OB_CAMERA:
      object = make_camera(ob, scene);
      break;
    default:
      return nullptr;
  }
  // Layer and document object are set before the curves are converted, so those functions receive
  // an object that already knows its source.
  object->SetLayer(ob->lay);
  object->SetDocumentObject(ob);
  QV_ConvertObjectCurves(ob, object, converter);
  QV_ConvertMaterialCurves(ob, object, converter);
  // The document type decides the downcast: a lamp was made by make_lamp and a camera by
  // make_camera, so the static casts match the real class.
  if (ob->type == OB_LAMP) {
    QV_ConvertLampCurves(static_cast<Lamp *>(ob->data), static_cast<DV_LightObject *>(object),
                         converter);
  }
  else if (ob->type == OB_CAMERA) {
    QV_ConvertCameraCurves(static_cast<Camera *>(ob->data), static_cast<DV_Camera *>(object),
                           converter);
  }
  if (ob->restrictflag & kRestrictRender) {
    object->SetVisible(false, false);
  }
  return object;
}

/* Culling-tree entries for objects with meshes in a Bullet scene, boxed by their node's box; those
 * shown in an active layer join the tree. An occluder among them turns the occlusion buffer on. */
void make_graphic_controllers(DV_Scene *scene, CListValue *converted, int physics_type)
{
  PHY_IPhysicsEnvironment *environment = scene->GetPhysicsEnvironment();
  // Other physics types and scenes without an environment get no culling entries.
  if (physics_type != kPhysicsBullet || environment == nullptr) {
    return;
  }
  bool occluders = false;
  for (int i = 0; i < converted->Count(); i++) {
    DV_GameObject *object = static_cast<DV_GameObject *>(converted->ElementAt(i));
    if (object->GetMeshCount() == 0 || object->GetNode() == nullptr) {
      continue;
    }
    PHY_IGraphicController *controller =
        PHY_NewBulletGraphicController(environment, new DV_MotionState(object->GetNode()));
    if (controller == nullptr) {
      continue;
    }
    const SG_Box &box = object->GetNode()->GetLocalBox();
    const float lower[3] = {float(box.Lower()[0]), float(box.Lower()[1]), float(box.Lower()[2])};
    const float upper[3] = {float(box.Upper()[0]), float(box.Upper()[1]), float(box.Upper()[2])};
    controller->SetLocalBounds(lower, upper);
    controller->SetClientInfo(object->GetClientInfo());
    object->SetGraphicController(controller);
    // Objects waiting in the inactive list, and hidden ones, get a controller too, but it is not
    // activated.
    if (scene->GetObjectList()->ContainsValue(object) && object->IsVisible()) {
      controller->Activate(true);
    }
    occluders = occluders || object->IsOccluder();
  }
  const Scene *document = scene->GetDocumentScene();
  if (occluders && document != nullptr) {
    // Replaces the 0 set in QV_BuildGameScene. Without an occluder the resolution stays 0.
    scene->SetOcclusionResolution(document->gm.occlusionRes);
  }
}

void QV_BuildGameScene(Main *main, DV_Scene *scene, DV_DravelEngine *engine, int physics_type,
                       RAS_IRenderTools *render_tools, RAS_ICanvas *canvas,
                       DV_QuorvixSceneConverter *converter, bool expand_framing)
{
  Scene *document = scene->GetDocumentScene();
  if (document == nullptr) {
    /* Without a start scene the game scene stays empty. */
    return;
  }
  const GameData &gm = document->gm;
  // Extended framing takes the size of the canvas instead of the document's, with 1 by 1 standing
  // in when there is no canvas.
  if (expand_framing) {
    scene->SetFrameSettings(FRAME_EXTEND, gm.framing.col[0], gm.framing.col[1],
                            gm.framing.col[2], unsigned(canvas ? canvas->GetWidth() : 1),
                            unsigned(canvas ? canvas->GetHeight() : 1));
  }
  else {
    // Translates the document's type: 0 becomes bars (2), 1 stays extend (1), and any other value
    // becomes scale (0).
    const int type = gm.framing.type == kFramingLetterbox ? FRAME_BARS :
                     gm.framing.type == kFramingExtend    ? FRAME_EXTEND :
                                                            FRAME_SCALE;
    scene->SetFrameSettings(type, gm.framing.col[0], gm.framing.col[1], gm.framing.col[2],
                            unsigned(gm.xsch), unsigned(gm.ysch));
  }
  // The document stores gravity as a positive amount pointing down: 9.8 becomes (0, 0, -9.8).
  scene->ChangeGravity(MT_Vector3(0.0, 0.0, -gm.gravity));
  scene->SetActivityCullingEnabled(gm.mode & kGameActivityCulling);
  scene->SetActivityRadius(gm.activityBoxRadius);
  scene->SetTreeCulling((gm.mode & kGameUseOcclusionCulling) != 0);
  scene->SetOcclusionResolution(0);
  /* Action actuators and scripts find the document's actions by name. */
  if (main != nullptr) {
    for (ID *action = static_cast<ID *>(main->actions.first); action != nullptr;
         action = static_cast<ID *>(action->next)) {
      scene->GetLogicManager()->MapActionName(TextString(action->name + 2), action);
    }
  }
  // Must come before the objects are converted, because it sets the face mode that
  // QV_DefaultFaceMode reports.
  QV_MarkSceneLighting(document);
  QuorvixWorldInfo *world_info = new QuorvixWorldInfo(document->world);
  converter->RegisterWorldInfo(world_info);
  scene->AttachWorldInfo(world_info);

  CListValue *converted = new CListValue;
  // Children are remembered with their parent-inverse nodes and linked later, since a parent may
  // come after its child in the scene's list.
  std::vector<std::pair<Object *, SG_Node *>> parented;
  std::set<Object *> seen;
  std::set<DV_GameObject *> group_members;
  std::vector<Group *> groups_to_instance;
  std::set<Group *> groups_taken;
  // Makes, places and registers one object. The reference from construction is dropped at the end,
  // so the lists that appended the object keep it alive.
  auto convert_object = [&](Object *ob, bool group_member) {
    // Noted before the conversion, so an object that yields nothing is not tried again as a group
    // member.
    seen.insert(ob);
    DV_GameObject *object = QV_MakeGameObject(converter, ob, scene, render_tools);
    if (object == nullptr) {
      return;
    }
    // A layer shared with the scene makes an object active: layers 6 and scene layers 4 have bit 4
    // in common. Group members stay inactive whatever their layers are.
    const bool active = !group_member && (ob->lay & document->lay) != 0;
    // The delta location is added to the location: 2.0 with a delta of 0.5 places the object at
    // 2.5.
    object->SetLocalLocation(MT_Point3(ob->loc[0] + ob->dloc[0], ob->loc[1] + ob->dloc[1],
                                       ob->loc[2] + ob->dloc[2]));
    object->SetLocalRotationMatrix(DV_EulerMatrix(MT_Vector3(ob->rot[0], ob->rot[1], ob->rot[2])));
    object->SetLocalScaling(MT_Vector3(ob->size[0], ob->size[1], ob->size[2]));
    object->UpdateWorldNow(0.0);
    converted->Append(object->AddReference());
    object->SetValueName(ob->id.name + 2);
    if (ob->parent != nullptr) {
      parented.emplace_back(ob, make_parent_inverse_node(object, ob, scene));
    }
    SCA_LogicManager *logic = scene->GetLogicManager();
    logic->MapObjectName(TextString(ob->id.name + 2), object);
    logic->MapDocumentObject(ob, object);
    /* A mesh exchange finds the document object whose data a mesh is by the mesh's name. */
    for (int i = 0; i < object->GetMeshCount(); i++) {
      logic->MapMeshOwner(object->GetMesh(i)->GetName(), ob);
    }
    // From here on FindGameObject finds the object, which the group, camera and parenting steps
    // below rely on.
    converter->RegisterGameObject(object, ob);
    QV_ConvertGameProperties(ob, object, scene->GetTimeEventManager(), scene, active);
    if (active) {
      scene->GetObjectList()->Append(object->AddReference());
      object->UpdateWorldNow(0.0);
      // Just active objects count as mesh users at this point.
      object->AddMeshUser();
    }
    else {
      scene->GetInactiveList()->Append(object->AddReference());
    }
    if (group_member) {
      group_members.insert(object);
    }
    // The insert succeeds the first time a group is met, so a group goes into the queue once
    // however many objects instance it.
    if ((ob->transflag & OB_DUPLIGROUP) && ob->dup_group != nullptr &&
        groups_taken.insert(ob->dup_group).second) {
      groups_to_instance.push_back(ob->dup_group);
    }
    object->ReleaseReference();
  };

  Scene *walk = document;
  for (Base *base = QKE_scene_next_base_with_sets(&walk, nullptr); base;
       base = QKE_scene_next_base_with_sets(&walk, base)) {
    if (base->object != nullptr) {
      convert_object(base->object, false);
    }
  }
  /* The members of instanced groups wait in the inactive list until they are instanced; a
   * group instanced twice converts once. */
  while (!groups_to_instance.empty()) {
    std::vector<Group *> groups;
    // Converting a member can queue further groups, so the current batch is moved aside first. If
    // group A contains an instancer of group B, the first round converts A's members and queues B,
    // and the second round converts B's.
    groups.swap(groups_to_instance);
    for (Group *group : groups) {
      for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
        // An object that is also in the scene itself keeps its first conversion, with the active
        // state it got there.
        if (go->ob != nullptr && seen.count(go->ob) == 0 &&
            converter->FindGameObject(go->ob) == nullptr) {
          convert_object(go->ob, true);
        }
      }
    }
  }

  // The type check comes first because the game object is then cast to DV_Camera.
  if (document->camera != nullptr && document->camera->type == OB_CAMERA) {
    if (DV_GameObject *camera = converter->FindGameObject(document->camera)) {
      scene->MakeActiveCamera(static_cast<DV_Camera *>(camera));
    }
  }

  /* Parenting: a child whose parent made no game object, or that lies in the other layer state,
   * leaves the game with its children. */
  for (const auto &[ob, inverse] : parented) {
    DV_GameObject *child = converter->FindGameObject(ob);
    if (child == nullptr) {
      continue; /* went with an orphaned ancestor */
    }
    DV_GameObject *parent = converter->FindGameObject(ob->parent);
    const bool child_active = scene->GetObjectList()->ContainsValue(child);
    // Parent and child must both be active or both be inactive. An active child under a parent in
    // the inactive list takes the other path and leaves.
    if (parent != nullptr && scene->GetObjectList()->ContainsValue(parent) == child_active) {
      attach_parent_relation(inverse, ob);
      parent->GetNode()->AddChildNode(inverse);
      inverse->SetParent(parent->GetNode());
      continue;
    }
    // Both ends of the link are cut before the node is deleted, so the child's node keeps no
    // pointer to it while the child is being removed.
    child->GetNode()->SetParent(nullptr);
    inverse->RemoveChildNode(child->GetNode());
    delete inverse;
    remove_with_children(scene, child, converter, converted);
  }

  // Runs after the parenting, when dropped objects are gone from both the list and the converter,
  // so neither this nor the constraint lists can find them.
  QV_BindDeformerArmatures(converted, converter);
  for (int i = 0; i < converted->Count(); i++) {
    if (auto *armature = dynamic_cast<QV_ArmatureObject *>(converted->ElementAt(i))) {
      armature->BuildConstraintList(converter);
    }
  }
  for (int i = 0; i < converted->Count(); i++) {
    DV_GameObject *object = static_cast<DV_GameObject *>(converted->ElementAt(i));
    // A parented object's node has its parent-inverse node as parent, so just true roots enter the
    // root list, inactive ones included.
    if (object->GetNode()->GetParent() == nullptr) {
      scene->GetRootParentList()->Append(object->AddReference());
      object->UpdateWorldNow(0.0);
    }
  }

  if (scene->GetTreeCulling()) {
    make_graphic_controllers(scene, converted, physics_type);
  }
  // The substep count is applied just when the document has a world.
  if (scene->GetPhysicsEnvironment() != nullptr && document->world != nullptr) {
    scene->GetPhysicsEnvironment()->setNumTimeSubSteps(document->gm.physubstep);
  }
  // The first pass covers all objects before the second begins, so what the second does with one
  // object can count on the first having run for the others. Group members get layer 0, as in the
  // logic.
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < converted->Count(); i++) {
      DV_GameObject *object = static_cast<DV_GameObject *>(converted->ElementAt(i));
      DV_ConvertPhysicsObject(object, object->GetDocumentObject(), scene,
                              group_members.count(object) ? 0 : document->lay, physics_type,
                              converter, pass == 1);
    }
  }
  /* After the bodies: touch sensors are made only on objects that have one. */
  convert_logic(main, converted, scene, engine, canvas, converter, document->lay, group_members);
  // This was the list's last use; from here on the scene's lists hold the objects.
  converted->ReleaseReference();

  /* Group instances expand once their group's members exist, logic and all. */
  std::vector<DV_GameObject *> instancers;
  CListValue *objects = scene->GetObjectList();
  for (int i = 0; i < objects->Count(); i++) {
    DV_GameObject *object = static_cast<DV_GameObject *>(objects->ElementAt(i));
    const Object *ob = object->GetDocumentObject();
    if (ob != nullptr && (ob->transflag & OB_DUPLIGROUP) && ob->dup_group != nullptr) {
      instancers.push_back(object);
    }
  }
  // The instancers were gathered first, so the object list is not being walked while the expansion
  // runs. Those in the inactive list are not expanded here.
  for (DV_GameObject *object : instancers) {
    scene->ExpandGroupInstance(object, 0);
  }
}
