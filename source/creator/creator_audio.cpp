/* The audio library behind the kernel's table of sound calls. The table's contract differs from
 * the library's in a few places, bridged here: a file or buffer source that cannot be read is
 * null at once (the kernel reports a missing sound on load, not as silence later), a position
 * is 0 where the silent device has none, and a sound without waveform fills no pairs. */

#include "creator_intern.h"

#include "AUD_IFactory.h"
#include "AUD_Interface.h"
#include "AUD_ThreadHooks.h"
#include "AUD_Waveform.h"

#include "HOOK_registry.h"
#include "QVI_threads.h"
#include "QKE_sequencer.h"
#include "QKE_sound.h"
#include "QKE_sound_audio.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

static AUD_IFactory *creator_audio_sound(AUD_Sound *sound)
{
  return static_cast<AUD_IFactory *>(sound);
}

static AUD_DeviceHandle *creator_audio_handle(AUD_Handle *handle)
{
  return static_cast<AUD_DeviceHandle *>(handle);
}

/* A pipe nobody writes to would hold the reader (and the program) until a writer comes, and a
 * device never ends: only a regular file (or a link to one) is handed to the library. */
static bool creator_audio_regular_file(const char *path)
{
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: not a regular file\n", path);
    return false;
  }
  return true;
}

/* Keeps a source only when it can be read. */
static AUD_Sound *creator_audio_readable(AUD_IFactory *sound)
{
  if (sound && AUD_sound_get_description(sound).specs.channels <= 0) {
    AUD_sound_free(sound);
    return nullptr;
  }
  return sound;
}

static const QKE_AudioLibrary creator_audio_library = {
    [](int device, int format, int rate, int channels, int buffersize) {
      return AUD_device_init(device, {format, rate, channels}, buffersize) ? 1 : 0;
    },
    AUD_device_exit,
    AUD_device_lock,
    AUD_device_unlock,
    [](const char *path) -> AUD_Sound * {
      return path && path[0] && creator_audio_regular_file(path)
                 ? creator_audio_readable(AUD_sound_load_file(path))
                 : nullptr;
    },
    [](const void *bytes, int size) -> AUD_Sound * {
      if (!bytes || size <= 0) {
        return nullptr;
      }
      return creator_audio_readable(
          AUD_sound_load_memory(static_cast<const unsigned char *>(bytes), size_t(size)));
    },
    [](AUD_Sound *source) -> AUD_Sound * { return AUD_sound_buffer(creator_audio_sound(source)); },
    [](AUD_Sound *source) -> AUD_Sound * {
      return source ? AUD_sound_loop(creator_audio_sound(source)) : nullptr;
    },
    [](AUD_Sound *source) { AUD_sound_free(creator_audio_sound(source)); },
    [](AUD_Sound *source, int keep) -> AUD_Handle * {
      return AUD_sound_play(creator_audio_sound(source), keep != 0);
    },
    [](AUD_Handle *handle) { return AUD_handle_pause(creator_audio_handle(handle)) ? 1 : 0; },
    [](AUD_Handle *handle) { return AUD_handle_resume(creator_audio_handle(handle)) ? 1 : 0; },
    [](AUD_Handle *handle) { return AUD_handle_stop(creator_audio_handle(handle)) ? 1 : 0; },
    [](AUD_Handle *handle, float seconds) {
      return AUD_handle_seek(creator_audio_handle(handle), seconds) ? 1 : 0;
    },
    [](AUD_Handle *handle, float seconds) {
      return AUD_handle_seek_synced(creator_audio_handle(handle), seconds);
    },
    [](AUD_Handle *handle, int count, float time) {
      return AUD_handle_set_loop(creator_audio_handle(handle), count, time) ? 1 : 0;
    },
    [](AUD_Handle *handle) { return AUD_handle_get_status(creator_audio_handle(handle)); },
    [](AUD_Handle *handle) {
      const float position = AUD_handle_get_position(creator_audio_handle(handle));
      return std::isnan(position) ? 0.0f : position;
    },
    [](void *data, AUD_VolumeFunction volume) -> AUD_Sound * {
      return AUD_sequencer_create(data, volume);
    },
    [](AUD_Sound *sequencer, AUD_Sound **source_field, float start, float end, float skip,
       void *entry_data) -> AUD_SequencerEntry * {
      /* The slot holds the library's own sound pointers: read it as one. */
      return AUD_sequencer_add(creator_audio_sound(sequencer),
                               reinterpret_cast<AUD_IFactory **>(source_field), start, end, skip,
                               entry_data);
    },
    [](AUD_Sound *sequencer, AUD_SequencerEntry *entry) {
      AUD_sequencer_remove(creator_audio_sound(sequencer), static_cast<AUD_SequencerClip *>(entry));
    },
    [](AUD_Sound *sequencer, AUD_SequencerEntry *entry, float start, float end, float skip) {
      AUD_sequencer_move(creator_audio_sound(sequencer), static_cast<AUD_SequencerClip *>(entry),
                         start, end, skip);
    },
    [](AUD_Sound *sequencer, AUD_SequencerEntry *entry, int mute) {
      AUD_sequencer_mute(creator_audio_sound(sequencer), static_cast<AUD_SequencerClip *>(entry),
                         mute);
    },
    [](AUD_Sound *source, float *buffer, int count) {
      if (!source || !buffer || count <= 0) {
        return 0;
      }
      const int pairs = AUD_sound_read_waveform(creator_audio_sound(source), buffer, count);
      return pairs > 0 ? pairs : 0;
    },
    /* No synchronising playback server: the hooks do nothing and report none. */
    [] {},
    [] {},
    [] { return -1; },
};

const QKE_AudioLibrary *creator_audio_library_get(void)
{
  return &creator_audio_library;
}

void creator_audio_install(void)
{
  QKE_audio = creator_audio_library;
  HOOK_SET(AUD_thread_hooks, run_begin, QVI_threads_foreign_run_begin);
  HOOK_SET(AUD_thread_hooks, run_end, QVI_threads_foreign_run_end);
}
