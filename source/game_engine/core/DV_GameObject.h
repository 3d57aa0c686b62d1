/* The engine's object: a logic object that the scene graph places in space through the node it
 * owns, that may carry meshes, a physics body and a culling body, and that scripts reach
 * through a proxy and an attribute dictionary of its own. Operations that need the node do
 * nothing (or give the zero point, unit scaling, identity rotation) when it has none; those that
 * need a physics controller skip it when there is none. */
#pragma once

#include "SCA_IObject.h"
#include "SG_Node.h"

#include "MT_Mat3.h"
#include "MT_Point3.h"
#include "MT_Vector3.h"
#include "MT_Vector4.h"

#include <map>
#include <vector>

class CListValue;
class DV_IPhysicsController;
class DV_RayCast;
class DV_Scene;
class PHY_IGraphicController;
class RAS_Deformer;
class RAS_MeshObject;
struct DV_ClientObjectInfo;
struct Object;
struct bPose;

/* Smaller scaling components count as zero when parenting or placing under a parent. */
#define DV_SCALING_EPSILON 1.1920929e-7

class DV_GameObject : public SCA_IObject
{
public:
  GUARDED_CLASS_ALLOC("DV_GameObject")

  /* scene becomes the node's client info; callbacks are the scene's node callbacks. */
  DV_GameObject(void *scene, const SG_CallbackSet &callbacks);
  ~DV_GameObject() override;

  PyTypeObject *TypeRecord() override;
  PyObject *ReprText() override;
  bool IsEngineDataValid() override { return true; }
  void PrepareReplica() override;
  PyObject *ToScriptValue() override { return nullptr; }
  CValue *CalcFinal(VALUE_DATA_TYPE, VALUE_OPERATOR, CValue *) override { return nullptr; }
  const TextString &AsText() override { return m_text; }
  double AsNumber() override { return 0.0; }
  const TextString &ValueName() override { return m_name; }
  void SetValueName(const char *name) override { m_name = name; }
  CValue *MakeReplica() override;
  /* Its sensors hold the objects their rays hit last. */
  bool ForgetObject(SCA_IObject *object) override;

  /* Retargets every sensor, then every actuator, from old objects to their replicas. */
  virtual void RelinkLogic(const std::map<SCA_IObject *, SCA_IObject *> &object_map);
  virtual RAS_Deformer *GetDeformer() { return nullptr; }
  virtual void SetDeformer(RAS_Deformer *) {}
  /* Its deformer is chosen again when its mesh is exchanged. */
  bool IsDeformable() const { return m_deformable; }
  /* Of an armature: the pose it keeps (its copy of the document pose, into which its
   * inverse-kinematics evaluation writes the constraint errors), and the script object of one
   * of its constraints by channel and constraint name. Other objects have neither. */
  virtual bPose *StoredDocumentPose() { return nullptr; }
  virtual PyObjectPlus *ArmatureConstraintScript(const char * /*channel*/,
                                                 const char * /*constraint*/)
  {
    return nullptr;
  }

  SG_Node *GetNode() const { return m_node; }
  void SetNode(SG_Node *node) { m_node = node; }
  DV_IPhysicsController *GetPhysicsController() const { return m_physics_controller; }
  PHY_IGraphicController *GetGraphicController() const { return m_graphic_controller; }
  DV_ClientObjectInfo *GetClientInfo() const { return m_client_info; }
  /* The scene of the node (its client info), or null without a node. */
  DV_Scene *GetScene() const;
  int GetMeshCount() const { return int(m_meshes.size()); }
  RAS_MeshObject *GetMesh(int index) const { return m_meshes[index]; }
  void AddMesh(RAS_MeshObject *mesh) { m_meshes.push_back(mesh); }
  SG_QList &MeshSlots() { return m_mesh_slots; }
  bool IsVisible() const { return m_visible; }
  bool IsCulled() const { return m_culled; }
  void SetCulled(bool culled) { m_culled = culled; }
  bool IsOccluder() const { return m_occluder; }
  bool IsDynamic() const { return m_dynamic; }
  bool IsDynamicsSuspended() const { return m_dynamics_suspended; }
  bool IsNegativeScaling() const { return m_negative_scaling; }
  int GetLayer() const { return m_layer; }
  void SetLayer(int layer) { m_layer = layer; }
  bool UsesObjectColor() const { return m_use_object_color; }
  const MT_Vector4 &GetObjectColor() const { return m_object_color; }
  Object *GetDocumentObject() const { return m_document_object; }
  void SetDocumentObject(Object *object) { m_document_object = object; }
  Object *GetDocumentGroupObject() const { return m_document_group_object; }
  void SetDocumentGroupObject(Object *object) { m_document_group_object = object; }
  PyObject *GetAttributeDictionary() const { return m_attribute_dict; }
  /* Made on first use. */
  PyObject *EnsureAttributeDictionary();
  DV_GameObject *GetRayHitObject() const { return m_ray_hit_object; }
  void SetRayHitObject(DV_GameObject *object) { m_ray_hit_object = object; }
  TextString &RayTestProperty() { return m_ray_property; }
  bool &RayXRay() { return m_ray_xray; }
  /* The ray-cast questions of DV_RayCast::Callback: may this body be hit, is this the hit. */
  bool NeedRayCast(DV_ClientObjectInfo *client);
  bool RayHit(DV_ClientObjectInfo *client, DV_RayCast *ray, void *data);
  /* Takes ownership; the previous one is deleted. */
  void SetGraphicController(PHY_IGraphicController *controller);

