/* Sequencer strips as elements, on hand-made sequence editors: what each strip contributes, the
 * channel clamp, handles, extend about the current frame, overlaps flagged during the run and
 * shuffled on confirm, locked strips, effects following their inputs and meta strips moved
 * whole, on the sequencer's own timing. */

#include "transform_test_run.h"

#include "SEQ_time.h"

#include "scene_types.h"
#include "sequence_types.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{

// These bits are written out here and or-ed with SEQ_SELECT in a strip's flag. The tests hold only
// while the values match the bits that the conversion itself reads.
constexpr int SEQ_LEFTSEL_TEST = 0x2;
constexpr int SEQ_RIGHTSEL_TEST = 0x4;
constexpr int SEQ_OVERLAP_TEST = 0x8;
constexpr int SEQ_LOCK_TEST = 0x4000;

// Asks the sequencer for the edge instead of reading start, because trimming moves the edge and
// not the content: a strip with start 10 whose left handle goes to 6 gives 6 here while start
// stays 10.
int left_of(Sequence *s)
{
  return seq_final_start(s, 0);
}
int right_of(Sequence *s)
{
  return seq_final_end(s, 0);
}

/* A sequence editor in a sequencer run whose view maps region pixels 1:1 to frames. */
struct SeqEdit {
  TestRun run{0, TRANS_SPACE_SEQUENCER};
  Scene scene = {};
  Editing ed = {};
  // A deque keeps earlier elements in place when it grows. The list links, the effect inputs and
  // the pointers returned by add() all rely on that; a vector could move the strips and leave them
  // dangling.
  std::deque<Sequence> strips;

  SeqEdit()
  {
    // The scene and the editing data point into this same object, so a SeqEdit must stay where it
    // was built and not be copied.
    ed.seqbasep = &ed.seqbase;
    scene.ed = &ed;
    // The extend tests choose mouse positions around this frame: with the 0..100 view over a
    // 0..100 mask, mouse x 80 is frame 80, right of it, and 20 is left of it.
    scene.r.cfra = 50;
    run.t->scene = &scene;
    View2D &v2d = run.region.v2d;
    v2d.cur = {0.0f, 100.0f, 0.0f, 100.0f};
    v2d.mask = {0, 100, 0, 100};
  }
  ~SeqEdit()
  {
    // A test that called end() has freed the run once already, so this second call depends on
    // trans_free leaving null pointers behind. It runs before the members are destroyed, while the
    // strips still exist.
    trans_free(nullptr, run.t);
  }
  // Appends to the top-level list, or to the given meta's list, so list order is call order. Some
  // tests depend on that order to check sorting and the selection of effects.
  Sequence *add(int start, int len, int channel, int flag = SEQ_SELECT, int type = 0,
                ListBase *in = nullptr)
  {
    Sequence &s = strips.emplace_back();
    s = {};
    s.start = start;
    s.len = len;
    s.machine = channel;
    s.flag = flag;
    s.type = type;
    QVI_list_push_back(in ? in : &ed.seqbase, &s);
    // The fields were set directly, so the displayed range has to be derived from them before
    // handles or overlaps are looked at: start 10 and length 20 display as 10..30.
    seq_update_display_range(&scene, &s);
    return &s;
  }
  TransInfo *t() const
  {
    return run.t;
  }
  void create(int mode = TFM_TRANSLATION, short mouse_x = 0)
  {
    // Mode and mouse position have to be in place before the conversion, because extend picks the
    // side of the current frame from them while the elements are built.
    t()->mode = mode;
    t()->mouse_pos[0] = mouse_x;
    trans_seq_create(nullptr, t());
  }
  TransDataSeq *record(int i) const
  {
    return static_cast<TransDataSeq *>(t()->elements[i].link);
  }
  /* Moves every element as translation would, then writes the strips. */
  void move(float dx, float dy)
  {
    for (int i = 0; i < t()->count; i++) {
      TransData *td = &t()->elements[i];
      // The offset is applied to the initial position, so calls do not add up: move(35, 1)
      // followed by move(0, 1) leaves a strip on its first frame, one channel up.
      td->loc[0] = td->loc_init[0] + dx;
      td->loc[1] = td->loc_init[1] + dy;
    }
    trans_data_recalc(t());
  }
  void end(short state)
  {
    // The state comes first because freeing the run is also what finishes it: a confirmed run
    // shuffles and sorts strips, a cancelled one does not sort. Restoring must precede the free,
    // which releases the elements holding the initial positions.
    t()->state = state;
    if (state == TRANS_CANCEL) {
      trans_data_restore(t());
    }
    trans_free(nullptr, t());
  }
};

