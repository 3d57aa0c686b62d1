/* The Boolean modifier's side of the modeller: meshes in as world-space iterators, the result
 * back as a derived mesh in the modified object's space with its face layers interpolated. */
#include "MOD_boolean.h"

#include "CSG_BooleanOps.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_mesh.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_matrix_invert.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Feeds two meshes to the boolean modeller and turns its output into a derived mesh.
// QKE_boolean_dm_new sets up a vertex and a face iterator per mesh, and the modeller pulls
// elements through their Done, Fill, Step and Reset callbacks. Vertices go in as world-space
// positions and come back through the inverse matrix of the modified object. Face numbers of the
// second mesh are shifted by the face count of the first, which lets the output code find the
// source mesh and face of each result face.
struct BooleanVertexIter {
  DerivedMesh *dm;
  Object *ob;
  int pos;
};

// Walks the faces of one mesh. The offset keeps face numbers distinct between the two meshes, and
// flip reverses the corner order.
struct BooleanFaceIter {
  DerivedMesh *dm;
  int pos;
  int offset;
  int flip;
};

int vertex_done(CSG_IteratorPtr h)
{
  const BooleanVertexIter *it = static_cast<BooleanVertexIter *>(h);
  return it->pos >= it->dm->vertCount(it->dm);
}

void vertex_fill(CSG_IteratorPtr h, void *element)
{
  const BooleanVertexIter *it = static_cast<BooleanVertexIter *>(h);
  float co[3];
  it->dm->vertCo(it->dm, it->pos, co);
  // Both meshes must reach the modeller in one common space, so each vertex is moved to world
  // space by its own object's matrix.
  QVI_m4_transform_point_to(static_cast<CSG_VertexElement *>(element)->position, it->ob->obmat,
                            co);
}

void vertex_step(CSG_IteratorPtr h)
{
  static_cast<BooleanVertexIter *>(h)->pos++;
}

void vertex_reset(CSG_IteratorPtr h)
{
  static_cast<BooleanVertexIter *>(h)->pos = 0;
}

int face_done(CSG_IteratorPtr h)
{
  const BooleanFaceIter *it = static_cast<BooleanFaceIter *>(h);
  return it->pos >= it->dm->faceCount(it->dm);
}

void face_fill(CSG_IteratorPtr h, void *element)
{
  const BooleanFaceIter *it = static_cast<BooleanFaceIter *>(h);
  const MFace &mf = it->dm->faceArray(it->dm)[it->pos];
  CSG_FaceElement *e = static_cast<CSG_FaceElement *>(element);
  // Swapping the first and third corner reverses the winding of triangles and quads alike: 1,2,3,4
  // becomes 3,2,1,4, the same loop walked backwards.
  e->vertex_index[0] = it->flip ? mf.v3 : mf.v1;
  e->vertex_index[1] = mf.v2;
  e->vertex_index[2] = it->flip ? mf.v1 : mf.v3;
  e->vertex_index[3] = mf.v4;
  // A fourth index of 0 marks a triangle in MFace, so vertex_index[3] means something only when
  // the count is 4.
  e->vertex_count = mf.v4 ? 4 : 3;
  // With 6 faces in the first mesh, face 2 of the second is reported as 8.
  e->source_face = it->offset + it->pos;
}

void face_step(CSG_IteratorPtr h)
{
  static_cast<BooleanFaceIter *>(h)->pos++;
}

void face_reset(CSG_IteratorPtr h)
{
  static_cast<BooleanFaceIter *>(h)->pos = 0;
}

