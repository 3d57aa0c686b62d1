/* NLA evaluation: picking strips, influence, blending, transitions, metas, the active action on
 * top, and the channel index. */

#include "anim_fixture.h"
#include "nla_eval_intern.h"

#include "QKE_nla_strips.h"

#include <cstdio>
#include <deque>

// Evaluates NLA stacks on a lamp and checks the values that arrive in its properties. The tests
// build tracks from the bottom up, place strips of constant or ramp actions on them, and evaluate
// the lamp's animation data at a chosen time. Constant actions make the blending arithmetic
// visible, while ramps show which action frame was read. Two tests skip the full evaluation and
// call the influence and strip control functions directly.
struct NlaEvalTest : AnimFixture {
  Lamp *la = nullptr;
  AnimData *adt = nullptr;

  void SetUp() override
  {
    AnimFixture::SetUp();
    la = add_lamp("L");
    adt = QKE_animdata_ensure(&la->id);
  }
  /* An action whose energy curve is constant at value. */
  bAction *constant_action(float value, const char *path = "energy")
  {
    bAction *act = QKE_action_create("Const");
    QVI_list_push_back(&act->curves, make_fcurve(path, 0, {{0, value}, {10, value}}));
    return act;
  }
  NlaStrip *add_strip(NlaTrack *nlt, bAction *act, float start, float end)
  {
    NlaStrip *strip = QKE_nlastrip_create(act);
    strip->start = start;
    strip->end = end;
    strip->flag &= ~0x400;
    // The strip's range must be set before this call, since the track finds room and order by it.
    // A failed insertion is reported, but the strip is still returned.
    EXPECT_TRUE(QKE_nlatrack_insert_strip(nlt, strip));
    return strip;
  }
  /* The action on a lower track and again on an upper one, added at influence 0.3: every
   * channel reads 1.3 times the action's value. */
  void add_over_itself(bAction *act)
  {
    add_strip(QKE_nlatrack_create(adt, nullptr), act, 0, 10);
    NlaStrip *over = add_strip(QKE_nlatrack_create(adt, nullptr), act, 0, 10);
    // With this flag the influence stored in the strip counts; without it the computed influence
    // would take its place. The sum is value + 0.3 * value.
    over->flag |= 0x20;
    over->influence = 0.3f;
    over->blendmode = NLASTRIP_MODE_ADD;
  }
  float energy_at(float time)
  {
    // A value none of the actions produce: reading -100 back means that the evaluation wrote
    // nothing to the energy.
    values(la).energy = -100.0f;
    QKE_animsys_eval_animdata(&la->id, adt, time, ADT_RECALC_ANIM);
    return values(la).energy;
  }
};

TEST_F(NlaEvalTest, BlendInInfluence)
{
  NlaStrip strip = {};
  strip.start = 0.0f;
  strip.end = 40.0f;
  strip.blendin = -10.0f;
  strip.blendout = 5.0f;
  // Time 3 lies 3 frames into a blend-in of 10, which gives 3 / 10.
  EXPECT_FLOAT_EQ(nlastrip_influence_at(&strip, 3.0f), 0.3f);
  // Asking for the influence changes the strip: the negative length is replaced by its absolute
  // value.
  EXPECT_FLOAT_EQ(strip.blendin, 10.0f) << "stored as its absolute value";
  EXPECT_FLOAT_EQ(nlastrip_influence_at(&strip, 20.0f), 1.0f);
  // Time 39 is one frame before the end at 40, and 1 / 5 of the blend-out is left.
  EXPECT_FLOAT_EQ(nlastrip_influence_at(&strip, 39.0f), 0.2f);
}

TEST_F(NlaEvalTest, ExtendModesBeforeAndBetweenStrips)
{
  NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
  bAction *ramp = QKE_action_create("Ramp");
  // The ramp's value equals the action frame, so the energy shows which frame of the action was
  // read.
  QVI_list_push_back(&ramp->curves, make_fcurve("energy", 0, {{0, 0}, {10, 10}}));
  NlaStrip *first = add_strip(nlt, ramp, 10, 20);
  NlaStrip *second = add_strip(nlt, ramp, 30, 40);
  struct Case {
    short first_extend;
    float time;
    float expected; /* -100 when the track leaves the value alone */
  };
  // Time 5 lies before the first strip and 25 in the gap after it. Hold gives the first key's 0 at
  // time 5; hold forward leaves time 5 alone but keeps the last value 10 at time 25. Time 15 is
  // inside the strip, at action frame 15 - 10 = 5.
  const Case cases[] = {
      {NLASTRIP_EXTEND_HOLD, 5, 0},           {NLASTRIP_EXTEND_HOLD_FORWARD, 5, -100},
      {NLASTRIP_EXTEND_NOTHING, 5, -100},     {NLASTRIP_EXTEND_HOLD_FORWARD, 25, 10},
      {NLASTRIP_EXTEND_NOTHING, 25, -100},    {NLASTRIP_EXTEND_HOLD, 15, 5},
  };
  for (const Case &c : cases) {
    first->extendmode = c.first_extend;
    EXPECT_FLOAT_EQ(energy_at(c.time), c.expected) << "extend " << c.first_extend << " time "
                                                   << c.time;
  }
  // Past the end of the track it is the last strip's mode that decides.
  second->extendmode = NLASTRIP_EXTEND_NOTHING;
  EXPECT_FLOAT_EQ(energy_at(50), -100.0f);
  second->extendmode = NLASTRIP_EXTEND_HOLD_FORWARD;
  EXPECT_FLOAT_EQ(energy_at(50), 10.0f);
}

