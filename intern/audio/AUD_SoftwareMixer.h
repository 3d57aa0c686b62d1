/* Adapts readers to the output specs and sums their frames into device-format bytes. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_ChannelMapperFactory.h"
#include "AUD_ConverterFunctions.h"
#include "AUD_SRCResampleFactory.h"

#include <memory>
#include <vector>

class AUD_SoftwareMixer {
 public:
  AUD_GUARDED_ALLOC("AUD_SoftwareMixer")
  /* Rebuilds the conversion factories and the converter for `specs`. */
  void setup(AUD_OutputSpecs specs);
  /* The reader brought to the output rate and channels (possibly itself); null for none or a
   * reader that cannot be adapted (then it is deleted). */
  AUD_IReader *prepare(AUD_IReader *reader);
  /* Queues `length` frames of `buffer` (output channels) at frame `start`. */
  void add(const sample_t *buffer, int start, int length, float volume);
  /* Sums the queued inputs into `length` frames, converted to the output format. */
  void superpose(unsigned char *destination, int length, float volume);
  AUD_OutputSpecs get_specs() const
  {
    return m_specs;
  }

 private:
  struct MixInput {
    const sample_t *buffer;
    int start;
    int length;
    float volume;
  };

  std::unique_ptr<AUD_SRCResampleFactory> m_resampler;
  std::unique_ptr<AUD_ChannelMapperFactory> m_mapper;
  std::vector<MixInput> m_inputs;
  AUD_OutputSpecs m_specs = {AUD_SAMPLE_FLOAT32, 0, 0};
  AUD_AlignedBuffer m_buffer;
  AUD_convert_f m_convert = nullptr;
};
