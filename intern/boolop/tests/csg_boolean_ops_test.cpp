/*
 * Runs the boolean interface from input iterators to output iterators, and checks that failures
 * come back as 0. An operation is made, performed, then read through descriptors walked with Done,
 * Fill and Step; each descriptor is freed, and the operation last.
 */
#include "CSG_BooleanOps.h"
#include "BOP_ResultMesh.h"
#include "boolop_test_input.h"

#include <gtest/gtest.h>

#include <set>

TEST(CSGBooleanOps, OutputIteratorsWalkTheResult)
{
  Input a = box_input(0, 0, 0, 1, 1, 1, 0);
  // The boxes lie apart, at x 0 to 1 and 3 to 4, so nothing is cut and all 2 * 8 = 16 corners come
  // out. Source faces count on from 6 here, which gives 12 distinct ones in the result.
  Input b = box_input(3, 0, 0, 4, 1, 1, 6);
  CSG_BooleanOperation *op = CSG_BooleanNew();
  ASSERT_NE(op, nullptr);
  CSG_FaceIteratorDescriptor faces = {};
  CSG_VertexIteratorDescriptor verts = {};
  EXPECT_EQ(CSG_BooleanOutputFaces(op, &faces), 0); /* nothing has run yet */
  /* iterators are reset before use, so half-walked inputs still load whole */
  a.v.pos = 3;
  EXPECT_EQ(CSG_BooleanPerform(op, 0, a.fit, a.vit, b.fit, b.vit), 1);
  ASSERT_EQ(CSG_BooleanOutputFaces(op, &faces), 1);
  ASSERT_EQ(CSG_BooleanOutputVertices(op, &verts), 1);
  EXPECT_EQ(verts.count, 16);
  int n = 0;
  for (; !verts.Done(verts.handle); verts.Step(verts.handle)) {
    CSG_VertexElement v;
    verts.Fill(verts.handle, &v);
    EXPECT_TRUE(v.position[0] <= 1.0f || v.position[0] >= 3.0f);
    n++;
  }
  EXPECT_EQ(n, 16);
  std::set<int> sources;
  n = 0;
  for (; !faces.Done(faces.handle); faces.Step(faces.handle)) {
    CSG_FaceElement f;
    faces.Fill(faces.handle, &f);
    for (int k = 0; k < f.vertex_count; k++) {
      EXPECT_LT(f.vertex_index[k], 16);
    }
    sources.insert(f.source_face);
    n++;
  }
  EXPECT_EQ(n, faces.count);
  EXPECT_EQ(sources.size(), 12u);
  // The walk above ended at Done; Reset makes the same descriptor walkable again.
  faces.Reset(faces.handle);
  EXPECT_FALSE(faces.Done(faces.handle));
  CSG_DescriptorFree(&faces);
  CSG_DescriptorFree(&verts);
  // Freeing also clears the descriptor's handle and function pointers.
  EXPECT_EQ(faces.handle, nullptr);
  EXPECT_EQ(faces.Done, nullptr);
  CSG_BooleanFree(op);
}

TEST(CSGBooleanOps, FailuresReportZero)
{
  Input a = box_input(0, 0, 0, 1, 1, 1, 0);
  Input b = box_input(0.5f, 0, 0, 1.5f, 1, 1, 6);
  // The inputs are good here, so the null operation alone causes the 0.
  EXPECT_EQ(CSG_BooleanPerform(nullptr, 0, a.fit, a.vit, b.fit, b.vit), 0);
  /* a face naming a vertex its mesh does not have */
  Input bad(std::vector<CSG_VertexElement>{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}},
            std::vector<CSG_FaceElement>{{{0, 1, 99, 0}, 3, 0}});
  CSG_BooleanOperation *op = CSG_BooleanNew();
  EXPECT_EQ(CSG_BooleanPerform(op, 1, a.fit, a.vit, bad.fit, bad.vit), 0);
  CSG_FaceIteratorDescriptor faces = {};
  // A failed run leaves no result to walk, just as before the first run.
  EXPECT_EQ(CSG_BooleanOutputFaces(op, &faces), 0);
  CSG_BooleanFree(op);
  CSG_BooleanFree(nullptr);
}