TEST_F(NlaEvalTest, ReplaceBlendsByInfluenceOverTheLowestStrip)
{
  NlaTrack *lower = QKE_nlatrack_create(adt, nullptr);
  NlaTrack *upper = QKE_nlatrack_create(adt, nullptr);
  NlaStrip *base = add_strip(lower, constant_action(2.0f), 0, 10);
  NlaStrip *over = add_strip(upper, constant_action(6.0f), 0, 10);
  base->flag |= 0x20;
  base->influence = 0.25f; /* the lowest strip sets the channel outright */
  over->flag |= 0x20;
  over->influence = 0.5f;
  // Replace mixes by influence: 2 * 0.5 + 6 * 0.5 = 4. Had the lower strip's 0.25 counted, the
  // result would differ.
  EXPECT_FLOAT_EQ(energy_at(5), 4.0f);
  over->blendmode = NLASTRIP_MODE_ADD;
  // Add and subtract scale the upper value first: 2 + 6 * 0.5 = 5, and below 2 - 6 * 0.5 = -1.
  EXPECT_FLOAT_EQ(energy_at(5), 5.0f);
  over->blendmode = NLASTRIP_MODE_SUBTRACT;
  EXPECT_FLOAT_EQ(energy_at(5), -1.0f);
  over->blendmode = NLASTRIP_MODE_MULTIPLY;
  // Multiply gives 2 * 6 * 0.5 = 6. No share of the old value is mixed in, which would make it 7.
  EXPECT_FLOAT_EQ(energy_at(5), 6.0f);

  upper->flag |= 0x4; /* muted */
  EXPECT_FLOAT_EQ(energy_at(5), 2.0f);
  upper->flag &= ~0x4;
  adt->flag |= 0x1; /* solo: only solo tracks */
  // Solo takes both flags, one on the animation data and one on the track. The upper track is no
  // longer muted here, yet it drops out because it is not solo.
  lower->flag |= 0x8;
  EXPECT_FLOAT_EQ(energy_at(5), 2.0f);
}

TEST_F(NlaEvalTest, TransitionAtOneThird)
{
  NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
  add_strip(nlt, constant_action(3.0f), 0, 10);
  // A transition has no action of its own, so it is allocated zeroed and given its scale and
  // repeat by hand.
  NlaStrip *trans = MEM_calloc_struct<NlaStrip>("NlaStrip");
  trans->type = NLASTRIP_TYPE_TRANSITION;
  trans->start = 10.0f;
  trans->end = 16.0f;
  trans->scale = trans->repeat = 1.0f;
  ASSERT_TRUE(QKE_nlatrack_insert_strip(nlt, trans));
  add_strip(nlt, constant_action(9.0f), 16, 30);
  // Time 12 is (12 - 10) / 6 = 1/3 of the way from the strip before to the strip after: 3 * 2/3 +
  // 9 * 1/3 = 5.
  EXPECT_FLOAT_EQ(energy_at(12.0f), 3.0f * (1.0f - 1.0f / 3.0f) + 9.0f / 3.0f);
  trans->flag |= 0x800;
  // Reversing swaps the two neighbours and also runs the fraction backwards, from 1/3 to 2/3, so
  // the sum is 5 again.
  EXPECT_FLOAT_EQ(energy_at(12.0f), 9.0f * (1.0f - 2.0f / 3.0f) + 3.0f * 2.0f / 3.0f);
}

