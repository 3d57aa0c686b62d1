/* One running game scene: its objects, cameras and lamps in reference-counted lists, the logic
 * manager with its event managers, the physics environment, and the scene-graph update list
 * through which changed nodes are recomputed, roots first. */
#pragma once

#include "PyObjectPlus.h"
#include "SCA_IScene.h"
#include "SG_IObject.h"
#include "SG_QList.h"
#include "TextString.h"

#include "MT_Vector3.h"
#include "MT_Xform.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

class CListValue;
class DV_Camera;
class DV_GameObject;
class SG_Node;
class DV_ISceneConverter;
class NG_NetworkDeviceInterface;
class PHY_IPhysicsEnvironment;
class NG_NetScene;
class RAS_2DFilterStack;
class RAS_BucketManager;
class RAS_Deformer;
class RAS_ICanvas;
class RAS_MeshObject;
class RAS_IRasterizer;
class RAS_IRenderTools;
class SCA_IInputDevice;
class SCA_ILogicBrick;
class SCA_KeyboardManager;
class SCA_LogicManager;
class SCA_MouseManager;
class SCA_TimeEventManager;
struct DV_WorldInfo;
struct Scene;

class DV_Scene : public PyObjectPlus, public SCA_IScene
{
public:
  GUARDED_CLASS_ALLOC("DV_Scene")

  DV_Scene(SCA_IInputDevice *keyboard, SCA_IInputDevice *mouse,
           NG_NetworkDeviceInterface *network_device, const TextString &name,
           Scene *document_scene, RAS_ICanvas *canvas);
  ~DV_Scene() override;

  PyTypeObject *TypeRecord() override;
  PyObject *ReprText() override;

  SCA_IObject *AddReplicaObject(CValue *source, CValue *reference, int lifespan) override;
  void RemoveObject(CValue *object) override { DestroyObjectNow(object); }
  void DelayedRemoveObject(CValue *object) override { QueueObjectRemoval(object); }
  /* Without an object a warning and nothing else. */
  void ReplaceMesh(CValue *object, void *mesh, bool use_display_mesh,
                   bool use_physics_mesh) override;
  /* Forwards the 2D filter actuator's request to the scene's filter stack. */
  void Update2DFilter(const std::vector<TextString> &property_names, void *game_object,
                      int filter_mode, int pass, const TextString &text) override;

  /* A copy of source and its children at the reference's place, with a lifetime in logic
   * frames (0 for none); the caller gets one reference. */
  DV_GameObject *SpawnReplica(CValue *source, CValue *reference, int lifespan);
  /* The replica of source for node (a new root node when null), or null when source is not
   * being replicated. */
  DV_GameObject *ReplicateNode(SG_Node *node, DV_GameObject *source);
  /* Replicas of the members of the object's instanced group, placed by it; nothing past level
   * 8. */
  void ExpandGroupInstance(DV_GameObject *group_object, int level);
  /* The contents of other move into this scene; false, changing nothing, when the physics
   * kinds or the converters differ. */
  bool MergeScene(DV_Scene *other);

  /* The object's node subtree is destructed at once; each object leaves every list. */
  void DestroyObjectNow(CValue *object);
  /* Once per object, until the end of the logic frame. */
  void QueueObjectRemoval(CValue *object);

  void UpdateActivityCulling();
  void BeginLogicFrame(double time);
  void RunLogicFrame(double time, bool full_frame);
  void EndLogicFrame();
  void UpdateSceneGraph(double time);
  /* Through the physics culling tree when tree culling is on and the environment can; else
   * each object against the camera. */
  void ComputeVisibleMeshes(RAS_IRasterizer *rasterizer, DV_Camera *camera, int layer = 0);

  /* Each callable of the list with no arguments; one that raises has its error printed and
   * the next still runs. */
  void RunDrawCallbacks(PyObject *callables);
  PyObject *GetPreDrawCallbacks() const { return m_pre_draw; }
  PyObject *GetPostDrawCallbacks() const { return m_post_draw; }
  /* Takes a new reference (None or null clears). */
  void SetPreDrawCallbacks(PyObject *list);
  void SetPostDrawCallbacks(PyObject *list);

