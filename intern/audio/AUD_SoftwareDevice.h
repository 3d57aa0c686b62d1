/* A device that mixes its sounds in software for a platform callback. */
#pragma once

#include "AUD_IDevice.h"
#include "AUD_SoftwareMixer.h"

#include <list>
#include <memory>
#include <mutex>

struct AUD_MixerHandle : AUD_DeviceHandle {
  AUD_GUARDED_ALLOC("AUD_MixerHandle")
  AUD_IReader *reader;
  bool keep;
  float volume;
  /* Paused because its data ended (keep set). */
  bool ended;
};

class AUD_SoftwareDevice : public AUD_IDevice {
 public:
  AUD_OutputSpecs get_specs() override
  {
    return m_specs;
  }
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

 protected:
  /* Starts or pauses the platform's callback. */
  virtual void set_playing(bool playing) = 0;
  /* After the subclass settled the specs. */
  void create();
  void destroy();
  /* Fills `length` bytes of device-format frames. */
  void mix(unsigned char *buffer, int length);

  AUD_OutputSpecs m_specs = {0, 0, 0};

 private:
  AUD_MixerHandle *find(AUD_DeviceHandle *handle, bool *playing = nullptr);

  std::unique_ptr<AUD_SoftwareMixer> m_mixer;
  std::list<AUD_MixerHandle *> m_playing;
  std::list<AUD_MixerHandle *> m_paused;
  bool m_is_playing = false;
  std::recursive_mutex m_lock;
  float m_volume = 1.0f;
};
