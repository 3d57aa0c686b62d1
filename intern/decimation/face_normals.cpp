/*
 * Computes unit normals from the corner positions and keeps the face normals in an array parallel
 * to the mesh's faces. After a collapse, update() must run once the vertices have moved, and
 * remove() must mirror each face deletion, or the indices drift apart.
 */
#include "LOD_FaceNormals.h"

#include "LOD_Mesh.h"

/* Below this squared length a normal is taken as missing. */
static constexpr double LOD_NORMAL_EPSILON2 = 1e-10;

MT_Vector3 LOD_FaceNormals::face_normal(const LOD_Mesh &mesh, LOD_Index f)
{
  const std::array<LOD_Index, 3> c = mesh.faces()[LOD_index(f)].vertices();
  const MT_Vector3 &p0 = mesh.vertices()[c[0]].pos;
  const MT_Vector3 &p1 = mesh.vertices()[c[1]].pos;
  const MT_Vector3 &p2 = mesh.vertices()[c[2]].pos;
  const MT_Vector3 n = (p1 - p0).cross(p2 - p1);
  // The cross product's length is twice the face's area, so the limit is an area of 5e-6: a right
  // triangle with legs of 0.003 gets the fallback, one with legs of 0.004 does not.
  if (n.length2() < LOD_NORMAL_EPSILON2) {
    return MT_Vector3(1.0, 0.0, 0.0);
  }
  return n / n.length();
}

void LOD_FaceNormals::compute_all(const LOD_Mesh &mesh)
{
  m_normals.clear();
  m_normals.reserve(mesh.faces().size());
  for (size_t f = 0; f < mesh.faces().size(); f++) {
    m_normals.push_back(face_normal(mesh, LOD_Index(f)));
  }
}

void LOD_FaceNormals::update(const LOD_Mesh &mesh, const LOD_IndexList &faces)
{
  for (LOD_Index f : faces) {
    m_normals[LOD_index(f)] = face_normal(mesh, f);
  }
}

MT_Vector3 LOD_FaceNormals::vertex_normal(LOD_Mesh &mesh, LOD_Index v, LOD_IndexList &scratch) const
{
  mesh.vertex_faces({v}, scratch);
  MT_Vector3 sum(0.0, 0.0, 0.0);
  for (LOD_Index f : scratch) {
    sum += m_normals[f];
  }
  if (sum.length2() < LOD_NORMAL_EPSILON2) {
    return MT_Vector3(1.0, 0.0, 0.0);
  }
  return sum / sum.length();
}

void LOD_FaceNormals::remove(LOD_Index f)
{
  f = LOD_index(f);
  if (f + 1 != m_normals.size()) {
    m_normals[f] = m_normals.back();
  }
  m_normals.pop_back();
}
