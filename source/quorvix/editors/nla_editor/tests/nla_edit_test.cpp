/* The NLA strip-editing operators in an NLA area: tweak mode, adding clips, transitions and
 * metas, duplicate, delete, split, mute, moving between tracks, length and scale, snapping and
 * F-modifiers, with their reports. */
#include "nla_fixture.h"

#include "QKE_action.h"
#include "QKE_fcurve.h"

#include "action_types.h"
#include "fcurve_types.h"

#include <cmath>

using Extents = std::vector<std::pair<float, float>>;

// Runs the strip operators on the fixture's empty and compares the strips' frame ranges, flags,
// reports and action user counts afterwards. Strips made by the fixture are selected unless told
// otherwise, so a strip meant as a bystander is given flag 0. Strips go straight into a track's
// list without a check for room, which lets a test set up touching or zero-length ones. Tests that
// loop over cases in one scene deselect their strips at the end of each round, or the next run
// would act on them again.
TEST_F(NlaOps, ReportsWhenThereIsNothingToWorkOn)
{
  struct Case {
    const char *idname;
    const char *report;
  };
  // Without animation data on the empty there is no block to work on, a different refusal from
  // having a block without an active strip.
  QKE_animdata_release(&ob->id);
  for (const char *idname : {"NLA_OT_tweakmode_enter", "NLA_OT_tweakmode_exit"}) {
    EXPECT_EQ(run(idname), OPERATOR_CANCELLED) << idname;
    EXPECT_EQ(last_report(), "No AnimData blocks to enter tweakmode for") << idname;
  }
  // The release made the fixture's pointer stale, so it is fetched again before anything uses it.
  adt = QKE_animdata_ensure(&ob->id);
  /* animation data without tracks, actions or modifiers */
  const Case nothing[] = {
      {"NLA_OT_tweakmode_enter", "No active strip(s) to enter tweakmode on."},
      {"NLA_OT_actionclip_add", "No valid Action to add."},
      {"NLA_OT_transition_add",
       "Needs at least a pair of adjacent selected strips with a gap between them."},
      {"NLA_OT_fmodifier_copy", "No F-Modifiers available to be copied"},
      {"NLA_OT_fmodifier_paste", "No F-Modifiers to paste"},
  };
  for (const Case &c : nothing) {
    EXPECT_EQ(run(c.idname), OPERATOR_CANCELLED) << c.idname;
    EXPECT_EQ(last_report(), c.report) << c.idname;
  }
  EXPECT_EQ(run("NLA_OT_duplicate"), OPERATOR_CANCELLED) << "nothing selected to duplicate";

  action("Walk", 1, 10);
  // There is now an action to choose, so the operator gets past "No valid Action to add." and
  // stops at the track, which is selected but not active.
  track(NLATRACK_SELECTED);
  EXPECT_EQ(run("NLA_OT_actionclip_add", {{"action", 0}}), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No active track(s) to add strip to.");
  // None of the refused runs may leave the scene marked as being in tweak mode.
  EXPECT_FALSE(scene->flag & SCE_NLA_EDIT_ON);
}

TEST_F(NlaOps, TweakModeTakesTheActiveStripsActionAndGivesTheOldOneBack)
{
  bAction *own = action("Own", 0, 5);
  adt->action = own;
  // Setting the pointer directly counts no user, so the test adds it by hand.
  own->id.us++;
  NlaTrack *low = track();
  NlaTrack *mid = track();
  NlaTrack *high = track();
  // Making a track takes the active flag off the others, so it is set once all three exist.
  mid->flag = NLATRACK_ACTIVE;
  bAction *walk = action("Walk", 0, 10);
  // The same action sits below, in and above the tweaked track, so each position can be checked.
  NlaStrip *user = strip(low, 0, 10, 0, walk);
  NlaStrip *tweaked = strip(mid, 0, 10, NLASTRIP_FLAG_ACTIVE, walk);
  strip(high, 0, 10, 0, walk);

  ASSERT_EQ(run("NLA_OT_tweakmode_enter"), OPERATOR_FINISHED);
  EXPECT_TRUE(scene->flag & SCE_NLA_EDIT_ON);
  EXPECT_EQ(adt->action, walk);
  EXPECT_EQ(adt->tmpact, own);
  EXPECT_EQ(adt->actstrip, tweaked);
  EXPECT_TRUE(user->flag & NLASTRIP_FLAG_TWEAKUSER) << "a lower strip of the same action";
  // The tweaked strip's own track and the one above it are switched off; the one below stays on.
  EXPECT_TRUE(mid->flag & NLATRACK_DISABLED);
  EXPECT_TRUE(high->flag & NLATRACK_DISABLED);
  EXPECT_FALSE(low->flag & NLATRACK_DISABLED);

  // Leaving puts the action kept in tmpact back and clears the marks set on entering.
  ASSERT_EQ(run("NLA_OT_tweakmode_exit"), OPERATOR_FINISHED);
  EXPECT_FALSE(scene->flag & SCE_NLA_EDIT_ON);
  EXPECT_EQ(adt->action, own);
  EXPECT_EQ(adt->tmpact, nullptr);
  EXPECT_FALSE(user->flag & NLASTRIP_FLAG_TWEAKUSER);
  EXPECT_FALSE(high->flag & NLATRACK_DISABLED);
}

TEST_F(NlaOps, ActionClipStartsAtTheFrameInTheActiveTrackOrARoomierOneAbove)
{
  scene->r.cfra = 30;
  action("Walk", 1, 11);
  NlaTrack *nlt = track(NLATRACK_ACTIVE);
  ASSERT_EQ(run("NLA_OT_actionclip_add", {{"action", 0}}), OPERATOR_FINISHED);
  // The action spans 1..11, ten frames, so at frame 30 the strip covers 30..40.
  EXPECT_EQ(extents(nlt), (Extents{{30, 40}})) << "moved to the frame, length kept";
  auto *clip = static_cast<NlaStrip *>(nlt->strips.first);
  // The strip moves in the scene, but the part of the action it plays still starts at frame 1.
  EXPECT_FLOAT_EQ(clip->actstart, 1.0f);
  EXPECT_TRUE(clip->flag & NLASTRIP_FLAG_AUTO_BLENDS);

  // The same frame again: 30..40 is taken in the active track now.
  ASSERT_EQ(run("NLA_OT_actionclip_add", {{"action", 0}}), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&adt->nla_tracks), 2) << "no room: a new track right above";
  auto *above = static_cast<NlaTrack *>(adt->nla_tracks.last);
  EXPECT_EQ(extents(above), (Extents{{30, 40}}));
  EXPECT_STRNE(static_cast<NlaStrip *>(above->strips.first)->name, clip->name);
}

