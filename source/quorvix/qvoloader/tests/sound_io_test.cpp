/* Sound data blocks through the writer and the reader: the record, its properties and packed
 * bytes come back whole, the audio is opened again from the packed bytes or the path (and cached
 * again when it was), the sounds end an undo chunk of their own, and damaged records never keep a
 * stale source, a second owner of a packed file or an unterminated path. */

#include "sound_fixture.h"

#include "QKE_idprop.h"

#include <functional>

using namespace qvo_dbtest;
using namespace qvo_soundtest;

namespace
{

using SoundIO = SoundFixture;

std::string packed_bytes(const PackedFile *pf)
{
  if (!pf || !pf->data) {
    return {};
  }
  return std::string(static_cast<const char *>(pf->data), size_t(pf->size));
}

IDProperty *make_group_with_int(const char *name, int value)
{
  IDProperty *group = IDP_create(IDP_GROUP, {}, "root");
  IDPropertyTemplate val = {};
  val.i = value;
  IDP_group_add(group, IDP_create(IDP_INT, val, name));
  return group;
}

/* The codes of the blocks behind the record stored for address, up to the next record. */
std::vector<std::string> sub_blocks(const Document &doc, const void *address)
{
  std::vector<std::string> codes;
  bool inside = false;
  for (const Block &block : doc.blocks) {
    if (inside) {
      if (block.code != "DATA") {
        break;
      }
      codes.push_back(block.code);
    }
    if (block.head.old == uint64_t(uintptr_t(address)) && block.code == "SO") {
      inside = true;
    }
  }
  return codes;
}

template <size_t N> void fill_text(char (&text)[N])
{
  std::memset(text, 'x', N);
}

const std::string kWave("RIFF\0\0\0\0WAVEfmt \x10\0\0\0", 20);

} // namespace

TEST_F(SoundIO, PackedPlainAndCachedSoundsComeBackWhole)
{
  const struct {
    const char *name;
    bool file;
  } routes[] = {{"undo step", false}, {"document file", true}};
  for (const auto &route : routes) {
    SCOPED_TRACE(route.name);
    fresh_main();
    bSound *packed = add_sound("Packed", "//no/such/file.wav");
    packed->packedfile = make_packedfile(kWave);
    packed->packedfile->seek = 7;
    packed->id.properties = make_group_with_int("take", 3);
    bSound *plain = add_sound("Plain", "/sounds/plain.wav");
    bSound *cached = add_sound("Cached", "/sounds/cached.wav");
    QKE_sound_load(main, cached);
    QKE_sound_cache_buffer(cached, 0);
    ASSERT_NE(cached->cache, nullptr);
    opened() = OpenedSources();

    Main *read_main = nullptr;
    TempDir dir;
    if (route.file) {
      const std::string path = (dir / "sounds.quorv").string();
      ASSERT_EQ(QVO_write_file(main, path.c_str(), 0, nullptr), 1);
      read_main = read(read_document_file(path));
    } else {
      read_main = round_trip();
    }
    ASSERT_NE(read_main, nullptr);
    ASSERT_EQ(QVI_list_count(&read_main->sounds), 3);

    bSound *packed_back = nth<bSound>(read_main, ID_SO, 0);
    bSound *plain_back = nth<bSound>(read_main, ID_SO, 1);
    bSound *cached_back = nth<bSound>(read_main, ID_SO, 2);
    /* Users are counted again by the blocks that use the sounds; here there are none. */
    records.expect_equal("bSound", packed, packed_back, {"us"});
    records.expect_equal("bSound", plain, plain_back, {"us"});
    records.expect_equal("bSound", cached, cached_back, {"us"});
    EXPECT_EQ(plain_back->id.us, 0);

    /* Packed: the bytes, and the audio opened from them although the path does not exist. */
    ASSERT_NE(packed_back->packedfile, nullptr);
    records.expect_equal("PackedFile", packed->packedfile, packed_back->packedfile);
    EXPECT_EQ(packed_bytes(packed_back->packedfile), kWave);
    ASSERT_NE(packed_back->id.properties, nullptr);
    EXPECT_EQ(IDP_group_find_by_name(packed_back->id.properties, "take")->data.val, 3);
    ASSERT_EQ(opened().buffers.size(), 1u);
    EXPECT_EQ(opened().buffers[0].first, packed_back->packedfile->data);
    EXPECT_EQ(opened().buffers[0].second, int(kWave.size()));
    EXPECT_NE(packed_back->handle, nullptr);
    EXPECT_EQ(packed_back->playback_handle, packed_back->handle);
    EXPECT_EQ(packed_back->cache, nullptr);

    /* Plain: opened from its path. */
    EXPECT_EQ(plain_back->packedfile, nullptr);
    EXPECT_NE(plain_back->handle, nullptr);
    EXPECT_EQ(plain_back->playback_handle, plain_back->handle);

    /* Cached: a new cache of its own, which plays. */
    ASSERT_NE(cached_back->cache, nullptr);
    EXPECT_NE(cached_back->cache, cached->cache);
    EXPECT_EQ(cached_back->playback_handle, cached_back->cache);
    EXPECT_EQ(cached_back->cache_on_load, 0);
    EXPECT_EQ(opened().buffered, 1);
    EXPECT_EQ(opened().files,
              (std::vector<std::string>{"/sounds/plain.wav", "/sounds/cached.wav"}));
  }
}

