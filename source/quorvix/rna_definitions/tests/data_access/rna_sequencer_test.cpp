/* "SequenceEditor" and "Sequence": strips kept apart after channel and frame changes, handles
 * as offsets or still frames, unique names with their curves, the depth-first strip list, the
 * refine rule, strip elements by frame and the update's calls into the sequencer. */
#include "rna_sequencer_fixture.h"
#include "QKE_animsys.h"
#include "rna_struct_lookup.h"

#include "RNA_notifier.h"

#include "IMB_imbuf.h"
#include "QKE_action.h"
#include "QKE_sequencer.h"
#include "QKE_sound_audio.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"

#include <climits>
#include <string>
#include <vector>

// Strips are built straight into an editor's list with add, one property is then written or
// updated through RNA, and the result is read back from the raw Sequence fields, through RNA
// again, or from a recorded side effect. Ends are exclusive throughout: a strip at frame 1 with 10
// frames ends at 11, and a neighbour starting at 11 does not overlap it. Table-driven tests either
// free the strips between rows, so that no earlier strip interferes, or reuse one strip on
// purpose. The sound tests swap entries of the global audio table and must put it back before they
// end.
TEST_F(RNASequencerTest, ChannelOntoAnOccupiedOneTakesTheFirstFreeAbove)
{
  Sequence *a = add(SEQ_TYPE_IMAGE, "A", 1, 1, 10, 10);
  add(SEQ_TYPE_IMAGE, "B", 2, 5, 10, 10);
  add(SEQ_TYPE_IMAGE, "C", 3, 1, 10, 10);
  add(SEQ_TYPE_IMAGE, "Later", 4, 11, 10, 10); /* touches A's end: no overlap */
  // A covers 1 to 11, so B (5 to 15) blocks channel 2 and C (1 to 11) blocks channel 3. Channel 4
  // holds a strip from 11 on, which leaves room.
  set_int(a, "channel", 2);
  EXPECT_EQ(a->machine, 4);
  EXPECT_EQ(a->startdisp, 1);
  PointerRNA ptr = strip_ptr(a);
  EXPECT_EQ(RNA_int_get(&ptr, "channel"), 4);

  set_int(a, "channel", 40);
  EXPECT_EQ(a->machine, 31) << "the channel is clamped to the last one";
}

TEST_F(RNASequencerTest, WithEveryChannelAboveFullTheStripMovesAfterTheLastOne)
{
  // The walls cover frames 1 to 11 on the channels the search can reach, so X, shown from 3 to 6,
  // finds no gap at or above channel 5.
  for (int channel = 1; channel < RNA_SEQ_CHANNELS; channel++) {
    add(SEQ_TYPE_IMAGE, ("Wall" + std::to_string(channel)).c_str(), channel, 1, 10, 10);
  }
  add(SEQ_TYPE_IMAGE, "Tail", 5, 30, 6, 6); /* the last strip of channel 5 ends at 36 */
  Sequence *x = add(SEQ_TYPE_IMAGE, "X", 0, 2, 4, 4);
  x->startofs = 1; /* shown from 3: the start keeps its distance to the shown start */
  x->startdisp = 3;
  // With no channel free, X stays on the requested one and moves in time. Its shown start goes to
  // 36, the content start lies one hidden frame earlier at 35, and the four frames end at 39.
  set_int(x, "channel", 5);
  EXPECT_EQ(x->machine, 5);
  EXPECT_EQ(x->startdisp, 36);
  EXPECT_EQ(x->start, 35);
  EXPECT_EQ(x->enddisp, 39);
}

