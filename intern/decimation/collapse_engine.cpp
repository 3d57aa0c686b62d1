/* One step: take the edge of least error from the heap; a refused collapse parks it for good
 * (key minus infinity); a collapse moves both ends to the target, sums their quadrics, writes
 * the changed normals, positions and faces back, keys the new edges, and deletes what became
 * degenerate: edges, then faces, then vertices, highest index first. */
#include "LOD_CollapseEngine.h"

#include "LOD_BufferWriter.h"
#include "LOD_FaceNormals.h"
#include "LOD_Mesh.h"

#include <limits>
#include <new>

/* Keys at or below this are parked edges. */
static constexpr double LOD_KEY_PARKED = -1e50;

bool LOD_CollapseEngine::arm()
{
  try {
    m_quadrics.build(m_mesh, m_normals);
    for (size_t e = 0; e < m_mesh.edges().size(); e++) {
      m_mesh.edges()[e].key = m_quadrics.edge_key(m_mesh, LOD_Index(e));
    }
    m_heap.build(m_mesh);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool LOD_CollapseEngine::step()
{
  std::vector<LOD_MeshEdge> &edges = m_mesh.edges();
  if (edges.empty() || m_heap.empty()) {
    return false;
  }
  const LOD_Index e = m_heap.top();
  if (double(edges[e].key) <= LOD_KEY_PARKED) {
    return false;
  }
  const LOD_Index a = edges[e].v0(), b = edges[e].v1();
  const MT_Vector3 target = m_quadrics.target(m_mesh, e);
  const LOD_ErrorQuadric sum = m_quadrics[a] + m_quadrics[b];

  m_lists.clear();
  if (!LOD_EdgeCollapse::collapse(e, m_mesh, m_lists)) {
    m_heap.remove(m_mesh, 0);
    edges[e].key = -std::numeric_limits<float>::infinity();
    m_heap.insert(m_mesh, e);
    m_lists.clear();
    return true;
  }

  std::vector<LOD_MeshVertex> &verts = m_mesh.vertices();
  verts[a].pos = target;
  verts[b].pos = target;
  m_quadrics[a] = sum;
  m_quadrics[b] = sum;

  m_normals.update(m_mesh, m_lists.changed_faces);
  for (LOD_Index v : m_lists.changed_vertices) {
    const MT_Vector3 n = m_normals.vertex_normal(m_mesh, v, m_lists.scratch);
    const float normal[3] = {float(n[0]), float(n[1]), float(n[2])};
    m_writer.write_normal(v, normal);
  }
  m_writer.write_positions(m_mesh, m_lists.changed_vertices);
  m_writer.write_faces(m_mesh, m_lists.changed_faces);

  m_quadrics.edge_keys(m_mesh, m_lists.new_edges);
  for (LOD_Index n : m_lists.new_edges) {
    m_heap.insert(m_mesh, n);
  }
  for (LOD_Index d : m_lists.degenerate_edges) {
    if (edges[d].heap_slot >= 0) {
      m_heap.remove(m_mesh, edges[d].heap_slot);
      edges[d].heap_slot = -1;
    }
  }
  for (LOD_Index v : m_lists.degenerate_vertices) {
    m_quadrics.remove(v);
  }
  for (LOD_Index f : m_lists.degenerate_faces) {
    m_normals.remove(f);
  }
  /* Each deletion moves the then-last normal, as the vertex deletions below move the last
   * position: with several vertices going at once the last one steps down each time. */
  {
    LOD_Index last = LOD_Index(verts.size());
    for (LOD_Index v : m_lists.degenerate_vertices) {
      last--;
      m_writer.move_normal(last, v);
    }
  }
  for (LOD_Index d : m_lists.degenerate_edges) {
    m_mesh.delete_edge(d, &m_heap);
  }
  for (LOD_Index f : m_lists.degenerate_faces) {
    m_mesh.delete_face(f, &m_writer);
  }
  for (LOD_Index v : m_lists.degenerate_vertices) {
    m_mesh.delete_vertex(v, &m_writer);
  }
  m_lists.clear();
  return true;
}
