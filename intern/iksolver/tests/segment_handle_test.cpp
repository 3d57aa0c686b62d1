/*
 * Exercises the segment functions of IK_solver.h: building from flags, attaching, placing,
 * limiting, stiffening, reading deltas and releasing. Flags for both rotation and translation give
 * two linked parts, and many tests check which part a call reaches. The handle is the rotation
 * part; Composite() gives the translation part, which takes the children and the length. Matrices
 * cross the interface transposed, and deltas are measured from the placed pose.
 */
#include "IK_QSegment.h"
#include "IK_solver.h"

#include "ik_testing.h"

#include <bit>
#include <cmath>
#include <limits>

TEST_F(IKSegments, FlagsPickTheSegmentKinds)
{
  struct Row {
    const char *name;
    int flags;
    IKKind kind;
    // Bit a stands for axis a, so 5 means x and z; the number of set bits is also the expected
    // number of degrees of freedom.
    unsigned axes;
    int axis; /* of a revolute or elbow segment */
    IKKind partner;
    unsigned partner_axes;
  };
  // Y with one other axis makes an elbow whose Axis() is that other one; x with z makes a swing.
  // The number 45 is binary 101101: 101 in the low three bits for rotation and 101 in the next
  // three for translation, giving axis mask 5 on both parts.
  const Row rows[] = {
      {"no flags", 0, IKKind::Null, 0, -1, IKKind::None, 0},
      {"x", IK_XDOF, IKKind::Revolute, 1, 0, IKKind::None, 0},
      {"y", IK_YDOF, IKKind::Revolute, 2, 1, IKKind::None, 0},
      {"z", IK_ZDOF, IKKind::Revolute, 4, 2, IKKind::None, 0},
      {"x y", IK_XDOF | IK_YDOF, IKKind::Elbow, 3, 0, IKKind::None, 0},
      {"y z", IK_YDOF | IK_ZDOF, IKKind::Elbow, 6, 2, IKKind::None, 0},
      {"x z", IK_XDOF | IK_ZDOF, IKKind::Swing, 5, -1, IKKind::None, 0},
      {"x y z", 7, IKKind::Spherical, 7, -1, IKKind::None, 0},
      {"move x", IK_TRANS_XDOF, IKKind::Translate, 1, -1, IKKind::None, 0},
      {"move x y", IK_TRANS_XDOF | IK_TRANS_YDOF, IKKind::Translate, 3, -1, IKKind::None, 0},
      {"move x z", IK_TRANS_XDOF | IK_TRANS_ZDOF, IKKind::Translate, 5, -1, IKKind::None, 0},
      {"move y z", IK_TRANS_YDOF | IK_TRANS_ZDOF, IKKind::Translate, 6, -1, IKKind::None, 0},
      {"move all", 56, IKKind::Translate, 7, -1, IKKind::None, 0},
      {"all", 63, IKKind::Spherical, 7, -1, IKKind::Translate, 7},
      {"z and move y", IK_ZDOF | IK_TRANS_YDOF, IKKind::Revolute, 4, 2, IKKind::Translate, 2},
      {"x z and move x z", 45, IKKind::Swing, 5, -1, IKKind::Translate, 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    IK_QSegment *seg = make(row.flags);
    ASSERT_NE(seg, nullptr);
    EXPECT_STREQ(ik_kind_name(ik_kind(seg)), ik_kind_name(row.kind));
    EXPECT_EQ(ik_axes(seg), row.axes);
    EXPECT_EQ(seg->NumberOfDoF(), std::popcount(row.axes));
    EXPECT_EQ(seg->Translational(), row.kind == IKKind::Translate);
    if (const auto *rev = dynamic_cast<const IK_QRevoluteSegment *>(seg)) {
      EXPECT_EQ(rev->Axis(), row.axis);
    }
    if (const auto *elbow = dynamic_cast<const IK_QElbowSegment *>(seg)) {
      EXPECT_EQ(elbow->Axis(), row.axis);
    }

    IK_QSegment *partner = seg->Composite();
    // A segment with a single part has a null partner, for which the expected kind is None.
    EXPECT_STREQ(ik_kind_name(ik_kind(partner)), ik_kind_name(row.partner));
    EXPECT_EQ(seg->Parent(), nullptr);
    if (!partner) {
      EXPECT_EQ(seg->Child(), nullptr);
      continue;
    }
    /* The translation part is the rotation part's only child. */
    EXPECT_EQ(ik_axes(partner), row.partner_axes);
    EXPECT_TRUE(partner->Translational());
    EXPECT_EQ(partner->Parent(), seg);
    EXPECT_EQ(seg->Child(), partner);
    EXPECT_EQ(partner->Sibling(), nullptr);
    EXPECT_EQ(partner->Composite(), nullptr);
  }
}

TEST_F(IKSegments, LimitsReachTheAxisTheCodeNames)
{
  enum Target { NONE, SELF, PARTNER };
  struct Row {
    const char *name;
    int flags;
    int code;
    Target target;
    int axis;
  };
  // On a bone, codes 0 to 2 address the rotation part and codes from 3 up the translation part,
  // where anything past 5 counts as z. A lone translation segment accepts both forms: code 0 and
  // code 3 both mean its x.
  const Row rows[] = {
      {"lone move x, rotation code 0", IK_TRANS_XDOF, IK_X, SELF, 0},
      {"lone move x, translation code 3", IK_TRANS_XDOF, IK_TRANS_X, SELF, 0},
      {"lone move y, code 4", IK_TRANS_YDOF, IK_TRANS_Y, SELF, 1},
      {"bone, rotation y", 63, IK_Y, SELF, 1},
      {"bone, translation y", 63, IK_TRANS_Y, PARTNER, 1},
      {"bone, translation z", 63, IK_TRANS_Z, PARTNER, 2},
      {"bone, code past 5 counts as z", 63, 9, PARTNER, 2},
      {"no translation part", 7, IK_TRANS_X, NONE, 0},
      {"axis the kind lacks", IK_YDOF, IK_X, NONE, 0},
      {"elbow about z has y", IK_YDOF | IK_ZDOF, IK_Y, SELF, 1},
      {"negative code", 7, -1, NONE, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    IK_QSegment *seg = make(row.flags);
    IK_SegmentLimitAxis(seg, row.code, -0.5f, 0.75f);

    const IK_QSegment *parts[2] = {seg, seg->Composite()};
    for (int p = 0; p < 2; p++) {
      if (!parts[p]) {
        continue;
      }
      for (int a = 0; a < 3; a++) {
        double lower = 0, upper = 0;
        // True for at most one part and axis. The others must report no limit, which catches a
        // limit written to a second place.
        const bool expected = row.target == (p == 0 ? SELF : PARTNER) && a == row.axis;
        EXPECT_EQ(parts[p]->Limit(a, &lower, &upper), expected) << "part " << p << " axis " << a;
        if (expected) {
          EXPECT_EQ(lower, -0.5);
          EXPECT_EQ(upper, 0.75);
        }
      }
    }
  }
}

// Weight is 1 - stiffness, so 0.25 gives 0.75. Stiffness is capped at 0.999, which keeps the
// weight above zero: 2.0 gives about 0.001.
TEST_F(IKSegments, StiffnessBecomesWeight)
{
  enum Target { NONE, SELF, PARTNER };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char *name;
    int flags;
    int code;
    float stiffness;
    Target target;
    int axis;
    double weight;
  };
  // The cap is the float 0.999f, so the expected weight widens it to double before subtracting.
  // Writing 1.0 - 0.999 in double would differ in the last digits and fail EXPECT_EQ.
  const Row rows[] = {
      {"stiffness 2 clamps to float 0.999", 7, IK_X, 2.0f, SELF, 0, 1.0 - double(0.999f)},
      {"stiffness 0", 7, IK_Y, 0.0f, SELF, 1, 1.0},
      {"stiffness 0.5", 7, IK_Z, 0.5f, SELF, 2, 0.5},
      {"negative is ignored", 7, IK_X, -0.5f, NONE, 0, 0},
      {"NaN is ignored", 7, IK_X, nan, NONE, 0, 0},
      {"bone, translation x", 63, IK_TRANS_X, 0.25f, PARTNER, 0, 0.75},
      {"lone move x, code 0", IK_TRANS_XDOF, IK_X, 0.25f, SELF, 0, 0.75},
      {"lone move x, code 3", IK_TRANS_XDOF, IK_TRANS_X, 0.25f, SELF, 0, 0.75},
      {"no translation part", 7, IK_TRANS_Y, 0.25f, NONE, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    IK_QSegment *seg = make(row.flags);
    IK_SegmentStiffenAxis(seg, row.code, row.stiffness);

    const IK_QSegment *parts[2] = {seg, seg->Composite()};
    for (int p = 0; p < 2; p++) {
      if (!parts[p]) {
        continue;
      }
      for (int a = 0; a < 3; a++) {
        // A weight that was not set is 1 on an axis the part has and 0 on one it lacks.
        double expected = parts[p]->HasAxis(a) ? 1.0 : 0.0;
        if (row.target == (p == 0 ? SELF : PARTNER) && a == row.axis) {
          expected = row.weight;
        }
        EXPECT_EQ(parts[p]->Weight(a), expected) << "part " << p << " axis " << a;
      }
    }
  }
}

TEST_F(IKSegments, NegativeStiffnessKeepsTheEarlierWeight)
{
  IK_QSegment *seg = make(7);
  IK_SegmentStiffenAxis(seg, IK_Z, 0.5f);
  // Ignored means kept at 0.5: neither reset to 1 nor computed as 1 - (-0.5) = 1.5.
  IK_SegmentStiffenAxis(seg, IK_Z, -0.5f);
  EXPECT_EQ(seg->Weight(2), 0.5);
}

TEST_F(IKSegments, AttachingToABoneUsesItsTranslationPart)
{
  IK_QSegment *bone = make(63);
  IK_QSegment *partner = bone->Composite();
  IK_QSegment *child = make(7);

  IK_SegmentAttachTo(child, bone);
  EXPECT_EQ(child->Parent(), partner);
  EXPECT_EQ(partner->Child(), child);
  /* The bone's own translation part stays its child. */
  EXPECT_EQ(bone->Child(), partner);
  EXPECT_EQ(partner->Parent(), bone);
  EXPECT_EQ(partner->Sibling(), nullptr);

  // Detaching has to unlink from the translation part, the actual parent, and not from the handle
  // that was passed when attaching.
  IK_SegmentAttachTo(child, nullptr);
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_EQ(partner->Child(), nullptr);
}

TEST_F(IKSegments, ReattachingLeavesTheFormerParent)
{
  IK_QSegment *a = make(IK_XDOF);
  IK_QSegment *b = make(IK_XDOF);
  IK_QSegment *c[3] = {make(IK_ZDOF), make(IK_ZDOF), make(IK_ZDOF)};
  for (IK_QSegment *s : c) {
    IK_SegmentAttachTo(s, a);
  }
  /* Take the middle child away, then count who is left. */
  IK_SegmentAttachTo(c[1], b);
  EXPECT_EQ(c[1]->Parent(), b);
  EXPECT_EQ(b->Child(), c[1]);
  // A leftover sibling link would pull one of a's remaining children into b's list as well.
  EXPECT_EQ(c[1]->Sibling(), nullptr);
  int left = 0;
  for (IK_QSegment *s = a->Child(); s; s = s->Sibling()) {
    EXPECT_NE(s, c[1]);
    EXPECT_EQ(s->Parent(), a);
    left++;
  }
  EXPECT_EQ(left, 2);
}

TEST_F(IKSegments, AttachingIntoItsOwnSubtreeIsRefused)
{
  IK_QSegment *a = make(IK_XDOF);
  IK_QSegment *b = make(63);
  IK_QSegment *c = make(IK_ZDOF);
  IK_SegmentAttachTo(b, a);
  IK_SegmentAttachTo(c, b);
  // The chain is now a, b, b's translation part, c. The refusals below prove nothing unless it was
  // really built, hence ASSERT.
  ASSERT_EQ(c->Parent(), b->Composite());

  // Each of these three calls would close a loop of parent links, and a walk up the parents would
  // then not end. A refused call must also leave the old links in place.
  IK_SegmentAttachTo(a, c);
  IK_SegmentAttachTo(a, a);
  IK_SegmentAttachTo(b, c);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(b->Parent(), a);
  EXPECT_EQ(c->Parent(), b->Composite());
}

TEST_F(IKSegments, ReleasingAParentOrphansItsChildren)
{
  // Built directly and not with make(), because this test releases it itself; the fixture would
  // otherwise release it a second time.
  IK_SegmentHandle parent = IK_SegmentFromFlags(63);
  IK_QSegment *child = make(7);
  IK_QSegment *sibling = make(IK_XDOF);
  IK_SegmentAttachTo(child, parent);
  IK_SegmentAttachTo(sibling, parent);
  IK_SegmentRelease(parent);
  /* The fixture releases both afterwards; a stale parent link would be a use after free. */
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_EQ(child->Sibling(), nullptr);
  EXPECT_EQ(sibling->Parent(), nullptr);
}

TEST_F(IKSegments, PlacingTransposesTheMatrices)
{
  IK_QSegment *seg = make(7);
  const float start[3] = {3, 4, 0};
  // Neither matrix is a rotation. Each has a single off-diagonal entry, so a missing transpose
  // shows: rest[2][0] = 2 must arrive at RestBasis()[0][2].
  const float rest[3][3] = {{1, 0, 0}, {0, 1, 0}, {2, 0, 1}};
  const float basis[3][3] = {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  IK_SegmentPlace(seg, start, rest, basis, 2.0f);

  EXPECT_EQ(seg->Basis()[1][0], 1.0);
  EXPECT_EQ(seg->Basis()[0][1], 0.0);
  EXPECT_EQ(seg->RestBasis()[0][2], 2.0);
  EXPECT_EQ(seg->RestBasis()[2][0], 0.0);
  EXPECT_EQ(seg->Start()[0], 3.0);
  EXPECT_EQ(seg->Start()[1], 4.0);
  EXPECT_EQ(seg->Translation()[1], 2.0);
  // The reach is the length of the start offset plus the segment's own length: |(3, 4, 0)| = 5,
  // plus 2.
  EXPECT_EQ(seg->MaxExtension(), 5.0 + 2.0);
}

TEST_F(IKSegments, PlacingABoneGivesTheLengthToItsTranslationPart)
{
  IK_QSegment *bone = make(63);
  IK_QSegment *partner = bone->Composite();
  const float start[3] = {0, 0, 1.5f};
  const float basis[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  IK_SegmentPlace(bone, start, ik_identity, basis, 4.0f);

  // The rotation part keeps the start offset and the basis but has no length, so its reach is 1.5
  // + 0. The translation part starts at 0 and reaches 0 + 4, so nothing is counted twice along the
  // chain.
  EXPECT_EQ(bone->Translation().length(), 0.0);
  EXPECT_EQ(bone->MaxExtension(), 1.5);
  EXPECT_EQ(bone->Basis()[1][0], 1.0);

  EXPECT_EQ(partner->Start().length(), 0.0);
  EXPECT_EQ(partner->Translation()[0], 0.0);
  EXPECT_EQ(partner->Translation()[1], 4.0);
  EXPECT_EQ(partner->Translation()[2], 0.0);
  EXPECT_EQ(partner->MaxExtension(), 4.0);
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(partner->Basis()[r][c], r == c ? 1.0 : 0.0);
      EXPECT_EQ(partner->RestBasis()[r][c], r == c ? 1.0 : 0.0);
    }
  }
}

TEST_F(IKSegments, DeltasAreZeroRightAfterPlacing)
{
  IK_QSegment *bone = make(63);
  const float start[3] = {1, 2, 3};
  const float basis[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  IK_SegmentPlace(bone, start, ik_identity, basis, 4.0f);

  float rot[3][3];
  // Filled with 9 so that a call that writes nothing fails the check for zero.
  float trans[3] = {9, 9, 9};
  IK_SegmentRotationDelta(bone, rot);
  IK_SegmentTranslationDelta(bone, trans);
  // Zero although the bone has length 4 and was placed a quarter turn about z: both deltas start
  // from the placed pose, not from the rest pose.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(trans[i], 0.0f);
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(rot[i][j], i == j ? 1.0f : 0.0f) << i << " " << j;
    }
  }
}

TEST_F(IKSegments, RotationDeltaIsRelativeToPlacingAndTransposed)
{
  IK_QSegment *seg = make(7);
  /* Placed turned a quarter about x; the solver then adds a quarter turn about z. */
  const float placed[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  IK_SegmentPlace(seg, ik_identity[0], ik_identity, placed, 1.0f);
  const MT_Mat3 turn_z(0, -1, 0, 1, 0, 0, 0, 0, 1);
  // Multiplying on the right turns the segment in its own placed frame. The delta must undo the
  // placed basis from the left to give turn_z back; undoing it from the right would give a turn
  // about -y instead.
  seg->SetBasis(seg->Basis() * turn_z);

  float rot[3][3];
  IK_SegmentRotationDelta(seg, rot);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(rot[i][j], turn_z[j][i], 1e-7) << i << " " << j;
    }
  }
  EXPECT_EQ(rot[0][1], 1.0f);
}

