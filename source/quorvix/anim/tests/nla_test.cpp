/* NLA tracks and strips: time mapping, space, order, metas, active and solo, names, blends,
 * tweak mode, push-down and the start and end setters. */

#include "anim_fixture.h"

#include "QKE_nla_strips.h"

// Tests the editing side of the NLA without evaluating a stack: how strips map time, find room in
// a track, group into metas and react to their setters, and how tracks and tweak mode keep their
// flags. The fixture gives a lamp animation data and one action keyed from frame 1 to 11, which
// most strips here play. Tests that work on a track insert strips through a helper, which sets the
// range first because insertion depends on it. Strips kept outside a track are released by the
// test itself.
struct NlaTest : AnimFixture {
  Lamp *la = nullptr;
  AnimData *adt = nullptr;
  bAction *act = nullptr;
  void SetUp() override
  {
    AnimFixture::SetUp();
    la = add_lamp("L");
    adt = QKE_animdata_ensure(&la->id);
    act = QKE_action_create("Walk");
    QVI_list_push_back(&act->curves, make_fcurve("energy", 0, {{1, 0}, {11, 10}}));
  }
  NlaStrip *strip_at(NlaTrack *nlt, float start, float end, short type = NLASTRIP_TYPE_CLIP)
  {
    NlaStrip *strip = QKE_nlastrip_create(act);
    strip->type = type;
    strip->start = start;
    strip->end = end;
    EXPECT_TRUE(QKE_nlatrack_insert_strip(nlt, strip));
    return strip;
  }
};

TEST_F(NlaTest, ClipTimeMappingWithRepeats)
{
  NlaStrip *strip = QKE_nlastrip_create(act);
  EXPECT_FLOAT_EQ(strip->actstart, 1.0f);
  EXPECT_FLOAT_EQ(strip->actend, 11.0f);
  EXPECT_EQ(strip->flag, 0x402);
  strip->start = 10.0f;
  strip->repeat = 2.0f;
  QKE_nlastrip_fit_length(strip);
  // Two repeats of the 10 action frames at scale 1 take 20 frames: 10 + 20 = 30.
  EXPECT_FLOAT_EQ(strip->end, 30.0f);
  struct Case {
    bool reversed;
    float time;
    short mode;
    float expected;
  };
  // Mode 0 wraps repeats: time 23 is 13 frames in, 3 into the second repeat, so 1 + 3 = 4, or 11 -
  // 3 = 8 reversed. The very end, 30, reads the last frame 11 and does not wrap to 1. Mode 1 maps
  // track time to action time and mode 2 maps it back: 15 becomes 6, and 6 becomes 15. Reversed,
  // both count from the strip's end: 30 - (6 - 1) = 25.
  const Case cases[] = {
      {false, 23, 0, 4},  {true, 23, 0, 8},  {false, 30, 0, 11}, {true, 30, 0, 1},
      {false, 10, 0, 1},  {false, 15, 1, 6}, {false, 6, 2, 15},  {true, 6, 2, 25},
      {true, 25, 1, 6},
  };
  for (const Case &c : cases) {
    strip->flag = c.reversed ? 0x800 : 0;
    EXPECT_FLOAT_EQ(QKE_nlastrip_time(strip, c.time, c.mode), c.expected)
        << "time " << c.time << " mode " << c.mode << (c.reversed ? " reversed" : "");
  }
  QKE_nlastrip_release(nullptr, strip);
}

TEST_F(NlaTest, ZeroScaleBecomesOneAndFractionsForMetas)
{
  NlaStrip *strip = QKE_nlastrip_create(act);
  strip->scale = 0.0f;
  // Called for its side effect: a scale of 0 is replaced by 1 in the strip itself.
  QKE_nlastrip_time(strip, 3.0f, 0);
  EXPECT_FLOAT_EQ(strip->scale, 1.0f);
  strip->type = NLASTRIP_TYPE_META;
  strip->start = 10.0f;
  strip->end = 20.0f;
  // A meta has no action range, so its time is a fraction of its length: (12.5 - 10) / 10 = 0.25.
  // Mode 2 turns the fraction back into a frame, and reversal gives 1 - 0.25.
  EXPECT_FLOAT_EQ(QKE_nlastrip_time(strip, 12.5f, 0), 0.25f);
  EXPECT_FLOAT_EQ(QKE_nlastrip_time(strip, 0.25f, 2), 12.5f);
  strip->flag |= 0x800;
  EXPECT_FLOAT_EQ(QKE_nlastrip_time(strip, 12.5f, 0), 0.75f);
  QKE_nlastrip_release(nullptr, strip);
}

