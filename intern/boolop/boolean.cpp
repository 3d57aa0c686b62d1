#include "BOP_BSPTree.h"
#include "BOP_Boolean.h"
#include "BOP_Intersect.h"
#include "BOP_Merge.h"
#include "BOP_MergeTechnique.h"

#include <algorithm>

static void build_tree(BOP_BSPTree &tree, const BOP_Mesh &mesh, const BOP_Faces &faces)
{
  for (const BOP_Face *f : faces) {
    tree.addFace(mesh.getVertex(f->getVertex(0))->point, mesh.getVertex(f->getVertex(1))->point,
                 mesh.getVertex(f->getVertex(2))->point, f->getPlane());
  }
}

static BOP_TAG classify(const BOP_BSPTree &tree, const BOP_Mesh &mesh, const BOP_Face *f,
                        bool fast)
{
  const MT_Point3 &p1 = mesh.getVertex(f->getVertex(0))->point,
                  &p2 = mesh.getVertex(f->getVertex(1))->point,
                  &p3 = mesh.getVertex(f->getVertex(2))->point;
  return fast ? tree.classifyPiece(p1, p2, p3, f->getPlane()) :
                tree.classifyFace(p1, p2, p3, f->getPlane());
}

/* Faces wholly outside leave as DISCARDED, wholly inside leave keeping their tag; only the
 * rest need cutting. */
static void pre_classify(const BOP_BSPTree &other, const BOP_Mesh &mesh, BOP_Faces &faces)
{
  std::erase_if(faces, [&](BOP_Face *f) {
    const BOP_TAG t = classify(other, mesh, f, false);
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

static void final_classify(const BOP_BSPTree &other, const BOP_Mesh &mesh,
                           const BOP_Faces &faces)
{
  for (BOP_Face *f : faces) {
    if (f->getTag() != DISCARDED && classify(other, mesh, f, true) != IN) {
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
  final_classify(treeB, mesh, facesA);
  final_classify(treeA, mesh, facesB);
  BOP_removeCoplanarDuplicates(mesh, facesA, facesB);
  BOP_cutCoplanarByB(mesh, facesA, facesB);
  if (BOP_chooseMergeTechnique(debugValue) == BOP_MergeTechnique::Old) {
    BOP_OldMerge(mesh).run(firstNewVertex);
  }
  else {
    BOP_NewMerge(mesh).run(firstNewVertex);
  }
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
