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

struct CSG_ResultMesh;

/* One operation's handle: the result mesh once an operation has run. */
struct CSG_BooleanOperation {
  CSG_ResultMesh *result;
  /* The program's debug value, handed in by the caller (100 selects the old merge). */
  int debug_value;
};

/* None when memory runs out. */
CSG_BooleanOperation *CSG_BooleanNew();
/* op_type: 0 union, 1 intersection, 2 difference (A minus B). 1 on success, 0 on failure. */
int CSG_BooleanPerform(CSG_BooleanOperation *operation, int op_type,
                       CSG_FaceIteratorDescriptor obAFaces,
                       CSG_VertexIteratorDescriptor obAVertices,
                       CSG_FaceIteratorDescriptor obBFaces,
                       CSG_VertexIteratorDescriptor obBVertices);
/* Iterators over the result; 0 when there is none. */
int CSG_BooleanOutputFaces(CSG_BooleanOperation *operation, CSG_FaceIteratorDescriptor *output);
int CSG_BooleanOutputVertices(CSG_BooleanOperation *operation,
                              CSG_VertexIteratorDescriptor *output);
void CSG_DescriptorFree(CSG_Iterator *iterator);
void CSG_BooleanFree(CSG_BooleanOperation *operation);
