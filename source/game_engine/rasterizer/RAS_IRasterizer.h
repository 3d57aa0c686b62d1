/* The game engine's renderer. The engine loop drives frames through it, cameras and the scene
 * set its matrices, fog and background, the bucket manager activates materials and draws mesh
 * slots through it, and the Rasterizer script module reaches its stereo, motion-blur and debug
 * settings. The immediate-mode, vertex-array and display-list rasterizers implement it; the
 * interface holds no data. */
#pragma once

#include "GuardedAllocation.h"
#include "MT_Mat3.h"
#include "MT_Mat4.h"
#include "MT_Point3.h"
#include "MT_Vector3.h"

class RAS_IPolyMaterial;
class RAS_IRenderTools;
class RAS_MeshSlot;

class RAS_IRasterizer
{
public:
  GUARDED_CLASS_ALLOC("RAS_IRasterizer")

  /* From DRAW_SOLID on frames draw with depth test, face culling and full vertex data; below
   * it positions only, and materials switch to line drawing. */
  enum DrawingMode {
    DRAW_BOUNDINGBOX = 1,
    DRAW_WIREFRAME = 2,
    DRAW_SOLID = 3,
    DRAW_SHADED = 4,
    DRAW_TEXTURED = 5,
    DRAW_SHADOW = 6, /* while the shadow buffers of lamps are drawn */
  };
  /* Any value other than DEPTHMASK_DISABLED keeps depth writes on. */
  enum DepthMask { DEPTHMASK_ENABLED = 1, DEPTHMASK_DISABLED = 2 };
  enum StereoMode {
    STEREO_NOSTEREO = 1,
    STEREO_QUADBUFFERED = 2,
    STEREO_ABOVEBELOW = 3,
    STEREO_INTERLACED = 4,
    STEREO_ANAGLYPH = 5,
    STEREO_SIDEBYSIDE = 6,
    STEREO_VINTERLACE = 7,
  };
  enum StereoEye { EYE_LEFT = 1, EYE_RIGHT = 2 };
  enum TexCoordSource {
    TEXCO_GEN = 0,  /* OpenGL texture generation */
    TEXCO_ORCO = 1, /* object coordinates, from the vertex position */
    TEXCO_GLOB = 2, /* global coordinates, from the vertex position */
    TEXCO_UV1 = 3,
    TEXCO_NORM = 9,
    TEXCO_TANGENT = 10,
    TEXCO_UV2 = 11,
    TEXCO_VCOL = 12, /* vertex attributes only */
    TEXCO_DISABLE = 13,
  };
  enum MotionBlurState { MOTIONBLUR_OFF = 0, MOTIONBLUR_SWITCHED_ON = 1, MOTIONBLUR_RUNNING = 2 };

  RAS_IRasterizer() = default;
  virtual ~RAS_IRasterizer() = default;

  /* The rules every implementation follows for SetDepthMask, IsStereo and IsInterlacedStereo. */
  static bool DepthWritesEnabled(int depthmask) { return depthmask != DEPTHMASK_DISABLED; }
  static bool IsStereoMode(int mode) { return mode > STEREO_NOSTEREO; }
  static bool IsInterlacedStereoMode(int mode)
  {
    return mode == STEREO_INTERLACED || mode == STEREO_VINTERLACE;
  }

  virtual void SetDepthMask(int mode) = 0;
  /* The material's Activate with this rasterizer's cached material key. */
  virtual bool SetMaterial(const RAS_IPolyMaterial &material) = 0;
  virtual bool Init() = 0;
  virtual void Exit() = 0;
  virtual bool BeginFrame(int drawingmode, double time) = 0;
  virtual void ClearColourBuffer() = 0;
  virtual void ClearDepthBuffer() = 0;
  virtual void ForgetCachedMaterial() = 0;
  virtual void EndFrame() = 0;
  /* The canvas display area for the current stereo mode and eye. */
  virtual void UpdateRenderArea() = 0;
  virtual void SetStereoMode(int mode) = 0;
  virtual bool IsStereo() const = 0;
  virtual int GetStereoMode() const = 0;
  virtual bool IsInterlacedStereo() const = 0;
  virtual void SetEye(int eye) = 0;
  virtual int GetEye() const = 0;
  virtual void SetEyeSeparation(float separation) = 0;
  virtual float GetEyeSeparation() const = 0;
  /* Also marks the focal length as set explicitly. */
  virtual void SetFocalLength(float focal) = 0;
  virtual float GetFocalLength() const = 0;
  virtual void SwapBuffers() = 0;

