/* Strip selection: clicks with their modifiers and handle zones, the keyboard operators and the
 * border, each sending the selection notifier. */
#include "seq_ops_fixture.h"

#include <tuple>
#include <vector>

namespace
{
constexpr int kS = SEQ_SELECT, kL = SEQ_LEFTSEL, kR = SEQ_RIGHTSEL;
}

// Each row is clicked with no modifiers on channel 1, at height 1.5, the middle of the channel.
// The wide strip's zones are frames 10 to 20 and 40 to 50, so 12 and 48 hit handles and 30 does
// not. On the narrow strip even frame 61, one frame from the edge, selects the body.
TEST_F(SeqOps, ClicksPickStripsAndHandleZones)
{
  /* One pixel per frame: a strip of 40 frames has 10-frame handle zones (its handsize), one of
   * 12 frames is under 16 pixels and has none. */
  Sequence *wide = strip(10, 50, 1);
  Sequence *narrow = strip(60, 72, 1);
  Sequence *other = strip(10, 50, 2, kS);
  const std::vector<std::tuple<const char *, float, Sequence *, int>> cases = {
      {"start zone", 12, wide, kS | kL},
      {"middle", 30, wide, kS},
      {"end zone", 48, wide, kS | kR},
      {"narrow start", 61, narrow, kS},
      {"narrow end", 71, narrow, kS},
  };
  for (const auto &[name, frame, hit, flags] : cases) {
    // Emptying the queue before each click makes sure that the notifier found afterwards comes
    // from this click and not from an earlier one.
    wm_notifier_queue_free(&wm);
    // The pass-through flag is expected beside the finished one, so the press stays available to
    // other handlers after the selection.
    EXPECT_EQ(click("SEQUENCER_OT_select", frame, 1.5f),
              OPERATOR_FINISHED | OPERATOR_PASS_THROUGH)
        << name;
    EXPECT_EQ(sel(hit), flags) << name;
    EXPECT_EQ(ed->act_seq, hit) << name;
    EXPECT_EQ(sel(other), 0) << name << ": a plain click deselects the rest";
    EXPECT_TRUE(selection_notified()) << name;
  }
  /* Empty space deselects everything and still notifies. */
  wm_notifier_queue_free(&wm);
  // No strip lies on channel 5. The narrow strip is the one to look at because the last row of the
  // table left it selected.
  click("SEQUENCER_OT_select", 90, 5.5f);
  EXPECT_EQ(sel(narrow), 0);
  EXPECT_TRUE(selection_notified());
}

// Extending keeps the earlier selection and moves the active strip to the one clicked. The later
// steps depend on which strip is active, so the order of the clicks matters.
TEST_F(SeqOps, ShiftClickExtendsAndTogglesTheActiveStrip)
{
  Sequence *a = strip(10, 50, 1);
  Sequence *b = strip(10, 50, 2);
  click("SEQUENCER_OT_select", 30, 1.5f);
  click("SEQUENCER_OT_select", 30, 2.5f, {{"extend", 1}});
  EXPECT_EQ(sel(a), kS);
  EXPECT_EQ(sel(b), kS);
  EXPECT_EQ(ed->act_seq, b);
  /* The active, selected strip clicked again with Shift loses its selection. */
  click("SEQUENCER_OT_select", 30, 2.5f, {{"extend", 1}});
  EXPECT_EQ(sel(b), 0);
  EXPECT_EQ(sel(a), kS);
  /* On a handle of the active selected strip Shift toggles that handle only. */
  click("SEQUENCER_OT_select", 30, 1.5f, {{"extend", 1}});
  click("SEQUENCER_OT_select", 48, 1.5f, {{"extend", 1}});
  EXPECT_EQ(sel(a), kS | kR);
  click("SEQUENCER_OT_select", 48, 1.5f, {{"extend", 1}});
  EXPECT_EQ(sel(a), kS);
}

