/*
 * Plays sounds through OpenAL sources. play either attaches a source to a buffer that
 * buffer_factory loaded earlier, or opens a stream whose three buffers a single background thread
 * keeps refilling. Handles sit in m_playing or m_paused; the recursive m_lock guards both lists,
 * m_buffers and m_running, so methods can call each other while holding it. The thread is started
 * when a handle begins to play and ends itself once m_playing is empty; start_thread joins the
 * ended one before it launches the next.
 */
#include "AUD_OpenALDevice.h"
#include "AUD_ThreadHooks.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <vector>

// One sound, playing or paused. The device owns it, and free_handle deletes it together with its
// source.
struct AUD_ALSourceHandle : AUD_DeviceHandle {
  AUD_GUARDED_ALLOC("AUD_ALSourceHandle")
  bool buffered;
  /* Streamed handles only. */
  AUD_IReader *reader;
  // Decides what happens when the sound runs out: true moves the handle to m_paused, false stops
  // and frees it.
  bool keep;
  int format;
  ALuint source;
  ALuint buffers[3];
  /* The buffer refilled next; -1 for buffered handles. */
  int current;
  /* Always true for buffered handles. */
  bool ended;
};

// Ties a factory to the OpenAL buffer that holds its whole sound. The factory pointer is just a
// lookup key here and is not owned.
struct AUD_DeviceBufferEntry {
  AUD_GUARDED_ALLOC("AUD_DeviceBufferEntry")
  AUD_IFactory *factory;
  ALuint buffer;
};

struct AUD_OpenALDevice::Context {
  AUD_GUARDED_ALLOC("AUD_OpenALContext")
  ALCdevice *device = nullptr;
  ALCcontext *context = nullptr;
};

// Must equal the size of the buffers array in AUD_ALSourceHandle; get_position also relies on it.
static const int streaming_buffers = 3;

/* Lock plus a suspended context: the changes in between reach OpenAL as one batch. */
class AUD_OpenALBatch {
 public:
  AUD_OpenALBatch(std::recursive_mutex &lock, ALCcontext *context)
      : m_guard(lock), m_context(context)
  {
    alcSuspendContext(m_context);
  }
  ~AUD_OpenALBatch()
  {
    // Runs before m_guard is destroyed, so the context is processed while the lock is still held.
    alcProcessContext(m_context);
  }

 private:
  std::lock_guard<std::recursive_mutex> m_guard;
  ALCcontext *m_context;
};

// The settings getters' answer for an unknown handle or setting, where an ordinary number could
// pass for a real value.
static float quiet_nan()
{
  return std::numeric_limits<float>::quiet_NaN();
}

AUD_OpenALDevice::AUD_OpenALDevice(AUD_OutputSpecs specs, int buffersize)
    : m_context(new Context()), m_buffersize(buffersize > 0 ? buffersize : 1024)
{
  // The fallback format; it becomes float below if OpenAL has the extension for it, and
  // m_converter then stays null.
  specs.format = AUD_SAMPLE_S16;
  specs.channels = 2;
  m_context->device = alcOpenDevice(nullptr);
  if (!m_context->device) {
    throw AUD_Exception{AUD_FAIL_OPENAL};
  }
  // The list ends with 0. A requested rate of 0 passes no list at all and leaves the choice to
  // OpenAL.
  const ALCint attributes[] = {ALC_FREQUENCY, specs.rate, 0};
  m_context->context = alcCreateContext(m_context->device, specs.rate ? attributes : nullptr);
  if (!m_context->context) {
    alcCloseDevice(m_context->device);
    throw AUD_Exception{AUD_FAIL_OPENAL};
  }
  alcMakeContextCurrent(m_context->context);
  ALCint rate = specs.rate;
  // The device need not grant the requested rate, so the actual one is read back into the specs.
  alcGetIntegerv(m_context->device, ALC_FREQUENCY, 1, &rate);
  specs.rate = rate;
  if (alIsExtensionPresent("AL_EXT_FLOAT32")) {
    specs.format = AUD_SAMPLE_FLOAT32;
  }
  else {
    m_converter.reset(new AUD_ConverterFactory(specs));
  }
  m_specs = specs;
  m_multichannel = alIsExtensionPresent("AL_EXT_MCFORMATS") == AL_TRUE;
  // OpenAL keeps an error until it is read. Old ones are dropped here, and again before later
  // checks, or they would be blamed on the wrong call.
  alGetError();
}

