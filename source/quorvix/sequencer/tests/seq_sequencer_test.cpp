/* The sequencer's records over their life: new strips, names, the strip array and walk, the
 * effects-last order, shared Strip release, look-ups and the editor's free. */

#include "seq_test_fixture.h"

#include "SEQ_effects.h"

#include "QVI_listbase.h"

#include <vector>

using SeqDataTest = SeqTest;

// Each value checked here comes from seq_sequence_new alone, without the fixture's strip(), which
// would overwrite type, len and name.
TEST_F(SeqDataTest, NewStripHasTheDefaults)
{
  Sequence *seq = seq_sequence_new(&ed->seqbase, 7, 3);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(ed->seqbase.last, seq);
  EXPECT_EQ(seq->flag, SEQ_SELECT);
  // A new name is just the two-character prefix. The fixture's strip() writes the visible name
  // behind it and name_of() skips it.
  EXPECT_STREQ(seq->name, "SQ");
  EXPECT_EQ(seq->start, 7);
  EXPECT_EQ(seq->machine, 3);
  // Zeroed memory would leave mul, blend_opacity and volume at 0, so seq_sequence_new has to set
  // them. A strip allocated by hand, as in the clipboard test, keeps 0 there.
  EXPECT_FLOAT_EQ(seq->mul, 1.0f);
  EXPECT_FLOAT_EQ(seq->blend_opacity, 100.0f);
  EXPECT_FLOAT_EQ(seq->volume, 1.0f);
  EXPECT_EQ(seq->len, 0);
  EXPECT_EQ(seq->strip, nullptr);
}

