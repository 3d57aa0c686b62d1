/* Mask, Hook, SimpleDeform and Smooth on small meshes. */
#include "mod_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "bone_types.h"
#include "deform_types.h"
#include "mod_intern.h"
#include "pose_types.h"

#include <cmath>
#include <cstring>

namespace
{

// Checks the mask and the position-changing modifiers on meshes small enough to work out each
// coordinate by hand. Group names live on the object and weights on the mesh; the two meet by
// position in the object's group list, so the order of add_group calls fixes the numbers given to
// set_weight. Mask returns a mesh through apply, while the others change a coordinate array in
// place through the deform helper. The hook and smooth fixtures create their modifier before each
// test and destroy it before the base class is torn down.
class DeformTest : public ModifierTest
{
protected:
  void TearDown() override
  {
    // The groups are heap blocks linked into ob_ by add_group, and this is where they are freed.
    QVI_list_free_links(&ob_.defbase);
    ModifierTest::TearDown();
  }

  void add_group(const char *name)
  {
    bDeformGroup *group =
        static_cast<bDeformGroup *>(MEM_alloc_block_zeroed(sizeof(bDeformGroup), "bDeformGroup"));
    QVI_str_copy_bounded(group->name, name, sizeof(group->name));
    QVI_list_push_back(&ob_.defbase, group);
  }

  /* Vertex v belongs to group with weight. */
  static void set_weight(DerivedMesh *dm, int v, int group, float weight)
  {
    // The weight layer is created on first use and zeroed, so each vertex starts with no weights
    // and a null array. Vertices never passed in stay members of no group, which the mask and
    // smooth tests rely on.
    MDeformVert *dvert = static_cast<MDeformVert *>(DM_vert_layer_array(dm, CDMDeformVert));
    if (!dvert) {
      dvert = static_cast<MDeformVert *>(DM_vert_layer_add(dm, CDMDeformVert, CD_ZEROED, nullptr));
    }
    // The array is rebuilt one entry longer for each call, and the old block is freed once its
    // entries are copied. A second call with the same group appends another entry instead of
    // replacing the first.
    MDeformWeight *dw = static_cast<MDeformWeight *>(MEM_alloc_block_zeroed(
        sizeof(MDeformWeight) * size_t(dvert[v].totweight + 1), "deformWeight"));
    if (dvert[v].dw) {
      memcpy(dw, dvert[v].dw, sizeof(MDeformWeight) * size_t(dvert[v].totweight));
      MEM_free_block(dvert[v].dw);
    }
    dw[dvert[v].totweight] = {group, weight};
    dvert[v].dw = dw;
    dvert[v].totweight++;
  }

  // Returns a copy detached from the mesh, so a test can deform it and later start again from the
  // unchanged mesh.
  static std::vector<Co> positions(DerivedMesh *dm)
  {
    std::vector<Co> cos(size_t(dm->vertCount(dm)));
    for (size_t i = 0; i < cos.size(); i++) {
      MVert mv;
      dm->copyVert(dm, int(i), &mv);
      cos[i] = {mv.co[0], mv.co[1], mv.co[2]};
    }
    return cos;
  }

