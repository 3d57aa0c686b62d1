/* What the reader's fuzz targets share: the start-up registrations, a document file of their
 * own to read inputs through the file path, and one whole read with its leak check. */
#pragma once

#include "fuzz_stand_ins.h"
#include "readfile_intern.h"

#include "QVO_datablocks.h"
#include "QVO_readfile.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include "qv_fuzz_input_file.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

/* The start-up registrations a read and the freeing of its main go through, in the program's
 * order. */
inline void qvo_fuzz_init()
{
  MEM_fuzz_abort_on_error();
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  QVO_register_datablock_types();
  QVO_install_pose_releases();
  qvo_fuzz_register_modifier_types();
  qvo_fuzz_set_rigging_hooks();
}

/* "doc.quorv" in a folder of this process: a seed's library named "//doc.quorv" is the input
 * itself. */
inline const std::string &qvo_fuzz_document_path()
{
  static const std::string path = qv_fuzz::scratch_folder("qvo_fuzz") + "/doc.quorv";
  return path;
}

/* Writes the input as the document file, as it is or gzip-compressed (fast level). */
inline void qvo_fuzz_write_document(const uint8_t *data, size_t size, bool gzip)
{
  const std::string &path = qvo_fuzz_document_path();
  bool ok;
  if (gzip) {
    gzFile gz = gzopen(path.c_str(), "wb1");
    ok = gz && (size == 0 || gzwrite(gz, data, unsigned(size)) == int(size));
    ok = gz && gzclose(gz) == Z_OK && ok;
  } else {
    FILE *file = std::fopen(path.c_str(), "wb");
    ok = file && std::fwrite(data, 1, size, file) == size;
    ok = file && std::fclose(file) == 0 && ok;
  }
  if (!ok) {
    std::perror(path.c_str());
    std::abort();
  }
}

/* One whole read of what fd opened (null: nothing), everything freed; guarded blocks left
 * allocated are a finding. */
inline void qvo_fuzz_read(FileData *fd, ReportList *reports, size_t blocks_before)
{
  if (fd) {
    fd->reports = reports;
    QuorvFileData *qfd = qvo_read_document(fd, "");
    qvo_filedata_free(fd);
    QVO_free_document_data(qfd);
  }
  QKE_report_list_clear(reports);
  const size_t blocks_after = MEM_blocks_in_use();
  if (blocks_after != blocks_before) {
    std::fprintf(stderr, "reader left %zu guarded blocks allocated\n",
                 blocks_after - blocks_before);
    MEM_print_block_statistics();
    std::abort();
  }
}

/* The document file read through qvo_open_file. */
inline void qvo_fuzz_read_document_file()
{
  const size_t blocks_before = MEM_blocks_in_use();
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  qvo_fuzz_read(qvo_open_file(qvo_fuzz_document_path().c_str(), &reports), &reports,
                blocks_before);
}
