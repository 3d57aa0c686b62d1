/* Changes the channel count by a normalised mixing matrix. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_EffectReader.h"
#include "AUD_MixerFactory.h"

class AUD_ChannelMapperFactory : public AUD_MixerFactory {
 public:
  using AUD_MixerFactory::AUD_MixerFactory;
  ~AUD_ChannelMapperFactory() override;
  /* A source with no mapping (outside 1 to 9 channels) is deleted and gives null. */
  AUD_IReader *create_reader() override;
  /* Output rows of `ic` input weights, 1.0 or 0.0, kept per input count; null outside 1 to 9. */
  const float *get_mapping(int ic);

 private:
  static const int max_channels = 9;
  float *m_mapping[max_channels] = {};
  int m_rows[max_channels] = {};
};

class AUD_ChannelMapperReader : public AUD_EffectReader {
 public:
  /* `mapping` has `out_channels` rows of the source's channel count; each row is normalised. */
  AUD_ChannelMapperReader(AUD_IReader *reader, const float *mapping, int out_channels);
  ~AUD_ChannelMapperReader() override;
  AUD_StreamSpecs get_specs() override
  {
    return {m_rate, m_out};
  }
  void read(int &length, sample_t *&buffer) override;

 private:
  int m_rate;
  int m_in;
  int m_out;
  float *m_matrix;
  AUD_AlignedBuffer m_buffer;
};