AUD_OpenALDevice::~AUD_OpenALDevice()
{
  m_lock.lock();
  alcSuspendContext(m_context->context);
  // Sources go before clear_buffers, since a buffer cannot be deleted while a source uses it.
  for (auto *list : {&m_playing, &m_paused}) {
    for (AUD_ALSourceHandle *handle : *list) {
      free_handle(handle);
    }
    list->clear();
  }
  clear_buffers();
  alcProcessContext(m_context->context);
  /* A running thread sees the empty list and ends. */
  m_lock.unlock();
  // Joined only after the unlock: the thread needs the lock for its last pass, and waiting for it
  // with the lock held would never end.
  if (m_thread.joinable()) {
    m_thread.join();
    AUD_thread_run_end();
  }
  // A context has to stop being current before it is destroyed.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(m_context->context);
  alcCloseDevice(m_context->device);
}

// The caller must have taken the handle off its list. The source is deleted first, which releases
// the queued buffers for deletion; a buffered handle's buffer belongs to m_buffers and stays.
void AUD_OpenALDevice::free_handle(AUD_ALSourceHandle *handle)
{
  alDeleteSources(1, &handle->source);
  if (!handle->buffered) {
    delete handle->reader;
    alDeleteBuffers(streaming_buffers, handle->buffers);
  }
  delete handle;
}

void AUD_OpenALDevice::clear_buffers()
{
  for (AUD_DeviceBufferEntry *entry : m_buffers) {
    alDeleteBuffers(1, &entry->buffer);
    delete entry;
  }
  m_buffers.clear();
}

