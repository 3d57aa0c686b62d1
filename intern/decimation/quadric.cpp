/*
 * Measures how far a point lies from the planes around each vertex, to choose where an edge
 * collapses to and what that costs. build sums the planes of faces and open borders into one
 * quadric per vertex; target and edge_key then add up the quadrics of an edge's two ends. The
 * quadrics run parallel to the mesh's vertex array, so each vertex deletion there needs the
 * matching remove here.
 */
#include "LOD_ErrorQuadric.h"
#include "LOD_QuadricSet.h"

#include "LOD_FaceNormals.h"
#include "LOD_Mesh.h"

/* Border planes weigh this much more than face planes, so open borders keep their shape. */
static constexpr double LOD_BORDER_WEIGHT = 100.0;
static constexpr double LOD_EPSILON = 1e-10;

// Stores the ten distinct entries of the symmetric product of (n, d) with itself, times the
// weight. For a plane through p, d is -n.dot(p).
LOD_ErrorQuadric::LOD_ErrorQuadric(const MT_Vector3 &n, double d, double weight)
    : xx(n[0] * n[0] * weight), xy(n[0] * n[1] * weight), xz(n[0] * n[2] * weight),
      xd(n[0] * d * weight), yy(n[1] * n[1] * weight), yz(n[1] * n[2] * weight),
      yd(n[1] * d * weight), zz(n[2] * n[2] * weight), zd(n[2] * d * weight), dd(d * d * weight)
{
}

LOD_ErrorQuadric &LOD_ErrorQuadric::operator+=(const LOD_ErrorQuadric &q)
{
  xx += q.xx;
  xy += q.xy;
  xz += q.xz;
  xd += q.xd;
  yy += q.yy;
  yz += q.yz;
  yd += q.yd;
  zz += q.zz;
  zd += q.zd;
  dd += q.dd;
  return *this;
}

double LOD_ErrorQuadric::evaluate(const MT_Vector3 &p) const
{
  const double x = p[0], y = p[1], z = p[2];
  // The mixed terms count twice because only half of the symmetric matrix is stored. For a unit
  // normal the sum equals weight * (n.dot(p) + d) squared.
  return xx * x * x + 2.0 * xy * x * y + 2.0 * xz * x * z + 2.0 * xd * x + yy * y * y +
         2.0 * yz * y * z + 2.0 * yd * y + zz * z * z + 2.0 * zd * z + dd;
}

void LOD_QuadricSet::build(const LOD_Mesh &mesh, const LOD_FaceNormals &normals)
{
  m_quadrics.assign(mesh.vertices().size(), LOD_ErrorQuadric());
  const std::vector<LOD_MeshVertex> &verts = mesh.vertices();
  for (size_t f = 0; f < mesh.faces().size(); f++) {
    const std::array<LOD_Index, 3> c = mesh.faces()[f].vertices();
    const MT_Vector3 &n = normals[LOD_Index(f)];
    const LOD_ErrorQuadric q(n, -n.dot(verts[c[0]].pos));
    for (LOD_Index v : c) {
      m_quadrics[v] += q;
    }
  }
  for (const LOD_MeshEdge &edge : mesh.edges()) {
    if (!edge.border()) {
      continue;
    }
    const LOD_Index face = LOD_index_empty(edge.face0) ? edge.face1 : edge.face0;
    if (LOD_index_empty(face)) {
      continue;
    }
    const MT_Vector3 &p0 = verts[edge.v0()].pos;
    const MT_Vector3 e = verts[edge.v1()].pos - p0;
    // The cross product lies in the face and is perpendicular to the edge, so it is the normal of
    // a plane standing upright on the border. An edge along x in a face facing z gives (0, -1, 0).
    MT_Vector3 m = e.cross(normals[LOD_index(face)]);
    // An edge with almost no length has no usable direction, and the division below would blow up.
    if (m.length2() < LOD_EPSILON) {
      continue;
    }
    m = m / m.length();
    const LOD_ErrorQuadric q(m, -m.dot(p0), LOD_BORDER_WEIGHT);
    m_quadrics[edge.v0()] += q;
    m_quadrics[edge.v1()] += q;
  }
}

MT_Vector3 LOD_QuadricSet::target(const LOD_Mesh &mesh, LOD_Index e) const
{
  const LOD_MeshEdge &edge = mesh.edges()[LOD_index(e)];
  const LOD_ErrorQuadric s = m_quadrics[edge.v0()] + m_quadrics[edge.v1()];
  const MT_Mat3 a = s.matrix();
  // The least error is where the gradient vanishes, which is a linear system. On flat ground the
  // planes fix no single point and the determinant is near zero, so the midpoint is used.
  if (std::fabs(a.determinant()) >= LOD_EPSILON) {
    return -(a.inverse() * s.vector());
  }
  return (mesh.vertices()[edge.v0()].pos + mesh.vertices()[edge.v1()].pos) * 0.5;
}

float LOD_QuadricSet::edge_key(const LOD_Mesh &mesh, LOD_Index e) const
{
  const LOD_MeshEdge &edge = mesh.edges()[LOD_index(e)];
  const MT_Vector3 t = target(mesh, e);
  const double cost = m_quadrics[edge.v0()].evaluate(t) + m_quadrics[edge.v1()].evaluate(t);
  // Negated because the heap keeps its largest key on top, which makes the cheapest collapse come
  // first.
  return -float(cost);
}

// Only stores the keys; edges already in a heap are not moved to their new places by this.
void LOD_QuadricSet::edge_keys(LOD_Mesh &mesh, const LOD_IndexList &edges) const
{
  for (LOD_Index e : edges) {
    mesh.edges()[LOD_index(e)].key = edge_key(mesh, e);
  }
}

void LOD_QuadricSet::remove(LOD_Index v)
{
  v = LOD_index(v);
  // Mirrors LOD_Mesh::delete_vertex: the last entry drops into slot v, so index v means the same
  // vertex in both arrays.
  if (v + 1 != m_quadrics.size()) {
    m_quadrics[v] = m_quadrics.back();
  }
  m_quadrics.pop_back();
}
