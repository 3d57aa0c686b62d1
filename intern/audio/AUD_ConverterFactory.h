/* Converts the float frames at the end of a chain to a device's sample format. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_ConverterFunctions.h"
#include "AUD_EffectReader.h"
#include "AUD_MixerFactory.h"

class AUD_ConverterFactory : public AUD_MixerFactory {
 public:
  using AUD_MixerFactory::AUD_MixerFactory;
  /* FLOAT32 hands back the source reader itself. */
  AUD_IReader *create_reader() override;
};

/* Its output is device-format bytes behind the float pointer. */
class AUD_ConverterReader : public AUD_EffectReader {
 public:
  /* An unknown format throws AUD_FAIL_READER. */
  AUD_ConverterReader(AUD_IReader *reader, int format);
  AUD_StreamSpecs get_specs() override
  {
    return m_specs;
  }
  void read(int &length, sample_t *&buffer) override;

 private:
  AUD_AlignedBuffer m_buffer;
  int m_format;
  AUD_StreamSpecs m_specs;
  AUD_convert_f m_convert;
};
