/* Registration of the library group: library reading and the repair of library paths with the
 * reader core, and the expansion rules of the types built so far. */
#include "session_io.h"
#include "HOOK_registry.h"

#include "readfile_library.h"

void qvo_register_library_io(void)
{
  HOOK_SET(QVO_read_hooks, read_libraries, qvo_read_libraries);
  HOOK_SET(QVO_read_hooks, fix_library_paths, qvo_fix_library_paths);
  qvo_register_expand_rules();
}
