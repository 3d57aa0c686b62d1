/* The sound operators on a scene with a sequence editor, run through exec and invoke as the
 * window manager would; the sound file comes from a Debian package. */
#include "ED_sound.h"

#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_sound.h"
#include "QKE_sound_audio.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "SEQ_sequencer.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "qv_test_debian_package.h"

#include "AUD_Interface.h"
#include "AUD_Waveform.h"

#include "id_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "sound_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Runs the sound open, pack and unpack operators against a fresh main database, scene and context
// for each test. The fixture swaps the sound-source entries of QKE_audio for real library calls
// while scenes keep the library that was installed before, and a static set of sources decides
// which library frees a handle. Tests make operators with op(), set their properties, call on_exec
// or on_invoke directly, and read the outcome from the return value, the last report and the
// database. TearDown undoes this in dependency order, with QKE_audio restored last.
class SoundOpsTest : public ::testing::Test
{
protected:
  bContext *C = nullptr;
  Scene *scene = nullptr;
  wmWindowManager wm{};
  ReportList reports{};
  std::vector<wmOperator *> ops;
  fs::path dir;

  static void SetUpTestSuite()
  {
    // The static flag makes the kernel start-up run once per process, even when the suite is set
    // up again by a repeated run.
    static bool started = false;
    if (!started) {
      QKE_kernel_init();
      QKE_anim_hooks_install();
      QKE_sound_idtype_init();
      SEQ_hooks_install();
      started = true;
    }
  }
  /* The kernel's sound calls go to the audio library, as the program's start-up sets them. */
  /* Scenes keep the silent library's sequencers; only sound sources are the real library's. */
  static inline QKE_AudioLibrary saved_audio{};
  // The lambdas below become plain function pointers and so cannot capture; what they share has to
  // be static.
  static inline std::set<AUD_Sound *> sources;
  // Records each non-null handle made by the real library and passes it through unchanged. A
  // failed load stays null and is not recorded, so callers still see the failure.
  static AUD_Sound *keep(AUD_IFactory *source)
  {
    if (source) {
      sources.insert(source);
    }
    return source;
  }
  void install_audio_library()
  {
    // The copy has to come before the first slot is replaced: TearDown restores from it, and the
    // delete slot forwards to it.
    saved_audio = QKE_audio;
    QKE_audio.AUD_factory_from_file = [](const char *path) -> AUD_Sound * {
      return keep(AUD_sound_load_file(path));
    };
    QKE_audio.AUD_factory_from_buffer = [](const void *bytes, int size) -> AUD_Sound * {
      return keep(AUD_sound_load_memory(static_cast<const unsigned char *>(bytes), size_t(size)));
    };
    // Buffering yields a handle of its own, which is recorded too, so a cached sound has both its
    // source and its cache in the set.
    QKE_audio.AUD_factory_buffered = [](AUD_Sound *source) -> AUD_Sound * {
      return keep(AUD_sound_buffer(static_cast<AUD_IFactory *>(source)));
    };
    QKE_audio.AUD_factory_delete = [](AUD_Sound *source) {
      // erase returns 1 for a handle of the real library and 0 for any other, so the test also
      // forgets the handle before it is freed. Handles made by the earlier library go back to that
      // library's own delete.
      if (sources.erase(source)) {
        AUD_sound_free(static_cast<AUD_IFactory *>(source));
      }
      else {
        saved_audio.AUD_factory_delete(source);
      }
    };
    QKE_audio.AUD_sound_read_waveform = [](AUD_Sound *source, float *buffer, int count) {
      // A negative result is raised to 0, so callers of this slot get a count of samples: -1
      // becomes 0, 4 stays 4.
      return std::max(AUD_sound_read_waveform(static_cast<AUD_IFactory *>(source), buffer, count),
                      0);
    };
  }

