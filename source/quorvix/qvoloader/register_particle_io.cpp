/* Registration of the particle group's writer and linkers. */
#include "session_io.h"

void qvo_register_particle_io(void) {}
