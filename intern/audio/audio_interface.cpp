/*
 * Gives callers plain functions over one current output device and over sounds, play handles and
 * sequencer clips. AUD_device_init fills the two file-level device pointers, AUD_device_exit
 * clears them, and the play, handle and listener calls forward to whatever they point at, giving a
 * failure or neutral value when there is none. Sounds can be made, chained and described without a
 * device, since a device is needed just for playing them. Calls run through aud_guarded turn the
 * library's exceptions into a failure value. Freeing a sound and editing a sequencer take the
 * device lock, because a device may be mixing from that data on another thread.
 */
#include "AUD_Interface.h"

#include "AUD_FileFactory.h"
#include "AUD_I3DDevice.h"
#include "AUD_NULLDevice.h"
#include "AUD_OpenALDevice.h"
#include "AUD_PlaybackEffects.h"
#include "AUD_SDLDevice.h"
#include "AUD_SequencerFactory.h"
#include "AUD_StreamBufferFactory.h"

#include <limits>
#include <memory>
#include <new>

static AUD_IDevice *aud_device = nullptr;
// Second view of the object in aud_device, set when that device does 3D and null otherwise. It
// owns nothing: deletion goes through aud_device alone.
static AUD_I3DDevice *aud_3d_device = nullptr;

/* Runs `call`, turning the library's failures (and a failed allocation) into `failed`. */
template<typename T, typename F> static T aud_guarded(T failed, F call)
{
  // Just these two exception types are caught; anything else passes through to the caller. T is
  // usually spelled out at the call, because nullptr and the lambda's concrete factory type would
  // not settle on the interface pointer by themselves.
  try {
    return call();
  }
  catch (const AUD_Exception &) {
    return failed;
  }
  catch (const std::bad_alloc &) {
    return failed;
  }
}

/* Holds the current device's lock, when there is a device. */
class AUD_CurrentDeviceLock {
 public:
  // Remembers the device it locked, so the destructor unlocks that same object whatever aud_device
  // holds by then. With no device both ends do nothing, and sequencer edits still go ahead.
  AUD_CurrentDeviceLock() : m_device(aud_device)
  {
    if (m_device) {
      m_device->lock();
    }
  }
  ~AUD_CurrentDeviceLock()
  {
    if (m_device) {
      m_device->unlock();
    }
  }

 private:
  AUD_IDevice *m_device;
};

bool AUD_device_init(int kind, AUD_OutputSpecs specs, int buffersize)
{
  // The old device goes before the new one is opened, so two never hold the output at once. The
  // price is that a failed init leaves no device at all, not the previous one.
  AUD_device_exit();
  AUD_IDevice *device = aud_guarded<AUD_IDevice *>(nullptr, [&]() -> AUD_IDevice * {
    switch (kind) {
      case AUD_DEVICE_SILENT:
        return new AUD_NULLDevice();
      case AUD_DEVICE_SDL:
        return new AUD_SDLDevice(specs, buffersize);
      case AUD_DEVICE_OPENAL:
        return new AUD_OpenALDevice(specs, buffersize);
      default:
        // An unknown kind ends like a device that failed to open: null here, false from the
        // function.
        return nullptr;
    }
  });
  if (!device) {
    return false;
  }
  // Published only after construction succeeded, so the other functions never see a half-made
  // device.
  aud_device = device;
  if (device->has_capability(AUD_CAPABILITY_3D)) {
    // Has to follow every change of aud_device; a stale pointer here would send the 3D calls to a
    // deleted object.
    aud_3d_device = dynamic_cast<AUD_I3DDevice *>(device);
  }
  return true;
}

void AUD_device_exit()
{
  // Deleting null is harmless, so this may be called without a device or twice in a row. Both
  // pointers are cleared so that later calls take their no-device path.
  delete aud_device;
  aud_device = nullptr;
  aud_3d_device = nullptr;
}

// For callers that want several calls to take effect together; each lock must be paired with
// AUD_device_unlock on the same device, so the device must not be replaced in between.
void AUD_device_lock()
{
  if (aud_device) {
    aud_device->lock();
  }
}

void AUD_device_unlock()
{
  if (aud_device) {
    aud_device->unlock();
  }
}

AUD_IFactory *AUD_sound_load_file(const char *path)
{
  if (!path) {
    return nullptr;
  }
  return aud_guarded<AUD_IFactory *>(nullptr, [&] { return new AUD_FileFactory(path); });
}

