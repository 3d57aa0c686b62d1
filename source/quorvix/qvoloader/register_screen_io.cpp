/* Registration of the screen group's writer and linkers. */
#include "session_io.h"

void qvo_register_screen_io(void) {}
