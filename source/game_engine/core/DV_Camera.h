/* A game object that looks at the scene: the document camera's lens and clipping, the
 * projection and model-view matrices the renderer sets each frame, and the frustum planes and
 * bounding sphere derived from them on demand, with which the scene culls objects. */
#pragma once

#include "DV_GameObject.h"

#include "MT_Mat4.h"
#include "MT_Xform.h"

struct DV_CameraData {
  float m_lens = 35.0f;
  float m_scale = 6.0f;
  float m_clipstart = 0.1f;
  float m_clipend = 5000.0f;
  bool m_perspective = true;
  bool m_viewport = false;
  int m_viewportleft = 0;
  int m_viewportbottom = 0;
  int m_viewportright = 0;
  int m_viewporttop = 0;
  float m_focallength = 3.0f;
};

class DV_Camera : public DV_GameObject
{
public:
  GUARDED_CLASS_ALLOC("DV_Camera")

  enum { INSIDE = 0, INTERSECT = 1, OUTSIDE = 2 };

  /* owns_node: the node goes with the camera (the engine's shadow camera). */
  DV_Camera(void *scene, const SG_CallbackSet &callbacks, const DV_CameraData &data,
            bool frustum_culling = true, bool owns_node = false);
  ~DV_Camera() override;

  PyTypeObject *TypeRecord() override;
  void PrepareReplica() override;
  CValue *MakeReplica() override;
  int GameObjectKind() override { return 1; }

  DV_CameraData *GetCameraData() { return &m_camdata; }
  float GetLens() const { return m_camdata.m_lens; }
  float GetScale() const { return m_camdata.m_scale; }
  float GetClipStart() const { return m_camdata.m_clipstart; }
  float GetClipEnd() const { return m_camdata.m_clipend; }
  float GetFocalLength() const { return m_camdata.m_focallength; }
  bool GetViewportEnabled() const { return m_camdata.m_viewport; }
  int GetViewportLeft() const { return m_camdata.m_viewportleft; }
  int GetViewportBottom() const { return m_camdata.m_viewportbottom; }
  int GetViewportRight() const { return m_camdata.m_viewportright; }
  int GetViewportTop() const { return m_camdata.m_viewporttop; }
  bool GetFrustumCulling() const { return m_frustum_culling; }
  bool GetProjectionSet() const { return m_set_projection_matrix; }
  void SetProjectionSet(bool set) { m_set_projection_matrix = set; }
  const MT_Mat4 &GetProjectionMatrix() const { return m_projection_matrix; }
  const MT_Mat4 &GetModelviewMatrix() const { return m_modelview_matrix; }
  MT_Point3 GetCameraLocation() const { return GetWorldLocation(); }

  void SetModelviewMatrix(const MT_Mat4 &mat);
  void SetProjectionMatrix(const MT_Mat4 &mat);
  MT_Xform GetCameraToWorld() const;
  MT_Xform GetWorldToCamera() const;

  bool PointInsideFrustum(const MT_Point3 &point);
  int BoxInsideFrustum(const MT_Point3 corners[8]);
  int SphereInsideFrustum(const MT_Point3 &centre, double radius);

  /* Planes in the order left, right, top, bottom, near, far; extracted when dirty, normalised
   * when asked. */
  const MT_Vector4 *ClipPlanes(bool normalised);
  const MT_Point3 &FrustumCentre();
  double FrustumRadius();

  static PyTypeObject *ScriptType();

protected:
  DV_Camera(const DV_Camera &other) = default;

private:
  void ExtractClipPlanes();
  void NormaliseClipPlanes();
  void ExtractFrustumSphere();

  friend struct DV_CameraScript;

  DV_CameraData m_camdata;
  MT_Mat4 m_projection_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  MT_Mat4 m_modelview_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool m_dirty = true;
  bool m_normalized = false;
  MT_Vector4 m_planes[6];
  bool m_frustum_culling;
  bool m_set_projection_matrix = false;
  MT_Point3 m_frustum_center{0.0, 0.0, 0.0};
  double m_frustum_radius = 0.0;
  bool m_set_frustum_center = false;
  bool m_delete_node;
};

/* A camera from a script value: a camera proxy, or the name of one of the active scene's
 * cameras, or None when allowed. */
bool DV_ConvertToCamera(PyObject *value, DV_Camera **camera, bool none_ok, const char *prefix);
