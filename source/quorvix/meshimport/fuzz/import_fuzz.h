/* The body of the foreign readers' libFuzzer targets: each input is written to a file of the
 * target's extension and read into a fresh main database. A crash, a sanitizer report or a
 * guarded block left allocated is a finding. */
#pragma once

#include "QKE_foreign_import.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace import_fuzz
{

inline std::string input_path;

inline void init(const char *extension)
{
  MEM_fuzz_abort_on_error();
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  const char *base = std::getenv("TMPDIR");
  input_path = std::string(base && base[0] ? base : "/tmp") + "/qmeshimport_fuzz_" +
               std::to_string(getpid()) + extension;
}

template <typename Read> int run(const uint8_t *data, size_t size, Read read)
{
  FILE *file = std::fopen(input_path.c_str(), "wb");
  if (file == nullptr) {
    return 0;
  }
  if (size > 0) {
    std::fwrite(data, 1, size, file);
  }
  std::fclose(file);

  QKE_main_destroy(QKE_globals.main);
  const size_t blocks_before = MEM_blocks_in_use();
  QKE_globals.main = MEM_calloc_struct<Main>("fuzz main");
  read(input_path.c_str());
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  if (MEM_blocks_in_use() != blocks_before) {
    std::fprintf(stderr, "reading left %zu guarded blocks allocated\n",
                 MEM_blocks_in_use() - blocks_before);
    MEM_print_block_statistics();
    std::abort();
  }
  QKE_globals.main = MEM_calloc_struct<Main>("fuzz main");
  std::remove(input_path.c_str());
  return 0;
}

} // namespace import_fuzz