  /* One texture coordinate. */
  virtual void DrawPrimitives(RAS_MeshSlot &slot) = 0;
  /* With the texture-coordinate and attribute sources. */
  virtual void DrawPrimitivesMulti(RAS_MeshSlot &slot) = 0;
  virtual void DrawPrimitivesAsText(RAS_MeshSlot &slot, const RAS_IPolyMaterial &material,
                                    RAS_IRenderTools *rendertools) = 0;

  /* Notes whether the projection is orthographic. */
  virtual void SetProjectionMatrix(const MT_Mat4 &mat) = 0;
  /* Sixteen values in OpenGL column order. */
  virtual void SetProjectionMatrix(const double *mat) = 0;
  virtual void SetViewMatrix(const MT_Mat4 &mat, const MT_Mat3 &camorient, const MT_Point3 &campos,
                             bool perspective) = 0;
  virtual const MT_Point3 &GetCameraPosition() const = 0;
  virtual bool IsCameraOrtho() const = 0;

  virtual void SetFog(float start, float dist, float r, float g, float b) = 0;
  virtual void SetFogColour(float r, float g, float b) = 0;
  virtual void SetFogStart(float start) = 0;
  virtual void SetFogEnd(float dist) = 0;
  virtual void ApplyFog() = 0;
  virtual void DisableFog() = 0;
  virtual bool IsFogEnabled() const = 0;

  virtual void SetBackColour(float r, float g, float b, float a) = 0;
  virtual void SetDrawingMode(int mode) = 0;
  virtual int GetDrawingMode() const = 0;
  virtual void SetCullFace(bool enable) = 0;
  virtual void SetLines(bool enable) = 0;
  /* The time given to BeginFrame. */
  virtual double GetTime() const = 0;

  virtual MT_Mat4 GetFrustumMatrix(float left, float right, float bottom, float top,
                                   float frustnear, float frustfar, float focallength,
                                   bool perspective) = 0;
  virtual MT_Mat4 GetOrthoMatrix(float left, float right, float bottom, float top, float frustnear,
                                 float frustfar) = 0;

  virtual void SetSpecularity(float specX, float specY, float specZ, float specval) = 0;
  virtual void SetShininess(float shiny) = 0;
  virtual void SetDiffuse(float difX, float difY, float difZ, float diffuse) = 0;
  virtual void SetEmissive(float eX, float eY, float eZ, float e) = 0;
  virtual void SetAmbientColour(float r, float g, float b) = 0;
  virtual void SetAmbient(float factor) = 0;
  virtual void SetPolygonOffset(float mult, float add) = 0;

  virtual void AddDebugLine(const MT_Vector3 &from, const MT_Vector3 &to,
                            const MT_Vector3 &colour) = 0;
  virtual void DrawDebugLines() = 0;

  virtual void SetTexCoordCount(int count) = 0;
  virtual void SetAttribCount(int count) = 0;
  /* source: a TexCoordSource. */
  virtual void SetTexCoordSource(int source, int unit) = 0;
  virtual void SetAttribSource(int source, int unit) = 0;

  virtual const MT_Mat4 &GetViewMatrix() const = 0;
  virtual const MT_Mat4 &GetViewInverse() const = 0;
  /* Only the display-list rasterizer keeps them. */
  virtual bool KeepsDisplayLists() const = 0;
  virtual bool UsesVertexArrays() const = 0;

  virtual void EnableMotionBlur(float value) = 0;
  virtual void DisableMotionBlur() = 0;
  virtual float GetMotionBlurValue() = 0;
  /* A MotionBlurState. */
  virtual int GetMotionBlurState() = 0;
  virtual void SetMotionBlurState(int state) = 0;

  /* Hands the mode to the GPU layer's transparency switch (0 solid, 1 additive, 2 alpha,
   * 4 alpha clip). Materials pass 0 and then -1 before setting their own blend factors, so
   * that the next real mode is applied again. */
  virtual void SetTransparencyMode(int mode) = 0;
  virtual void SetFrontFace(bool ccw) = 0;
};
