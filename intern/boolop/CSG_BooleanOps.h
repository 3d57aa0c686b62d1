/* The flat records through which meshes enter and leave the boolean modeller. */
#pragma once

typedef void *CSG_IteratorPtr;

struct CSG_VertexElement {
  float position[3];
};

struct CSG_FaceElement {
  int vertex_index[4];
  int vertex_count;
  int source_face;
};

/* One iterator over vertices or faces; Fill copies the current element out. */
struct CSG_Iterator {
  CSG_IteratorPtr handle;
  int (*Done)(CSG_IteratorPtr it);
  void (*Fill)(CSG_IteratorPtr it, void *element);
  void (*Step)(CSG_IteratorPtr it);
  void (*Reset)(CSG_IteratorPtr it);
  int count;
};

typedef CSG_Iterator CSG_VertexIteratorDescriptor;
typedef CSG_Iterator CSG_FaceIteratorDescriptor;