TEST_F(NlaEvalTest, MetaStripsPlayTheirChildren)
{
  NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
  bAction *ramp = QKE_action_create("Ramp");
  QVI_list_push_back(&ramp->curves, make_fcurve("energy", 0, {{0, 0}, {10, 10}}));
  NlaStrip *child = add_strip(nlt, ramp, 0, 10);
  child->flag |= 0x2;
  QKE_nlastrips_group_selected(&nlt->strips, 0);
  // The track's list now holds the meta, and the child has moved into the meta's own list.
  ASSERT_EQ(static_cast<NlaStrip *>(nlt->strips.first)->type, NLASTRIP_TYPE_META);
  // The value has to come through the meta: the child's ramp reads 4 at frame 4.
  EXPECT_FLOAT_EQ(energy_at(4.0f), 4.0f);
}

TEST_F(NlaEvalTest, ActiveActionOnTop)
{
  NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
  add_strip(nlt, constant_action(2.0f), 0, 10);
  adt->action = constant_action(8.0f);
  adt->act_influence = 0.5f;
  // The active action is blended over the strips' result like a further strip: 2 * 0.5 + 8 * 0.5 =
  // 5.
  EXPECT_FLOAT_EQ(energy_at(5), 5.0f);
  adt->act_influence = 0.0f;
  EXPECT_FLOAT_EQ(energy_at(5), 2.0f) << "influence 0 contributes nothing";
  adt->flag |= 0x2; /* NLA off: the action alone */
  // The action's influence is still 0 here, but with the NLA off it is not used and the action's 8
  // arrives whole.
  EXPECT_FLOAT_EQ(energy_at(5), 8.0f);
}

TEST_F(NlaEvalTest, TweakModeSkipsTheTweakedTrackAndAbove)
{
  NlaTrack *t1 = QKE_nlatrack_create(adt, nullptr);
  NlaTrack *t2 = QKE_nlatrack_create(adt, nullptr);
  NlaTrack *t3 = QKE_nlatrack_create(adt, nullptr);
  add_strip(t1, constant_action(1.0f), 0, 10);
  NlaStrip *tweaked = add_strip(t2, constant_action(5.0f), 0, 10);
  // This action drives another property, so a track evaluated by mistake would show up in the
  // count and not be hidden by the energy.
  add_strip(t3, constant_action(7.0f, "count"), 0, 10);
  // A newly created track becomes the active one. Tweak mode starts from the active track and its
  // active strip, so the flag is moved from the third track to the second.
  t3->flag &= ~0x1;
  t2->flag |= 0x1;
  tweaked->flag |= 0x1;
  ASSERT_EQ(QKE_nla_tweak_enter(adt), 1);
  values(la).count = -1;
  EXPECT_FLOAT_EQ(energy_at(5), 5.0f) << "the tweaked action on top";
  EXPECT_EQ(values(la).count, -1) << "the track above is skipped";
  QKE_nla_tweak_exit(adt);
}

TEST_F(NlaEvalTest, StripControlCurvesSetTheInfluence)
{
  /* The influence curve made for an animated influence replaces the computed one: keyed from 0
   * to 1 over the strip, half way it blends the upper strip's 4 half into the lower one's 0. */
  add_strip(QKE_nlatrack_create(adt, nullptr), constant_action(0.0f), 0, 10);
  NlaStrip *strip = add_strip(QKE_nlatrack_create(adt, nullptr), constant_action(4.0f), 0, 10);
  // Control curves are made for the controls whose flag is set, so this must come before the call
  // that makes them.
  strip->flag |= 0x20;
  strip->influence = 1.0f;
  QKE_nlastrip_ensure_control_curves(strip);
  FCurve *influence = QKE_fcurve_lookup(&strip->fcurves, "influence", 0);
  ASSERT_NE(influence, nullptr);
  FCurve *keys = make_fcurve("influence", 0, {{0, 0}, {10, 1}});
  // Array and count are swapped together: the strip's curve gets the new keys, and the old ones go
  // to the temporary curve, which releases them below.
  std::swap(influence->bezt, keys->bezt);
  std::swap(influence->totvert, keys->totvert);
  QKE_fcurve_destroy(keys);
  EXPECT_FLOAT_EQ(energy_at(5), 2.0f);
  // The evaluated influence is written back into the strip, over the 1.0 set above.
  EXPECT_FLOAT_EQ(strip->influence, 0.5f);
}

