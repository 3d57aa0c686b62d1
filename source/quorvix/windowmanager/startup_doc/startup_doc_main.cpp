/* qv_startup_doc <output.quorv>: writes the program's built-in start-up document. */

#include "startup_doc.h"

#include "../wm_intern.h"

#include "QKE_id.h"

static void startup_doc_setup(void)
{
  /* The tool opens no windows and runs no window manager: freeing the blocks is all. */
  QKE_set_windowmanager_free_callback(
      [](bContext * /*C*/, wmWindowManager *wm) { wm_manager_blocks_free(wm); });
  wm_placeholder_spacetypes_register();
}

int main(int argc, char **argv)
{
  return wm_document_tool_run(argc, argv, startup_doc_setup, wm_startup_doc_build,
                              "the default session");
}