  // The audio slots are replaced before the scene exists, and RNA is started before the operator
  // types define their properties with it. The scene is added to the main database that the
  // context is then given.
  void SetUp() override
  {
    install_audio_library();
    QKE_globals_init();
    RNA_init();
    ED_operatortypes_sound();
    QKE_report_list_init(&reports, RPT_STORE);
    scene = QKE_scene_add("Scene");
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    CTX_set_scene(C, scene);
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    dir = fs::temp_directory_path() / ("qv_sound_ops_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  // Operators go before the types they point to, and the types before RNA. The main database is
  // destroyed while the replaced delete slot is still in place, so sounds freed with it reach the
  // library that made them.
  void TearDown() override
  {
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
    fs::remove_all(dir);
    QKE_audio = saved_audio;
  }
  // Creates an operator that stores its reports in the fixture's list and is released in TearDown;
  // callers must not release it. An unknown name fails the test and gives null.
  wmOperator *op(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    wmOperator *made = ot ? wm_operator_instance_create(&wm, ot, nullptr, &reports) : nullptr;
    if (made) {
      ops.push_back(made);
    }
    return made;
  }
  // Looks at the newest report only: an empty string means there is none or that it has another
  // type, even if an older one would match.
  std::string last_report(ReportType type) const
  {
    auto *r = static_cast<Report *>(reports.list.last);
    return r && r->type == type ? r->message : "";
  }
  // Path of a real wave file, or an empty string when the package cannot be had, which the caller
  // turns into a skipped test.
  std::string damn_wav()
  {
    std::string why;
    const std::string root =
        qv_test::debian_package_root(QV_SOUND_TEST_CACHE, "lbreakout2-data", &why);
    return root.empty() ? std::string() : root + "/usr/share/games/lbreakout2/sounds/damn.wav";
  }
  /* A sound strip made active, its sound carrying four packed bytes. */
  bSound *packed_strip_sound(const char *path)
  {
    Editing *ed = seq_editing_ensure(scene, 1);
    auto *seq = static_cast<Sequence *>(MEM_alloc_block_zeroed(sizeof(Sequence), "addseq"));
    seq->type = SEQ_TYPE_SOUND;
    QVI_list_push_back(&ed->seqbase, seq);
    // Pack and unpack work on the active strip, so without this line their poll would refuse.
    ed->act_seq = seq;
    auto *sound = reinterpret_cast<bSound *>(
        QKE_id_create_in_list(&QKE_globals.main->sounds, ID_SO, "Packed"));
    // Bounded by the size of the name field; a longer path would be cut short.
    std::snprintf(sound->name, sizeof(sound->name), "%s", path);
    sound->packedfile = QKE_packedfile_new_from_memory(MEM_alloc_block_zeroed(4, "bytes"), 4);
    seq->sound = sound;
    return sound;
  }
};

/* A file that gives no sound leaves none behind; the report names no file, so a line on
 * standard error says which and why. */
TEST_F(SoundOpsTest, FilesThatGiveNoSoundLeaveNoneAndSayWhy)
{
  // The stream is a temporary, closed at the end of its statement, so the text is on disk before
  // the operator opens it.
  const fs::path text = dir / "notes.txt";
  std::ofstream(text) << "not a sound\n";
  // The three rows fail for different reasons: readable but not audio, absent, and a directory.
  // Only the text on standard error tells them apart; the report is the same for all.
  const struct {
    std::string path, said;
  } rows[] = {
      {text.string(), text.string() + ": not a sound the audio library can read\n"},
      {(dir / "missing.wav").string(),
       (dir / "missing.wav").string() + ": No such file or directory\n"},
      {dir.string(), dir.string() + ": Is a directory\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.path);
    wmOperator *o = op("SOUND_OT_open");
    RNA_string_set(o->ptr, "path", row.path.c_str());
    // Capture spans just the exec call, so the comparison with the row's text, newline included,
    // is exact.
    testing::internal::CaptureStderr();
    EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.said);
    EXPECT_EQ(last_report(RPT_ERROR), "Unsupported audio format");
    // The loop shares one database, so a sound left behind by one row would also fail the rows
    // after it.
    EXPECT_EQ(QKE_globals.main->sounds.first, nullptr);
  }
}

TEST_F(SoundOpsTest, OpeningAWaveFileWithCacheHoldsItsSamples)
{
  const std::string wav = damn_wav();
  if (wav.empty()) {
    GTEST_SKIP() << "the Debian package lbreakout2-data is not available";
  }
  wmOperator *o = op("SOUND_OT_open");
  RNA_string_set(o->ptr, "path", wav.c_str());
  RNA_boolean_set(o->ptr, "cache", true);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  auto *sound = static_cast<bSound *>(QKE_globals.main->sounds.first);
  ASSERT_NE(sound, nullptr);
  EXPECT_NE(sound->cache, nullptr);
  // Playback has to go through the buffered handle, not the file's own, once the cache exists.
  EXPECT_EQ(sound->playback_handle, sound->cache);
  // Two floats per sample: 4 samples fill all 8.
  float pairs[8];
  EXPECT_EQ(QKE_sound_read_waveform(sound, pairs, 4), 4) << "the cache has the samples";
}

TEST_F(SoundOpsTest, UnpackingWithAutoPackWarnsItWillBePackedAgain)
{
  // The file is never written to disk; the strip's sound has only its packed bytes.
  packed_strip_sound((dir / "gone.wav").c_str());
  QKE_globals.file_flags |= QKE_FILE_AUTOPACK;
  wmOperator *o = op("SOUND_OT_unpack");
  // The event is null, so this also holds invoke to not reading it on this path.
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_FINISHED);
  EXPECT_EQ(last_report(RPT_WARNING),
            "AutoPack is enabled, so image will be packed again on file save.");
}

TEST_F(SoundOpsTest, UnpackMenuOffersWhatEachPlaceAllows)
{
  // Not created yet, which is why the second case expects "Create" for both places; the file is
  // written further down.
  const std::string elsewhere = (dir / "x.wav").string();
  const struct {
    std::string path;
    std::vector<std::pair<std::string, int>> entries;
  } cases[] = {
      /* Already at the local path: only the entries for its own path. */
      {"//sounds/x.wav", {{"Remove Pack", PF_NOOP}, {"Create //sounds/x.wav", PF_WRITE_ORIGINAL}}},
      {elsewhere,
       {{"Remove Pack", PF_NOOP},
        {"Create //sounds/x.wav", PF_WRITE_LOCAL},
        {"Create " + elsewhere, PF_WRITE_ORIGINAL}}},
  };
  // The path is passed to the menu function separately, so the sound's own name can be empty; only
  // its packed bytes matter here.
  bSound *sound = packed_strip_sound("");
  for (const auto &c : cases) {
    SoundUnpackEntry entries[5];
    const int n = sound_unpack_menu_entries(c.path.c_str(), sound->packedfile, entries);
    std::vector<std::pair<std::string, int>> got;
    // Only the first n entries are filled; comparing the whole list checks count, order, labels
    // and methods at once.
    for (int i = 0; i < n; i++) {
      got.emplace_back(entries[i].label, entries[i].method);
    }
    EXPECT_EQ(got, c.entries) << c.path;
  }
  /* A file with the packed bytes is identical; other bytes differ. */
  std::ofstream(elsewhere, std::ios::binary).write("\0\0\0\0", 4);
  SoundUnpackEntry entries[5];
  int n = sound_unpack_menu_entries(elsewhere.c_str(), sound->packedfile, entries);
  // The original-path choice comes last, so it is found from the end: with n entries it is at n -
  // 1.
  EXPECT_STREQ(entries[n - 1].label, ("Use " + elsewhere + " (identical)").c_str());
  EXPECT_EQ(entries[n - 1].method, PF_USE_ORIGINAL);
  // Five bytes against the four packed ones, and the stream is closed again before the next call
  // reads the file.
  std::ofstream(elsewhere, std::ios::binary) << "other";
  n = sound_unpack_menu_entries(elsewhere.c_str(), sound->packedfile, entries);
  // A differing file gives two choices in place of one, so "Use" moves to n - 2 and "Overwrite"
  // takes n - 1.
  EXPECT_STREQ(entries[n - 2].label, ("Use " + elsewhere + " (differs)").c_str());
  EXPECT_STREQ(entries[n - 1].label, ("Overwrite " + elsewhere).c_str());
  EXPECT_EQ(entries[n - 1].method, PF_WRITE_ORIGINAL);
}

TEST_F(SoundOpsTest, RemovePackKeepsThePathAndDropsTheBytes)
{
  bSound *sound = packed_strip_sound((dir / "kept.wav").c_str());
  wmOperator *o = op("SOUND_OT_unpack");
  // Setting the method and calling exec takes the route of a chosen menu entry, without the menu.
  RNA_enum_set(o->ptr, "method", PF_NOOP);
  EXPECT_EQ(RNA_enum_get(o->ptr, "method"), PF_NOOP) << "the menu's method is an item";
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  EXPECT_EQ(sound->packedfile, nullptr);
  // The name must survive, since with the bytes gone it is the sound's only link to its data.
  EXPECT_EQ(std::string(sound->name), (dir / "kept.wav").string());
}

TEST_F(SoundOpsTest, PackAndUnpackNeedAnActiveSoundStrip)
{
  for (const char *idname : {"SOUND_OT_pack", "SOUND_OT_unpack"}) {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    ASSERT_NE(ot, nullptr);
    // The scene has no strip yet, so both polls must refuse.
    EXPECT_FALSE(ot->on_poll(C)) << idname;
  }
  packed_strip_sound("//a.wav");
  EXPECT_TRUE(WM_operatortype_lookup_silent("SOUND_OT_pack")->on_poll(C));
  // op() appends the new operator before the arguments are evaluated, so ops.back() is that same
  // operator. The strip's sound already holds packed bytes, so there is nothing to pack.
  EXPECT_EQ(op("SOUND_OT_pack")->type->on_exec(C, ops.back()), OPERATOR_CANCELLED)
      << "already packed";
}

} // namespace
