/* Decodes a sound file (WAV, AIFF, FLAC, Ogg Vorbis/Opus, MP3 ...) to float frames through
 * libsndfile, from a path or from bytes in memory. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_IReader.h"

#include <memory>

struct sf_private_tag;
struct SF_INFO;

class AUD_SndFileReader : public AUD_IReader {
 public:
  /* Both throw AUD_FAIL_READER when libsndfile refuses the data. */
  explicit AUD_SndFileReader(const char *path);
  explicit AUD_SndFileReader(const AUD_BufferShare &memory);
  ~AUD_SndFileReader() override;

  bool is_seekable() override
  {
    return m_seekable;
  }
  void seek(int position) override;
  int get_length() override
  {
    return m_length;
  }
  int get_position() override
  {
    return m_position;
  }
  AUD_StreamSpecs get_specs() override
  {
    return m_specs;
  }
  AUD_ReaderKind get_kind() override
  {
    return AUD_READER_STREAM;
  }
  bool notify(AUD_ReaderMessage &) override
  {
    return false;
  }
  void read(int &length, sample_t *&buffer) override;

  /* Read position inside the memory block (virtual I/O). */
  long long memory_position;
  std::unique_ptr<AUD_BufferShare> memory;

 private:
  /* Takes the file's description; throws when libsndfile refused it. */
  void opened(const SF_INFO &info);

  sf_private_tag *m_file;
  AUD_StreamSpecs m_specs;
  int m_length;
  int m_position;
  bool m_seekable;
  AUD_AlignedBuffer m_buffer;
};
