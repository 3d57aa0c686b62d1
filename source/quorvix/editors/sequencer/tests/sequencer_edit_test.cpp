/* Strip editing: cuts, deletion with effect rewiring, separating images, metas, copy and paste,
 * edit points, muting, locking, snapping and swapping. */
#include "seq_ops_fixture.h"

#include "QKE_scene.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "SEQ_cache.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The values of the cut operator's "type" property. A soft cut hides source frames behind offsets,
// a hard cut drops them from the length.
constexpr int kSoft = 0, kHard = 1;
}

// Four strips stand in different relations to frame 20: one ends there, one lies across, one
// starts there, and one lies across but is not selected. Only the selected strip across it may be
// split.
TEST_F(SeqEdit, CutsNeedTheFrameInsideAStrip)
{
  Sequence *ends_at = images(0, 20, 1);
  Sequence *across = images(10, 20, 2);
  Sequence *starts_at = images(20, 10, 3);
  Sequence *unselected = images(10, 20, 4, 0);
  ASSERT_EQ(run("SEQUENCER_OT_cut", {{"frame", 20}, {"type", kSoft}}), OPERATOR_FINISHED);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, NOTIFY_SCENE | NDATA_SEQUENCER, scene));
  EXPECT_EQ(ends_at->enddisp, 20) << "ending at the frame: left alone";
  EXPECT_EQ(starts_at->startdisp, 20) << "starting at it: moved, not cut";
  EXPECT_EQ(starts_at->enddisp, 30);
  EXPECT_EQ(unselected->enddisp, 30);
  /* Soft: the left piece hides its end, the right one its start. */
  EXPECT_EQ(across->enddisp, 20);
  // The left piece still has its 20 source frames and hides the last ten, so pulling its end out
  // again can bring them back. The trimming offset stays 0, which sets a soft cut apart from a
  // hard one.
  EXPECT_EQ(across->endofs, 10);
  EXPECT_EQ(across->anim_endofs, 0);
  std::vector<Sequence *> strips = level();
  // Four strips plus one new piece; a second cut, of the unselected strip for instance, would make
  // six.
  ASSERT_EQ(strips.size(), 5u);
  Sequence *right = nullptr;
  for (Sequence *s : strips) {
    // Both pieces stay on channel 2, so the new one is the strip there that is not the original.
    if (s->machine == 2 && s != across) {
      right = s;
    }
  }
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->startdisp, 20);
  EXPECT_EQ(right->enddisp, 30);
  EXPECT_EQ(right->startofs, 10);
  EXPECT_EQ(right->len, 20) << "the source range is kept";
  EXPECT_TRUE(right->flag & SEQ_SELECT);
  EXPECT_STRNE(right->name, across->name);
}

// The clip covers 1 to 101, with 101 the first frame after it. A cut at 51 gives each piece 50
// frames, and each records the other's 50 as trimmed off.
TEST_F(SeqEdit, HardCutTrimsTheSourceOfBothPieces)
{
  Sequence *clip = images(1, 100, 1);
  ASSERT_EQ(run("SEQUENCER_OT_cut", {{"frame", 51}, {"type", kHard}}), OPERATOR_FINISHED);
  EXPECT_EQ(clip->startdisp, 1);
  EXPECT_EQ(clip->enddisp, 51) << "frames 1..50";
  EXPECT_EQ(clip->anim_endofs, 50);
  EXPECT_EQ(clip->len, 50);
  Sequence *right = at(51, 1);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(right, clip);
  EXPECT_EQ(right->startdisp, 51);
  EXPECT_EQ(right->enddisp, 101);
  EXPECT_EQ(right->anim_startofs, 50);
  EXPECT_EQ(right->anim_endofs, 0);
  // Checks that the right piece goes on with the picture that was due at frame 51, the 51st file,
  // and does not begin again at the first.
  EXPECT_STREQ(seq_stripelem_get(right, 51)->name, "f0051.png");
}

