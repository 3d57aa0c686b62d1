/* Objects with modifiers in the game: the stack is evaluated for the object when it changes the
 * mesh apart from time, and the slots draw its result. */

#include "DV_SoftBodyDeformer.h"
#include "QV_DeformerConversion.h"
#include "PHY_IGraphicController.h"
#include "QV_ModifierDeformer.h"

#include "skinned_mesh_fixture.h"

#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_modifier.h"
#include "MOD_modifiertypes.h"

#include "modifier_types.h"

#include <gtest/gtest.h>

namespace
{

// Attaches modifiers to the fixture's object, makes a deformer for a user of its mesh, and checks
// which kind results and what evaluating the stack yields. The modifier list and game flag of the
// one shared object steer the choice, so they must be set before Convert() and cleared before the
// next case. Evaluation goes through Apply(), which hands the resulting mesh to the user's slot
// and its box to the graphic controller.
constexpr int kSoftBody = 0x20000;

struct ModifierFixture : SkinnedMeshFixture {
  void SetUp() override
  {
    SkinnedMeshFixture::SetUp();
    QKE_modifier_types_fill();
    /* The stack reads the mesh's vertex layer; it refers to the fixture's own array. */
    CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_REFERENCE, me->mvert, me->totvert);
  }
  // Undoes SetUp() in reverse: the layer refers to the vertex array of the base fixture, so it is
  // released while that array still exists.
  void TearDown() override
  {
    RemoveModifiers();
    CustomData_release_set(&me->vdata, me->totvert);
    SkinnedMeshFixture::TearDown();
  }
  // Unlinking comes before destroying, so the list head moves on to the next modifier and is never
  // read from freed memory. An empty list is fine, which lets both the rows and TearDown() call
  // this.
  void RemoveModifiers()
  {
    while (ModifierData *md = static_cast<ModifierData *>(meshob.modifiers.first)) {
      QVI_list_unlink(&meshob.modifiers, md);
      QKE_modifier_destroy(md);
    }
  }
  // The object's list keeps the modifier until RemoveModifiers(); the returned pointer lets a
  // caller change its mode before Convert().
  ModifierData *AddModifier(int type)
  {
    ModifierData *md = QKE_modifier_create(type);
    QVI_list_push_back(&meshob.modifiers, md);
    return md;
  }
  QV_DeformableGameObject *Convert()
  {
    QV_DeformableGameObject *user = MakeUser(false);
    QV_MakeMeshDeformer(user, &meshob, &game.mesh, scene);
    return user;
  }
};

