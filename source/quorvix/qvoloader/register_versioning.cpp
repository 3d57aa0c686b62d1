/* Registration of version patching with the reader. */
#include "session_io.h"
#include "HOOK_registry.h"

#include "versioning.h"

void qvo_register_versioning(void)
{
  HOOK_SET(QVO_read_hooks, do_versions, qvo_do_versions);
}
