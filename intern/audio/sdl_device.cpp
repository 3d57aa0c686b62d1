#include "AUD_SDLDevice.h"
#include "AUD_ThreadHooks.h"

#include <SDL.h>

/* Set on SDL's thread while it mixes: a pause from there must not end the run. */
static thread_local bool aud_sdl_mixing = false;

void AUD_SDLDevice::callback(void *data, unsigned char *buffer, int length)
{
  aud_sdl_mixing = true;
  static_cast<AUD_SDLDevice *>(data)->mix(buffer, length);
  aud_sdl_mixing = false;
}

AUD_SDLDevice::AUD_SDLDevice(AUD_OutputSpecs specs, int buffersize)
{
  if (specs.format == 0) {
    specs.format = AUD_SAMPLE_S16;
  }
  if (specs.rate == 0) {
    specs.rate = 44100;
  }
  if (specs.channels == 0) {
    specs.channels = 2;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    throw AUD_Exception{AUD_FAIL_SDL};
  }
  SDL_AudioSpec wanted = {}, obtained = {};
  wanted.freq = specs.rate;
  wanted.format = specs.format == AUD_SAMPLE_U8 ? AUDIO_U8 : AUDIO_S16SYS;
  wanted.channels = Uint8(specs.channels);
  wanted.samples = Uint16(buffersize);
  wanted.callback = callback;
  wanted.userdata = this;
  if (SDL_OpenAudio(&wanted, &obtained) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw AUD_Exception{AUD_FAIL_SDL};
  }
  specs.rate = obtained.freq;
  specs.channels = obtained.channels;
  if (obtained.format == AUDIO_U8) {
    specs.format = AUD_SAMPLE_U8;
  }
  else if (obtained.format == AUDIO_S16LSB || obtained.format == AUDIO_S16MSB) {
    specs.format = AUD_SAMPLE_S16;
  }
  else {
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw AUD_Exception{AUD_FAIL_SDL};
  }
  m_specs = specs;
  create();
}

AUD_SDLDevice::~AUD_SDLDevice()
{
  /* Returns once no callback runs any more; the device lock must not be held here. */
  SDL_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  destroy();
  end_run();
}

void AUD_SDLDevice::set_playing(bool playing)
{
  if (playing) {
    m_run_end_due = false;
    if (!m_run_begun) {
      m_run_begun = true;
      AUD_thread_run_begin();
    }
    SDL_PauseAudio(0);
    return;
  }
  SDL_PauseAudio(1);
  /* Paused from another thread, the callback has returned and is not called again (SDL pauses
   * under the lock it calls back under). A pause from the callback itself leaves the run to
   * the next call from another thread, the first to know the callback is over. */
  if (aud_sdl_mixing) {
    m_run_end_due = m_run_begun;
    return;
  }
  end_run();
}

void AUD_SDLDevice::end_run()
{
  m_run_end_due = false;
  if (m_run_begun) {
    m_run_begun = false;
    AUD_thread_run_end();
  }
}

void AUD_SDLDevice::lock()
{
  SDL_LockAudio();
  AUD_SoftwareDevice::lock();
  /* Holding SDL's lock off its thread, no callback runs, and a paused device calls none. */
  if (m_run_end_due && !aud_sdl_mixing) {
    end_run();
  }
}

void AUD_SDLDevice::unlock()
{
  AUD_SoftwareDevice::unlock();
  SDL_UnlockAudio();
}
