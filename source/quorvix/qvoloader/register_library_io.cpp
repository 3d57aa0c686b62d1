/* Registration of the library group's writer and linkers. */
#include "session_io.h"

void qvo_register_library_io(void) {}