TEST_F(SoundIO, SoundWritesItsRecordPropertiesAndPackedBytesOnly)
{
  bSound *bare = add_sound("Bare", "/a.wav");
  bSound *with_props = add_sound("Props", "/b.wav");
  with_props->id.properties = make_group_with_int("x", 1);
  bSound *packed = add_sound("Packed", "/c.wav");
  packed->packedfile = make_packedfile(kWave);
  /* Runtime sources are no sub-blocks. */
  QKE_sound_load(main, bare);
  QKE_sound_cache_buffer(bare, 0);

  const Document doc = parse_document(write_undo());
  EXPECT_EQ(doc.count("SO"), 3);
  EXPECT_TRUE(sub_blocks(doc, bare).empty());
  EXPECT_EQ(sub_blocks(doc, with_props).size(), 2u); /* the group and its member */
  EXPECT_EQ(sub_blocks(doc, packed).size(), 2u);
}

TEST_F(SoundIO, UnchangedSoundSharesItsUndoChunk)
{
  bSound *sound = add_sound("Loop", "/loop.wav");
  sound->packedfile = make_packedfile(std::string(300, 's'));
  Group *group = add<Group>(ID_GR, "Group"); /* written after sounds */
  group->layer = 1;

  MemFile first = {};
  ASSERT_EQ(QVO_write_undo(main, nullptr, &first, 0), 1);
  group->layer = 2;
  MemFile second = {};
  ASSERT_EQ(QVO_write_undo(main, &first, &second, 0), 1);

  /* The chunk that holds the sound's packed bytes. */
  const std::string needle(300, 's');
  const MemFileChunk *holder = nullptr;
  for (const MemFileChunk *c = static_cast<const MemFileChunk *>(second.chunks.first); c;
       c = c->next) {
    if (std::string(c->buffer, size_t(c->size)).find(needle) != std::string::npos) {
      holder = c;
    }
  }
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->shared, 1);
  EXPECT_EQ(std::string(holder->buffer, size_t(holder->size)).find("GRGroup"), std::string::npos);

  QVO_memfile_free(&second);
  QVO_memfile_free(&first);
}

