/* Registration of the screen group's writer and linkers. */
#include "session_io.h"
#include "HOOK_registry.h"

#include "screen_io.h"

#include "QVO_writefile.h"
#include "writefile_intern.h"

#include "id_types.h"

// Fills the writer slot and both link slots for ID_WM and ID_SR by plain assignment, replacing
// whatever they held, so a repeated call stores the same functions; the screen release is
// installed last.
void qvo_register_screen_io(void)
{
  *qvo_id_writer_slot(ID_WM) = qvo_write_windowmanagers;
  *qvo_id_writer_slot(ID_SR) = qvo_write_screens;

  QVO_ReadTypeSlots *wm = qvo_read_type_slots(ID_WM);
  wm->direct_link = qvo_restore_windowmanager;
  wm->lib_link = qvo_resolve_windowmanager;
  QVO_ReadTypeSlots *screens = qvo_read_type_slots(ID_SR);
  screens->direct_link = qvo_restore_screen;
  screens->lib_link = qvo_resolve_screen;

  qvo_install_screen_release();
}
