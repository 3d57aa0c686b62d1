/*
 * Changes a stream's sample rate by linear interpolation between neighbouring source frames.
 * m_position counts output frames, m_source_position counts source frames consumed, and m_factor,
 * the output rate over the source rate, converts between them. An output block can start at a
 * source frame the previous read already consumed, so m_cache carries the tail of that read over.
 */
#include "AUD_LinearResampleFactory.h"

#include <cmath>
#include <cstring>

AUD_IReader *AUD_LinearResampleFactory::create_reader()
{
  AUD_IReader *reader = get_source_reader();
  if (!reader || reader->get_specs().rate == m_specs.rate) {
    return reader;
  }
  return new AUD_LinearResampleReader(reader, m_specs.rate);
}

AUD_LinearResampleReader::AUD_LinearResampleReader(AUD_IReader *reader, int rate)
    : AUD_ResampleReader(reader, rate), m_source_position(0)
{
  const AUD_StreamSpecs specs = reader->get_specs();
  if (specs.rate <= 0 || rate <= 0 || specs.channels <= 0) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
  m_factor = float(rate) / float(specs.rate);
  /* Zeroed so that frames before a seek target read silence, not old memory. */
  m_cache.resize(2 * size_t(m_channels) * sizeof(sample_t));
  memset(m_cache.get_data(), 0, m_cache.get_size());
}

void AUD_LinearResampleReader::seek(int position)
{
  m_position = position;
  // Rounded down to start at or before the target: at factor 2, output frame 5 lies at 2.5 and the
  // source goes to 2.
  m_source_position = int(std::floor(position / m_factor));
  m_reader->seek(m_source_position);
}

int AUD_LinearResampleReader::get_length()
{
  const int length = m_reader->get_length();
  return length < 0 ? length : int(length * m_factor);
}

void AUD_LinearResampleReader::read(int &length, sample_t *&buffer)
{
  if (length < 0) {
    length = 0;
  }
  const int channels = m_channels;
  m_buffer.ensure(size_t(length) * size_t(channels) * sizeof(sample_t));
  // At factor 2 from position 0, 4 output frames need ceil(4 / 2) + 1 = 3 source frames.
  const float e = std::ceil((m_position + length) / m_factor);
  int wanted = int(e + 1 - m_source_position);
  if (wanted < 0) {
    wanted = 0;
  }
  int granted = wanted;
  sample_t *in;
  m_reader->read(granted, in);
  if (granted < wanted) {
    // The source ran short: output stops at the last frame it reaches.
    length = int(std::floor((m_source_position + granted - 1) * m_factor)) - m_position;
    if (length < 0) {
      length = 0;
    }
  }
  sample_t *out = m_buffer.get_data();
  const sample_t *cache = m_cache.get_data();
  /* Frames outer, channels inner: the position and weight are worked out once per frame. */
  for (int t = 0; t < length; t++) {
    // Relative to the frames just read. After the 3 frames above, output frame 4 lies at source
    // frame 2, so s is -1.
    const float s = (m_position + t) / m_factor - m_source_position;
    const float fl = std::floor(s);
    const int lo = int(fl);
    const int hi = s > fl ? lo + 1 : lo;
    const float w = s - fl;
    // Indices -1 and -2 are the cached frames in slots 1 and 0.
    const sample_t *a = lo < 0 ? cache + (lo + 2) * channels : in + lo * channels;
    const sample_t *b = hi < 0 ? cache + (hi + 2) * channels : in + hi * channels;
    sample_t *o = out + t * channels;
    for (int c = 0; c < channels; c++) {
      o[c] = a[c] + w * (b[c] - a[c]);
    }
  }
  // Updated only now, because the loop above still needs the old frames.
  sample_t *keep = m_cache.get_data();
  if (granted > 1) {
    memcpy(keep, in + size_t(granted - 2) * channels, 2 * size_t(channels) * sizeof(sample_t));
  }
  else if (granted == 1) {
    memcpy(keep + channels, in, size_t(channels) * sizeof(sample_t));
  }
  m_source_position += granted;
  m_position += length;
  buffer = out;
}
