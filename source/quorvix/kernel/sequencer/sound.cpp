/*
 * Connects sound blocks, scenes and strips to the audio library behind the QKE_audio table. A
 * sound block owns an opened source and an optional cache, and its playback_handle is an alias for
 * the one to be played. Strips give the scene's sequencer the address of such a field rather than
 * its value, with frame positions converted to seconds by the scene's rate. Playback goes through
 * one handle per scene, created on demand by starting or seeking and kept until the scene's sound
 * is destroyed. The device has to be initialised before a handle can play.
 */
#include "QKE_sound.h"
#include "HOOK_registry.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_packedfile.h"
#include "QKE_scene.h"
#include "QKE_sound_audio.h"

#include "QVI_path.h"
#include "QVI_string.h"

#include "anim_types.h"
#include "packedfile_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "sound_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

/* Output settings used when the preferences hold none (or nonsense). */
constexpr int QKE_SOUND_DEFAULT_BUFFER = 1024;
constexpr int QKE_SOUND_MIN_BUFFER = 128;
constexpr int QKE_SOUND_DEFAULT_RATE = 44100;
constexpr int QKE_SOUND_MIN_RATE = 8000;
constexpr int QKE_SOUND_DEFAULT_FORMAT = 18; /* 16-bit signed */
constexpr int QKE_SOUND_DEFAULT_CHANNELS = 2;

// The slot starts out empty, so strip volumes come straight from the strips until a hook is
// registered.
QKE_SoundHooks QKE_sound_hooks = {};
HOOK_TABLE_BEGIN(QKE_SoundHooks, QKE_sound_hooks)
  HOOK_SLOT(action_fcurve_value)
HOOK_TABLE_END(QKE_sound_hooks)

/* -1: the preference decides. */
static int qke_sound_forced_device = -1;

/* ---------------------------------------------------------------------- */
/* Device                                                                  */

int QKE_sound_device_from_name(const char *name)
{
  // Null and unknown names both give -1, which QKE_sound_force_device takes as leaving the choice
  // to the preference. Case is ignored, and the position in the table is the device number:
  // "openal" gives 2.
  if (!name) {
    return -1;
  }
  static const char *const names[] = {"NULL", "SDL", "OPENAL", "JACK"};
  for (int device = 0; device < 4; device++) {
    if (strcasecmp(name, names[device]) == 0) {
      return device;
    }
  }
  return -1;
}

void QKE_sound_force_device(int device)
{
  qke_sound_forced_device = device;
}

void QKE_sound_init_once(void) {}

void QKE_sound_init(Main * /*main*/)
{
  const UserDef &U = QKE_userdef;
  const int device = qke_sound_forced_device >= 0 ? qke_sound_forced_device : U.audiodevice;
  // Settings below their minimum are replaced by the default, not raised to the minimum: a buffer
  // of 64 becomes 1024, and a rate of 4000 becomes 44100.
  const int buffersize =
      U.mixbufsize < QKE_SOUND_MIN_BUFFER ? QKE_SOUND_DEFAULT_BUFFER : U.mixbufsize;
  const int rate = U.audiorate < QKE_SOUND_MIN_RATE ? QKE_SOUND_DEFAULT_RATE : U.audiorate;
  const int format = U.audioformat <= 0 ? QKE_SOUND_DEFAULT_FORMAT : U.audioformat;
  const int channels = U.audiochannels <= 0 ? QKE_SOUND_DEFAULT_CHANNELS : U.audiochannels;

  // When the chosen device does not open, the null device is tried with the same settings, so that
  // handles can still be created and sought without audible output.
  if (!QKE_audio.AUD_device_init(device, format, rate, channels, buffersize)) {
    QKE_audio.AUD_device_init(QKE_SOUND_DEVICE_NULL, format, rate, channels, buffersize);
  }
}

void QKE_sound_exit(void)
{
  QKE_audio.AUD_device_exit();
}

/* ---------------------------------------------------------------------- */
/* Sound data blocks                                                       */

