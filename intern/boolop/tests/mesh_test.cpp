#include "BOP_Mesh.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

/* A square 0 1 2 3 in z = 0 split along 0-2, plus a free vertex 4. */
static void add_square(BOP_Mesh &m)
{
  m.addVertex(MT_Point3(0, 0, 0));
  m.addVertex(MT_Point3(1, 0, 0));
  m.addVertex(MT_Point3(1, 1, 0));
  m.addVertex(MT_Point3(0, 1, 0));
  m.addVertex(MT_Point3(2, 2, 0));
  m.addFace(new BOP_Face3(0, 1, 2, BOP_Plane(0, 0, 1, 0), 0));
  m.addFace(new BOP_Face3(0, 2, 3, BOP_Plane(0, 0, 1, 0), 1));
}

TEST(BOPMesh, FacesShareEdgesThroughTheHash)
{
  BOP_Mesh m;
  add_square(m);
  EXPECT_EQ(m.edgeCount(), 5u);
  const BOP_Edge *diag = m.getEdge(2, 0);
  ASSERT_NE(diag, nullptr);
  EXPECT_EQ(diag->vertex1, 2u); /* creation order of the first face's side (2, 0) */
  EXPECT_EQ(diag->faces.size(), 2u);
  EXPECT_EQ(m.getEdge(1, 3), nullptr);
  EXPECT_EQ(m.getVertex(0)->edges.size(), 3u);
  EXPECT_EQ(m.getFaceEdge(m.getFace(1), 1), diag);
  EXPECT_EQ(m.getFaceEdge(m.getFace(0), 1), m.getEdge(0, 1));
  EXPECT_EQ(m.bucketCount(), 8);
  EXPECT_EQ(m.getFace(0)->getTag(), UNCLASSIFIED);
}

/* Faces made in the mesh's runs beside faces of their own: each leaves with the mesh, or by
 * delete before it joins (as a dropped piece does), without a block left or a bad free. */