TEST_F(RNASequencerTest, FinalHandlesMakeStillFramesOutsideAndOffsetsInside)
{
  // The clip covers 10 to 20 before each write. A handle pulled outwards adds still frames (start
  // 5 gives startstill 5), one pushed inwards hides content (start 12 gives startofs 2). A length
  // moves the end handle: 6 ends at 16, so endofs is 4, and 0 is raised to one frame, so endofs is
  // 9.
  const struct {
    const char *property;
    int value;
    int startofs, startstill, endofs, endstill;
    int final_start, final_end;
  } cases[] = {
      {"frame_final_start", 5, 0, 5, 0, 0, 5, 20},
      {"frame_final_start", 12, 2, 0, 0, 0, 12, 20},
      {"frame_final_end", 24, 0, 0, 0, 4, 10, 24},
      {"frame_final_end", 17, 0, 0, 3, 0, 10, 17},
      {"length", 6, 0, 0, 4, 0, 10, 16},
      {"length", 0, 0, 0, 9, 0, 10, 11},
  };
  for (const auto &c : cases) {
    Sequence *seq = add(SEQ_TYPE_IMAGE, "Clip", 1, 10, 10, 10);
    set_int(seq, c.property, c.value);
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
    EXPECT_EQ(seq->startofs, c.startofs);
    EXPECT_EQ(seq->startstill, c.startstill);
    EXPECT_EQ(seq->endofs, c.endofs);
    EXPECT_EQ(seq->endstill, c.endstill);
    PointerRNA ptr = strip_ptr(seq);
    EXPECT_EQ(RNA_int_get(&ptr, "frame_final_start"), c.final_start);
    EXPECT_EQ(RNA_int_get(&ptr, "frame_final_end"), c.final_end);
    EXPECT_EQ(RNA_int_get(&ptr, "length"), c.final_end - c.final_start);
    // Handles trim or extend around the content; the content's own start must not move with them.
    EXPECT_EQ(seq->start, 10);
    free_strips(&ed->seqbase);
  }
}

/* A script may write any int: the strip's derived ends must still fit one, and a final start
 * or end past the other end leaves one frame shown. */
TEST_F(RNASequencerTest, FramesStopAtTheScenesLimitAndKeepOneFrameShown)
{
  // The limit applies to the written value, so a strip started at SEQ_FRAME_LIMIT still ends 10
  // frames beyond it. A handle that would cross the other stops one frame short: start 25 against
  // end 20 gives 19, and the lowest int as end against start 10 gives 11.
  const struct {
    const char *property;
    int value, start, final_start, final_end;
  } cases[] = {
      {"frame_start", INT_MAX, SEQ_FRAME_LIMIT, SEQ_FRAME_LIMIT, SEQ_FRAME_LIMIT + 10},
      {"frame_start", INT_MIN, -SEQ_FRAME_LIMIT, -SEQ_FRAME_LIMIT, -SEQ_FRAME_LIMIT + 10},
      {"frame_final_start", INT_MIN, 10, -SEQ_FRAME_LIMIT, 20},
      {"frame_final_end", INT_MAX, 10, 10, SEQ_FRAME_LIMIT},
      {"frame_final_end", INT_MIN, 10, 10, 11},
      {"frame_final_start", 25, 10, 19, 20},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
    Sequence *seq = add(SEQ_TYPE_IMAGE, "Clip", 1, 10, 10, 10);
    set_int(seq, c.property, c.value);
    EXPECT_EQ(seq->start, c.start);
    EXPECT_EQ(seq->startdisp, c.final_start);
    EXPECT_EQ(seq->enddisp, c.final_end);
    free_strips(&ed->seqbase);
  }
  /* A length counted from a start hidden behind the shown one. */
  Sequence *seq = add(SEQ_TYPE_IMAGE, "Clip", 1, 10, 10, 10);
  set_int(seq, "frame_final_start", 15);
  // The shown start is 15 while the content still starts at 10. Counting the length from 10 would
  // put the end at 11, before the shown start; counting from 15 gives 16.
  set_int(seq, "length", 1);
  EXPECT_EQ(seq->startdisp, 15);
  EXPECT_EQ(seq->enddisp, 16);
}

