/*
 * Keeps an indexed triangle mesh in three arrays whose vertices, edges and faces name one another
 * by index. Triangles enter through add_triangle, which finds or creates their edges. Each delete
 * call fills the freed slot with the last element and renames it wherever it is referenced, so an
 * index held across a delete may afterwards mean another element. The set operations mark elements
 * with tags, which must be zero on entry and are zeroed again before a normal return. Broken
 * connectivity raises LOD_MeshException, at times after part of a change has been written.
 */
#include "LOD_Mesh.h"

#include "LOD_BufferWriter.h"
#include "LOD_EdgeHeap.h"

#include <stdexcept>

void LOD_MeshVertex::replace_edge(LOD_Index old_edge, LOD_Index new_edge)
{
  for (LOD_Index &e : edges) {
    if (LOD_index_same(e, old_edge)) {
      e = new_edge;
      return;
    }
  }
  throw LOD_MeshException(LOD_MeshException::e_search_error);
}

// The last entry takes the removed one's place, so the list order is not kept. A missing edge is
// an ordinary result here, while replace_edge throws for it.
bool LOD_MeshVertex::remove_edge(LOD_Index e)
{
  for (size_t i = 0; i < edges.size(); i++) {
    if (LOD_index_same(edges[i], e)) {
      edges[i] = edges.back();
      edges.pop_back();
      return true;
    }
  }
  return false;
}

// On a border edge this returns the empty slot's value, so callers have to test the result before
// indexing with it.
LOD_Index LOD_MeshEdge::other_face(LOD_Index f) const
{
  if (LOD_index_same(face0, f)) {
    return face1;
  }
  if (LOD_index_same(face1, f)) {
    return face0;
  }
  throw LOD_MeshException(LOD_MeshException::e_search_error);
}

void LOD_MeshEdge::replace_face(LOD_Index old_face, LOD_Index new_face)
{
  if (LOD_index_same(face0, old_face)) {
    face0 = new_face;
  } else if (LOD_index_same(face1, old_face)) {
    face1 = new_face;
  } else {
    throw LOD_MeshException(LOD_MeshException::e_search_error);
  }
}

void LOD_MeshEdge::replace_vertex(LOD_Index old_vert, LOD_Index new_vert)
{
  if (LOD_index_same(end0, old_vert)) {
    end0 = LOD_index(new_vert);
  } else if (LOD_index_same(end1, old_vert)) {
    // The bits of end1 above the index mask hold the edge's tag and must survive the new index.
    // With tag 7, replacing 2 by 5 turns 2 | 7 << 24 into 5 | 7 << 24.
    end1 = (end1 & ~LOD_INDEX_MASK) | LOD_index(new_vert);
  } else {
    throw LOD_MeshException(LOD_MeshException::e_search_error);
  }
  // The check runs after the write, so an edge that throws here already has two equal ends.
  if (LOD_index_same(end0, end1)) {
    throw LOD_MeshException(LOD_MeshException::e_non_manifold);
  }
}

// Unlike the edge version, this accepts a result with two equal corners; the face is then
// degenerate and the caller has to deal with it.
void LOD_MeshFace::replace_vertex(LOD_Index old_vert, LOD_Index new_vert)
{
  if (LOD_index_same(corner0, old_vert)) {
    corner0 = LOD_index(new_vert);
  } else if (LOD_index_same(corner1, old_vert)) {
    corner1 = (corner1 & ~LOD_INDEX_MASK) | LOD_index(new_vert);
  } else if (LOD_index_same(corner2, old_vert)) {
    corner2 = LOD_index(new_vert);
  } else {
    throw LOD_MeshException(LOD_MeshException::e_search_error);
  }
}

void LOD_Mesh::set_vertices(std::vector<LOD_MeshVertex> &&verts)
{
  // The new vertices should come with empty edge lists, because the edge array those lists index
  // is cleared here.
  m_verts = std::move(verts);
  m_edges.clear();
  m_faces.clear();
  m_edges.reserve(m_verts.size() / 2);
  m_faces.reserve(m_verts.size() / 2);
}

LOD_Index LOD_Mesh::find_edge(LOD_Index a, LOD_Index b) const
{
  // Searching only the list of a is enough, since an edge is listed at both its ends. The ends are
  // compared both ways round, so (0, 2) and (2, 0) find the same edge.
  for (LOD_Index e : m_verts[LOD_index(a)].edges) {
    const LOD_MeshEdge &edge = m_edges[LOD_index(e)];
    if ((LOD_index_same(edge.end0, a) && LOD_index_same(edge.end1, b)) ||
        (LOD_index_same(edge.end0, b) && LOD_index_same(edge.end1, a))) {
      return LOD_index(e);
    }
  }
  return LOD_INDEX_NONE;
}