  /* The queued mesh slots of this frame, through the camera's world-to-camera transform. */
  void DrawBuckets(const MT_Xform &cameratrans, RAS_IRasterizer *rasterizer,
                   RAS_IRenderTools *rendertools);
  /* The enabled 2D filter passes over what the canvas shows. */
  void RunFilterPasses(RAS_ICanvas *canvas);
  RAS_BucketManager *GetBucketManager() const { return m_bucketmanager; }
  RAS_2DFilterStack *GetFilterStack() const { return m_filterstack; }

  void RegisterCamera(DV_Camera *camera);
  DV_Camera *SearchCamera(DV_Camera *camera);
  DV_Camera *SearchCamera(const TextString &name);
  void MakeActiveCamera(DV_Camera *camera);
  void BringCameraToTop(DV_Camera *camera);
  DV_Camera *GetActiveCamera() const { return m_active_camera; }
  std::vector<DV_Camera *> &GetCameras() { return m_cameras; }

  void AttachPhysics(PHY_IPhysicsEnvironment *environment);
  void AttachConverter(DV_ISceneConverter *converter) { m_converter = converter; }
  void AttachWorldInfo(DV_WorldInfo *world_info) { m_world_info = world_info; }
  void SetFrameSettings(int type, float red, float green, float blue, unsigned int width,
                        unsigned int height);
  void SetActivityCullingEnabled(bool enabled) { m_activity_culling = enabled; }
  bool GetActivityCullingEnabled() const { return m_activity_culling; }
  /* At least 0.5. */
  void SetActivityRadius(float radius) { m_activity_radius = radius < 0.5f ? 0.5f : radius; }
  float GetActivityRadius() const { return m_activity_radius; }
  void ChangeGravity(const MT_Vector3 &gravity);
  void SetClearsDepth(bool clears) { m_clears_depth = clears; }
  bool GetClearsDepth() const { return m_clears_depth; }
  void SetTreeCulling(bool on) { m_tree_culling = on; }
  bool GetTreeCulling() const { return m_tree_culling; }
  void SetOcclusionResolution(int resolution) { m_occlusion_resolution = resolution; }
  int GetOcclusionResolution() const { return m_occlusion_resolution; }
  void StoreViewport(int left, int bottom, int right, int top);
  const int *GetViewport() const { return m_viewport; }
  int GetFrameType() const { return m_frame_type; }
  const float *GetBarColour() const { return m_bar_colour; }
  unsigned int GetDesignWidth() const { return m_design_width; }
  unsigned int GetDesignHeight() const { return m_design_height; }

  /* The per-scene script dictionary, emptied when the scene ends. */
  PyObject *GetAttributeDictionary() const { return m_attribute_dict; }
  CListValue *GetObjectList() const { return m_objectlist; }
  CListValue *GetRootParentList() const { return m_parentlist; }
  CListValue *GetLightList() const { return m_lightlist; }
  CListValue *GetInactiveList() const { return m_inactivelist; }
  CListValue *GetTimedObjects() const { return m_timed_objects; }
  CListValue *GetRemovalQueue() const { return m_removal_queue; }
  SCA_LogicManager *GetLogicManager() const { return m_logicmgr; }
  SCA_TimeEventManager *GetTimeEventManager() const { return m_timemgr; }
  PHY_IPhysicsEnvironment *GetPhysicsEnvironment() const { return m_physics_environment; }
  DV_ISceneConverter *GetSceneConverter() const { return m_converter; }
  DV_WorldInfo *GetWorldInfo() const { return m_world_info; }
  const TextString &GetName() const { return m_name; }
  Scene *GetDocumentScene() const { return m_document_scene; }
  const SG_CallbackSet &GetNodeCallbacks() const { return m_callbacks; }
  NG_NetworkDeviceInterface *GetNetworkDevice() const { return m_network_device; }
  /* The scene's message hub over the shared device. */
  NG_NetScene *GetNetworkScene() const { return m_networkscene; }

