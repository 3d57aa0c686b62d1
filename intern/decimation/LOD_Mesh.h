/* The connected triangle mesh the decimation works on: vertices with their edge lists, edges
 * with up to two faces and their heap place, faces of three corners. Deletions move the last
 * element into the freed slot, so arrays never shift. Inconsistencies raise LOD_MeshException. */
#pragma once

#include "LOD_Index.h"
#include "LOD_MeshException.h"

#include "MT_Vector3.h"

#include <array>

class LOD_EdgeHeap;
class LOD_BufferWriter;

struct LOD_MeshVertex {
  MT_Vector3 pos;
  LOD_IndexList edges; /* unordered */
  uint8_t tag = 0;

  bool degenerate() const { return edges.empty(); }
  /* Raises e_search_error when old_edge is not in the list. */
  void replace_edge(LOD_Index old_edge, LOD_Index new_edge);
  /* Swaps with the last entry and shrinks; false when e was not there. */
  bool remove_edge(LOD_Index e);
};

struct LOD_MeshEdge {
  float key = 0.0f;
  int heap_slot = 0;
  LOD_Index end0 = LOD_INDEX_NONE;
  LOD_Index end1 = LOD_INDEX_NONE; /* tag in the high byte */
  LOD_Index face0 = LOD_INDEX_NONE;
  LOD_Index face1 = LOD_INDEX_NONE;

  uint8_t tag() const { return uint8_t(end1 >> 24); }
  void set_tag(uint8_t t) { end1 = LOD_index(end1) | (LOD_Index(t) << 24); }
  LOD_Index v0() const { return LOD_index(end0); }
  LOD_Index v1() const { return LOD_index(end1); }
  bool has_vertex(LOD_Index v) const { return LOD_index_same(end0, v) || LOD_index_same(end1, v); }
  bool border() const { return LOD_index_empty(face0) || LOD_index_empty(face1); }
  bool degenerate() const
  {
    return (LOD_index_empty(face0) && LOD_index_empty(face1)) || LOD_index_same(end0, end1);
  }
  /* The face beside f; raises e_search_error when f is neither face. */
  LOD_Index other_face(LOD_Index f) const;
  /* Raise e_search_error when missing; replace_vertex raises e_non_manifold when both ends
   * become one vertex. */
  void replace_face(LOD_Index old_face, LOD_Index new_face);
  void replace_vertex(LOD_Index old_vert, LOD_Index new_vert);
};

struct LOD_MeshFace {
  LOD_Index corner0 = LOD_INDEX_NONE;
  LOD_Index corner1 = LOD_INDEX_NONE; /* tag in the high byte */
  LOD_Index corner2 = LOD_INDEX_NONE;

  uint8_t tag() const { return uint8_t(corner1 >> 24); }
  void set_tag(uint8_t t) { corner1 = LOD_index(corner1) | (LOD_Index(t) << 24); }
  std::array<LOD_Index, 3> vertices() const
  {
    return {LOD_index(corner0), LOD_index(corner1), LOD_index(corner2)};
  }
  bool degenerate() const
  {
    return LOD_index_same(corner0, corner1) || LOD_index_same(corner1, corner2) ||
           LOD_index_same(corner2, corner0);
  }
  /* Raises e_search_error when old_vert is no corner. */
  void replace_vertex(LOD_Index old_vert, LOD_Index new_vert);
};

class LOD_Mesh
{
public:
  std::vector<LOD_MeshVertex> &vertices() { return m_verts; }
  std::vector<LOD_MeshEdge> &edges() { return m_edges; }
  std::vector<LOD_MeshFace> &faces() { return m_faces; }
  const std::vector<LOD_MeshVertex> &vertices() const { return m_verts; }
  const std::vector<LOD_MeshEdge> &edges() const { return m_edges; }
  const std::vector<LOD_MeshFace> &faces() const { return m_faces; }

  /* Installs verts and empties faces and edges (room for half the vertex count of each). */
  void set_vertices(std::vector<LOD_MeshVertex> &&verts);

  /* The first edge of a's list joining a and b, else LOD_INDEX_NONE. */
  LOD_Index find_edge(LOD_Index a, LOD_Index b) const;
  /* Gives face to the edge (a, b), creating it (appended to new_edges) when missing; raises
   * e_search_error when the edge already has two faces. */
  void insert_edge(LOD_Index a, LOD_Index b, LOD_Index face, LOD_IndexList &new_edges);
  void add_triangle(LOD_Index a, LOD_Index b, LOD_Index c);
  /* Inserts the three edges of an existing face. */
  void connect_face(LOD_Index f, LOD_IndexList &new_edges);

  /* Faces of the vertices' edges in list order, face0 before face1, each once; appended to
   * out. */
  void vertex_faces(std::initializer_list<LOD_Index> verts, LOD_IndexList &out);
  /* The edges (corner0, corner1), (corner1, corner2), (corner2, corner0); raises e_non_manifold
   * unless all three are there. */
  std::array<LOD_Index, 3> face_edges(LOD_Index f) const;

  /* Deletions (the last element moves into the slot), recorded through writer when given. */
  void delete_edge(LOD_Index e, LOD_EdgeHeap *heap);
  void delete_face(LOD_Index f, LOD_BufferWriter *writer);
  void delete_vertex(LOD_Index v, LOD_BufferWriter *writer);

  /* Set operations over index lists, using and then clearing the element tags: out receives
   * every index of the lists once, in order of first appearance. */
  void union_edges(std::initializer_list<const LOD_IndexList *> lists, LOD_IndexList &out);
  void union_faces_edges(const LOD_IndexList &faces, LOD_IndexList &out);
  void union_faces_vertices(const LOD_IndexList &faces, LOD_IndexList &out);
  /* The entries of a not in b, order kept (edges). */
  void difference_edges(const LOD_IndexList &a, const LOD_IndexList &b, LOD_IndexList &out);

private:
  std::vector<LOD_MeshVertex> m_verts;
  std::vector<LOD_MeshEdge> m_edges;
  std::vector<LOD_MeshFace> m_faces;
};
