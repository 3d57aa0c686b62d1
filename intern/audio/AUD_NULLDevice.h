/* The silent device: accepts every call and plays nothing. */
#pragma once

#include "AUD_IDevice.h"

#include <limits>

class AUD_NULLDevice : public AUD_IDevice {
 public:
  AUD_OutputSpecs get_specs() override
  {
    /* Every field is zero, so a caller must not divide by the rate or channel count. */
    return {0, 0, 0};
  }
  AUD_DeviceHandle *play(AUD_IFactory *, bool) override
  {
    /* The factory is not touched, so no reader is made; null is also what other devices give for a
       sound they cannot play. */
    return nullptr;
  }
  bool pause(AUD_DeviceHandle *) override
  {
    return false;
  }
  bool resume(AUD_DeviceHandle *) override
  {
    return false;
  }
  bool stop(AUD_DeviceHandle *) override
  {
    return false;
  }
  bool set_keep(AUD_DeviceHandle *, bool) override
  {
    return false;
  }
  bool notify(AUD_DeviceHandle *, AUD_ReaderMessage &) override
  {
    return false;
  }
  bool seek(AUD_DeviceHandle *, float) override
  {
    return false;
  }
  float get_position(AUD_DeviceHandle *) override
  {
    /* NaN compares unequal even to itself, so callers need isnan() to detect it. */
    return std::numeric_limits<float>::quiet_NaN();
  }
  int get_status(AUD_DeviceHandle *) override
  {
    return AUD_STATUS_INVALID;
  }
  /* Excludes nobody: two threads can both be between lock() and unlock(). */
  void lock() override {}
  void unlock() override {}
  bool has_capability(int) override
  {
    return false;
  }
  bool set_capability(int, void *) override
  {
    return false;
  }
  bool get_capability(int, void *) override
  {
    /* The value is left unwritten, so it may be read only after a true result. */
    return false;
  }
};
