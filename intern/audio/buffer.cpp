/*
 * Provides a 16-byte-aligned memory block and a reference-counted share of one. Each buffer keeps
 * two pointers: the raw one, which must be used for freeing, and the aligned one inside it, which
 * holds the data.
 */
#include "AUD_Buffer.h"

#include "MEM_guardedalloc.h"

#include <cstdint>
#include <cstring>
#include <new>

static unsigned char *aligned_after(unsigned char *raw)
{
  // Moves up by 1 to 16 bytes, never 0: an address ending in 8 moves by 8, an aligned one by 16.
  // The 16 extra bytes from alloc_raw cover the largest step.
  return reinterpret_cast<unsigned char *>((reinterpret_cast<uintptr_t>(raw) & ~uintptr_t(15)) +
                                           16);
}

static unsigned char *alloc_raw(size_t size)
{
  void *raw = MEM_alloc_block(size + 16, "AUD_AlignedBuffer");
  if (!raw) {
    throw std::bad_alloc();
  }
  return static_cast<unsigned char *>(raw);
}

AUD_AlignedBuffer::AUD_AlignedBuffer(size_t size) : m_size(size)
{
  m_raw = alloc_raw(size);
  m_data = aligned_after(m_raw);
}

AUD_AlignedBuffer::~AUD_AlignedBuffer()
{
  MEM_free_block(m_raw);
}

void AUD_AlignedBuffer::resize(size_t size, bool keep)
{
  // The new block is obtained first, so a failed allocation throws with the old contents still in
  // place. Bytes that are not copied stay uninitialised.
  unsigned char *raw = alloc_raw(size);
  unsigned char *data = aligned_after(raw);
  if (keep) {
    memcpy(data, m_data, size < m_size ? size : m_size);
  }
  MEM_free_block(m_raw);
  m_raw = raw;
  m_data = data;
  m_size = size;
}

AUD_BufferShare::AUD_BufferShare()
{
  m_buffer = new AUD_AlignedBuffer(0);
  m_count = static_cast<int *>(MEM_alloc_block(sizeof(int), "AUD_BufferShare"));
  if (!m_count) {
    // The destructor does not run for an object whose constructor throws, so the buffer has to be
    // deleted here.
    delete m_buffer;
    throw std::bad_alloc();
  }
  *m_count = 1;
}

AUD_BufferShare::AUD_BufferShare(const AUD_BufferShare &other)
    : m_buffer(other.m_buffer), m_count(other.m_count)
{
  ++*m_count;
}

AUD_BufferShare::~AUD_BufferShare()
{
  // The last share to go frees both the buffer and the counter.
  if (--*m_count == 0) {
    delete m_buffer;
    MEM_free_block(m_count);
  }
}
