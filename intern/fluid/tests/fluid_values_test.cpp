/* The fluid library's value types: channels, triples, the rotation matrix, triangles and the
 * attribute lists. */
#include "scene/attribute_list.h"
#include "scene/geometry_object.h"
#include "scene/key_channel.h"
#include "scene/matrix4.h"

#include <gtest/gtest.h>

// Checks the small value types on their own, with neither a solver nor a scene. Table-driven tests
// name the running row through SCOPED_TRACE, so a failure inside a loop tells which case broke.
// The tests share no state: they build their own channels, vectors, matrices or lists and compare
// the answers with values worked out by hand.
TEST(FluidValues, ChannelEvaluation)
{
  lbxChannelFloat ramp;
  ramp.addKey(2.0f, 0.0);
  ramp.addKey(4.0f, 10.0);
  // The two keys at time 10 make a jump: halfway there the value is 1.5, from the keys 1 and 2,
  // while at time 10 itself the later key wins and gives 3.
  lbxChannelFloat same;
  same.addKey(1.0f, 0.0);
  same.addKey(2.0f, 10.0);
  same.addKey(3.0f, 10.0);
  struct Row {
    const char *name;
    const lbxChannelFloat &channel;
    double t;
    float value;
  } rows[] = {
      {"before the first key", ramp, -5.0, 2.0f}, {"at the first key", ramp, 0.0, 2.0f},
      {"between", ramp, 5.0, 3.0f},               {"at the last key", ramp, 10.0, 4.0f},
      {"after the last key", ramp, 20.0, 4.0f},   {"two keys at one time", same, 10.0, 3.0f},
      {"after them", same, 12.0, 3.0f},           {"before them", same, 5.0, 1.5f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FLOAT_EQ(row.channel.valueAt(row.t), row.value);
  }
  // A channel built from a plain value is constant, so even a negative time answers exactly 7.
  EXPECT_EQ(lbxChannelFloat(7.0f).valueAt(-100.0), 7.0f);
  EXPECT_EQ(lbxChannelVec3f().valueAt(1.0), lbxVec3f(0.0f)) << "not inited";
  EXPECT_FALSE(lbxChannelVec3f().isInited());
}

TEST(FluidValues, Normalisation)
{
  struct Row {
    const char *name;
    lbxVec3f in, out;
    float length;
  } rows[] = {
      {"scaled", {0, 0, 2}, {0, 0, 1}, 2.0f},
      {"tiny", {1e-6f, 0, 0}, {0, 0, 0}, 0.0f},
      {"unit", {1, 0, 0}, {1, 0, 0}, 1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.in.normalized(), row.out);
    // normalized() leaves its vector alone and normalize() works in place and returns the former
    // length; a vector of length 1e-6 becomes zero and reports 0.
    lbxVec3f v = row.in;
    EXPECT_FLOAT_EQ(v.normalize(), row.length);
    EXPECT_EQ(v, row.out);
  }
  EXPECT_EQ(cross(lbxVec3f(1, 0, 0), lbxVec3f(0, 1, 0)), lbxVec3f(0, 0, 1));
}

TEST(FluidValues, RotationTurnsByTheNegativeAngle)
{
  struct Row {
    const char *name;
    lbxVec3f angles, in, out;
  } rows[] = {
      {"z by 90", {0, 0, 90}, {1, 0, 0}, {0, -1, 0}},
      {"x by 90", {90, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {"y by 90", {0, 90, 0}, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    lbxMatrix4 m;
    m.setRotationXYZ(row.angles.x, row.angles.y, row.angles.z);
    const lbxVec3f r = m.transformPoint(row.in);
    // Angles are in degrees. The tolerance is needed because the cosine of 90 degrees does not
    // come out as exactly 0.
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(r[c], row.out[c], 1e-6f);
    }
  }
}

TEST(FluidValues, TriangleCopyResetsTreeFields)
{
  lbxTriangle a;
  a.points[1] = 4;
  a.bboxId = 7;
  a.lastRayId = 9;
  a.flags = 3;
  lbxTriangle b(a);
  EXPECT_EQ(b.points[1], 4);
  EXPECT_EQ(b.flags, 3);
  EXPECT_EQ(b.bboxId, -1);
  EXPECT_EQ(b.lastRayId, 0);
}

TEST(FluidValues, AttributeListsAnswerTheirDefaults)
{
  const lbxAttrList list("objAttrs");
  EXPECT_FALSE(list.exists("geoinitid"));
  EXPECT_EQ(list.readInt("geoinitid", 5, "s", "t", false), 5);
  EXPECT_EQ(list.readBool("visible", 1, "s", "t", false), 1);
  EXPECT_EQ(list.readFloat("p_gstar", 0.25, "s", "t", false), 0.25);
  EXPECT_EQ(list.readString("solver", "fsgr", "s", "t", false), "fsgr");
  EXPECT_EQ(list.readVector("scale", lbxVec3d(1, 2, 3), "s", "t", false), lbxVec3d(1, 2, 3));
  EXPECT_EQ(list.readFloatChannel("a", 2.0f, "s", "t", false).valueAt(9.0), 2.0f);
  EXPECT_EQ(list.readDoubleVectorChannel("g", lbxVec3d(0, 0, -1), "s", "t", false).keyCount(), 1);
  lbxMatrix4 def, out;
  // One marked entry tells the copied default apart from the matrix that out held before.
  def.m[0][3] = 5.0f;
  list.readMatrix("m", def, "s", "t", false, out);
  EXPECT_EQ(out.m[0][3], 5.0f);
}
