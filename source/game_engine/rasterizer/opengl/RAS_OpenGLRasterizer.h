/* The immediate-mode OpenGL rasterizer: it keeps the frame state (drawing mode, time, stereo
 * eye), the view matrices, fog, background and ambient colours, the texture-coordinate and
 * attribute sources of the active material, the last activated material key, the motion-blur
 * settings and the debug lines of the frame. Slots are drawn from their primitive arrays, or by
 * their derived mesh with face callbacks. */
#pragma once

#include "RAS_IRasterizer.h"
#include "RAS_MeshSlot.h"

#include "MEM_Allocator.h"
#include "MT_Mat4.h"
#include "MT_Point3.h"

#include <vector>

class RAS_ICanvas;

class RAS_OpenGLRasterizer : public RAS_IRasterizer
{
public:
  GUARDED_CLASS_ALLOC("RAS_OpenGLRasterizer")

  enum { MAX_TEXCOORDS = 8, MAX_ATTRIBS = 16 };

  /* The canvas is not owned; a null canvas suits state that never draws. */
  explicit RAS_OpenGLRasterizer(RAS_ICanvas *canvas);
  ~RAS_OpenGLRasterizer() override = default;

  void SetDepthMask(int mode) override;
  bool SetMaterial(const RAS_IPolyMaterial &material) override;
  bool Init() override;
  void Exit() override;
  bool BeginFrame(int drawingmode, double time) override;
  void ClearColourBuffer() override;
  void ClearDepthBuffer() override;
  void ForgetCachedMaterial() override { m_materialCachingInfo = nullptr; }
  void EndFrame() override;
  void UpdateRenderArea() override;
  void SetStereoMode(int mode) override { m_stereomode = mode; }
  bool IsStereo() const override { return IsStereoMode(m_stereomode); }
  int GetStereoMode() const override { return m_stereomode; }
  bool IsInterlacedStereo() const override { return IsInterlacedStereoMode(m_stereomode); }
  void SetEye(int eye) override;
  int GetEye() const override { return m_curreye; }
  void SetEyeSeparation(float separation) override { m_eyeseparation = separation; }
  float GetEyeSeparation() const override { return m_eyeseparation; }
  void SetFocalLength(float focal) override
  {
    m_focallength = focal;
    m_setfocallength = true;
  }
  float GetFocalLength() const override { return m_focallength; }
  void SwapBuffers() override;

  void DrawPrimitives(RAS_MeshSlot &slot) override { IndexPrimitivesInternal(slot, false); }
  void DrawPrimitivesMulti(RAS_MeshSlot &slot) override { IndexPrimitivesInternal(slot, true); }
  void DrawPrimitivesAsText(RAS_MeshSlot &slot, const RAS_IPolyMaterial &material,
                            RAS_IRenderTools *rendertools) override;

  void SetProjectionMatrix(const MT_Mat4 &mat) override;
  void SetProjectionMatrix(const double *mat) override;
  void SetViewMatrix(const MT_Mat4 &mat, const MT_Mat3 &camorient, const MT_Point3 &campos,
                     bool perspective) override;
  const MT_Point3 &GetCameraPosition() const override { return m_campos; }
  bool IsCameraOrtho() const override { return m_camortho; }

  void SetFog(float start, float dist, float r, float g, float b) override;
  void SetFogColour(float r, float g, float b) override;
  void SetFogStart(float start) override;
  void SetFogEnd(float dist) override;
  void ApplyFog() override;
  void DisableFog() override { m_fogenabled = false; }
  bool IsFogEnabled() const override { return m_fogenabled; }

  void SetBackColour(float r, float g, float b, float a) override;
  void SetDrawingMode(int mode) override;
  int GetDrawingMode() const override { return m_drawingmode; }
  void SetCullFace(bool enable) override;
  void SetLines(bool enable) override;
  double GetTime() const override { return m_time; }

  MT_Mat4 GetFrustumMatrix(float left, float right, float bottom, float top, float frustnear,
                           float frustfar, float focallength, bool perspective) override;
  MT_Mat4 GetOrthoMatrix(float left, float right, float bottom, float top, float frustnear,
                         float frustfar) override;