TEST_F(ModifierFixture, OnlyModifiersThatChangeTheMeshApartFromTimeGetTheStackEvaluated)
{
  struct Row {
    const char *name;
    std::vector<int> types;
    bool shown;
    int gameflag;
    bool modifier_deformer;
    bool soft_body_deformer;
  };
  // The two Wave rows belong together: alone it does not bring a modifier deformer, but one Array
  // beside it is enough.
  const Row rows[] = {
      {"Subsurf", {MODIFIER_TYPE_SUBSURF}, true, 0, true, false},
      {"Array", {MODIFIER_TYPE_ARRAY}, true, 0, true, false},
      {"Wave only", {MODIFIER_TYPE_WAVE}, true, 0, false, false},
      {"Wave beside Array", {MODIFIER_TYPE_WAVE, MODIFIER_TYPE_ARRAY}, true, 0, true, false},
      {"Array hidden in the viewport", {MODIFIER_TYPE_ARRAY}, false, 0, false, false},
      /* A soft body's nodes give its shape, not its modifiers. */
      {"Array on a soft body", {MODIFIER_TYPE_ARRAY}, true, kSoftBody, false, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (int type : row.types) {
      ModifierData *md = AddModifier(type);
      ASSERT_NE(md, nullptr);
      if (!row.shown) {
        // Clears just the viewport bit, leaving the modifier in the list with its other mode bits
        // as they were.
        md->mode &= ~MOD_MODE_REALTIME;
      }
    }
    meshob.gameflag = row.gameflag;
    QV_DeformableGameObject *user = Convert();
    EXPECT_EQ(dynamic_cast<QV_ModifierDeformer *>(user->GetDeformer()) != nullptr,
              row.modifier_deformer);
    EXPECT_EQ(dynamic_cast<DV_SoftBodyDeformer *>(user->GetDeformer()) != nullptr,
              row.soft_body_deformer);
    // The user is disposed of before its object's flag and modifiers are reset, so each row starts
    // from a bare object.
    Dispose(user);
    meshob.gameflag = 0;
    RemoveModifiers();
  }
}

/* Keeps the last local bounds it was given. */
struct BoundsRecorder : PHY_IGraphicController {
  void *GetClientInfo() override { return nullptr; }
  void SetClientInfo(void *) override {}
  void SetEnvironment(PHY_IPhysicsEnvironment *) override {}
  bool UpdateBounds() override { return false; }
  void Activate(bool) override {}
  // Records nothing: a box passed through this overload would leave the zeros below in place and
  // fail the test.
  void SetLocalBounds(const btVector3 &, const btVector3 &) override {}
  void SetLocalBounds(const float lower_in[3], const float upper_in[3]) override
  {
    for (int i = 0; i < 3; i++) {
      lower[i] = lower_in[i];
      upper[i] = upper_in[i];
    }
  }
  float lower[3] = {0, 0, 0}, upper[3] = {0, 0, 0};
};

/* The culling tree keeps the stack result's box: the array doubles the quad along x. */
TEST_F(ModifierFixture, TheCullingBoxFollowsTheStackResult)
{
  AddModifier(MODIFIER_TYPE_ARRAY);
  QV_DeformableGameObject *user = Convert();
  auto *deformer = dynamic_cast<QV_ModifierDeformer *>(user->GetDeformer());
  ASSERT_NE(deformer, nullptr);
  auto *bounds = new BoundsRecorder;
  user->SetGraphicController(bounds);
  user->SetLastFrame(1.0);
  ASSERT_TRUE(deformer->Apply(nullptr));
  DerivedMesh *dm = deformer->GetFinalMesh();
  // The box starts inside out, since minMax() widens the box it is given: any vertex at x = 0
  // replaces both 1e30 as the lower and -1e30 as the upper bound.
  float lower[3] = {1e30f, 1e30f, 1e30f}, upper[3] = {-1e30f, -1e30f, -1e30f};
  dm->minMax(dm, lower, upper);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(bounds->lower[i], lower[i]) << i;
    EXPECT_EQ(bounds->upper[i], upper[i]) << i;
  }
  // For a square quad the ratio of width to height is 1, and for two side by side it is 2; 1.5
  // tells them apart. It also rejects a box left at zero, as 0 is not greater than 0.
  EXPECT_GT(bounds->upper[0] - bounds->lower[0], 1.5f * (bounds->upper[1] - bounds->lower[1]))
      << "two quads side by side";
  Dispose(user);
}

TEST_F(ModifierFixture, TheSlotDrawsTheStackResultOncePerFrameAndReplicasShareIt)
{
  AddModifier(MODIFIER_TYPE_ARRAY);
  QV_DeformableGameObject *user = Convert();
  auto *deformer = dynamic_cast<QV_ModifierDeformer *>(user->GetDeformer());
  ASSERT_NE(deformer, nullptr);
  // The frame is set once for both Apply() calls: the first evaluates the stack and returns true,
  // the second finds the same frame and returns false.
  user->SetLastFrame(1.0);
  ASSERT_TRUE(deformer->Apply(nullptr));
  DerivedMesh *dm = deformer->GetFinalMesh();
  ASSERT_NE(dm, nullptr);
  /* Two copies of the quad's four vertices. */
  EXPECT_EQ(dm->vertCount(dm), 8);
  EXPECT_EQ(game.mesh.GetMaterialEntry(0)->m_slots.Find(user)->m_pDerivedMesh, dm);
  EXPECT_FALSE(deformer->Apply(nullptr));

  /* The copy keeps the mesh alive after the original is gone. */
  QV_MeshDeformer *replica = deformer->GetReplica();
  ASSERT_NE(replica, nullptr);
  // The same pointer, not an equal mesh: the replica shares the result instead of evaluating the
  // stack again.
  EXPECT_EQ(replica->GetFinalMesh(), dm);
  Dispose(user);
  EXPECT_EQ(replica->GetFinalMesh()->vertCount(replica->GetFinalMesh()), 8);
  // No object was given the replica, so the test deletes it itself.
  delete replica;
}

} // namespace
