/*
 * Plays two readers of equal specs one after the other as a single stream, and owns both. read and
 * seek share m_first_finished: once it is set, reads go straight to the second reader until a seek
 * lands in the first again. Only a read that spans the join is assembled in m_buffer.
 */
#include "AUD_DoubleReader.h"

#include <cstring>

AUD_DoubleReader::AUD_DoubleReader(AUD_IReader *first, AUD_IReader *second)
    : m_first(first), m_second(second), m_first_finished(false)
{
  // Ownership passes even on failure: the destructor does not run when a constructor throws, so
  // both are deleted here.
  if (!first || !second || !(first->get_specs() == second->get_specs())) {
    delete first;
    delete second;
    throw AUD_Exception{AUD_FAIL_READER};
  }
}

AUD_DoubleReader::~AUD_DoubleReader()
{
  delete m_first;
  delete m_second;
}

void AUD_DoubleReader::seek(int position)
{
  if (position < 0) {
    position = 0;
  }
  const int first_length = m_first->get_length();
  if (position < first_length) {
    m_first->seek(position);
    // Rewound so that the join later continues at the second sound's start.
    m_second->seek(0);
    m_first_finished = false;
  }
  else {
    m_second->seek(position - first_length);
    m_first_finished = true;
  }
}

int AUD_DoubleReader::get_length()
{
  const int a = m_first->get_length();
  const int b = m_second->get_length();
  // One negative length makes the whole -1, not a misleading sum.
  return (a < 0 || b < 0) ? -1 : a + b;
}

int AUD_DoubleReader::get_position()
{
  return m_first->get_position() + m_second->get_position();
}

AUD_StreamSpecs AUD_DoubleReader::get_specs()
{
  return m_first->get_specs();
}

AUD_ReaderKind AUD_DoubleReader::get_kind()
{
  return (m_first->get_kind() == AUD_READER_BUFFER && m_second->get_kind() == AUD_READER_BUFFER) ?
             AUD_READER_BUFFER :
             AUD_READER_STREAM;
}

bool AUD_DoubleReader::notify(AUD_ReaderMessage &message)
{
  const bool a = m_first->notify(message);
  const bool b = m_second->notify(message);
  return a || b;
}

void AUD_DoubleReader::read(int &length, sample_t *&buffer)
{
  if (m_first_finished) {
    m_second->read(length, buffer);
    return;
  }
  const int wanted = length;
  m_first->read(length, buffer);
  if (length >= wanted) {
    return;
  }
  const size_t frame = size_t(m_first->get_specs().channels) * sizeof(sample_t);
  m_buffer.ensure(size_t(wanted) * frame);
  const int first = length < 0 ? 0 : length;
  memcpy(m_buffer.get_data(), buffer, size_t(first) * frame);
  // With 1024 wanted and 300 left in the first, 300 frames are copied and 724 asked of the second.
  int rest = wanted - first;
  sample_t *second;
  m_second->read(rest, second);
  memcpy(reinterpret_cast<unsigned char *>(m_buffer.get_data()) + size_t(first) * frame, second,
         size_t(rest) * frame);
  length = first + rest;
  buffer = m_buffer.get_data();
  m_first_finished = true;
}
