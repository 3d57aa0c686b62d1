/* Registration of the library group: the expansion rules of the types built so far. */
#include "session_io.h"

#include "readfile_library.h"

void qvo_register_library_io(void)
{
  qvo_register_expand_rules();
}
