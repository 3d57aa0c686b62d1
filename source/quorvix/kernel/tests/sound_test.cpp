/* Sounds and scene audio against a recording audio library: the calls the kernel makes (device
 * settings, which source a sound opens, sequencer entries in seconds, playback and scrubbing)
 * are checked where they cross into the library; behind the recorder the silent library runs,
 * so handles, entries and sources are real and the leak check sees every one of them freed. */

#include "main_fixture.h"

#include "QKE_context.h"
#include "QKE_kernel.h"
#include "QKE_packedfile.h"
#include "QKE_scene.h"
#include "QKE_sound.h"
#include "QKE_sound_audio.h"
#include "qv_test_wait.h"

#include "anim_types.h"
#include "packedfile_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "sound_types.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

/* What crossed into the audio library. */
struct AudioLog {
  // The members stand in the order of the parameters of AUD_device_init, since the recorder fills
  // the struct by position.
  struct DeviceInit {
    int device, format, rate, channels, buffersize;
  };
  // The source is kept as the address of the field that holds it, so a test can tell which field
  // of a sound or scene the entry was tied to.
  struct Add {
    void **source_field;
    float start, end, skip;
    void *data;
  };
  std::vector<DeviceInit> inits;
  std::vector<std::string> files;
  std::vector<std::pair<const void *, int>> buffers;
  std::vector<Add> adds;
  std::vector<std::pair<void *, int>> loops_count;
  // Kept apart from the handle and count pairs, so a test can clear and count the loop times
  // alone.
  std::vector<float> loop_times;
  std::vector<float> seeks;
  // A handle can be moved in two ways, by a plain seek or through the sequencer. The separate
  // lists show which of them the kernel chose.
  std::vector<float> sequencer_seeks;
  std::vector<int> mutes;
  int resumes = 0;
  int locks = 0;
  int unlocks = 0;
  // Data and volume function of the sequencer created last. Tests call the volume function
  // directly, as the library would while mixing.
  void *sequencer_data = nullptr;
  AUD_VolumeFunction volume = nullptr;
  /* Devices the recorder refuses to open, and whether file sources fail. */
  std::vector<int> failing_devices;
  bool files_fail = false;
};

// Global because the library's entries are plain function pointers, so the recording lambdas
// cannot capture a log of their own.
AudioLog g_log;

const QKE_AudioLibrary &silent()
{
  return *QKE_audio_silent_library();
}

QKE_AudioLibrary recording_library()
{
  // Starts as a full copy of the silent library, so functions not replaced below go straight to it
  // without being logged.
  QKE_AudioLibrary lib = silent();
  lib.AUD_device_init = [](int device, int format, int rate, int channels, int buffersize) {
    // Logged before the refusal is decided, so a failed attempt shows up in the list as well.
    g_log.inits.push_back({device, format, rate, channels, buffersize});
    for (int failing : g_log.failing_devices) {
      if (failing == device) {
        // A refused device also closes whatever the silent library had open, so no earlier device
        // stays in use behind the failure.
        silent().AUD_device_exit();
        return 0;
      }
    }
    return silent().AUD_device_init(device, format, rate, channels, buffersize);
  };
  lib.AUD_device_lock = [] {
    g_log.locks++;
    silent().AUD_device_lock();
  };
  lib.AUD_device_unlock = [] {
    g_log.unlocks++;
    silent().AUD_device_unlock();
  };
  /* Stands in for a decoder that finds every file, so paths need not exist; the silent
   * library's own check of the file is tested apart. */
  lib.AUD_factory_from_file = [](const char *path) -> AUD_Sound * {
    g_log.files.push_back(path);
    // The path's own characters, with the ending zero, serve as the source's bytes. The silent
    // library is called directly and not through the recorder, so a file source does not also
    // appear among the logged buffers.
    return g_log.files_fail ? nullptr
                            : silent().AUD_factory_from_buffer(path, int(std::strlen(path)) + 1);
  };
  lib.AUD_factory_from_buffer = [](const void *bytes, int size) {
    // The address is logged with the size, so a test can check that the packed bytes themselves
    // were handed over and not a copy.
    g_log.buffers.emplace_back(bytes, size);
    return silent().AUD_factory_from_buffer(bytes, size);
  };
  lib.AUD_handle_resume = [](AUD_Handle *handle) {
    g_log.resumes++;
    return silent().AUD_handle_resume(handle);
  };
  lib.AUD_handle_seek = [](AUD_Handle *handle, float seconds) {
    // A seek is logged even if the silent library then reports a failure.
    g_log.seeks.push_back(seconds);
    return silent().AUD_handle_seek(handle, seconds);
  };
  lib.AUD_handle_seek_sequencer = [](AUD_Handle *handle, float seconds) {
    g_log.sequencer_seeks.push_back(seconds);
    return silent().AUD_handle_seek_sequencer(handle, seconds);
  };
  lib.AUD_handle_set_loop = [](AUD_Handle *handle, int count, float time) {
    g_log.loops_count.emplace_back(handle, count);
    g_log.loop_times.push_back(time);
    return silent().AUD_handle_set_loop(handle, count, time);
  };
  lib.AUD_sequencer_create = [](void *data, AUD_VolumeFunction volume) {
    g_log.sequencer_data = data;
    g_log.volume = volume;
    return silent().AUD_sequencer_create(data, volume);
  };
  lib.AUD_sequencer_add = [](AUD_Sound *sequencer, AUD_Sound **source_field, float start, float end,
                             float skip, void *data) {
    // Logs the times already converted to seconds, as the kernel passes them.
    g_log.adds.push_back({source_field, start, end, skip, data});
    return silent().AUD_sequencer_add(sequencer, source_field, start, end, skip, data);
  };
  lib.AUD_sequencer_mute = [](AUD_Sound *sequencer, AUD_SequencerEntry *entry, int mute) {
    g_log.mutes.push_back(mute);
    silent().AUD_sequencer_mute(sequencer, entry, mute);
  };
  return lib;
}

