/* Strip timing and placement: invariants of the bounds, handles, reloads, channel moves and
 * overlap resolution. */

#include "seq_test_fixture.h"

#include "SEQ_cache.h"

#include "QVI_listbase.h"

using SeqTimeTest = SeqTest;

// An offset and a still on the same side exclude each other, and the offset wins. The content
// covers [10, 30); offsets of 5 and 2 leave [15, 28), and both stills drop to 0.
TEST_F(SeqTimeTest, BoundsKeepTheRangeInvariants)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 10, 20);
  seq->startofs = 5;
  seq->startstill = 3;
  seq->endofs = 2;
  seq->endstill = 4;
  seq_update_bounds(scene, seq);
  EXPECT_EQ(seq->startstill, 0);
  EXPECT_EQ(seq->endstill, 0);
  EXPECT_EQ(seq->startdisp, 15);
  EXPECT_EQ(seq->enddisp, 28);

  // A strip of 4 frames gets half its length, the rows from 10 to 250 get 10, and longer ones a
  // twenty-fifth in whole numbers: 300 / 25 = 12, while 260 / 25 gives 10 and not 10.4.
  const struct {
    int shown;
    float handsize;
  } handles[] = {{4, 2.0f}, {10, 10.0f}, {250, 10.0f}, {260, 10.0f}, {300, 12.0f}};
  for (const auto &h : handles) {
    SCOPED_TRACE(h.shown);
    Sequence *s = strip(SEQ_TYPE_IMAGE, "h", 2, 0, h.shown);
    EXPECT_FLOAT_EQ(s->handsize, h.handsize);
  }
}

TEST_F(SeqTimeTest, EffectsAndMetasTakeTheirRangeFromInputsAndChildren)
{
  Sequence *a = strip(SEQ_TYPE_IMAGE, "a", 1, 10, 20);
  Sequence *b = strip(SEQ_TYPE_IMAGE, "b", 2, 15, 30);
  Sequence *fx = strip(SEQ_TYPE_GLOW, "fx", 3, 0, 1);
  fx->seq1 = a;
  seq_update_bounds(scene, fx);
  // Inputs left empty are filled with the first one, so code that reads seq2 or seq3 of a
  // one-input effect finds a strip there.
  EXPECT_EQ(fx->seq2, a);
  EXPECT_EQ(fx->seq3, a);
  EXPECT_EQ(fx->startdisp, 10);
  EXPECT_EQ(fx->start, 10);
  EXPECT_EQ(fx->enddisp, 30);
  EXPECT_EQ(fx->len, 20);

  Sequence *cross = strip(SEQ_TYPE_CROSS, "x", 4, 0, 1);
  cross->seq1 = a;
  cross->seq2 = b;
  seq_update_bounds(scene, cross);
  // Two inputs give the range they share: [10, 30) and [15, 45) overlap in [15, 30).
  EXPECT_EQ(cross->startdisp, 15);
  EXPECT_EQ(cross->enddisp, 30);

  /* Inputs moved apart: a negative length. */
  b->start = 40;
  // start was written directly, so b's displayed range has to be refreshed before cross reads it.
  seq_update_display_range(scene, b);
  seq_update_bounds(scene, cross);
  // The effect now starts at 40 and ends at 30. The length of -10 is kept, not clamped, so users
  // of len must expect negative values.
  EXPECT_EQ(cross->len, 30 - 40);

  Sequence *meta = strip(SEQ_TYPE_META, "m", 5, 0, 0);
  strip(&meta->seqbase, SEQ_TYPE_IMAGE, "c1", 1, 4, 6);
  strip(&meta->seqbase, SEQ_TYPE_IMAGE, "c2", 2, 8, 10);
  meta->anim_startofs = 1;
  meta->anim_endofs = 2;
  seq_update_bounds(scene, meta);
  // The children span [4, 18). The start offset of 1 moves the start to 5, and both offsets
  // shorten the length: 14 - 1 - 2 = 11.
  EXPECT_EQ(meta->start, 5);
  EXPECT_EQ(meta->len, 18 - 2 - 1 - 4);
}

TEST_F(SeqTimeTest, FinalStartAndEndSetStillsOutsideTheContent)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 10, 20);
  const struct {
    int frame, startstill, startofs;
  } starts[] = {{7, 3, 0}, {13, 0, 3}, {10, 0, 0}};
  // The rows run on the same strip, so each call must also reset what the one before set: 13
  // clears the still left by 7, and 10 clears the offset left by 13.
  for (const auto &c : starts) {
    seq_set_final_start(seq, c.frame);
    EXPECT_EQ(seq->startstill, c.startstill) << c.frame;
    EXPECT_EQ(seq->startofs, c.startofs) << c.frame;
    EXPECT_EQ(seq_final_start(seq, 0), c.frame);
  }
  // The content ends at 30. An end at 33 needs a still of 3, and an end at 27 cuts 3 frames and
  // removes that still.
  seq_set_final_end(seq, 33);
  EXPECT_EQ(seq->endstill, 3);
  seq_set_final_end(seq, 27);
  EXPECT_EQ(seq->endofs, 3);
  EXPECT_EQ(seq->endstill, 0);

  /* Clipped by the enclosing meta when asked. */
  Sequence *meta = strip(SEQ_TYPE_META, "m", 2, 15, 5);
  // tmp names the enclosing meta for the clipped queries. The strip's own [10, 27) is then cut to
  // the meta's [15, 20).
  seq->tmp = meta;
  EXPECT_EQ(seq_final_start(seq, 1), 15);
  EXPECT_EQ(seq_final_end(seq, 1), 20);
  EXPECT_EQ(seq_final_start(seq, 0), 10);
  seq->tmp = nullptr;
}