// Compares addresses without reading through the argument, so a stale pointer is not dereferenced.
// playing is written only on a match.
AUD_ALSourceHandle *AUD_OpenALDevice::find(AUD_DeviceHandle *handle, bool *playing)
{
  if (!handle) {
    return nullptr;
  }
  for (auto *list : {&m_playing, &m_paused}) {
    for (AUD_ALSourceHandle *h : *list) {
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

// Mono and stereo in 16 bits have fixed constants; the others come from extensions and are looked
// up by name at run time. Counts without a layout, such as 3 or 5, give false.
bool AUD_OpenALDevice::get_format(int &format, int channels)
{
  const bool is_float = m_specs.format == AUD_SAMPLE_FLOAT32;
  const char *name = nullptr;
  switch (channels) {
    case 1:
      if (!is_float) {
        format = AL_FORMAT_MONO16;
        return true;
      }
      name = "AL_FORMAT_MONO_FLOAT32";
      break;
    case 2:
      if (!is_float) {
        format = AL_FORMAT_STEREO16;
        return true;
      }
      name = "AL_FORMAT_STEREO_FLOAT32";
      break;
    case 4:
      name = is_float ? "AL_FORMAT_QUAD32" : "AL_FORMAT_QUAD16";
      break;
    case 6:
      name = is_float ? "AL_FORMAT_51CHN32" : "AL_FORMAT_51CHN16";
      break;
    case 7:
      name = is_float ? "AL_FORMAT_61CHN32" : "AL_FORMAT_61CHN16";
      break;
    case 8:
      name = is_float ? "AL_FORMAT_71CHN32" : "AL_FORMAT_71CHN16";
      break;
    default:
      return false;
  }
  if (channels > 2 && !m_multichannel) {
    return false;
  }
  format = alGetEnumValue(name);
  // Either value is taken as a name this OpenAL does not know.
  return format != 0 && format != -1;
}

// Takes over the reader: the result is the same reader or a converter that wraps it. One without
// channels is deleted and gives null.
AUD_IReader *AUD_OpenALDevice::output_reader(AUD_IReader *reader)
{
  if (reader->get_specs().channels <= 0) {
    delete reader;
    return nullptr;
  }
  if (m_converter) {
    m_converter->set_reader(reader);
    reader = m_converter->create_reader();
  }
  return reader;
}

/* Bytes of `frames` frames of `channels` channels in the device format. */
static ALsizei frame_bytes(int frames, int channels, int format)
{
  // 512 stereo frames of 16-bit samples make 512 * 2 * 2 = 2048 bytes.
  return ALsizei(frames) * channels * AUD_SAMPLE_SIZE(format);
}

// Fills all three buffers and queues them in index order, so the caller must have current at 0 for
// the refills to match. A short sound merely leaves the later buffers partly filled or empty.
bool AUD_OpenALDevice::queue_buffers(AUD_ALSourceHandle *handle)
{
  const AUD_StreamSpecs specs = handle->reader->get_specs();
  for (int i = 0; i < streaming_buffers; i++) {
    int length = m_buffersize;
    sample_t *data;
    handle->reader->read(length, data);
    alBufferData(handle->buffers[i], handle->format, data,
                 frame_bytes(length, specs.channels, m_specs.format), specs.rate);
    if (alGetError() != AL_NO_ERROR) {
      return false;
    }
  }
  alSourceQueueBuffers(handle->source, streaming_buffers, handle->buffers);
  return alGetError() == AL_NO_ERROR;
}

// A factory found in m_buffers shares its loaded buffer; any other is streamed through a new
// reader. Failure has two forms: an exception when there is no reader or OpenAL reports an error,
// and null when the channel count has no output format.
AUD_DeviceHandle *AUD_OpenALDevice::play(AUD_IFactory *factory, bool keep)
{
  {
    const AUD_OpenALBatch batch(m_lock, m_context->context);
    for (AUD_DeviceBufferEntry *entry : m_buffers) {
      if (entry->factory != factory) {
        continue;
      }
      AUD_ALSourceHandle *handle = new AUD_ALSourceHandle();
      handle->buffered = true;
      handle->reader = nullptr;
      handle->keep = keep;
      handle->format = 0;
      handle->current = -1;
      handle->ended = true;
      alGetError();
      alGenSources(1, &handle->source);
      if (alGetError() != AL_NO_ERROR) {
        delete handle;
        throw AUD_Exception{AUD_FAIL_OPENAL};
      }
      alSourcei(handle->source, AL_BUFFER, ALint(entry->buffer));
      if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &handle->source);
        delete handle;
        throw AUD_Exception{AUD_FAIL_OPENAL};
      }
      m_playing.push_back(handle);
      // Places the sound relative to the listener, so it stays put as the listener moves; play_3d
      // turns this off.
      alSourcei(handle->source, AL_SOURCE_RELATIVE, AL_TRUE);
      /* The thread starts only sources with data still to stream, and a buffered one has none:
       * left to the thread it would be ended before it ever played. */
      alSourcePlay(handle->source);
      start_thread();
      return handle;
    }
  }

  // The reader is opened before this method takes the lock for the stream, so the thread can go on
  // refilling other sounds meanwhile, unless the caller holds the lock, as play_3d does.
  AUD_IReader *reader = factory ? factory->create_reader() : nullptr;
  if (!reader) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
  reader = output_reader(reader);
  if (!reader) {
    return nullptr;
  }
  AUD_ALSourceHandle *handle = new AUD_ALSourceHandle();
  handle->buffered = false;
  handle->reader = reader;
  handle->keep = keep;
  handle->current = 0;
  handle->ended = false;
  if (!get_format(handle->format, reader->get_specs().channels)) {
    delete reader;
    delete handle;
    return nullptr;
  }

  const AUD_OpenALBatch batch(m_lock, m_context->context);
  alGetError();
  bool failed = false;
  // Each failing step undoes the OpenAL objects made before it; the reader and the handle are
  // deleted once, below.
  alGenBuffers(streaming_buffers, handle->buffers);
  if (alGetError() != AL_NO_ERROR) {
    failed = true;
  }
  else {
    alGenSources(1, &handle->source);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(streaming_buffers, handle->buffers);
      failed = true;
    }
    else if (!queue_buffers(handle)) {
      // The source goes first because the buffers may already be queued on it.
      alDeleteSources(1, &handle->source);
      alDeleteBuffers(streaming_buffers, handle->buffers);
      failed = true;
    }
  }
  if (failed) {
    delete reader;
    delete handle;
    throw AUD_Exception{AUD_FAIL_OPENAL};
  }
  m_playing.push_back(handle);
  alSourcei(handle->source, AL_SOURCE_RELATIVE, AL_TRUE);
  // The source is not started here: the thread finds it not playing, with ended false, and starts
  // it on its next pass.
  start_thread();
  return handle;
}

