/* What the rasterizer sees of a game material: the key that decides which polygons share a
 * material bucket (equal materials share one), whether a bucket is drawn in the alpha pass,
 * whether lights and the object colour apply, and the hooks through which a rasterizer
 * activates it. Usable as is (a key with the default behaviour) and the base of the converter's
 * materials. */
#pragma once

#include "GuardedAllocation.h"
#include "HashedStringMap.h"
#include "MT_Vector3.h"

#include <cstdint>

class RAS_IRasterizer;
class RAS_MeshSlot;
struct Material;
struct Scene;

class RAS_IPolyMaterial
{
public:
  GUARDED_CLASS_ALLOC("RAS_IPolyMaterial")

  /* Material kind bits (GetFlag). */
  enum MaterialFlags {
    MULTITEX = 8,   /* drawn through the multi-texture primitives */
    USE_LIGHT = 16, /* converter materials only */
    IS_CONVERTER_MATERIAL = 32,
    SHADER_GLSL = 1024, /* multi-texture path, never the object colour, per-index derived meshes */
  };
  /* Face drawing-mode bits (GetDrawingMode) read by the rasterizer. */
  enum DrawingModeBits {
    TEX = 4,
    LIGHT = 16,
    TWOSIDE = 512,
    BILLBOARD_TEXT = 16384,
    LINE = 32768,
  };

  RAS_IPolyMaterial();
  virtual ~RAS_IPolyMaterial() = default;

  void Initialize(const TextString &texname, const TextString &matname, int materialindex, int tile,
                  int tilexrep, int tileyrep, int mode, int transp, bool alpha, bool zsort);

  /* The address that tells materials apart in the rasterizer's cache; null for the base. */
  virtual const void *CachingKey() const { return nullptr; }
  /* Activates the next pass; false when no (further) pass is drawn. cachingInfo is the
   * rasterizer's last activated key, updated by materials that cache. */
  virtual bool Activate(RAS_IRasterizer *rasty, const void *&cachingInfo) const;
  virtual void ActivateForSlot(RAS_MeshSlot *slot, RAS_IRasterizer *rasty) const;
  virtual bool Equals(const RAS_IPolyMaterial &other) const;
  virtual Material *GetDocumentMaterial() const { return nullptr; }
  virtual Scene *GetDocumentScene() const { return nullptr; }
  virtual void ReleaseShaderState() {}
  virtual void GetRGBAColour(unsigned char *rgba) const;
  virtual bool UsesLighting(const RAS_IRasterizer *rasty) const;
  virtual bool UsesObjectColour() const { return !(m_flag & SHADER_GLSL); }
  virtual void SetScene(void *scene) { (void)scene; }
  virtual void PrepareForScene(int scene_layer) { (void)scene_layer; }

  bool IsAlpha() const { return m_alpha || m_zsort; }
  bool IsZSort() const { return m_zsort; }
  int GetDrawingMode() const { return m_drawingmode; }
  unsigned int GetFlag() const { return m_flag; }
  int GetMaterialIndex() const { return m_materialindex; }
  unsigned int GetMaterialId() const { return m_materialid; }
  int GetTransparency() const { return m_transp; }
  const HashedTextString &GetTextureName() const { return m_texturename; }
  const HashedTextString &GetMaterialName() const { return m_materialname; }
  unsigned int MaterialNameHash() const { return m_materialname.Hash(0); }

protected:
  /* Assigns a fresh text, so the cached hash is computed anew on the next request. */
  static void AssignName(HashedTextString &name, const TextString &text);

  HashedTextString m_texturename;
  HashedTextString m_materialname;
  int m_tile = 0;
  int m_tilexrep = 0;
  int m_tileyrep = 0;
  int m_drawingmode = 0;
  int m_transp = 0;
  bool m_alpha = false;
  bool m_zsort = false;
  int m_materialindex = 0;
  unsigned int m_materialid = 0;
  unsigned int m_flag = 0;
  int m_multimode = 0;
  MT_Vector3 m_diffuse{0.5, 0.5, 0.5};
  float m_shininess = 35.0f;
  MT_Vector3 m_specular{0.5, 0.5, 0.5};
  float m_specularity = 1.0f;
};
