/* Plays through OpenAL, one source per sound: streamed through three buffers refilled by a
 * thread of the device's own, or from a device buffer holding a whole decoded sound. OpenAL
 * gets each reader's own rate and channels; nothing is resampled or remixed here. */
#pragma once

#include "AUD_ConverterFactory.h"
#include "AUD_I3DDevice.h"

#include <list>
#include <memory>
#include <mutex>
#include <thread>

struct AUD_ALSourceHandle;
struct AUD_DeviceBufferEntry;

class AUD_OpenALDevice : public AUD_IDevice, public AUD_I3DDevice {
 public:
  /* Always 16-bit (or float when OpenAL has it) stereo; a rate of 0 takes OpenAL's. Throws
   * AUD_FAIL_OPENAL without an OpenAL device. `buffersize` is frames per streaming buffer. */
  explicit AUD_OpenALDevice(AUD_OutputSpecs specs, int buffersize = 1024);
  ~AUD_OpenALDevice() override;
  AUD_OpenALDevice(const AUD_OpenALDevice &) = delete;
  AUD_OpenALDevice &operator=(const AUD_OpenALDevice &) = delete;

  AUD_OutputSpecs get_specs() override
  {
    return m_specs;
  }
  /* Null for a channel count OpenAL has no format for; throws AUD_FAIL_READER for a sound
   * without reader and AUD_FAIL_OPENAL when OpenAL refuses a source or buffer. */
  AUD_DeviceHandle *play(AUD_IFactory *factory, bool keep = false) override;
  bool pause(AUD_DeviceHandle *handle) override;
  bool resume(AUD_DeviceHandle *handle) override;
  bool stop(AUD_DeviceHandle *handle) override;
  bool set_keep(AUD_DeviceHandle *handle, bool keep) override;
  bool notify(AUD_DeviceHandle *handle, AUD_ReaderMessage &message) override;
  bool seek(AUD_DeviceHandle *handle, float position) override;
  float get_position(AUD_DeviceHandle *handle) override;
  int get_status(AUD_DeviceHandle *handle) override;
  void lock() override;
  void unlock() override;
  bool has_capability(int capability) override;
  bool set_capability(int capability, void *value) override;
  bool get_capability(int capability, void *value) override;

  AUD_DeviceHandle *play_3d(AUD_IFactory *factory, bool keep = false) override;
  bool update_listener(const AUD_3DState &state) override;
  bool set_3d_setting(int setting, float value) override;
  float get_3d_setting(int setting) override;
  bool update_source(AUD_DeviceHandle *handle, const AUD_3DState &state) override;
  bool set_source_setting(AUD_DeviceHandle *handle, int setting, float value) override;
  float get_source_setting(AUD_DeviceHandle *handle, int setting) override;

 private:
  AUD_ALSourceHandle *find(AUD_DeviceHandle *handle, bool *playing = nullptr);
  /* The OpenAL format for `channels` of the device format; false when there is none. */
  bool get_format(int &format, int channels);
  /* The reader to hand to OpenAL: checked and converted to the device format. */
  AUD_IReader *output_reader(AUD_IReader *reader);
  /* Fills and queues the three buffers of a detached streamed source from its reader; false on
   * an OpenAL error. */
  bool queue_buffers(AUD_ALSourceHandle *handle);
  void start_thread();
  void stream();
  bool buffer_factory(AUD_IFactory *factory);
  void clear_buffers();
  void free_handle(AUD_ALSourceHandle *handle);

  struct Context;
  std::unique_ptr<Context> m_context;
  AUD_OutputSpecs m_specs;
  bool m_multichannel = false;
  std::unique_ptr<AUD_ConverterFactory> m_converter;
  std::list<AUD_ALSourceHandle *> m_playing;
  std::list<AUD_ALSourceHandle *> m_paused;
  std::list<AUD_DeviceBufferEntry *> m_buffers;
  std::recursive_mutex m_lock;
  std::thread m_thread;
  bool m_running = false;
  int m_buffersize;
};
