#include "AUD_SDLDevice.h"

#include <SDL.h>

void AUD_SDLDevice::callback(void *data, unsigned char *buffer, int length)
{
  static_cast<AUD_SDLDevice *>(data)->mix(buffer, length);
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
}

void AUD_SDLDevice::set_playing(bool playing)
{
  SDL_PauseAudio(playing ? 0 : 1);
}

void AUD_SDLDevice::lock()
{
  SDL_LockAudio();
  AUD_SoftwareDevice::lock();
}

void AUD_SDLDevice::unlock()
{
  AUD_SoftwareDevice::unlock();
  SDL_UnlockAudio();
}