TEST_F(SeqOps, CtrlClickSelectsOneSideOfTheFrameOrLinkedTimes)
{
  Sequence *before = strip(0, 20, 1);
  Sequence *across = strip(20, 60, 2);
  Sequence *after = strip(70, 90, 3);
  Sequence *same_time = strip(20, 60, 4);
  scene->r.cfra = 40;
  // Both properties are passed at once, and the place of the click decides which one acts:
  // left_right on empty space, linked_time on a strip.
  const std::initializer_list<std::pair<const char *, int>> ctrl = {{"left_right", 1},
                                                                     {"linked_time", 1}};
  /* Empty space left of the current frame: the strips ending before it. */
  click("SEQUENCER_OT_select", 10, 6.5f, ctrl);
  EXPECT_EQ(sel(before), kS);
  EXPECT_EQ(sel(across), 0);
  EXPECT_EQ(sel(after), 0);
  EXPECT_TRUE(selection_notified());
  /* Right of it: the strips starting after it. */
  click("SEQUENCER_OT_select", 80, 6.5f, ctrl);
  EXPECT_EQ(sel(before), 0);
  EXPECT_EQ(sel(after), kS);
  /* On a strip: that strip and those on other channels sharing its start and end. */
  click("SEQUENCER_OT_select", 40, 2.5f, ctrl);
  EXPECT_EQ(sel(across), kS);
  EXPECT_EQ(sel(same_time), kS);
  EXPECT_EQ(sel(after), 0);
}

TEST_F(SeqOps, LinkedHandleTakesTheTouchingNeighboursHandles)
{
  Sequence *left = strip(0, 30, 1);
  Sequence *mid = strip(30, 60, 1);
  Sequence *right = strip(60, 90, 1);
  // Frame 45 is in the middle of the strip, so mid itself gets no handle. Its neighbours meet it
  // at frames 30 and 60, and each is selected with the handle on the shared edge: the right one
  // for left, the left one for right.
  click("SEQUENCER_OT_select", 45, 1.5f, {{"linked_handle", 1}});
  EXPECT_EQ(sel(mid), kS);
  EXPECT_EQ(sel(left), kS | kR);
  EXPECT_EQ(sel(right), kS | kL);
}

TEST_F(SeqOps, MoreGrowsLessShrinksAndLinkedFollowsTheChain)
{
  Sequence *a = strip(0, 20, 1);
  // The selection starts from b. Strips a to d touch at 20, 40 and 60, while apart is ten frames
  // beyond the end of d and so is not part of the chain.
  Sequence *b = strip(20, 40, 1, kS);
  Sequence *c = strip(40, 60, 1);
  Sequence *d = strip(60, 80, 1);
  Sequence *apart = strip(90, 99, 1);
  EXPECT_EQ(run("SEQUENCER_OT_select_more"), OPERATOR_FINISHED);
  EXPECT_EQ(sel(a), kS);
  EXPECT_EQ(sel(c), kS);
  EXPECT_EQ(sel(d), 0) << "one step only";
  EXPECT_TRUE(selection_notified());
  // At this point a, b and c are selected. Strip b has to stay although its neighbour c is
  // dropped, so one call peels off no more than the outer strip. Strip a stays too, as its one
  // neighbour is selected.
  EXPECT_EQ(run("SEQUENCER_OT_select_less"), OPERATOR_FINISHED);
  EXPECT_EQ(sel(c), 0) << "c touches the unselected d";
  EXPECT_EQ(sel(a), kS);
  EXPECT_EQ(sel(b), kS);
  a->flag = b->flag = c->flag = d->flag = 0;
  b->flag = kS;
  EXPECT_EQ(run("SEQUENCER_OT_select_less"), OPERATOR_FINISHED);
  EXPECT_EQ(sel(b), 0) << "one strip between unselected neighbours";
  EXPECT_EQ(run("SEQUENCER_OT_select_less"), OPERATOR_CANCELLED) << "nothing left to shrink";
  b->flag = kS;
  EXPECT_EQ(run("SEQUENCER_OT_select_linked"), OPERATOR_FINISHED);
  for (Sequence *s : {a, b, c, d}) {
    EXPECT_EQ(sel(s), kS);
  }
  EXPECT_EQ(sel(apart), 0);
  // With the selection empty, the pick has to start from the strip under the mouse. Frame 70 is on
  // d, at the far end of the chain.
  a->flag = b->flag = c->flag = d->flag = 0;
  click("SEQUENCER_OT_select_linked_pick", 70, 1.5f);
  // The AND equals kS only if all four strips are selected and no handle bit is common to them.
  EXPECT_EQ(sel(a) & sel(b) & sel(c) & sel(d), kS);
}

