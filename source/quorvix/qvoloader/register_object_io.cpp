/* Registration of the object data block's writer and linkers. */
#include "object_io.h"
#include "session_io.h"

void qvo_register_object_io(void)
{
  qvo_register_object_writer();
  qvo_register_object_direct_link();
  qvo_register_object_lib_link();
  qvo_object_install_releases();
}
