/*
 * Serves sample data that is already in memory: positions count frames, and read hands out a
 * pointer into the buffer instead of a copy.
 */
#include "AUD_BufferReader.h"

int AUD_BufferReader::get_length()
{
  return int(m_buffer.get()->get_size() / (size_t(m_specs.channels) * sizeof(sample_t)));
}

void AUD_BufferReader::seek(int position)
{
  const int length = get_length();
  m_position = position < 0 ? 0 : (position > length ? length : position);
}

void AUD_BufferReader::read(int &length, sample_t *&buffer)
{
  buffer = m_buffer.get()->get_data() + size_t(m_position) * size_t(m_specs.channels);
  const int total = get_length();
  // At position 90 of 100 frames, a request for 30 is cut to 10.
  if (length > total - m_position) {
    length = total - m_position;
  }
  if (length < 0) {
    length = 0;
  }
  m_position += length;
}