TEST_F(SeqTimeTest, HandleClampStopsInsideTheContent)
{
  Sequence *color = strip(SEQ_TYPE_COLOR, "c", 1, 10, 1);
  // The one-frame strip ends at 11, so a start at 15 would lie behind its end; the clamp pulls it
  // back to 10 and leaves one frame.
  seq_set_final_start(color, 15);
  seq_handles_clamp(color, 1, 0);
  EXPECT_EQ(seq_final_start(color, 0), 10) << "final end - 1";

  Sequence *image = strip(SEQ_TYPE_IMAGE, "i", 2, 10, 10);
  seq_set_final_end(image, 40);
  // A start at 30 falls into the still after the content [10, 20). The clamp moves it back to 19,
  // so at least the last real frame stays in the strip.
  seq_set_final_start(image, 30);
  seq_handles_clamp(image, 1, 0);
  EXPECT_EQ(seq_final_start(image, 0), 19) << "start + 9";

  Sequence *sound = strip(SEQ_TYPE_SOUND, "s", 3, 10, 10);
  sound->startstill = 4;
  sound->endstill = 2;
  // A sound strip has no frame to hold, so both stills are removed instead of being limited.
  seq_handles_clamp(sound, 1, 1);
  EXPECT_EQ(sound->startstill, 0);
  EXPECT_EQ(sound->endstill, 0);

  Sequence *single = strip(SEQ_TYPE_IMAGE, "one", 4, 10, 1);
  seq_set_final_start(single, 6);
  seq_set_final_end(single, 14);
  // The image moves from 10 to the shown start at 6, while the shown range [6, 14) stays the same.
  seq_single_image_fix(single);
  EXPECT_EQ(single->start, 6);
  EXPECT_EQ(seq_final_start(single, 0), 6);
  EXPECT_EQ(seq_final_end(single, 0), 14);
}

TEST_F(SeqTimeTest, TransformAndIsolation)
{
  Sequence *a = strip(SEQ_TYPE_IMAGE, "a", 1, 1, 10);
  Sequence *b = strip(SEQ_TYPE_IMAGE, "b", 2, 1, 10);
  Sequence *cross = strip(SEQ_TYPE_CROSS, "x", 3, 1, 10);
  Sequence *color = strip(SEQ_TYPE_COLOR, "c", 4, 1, 10);
  cross->seq1 = a;
  cross->seq2 = b;
  EXPECT_TRUE(seq_can_transform(a));
  // A color strip is an effect without inputs, so it can be moved itself; cross only follows its
  // inputs.
  EXPECT_TRUE(seq_can_transform(color));
  EXPECT_FALSE(seq_can_transform(cross));

  // New strips start out selected, so the flag is cleared to begin with an empty selection.
  for (Sequence *s : {a, b, cross, color}) {
    s->flag &= ~SEQ_SELECT;
  }
  EXPECT_FALSE(seq_selection_is_isolated(&ed->seqbase)) << "nothing selected";
  a->flag |= SEQ_SELECT;
  EXPECT_FALSE(seq_selection_is_isolated(&ed->seqbase)) << "an input without its effect";
  cross->flag |= SEQ_SELECT;
  b->flag |= SEQ_SELECT;
  // a, b and cross are now selected together. color stays unselected, which does not matter
  // because it has no link to them.
  EXPECT_TRUE(seq_selection_is_isolated(&ed->seqbase));
}

