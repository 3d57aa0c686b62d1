/* The game material of a face's texture-face data: its image, face mode and colours, with the
 * document material's lighting values. Scripts see it as "DV_PolygonMaterial" and may hand it a
 * script material whose "activate" takes over its activation. */
#pragma once

#include "PyObjectPlus.h"
#include "RAS_IPolyMaterial.h"

struct MTFace;

class DV_PolygonMaterial : public PyObjectPlus, public RAS_IPolyMaterial
{
public:
  GUARDED_CLASS_ALLOC("DV_PolygonMaterial")

  DV_PolygonMaterial() = default;
  DV_PolygonMaterial(const DV_PolygonMaterial &) = delete;
  DV_PolygonMaterial &operator=(const DV_PolygonMaterial &) = delete;
  ~DV_PolygonMaterial() override;

  /* ma may be null; the light layer is not kept. */
  void Initialize(const TextString &texname, Material *ma, int materialindex, int tile,
                  int tilexrep, int tileyrep, int mode, int transp, bool alpha, bool zsort,
                  int lightlayer, MTFace *tface, unsigned int *mcol);
  void SetLighting(const MT_Vector3 &specular, float shininess, const MT_Vector3 &diffuse);

  const void *CachingKey() const override { return this; }
  bool Activate(RAS_IRasterizer *rasty, const void *&cachingInfo) const override;
  Material *GetDocumentMaterial() const override { return m_material; }
  void GetRGBAColour(unsigned char *rgba) const override;

  /* The activation a script material may call itself; nothing while the key is this one's. */
  void DefaultActivate(RAS_IRasterizer *rasty, const void *&cachingInfo) const;
  /* Holds one reference; null lets the default activation draw again. */
  void SetScriptMaterial(PyObject *material);
  MTFace *GetFace() const { return m_tface; }
  unsigned int *GetFaceColours() const { return m_mcol; }

  PyTypeObject *TypeRecord() override;
  PyObject *ReprText() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  bool ActivateScriptMaterial(RAS_IRasterizer *rasty, const void *&cachingInfo) const;

  MTFace *m_tface = nullptr;
  unsigned int *m_mcol = nullptr;
  Material *m_material = nullptr;
  PyObject *m_script_material = nullptr;
  mutable int m_pass = 0;

  friend struct DV_PolygonMaterialScript;
};
