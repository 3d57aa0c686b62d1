/* A factory describes a sound and makes independent readers of it. */
#pragma once

#include "AUD_IReader.h"

class AUD_IFactory {
 public:
  AUD_GUARDED_ALLOC("AUD_IFactory")
  virtual ~AUD_IFactory() = default;
  /* A new reader owned by the caller, or null when the sound cannot be read. */
  virtual AUD_IReader *create_reader() = 0;
};
