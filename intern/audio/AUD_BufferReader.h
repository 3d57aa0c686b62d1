/* Reads frames already in memory; hands out pointers into the shared buffer. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_IReader.h"

/* Each reader has its own position and its own share of the buffer, so the frames stay in memory
   while the reader lives, even after the sound is freed. */
class AUD_BufferReader : public AUD_IReader {
 public:
  AUD_BufferReader(const AUD_BufferShare &buffer, AUD_StreamSpecs specs)
      : m_position(0), m_buffer(buffer), m_specs(specs)
  {
  }
  bool is_seekable() override
  {
    return true;
  }
  void seek(int position) override;
  int get_length() override;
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
    return AUD_READER_BUFFER;
  }
  bool notify(AUD_ReaderMessage &) override
  {
    return false;
  }
  void read(int &length, sample_t *&buffer) override;

 private:
  int m_position;
  AUD_BufferShare m_buffer;
  /* The buffer knows only its size in bytes, so these must describe the frames stored there. */
  AUD_StreamSpecs m_specs;
};
