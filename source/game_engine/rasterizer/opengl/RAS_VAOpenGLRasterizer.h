/* The OpenGL rasterizer drawing mesh slots with vertex arrays straight from the packed vertex
 * records; it remembers which texture-coordinate and attribute arrays it enabled, so that it
 * disables the same ones afterwards. */
#pragma once

#include "RAS_OpenGLRasterizer.h"

class RAS_VAOpenGLRasterizer : public RAS_OpenGLRasterizer
{
public:
  GUARDED_CLASS_ALLOC("RAS_VAOpenGLRasterizer")

  explicit RAS_VAOpenGLRasterizer(RAS_ICanvas *canvas) : RAS_OpenGLRasterizer(canvas) {}

  bool Init() override;
  void Exit() override;
  /* Culling is left alone: only the mode is stored. */
  void SetDrawingMode(int mode) override { m_drawingmode = mode; }
  bool UsesVertexArrays() const override { return true; }

  void DrawPrimitives(RAS_MeshSlot &slot) override;
  void DrawPrimitivesMulti(RAS_MeshSlot &slot) override;

protected:
  void EnableTexCoordArrays(bool enable);
  /* The per-unit pointers of one array, from its first vertex. */
  void TexCoordPointers(const RAS_MeshVertex *vertex);
  /* multi sets the per-unit pointers instead of uv1. */
  void DrawArrays(RAS_MeshSlot &slot, bool linesonly, bool multi);

  int m_last_texco[MAX_TEXCOORDS] = {};
  int m_last_attrib[MAX_ATTRIBS] = {};
  int m_last_texco_num = 0;
  int m_last_attrib_num = 0;
};
