#include "BOP_BSPTree.h"
#include "BOP_Boolean.h"
#include "BOP_Intersect.h"
#include "BOP_Merge.h"
#include "BOP_MergeTechnique.h"
#include "BOP_Split.h"

#include <algorithm>

static void build_tree(BOP_BSPTree &tree, const BOP_Mesh &mesh, const BOP_Faces &faces)
{
  for (const BOP_Face *f : faces) {
    tree.addFace(mesh.getVertex(f->getVertex(0))->point, mesh.getVertex(f->getVertex(1))->point,
                 mesh.getVertex(f->getVertex(2))->point, f->getPlane());
  }
}

static BOP_TAG classify(const BOP_BSPTree &tree, const BOP_Mesh &mesh, const BOP_Face *f)
{
  const MT_Point3 &p1 = mesh.getVertex(f->getVertex(0))->point,
                  &p2 = mesh.getVertex(f->getVertex(1))->point,
                  &p3 = mesh.getVertex(f->getVertex(2))->point;
  return tree.classifyFace(p1, p2, p3, f->getPlane());
}

/* Faces wholly outside leave as DISCARDED, wholly inside leave keeping their tag; only the
 * rest need cutting. */
static void pre_classify(const BOP_BSPTree &other, const BOP_Mesh &mesh, BOP_Faces &faces)
{
  std::erase_if(faces, [&](BOP_Face *f) {
    const BOP_TAG t = classify(other, mesh, f);
    if (t == OUT || t == OUT_ON) {
      f->setTag(DISCARDED);
      f->setList(BOP_Face::listNone());
      return true;
    }
    if (t == IN) {
      f->setList(BOP_Face::listNone());
      return true;
    }
    return false;
  });
}

static bool touches_cut(const BOP_Face *f, BOP_Index firstNewVertex)
{
  for (unsigned int k = 0; k < f->size(); k++) {
    if (f->getVertex(k) >= firstNewVertex) {
      return true;
    }
  }
  return false;
}

/* The fast walk picks a side by depth wherever a piece touches a plane, and so can put a
 * piece along the cut on the wrong side. Where the walk of the piece's centroid disagrees,
 * the full classification settles it when it finds the piece on one side only. */
static bool inside(const BOP_BSPTree &other, const BOP_Mesh &mesh, const BOP_Face *f,
                   BOP_Index firstNewVertex)
{
  const MT_Point3 &p1 = mesh.getVertex(f->getVertex(0))->point,
                  &p2 = mesh.getVertex(f->getVertex(1))->point,
                  &p3 = mesh.getVertex(f->getVertex(2))->point;
  const BOP_TAG fast = other.classifyPiece(p1, p2, p3, f->getPlane());
  if (!touches_cut(f, firstNewVertex)) {
    return fast == IN;
  }
  const MT_Point3 c((p1.x() + p2.x() + p3.x()) / 3.0, (p1.y() + p2.y() + p3.y()) / 3.0,
                    (p1.z() + p2.z() + p3.z()) / 3.0);
  if (other.classifyFaceFast(c, c, c, f->getPlane()) == fast) {
    return fast == IN;
  }
  switch (classify(other, mesh, f)) {
    case IN:
    case IN_ON:
      return true;
    case OUT:
    case OUT_ON:
      return false;
    default:
      return fast == IN;
  }
}

static void final_classify(const BOP_BSPTree &other, const BOP_Mesh &mesh,
                           const BOP_Faces &faces, BOP_Index firstNewVertex)
{
  for (BOP_Face *f : faces) {
    if (f->getTag() != DISCARDED && !inside(other, mesh, f, firstNewVertex)) {
      f->setTag(DISCARDED);
    }
  }
}

int BOP_booleanCore(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB, int debugValue)
{
  BOP_BSPTree treeA, treeB;
  build_tree(treeA, mesh, facesA);
  build_tree(treeB, mesh, facesB);
  const BOP_Index firstNewVertex = BOP_Index(mesh.vertexCount());
  if (treeB.getDeep() < 0.25 * double(facesA.size())) {
    pre_classify(treeB, mesh, facesA);
  }
  if (treeA.getDeep() < 0.25 * double(facesB.size())) {
    pre_classify(treeA, mesh, facesB);
  }
  BOP_intersectFaces(mesh, facesA, facesB);
  final_classify(treeB, mesh, facesA, firstNewVertex);
  final_classify(treeA, mesh, facesB, firstNewVertex);
  BOP_removeCoplanarDuplicates(mesh, facesA, facesB);
  BOP_cutCoplanarByB(mesh, facesA, facesB);
  /* Cuts a hair off the sides they meant leave sides only one face uses; closed before the
   * merge, which would fold its polygons around them, and again after it. */
  BOP_closeTJunctions(mesh);
  if (BOP_chooseMergeTechnique(debugValue) == BOP_MergeTechnique::Old) {
    BOP_OldMerge(mesh).run(firstNewVertex);
  }
  else {
    BOP_NewMerge(mesh).run(firstNewVertex);
  }
  BOP_closeTJunctions(mesh);
  return 0;
}

int BOP_runBoolean(int operation, std::unique_ptr<CSG_ResultMesh> &result,
                   CSG_FaceIteratorDescriptor facesA, CSG_VertexIteratorDescriptor verticesA,
                   CSG_FaceIteratorDescriptor facesB, CSG_VertexIteratorDescriptor verticesB,
                   int debugValue)
{
  const bool invertA = operation == BOP_UNION;
  const bool invertB = operation != BOP_INTERSECTION;
  const bool invertResult = operation == BOP_UNION;
  BOP_Mesh mesh;
  BOP_Faces listA, listB;
  if (!BOP_loadInput(mesh, listA, facesA, verticesA, invertA) ||
      !BOP_loadInput(mesh, listB, facesB, verticesB, invertB)) {
    return BOP_FAILED;
  }
  const int code = BOP_booleanCore(mesh, listA, listB, debugValue);
  result = BOP_exportResult(mesh, invertResult);
  return code;
}
