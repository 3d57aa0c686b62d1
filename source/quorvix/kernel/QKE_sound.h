/* Sounds and scene audio: choosing and opening the output device, sound data blocks (loading,
 * caching, freeing), each scene's audio sequencer with one entry per sound or scene strip,
 * scene playback, seeking and scrubbing, and the volume the sequencer asks of each strip.
 *
 * The audio engine is reached through the table of QKE_sound_audio.h (the silent library unless
 * an audio library installs its own). Times handed to it are seconds: frames divided by the scene's
 * frames per second (frs_sec / frs_sec_base); a scene whose rate is not positive maps every frame
 * to 0. Main thread; playback changes hold the device lock against its mixing thread. */
#pragma once

struct Main;
struct Scene;
struct Sequence;
struct bAction;
struct bContext;
struct bSound;

/* Output devices. */
#define QKE_SOUND_DEVICE_NULL 0
#define QKE_SOUND_DEVICE_SDL 1
#define QKE_SOUND_DEVICE_OPENAL 2
#define QKE_SOUND_DEVICE_JACK 3

/* Calls into subsystems built separately; a null slot means that part is skipped. */
struct QKE_SoundHooks {
  /* Animation kernel: 1 with *r_value the value at frame of action's F-curve of rna_path and
   * array index when the action has one, else 0. Without it strips keep their own volume. */
  int (*action_fcurve_value)(bAction *action, const char *rna_path, int index, float frame,
                             float *r_value);
};

extern QKE_SoundHooks QKE_sound_hooks;

/* Installs the sound's free in the per-type dispatch, the packed-file and reload hooks and the
 * scene audio hooks. Call once at start-up. */
void QKE_sound_idtype_init(void);

/* Device. */

/* "NULL" 0, "SDL" 1, "OPENAL" 2, "JACK" 3 in any letter case; -1 for anything else or null. */
int QKE_sound_device_from_name(const char *name);
/* The device QKE_sound_init opens from now on; below 0 the preference decides. */
void QKE_sound_force_device(int device);
/* A start-up hook that does nothing. */
void QKE_sound_init_once(void);
/* Opens the output device from the user preferences (0 silent when that device fails); main is
 * not used. Call after the preferences are read and again when they change. */
void QKE_sound_init(Main *main);
/* Closes the output device; playback handles become invalid. */
void QKE_sound_exit(void);

/* Sound data blocks. */

/* A new sound in main named after the file part of path, with path (at most 239 characters)
 * as its file, loaded; null when main or path is null, on no memory, or when no source could be
 * opened (the block is freed again). */
bSound *QKE_sound_new_from_file(Main *main, const char *path);
/* Opens the sound's source again: from its packed bytes when it has them, else from its path
 * made absolute against its library's file, main's file, or the current document (null main).
 * Without a source afterwards it has no playback source either (a cache still plays). Null
 * sound: nothing. */
void QKE_sound_load(Main *main, bSound *sound);
/* Builds the decoded in-memory copy of the source, which then plays. keep_old set keeps an
 * existing cache instead of building a new one. Without a copy the source itself plays. */
void QKE_sound_cache_buffer(bSound *sound, int keep_old);
/* Deletes the cache when there is one; the source plays again. */
void QKE_sound_delete_cache(bSound *sound);
/* Frees the packed files, the cache and the source and clears them; the record stays. The
 * type's free in the per-type dispatch. Null: nothing. */
void QKE_sound_free_data(bSound *sound);
/* Frees the sound's data and removes it from the context's main database. Null sound: nothing. */
void QKE_sound_delete(bContext *C, bSound *sound);
/* Fills count pairs of floats summarising the cached samples (for the waveform display);
 * returns the pairs filled, 0 when the sound is not cached (buffer untouched). */
int QKE_sound_read_waveform(bSound *sound, float *buffer, int count);

/* Scene sequencer. Entries are opaque handles of the audio library. */

/* Gives the scene a new audio sequencer whose strip volumes come from the strips. */
void QKE_sound_create_scene(Scene *scene);
/* The same; the name the document reader uses. */
void QKE_sound_scene_create(Scene *scene);
/* Stops the playback handle and deletes the sequencer, clearing both. */
void QKE_sound_destroy_scene(Scene *scene);
/* An entry playing the sequencer of the strip's scene from startframe to endframe with
 * frameskip frames skipped, or null (nothing added) when the strip shows no scene or the scene
 * itself. */
void *QKE_sound_add_scene_strip(Scene *scene, Sequence *strip, int startframe, int endframe,
                                int frameskip);
/* The same with the playback source of the strip's sound; null when it has no sound. */
void *QKE_sound_add_sound_strip(Scene *scene, Sequence *strip, int startframe, int endframe,
                                int frameskip);
void QKE_sound_remove_strip(Scene *scene, void *entry);
/* Any non-zero mute mutes. */
void QKE_sound_mute_strip(Scene *scene, void *entry, int mute);
void QKE_sound_move_strip(Scene *scene, void *entry, int startframe, int endframe, int frameskip);

/* Playback. */

/* Plays the scene's sequencer in a loop from the current frame, or keeps it playing. */
void QKE_sound_start_scene_playback(Scene *scene);
/* Pauses the scene's playback. */
void QKE_sound_stop_scene_playback(Scene *scene);
/* Moves the context scene's playback to its current frame; with scrubbing on, and no
 * animation playing in the context's screen, plays one frame of sound there. */
void QKE_sound_seek_scene(bContext *C);
/* Seconds played by the scene's handle; 0 without one. */
float QKE_sound_scene_position(Scene *scene);
/* -1: the playing state is not known. */
int QKE_sound_scene_playing(Scene *scene);
