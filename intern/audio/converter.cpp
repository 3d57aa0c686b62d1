/*
 * Turns float samples into another sample format as they are read; a request for float returns the
 * source reader unwrapped.
 */
#include "AUD_ConverterFactory.h"

AUD_IReader *AUD_ConverterFactory::create_reader()
{
  AUD_IReader *reader = get_source_reader();
  if (!reader || m_specs.format == AUD_SAMPLE_FLOAT32) {
    return reader;
  }
  return new AUD_ConverterReader(reader, m_specs.format);
}

AUD_ConverterReader::AUD_ConverterReader(AUD_IReader *reader, int format)
    : AUD_EffectReader(reader), m_format(format), m_specs(reader->get_specs()),
      m_convert(aud_converter_for(format))
{
  if (!m_convert) {
    // The base class is already built here, so its destructor deletes the reader.
    throw AUD_Exception{AUD_FAIL_READER};
  }
}

void AUD_ConverterReader::read(int &length, sample_t *&buffer)
{
  sample_t *in;
  m_reader->read(length, in);
  const size_t samples = size_t(length) * size_t(m_specs.channels);
  m_buffer.ensure(samples * size_t(AUD_SAMPLE_SIZE(m_format)));
  m_convert(reinterpret_cast<unsigned char *>(m_buffer.get_data()), in, int(samples));
  // These are bytes in the target format behind a sample_t pointer, not floats.
  buffer = m_buffer.get_data();
}