TEST_F(NlaOps, TransitionsFillGapsBetweenSelectedStripsButNotTouchingOnes)
{
  NlaTrack *nlt = track();
  strip(nlt, 0, 10);
  strip(nlt, 10, 20);
  // The first strip ends at 10 where the second starts, so the gap is zero and there is nothing to
  // fill.
  EXPECT_EQ(run("NLA_OT_transition_add"), OPERATOR_CANCELLED) << "touching strips";
  EXPECT_EQ(last_report(),
            "Needs at least a pair of adjacent selected strips with a gap between them.");
  EXPECT_EQ(QVI_list_count(&nlt->strips), 2);

  strip(nlt, 30, 40);
  // The gap 40..50 has a selected strip on its left side only, so it must stay open.
  strip(nlt, 50, 60, 0);
  ASSERT_EQ(run("NLA_OT_transition_add"), OPERATOR_FINISHED);
  EXPECT_EQ(extents(nlt), (Extents{{0, 10}, {10, 20}, {20, 30}, {30, 40}, {50, 60}}))
      << "only the gap between two selected strips";
  // The index counts from zero: the new strip is the third, between 10..20 and 30..40.
  auto *transition = static_cast<NlaStrip *>(QVI_list_link_at(&nlt->strips, 2));
  EXPECT_EQ(transition->type, NLASTRIP_TYPE_TRANSITION);

  /* deleting a strip takes the transitions beside it */
  for (auto *s = static_cast<NlaStrip *>(nlt->strips.first); s; s = s->next) {
    // Only the strip at 30 is left selected; the transition 20..30 ends there and goes with it
    // although it is not selected itself.
    s->flag = s->start == 30 ? NLASTRIP_FLAG_SELECT : 0;
  }
  run("NLA_OT_delete");
  EXPECT_EQ(extents(nlt), (Extents{{0, 10}, {10, 20}, {50, 60}}));
}

