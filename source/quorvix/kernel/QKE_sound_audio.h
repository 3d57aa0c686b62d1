/* The audio library as the kernel's sound module reaches it: one table of calls. An audio
 * library installs its own table at start-up; without one, the calls go to the silent library
 * below, which opens only the silent device (0): its sources and handles are real
 * records that play silence, its position moves only when seeked, and whatever needs a device it
 * does not have (SDL, OpenAL, JACK) fails as the real library fails when a device is missing.
 *
 * Sources, handles and sequencer entries are opaque; the library that made one frees it. The
 * device mixes in a thread of its own, so playback changes are made between AUD_device_lock and
 * AUD_device_unlock (recursive). Everything else: main thread. */
#pragma once

/* A sound source: a file or buffer, a decoded copy, a looping wrapper or a sequencer. */
typedef void AUD_Sound;
/* A playback handle on the device. */
typedef void AUD_Handle;
/* One entry (strip) of a sequencer. */
typedef void AUD_SequencerEntry;
/* The volume of a sequencer's entry at a time in seconds. */
typedef float (*AUD_VolumeFunction)(void *data, void *entry_data, float time);

/* AUD_handle_status results. */
#define AUD_STATUS_INVALID 0
#define AUD_STATUS_PLAYING 1
#define AUD_STATUS_PAUSED 2

struct QKE_AudioLibrary {
  /* Opens device (0 silent, 1 SDL, 2 OpenAL) after closing an open one; 1 on success, 0 on
   * failure (then no device is open). Numbers above 2 fail. */
  int (*AUD_device_init)(int device, int format, int rate, int channels, int buffersize);
  /* Closes the open device; its handles become invalid. */
  void (*AUD_device_exit)(void);
  void (*AUD_device_lock)(void);
  void (*AUD_device_unlock)(void);
  /* A source that decodes the file at path; null on failure, a file that cannot be read among
   * them. */
  AUD_Sound *(*AUD_factory_from_file)(const char *path);
  /* A source on size bytes in memory (the library keeps its own copy); null on failure. */
  AUD_Sound *(*AUD_factory_from_buffer)(const void *bytes, int size);
  /* A new source holding the fully decoded samples of source; null on failure. */
  AUD_Sound *(*AUD_factory_buffered)(AUD_Sound *source);
  /* A source that repeats source without end; null on failure. */
  AUD_Sound *(*AUD_factory_looped)(AUD_Sound *source);
  /* Deletes a source; null is ignored. */
  void (*AUD_factory_delete)(AUD_Sound *source);
  /* Plays source on the open device; null without a device or on failure. With keep the handle
   * stays valid after the sound ends. */
  AUD_Handle *(*AUD_handle_play)(AUD_Sound *source, int keep);
  /* 1 on success, 0 otherwise (an invalid handle). A stopped handle is invalid afterwards. */
  int (*AUD_handle_pause)(AUD_Handle *handle);
  int (*AUD_handle_resume)(AUD_Handle *handle);
  int (*AUD_handle_stop)(AUD_Handle *handle);
  /* Seek to seconds; the sequencer form for handles that play a sequencer. 1 or 0 as above. */
  int (*AUD_handle_seek)(AUD_Handle *handle, float seconds);
  int (*AUD_handle_seek_sequencer)(AUD_Handle *handle, float seconds);
  /* How often (-1: without end) and how long (seconds, -1: the whole source) the handle loops. */
  int (*AUD_handle_set_loop)(AUD_Handle *handle, int count, float time);
  /* AUD_STATUS_*; any pointer may be asked, a stale one answers AUD_STATUS_INVALID. */
  int (*AUD_handle_status)(AUD_Handle *handle);
  /* Seconds played; 0 for an invalid handle. */
  float (*AUD_handle_position)(AUD_Handle *handle);
  /* A sequencer source whose entries take their volume from volume(data, entry data, time). */
  AUD_Sound *(*AUD_sequencer_create)(void *data, AUD_VolumeFunction volume);
  /* An entry playing *source_field (read each time the sequencer mixes) from start to end
   * seconds, skip seconds into the source, with entry_data for the volume function; null on
   * failure. */
  AUD_SequencerEntry *(*AUD_sequencer_add)(AUD_Sound *sequencer, AUD_Sound **source_field,
                                           float start, float end, float skip, void *entry_data);
  void (*AUD_sequencer_remove)(AUD_Sound *sequencer, AUD_SequencerEntry *entry);
  void (*AUD_sequencer_move)(AUD_Sound *sequencer, AUD_SequencerEntry *entry, float start,
                             float end, float skip);
  /* mute 1 mutes, 0 unmutes. */
  void (*AUD_sequencer_mute)(AUD_Sound *sequencer, AUD_SequencerEntry *entry, int mute);
  /* Fills count pairs of floats summarising source's samples over count equal segments, mixed
   * to one channel; returns the pairs filled (0 for a null source or buffer). */
  int (*AUD_sound_read_waveform)(AUD_Sound *source, float *buffer, int count);
  /* The sequencer's playback start and stop hooks (empty) and its playing query (-1). */
  void (*AUD_sequencer_start_playback)(void);
  void (*AUD_sequencer_stop_playback)(void);
  int (*AUD_sequencer_playing)(void);
};

/* The calls the kernel makes; the silent library until the audio library installs its own.
 * Install at start-up, before QKE_sound_init, with no device open. */
extern QKE_AudioLibrary QKE_audio;

/* The silent library's table. */
const QKE_AudioLibrary *QKE_audio_silent_library(void);