// The first triangle on a pair of vertices creates the edge, the second fills its free face slot
// and a third throws. For triangles (0, 1, 2) and (0, 2, 3), face 0 creates (2, 0) and face 1
// joins it. Only created edges are appended to new_edges.
void LOD_Mesh::insert_edge(LOD_Index a, LOD_Index b, LOD_Index face, LOD_IndexList &new_edges)
{
  a = LOD_index(a);
  b = LOD_index(b);
  if (a == b) {
    throw LOD_MeshException(LOD_MeshException::e_non_manifold);
  }
  const LOD_Index e = find_edge(a, b);
  if (e != LOD_INDEX_NONE) {
    LOD_MeshEdge &edge = m_edges[e];
    if (LOD_index_empty(edge.face0)) {
      edge.face0 = LOD_index(face);
    } else if (LOD_index_empty(edge.face1)) {
      edge.face1 = LOD_index(face);
    } else {
      throw LOD_MeshException(LOD_MeshException::e_search_error);
    }
    return;
  }
  if (m_edges.size() >= LOD_ELEMENTS_MAX) {
    throw std::length_error("decimation mesh: too many edges");
  }
  const LOD_Index added = LOD_Index(m_edges.size());
  LOD_MeshEdge edge;
  edge.end0 = a;
  edge.end1 = b;
  edge.face0 = LOD_index(face);
  m_edges.push_back(edge);
  m_verts[a].edges.push_back(added);
  m_verts[b].edges.push_back(added);
  new_edges.push_back(added);
}

void LOD_Mesh::add_triangle(LOD_Index a, LOD_Index b, LOD_Index c)
{
  if (m_faces.size() >= LOD_ELEMENTS_MAX) {
    throw std::length_error("decimation mesh: too many faces");
  }
  LOD_MeshFace face;
  face.corner0 = a;
  face.corner1 = b;
  face.corner2 = c;
  // The face has to be stored first, because connect_face reads its corners from m_faces. The
  // corners must already be valid vertex indices.
  m_faces.push_back(face);
  LOD_IndexList unused;
  connect_face(LOD_Index(m_faces.size() - 1), unused);
}

void LOD_Mesh::connect_face(LOD_Index f, LOD_IndexList &new_edges)
{
  const std::array<LOD_Index, 3> c = m_faces[LOD_index(f)].vertices();
  insert_edge(c[0], c[1], f, new_edges);
  insert_edge(c[1], c[2], f, new_edges);
  insert_edge(c[2], c[0], f, new_edges);
}

void LOD_Mesh::vertex_faces(std::initializer_list<LOD_Index> verts, LOD_IndexList &out)
{
  out.clear();
  for (LOD_Index v : verts) {
    for (LOD_Index e : m_verts[LOD_index(v)].edges) {
      const LOD_MeshEdge &edge = m_edges[LOD_index(e)];
      for (LOD_Index f : {edge.face0, edge.face1}) {
        // A face at a vertex lies on two of that vertex's edges, so without the tag it would be
        // listed twice.
        if (!LOD_index_empty(f) && m_faces[LOD_index(f)].tag() == 0) {
          m_faces[LOD_index(f)].set_tag(1);
          out.push_back(LOD_index(f));
        }
      }
    }
  }
  for (LOD_Index f : out) {
    m_faces[f].set_tag(0);
  }
}

// Entry k joins corner k to the next corner, wrapping round. The lookup goes through the vertices'
// edge lists, so those must still be intact when this is called.
std::array<LOD_Index, 3> LOD_Mesh::face_edges(LOD_Index f) const
{
  const std::array<LOD_Index, 3> c = m_faces[LOD_index(f)].vertices();
  std::array<LOD_Index, 3> edges = {find_edge(c[0], c[1]), find_edge(c[1], c[2]),
                                    find_edge(c[2], c[0])};
  for (LOD_Index e : edges) {
    if (e == LOD_INDEX_NONE) {
      throw LOD_MeshException(LOD_MeshException::e_non_manifold);
    }
  }
  return edges;
}