TEST_F(NlaOps, SplitDividesAtTheFrameInsideAStripElseAtItsMiddle)
{
  struct Case {
    int cfra;
    float split, action_split;
  };
  /* strip 10..30 over action frames 0..20 */
  const Case cases[] = {{15, 15, 5}, {50, 20, 10}, {10, 20, 10}};
  // Frame 15 lies inside, so the cut is there and at action frame 15 - 10 = 5. Frame 50 lies
  // outside, so the cut falls at the middle, (10 + 30) / 2 = 20, action frame 10. Frame 10 is the
  // strip's very start and counts as outside too, since a cut there would leave an empty half.
  for (const Case &c : cases) {
    NlaTrack *nlt = track();
    NlaStrip *s = strip(nlt, 10, 30);
    scene->r.cfra = c.cfra;
    ASSERT_EQ(run("NLA_OT_split"), OPERATOR_FINISHED);
    ASSERT_EQ(extents(nlt), (Extents{{10, c.split}, {c.split, 30}})) << c.cfra;
    // The original strip stays as the first half and the new one follows it in the list.
    auto *second = s->next;
    EXPECT_FLOAT_EQ(s->actend, c.action_split) << c.cfra;
    EXPECT_FLOAT_EQ(second->actstart, c.action_split) << c.cfra;
    EXPECT_FLOAT_EQ(second->actend, 20.0f);
    EXPECT_STRNE(s->name, second->name);
    // The next case adds its own track, and strips still selected here would be split again with
    // it.
    nlt->flag = 0;
    for (auto *x = static_cast<NlaStrip *>(nlt->strips.first); x; x = x->next) {
      x->flag = 0;
    }
  }
}

TEST_F(NlaOps, MetaStripsGatherNeighbouringSelectedStripsAndSplitApart)
{
  NlaTrack *nlt = track();
  strip(nlt, 0, 10);
  strip(nlt, 10, 20);
  strip(nlt, 30, 40, 0);
  // The two selected strips become one strip over 0..20; the unselected one is left out.
  run("NLA_OT_meta_add");
  ASSERT_EQ(extents(nlt), (Extents{{0, 20}, {30, 40}}));
  auto *meta = static_cast<NlaStrip *>(nlt->strips.first);
  EXPECT_EQ(meta->type, NLASTRIP_TYPE_META);
  EXPECT_EQ(QVI_list_count(&meta->strips), 2);
  // The children come back at their own frames, in the same track and order.
  run("NLA_OT_meta_remove");
  EXPECT_EQ(extents(nlt), (Extents{{0, 10}, {10, 20}, {30, 40}}));

  run("NLA_OT_meta_add");
  // Frame 5 is inside the meta strip, so an ordinary split would give 0..5 and 5..20.
  scene->r.cfra = 5;
  run("NLA_OT_split");
  EXPECT_EQ(extents(nlt), (Extents{{0, 10}, {10, 20}, {30, 40}}))
      << "splitting a meta strip gives its strips back, not two halves";
}