TEST_F(RNASequencerTest, OneFrameImageKeepsItsFrameAtTheShownStart)
{
  Sequence *still = add(SEQ_TYPE_IMAGE, "Still", 1, 10, 1, 1);
  // A one-frame image looks the same at any frame, so the content itself moves to 7 and needs no
  // still frames in front. The end remains 11, as it was before the write.
  set_int(still, "frame_final_start", 7);
  EXPECT_EQ(still->start, 7);
  EXPECT_EQ(still->startstill, 0);
  EXPECT_EQ(still->startofs, 0);
  EXPECT_EQ(still->startdisp, 7);
  EXPECT_EQ(still->enddisp, 11) << "the shown end stays";

  Sequence *movie = add(SEQ_TYPE_MOVIE, "Movie", 2, 10, 1, 1);
  // The same write on a one-frame movie leaves the content at 10 and fills frames 7 to 9 with
  // three still frames.
  set_int(movie, "frame_final_start", 7);
  EXPECT_EQ(movie->start, 10) << "only image, colour and multicam strips";
  EXPECT_EQ(movie->startstill, 3);
}

TEST_F(RNASequencerTest, FrameStartMovesTheStripAndEffectsStayLast)
{
  // The cross is added first, ahead of the images, so its place behind them at the end shows that
  // the write reorders the list.
  Sequence *effect = add(SEQ_TYPE_CROSS, "Cross", 3, 1, 10);
  Sequence *a = add(SEQ_TYPE_IMAGE, "A", 1, 1, 10, 10);
  Sequence *b = add(SEQ_TYPE_IMAGE, "B", 1, 30, 10, 10);
  Sequence *wipe = add(SEQ_TYPE_WIPE, "Wipe", 4, 1, 10);
  Sequence *c = add(SEQ_TYPE_IMAGE, "C", 2, 1, 10, 10);
  // B now covers 5 to 15 and meets A (1 to 11) on its own channel, so it climbs past C, the cross
  // and the wipe to channel 5.
  set_int(b, "frame_start", 5);
  EXPECT_EQ(b->startdisp, 5);
  EXPECT_EQ(b->machine, 5) << "channels 2 to 4 are taken at those frames, effects too";
  std::vector<Sequence *> order;
  for (Sequence *seq = static_cast<Sequence *>(ed->seqbase.first); seq; seq = seq->next) {
    order.push_back(seq);
  }
  EXPECT_EQ(order, (std::vector<Sequence *>{a, b, c, effect, wipe}));
}

TEST_F(RNASequencerTest, ClashingNameGainsACounterAndItsCurvesFollow)
{
  add(SEQ_TYPE_IMAGE, "Shot", 1, 1, 10, 10);
  add(SEQ_TYPE_IMAGE, "Take.004", 2, 1, 10, 10);
  Sequence *meta = add(SEQ_TYPE_META, "Meta", 3, 1, 10);
  // Inner lives in the meta's own list, yet the name must be unique across nested lists too,
  // because sequences_all finds strips by name at any depth.
  add(&meta->seqbase, SEQ_TYPE_IMAGE, "Inner", 1, 1, 10, 10);
  Sequence *b = add(SEQ_TYPE_IMAGE, "B", 4, 1, 10, 10);

  bAction *act = QKE_action_create("SceneAction");
  AnimData *adt = QKE_animdata_ensure(&scene->id);
  ASSERT_NE(adt, nullptr);
  adt->action = act;
  // The animation data now refers to the action, so its user count has to include that reference.
  act->id.us++;
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->rna_path = QVI_str_dup("sequence_editor.sequences_all[\"B\"].blend_opacity");
  QVI_list_push_back(&act->curves, fcu);

  // The rows run on the same strip, each starting from the previous result. A counter in the
  // written name is dropped before a new one is sought: Take.004 is taken, so the search restarts
  // from Take and finds Take.001 free. The last row is cut to 21 characters.
  const struct {
    const char *value, *result;
  } cases[] = {
      {"Shot", "Shot.001"},
      {"Take.004", "Take.001"},
      {"Inner", "Inner.001"},
      {"Fresh", "Fresh"},
      {"Name longer than twenty-one", "Name longer than twen"},
  };
  std::string old_name = "B";
  for (const auto &c : cases) {
    PointerRNA ptr = strip_ptr(b);
    RNA_string_set(&ptr, "name", c.value);
    EXPECT_EQ(name_of(b), c.result) << c.value;
    // The path is read from the curve again in each row, since a rename may replace the string and
    // leave an earlier pointer stale.
    EXPECT_EQ(std::string(fcu->rna_path),
              std::string("sequence_editor.sequences_all[\"") + c.result + "\"].blend_opacity")
        << "after " << old_name;
    old_name = c.result;
  }
  PointerRNA ptr = strip_ptr(b);
  char *path = RNA_path_from_id_to_struct_build(&ptr);
  EXPECT_STREQ(path, "sequence_editor.sequences_all[\"Name longer than twen\"]");
  // The built path belongs to the caller and has to be freed here.
  MEM_free_block(path);

  /* The curve's path leads back to the strip from the scene. */
  PointerRNA scene_ptr = id_pointer(&scene->id);
  PointerRNA found = {};
  PropertyRNA *prop = nullptr;
  ASSERT_TRUE(RNA_path_resolve_to_property(&scene_ptr, fcu->rna_path, &found, &prop));
  EXPECT_EQ(found.data, b);
  EXPECT_STREQ(RNA_property_identifier_get(prop), "blend_opacity");
}

