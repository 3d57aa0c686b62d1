/* The engine side of a document material's generated GLSL material: finds it for the document
 * scene, binds it, maps its vertex layers onto the rasterizer's attribute channels, feeds it
 * each object's matrices and colour, and says whether the object draws transparent. */
#pragma once

#include "GuardedAllocation.h"

struct GPUMaterial;
struct Material;
struct Scene;
class QV_MaterialDesc;
class RAS_IRasterizer;
class RAS_MeshSlot;

class QV_QuorvixShader
{
public:
  GUARDED_CLASS_ALLOC("QV_QuorvixShader")

  enum { MAX_ATTRIBS = 16 };

  /* ma may be null: then nothing is ever bound. */
  QV_QuorvixShader(Scene *scene, Material *ma, int lightlayer);
  QV_QuorvixShader(const QV_QuorvixShader &) = delete;
  QV_QuorvixShader &operator=(const QV_QuorvixShader &) = delete;
  ~QV_QuorvixShader();

  bool Ok() const { return m_gpumat != nullptr; }
  /* The GPU layer keeps its materials in the document material; they may have been freed. */
  void ReloadMaterial();
  void SetProg(bool enable, double time = 0.0);
  int GetAttribNum() const;
  void SetAttribs(RAS_IRasterizer *rasty, const QV_MaterialDesc *desc);
  void Update(const RAS_MeshSlot &slot, RAS_IRasterizer *rasty);
  /* 0 solid, 2 transparent, as of the last Update. */
  int GetTransparencyMode() const { return m_transparency; }
  bool Equals(const QV_QuorvixShader *other) const;
  Material *GetMaterial() const { return m_material; }

private:
  Scene *m_scene;
  Material *m_material;
  int m_lightlayer;
  int m_transparency = 0;
  GPUMaterial *m_gpumat = nullptr;
};
