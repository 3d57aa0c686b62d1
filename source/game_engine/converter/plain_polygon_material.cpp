/*
 * Sets the GL and rasterizer state of an untextured, single-pass material from the lighting values
 * given to SetLighting.
 */
#include "QV_PlainPolygonMaterial.h"

#include "RAS_IRasterizer.h"

#include <GL/gl.h>

void QV_PlainPolygonMaterial::SetLighting(const MT_Vector3 &specular, float shininess,
                                          const MT_Vector3 &diffuse)
{
  m_specular = specular;
  m_shininess = shininess;
  m_diffuse = diffuse;
  m_specularity = 1.0f;
}

bool QV_PlainPolygonMaterial::Activate(RAS_IRasterizer *rasty, const void *&cachingInfo) const
{
  // Activate is meant to be called until it returns false: the first call gives true for the one
  // pass, the second resets the flag for the next use.
  if (m_pass_drawn) {
    m_pass_drawn = false;
    return false;
  }
  m_pass_drawn = true;
  // An equal key means this material's state is already set.
  if (cachingInfo != CachingKey()) {
    cachingInfo = CachingKey();
    glDisable(GL_TEXTURE_2D);
    rasty->SetTransparencyMode(m_transp);
    rasty->SetCullFace(!(m_drawingmode & TWOSIDE));
    rasty->SetSpecularity(float(m_specular[0]), float(m_specular[1]), float(m_specular[2]),
                          m_specularity);
    rasty->SetShininess(m_shininess);
    rasty->SetDiffuse(float(m_diffuse[0]), float(m_diffuse[1]), float(m_diffuse[2]), 1.0f);
  }
  return true;
}
