/* The silent audio library: the default table of QKE_sound_audio.h.
 *
 * It opens the silent device only. Sources are records without samples (silence has none to
 * decode), so every source is as long as it is played; a file source needs a file that can be
 * opened for reading, as a decoder would; handles live in the device's list, which
 * is what makes a stopped or stale handle answer "invalid" without being read; a handle's
 * position changes only by seeking, since nothing mixes. The waveform of silence is all zeros. */

#include "QKE_sound_audio.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "listbase_types.h"

#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/* Device numbers the audio library opens; the silent library has only the first. */
constexpr int QKE_SILENT_DEVICE = 0;

enum qke_SilentKind {
  QKE_SILENT_FILE,
  QKE_SILENT_BUFFER,
  QKE_SILENT_BUFFERED,
  QKE_SILENT_LOOPED,
  QKE_SILENT_SEQUENCER,
};

struct qke_SilentEntry {
  qke_SilentEntry *next, *prev;
  AUD_Sound **source_field;
  void *data;
  float start, end, skip;
  int mute;
};

struct qke_SilentSource {
  int kind; /* qke_SilentKind */
  int pad;
  ListBase entries; /* qke_SilentEntry, sequencers only */
  void *volume_data;
  AUD_VolumeFunction volume;
};

struct qke_SilentHandle {
  qke_SilentHandle *next, *prev;
  int status; /* AUD_STATUS_PLAYING or AUD_STATUS_PAUSED while listed */
  int keep;
  int loop_count;
  float loop_time;
  float position;
  int pad;
};

static std::recursive_mutex qke_silent_lock;
static bool qke_silent_open = false;
static ListBase qke_silent_handles = {nullptr, nullptr};

static qke_SilentSource *qke_silent_source_new(int kind)
{
  qke_SilentSource *source = MEM_calloc_struct<qke_SilentSource>("AUD silent source");
  if (source) {
    source->kind = kind;
  }
  return source;
}

static void qke_silent_close(void)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  QVI_list_free_links(&qke_silent_handles);
  qke_silent_open = false;
}

static int qke_silent_device_init(int device, int /*format*/, int /*rate*/, int /*channels*/,
                                  int /*buffersize*/)
{
  qke_silent_close();
  if (device != QKE_SILENT_DEVICE) {
    return 0;
  }
  qke_silent_open = true;
  return 1;
}

static void qke_silent_device_lock(void)
{
  qke_silent_lock.lock();
}

static void qke_silent_device_unlock(void)
{
  qke_silent_lock.unlock();
}

/* A real device fails to open a file it cannot read, so the silent one must too: otherwise a
 * missing sound would load, and play silence where the user is owed an error. */
static bool qke_silent_file_readable(const char *path)
{
  /* Without waiting for a pipe's writer: only a regular file is a sound's file. */
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat st;
  const bool is_file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return is_file;
}

static AUD_Sound *qke_silent_from_file(const char *path)
{
  if (!path || !path[0] || !qke_silent_file_readable(path)) {
    return nullptr;
  }
  return qke_silent_source_new(QKE_SILENT_FILE);
}

static AUD_Sound *qke_silent_from_buffer(const void *bytes, int size)
{
  if (!bytes || size <= 0) {
    return nullptr;
  }
  return qke_silent_source_new(QKE_SILENT_BUFFER);
}

static AUD_Sound *qke_silent_buffered(AUD_Sound *source)
{
  return source ? qke_silent_source_new(QKE_SILENT_BUFFERED) : nullptr;
}

static AUD_Sound *qke_silent_looped(AUD_Sound *source)
{
  return source ? qke_silent_source_new(QKE_SILENT_LOOPED) : nullptr;
}

static void qke_silent_delete(AUD_Sound *sound)
{
  qke_SilentSource *source = static_cast<qke_SilentSource *>(sound);
  if (!source) {
    return;
  }
  QVI_list_free_links(&source->entries);
  MEM_free_block(source);
}

/* The listed handle at that address, or null: a stale pointer is never read. */
static qke_SilentHandle *qke_silent_find(AUD_Handle *handle)
{
  if (!handle) {
    return nullptr;
  }
  for (qke_SilentHandle *h = static_cast<qke_SilentHandle *>(qke_silent_handles.first); h;
       h = h->next) {
    if (h == handle) {
      return h;
    }
  }
  return nullptr;
}

static AUD_Handle *qke_silent_play(AUD_Sound *source, int keep)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  if (!source || !qke_silent_open) {
    return nullptr;
  }
  qke_SilentHandle *h = MEM_calloc_struct<qke_SilentHandle>("AUD silent handle");
  if (!h) {
    return nullptr;
  }
  h->status = AUD_STATUS_PLAYING;
  h->keep = keep;
  h->loop_time = -1.0f;
  QVI_list_push_back(&qke_silent_handles, h);
  return h;
}

static int qke_silent_set_status(AUD_Handle *handle, int status)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  qke_SilentHandle *h = qke_silent_find(handle);
  if (!h) {
    return 0;
  }
  h->status = status;
  return 1;
}

static int qke_silent_pause(AUD_Handle *handle)
{
  return qke_silent_set_status(handle, AUD_STATUS_PAUSED);
}

static int qke_silent_resume(AUD_Handle *handle)
{
  return qke_silent_set_status(handle, AUD_STATUS_PLAYING);
}