// Runs each test with the recorder installed in place of the audio library. The hooks and
// preferences it changes are global, so they are saved first and put back at the end.
struct SoundTest : MainFixture {
  QKE_SceneHooks saved_scene_hooks = {};
  void (*saved_reload)(ID *) = nullptr;
  UserDef saved_userdef = {};

  void SetUp() override
  {
    MainFixture::SetUp();
    // Saved before the kernel and sound set-up below, which may install hooks of their own.
    saved_scene_hooks = QKE_scene_hooks;
    saved_reload = QKE_sound_reload_hook;
    saved_userdef = QKE_userdef;
    QKE_kernel_init();
    QKE_sound_idtype_init();
    // A fresh log also clears the failure switches a previous test may have set.
    g_log = AudioLog();
    QKE_audio = recording_library();
    // A forced device of -1 means none, so the device comes from the user preferences.
    QKE_sound_force_device(-1);
    QKE_sound_hooks = {};
    // Paths that begin with "//" resolve against the folder of this name, so "//sounds/boom.wav"
    // becomes "/projects/film/sounds/boom.wav".
    std::strcpy(bmain()->name, "/projects/film/shot.quorv");
  }

  void TearDown() override
  {
    MainFixture::TearDown(); /* frees scenes and sounds through the kernel */
    // The device closes after the scenes and sounds are gone, and the recorder stays installed
    // until then, so handles and sources are released through the library table that made them.
    QKE_sound_exit();
    QKE_audio = silent();
    QKE_sound_force_device(-1);
    QKE_sound_hooks = {};
    QKE_scene_hooks = saved_scene_hooks;
    QKE_sound_reload_hook = saved_reload;
    QKE_userdef = saved_userdef;
  }

  void open_silent_device()
  {
    QKE_userdef.audiodevice = QKE_SOUND_DEVICE_NULL;
    QKE_sound_init(bmain());
    // Clears the attempt made here, so a test sees just the device openings it causes itself.
    g_log.inits.clear();
  }

  // Makes a sound block with a path but without a source. The handles stay null until the test
  // calls QKE_sound_load.
  bSound *add_sound(const char *name, const char *path)
  {
    bSound *sound = reinterpret_cast<bSound *>(add_bare_block(list(ID_SO), ID_SO, name));
    std::strcpy(sound->name, path);
    return sound;
  }

  // The frame rate is fps / fps_base, so 30 with 1.001 gives NTSC's 29.97 frames a second. The
  // main database owns the scene, and teardown frees it.
  Scene *add_scene(const char *name, int fps, float fps_base)
  {
    Scene *scene = QKE_scene_add(name);
    scene->r.frs_sec = short(fps);
    scene->r.frs_sec_base = fps_base;
    return scene;
  }
};

/* A strip as the sequencer would hold it, freed by the test. */
struct TestStrip {
  Sequence *seq = MEM_calloc_struct<Sequence>("test strip");
  TestStrip(const char *name, float volume)
  {
    std::snprintf(seq->name, sizeof(seq->name), "SQ%s", name);
    seq->volume = volume;
  }
  ~TestStrip() { MEM_free_block(seq); }
  // A copy would free the same strip a second time.
  TestStrip(const TestStrip &) = delete;
  TestStrip &operator=(const TestStrip &) = delete;
};

PackedFile *pack_bytes(const std::string &bytes)
{
  // The block is exactly as long as the text, without an ending zero, so "RIFF....WAVE" gives 12
  // bytes. It passes to the packed file, and freeing that frees it too.
  void *data = MEM_alloc_block(bytes.size(), "test packed");
  std::memcpy(data, bytes.data(), bytes.size());
  return QKE_packedfile_new_from_memory(data, int(bytes.size()));
}

} // namespace

/* ---------------------------------------------------------------------- */
/* Device                                                                  */