TEST_F(NlaTest, SpaceInATrack)
{
  NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
  strip_at(nlt, 10, 20);
  // Starting exactly where a strip ends is allowed, but ending exactly where it starts is not: 5
  // to 10 is refused and 5 to 9.5 fits.
  EXPECT_TRUE(QKE_nlatrack_has_space(nlt, 20, 30));
  EXPECT_FALSE(QKE_nlatrack_has_space(nlt, 5, 10));
  EXPECT_TRUE(QKE_nlatrack_has_space(nlt, 5, 9.5f));
  // A range without length is still refused when it falls inside a strip.
  EXPECT_FALSE(QKE_nlatrack_has_space(nlt, 12, 12));
  testing::internal::CaptureStdout();
  // Swapped arguments are reported and then put in order, so this asks about 20 to 30, which is
  // free.
  EXPECT_TRUE(QKE_nlatrack_has_space(nlt, 30, 20));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "QKE_nlatrack_has_space() error... start and end arguments swapped\n");
  strip_at(nlt, 0, 5);
  // Inserted second, but it starts earlier and so comes first in the list.
  EXPECT_FLOAT_EQ(static_cast<NlaStrip *>(nlt->strips.first)->start, 0.0f) << "kept sorted";
}

TEST_F(NlaTest, SortAndOverlap)
{
  ListBase strips = {nullptr, nullptr};
  for (float start : {20.0f, 0.0f, 10.0f}) {
    NlaStrip *strip = QKE_nlastrip_create(act);
    strip->start = start;
    strip->end = start + 5.0f;
    QVI_list_push_back(&strips, strip);
  }
  QKE_nlastrips_sort(&strips);
  float previous = -1.0f;
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips.first); strip; strip = strip->next) {
    EXPECT_GT(strip->start, previous);
    previous = strip->start;
  }
  NlaStrip *first = static_cast<NlaStrip *>(strips.first);
  // The first strip runs from 0 to 5. A window that starts at 5 just touches it and does not
  // count, and neither does a window without length, even inside the strip.
  EXPECT_TRUE(QKE_nlastrip_overlaps_window(first, 4, 30));
  EXPECT_FALSE(QKE_nlastrip_overlaps_window(first, 5, 30));
  EXPECT_TRUE(QKE_nlastrip_overlaps_window(first, 1, 2));
  EXPECT_TRUE(QKE_nlastrip_overlaps_window(first, 0, 5));
  EXPECT_FALSE(QKE_nlastrip_overlaps_window(first, 3, 3));
  while (strips.first) {
    // The release also takes the strip out of the list, which is what lets this loop end.
    QKE_nlastrip_release(&strips, static_cast<NlaStrip *>(strips.first));
  }
}

