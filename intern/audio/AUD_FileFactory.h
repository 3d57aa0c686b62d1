/* A sound kept as a file path or as the file's bytes; libsndfile decodes it. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_IFactory.h"

#include <memory>

class AUD_FileFactory : public AUD_IFactory {
 public:
  explicit AUD_FileFactory(const char *path);
  AUD_FileFactory(const unsigned char *memory, size_t size);
  ~AUD_FileFactory() override;
  /* Null when the file cannot be opened or decoded. */
  AUD_IReader *create_reader() override;

 private:
  char *m_path;
  std::unique_ptr<AUD_BufferShare> m_memory;
};