TEST_F(NlaEvalTest, HashedChannelsMatchTheScan)
{
  bAction *act = QKE_action_create("Many");
  for (int i = 0; i < 3; i++) {
    // The three curves share one path and differ in the array index alone, so a channel has to be
    // found by both.
    QVI_list_push_back(&act->curves, make_fcurve("location", i, {{0, float(i)}, {10, 10.0f + i}}));
  }
  QVI_list_push_back(&act->curves, make_fcurve("energy", 0, {{0, 1}, {10, 2}}));
  add_over_itself(act);
  TestLampValues results[2];
  // The first pass finds channels by scanning, the second by the hashed index. The values are
  // copied after each pass because both write to the same lamp.
  for (int hashed = 0; hashed < 2; hashed++) {
    nla_channels_hashed = hashed != 0;
    QKE_animsys_eval_animdata(&la->id, adt, 7.0f, ADT_RECALC_ANIM);
    results[hashed] = values(la);
  }
  // The switch is global, so it is set back to true for the tests that follow.
  nla_channels_hashed = true;
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(results[0].location[i], results[1].location[i]);
    // For index 2 at time 7 the action gives 2 + 7 = 9, and with the added 0.3 it becomes 11.7.
    EXPECT_FLOAT_EQ(results[1].location[i], 1.3f * (float(i) + 7.0f));
  }
  EXPECT_FLOAT_EQ(results[0].energy, results[1].energy);
}

/* Enough ID-property backed channels for the data-access layer to index the lamp's group, two
 * of them named by bracket paths: every channel blends and lands in its own member, on the
 * frame that creates the members and on the frames after. */
TEST_F(NlaEvalTest, ManyIDPropertyChannelsLandInTheirMembers)
{
  constexpr int kChannels = 24;
  static std::deque<std::string> names; /* the identifiers outlive the type */
  // Starting at the current size keeps a repeated run in one process from adding names again. A
  // deque does not move its elements when it grows at the end, so pointers to earlier names stay
  // valid.
  for (int i = int(names.size()); i < kChannels; i++) {
    char name[16];
    std::snprintf(name, sizeof(name), "c%d", i);
    names.emplace_back(name);
  }
  bAction *act = QKE_action_create("Members");
  for (int i = 0; i < kChannels; i++) {
    PropertyRNA *prop = RNA_def_property(lamp_type, names[size_t(i)].c_str(), PROP_FLOAT,
                                         PROP_NONE);
    RNA_def_property_add_flag(prop, PF_EDITABLE | PF_ANIMATABLE);
    char path[32];
    // The last two channels, c22 and c23, use the bracket form; the others use the plain name.
    std::snprintf(path, sizeof(path), i < kChannels - 2 ? "%s" : "[\"%s\"]",
                  names[size_t(i)].c_str());
    QVI_list_push_back(&act->curves, make_fcurve(path, 0, {{0, float(i)}, {10, 10.0f + i}}));
  }
  /* Bracket paths name members that exist already. */
  IDProperty *group = IDP_id_properties_get(&la->id, 1);
  for (int i = kChannels - 2; i < kChannels; i++) {
    IDPropertyTemplate tmpl = {};
    IDP_group_add(group, IDP_create(IDP_FLOAT, tmpl, names[size_t(i)].c_str()));
  }
  add_over_itself(act);
  // The first pass creates the missing members, the second must overwrite them with other values,
  // and the third must return to the first result.
  for (float time : {7.0f, 3.0f, 7.0f}) {
    SCOPED_TRACE(time);
    QKE_animsys_eval_animdata(&la->id, adt, time, ADT_RECALC_ANIM);
    // The count stays at 24 on each pass: an existing member is reused, not added a second time.
    EXPECT_EQ(group->len, kChannels);
    for (int i = 0; i < kChannels; i++) {
      SCOPED_TRACE(names[size_t(i)]);
      IDProperty *member = IDP_group_find_by_name(group, names[size_t(i)].c_str());
      ASSERT_NE(member, nullptr);
      ASSERT_EQ(member->type, IDP_FLOAT);
      EXPECT_FLOAT_EQ(IDP_float_get(member), 1.3f * (float(i) + time));
    }
  }
}

/* A strip's own curves animate its influence and time through the strip's data-access type;
 * without the user flags the computed values win. */
TEST_F(NlaEvalTest, StripCurvesAnimateInfluenceAndTime)
{
  NlaStrip *strip = QKE_nlastrip_create(constant_action(1.0f));
  strip->start = 0.0f;
  strip->end = 10.0f;
  strip->flag &= ~0x400;
  QVI_list_push_back(&strip->fcurves, make_fcurve("influence", 0, {{0, 0}, {10, 0.5f}}));
  QVI_list_push_back(&strip->fcurves, make_fcurve("strip_time", 0, {{0, 2}, {10, 12}}));
  strip->flag |= 0x20 | 0x40; /* animated influence and time */
  nlastrip_update_controls(strip, 5.0f);
  // Half way between the keys 0 and 0.5 is 0.25; the time curve goes from 2 to 12 and gives 7.
  EXPECT_FLOAT_EQ(strip->influence, 0.25f);
  EXPECT_FLOAT_EQ(strip->strip_time, 7.0f);
  // The strip was not put on a track, so there is no list to unlink it from.
  QKE_nlastrip_free(nullptr, strip);
}
