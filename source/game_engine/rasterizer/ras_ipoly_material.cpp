/*
 * Holds the settings shared by polygon materials and the default behaviour that derived materials
 * override. Initialize fills in the settings, Equals decides whether two materials count as the
 * same, and UsesLighting decides whether light applies in the rasterizer's current mode. The
 * converter flag in m_flag switches both decisions to another rule. Initialize resets m_flag and
 * m_multimode, so a derived material has to set them after that call.
 */
#include "RAS_IPolyMaterial.h"

#include "RAS_IRasterizer.h"

/* Every Initialize takes the next number, so that materials made later tell apart in debug
 * output; the bucketing key ignores it. */
static unsigned int ras_material_serial = 0;

RAS_IPolyMaterial::RAS_IPolyMaterial()
    : m_texturename("__Dummy_Texture_Name__"), m_materialname("__Dummy_Material_Name__")
{
}

void RAS_IPolyMaterial::AssignName(HashedTextString &name, const TextString &text)
{
  name = HashedTextString(text);
}

void RAS_IPolyMaterial::Initialize(const TextString &texname, const TextString &matname,
                                   int materialindex, int tile, int tilexrep, int tileyrep,
                                   int mode, int transp, bool alpha, bool zsort)
{
  AssignName(m_texturename, texname);
  AssignName(m_materialname, matname);
  m_materialindex = materialindex;
  m_tile = tile;
  m_tilexrep = tilexrep;
  m_tileyrep = tileyrep;
  m_drawingmode = mode;
  m_transp = transp;
  m_alpha = alpha;
  m_zsort = zsort;
  m_materialid = ras_material_serial++;
  m_flag = 0;
  m_multimode = 0;
  m_shininess = 35.0f;
  m_specularity = 1.0f;
  m_diffuse.setValue(0.5, 0.5, 0.5);
  m_specular.setValue(0.5, 0.5, 0.5);
}

// False means that no pass is left, so the base material offers none; an override returns true for
// each pass it wants drawn.
bool RAS_IPolyMaterial::Activate(RAS_IRasterizer *rasty, const void *&cachingInfo) const
{
  (void)rasty;
  (void)cachingInfo;
  return false;
}

void RAS_IPolyMaterial::ActivateForSlot(RAS_MeshSlot *slot, RAS_IRasterizer *rasty) const
{
  (void)slot;
  (void)rasty;
}

/* The rule is this material's alone: converter materials compare their mode sums, the rest
 * their face settings; both compare names by hash only. */
bool RAS_IPolyMaterial::Equals(const RAS_IPolyMaterial &other) const
{
  // A converter material also compares m_flag, so it never equals one without the converter flag.
  // The other rule does not look at flags, so the result can depend on which of the two materials
  // is asked.
  bool same;
  if (m_flag & IS_CONVERTER_MATERIAL) {
    same = m_multimode == other.m_multimode && m_flag == other.m_flag &&
           m_drawingmode == other.m_drawingmode && m_transp == other.m_transp;
  } else {
    same = m_tile == other.m_tile && m_tilexrep == other.m_tilexrep &&
           m_tileyrep == other.m_tileyrep && m_transp == other.m_transp &&
           m_alpha == other.m_alpha && m_zsort == other.m_zsort &&
           m_drawingmode == other.m_drawingmode;
  }
  return same && m_texturename.Hash(0) == other.m_texturename.Hash(0) &&
         m_materialname.Hash(0) == other.m_materialname.Hash(0);
}

void RAS_IPolyMaterial::GetRGBAColour(unsigned char *rgba) const
{
  // Opaque white; the caller must provide room for four bytes.
  rgba[0] = rgba[1] = rgba[2] = rgba[3] = 255;
}

bool RAS_IPolyMaterial::UsesLighting(const RAS_IRasterizer *rasty) const
{
  // Converter materials carry their own light flag and ignore the rasterizer's mode. Others are
  // unlit below solid drawing and in the shadow mode, whatever their LIGHT bit says.
  if (m_flag & IS_CONVERTER_MATERIAL) {
    return m_flag & USE_LIGHT;
  }
  const int mode = rasty->GetDrawingMode();
  if (mode < RAS_IRasterizer::DRAW_SOLID || mode == RAS_IRasterizer::DRAW_SHADOW) {
    return false;
  }
  return m_drawingmode & LIGHT;
}