TEST_F(NlaTest, GroupingSelectedRunsMakesMetas)
{
  NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
  NlaStrip *a = strip_at(nlt, 0, 5);
  NlaStrip *b = strip_at(nlt, 10, 15);
  NlaStrip *c = strip_at(nlt, 20, 25);
  NlaStrip *d = strip_at(nlt, 30, 35);
  a->flag |= 0x2;
  // An unselected strip between selected ones splits them into two runs: a alone, and c with d.
  // With b that leaves three strips in the track.
  b->flag &= ~0x2;
  c->flag |= 0x2;
  d->flag |= 0x2;
  QKE_nlastrips_group_selected(&nlt->strips, 1);
  ASSERT_EQ(QVI_list_count(&nlt->strips), 3);
  NlaStrip *m1 = static_cast<NlaStrip *>(nlt->strips.first);
  NlaStrip *m2 = static_cast<NlaStrip *>(nlt->strips.last);
  EXPECT_EQ(m1->type, NLASTRIP_TYPE_META);
  EXPECT_EQ(unsigned(m1->flag), 0x40000002u);
  EXPECT_EQ(m1->next, b);
  // The meta spans its run, from the start of c at 20 to the end of d at 35.
  EXPECT_FLOAT_EQ(m2->start, 20.0f);
  EXPECT_FLOAT_EQ(m2->end, 35.0f);
  EXPECT_EQ(QVI_list_count(&m2->strips), 2);

  /* Moving a meta moves its children; stretching it scales them through the setters. */
  m2->start = 40.0f;
  m2->end = 55.0f;
  // The length is still 15, so the children just shift by 20: c now starts at 40 and d ends at 55.
  QKE_nlameta_fit_children(m2);
  EXPECT_FLOAT_EQ(c->start, 40.0f);
  EXPECT_FLOAT_EQ(d->end, 55.0f);
  m2->end = 70.0f;
  // The length doubles from 15 to 30. d lay 10 to 15 frames into the meta and now lies 20 to 30
  // frames in, at 60 to 70.
  QKE_nlameta_fit_children(m2);
  EXPECT_FLOAT_EQ(d->start, 60.0f);
  EXPECT_FLOAT_EQ(d->end, 70.0f);

  QKE_nlastrips_ungroup_metas(&nlt->strips, 0, 1);
  // The children return to the track in their old places, and the metas are gone.
  EXPECT_EQ(QVI_list_count(&nlt->strips), 4);
  EXPECT_EQ(nlt->strips.first, a);
}

TEST_F(NlaTest, StartAndEndSetters)
{
  NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
  NlaStrip *first = strip_at(nlt, 0, 10);
  NlaStrip *trans = strip_at(nlt, 10.5f, 14, NLASTRIP_TYPE_TRANSITION);
  NlaStrip *last = strip_at(nlt, 15, 25);
  PointerRNA ptr = {nullptr, nullptr, first};
  rna_NlaStrip_end_frame_set(&ptr, 20.0f);
  // The next strip is a transition, which may be shortened but must keep 0.1 frame: 14 - 0.1 =
  // 13.9. Its start follows the new end.
  EXPECT_FLOAT_EQ(first->end, 13.9f) << "clamped below the transition's end";
  EXPECT_FLOAT_EQ(trans->start, 13.9f);
  // The scale is worked out again from the new length, 13.9 frames for 10 action frames.
  EXPECT_FLOAT_EQ(first->scale, 13.9f / 10.0f);
  ptr.data = last;
  rna_NlaStrip_end_frame_set(&ptr, 500000.0f);
  EXPECT_FLOAT_EQ(last->end, 300000.0f);
  rna_NlaStrip_start_frame_set(&ptr, 12.0f);
  // The same limit from the other side: the transition now starts at 13.9, so this start stops at
  // 13.9 + 0.1 and takes the transition's end with it.
  EXPECT_FLOAT_EQ(last->start, 14.0f);
  EXPECT_FLOAT_EQ(trans->end, 14.0f);
  ptr.data = first;
  rna_NlaStrip_start_frame_set(&ptr, -400000.0f);
  // No strip comes before this one, so the lowest frame allowed is the limit.
  EXPECT_FLOAT_EQ(first->start, -300000.0f);
}

TEST_F(NlaTest, TracksActiveSoloAndNames)
{
  NlaTrack *t1 = QKE_nlatrack_create(adt, nullptr);
  NlaTrack *t2 = QKE_nlatrack_create(adt, nullptr);
  EXPECT_STREQ(t2->name, "NlaTrack.001");
  EXPECT_EQ(t2->index, 1);
  // Creating a track makes it the active one and takes the flag from the track before it.
  EXPECT_EQ(QKE_nlatrack_active(&adt->nla_tracks), t2);
  EXPECT_EQ(t1->flag & 0x1, 0);
  QKE_nlatrack_toggle_solo(adt, t1);
  EXPECT_TRUE(adt->flag & 0x1);
  // Solo belongs to one track at a time: turning it on for t2 takes it from t1. Toggling t2 again
  // ends solo for the animation data as well.
  QKE_nlatrack_toggle_solo(adt, t2);
  EXPECT_EQ(t1->flag & 0x8, 0);
  QKE_nlatrack_toggle_solo(adt, t2);
  EXPECT_EQ(adt->flag & 0x1, 0);

  NlaStrip *s1 = QKE_nla_add_action_strip(adt, act);
  NlaStrip *s2 = QKE_nla_add_action_strip(adt, act);
  EXPECT_STREQ(s1->name, "Act: Walk");
  // The strips sit on different tracks, yet the second name still gets a suffix to keep it unique.
  EXPECT_STREQ(s2->name, "Act: Walk.001");
  EXPECT_EQ(QVI_list_count(&adt->nla_tracks), 3) << "no room on top: a new track";
  QKE_nla_set_active_strip(adt, s2);
  EXPECT_EQ(s1->flag & 0x1, 0);
  EXPECT_TRUE(s2->flag & 0x1);
}

