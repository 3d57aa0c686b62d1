/* The 3D-mouse plug-in's device handle. The plug-in callbacks and the device state record
 * are process-wide; no plug-in is supplied in this program, so they stay empty. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

struct WSYS_NDOFDeviceState {
  int32_t reserved[2];
  int32_t values_a[4];
  int16_t values_b[7];
  int16_t pad;
  int32_t values_c[4];
};
static_assert(sizeof(WSYS_NDOFDeviceState) == 14 * 4, "fourteen 32-bit words");

class WSYS_NDOFManager
{
public:
  WSYS_NDOFManager() = default;
  WSYS_NDOFManager(const WSYS_NDOFManager &) = delete;
  WSYS_NDOFManager &operator=(const WSYS_NDOFManager &) = delete;
  /* Calls the close callback with the device handle when one is set. */
  virtual ~WSYS_NDOFManager();

  /* Stores the callbacks; with open and attach both given, opens the device and attaches
   * the shared state record. True when open answered <= 0 or a callback is missing. */
  bool connect(WSYS_NDOFOpenCallback open, WSYS_NDOFCloseCallback close,
               WSYS_NDOFAttachCallback attach);
  int32_t device() const { return m_device; }
  static WSYS_NDOFDeviceState &deviceState();

  WSYS_GUARDED_ALLOC_DECLARE

private:
  int32_t m_device = 0;
};
