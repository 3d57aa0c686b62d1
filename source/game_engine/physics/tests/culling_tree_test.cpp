/* The culling tree: graphic controllers' world boxes, their entries, and cullByPlanes beside
 * what the planes say of each box. */
#include "CcdGraphicController.h"
#include "CcdPhysicsEnvironment.h"
#include "PHY_IMotionState.h"

#include "BulletCollision/BroadphaseCollision/btDbvtBroadphase.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <vector>

namespace
{

/* Position, per-axis scaling and a rotation about z by a quarter turn when asked. */
struct PlacedMotionState : PHY_IMotionState {
  float position[3] = {0, 0, 0};
  float scaling[3] = {1, 1, 1};
  bool quarter_turn = false;

  void readPosition(float &x, float &y, float &z) override
  {
    x = position[0];
    y = position[1];
    z = position[2];
  }
  void readScaling(float &x, float &y, float &z) override
  {
    x = scaling[0];
    y = scaling[1];
    z = scaling[2];
  }
  void readOrientationMatrix(float *ori) override
  {
    // Three columns of four floats, the fourth being padding.
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    /* Columns: x goes to y, y to -x. */
    const float turned[12] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; i++) {
      ori[i] = quarter_turn ? turned[i] : identity[i];
    }
  }
  // Reports no rotation even when quarter_turn is set; only the matrix carries the turn.
  void readOrientationQuat(float &x, float &y, float &z, float &w) override { x = y = z = 0, w = 1; }
  void writeOrientationQuat(float, float, float, float) override {}
  void writeOrientationMatrix(const float *) override {}
  void writePosition(float x, float y, float z) override
  {
    position[0] = x;
    position[1] = y;
    position[2] = z;
  }
  void commitTransforms() override {}
};

// user_data has to be a std::vector<void *>, as the cast cannot check it. Entries are appended in
// the order reported, duplicates included, which lets a test detect them.
void record_visible(void *client_info, void *user_data)
{
  static_cast<std::vector<void *> *>(user_data)->push_back(client_info);
}

/* Planes of the box -10..10 on every axis, inside where n . p + d >= 0. */
std::vector<PHY_CullingPlane> cube_planes()
{
  // For example, {1, 0, 0, 10} keeps x >= -10 and {-1, 0, 0, 10} keeps x <= 10.
  return {{1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10}, {0, -1, 0, 10}, {0, 0, 1, 10}, {0, 0, -1, 10}};
}

// An environment with culling on, plus the controllers placed in it. ctrls and tags grow together,
// so tags[i] is the client info of the i-th box added.
struct Tree {
  CcdPhysicsEnvironment env{true};
  std::vector<std::unique_ptr<CcdGraphicController>> ctrls;
  /* Client infos: the addresses must stay put. */
  std::deque<int> tags;

  // Adds an active cube of half size half, centred on the given point. Client info and bounds are
  // set before activation, so the tree entry starts out complete.
  CcdGraphicController *Add(float x, float y, float z, float half = 1.0f)
  {
    PlacedMotionState *ms = new PlacedMotionState;
    ms->writePosition(x, y, z);
    ctrls.push_back(std::make_unique<CcdGraphicController>(&env, ms));
    CcdGraphicController *ctrl = ctrls.back().get();
    tags.push_back(int(tags.size()));
    ctrl->SetClientInfo(&tags.back());
    const float lo[3] = {-half, -half, -half}, hi[3] = {half, half, half};
    ctrl->SetLocalBounds(lo, hi);
    ctrl->Activate(true);
    return ctrl;
  }
  // The controllers were given the address of env, so they are destroyed while it still exists.
  ~Tree() { ctrls.clear(); }
};

} // namespace

TEST(CullingTree, WithoutCullingNothingIsTestedOrInserted)
{
  CcdPhysicsEnvironment env(false);
  CcdGraphicController ctrl(&env, new PlacedMotionState);
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
  ctrl.SetLocalBounds(lo, hi);
  ctrl.Activate(true);
  EXPECT_EQ(ctrl.GetProxy(), nullptr);
  EXPECT_FALSE(ctrl.UpdateBounds());
  std::vector<PHY_CullingPlane> planes = cube_planes();
  std::vector<void *> seen;
  // False says that no culling took place, which a caller must tell apart from a true result with
  // nothing visible.
  EXPECT_FALSE(env.cullByPlanes(record_visible, &seen, planes.data(), 6, 0));
  EXPECT_TRUE(seen.empty());
}