TEST_F(NlaOps, MoveUpOnlyWhereTheTrackAboveHasRoom)
{
  NlaTrack *low = track();
  NlaTrack *high = track();
  // This strip stands in the way of 0..10, as both cover 5..10, but not of 20..30. It is
  // unselected, so neither move takes it along.
  strip(high, 5, 15, 0);
  strip(low, 0, 10);
  strip(low, 20, 30);
  run("NLA_OT_move_up");
  EXPECT_EQ(extents(low), (Extents{{0, 10}})) << "overlaps the strip above: stays";
  EXPECT_EQ(extents(high), (Extents{{5, 15}, {20, 30}}));
  // 20..30 returns to its old place; 0..10 is already in the lowest track and has nowhere to go.
  run("NLA_OT_move_down");
  EXPECT_EQ(extents(low), (Extents{{0, 10}, {20, 30}}));
  run("NLA_OT_mute_toggle");
  EXPECT_TRUE(static_cast<NlaStrip *>(low->strips.first)->flag & NLASTRIP_FLAG_MUTED);
}

TEST_F(NlaOps, DuplicateUnderAFullTrackMakesATrackRightAboveTheSource)
{
  NlaTrack *low = track();
  NlaTrack *high = track();
  strip(high, 0, 10, 0);
  NlaStrip *source = strip(low, 0, 10, NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_ACTIVE);
  // The name is copied out because duplicating renames the source strip in place.
  std::string name = source->name;
  const int users = source->act->id.us;
  ASSERT_EQ(run("NLA_OT_duplicate"), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&adt->nla_tracks), 3);
  // The new track must come between the two, not at the top of the list.
  NlaTrack *made = low->next;
  ASSERT_NE(made, high);
  EXPECT_EQ(made->next, high);
  ASSERT_EQ(extents(made), (Extents{{0, 10}}));
  auto *copy = static_cast<NlaStrip *>(made->strips.first);
  EXPECT_EQ(copy->name, name) << "the copy keeps the name";
  EXPECT_TRUE(copy->flag & NLASTRIP_FLAG_SELECT);
  // Selection and active state pass from the source to its copy.
  EXPECT_FALSE(source->flag & (NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_ACTIVE));
  EXPECT_NE(source->name, name);
  // The copy shares the source's action and counts as one more user of it.
  EXPECT_EQ(copy->act->id.us, users + 1);

  source->flag = NLASTRIP_FLAG_SELECT;
  // With the copy deselected, the second run duplicates the source alone; the track made before is
  // full at 0..10, so a fourth one is needed.
  copy->flag = 0;
  ASSERT_EQ(run("NLA_OT_duplicate"), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&adt->nla_tracks), 4) << "the new track above is full now too";
}

/* A strip of no length (as a document may hold) fits no track: its copy is not kept, nor a
 * track made for it, and the report says why; the other selected strips are duplicated. */
