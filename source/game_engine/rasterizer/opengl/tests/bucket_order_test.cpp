/* The order in which a scene's queued mesh slots reach the rasterizer: opaque buckets first,
 * then every transparent slot far to near by its object's origin. */
#include "RAS_BucketManager.h"
#include "RAS_MaterialBucket.h"
#include "stub_rasterizer.h"
#include "test_render_tools.h"
#include "test_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// Records the calls instead of drawing, so a test can compare the order afterwards. SetMaterial
// passes a null key to the material on each call, so no key is carried over from one call to the
// next.
struct OrderRasterizer : StubRasterizer {
  void SetDepthMask(int mode) override { depth_masks.push_back(mode); }
  void ForgetCachedMaterial() override { forgotten++; }
  bool SetMaterial(const RAS_IPolyMaterial &material) override
  {
    const void *key = nullptr;
    return material.Activate(this, key);
  }
  void DrawPrimitives(RAS_MeshSlot &slot) override { drawn.push_back(&slot); }
  std::vector<int> depth_masks;
  std::vector<RAS_MeshSlot *> drawn;
  int forgotten = 0;
};

/* The camera looks down -z from the origin: its rotation is the identity. */
MT_Xform camera_at_origin()
{
  MT_Xform camera;
  camera.set_identity();
  return camera;
}

