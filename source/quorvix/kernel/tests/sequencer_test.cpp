/*
 * Tests two sequencer services: giving a strip a name that is unique across the strip tree, and
 * passing mute states on to the audio library. The naming tests lay out strips in a vector and
 * link them into lists. The mute tests replace the library's mute function with one that records
 * the last state sent for each clip, then compare the states after QKE_seq_update_mute.
 */
#include "QKE_sequencer.h"
#include "QKE_sound_audio.h"

#include "QVI_listbase.h"

#include "scene_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// Writes the two-letter prefix and then the visible part. The copy stops one byte short of the
// field's end, so the zero from the memset ends even a name that is too long.
void set_name(Sequence &seq, const char *visible)
{
  std::memset(seq.name, 0, sizeof(seq.name));
  seq.name[0] = 'S';
  seq.name[1] = 'Q';
  std::strncpy(seq.name + 2, visible, sizeof(seq.name) - 3);
}

TEST(SeqNameUnique, SuffixFollowsTheNamesTaken)
{
  struct Row {
    const char *name;
    std::vector<const char *> top;    /* other strips of the top list */
    std::vector<const char *> nested; /* strips inside a meta strip of the top list */
    const char *name_in;              /* the name the strip asks for */
    const char *expected;
  };
  const Row rows[] = {
      {"free name stays", {"clip"}, {}, "other", "other"},
      {"counter passes taken suffixes", {"clip", "clip.001"}, {}, "clip", "clip.002"},
      {"suffix order does not matter", {"clip.001", "clip"}, {}, "clip", "clip.002"},
      {"cut at the last dot", {"a.b.c"}, {}, "a.b.c", "a.b.001"},
      {"first free counter fills a gap", {"clip", "clip.002"}, {}, "clip", "clip.001"},
      {"another base's numbers do not count", {"clip", "clipx.001", "cli.001"}, {}, "clip",
       "clip.001"},
      {"a counter in a name not made by numbering does not count",
       {"clip", "clip.01", "clip.0001"},
       {},
       "clip",
       "clip.001"},
      {"nested strips count", {"meta"}, {"clip"}, "clip", "clip.001"},
      {"long name keeps 21 characters",
       {"abcdefghijklmnopqrstu"},
       {},
       "abcdefghijklmnopqrstu",
       "abcdefghijklmnopq.001"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Sized once for all strips, because the lists hold pointers into it and a reallocation would
    // leave them dangling.
    std::vector<Sequence> strips(row.top.size() + row.nested.size() + 1);
    ListBase top = {};
    size_t n = 0;
    for (const char *name : row.top) {
      set_name(strips[n], name);
      QVI_list_push_back(&top, &strips[n++]);
    }
    for (const char *name : row.nested) {
      set_name(strips[n], name);
      // The meta strip is the first strip of the top list, so a row with nested names needs at
      // least one top name.
      QVI_list_push_back(&strips[0].seqbase, &strips[n++]);
    }
    Sequence &seq = strips[n];
    set_name(seq, row.name_in);
    QVI_list_push_back(&top, &seq);
    seq_unique_name(&top, &seq);
    EXPECT_STREQ(seq.name + 2, row.expected);
    EXPECT_EQ(seq.name[0], 'S');
  }
}

TEST(SeqNameUnique, UnterminatedNameIsReadWithinItsField)
{
  Sequence seq = {};
  std::memset(seq.name, 'x', sizeof(seq.name));
  ListBase list = {};
  QVI_list_push_back(&list, &seq);
  seq_unique_name(&list, &seq);
  EXPECT_EQ(std::strlen(seq.name + 2), 21u);
}

/* Records the last mute state given to each clip. */
std::map<void *, int> muted;

struct SeqMuteTest : testing::Test {
  Sequence sound_top = {}, meta = {}, sound_in_meta = {}, scene_strip = {};
  Editing ed = {};
  int clips[3] = {};
  Scene scene = {};
  QKE_AudioLibrary saved = {};

  void SetUp() override
  {
    saved = QKE_audio;
    // The replacement cannot capture anything as a plain function pointer, so it writes to the map
    // at namespace scope.
    QKE_audio.AUD_sequencer_mute = [](AUD_Sound *, AUD_SequencerEntry *clip, int mute) {
      muted[clip] = mute;
    };
    muted.clear();
    sound_top.type = SEQ_TYPE_SOUND;
    sound_top.scene_sound = &clips[0];
    meta.type = SEQ_TYPE_META;
    sound_in_meta.type = SEQ_TYPE_SOUND;
    sound_in_meta.scene_sound = &clips[1];
    scene_strip.type = SEQ_TYPE_SCENE;
    scene_strip.scene_sound = &clips[2];
    QVI_list_push_back(&ed.seqbase, &sound_top);
    QVI_list_push_back(&ed.seqbase, &meta);
    QVI_list_push_back(&meta.seqbase, &sound_in_meta);
    QVI_list_push_back(&meta.seqbase, &scene_strip);
    ed.seqbasep = &ed.seqbase;
  }
  void TearDown() override { QKE_audio = saved; }

  // One character for each clip in order: its last mute state, or '-' if the library was not told
  // anything about it.
  std::string states()
  {
    std::string out;
    for (int &clip : clips) {
      out += muted.count(&clip) ? char('0' + muted[&clip]) : '-';
    }
    return out;
  }
};

TEST_F(SeqMuteTest, MuteBitsOfStripsAndEnclosingMetasSilenceClips)
{
  QKE_seq_update_mute(&scene, &ed);
  EXPECT_EQ(states(), "000");
  meta.flag |= SEQ_MUTE;
  QKE_seq_update_mute(&scene, &ed);
  EXPECT_EQ(states(), "011");
  meta.flag = 0;
  sound_top.flag |= SEQ_MUTE;
  QKE_seq_update_mute(&scene, &ed);
  EXPECT_EQ(states(), "100");
}

TEST_F(SeqMuteTest, EditedMetaIsTheOnlyAudibleLevel)
{
  MetaStack ms = {};
  ms.parseq = &meta;
  ms.oldbasep = &ed.seqbase;
  QVI_list_push_back(&ed.metastack, &ms);
  ed.seqbasep = &meta.seqbase;
  scene_strip.flag |= SEQ_MUTE;
  QKE_seq_update_mute(&scene, &ed);
  // The top strip is silenced because it lies outside the open meta strip, the sound inside is
  // heard, and the scene strip is silenced by its own mute bit.
  EXPECT_EQ(states(), "101");
  QKE_seq_update_mute(nullptr, nullptr); /* no editor: nothing */
}

} // namespace