bSound *QKE_sound_new_from_file(Main *main, const char *path)
{
  if (!main || !path) {
    return nullptr;
  }
  // The block is named after the part behind the last slash of either kind: "/snd/a.wav" gives
  // "a.wav". The full path goes into sound->name, which has to be filled before QKE_sound_load
  // because loading reads it.
  const char *file = path;
  for (const char *c = path; *c; c++) {
    if (*c == '/' || *c == '\\') {
      file = c + 1;
    }
  }
  bSound *sound = reinterpret_cast<bSound *>(QKE_id_create_in_list(&main->sounds, ID_SO, file));
  if (!sound) {
    return nullptr;
  }
  QVI_str_copy_bounded(sound->name, path, sizeof(sound->name));
  QKE_sound_load(main, sound);
  // A source that could not be opened takes its new block with it, so the caller gets either a
  // playable sound or null and nothing is left in the list.
  if (!sound->playback_handle) {
    QKE_id_free_from_list(&main->sounds, &sound->id);
    return nullptr;
  }
  return sound;
}

void QKE_sound_load(Main *main, bSound *sound)
{
  if (!sound) {
    return;
  }
  if (sound->handle) {
    QKE_audio.AUD_factory_delete(sound->handle);
  }
  // Both fields are cleared because playback_handle may alias the source just deleted.
  sound->handle = nullptr;
  sound->playback_handle = nullptr;

  char fullpath[QVI_PATH_MAX];
  QVI_str_copy_bounded(fullpath, sound->name, sizeof(fullpath));
  // A relative path is resolved against the library file for a linked block, else against the
  // given main's own path, and against the open document only when there is no main.
  const char *base = QKE_globals.document_path;
  if (sound->id.lib) {
    base = sound->id.lib->filename;
  } else if (main) {
    base = main->name;
  }
  /* A path too long to resolve stays "//"-relative and fails to open. */
  QVI_path_make_absolute(fullpath, base);

  // Packed bytes take precedence over the file on disk, so a packed sound loads even when its file
  // is gone.
  const PackedFile *pf = sound->packedfile;
  if (pf && pf->data && pf->size > 0) {
    sound->handle = QKE_audio.AUD_factory_from_buffer(pf->data, pf->size);
  } else {
    sound->handle = QKE_audio.AUD_factory_from_file(fullpath);
  }
  sound->playback_handle = sound->cache ? sound->cache : sound->handle;
}

// Builds the buffered copy from handle, so the sound has to be loaded first. With keep_old an
// existing cache is just selected again; otherwise it is deleted and rebuilt.
void QKE_sound_cache_buffer(bSound *sound, int keep_old)
{
  if (!sound) {
    return;
  }
  if (sound->cache) {
    if (keep_old) {
      sound->playback_handle = sound->cache;
      return;
    }
    QKE_audio.AUD_factory_delete(sound->cache);
    sound->cache = nullptr;
  }
  sound->cache = QKE_audio.AUD_factory_buffered(sound->handle);
  /* A source that could not be decoded still plays undecoded. */
  sound->playback_handle = sound->cache ? sound->cache : sound->handle;
}

void QKE_sound_delete_cache(bSound *sound)
{
  if (!sound || !sound->cache) {
    return;
  }
  QKE_audio.AUD_factory_delete(sound->cache);
  sound->cache = nullptr;
  // Playback falls back to the opened source, since the alias would otherwise point at the deleted
  // cache.
  sound->playback_handle = sound->handle;
}

// Releases what the block owns but not the block itself. playback_handle is only cleared, as it
// aliases the cache or the handle and deleting it too would free one of them twice. Released
// pointers are nulled, which makes a repeated call harmless.
void QKE_sound_free_data(bSound *sound)
{
  if (!sound) {
    return;
  }
  if (sound->packedfile) {
    freePackedFile(sound->packedfile);
    sound->packedfile = nullptr;
  }
  /* Only documents before 2.50 fill it, but a read may restore it from any document. */
  if (sound->newpackedfile) {
    freePackedFile(sound->newpackedfile);
    sound->newpackedfile = nullptr;
  }
  if (sound->cache) {
    QKE_audio.AUD_factory_delete(sound->cache);
    sound->cache = nullptr;
  }
  if (sound->handle) {
    QKE_audio.AUD_factory_delete(sound->handle);
    sound->handle = nullptr;
  }
  sound->playback_handle = nullptr;
  sound->cache_on_load = 0;
}