  void SetSpecularity(float specX, float specY, float specZ, float specval) override;
  void SetShininess(float shiny) override;
  void SetDiffuse(float difX, float difY, float difZ, float diffuse) override;
  void SetEmissive(float eX, float eY, float eZ, float e) override;
  void SetAmbientColour(float r, float g, float b) override;
  void SetAmbient(float factor) override;
  void SetPolygonOffset(float mult, float add) override;

  void AddDebugLine(const MT_Vector3 &from, const MT_Vector3 &to,
                    const MT_Vector3 &colour) override;
  void DrawDebugLines() override;

  void SetTexCoordCount(int count) override;
  void SetAttribCount(int count) override;
  void SetTexCoordSource(int source, int unit) override;
  void SetAttribSource(int source, int unit) override;

  const MT_Mat4 &GetViewMatrix() const override { return m_viewmatrix; }
  const MT_Mat4 &GetViewInverse() const override { return m_viewinvmatrix; }
  bool KeepsDisplayLists() const override { return false; }
  bool UsesVertexArrays() const override { return false; }

  void EnableMotionBlur(float value) override;
  void DisableMotionBlur() override;
  float GetMotionBlurValue() override { return m_motionblurvalue; }
  int GetMotionBlurState() override { return m_motionblur; }
  void SetMotionBlurState(int state) override;

  void SetTransparencyMode(int mode) override;
  void SetFrontFace(bool ccw) override;

  /* What the sources and counts hold, for the refinements and for inspection. */
  int GetTexCoordCount() const { return m_texco_num; }
  int GetAttribCount() const { return m_attrib_num; }
  int GetTexCoordSource(int unit) const { return m_texco[unit]; }
  int GetAttribSource(int unit) const { return m_attrib[unit]; }
  int GetMotionBlurStateValue() const { return m_motionblur; }
  size_t GetDebugLineCount() const { return m_debugLines.size(); }
  float GetFogStart() const { return m_fogstart; }
  float GetFogDistance() const { return m_fogdist; }
  const float *GetBackColour() const { return m_backcolor; }

protected:
  /* How many components a source hands a texture unit or (attrib) an attribute; 0 for none.
   * Vertex colours are four bytes and reach attributes only. */
  static int SourceSize(int source, bool attrib);
  /* Where a source's components start in the vertex; null for none. */
  static const void *SourceData(int source, const RAS_MeshVertex &vertex);
  /* The source of a texture unit for this vertex: its second uv set where it names the unit. */
  int TexCoordSourceFor(const RAS_MeshVertex &vertex, int unit) const;
  /* One corner's texture coordinates and attributes from the source tables. */
  void TexCoord(const RAS_MeshVertex &vertex);
  /* No blending or alpha test, counter-clockwise front faces, smooth shading: where every
   * frame starts. */
  void ResetFaceState();
  void IndexPrimitivesInternal(RAS_MeshSlot &slot, bool multi);

  RAS_ICanvas *m_2DCanvas;
  bool m_fogenabled = false;
  float m_fogstart = 0.0f;
  float m_fogdist = 0.0f;
  float m_fogr = 0.0f, m_fogg = 0.0f, m_fogb = 0.0f;
  float m_backcolor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float m_ambr = 0.0f, m_ambg = 0.0f, m_ambb = 0.0f;
  double m_time = 0.0;
  MT_Mat4 m_viewmatrix;
  MT_Mat4 m_viewinvmatrix;
  MT_Point3 m_campos{0.0, 0.0, 0.0};
  bool m_camortho = false;
  int m_stereomode = STEREO_NOSTEREO;
  int m_curreye = EYE_LEFT;
  float m_eyeseparation = 0.0f;
  float m_focallength = 0.0f;
  bool m_setfocallength = false;
  int m_noOfScanlines = 32;
  int m_motionblur = MOTIONBLUR_OFF;
  float m_motionblurvalue = -1.0f;
  int m_drawingmode = DRAW_TEXTURED;
  int m_texco[MAX_TEXCOORDS] = {};
  int m_attrib[MAX_ATTRIBS] = {};
  int m_texco_num = 0;
  int m_attrib_num = 0;
  bool m_last_frontface = true;
  const void *m_materialCachingInfo = nullptr;

  struct DebugLine {
    MT_Vector3 from, to, colour;
  };
  struct DebugLineTag {
    static constexpr const char *name = "RAS_OpenGLRasterizer debug lines";
  };
  std::vector<DebugLine, MEM_Allocator<DebugLine, DebugLineTag>> m_debugLines;
};
