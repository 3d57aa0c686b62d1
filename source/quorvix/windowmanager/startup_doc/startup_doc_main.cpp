/* qv_startup_doc <output.quorv>: writes the program's built-in start-up document. */

#include "startup_doc.h"

#include "../wm_intern.h"

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_screen.h"
#include "QVO_datablocks.h"

#include "MEM_guardedalloc.h"

#include <cstdio>

static void print_error(const char *message)
{
  std::fputs(message, stderr);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.quorv>\n", argv[0]);
    return 2;
  }
  MEM_set_error_callback(print_error);
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  QVO_register_datablock_types();
  /* The tool opens no windows and runs no window manager: freeing the blocks is all. */
  QKE_set_windowmanager_free_callback(
      [](bContext * /*C*/, wmWindowManager *wm) { wm_manager_blocks_free(wm); });
  wm_placeholder_spacetypes_register();

  bool ok = wm_startup_doc_build();
  if (!ok) {
    std::fprintf(stderr, "%s: the default session could not be built\n", argv[1]);
  } else {
    ok = wm_startup_doc_write(argv[1]);
  }
  QKE_free_all();
  QKE_userdef_free();
  if (MEM_blocks_in_use() != 0) {
    std::fprintf(stderr, "Error Totblock: %d\n", int(MEM_blocks_in_use()));
    MEM_print_block_list();
    return 1;
  }
  return ok ? 0 : 1;
}
