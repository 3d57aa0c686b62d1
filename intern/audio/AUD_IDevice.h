/* A device plays sounds: one handle per playing sound. */
#pragma once

#include "AUD_IFactory.h"

/* What a device's play gives back; each device derives its own. */
struct AUD_DeviceHandle {
};

enum AUD_Capability {
  AUD_CAPABILITY_3D = 1,
  AUD_CAPABILITY_SOFTWARE = 2,
  AUD_CAPABILITY_MASTER_VOLUME = 257,
  AUD_CAPABILITY_HANDLE_VOLUME = 4097,
  AUD_CAPABILITY_HANDLE_PITCH = 4098,
  AUD_CAPABILITY_DEVICE_BUFFER = 8193,
};

/* Value record of the per-handle capabilities. */
struct AUD_HandleValue {
  AUD_DeviceHandle *handle;
  float value;
};

enum AUD_Status {
  AUD_STATUS_INVALID = 0,
  AUD_STATUS_PLAYING = 1,
  AUD_STATUS_PAUSED = 2,
};

class AUD_IDevice {
 public:
  AUD_GUARDED_ALLOC("AUD_IDevice")
  virtual ~AUD_IDevice() = default;
  virtual AUD_OutputSpecs get_specs() = 0;
  /* Null when the sound cannot be played; may throw AUD_Exception. */
  virtual AUD_DeviceHandle *play(AUD_IFactory *factory, bool keep = false) = 0;
  virtual bool pause(AUD_DeviceHandle *handle) = 0;
  virtual bool resume(AUD_DeviceHandle *handle) = 0;
  virtual bool stop(AUD_DeviceHandle *handle) = 0;
  virtual bool set_keep(AUD_DeviceHandle *handle, bool keep) = 0;
  /* A null handle sends the message to every sound. */
  virtual bool notify(AUD_DeviceHandle *handle, AUD_ReaderMessage &message) = 0;
  virtual bool seek(AUD_DeviceHandle *handle, float position) = 0;
  virtual float get_position(AUD_DeviceHandle *handle) = 0;
  virtual int get_status(AUD_DeviceHandle *handle) = 0;
  virtual void lock() = 0;
  virtual void unlock() = 0;
  virtual bool has_capability(int capability) = 0;
  virtual bool set_capability(int capability, void *value) = 0;
  virtual bool get_capability(int capability, void *value) = 0;
};
