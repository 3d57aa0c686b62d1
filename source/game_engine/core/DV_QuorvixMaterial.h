/* The material the converter makes from a document material's description: drawn with a
 * script's own GLSL program, with the document material's generated GLSL material, or with
 * fixed-function multi-texturing over up to eight texture units. Scripts see it as
 * "DV_QuorvixMaterial". */
#pragma once

#include "PyObjectPlus.h"
#include "QV_MaterialTexture.h"
#include "RAS_IPolyMaterial.h"

class DV_Scene;
class QV_MaterialDesc;
class QV_QuorvixShader;
class QV_Shader;
struct MTFace;

class DV_QuorvixMaterial : public PyObjectPlus, public RAS_IPolyMaterial
{
public:
  GUARDED_CLASS_ALLOC("DV_QuorvixMaterial")

  DV_QuorvixMaterial() = default;
  DV_QuorvixMaterial(const DV_QuorvixMaterial &) = delete;
  DV_QuorvixMaterial &operator=(const DV_QuorvixMaterial &) = delete;
  ~DV_QuorvixMaterial() override;

  /* desc is not owned; its enabled units are cut to what the driver has. */
  void Initialize(DV_Scene *scene, QV_MaterialDesc *desc);

  const void *CachingKey() const override { return this; }
  bool Activate(RAS_IRasterizer *rasty, const void *&cachingInfo) const override;
  void ActivateForSlot(RAS_MeshSlot *slot, RAS_IRasterizer *rasty) const override;
  Material *GetDocumentMaterial() const override;
  Scene *GetDocumentScene() const override;
  void ReleaseShaderState() override;
  void GetRGBAColour(unsigned char *rgba) const override;
  bool UsesLighting(const RAS_IRasterizer *rasty) const override;
  void SetScene(void *scene) override;
  /* Makes the generated shader and the unit textures, once. */
  void PrepareForScene(int scene_layer) override;

  MTFace *GetFaceData() const;
  unsigned int *GetFaceColours() const;
  QV_MaterialDesc *GetDescription() const { return m_desc; }
  QV_Shader *GetUserShader() const { return m_shader; }
  QV_QuorvixShader *GetGLSLShader() const { return m_glsl; }
  const QV_MaterialTexture &GetTexture(int unit) const { return m_textures[unit]; }

  /* The engine side of "getShader": the shader a script may program, or null (with one console
   * line when the driver cannot run shaders). */
  QV_Shader *RequestUserShader();
  /* False unless both are blend factors; a valid one is kept either way. */
  bool SetBlending(int source, int destination);
  bool UsesCustomBlending() const { return m_custom_blend; }
  unsigned int GetBlendFactor(int i) const { return m_blend_func[i]; }

  /* The scene has drawn its buckets: whichever program is still on goes off. */
  static void EndMaterialFrame();
  static int EnabledUnitsFor(int enabled, int driver_units);

  PyTypeObject *TypeRecord() override;
  PyObject *ReprText() override;
  static PyTypeObject *ScriptType();

private:
  void ActivateUserShader(RAS_IRasterizer *rasty, const void *&cachingInfo) const;
  void ActivateGLSL(RAS_IRasterizer *rasty, const void *&cachingInfo) const;
  void ActivateTextures(RAS_IRasterizer *rasty, const void *&cachingInfo) const;
  /* The steps every activation shares once the key changed. */
  void ActivateCommon(RAS_IRasterizer *rasty, bool texcoords) const;
  void SetUserShaderState(RAS_IRasterizer *rasty, bool enable) const;
  void SetGLSLState(RAS_IRasterizer *rasty, bool enable) const;
  void SetTextureState(RAS_IRasterizer *rasty, bool enable) const;
  void SetBlendingState(RAS_IRasterizer *rasty) const;
  void SetTexCoordSources(RAS_IRasterizer *rasty) const;
  void SetObjectMapping(int unit, RAS_IRasterizer *rasty) const;
  void SetTextureMatrix(int unit) const;

  QV_MaterialDesc *m_desc = nullptr;
  QV_Shader *m_shader = nullptr;
  QV_QuorvixShader *m_glsl = nullptr;
  DV_Scene *m_scene = nullptr;
  mutable QV_MaterialTexture m_textures[8];
  bool m_custom_blend = false;
  unsigned int m_blend_func[2] = {0, 0};
  bool m_shader_requested = false;
  bool m_prepared = false;
  mutable int m_pass = 0;
};
