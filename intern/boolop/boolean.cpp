#include "BOP_BSPTree.h"
#include "BOP_Boolean.h"
#include "BOP_HeapWarmup.h"
#include "BOP_Intersect.h"
#include "BOP_Merge.h"
#include "BOP_MergeTechnique.h"
#include "BOP_Split.h"
#include "BOP_ThreadPool.h"
#include "BOP_Winding.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

/* heap a union of two spheres takes per input face: the calling thread in all, another
 * for a tree */
constexpr size_t BOP_HEAP_PER_FACE = 1536;
constexpr size_t BOP_TREE_HEAP_PER_FACE = 384;
/* The most faces the cuts may make, per input face and in all: cuts along each other's
 * surfaces give a few pieces an input face, so running past this is cutting gone astray
 * (slivers split again and again), which then fails in bounded time instead of stalling. */
constexpr size_t BOP_CUT_FACES_PER_FACE = 64;
constexpr size_t BOP_CUT_FACES_ANY = 65536;

static void build_tree(BOP_BSPTree &tree, const BOP_Mesh &mesh, const BOP_Faces &faces)
{
  tree.addFaces(faces.size(), [&](size_t i, MT_Point3 *corners, BOP_Plane &plane) {
    const BOP_Face *f = faces[i];
    for (unsigned int k = 0; k < 3; k++) {
      corners[k] = mesh.getVertex(f->getVertex(k))->point;
    }
    plane = f->getPlane();
  });
}

static BOP_TAG classify(const BOP_BSPTree &tree, const BOP_Mesh &mesh, const BOP_Face *f)
{
  const MT_Point3 &p1 = mesh.getVertex(f->getVertex(0))->point,
                  &p2 = mesh.getVertex(f->getVertex(1))->point,
                  &p3 = mesh.getVertex(f->getVertex(2))->point;
  return tree.classifyFace(p1, p2, p3, f->getPlane());
}

/* Classifications only read the trees and the mesh, so faces are classified side by side
 * into answers of their own and the answers applied in list order after. */
static constexpr size_t CLASSIFY_GRAIN = 256;

/* Faces wholly outside leave as DISCARDED; the rest need cutting. A face found wholly inside
 * stays too: one lying on the other's surface is inside only by facing the same way as the
 * other's face there, and still needs the cuts and the removal of coplanar duplicates (left
 * out, nearly coincident sides came out twice). */
static void pre_classify(const BOP_BSPTree &other, const BOP_Mesh &mesh, BOP_Faces &faces)
{
  std::vector<BOP_TAG> tags(faces.size());
  BOP_parallelFor(faces.size(), CLASSIFY_GRAIN, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; i++) {
      tags[i] = classify(other, mesh, faces[i]);
    }
  });
  size_t kept = 0;
  for (size_t i = 0; i < faces.size(); i++) {
    BOP_Face *f = faces[i];
    const BOP_TAG t = tags[i];
    if (t == OUT || t == OUT_ON) {
      f->setTag(DISCARDED);
      f->setList(BOP_Face::listNone());
    }
    else {
      faces[kept++] = f;
    }
  }
  faces.resize(kept);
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

static bool inside(const BOP_BSPTree &other, const BOP_Mesh &mesh, const BOP_Face *f,
                   BOP_Index firstNewVertex)
{
  const MT_Point3 &p1 = mesh.getVertex(f->getVertex(0))->point,
                  &p2 = mesh.getVertex(f->getVertex(1))->point,
                  &p3 = mesh.getVertex(f->getVertex(2))->point;
  return other.classifyPiece(p1, p2, p3, f->getPlane(), touches_cut(f, firstNewVertex)) == IN;
}

/* Both inputs' windings, for the pieces lying on a face of the other input: the tree puts
 * such a piece on a side by whichever of the planes there it meets first, which is only
 * sound for one face there facing one way. A piece bounds the result where just behind it
 * (into its own input) is inside both and just in front is not. */
struct Windings {
  BOP_Winding a, b;
};

static bool bounds_result(const Windings &w, const BOP_Mesh &mesh, const BOP_Face *f)
{
  const MT_Point3 &p = mesh.getVertex(f->getVertex(0))->point,
                  &q = mesh.getVertex(f->getVertex(1))->point,
                  &r = mesh.getVertex(f->getVertex(2))->point;
  const MT_Point3 c((p.x() + q.x() + r.x()) / 3.0, (p.y() + q.y() + r.y()) / 3.0,
                    (p.z() + q.z() + r.z()) / 3.0);
  /* well past the tolerance that put the piece on the plane, well short of any feature */
  const double reach =
      1e-6 * std::max({1.0, std::fabs(c.x()), std::fabs(c.y()), std::fabs(c.z())});
  const MT_Vector3 step = f->getPlane().normal() * reach;
  auto in = [&](const MT_Point3 &x) { return w.a.inside(x) && w.b.inside(x); };
  return in(c - step) && !in(c + step);
}

