/* A growable byte block whose data start is 16-byte aligned. */
#pragma once

#include "AUD_Space.h"

#include <cstddef>

class AUD_AlignedBuffer {
 public:
  AUD_GUARDED_ALLOC("AUD_AlignedBuffer")
  explicit AUD_AlignedBuffer(size_t size = 0);
  ~AUD_AlignedBuffer();
  AUD_AlignedBuffer(const AUD_AlignedBuffer &) = delete;
  AUD_AlignedBuffer &operator=(const AUD_AlignedBuffer &) = delete;

  size_t get_size() const
  {
    return m_size;
  }
  sample_t *get_data() const
  {
    return reinterpret_cast<sample_t *>(m_data);
  }
  /* A new block of `size` bytes; with `keep` the first min(old, new) bytes are carried over. */
  void resize(size_t size, bool keep = false);
  /* Grows (never shrinks) to at least `size` bytes, contents not kept. */
  void ensure(size_t size)
  {
    if (m_size < size) {
      resize(size, false);
    }
  }

 private:
  size_t m_size;
  unsigned char *m_raw;
  unsigned char *m_data;
};

/* A buffer shared by a sound and the readers over it; the last release frees it. */
class AUD_BufferShare {
 public:
  AUD_GUARDED_ALLOC("AUD_BufferShare")
  AUD_BufferShare();
  AUD_BufferShare(const AUD_BufferShare &other);
  AUD_BufferShare &operator=(const AUD_BufferShare &) = delete;
  ~AUD_BufferShare();

  AUD_AlignedBuffer *get() const
  {
    return m_buffer;
  }

 private:
  AUD_AlignedBuffer *m_buffer;
  int *m_count;
};