TEST_F(NlaOps, DuplicateLeavesStripsOfNoLengthAndSaysSo)
{
  NlaTrack *low = track(0);
  NlaTrack *high = track(NLATRACK_ACTIVE);
  NlaStrip *flat = strip(low, 5, 5);
  const int users = flat->act->id.us;
  ASSERT_EQ(run("NLA_OT_duplicate"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Strips of no length cannot be duplicated");
  EXPECT_EQ(QVI_list_count(&adt->nla_tracks), 2);
  EXPECT_TRUE(high->flag & NLATRACK_ACTIVE) << "the active track stays the active one";
  // The user that the dropped copy took on the action has been given back.
  EXPECT_EQ(flat->act->id.us, users);

  // The flat strip is still selected, so this run meets one strip it must refuse and one it can
  // copy.
  strip(low, 20, 30);
  ASSERT_EQ(run("NLA_OT_duplicate"), OPERATOR_FINISHED);
  EXPECT_EQ(extents(high), (Extents{{20, 30}}));
  EXPECT_EQ(last_report(), "Strips of no length cannot be duplicated");
}

TEST_F(NlaOps, SnapMovesTheStartAndKeepsTheLength)
{
  scene->r.frs_sec = 25;
  scene->r.frs_sec_base = 1.0f;
  scene->r.cfra = 7;
  struct Case {
    int type;
    float start, expected;
  };
  const Case cases[] = {{3, 37.4f, 25.0f}, {3, 37.6f, 50.0f}, {2, 37.4f, 37.0f}, {1, 37.4f, 7.0f},
                        {4, 37.4f, 37.0f}};
  // At 25 frames a second, type 3 goes to the nearest whole second: 37.4 / 25 is 1.496, giving 25,
  // and 37.6 / 25 is 1.504, giving 50. Type 2 goes to the nearest frame, 37, and type 1 to the
  // current frame, 7.
  for (const Case &c : cases) {
    NlaTrack *nlt = track();
    strip(nlt, c.start, c.start + 10);
    ASSERT_EQ(run("NLA_OT_snap", {{"type", c.type}}), OPERATOR_FINISHED);
    // The strip is back in its own track, with nothing else left beside it.
    ASSERT_EQ(QVI_list_count(&nlt->strips), 1) << c.type;
    auto *s = static_cast<NlaStrip *>(nlt->strips.first);
    EXPECT_FLOAT_EQ(s->start, c.expected) << c.type << " " << c.start;
    EXPECT_FLOAT_EQ(s->end, c.expected + 10.0f) << c.type << " " << c.start;
    EXPECT_EQ(s->type, NLASTRIP_TYPE_CLIP) << "the temporary meta is gone";
    s->flag = 0;
  }
}

/* A strip of no length fits no track once lifted out for the snap: it goes back into its own
 * track, snapped, instead of being lost with its temporary meta. */
TEST_F(NlaOps, SnapKeepsAStripOfNoLength)
{
  scene->r.cfra = 7;
  NlaTrack *nlt = track(NLATRACK_ACTIVE);
  strip(nlt, 2, 4, 0);
  strip(nlt, 12.4f, 12.4f);
  // Type 2 rounds 12.4 to 12; the current frame 7 plays no part.
  ASSERT_EQ(run("NLA_OT_snap", {{"type", 2}}), OPERATOR_FINISHED);
  EXPECT_EQ(extents(nlt), (Extents{{2, 4}, {12, 12}}));
  auto *flat = static_cast<NlaStrip *>(nlt->strips.last);
  EXPECT_EQ(flat->type, NLASTRIP_TYPE_CLIP) << "the temporary meta is gone";
  EXPECT_EQ(QVI_list_count(&adt->nla_tracks), 1);
  EXPECT_TRUE(nlt->flag & NLATRACK_ACTIVE);
}

TEST_F(NlaOps, SnapIntoAnOccupiedPlaceGoesToANewTrackAbove)
{
  NlaTrack *nlt = track();
  strip(nlt, 0, 10, 0);
  strip(nlt, 20.4f, 25);
  // The strip is 4.6 frames long and would land on 5..9.6, inside the unselected strip 0..10.
  scene->r.cfra = 5;
  run("NLA_OT_snap", {{"type", 1}});
  EXPECT_EQ(extents(nlt), (Extents{{0, 10}}));
  // If no track was made, the empty list turns a null pointer into an ordinary failed comparison.
  ASSERT_EQ(nlt->next ? extents(nlt->next) : Extents{}, (Extents{{5, 9.6f}}));
}

TEST_F(NlaOps, SyncLengthApplyAndClearScale)
{
  NlaTrack *nlt = track(NLATRACK_ACTIVE);
  NlaStrip *s = strip(nlt, 10, 20, NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_ACTIVE);
  FCurve *fcu = static_cast<FCurve *>(s->act->curves.first);
  // The action grows from 0..10 to 0..15 behind the strip's back. Syncing takes the new end over,
  // and the strip's end becomes 10 + 15 = 25.
  ANIM_fcurve_key_insert(fcu, 15.0f, 2.0f, KEYINS_FAST);
  run("NLA_OT_action_sync_length");
  EXPECT_FLOAT_EQ(s->actend, 15.0f);
  EXPECT_FLOAT_EQ(s->end, 25.0f);

  s->scale = 2.0f;
  // The end is set by hand to agree with the scale: 10 + 15 * 2 = 40.
  s->end = 40.0f;
  bAction *shared = s->act;
  // A second user makes the action count as shared, so applying the scale may not change its keys
  // in place.
  shared->id.us++;
  run("NLA_OT_apply_scale");
  EXPECT_NE(s->act, shared) << "a shared action is copied first";
  EXPECT_FLOAT_EQ(s->scale, 1.0f);
  EXPECT_FLOAT_EQ(s->actstart, 10.0f) << "keys now in scene time";
  EXPECT_FLOAT_EQ(s->actend, 40.0f);

  // Only the scale is changed, not the end. Clearing it works the end out again from the action's
  // 10..40 at scale 1: 10 + 30 = 40.
  s->scale = 3.0f;
  run("NLA_OT_clear_scale");
  EXPECT_FLOAT_EQ(s->scale, 1.0f);
  EXPECT_FLOAT_EQ(s->end, 40.0f) << "end follows the action range at scale 1";
}

TEST_F(NlaOps, ModifiersAreAddedToSelectedStripsCopiedFromTheActiveAndPasted)
{
  NlaTrack *nlt = track(NLATRACK_SELECTED);
  NlaStrip *a = strip(nlt, 0, 10, NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_ACTIVE);
  NlaStrip *b = strip(nlt, 20, 30, 0);
  ASSERT_EQ(run("NLA_OT_fmodifier_add", {{"type", FMODIFIER_TYPE_NOISE}}), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&a->modifiers), 1);
  EXPECT_EQ(QVI_list_count(&b->modifiers), 0);
  EXPECT_TRUE(static_cast<FModifier *>(a->modifiers.first)->flag & FMODIFIER_FLAG_ACTIVE);

  ASSERT_EQ(run("NLA_OT_fmodifier_copy"), OPERATOR_FINISHED);
  // The copied noise goes to both strips: the active one has 1 + 1, the unselected one 0 + 1.
  ASSERT_EQ(run("NLA_OT_fmodifier_paste"), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&a->modifiers), 2) << "pasting adds";
  EXPECT_EQ(QVI_list_count(&b->modifiers), 1) << "every strip of a selected track";
}