void QKE_sound_delete(bContext *C, bSound *sound)
{
  if (!sound) {
    return;
  }
  // The contents go first, because the block may not be touched once it is freed from the list.
  // Without a main, the contents are released and the block stays.
  QKE_sound_free_data(sound);
  Main *main = CTX_get_main(C);
  if (main) {
    QKE_id_free_from_list(&main->sounds, &sound->id);
  }
}

// Reads from the cache alone, so a sound that was not cached yields 0. The silent library writes
// two floats per point, so buffer needs room for 2 * count floats.
int QKE_sound_read_waveform(bSound *sound, float *buffer, int count)
{
  if (!sound || !sound->cache || !buffer || count <= 0) {
    return 0;
  }
  return QKE_audio.AUD_sound_read_waveform(sound->cache, buffer, count);
}

/* ---------------------------------------------------------------------- */
/* Scene sequencer                                                         */

/* Frames per second, 0 for a rate that is not positive (a damaged document). */
static double qke_sound_fps(const Scene *scene)
{
  // The rate is a fraction: 30 over a base of 1.001 gives about 29.97. The finite check catches a
  // base so small that the division overflows.
  const double base = double(scene->r.frs_sec_base);
  const double fps = base > 0.0 ? double(scene->r.frs_sec) / base : 0.0;
  return (fps > 0.0 && std::isfinite(fps)) ? fps : 0.0;
}

// At 25 frames per second, frame 50 is 2.0 seconds. A rate of 0 maps each frame to 0 instead of
// dividing by zero.
static float qke_sound_seconds(const Scene *scene, double frames)
{
  const double fps = qke_sound_fps(scene);
  return fps > 0.0 ? float(frames / fps) : 0.0f;
}

/* The sequencer's volume callback: the strip's volume, or the value of the scene's F-curve
 * animating it ("sequence_editor.sequences_all[\"<name>\"].volume", index 0). */
static float qke_sound_strip_volume(void *data, void *entry_data, float time)
{
  // These are the two pointers registered earlier: the scene from QKE_sound_create_scene and the
  // strip from qke_sound_add_entry. Both must outlive their registration.
  Scene *scene = static_cast<Scene *>(data);
  Sequence *strip = static_cast<Sequence *>(entry_data);
  if (!strip) {
    return 0.0f;
  }
  if (scene && scene->adt && scene->adt->action && QKE_sound_hooks.action_fcurve_value) {
    /* The strip's name without its two-letter code. */
    const size_t name_len = strnlen(strip->name, sizeof(strip->name));
    const char *name = name_len > 2 ? strip->name + 2 : "";
    char path[sizeof(strip->name) + 64];
    const int len = snprintf(path, sizeof(path), "sequence_editor.sequences_all[\"%.*s\"].volume",
                             int(sizeof(strip->name)), name);
    float value = 0.0f;
    // snprintf returns the length it wanted, so a path that was cut short is not looked up. The
    // curve is evaluated in frames, hence the way back from seconds: 2.0 at 25 frames per second
    // is frame 50.
    if (len > 0 && size_t(len) < sizeof(path) &&
        QKE_sound_hooks.action_fcurve_value(scene->adt->action, path, 0,
                                            float(double(time) * qke_sound_fps(scene)), &value)) {
      return value;
    }
  }
  return strip->volume;
}

// Overwrites sound_scene, so a scene that already has a sequencer goes through
// QKE_sound_destroy_scene first.
void QKE_sound_create_scene(Scene *scene)
{
  if (!scene) {
    return;
  }
  scene->sound_scene = QKE_audio.AUD_sequencer_create(scene, qke_sound_strip_volume);
}

void QKE_sound_scene_create(Scene *scene)
{
  QKE_sound_create_scene(scene);
}