// Call it after adding the handle to m_playing, because a thread that finds the list empty ends.
void AUD_OpenALDevice::start_thread()
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_running) {
    return;
  }
  /* A thread that ended itself released the lock for good: joining it here cannot wait on us. */
  if (m_thread.joinable()) {
    m_thread.join();
    AUD_thread_run_end();
  }
  /* A thread's run ends at its join, the first moment it is known to allocate no more. */
  AUD_thread_run_begin();
  try {
    m_thread = std::thread([this] { stream(); });
  }
  catch (...) {
    // No thread came to life, so the begin above is closed again. m_running is still false, and a
    // later call can retry.
    AUD_thread_run_end();
    throw;
  }
  m_running = true;
}

// Thread body. Each pass refills the used-up buffers of every stream, starts sources that should
// be playing and retires the finished ones. The lock is held for the pass but not for the sleep,
// which lets other threads in.
void AUD_OpenALDevice::stream()
{
  for (;;) {
    {
      const AUD_OpenALBatch batch(m_lock, m_context->context);
      // A copy, because pause and stop remove handles from m_playing while this loop runs.
      const std::vector<AUD_ALSourceHandle *> playing(m_playing.begin(), m_playing.end());
      for (AUD_ALSourceHandle *handle : playing) {
        if (!handle->buffered && !handle->ended) {
          ALint processed = 0;
          alGetSourcei(handle->source, AL_BUFFERS_PROCESSED, &processed);
          const AUD_StreamSpecs specs = handle->reader->get_specs();
          for (ALint i = 0; i < processed && !handle->ended; i++) {
            int length = m_buffersize;
            sample_t *data;
            handle->reader->read(length, data);
            // There is no more data, but queued buffers may still be sounding; the handle is
            // retired below only once its source has stopped.
            if (length == 0) {
              handle->ended = true;
              break;
            }
            alGetError();
            ALuint buffer = handle->buffers[handle->current];
            // Buffers leave the queue in the order they entered, so the one returned is the one
            // current points at.
            alSourceUnqueueBuffers(handle->source, 1, &buffer);
            if (alGetError() == AL_NO_ERROR) {
              alBufferData(buffer, handle->format, data,
                           frame_bytes(length, specs.channels, m_specs.format), specs.rate);
            }
            if (alGetError() == AL_NO_ERROR) {
              alSourceQueueBuffers(handle->source, 1, &buffer);
            }
            if (alGetError() != AL_NO_ERROR) {
              handle->ended = true;
              break;
            }
            handle->current = (handle->current + 1) % streaming_buffers;
          }
        }
        ALint state = AL_STOPPED;
        alGetSourcei(handle->source, AL_SOURCE_STATE, &state);
        // A source that is not playing is new, ran dry before its refill, or has finished. ended
        // tells these apart: with data left it is started, otherwise keep decides.
        if (state != AL_PLAYING) {
          if (!handle->ended) {
            alSourcePlay(handle->source);
          }
          else if (handle->keep) {
            pause(handle);
          }
          else {
            stop(handle);
          }
        }
      }
      if (m_playing.empty()) {
        // Cleared under the lock that start_thread takes, so a handle added after this check finds
        // m_running false and gets a new thread.
        m_running = false;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Gives false for a handle that is already paused as well as for an unknown one.
bool AUD_OpenALDevice::pause(AUD_DeviceHandle *handle)
{
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  auto it = std::find(m_playing.begin(), m_playing.end(), handle);
  if (it == m_playing.end()) {
    return false;
  }
  AUD_ALSourceHandle *h = *it;
  m_paused.push_back(h);
  alSourcePause(h->source);
  m_playing.erase(it);
  return true;
}

bool AUD_OpenALDevice::resume(AUD_DeviceHandle *handle)
{
  const AUD_OpenALBatch batch(m_lock, m_context->context);
  auto it = std::find(m_paused.begin(), m_paused.end(), handle);
  if (it == m_paused.end()) {
    return false;
  }
  AUD_ALSourceHandle *h = *it;
  /* The thread restarts only sources with data still to stream; one that ran out (every
   * buffered source, a stream after its last refill) would be ended again at once. A paused
   * source goes on where it was; a stopped buffered one starts again from its beginning. */
  ALint state = AL_STOPPED;
  alGetSourcei(h->source, AL_SOURCE_STATE, &state);
  if (h->ended) {
    if (h->buffered || state == AL_PAUSED) {
      alSourcePlay(h->source);
    }
    else {
      // A finished stream starts over: seek clears ended and refills the buffers, and the thread
      // then starts the source.
      m_playing.push_back(h);
      m_paused.erase(it);
      seek(h, 0.0f);
      start_thread();
      return true;
    }
  }
  m_playing.push_back(h);
  start_thread();
  m_paused.erase(it);
  return true;
}

// Accepts playing and paused handles. The handle leaves its list before it is freed, and the
// caller's pointer is dead afterwards.
bool AUD_OpenALDevice::stop(AUD_DeviceHandle *handle)
{
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  bool playing = false;
  AUD_ALSourceHandle *h = find(handle, &playing);
  if (!h) {
    return false;
  }
  (playing ? m_playing : m_paused).remove(h);
  free_handle(h);
  return true;
}

// The flag is looked at when the sound runs out, so it can be changed at any time before that.
bool AUD_OpenALDevice::set_keep(AUD_DeviceHandle *handle, bool keep)
{
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  AUD_ALSourceHandle *h = find(handle);
  if (h) {
    h->keep = keep;
  }
  return h != nullptr;
}

// A null handle sends the message to every stream, playing or paused. Buffered handles have no
// reader and are passed over.
bool AUD_OpenALDevice::notify(AUD_DeviceHandle *handle, AUD_ReaderMessage &message)
{
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (handle) {
    AUD_ALSourceHandle *h = find(handle);
    return h && !h->buffered && h->reader->notify(message);
  }
  bool used = false;
  for (auto *list : {&m_playing, &m_paused}) {
    for (AUD_ALSourceHandle *h : *list) {
      if (!h->buffered) {
        // The call stands left of the || so that an earlier true does not keep later readers from
        // getting the message.
        used = h->reader->notify(message) || used;
      }
    }
  }
  return used;
}

// The position is in seconds. A buffered source jumps directly; a stream moves its reader and,
// unless it is playing, has its three buffers filled anew.
bool AUD_OpenALDevice::seek(AUD_DeviceHandle *handle, float position)
{
  const AUD_OpenALBatch batch(m_lock, m_context->context);
  AUD_ALSourceHandle *h = find(handle);
  if (!h) {
    return false;
  }
  if (h->buffered) {
    alSourcef(h->source, AL_SEC_OFFSET, position);
    return true;
  }
  // Seconds to frames: 1.5 s at 44100 Hz is frame 66150.
  h->reader->seek(int(float(h->reader->get_specs().rate) * position));
  // There may be data again, so the thread must treat a finished stream as unfinished.
  h->ended = false;
  ALint state = AL_STOPPED;
  alGetSourcei(h->source, AL_SOURCE_STATE, &state);
  /* A playing source plays out the three buffers already queued first. */
  if (state == AL_PLAYING) {
    return true;
  }
  // OpenAL does not let the buffers of a paused source be changed, so it is stopped first.
  if (state == AL_PAUSED) {
    alSourceStop(h->source);
  }
  alGetError();
  // Buffer 0 detaches the whole queue, which frees the three buffers for refilling.
  alSourcei(h->source, AL_BUFFER, 0);
  h->current = 0;
  if (alGetError() == AL_NO_ERROR) {
    queue_buffers(h);
  }
  // Leaves the source in its initial state. The thread starts it if the handle is in m_playing; a
  // paused one waits for resume.
  alSourceRewind(h->source);
  return true;
}

float AUD_OpenALDevice::get_position(AUD_DeviceHandle *handle)
{
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  AUD_ALSourceHandle *h = find(handle);
  if (!h) {
    return 0.0f;
  }
  float position = 0.0f;
  alGetSourcef(h->source, AL_SEC_OFFSET, &position);
  if (!h->buffered) {
    const AUD_StreamSpecs specs = h->reader->get_specs();
    // The reader is ahead of what is heard, while OpenAL's offset counts from the start of the
    // queue. With 10240 frames read and three buffers of 1024 queued, the queue is taken to start
    // at frame 7168.
    position += float(h->reader->get_position() - streaming_buffers * m_buffersize) /
                float(specs.rate);
  }
  return position;
}

// Invalid covers a handle that was stopped and one that ran out without keep.
int AUD_OpenALDevice::get_status(AUD_DeviceHandle *handle)
{
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  bool playing = false;
  if (!find(handle, &playing)) {
    return AUD_STATUS_INVALID;
  }
  return playing ? AUD_STATUS_PLAYING : AUD_STATUS_PAUSED;
}

// Lets a caller group several calls without the thread acting in between. The lock is recursive,
// so those calls still work, but each lock needs its own unlock on the same thread.
void AUD_OpenALDevice::lock()
{
  m_lock.lock();
}

void AUD_OpenALDevice::unlock()
{
  m_lock.unlock();
}

bool AUD_OpenALDevice::has_capability(int capability)
{
  return capability == AUD_CAPABILITY_3D || capability == AUD_CAPABILITY_MASTER_VOLUME ||
         capability == AUD_CAPABILITY_HANDLE_VOLUME ||
         capability == AUD_CAPABILITY_HANDLE_PITCH ||
         capability == AUD_CAPABILITY_DEVICE_BUFFER;
}

// Loads a factory's whole sound into one OpenAL buffer for later play calls; a factory already
// loaded gives true at once. Null does the reverse: it stops all buffered handles and deletes all
// the buffers.
bool AUD_OpenALDevice::buffer_factory(AUD_IFactory *factory)
{
  if (!factory) {
    const AUD_OpenALBatch batch(m_lock, m_context->context);
    /* Paused sources hold the buffer too, and OpenAL refuses to delete a buffer in use. */
    for (auto *list : {&m_playing, &m_paused}) {
      // A copy, since stop edits the list being walked.
      const std::vector<AUD_ALSourceHandle *> handles(list->begin(), list->end());
      for (AUD_ALSourceHandle *handle : handles) {
        if (handle->buffered) {
          stop(handle);
        }
      }
    }
    clear_buffers();
    return true;
  }
  {
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (AUD_DeviceBufferEntry *entry : m_buffers) {
      if (entry->factory == factory) {
        return true;
      }
    }
  }
  AUD_IReader *reader = factory->create_reader();
  if (!reader) {
    return false;
  }
  // Other kinds are refused because the whole length is fetched below in a single read.
  if (reader->get_kind() != AUD_READER_BUFFER) {
    delete reader;
    return false;
  }
  reader = output_reader(reader);
  if (!reader) {
    return false;
  }
  // From here on, each return deletes the reader.
  std::unique_ptr<AUD_IReader> owned(reader);
  const AUD_StreamSpecs specs = reader->get_specs();
  int format;
  if (!get_format(format, specs.channels)) {
    return false;
  }
  const AUD_OpenALBatch batch(m_lock, m_context->context);
  AUD_DeviceBufferEntry *entry = new AUD_DeviceBufferEntry{factory, 0};
  alGetError();
  alGenBuffers(1, &entry->buffer);
  if (alGetError() != AL_NO_ERROR) {
    delete entry;
    return false;
  }
  int length = reader->get_length();
  sample_t *data;
  reader->read(length, data);
  // OpenAL copies the samples, so the entry outlives the reader.
  alBufferData(entry->buffer, format, data, frame_bytes(length, specs.channels, m_specs.format),
               specs.rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &entry->buffer);
    delete entry;
    return false;
  }
  m_buffers.push_back(entry);
  return true;
}

// What value points to depends on the capability: a float for the master volume, an
// AUD_HandleValue for a handle's volume or pitch, and the factory itself, or null, for the device
// buffer.
bool AUD_OpenALDevice::set_capability(int capability, void *value)
{
  switch (capability) {
    case AUD_CAPABILITY_MASTER_VOLUME:
      alListenerf(AL_GAIN, *static_cast<float *>(value));
      return true;
    case AUD_CAPABILITY_HANDLE_VOLUME:
    case AUD_CAPABILITY_HANDLE_PITCH: {
      const std::lock_guard<std::recursive_mutex> guard(m_lock);
      const AUD_HandleValue *v = static_cast<AUD_HandleValue *>(value);
      AUD_ALSourceHandle *h = find(v->handle);
      if (h) {
        alSourcef(h->source, capability == AUD_CAPABILITY_HANDLE_VOLUME ? AL_GAIN : AL_PITCH,
                  v->value);
      }
      return h != nullptr;
    }
    case AUD_CAPABILITY_DEVICE_BUFFER:
      return buffer_factory(static_cast<AUD_IFactory *>(value));
    default:
      return false;
  }
}

// For a handle's volume or pitch the caller sets v->handle and gets the answer in v->value, which
// is left alone if the handle is unknown.
bool AUD_OpenALDevice::get_capability(int capability, void *value)
{
  switch (capability) {
    case AUD_CAPABILITY_MASTER_VOLUME:
      alGetListenerf(AL_GAIN, static_cast<float *>(value));
      return true;
    case AUD_CAPABILITY_HANDLE_VOLUME:
    case AUD_CAPABILITY_HANDLE_PITCH: {
      const std::lock_guard<std::recursive_mutex> guard(m_lock);
      AUD_HandleValue *v = static_cast<AUD_HandleValue *>(value);
      AUD_ALSourceHandle *h = find(v->handle);
      if (h) {
        alGetSourcef(h->source, capability == AUD_CAPABILITY_HANDLE_VOLUME ? AL_GAIN : AL_PITCH,
                     &v->value);
      }
      return h != nullptr;
    }
    default:
      return false;
  }
}

AUD_DeviceHandle *AUD_OpenALDevice::play_3d(AUD_IFactory *factory, bool keep)
{
  // Held across both steps, so the thread cannot start a new stream while it is still relative to
  // the listener.
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  AUD_ALSourceHandle *handle = static_cast<AUD_ALSourceHandle *>(play(factory, keep));
  if (handle) {
    alSourcei(handle->source, AL_SOURCE_RELATIVE, AL_FALSE);
  }
  return handle;
}

bool AUD_OpenALDevice::update_listener(const AUD_3DState &state)
{
  alListenerfv(AL_POSITION, state.position);
  alListenerfv(AL_VELOCITY, state.velocity);
  /* "At" then "up": the matrix's second and third rows. */
  alListenerfv(AL_ORIENTATION, state.orientation + 3);
  return true;
}

// A model's index is the number set_3d_setting takes and get_3d_setting returns, so reordering the
// table changes what callers' values mean.
static const ALenum distance_models[] = {
    AL_NONE,
    AL_INVERSE_DISTANCE,
    AL_INVERSE_DISTANCE_CLAMPED,
    AL_LINEAR_DISTANCE,
    AL_LINEAR_DISTANCE_CLAMPED,
    AL_EXPONENT_DISTANCE,
    AL_EXPONENT_DISTANCE_CLAMPED,
};

bool AUD_OpenALDevice::set_3d_setting(int setting, float value)
{
  switch (setting) {
    case AUD_LISTENER_SPEED_OF_SOUND:
      alSpeedOfSound(value);
      return true;
    case AUD_LISTENER_DOPPLER_FACTOR:
      alDopplerFactor(value);
      return true;
    case AUD_LISTENER_DISTANCE_MODEL:
      for (int model = 0; model < int(std::size(distance_models)); model++) {
        // Only exact whole numbers match: 2.0 picks AL_INVERSE_DISTANCE_CLAMPED, while 2.5 or 7.0
        // picks nothing and gives false.
        if (value == float(model)) {
          alDistanceModel(distance_models[model]);
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

float AUD_OpenALDevice::get_3d_setting(int setting)
{
  switch (setting) {
    case AUD_LISTENER_SPEED_OF_SOUND:
      return alGetFloat(AL_SPEED_OF_SOUND);
    case AUD_LISTENER_DOPPLER_FACTOR:
      return alGetFloat(AL_DOPPLER_FACTOR);
    case AUD_LISTENER_DISTANCE_MODEL: {
      const ALint model = alGetInteger(AL_DISTANCE_MODEL);
      for (int i = 0; i < int(std::size(distance_models)); i++) {
        if (distance_models[i] == model) {
          return float(i);
        }
      }
      return quiet_nan();
    }
    default:
      return quiet_nan();
  }
}

bool AUD_OpenALDevice::update_source(AUD_DeviceHandle *handle, const AUD_3DState &state)
{
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  AUD_ALSourceHandle *h = find(handle);
  if (!h) {
    return false;
  }
  alSourcefv(h->source, AL_POSITION, state.position);
  alSourcefv(h->source, AL_VELOCITY, state.velocity);
  // Takes three floats from index 3, the matrix's second row, the same one that serves as "at" for
  // the listener.
  alSourcefv(h->source, AL_DIRECTION, state.orientation + 3);
  return true;
}

/* The OpenAL attribute of a source setting other than the relative flag; 0 for none. */
static ALenum source_attribute(int setting)
{
  switch (setting) {
    case AUD_SOURCE_MIN_GAIN:
      return AL_MIN_GAIN;
    case AUD_SOURCE_MAX_GAIN:
      return AL_MAX_GAIN;
    case AUD_SOURCE_REFERENCE_DISTANCE:
      return AL_REFERENCE_DISTANCE;
    case AUD_SOURCE_MAX_DISTANCE:
      return AL_MAX_DISTANCE;
    case AUD_SOURCE_ROLLOFF_FACTOR:
      return AL_ROLLOFF_FACTOR;
    case AUD_SOURCE_CONE_INNER_ANGLE:
      return AL_CONE_INNER_ANGLE;
    case AUD_SOURCE_CONE_OUTER_ANGLE:
      return AL_CONE_OUTER_ANGLE;
    case AUD_SOURCE_CONE_OUTER_GAIN:
      return AL_CONE_OUTER_GAIN;
    default:
      return 0;
  }
}

bool AUD_OpenALDevice::set_source_setting(AUD_DeviceHandle *handle, int setting, float value)
{
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  AUD_ALSourceHandle *h = find(handle);
  if (!h) {
    return false;
  }
  if (setting == AUD_SOURCE_RELATIVE) {
    // The flag travels as a float: anything above 0 turns it on, and get_source_setting reports it
    // as 1 or 0.
    alSourcei(h->source, AL_SOURCE_RELATIVE, value > 0 ? AL_TRUE : AL_FALSE);
    return true;
  }
  const ALenum attribute = source_attribute(setting);
  if (!attribute) {
    return false;
  }
  alSourcef(h->source, attribute, value);
  return true;
}

float AUD_OpenALDevice::get_source_setting(AUD_DeviceHandle *handle, int setting)
{
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  AUD_ALSourceHandle *h = find(handle);
  if (!h) {
    return quiet_nan();
  }
  if (setting == AUD_SOURCE_RELATIVE) {
    ALint relative = AL_FALSE;
    alGetSourcei(h->source, AL_SOURCE_RELATIVE, &relative);
    return relative ? 1.0f : 0.0f;
  }
  const ALenum attribute = source_attribute(setting);
  if (!attribute) {
    return quiet_nan();
  }
  float value = 0.0f;
  alGetSourcef(h->source, attribute, &value);
  return value;
}
