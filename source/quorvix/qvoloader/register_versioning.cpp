/* Registration of version patching with the reader. */
#include "session_io.h"

void qvo_register_versioning(void) {}
