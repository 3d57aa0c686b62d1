/*
 * Puts the decimation's changes into the caller's position, normal and triangle arrays and the two
 * counts, journalling each slot's old value on the way. A step opens with begin(), which empties
 * both journals; the write, move and remove methods then go through set_float and set_int, and
 * rollback() undoes what was recorded. A write that bypassed those two setters would survive a
 * rollback.
 */
#include "LOD_BufferWriter.h"

#include "LOD_Mesh.h"
#include "LOD_decimation.h"

// The old value is journalled before the write, so if emplace_back throws, the slot is still
// unchanged and needs no undoing.
void LOD_BufferWriter::set_float(float *slot, float value)
{
  m_float_journal.emplace_back(slot, *slot);
  *slot = value;
}

void LOD_BufferWriter::set_int(int *slot, int value)
{
  m_int_journal.emplace_back(slot, *slot);
  *slot = value;
}

void LOD_BufferWriter::write_positions(const LOD_Mesh &mesh, const LOD_IndexList &verts)
{
  for (LOD_Index v : verts) {
    const MT_Vector3 &p = mesh.vertices()[LOD_index(v)].pos;
    float *out = m_info.positions + 3 * size_t(LOD_index(v));
    for (int k = 0; k < 3; k++) {
      set_float(out + k, float(p[k]));
    }
  }
}

void LOD_BufferWriter::write_face(const LOD_Mesh &mesh, LOD_Index f)
{
  const std::array<LOD_Index, 3> c = mesh.faces()[LOD_index(f)].vertices();
  int *out = m_info.triangles + 3 * size_t(LOD_index(f));
  for (int k = 0; k < 3; k++) {
    set_int(out + k, int(c[size_t(k)]));
  }
}

void LOD_BufferWriter::write_faces(const LOD_Mesh &mesh, const LOD_IndexList &faces)
{
  for (LOD_Index f : faces) {
    write_face(mesh, f);
  }
}

void LOD_BufferWriter::write_normal(LOD_Index v, const float normal[3])
{
  float *out = m_info.normals + 3 * size_t(LOD_index(v));
  for (int k = 0; k < 3; k++) {
    set_float(out + k, normal[k]);
  }
}

void LOD_BufferWriter::move_normal(LOD_Index from, LOD_Index v)
{
  if (LOD_index(from) != LOD_index(v)) {
    const float moved[3] = {m_info.normals[3 * size_t(from)], m_info.normals[3 * size_t(from) + 1],
                            m_info.normals[3 * size_t(from) + 2]};
    write_normal(v, moved);
  }
}

// With 10 triangles, removing 3 copies triangle 9 into slot 3 and lowers the count to 9; removing
// 9 just lowers the count. The engine removes the highest index first, so the triangle moved is
// never one still waiting for removal.
void LOD_BufferWriter::remove_triangle(LOD_Index f)
{
  const size_t last = size_t(m_info.triangle_total - 1);
  if (size_t(LOD_index(f)) != last) {
    int *slot = m_info.triangles + 3 * size_t(LOD_index(f));
    for (int k = 0; k < 3; k++) {
      set_int(slot + k, m_info.triangles[3 * last + size_t(k)]);
    }
  }
  set_int(&m_info.triangle_total, m_info.triangle_total - 1);
}

void LOD_BufferWriter::remove_position(LOD_Index v)
{
  const size_t last = size_t(m_info.vertex_total - 1);
  if (size_t(LOD_index(v)) != last) {
    float *slot = m_info.positions + 3 * size_t(LOD_index(v));
    for (int k = 0; k < 3; k++) {
      set_float(slot + k, m_info.positions[3 * last + size_t(k)]);
    }
  }
  set_int(&m_info.vertex_total, m_info.vertex_total - 1);
}

void LOD_BufferWriter::begin()
{
  m_float_journal.clear();
  m_int_journal.clear();
}

void LOD_BufferWriter::rollback()
{
  // Newest entry first: a slot that went from 1 to 2 to 3 returns to 2, then to 1, its value
  // before the step.
  for (auto it = m_float_journal.rbegin(); it != m_float_journal.rend(); ++it) {
    *it->first = it->second;
  }
  for (auto it = m_int_journal.rbegin(); it != m_int_journal.rend(); ++it) {
    *it->first = it->second;
  }
  begin();
}