void QKE_sound_destroy_scene(Scene *scene)
{
  if (!scene) {
    return;
  }
  // The handle is stopped before its sequencer is deleted, because it plays a wrapper around that
  // sequencer. Both fields end up null, so the scene can be given a new sequencer or destroyed
  // again.
  if (scene->sound_scene_handle) {
    QKE_audio.AUD_handle_stop(scene->sound_scene_handle);
    scene->sound_scene_handle = nullptr;
  }
  if (scene->sound_scene) {
    QKE_audio.AUD_factory_delete(scene->sound_scene);
    scene->sound_scene = nullptr;
  }
}

// source_field is the address of a source pointer inside a sound block or another scene. That
// owner must stay in place as long as the entry exists. The strip goes along as the data handed to
// the volume callback.
static void *qke_sound_add_entry(Scene *scene, Sequence *strip, void **source_field, int startframe,
                                 int endframe, int frameskip)
{
  return QKE_audio.AUD_sequencer_add(
      scene->sound_scene, source_field, qke_sound_seconds(scene, startframe),
      qke_sound_seconds(scene, endframe), qke_sound_seconds(scene, frameskip), strip);
}

void *QKE_sound_add_scene_strip(Scene *scene, Sequence *strip, int startframe, int endframe,
                                int frameskip)
{
  // A strip showing its own scene is refused, since the sequencer would then contain itself.
  if (!scene || !strip || !strip->scene || strip->scene == scene) {
    return nullptr;
  }
  return qke_sound_add_entry(scene, strip, &strip->scene->sound_scene, startframe, endframe,
                             frameskip);
}

void *QKE_sound_add_sound_strip(Scene *scene, Sequence *strip, int startframe, int endframe,
                                int frameskip)
{
  if (!scene || !strip || !strip->sound) {
    return nullptr;
  }
  return qke_sound_add_entry(scene, strip, &strip->sound->playback_handle, startframe, endframe,
                             frameskip);
}

// The entry is gone afterwards, and the strip's own pointer to it is not cleared here; the caller
// has to do that before the strip is next moved or muted.
void QKE_sound_remove_strip(Scene *scene, void *entry)
{
  if (scene) {
    QKE_audio.AUD_sequencer_remove(scene->sound_scene, entry);
  }
}

void QKE_sound_mute_strip(Scene *scene, void *entry, int mute)
{
  if (scene) {
    QKE_audio.AUD_sequencer_mute(scene->sound_scene, entry, mute ? 1 : 0);
  }
}

// All three positions are replaced together, so a caller passes the unchanged ones as well.
// Entries hold seconds, not frames, and need this call again when the scene's frame rate changes.
void QKE_sound_move_strip(Scene *scene, void *entry, int startframe, int endframe, int frameskip)
{
  if (scene) {
    QKE_audio.AUD_sequencer_move(scene->sound_scene, entry, qke_sound_seconds(scene, startframe),
                                 qke_sound_seconds(scene, endframe),
                                 qke_sound_seconds(scene, frameskip));
  }
}

/* ---------------------------------------------------------------------- */
/* Playback                                                                */

/* A handle that plays a looping wrapper of the scene's sequencer and survives its end; the
 * wrapper itself is not needed once playing. Null when nothing can play. */
static void *qke_sound_play_looped(Scene *scene)
{
  void *looped = QKE_audio.AUD_factory_looped(scene->sound_scene);
  void *handle = QKE_audio.AUD_handle_play(looped, 1);
  QKE_audio.AUD_factory_delete(looped);
  return handle;
}

void QKE_sound_start_scene_playback(Scene *scene)
{
  if (!scene) {
    return;
  }
  QKE_audio.AUD_device_lock();
  // The status is taken before a handle may be created and is not refreshed. A new handle
  // therefore still counts as not playing and gets the seek to the current frame below, while one
  // already playing keeps its position.
  const int status = QKE_audio.AUD_handle_status(scene->sound_scene_handle);
  if (status == AUD_STATUS_INVALID) {
    scene->sound_scene_handle = qke_sound_play_looped(scene);
  }
  // Restores endless looping without a time limit, undoing the one-frame loop that scrubbing
  // leaves on the same handle.
  QKE_audio.AUD_handle_set_loop(scene->sound_scene_handle, -1, -1.0f);
  if (status != AUD_STATUS_PLAYING) {
    QKE_audio.AUD_handle_seek(scene->sound_scene_handle, qke_sound_seconds(scene, scene->r.cfra));
    QKE_audio.AUD_handle_resume(scene->sound_scene_handle);
  }
  if (scene->audio.flag & AUDIO_SYNC) {
    QKE_audio.AUD_sequencer_start_playback();
  }
  QKE_audio.AUD_device_unlock();
}

