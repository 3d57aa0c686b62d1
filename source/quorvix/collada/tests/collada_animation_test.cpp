/* Animation curves of hand-written documents baked into object actions. */
#include "collada_fixture.h"

#include "QKE_fcurve.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"

#include <cmath>
#include <sstream>

namespace
{

/* An animation of one channel: times in seconds, values with the given stride and names. */
std::string animation(const std::string &id, const std::string &target,
                      const std::vector<float> &times, const std::vector<float> &values,
                      const std::vector<std::string> &params)
{
  // Joins the numbers with single spaces. The stream's default precision keeps six significant
  // digits, so 1/24 is written as 0.0416667.
  auto join = [](const std::vector<float> &v) {
    std::ostringstream out;
    for (size_t i = 0; i < v.size(); i++) {
      out << (i ? " " : "") << v[i];
    }
    return out.str();
  };
  std::string param_xml;
  for (const std::string &p : params) {
    param_xml += "<param name=\"" + p + "\" type=\"float\"/>";
  }
  // Number of keys, shared by the time, output and interpolation accessors. The caller must pass
  // times.size() * params.size() values: two times with X, Y and Z need six.
  const std::string n = std::to_string(times.size());
  std::string interp;
  for (size_t i = 0; i < times.size(); i++) {
    // One interpolation name per key, with a space before all but the first.
    interp += i ? " LINEAR" : "LINEAR";
  }
  // The sampler joins the three sources by id, and the channel connects the sampler to the target.
  // The stride of the output accessor is the number of params, which is how a test chooses the
  // output dimension.
  return "<animation id=\"" + id + "\">"
         "<source id=\"" + id + "-in\"><float_array id=\"" + id + "-in-a\" count=\"" + n + "\">" +
         join(times) + "</float_array><technique_common><accessor source=\"#" + id +
         "-in-a\" count=\"" + n + "\" stride=\"1\"><param name=\"TIME\" type=\"float\"/>"
         "</accessor></technique_common></source>"
         "<source id=\"" + id + "-out\"><float_array id=\"" + id + "-out-a\" count=\"" +
         std::to_string(values.size()) + "\">" + join(values) +
         "</float_array><technique_common><accessor source=\"#" + id + "-out-a\" count=\"" + n +
         "\" stride=\"" + std::to_string(params.size()) + "\">" + param_xml +
         "</accessor></technique_common></source>"
         "<source id=\"" + id + "-ip\"><Name_array id=\"" + id + "-ip-a\" count=\"" + n + "\">" +
         interp + "</Name_array><technique_common><accessor source=\"#" + id + "-ip-a\" count=\"" +
         n + "\" stride=\"1\"><param name=\"INTERPOLATION\" type=\"name\"/></accessor>"
         "</technique_common></source>"
         "<sampler id=\"" + id + "-s\"><input semantic=\"INPUT\" source=\"#" + id + "-in\"/>"
         "<input semantic=\"OUTPUT\" source=\"#" + id + "-out\"/>"
         "<input semantic=\"INTERPOLATION\" source=\"#" + id + "-ip\"/></sampler>"
         "<channel source=\"#" + id + "-s\" target=\"" + target + "\"/></animation>";
}

// Collects the action's curves whose path matches exactly, in list order. The tests rely on that
// order when they use the position as the component. The pointers still belong to the action, and
// an object without animation gives an empty list.
std::vector<FCurve *> curves_of(Object *ob, const char *path)
{
  std::vector<FCurve *> found;
  if (!ob || !ob->adt || !ob->adt->action) {
    return found;
  }
  for (FCurve *fcu = static_cast<FCurve *>(ob->adt->action->curves.first); fcu; fcu = fcu->next) {
    if (fcu->rna_path && std::strcmp(fcu->rna_path, path) == 0) {
      found.push_back(fcu);
    }
  }
  return found;
}

std::vector<float> frames_of(const FCurve *fcu)
{
  std::vector<float> frames;
  for (int i = 0; i < fcu->totvert; i++) {
    // Of the three points of a key, the middle one is the key itself and its first coordinate is
    // the frame.
    frames.push_back(fcu->bezt[i].vec[1][0]);
  }
  return frames;
}

} // namespace