// The "side" property decides which piece is still selected after the cut; the other one is
// deselected.
TEST_F(SeqEdit, CutSidesKeepOneSideSelected)
{
  for (auto [side, left_selected, right_selected] :
       {std::tuple{SEQED_SIDE_LEFT, true, false}, std::tuple{SEQED_SIDE_RIGHT, false, true}}) {
    Sequence *clip = images(0, 40, 1);
    ASSERT_EQ(run("SEQUENCER_OT_cut", {{"frame", 20}, {"side", side}}), OPERATOR_FINISHED);
    // Frame 30 lies in the second half of the strip, so the lookup gives the right piece.
    Sequence *right = at(30, 1);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(right, clip);
    EXPECT_EQ(bool(clip->flag & SEQ_SELECT), left_selected) << side;
    EXPECT_EQ(bool(right->flag & SEQ_SELECT), right_selected) << side;
    // Both pieces must go before the next pass, whose clip lies in the same place; otherwise the
    // lookup at frame 30 could find an old piece.
    seqed_delete_flagged_recursive(scene, ed->seqbasep, 0, true);
  }
}

// The child covers 20 to 40 and the meta holds its first frame for ten frames before that, so it
// shows from 10. Frame 15 falls into this still, where there is no content to split.
TEST_F(SeqEdit, CuttingAMetaInsideItsStillOnlyShortensTheStill)
{
  Sequence *meta = strip(20, 40, 1, SEQ_SELECT, SEQ_TYPE_META);
  Sequence *child = images(20, 20, 1);
  // The helper puts new strips into the current level, so a child is made there and then moved. It
  // has to leave the one list before it joins the other, as its links can serve only one.
  QVI_list_unlink(ed->seqbasep, child);
  QVI_list_push_back(&meta->seqbase, child);
  meta->startstill = 10;
  seq_update_bounds(scene, meta);
  ASSERT_EQ(meta->startdisp, 10);
  ASSERT_EQ(run("SEQUENCER_OT_cut", {{"frame", 15}, {"type", kHard}}), OPERATOR_FINISHED);
  EXPECT_EQ(level().size(), 1u) << "no right piece";
  // The content still begins at 20, and the still now covers only 15 to 20.
  EXPECT_EQ(meta->startstill, 5);
}

// An effect that loses one input goes on with the one that is left, in all three slots. An effect
// with no input left is deleted too.
TEST_F(SeqEdit, DeletingInputsRewiresOrRemovesEffects)
{
  Sequence *a = images(0, 20, 1, 0);
  Sequence *b = images(0, 20, 2, 0);
  Sequence *c = images(0, 20, 3, 0);
  Sequence *two = effect(SEQ_TYPE_CROSS, a, b, 4);
  // Both inputs are c, so nothing remains to rewire to. The pointer is dangling after the deletion
  // and is not followed again.
  Sequence *only_c = effect(SEQ_TYPE_CROSS, c, c, 5);
  a->flag = SEQ_SELECT;
  c->flag = SEQ_SELECT;
  ASSERT_EQ(run("SEQUENCER_OT_delete"), OPERATOR_FINISHED);
  // The order is checked as well: b comes before the effect that depends on it.
  const std::vector<Sequence *> left = level();
  ASSERT_EQ(left.size(), 2u) << "a, c and the cross over c alone are gone";
  EXPECT_EQ(left[0], b);
  EXPECT_EQ(left[1], two);
  EXPECT_EQ(two->seq1, b);
  EXPECT_EQ(two->seq2, b);
  EXPECT_EQ(two->seq3, b);
  (void)only_c;
  /* Nothing selected and no active strip: no change. */
  ASSERT_EQ(run("SEQUENCER_OT_delete"), OPERATOR_FINISHED);
  EXPECT_EQ(level().size(), 2u);
}

/* An effect may take its input from another level (the active strip while a meta is entered, a
 * document): deleting that input rewires or removes the effect in its own level too, instead of
 * leaving it on a freed strip. */
