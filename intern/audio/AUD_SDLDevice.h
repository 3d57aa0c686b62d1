/* Plays through SDL's audio output; SDL's callback runs the software mix. */
#pragma once

#include "AUD_SoftwareDevice.h"

class AUD_SDLDevice : public AUD_SoftwareDevice {
 public:
  /* Zero fields take 44100 Hz, 16-bit, stereo. Throws AUD_FAIL_SDL when SDL cannot open the
   * output or offers a format other than 8 or 16 bits. */
  explicit AUD_SDLDevice(AUD_OutputSpecs specs, int buffersize = 1024);
  ~AUD_SDLDevice() override;

  /* SDL's audio lock first, so that pausing SDL under the device lock cannot wait on a
   * callback that waits on the device lock. */
  void lock() override;
  void unlock() override;

  static void callback(void *data, unsigned char *buffer, int length);

 protected:
  void set_playing(bool playing) override;

 private:
  void end_run();

  /* The mixing run announced through the thread hooks and not yet ended; changed under the
   * device lock, or once the callback no longer runs. */
  bool m_run_begun = false;
  /* The callback paused the device itself: the run ends at the next lock from another
   * thread. */
  bool m_run_end_due = false;
};
