/* Collapsing edge (a, b) merges a into b:
 * 1. the degenerate edges are every edge at a or b, the zone the faces around either, the ring
 *    the zone's other edges;
 * 2. the topology test refuses merges that would pinch the surface;
 * 3. a's and b's edges leave every edge list, the ring forgets the zone's faces, the zone's
 *    corners a become b;
 * 4. faces that kept three corners are connected again (creating b's edges anew), the rest and
 *    whatever lost all its edges or faces is listed for deletion, highest index first. */
#include "LOD_EdgeCollapse.h"

#include "LOD_Mesh.h"

#include <algorithm>
#include <functional>

/* Room for a typical neighbourhood, so steps do not allocate. */
static constexpr size_t LOD_LIST_ROOM = 32;

LOD_CollapseLists::LOD_CollapseLists()
{
  for (LOD_IndexList *list :
       {&degenerate_edges, &degenerate_faces, &degenerate_vertices, &new_edges, &changed_faces,
        &changed_vertices, &zone_faces, &zone_edges, &zone_vertices, &ring_edges, &scratch}) {
    list->reserve(LOD_LIST_ROOM);
  }
  pairs.reserve(LOD_LIST_ROOM);
}

void LOD_CollapseLists::clear()
{
  for (LOD_IndexList *list :
       {&degenerate_edges, &degenerate_faces, &degenerate_vertices, &new_edges, &changed_faces,
        &changed_vertices, &zone_faces, &zone_edges, &zone_vertices, &ring_edges, &scratch}) {
    list->clear();
  }
  pairs.clear();
}

bool LOD_EdgeCollapse::topology_test(const LOD_Mesh &mesh, const LOD_IndexList &edges, LOD_Index e,
                                     std::vector<uint64_t> &scratch)
{
  if (edges.empty()) {
    return true;
  }
  const LOD_MeshEdge &collapsed = mesh.edges()[LOD_index(e)];
  const LOD_Index a = collapsed.v0(), b = collapsed.v1();
  scratch.clear();
  for (LOD_Index d : edges) {
    const LOD_MeshEdge &edge = mesh.edges()[LOD_index(d)];
    LOD_Index u = edge.v0() == a ? b : edge.v0();
    LOD_Index w = edge.v1() == a ? b : edge.v1();
    if (w < u) {
      std::swap(u, w);
    }
    scratch.push_back((uint64_t(u) << 32) | w);
  }
  std::sort(scratch.begin(), scratch.end());
  int shared = 0;
  for (size_t i = 1; i < scratch.size(); i++) {
    shared += scratch[i] == scratch[i - 1];
  }
  return shared > (collapsed.border() ? 1 : 2);
}

bool LOD_EdgeCollapse::collapse(LOD_Index e, LOD_Mesh &mesh, LOD_CollapseLists &lists)
{
  e = LOD_index(e);
  const LOD_Index a = mesh.edges()[e].v0(), b = mesh.edges()[e].v1();
  std::vector<LOD_MeshVertex> &verts = mesh.vertices();
  std::vector<LOD_MeshEdge> &edges = mesh.edges();
  std::vector<LOD_MeshFace> &faces = mesh.faces();

  LOD_IndexList &degenerate_edges = lists.degenerate_edges;
  mesh.union_edges({&verts[a].edges, &verts[b].edges}, degenerate_edges);
  mesh.vertex_faces({a, b}, lists.zone_faces);
  mesh.union_faces_edges(lists.zone_faces, lists.zone_edges);
  mesh.difference_edges(lists.zone_edges, degenerate_edges, lists.ring_edges);
  if (topology_test(mesh, degenerate_edges, e, lists.pairs)) {
    return false;
  }
  mesh.union_faces_vertices(lists.zone_faces, lists.zone_vertices);

  for (LOD_Index d : degenerate_edges) {
    verts[edges[d].v0()].remove_edge(d);
    verts[edges[d].v1()].remove_edge(d);
  }
  for (LOD_Index f : lists.zone_faces) {
    faces[f].set_tag(1);
  }
  for (LOD_Index r : lists.ring_edges) {
    LOD_MeshEdge &ring = edges[r];
    for (LOD_Index *slot : {&ring.face0, &ring.face1}) {
      if (!LOD_index_empty(*slot) && faces[LOD_index(*slot)].tag() != 0) {
        *slot = LOD_INDEX_NONE;
      }
    }
  }
  for (LOD_Index f : lists.zone_faces) {
    faces[f].set_tag(0);
  }

  for (LOD_Index f : lists.zone_faces) {
    const std::array<LOD_Index, 3> c = faces[f].vertices();
    if (c[0] == a || c[1] == a || c[2] == a) {
      faces[f].replace_vertex(a, b);
    }
    (faces[f].degenerate() ? lists.degenerate_faces : lists.changed_faces).push_back(f);
  }
  for (LOD_Index f : lists.changed_faces) {
    mesh.connect_face(f, lists.new_edges);
  }
  for (LOD_Index r : lists.ring_edges) {
    if (edges[r].degenerate()) {
      /* Not reachable on a manifold zone; an edge left in an edge list would outlive its
       * deletion, so it leaves them here like the edges at a and b. */
      verts[edges[r].v0()].remove_edge(r);
      verts[edges[r].v1()].remove_edge(r);
      degenerate_edges.push_back(r);
    }
  }
  for (LOD_Index v : lists.zone_vertices) {
    (verts[v].degenerate() ? lists.degenerate_vertices : lists.changed_vertices).push_back(v);
  }

  std::sort(degenerate_edges.begin(), degenerate_edges.end(), std::greater<LOD_Index>());
  std::sort(lists.degenerate_faces.begin(), lists.degenerate_faces.end(),
            std::greater<LOD_Index>());
  std::sort(lists.degenerate_vertices.begin(), lists.degenerate_vertices.end(),
            std::greater<LOD_Index>());
  return true;
}