void QKE_sound_stop_scene_playback(Scene *scene)
{
  if (!scene) {
    return;
  }
  // Pausing keeps the handle valid, so the next start seeks and resumes it instead of creating
  // another.
  QKE_audio.AUD_handle_pause(scene->sound_scene_handle);
  if (scene->audio.flag & AUDIO_SYNC) {
    QKE_audio.AUD_sequencer_stop_playback();
  }
}

void QKE_sound_seek_scene(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return;
  }
  const bScreen *screen = CTX_get_screen(C);
  const float seconds = qke_sound_seconds(scene, scene->r.cfra);
  const bool sync = (scene->audio.flag & AUDIO_SYNC) != 0;

  QKE_audio.AUD_device_lock();
  const int status = QKE_audio.AUD_handle_status(scene->sound_scene_handle);
  if (status == AUD_STATUS_INVALID) {
    scene->sound_scene_handle = qke_sound_play_looped(scene);
    // A new handle starts out playing, but seeking alone must not start playback.
    QKE_audio.AUD_handle_pause(scene->sound_scene_handle);
  }
  void *handle = scene->sound_scene_handle;

  // Scrubbing applies while no animation timer runs; during playback a one-frame loop would cut
  // the sound off. At 25 frames per second the loop lasts 0.04 seconds.
  if ((scene->audio.flag & AUDIO_SCRUB) && !(screen && screen->animtimer)) {
    /* One frame of sound at the new position. */
    QKE_audio.AUD_handle_set_loop(handle, -1, qke_sound_seconds(scene, 1.0));
    if (sync) {
      QKE_audio.AUD_handle_seek_sequencer(handle, seconds);
    } else {
      QKE_audio.AUD_handle_seek(handle, seconds);
    }
    QKE_audio.AUD_handle_resume(handle);
  } else if (sync) {
    // Without scrubbing or sync, a handle that is not playing is left where it is, because
    // QKE_sound_start_scene_playback seeks it to the current frame anyway.
    QKE_audio.AUD_handle_seek_sequencer(handle, seconds);
  } else if (status == AUD_STATUS_PLAYING) {
    QKE_audio.AUD_handle_seek(handle, seconds);
  }
  QKE_audio.AUD_device_unlock();
}

float QKE_sound_scene_position(Scene *scene)
{
  if (!scene) {
    return 0.0f;
  }
  return QKE_audio.AUD_handle_position(scene->sound_scene_handle);
}

// Gives -1 when the scene does not use sync or does not exist, meaning there is no playback state
// to follow. The silent library answers -1 too.
int QKE_sound_scene_playing(Scene *scene)
{
  if (scene && (scene->audio.flag & AUDIO_SYNC)) {
    return QKE_audio.AUD_sequencer_playing();
  }
  return -1;
}

/* ---------------------------------------------------------------------- */
/* Start-up                                                                */

static void qke_sound_free_id(ID *id)
{
  QKE_sound_free_data(reinterpret_cast<bSound *>(id));
}

// The hook receives just the block, so the global main supplies the base for relative paths.
static void qke_sound_reload(ID *id)
{
  QKE_sound_load(QKE_globals.main, reinterpret_cast<bSound *>(id));
}

// Has to run before sound blocks are freed or reloaded through the generic id code, which reaches
// this code through these two callbacks.
void QKE_sound_idtype_init(void)
{
  QKE_idtype_ops(ID_SO)->free = qke_sound_free_id;
  QKE_sound_reload_hook = qke_sound_reload;
}