TEST_F(SeqEdit, DeletingInputsReachesEffectsOfOtherLevels)
{
  Sequence *a = images(0, 20, 1, 0);
  Sequence *b = images(0, 20, 2, 0);
  Sequence *meta = strip(0, 20, 3, 0, SEQ_TYPE_META);
  // Moves the meta to the end of the list, so a and b come before it wherever the helper had
  // placed it.
  QVI_list_unlink(ed->seqbasep, meta);
  QVI_list_push_back(ed->seqbasep, meta);
  /* Inside the meta: an effect over a and b, one over a alone, and one over that one. */
  auto inner = [&](Sequence *x, Sequence *y, int channel) {
    // Makes the strip straight in the meta's own list, since the effects here must lie on another
    // level than their inputs.
    Sequence *seq = seq_sequence_new(&meta->seqbase, 0, channel);
    seq->type = SEQ_TYPE_CROSS;
    seq->seq1 = x;
    seq->seq2 = seq->seq3 = y;
    seq_update_bounds(scene, seq);
    return seq;
  };
  Sequence *over_ab = inner(a, b, 1);
  Sequence *over_a = inner(a, a, 2);
  // Its only input is itself an effect that goes away, so the removal has to carry on along the
  // chain.
  inner(over_a, over_a, 3);
  seq_update_bounds(scene, meta);

  a->flag = SEQ_SELECT;
  ASSERT_EQ(run("SEQUENCER_OT_delete"), OPERATOR_FINISHED);
  ASSERT_EQ(level().size(), 2u);
  ASSERT_EQ(QVI_list_count(&meta->seqbase), 1) << "the effects over a alone are gone";
  // The survivor must be the same strip, rewired in place, not a new one.
  EXPECT_EQ(meta->seqbase.first, over_ab);
  EXPECT_EQ(over_ab->seq1, b);
  EXPECT_EQ(over_ab->seq2, b);
  EXPECT_EQ(over_ab->seq3, b);

  /* An effect at the top over a strip inside a meta that is deleted. */
  Sequence *c = images(0, 20, 4, 0);
  QVI_list_unlink(ed->seqbasep, c);
  QVI_list_push_back(&meta->seqbase, c);
  Sequence *over_c = effect(SEQ_TYPE_CROSS, c, b, 5);
  // Assigns the whole flag, so the meta alone is selected and b and the effect are not deleted by
  // their own selection.
  for (Sequence *seq : level()) {
    seq->flag = seq == meta ? SEQ_SELECT : 0;
  }
  ASSERT_EQ(run("SEQUENCER_OT_delete"), OPERATOR_FINISHED);
  // Deleting the meta takes c with it, and the effect in the level above must notice that and fall
  // back on b in seq1.
  EXPECT_EQ(level(), (std::vector<Sequence *>{b, over_c}));
  EXPECT_EQ(over_c->seq1, b);
}

// Four images with a length of 3 become strips at 5, 8, 11 and 14, each with one source frame held
// for two more.
TEST_F(SeqEdit, SeparateImagesMakesOneStripPerFrame)
{
  Sequence *seq = images(5, 4, 1);
  ASSERT_EQ(run("SEQUENCER_OT_images_separate", {{"length", 3}}), OPERATOR_FINISHED);
  std::vector<Sequence *> strips = level();
  ASSERT_EQ(strips.size(), 4u);
  // Sorts by start first, so that index i is picture i and the test does not depend on the order
  // of insertion.
  std::sort(strips.begin(), strips.end(),
            [](const Sequence *x, const Sequence *y) { return x->start < y->start; });
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(strips[i]->start, 5 + 3 * i) << i;
    EXPECT_EQ(strips[i]->len, 1);
    EXPECT_EQ(strips[i]->endstill, 2) << "held for two more frames";
    EXPECT_EQ(strips[i]->machine, 1);
    char name[16];
    QVI_str_format_bounded(name, sizeof(name), "f%04d.png", i + 1);
    EXPECT_STREQ(strips[i]->strip->stripdata->name, name);
    EXPECT_STREQ(strips[i]->strip->dir, "//img/");
  }
  (void)seq;
}

/* The separated strip goes away: effects over it are rewired as a delete would, not left on the
 * freed strip. */
TEST_F(SeqEdit, SeparateImagesRewiresTheEffectsOverTheStrip)
{
  Sequence *seq = images(0, 4, 1);
  Sequence *other = images(0, 4, 2, 0);
  Sequence *both = effect(SEQ_TYPE_CROSS, seq, other, 3);
  Sequence *alone = effect(SEQ_TYPE_GLOW, seq, seq, 4);
  ASSERT_EQ(run("SEQUENCER_OT_images_separate"), OPERATOR_FINISHED);
  const std::vector<Sequence *> strips = level();
  // Only the pointer's value is compared with the list; the glow has been freed and must not be
  // read.
  EXPECT_EQ(std::count(strips.begin(), strips.end(), alone), 0) << "the glow over it alone is gone";
  ASSERT_EQ(std::count(strips.begin(), strips.end(), both), 1);
  EXPECT_EQ(both->seq1, other);
  EXPECT_EQ(both->seq2, other);
  EXPECT_EQ(both->seq3, other);
  // Four single images, the other input and the cross that now uses it alone.
  EXPECT_EQ(strips.size(), 4u + 2u);
}

