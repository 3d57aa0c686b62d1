/*
 * Holds the drawing settings of a material and its face texture, and hands them to the rasterizer.
 * Activate is meant to be called repeatedly: true means that a pass is ready to draw, false that
 * there are no more. With a script material set, that object decides; otherwise DefaultActivate
 * prepares a single pass, and skips the work if the caller's caching key shows that this state is
 * already in place. Initialize drops the script material, so one has to be set after it.
 */
#include "DV_PolygonMaterial.h"

#include "RAS_GPUServices.h"
#include "RAS_IRasterizer.h"

#include "image_types.h"
#include "material_types.h"
#include "meshdata_types.h"

DV_PolygonMaterial::~DV_PolygonMaterial()
{
  Py_XDECREF(m_script_material);
}

void DV_PolygonMaterial::Initialize(const TextString &texname, Material *ma, int materialindex,
                                    int tile, int tilexrep, int tileyrep, int mode, int transp,
                                    bool alpha, bool zsort, int lightlayer, MTFace *tface,
                                    unsigned int *mcol)
{
  (void)lightlayer;
  RAS_IPolyMaterial::Initialize(texname, TextString(ma != nullptr ? ma->id.name : ""),
                                materialindex, tile, tilexrep, tileyrep, mode, transp, alpha,
                                zsort);
  m_tface = tface;
  m_mcol = mcol;
  m_material = ma;
  SetScriptMaterial(nullptr);
  m_pass = 0;
}

void DV_PolygonMaterial::SetLighting(const MT_Vector3 &specular, float shininess,
                                     const MT_Vector3 &diffuse)
{
  m_specular = specular;
  m_shininess = shininess;
  m_diffuse = diffuse;
}

void DV_PolygonMaterial::SetScriptMaterial(PyObject *material)
{
  // The new reference is taken before the old one is released; otherwise setting the same object
  // again could free it in between. Null clears the script material.
  Py_XINCREF(material);
  Py_XDECREF(m_script_material);
  m_script_material = material;
}

void DV_PolygonMaterial::GetRGBAColour(unsigned char *rgba) const
{
  if (m_material == nullptr) {
    RAS_IPolyMaterial::GetRGBAColour(rgba);
    return;
  }
  const float values[4] = {m_material->r, m_material->g, m_material->b, m_material->alpha};
  for (int i = 0; i < 4; i++) {
    // The cast drops the fraction: 0.5 gives 127 and 1.0 gives 255.
    rgba[i] = (unsigned char)(int(values[i] * 255.0f));
  }
}

bool DV_PolygonMaterial::Activate(RAS_IRasterizer *rasty, const void *&cachingInfo) const
{
  if (m_script_material != nullptr) {
    return ActivateScriptMaterial(rasty, cachingInfo);
  }
  // The first call prepares the state and returns true; the second resets the count and returns
  // false. A caller that stops before the false leaves it for the next Activate, which then
  // prepares nothing.
  if (m_pass++ == 0) {
    DefaultActivate(rasty, cachingInfo);
    return true;
  }
  m_pass = 0;
  return false;
}

void DV_PolygonMaterial::DefaultActivate(RAS_IRasterizer *rasty, const void *&cachingInfo) const
{
  if (cachingInfo == CachingKey()) {
    return;
  }
  // A null key means that no earlier state is known, so the face image setup is reset before the
  // new one is made.
  if (cachingInfo == nullptr) {
    GPU_face_image_setup(nullptr, false);
  }
  cachingInfo = CachingKey();
  if ((m_drawingmode & TEX) && rasty->GetDrawingMode() == RAS_IRasterizer::DRAW_TEXTURED) {
    if (m_tface != nullptr && m_tface->tpage != nullptr) {
      GPU_image_time_update(m_tface->tpage, rasty->GetTime());
    }
    GPU_face_image_setup(m_tface, true);
  }
  else {
    GPU_face_image_setup(nullptr, false);
  }
  rasty->SetCullFace(!(m_drawingmode & TWOSIDE));
  // Drawing modes ordered below DRAW_SOLID use lines whatever the face setting says.
  rasty->SetLines((m_drawingmode & LINE) || rasty->GetDrawingMode() < RAS_IRasterizer::DRAW_SOLID);
  rasty->SetSpecularity(float(m_specular[0]), float(m_specular[1]), float(m_specular[2]),
                        m_specularity);
  rasty->SetShininess(m_shininess);
  rasty->SetDiffuse(float(m_diffuse[0]), float(m_diffuse[1]), float(m_diffuse[2]), 1.0f);
  if (m_material != nullptr) {
    rasty->SetPolygonOffset(-m_material->zoffs, 0.0f);
  }
}
