/* libFuzzer target of the document reader: the input is a document in memory, read whole
 * (blocks, conversion, linking) and freed. A crash, a sanitizer report or a guarded block left
 * allocated after the result is freed is a finding. */

#include "fuzz_stand_ins.h"
#include "readfile_intern.h"

#include "QVO_datablocks.h"
#include "QVO_readfile.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

/* The start-up registrations a read and the freeing of its main go through, in the program's
 * order. */
extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  QVO_register_datablock_types();
  qvo_fuzz_register_modifier_types();
  qvo_fuzz_set_rigging_hooks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const size_t blocks_before = MEM_blocks_in_use();
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);

  static const uint8_t empty = 0;
  FileData *fd = qvo_open_memory(data ? data : &empty, int64_t(size), &reports);
  if (fd) {
    fd->reports = &reports;
    QuorvFileData *qfd = qvo_read_document(fd, "");
    qvo_filedata_free(fd);
    QVO_free_document_data(qfd);
  }
  QKE_report_list_clear(&reports);

  const size_t blocks_after = MEM_blocks_in_use();
  if (blocks_after != blocks_before) {
    std::fprintf(stderr, "reader left %zu guarded blocks allocated\n",
                 blocks_after - blocks_before);
    MEM_print_block_statistics();
    std::abort();
  }
  return 0;
}
