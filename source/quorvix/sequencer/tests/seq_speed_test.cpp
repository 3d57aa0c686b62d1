/* The speed control frame map, with and without a "speed_fader" curve. */

#include "seq_test_fixture.h"

#include "SEQ_effects.h"
#include "SEQ_speed.h"

#include "QKE_action.h"
#include "QVI_listbase.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"

#include <vector>

// Call make() first: it creates both strips and the effect data that vars() and map() read.
// Changes to the flags, the global speed or the curve then take effect in the map through a
// rebuild.
class SeqSpeedTest : public SeqTest {
 protected:
  Sequence *input = nullptr;
  Sequence *speed = nullptr;

  // input_len is the length of the source and shown the length on the timeline. make(100, 200)
  // holds the last frame as a still for 100 frames, while make(50, 20) cuts off the last 30.
  void make(int input_len, int shown)
  {
    input = strip(SEQ_TYPE_MOVIE, "in", 1, 0, input_len);
    seq_set_final_end(input, shown);
    // The speed strip takes its length from the input's displayed range, so that range must be
    // current before seq_update_bounds runs on speed.
    seq_update_display_range(scene, input);
    speed = strip(SEQ_TYPE_SPEED, "speed", 2, 0, 1);
    seq_effect_get(speed).init(speed);
    speed->seq1 = input;
    seq_update_bounds(scene, speed);
  }

  SpeedControlVars *vars()
  {
    return static_cast<SpeedControlVars *>(speed->effectdata);
  }

  // Returns a copy, which stays valid when a later rebuild replaces frameMap.
  std::vector<float> map()
  {
    const SpeedControlVars *v = vars();
    return std::vector<float>(v->frameMap, v->frameMap + v->length);
  }

  /* A "speed_fader" curve through the keys (frame, value), linear. */
  void curve(std::initializer_list<std::pair<float, float>> keys)
  {
    bAction *act = QKE_action_create("SceneAction");
    AnimData *adt = MEM_calloc_struct<AnimData>("AnimData");
    adt->action = act;
    scene->adt = adt;
    FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
    // The path finds the strip by name, so "speed" here must match the name given in make().
    fcu->rna_path = QVI_str_dup("sequence_editor.sequences_all[\"speed\"].speed_fader");
    fcu->bezt = MEM_calloc_array<BezTriple>(keys.size(), "bezt");
    fcu->totvert = int(keys.size());
    int i = 0;
    for (const auto &[frame, value] : keys) {
      BezTriple &b = fcu->bezt[i++];
      // The handles are put on the key itself, so each point of the triple has the same frame and
      // value.
      for (float *point : b.vec) {
        point[0] = frame;
        point[1] = value;
      }
      b.ipo = 1; /* linear */
    }
    QVI_list_push_back(&act->curves, fcu);
  }
};

// The step is input length over shown length, 100 / 200 = 0.5, so frame 7 maps to 3.5. Valid
// frames run from 0 to length - 1, here 199.
TEST_F(SeqSpeedTest, WithoutACurveTheInputPlaysOverItsShownLength)
{
  make(100, 200);
  seq_speed_frame_map_rebuild(scene, speed, 0);
  ASSERT_EQ(vars()->length, 200);
  for (int i : {0, 1, 2, 99, 199}) {
    EXPECT_FLOAT_EQ(map()[i], float(i) / 2.0f) << i;
  }
  float frame = 0.0f;
  EXPECT_TRUE(seq_speed_input_frame(speed, 7, &frame));
  EXPECT_FLOAT_EQ(frame, 3.5f);
  EXPECT_FALSE(seq_speed_input_frame(speed, 200, &frame)) << "outside the map";
  EXPECT_FALSE(seq_speed_input_frame(speed, -1, &frame));
}

TEST_F(SeqSpeedTest, FallbackIsCappedAtOne)
{
  // 50 / 20 would step 2.5 frames at a time; capped at 1, the map follows the input frame by frame
  // and ends at 19.
  make(50, 20);
  seq_speed_frame_map_rebuild(scene, speed, 0);
  const std::vector<float> m = map();
  ASSERT_EQ(m.size(), 20u);
  for (int i = 0; i < 20; i++) {
    EXPECT_FLOAT_EQ(m[i], float(i));
  }
}

