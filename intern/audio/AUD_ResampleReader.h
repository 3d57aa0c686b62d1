/* What the resampling readers share: the target rate, the channels and the output position. */
#pragma once

#include "AUD_EffectReader.h"

class AUD_ResampleReader : public AUD_EffectReader {
 public:
  AUD_ResampleReader(AUD_IReader *reader, int rate)
      : AUD_EffectReader(reader), m_rate(rate), m_channels(reader->get_specs().channels),
        m_position(0)
  {
  }
  int get_position() override
  {
    return m_position;
  }
  AUD_StreamSpecs get_specs() override
  {
    return {m_rate, m_channels};
  }

 protected:
  int m_rate;
  int m_channels;
  int m_position;
};
