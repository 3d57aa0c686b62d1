/* Writes the library's changes into the caller's arrays. Every overwritten value and count is
 * journalled during a collapse step, so a step that fails half-way can be taken back and the
 * caller keeps the last complete mesh. */
#pragma once

#include "LOD_Index.h"

#include <utility>

struct LOD_DecimationInfo;
class LOD_Mesh;

class LOD_BufferWriter
{
public:
  explicit LOD_BufferWriter(LOD_DecimationInfo &info) : m_info(info) {}

  /* Positions of the vertices as floats. */
  void write_positions(const LOD_Mesh &mesh, const LOD_IndexList &verts);
  /* The three corners of the faces. */
  void write_faces(const LOD_Mesh &mesh, const LOD_IndexList &faces);
  void write_face(const LOD_Mesh &mesh, LOD_Index f);
  void write_normal(LOD_Index v, const float normal[3]);
  /* The normal of slot from into slot v (no count changes). */
  void move_normal(LOD_Index from, LOD_Index v);
  /* The last triangle into slot f, one triangle less. */
  void remove_triangle(LOD_Index f);
  /* The last position into slot v, one vertex less. */
  void remove_position(LOD_Index v);

  /* Start of a step: forget the journal. */
  void begin();
  /* Puts back every value and count written since begin(). */
  void rollback();

private:
  void set_float(float *slot, float value);
  void set_int(int *slot, int value);

  LOD_DecimationInfo &m_info;
  std::vector<std::pair<float *, float>> m_float_journal;
  std::vector<std::pair<int *, int>> m_int_journal;
};
