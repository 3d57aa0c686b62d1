/* libFuzzer target of the document reader's file path: each input is written as it is to a
 * document file and read through qvo_open_file, so a plain input takes the uncompressed path
 * and an input that starts as a gzip stream has its compressed bytes fuzzed: damaged streams,
 * lying lengths and inputs that inflate without end. Findings as in the memory target. */

#include "fuzz_read.h"

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  qvo_fuzz_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  qvo_fuzz_write_document(data, size, false);
  qvo_fuzz_read_document_file();
  return 0;
}
