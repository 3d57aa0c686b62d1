/*
 * Brings readers to one output format and sums queued blocks of float samples into a device's byte
 * buffer. setup() comes first, since prepare() and superpose() rely on the specs, factories and
 * converter it stores. Blocks are queued by address, so their samples must stay valid until
 * superpose() has mixed them and emptied the queue.
 */
#include "AUD_SoftwareMixer.h"

#include <cstring>

void AUD_SoftwareMixer::setup(AUD_OutputSpecs specs)
{
  m_specs = specs;
  m_resampler = std::make_unique<AUD_SRCResampleFactory>(specs);
  m_mapper = std::make_unique<AUD_ChannelMapperFactory>(specs);
  m_convert = aud_converter_for(specs.format);
}

AUD_IReader *AUD_SoftwareMixer::prepare(AUD_IReader *reader)
{
  // The reader is owned from here on, so it is deleted even when setup() has not run.
  if (!reader || !m_resampler) {
    delete reader;
    return nullptr;
  }
  m_resampler->set_reader(reader);
  reader = m_resampler->create_reader();
  if (!reader || reader->get_specs().channels == m_specs.channels) {
    return reader;
  }
  m_mapper->set_reader(reader);
  return m_mapper->create_reader();
}

void AUD_SoftwareMixer::add(const sample_t *buffer, int start, int length, float volume)
{
  m_inputs.push_back({buffer, start, length, volume});
}

void AUD_SoftwareMixer::superpose(unsigned char *destination, int length, float volume)
{
  const int channels = m_specs.channels;
  const size_t samples = size_t(length > 0 ? length : 0) * size_t(channels);
  m_buffer.ensure(samples * sizeof(sample_t));
  sample_t *mix = m_buffer.get_data();
  memset(mix, 0, samples * sizeof(sample_t));
  for (const MixInput &input : m_inputs) {
    /* Inputs never reach past the frames asked for. */
    int frames = input.length;
    if (input.start < 0 || input.start >= length) {
      continue;
    }
    // With length 100, a 20-frame input at start 90 is cut to 10 frames.
    if (frames > length - input.start) {
      frames = length - input.start;
    }
    sample_t *out = mix + size_t(input.start) * channels;
    const size_t count = size_t(frames > 0 ? frames : 0) * channels;
    for (size_t i = 0; i < count; i++) {
      out[i] += volume * (input.volume * input.buffer[i]);
    }
  }
  m_inputs.clear();
  if (m_convert) {
    m_convert(destination, mix, int(samples));
  }
}