TEST_F(SeqEdit, SeparateImagesStopsAtTheEndOfAShortFileList)
{
  /* A document claims 6 frames but holds 3 names. */
  Sequence *seq = images(0, 3, 1);
  // Only the count is raised; the file list still has three entries. Going by the length, the
  // operator would read three names past its end.
  seq->len = 6;
  seq_update_bounds(scene, seq);
  ASSERT_EQ(seq->enddisp, 6);
  ASSERT_EQ(run("SEQUENCER_OT_images_separate"), OPERATOR_FINISHED);
  EXPECT_EQ(level().size(), 3u);
}

// One sequence of steps on the same strips: the refusals, then making, entering, leaving and
// separating a meta. Each step relies on the state the last one left.
TEST_F(SeqEdit, MetaMakeToggleAndSeparate)
{
  Sequence *a = images(0, 10, 1);
  Sequence *b = images(10, 10, 2);
  Sequence *c = images(30, 10, 1, 0);
  // Ties the selected a to the unselected c, so neither a meta nor the clipboard could take a
  // without cutting through the effect.
  Sequence *fx = effect(SEQ_TYPE_CROSS, a, c, 3);
  EXPECT_EQ(run("SEQUENCER_OT_meta_make"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Please select all related strips");
  EXPECT_EQ(run("SEQUENCER_OT_copy"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Please select all related strips");
  seqed_delete_flagged_recursive(scene, ed->seqbasep, 0, false);
  // The effect is taken out of the list before it is freed, so the list never holds a freed strip.
  // After that a and b are free of c.
  QVI_list_unlink(ed->seqbasep, fx);
  seq_sequence_free(scene, fx);

  ASSERT_EQ(run("SEQUENCER_OT_meta_make"), OPERATOR_FINISHED);
  Sequence *meta = seq_active_strip(scene);
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->type, SEQ_TYPE_META);
  EXPECT_STREQ(meta->name + 2, "MetaStrip");
  // The meta holds a and b, and its range comes from them: 0 to 10 and 10 to 20 together give 0 to
  // 20.
  EXPECT_EQ(QVI_list_count(&meta->seqbase), 2);
  EXPECT_EQ(meta->startdisp, 0);
  EXPECT_EQ(meta->enddisp, 20);
  EXPECT_EQ(meta->machine, 2);

  /* TAB in and out. */
  ASSERT_EQ(run("SEQUENCER_OT_meta_toggle"), OPERATOR_FINISHED);
  // Entering a meta only points the current level at its list and clears the active strip; leaving
  // undoes both and makes the meta active again.
  EXPECT_EQ(ed->seqbasep, &meta->seqbase);
  EXPECT_EQ(ed->act_seq, nullptr);
  ASSERT_EQ(run("SEQUENCER_OT_meta_toggle"), OPERATOR_FINISHED);
  EXPECT_EQ(ed->seqbasep, &ed->seqbase);
  EXPECT_EQ(ed->act_seq, meta);
  EXPECT_EQ(run("SEQUENCER_OT_meta_toggle"), OPERATOR_FINISHED) << "enters again";
  ASSERT_EQ(run("SEQUENCER_OT_meta_toggle"), OPERATOR_FINISHED);
  // The meta stays active here but is no longer selected, and that alone must keep the toggle from
  // entering it.
  meta->flag &= ~SEQ_SELECT;
  ASSERT_EQ(run("SEQUENCER_OT_meta_toggle"), OPERATOR_CANCELLED) << "nothing entered";

  ASSERT_EQ(run("SEQUENCER_OT_meta_separate"), OPERATOR_FINISHED);
  const std::vector<Sequence *> strips = level();
  // Both children are back beside c and the meta is gone, so the active strip has to be null and
  // not the freed meta.
  ASSERT_EQ(strips.size(), 3u);
  EXPECT_EQ(ed->act_seq, nullptr);
  (void)b;
}

/* An effect in another meta over the separated meta loses its input with it, as one in the
 * same level does, instead of keeping the freed meta. */
TEST_F(SeqEdit, SeparatingAMetaRemovesEffectsOverItInOtherLevels)
{
  Sequence *meta = strip(0, 10, 1, SEQ_SELECT, SEQ_TYPE_META);
  Sequence *other = strip(0, 10, 2, 0, SEQ_TYPE_META);
  Sequence *over = seq_sequence_new(&other->seqbase, 0, 1);
  over->type = SEQ_TYPE_GLOW;
  over->seq1 = over->seq2 = over->seq3 = meta;
  // A colour strip has no inputs, so it must survive: the separation may only remove effects that
  // depended on the meta.
  Sequence *kept = seq_sequence_new(&other->seqbase, 0, 2);
  kept->type = SEQ_TYPE_COLOR;
  // Separation works on the active strip, so marking the meta as selected would not be enough.
  seq_set_active_strip(scene, meta);
  ASSERT_EQ(run("SEQUENCER_OT_meta_separate"), OPERATOR_FINISHED);
  // The separated meta had no children, so nothing takes its place in the level.
  EXPECT_EQ(level(), std::vector<Sequence *>{other});
  ASSERT_EQ(QVI_list_count(&other->seqbase), 1);
  EXPECT_EQ(other->seqbase.first, kept);
}

// Pasted strips move by the distance between the frame at copying and the frame at pasting. Copied
// at 5 and pasted at 25, the strip at 10 moves by 20 to 30.
TEST_F(SeqEdit, CopyAndPasteFollowTheCurrentFrame)
{
  images(10, 10, 1);
  scene->r.cfra = 5;
  ASSERT_EQ(run("SEQUENCER_OT_copy"), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&seqed_clipboard), 1);
  ASSERT_EQ(run("SEQUENCER_OT_paste"), OPERATOR_FINISHED);
  std::vector<Sequence *> strips = level();
  ASSERT_EQ(strips.size(), 2u);
  EXPECT_EQ(strips[1]->startdisp, 10) << "pasted at the copy frame: in place";
  EXPECT_FALSE(strips[0]->flag & SEQ_SELECT) << "paste deselects the rest";
  scene->r.cfra = 25;
  ASSERT_EQ(run("SEQUENCER_OT_paste"), OPERATOR_FINISHED);
  EXPECT_EQ(level()[2]->startdisp, 30);

  /* Into a scene without a sequence editor. */
  seq_editing_free(scene);
  scene->ed = nullptr;
  ed = nullptr;
  ASSERT_EQ(run("SEQUENCER_OT_paste"), OPERATOR_FINISHED);
  ASSERT_NE(scene->ed, nullptr);
  // The fixture's pointer has to follow the editor that paste created, or it would stay null.
  ed = scene->ed;
  EXPECT_EQ(level().size(), 1u);
}

// The stops are the strip starts and, going forward, the end at 45: from 10 the jump goes to 30
// and passes the end at 20. Going back from 50 it passes 45 and lands on 30.
TEST_F(SeqEdit, EditPointsJumpBetweenStripStarts)
{
  images(10, 10, 1, 0);
  images(30, 15, 2, 0);
  struct Row {
    const char *op;
    int from, to, result;
  };
  const std::vector<Row> rows = {
      {"SEQUENCER_OT_next_edit", 0, 10, OPERATOR_FINISHED},
      {"SEQUENCER_OT_next_edit", 10, 30, OPERATOR_FINISHED},
      {"SEQUENCER_OT_next_edit", 30, 45, OPERATOR_FINISHED},
      {"SEQUENCER_OT_next_edit", 50, 50, OPERATOR_CANCELLED},
      {"SEQUENCER_OT_previous_edit", 50, 30, OPERATOR_FINISHED},
      {"SEQUENCER_OT_previous_edit", 30, 10, OPERATOR_FINISHED},
      {"SEQUENCER_OT_previous_edit", 10, 10, OPERATOR_CANCELLED},
  };
  for (const Row &row : rows) {
    scene->r.cfra = row.from;
    // Empties the queue, so that a notifier found afterwards comes from this row and not from an
    // earlier jump.
    wm_notifier_queue_free(&wm);
    EXPECT_EQ(run(row.op), row.result) << row.op << " from " << row.from;
    EXPECT_EQ(scene->r.cfra, row.to) << row.op << " from " << row.from;
    // The frame notifier must be sent exactly when the frame moved; a cancelled jump stays silent.
    EXPECT_EQ(bool(wm_notifier_is_queued(&wm, NOTIFY_SCENE | NDATA_FRAME, scene)),
              row.result == OPERATOR_FINISHED);
  }
}

// Runs on two strips of one channel, a selected and b not, and carries their flags and positions
// from one step to the next, so steps cannot be reordered freely.
TEST_F(SeqEdit, MuteLockSnapAndSwap)
{
  Sequence *a = images(0, 10, 1);
  Sequence *b = images(20, 30, 1, 0);
  run("SEQUENCER_OT_mute");
  EXPECT_TRUE(a->flag & SEQ_MUTE);
  EXPECT_FALSE(b->flag & SEQ_MUTE);
  // Turns the choice round and mutes the strips that are not selected; a keeps the mute it already
  // had.
  run("SEQUENCER_OT_mute", {{"unselected", 1}});
  EXPECT_TRUE(b->flag & SEQ_MUTE);
  run("SEQUENCER_OT_unmute");
  EXPECT_FALSE(a->flag & SEQ_MUTE);
  EXPECT_TRUE(b->flag & SEQ_MUTE);
  run("SEQUENCER_OT_lock");
  EXPECT_TRUE(a->flag & SEQ_LOCK);
  run("SEQUENCER_OT_mute");
  EXPECT_FALSE(a->flag & SEQ_MUTE) << "locked strips are not muted";
  // The operator reports success although the one selected strip is locked, so only the position
  // shows that nothing moved.
  EXPECT_EQ(run("SEQUENCER_OT_snap", {{"frame", 60}}), OPERATOR_FINISHED);
  EXPECT_EQ(a->startdisp, 0) << "locked strips are not snapped";
  run("SEQUENCER_OT_unlock");
  EXPECT_FALSE(a->flag & SEQ_LOCK);
  EXPECT_EQ(run("SEQUENCER_OT_snap", {{"frame", 60}}), OPERATOR_FINISHED);
  EXPECT_EQ(a->startdisp, 60);
  // With the left handle selected, only the start goes to 64. The end stays at 70, and the strip
  // shrinks from ten frames to six.
  a->flag |= SEQ_LEFTSEL;
  EXPECT_EQ(run("SEQUENCER_OT_snap", {{"frame", 64}}), OPERATOR_FINISHED);
  EXPECT_EQ(a->startdisp, 64) << "a selected handle moves alone";
  EXPECT_EQ(a->enddisp, 70);

  /* Swap: the pair keeps its outer ends and its gap. */
  a->flag = SEQ_SELECT;
  seq_set_final_start(a, 60);
  seq_update_bounds(scene, a);
  seq_set_active_strip(scene, a);
  EXPECT_EQ(run("SEQUENCER_OT_swap", {{"side", SEQED_SIDE_RIGHT}}), OPERATOR_CANCELLED)
      << "nothing right of it";
  // The two trade places between the outer ends 20 and 70: a takes 20 to 30, the gap of ten
  // follows, and b takes 40 to 70.
  ASSERT_EQ(run("SEQUENCER_OT_swap", {{"side", SEQED_SIDE_LEFT}}), OPERATOR_FINISHED);
  EXPECT_EQ(a->startdisp, 20);
  EXPECT_EQ(a->enddisp, 30);
  EXPECT_EQ(b->startdisp, 40);
  EXPECT_EQ(b->enddisp, 70);
}

// Snapping has two limits: a frame beyond the allowed range is pulled back to it, and children
// that land on each other are moved to different channels.
TEST_F(SeqEdit, SnapStaysWithinTheScenesFramesAndKeepsMetaChildrenApart)
{
  Sequence *a = images(0, 10, 1);
  EXPECT_EQ(run("SEQUENCER_OT_snap", {{"frame", INT_MAX}}), OPERATOR_FINISHED);
  EXPECT_EQ(a->startdisp, SEQ_FRAME_LIMIT);
  EXPECT_EQ(a->enddisp, SEQ_FRAME_LIMIT + 10);
  // Deselected so that the second snap leaves this strip at the limit.
  a->flag = 0;

  Sequence *meta = strip(20, 50, 2, 0, SEQ_TYPE_META);
  // The children share channel 1 without touching, at 20 to 30 and 40 to 50. Snapped to frame 0,
  // both would cover 0 to 10 of that channel.
  Sequence *first = images(20, 10, 1);
  Sequence *second = images(40, 10, 1);
  for (Sequence *child : {first, second}) {
    QVI_list_unlink(ed->seqbasep, child);
    QVI_list_push_back(&meta->seqbase, child);
  }
  meta->flag = SEQ_SELECT;
  EXPECT_EQ(run("SEQUENCER_OT_snap", {{"frame", 0}}), OPERATOR_FINISHED);
  EXPECT_EQ(first->startdisp, 0);
  EXPECT_EQ(second->startdisp, 0);
  EXPECT_NE(first->machine, second->machine) << "both children snapped onto one place";
}

// A duplicate must share neither its media block nor its file list with the original, since
// freeing one strip would otherwise take them from the other.
TEST_F(SeqEdit, DuplicatesAreSelectedCopiesWithTheirOwnMedia)
{
  Sequence *a = images(0, 10, 1);
  seq_set_active_strip(scene, a);
  ASSERT_EQ(run("SEQUENCER_OT_duplicate"), OPERATOR_FINISHED);
  std::vector<Sequence *> strips = level();
  ASSERT_EQ(strips.size(), 2u);
  Sequence *copy = strips[1];
  EXPECT_FALSE(a->flag & SEQ_SELECT);
  EXPECT_TRUE(copy->flag & SEQ_SELECT);
  EXPECT_EQ(ed->act_seq, copy);
  EXPECT_NE(copy->strip, a->strip);
  EXPECT_NE(copy->strip->stripdata, a->strip->stripdata);
  EXPECT_STREQ(copy->strip->stripdata[3].name, "f0004.png");
  EXPECT_STRNE(copy->name, a->name);
  // The original was deselected by the first duplicate, so now nothing is selected. The copy is
  // still the active strip, and that must not be enough.
  copy->flag = 0;
  EXPECT_EQ(run("SEQUENCER_OT_duplicate"), OPERATOR_CANCELLED) << "nothing selected";
}

// Copying goes down into the meta both ways: the clipboard's meta has a child of its own, and so
// has the pasted one.
TEST_F(SeqEdit, CopiedMetasTakeTheirChildrenAlong)
{
  Sequence *meta = strip(0, 10, 1, SEQ_SELECT, SEQ_TYPE_META);
  Sequence *child = images(0, 10, 1);
  QVI_list_unlink(ed->seqbasep, child);
  QVI_list_push_back(&meta->seqbase, child);
  ASSERT_EQ(run("SEQUENCER_OT_copy"), OPERATOR_FINISHED);
  auto *copied = static_cast<Sequence *>(seqed_clipboard.first);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(QVI_list_count(&copied->seqbase), 1);
  ASSERT_EQ(run("SEQUENCER_OT_paste"), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&static_cast<Sequence *>(ed->seqbasep->last)->seqbase), 1);
  /* The fixture empties the clipboard; the guarded allocator sees every child freed. */
}

TEST_F(SeqEdit, TheClipboardLetsGoOfFreedBlocksAndReplacedDocuments)
{
  SEQ_hooks_install();
  Scene *shot = QKE_scene_add("Shot");
  Sequence *seq = strip(0, 10, 1, SEQ_SELECT, SEQ_TYPE_SCENE);
  seq->scene = shot;
  // A second strip that uses no scene. It shows that losing the scene empties the whole clipboard,
  // not just the strip that used it.
  images(20, 5, 2);
  ASSERT_EQ(run("SEQUENCER_OT_copy"), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&seqed_clipboard), 2);
  /* Freeing a block nothing copied uses keeps the clipboard. */
  Scene *other = QKE_scene_add("Other");
  QKE_id_free_from_list(&QKE_globals.main->scenes, &other->id);
  EXPECT_EQ(QVI_list_count(&seqed_clipboard), 2);
  // The strip in the timeline lets go of the scene first, so the copy on the clipboard is the only
  // one of the two still pointing at it when it is freed.
  seq->scene = nullptr;
  QKE_id_free_from_list(&QKE_globals.main->scenes, &shot->id);
  EXPECT_EQ(QVI_list_count(&seqed_clipboard), 0) << "a copied strip used the freed scene";
  EXPECT_EQ(run("SEQUENCER_OT_paste"), OPERATOR_FINISHED);
  EXPECT_EQ(level().size(), 2u) << "nothing pasted";

  /* Replacing the current database (a document load) empties it too. */
  for (Sequence *s : level()) {
    s->flag |= SEQ_SELECT;
  }
  ASSERT_EQ(run("SEQUENCER_OT_copy"), OPERATOR_FINISHED);
  ASSERT_GT(QVI_list_count(&seqed_clipboard), 0);
  // Puts an empty database in place of the real one and destroys that, so the clipboard sees the
  // current database go while the fixture's own survives and is put back.
  Main *current = QKE_globals.main;
  QKE_globals.main = MEM_calloc_struct<Main>("replaced main");
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = current;
  EXPECT_EQ(QVI_list_count(&seqed_clipboard), 0);
}

