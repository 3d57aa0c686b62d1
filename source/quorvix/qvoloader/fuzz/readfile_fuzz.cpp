/* libFuzzer target of the document reader: the input is a document in memory, read whole
 * (blocks, conversion, linking) and freed. A crash, a sanitizer report or a guarded block left
 * allocated after the result is freed is a finding. */

#include "readfile_intern.h"

#include "QVO_datablocks.h"

#include "QKE_brush.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_image.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_screen.h"
#include "QKE_text.h"
#include "QKE_texture.h"
#include "QKE_vfont.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "userdef_types.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void qvo_fuzz_free_result(QuorvFileData *qfd)
{
  if (!qfd) {
    return;
  }
  QKE_main_destroy(qfd->main);
  if (UserDef *user = qfd->user) {
    QVI_list_free_links(&user->themes);
    QVI_list_free_links(&user->keymaps);
    QVI_list_free_links(&user->addons);
    MEM_free_block(user);
  }
  MEM_free_block(qfd);
}

/* The start-up registrations a read and the freeing of its main go through in the program: the
 * data-block types' linkers and the kernel's per-type operations. */
extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  QKE_globals_init();
  QKE_object_idtype_init();
  QKE_scene_idtype_init();
  QKE_screen_idtype_init();
  QKE_lamp_camera_idtype_init();
  QKE_image_idtype_init();
  QKE_material_idtype_init();
  QKE_texture_idtype_init();
  QKE_brush_idtype_init();
  QKE_text_idtype_init();
  QKE_group_init();
  QKE_packedfile_init();
  QKE_vfont_idtype_init();
  QVO_register_datablock_types();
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
    qvo_fuzz_free_result(qfd);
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