TEST(CullingTree, WorldBoxFollowsScaleAndRotation)
{
  struct Row {
    const char *name;
    float scaling[3];
    bool quarter_turn;
    btVector3 lower, upper;
  };
  // The local box is uneven on x and y so that a wrong sign or swapped axis shows. Mirroring turns
  // x 0..2 into -2..0, and the position 5 makes it 3..5. The quarter turn takes x from -y, so
  // -1..2 becomes -2..1 and then 3..6, while y takes the old x range 0..2.
  const Row rows[] = {
      {"plain", {1, 1, 1}, false, btVector3(5, -1, -3), btVector3(7, 2, 3)},
      {"mirrored x swaps the corners", {-1, 1, 1}, false, btVector3(3, -1, -3), btVector3(5, 2, 3)},
      {"scaled y", {1, 2, 1}, false, btVector3(5, -2, -3), btVector3(7, 4, 3)},
      {"quarter turn about z", {1, 1, 1}, true, btVector3(3, 0, -3), btVector3(6, 2, 3)},
  };
  CcdPhysicsEnvironment env(true);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PlacedMotionState *ms = new PlacedMotionState;
    ms->writePosition(5, 0, 0);
    std::copy(row.scaling, row.scaling + 3, ms->scaling);
    ms->quarter_turn = row.quarter_turn;
    CcdGraphicController ctrl(&env, ms);
    const float lo[3] = {0, -1, -3}, hi[3] = {2, 2, 3};
    ctrl.SetLocalBounds(lo, hi);
    btVector3 lower, upper;
    // The controller is never activated here: the world box does not depend on having a tree
    // entry.
    ctrl.GetWorldBox(lower, upper);
    for (int i = 0; i < 3; i++) {
      EXPECT_FLOAT_EQ(lower[i], row.lower[i]) << "axis " << i;
      EXPECT_FLOAT_EQ(upper[i], row.upper[i]) << "axis " << i;
    }
  }
}

TEST(CullingTree, EntriesComeAndGoWithActivation)
{
  Tree tree;
  CcdGraphicController *ctrl = tree.Add(0, 0, 0);
  // Tree::Add has already activated the controller, so the entry exists.
  btBroadphaseProxy *proxy = ctrl->GetProxy();
  ASSERT_NE(proxy, nullptr);
  ctrl->Activate(true);
  EXPECT_EQ(ctrl->GetProxy(), proxy) << "a second activation inserts nothing";
  // m_sets[0] is the broadphase's tree of dynamic entries; a single leaf shows that the second
  // activation left no duplicate behind.
  EXPECT_EQ(tree.env.getCullingTree()->m_sets[0].m_leaves, 1);

  // A replica starts outside the tree and without client info, even though its source has both.
  // The test owns it and deletes it.
  PHY_IGraphicController *replica = ctrl->GetReplica(new PlacedMotionState);
  EXPECT_EQ(static_cast<CcdGraphicController *>(replica)->GetProxy(), nullptr);
  EXPECT_EQ(replica->GetClientInfo(), nullptr);
  delete replica;

  ctrl->Activate(false);
  EXPECT_EQ(ctrl->GetProxy(), nullptr);
  // Without an entry there is nothing to update, so the call reports false.
  EXPECT_FALSE(ctrl->UpdateBounds());
  EXPECT_EQ(tree.env.getCullingTree()->m_sets[0].m_leaves, 0);
}

TEST(CullingTree, PlanesReportTheBoxesNotWhollyOutside)
{
  Tree tree;
  struct Row {
    const char *name;
    float x, y, z;
    bool visible;
  };
  // Every box has half size 1. At x = 10.5 it spans 9.5..11.5 and crosses the plane at 10, so it
  // counts as visible; at x = 12 it spans 11..13 and lies wholly outside.
  const Row rows[] = {
      {"centre", 0, 0, 0, true},       {"across +x", 10.5f, 0, 0, true},
      {"beyond +x", 12, 0, 0, false},  {"beyond -z", 0, 0, -11.5f, false},
      {"corner inside", 9, 9, 9, true}, {"past a corner on y", 0, 30, 0, false},
  };
  for (const Row &row : rows) {
    tree.Add(row.x, row.y, row.z);
  }
  std::vector<PHY_CullingPlane> planes = cube_planes();
  /* Two more planes that would cut everything away: only six are used. */
  planes.push_back({1, 0, 0, -100});
  // Together the pair asks for x >= 100 and x <= -100, which no box here meets, so using either
  // plane would empty the result.
  planes.push_back({-1, 0, 0, -100});
  // Zero takes the plain walk and a nonzero value the front-to-back one. With no occluders drawn,
  // both must report the same boxes.
  for (int occlusion : {0, 64}) {
    SCOPED_TRACE(occlusion != 0 ? "front to back, no occluders" : "plain");
    std::vector<void *> seen;
    ASSERT_TRUE(tree.env.cullByPlanes(record_visible, &seen, planes.data(), 8, occlusion));
    const std::set<void *> visible(seen.begin(), seen.end());
    EXPECT_EQ(visible.size(), seen.size()) << "each entry once";
    for (size_t i = 0; i < std::size(rows); i++) {
      SCOPED_TRACE(rows[i].name);
      // Boxes were added in row order, so tags[i] belongs to rows[i].
      EXPECT_EQ(visible.count(&tree.tags[i]) == 1, rows[i].visible);
    }
  }
}