AUD_IFactory *AUD_sound_load_memory(const unsigned char *data, size_t size)
{
  if (!data) {
    return nullptr;
  }
  return aud_guarded<AUD_IFactory *>(nullptr, [&] { return new AUD_FileFactory(data, size); });
}

AUD_IFactory *AUD_sound_buffer(AUD_IFactory *sound)
{
  return aud_guarded<AUD_IFactory *>(nullptr,
                                     [&] { return new AUD_StreamBufferFactory(sound); });
}

AUD_IFactory *AUD_sound_pingpong(AUD_IFactory *sound)
{
  return aud_guarded<AUD_IFactory *>(nullptr, [&] { return new AUD_PingPongFactory(sound); });
}

AUD_IFactory *AUD_sound_loop(AUD_IFactory *sound)
{
  // The count of -1 makes the loop endless; AUD_handle_set_loop can send another count to a
  // playing handle.
  return aud_guarded<AUD_IFactory *>(nullptr, [&] { return new AUD_LoopFactory(sound, -1); });
}

void AUD_sound_free(AUD_IFactory *sound)
{
  /* A sequencer detaches the readers a device may be mixing right now. */
  const AUD_CurrentDeviceLock guard;
  delete sound;
}

AUD_SoundDescription AUD_sound_get_description(AUD_IFactory *sound)
{
  AUD_SoundDescription description = {{0, 0}, 0.0f};
  // Makes a reader only to question it and deletes it on return. A null sound, or one that cannot
  // be read, leaves the zeroed description.
  std::unique_ptr<AUD_IReader> reader(
      aud_guarded<AUD_IReader *>(nullptr, [&] { return sound ? sound->create_reader() : nullptr; }));
  if (reader) {
    description.specs = reader->get_specs();
    // Frames divided by rate give seconds: 88200 frames at 44100 Hz are 2.0. The test keeps a rate
    // of zero out of the division.
    description.length = description.specs.rate > 0 ?
                             float(reader->get_length()) / float(description.specs.rate) :
                             0.0f;
  }
  return description;
}

AUD_DeviceHandle *AUD_sound_play(AUD_IFactory *sound, bool keep)
{
  if (!aud_device) {
    return nullptr;
  }
  return aud_guarded<AUD_DeviceHandle *>(nullptr, [&] { return aud_device->play(sound, keep); });
}

AUD_DeviceHandle *AUD_sound_play_3d(AUD_IFactory *sound, bool keep)
{
  // Without a 3D device the sound still plays, as an ordinary one; the 3D calls on its handle then
  // return false.
  if (aud_3d_device) {
    return aud_guarded<AUD_DeviceHandle *>(nullptr,
                                           [&] { return aud_3d_device->play_3d(sound, keep); });
  }
  return AUD_sound_play(sound, keep);
}

bool AUD_handle_pause(AUD_DeviceHandle *handle)
{
  return aud_device && aud_device->pause(handle);
}

bool AUD_handle_resume(AUD_DeviceHandle *handle)
{
  return aud_device && aud_device->resume(handle);
}

bool AUD_handle_stop(AUD_DeviceHandle *handle)
{
  return aud_device && aud_device->stop(handle);
}

bool AUD_handle_seek(AUD_DeviceHandle *handle, float seconds)
{
  return aud_device && aud_device->seek(handle, seconds);
}

int AUD_handle_seek_synced(AUD_DeviceHandle *handle, float seconds)
{
  return AUD_handle_seek(handle, seconds) ? 1 : 0;
}

int AUD_handle_get_status(AUD_DeviceHandle *handle)
{
  // With no device a handle cannot refer to anything, so it reports as invalid instead of as
  // stopped or paused.
  return aud_device ? aud_device->get_status(handle) : AUD_HANDLE_INVALID;
}

float AUD_handle_get_position(AUD_DeviceHandle *handle)
{
  return aud_device ? aud_device->get_position(handle) : 0.0f;
}

bool AUD_handle_set_loop(AUD_DeviceHandle *handle, int count, float time)
{
  if (!handle || !aud_device) {
    return false;
  }
  // The loop count travels as a message through the device to the handle's readers, where a loop
  // reader can pick it up. The result is therefore the device's answer, and false can also mean
  // that nothing took the message.
  AUD_ReaderMessage message = {AUD_MESSAGE_LOOP, count, time};
  return aud_guarded(false, [&] { return aud_device->notify(handle, message); });
}