/* A counter past 999 has four digits; the name part gives way so the name still fits. */
TEST_F(RNASequencerTest, UniqueNamesPastCounter999StayWithinTheVisibleName)
{
  const std::string base = "seventeen_letters"; /* 17 characters */
  add(SEQ_TYPE_IMAGE, base.c_str(), 1, 1, 10);
  // These take every three-digit counter. At 21 characters, the 17 letters plus a dot and three
  // digits just fit; they sit end to end in time, so none overlaps another.
  for (int i = 1; i <= 999; i++) {
    char name[32];
    snprintf(name, sizeof(name), "%s.%03d", base.c_str(), i);
    add(SEQ_TYPE_IMAGE, name, 2, i * 10, 10);
  }
  Sequence *late = add(SEQ_TYPE_IMAGE, "late", 3, 1, 10);
  PointerRNA ptr = strip_ptr(late);
  // The next free counter is 1000. With its dot it needs five characters, 22 in all, so the name
  // part shrinks to 16 letters.
  RNA_string_set(&ptr, "name", base.c_str());
  EXPECT_EQ(name_of(late), "seventeen_letter.1000") << "the name part gives one letter";
  EXPECT_LE(name_of(late).size(), 21u);
  // Shortening the name part could produce a name that is already in use, so the result is
  // compared with all the others.
  for (Sequence *seq = static_cast<Sequence *>(ed->seqbase.first); seq; seq = seq->next) {
    if (seq != late) {
      ASSERT_NE(name_of(seq), name_of(late));
    }
  }
}