  // Calls the type's deform function directly, without asking isDisabled first. The coordinates
  // are changed in place, and when a mesh is given the array must have one entry per mesh vertex.
  // The mesh may be null for cases that need neither weights nor edges, such as a hook driven by
  // its index list.
  void deform(ModifierData *md, DerivedMesh *dm, std::vector<Co> &cos)
  {
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    // The cast relies on Co being three packed floats, so that the vector's storage reads as rows
    // of float[3].
    mti->deformVerts(md, &ob_, dm, reinterpret_cast<float(*)[3]>(cos.data()), int(cos.size()), 0,
                     0);
  }
};

/* A strip of two quads: 0-1-4-3 and 1-2-5-4. */
DerivedMesh *strip()
{
  return ModifierTest::make_dm({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                               {{0, 1, 4, 3}, {1, 2, 5, 4}});
}

TEST_F(DeformTest, MaskKeepsGroupMembersWhateverTheirWeight)
{
  add_group("Keep");
  DerivedMesh *dm = strip();
  // Vertex 4 is put in the group with weight 0 to tell membership from weight: a test on weight
  // above 0 would drop it and the first quad with it.
  for (int v : {0, 1, 3, 4}) {
    set_weight(dm, v, 0, v == 4 ? 0.0f : 1.0f);
  }
  MaskModifierData *mmd = create<MaskModifierData>(MODIFIER_TYPE_MASK);
  QVI_str_copy_bounded(mmd->vgroup, "Keep", sizeof(mmd->vgroup));
  DerivedMesh *kept = apply(&mmd->modifier, dm);
  /* The weight-0 vertex 4 stays, so the first quad does; the second loses two corners. */
  EXPECT_EQ(counts(kept), (Counts{4, 4, 1}));
  release(kept);

  // Flag 1 inverts the choice. Vertices 2 and 5 remain, joined by the edge 2-5, and both quads
  // lose corners.
  mmd->flag = 1;
  DerivedMesh *others = apply(&mmd->modifier, dm);
  EXPECT_EQ(counts(others), (Counts{2, 1, 0}));
  release(others);
  release(dm);
  QKE_modifier_destroy(&mmd->modifier);
}

TEST_F(DeformTest, MaskInvertedOverEveryVertexEmptiesTheMesh)
{
  add_group("All");
  DerivedMesh *dm = strip();
  for (int v = 0; v < 6; v++) {
    set_weight(dm, v, 0, 0.5f);
  }
  MaskModifierData *mmd = create<MaskModifierData>(MODIFIER_TYPE_MASK);
  QVI_str_copy_bounded(mmd->vgroup, "All", sizeof(mmd->vgroup));
  mmd->flag = 1;
  DerivedMesh *result = apply(&mmd->modifier, dm);
  // An empty outcome is a real mesh with zero counts, not null and not the input, so it is
  // released like any other result.
  EXPECT_EQ(counts(result), (Counts{0, 0, 0}));
  release(result);
  release(dm);
  QKE_modifier_destroy(&mmd->modifier);
}

TEST_F(DeformTest, MaskArmatureWithoutMatchingSelectedBoneLeavesTheMesh)
{
  add_group("Arm");
  add_group("Leg");
  DerivedMesh *dm = strip();
  set_weight(dm, 0, 0, 1.0f);
  set_weight(dm, 1, 1, 1.0f);
  Bone arm_bone = {}, leg_bone = {};
  bPoseChannel arm = {}, leg = {};
  QVI_str_copy_bounded(arm.name, "Arm", sizeof(arm.name));
  QVI_str_copy_bounded(leg.name, "Leg", sizeof(leg.name));
  arm.bone = &arm_bone;
  leg.bone = &leg_bone;
  // Bones, channels, pose and armature all live on the stack. They must outlive the apply calls
  // below, and the channel list must not be freed as heap links.
  bPose pose = {};
  QVI_list_push_back(&pose.chanbase, &arm);
  QVI_list_push_back(&pose.chanbase, &leg);
  Object armature = {};
  armature.pose = &pose;
  MaskModifierData *mmd = create<MaskModifierData>(MODIFIER_TYPE_MASK);
  mmd->mode = 1;
  mmd->ob_arm = &armature;
  for (int flag : {0, 1}) {
    mmd->flag = flag;
    // With no bone selected the input pointer itself comes back, inverted or not, so releasing the
    // result here would release the mesh too early.
    EXPECT_EQ(apply(&mmd->modifier, dm), dm) << "invert " << flag;
  }
  /* Selecting the leg keeps vertex 1 only (inverted: the other five). */
  leg_bone.flag = 0x1;
  // Only vertex 1 is in "Leg". The inverted five are vertex 0, which is in "Arm", and the four
  // vertices in no group.
  for (auto [flag, verts] : {std::pair{0, 1}, std::pair{1, 5}}) {
    mmd->flag = flag;
    DerivedMesh *result = apply(&mmd->modifier, dm);
    ASSERT_NE(result, dm);
    EXPECT_EQ(result->vertCount(result), verts);
    release(result);
  }
  release(dm);
  QKE_modifier_destroy(&mmd->modifier);
}

TEST_F(DeformTest, MaskCopyTakesTheGroupNameOnly)
{
  MaskModifierData *a = create<MaskModifierData>(MODIFIER_TYPE_MASK);
  MaskModifierData *b = create<MaskModifierData>(MODIFIER_TYPE_MASK);
  QVI_str_copy_bounded(a->vgroup, "G", sizeof(a->vgroup));
  a->mode = 1;
  a->flag = 1;
  QKE_modifier_copy_settings(&a->modifier, &b->modifier);
  EXPECT_STREQ(b->vgroup, "G");
  EXPECT_EQ(b->mode, 0);
  EXPECT_EQ(b->flag, 0);
  QKE_modifier_destroy(&a->modifier);
  QKE_modifier_destroy(&b->modifier);
}

// Gives each test a hook object raised by 1 along z and a modifier bound to it. With an identity
// parentinv, a fully hooked vertex is expected to move by exactly (0, 0, 1), so the z values read
// directly as the strength applied.
class HookTest : public DeformTest
{
protected:
  Object hook_ = {};
  HookModifierData *hmd_ = nullptr;

  void SetUp() override
  {
    DeformTest::SetUp();
    QVI_m4_identity(hook_.obmat);
    hook_.obmat[3][2] = 1.0f; /* the hook moved up by 1 since it was set */
    hmd_ = create<HookModifierData>(MODIFIER_TYPE_HOOK);
    hmd_->object = &hook_;
    QVI_m4_identity(hmd_->parentinv);
  }
  void TearDown() override
  {
    QKE_modifier_destroy(&hmd_->modifier);
    DeformTest::TearDown();
  }
  // Hands the modifier a heap copy of the indices, since its list must not point into the vector.
  // The previous pointer is overwritten, so call this once per test.
  void set_indices(std::vector<int> indices)
  {
    hmd_->indexar = static_cast<int *>(
        MEM_alloc_block(sizeof(int) * indices.size(), "HookModifierData indexar"));
    memcpy(hmd_->indexar, indices.data(), sizeof(int) * indices.size());
    hmd_->totindex = int(indices.size());
  }
};

TEST_F(HookTest, IndicesOutsideTheVertexRangeAreSkipped)
{
  EXPECT_EQ(hmd_->force, 1.0f);
  // Only index 1 lies within the three vertices. 3 is the first value past the end, and INT32_MIN
  // is the lowest an int can hold.
  set_indices({1, 3, -1, 1000, INT32_MIN});
  std::vector<Co> cos = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  deform(&hmd_->modifier, nullptr, cos);
  EXPECT_EQ(cos, (std::vector<Co>{{0, 0, 0}, {1, 0, 1}, {2, 0, 0}}));
}

TEST_F(HookTest, FalloffIsZeroAtTheRadiusAndFullAtTheCentre)
{
  set_indices({0, 1, 2});
  // The vertices lie 0, 2 and 1 from the centre. At the halfway distance the strength is sqrt(1 -
  // 1 / 2), about 0.707, so the falloff is not linear.
  hmd_->falloff = 2.0f;
  std::vector<Co> cos = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}};
  deform(&hmd_->modifier, nullptr, cos);
  EXPECT_FLOAT_EQ(cos[0][2], 1.0f);
  EXPECT_FLOAT_EQ(cos[1][2], 0.0f);
  EXPECT_FLOAT_EQ(cos[2][2], std::sqrt(0.5f));
}

