/* Plays one reader, then another of the same specs (ping-pong's forward then backward). */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_IReader.h"

class AUD_DoubleReader : public AUD_IReader {
 public:
  /* Owns both; a null one or unequal specs throw AUD_FAIL_READER after deleting both. */
  AUD_DoubleReader(AUD_IReader *first, AUD_IReader *second);
  ~AUD_DoubleReader() override;
  bool is_seekable() override
  {
    return false;
  }
  void seek(int position) override;
  int get_length() override;
  int get_position() override;
  AUD_StreamSpecs get_specs() override;
  AUD_ReaderKind get_kind() override;
  bool notify(AUD_ReaderMessage &message) override;
  void read(int &length, sample_t *&buffer) override;

 private:
  AUD_IReader *m_first;
  AUD_IReader *m_second;
  bool m_first_finished;
  AUD_AlignedBuffer m_buffer;
};