TEST_F(RNASequencerTest, SequencesAllListsMetaChildrenRightAfterTheMeta)
{
  add(SEQ_TYPE_IMAGE, "A", 1, 1, 10);
  Sequence *m = add(SEQ_TYPE_META, "M", 2, 1, 10);
  add(&m->seqbase, SEQ_TYPE_IMAGE, "C", 1, 1, 10);
  Sequence *d = add(&m->seqbase, SEQ_TYPE_META, "D", 2, 1, 10);
  add(&d->seqbase, SEQ_TYPE_IMAGE, "E", 1, 1, 10);
  add(SEQ_TYPE_IMAGE, "B", 3, 1, 10);
  // The meta stack entry is not a strip itself; the collection is expected to yield the strip
  // behind parseq, which is M.
  MetaStack *ms = MEM_calloc_struct<MetaStack>("metastack");
  ms->parseq = m;
  QVI_list_push_back(&ed->metastack, ms);
  ed->act_seq = d;

  PointerRNA editor;
  RNA_pointer_make(&scene->id, rna_struct("SequenceEditor"), ed, &editor);
  auto names = [&](const char *collection) {
    std::string out;
    CollectionIterator iter;
    RNA_collection_begin(&editor, collection, &iter);
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      out += name_of(static_cast<Sequence *>(iter.ptr.data));
      EXPECT_EQ(iter.ptr.owner_id, &scene->id);
    }
    RNA_property_collection_finish(&iter);
    return out;
  };
  // Expected order: A, then M with its children C and D, E straight after its parent D, and B
  // last. The plain sequences collection below stops at the top level.
  EXPECT_EQ(names("sequences_all"), "AMCDEB");
  EXPECT_EQ(names("sequences"), "AMB");
  EXPECT_EQ(names("meta_stack"), "M");
  PointerRNA active = RNA_pointer_get(&editor, "active_strip");
  EXPECT_EQ(active.data, d);
  // The active strip comes back with its refined type, not as a plain Sequence.
  EXPECT_EQ(active.type, rna_struct("MetaSequence"));

  /* A strip inside a meta can be the active one; another editor's cannot (it would dangle here
   * once deleted there). */
  Editing other = {};
  Sequence *foreign = add(&other.seqbase, SEQ_TYPE_IMAGE, "F", 1, 1, 10);
  PropertyRNA *active_prop = RNA_struct_lookup_property(&editor, "active_strip");
  char reason[256] = "";
  // The order matters: E is accepted first, so the refused write of the foreign strip can be
  // checked to leave E active.
  for (Sequence *value : {static_cast<Sequence *>(d->seqbase.first), foreign}) {
    // Takes away any refusal left from before, so the text read after the write belongs to that
    // write. The buffer is then emptied so that old text cannot pass for a new reason.
    RNA_property_refusal_take(reason, int(sizeof(reason)));
    RNA_property_pointer_write(&editor, active_prop, strip_ptr(value));
    reason[0] = '\0';
    RNA_property_refusal_take(reason, int(sizeof(reason)));
    if (value == foreign) {
      EXPECT_STREQ(reason, "strip \"F\" is not in this sequence editor");
      EXPECT_EQ(ed->act_seq, static_cast<Sequence *>(d->seqbase.first));
    }
    else {
      EXPECT_STREQ(reason, "");
      EXPECT_EQ(ed->act_seq, value);
    }
  }
  // This editor is a local that the scene does not know, so its strips are freed by hand before it
  // goes out of scope.
  free_strips(&other.seqbase);

  PointerRNA meta = strip_ptr(m);
  PointerRNA child = {};
  // Indices count from zero among the direct children, C then D, so 1 is D.
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &meta, RNA_struct_lookup_property(&meta, "sequences"), 1, &child));
  EXPECT_EQ(child.data, d);
}

TEST_F(RNASequencerTest, RefineFollowsTheStripType)
{
  // Raw numbers are used so that gaps are covered as well: 5, 16 and 31 have no struct of their
  // own and fall back to Sequence, while 8 and 15 share the general effect struct.
  const struct {
    int type;
    StructRNA *expected;
  } cases[] = {
      {0, rna_struct("ImageSequence")},       {1, rna_struct("MetaSequence")},
      {2, rna_struct("SceneSequence")},       {3, rna_struct("MovieSequence")},
      {4, rna_struct("SoundSequence")},       {5, rna_struct("Sequence")},
      {8, rna_struct("EffectSequence")},      {15, rna_struct("EffectSequence")},
      {16, rna_struct("Sequence")},           {24, rna_struct("PluginSequence")},
      {25, rna_struct("WipeSequence")},       {26, rna_struct("GlowSequence")},
      {27, rna_struct("TransformSequence")},  {28, rna_struct("ColorSequence")},
      {29, rna_struct("SpeedControlSequence")}, {30, rna_struct("MulticamSequence")},
      {31, rna_struct("Sequence")},
  };
  for (const auto &c : cases) {
    Sequence *seq = add(c.type, "T", 1, 1, 1);
    EXPECT_EQ(strip_ptr(seq).type, c.expected) << c.type;
    free_strips(&ed->seqbase);
  }
  EXPECT_TRUE(RNA_struct_derives_from(rna_struct("WipeSequence"), rna_struct("EffectSequence")));
}