TEST_F(HookTest, UnknownSubtargetFollowsTheObject)
{
  bPoseChannel bone = {};
  QVI_str_copy_bounded(bone.name, "Bone", sizeof(bone.name));
  QVI_m4_identity(bone.pose_mat);
  bone.pose_mat[3][0] = 5.0f;
  bPose pose = {};
  QVI_list_push_back(&pose.chanbase, &bone);
  hook_.pose = &pose;
  set_indices({0});
  // An unmatched name leaves the object's own matrix in charge, giving z 1. With "Bone" the pose
  // offset of 5 along x is combined with the object's raise, giving (5, 0, 1).
  for (auto [subtarget, expected] :
       {std::pair{"Missing", Co{0, 0, 1}}, std::pair{"Bone", Co{5, 0, 1}}}) {
    QVI_str_copy_bounded(hmd_->subtarget, subtarget, sizeof(hmd_->subtarget));
    std::vector<Co> cos = {{0, 0, 0}};
    deform(&hmd_->modifier, nullptr, cos);
    EXPECT_EQ(cos[0], expected) << subtarget;
  }
}

TEST_F(HookTest, VertexGroupScalesTheForceAndIndexListWins)
{
  add_group("Hooked");
  DerivedMesh *dm = strip();
  set_weight(dm, 2, 0, 0.5f);
  QVI_str_copy_bounded(hmd_->name, "Hooked", sizeof(hmd_->name));
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_HOOK);
  // Without an index list the hook finds its vertices through the group, so it has to request the
  // weight layer. Once a list is set the request drops to nothing, as checked further down.
  EXPECT_EQ(mti->requiredLayers(&ob_, &hmd_->modifier), CD_MASK_OF(CDMDeformVert));
  std::vector<Co> cos = positions(dm);
  deform(&hmd_->modifier, dm, cos);
  // Weight 0.5 halves the raise of 1. Vertex 1 is not in the group and stays.
  EXPECT_FLOAT_EQ(cos[2][2], 0.5f);
  EXPECT_FLOAT_EQ(cos[1][2], 0.0f);

  /* Vertices 1 and 5 come from original 1. */
  int *origindex = static_cast<int *>(DM_vert_layer_array(dm, CDOrigIndex));
  ASSERT_NE(origindex, nullptr);
  for (int v = 0; v < 6; v++) {
    // This imitates a mesh in which an earlier step duplicated a vertex. Indices refer to original
    // vertices, so the single index 1 must move both 1 and 5.
    origindex[v] = v == 5 ? 1 : v;
  }
  set_indices({1});
  EXPECT_EQ(mti->requiredLayers(&ob_, &hmd_->modifier), CustomDataMask(0));
  // The positions are read again so that the group-driven move above does not add to this one.
  cos = positions(dm);
  deform(&hmd_->modifier, dm, cos);
  EXPECT_FLOAT_EQ(cos[1][2], 1.0f);
  EXPECT_FLOAT_EQ(cos[5][2], 1.0f);
  // Vertex 2 still has its weight and the group name is still set, so its staying at 0 shows that
  // the list replaces the group.
  EXPECT_FLOAT_EQ(cos[2][2], 0.0f);
  release(dm);
}

