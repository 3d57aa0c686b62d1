/* Changes the sample rate through libsamplerate's medium-quality sinc converter. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_ResampleReader.h"
#include "AUD_MixerFactory.h"

struct SRC_STATE_tag;

class AUD_SRCResampleFactory : public AUD_MixerFactory {
 public:
  using AUD_MixerFactory::AUD_MixerFactory;
  /* A source already at the target rate is handed back itself. */
  AUD_IReader *create_reader() override;
};

class AUD_SRCResampleReader : public AUD_ResampleReader {
 public:
  /* Throws AUD_FAIL_READER when the converter cannot be made (the source is deleted). */
  AUD_SRCResampleReader(AUD_IReader *reader, int rate);
  ~AUD_SRCResampleReader() override;
  void seek(int position) override;
  int get_length() override;
  void read(int &length, sample_t *&buffer) override;

  /* The converter's input: as many source frames as the output buffer holds. */
  long source_frames(float **data);

 private:
  double m_factor;
  SRC_STATE_tag *m_src;
  AUD_AlignedBuffer m_buffer;
  int m_source_rate;
};
