/*
 * Plays any number of sounds at once by mixing them in software for a device class that supplies
 * the output. Each sound is a handle in either m_playing or m_paused, and the device owns it with
 * its reader until it is stopped, runs out without keep, or the device is destroyed. The output
 * calls mix() for each block, and set_playing() switches it on with the first playing handle and
 * off with the last. Public calls and mix() may come from different threads, so both work under
 * DeviceLock.
 */
#include "AUD_SoftwareDevice.h"

#include <algorithm>
#include <vector>

/* Takes the device's own lock order (the SDL device takes SDL's audio lock first). */
struct DeviceLock {
  explicit DeviceLock(AUD_IDevice *device) : device(device)
  {
    device->lock();
  }
  ~DeviceLock()
  {
    device->unlock();
  }
  AUD_IDevice *device;
};

void AUD_SoftwareDevice::create()
{
  m_volume = 1.0f;
  m_is_playing = false;
  m_mixer.reset(new AUD_SoftwareMixer());
  // The mixer takes its format from m_specs, so a device must fill that in before calling
  // create().
  m_mixer->setup(m_specs);
}

void AUD_SoftwareDevice::destroy()
{
  // This uses the derived device's lock() and set_playing(), so it has to be called while that
  // class still exists, as from its destructor.
  const DeviceLock guard(this);
  if (m_is_playing) {
    set_playing(false);
    m_is_playing = false;
  }
  m_mixer.reset();
  for (auto *list : {&m_playing, &m_paused}) {
    for (AUD_MixerHandle *handle : *list) {
      delete handle->reader;
      delete handle;
    }
    list->clear();
  }
}

AUD_MixerHandle *AUD_SoftwareDevice::find(AUD_DeviceHandle *handle, bool *playing)
{
  for (auto *list : {&m_playing, &m_paused}) {
    for (AUD_MixerHandle *h : *list) {
      // Compares addresses only and reads nothing through the caller's pointer, which may belong
      // to a handle already deleted when its sound ended.
      if (h == handle) {
        if (playing) {
          *playing = list == &m_playing;
        }
        return h;
      }
    }
  }
  return nullptr;
}

AUD_DeviceHandle *AUD_SoftwareDevice::play(AUD_IFactory *factory, bool keep)
{
  // Done before taking the lock, so that opening a slow source does not hold up mix().
  AUD_IReader *reader = factory ? factory->create_reader() : nullptr;
  if (!reader) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
  const DeviceLock guard(this);
  reader = m_mixer->prepare(reader);
  if (!reader) {
    return nullptr;
  }
  AUD_MixerHandle *handle = new AUD_MixerHandle();
  handle->reader = reader;
  handle->keep = keep;
  handle->volume = 1.0f;
  handle->ended = false;
  m_playing.push_back(handle);
  if (!m_is_playing) {
    m_is_playing = true;
    set_playing(true);
  }
  return handle;
}

bool AUD_SoftwareDevice::pause(AUD_DeviceHandle *handle)
{
  const DeviceLock guard(this);
  auto it = std::find(m_playing.begin(), m_playing.end(), handle);
  if (it == m_playing.end()) {
    return false;
  }
  // The handle moves between lists without being recreated, so the caller's pointer stays valid.
  m_paused.push_back(*it);
  m_playing.erase(it);
  if (m_playing.empty() && m_is_playing) {
    m_is_playing = false;
    set_playing(false);
  }
  return true;
}

bool AUD_SoftwareDevice::resume(AUD_DeviceHandle *handle)
{
  const DeviceLock guard(this);
  auto it = std::find(m_paused.begin(), m_paused.end(), handle);
  if (it == m_paused.end()) {
    return false;
  }
  AUD_MixerHandle *h = *it;
  /* A stream that ran out cannot be read on from its end: it starts again. */
  if (h->ended && h->reader->get_kind() == AUD_READER_STREAM) {
    h->reader->seek(0);
  }
  h->ended = false;
  m_playing.push_back(h);
  m_paused.erase(it);
  if (!m_is_playing) {
    m_is_playing = true;
    set_playing(true);
  }
  return true;
}

bool AUD_SoftwareDevice::stop(AUD_DeviceHandle *handle)
{
  const DeviceLock guard(this);
  bool playing = false;
  AUD_MixerHandle *h = find(handle, &playing);
  if (!h) {
    return false;
  }
  (playing ? m_playing : m_paused).remove(h);
  // The handle is out of its list by now, so nothing can find it any more; the caller's pointer is
  // dead after this.
  delete h->reader;
  delete h;
  if (playing && m_playing.empty() && m_is_playing) {
    m_is_playing = false;
    set_playing(false);
  }
  return true;
}

bool AUD_SoftwareDevice::set_keep(AUD_DeviceHandle *handle, bool keep)
{
  const DeviceLock guard(this);
  AUD_MixerHandle *h = find(handle);
  if (h) {
    h->keep = keep;
  }
  return h != nullptr;
}

