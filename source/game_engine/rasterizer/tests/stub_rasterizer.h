/* A rasterizer that draws nothing: every operation is a no-op that tests override where they
 * record or answer something. It keeps the drawing mode, since materials ask for it. */
#pragma once

#include "RAS_IRasterizer.h"

/* The getters return fixed values, whatever the matching setters were given; the drawing mode is
   the exception. A test that needs another answer overrides that one method. */
struct StubRasterizer : RAS_IRasterizer {
  void SetDepthMask(int) override {}
  /* Always false, so a loop that repeats while this returns true would run no pass. */
  bool SetMaterial(const RAS_IPolyMaterial &) override { return false; }
  /* Init and BeginFrame report success, so code that checks their result carries on. */
  bool Init() override { return true; }
  void Exit() override {}
  bool BeginFrame(int, double) override { return true; }
  void ClearColourBuffer() override {}
  void ClearDepthBuffer() override {}
  void ForgetCachedMaterial() override {}
  void EndFrame() override {}
  void UpdateRenderArea() override {}
  void SetStereoMode(int) override {}
  /* The stereo answers agree with one another: no stereo, not interlaced, and the left eye
     whatever SetEye was given. */
  bool IsStereo() const override { return false; }
  int GetStereoMode() const override { return STEREO_NOSTEREO; }
  bool IsInterlacedStereo() const override { return false; }
  void SetEye(int) override {}
  int GetEye() const override { return EYE_LEFT; }
  void SetEyeSeparation(float) override {}
  float GetEyeSeparation() const override { return 0.0f; }
  void SetFocalLength(float) override {}
  float GetFocalLength() const override { return 0.0f; }
  void SwapBuffers() override {}
  void DrawPrimitives(RAS_MeshSlot &) override {}
  void DrawPrimitivesMulti(RAS_MeshSlot &) override {}
  void DrawPrimitivesAsText(RAS_MeshSlot &, const RAS_IPolyMaterial &, RAS_IRenderTools *) override
  {
  }
  void SetProjectionMatrix(const MT_Mat4 &) override {}
  void SetProjectionMatrix(const double *) override {}
  void SetViewMatrix(const MT_Mat4 &, const MT_Mat3 &, const MT_Point3 &, bool) override {}
  /* Returns a reference, so the position has to live in a member; a temporary would dangle.
     SetViewMatrix does not change it. */
  const MT_Point3 &GetCameraPosition() const override { return m_campos; }
  bool IsCameraOrtho() const override { return false; }
  void SetFog(float, float, float, float, float) override {}
  void SetFogColour(float, float, float) override {}
  void SetFogStart(float) override {}
  void SetFogEnd(float) override {}
  void ApplyFog() override {}
  void DisableFog() override {}
  bool IsFogEnabled() const override { return false; }
  void SetBackColour(float, float, float, float) override {}
  /* Stored without a check, so a test can put any mode in front of a material's lighting rule. */
  void SetDrawingMode(int mode) override { m_drawingmode = mode; }
  int GetDrawingMode() const override { return m_drawingmode; }
  void SetCullFace(bool) override {}
  void SetLines(bool) override {}
  /* Time stands still, so the difference between two readings is 0. */
  double GetTime() const override { return 0.0; }
  /* The frustum and orthographic arguments are ignored; both calls return a copy of the identity. */
  MT_Mat4 GetFrustumMatrix(float, float, float, float, float, float, float, bool) override
  {
    return m_identity;
  }
  MT_Mat4 GetOrthoMatrix(float, float, float, float, float, float) override { return m_identity; }
  void SetSpecularity(float, float, float, float) override {}
  void SetShininess(float) override {}
  void SetDiffuse(float, float, float, float) override {}
  void SetEmissive(float, float, float, float) override {}
  void SetAmbientColour(float, float, float) override {}
  void SetAmbient(float) override {}
  void SetPolygonOffset(float, float) override {}
  void AddDebugLine(const MT_Vector3 &, const MT_Vector3 &, const MT_Vector3 &) override {}
  void DrawDebugLines() override {}
  void SetTexCoordCount(int) override {}
  void SetAttribCount(int) override {}
  void SetTexCoordSource(int, int) override {}
  void SetAttribSource(int, int) override {}
  const MT_Mat4 &GetViewMatrix() const override { return m_identity; }
  /* One member can serve as both the view matrix and its inverse because the identity is its own
     inverse. */
  const MT_Mat4 &GetViewInverse() const override { return m_identity; }
  bool KeepsDisplayLists() const override { return false; }
  bool UsesVertexArrays() const override { return false; }
  void EnableMotionBlur(float) override {}
  void DisableMotionBlur() override {}
  float GetMotionBlurValue() override { return 0.0f; }
  int GetMotionBlurState() override { return MOTIONBLUR_OFF; }
  void SetMotionBlurState(int) override {}
  void SetTransparencyMode(int) override {}
  void SetFrontFace(bool) override {}

  /* A fresh stub starts in textured mode, where a plain material with the light bit counts as lit,
     so tests of other modes must set theirs first. */
  int m_drawingmode = DRAW_TEXTURED;
  MT_Point3 m_campos{0.0, 0.0, 0.0};
  /* The identity is symmetric, so the sixteen values mean the same whether they are read by rows
     or by columns. */
  MT_Mat4 m_identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