/* Face custom data of source face j interpolated into result face i at its corners. */
void boolean_interp_face(DerivedMesh *result, DerivedMesh *source, int i, int j, int n,
                         const float (*map)[4])
{
  const MFace &sf = source->faceArray(source)[j];
  float c[4][3];
  source->vertCo(source, sf.v1, c[0]);
  source->vertCo(source, sf.v2, c[1]);
  source->vertCo(source, sf.v3, c[2]);
  if (sf.v4) {
    source->vertCo(source, sf.v4, c[3]);
  }
  const MFace &rf = CDDM_face_at(result, i)[0];
  // The fourth entry is 0 for a triangle and is not read then, as the loop stops at n.
  const int corners[4] = {rf.v1, rf.v2, rf.v3, rf.v4};
  float w[4][4];
  for (int k = 0; k < n; k++) {
    float co[3];
    result->vertCo(result, corners[k], co);
    // The source corners are in the source mesh's own space while the result is in the modified
    // object's space. Faces of the operand therefore need the map, and faces of the modified mesh
    // pass null.
    if (map) {
      QVI_m4_transform_point(map, co);
    }
    QVI_v3_face_interp_weights(w[k], c[0], c[1], c[2], sf.v4 ? c[3] : nullptr, co);
  }
  // The whole 4 by 4 weight table is handed on, so the rows a triangle leaves unused are cleared
  // rather than left uninitialized.
  for (int k = n; k < 4; k++) {
    std::memset(w[k], 0, sizeof(w[k]));
  }
  CustomData_interp(&source->faceData, &result->faceData, &j, nullptr, &w[0][0], 1, i);
}

DerivedMesh *boolean_descriptors_to_dm(CSG_VertexIteratorDescriptor &vertices,
                                       CSG_FaceIteratorDescriptor &faces, const float (*inv)[4],
                                       const float (*map)[4], DerivedMesh *dmA,
                                       DerivedMesh *dmB)
{
  DerivedMesh *result = CDDM_new(vertices.count, 0, faces.count);
  if (!result) {
    return nullptr;
  }
  const CustomDataMask mask = CD_MASK_DERIVEDMESH;
  // The layers of both meshes are added before any face is written, because a result face can come
  // from either one.
  CustomData_merge_layers(&dmA->faceData, &result->faceData, mask, CD_DEFAULT, faces.count);
  CustomData_merge_layers(&dmB->faceData, &result->faceData, mask, CD_DEFAULT, faces.count);
  // The result holds exactly vertices.count vertices, so the index is checked as well as Done.
  // Positions must be complete before the face loop, where boolean_interp_face reads them.
  for (int i = 0; !vertices.Done(vertices.handle) && i < vertices.count; i++) {
    CSG_VertexElement v;
    vertices.Fill(vertices.handle, &v);
    vertices.Step(vertices.handle);
    MVert *mv = CDDM_vert_at(result, i);
    QVI_m4_transform_point_to(mv->co, inv, v.position);
  }
  const int facesA = dmA->faceCount(dmA);
  for (int i = 0; !faces.Done(faces.handle) && i < faces.count; i++) {
    CSG_FaceElement f;
    faces.Fill(faces.handle, &f);
    faces.Step(faces.handle);
    const bool fromA = f.source_face < facesA;
    DerivedMesh *source = fromA ? dmA : dmB;
    // Undoes the offset given to the second face iterator: with 6 faces in dmA, source face 8 is
    // face 2 of dmB.
    const int j = fromA ? f.source_face : f.source_face - facesA;
    // The plain copy has to come before the interpolation below, or it would overwrite the
    // interpolated corner data.
    CustomData_copy_elements(&source->faceData, &result->faceData, j, i, 1);
    MFace *mf = CDDM_face_at(result, i);
    mf->v1 = f.vertex_index[0];
    mf->v2 = f.vertex_index[1];
    mf->v3 = f.vertex_index[2];
    mf->v4 = f.vertex_count == 4 ? f.vertex_index[3] : 0;
    mf->mat_nr = 0;
    boolean_interp_face(result, source, i, j, f.vertex_count, fromA ? nullptr : map);
    // A quad whose last index is vertex 0 would read as a triangle, so the corners are reordered
    // once the face is filled in. The face layers are passed along because their corner data has
    // to follow.
    QKE_mesh_reorder_face_indices(mf, &result->faceData, i, f.vertex_count);
  }
  // The result was created with no edges, so they are derived from the finished faces.
  CDDM_calc_edges(result);
  CDDM_calc_normals(result);
  return result;
}