TEST_F(SoundIO, DamagedRecordsGiveConsistentSounds)
{
  struct Row {
    const char *name;
    /* stored: the record as written; original: the sound in memory. */
    std::function<void(bSound *stored, bSound *original)> damage;
    bool packed_kept;
    bool cached;
  };
  const Row rows[] = {
      {"intact", [](bSound *, bSound *) {}, true, false},
      {"stale sources point at the packed file",
       [](bSound *s, bSound *o) {
         store_address(s->handle, o->packedfile);
         store_address(s->playback_handle, o->packedfile);
       },
       true, false},
      {"stale cache address: cached again, never read",
       [](bSound *s, bSound *) { s->cache = reinterpret_cast<void *>(uintptr_t(0xdeadbeef0)); },
       true, true},
      {"cache flag stored without cache", [](bSound *s, bSound *) { s->cache_on_load = 1; }, true,
       false},
      {"old packed field names the same packed file",
       [](bSound *s, bSound *o) { store_address(s->newpackedfile, o->packedfile); }, true, false},
      {"packed file is the record itself",
       [](bSound *s, bSound *o) { store_address(s->packedfile, o); }, false, false},
      {"packed file missing",
       [](bSound *s, bSound *) {
         s->packedfile = reinterpret_cast<PackedFile *>(uintptr_t(0x12340));
       },
       false, false},
      {"path without terminator", [](bSound *s, bSound *) { fill_text(s->name); }, true, false},
      {"legacy curves name a sound", [](bSound *s, bSound *o) { store_address(s->ipo, o); }, true,
       false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fresh_main();
    bSound *sound = add_sound(row.name, "/snd/damaged.wav");
    sound->packedfile = make_packedfile(kWave);
    Document doc = parse_document(write_undo());
    row.damage(record_of<bSound>(block_of(doc, sound)), sound);

    opened() = OpenedSources();
    testing::internal::CaptureStdout();
    Main *read_main = read(serialize(doc));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(read_main, nullptr);
    ASSERT_EQ(QVI_list_count(&read_main->sounds), 1);
    bSound *back = static_cast<bSound *>(read_main->sounds.first);

    EXPECT_NE(std::memchr(back->name, 0, sizeof(back->name)), nullptr);
    EXPECT_EQ(back->newpackedfile, nullptr);
    EXPECT_EQ(back->ipo, nullptr);
    EXPECT_EQ(back->cache_on_load, 0);
    EXPECT_EQ(back->packedfile != nullptr, row.packed_kept);
    if (row.packed_kept) {
      EXPECT_EQ(packed_bytes(back->packedfile), kWave);
      ASSERT_EQ(opened().buffers.size(), 1u);
      EXPECT_EQ(opened().buffers[0].first, back->packedfile->data);
    } else {
      /* Without its bytes the sound falls back to its path. */
      EXPECT_TRUE(opened().buffers.empty());
      EXPECT_EQ(opened().files.size(), 1u);
    }
    /* Whatever was stored, the sources are the ones this read opened. */
    ASSERT_NE(back->handle, nullptr);
    EXPECT_NE(back->handle, static_cast<void *>(sound->packedfile));
    EXPECT_EQ(back->cache != nullptr, row.cached);
    EXPECT_EQ(back->playback_handle, row.cached ? back->cache : back->handle);
  }
}

TEST_F(SoundIO, SoundStripOfAReadSceneHearsTheSoundLoadedAfterIt)
{
  /* Scenes are linked before sounds: the strip's entry reads the sound's playback field, which
   * is filled only when the sound itself is linked. */
  bSound *sound = add_sound("Music", "/music/theme.ogg");
  Scene *scene = add<Scene>(ID_SC, "Edit");
  scene->r.frs_sec = 25;
  scene->r.frs_sec_base = 1.0f;
  Editing *ed = MEM_calloc_struct<Editing>("test editing");
  ed->seqbasep = &ed->seqbase;
  Sequence *seq = MEM_calloc_struct<Sequence>("test strip");
  std::strcpy(seq->name, "SQMusic");
  seq->type = SEQ_TYPE_SOUND;
  seq->sound = sound;
  seq->volume = 0.5f;
  seq->start = seq->startdisp = 1;
  seq->len = 100;
  seq->enddisp = 101;
  seq->strip = MEM_calloc_struct<Strip>("test strip data");
  seq->strip->us = 1;
  QVI_list_push_back(&ed->seqbase, seq);
  scene->ed = ed;

  Main *read_main = round_trip();
  ASSERT_NE(read_main, nullptr);
  Scene *scene_back = nth<Scene>(read_main, ID_SC);
  bSound *sound_back = nth<bSound>(read_main, ID_SO);
  ASSERT_NE(scene_back, nullptr);
  ASSERT_NE(sound_back, nullptr);
  ASSERT_NE(scene_back->sound_scene, nullptr);
  ASSERT_NE(scene_back->ed, nullptr);
  Sequence *seq_back = static_cast<Sequence *>(scene_back->ed->seqbase.first);
  ASSERT_NE(seq_back, nullptr);
  EXPECT_EQ(seq_back->sound, sound_back);
  EXPECT_EQ(sound_back->id.us, 1); /* the strip's */
  EXPECT_NE(seq_back->scene_sound, nullptr);
  ASSERT_EQ(opened().entry_sources.size(), 1u);
  EXPECT_EQ(opened().entry_sources[0], &sound_back->playback_handle);
  EXPECT_NE(sound_back->playback_handle, nullptr);
}