// At 24 frames per second with a base of 1, the keys at 0 and 1 seconds fall on frames 0 and 24.
// The six values are read as one row per key, (0, 0, 0) and (2, 3, 4), so component c ends at
// end[c].
TEST_F(ColladaTest, TranslateKeyedInSecondsGivesLocationCurvesInFrames)
{
  scene->r.frs_sec = 24;
  scene->r.frs_sec_base = 1.0f;
  ASSERT_TRUE(import_body(
      "<library_animations>" +
      animation("move", "Box/location", {0, 1}, {0, 0, 0, 2, 3, 4}, {"X", "Y", "Z"}) +
      "</library_animations>\n" +
      visual_scene("<node id=\"Box\"><translate sid=\"location\">0 0 0</translate></node>")));
  Object *ob = object_named("Box");
  ASSERT_NE(ob, nullptr);
  const std::vector<FCurve *> loc = curves_of(ob, "location");
  // Stops here on a wrong count, because the loop below indexes three curves.
  ASSERT_EQ(loc.size(), 3u) << messages;
  const float end[3] = {2, 3, 4};
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(loc[size_t(c)]->array_index, c);
    EXPECT_EQ(loc[size_t(c)]->flag & ~FCURVE_HANDLES_SETTLED, 35); /* that mark is the session's */
    EXPECT_EQ(frames_of(loc[size_t(c)]), (std::vector<float>{0, 24}));
    EXPECT_FLOAT_EQ(loc[size_t(c)]->bezt[1].vec[1][1], end[c]);
    // The handle is expected to be automatic even though the document marks its keys LINEAR.
    EXPECT_EQ(loc[size_t(c)]->bezt[0].h1, HD_AUTO);
  }
  // Only the translate is animated, so no rotation curves may appear.
  EXPECT_TRUE(curves_of(ob, "rotation_quaternion").empty());
  /* The temporary per-component curves are freed and counted. */
  EXPECT_NE(messages.find("removed 3 unused curves\n"), std::string::npos) << messages;
}

// No single rotate element is keyed at all three frames, so three keys on each quaternion curve
// show that the key times of the elements were merged.
TEST_F(ColladaTest, RotationsBakeIntoQuaternionCurvesAtEveryKeyFrame)
{
  scene->r.frs_sec = 24;
  scene->r.frs_sec_base = 1.0f;
  /* Keys at frames 1, 5 and 9 spread over three rotate elements; Z turns by 90 degrees. */
  const float f1 = 1.0f / 24, f5 = 5.0f / 24, f9 = 9.0f / 24;
  // The document lists Z, Y and X in that order, and each channel picks its element by sid. Angles
  // are given in degrees.
  ASSERT_TRUE(import_body(
      "<library_animations>" + animation("rx", "Box/rotX.ANGLE", {f1, f5}, {0, 0}, {"ANGLE"}) +
      animation("ry", "Box/rotY.ANGLE", {f5}, {0}, {"ANGLE"}) +
      animation("rz", "Box/rotZ.ANGLE", {f1, f9}, {0, 90}, {"ANGLE"}) + "</library_animations>\n" +
      visual_scene("<node id=\"Box\"><rotate sid=\"rotZ\">0 0 1 0</rotate>"
                   "<rotate sid=\"rotY\">0 1 0 0</rotate><rotate sid=\"rotX\">1 0 0 0</rotate>"
                   "</node>")));
  Object *ob = object_named("Box");
  ASSERT_NE(ob, nullptr);
  const std::vector<FCurve *> quat = curves_of(ob, "rotation_quaternion");
  ASSERT_EQ(quat.size(), 4u) << messages;
  for (const FCurve *fcu : quat) {
    const std::vector<float> frames = frames_of(fcu);
    ASSERT_EQ(frames.size(), 3u);
    /* The document's times carry six digits. */
    for (int i = 0; i < 3; i++) {
      // Expects frames 1, 5 and 9. The rounded time 0.0416667 times 24 gives 1.0000008, so an
      // exact comparison would be too strict.
      EXPECT_NEAR(frames[size_t(i)], 1.0f + 4.0f * float(i), 1e-4f);
    }
  }
  EXPECT_EQ(ob->rotmode, ROT_MODE_QUAT);
  /* A quarter turn about Z: w = z = sqrt(1/2). */
  EXPECT_NEAR(quat[0]->bezt[2].vec[1][1], std::sqrt(0.5f), 1e-4f);
  // Key 2 is frame 9, where the half angle is 45 degrees, and both its cosine and its sine are
  // about 0.7071. Curve 0 is w and curve 3 is z.
  EXPECT_NEAR(quat[3]->bezt[2].vec[1][1], std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(quat[1]->bezt[2].vec[1][1], 0.0f, 1e-4f);
  // At frame 1 all the angles are still 0, which is the identity rotation with w = 1.
  EXPECT_NEAR(quat[0]->bezt[0].vec[1][1], 1.0f, 1e-4f);
}

// Two params per key make a stride of 2. The import as a whole must still succeed, with a message
// naming the animation and the node left at its static transform.
TEST_F(ColladaTest, UnsupportedOutputDimensionLeavesTheNodeStatic)
{
  ASSERT_TRUE(import_body(
      "<library_animations>" +
      animation("flat", "Box/location", {0, 1}, {0, 0, 1, 1}, {"X", "Y"}) +
      "</library_animations>\n" +
      visual_scene("<node id=\"Box\"><translate sid=\"location\">5 0 0</translate></node>")));
  EXPECT_NE(messages.find("Output dimension of 2 is not yet supported (animation id = flat)\n"),
            std::string::npos)
      << messages;
  Object *ob = object_named("Box");
  ASSERT_NE(ob, nullptr);
  EXPECT_TRUE(curves_of(ob, "location").empty());
  // The position comes from the translate element in the scene, not from the keyed values 0 and 1.
  EXPECT_FLOAT_EQ(ob->loc[0], 5.0f);
  // No removal message may appear, in contrast to the supported case, where three temporary curves
  // are freed.
  EXPECT_EQ(messages.find("removed"), std::string::npos);
}
