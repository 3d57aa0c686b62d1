/* Changes the sample rate by linear interpolation between source frames. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_ResampleReader.h"
#include "AUD_MixerFactory.h"

class AUD_LinearResampleFactory : public AUD_MixerFactory {
 public:
  using AUD_MixerFactory::AUD_MixerFactory;
  /* A source already at the target rate is handed back itself. */
  AUD_IReader *create_reader() override;
};

class AUD_LinearResampleReader : public AUD_ResampleReader {
 public:
  AUD_LinearResampleReader(AUD_IReader *reader, int rate);
  void seek(int position) override;
  int get_length() override;
  void read(int &length, sample_t *&buffer) override;

 private:
  float m_factor;
  int m_source_position;
  AUD_AlignedBuffer m_buffer;
  /* The last two source frames, for output frames that fall before the ones just read. */
  AUD_AlignedBuffer m_cache;
};