TEST_F(RNASequencerTest, StripElementOfAFrame)
{
  Sequence *seq = add(SEQ_TYPE_IMAGE, "Images", 1, 10, 8, 10);
  // Ten files with the first two skipped leave eight, one for each frame from 10 to 17.
  seq->anim_startofs = 2;
  // The strip is captured by reference, so assigning seq further down redirects this helper to
  // another strip.
  auto elem_at = [&](int frame) -> std::string {
    PointerRNA ptr = strip_ptr(seq);
    MethodParameterList list;
    std::string name = "none";
    call(&ptr, "getStripElem", &list, [&](MethodParameterList *l) {
      RNA_parameter_store_by_name(l, "frame", &frame);
    });
    void *slot = nullptr;
    RNA_parameter_locate_by_name(&list, "elem", &slot);
    // The slot holds the returned element pointer. It is read, and the name copied, before the
    // parameter list that owns the slot is released.
    if (const StripElem *elem = *static_cast<StripElem **>(slot)) {
      name = elem->name;
    }
    RNA_parameter_list_release(&list);
    return name;
  };
  // Forwards, frame 13 is 3 frames in, plus 2 skipped, giving f005. Flag 0x80 counts from the far
  // end: 7 - 3 + 2 gives f006. Strobe 3 holds each file for three frames, so offset 5 falls back
  // to 3 and gives f005. Strobe 0 must not divide by zero and acts like 1.
  const struct {
    int flag;
    float strobe;
    int frame;
    const char *name;
  } cases[] = {
      {0, 1, 9, "none"},      {0, 1, 10, "f002.png"}, {0, 1, 13, "f005.png"},
      {0, 1, 17, "f009.png"}, {0, 1, 18, "none"},     {0x80, 1, 10, "f009.png"},
      {0x80, 1, 13, "f006.png"}, {0, 3, 15, "f005.png"}, {0, 0, 13, "f005.png"},
  };
  for (const auto &c : cases) {
    seq->flag = c.flag;
    seq->strobe = c.strobe;
    EXPECT_EQ(elem_at(c.frame), c.name) << c.frame << " flag " << c.flag << " strobe " << c.strobe;
  }

  Sequence *movie = add(SEQ_TYPE_MOVIE, "Movie", 2, 10, 100, 1);
  seq = movie;
  EXPECT_EQ(elem_at(500), "f000.png") << "a movie strip answers its file at any frame";
  Sequence *bare = add(SEQ_TYPE_IMAGE, "Bare", 3, 10, 8, 0);
  seq = bare;
  EXPECT_EQ(elem_at(12), "none");
}

/* The strip update frees the sequencer's image caches; proxy and interlace switches do not. */
TEST_F(RNASequencerTest, UpdatesFreeTheImageCachesExceptForProxyAndInterlace)
{
  Sequence *seq = add(SEQ_TYPE_IMAGE, "Images", 1, 10, 8, 8);
  /* The strip's cached still image, with a user of the test's own. */
  ImBuf *still = IMB_imbuf_create(1, 1, 32, 0);
  ASSERT_NE(still, nullptr);
  // Each call adds a user for the strip, so an update that frees the cache drops that one and the
  // test's image stays alive for the next row.
  auto cache = [&] { seq->strip->ibuf_startstill = IMB_imbuf_ref(still); };
  // When the update kept the image, the strip's user is given back here, which keeps the count
  // balanced whatever the outcome.
  auto freed = [&] {
    const bool gone = seq->strip->ibuf_startstill == nullptr;
    if (!gone) {
      IMB_imbuf_release(seq->strip->ibuf_startstill);
      seq->strip->ibuf_startstill = nullptr;
    }
    return gone;
  };
  const struct {
    const char *property;
    bool frees;
  } cases[] = {
      {"use_proxy", false},       {"de_interlace", false}, {"premultiply", false},
      {"flip_x", true},           {"use_crop", true},      {"mute", true},
      {"frame_locked", true},     {"lock", false},         {"selected", false},
  };
  for (const auto &c : cases) {
    cache();
    set_bool(seq, c.property, 1);
    EXPECT_EQ(freed(), c.frees) << c.property;
  }
  cache();
  set_int(seq, "frame_start", 20);
  EXPECT_TRUE(freed());
  // Gives back the test's own user, the last one left.
  IMB_imbuf_release(still);
}

