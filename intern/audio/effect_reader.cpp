/*
 * Base for readers that alter another reader's output: it owns the source and forwards each call
 * to it, so a derived reader overrides only what it changes.
 */
#include "AUD_EffectReader.h"

AUD_EffectReader::AUD_EffectReader(AUD_IReader *reader) : m_reader(reader)
{
  if (!reader) {
    // Null is refused here, which lets the other methods use m_reader unchecked.
    throw AUD_Exception{AUD_FAIL_READER};
  }
}

AUD_EffectReader::~AUD_EffectReader()
{
  delete m_reader;
}

bool AUD_EffectReader::is_seekable()
{
  return m_reader->is_seekable();
}

void AUD_EffectReader::seek(int position)
{
  m_reader->seek(position);
}

int AUD_EffectReader::get_length()
{
  return m_reader->get_length();
}

int AUD_EffectReader::get_position()
{
  return m_reader->get_position();
}

AUD_StreamSpecs AUD_EffectReader::get_specs()
{
  return m_reader->get_specs();
}

AUD_ReaderKind AUD_EffectReader::get_kind()
{
  return m_reader->get_kind();
}

bool AUD_EffectReader::notify(AUD_ReaderMessage &message)
{
  return m_reader->notify(message);
}

void AUD_EffectReader::read(int &length, sample_t *&buffer)
{
  m_reader->read(length, buffer);
}
