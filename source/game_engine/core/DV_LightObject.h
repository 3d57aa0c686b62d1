/* The game object of a document lamp: its light record, which the render tools keep in their
 * list of lights, sets up one fixed-function OpenGL light for each object it lights. */
#pragma once

#include "DV_GameObject.h"

#include "MT_Xform.h"

class DV_Camera;
class DV_LightObject;
class RAS_IRasterizer;
class RAS_IRenderTools;
struct GPULamp;
struct Scene;

/* Shared with the render tools, which hand it back when they light an object. */
struct DV_LightRecord {
  enum LightType { SPOT = 0, SUN = 1, NORMAL = 2 };

  int m_unused = 0;
  int m_layer = 0;
  void *m_scene = nullptr;
  DV_LightObject *m_light = nullptr;
  float m_energy = 1.0f;
  float m_distance = 25.0f;
  float m_red = 1.0f, m_green = 1.0f, m_blue = 1.0f;
  float m_att1 = 0.0f;
  float m_att2 = 0.0f;
  float m_spotsize = 45.0f;
  float m_spotblend = 0.15f;
  int m_type = NORMAL;
  bool m_nodiffuse = false;
  bool m_nospecular = false;
};

class DV_LightObject : public DV_GameObject
{
public:
  GUARDED_CLASS_ALLOC("DV_LightObject")

  /* The record's scene and lamp become this scene and this object; it is registered with the
   * render tools for the object's life. */
  DV_LightObject(void *scene, const SG_CallbackSet &callbacks, RAS_IRenderTools *render_tools,
                 const DV_LightRecord &record, bool glsl);
  ~DV_LightObject() override;

  PyTypeObject *TypeRecord() override;
  CValue *MakeReplica() override;
  int GameObjectKind() override { return 2; }

  /* Sets up GL_LIGHT0 + slot for an object of that layer; false when this lamp does not light
   * it (another layer, another scene, or a layer the document scene hides). */
  bool ApplyLight(void *scene, int object_layer, int slot);
  DV_LightRecord *GetLightRecord() { return &m_lightobj; }
  /* With generated GLSL materials: the GPU lamp of the document object follows this object's
   * drawing matrix, layer and colour. */
  void UpdateGPULamp();
  /* Without GLSL there is no GPU lamp and so no shadow buffer. */
  bool HasShadowBuffer();
  int GetShadowLayer();
  /* The shadow pass from this lamp: the shadow camera and the rasterizer take the lamp's view
   * and projection; camera_transform becomes world from shadow-camera space. */
  void BindShadowBuffer(RAS_IRasterizer *rasterizer, DV_Camera *shadow_camera,
                        MT_Xform &camera_transform);
  void UnbindShadowBuffer(RAS_IRasterizer *rasterizer);

  static PyTypeObject *ScriptType();

protected:
  DV_LightObject(const DV_LightObject &other) = default;

private:
  friend struct DV_LightScript;
  GPULamp *GetGPULamp();

  DV_LightRecord m_lightobj;
  RAS_IRenderTools *m_rendertools;
  bool m_glsl;
  Scene *m_document_scene = nullptr;
};
