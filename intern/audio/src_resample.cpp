/*
 * Resamples a reader to a wanted rate through libsamplerate's callback interface. read() asks the
 * library for output frames, and the library calls back through src_input() into source_frames()
 * when it needs more input. A seek moves the source and also resets the converter, which still
 * holds samples from the old position.
 */
#include "AUD_SRCResampleFactory.h"

#include <samplerate.h>

AUD_IReader *AUD_SRCResampleFactory::create_reader()
{
  AUD_IReader *reader = get_source_reader();
  if (!reader || reader->get_specs().rate == m_specs.rate) {
    return reader;
  }
  return new AUD_SRCResampleReader(reader, m_specs.rate);
}

static long src_input(void *data, float **frames)
{
  return static_cast<AUD_SRCResampleReader *>(data)->source_frames(frames);
}

AUD_SRCResampleReader::AUD_SRCResampleReader(AUD_IReader *reader, int rate)
    : AUD_ResampleReader(reader, rate), m_src(nullptr)
{
  const AUD_StreamSpecs specs = reader->get_specs();
  m_source_rate = specs.rate;
  if (m_source_rate <= 0 || rate <= 0 || m_channels <= 0) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
  m_factor = double(rate) / double(m_source_rate);
  int error = 0;
  m_src = src_callback_new(src_input, SRC_SINC_MEDIUM_QUALITY, m_channels, &error, this);
  if (!m_src) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
}

AUD_SRCResampleReader::~AUD_SRCResampleReader()
{
  src_delete(m_src);
}

long AUD_SRCResampleReader::source_frames(float **data)
{
  // The output buffer's size also sets the input block; returning 0 tells libsamplerate the source
  // has ended.
  int length = int(m_buffer.get_size() / (size_t(m_channels) * sizeof(sample_t)));
  sample_t *frames;
  m_reader->read(length, frames);
  *data = frames;
  return length;
}

void AUD_SRCResampleReader::seek(int position)
{
  // From 44100 to 88200 Hz the factor is 2, so output frame 100 is source frame 50.
  m_reader->seek(int(position / m_factor));
  src_reset(m_src);
  m_position = position;
}

int AUD_SRCResampleReader::get_length()
{
  const int length = m_reader->get_length();
  return length < 0 ? length : int(length * m_factor);
}

void AUD_SRCResampleReader::read(int &length, sample_t *&buffer)
{
  if (length < 0) {
    length = 0;
  }
  m_buffer.ensure(size_t(length) * size_t(m_channels) * sizeof(sample_t));
  buffer = m_buffer.get_data();
  const long produced = length > 0 ? src_callback_read(m_src, m_factor, length, buffer) : 0;
  length = produced > 0 ? int(produced) : 0;
  m_position += length;
}
