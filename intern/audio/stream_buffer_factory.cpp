#include "AUD_StreamBufferFactory.h"
#include "AUD_BufferReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

/* Bytes a growth step adds. */
static const size_t chunk_bytes = 5292000;

AUD_StreamBufferFactory::AUD_StreamBufferFactory(AUD_IFactory *factory)
{
  std::unique_ptr<AUD_IReader> reader(factory ? factory->create_reader() : nullptr);
  if (!reader) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
  m_specs = reader->get_specs();
  if (m_specs.channels <= 0) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
  const size_t frame = size_t(m_specs.channels) * sizeof(sample_t);
  /* Positions and lengths are int frames and the buffer is read by int byte counts elsewhere,
   * so a sound must stay within INT_MAX bytes. */
  const size_t max_frames = size_t(INT_MAX) / frame;
  const size_t chunk = chunk_bytes / frame;
  const int length = reader->get_length();
  if (length > 0 && size_t(length) > max_frames) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
  /* The claimed length only shapes the first step (one frame more, so that a short read finds
   * the end): a header may claim far more than the source holds, so the buffer grows with what
   * is decoded, doubling, and never reserves more than twice the frames present. */
  size_t capacity = length > 0 ? std::min(size_t(length) + 1, chunk) : chunk;
  AUD_AlignedBuffer *buffer = m_buffer.get();
  size_t index = 0;
  for (;;) {
    const bool clamped = capacity > max_frames;
    const size_t wanted = clamped ? max_frames : capacity;
    buffer->resize(wanted * frame, true);
    int count = int(wanted - index);
    sample_t *data;
    reader->read(count, data);
    if (count > 0) {
      memcpy(buffer->get_data() + index * size_t(m_specs.channels), data, size_t(count) * frame);
      index += size_t(count);
    }
    if (index != wanted) {
      break;
    }
    if (clamped) {
      int probe = 1;
      reader->read(probe, data);
      if (probe > 0) {
        throw AUD_Exception{AUD_FAIL_READER};
      }
      break;
    }
    capacity += std::max(chunk, capacity);
  }
  buffer->resize(index * frame, true);
}

AUD_IReader *AUD_StreamBufferFactory::create_reader()
{
  return new AUD_BufferReader(m_buffer, m_specs);
}