static int qke_silent_stop(AUD_Handle *handle)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  qke_SilentHandle *h = qke_silent_find(handle);
  if (!h) {
    return 0;
  }
  QVI_list_unlink_free(&qke_silent_handles, h);
  return 1;
}

static int qke_silent_seek(AUD_Handle *handle, float seconds)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  qke_SilentHandle *h = qke_silent_find(handle);
  if (!h) {
    return 0;
  }
  h->position = seconds > 0.0f ? seconds : 0.0f;
  return 1;
}

static int qke_silent_set_loop(AUD_Handle *handle, int count, float time)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  qke_SilentHandle *h = qke_silent_find(handle);
  if (!h) {
    return 0;
  }
  h->loop_count = count;
  h->loop_time = time;
  return 1;
}

static int qke_silent_status(AUD_Handle *handle)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  qke_SilentHandle *h = qke_silent_find(handle);
  return h ? h->status : AUD_STATUS_INVALID;
}

static float qke_silent_position(AUD_Handle *handle)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  qke_SilentHandle *h = qke_silent_find(handle);
  return h ? h->position : 0.0f;
}

static AUD_Sound *qke_silent_sequencer_create(void *data, AUD_VolumeFunction volume)
{
  qke_SilentSource *sequencer = qke_silent_source_new(QKE_SILENT_SEQUENCER);
  if (sequencer) {
    sequencer->volume_data = data;
    sequencer->volume = volume;
  }
  return sequencer;
}

static qke_SilentSource *qke_silent_as_sequencer(AUD_Sound *sound)
{
  qke_SilentSource *source = static_cast<qke_SilentSource *>(sound);
  return (source && source->kind == QKE_SILENT_SEQUENCER) ? source : nullptr;
}

/* The entry of sequencer at that address, or null. */
static qke_SilentEntry *qke_silent_entry(qke_SilentSource *sequencer, AUD_SequencerEntry *entry)
{
  if (!sequencer || !entry) {
    return nullptr;
  }
  for (qke_SilentEntry *e = static_cast<qke_SilentEntry *>(sequencer->entries.first); e;
       e = e->next) {
    if (e == entry) {
      return e;
    }
  }
  return nullptr;
}

static AUD_SequencerEntry *qke_silent_sequencer_add(AUD_Sound *sound, AUD_Sound **source_field,
                                                    float start, float end, float skip,
                                                    void *entry_data)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  qke_SilentSource *sequencer = qke_silent_as_sequencer(sound);
  if (!sequencer || !source_field) {
    return nullptr;
  }
  qke_SilentEntry *e = MEM_calloc_struct<qke_SilentEntry>("AUD silent entry");
  if (!e) {
    return nullptr;
  }
  e->source_field = source_field;
  e->data = entry_data;
  e->start = start;
  e->end = end;
  e->skip = skip;
  QVI_list_push_back(&sequencer->entries, e);
  return e;
}

static void qke_silent_sequencer_remove(AUD_Sound *sound, AUD_SequencerEntry *entry)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  qke_SilentSource *sequencer = qke_silent_as_sequencer(sound);
  if (qke_SilentEntry *e = qke_silent_entry(sequencer, entry)) {
    QVI_list_unlink_free(&sequencer->entries, e);
  }
}

static void qke_silent_sequencer_move(AUD_Sound *sound, AUD_SequencerEntry *entry, float start,
                                      float end, float skip)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  if (qke_SilentEntry *e = qke_silent_entry(qke_silent_as_sequencer(sound), entry)) {
    e->start = start;
    e->end = end;
    e->skip = skip;
  }
}

static void qke_silent_sequencer_mute(AUD_Sound *sound, AUD_SequencerEntry *entry, int mute)
{
  std::lock_guard<std::recursive_mutex> guard(qke_silent_lock);
  if (qke_SilentEntry *e = qke_silent_entry(qke_silent_as_sequencer(sound), entry)) {
    e->mute = mute ? 1 : 0;
  }
}

static int qke_silent_read_waveform(AUD_Sound *source, float *buffer, int count)
{
  if (!source || !buffer || count <= 0) {
    return 0;
  }
  for (int i = 0; i < 2 * count; i++) {
    buffer[i] = 0.0f;
  }
  return count;
}

static void qke_silent_playback_hook(void) {}

static int qke_silent_playing(void)
{
  return -1;
}

static const QKE_AudioLibrary qke_silent_library = {
    qke_silent_device_init,
    qke_silent_close,
    qke_silent_device_lock,
    qke_silent_device_unlock,
    qke_silent_from_file,
    qke_silent_from_buffer,
    qke_silent_buffered,
    qke_silent_looped,
    qke_silent_delete,
    qke_silent_play,
    qke_silent_pause,
    qke_silent_resume,
    qke_silent_stop,
    qke_silent_seek,
    qke_silent_seek,
    qke_silent_set_loop,
    qke_silent_status,
    qke_silent_position,
    qke_silent_sequencer_create,
    qke_silent_sequencer_add,
    qke_silent_sequencer_remove,
    qke_silent_sequencer_move,
    qke_silent_sequencer_mute,
    qke_silent_read_waveform,
    qke_silent_playback_hook,
    qke_silent_playback_hook,
    qke_silent_playing,
};

QKE_AudioLibrary QKE_audio = qke_silent_library;

const QKE_AudioLibrary *QKE_audio_silent_library(void)
{
  return &qke_silent_library;
}
