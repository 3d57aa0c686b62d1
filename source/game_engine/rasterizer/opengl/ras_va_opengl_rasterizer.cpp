/*
 * Draws mesh slots from vertex arrays: GL is pointed at the attributes inside RAS_MeshVertex, and
 * each non-empty part of a slot goes out in one indexed draw. DrawPrimitives and
 * DrawPrimitivesMulti enable the texture arrays, let DrawArrays set the pointers and draw, and
 * then disable them again. The vertex and normal arrays stay on from Init, while DrawArrays
 * decides on the colour array for each part. EnableTexCoordArrays keeps a copy of the texture
 * layout from its enabling to its disabling call, so the two belong in pairs. Slots with a derived
 * mesh go to the base class instead.
 */
#include "RAS_VAOpenGLRasterizer.h"

#include <GL/glew.h>

#include "RAS_GLCapabilities.h"
#include "RAS_PrimitiveArray.h"

#include <cstring>

// Attributes are interleaved, so each pointer call steps by a whole vertex.
static const GLsizei ras_stride = GLsizei(sizeof(RAS_MeshVertex));

// The base class is set up first; if that fails, no array state is touched.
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

// The enabling call copies the layout and the disabling call works from that copy, so the same
// units are switched off even if m_texco or m_attrib has changed in between.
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
      // The disabling call switches off each counted unit whatever its source, which also covers
      // units that TexCoordPointers enabled by itself.
      if (enable && SourceSize(m_last_texco[unit], false) > 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      }
    }
    // Unit 0 must be selected again, because the single-texture path of DrawArrays calls
    // glTexCoordPointer without choosing a unit.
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
      if (enable && SourceSize(m_last_attrib[unit], true) > 0) {
        glEnableVertexAttribArrayARB(GLuint(unit));
      }
      else {
        glDisableVertexAttribArrayARB(GLuint(unit));
      }
    }
  }
  // With both counts at zero, a repeated disabling call changes nothing.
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
      const int source = TexCoordSourceFor(*tv, unit);
      if (source != m_texco[unit]) {
        /* The second uv set stands in for a source that may have enabled no array. */
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      const int size = SourceSize(source, false);
      if (size > 0) {
        glTexCoordPointer(size, GL_FLOAT, ras_stride, SourceData(source, *tv));
      }
    }
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  if (RAS_GLCapabilities::HasVertexProgram()) {
    for (int unit = 0; unit < m_attrib_num; unit++) {
      const int source = m_attrib[unit];
      const int size = SourceSize(source, true);
      if (size > 0) {
        // Normalisation is off, so vertex colour bytes reach the shader as 0 to 255 and not as 0
        // to 1.
        glVertexAttribPointerARB(GLuint(unit), size,
                                 source == TEXCO_VCOL ? GL_UNSIGNED_BYTE : GL_FLOAT, GL_FALSE,
                                 ras_stride, SourceData(source, *tv));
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
        // An enabled colour array would take the place of the constant colour set below.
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
    // Indices are 16 bits wide and count from it.vertex, where the pointers above start, so one
    // part can address at most 65536 vertices.
    glDrawElements(drawmode, it.totindex, GL_UNSIGNED_SHORT, it.index);
  }
}

void RAS_VAOpenGLRasterizer::DrawPrimitives(RAS_MeshSlot &ms)
{
  if (ms.m_pDerivedMesh != nullptr) {
    RAS_OpenGLRasterizer::IndexPrimitivesInternal(ms, false);
    return;
  }
  // This relies on the order of the drawing modes: those below DRAW_SOLID get no texture or colour
  // pointers.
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