TEST(SoundDevice, NamesInAnyLetterCase)
{
  const struct {
    const char *name;
    const char *input;
    int expected;
  } rows[] = {
      {"openal lower", "openal", QKE_SOUND_DEVICE_OPENAL},
      {"openal mixed", "OpenAL", QKE_SOUND_DEVICE_OPENAL},
      {"null", "NULL", QKE_SOUND_DEVICE_NULL},
      {"sdl", "sdl", QKE_SOUND_DEVICE_SDL},
      {"jack", "Jack", QKE_SOUND_DEVICE_JACK},
      {"unknown", "pulse", -1},
      {"prefix of a name", "open", -1},
      {"empty", "", -1},
      {"null pointer", nullptr, -1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The whole name has to match, whatever its letter case: a prefix such as "open" gives -1,
    // just like an empty or null name.
    EXPECT_EQ(QKE_sound_device_from_name(row.input), row.expected);
  }
}

TEST_F(SoundTest, DeviceSettingsFallBackToDefaultsBelowTheirLimits)
{
  const struct {
    const char *name;
    int rate, channels, buffersize, format;
    AudioLog::DeviceInit expected;
  } rows[] = {
      {"all unset", 0, 0, 0, 0, {0, 18, 44100, 2, 1024}},
      {"rate 0, channels 0, buffer 64", 0, 0, 64, 18, {0, 18, 44100, 2, 1024}},
      {"just below the limits", 7999, -1, 127, -3, {0, 18, 44100, 2, 1024}},
      {"at the limits", 8000, 1, 128, 1, {0, 1, 8000, 1, 128}},
      {"chosen settings", 48000, 6, 4096, 36, {0, 36, 48000, 6, 4096}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    g_log.inits.clear();
    QKE_userdef.audiodevice = QKE_SOUND_DEVICE_NULL;
    QKE_userdef.audiorate = row.rate;
    QKE_userdef.audiochannels = row.channels;
    QKE_userdef.mixbufsize = row.buffersize;
    QKE_userdef.audioformat = row.format;
    // Each setting is judged by itself: in the second row the format 18 is kept while the other
    // three fall back. The lowest accepted values are rate 8000, 1 channel, a buffer of 128 and
    // format 1.
    QKE_sound_init(bmain());
    // The silent device opens at once, so there is one attempt and no fallback.
    ASSERT_EQ(g_log.inits.size(), 1u);
    const AudioLog::DeviceInit &got = g_log.inits[0];
    EXPECT_EQ(got.device, row.expected.device);
    EXPECT_EQ(got.format, row.expected.format);
    EXPECT_EQ(got.rate, row.expected.rate);
    EXPECT_EQ(got.channels, row.expected.channels);
    EXPECT_EQ(got.buffersize, row.expected.buffersize);
  }
}

TEST_F(SoundTest, ForcedDeviceWinsAndAFailedDeviceFallsBackToSilence)
{
  QKE_userdef.audiodevice = QKE_SOUND_DEVICE_SDL;
  QKE_userdef.audiorate = 48000;

  /* "-setaudio openal": the silent library has no OpenAL, so the silent device opens instead,
   * with the same settings. */
  QKE_sound_force_device(QKE_sound_device_from_name("openal"));
  QKE_sound_init(bmain());
  ASSERT_EQ(g_log.inits.size(), 2u);
  EXPECT_EQ(g_log.inits[0].device, QKE_SOUND_DEVICE_OPENAL);
  EXPECT_EQ(g_log.inits[1].device, QKE_SOUND_DEVICE_NULL);
  EXPECT_EQ(g_log.inits[1].rate, 48000);

  /* An unknown name gives -1: the preference is used again. */
  g_log.inits.clear();
  QKE_sound_force_device(QKE_sound_device_from_name("pulse"));
  QKE_sound_init(bmain());
  // Just the first attempt is checked. Whether a fallback follows depends on the silent library's
  // answer for this device.
  ASSERT_FALSE(g_log.inits.empty());
  EXPECT_EQ(g_log.inits[0].device, QKE_SOUND_DEVICE_SDL);

  /* "-noaudio" forces the silent device, which opens at the first try. */
  g_log.inits.clear();
  QKE_sound_force_device(QKE_SOUND_DEVICE_NULL);
  QKE_sound_init(bmain());
  ASSERT_EQ(g_log.inits.size(), 1u);
  EXPECT_EQ(g_log.inits[0].device, QKE_SOUND_DEVICE_NULL);

  /* JACK is known by name but never opened here. */
  g_log.inits.clear();
  QKE_sound_force_device(QKE_SOUND_DEVICE_JACK);
  QKE_sound_init(bmain());
  ASSERT_EQ(g_log.inits.size(), 2u);
  EXPECT_EQ(g_log.inits[1].device, QKE_SOUND_DEVICE_NULL);
}

/* ---------------------------------------------------------------------- */
/* Sound data blocks                                                       */

TEST_F(SoundTest, NewSoundIsNamedAfterItsFileAndKeepsThePathAsGiven)
{
  const struct {
    const char *name;
    const char *path;
    const char *block_name;
    const char *opened;
  } rows[] = {
      {"relative to the document", "//sounds/boom.wav", "boom.wav",
       "/projects/film/sounds/boom.wav"},
      {"absolute", "/library/hit.ogg", "hit.ogg", "/library/hit.ogg"},
      {"backslash separators", "//sfx\\rain\\drops.flac", "drops.flac", nullptr},
      {"file name cut to 21 characters", "/a/a_very_long_sound_file_name.wav",
       "a_very_long_sound_fil", "/a/a_very_long_sound_file_name.wav"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    g_log.files.clear();
    bSound *sound = QKE_sound_new_from_file(bmain(), row.path);
    ASSERT_NE(sound, nullptr);
    // The first two characters of an ID name are its type code, so the comparison starts after
    // them.
    EXPECT_STREQ(sound->id.name + 2, row.block_name);
    EXPECT_STREQ(sound->name, row.path);
    // The new sound starts with one user.
    EXPECT_EQ(sound->id.us, 1);
    ASSERT_EQ(g_log.files.size(), 1u);
    // A row without an expected path still has to open one file, but the resolved path is left
    // unchecked.
    if (row.opened) {
      EXPECT_EQ(g_log.files[0], row.opened);
    }
    EXPECT_NE(sound->handle, nullptr);
    // Without a cache the sound plays straight from its source.
    EXPECT_EQ(sound->playback_handle, sound->handle);
  }
}

TEST_F(SoundTest, NewSoundWithoutSourceIsFreedAgain)
{
  g_log.files_fail = true;
  EXPECT_EQ(QKE_sound_new_from_file(bmain(), "//missing.wav"), nullptr);
  // The block exists before its source is opened, so the failure has to take it out of the main
  // database again.
  EXPECT_EQ(list(ID_SO)->first, nullptr);
  EXPECT_EQ(QKE_sound_new_from_file(nullptr, "//missing.wav"), nullptr);
  EXPECT_EQ(QKE_sound_new_from_file(bmain(), nullptr), nullptr);
}

// Calls the silent library directly, since the recorder would accept any path. It needs real
// files, so it makes a temporary folder for them.
TEST(SilentAudio, FileSourceNeedsAFileThatCanBeRead)
{
  char folder[] = "/tmp/qke_sound_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string wav = std::string(folder) + "/boom.wav";
  FILE *file = std::fopen(wav.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("RIFF", file);
  std::fclose(file);
  const struct {
    const char *name;
    std::string path;
    bool opens;
  } rows[] = {
      {"readable file", wav, true},
      {"missing file", std::string(folder) + "/missing.wav", false},
      {"folder", folder, false},
      {"pipe nobody writes to", std::string(folder) + "/pipe.wav", false},
      {"endless device", "/dev/zero", false},
      {"empty path", "", false},
  };
  // The index refers to the pipe's row, so rows added above it would shift it. The pipe has to
  // exist before the loop, or that row would test a missing file.
  ASSERT_EQ(mkfifo(rows[3].path.c_str(), 0600), 0);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    AUD_Sound *source = nullptr;
    // Opening a pipe for reading normally waits until something writes to it. The helper runs the
    // call and tells whether it came back, so a blocking open fails the test and does not hang it.
    EXPECT_TRUE(QV_returns_without_pipe_writer(
        rows[3].path, [&] { source = silent().AUD_factory_from_file(row.path.c_str()); }));
    EXPECT_EQ(source != nullptr, row.opens);
    // Rows whose path is refused pass null here.
    silent().AUD_factory_delete(source);
  }
  EXPECT_EQ(silent().AUD_factory_from_file(nullptr), nullptr);
  std::remove(wav.c_str());
  std::remove(rows[3].path.c_str());
  // The folder can be removed just when it is empty, so the file and the pipe go first.
  rmdir(folder);
}

TEST_F(SoundTest, MissingFileOnTheSilentDeviceGivesNoSound)
{
  // The silent library takes the recorder's place, because the recorder would give a source even
  // for a missing file.
  QKE_audio = silent();
  open_silent_device();
  EXPECT_EQ(QKE_sound_new_from_file(bmain(), "//no/such/boom.wav"), nullptr);
  EXPECT_EQ(list(ID_SO)->first, nullptr);

  bSound *sound = add_sound("Missing", "//no/such/boom.wav");
  // Loading a block that already exists does not delete it on failure. The block stays, with both
  // handles null.
  QKE_sound_load(bmain(), sound);
  EXPECT_EQ(sound->handle, nullptr);
  EXPECT_EQ(sound->playback_handle, nullptr);
}

TEST_F(SoundTest, PackedSoundPlaysFromItsBytesWhateverItsPath)
{
  bSound *sound = add_sound("Packed", "//no/such/file.wav");
  sound->packedfile = pack_bytes("RIFF....WAVE");
  QKE_sound_load(bmain(), sound);
  // The packed bytes win over the path, so the file is not even tried.
  EXPECT_TRUE(g_log.files.empty());
  ASSERT_EQ(g_log.buffers.size(), 1u);
  EXPECT_EQ(g_log.buffers[0].first, sound->packedfile->data);
  EXPECT_EQ(g_log.buffers[0].second, 12);
  EXPECT_NE(sound->playback_handle, nullptr);
}

TEST_F(SoundTest, LoadResolvesAgainstTheLibraryTheDocumentOrTheCurrentPath)
{
  Library *lib = reinterpret_cast<Library *>(add_bare_block(list(ID_LI), ID_LI, "lib.quorv"));
  std::strcpy(lib->filename, "/assets/lib.quorv");
  bSound *linked = add_sound("Linked", "//snd/a.wav");
  // A block from a library resolves its "//" path against the library's file, not against the open
  // document.
  linked->id.lib = lib;
  bSound *local = add_sound("Local", "//snd/b.wav");
  std::strcpy(QKE_globals.document_path, "/current/doc.quorv");

  QKE_sound_load(bmain(), linked);
  QKE_sound_load(bmain(), local);
  // Without a main database the document path in the globals takes over, which is why the same
  // sound now resolves to another folder.
  QKE_sound_load(nullptr, local);
  ASSERT_EQ(g_log.files.size(), 3u);
  EXPECT_EQ(g_log.files[0], "/assets/snd/a.wav");
  EXPECT_EQ(g_log.files[1], "/projects/film/snd/b.wav");
  EXPECT_EQ(g_log.files[2], "/current/snd/b.wav");
  /* The path stays as the user gave it. */
  EXPECT_STREQ(local->name, "//snd/b.wav");
  QKE_sound_load(bmain(), nullptr);
}

TEST_F(SoundTest, PlaybackSourceFollowsTheCache)
{
  bSound *sound = add_sound("Cached", "/s.wav");
  QKE_sound_load(bmain(), sound);
  void *source = sound->handle;
  ASSERT_NE(source, nullptr);

  // The second argument tells whether a cache that already exists is kept. With 0 a new one is
  // built.
  QKE_sound_cache_buffer(sound, 0);
  ASSERT_NE(sound->cache, nullptr);
  EXPECT_NE(sound->cache, source);
  EXPECT_EQ(sound->playback_handle, sound->cache);

  /* Keeping the old cache keeps that very cache; rebuilding replaces it. */
  void *first_cache = sound->cache;
  QKE_sound_cache_buffer(sound, 1);
  EXPECT_EQ(sound->cache, first_cache);
  QKE_sound_cache_buffer(sound, 0);
  // Just tested for null: the old cache has been freed, so the new one may get the same address
  // and comparing the two would prove nothing.
  EXPECT_NE(sound->cache, nullptr);

  /* Reloading keeps the cache playing. */
  QKE_sound_load(bmain(), sound);
  EXPECT_EQ(sound->playback_handle, sound->cache);

  // Once the cache is gone, playback_handle has to return to the source, or it would point to
  // freed memory.
  QKE_sound_delete_cache(sound);
  EXPECT_EQ(sound->cache, nullptr);
  EXPECT_EQ(sound->playback_handle, sound->handle);
  QKE_sound_delete_cache(sound); /* nothing to delete */
  EXPECT_EQ(sound->playback_handle, sound->handle);
}

TEST_F(SoundTest, UndecodableSourceStillPlaysUncached)
{
  // Makes the building of a cache fail while the source itself still opens.
  QKE_audio.AUD_factory_buffered = [](AUD_Sound *) -> AUD_Sound * { return nullptr; };
  bSound *sound = add_sound("Plain", "/s.wav");
  QKE_sound_load(bmain(), sound);
  QKE_sound_cache_buffer(sound, 0);
  // The failure leaves no half-set state: cache stays null and playback_handle keeps the plain
  // source.
  EXPECT_EQ(sound->cache, nullptr);
  EXPECT_EQ(sound->playback_handle, sound->handle);
}

TEST_F(SoundTest, FreeDataReleasesPackedFilesAndSources)
{
  bSound *sound = add_sound("Full", "/s.wav");
  sound->packedfile = pack_bytes("abc");
  sound->newpackedfile = pack_bytes("old layout");
  QKE_sound_load(bmain(), sound);
  QKE_sound_cache_buffer(sound, 0);
  QKE_sound_free_data(sound);
  EXPECT_EQ(sound->packedfile, nullptr);
  EXPECT_EQ(sound->newpackedfile, nullptr);
  EXPECT_EQ(sound->handle, nullptr);
  EXPECT_EQ(sound->cache, nullptr);
  EXPECT_EQ(sound->playback_handle, nullptr);
  QKE_sound_free_data(sound); /* twice is harmless */
  QKE_sound_free_data(nullptr);

  /* Freed with the main database, a loaded and cached sound leaves nothing behind (the leak
   * check of the test main sees the sources). */
  bSound *other = add_sound("Other", "/o.wav");
  other->packedfile = pack_bytes("xyz");
  QKE_sound_load(bmain(), other);
  QKE_sound_cache_buffer(other, 0);
}

TEST_F(SoundTest, DeleteRemovesTheBlockFromTheContextMain)
{
  bSound *sound = add_sound("Gone", "/g.wav");
  QKE_sound_load(bmain(), sound);
  bContext *C = CTX_create();
  CTX_set_main(C, bmain());
  // The main database is taken from the context, so it has to be set there before the call.
  QKE_sound_delete(C, sound);
  EXPECT_EQ(list(ID_SO)->first, nullptr);
  // A null sound is ignored.
  QKE_sound_delete(C, nullptr);
  CTX_free(C);
}

TEST_F(SoundTest, WaveformNeedsTheCache)
{
  bSound *sound = add_sound("Wave", "/w.wav");
  QKE_sound_load(bmain(), sound);
  float buffer[8];
  // Filled with a value the silent library does not produce, so an untouched buffer can be told
  // from one filled with silence.
  std::fill(std::begin(buffer), std::end(buffer), 7.0f);
  EXPECT_EQ(QKE_sound_read_waveform(sound, buffer, 4), 0);
  EXPECT_EQ(buffer[0], 7.0f);
  QKE_sound_cache_buffer(sound, 0);
  // Four points fill all eight floats, two for each point. The loop below relies on that, since a
  // float left out would still be 7.
  EXPECT_EQ(QKE_sound_read_waveform(sound, buffer, 4), 4);
  for (float value : buffer) {
    EXPECT_EQ(value, 0.0f); /* the silent library's samples */
  }
}

TEST_F(SoundTest, UnpackingReloadsTheSoundFromItsNewPath)
{
  bSound *sound = add_sound("Unpack", "//sounds/u.wav");
  sound->packedfile = pack_bytes("bytes");
  QKE_sound_load(bmain(), sound);
  ASSERT_EQ(g_log.buffers.size(), 1u);
  ASSERT_NE(QKE_sound_reload_hook, nullptr);
  // Kept aside because the sound gives up its packed file here while the bytes are still needed.
  PackedFile *pf = sound->packedfile;
  sound->packedfile = nullptr; /* what unpacking leaves */
  QKE_sound_reload_hook(&sound->id);
  // With the packed file gone, the reload opens the path, and so the first file source is logged
  // now.
  ASSERT_EQ(g_log.files.size(), 1u);
  EXPECT_EQ(g_log.files[0], "/projects/film/sounds/u.wav");
  // Freed after the reload, since the source made by the first load was given a pointer to these
  // bytes.
  freePackedFile(pf);
}

/* ---------------------------------------------------------------------- */
/* Scene sequencer                                                         */

TEST_F(SoundTest, SceneGetsASequencerThatAsksItForVolumes)
{
  Scene *scene = add_scene("Scene", 25, 1.0f);
  ASSERT_NE(scene->sound_scene, nullptr);
  // The scene is handed over as the sequencer's data, and the library passes it back when it asks
  // for a volume.
  EXPECT_EQ(g_log.sequencer_data, scene);
  ASSERT_NE(g_log.volume, nullptr);
  QKE_sound_destroy_scene(scene);
  EXPECT_EQ(scene->sound_scene, nullptr);
  QKE_sound_destroy_scene(scene); /* nothing left to destroy */
}

TEST_F(SoundTest, StripsEnterTheSequencerInSeconds)
{
  const struct {
    const char *name;
    int fps;
    float base;
    int start, end, skip;
    float start_s, end_s, skip_s;
  } rows[] = {
      {"25 fps", 25, 1.0f, 50, 100, 5, 2.0f, 4.0f, 0.2f},
      {"NTSC 30/1.001", 30, 1.001f, 30, 60, 0, 1.001f, 2.002f, 0.0f},
      {"negative start", 24, 1.0f, -12, 12, 0, -0.5f, 0.5f, 0.0f},
      {"rate base 0 (damaged)", 25, 0.0f, 50, 100, 5, 0.0f, 0.0f, 0.0f},
      {"rate 0 (damaged)", 0, 1.0f, 50, 100, 5, 0.0f, 0.0f, 0.0f},
  };
  bSound *sound = add_sound("Music", "/m.wav");
  QKE_sound_load(bmain(), sound);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    g_log.adds.clear();
    Scene *scene = add_scene("Edit", row.fps, row.base);
    TestStrip strip("Music", 1.0f);
    strip.seq->sound = sound;
    // Seconds are frame * base / fps. At 30 fps with base 1.001, frame 60 gives 60 * 1.001 / 30 =
    // 2.002. A frame before 0 gives a negative time, and a rate or base of 0 gives 0 seconds
    // instead of a division by zero.
    void *entry = QKE_sound_add_sound_strip(scene, strip.seq, row.start, row.end, row.skip);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(g_log.adds.size(), 1u);
    const AudioLog::Add &add = g_log.adds[0];
    // The address of the field is passed and not its value, so the entry can follow when caching
    // or reloading changes playback_handle.
    EXPECT_EQ(add.source_field, &sound->playback_handle);
    EXPECT_EQ(add.data, strip.seq);
    EXPECT_NEAR(add.start, row.start_s, 1e-5);
    EXPECT_NEAR(add.end, row.end_s, 1e-5);
    EXPECT_NEAR(add.skip, row.skip_s, 1e-5);
    // Removed before the strip leaves scope, because the entry holds a pointer to it.
    QKE_sound_remove_strip(scene, entry);
  }
}

TEST_F(SoundTest, SceneStripShowingItsOwnSceneIsNotAdded)
{
  Scene *scene = add_scene("Scene", 25, 1.0f);
  Scene *other = add_scene("Other", 25, 1.0f);
  TestStrip self("Self", 1.0f);
  self.seq->scene = scene;
  // A scene heard inside its own sequencer would contain itself without end, so no entry is made.
  EXPECT_EQ(QKE_sound_add_scene_strip(scene, self.seq, 1, 100, 0), nullptr);
  TestStrip empty("Empty", 1.0f);
  // This strip has neither a scene nor a sound, so both functions return null and nothing reaches
  // the library.
  EXPECT_EQ(QKE_sound_add_scene_strip(scene, empty.seq, 1, 100, 0), nullptr);
  EXPECT_EQ(QKE_sound_add_sound_strip(scene, empty.seq, 1, 100, 0), nullptr);
  EXPECT_TRUE(g_log.adds.empty());

  TestStrip strip("Other", 1.0f);
  strip.seq->scene = other;
  void *entry = QKE_sound_add_scene_strip(scene, strip.seq, 25, 75, 0);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(g_log.adds.size(), 1u);
  // The source of a scene strip is the other scene's whole sequencer.
  EXPECT_EQ(g_log.adds[0].source_field, &other->sound_scene);
  EXPECT_FLOAT_EQ(g_log.adds[0].start, 1.0f);
  EXPECT_FLOAT_EQ(g_log.adds[0].end, 3.0f);

  QKE_sound_mute_strip(scene, entry, 5);
  QKE_sound_mute_strip(scene, entry, 0);
  // Any mute value other than 0 arrives as 1, so 5 is not passed on as it is.
  EXPECT_EQ(g_log.mutes, (std::vector<int>{1, 0}));
  QKE_sound_move_strip(scene, entry, 50, 100, 25);
  /* Entries go with the scene's sequencer when the scene is freed. */
}

TEST_F(SoundTest, StripVolumeComesFromTheStripOrItsFCurve)
{
  Scene *scene = add_scene("Scene", 25, 1.0f);
  ASSERT_NE(g_log.volume, nullptr);
  TestStrip strip("Voice", 0.6f);
  /* Without animation data (and without the animation kernel) the strip's own volume. */
  EXPECT_FLOAT_EQ(g_log.volume(scene, strip.seq, 2.0f), 0.6f);

  // Static because the hook below is a lambda without captures, which can reach static variables
  // but not locals.
  static std::string asked_path;
  static int asked_index = -1;
  static float asked_frame = -1.0f;
  QKE_sound_hooks.action_fcurve_value = [](bAction *, const char *path, int index, float frame,
                                           float *r_value) {
    asked_path = path;
    asked_index = index;
    asked_frame = frame;
    // Answers just for the strip named Voice. For any other strip it returns 0, meaning no F-curve
    // was found.
    if (std::string(path).find("\"Voice\"") == std::string::npos) {
      return 0;
    }
    *r_value = 0.25f;
    return 1;
  };
  /* An action is needed before the F-curve is asked. */
  EXPECT_FLOAT_EQ(g_log.volume(scene, strip.seq, 2.0f), 0.6f);
  EXPECT_TRUE(asked_path.empty());

  AnimData adt = {};
  adt.action = reinterpret_cast<bAction *>(&adt); /* any address: only the hook reads it */
  scene->adt = &adt;
  EXPECT_FLOAT_EQ(g_log.volume(scene, strip.seq, 2.0f), 0.25f);
  // The strip is addressed by its visible name, without the "SQ" prefix.
  EXPECT_EQ(asked_path, "sequence_editor.sequences_all[\"Voice\"].volume");
  EXPECT_EQ(asked_index, 0);
  // The library asks in seconds and the F-curve is read in frames: 2 s * 25 fps = frame 50.
  EXPECT_FLOAT_EQ(asked_frame, 50.0f);

  TestStrip other("Music", 0.9f);
  // With no F-curve for this strip, its own volume is used even though the scene has an action.
  EXPECT_FLOAT_EQ(g_log.volume(scene, other.seq, 1.0f), 0.9f);
  // The animation data is a local variable, so the scene must let go of it before teardown frees
  // the scene.
  scene->adt = nullptr;
}

/* ---------------------------------------------------------------------- */
/* Playback                                                                */

TEST_F(SoundTest, PlaybackStartsAtTheCurrentFrameAndLoops)
{
  open_silent_device();
  Scene *scene = add_scene("Scene", 25, 1.0f);
  scene->r.cfra = 50;
  QKE_sound_start_scene_playback(scene);
  void *handle = scene->sound_scene_handle;
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(QKE_audio.AUD_handle_status(handle), AUD_STATUS_PLAYING);
  // Frame 50 at 25 fps is 2 seconds.
  EXPECT_FLOAT_EQ(QKE_sound_scene_position(scene), 2.0f);
  ASSERT_EQ(g_log.loops_count.size(), 1u);
  EXPECT_EQ(g_log.loops_count[0].second, -1);
  EXPECT_FLOAT_EQ(g_log.loop_times[0], -1.0f);
  EXPECT_EQ(g_log.locks, g_log.unlocks);

  /* Already playing: no seek, no resume. */
  scene->r.cfra = 75;
  // Starting added to both counts already, so they are compared with their values from just before
  // the second start.
  const size_t seeks = g_log.seeks.size();
  const int resumes = g_log.resumes;
  QKE_sound_start_scene_playback(scene);
  EXPECT_EQ(scene->sound_scene_handle, handle);
  EXPECT_EQ(g_log.seeks.size(), seeks);
  EXPECT_EQ(g_log.resumes, resumes);

  QKE_sound_stop_scene_playback(scene);
  EXPECT_EQ(QKE_audio.AUD_handle_status(handle), AUD_STATUS_PAUSED);
  /* Paused: starting again seeks to the current frame. */
  QKE_sound_start_scene_playback(scene);
  EXPECT_EQ(scene->sound_scene_handle, handle);
  // Frame 75 at 25 fps is 3 seconds. The handle is the one from the first start, so pausing did
  // not discard it.
  EXPECT_FLOAT_EQ(QKE_sound_scene_position(scene), 3.0f);
  EXPECT_EQ(QKE_sound_scene_playing(scene), -1);

  /* Freeing the scene stops its handle. */
  QKE_sound_destroy_scene(scene);
  // The handle is asked about through the pointer saved earlier, because the scene's own field is
  // cleared.
  EXPECT_EQ(QKE_audio.AUD_handle_status(handle), AUD_STATUS_INVALID);
  EXPECT_EQ(scene->sound_scene_handle, nullptr);
}

TEST_F(SoundTest, WithoutADeviceNothingPlays)
{
  Scene *scene = add_scene("Scene", 25, 1.0f);
  // No device was opened in this test, so no handle is made, and the position and stop calls have
  // to cope with its absence.
  QKE_sound_start_scene_playback(scene);
  EXPECT_EQ(scene->sound_scene_handle, nullptr);
  EXPECT_EQ(QKE_sound_scene_position(scene), 0.0f);
  QKE_sound_stop_scene_playback(scene);
}

// One way of changing the current frame, with the audio and screen state before it and the handle
// state expected after it.
struct SeekCase {
  const char *name;
  int flag;            /* AUDIO_* */
  bool timer;          /* an animation plays in the screen */
  bool playing_before; /* playback was started before seeking */
  int expect_status;
  float expect_position;
  float expect_loop_time; /* of the last loop setting, 0 for none made by the seek */
  bool expect_resume;
};

TEST_F(SoundTest, SeekingAndScrubbing)
{
  const SeekCase rows[] = {
      {"scrub, no animation, paused", AUDIO_SCRUB, false, false, AUD_STATUS_PLAYING, 4.0f, 0.04f,
       true},
      {"scrub while an animation plays", AUDIO_SCRUB, true, true, AUD_STATUS_PLAYING, 4.0f, 0.0f,
       false},
      {"no scrub, paused: stays put", 0, false, false, AUD_STATUS_PAUSED, 0.0f, 0.0f, false},
      {"no scrub, playing: moves", 0, false, true, AUD_STATUS_PLAYING, 4.0f, 0.0f, false},
      {"sync, paused: moves through the sequencer seek", AUDIO_SYNC, false, false,
       AUD_STATUS_PAUSED, 4.0f, 0.0f, false},
  };
  open_silent_device();
  for (const SeekCase &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a new scene, so no handle or playing state carries over from the row before.
    Scene *scene = add_scene("Scene", 25, 1.0f);
    scene->audio.flag = short(row.flag);
    if (row.playing_before) {
      scene->r.cfra = 0;
      QKE_sound_start_scene_playback(scene);
    }
    bScreen *screen = MEM_calloc_struct<bScreen>("test screen");
    // Whether an animation plays is told by the pointer being set, so any address that is not null
    // will do.
    screen->animtimer = row.timer ? reinterpret_cast<wmTimer *>(screen) : nullptr;
    bContext *C = CTX_create();
    CTX_set_screen(C, screen);
    CTX_set_scene(C, scene);

    scene->r.cfra = 100;
    // Cleared after the optional start above, which also seeks and sets a loop, so the lists hold
    // just what the seek itself does.
    g_log.loop_times.clear();
    g_log.seeks.clear();
    g_log.sequencer_seeks.clear();
    const int resumes = g_log.resumes;
    QKE_sound_seek_scene(C);

    void *handle = scene->sound_scene_handle;
    // Even rows that stay paused have a handle afterwards, so the seek makes one if playback was
    // not started before.
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(QKE_audio.AUD_handle_status(handle), row.expect_status);
    // Frame 100 at 25 fps is 4 seconds. The paused row without scrub or sync stays at 0.
    EXPECT_FLOAT_EQ(QKE_sound_scene_position(scene), row.expect_position);
    if (row.expect_loop_time > 0.0f) {
      ASSERT_EQ(g_log.loop_times.size(), 1u);
      // Scrubbing plays a loop the length of one frame: 1 / 25 = 0.04 seconds.
      EXPECT_FLOAT_EQ(g_log.loop_times[0], row.expect_loop_time);
    } else {
      EXPECT_TRUE(g_log.loop_times.empty());
    }
    // The count runs on through all rows, so a resume shows as growth since just before the seek.
    EXPECT_EQ(g_log.resumes > resumes, row.expect_resume);
    if (row.flag & AUDIO_SYNC) {
      // With sync the plain seek is not used at all. The one move goes through the sequencer, even
      // while paused.
      EXPECT_TRUE(g_log.seeks.empty());
      EXPECT_EQ(g_log.sequencer_seeks.size(), 1u);
    }
    // Each lock has to be matched by an unlock on every path through the seek, or the device would
    // stay locked.
    EXPECT_EQ(g_log.locks, g_log.unlocks);

    CTX_free(C);
    MEM_free_block(screen);
    // The scene is freed inside the loop, which also ends its handle before the next row begins.
    QKE_id_free_from_list(list(ID_SC), &scene->id);
  }
}

TEST_F(SoundTest, SeekWithoutSceneDoesNothing)
{
  bContext *C = CTX_create();
  // A context without a scene, and then no context at all.
  QKE_sound_seek_scene(C);
  QKE_sound_seek_scene(nullptr);
  CTX_free(C);
  // No lock was taken, so both calls returned before touching the device.
  EXPECT_EQ(g_log.locks, 0);
}
