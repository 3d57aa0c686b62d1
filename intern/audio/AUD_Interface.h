/* The audio library as the rest of the system calls it: free functions over one process-wide
 * current device. Every failure inside comes back as null, false or zero; nothing is printed.
 * Sounds, handles and clips are opaque here. */
#pragma once

#include "AUD_Space.h"

#include <cstddef>

class AUD_IFactory;
struct AUD_DeviceHandle;
struct AUD_SequencerClip;

enum AUD_DeviceKind {
  AUD_DEVICE_SILENT = 0,
  AUD_DEVICE_SDL = 1,
  AUD_DEVICE_OPENAL = 2,
};

enum AUD_HandleStatus {
  AUD_HANDLE_INVALID = 0,
  AUD_HANDLE_PLAYING = 1,
  AUD_HANDLE_PAUSED = 2,
};

struct AUD_SoundDescription {
  AUD_StreamSpecs specs;
  /* Seconds; negative for a sound of unknown length. */
  float length;
};

/* Replaces the current device (its handles die with it). False for an unknown kind or a device
 * that cannot be opened; then no device is current. */
bool AUD_device_init(int kind, AUD_OutputSpecs specs, int buffersize);
void AUD_device_exit();
/* Groups calls so the device's thread sees none of the states in between (recursive). */
void AUD_device_lock();
void AUD_device_unlock();

/* Sounds belong to the caller (AUD_sound_free). Wrappers (ping-pong, loop) refer to the sound
 * they wrap, which must outlive them; a buffered sound holds its own copy. */
AUD_IFactory *AUD_sound_load_file(const char *path);
AUD_IFactory *AUD_sound_load_memory(const unsigned char *data, size_t size);
AUD_IFactory *AUD_sound_buffer(AUD_IFactory *sound);
AUD_IFactory *AUD_sound_pingpong(AUD_IFactory *sound);
AUD_IFactory *AUD_sound_loop(AUD_IFactory *sound);
void AUD_sound_free(AUD_IFactory *sound);
/* Rate 0, channels 0, length 0 for a sound that makes no reader. */
AUD_SoundDescription AUD_sound_get_description(AUD_IFactory *sound);

/* Handles belong to the device: valid until stopped, or until they end without keep. */
AUD_DeviceHandle *AUD_sound_play(AUD_IFactory *sound, bool keep);
/* Placed in world space on a 3D device; a plain play elsewhere. */
AUD_DeviceHandle *AUD_sound_play_3d(AUD_IFactory *sound, bool keep);
bool AUD_handle_pause(AUD_DeviceHandle *handle);
bool AUD_handle_resume(AUD_DeviceHandle *handle);
bool AUD_handle_stop(AUD_DeviceHandle *handle);
bool AUD_handle_seek(AUD_DeviceHandle *handle, float seconds);
/* The seek of synchronised scene playback. */
int AUD_handle_seek_synced(AUD_DeviceHandle *handle, float seconds);
/* AUD_HandleStatus. */
int AUD_handle_get_status(AUD_DeviceHandle *handle);
/* Seconds; a quiet NaN from the silent device, 0 without a device. */
float AUD_handle_get_position(AUD_DeviceHandle *handle);
/* A positive count plays the sound that many more times, 0 lets it end, a negative one loops
 * without end; a time of zero or more limits what is still played to that many seconds. */
bool AUD_handle_set_loop(AUD_DeviceHandle *handle, int count, float time);
bool AUD_handle_set_volume(AUD_DeviceHandle *handle, float volume);
bool AUD_handle_set_pitch(AUD_DeviceHandle *handle, float pitch);

/* False unless the current device is a 3D one. Settings: AUD_I3DDevice.h. */
bool AUD_listener_update(const AUD_3DState *state);
bool AUD_device_set_3d_setting(int setting, float value);
bool AUD_handle_update_3d(AUD_DeviceHandle *handle, const AUD_3DState *state);
bool AUD_handle_set_3d_setting(AUD_DeviceHandle *handle, int setting, float value);

/* A sequencer always mixes 44100 Hz stereo. Clips belong to it; the clip functions hold the
 * current device's lock, since a playing sequencer reads its clips in the device's thread. */
AUD_IFactory *AUD_sequencer_create(void *data, AUD_VolumeCallback volume);
/* *sound is read at every block, so the caller may change the slot's content later. */
AUD_SequencerClip *AUD_sequencer_add(AUD_IFactory *sequencer, AUD_IFactory **sound, float begin,
                                     float end, float skip, void *data);
void AUD_sequencer_move(AUD_IFactory *sequencer, AUD_SequencerClip *clip, float begin, float end,
                        float skip);
void AUD_sequencer_mute(AUD_IFactory *sequencer, AUD_SequencerClip *clip, int mute);
void AUD_sequencer_remove(AUD_IFactory *sequencer, AUD_SequencerClip *clip);
