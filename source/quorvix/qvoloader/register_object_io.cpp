/* Registration of the object data block's writer and linkers. */
#include "session_io.h"

void qvo_register_object_io(void) {}