// The bucket exists but holds no slots, and the frame still goes through its three depth mask
// changes and forgets the cached material once.
TEST(BucketOrder, AnEmptyFrameStillSetsTheDepthMasksAndResetsTheClient)
{
  RAS_BucketManager manager;
  PassMaterial material;
  bool created = false;
  manager.FindOrCreateBucket(&material, created);
  OrderRasterizer rasty;
  TestRenderTools tools(false);
  int client = 0;
  // A client is set beforehand so that the null found after the frame must come from DrawBuckets.
  tools.SetClientObject(&rasty, &client);
  manager.DrawBuckets(camera_at_origin(), &rasty, &tools);
  EXPECT_EQ(rasty.depth_masks, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(rasty.forgotten, 1);
  EXPECT_EQ(tools.GetClientObject(), nullptr);
  EXPECT_TRUE(rasty.drawn.empty());
}

TEST(BucketOrder, BucketsAreSharedByEqualMaterialsAndSortedByAlpha)
{
  RAS_BucketManager manager;
  // The materials solid and solid_again are separate objects with equal contents, so finding the
  // same bucket for both shows that materials are compared by content and not by address.
  PassMaterial solid, alpha(1, true), solid_again;
  bool created = false;
  RAS_MaterialBucket *a = manager.FindOrCreateBucket(&solid, created);
  EXPECT_TRUE(created);
  RAS_MaterialBucket *b = manager.FindOrCreateBucket(&alpha, created);
  EXPECT_TRUE(created);
  EXPECT_EQ(manager.FindOrCreateBucket(&solid_again, created), a);
  EXPECT_FALSE(created);
  ASSERT_EQ(manager.GetSolidBuckets().size(), 1u);
  ASSERT_EQ(manager.GetAlphaBuckets().size(), 1u);
  EXPECT_EQ(manager.GetAlphaBuckets()[0], b);
}

/* Only origins count: a large mesh whose origin is near comes after a small far one, and equal
 * depths go by slot address whatever their buckets; solid slots come first. */
TEST(BucketOrder, TransparentSlotsFarToNearByOriginThenByAddress)
{
  RAS_BucketManager manager;
  PassMaterial solid, glass(1, true), smoke(1, true);
  // Another name makes smoke differ from glass; otherwise both would share one bucket and the tie
  // below would not cross buckets.
  smoke.Initialize("", "smoke", 0, 0, 0, 0, 0, 0, true, false);
  bool created = false;
  RAS_MaterialBucket *solid_bucket = manager.FindOrCreateBucket(&solid, created);
  RAS_MaterialBucket *glass_bucket = manager.FindOrCreateBucket(&glass, created);
  RAS_MaterialBucket *smoke_bucket = manager.FindOrCreateBucket(&smoke, created);
  ASSERT_TRUE(created);
  ASSERT_EQ(manager.GetAlphaBuckets().size(), 2u);

  // These four serve as bases for queue_copy. Only the copies are queued, so the bases do not turn
  // up in the drawn list.
  RAS_MeshSlot *small = quad_slot(*glass_bucket, 0.1f, 0.0f, 0xFFFFFFFFu);
  RAS_MeshSlot *large = quad_slot(*glass_bucket, 100.0f, 0.0f, 0xFFFFFFFFu);
  RAS_MeshSlot *fog = quad_slot(*smoke_bucket, 1.0f, 0.0f, 0xFFFFFFFFu);
  RAS_MeshSlot *wall = quad_slot(*solid_bucket, 1.0f, 0.0f, 0xFFFFFFFFu);
  double m[6][16];
  // With the camera at the origin looking down -z, the depths in the order of these calls are 2,
  // 50, 10, 10 and 1.
  RAS_MeshSlot *near_large = queue_copy(*glass_bucket, large, m[0], 0, 0, -2, nullptr);
  RAS_MeshSlot *far_small = queue_copy(*glass_bucket, small, m[1], 0, 0, -50, nullptr);
  RAS_MeshSlot *mid_a = queue_copy(*smoke_bucket, fog, m[2], 5, 0, -10, nullptr);
  RAS_MeshSlot *mid_b = queue_copy(*glass_bucket, small, m[3], -5, 0, -10, nullptr);
  RAS_MeshSlot *opaque = queue_copy(*solid_bucket, wall, m[4], 0, 0, -1, nullptr);

  OrderRasterizer rasty;
  TestRenderTools tools(false);
  manager.DrawBuckets(camera_at_origin(), &rasty, &tools);
  // Both slots lie at depth 10 and their addresses differ from run to run, so the expected order
  // of the pair is worked out here.
  std::vector<RAS_MeshSlot *> mids = {mid_a, mid_b};
  std::sort(mids.begin(), mids.end());
  // The opaque slot leads although it is nearest, at depth 1; the transparent ones follow at 50,
  // 10, 10 and 2. The mesh of size 100 comes last because its origin is only 2 away.
  const std::vector<RAS_MeshSlot *> expected = {opaque, far_small, mids[0], mids[1], near_large};
  EXPECT_EQ(rasty.drawn, expected);
  for (RAS_MeshSlot *slot : expected) {
    // Drawing also takes each slot out of the queue and leaves it marked as culled.
    EXPECT_TRUE(slot->m_bCulled);
    EXPECT_FALSE(slot->IsQueued());
  }
}

// All passes of one slot finish before the next slot starts; the bucket is not walked once per
// pass.
TEST(BucketOrder, ATwoPassMaterialDrawsEachSlotTwiceInARow)
{
  RAS_BucketManager manager;
  PassMaterial twice(2);
  bool created = false;
  RAS_MaterialBucket *bucket = manager.FindOrCreateBucket(&twice, created);
  RAS_MeshSlot *base = quad_slot(*bucket, 1.0f, 0.0f, 0xFFFFFFFFu);
  double m[2][16];
  int first_client = 1, second_client = 2;
  RAS_MeshSlot *first = queue_copy(*bucket, base, m[0], 0, 0, -1, &first_client);
  RAS_MeshSlot *second = queue_copy(*bucket, base, m[1], 0, 0, -2, &second_client);
  OrderRasterizer rasty;
  TestRenderTools tools(false);
  manager.DrawBuckets(camera_at_origin(), &rasty, &tools);
  EXPECT_EQ(rasty.drawn, (std::vector<RAS_MeshSlot *>{first, first, second, second}));
  // A client is recorded once per slot and not once per pass, and the closing null is the reset at
  // the end of the frame.
  EXPECT_EQ(tools.clients, (std::vector<void *>{&first_client, &second_client, nullptr}));
}

TEST(BucketOrder, DeletingAMaterialRemovesEveryBucketOfIt)
{
  RAS_BucketManager manager;
  PassMaterial a, b;
  // The new name keeps b from being equal to a, so it gets a bucket of its own.
  b.Initialize("", "other", 0, 0, 0, 0, 0, 0, false, false);
  bool created = false;
  manager.FindOrCreateBucket(&a, created);
  manager.FindOrCreateBucket(&b, created);
  RAS_BucketManager other;
  other.FindOrCreateBucket(&a, created);
  // Taking over buckets does not merge them: the two already here and the one from the other
  // manager make 3, two of which belong to a. Deleting a must therefore remove both and leave only
  // the bucket of b.
  manager.TakeBucketsFrom(other);
  EXPECT_TRUE(other.GetSolidBuckets().empty());
  ASSERT_EQ(manager.GetSolidBuckets().size(), 3u);
  manager.DeleteMaterialBuckets(&a);
  ASSERT_EQ(manager.GetSolidBuckets().size(), 1u);
  EXPECT_EQ(manager.GetSolidBuckets()[0]->GetBucketMaterial(), &b);
}

} // namespace