  MT_Point3 GetWorldLocation() const;
  MT_Point3 GetLocalLocation() const;
  MT_Mat3 GetWorldRotationMatrix() const;
  MT_Mat3 GetLocalRotationMatrix() const;
  MT_Vector3 GetWorldScaling() const;
  MT_Vector3 GetLocalScaling() const;

  /* None recomputes the world transform; UpdateWorldNow does. */
  void SetLocalLocation(const MT_Point3 &location);
  void SetLocalRotationMatrix(const MT_Mat3 &rotation);
  void SetLocalScaling(const MT_Vector3 &scaling);
  void ScaleBy(const MT_Vector3 &scaling);
  void SetWorldRotationMatrix(const MT_Mat3 &rotation);
  void SetWorldLocation(const MT_Point3 &location);
  void MoveBy(const MT_Vector3 &v, bool local);
  void RotateBy(const MT_Vector3 &angles, bool local);
  void alignAxisToVect(const MT_Vector3 &vector, int axis, double factor);
  void UpdateWorldNow(double time);
  void UpdateAnimationAt(double time, bool recurse);
  void SetControllerOptions(bool as_force, bool additive, bool local);

  void ApplyForce(const MT_Vector3 &force, bool local);
  void ApplyTorque(const MT_Vector3 &torque, bool local);
  void SetLinearVelocity(const MT_Vector3 &velocity, bool local);
  /* Local velocities are turned into world axes first. */
  void AddLinearVelocity(const MT_Vector3 &velocity, bool local);
  void SetAngularVelocity(const MT_Vector3 &velocity, bool local);
  void ResolveCombinedVelocities(const MT_Vector3 &lin_vel, const MT_Vector3 &ang_vel,
                                 bool lin_local, bool ang_local);
  /* Zero without a physics controller; local ones in the object's axes. */
  MT_Vector3 GetLinearVelocity(bool local);
  MT_Vector3 GetAngularVelocity(bool local);
  MT_Vector3 GetVelocity(const MT_Point3 &point);
  double GetMass();
  /* Set by the controller attached to the node, cleared when it goes. */
  void SetPhysicsController(DV_IPhysicsController *controller, bool dynamic);
  /* A sensor volume follows its object whenever the node updates. */
  void SetSensorTransformSync(bool on);
  void SuspendDynamics();
  void RestoreDynamics();
  void SuspendActivity();
  void ResumeActivity();
  bool IsActivitySuspended() const { return m_suspended; }
  bool IsExemptFromSuspension() const { return m_exempt; }

  /* With one reference added; null without one. */
  DV_GameObject *GetParent() const;
  bool ParentUsesVertexRelation() const;
  void SetParent(DV_GameObject *parent, bool add_to_compound, bool ghost);
  void RemoveParent(DV_Scene *scene);
  /* New lists, each element with a reference. */
  CListValue *GetChildren();
  CListValue *GetChildrenRecursive();

  void SetVisible(bool visible, bool recursive);
  void SetOccluder(bool occluder, bool recursive);
  void ActivateGraphicController(bool recursive);
  void SetObjectColor(const MT_Vector4 &rgba);
  const double *GetDrawingMatrix();
  void UpdateBuckets(bool recursive);
  /* Registers the object with its meshes' buckets. */
  void AddMeshUser();
  void RemoveMeshes();
  void WriteToDocumentObject(Object *object);
  void UpdateMaterialData(unsigned int name_hash, const MT_Vector4 &rgba, const MT_Vector3 &specrgb,
                          double hardness, double specularity, double reflectivity,
                          double emission, double alpha);

  /* The scene-graph callback of every object's node. */
  static void PushTransformToPhysics(SG_IObject *node, void *gameobject, void *scene);
  static void SyncTransformToPhysics(SG_IObject *node, void *gameobject, void *scene);

  static PyTypeObject *ScriptType();

protected:
  DV_GameObject(const DV_GameObject &other);
  /* The controller of an object without a parent node. */
  DV_IPhysicsController *RootBody() const;

  bool m_dynamic = false;
  DV_ClientObjectInfo *m_client_info = nullptr;
  TextString m_text;
  int m_layer = 0;
  std::vector<RAS_MeshObject *> m_meshes;
  SG_QList m_mesh_slots;
  Object *m_document_object = nullptr;
  Object *m_document_group_object = nullptr;
  bool m_dynamics_suspended = false;
  bool m_use_object_color = false;
  bool m_negative_scaling = false;
  MT_Vector4 m_object_color{1.0, 1.0, 1.0, 1.0};
  bool m_visible = true;
  bool m_culled = true;
  bool m_occluder = false;
  DV_IPhysicsController *m_physics_controller = nullptr;
  PHY_IGraphicController *m_graphic_controller = nullptr;
  TextString m_ray_property;
  bool m_ray_xray = false;
  DV_GameObject *m_ray_hit_object = nullptr;
  SG_Node *m_node = nullptr;
  double m_drawing_matrix[16];
  bool m_deformable = false;
  PyObject *m_attribute_dict = nullptr;

private:
  /* The script type reaches the flags it reads and writes directly. */
  friend struct DV_GameObjectScript;
  void UpdateOwnBuckets();
  void RebuildDrawingMatrix();
};

class DV_EmptyObject : public DV_GameObject
{
public:
  GUARDED_CLASS_ALLOC("DV_EmptyObject")
  DV_EmptyObject(void *scene, const SG_CallbackSet &callbacks) : DV_GameObject(scene, callbacks) {}
  ~DV_EmptyObject() override = default;
};

/* A game object from a script value: an object proxy, a name in the active scene, or None when
 * allowed. False with a script error whose text starts with prefix. */
bool DV_ConvertToGameObject(PyObject *value, DV_GameObject **object, bool none_ok,
                            const char *prefix);