TEST_F(NlaTest, TweakModeOnTheMiddleTrack)
{
  bAction *other = QKE_action_create("Other");
  NlaTrack *tracks[3];
  NlaStrip *strips[3];
  for (int i = 0; i < 3; i++) {
    tracks[i] = QKE_nlatrack_create(adt, nullptr);
    strips[i] = strip_at(tracks[i], 0, 10);
  }
  // A strip with another action on the lowest track, there to show that tweak mode marks strips by
  // their action.
  NlaStrip *foreign = QKE_nlastrip_create(other);
  foreign->start = 20;
  foreign->end = 30;
  QKE_nlatrack_insert_strip(tracks[0], foreign);
  // The track created last is active, so the flags are cleared before the middle track and its
  // strip are made the active ones.
  for (NlaTrack *nlt : tracks) {
    nlt->flag &= ~0x1;
  }
  tracks[1]->flag |= 0x1;
  strips[1]->flag |= 0x1;
  const int users = act->id.us;
  ASSERT_EQ(QKE_nla_tweak_enter(adt), 1);
  // The tweaked track and the one above it are disabled; the one below is left on.
  EXPECT_EQ(tracks[0]->flag & 0x400, 0);
  EXPECT_TRUE(tracks[1]->flag & 0x400);
  EXPECT_TRUE(tracks[2]->flag & 0x400);
  // This strip plays the tweaked action and gets marked, while the foreign strip beside it does
  // not.
  EXPECT_TRUE(strips[0]->flag & 0x10);
  EXPECT_EQ(foreign->flag & 0x10, 0);
  EXPECT_EQ(adt->action, act);
  EXPECT_EQ(act->id.us, users + 1);
  EXPECT_EQ(adt->actstrip, strips[1]);
  // A second call reports success and must not take another user of the action: the count after
  // the exit below would then be one too high.
  EXPECT_EQ(QKE_nla_tweak_enter(adt), 1) << "already on";
  QKE_nla_tweak_exit(adt);
  EXPECT_EQ(act->id.us, users);
  // There was no active action before tweak mode, so none comes back.
  EXPECT_EQ(adt->action, nullptr);
  EXPECT_EQ(tracks[2]->flag & 0x400, 0);
  EXPECT_EQ(strips[0]->flag & 0x10, 0);
}

TEST_F(NlaTest, PushDown)
{
  bAction *empty = QKE_action_create("Empty");
  // The curve exists but has no keys, which counts as an action without data. The push-down then
  // prints a message and leaves the action in place.
  QVI_list_push_back(&empty->curves, make_fcurve("energy", 0, {}));
  adt->action = empty;
  empty->id.us++;
  testing::internal::CaptureStdout();
  QKE_nla_action_pushdown(adt);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "QKE_nla_action_pushdown(): action has no data \n");
  EXPECT_EQ(adt->action, empty);
  adt->action = act;
  // The action pointer is assigned directly, so the test has to keep the user counts itself: one
  // more for the new action and one less for the old.
  act->id.us++;
  empty->id.us--;
  QKE_nla_action_pushdown(adt);
  EXPECT_EQ(adt->action, nullptr);
  // There was no track yet, so the push-down made one for the new strip.
  NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first);
  ASSERT_NE(nlt, nullptr);
  NlaStrip *strip = static_cast<NlaStrip *>(nlt->strips.first);
  EXPECT_EQ(strip->act, act);
  EXPECT_TRUE(strip->flag & 0x1);
  EXPECT_EQ(strip->extendmode, NLASTRIP_EXTEND_HOLD);
}