TEST_F(HookTest, CopyDuplicatesTheIndexList)
{
  set_indices({4, 5});
  HookModifierData *copy = create<HookModifierData>(MODIFIER_TYPE_HOOK);
  QKE_modifier_copy_settings(&hmd_->modifier, &copy->modifier);
  ASSERT_EQ(copy->totindex, 2);
  // Each copy needs its own block: with a shared pointer, destroying one modifier would leave the
  // other with a freed list.
  ASSERT_NE(copy->indexar, hmd_->indexar);
  EXPECT_EQ(copy->indexar[1], 5);
  QKE_modifier_destroy(&copy->modifier);
}

class SimpleDeformTest : public DeformTest
{};

TEST_F(SimpleDeformTest, DefaultsTwistByTheFactorPerUnitOfHeight)
{
  SimpleDeformModifierData *smd = create<SimpleDeformModifierData>(MODIFIER_TYPE_SIMPLEDEFORM);
  EXPECT_EQ(smd->mode, 1);
  EXPECT_FLOAT_EQ(smd->factor, 0.35f);
  /* Height 0..1: the rate is 0.35 per unit. */
  std::vector<Co> cos = {{1, 0, 0}, {1, 0, 1}, {1, 0, 0.5f}};
  // The twist turns about z by 0.35 times the height, so (1, 0) becomes (cos, sin) of that angle.
  // At height 0.5 the angle is 0.175, and z itself is left alone.
  deform(&smd->modifier, nullptr, cos);
  EXPECT_FLOAT_EQ(cos[0][0], 1.0f);
  EXPECT_FLOAT_EQ(cos[1][0], std::cos(0.35f));
  EXPECT_FLOAT_EQ(cos[1][1], std::sin(0.35f));
  EXPECT_FLOAT_EQ(cos[2][1], std::sin(0.175f));
  EXPECT_FLOAT_EQ(cos[1][2], 1.0f);
  QKE_modifier_destroy(&smd->modifier);
}

