/* libFuzzer target of the document reader: each input is a document read whole (blocks,
 * conversion, linking) and freed, once from memory and once gzip-compressed through the file
 * path, so the compressed source is fuzzed too. A crash, a sanitizer report or a guarded block
 * left allocated after the result is freed is a finding. */

#include "fuzz_read.h"

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  qvo_fuzz_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const size_t blocks_before = MEM_blocks_in_use();
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  static const uint8_t empty = 0;
  qvo_fuzz_read(qvo_open_memory(data ? data : &empty, int64_t(size), &reports), &reports,
                blocks_before);

  qvo_fuzz_write_document(data, size, true);
  qvo_fuzz_read_document_file();
  return 0;
}
