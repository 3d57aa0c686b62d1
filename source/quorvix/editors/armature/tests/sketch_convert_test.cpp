/* Stroke conversion: the fixed, length and adaptive cuts of a run, the chains of a stroke with
 * several exact points, and the number counter of automatic naming. */
#include "armature_fixture.h"
#include "armature_intern.h"

#include "QKE_sketch.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

/* A stroke of points along x (or through the given points), exact where marked. */
SK_Stroke *stroke_of(const std::vector<std::array<float, 3>> &points, const std::vector<int> &exact)
{
  SK_Stroke *stroke = QKE_stroke_create();
  for (size_t i = 0; i < points.size(); i++) {
    SK_Point pt = {};
    std::memcpy(pt.position, points[i].data(), sizeof(pt.position));
    pt.normal[2] = 1.0f;
    // exact lists point indices, not positions. Conversion splits a stroke into runs at these
    // points, so the tests mark at least both ends.
    pt.type = std::find(exact.begin(), exact.end(), int(i)) != exact.end() ? PT_EXACT
                                                                           : PT_CONTINUOUS;
    QKE_stroke_append_point(stroke, &pt);
  }
  return stroke;
}

std::vector<std::array<float, 3>> line(int count, float step = 1.0f)
{
  std::vector<std::array<float, 3>> out;
  for (int i = 0; i < count; i++) {
    out.push_back({float(i) * step, 0, 0});
  }
  return out;
}

/* Every cut position of the run, in order. */
std::vector<int> cuts(SK_NextCutFn next, const ToolSettings &ts, SK_Stroke *stroke)
{
  SK_StrokeIterator iter;
  // The run spans the whole stroke, so an index returned by next can be compared with the index of
  // a point in it.
  sk_iter_init(&iter, stroke, 0, stroke->point_count - 1);
  std::vector<int> out;
  float head[3] = {0, 0, 0}, cut[3];
  int k = 0;
  // Each result is the start of the next search, and -1 ends the run. The limit of 20 stops the
  // loop if a cut function keeps returning the same index.
  while ((k = next(&ts, &iter, k, iter.length, head, cut)) != -1 && out.size() < 20) {
    out.push_back(k);
    // The next piece begins where this one was cut, so distance and straightness are measured from
    // there.
    QVI_v3_copy(head, cut);
  }
  return out;
}

class SketchConvertTest : public ArmatureFixture
{
protected:
  Object *ob = nullptr;

  void SetUp() override
  {
    ArmatureFixture::SetUp();
    ob = armature({});
    edit(ob);
    // With an identity object matrix, stroke coordinates and bone coordinates are the same numbers
    // and can be compared directly.
    QVI_m4_identity(ob->obmat);
    scene->toolsettings->skgen_subdivision_number = 4;
  }
  std::vector<EditBone *> bones()
  {
    std::vector<EditBone *> out;
    for (auto *b = static_cast<EditBone *>(arm_of(ob)->edbo->first); b; b = b->next) {
      out.push_back(b);
    }
    return out;
  }
};

TEST_F(SketchConvertTest, FixedFourCutsAtQuarters)
{
  /* Head 0, inner points 1..8, tail 9: the run measured up to the last inner point is 8. */
  SK_Stroke *stroke = stroke_of(line(10), {0, 9});
  ToolSettings ts = {};
  ts.skgen_subdivision_number = 4;
  // A length of 8 in four parts gives a step of 2. Three cuts are enough, as the fourth bone ends
  // at the tail of the run.
  EXPECT_EQ(cuts(ED_skgen_next_fixed, ts, stroke), (std::vector<int>{2, 4, 6}));
  ts.skgen_subdivision_number = 1;
  EXPECT_TRUE(cuts(ED_skgen_next_fixed, ts, stroke).empty()) << "one bone per run";
  QKE_stroke_free(stroke);
}

TEST_F(SketchConvertTest, LengthCutsExactlyAtTheLimit)
{
  SK_Stroke *stroke = stroke_of(line(6, 2.0f), {0, 5});
  ToolSettings ts = {};
  ts.skgen_length_limit = 1.5f;
  SK_StrokeIterator iter;
  sk_iter_init(&iter, stroke, 0, 5);
  float head[3] = {0, 0, 0}, cut[3];
  // The result is the index of the point before the cut, while the cut itself may lie between
  // points. The points are 2 apart, so a limit of 1.5 falls between points 0 and 1 and the index
  // stays 0.
  EXPECT_EQ(ED_skgen_next_length(&ts, &iter, 0, iter.length, head, cut), 0);
  EXPECT_FLOAT_EQ(cut[0], 1.5f) << "on the first segment, the limit from the head";
  ts.skgen_length_limit = 100.0f;
  EXPECT_TRUE(cuts(ED_skgen_next_length, ts, stroke).empty()) << "shorter than the limit";
  QKE_stroke_free(stroke);
}

