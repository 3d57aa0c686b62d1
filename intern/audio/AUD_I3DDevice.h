/* The 3D view of a device: a listener and positioned sources. */
#pragma once

#include "AUD_IDevice.h"

enum AUD_3DSetting {
  AUD_LISTENER_SPEED_OF_SOUND = 1,
  AUD_LISTENER_DOPPLER_FACTOR = 2,
  AUD_LISTENER_DISTANCE_MODEL = 3,
};

enum AUD_DistanceModel {
  AUD_DISTANCE_NONE = 0,
  AUD_DISTANCE_INVERSE = 1,
  AUD_DISTANCE_INVERSE_CLAMPED = 2,
  AUD_DISTANCE_LINEAR = 3,
  AUD_DISTANCE_LINEAR_CLAMPED = 4,
  AUD_DISTANCE_EXPONENT = 5,
  AUD_DISTANCE_EXPONENT_CLAMPED = 6,
};

enum AUD_SourceSetting {
  AUD_SOURCE_RELATIVE = 1,
  AUD_SOURCE_MIN_GAIN = 2,
  AUD_SOURCE_MAX_GAIN = 3,
  AUD_SOURCE_REFERENCE_DISTANCE = 4,
  AUD_SOURCE_MAX_DISTANCE = 5,
  AUD_SOURCE_ROLLOFF_FACTOR = 6,
  AUD_SOURCE_CONE_INNER_ANGLE = 7,
  AUD_SOURCE_CONE_OUTER_ANGLE = 8,
  AUD_SOURCE_CONE_OUTER_GAIN = 9,
};

class AUD_I3DDevice {
 public:
  virtual ~AUD_I3DDevice() = default;
  /* Plays with the source placed in world space. */
  virtual AUD_DeviceHandle *play_3d(AUD_IFactory *factory, bool keep = false) = 0;
  virtual bool update_listener(const AUD_3DState &state) = 0;
  virtual bool set_3d_setting(int setting, float value) = 0;
  /* A quiet NaN for an unknown setting. */
  virtual float get_3d_setting(int setting) = 0;
  virtual bool update_source(AUD_DeviceHandle *handle, const AUD_3DState &state) = 0;
  virtual bool set_source_setting(AUD_DeviceHandle *handle, int setting, float value) = 0;
  /* A quiet NaN for an unknown handle or setting. */
  virtual float get_source_setting(AUD_DeviceHandle *handle, int setting) = 0;
};