// Expects e to be gone from its ends' lists and from the heap already, since neither is done here.
// With ten edges, deleting 4 makes edge 9 the new edge 4.
void LOD_Mesh::delete_edge(LOD_Index e, LOD_EdgeHeap *heap)
{
  e = LOD_index(e);
  const LOD_Index last = LOD_Index(m_edges.size() - 1);
  if (e != last) {
    LOD_MeshEdge &moved = m_edges[last];
    m_verts[moved.v0()].replace_edge(last, e);
    m_verts[moved.v1()].replace_edge(last, e);
    // The heap stores edge indices, so the moved edge's entry is renamed in place. Its key is
    // unchanged, so the heap order still holds.
    if (heap && moved.heap_slot >= 0) {
      heap->set_slot(moved.heap_slot, e);
    }
    m_edges[e] = moved;
  }
  m_edges.pop_back();
}

void LOD_Mesh::delete_face(LOD_Index f, LOD_BufferWriter *writer)
{
  f = LOD_index(f);
  const LOD_Index last = LOD_Index(m_faces.size() - 1);
  if (f != last) {
    // The edges of the last face must be found and redirected before the pop. Edges that still
    // name f are left alone and would from then on mean the moved face.
    for (LOD_Index e : face_edges(last)) {
      m_edges[e].replace_face(last, f);
    }
    m_faces[f] = m_faces[last];
  }
  m_faces.pop_back();
  if (writer) {
    writer->remove_triangle(f);
  }
}

void LOD_Mesh::delete_vertex(LOD_Index v, LOD_BufferWriter *writer)
{
  v = LOD_index(v);
  const LOD_Index last = LOD_Index(m_verts.size() - 1);
  LOD_IndexList moved_faces;
  if (v != last) {
    // The faces are collected while the last vertex still owns its edge list, which the move below
    // takes away.
    vertex_faces({last}, moved_faces);
    for (LOD_Index f : moved_faces) {
      m_faces[f].replace_vertex(last, v);
    }
    for (LOD_Index e : m_verts[last].edges) {
      m_edges[LOD_index(e)].replace_vertex(last, v);
    }
    m_verts[v] = std::move(m_verts[last]);
  }
  m_verts.pop_back();
  if (writer) {
    // The faces that now name v instead of the old last index are written again for the caller.
    // The list is empty when v was itself the last vertex.
    writer->write_faces(*this, moved_faces);
    writer->remove_position(v);
  }
}

// Keeps the order of first appearance: {4, 1, 3} and {3, 0, 4, 2} give {4, 1, 3, 0, 2}. The output
// must not be one of the inputs, because it is cleared first.
void LOD_Mesh::union_edges(std::initializer_list<const LOD_IndexList *> lists, LOD_IndexList &out)
{
  out.clear();
  for (const LOD_IndexList *list : lists) {
    for (LOD_Index e : *list) {
      LOD_MeshEdge &edge = m_edges[LOD_index(e)];
      if (edge.tag() == 0) {
        edge.set_tag(1);
        out.push_back(LOD_index(e));
      }
    }
  }
  for (LOD_Index e : out) {
    m_edges[e].set_tag(0);
  }
}

void LOD_Mesh::union_faces_edges(const LOD_IndexList &faces, LOD_IndexList &out)
{
  out.clear();
  for (LOD_Index f : faces) {
    for (LOD_Index e : face_edges(f)) {
      if (m_edges[e].tag() == 0) {
        m_edges[e].set_tag(1);
        out.push_back(e);
      }
    }
  }
  for (LOD_Index e : out) {
    m_edges[e].set_tag(0);
  }
}

void LOD_Mesh::union_faces_vertices(const LOD_IndexList &faces, LOD_IndexList &out)
{
  out.clear();
  for (LOD_Index f : faces) {
    for (LOD_Index v : m_faces[LOD_index(f)].vertices()) {
      if (m_verts[v].tag == 0) {
        m_verts[v].tag = 1;
        out.push_back(v);
      }
    }
  }
  for (LOD_Index v : out) {
    m_verts[v].tag = 0;
  }
}

// Marks b, then keeps the unmarked entries of a in their order. The marks sit on b and not on the
// result, so the last loop clears them through b.
void LOD_Mesh::difference_edges(const LOD_IndexList &a, const LOD_IndexList &b, LOD_IndexList &out)
{
  out.clear();
  for (LOD_Index e : b) {
    m_edges[LOD_index(e)].set_tag(1);
  }
  for (LOD_Index e : a) {
    if (m_edges[LOD_index(e)].tag() == 0) {
      out.push_back(LOD_index(e));
    }
  }
  for (LOD_Index e : b) {
    m_edges[LOD_index(e)].set_tag(0);
  }
}
