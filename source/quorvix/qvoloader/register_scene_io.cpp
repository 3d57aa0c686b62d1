/* Registration of the scene group's writer and linkers. */
#include "session_io.h"

void qvo_register_scene_io(void) {}
