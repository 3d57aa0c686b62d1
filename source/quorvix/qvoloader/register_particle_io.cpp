/* Registration of the particle group's writer and linkers. */
#include "session_io.h"

#include "particle_io.h"
#include "readfile_library.h"
#include "writefile_intern.h"


#include "id_types.h"

// Puts the particle settings functions into the ID_PA slots for writing, linking and expansion;
// each slot lookup is tested on its own, so a null result skips just that step.
void qvo_register_particle_io(void)
{
  if (QVO_IDTypeWriteFn *writer = qvo_id_writer_slot(ID_PA)) {
    *writer = qvo_write_particlesettings;
  }
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_PA)) {
    slots->direct_link = qvo_restore_particlesettings;
    slots->lib_link = qvo_resolve_particlesettings;
  }
  if (QVO_ExpandFn *expand = qvo_expand_rule_slot(ID_PA)) {
    *expand = qvo_expand_particlesettings;
  }
}