TEST_F(IKSegments, DeltasComeFromTheRightPart)
{
  IK_QSegment *bone = make(63);
  IK_QSegment *partner = bone->Composite();
  // Length 2 puts the translation part at (0, 2, 0), so the move to (1, 4, 3) below reads as a
  // delta of (1, 2, 3).
  IK_SegmentPlace(bone, ik_identity[0], ik_identity, ik_identity, 2.0f);
  /* A pose change on the translation part only. */
  partner->SetTranslation(MT_Vector3(1, 4, 3));
  partner->SetBasis(MT_Mat3(0, -1, 0, 1, 0, 0, 0, 0, 1));

  float rot[3][3];
  float trans[3];
  IK_SegmentRotationDelta(bone, rot);
  IK_SegmentTranslationDelta(bone, trans);
  EXPECT_EQ(rot[0][1], 0.0f) << "rotation delta must come from the rotation part";
  EXPECT_EQ(trans[0], 1.0f);
  EXPECT_EQ(trans[1], 2.0f);
  EXPECT_EQ(trans[2], 3.0f);

  struct Row {
    const char *name;
    int flags;
  };
  // Without a second part the translation delta comes from the segment itself, even for a rotation
  // kind: from (0, 2, 0) to (-1, 2.5, 0) is (-1, 0.5, 0).
  const Row lone[] = {{"lone rotation", 7}, {"lone translation", 56}};
  for (const Row &row : lone) {
    SCOPED_TRACE(row.name);
    IK_QSegment *seg = make(row.flags);
    IK_SegmentPlace(seg, ik_identity[0], ik_identity, ik_identity, 2.0f);
    seg->SetTranslation(MT_Vector3(-1, 2.5, 0));
    IK_SegmentTranslationDelta(seg, trans);
    EXPECT_EQ(trans[0], -1.0f);
    EXPECT_EQ(trans[1], 0.5f);
    EXPECT_EQ(trans[2], 0.0f);
  }
}

TEST(IKSegmentHandles, NullSegmentsAreIgnored)
{
  // Both arrays serve as inputs and as outputs; their unchanged values at the end show that the
  // delta functions write nothing for a null segment.
  float v[3] = {1, 2, 3};
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  IK_SegmentRelease(nullptr);
  IK_SegmentAttachTo(nullptr, nullptr);
  IK_SegmentPlace(nullptr, v, m, m, 1.0f);
  IK_SegmentLimitAxis(nullptr, IK_X, 0.0f, 1.0f);
  IK_SegmentStiffenAxis(nullptr, IK_X, 0.5f);
  IK_SegmentRotationDelta(nullptr, m);
  IK_SegmentTranslationDelta(nullptr, v);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(m[0][1], 0.0f);
  EXPECT_EQ(IK_SolverForRoot(nullptr), nullptr);
}