TEST_F(SimpleDeformTest, CrossedLimitsCollapseToTheUpperOne)
{
  SimpleDeformModifierData *smd = create<SimpleDeformModifierData>(MODIFIER_TYPE_SIMPLEDEFORM);
  smd->limit[0] = 0.8f;
  smd->limit[1] = 0.2f;
  std::vector<Co> cos = {{1, 0, 0}, {1, 0, 10}};
  deform(&smd->modifier, nullptr, cos);
  // The lower limit is pulled down to the upper one and written back to the modifier, so the run
  // changes the settings. Over heights 0 to 10 the limit 0.2 lies at height 2.
  EXPECT_FLOAT_EQ(smd->limit[0], 0.2f);
  EXPECT_FLOAT_EQ(smd->limit[1], 0.2f);
  /* Every point is twisted as at height 2 (span the minimum), the rest carried along. */
  const float theta = 2.0f * (0.35f / 1.1920929e-07f);
  for (const Co &c : cos) {
    EXPECT_NEAR(c[0], std::cos(theta), 1e-3f);
    EXPECT_NEAR(c[1], std::sin(theta), 1e-3f);
  }
  EXPECT_FLOAT_EQ(cos[1][2], 10.0f);
  QKE_modifier_destroy(&smd->modifier);
}

TEST_F(SimpleDeformTest, OtherModesAndZeroBendMoveNothing)
{
  SimpleDeformModifierData *smd = create<SimpleDeformModifierData>(MODIFIER_TYPE_SIMPLEDEFORM);
  const std::vector<Co> start = {{1, 2, 0}, {-1, 0.5f, 1}};
  // Modes 0 and 5 must be ignored even with a working factor. Mode 2 is a valid bend, and only its
  // factor of 0 keeps the points in place.
  for (auto [mode, factor] : {std::pair{0, 0.35f}, std::pair{5, 0.35f}, std::pair{2, 0.0f}}) {
    smd->mode = char(mode);
    smd->factor = factor;
    std::vector<Co> cos = start;
    deform(&smd->modifier, nullptr, cos);
    EXPECT_EQ(cos, start) << "mode " << mode;
  }
  smd->mode = 1;
  // The object being deformed cannot serve as its own origin, so the modifier clears the pointer
  // during the run.
  smd->origin = &ob_;
  std::vector<Co> cos = start;
  deform(&smd->modifier, nullptr, cos);
  EXPECT_EQ(smd->origin, nullptr);
  QKE_modifier_destroy(&smd->modifier);
}

TEST(SimpleDeformShapes, TaperAndStretch)
{
  float co[3] = {1, 2, 0.5f};
  // At z 0.5 the factor 2 gives 0.5 * 2 = 1, and x and y grow by that share of themselves: 1 to 2
  // and 2 to 4.
  QKE_simpledeform_taper(2.0f, nullptr, co);
  EXPECT_FLOAT_EQ(co[0], 2.0f);
  EXPECT_FLOAT_EQ(co[1], 4.0f);
  float st[3] = {1, 1, 2};
  const float cut[3] = {0, 0, 1};
  // The expected z is 2 * (1 + 0.5) plus the cut of 1, which makes 4. The expected x is 2 * 2 *
  // 0.5 - 0.5 + 1 = 2.5.
  QKE_simpledeform_stretch(0.5f, cut, st);
  EXPECT_FLOAT_EQ(st[0], 2.5f);
  EXPECT_FLOAT_EQ(st[2], 4.0f);
}

class SmoothTest : public DeformTest
{
protected:
  SmoothModifierData *smd_ = nullptr;
  void SetUp() override
  {
    DeformTest::SetUp();
    smd_ = create<SmoothModifierData>(MODIFIER_TYPE_SMOOTH);
  }
  void TearDown() override
  {
    QKE_modifier_destroy(&smd_->modifier);
    DeformTest::TearDown();
  }
};

TEST_F(SmoothTest, PassesFactorsAndAxes)
{
  /* A path 0-1-2 and a lone vertex 3. */
  DerivedMesh *dm = make_dm({{0, 0, 0}, {2, 0, 2}, {4, 0, 0}, {4, 4, 4}}, {}, {{0, 1}, {1, 2}});
  struct Case {
    const char *name;
    float fac;
    short repeat, flag;
    std::vector<Co> expected;
  };
  // Vertex 1 has the midpoints (1, 0, 1) and (3, 0, 1), so a full pass takes it to (2, 0, 1) and
  // half a factor stops at z 1.5. Flag 14 enables the three axes; 6 lacks the 8 that stands for z.
  const std::vector<Case> cases = {
      {"no pass", 0.5f, 0, 14, {{0, 0, 0}, {2, 0, 2}, {4, 0, 0}, {4, 4, 4}}},
      /* fac 1: onto the mean of the edge midpoints; the lone vertex to the origin. */
      {"full", 1.0f, 1, 14, {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {0, 0, 0}}},
      {"half", 0.5f, 1, 14, {{0.5f, 0, 0.5f}, {2, 0, 1.5f}, {3.5f, 0, 0.5f}, {2, 2, 2}}},
      {"z kept", 1.0f, 1, 6, {{1, 0, 0}, {2, 0, 2}, {3, 0, 0}, {0, 0, 4}}},
  };
  for (const Case &c : cases) {
    smd_->fac = c.fac;
    smd_->repeat = c.repeat;
    smd_->flag = c.flag;
    std::vector<Co> cos = positions(dm);
    deform(&smd_->modifier, dm, cos);
    for (size_t i = 0; i < cos.size(); i++) {
      for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(cos[i][size_t(k)], c.expected[i][size_t(k)]) << c.name << " v" << i;
      }
    }
  }
  release(dm);
}