TEST_F(RNASequencerTest, ChangesQueueTheSequencerNotifiers)
{
  Sequence *seq = add(SEQ_TYPE_IMAGE, "Images", 1, 10, 8, 8);
  const struct {
    const char *property;
    unsigned int notifier;
  } cases[] = {
      {"selected", 0x040f0000u},   {"left_handle_selected", 0x040f0000u},
      {"mute", 0x04060000u},       {"frame_start", 0x04060000u},
      {"channel", 0x04060000u},    {"use_crop", 0x04060000u},
      {"strobe", 0x04060000u},     {"blend_opacity", 0x04060000u},
  };
  for (const auto &c : cases) {
    PointerRNA ptr = strip_ptr(seq);
    RNA_notifier_record_clear();
    // The update is called without a write, so the notifier depends on the property and not on a
    // changed value.
    RNA_property_update_with_main(QKE_globals.main, scene, &ptr,
                                  RNA_struct_lookup_property(&ptr, c.property));
    // Stops before the index below could become -1. The last record is compared because an update
    // may queue more than one.
    ASSERT_GE(RNA_notifier_record_count(), 1) << c.property;
    EXPECT_EQ(RNA_notifier_record_at(RNA_notifier_record_count() - 1)->type, c.notifier)
        << c.property;
  }
  PointerRNA ptr = strip_ptr(seq);
  RNA_notifier_record_clear();
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr,
                                RNA_struct_lookup_property(&ptr, "use_proxy"));
  EXPECT_EQ(RNA_notifier_record_count(), 0) << "use_proxy has no notifier";
}

/* Muting a meta strip silences the sound clips inside it. */
TEST_F(RNASequencerTest, MuteRefreshesTheSoundClips)
{
  // Static because the replacement below has to convert to a plain function pointer and so cannot
  // capture a local. It is cleared since it outlives a single run of the test.
  static std::vector<int> mutes;
  mutes.clear();
  const QKE_AudioLibrary saved = QKE_audio;
  QKE_audio.AUD_sequencer_mute = [](AUD_Sound *, AUD_SequencerEntry *, int mute) {
    mutes.push_back(mute);
  };
  int clip = 0;
  Sequence *meta = add(SEQ_TYPE_META, "Meta", 1, 1, 10);
  // The sound needs a non-null clip handle; the replacement never looks at it, so the address of
  // an int will do.
  add(&meta->seqbase, SEQ_TYPE_SOUND, "Sound", 1, 1, 10)->scene_sound = &clip;
  set_bool(meta, "mute", 1);
  set_bool(meta, "mute", 0);
  // The table is restored before the checks, so later tests do not call into this one.
  QKE_audio = saved;
  EXPECT_EQ(mutes, (std::vector<int>{1, 0}));
}

/* A sound strip's clip follows its shown range, the offset counting the trimmed frames. */
TEST_F(RNASequencerTest, SoundStripClipFollowsItsRange)
{
  static std::vector<std::vector<float>> moves;
  moves.clear();
  const QKE_AudioLibrary saved = QKE_audio;
  QKE_audio.AUD_sequencer_move = [](AUD_Sound *, AUD_SequencerEntry *, float start, float end,
                                    float skip) { moves.push_back({start, end, skip}); };
  // Ten frames a second makes the expected seconds easy to read from frame numbers.
  scene->r.frs_sec = 10;
  scene->r.frs_sec_base = 1.0f;
  int clip = 0;
  Sequence *sound = add(SEQ_TYPE_SOUND, "Sound", 1, 10, 40);
  sound->scene_sound = &clip;
  sound->anim_startofs = 5;
  // The strip covers 10 to 50 and is now shown from 20, so the clip plays from 2.0 to 5.0 seconds.
  // The skip adds the 10 trimmed frames to the 5 of anim_startofs, which gives 1.5 seconds.
  set_int(sound, "frame_final_start", 20);
  // Restored before the assertion below, which leaves the test at once when it fails.
  QKE_audio = saved;
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), (std::vector<float>{2.0f, 5.0f, 1.5f}));
}