int boolean_csg_code(int type)
{
  // Translates the operation counted from 1 into the modeller's code: 2 gives 0, 3 gives 2, 4
  // gives 3, and everything else, 1 included, gives 1.
  switch (type) {
    case 2:
      return 0;
    case 3:
      return 2;
    case 4:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

void boolean_vertex_iterator_init(CSG_Iterator *it, DerivedMesh *dm, Object *ob)
{
  if (!it) {
    return;
  }
  BooleanVertexIter *state = static_cast<BooleanVertexIter *>(
      MEM_alloc_block_zeroed(sizeof(BooleanVertexIter), "Boolean_VIt"));
  // On a failed allocation the iterator is left as it was, so callers zero it first and read a
  // null handle as failure.
  if (!state) {
    return;
  }
  state->dm = dm;
  state->ob = ob;
  *it = {state, vertex_done, vertex_fill, vertex_step, vertex_reset, dm->vertCount(dm)};
}

void boolean_face_iterator_init(CSG_Iterator *it, Object *ob, DerivedMesh *dm, int offset)
{
  if (!it) {
    return;
  }
  BooleanFaceIter *state = static_cast<BooleanFaceIter *>(
      MEM_alloc_block_zeroed(sizeof(BooleanFaceIter), "Boolean_FIt"));
  if (!state) {
    return;
  }
  state->dm = dm;
  state->offset = offset;
  // An odd number of negative scales mirrors the mesh in world space and turns its faces inside
  // out, which the flip undoes. Scale (-1, 1, 1) flips, while (-1, -1, 1) does not.
  const int negative = (ob->size[0] < 0.0f) + (ob->size[1] < 0.0f) + (ob->size[2] < 0.0f);
  state->flip = negative % 2;
  *it = {state, face_done, face_fill, face_step, face_reset, dm->faceCount(dm)};
}

void boolean_iterators_free(CSG_Iterator *vertices, CSG_Iterator *faces)
{
  for (CSG_Iterator *it : {vertices, faces}) {
    if (it && it->handle) {
      MEM_free_block(it->handle);
    }
    // Clearing the iterator drops the freed handle, so freeing the same iterator again does
    // nothing.
    if (it) {
      std::memset(it, 0, sizeof(*it));
    }
  }
}

DerivedMesh *QKE_boolean_dm_new(DerivedMesh *operand_dm, Object *operand, DerivedMesh *dm,
                                Object *ob, int operation)
{
  if (!dm || !operand_dm || dm->faceCount(dm) == 0 || operand_dm->faceCount(operand_dm) == 0) {
    return nullptr;
  }
  float inverseB[4][4], map[4][4], inverseA[4][4];
  QVI_m4_invert(inverseB, operand->obmat);
  // Leads from the modified object's space through world space into the operand's space, for
  // sampling the operand's face layers at result corners.
  QVI_m4_mul(map, ob->obmat, inverseB);
  QVI_m4_invert(inverseA, ob->obmat);

  CSG_Iterator vertsA = {}, facesA = {}, vertsB = {}, facesB = {};
  boolean_vertex_iterator_init(&vertsA, dm, ob);
  boolean_face_iterator_init(&facesA, ob, dm, 0);
  boolean_vertex_iterator_init(&vertsB, operand_dm, operand);
  // The offset must equal the face count of dm, since boolean_descriptors_to_dm splits the face
  // numbers at that same count.
  boolean_face_iterator_init(&facesB, operand, operand_dm, dm->faceCount(dm));
  DerivedMesh *result = nullptr;
  CSG_BooleanOperation *op = CSG_BooleanNew();
  if (op && vertsA.handle && facesA.handle && vertsB.handle && facesB.handle) {
    op->debug_value = QKE_globals.debug_value;
    const int done = CSG_BooleanPerform(op, boolean_csg_code(operation), facesA, vertsA, facesB,
                                        vertsB);
    // Zeroed up front because both descriptors are freed below even when the operation failed and
    // neither was filled.
    CSG_FaceIteratorDescriptor outFaces = {};
    CSG_VertexIteratorDescriptor outVerts = {};
    if (done == 0) {
      std::fputs("Unknown internal error in boolean", stdout);
      std::fflush(stdout);
    }
    else if (CSG_BooleanOutputFaces(op, &outFaces) && CSG_BooleanOutputVertices(op, &outVerts)) {
      result = boolean_descriptors_to_dm(outVerts, outFaces, inverseA, map, dm, operand_dm);
    }
    CSG_DescriptorFree(&outFaces);
    CSG_DescriptorFree(&outVerts);
  }
  CSG_BooleanFree(op);
  boolean_iterators_free(&vertsA, &facesA);
  boolean_iterators_free(&vertsB, &facesB);
  return result;
}