TEST_F(SmoothTest, GroupWeightsTheFactor)
{
  add_group("Smooth");
  DerivedMesh *dm = make_dm({{0, 0, 0}, {2, 0, 2}, {4, 0, 0}}, {}, {{0, 1}, {1, 2}});
  set_weight(dm, 1, 0, 0.5f);
  QVI_str_copy_bounded(smd_->defgrp_name, "Smooth", sizeof(smd_->defgrp_name));
  smd_->fac = 1.0f;
  std::vector<Co> cos = positions(dm);
  deform(&smd_->modifier, dm, cos);
  EXPECT_EQ(cos[0], (Co{0, 0, 0}));
  // The mean lies at z 1 and the vertex at z 2, so weight 0.5 with factor 1 covers half the way.
  // Vertices outside the group do not move at all.
  EXPECT_FLOAT_EQ(cos[1][2], 1.5f);
  release(dm);
}

TEST_F(SmoothTest, AHubTakesItsFirst255EdgesOnly)
{
  /* Vertex 0 joined to 300 vertices at x = 1 .. 300, in that edge order. */
  std::vector<Co> cos = {{0, 0, 0}};
  std::vector<std::array<int, 2>> edges;
  for (int i = 1; i <= 300; i++) {
    cos.push_back({float(i), 0, 0});
    // Alternating the ends makes sure the limit counts edges at the hub whichever end it is stored
    // as.
    edges.push_back({i % 2 ? 0 : i, i % 2 ? i : 0}); /* either end first */
  }
  DerivedMesh *dm = make_dm(cos, {}, edges);
  smd_->fac = 1.0f;
  deform(&smd_->modifier, dm, cos);
  /* The mean of the midpoints i / 2 for i = 1 .. 255. */
  EXPECT_FLOAT_EQ(cos[0][0], 64.0f);
  // The limit holds per vertex: an edge the hub no longer counts still pulls its other end. If the
  // hub took all 300 edges, its own mean would be 75.25 instead of 64.
  EXPECT_FLOAT_EQ(cos[300][0], 150.0f); /* its one midpoint */
  release(dm);
}

TEST_F(SmoothTest, FarVerticesStayFinite)
{
  /* Neighbours at +-3e38: their midpoint sums overflow a float. */
  const float far = 3e38f;
  DerivedMesh *dm = make_dm({{far, far, 0}, {far, far, far}, {far, -far, 0}}, {}, {{0, 1}, {1, 2}, {0, 2}});
  smd_->fac = 0.5f;
  smd_->repeat = 3;
  std::vector<Co> cos = positions(dm);
  deform(&smd_->modifier, dm, cos);
  for (size_t i = 0; i < cos.size(); i++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_TRUE(std::isfinite(cos[i][size_t(k)])) << "v" << i << " axis " << k;
    }
  }
  // All three vertices have the same x, so averaging must give it back unchanged and not merely
  // finite.
  EXPECT_FLOAT_EQ(cos[0][0], far);
  release(dm);
}

TEST_F(SmoothTest, InactiveWithoutFactorOrAxes)
{
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SMOOTH);
  EXPECT_FALSE(mti->isDisabled(&smd_->modifier, 0));
  // Flag 1 holds none of the axis bits in 14, so nothing could move. The axes are restored before
  // the factor is cleared, which tests each condition alone.
  smd_->flag = 1;
  EXPECT_TRUE(mti->isDisabled(&smd_->modifier, 0));
  smd_->flag = 14;
  smd_->fac = 0.0f;
  EXPECT_TRUE(mti->isDisabled(&smd_->modifier, 0));
}

} // namespace