  bool IsSuspended() const { return m_suspended; }
  void Suspend() { m_suspended = true; }
  void Resume() { m_suspended = false; }
  double GetSuspendedTime() const { return m_suspended_time; }
  void SetSuspendedTime(double time) { m_suspended_time = time; }
  double GetSuspendedDelta() const { return m_suspended_delta; }
  void SetSuspendedDelta(double delta) { m_suspended_delta = delta; }

  /* The node callbacks of every object of a scene. */
  static bool ScheduleNode(SG_IObject *node, void *gameobject, void *scene);
  static bool RescheduleNode(SG_IObject *node, void *gameobject, void *scene);
  static void *DestructNode(SG_IObject *node, void *gameobject, void *scene);
  static void *ReplicateNodeCallback(SG_IObject *node, void *gameobject, void *scene);

  static PyTypeObject *ScriptType();

private:
  /* References left elsewhere, 0 when the object was deleted. */
  int UnlistObject(DV_GameObject *object);
  /* The replica's controllers are relinked to the replicated bricks, or to the source's own
   * when their owners are not being replicated but still listed. */
  void RelinkReplicaLogic(DV_GameObject *source, DV_GameObject *replica);
  void MoveObjectFrom(DV_GameObject *object, DV_Scene *other);
  /* The deformer an object showing mesh from now on needs, or null; the converter makes its
   * kinds. */
  RAS_Deformer *MakeReplacementDeformer(DV_GameObject *object, RAS_MeshObject *mesh);
  /* The brick's scene, network scene, event manager and sensor body become this scene's. */
  void MoveBrickHere(SCA_ILogicBrick *brick);
  /* Each replica of this replication gets its own bricks, retargeted, and the layer. */
  void ReplicateLogicOfReplicas(int layer);
  void ExpandReplicatedGroupInstances(DV_GameObject *except, int level);
  void TestVisibility(RAS_IRasterizer *rasterizer, DV_GameObject *object, DV_Camera *camera,
                      int layer);

  PyObject *m_attribute_dict;
  PyObject *m_pre_draw = nullptr;
  PyObject *m_post_draw = nullptr;
  CListValue *m_timed_objects;
  CListValue *m_removal_queue;
  CListValue *m_objectlist;
  CListValue *m_parentlist;
  CListValue *m_lightlist;
  CListValue *m_inactivelist;
  SG_QList m_sghead;
  /* One replication at a time: source to replica, and the pairs in the order made. */
  std::map<SCA_IObject *, SCA_IObject *> m_replica_map;
  std::vector<std::pair<DV_GameObject *, DV_GameObject *>> m_replicated;
  std::set<DV_GameObject *> m_group_objects;
  SG_Node *m_replication_root = nullptr;
  int m_replication_counter = 0;
  std::vector<DV_Camera *> m_cameras;
  SCA_LogicManager *m_logicmgr;
  SCA_KeyboardManager *m_keyboardmgr = nullptr;
  SCA_MouseManager *m_mousemgr = nullptr;
  SCA_TimeEventManager *m_timemgr = nullptr;
  DV_ISceneConverter *m_converter = nullptr;
  PHY_IPhysicsEnvironment *m_physics_environment = nullptr;
  bool m_clears_depth = true;
  TextString m_name;
  DV_WorldInfo *m_world_info = nullptr;
  NG_NetworkDeviceInterface *m_network_device;
  NG_NetScene *m_networkscene = nullptr;
  DV_Camera *m_active_camera = nullptr;
  SG_CallbackSet m_callbacks;
  bool m_suspended = false;
  float m_activity_radius = 0.5f;
  bool m_activity_culling = false;
  bool m_tree_culling = false;
  int m_occlusion_resolution = 0;
  int m_frame_type = 0;
  float m_bar_colour[3] = {0.0f, 0.0f, 0.0f};
  unsigned int m_design_width = 1, m_design_height = 1;
  int m_viewport[4] = {0, 0, 0, 0};
  double m_suspended_time = 0.0;
  double m_suspended_delta = 0.0;
  Scene *m_document_scene;
  RAS_BucketManager *m_bucketmanager;
  RAS_2DFilterStack *m_filterstack;
};