static bool aud_handle_capability(AUD_DeviceHandle *handle, int capability, float value)
{
  if (!handle || !aud_device) {
    return false;
  }
  // Capabilities take an untyped pointer, so handle and value are packed into one struct. It lives
  // on this stack frame and is valid only during the call.
  AUD_HandleValue pair = {handle, value};
  return aud_guarded(false, [&] { return aud_device->set_capability(capability, &pair); });
}

bool AUD_handle_set_volume(AUD_DeviceHandle *handle, float volume)
{
  return aud_handle_capability(handle, AUD_CAPABILITY_HANDLE_VOLUME, volume);
}

bool AUD_handle_set_pitch(AUD_DeviceHandle *handle, float pitch)
{
  return aud_handle_capability(handle, AUD_CAPABILITY_HANDLE_PITCH, pitch);
}

bool AUD_listener_update(const AUD_3DState *state)
{
  if (!aud_3d_device || !state) {
    return false;
  }
  return aud_guarded(false, [&] { return aud_3d_device->update_listener(*state); });
}

bool AUD_device_set_3d_setting(int setting, float value)
{
  if (!aud_3d_device) {
    return false;
  }
  return aud_guarded(false, [&] { return aud_3d_device->set_3d_setting(setting, value); });
}

bool AUD_handle_update_3d(AUD_DeviceHandle *handle, const AUD_3DState *state)
{
  if (!handle || !state || !aud_3d_device) {
    return false;
  }
  return aud_guarded(false, [&] { return aud_3d_device->update_source(handle, *state); });
}

bool AUD_handle_set_3d_setting(AUD_DeviceHandle *handle, int setting, float value)
{
  if (!handle || !aud_3d_device) {
    return false;
  }
  return aud_guarded(false,
                     [&] { return aud_3d_device->set_source_setting(handle, setting, value); });
}

AUD_IFactory *AUD_sequencer_create(void *data, AUD_VolumeCallback volume)
{
  // Mixes at 44100 Hz in stereo; an output with other specs has to adapt the sequencer's reader.
  // `data` is kept and handed back to `volume` for each query, so it must outlive the sequencer.
  return aud_guarded<AUD_IFactory *>(
      nullptr, [&] { return new AUD_SequencerFactory({44100, 2}, data, volume); });
}

/* The sequencer behind a sound handed in as one; null for any other sound. */
static AUD_SequencerFactory *aud_sequencer(AUD_IFactory *sound)
{
  // The cast also yields null for a null sound, so callers need one test for both cases.
  return dynamic_cast<AUD_SequencerFactory *>(sound);
}

AUD_SequencerClip *AUD_sequencer_add(AUD_IFactory *sequencer, AUD_IFactory **sound, float begin,
                                     float end, float skip, void *data)
{
  AUD_SequencerFactory *factory = aud_sequencer(sequencer);
  // `sound` is the address of the caller's slot, not the sound. The slot itself must exist, though
  // it may hold null, and it has to stay in place as long as the clip does.
  if (!factory || !sound) {
    return nullptr;
  }
  // Taken before the clip list changes and released after aud_guarded has dealt with any
  // exception, so the device's thread never meets a half-added clip.
  const AUD_CurrentDeviceLock guard;
  return aud_guarded<AUD_SequencerClip *>(
      nullptr, [&] { return factory->add_clip(sound, begin, end, skip, data); });
}

void AUD_sequencer_move(AUD_IFactory *sequencer, AUD_SequencerClip *clip, float begin, float end,
                        float skip)
{
  AUD_SequencerFactory *factory = aud_sequencer(sequencer);
  if (factory && clip) {
    const AUD_CurrentDeviceLock guard;
    factory->move_clip(clip, begin, end, skip);
  }
}

void AUD_sequencer_mute(AUD_IFactory *sequencer, AUD_SequencerClip *clip, int mute)
{
  AUD_SequencerFactory *factory = aud_sequencer(sequencer);
  if (factory && clip) {
    const AUD_CurrentDeviceLock guard;
    factory->mute_clip(clip, mute != 0);
  }
}

void AUD_sequencer_remove(AUD_IFactory *sequencer, AUD_SequencerClip *clip)
{
  AUD_SequencerFactory *factory = aud_sequencer(sequencer);
  if (factory && clip) {
    const AUD_CurrentDeviceLock guard;
    // The clip must not be used after this call; the lock keeps the mixing thread from being
    // inside it while it goes.
    factory->remove_clip(clip);
  }
}
