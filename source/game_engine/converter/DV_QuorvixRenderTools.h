/* Per-object drawing help for a game inside an editor window: object transforms (faces turned
 * toward the camera or laid onto the ground), fixed-function lights, screen text and the
 * accumulation-buffer motion blur. */
#pragma once

#include "RAS_IRenderTools.h"

class DV_QuorvixRenderTools : public RAS_IRenderTools
{
public:
  GUARDED_CLASS_ALLOC("DV_QuorvixRenderTools")

  DV_QuorvixRenderTools();
  ~DV_QuorvixRenderTools() override = default;

  void BeginFrame(RAS_IRasterizer *rasty) override;
  void EndFrame(RAS_IRasterizer *) override {}
  void applyTransform(RAS_IRasterizer *rasty, double *oglmatrix, int drawingmode) override;
  void RenderText2D(int mode, const char *text, int xco, int yco, int width, int height) override;
  void RenderText(int mode, RAS_IPolyMaterial *polymat, float v1[3], float v2[3], float v3[3],
                  float v4[3], int glattrib) override;
  void ProcessLighting(RAS_IRasterizer *rasty, bool uselights, const MT_Xform &viewmat) override;
  void SetClientObject(RAS_IRasterizer *rasty, void *obj) override;
  void PushMatrix() override;
  void PopMatrix() override;
  void MotionBlur(RAS_IRasterizer *rasty) override;

  static int MaxLights() { return s_max_lights; }

private:
  bool m_lighting = false;
  int m_last_layer = -1;
  const void *m_last_lights = nullptr;
  static int s_max_lights;
};