TEST_F(SeqOps, KeyboardSelectionOperators)
{
  Sequence *a = strip(0, 20, 1, kS | kL);
  Sequence *b = strip(30, 50, 1);
  Sequence *c = strip(60, 80, 2, kS | kR);
  // Strips a and c start with a handle selected as well. The expected 0 shows that inverting
  // clears the handles together with the strip's own flag.
  EXPECT_EQ(run("SEQUENCER_OT_select_inverse"), OPERATOR_FINISHED);
  EXPECT_EQ(sel(a), 0);
  EXPECT_EQ(sel(b), kS);
  EXPECT_EQ(sel(c), 0);
  EXPECT_EQ(run("SEQUENCER_OT_select_all_toggle"), OPERATOR_FINISHED);
  EXPECT_EQ(sel(b), 0) << "something was selected: all off";
  EXPECT_EQ(run("SEQUENCER_OT_select_all_toggle"), OPERATOR_FINISHED);
  EXPECT_EQ(sel(a) & sel(b) & sel(c), kS);
  const std::vector<std::pair<int, int>> sides = {
      {SEQED_SIDE_LEFT, kS | kL}, {SEQED_SIDE_RIGHT, kS | kR}, {SEQED_SIDE_BOTH, kS | kL | kR}};
  for (auto [side, flags] : sides) {
    // The three strips are still selected from the toggle above. The handles are replaced and not
    // added to: the run for the right side must leave no left handle from the run before it.
    EXPECT_EQ(run("SEQUENCER_OT_select_handles", {{"side", side}}), OPERATOR_FINISHED);
    EXPECT_EQ(sel(b), flags) << side;
  }
  EXPECT_TRUE(selection_notified());
}

TEST_F(SeqOps, SelectActiveSideBothOnlyClearsHandlesOnItsChannel)
{
  Sequence *left = strip(0, 20, 1, kL);
  Sequence *active = strip(30, 50, 1, kR);
  Sequence *right = strip(60, 80, 1, 0);
  Sequence *elsewhere = strip(60, 80, 2, kS | kL);
  // Without an active strip there is no channel to work on, so the operator cancels.
  EXPECT_EQ(run("SEQUENCER_OT_select_active_side"), OPERATOR_CANCELLED) << "no active strip";
  seq_set_active_strip(scene, active);
  // No side is given here. The handles on channel 1 are cleared, and neither left nor right
  // becomes selected. The strip on channel 2 keeps its flags.
  EXPECT_EQ(run("SEQUENCER_OT_select_active_side"), OPERATOR_FINISHED);
  EXPECT_EQ(sel(left), 0);
  EXPECT_EQ(sel(active), kS);
  EXPECT_EQ(sel(right), 0);
  EXPECT_EQ(sel(elsewhere), kS | kL);
  EXPECT_TRUE(selection_notified());
  // With a side given, strips on the active strip's channel are selected: right, at 60 to 80, lies
  // after the active strip's end at 50.
  EXPECT_EQ(run("SEQUENCER_OT_select_active_side", {{"side", SEQED_SIDE_RIGHT}}),
            OPERATOR_FINISHED);
  EXPECT_EQ(sel(right), kS);
  EXPECT_EQ(sel(left), 0);
}

TEST_F(SeqOps, BorderSelectsAndDeselectsWhatItTouches)
{
  Sequence *in = strip(10, 30, 1);
  Sequence *out = strip(60, 80, 1, kS);
  /* Region pixels: frames 0..40, channels 1..2. */
  EXPECT_EQ(run("SEQUENCER_OT_select_border", {{"gesture_mode", 3},
                                               {"xmin", 0},
                                               {"xmax", 40},
                                               {"ymin", 10},
                                               {"ymax", 20}}),
            OPERATOR_FINISHED);
  EXPECT_EQ(sel(in), kS);
  EXPECT_EQ(sel(out), kS) << "outside: left alone";
  EXPECT_EQ(run("SEQUENCER_OT_select_border", {{"gesture_mode", 4},
                                               {"xmin", 50},
                                               {"xmax", 90},
                                               {"ymin", 10},
                                               {"ymax", 20}}),
            OPERATOR_FINISHED);
  EXPECT_EQ(sel(out), 0);
  EXPECT_EQ(sel(in), kS);
}

TEST_F(SeqOps, MetaChildrenFollowTheirMeta)
{
  Sequence *meta = strip(0, 40, 1, 0, SEQ_TYPE_META);
  Sequence *child = seq_sequence_new(&meta->seqbase, 0, 1);
  // Cleared so that the selection found below can only come from the click on the meta.
  child->flag = 0;
  click("SEQUENCER_OT_select", 20, 1.5f);
  EXPECT_EQ(sel(child), kS);
  // Setting the flag directly doesn't reach the children; seqed_meta_children_select has to be
  // called to pass the meta's new state on.
  meta->flag |= kL;
  seqed_meta_children_select(meta);
  EXPECT_EQ(sel(child), 0) << "a meta with a handle selected leaves its children off";
  child->flag = kS;
  // The child lies in the meta's own list and not in the top one, so deselecting everything has to
  // go down into metas.
  seqed_deselect_all(scene);
  EXPECT_EQ(sel(child), 0);
}