/* Both lists at once: each face against the other input's tree, or its windings. */
static void final_classify(const BOP_BSPTree &treeA, const BOP_BSPTree &treeB,
                           const BOP_Mesh &mesh, const BOP_Faces &facesA,
                           const BOP_Faces &facesB, BOP_Index firstNewVertex,
                           const Windings *windings)
{
  const size_t countA = facesA.size(), count = countA + facesB.size();
  std::vector<uint8_t> out(count, 0);
  BOP_parallelFor(count, CLASSIFY_GRAIN, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; i++) {
      const bool inA = i < countA;
      const BOP_Face *f = inA ? facesA[i] : facesB[i - countA];
      if (f->getTag() == DISCARDED) {
        continue;
      }
      if (windings && (inA ? windings->b : windings->a)
                          .liesOnFace(mesh.getVertex(f->getVertex(0))->point,
                                      mesh.getVertex(f->getVertex(1))->point,
                                      mesh.getVertex(f->getVertex(2))->point)) {
        out[i] = !bounds_result(*windings, mesh, f);
      }
      else {
        out[i] = !inside(inA ? treeB : treeA, mesh, f, firstNewVertex);
      }
    }
  });
  for (size_t i = 0; i < count; i++) {
    if (out[i]) {
      (i < countA ? facesA[i] : facesB[i - countA])->setTag(DISCARDED);
    }
  }
}

int BOP_booleanCore(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB, int debugValue)
{
  BOP_BSPTree treeA, treeB;
  /* the faces as loaded, for the windings: the lists lose faces on the way */
  const BOP_Faces loadedA = facesA, loadedB = facesB;
  const std::thread::id caller = std::this_thread::get_id();
  /* Each tree is made of its own input's faces alone; the calling thread's heap is warm.
   * Asking a tree's depth settles its depths, which the parallel walks below then only read.
   * The trees read only corners and planes, so the faces' sides are made meanwhile. */
  BOP_parallelFor(3, 1, [&](size_t part, size_t) {
    if (part == 0) {
      build_tree(treeA, mesh, facesA);
      treeA.getDeep();
    }
    else if (part == 1) {
      const BOP_HeapWarmup warmup(std::this_thread::get_id() == caller ?
                                      0 :
                                      BOP_TREE_HEAP_PER_FACE * facesB.size());
      build_tree(treeB, mesh, facesB);
      treeB.getDeep();
    }
    else {
      mesh.linkFaces();
    }
  });
  const int deepA = treeA.getDeep(), deepB = treeB.getDeep();
  const BOP_Index firstNewVertex = BOP_Index(mesh.vertexCount());
  if (deepB < 0.25 * double(facesA.size())) {
    pre_classify(treeB, mesh, facesA);
  }
  if (deepA < 0.25 * double(facesB.size())) {
    pre_classify(treeA, mesh, facesB);
  }
  const size_t faceLimit = BOP_CUT_FACES_PER_FACE * mesh.faceCount() + BOP_CUT_FACES_ANY;
  bool coplanar = false;
  if (!BOP_intersectFaces(mesh, facesA, facesB, faceLimit, coplanar)) {
    return BOP_FAILED;
  }
  /* Only faces lying on one another need the windings; the cuts met every such pair. */
  std::optional<Windings> windings;
  if (coplanar) {
    BOP_removeOppositePairs(facesA);
    BOP_removeOppositePairs(facesB);
    windings.emplace(Windings{BOP_Winding(mesh, loadedA), BOP_Winding(mesh, loadedB)});
  }
  final_classify(treeA, treeB, mesh, facesA, facesB, firstNewVertex,
                 windings ? &*windings : nullptr);
  BOP_removeCoplanarDuplicates(mesh, facesA, facesB);
  if (!BOP_cutCoplanarByB(mesh, facesA, facesB, faceLimit)) {
    return BOP_FAILED;
  }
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
  const BOP_HeapWarmup warmup(BOP_HEAP_PER_FACE * (size_t(std::max(facesA.count, 0)) +
                                                   size_t(std::max(facesB.count, 0))));
  BOP_Mesh mesh;
  BOP_Faces listA, listB;
  mesh.deferLinks();
  if (!BOP_loadInput(mesh, listA, facesA, verticesA, invertA) ||
      !BOP_loadInput(mesh, listB, facesB, verticesB, invertB)) {
    return BOP_FAILED;
  }
  const int code = BOP_booleanCore(mesh, listA, listB, debugValue);
  if (code == BOP_FAILED) {
    return code;
  }
  result = BOP_exportResult(mesh, invertResult);
  return code;
}