TEST_F(SeqSpeedTest, GlobalSpeedZeroHoldsTheFirstFrame)
{
  make(10, 10);
  vars()->globalSpeed = 0.0f;
  seq_speed_frame_map_rebuild(scene, speed, 1);
  for (float v : map()) {
    EXPECT_FLOAT_EQ(v, 0.0f);
  }
}

TEST_F(SeqSpeedTest, VelocityCurveIntegratesUntilTheEnd)
{
  make(10, 10);
  curve({{0.0f, 2.0f}, {100.0f, 2.0f}});
  vars()->flags = SEQ_SPEED_INTEGRATE;
  seq_speed_frame_map_rebuild(scene, speed, 1);
  // Each frame adds the velocity 2: 0, 2, 4, 6, 8. The next sum, 10, is past the input's last
  // frame, so the rest hold 9 and lastValidFrame stays at index 4.
  EXPECT_EQ(map(), (std::vector<float>{0, 2, 4, 6, 8, 9, 9, 9, 9, 9}));
  EXPECT_EQ(vars()->lastValidFrame, 4);
}

TEST_F(SeqSpeedTest, CompressedCurveRunsOverTheWholeLength)
{
  make(10, 10);
  // Without the integrate flag the curve's 100 frames are squeezed onto the strip's 10. Strip
  // frame 5 reads the curve at 50, gets 0.5, and 0.5 of 10 frames is input frame 5.
  curve({{0.0f, 0.0f}, {100.0f, 1.0f}});
  seq_speed_frame_map_rebuild(scene, speed, 1);
  const std::vector<float> m = map();
  EXPECT_FLOAT_EQ(m[0], 0.0f);
  EXPECT_FLOAT_EQ(m[5], 5.0f);
  EXPECT_FLOAT_EQ(m[9], 9.0f);
}

TEST_F(SeqSpeedTest, RebuildNeedsAnInputAndALength)
{
  make(10, 10);
  seq_speed_frame_map_rebuild(scene, speed, 0);
  const float *old_map = vars()->frameMap;
  speed->seq1 = nullptr;
  seq_speed_frame_map_rebuild(scene, speed, 1);
  EXPECT_EQ(vars()->frameMap, old_map) << "a strip without input keeps its map";

  speed->seq1 = input;
  // Unlike a missing input, a length below zero drops the old map and sets length to 0, so even
  // frame 0 is refused afterwards.
  speed->len = -4; /* inputs apart */
  seq_speed_frame_map_rebuild(scene, speed, 1);
  EXPECT_EQ(vars()->frameMap, nullptr) << "no map is sized for a negative length";
  EXPECT_EQ(vars()->length, 0);
  float frame = -1.0f;
  EXPECT_FALSE(seq_speed_input_frame(speed, 0, &frame));

  /* A duplicate starts without a map. */
  speed->len = 10;
  seq_speed_frame_map_rebuild(scene, speed, 1);
  // The plain struct copy still shares effectdata with speed. The copy callback must give it data
  // of its own, or the free below would take speed's data with it.
  Sequence copy = *speed;
  seq_effect_get(speed).copy(&copy, speed);
  EXPECT_EQ(static_cast<SpeedControlVars *>(copy.effectdata)->frameMap, nullptr);
  seq_effect_get(&copy).free(&copy);

  float lo = 0, hi = 0;
  seq_effect_get(speed).curve_range(speed, nullptr, &lo, &hi);
  EXPECT_FLOAT_EQ(hi, 1.0f);
  // The flag also changes the range offered for the curve: the compressed curve ends at 1, while a
  // velocity may go down to -100.
  vars()->flags = SEQ_SPEED_INTEGRATE;
  seq_effect_get(speed).curve_range(speed, nullptr, &lo, &hi);
  EXPECT_FLOAT_EQ(lo, -100.0f);
}