// Names are compared across the whole tree below seqbase, so a top-level strip may not reuse the
// name of a strip inside a meta. The number replaces what follows the last dot, which is why
// "a.b.c" becomes "a.b.001".
TEST_F(SeqDataTest, UniqueNamesCountUpFromTheBaseAtAnyDepth)
{
  strip(SEQ_TYPE_IMAGE, "clip", 1, 1, 10);
  strip(SEQ_TYPE_IMAGE, "clip.001", 2, 1, 10);
  Sequence *meta = strip(SEQ_TYPE_META, "meta", 3, 1, 10);
  strip(&meta->seqbase, SEQ_TYPE_IMAGE, "a.b.c", 1, 1, 10);
  strip(&meta->seqbase, SEQ_TYPE_IMAGE, "long_base_of_18chr", 1, 20, 10);
  // This takes the shortened form in advance: the 18-character base is cut to 17, ".001" is found
  // in use, and the result has to be ".002".
  strip(&meta->seqbase, SEQ_TYPE_IMAGE, "long_base_of_18ch.001", 1, 40, 10);

  struct Case {
    const char *name, *expected;
  } cases[] = {
      {"clip", "clip.002"},
      {"clip.001", "clip.002"},
      {"a.b.c", "a.b.001"},
      {"fresh", "fresh"},
      /* 18 characters and ".001" would be 22: the base gives way within the 21 the name holds. */
      {"long_base_of_18chr", "long_base_of_18ch.002"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The new strip is already in the list when its name is checked, so it must not count as its
    // own duplicate; "fresh" staying "fresh" depends on that.
    Sequence *seq = strip(SEQ_TYPE_IMAGE, c.name, 5, 100, 10);
    seq_unique_name(&ed->seqbase, seq);
    EXPECT_EQ(name_of(seq), c.expected);
    EXPECT_LE(name_of(seq).size(), 21u);
    // Each round takes its strip out again. If "clip.002" from the first row stayed, the second
    // row would get "clip.003".
    QVI_list_unlink(&ed->seqbase, seq);
    seq_sequence_free(scene, seq);
  }
}

TEST_F(SeqDataTest, ArrayPutsMetaContentsBeforeTheMeta)
{
  SeqArrayIter iter;
  // With no strips the iterator is invalid from the start and holds no array, and ending it must
  // still work.
  seq_iter_begin(ed, &iter, 0);
  EXPECT_EQ(iter.valid, 0) << "an editor without strips";
  EXPECT_EQ(iter.array, nullptr);
  seq_iter_end(&iter);

  Sequence *m = strip(SEQ_TYPE_META, "M", 1, 1, 10);
  Sequence *p = strip(&m->seqbase, SEQ_TYPE_IMAGE, "P", 1, 1, 5);
  Sequence *q = strip(&m->seqbase, SEQ_TYPE_IMAGE, "Q", 2, 1, 5);
  Sequence *r = strip(SEQ_TYPE_IMAGE, "R", 2, 1, 5);
  int count = 0;
  seq_count_recursive(&ed->seqbase, &count);
  EXPECT_EQ(count, 4);

  std::vector<Sequence *> walked;
  std::vector<int> depths;
  for (seq_iter_begin(ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
    walked.push_back(iter.current);
    depths.push_back(iter.current->depth);
  }
  seq_iter_end(&iter);
  // The meta follows its own contents, and depth counts the metas around a strip: 1 for P and Q, 0
  // for M and R.
  EXPECT_EQ(walked, (std::vector<Sequence *>{p, q, m, r}));
  EXPECT_EQ(depths, (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(SeqDataTest, SortPutsEffectsLastAndChannelsAscending)
{
  // The effects sit on channel 2, below "up" on channel 3, so a sort by channel alone would put
  // them before it and fail.
  Sequence *effect = strip(SEQ_TYPE_CROSS, "fx", 2, 1, 10);
  Sequence *upper = strip(SEQ_TYPE_IMAGE, "up", 3, 1, 10);
  Sequence *lower = strip(SEQ_TYPE_IMAGE, "low", 1, 1, 10);
  Sequence *effect_too = strip(SEQ_TYPE_CROSS, "fx2", 2, 20, 10);
  Sequence *lower_too = strip(SEQ_TYPE_IMAGE, "low2", 1, 20, 10);
  seq_list_sort_effects_last(scene);
  std::vector<Sequence *> order;
  for (Sequence *seq = static_cast<Sequence *>(ed->seqbase.first); seq; seq = seq->next) {
    order.push_back(seq);
  }
  /* Strips sharing a channel come out in the reverse of their old order. */
  EXPECT_EQ(order, (std::vector<Sequence *>{lower_too, lower, upper, effect_too, effect}));
}

TEST_F(SeqDataTest, SharedStripIsFreedAtItsLastRelease)
{
  Sequence *a = strip(SEQ_TYPE_IMAGE, "a", 1, 1, 10);
  Sequence *b = strip(SEQ_TYPE_IMAGE, "b", 2, 1, 10);
  // b's own Strip has to go before the pointer is overwritten, or nothing would refer to it any
  // more and it would leak.
  seq_strip_release(b->strip);
  b->strip = a->strip;
  // Copying the pointer does not count a user, so the count is raised by hand to match the two
  // strips.
  a->strip->us = 2;
  const size_t blocks = MEM_blocks_in_use();
  seq_strip_release(a->strip);
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "one user is left";
  EXPECT_EQ(b->strip->us, 1);
  // a has given up its use, so its pointer is cleared too; left in place it would dangle after the
  // next release.
  a->strip = nullptr;
  seq_strip_release(b->strip);
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 2) << "the Strip and its file entries";
  b->strip = nullptr;

  // A zeroed Strip has no users, so one release takes us from 0 to -1. That path prints the error
  // and frees nothing, which leaves the block for the test to free.
  Strip *orphan = MEM_calloc_struct<Strip>("strip");
  testing::internal::CaptureStdout();
  seq_strip_release(orphan);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: negative users in strip\n");
  EXPECT_EQ(orphan->us, -1) << "left allocated";
  MEM_free_block(orphan);
}

TEST_F(SeqDataTest, LookUps)
{
  Sequence *meta = strip(SEQ_TYPE_META, "meta", 1, 1, 10);
  Sequence *inner = strip(&meta->seqbase, SEQ_TYPE_IMAGE, "inner", 1, 1, 10);
  // The last argument decides whether metas are searched: with 0 only the given list is looked at,
  // with 1 the strips inside metas are found too.
  EXPECT_EQ(seq_find_by_name(&ed->seqbase, "inner", 0), nullptr);
  EXPECT_EQ(seq_find_by_name(&ed->seqbase, "inner", 1), inner);
  EXPECT_EQ(seq_find_by_name(&ed->seqbase, "meta", 0), meta);
  // The result is the address of the list that directly holds the strip, so for a nested strip it
  // is the meta's own seqbase.
  EXPECT_EQ(seq_find_owner_list(&ed->seqbase, inner), &meta->seqbase);
  EXPECT_EQ(seq_find_owner_list(&ed->seqbase, meta), &ed->seqbase);

  EXPECT_EQ(seq_active_strip(scene), nullptr);
  seq_set_active_strip(scene, inner);
  EXPECT_EQ(seq_active_strip(scene), inner);
  /* Freeing the active strip clears it. */
  QVI_list_unlink(&meta->seqbase, inner);
  seq_sequence_free(scene, inner);
  EXPECT_EQ(seq_active_strip(scene), nullptr);

  const struct {
    int type;
    const char *name;
  } names[] = {{SEQ_TYPE_IMAGE, "Image"}, {SEQ_TYPE_SOUND, "Audio"},   {SEQ_TYPE_SUB, "Sub"},
               {SEQ_TYPE_MUL, "Mul"},     {SEQ_TYPE_ALPHAOVER, "Alpha Over"},
               {SEQ_TYPE_OVERDROP, "Over Drop"}, {SEQ_TYPE_MULTICAM, "Multicam"}};
  for (const auto &n : names) {
    EXPECT_STREQ(seq_type_name(n.type), n.name);
  }
  // 16 has neither a row nor bit 3, and gives null rather than a fallback text. The fallbacks
  // "Plugin" and "Effect" below come from seq_display_name.
  EXPECT_EQ(seq_type_name(16), nullptr);
  Sequence plugin = {};
  plugin.type = SEQ_TYPE_PLUGIN;
  plugin.flag = SEQ_EFFECT_NOT_LOADED;
  EXPECT_STREQ(seq_display_name(&plugin), "Plugin");
  Sequence unknown_effect = {};
  unknown_effect.type = 31; /* bit 3 set, no row */
  EXPECT_STREQ(seq_display_name(&unknown_effect), "Effect");
}

// One editor holds a nested strip, an effect with its own data, a Strip shared between two levels
// and an open meta stack entry. Whatever the free fails to reach shows up as a leftover block.
TEST_F(SeqDataTest, EditorFreeReachesEveryLevel)
{
  Sequence *meta = strip(SEQ_TYPE_META, "meta", 1, 1, 10);
  Sequence *inner = strip(&meta->seqbase, SEQ_TYPE_IMAGE, "inner", 1, 1, 10);
  Sequence *glow = strip(SEQ_TYPE_GLOW, "glow", 2, 1, 10);
  glow->seq1 = meta;
  seq_effect_get(glow).init(glow);
  Sequence *dup = strip(SEQ_TYPE_IMAGE, "dup", 3, 1, 10);
  seq_strip_release(dup->strip);
  dup->strip = inner->strip;
  // inner and dup now share one Strip with us at 2, so it must survive the first of the two frees
  // and go with the second.
  inner->strip->us++;
  MetaStack *ms = MEM_calloc_struct<MetaStack>("metastack");
  ms->parseq = meta;
  QVI_list_push_back(&ed->metastack, ms);
  seq_editing_free(scene);
  // Teardown still destroys the main database with this scene in it, so the scene must not keep
  // the address of the freed editor.
  scene->ed = nullptr;
  /* The test runner fails on any block left. */
}

TEST_F(SeqDataTest, ClipboardFreeReleasesStripsAndEffectData)
{
  Sequence *copy = MEM_calloc_struct<Sequence>("addseq");
  copy->type = SEQ_TYPE_WIPE;
  seq_effect_get(copy).init(copy);
  ASSERT_NE(copy->effectdata, nullptr);
  QVI_list_push_back(&seqed_clipboard, copy);
  Sequence *image = MEM_calloc_struct<Sequence>("addseq");
  image->strip = MEM_calloc_struct<Strip>("strip");
  // With us left at 0 the release would count down to -1, print its error and leave the Strip
  // allocated.
  image->strip->us = 1;
  QVI_list_push_back(&seqed_clipboard, image);
  seq_clipboard_free();
  EXPECT_EQ(seqed_clipboard.first, nullptr);
}

// The strip to be cleared lies inside a meta of another scene's editor, so both the walk over all
// scenes and the descent into metas are needed. keep shows that strips pointing to a different
// scene stay as they are.
TEST_F(SeqDataTest, ClearingASceneReachesStripsOfOtherScenes)
{
  Scene *other = QKE_scene_add("Other");
  Editing *other_ed = seq_editing_ensure(other, 1);
  Sequence *meta = seq_sequence_new(&other_ed->seqbase, 1, 1);
  meta->type = SEQ_TYPE_META;
  Sequence *inner = seq_sequence_new(&meta->seqbase, 1, 1);
  inner->type = SEQ_TYPE_SCENE;
  inner->scene = scene;
  Sequence *keep = seq_sequence_new(&other_ed->seqbase, 1, 2);
  keep->type = SEQ_TYPE_SCENE;
  keep->scene = other;
  seq_clear_scene_in_all(QKE_globals.main, scene);
  EXPECT_EQ(inner->scene, nullptr);
  EXPECT_EQ(keep->scene, other);
}
