/* Gives its owner another mesh for display, physics or both, on a positive event. */
#pragma once

#include "SCA_IActuator.h"

/* Keeps plain pointers to a mesh and a scene, with two independent flags for the display and
   physics sides. Storing another mesh changes nothing on the owner until a replacement runs. */
class RAS_MeshObject;
class SCA_IScene;

class DV_SCA_ReplaceMeshActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_SCA_ReplaceMeshActuator")

  DV_SCA_ReplaceMeshActuator(SCA_IObject *owner, RAS_MeshObject *mesh, SCA_IScene *scene,
                             bool use_display_mesh, bool use_physics_mesh)
      : SCA_IActuator(owner, 8), m_mesh(mesh), m_scene(scene),
        m_use_display_mesh(use_display_mesh), m_use_physics_mesh(use_physics_mesh)
  {
  }

  bool Step() override;
  CValue *MakeReplica() override;
  /* Without this, a brick moved to another scene would keep pointing at its old one. */
  void MoveToScene(SCA_IScene *scene) override { m_scene = scene; }
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  /* Only when a mesh is set. */
  void InstantReplaceMesh();
  RAS_MeshObject *GetMesh() const { return m_mesh; }
  void SetMesh(RAS_MeshObject *mesh) { m_mesh = mesh; }

private:
  /* Memberwise, so a replica starts with the same mesh and scene pointers as its source; later
     changes to one don't reach the other. */
  DV_SCA_ReplaceMeshActuator(const DV_SCA_ReplaceMeshActuator &other) = default;

  RAS_MeshObject *m_mesh;
  SCA_IScene *m_scene;
  bool m_use_display_mesh;
  bool m_use_physics_mesh;
};
