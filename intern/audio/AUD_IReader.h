/* A reader delivers interleaved float frames of a sound from its own position. */
#pragma once

#include "AUD_Space.h"

class AUD_IReader {
 public:
  AUD_GUARDED_ALLOC("AUD_IReader")
  virtual ~AUD_IReader() = default;
  virtual bool is_seekable() = 0;
  virtual void seek(int position) = 0;
  /* Frames, -1 when unknown. */
  virtual int get_length() = 0;
  virtual int get_position() = 0;
  virtual AUD_StreamSpecs get_specs() = 0;
  virtual AUD_ReaderKind get_kind() = 0;
  virtual bool notify(AUD_ReaderMessage &message) = 0;
  /* Grants at most `length` frames (fewer at the end); `buffer` stays valid until the next call
   * on the reader. */
  virtual void read(int &length, sample_t *&buffer) = 0;
};
