/* Base of the readers that wrap another reader: the source is owned and every operation not
 * overridden is forwarded to it. */
#pragma once

#include "AUD_IReader.h"

class AUD_EffectReader : public AUD_IReader {
 public:
  /* A null source throws AUD_FAIL_READER. */
  explicit AUD_EffectReader(AUD_IReader *reader);
  ~AUD_EffectReader() override;

  bool is_seekable() override;
  void seek(int position) override;
  int get_length() override;
  int get_position() override;
  AUD_StreamSpecs get_specs() override;
  AUD_ReaderKind get_kind() override;
  bool notify(AUD_ReaderMessage &message) override;
  void read(int &length, sample_t *&buffer) override;

 protected:
  AUD_IReader *m_reader;
};
