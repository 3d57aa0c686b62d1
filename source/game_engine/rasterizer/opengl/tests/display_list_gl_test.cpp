/* The display-list rasterizer's lists on the tests' X server: shared among slots of one mesh
 * and material, kept per material index for derived meshes, and given up for changing meshes. */
#include <GL/glew.h>

#include "RAS_ListRasterizer.h"
#include "RAS_ListSlot.h"
#include "QKE_DerivedMesh.h"
#include "gl_test_canvas.h"
#include "gpu_test_context.h"
#include "test_slots.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using DisplayListsInGL = GPUContextTest;

// The material and bucket live in an inner block so that the slots are released while the
// rasterizer and its canvas still exist, and the emptied list table can be checked after it.
TEST_F(DisplayListsInGL, TwoObjectsOfOneMeshAndMaterialShareOneList)
{
  GLTestCanvas canvas(64, 64);
  RAS_ListRasterizer rasty(&canvas, true);
  {
    PassMaterial material;
    RAS_MaterialBucket bucket(&material);
    RAS_MeshSlot *base = quad_slot(bucket, 0.5f, 0.0f, 0xFF0000FFu);
    double m[2][16];
    RAS_MeshSlot *first = queue_copy(bucket, base, m[0], 0, 0, 0, nullptr);
    RAS_MeshSlot *second = queue_copy(bucket, base, m[1], 1, 0, 0, nullptr);
    rasty.DrawPrimitives(*first);
    ASSERT_NE(first->m_DisplayList, nullptr);
    RAS_ListSlot *list = static_cast<RAS_ListSlot *>(first->m_DisplayList);
    EXPECT_NE(list->GetListId(), 0u);
    EXPECT_TRUE(glIsList(list->GetListId()));
    EXPECT_TRUE(list->GetFlags() & RAS_ListSlot::LIST_END);
    // The second slot has no list of its own yet; drawing it finds the one made for the first, so
    // the table stays at one entry.
    rasty.DrawPrimitives(*second);
    EXPECT_EQ(second->m_DisplayList, first->m_DisplayList);
    EXPECT_EQ(rasty.GetArrayLists().size(), 1u);

    /* A mesh reported changed stops using its list for good. */
    list->SetModified(true);
    EXPECT_TRUE(list->GetFlags() & RAS_ListSlot::LIST_STREAM);
    rasty.DrawPrimitives(*first);
    // The modified list gives up its GL id by the next draw, while the object itself stays
    // reachable through the slots.
    EXPECT_EQ(list->GetListId(), 0u);
    EXPECT_FALSE(list->GetFlags() & RAS_ListSlot::LIST_END);
  }
  EXPECT_TRUE(rasty.GetArrayLists().empty()) << "the last slot's release forgets the list";
}

TEST_F(DisplayListsInGL, DerivedMeshListsGrowByMaterialIndex)
{
  GLTestCanvas canvas(64, 64);
  RAS_ListRasterizer rasty(&canvas, false);
  // All three slots point to this one derived mesh, so the table has a single entry and begin()
  // reaches its lists.
  DerivedMesh dm = {};
  {
    PassMaterial low, high;
    // The third argument is the material index, 2 here and 9 below. Drawing index 2 leaves 6
    // places in the vector and drawing index 9 leaves 13, in both cases the index plus 4.
    low.Initialize("", "low", 2, 0, 0, 0, 0, 0, false, false);
    high.Initialize("", "high", 9, 0, 0, 0, 0, 0, false, false);
    RAS_MaterialBucket low_bucket(&low), high_bucket(&high);
    double m[3][16];
    RAS_MeshSlot *a = queue_copy(low_bucket, quad_slot(low_bucket, 1, 0, 0), m[0], 0, 0, 0,
                                 nullptr);
    RAS_MeshSlot *b = queue_copy(high_bucket, quad_slot(high_bucket, 1, 0, 0), m[1], 0, 0, 0,
                                 nullptr);
    RAS_MeshSlot *c = queue_copy(high_bucket, quad_slot(high_bucket, 1, 0, 0), m[2], 0, 0, 0,
                                 nullptr);
    for (RAS_MeshSlot *slot : {a, b, c}) {
      slot->m_pDerivedMesh = &dm;
    }
    rasty.DrawPrimitives(*a);
    ASSERT_EQ(rasty.GetDerivedMeshLists().size(), 1u);
    EXPECT_EQ(rasty.GetDerivedMeshLists().begin()->second.size(), 6u);
    rasty.DrawPrimitives(*b);
    EXPECT_EQ(rasty.GetDerivedMeshLists().begin()->second.size(), 13u);
    // Slot c has the same material index as b, so it takes over the list of b although it is a
    // different slot.
    rasty.DrawPrimitives(*c);
    EXPECT_EQ(c->m_DisplayList, b->m_DisplayList) << "one list per material index";
    EXPECT_NE(a->m_DisplayList, b->m_DisplayList);
    for (RAS_MeshSlot *slot : {a, b, c}) {
      slot->m_pDerivedMesh = nullptr;
    }
  }
  EXPECT_TRUE(rasty.GetDerivedMeshLists().empty());
}

} // namespace
