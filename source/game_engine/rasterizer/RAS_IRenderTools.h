/* The render services a running game draws through besides the rasterizer: object transforms,
 * text, lighting and the matrix stack. The canvas side supplies the concrete class; this base
 * keeps the current client object and the list of registered lamps. */
#pragma once

#include "GuardedAllocation.h"
#include "MT_Xform.h"

#include <vector>

class RAS_IPolyMaterial;
class RAS_IRasterizer;

class RAS_IRenderTools
{
public:
  GUARDED_CLASS_ALLOC("RAS_IRenderTools")

  RAS_IRenderTools() = default;
  virtual ~RAS_IRenderTools() = default;

  virtual void BeginFrame(RAS_IRasterizer *rasty) = 0;
  virtual void EndFrame(RAS_IRasterizer *rasty) = 0;
  /* oglmatrix: 16 doubles in OpenGL column order; drawingmode: the material's face mode. */
  virtual void applyTransform(RAS_IRasterizer *rasty, double *oglmatrix, int drawingmode) = 0;
  /* y counts from the top of the canvas. */
  virtual void RenderText2D(int mode, const char *text, int xco, int yco, int width,
                            int height) = 0;
  /* v4 is null for a triangle; glattrib < 0 sends texture coordinates. */
  virtual void RenderText(int mode, RAS_IPolyMaterial *polymat, float v1[3], float v2[3],
                          float v3[3], float v4[3], int glattrib) = 0;
  virtual void ProcessLighting(RAS_IRasterizer *rasty, bool uselights, const MT_Xform &viewmat) = 0;
  /* Stores the object when it differs from the current one. */
  virtual void SetClientObject(RAS_IRasterizer *rasty, void *obj);
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;
  /* lamp: the light record of a lamp object; not owned. */
  virtual void AddLight(void *lamp);
  /* Removes the first entry of the lamp, keeping the order of the rest. */
  virtual void RemoveLight(void *lamp);
  virtual void MotionBlur(RAS_IRasterizer *rasty) = 0;

  void *GetClientObject() const { return m_clientobject; }
  void SetAuxilaryClientInfo(void *info) { m_auxilaryClientInfo = info; }
  void *GetAuxilaryClientInfo() const { return m_auxilaryClientInfo; }
  const std::vector<void *> &GetLights() const { return m_lights; }

protected:
  void *m_clientobject = nullptr;
  void *m_auxilaryClientInfo = nullptr;
  std::vector<void *> m_lights;
};
