/* One texture unit of a game material: the OpenGL texture made from a document image or
 * environment map (owned, or shared through a process-wide registry with every unit using the
 * same image), its binding to the unit, texture-coordinate generation and combiner settings. */
#pragma once

#include "GuardedAllocation.h"

struct EnvMap;
struct ImBuf;
struct Image;
class QV_MaterialDesc;

class QV_MaterialTexture
{
public:
  GUARDED_CLASS_ALLOC("QV_MaterialTexture")

  QV_MaterialTexture() = default;
  QV_MaterialTexture(const QV_MaterialTexture &) = delete;
  QV_MaterialTexture &operator=(const QV_MaterialTexture &) = delete;
  ~QV_MaterialTexture() = default;

  bool HasTexture() const { return m_texture != 0; }
  /* The name is not 0 and GL knows it as a texture. */
  bool CheckTexture() const;
  void Revalidate() { m_ok = CheckTexture(); }
  bool Ok() const { return m_ok; }
  unsigned int GetTextureName() const { return m_texture; }
  unsigned int GetTextureType() const { return m_type; }

  /* False when the image cannot give pixels: then the unit holds no texture at all, and the
   * image's first failure prints one console line naming it. */
  bool LoadImage(int unit, Image *image, bool mipmaps);
  bool LoadCubeMap(int unit, EnvMap *cubemap);

  void BindToUnit();
  void ResetUnit();
  /* Deletes an owned texture and the combiner list; the registry is emptied. */
  void ReleaseTexture();
  void SetCoordGeneration(int mapping);
  /* desc null or plain: modulate. */
  void SetCombiner(const QV_MaterialDesc *desc, bool plain);

  /* The registry's size, for inspection. */
  static int RegistrySize();
  static void SelectFirstUnit();
  static void SelectUnit(int unit);
  static void ResetAllUnits();
  /* Splits a 3 x 2 environment image into the map's six faces. */
  static void SplitEnvironmentImage(EnvMap *cubemap);

private:
  static void SplitFaces(ImBuf *ibuf, EnvMap *cubemap);
  static void FreeFaces(EnvMap *cubemap);

  unsigned int m_texture = 0;
  bool m_ok = false;
  bool m_owns_name = false;
  unsigned int m_type = 0;
  int m_unit = 0;
  unsigned int m_env_list = 0;
};