TEST_F(SeqTimeTest, ReloadReadsTheSourceLength)
{
  Sequence *image = strip(SEQ_TYPE_IMAGE, "i", 1, 1, 10);
  // Skipping 12 of 10 entries would give -2, so the length stops at 0.
  image->anim_startofs = 12;
  seq_reload_file(scene, image, 0);
  EXPECT_EQ(image->len, 0);
  EXPECT_EQ(image->strip->len, 0);

  image->anim_startofs = 2;
  image->anim_endofs = 1;
  seq_reload_file(scene, image, 0);
  // 10 - 2 - 1 = 7. Both lengths were 0 after the reload before, so the 10 must come from the
  // stripdata array itself and not from a stored length.
  EXPECT_EQ(image->len, 7);

  /* Keeping the range turns the new length into offsets and stills. */
  image->anim_startofs = 0;
  image->anim_endofs = 0;
  seq_set_final_start(image, 3);
  seq_set_final_end(image, 6);
  seq_update_display_range(scene, image);
  // The length grows from 7 to 10 and the content covers [1, 11), but with the last argument at 1
  // the strip still shows [3, 6).
  seq_reload_file(scene, image, 1);
  EXPECT_EQ(image->len, 10);
  EXPECT_EQ(image->startdisp, 3);
  EXPECT_EQ(image->enddisp, 6);

  Scene *source = QKE_scene_add("Source");
  source->r.sfra = 1;
  source->r.efra = 50;
  Sequence *shot = strip(SEQ_TYPE_SCENE, "s", 2, 1, 5);
  // shot has no scene pointer yet. The reload finds the scene by its number, counted from 1, so 2
  // is "Source"; its 50 frames less the offset of 5 make 45.
  shot->scenenr = 2;
  shot->anim_startofs = 5;
  seq_reload_file(scene, shot, 0);
  EXPECT_EQ(shot->scene, source);
  EXPECT_EQ(shot->len, 45);

  /* A movie whose file went missing keeps its strip and length. */
  Sequence *movie = strip(SEQ_TYPE_MOVIE, "gone", 4, 1, 12);
  QVI_str_copy_bounded(movie->strip->dir, "/nonexistent/", 160);
  QVI_str_copy_bounded(movie->strip->stripdata[0].name, "take.avi", 80);
  testing::internal::CaptureStderr();
  seq_reload_file(scene, movie, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/take.avi"),
            std::string::npos);
  EXPECT_EQ(movie->len, 12);
  EXPECT_EQ(seq_find_by_name(&ed->seqbase, "gone", 0), movie);

  /* A scene strip without any source keeps its length. */
  Sequence *lost = strip(SEQ_TYPE_SCENE, "lost", 3, 1, 7);
  lost->scenenr = 99;
  seq_reload_file(scene, lost, 0);
  EXPECT_EQ(lost->len, 7);
}

TEST_F(SeqTimeTest, FullChannelsSendTheStripAfterTheLastStripOfItsChannel)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "moving", 1, 10, 10);
  for (int channel = 1; channel <= SEQ_CHANNEL_LIMIT; channel++) {
    strip(SEQ_TYPE_IMAGE, "block", channel, 5, 20);
  }
  strip(SEQ_TYPE_IMAGE, "later", 1, 40, 5);
  // Each channel is blocked over [10, 20), so the call returns false and puts the strip back on
  // its own channel 1, behind "later", which ends at 45.
  EXPECT_FALSE(seq_move_to_free_channel(&ed->seqbase, seq, scene));
  EXPECT_EQ(seq->machine, 1);
  EXPECT_EQ(seq->startdisp, 45);
  EXPECT_EQ(seq->enddisp, 55);
  EXPECT_FALSE(seq_overlaps(&ed->seqbase, seq));

  Sequence *free_above = strip(SEQ_TYPE_IMAGE, "free", 1, 100, 10);
  strip(SEQ_TYPE_IMAGE, "blocker", 1, 100, 10);
  strip(SEQ_TYPE_IMAGE, "blocker2", 2, 100, 10);
  EXPECT_TRUE(seq_move_to_free_channel(&ed->seqbase, free_above, scene));
  // Channels 1 and 2 are taken over [100, 110). Channel 3 holds only a strip over [5, 25), so it
  // counts as free.
  EXPECT_EQ(free_above->machine, 3);
}

TEST_F(SeqTimeTest, OverlapResolutionTakesTheShorterSideATieGoesRight)
{
  /* The marked strip lies over [10, 14) on the channel of one unmarked strip. */
  const struct {
    const char *name;
    int other_start, other_end, expected_start;
  } cases[] = {
      /* l = 11 - 14 = -3, r = 15 - 10 = 5. */
      {"3 left against 5 right", 11, 15, 7},
      {"19 left against 2 right", -5, 12, 12},
      /* l = -4, r = 4. */
      {"4 and 4: right", 10, 14, 14},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ListBase list = {nullptr, nullptr};
    strip(&list, SEQ_TYPE_IMAGE, "other", 1, c.other_start, c.other_end - c.other_start);
    Sequence *marked = strip(&list, SEQ_TYPE_IMAGE, "m", 1, 10, 4);
    // A tmp that is not null marks the strips to be moved. "other" keeps tmp at null and therefore
    // stays in place.
    marked->tmp = marked;
    marked->flag |= SEQ_OVERLAP;
    // The result is false when strips had to be shifted and true when there was nothing to do, so
    // the second call below returns true.
    EXPECT_FALSE(seq_overlap_resolve(&list, scene));
    EXPECT_EQ(marked->startdisp, c.expected_start);
    EXPECT_EQ(marked->start, c.expected_start);
    EXPECT_EQ(marked->enddisp, c.expected_start + 4);
    EXPECT_EQ(marked->flag & SEQ_OVERLAP, 0);
    EXPECT_FALSE(seq_overlaps(&list, marked));
    EXPECT_TRUE(seq_overlap_resolve(&list, scene)) << "once apart nothing moves";
    marked->tmp = nullptr;
    // This list belongs to no editor, so its strips must be freed here. Unlinking comes first, as
    // it moves list.first on to the next strip.
    while (Sequence *s = static_cast<Sequence *>(list.first)) {
      QVI_list_unlink(&list, s);
      seq_sequence_free(scene, s);
    }
  }
}