TEST_F(SketchConvertTest, AdaptiveCutsOnlyBentRuns)
{
  ToolSettings ts = {};
  ts.skgen_correlation_limit = 0.99f;
  SK_Stroke *straight = stroke_of(line(8), {0, 7});
  EXPECT_TRUE(cuts(ED_skgen_next_adaptive, ts, straight).empty());
  // An L shape: the run goes along x up to point 3 and then turns up y, so pieces that reach past
  // point 3 are no longer straight.
  SK_Stroke *corner = stroke_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0},
                                 {3, 2, 0}, {3, 3, 0}, {3, 4, 0}},
                                {0, 7});
  const std::vector<int> at = cuts(ED_skgen_next_adaptive, ts, corner);
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(at[0], 3) << "the point before the straightness drops, at the corner";
  QKE_stroke_free(straight);
  QKE_stroke_free(corner);
}

TEST_F(SketchConvertTest, ThreeExactPointsGiveTwoConnectedChains)
{
  scene->toolsettings->bone_sketching_convert = 0;
  // The runs are 0 to 1 and 1 to 10. The first has no inner points to cut at and gives one bone;
  // the second is divided by the subdivision number 4 from SetUp.
  SK_Stroke *stroke = stroke_of(line(11), {0, 1, 10});
  ED_sketch_convert_stroke(C, stroke);
  const std::vector<EditBone *> made = bones();
  ASSERT_EQ(made.size(), 5u) << "one bone for the adjacent pair, four for the second run";
  EXPECT_EQ(made[0]->parent, nullptr);
  EXPECT_FLOAT_EQ(made[0]->tail[0], 1.0f);
  EXPECT_EQ(made[1]->parent, made[0]) << "the second chain hangs from the first";
  EXPECT_TRUE(made[1]->flag & BONE_CONNECTED);
  for (size_t i = 2; i < made.size(); i++) {
    EXPECT_EQ(made[i]->parent, made[i - 1]);
    EXPECT_TRUE(made[i]->flag & BONE_CONNECTED);
    EXPECT_FLOAT_EQ(made[i]->head[0], made[i - 1]->tail[0]);
  }
  EXPECT_FLOAT_EQ(made.back()->tail[0], 10.0f);
  for (EditBone *b : made) {
    // The three lowest flag bits are compared as a group, so a bone with only some of them set
    // fails.
    EXPECT_EQ(b->flag & 0x7, 0x7) << b->name;
  }
  QKE_stroke_free(stroke);
}

TEST_F(SketchConvertTest, OnlySelectedStrokesConvertAndRetargetingUsesTheSelectedBones)
{
  SK_Sketch *sketch = QKE_sketch_create();
  SK_Stroke *picked = stroke_of(line(2), {0, 1});
  SK_Stroke *other = stroke_of(line(2), {0, 1});
  picked->selected = 1;
  QVI_list_push_back(&sketch->strokes, picked);
  QVI_list_push_back(&sketch->strokes, other);
  ED_sketch_convert_selected(C, sketch);
  EXPECT_EQ(bones().size(), 1u);
  /* Without a template the selected bone just made is the rig: one copy of it. */
  scene->toolsettings->bone_sketching_convert = 3;
  // The first conversion left both strokes in the sketch with their selection, so the same stroke
  // is converted again here.
  ED_sketch_convert_selected(C, sketch);
  EXPECT_EQ(bones().size(), 2u);
  // The strokes were handed to the sketch's list and go with it, so they aren't freed one by one
  // as in the other tests.
  QKE_sketch_free(sketch);
}

TEST(SketchAutoname, NumberCountsUpOnlyWithAutomaticNaming)
{
  // Text that is no number restarts the count at 1. Adding one to 9999999 gives eight digits, of
  // which the field keeps the first seven, 1000000. With the option off the string is left alone.
  const struct {
    const char *before;
    int options;
    const char *after;
  } rows[] = {{"", 1, "1"}, {"7", 1, "8"}, {"x", 1, "1"}, {"9999999", 1, "1000000"}, {"3", 0, "3"}};
  for (const auto &row : rows) {
    ToolSettings ts = {};
    std::strcpy(ts.skgen_num_string, row.before);
    ts.skgen_retarget_options = char(row.options);
    ED_sketch_autoname_number(&ts);
    EXPECT_STREQ(ts.skgen_num_string, row.after) << row.before;
  }
}

} // namespace