namespace
{
// Goes down into metas, each one's name before those of its children, since names have to be
// unique across all levels and not just within one list.
void names_collect(const ListBase &list, std::vector<std::string> &out)
{
  for (auto *s = static_cast<const Sequence *>(list.first); s; s = s->next) {
    out.emplace_back(s->name + 2);
    names_collect(s->seqbase, out);
  }
}
} // namespace

/* Copies are named before they join the editor's lists; a name taken meanwhile by a sibling copy
 * or by a strip moved out with them must not be given twice. */
TEST_F(SeqEdit, StripsMadeByCutDuplicateAndPasteHaveNamesOfTheirOwn)
{
  struct Case {
    const char *name;
    const char *op;
    int frame;
  };
  for (const Case &c : {Case{"cut beside a strip moved right of the frame", "SEQUENCER_OT_cut", 20},
                        Case{"duplicate of a meta", "SEQUENCER_OT_duplicate", 0},
                        Case{"paste of a meta", "SEQUENCER_OT_paste", 0}}) {
    SCOPED_TRACE(c.name);
    seq_editing_free(scene);
    scene->ed = nullptr;
    ed = seq_editing_ensure(scene, 1);
    // The names are set up as traps: a copy of A would naturally be called A.001, which b has, and
    // a copy of C would be called C.001, which its sibling has. At frame 20 the cut splits a while
    // b lies wholly to its right.
    Sequence *b = images(50, 10, 1);
    Sequence *a = images(0, 40, 1);
    std::strcpy(a->name + 2, "A");
    std::strcpy(b->name + 2, "A.001");
    Sequence *meta = strip(0, 10, 2, SEQ_SELECT, SEQ_TYPE_META);
    std::strcpy(meta->name + 2, "M");
    for (const char *child_name : {"C", "C.001"}) {
      Sequence *child = images(0, 10, 1);
      std::strcpy(child->name + 2, child_name);
      QVI_list_unlink(ed->seqbasep, child);
      QVI_list_push_back(&meta->seqbase, child);
    }
    if (std::strcmp(c.op, "SEQUENCER_OT_cut") == 0) {
      ASSERT_EQ(run(c.op, {{"frame", c.frame}}), OPERATOR_FINISHED);
    } else {
      if (std::strcmp(c.op, "SEQUENCER_OT_paste") == 0) {
        ASSERT_EQ(run("SEQUENCER_OT_copy"), OPERATOR_FINISHED);
      }
      ASSERT_EQ(run(c.op), OPERATOR_FINISHED);
    }
    std::vector<std::string> names;
    // Starts at the root list, not the current level, so every strip of the editor is compared.
    names_collect(ed->seqbase, names);
    // There were five strips before: a, b, the meta and its two children. More than five proves
    // that the operator made new ones, without which the check for equal names would mean nothing.
    EXPECT_GT(names.size(), 5u);
    // Sorting brings equal names together, so one pass over neighbours finds any duplicate. It
    // works on a copy, and a failure prints the names in strip order.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << testing::PrintToString(names);
    seq_clipboard_free();
  }
}