TEST_F(NlaOps, RefusedModifiersAreReportedWithTheTrackAndStrip)
{
  NlaTrack *nlt = track(NLATRACK_SELECTED);
  NlaStrip *a = strip(nlt, 0, 10);
  QKE_fmodifier_append(&a->modifiers, FMODIFIER_TYPE_NOISE);
  // The refusal also prints to the console, and capturing keeps that out of the test's output.
  testing::internal::CaptureStdout();
  run("NLA_OT_fmodifier_add", {{"type", FMODIFIER_TYPE_CYCLES}});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(last_report(), "Modifier couldn't be added to (" + std::string(nlt->name) + " : " +
                               a->name + "). See console for details.");
  EXPECT_EQ(QVI_list_count(&a->modifiers), 1) << "cycles only go first";
}

TEST_F(NlaOps, ClickingAStripLeavesTweakMode)
{
  NlaTrack *nlt = track();
  NlaStrip *s = strip(nlt, 10, 20, NLASTRIP_FLAG_ACTIVE);
  // The flag is set straight on the track, as tweak mode needs an active strip in an active track.
  nlt->flag = NLATRACK_ACTIVE;
  ASSERT_EQ(run("NLA_OT_tweakmode_enter"), OPERATOR_FINISHED);
  ASSERT_TRUE(adt->flag & ADT_NLA_EDIT_ON);
  // The two polls are opposites here: one holds during tweak mode, the other outside it.
  EXPECT_FALSE(nla_edit_poll(C)) << "strip edits wait for the tweak mode's end";
  EXPECT_TRUE(nla_tweak_poll(C));
  // The view has one pixel per frame, so x 15 falls inside the strip 10..20. This one click both
  // ends tweak mode and selects the strip.
  invoke("NLA_OT_click_select", 15, row_pixel_y(row_of(nlt, ANIMCHAN_NLATRACK)));
  EXPECT_FALSE(scene->flag & SCE_NLA_EDIT_ON);
  EXPECT_FALSE(adt->flag & ADT_NLA_EDIT_ON);
  EXPECT_TRUE(s->flag & NLASTRIP_FLAG_SELECT);
  EXPECT_TRUE(nla_edit_poll(C));
  EXPECT_FALSE(nla_tweak_poll(C));
}