TEST(TransformSeq, WhatAStripContributes)
{
  struct Case {
    const char *what;
    int depth, flag, type;
    // Expected outputs: whether the strips inside are visited, how many elements the strip gives,
    // and which parts of it those elements move.
    int recursive, count, out_flag;
  };
  const int both = SEQ_SELECT | SEQ_LEFTSEL_TEST | SEQ_RIGHTSEL_TEST;
  const Case cases[] = {
      {"unselected", 0, 0, 0, 0, 0, 0},
      {"locked", 0, SEQ_SELECT | SEQ_LOCK_TEST, 0, 0, 0, 0},
      {"selected", 0, SEQ_SELECT, 0, 0, 1, SEQ_SELECT},
      {"one handle", 0, SEQ_SELECT | SEQ_LEFTSEL_TEST, 0, 0, 1, SEQ_SELECT | SEQ_LEFTSEL_TEST},
      {"both handles give two", 0, both, 0, 0, 2, both},
      {"meta moved whole is entered", 0, SEQ_SELECT, SEQ_TYPE_META, 1, 1, SEQ_SELECT},
      {"meta trimmed is not entered", 0, SEQ_SELECT | SEQ_RIGHTSEL_TEST, SEQ_TYPE_META, 0, 1,
       SEQ_SELECT | SEQ_RIGHTSEL_TEST},
      {"nested meta only entered", 1, SEQ_SELECT, SEQ_TYPE_META, 1, 0, 0},
      {"nested strip moves whole, selected or not", 1, SEQ_LEFTSEL_TEST, 0, 0, 1, SEQ_SELECT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SeqEdit e;
    Sequence *s = e.add(10, 20, 1, c.flag, c.type);
    // Depth is set by hand because trans_seq_info is called directly; in a full run the conversion
    // assigns it, as the meta test below checks.
    s->depth = c.depth;
    e.t()->mode = TFM_TRANSLATION;
    // Starting from -1, which no case expects, makes an output that was left unwritten show up as
    // a failure.
    int recursive = -1, count = -1, flag = -1;
    trans_seq_info(e.t(), s, &recursive, &count, &flag);
    EXPECT_EQ(recursive, c.recursive);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(flag, c.out_flag);
  }
}

TEST(TransformSeq, ElementsPointAtTheirStrips)
{
  SeqEdit e;
  Sequence *a = e.add(10, 20, 2);
  // The element sits at the visible left edge, not at the content's start: 10 + 3 = 13.
  a->startofs = 3;
  e.add(40, 5, 1, 0);
  e.create();
  ASSERT_EQ(e.t()->count, 1);
  const TransData *td = &e.t()->elements[0];
  EXPECT_FLOAT_EQ(td->loc[0], 13.0f);
  EXPECT_FLOAT_EQ(td->loc[1], 2.0f);
  // Element and 2D element share one location, so changing td->loc is enough. The target stays
  // null because strips are written back through their records and not by copying two floats.
  EXPECT_EQ(td->loc, e.t()->elements_2d[0].loc);
  EXPECT_EQ(td->value, &e.t()->elements_2d[0].loc[0]);
  EXPECT_FLOAT_EQ(td->value_init, 13.0f);
  EXPECT_EQ(e.t()->elements_2d[0].target, nullptr);
  EXPECT_EQ(e.record(0)->seq, a);
  EXPECT_EQ(e.record(0)->start_offset, 3);
  EXPECT_EQ(e.record(0)->sel_flag, TRANS_SEQ_WHOLE);
  EXPECT_EQ(e.t()->side_of_frame, 'B');
  EXPECT_EQ(e.t()->mode_data, e.record(0));
}

TEST(TransformSeq, ChannelClampsToOneAndThirtyTwo)
{
  struct Case {
    float dy;
    int channel;
  };
  // From channel 5, -5 gives 0 and is raised to 1, while 28 gives 33 and is lowered to 32. In
  // between the channel is rounded: 7.4 becomes 7 and 7.6 becomes 8.
  const Case cases[] = {{-5.0f, 1}, {-4.0f, 1}, {28.0f, 32}, {29.0f, 32}, {2.4f, 7}, {2.6f, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dy);
    SeqEdit e;
    Sequence *s = e.add(10, 20, 5);
    e.create();
    e.move(3.4f, c.dy);
    EXPECT_EQ(s->machine, c.channel);
    EXPECT_EQ(s->start, 13) << "whole frames";
  }
}

TEST(TransformSeq, BothHandlesGiveTwoElementsThatExtendBothSides)
{
  SeqEdit e;
  Sequence *s = e.add(10, 20, 1, SEQ_SELECT | SEQ_LEFTSEL_TEST | SEQ_RIGHTSEL_TEST);
  e.create();
  ASSERT_EQ(e.t()->count, 2);
  EXPECT_EQ(e.record(0)->sel_flag, TRANS_SEQ_LEFT);
  EXPECT_EQ(e.record(1)->sel_flag, TRANS_SEQ_RIGHT);
  EXPECT_FLOAT_EQ(e.t()->elements[0].loc[0], 10.0f);
  EXPECT_FLOAT_EQ(e.t()->elements[1].loc[0], 30.0f);
  // Each handle has its own element, so the two edges can go opposite ways in one write: 10 to 6
  // and 30 to 35.
  e.t()->elements[0].loc[0] = 6.0f;
  e.t()->elements[1].loc[0] = 35.0f;
  trans_data_recalc(e.t());
  EXPECT_EQ(left_of(s), 6);
  EXPECT_EQ(right_of(s), 35);
  EXPECT_EQ(s->start, 10) << "trimming keeps the content where it is";
  EXPECT_EQ(s->startdisp, 6);
  EXPECT_EQ(s->enddisp, 35);
}

TEST(TransformSeq, ExtendMovesWhatLiesOnTheMouseSide)
{
  /* Current frame 50; strips before it (10..30), across it (40..60) and after it (70..90). */
  struct Case {
    const char *what;
    short mouse_x;
    char side;
    int count;
    int across_sel; /* what the element of the strip across the frame moves */
    int other;      /* strip moved whole: 0 before, 2 after */
  };
  const Case cases[] = {
      {"mouse right: handle on the right, later strip whole", 80, 'R', 2, TRANS_SEQ_RIGHT, 2},
      {"mouse left: handle on the left, earlier strip whole", 20, 'L', 2, TRANS_SEQ_LEFT, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SeqEdit e;
    Sequence *strips[3] = {e.add(10, 20, 1), e.add(40, 20, 2), e.add(70, 20, 3)};
    e.create(TFM_TIME_EXTEND, c.mouse_x);
    EXPECT_EQ(e.t()->side_of_frame, c.side);
    ASSERT_EQ(e.t()->count, c.count);
    bool across = false, other = false;
    // Elements are recognised by their strip, so the test does not depend on the order in which
    // they were created.
    for (int i = 0; i < e.t()->count; i++) {
      const TransDataSeq *r = e.record(i);
      if (r->seq == strips[1]) {
        across = true;
        EXPECT_EQ(r->sel_flag, c.across_sel);
      }
      else {
        other = true;
        EXPECT_EQ(r->seq, strips[c.other]);
        EXPECT_EQ(r->sel_flag, TRANS_SEQ_WHOLE);
      }
    }
    EXPECT_TRUE(across);
    EXPECT_TRUE(other);
    // The strip across the frame is trimmed, not moved: on the right side 40..60 becomes 40..65,
    // on the left side 45..60.
    e.move(5.0f, 0.0f);
    if (c.side == 'R') {
      EXPECT_EQ(left_of(strips[1]), 40);
      EXPECT_EQ(right_of(strips[1]), 65);
    }
    else {
      EXPECT_EQ(left_of(strips[1]), 45);
      EXPECT_EQ(right_of(strips[1]), 60);
    }
  }
}

TEST(TransformSeq, OverlapFlaggedDuringRunShuffledOnConfirm)
{
  SeqEdit e;
  // Listed first but on the highest channel, so sorting by channel has to move it to the end of
  // the list.
  Sequence *top = e.add(0, 5, 3, 0);
  Sequence *moved = e.add(10, 20, 1);
  Sequence *still = e.add(40, 20, 2, 0);
  e.create();
  e.move(35.0f, 1.0f); /* 45..65 on channel 2, on top of 40..60 */
  EXPECT_TRUE(moved->flag & SEQ_OVERLAP_TEST);
  EXPECT_EQ(moved->start, 45) << "left overlapping while the run lasts";
  // Back to 10..30 on channel 2, clear of the strip at 40..60.
  e.move(0.0f, 1.0f);
  EXPECT_FALSE(moved->flag & SEQ_OVERLAP_TEST) << "flag cleared once free again";
  e.move(35.0f, 1.0f);
  e.end(TRANS_CONFIRM);
  EXPECT_EQ(seq_overlaps(&e.ed.seqbase, moved), false);
  // Channel 2 is taken from 40 to 60, so the shuffled strip has to start where that one ends or
  // later.
  EXPECT_GE(moved->start, 60);
  EXPECT_EQ(still->start, 40) << "only the moved strip is shuffled";
  EXPECT_EQ(e.ed.seqbase.last, top) << "confirming sorts the strips by channel";
  EXPECT_EQ(e.t()->elements, nullptr);
  EXPECT_EQ(e.t()->mode_data, nullptr);
}

TEST(TransformSeq, CancelPutsStripsBackWithoutShuffling)
{
  SeqEdit e;
  Sequence *top = e.add(0, 5, 3, 0);
  Sequence *moved = e.add(10, 20, 1);
  e.add(40, 20, 2, 0);
  e.create();
  e.move(35.0f, 1.0f);
  e.end(TRANS_CANCEL);
  EXPECT_EQ(moved->start, 10);
  EXPECT_EQ(moved->machine, 1);
  // The displayed range is derived from start, so a restore that reset start alone would leave it
  // at 45.
  EXPECT_EQ(moved->startdisp, 10);
  EXPECT_EQ(e.ed.seqbase.first, top) << "cancelling sorts nothing";
}

/* Duplicating places the copies over their sources and starts a transform; cancelling it must
 * not leave each copy hiding under or over its source. */
TEST(TransformSeq, CancelMovesCopiesOffTheSourcesTheyLieOn)
{
  SeqEdit e;
  Sequence *source = e.add(10, 20, 1, 0);
  // Same frames and same channel as the source, so putting the copy back to its initial place is
  // what creates the overlap.
  Sequence *copy = e.add(10, 20, 1);
  e.create();
  e.move(35.0f, 1.0f);
  e.end(TRANS_CANCEL);
  EXPECT_EQ(source->start, 10);
  // The channel is unchanged, so the overlap has to be resolved by moving the copy in time.
  EXPECT_EQ(copy->machine, 1);
  EXPECT_FALSE(seq_overlaps(&e.ed.seqbase, copy))
      << copy->startdisp << ".." << copy->enddisp;
}

TEST(TransformSeq, LockedStripsNeverMove)
{
  struct Case {
    const char *what;
    int mode;
    short mouse_x;
  };
  // The locked strip spans frame 50, so in extend mode it would give its right handle if the lock
  // were ignored.
  const Case cases[] = {{"translate", TFM_TRANSLATION, 0}, {"extend", TFM_TIME_EXTEND, 80}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SeqEdit e;
    Sequence *locked = e.add(40, 20, 1, SEQ_SELECT | SEQ_LOCK_TEST);
    Sequence *free_strip = e.add(70, 20, 3);
    e.create(c.mode, c.mouse_x);
    ASSERT_EQ(e.t()->count, 1);
    EXPECT_EQ(e.record(0)->seq, free_strip);
    e.move(7.0f, 1.0f);
    e.end(TRANS_CONFIRM);
    EXPECT_EQ(locked->start, 40);
    EXPECT_EQ(locked->machine, 1);
    EXPECT_EQ(free_strip->start, 77);
  }
}

TEST(TransformSeq, EffectFollowsItsSelectedInput)
{
  SeqEdit e;
  Sequence *input = e.add(10, 20, 1);
  Sequence *effect = e.add(10, 20, 2, 0, SEQ_TYPE_CROSS);
  effect->seq1 = input;
  e.create();
  EXPECT_TRUE(effect->flag & SEQ_SELECT) << "selected with its input";
  ASSERT_EQ(e.t()->count, 2);
  e.move(5.0f, 0.0f);
  e.end(TRANS_CONFIRM);
  EXPECT_EQ(input->start, 15);
  EXPECT_EQ(effect->start, 15);
  EXPECT_EQ(effect->machine, 2);
}

/* An effect listed before the effect it takes as input: the inner one is selected with its input
 * while strips are counted, the outer one only then with the inner; every element written must
 * have been counted and allocated. */
TEST(TransformSeq, EffectOfAnEffectListedFirstFollowsToo)
{
  SeqEdit e;
  Sequence *outer = e.add(10, 20, 3, 0, SEQ_TYPE_CROSS);
  Sequence *inner = e.add(10, 20, 2, 0, SEQ_TYPE_CROSS);
  Sequence *input = e.add(10, 20, 1);
  inner->seq1 = input;
  outer->seq1 = inner;
  e.create();
  EXPECT_TRUE(inner->flag & SEQ_SELECT);
  EXPECT_TRUE(outer->flag & SEQ_SELECT);
  ASSERT_EQ(e.t()->count, 3);
  // Checks the size of the allocated block as well as the count, since writing more elements than
  // were counted would run past its end.
  EXPECT_EQ(MEM_block_length(e.t()->elements), sizeof(TransData) * 3);
  e.move(5.0f, 0.0f);
  e.end(TRANS_CONFIRM);
  EXPECT_EQ(input->start, 15);
  EXPECT_EQ(inner->start, 15);
}

TEST(TransformSeq, MetaMovedWholeCarriesItsStrips)
{
  SeqEdit e;
  Sequence *meta = e.add(10, 30, 1, SEQ_SELECT, SEQ_TYPE_META);
  Sequence *inner = e.add(10, 10, 1, 0, 0, &meta->seqbase);
  Sequence *inner2 = e.add(25, 15, 2, 0, 0, &meta->seqbase);
  e.create();
  // One element for the meta and one for each of the two strips inside it, although those are not
  // selected themselves.
  ASSERT_EQ(e.t()->count, 3);
  EXPECT_EQ(e.record(0)->seq, meta);
  EXPECT_EQ(inner->depth, 1);
  e.move(4.0f, 2.0f);
  EXPECT_EQ(inner->start, 14);
  EXPECT_EQ(inner2->start, 29);
  EXPECT_EQ(meta->machine, 3);
  EXPECT_EQ(inner->machine, 1) << "channels inside the meta stay";
}

TEST(TransformSeq, SequenceSlideRunMovesWholeFramesAndChannels)
{
  SeqEdit e;
  Sequence *moved = e.add(10, 20, 1);
  Sequence *still = e.add(40, 20, 2, 0);
  e.create(TFM_SEQSLIDE);
  trans_proportional_factors_calculate(e.t());
  trans_seqslide_init(e.t());
  // The fractions check the rounding of the mode itself: 35.4 moves 35 frames, to 45, and 1.3
  // moves one channel, to 2, onto the strip at 40..60.
  e.t()->values[0] = 35.4f;
  e.t()->values[1] = 1.3f;
  e.t()->apply_op(e.t(), e.t()->mouse_pos);
  EXPECT_EQ(moved->start, 45);
  EXPECT_EQ(moved->machine, 2);
  EXPECT_TRUE(moved->flag & SEQ_OVERLAP_TEST);
  e.end(TRANS_CONFIRM);
  EXPECT_EQ(seq_overlaps(&e.ed.seqbase, moved), false);
  EXPECT_EQ(still->start, 40);
}

TEST(TransformSeq, NoSequenceEditorNoElements)
{
  SeqEdit e;
  e.add(10, 20, 1);
  // The strip stays selected in its list, so the missing editing data alone must stop the
  // conversion, with no array allocated.
  e.scene.ed = nullptr;
  e.create();
  EXPECT_EQ(e.t()->count, 0);
  EXPECT_EQ(e.t()->elements, nullptr);
}

}  // namespace
