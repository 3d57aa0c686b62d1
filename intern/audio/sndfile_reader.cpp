/*
 * Decodes sound files to float samples through libsndfile, either from a path or from a buffer in
 * memory. For memory, libsndfile gets a set of callbacks that act on the reader's shared buffer
 * and its memory_position, a byte offset separate from the frame position in m_position. Both
 * constructors finish in opened(), which checks the result and throws if the sound cannot be used.
 */
#include "AUD_SndFileReader.h"

#include <algorithm>

#include <climits>
#include <cstring>
#include <sndfile.h>

static sf_count_t mem_length(void *user)
{
  return sf_count_t(static_cast<AUD_SndFileReader *>(user)->memory->get()->get_size());
}

static sf_count_t mem_seek(sf_count_t offset, int whence, void *user)
{
  AUD_SndFileReader *reader = static_cast<AUD_SndFileReader *>(user);
  const sf_count_t size = mem_length(user);
  sf_count_t position = offset;
  if (whence == SEEK_CUR) {
    position += reader->memory_position;
  }
  else if (whence == SEEK_END) {
    position += size;
  }
  // A position equal to size is allowed and means the end, where mem_read() returns 0. A refused
  // seek leaves memory_position as it was.
  if (position < 0 || position > size) {
    return -1;
  }
  reader->memory_position = position;
  return position;
}

static sf_count_t mem_read(void *ptr, sf_count_t count, void *user)
{
  AUD_SndFileReader *reader = static_cast<AUD_SndFileReader *>(user);
  const sf_count_t left = mem_length(user) - reader->memory_position;
  if (count > left) {
    count = left;
  }
  if (count <= 0) {
    return 0;
  }
  memcpy(ptr,
         reinterpret_cast<const unsigned char *>(reader->memory->get()->get_data()) +
             reader->memory_position,
         size_t(count));
  reader->memory_position += count;
  return count;
}

static sf_count_t mem_write(const void *, sf_count_t, void *)
{
  return 0;
}

static sf_count_t mem_tell(void *user)
{
  return static_cast<AUD_SndFileReader *>(user)->memory_position;
}

AUD_SndFileReader::AUD_SndFileReader(const char *path)
    : memory_position(0), m_file(nullptr), m_position(0)
{
  SF_INFO info = {};
  m_file = sf_open(path, SFM_READ, &info);
  opened(info);
}

AUD_SndFileReader::AUD_SndFileReader(const AUD_BufferShare &data)
    : memory_position(0), memory(new AUD_BufferShare(data)), m_file(nullptr), m_position(0)
{
  static SF_VIRTUAL_IO io = {mem_length, mem_seek, mem_read, mem_write, mem_tell};
  SF_INFO info = {};
  // The callbacks already run during this call, so memory and memory_position have to be set
  // before it.
  m_file = sf_open_virtual(&io, SFM_READ, &info, this);
  opened(info);
}

void AUD_SndFileReader::opened(const SF_INFO &info)
{
  if (!m_file) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
  m_specs = {info.samplerate, info.channels};
  // Positions are ints throughout the readers, so a longer file reports INT_MAX frames.
  m_length = info.frames > INT_MAX ? INT_MAX : int(info.frames);
  m_seekable = info.seekable != 0;
  if (m_specs.channels <= 0 || m_specs.rate <= 0) {
    // The destructor does not run when a constructor throws, so the file must be closed here.
    sf_close(m_file);
    throw AUD_Exception{AUD_FAIL_READER};
  }
}

AUD_SndFileReader::~AUD_SndFileReader()
{
  // Runs before the members are destroyed, so the memory buffer still exists if closing calls back
  // into it.
  sf_close(m_file);
}

void AUD_SndFileReader::seek(int position)
{
  if (!m_seekable) {
    return;
  }
  const sf_count_t at = sf_seek(m_file, position < 0 ? 0 : position, SEEK_SET);
  // After a failed seek m_position keeps its old value.
  if (at >= 0) {
    m_position = int(at);
  }
}

void AUD_SndFileReader::read(int &length, sample_t *&buffer)
{
  if (length < 0) {
    length = 0;
  }
  /* Decoded in steps, the buffer growing with what arrives: a request (a resampler going down
   * from a rate of 1.7 GHz asks for 68 million frames an output frame) or a header may claim far
   * more than the file holds. */
  const size_t frame_bytes = size_t(m_specs.channels) * sizeof(sample_t);
  const int step = 65536;
  int done = 0;
  while (done < length) {
    // For a request of 200000 frames on a file with 70000 left, the first step gets 65536 and the
    // second 4464; being short, that one ends the loop and length becomes 70000.
    const int want = std::min(step, length - done);
    const size_t needed = size_t(done + want) * frame_bytes;
    if (m_buffer.get_size() < needed) {
      // At least doubling the size keeps reallocations few in a long read. The frames decoded so
      // far must survive the growth, as the whole block is returned from this one buffer.
      m_buffer.resize(std::max(needed, 2 * m_buffer.get_size()), true);
    }
    const sf_count_t got = sf_readf_float(
        m_file, m_buffer.get_data() + size_t(done) * size_t(m_specs.channels), want);
    if (got <= 0) {
      break;
    }
    done += int(got);
    if (got < want) {
      break;
    }
  }
  buffer = m_buffer.get_data();
  length = done;
  m_position += length;
}