TEST_F(NlaTest, ValidateSetsExtendModesAndAutoBlends)
{
  NlaTrack *lower = QKE_nlatrack_create(adt, nullptr);
  NlaTrack *upper = QKE_nlatrack_create(adt, nullptr);
  NlaStrip *a = strip_at(lower, 0, 10);
  NlaStrip *b = strip_at(upper, 6, 20);
  // Set to show that validation leaves this mode alone while it adjusts the others.
  b->extendmode = NLASTRIP_EXTEND_NOTHING;
  NlaStrip *c = strip_at(lower, 16, 30);
  QKE_nla_validate(adt);
  EXPECT_EQ(a->extendmode, NLASTRIP_EXTEND_HOLD);
  EXPECT_EQ(b->extendmode, NLASTRIP_EXTEND_NOTHING);
  // An earlier strip in the same track already holds, so this one may hold forward but not back
  // over it.
  EXPECT_EQ(c->extendmode, NLASTRIP_EXTEND_HOLD_FORWARD);
  // The blends come from overlaps with the other track: b starts at 6 and a ends at 10, so both
  // blend over 4 frames. c starts at 16 and b ends at 20, which gives b another 4 at its end.
  EXPECT_FLOAT_EQ(b->blendin, 4.0f) << "the strip below ends at 10";
  EXPECT_FLOAT_EQ(b->blendout, 4.0f) << "the next strip below starts at 16";
  EXPECT_FLOAT_EQ(a->blendout, 4.0f);
}

TEST_F(NlaTest, ControlCurvesAndCopies)
{
  NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
  NlaStrip *strip = strip_at(nlt, 0, 10);
  strip->flag |= 0x20 | 0x40;
  QKE_nlastrip_ensure_control_curves(strip);
  // Called twice on purpose: the curves that exist are found again, so there are still two.
  QKE_nlastrip_ensure_control_curves(strip);
  ASSERT_EQ(QVI_list_count(&strip->fcurves), 2);
  FCurve *influence = QKE_fcurve_lookup(&strip->fcurves, "influence", 0);
  ASSERT_NE(influence, nullptr);
  EXPECT_EQ(influence->flag, 0x23);
  QKE_fmodifier_append(&strip->modifiers, FMODIFIER_TYPE_LIMITS);
  NlaTrack *copy = QKE_nlatrack_duplicate(nlt);
  NlaStrip *cstrip = static_cast<NlaStrip *>(copy->strips.first);
  EXPECT_EQ(QVI_list_count(&cstrip->fcurves), 2);
  // The copy has modifiers of its own, so releasing it leaves the original's alone.
  EXPECT_NE(cstrip->modifiers.first, strip->modifiers.first);
  // The copied track was not added to the animation data, so there is no list to unlink it from.
  QKE_nlatrack_release(nullptr, copy);
}

TEST_F(NlaTest, TweakTimeRemap)
{
  NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
  NlaStrip *strip = strip_at(nlt, 20, 30);
  strip->flag |= 0x1;
  EXPECT_FLOAT_EQ(QKE_nla_tweak_time_remap(adt, 25.0f, NLATIME_CONVERT_UNMAP), 25.0f)
      << "outside tweak mode";
  ASSERT_EQ(QKE_nla_tweak_enter(adt), 1);
  // The strip starts at 20 and its action at 1, so time 25 is action frame 1 + 5 = 6. The map call
  // below goes the other way.
  EXPECT_FLOAT_EQ(QKE_nla_tweak_time_remap(adt, 25.0f, NLATIME_CONVERT_UNMAP), 6.0f);
  EXPECT_FLOAT_EQ(QKE_nla_tweak_time_remap(adt, 6.0f, NLATIME_CONVERT_MAP), 25.0f);
  // With this flag set, times pass through unchanged even in tweak mode.
  adt->flag |= 0x8;
  EXPECT_FLOAT_EQ(QKE_nla_tweak_time_remap(adt, 25.0f, NLATIME_CONVERT_UNMAP), 25.0f);
  adt->flag &= ~0x8;
  QKE_nla_tweak_exit(adt);
}
