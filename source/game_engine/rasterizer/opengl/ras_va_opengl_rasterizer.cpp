#include "RAS_VAOpenGLRasterizer.h"

#include <GL/glew.h>

#include "RAS_GLCapabilities.h"
#include "RAS_PrimitiveArray.h"

#include <cstring>

static const GLsizei ras_stride = GLsizei(sizeof(RAS_MeshVertex));

bool RAS_VAOpenGLRasterizer::Init()
{
  if (!RAS_OpenGLRasterizer::Init()) {
    return false;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

void RAS_VAOpenGLRasterizer::Exit()
{
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  RAS_OpenGLRasterizer::Exit();
}

static bool ras_is_array_source(int source, bool attrib)
{
  switch (source) {
    case RAS_IRasterizer::TEXCO_ORCO:
    case RAS_IRasterizer::TEXCO_GLOB:
    case RAS_IRasterizer::TEXCO_UV1:
    case RAS_IRasterizer::TEXCO_NORM:
    case RAS_IRasterizer::TEXCO_TANGENT:
    case RAS_IRasterizer::TEXCO_UV2:
      return true;
    case RAS_IRasterizer::TEXCO_VCOL:
      return attrib;
    default:
      return false;
  }
}

void RAS_VAOpenGLRasterizer::EnableTexCoordArrays(bool enable)
{
  if (enable) {
    std::memcpy(m_last_texco, m_texco, sizeof(m_texco));
    std::memcpy(m_last_attrib, m_attrib, sizeof(m_attrib));
    m_last_texco_num = m_texco_num;
    m_last_attrib_num = m_attrib_num;
  }
  if (RAS_GLCapabilities::HasMultitexture()) {
    for (int unit = 0; unit < m_last_texco_num; unit++) {
      glClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
      if (enable && ras_is_array_source(m_last_texco[unit], false)) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      }
    }
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  else if (m_last_texco_num != 0) {
    if (enable) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  if (RAS_GLCapabilities::HasVertexProgram()) {
    for (int unit = 0; unit < m_last_attrib_num; unit++) {
      if (enable && ras_is_array_source(m_last_attrib[unit], true)) {
        glEnableVertexAttribArrayARB(GLuint(unit));
      }
      else {
        glDisableVertexAttribArrayARB(GLuint(unit));
      }
    }
  }
  if (!enable) {
    m_last_texco_num = 0;
    m_last_attrib_num = 0;
  }
}

void RAS_VAOpenGLRasterizer::TexCoordPointers(const RAS_MeshVertex *tv)
{
  if (RAS_GLCapabilities::HasMultitexture()) {
    for (int unit = 0; unit < m_texco_num; unit++) {
      glClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
      if ((tv->getFlag() & RAS_MeshVertex::SECOND_UV) && int(tv->getUnit()) == unit) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, ras_stride, tv->getUV2());
        continue;
      }
      switch (m_texco[unit]) {
        case TEXCO_ORCO:
        case TEXCO_GLOB:
          glTexCoordPointer(3, GL_FLOAT, ras_stride, tv->getXYZ());
          break;
        case TEXCO_UV1:
          glTexCoordPointer(2, GL_FLOAT, ras_stride, tv->getUV1());
          break;
        case TEXCO_NORM:
          glTexCoordPointer(3, GL_FLOAT, ras_stride, tv->getNormal());
          break;
        case TEXCO_TANGENT:
          glTexCoordPointer(4, GL_FLOAT, ras_stride, tv->getTangent());
          break;
        case TEXCO_UV2:
          glTexCoordPointer(2, GL_FLOAT, ras_stride, tv->getUV2());
          break;
        default:
          break;
      }
    }
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  if (RAS_GLCapabilities::HasVertexProgram()) {
    for (int unit = 0; unit < m_attrib_num; unit++) {
      const GLuint index = GLuint(unit);
      switch (m_attrib[unit]) {
        case TEXCO_ORCO:
        case TEXCO_GLOB:
          glVertexAttribPointerARB(index, 3, GL_FLOAT, GL_FALSE, ras_stride, tv->getXYZ());
          break;
        case TEXCO_UV1:
          glVertexAttribPointerARB(index, 2, GL_FLOAT, GL_FALSE, ras_stride, tv->getUV1());
          break;
        case TEXCO_NORM:
          glVertexAttribPointerARB(index, 3, GL_FLOAT, GL_FALSE, ras_stride, tv->getNormal());
          break;
        case TEXCO_TANGENT:
          glVertexAttribPointerARB(index, 4, GL_FLOAT, GL_FALSE, ras_stride, tv->getTangent());
          break;
        case TEXCO_UV2:
          glVertexAttribPointerARB(index, 2, GL_FLOAT, GL_FALSE, ras_stride, tv->getUV2());
          break;
        case TEXCO_VCOL:
          glVertexAttribPointerARB(index, 4, GL_UNSIGNED_BYTE, GL_FALSE, ras_stride,
                                   tv->getRGBA());
          break;
        default:
          break;
      }
    }
  }
}

void RAS_VAOpenGLRasterizer::DrawArrays(RAS_MeshSlot &ms, bool linesonly, bool multi)
{
  RAS_MeshSlot::iterator it;
  for (ms.Begin(it); !ms.IsEnd(it); ms.Next(it)) {
    if (it.totindex == 0) {
      continue;
    }
    const GLenum drawmode = it.array->m_type == RAS_PrimitiveArray::LINE
                                ? GL_LINES
                                : (it.array->m_type == RAS_PrimitiveArray::QUAD ? GL_QUADS
                                                                               : GL_TRIANGLES);
    bool colour_array = false;
    if (drawmode != GL_LINES) {
      if (linesonly) {
        glColor4d(0.0, 0.0, 0.0, 1.0);
      }
      else if (!ms.m_bObjectColour) {
        glColor4d(0.0, 0.0, 0.0, 1.0);
        glEnableClientState(GL_COLOR_ARRAY);
        colour_array = true;
      }
      else {
        glDisableClientState(GL_COLOR_ARRAY);
        const MT_Vector4 &c = ms.m_RGBAcolour;
        glColor4d(c[0], c[1], c[2], c[3]);
      }
    }
    else {
      glColor4d(0.0, 0.0, 0.0, 1.0);
    }
    const RAS_MeshVertex *vertex = it.vertex;
    glVertexPointer(3, GL_FLOAT, ras_stride, vertex->getXYZ());
    glNormalPointer(GL_FLOAT, ras_stride, vertex->getNormal());
    if (!linesonly) {
      if (multi) {
        TexCoordPointers(vertex);
      }
      else {
        glTexCoordPointer(2, GL_FLOAT, ras_stride, vertex->getUV1());
      }
      if (colour_array) {
        glColorPointer(4, GL_UNSIGNED_BYTE, ras_stride, vertex->getRGBA());
      }
    }
    glDrawElements(drawmode, it.totindex, GL_UNSIGNED_SHORT, it.index);
  }
}

void RAS_VAOpenGLRasterizer::DrawPrimitives(RAS_MeshSlot &ms)
{
  if (ms.m_pDerivedMesh != nullptr) {
    RAS_OpenGLRasterizer::IndexPrimitivesInternal(ms, false);
    return;
  }
  const bool linesonly = m_drawingmode < DRAW_SOLID;
  if (!linesonly) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  DrawArrays(ms, linesonly, false);
  if (!linesonly) {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  }
}

void RAS_VAOpenGLRasterizer::DrawPrimitivesMulti(RAS_MeshSlot &ms)
{
  if (ms.m_pDerivedMesh != nullptr) {
    RAS_OpenGLRasterizer::IndexPrimitivesInternal(ms, true);
    return;
  }
  const bool linesonly = m_drawingmode < DRAW_SOLID;
  if (!linesonly) {
    EnableTexCoordArrays(true);
  }
  DrawArrays(ms, linesonly, true);
  if (!linesonly) {
    EnableTexCoordArrays(false);
  }
  glDisableClientState(GL_COLOR_ARRAY);
}