bool AUD_SoftwareDevice::notify(AUD_DeviceHandle *handle, AUD_ReaderMessage &message)
{
  const DeviceLock guard(this);
  if (handle) {
    AUD_MixerHandle *h = find(handle);
    return h && h->reader->notify(message);
  }
  bool used = false;
  for (auto *list : {&m_playing, &m_paused}) {
    for (AUD_MixerHandle *h : *list) {
      // The call comes first so that the remaining readers still hear the message once one has
      // used it.
      used = h->reader->notify(message) || used;
    }
  }
  return used;
}

bool AUD_SoftwareDevice::seek(AUD_DeviceHandle *handle, float position)
{
  const DeviceLock guard(this);
  AUD_MixerHandle *h = find(handle);
  if (!h) {
    return false;
  }
  h->reader->seek(int(h->reader->get_specs().rate * position));
  // If ended stayed set, resume() would rewind a stream to 0 and lose the position just chosen.
  h->ended = false;
  return true;
}

float AUD_SoftwareDevice::get_position(AUD_DeviceHandle *handle)
{
  const DeviceLock guard(this);
  AUD_MixerHandle *h = find(handle);
  return h ? float(h->reader->get_position()) / float(m_specs.rate) : 0.0f;
}

int AUD_SoftwareDevice::get_status(AUD_DeviceHandle *handle)
{
  const DeviceLock guard(this);
  bool playing = false;
  if (!find(handle, &playing)) {
    return AUD_STATUS_INVALID;
  }
  return playing ? AUD_STATUS_PLAYING : AUD_STATUS_PAUSED;
}

void AUD_SoftwareDevice::lock()
{
  // mix() calls pause() and stop() while it already holds the lock, so the same thread must be
  // able to take m_lock more than once.
  m_lock.lock();
}

void AUD_SoftwareDevice::unlock()
{
  m_lock.unlock();
}

bool AUD_SoftwareDevice::has_capability(int capability)
{
  return capability == AUD_CAPABILITY_SOFTWARE || capability == AUD_CAPABILITY_MASTER_VOLUME ||
         capability == AUD_CAPABILITY_HANDLE_VOLUME;
}

static float unit(float v)
{
  return std::clamp(v, 0.0f, 1.0f);
}

bool AUD_SoftwareDevice::set_capability(int capability, void *value)
{
  const DeviceLock guard(this);
  // The capability decides what value points at: a float for the master volume, an AUD_HandleValue
  // naming the handle for a single sound. Volumes are held to 0 to 1, so 1.5 is stored as 1.
  if (capability == AUD_CAPABILITY_MASTER_VOLUME) {
    m_volume = unit(*static_cast<float *>(value));
    return true;
  }
  if (capability == AUD_CAPABILITY_HANDLE_VOLUME) {
    AUD_HandleValue *v = static_cast<AUD_HandleValue *>(value);
    AUD_MixerHandle *h = find(v->handle);
    if (h) {
      h->volume = unit(v->value);
    }
    return h != nullptr;
  }
  return false;
}

bool AUD_SoftwareDevice::get_capability(int capability, void *value)
{
  const DeviceLock guard(this);
  if (capability == AUD_CAPABILITY_MASTER_VOLUME) {
    *static_cast<float *>(value) = m_volume;
    return true;
  }
  if (capability == AUD_CAPABILITY_HANDLE_VOLUME) {
    AUD_HandleValue *v = static_cast<AUD_HandleValue *>(value);
    AUD_MixerHandle *h = find(v->handle);
    // For an unknown handle the result is false and v->value is left as it was.
    if (h) {
      v->value = h->volume;
    }
    return h != nullptr;
  }
  return false;
}

void AUD_SoftwareDevice::mix(unsigned char *buffer, int length)
{
  const DeviceLock guard(this);
  const int frame = AUD_SAMPLE_SIZE(m_specs.format) * m_specs.channels;
  // length is in bytes: with frames of 4 bytes, 4096 bytes make 1024 frames.
  const int n = frame > 0 ? length / frame : 0;
  std::vector<AUD_MixerHandle *> ended;
  // A copy is walked because pause() below removes handles from m_playing.
  const std::vector<AUD_MixerHandle *> playing(m_playing.begin(), m_playing.end());
  for (AUD_MixerHandle *h : playing) {
    int granted = n;
    sample_t *data;
    h->reader->read(granted, data);
    m_mixer->add(data, 0, granted, h->volume);
    // A short read marks the end of a sound. One of exactly 2048 frames, mixed 1024 at a time,
    // fills two blocks and is only found ended in the third, where it grants 0.
    if (granted < n) {
      if (h->keep) {
        pause(h);
        // Tells resume() that a stream has to start again from 0.
        h->ended = true;
      }
      else {
        ended.push_back(h);
      }
    }
  }
  m_mixer->superpose(buffer, n, m_volume);
  // Stopping deletes the readers, so it waits until superpose() has finished with the samples they
  // handed out.
  for (AUD_MixerHandle *h : ended) {
    stop(h);
  }
}