TEST(BOPMesh, FacesMadeWithTheMeshGoWithItOrByDelete)
{
  const size_t before = MEM_blocks_in_use();
  testing::internal::CaptureStderr();
  {
    BOP_Mesh m;
    add_square(m);
    delete new (m) BOP_Face4(0, 1, 2, 3, BOP_Plane(0, 0, 1, 0), 2);
    /* more than one run */
    for (int i = 0; i < 3000; i++) {
      m.addFace(new (m) BOP_Face3(0, 1, 4, BOP_Plane(0, 0, 1, 0), 3 + i));
    }
    EXPECT_EQ(m.getFace(2)->getVertex(2), 4u);
    EXPECT_EQ(m.getFace(3001)->getSourceFace(), 3002);
    EXPECT_EQ(m.getEdge(1, 4)->faces.size(), 3000u);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(MEM_blocks_in_use(), before);
}

TEST(BOPMesh, RepeatedCornerDiscardsTheFace)
{
  BOP_Mesh m;
  add_square(m);
  const BOP_Index f3 = m.addFace(new BOP_Face3(1, 1, 2, BOP_Plane(), 0));
  const BOP_Index f4 = m.addFace(new BOP_Face4(0, 1, 2, 0, BOP_Plane(), 0));
  const BOP_Index ok = m.addFace(new BOP_Face4(0, 1, 2, 3, BOP_Plane(), 0));
  EXPECT_EQ(m.getFace(f3)->getTag(), DISCARDED);
  EXPECT_EQ(m.getFace(f4)->getTag(), DISCARDED);
  EXPECT_EQ(m.getFace(ok)->getTag(), UNCLASSIFIED);
}

TEST(BOPMesh, HashGrowsByEightBucketsAndRekeys)
{
  BOP_Mesh m;
  for (int i = 0; i < 400; i++) {
    m.addVertex(MT_Point3(i, 0, 0));
  }
  const BOP_Index e = m.addEdge(300, 5);
  EXPECT_EQ(m.bucketCount(), 8); /* smaller index 5: bucket 0 */
  m.addEdge(299, 300);           /* bucket 9 */
  EXPECT_EQ(m.bucketCount(), 16);
  m.rekeyEdge(5, 390, 300);
  EXPECT_EQ(m.getEdge(5, 300), nullptr);
  ASSERT_NE(m.getEdge(300, 390), nullptr);
  EXPECT_EQ(m.getEdge(390, 300), m.getEdgeAt(e));
  m.rekeyEdge(7, 8, 9); /* absent: nothing */
  EXPECT_EQ(m.edgeCount(), 2u);
}

TEST(BOPMesh, FindingAnUnusedEdgeRegistersIt)
{
  BOP_Mesh m;
  add_square(m);
  BOP_Edge *e = m.getEdge(0, 1);
  const BOP_Index ei = 0;
  e->used = false;
  m.getVertex(0)->removeEdge(ei);
  m.getVertex(1)->removeEdge(ei);
  BOP_Index found = 99;
  ASSERT_TRUE(m.findEdgeIndex(1, 0, found));
  EXPECT_EQ(found, ei);
  EXPECT_TRUE(e->used);
  EXPECT_TRUE(m.getVertex(0)->containsEdge(ei));
  EXPECT_TRUE(m.getVertex(1)->containsEdge(ei));
  EXPECT_FALSE(m.findEdgeIndex(1, 3, found));
}

TEST(BOPMesh, ReplaceVertexIndexMovesUsesAndDropsCollapsedFaces)
{
  BOP_Mesh m;
  add_square(m);
  /* merging 3 into 2 collapses the second face's side (2, 3) */
  EXPECT_EQ(m.replaceVertexIndex(3, 2), 2u);
  EXPECT_EQ(m.getVertex(3)->tag, DISCARDED);
  EXPECT_EQ(m.getFace(1)->getTag(), DISCARDED);
  EXPECT_EQ(m.getFace(0)->getTag(), UNCLASSIFIED);
  EXPECT_EQ(m.replaceVertexIndex(2, 2), 2u);

  /* moving the free corner of a face onto an unused vertex rekeys its edges */
  BOP_Mesh n;
  add_square(n);
  n.replaceVertexIndex(1, 4);
  EXPECT_EQ(n.getFace(0)->getVertex(1), 4u);
  EXPECT_EQ(n.getFace(0)->getTag(), UNCLASSIFIED);
  EXPECT_EQ(n.getEdge(0, 1), nullptr);
  ASSERT_NE(n.getEdge(0, 4), nullptr);
  ASSERT_NE(n.getEdge(4, 2), nullptr);
  EXPECT_TRUE(n.getVertex(4)->containsEdge(0));
  EXPECT_EQ(n.getVertex(1)->tag, DISCARDED);
}

TEST(BOPMesh, CollinearFacesAreMarkedDegenerateFromAnIndexOn)
{
  BOP_Mesh m;
  add_square(m);
  m.addVertex(MT_Point3(3, 3, 0));
  const BOP_Index line = m.addFace(new BOP_Face3(0, 2, 5, BOP_Plane(), 0));
  const BOP_Index gone = m.addFace(new BOP_Face3(0, 0, 5, BOP_Plane(), 0));
  m.markDegenerateFaces(1);
  EXPECT_EQ(m.getFace(0)->getTag(), UNCLASSIFIED);
  EXPECT_EQ(m.getFace(1)->getTag(), UNCLASSIFIED);
  EXPECT_EQ(m.getFace(line)->getTag(), DEGENERATE);
  EXPECT_EQ(m.getFace(gone)->getTag(), DISCARDED);
}

/* Rekeying can give two edges the same ends; the one linked first is found, and the other
 * once the first moves away. Many edges (far past the lookup's first size) stay found after
 * others move. */
TEST(BOPMesh, EdgesWithTheSameEndsAreFoundInLinkOrder)
{
  BOP_Mesh m;
  for (int i = 0; i < 3000; i++) {
    m.addVertex(MT_Point3(i, 0, 0));
  }
  const BOP_Index first = m.addEdge(1, 2), second = m.addEdge(3, 2);
  m.rekeyEdge(3, 1, 2);
  EXPECT_EQ(m.getEdge(2, 1), m.getEdgeAt(first));
  EXPECT_EQ(m.getEdge(3, 2), nullptr);
  m.rekeyEdge(1, 4, 2);
  EXPECT_EQ(m.getEdge(1, 2), m.getEdgeAt(second));
  EXPECT_EQ(m.getEdge(4, 2), m.getEdgeAt(first));
  std::vector<BOP_Index> chain;
  for (BOP_Index i = 10; i + 1 < 3000; i++) {
    chain.push_back(m.addEdge(i, i + 1));
  }
  for (BOP_Index i = 10; i + 1 < 3000; i += 3) {
    m.rekeyEdge(i, i + 5000, i + 1);
  }
  for (BOP_Index i = 10; i + 1 < 3000; i++) {
    const BOP_Index a = (i - 10) % 3 == 0 ? i + 5000 : i;
    EXPECT_EQ(m.getEdge(a, i + 1), m.getEdgeAt(chain[i - 10])) << i;
    if (a != i) {
      EXPECT_EQ(m.getEdge(i, i + 1), nullptr) << i;
    }
  }
}

/* A fan of twelve triangles: the hub has more edges than a vertex keeps in its own record.
 * Its edges stay in the order they were made past the move to the heap, and merging the hub
 * into a rim vertex (which works through a copy of the list) leaves the fan's other faces
 * meeting there. */
TEST(BOPMesh, ManyEdgesOfOneVertexKeepTheirOrder)
{
  BOP_Mesh m;
  const int rim = 12;
  m.addVertex(MT_Point3(0, 0, 0));
  for (int i = 0; i < rim; i++) {
    const double a = 2.0 * M_PI * i / rim;
    m.addVertex(MT_Point3(std::cos(a), std::sin(a), 0));
  }
  for (int i = 0; i < rim; i++) {
    m.addFace(new BOP_Face3(0, BOP_Index(1 + i), BOP_Index(1 + (i + 1) % rim),
                            BOP_Plane(0, 0, 1, 0), i));
  }
  const BOP_Vertex *hub = m.getVertex(0);
  ASSERT_EQ(hub->edges.size(), size_t(rim));
  for (int i = 0; i < rim; i++) {
    const BOP_Edge *e = m.getEdgeAt(hub->edges[size_t(i)]);
    EXPECT_EQ(e, m.getEdge(0, BOP_Index(1 + i))) << i;
  }
  /* the hub onto rim vertex 1: the two faces along edge 0-1 go, the rest meet at 1 */
  m.replaceVertexIndex(0, 1);
  EXPECT_EQ(hub->tag, DISCARDED);
  int live = 0;
  for (size_t f = 0; f < m.faceCount(); f++) {
    if (m.getFace(BOP_Index(f))->getTag() != DISCARDED) {
      live++;
      EXPECT_TRUE(m.getFace(BOP_Index(f))->containsVertex(1)) << f;
    }
  }
  EXPECT_EQ(live, rim - 2);
}

/* Faces added while links are deferred get, once linked (here beside a reader of the
 * corners on another thread), the very edges, edge numbers, face and edge lists and tags
 * that adding them one by one gives; a face added after the deferral ends links the
 * waiting ones first. */
TEST(BOPMesh, DeferredLinksMatchLinkingFaceByFace)
{
  auto build = [](BOP_Mesh &m, bool defer) {
    if (defer) {
      m.deferLinks();
    }
    for (int i = 0; i < 40; i++) {
      m.addVertex(MT_Point3(std::cos(i * 0.3), std::sin(i * 0.7), 0.1 * i));
    }
    for (BOP_Index i = 0; i + 2 < 40; i++) {
      m.addFace(new BOP_Face3(i, i + 1, i + 2, BOP_Plane(0, 0, 1, 0), int(i)));
      m.addFace(new BOP_Face3(i + 2, i + 1, (i * 7) % 40, BOP_Plane(0, 0, 1, 0), int(i)));
    }
    /* repeats a corner */
    m.addFace(new BOP_Face3(5, 6, 5, BOP_Plane(0, 0, 1, 0), 99));
    if (defer) {
      EXPECT_EQ(m.edgeCount(), 0u);
      double sum = 0.0;
      std::thread reader([&] {
        for (size_t f = 0; f < m.faceCount(); f++) {
          sum += m.getVertex(m.getFace(BOP_Index(f))->getVertex(0))->point[2];
        }
      });
      m.linkFaces();
      reader.join();
      EXPECT_GT(sum, 0.0);
    }
    m.addFace(new BOP_Face3(0, 20, 39, BOP_Plane(0, 0, 1, 0), 100));
  };
  BOP_Mesh direct, deferred;
  build(direct, false);
  build(deferred, true);
  ASSERT_EQ(deferred.edgeCount(), direct.edgeCount());
  for (BOP_Index e = 0; e < direct.edgeCount(); e++) {
    const BOP_Edge *a = direct.getEdgeAt(e), *b = deferred.getEdgeAt(e);
    EXPECT_EQ(b->vertex1, a->vertex1) << "edge " << e;
    EXPECT_EQ(b->vertex2, a->vertex2) << "edge " << e;
    EXPECT_TRUE(std::equal(a->faces.begin(), a->faces.end(), b->faces.begin(), b->faces.end()))
        << "edge " << e;
    EXPECT_EQ(deferred.getEdge(a->vertex1, a->vertex2), b) << "edge " << e;
  }
  for (BOP_Index v = 0; v < direct.vertexCount(); v++) {
    const BOP_Vertex *a = direct.getVertex(v), *b = deferred.getVertex(v);
    EXPECT_TRUE(std::equal(a->edges.begin(), a->edges.end(), b->edges.begin(), b->edges.end()))
        << "vertex " << v;
  }
  ASSERT_EQ(deferred.faceCount(), direct.faceCount());
  for (BOP_Index f = 0; f < direct.faceCount(); f++) {
    EXPECT_EQ(deferred.getFace(f)->getTag(), direct.getFace(f)->getTag()) << "face " << f;
  }
  EXPECT_EQ(deferred.getFace(BOP_Index(deferred.faceCount() - 2))->getTag(), DISCARDED);
}
