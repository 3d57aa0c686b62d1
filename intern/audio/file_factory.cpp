/*
 * Opens a sound from a file path or from a private copy of a memory block; a non-null m_path
 * selects the file.
 */
#include "AUD_FileFactory.h"
#include "AUD_SndFileReader.h"

#include <cstring>

AUD_FileFactory::AUD_FileFactory(const char *path)
{
  const size_t size = strlen(path) + 1;
  m_path = static_cast<char *>(MEM_alloc_block(size, "AUD_FileFactory path"));
  if (!m_path) {
    throw std::bad_alloc();
  }
  memcpy(m_path, path, size);
}

AUD_FileFactory::AUD_FileFactory(const unsigned char *memory, size_t size)
    : m_path(nullptr), m_memory(new AUD_BufferShare())
{
  m_memory->get()->resize(size);
  if (size) {
    memcpy(m_memory->get()->get_data(), memory, size);
  }
}

AUD_FileFactory::~AUD_FileFactory()
{
  if (m_path) {
    MEM_free_block(m_path);
  }
}

AUD_IReader *AUD_FileFactory::create_reader()
{
  try {
    if (m_path) {
      return new AUD_SndFileReader(m_path);
    }
    return new AUD_SndFileReader(*m_memory);
  }
  catch (const AUD_Exception &) {
    // A sound that cannot be opened gives null; other exceptions, such as std::bad_alloc, still
    // reach the caller.
    return nullptr;
  }
}
