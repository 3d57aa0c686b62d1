#include "QKE_global.h"

#include "QKE_id.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"

#include <bit>
#include <cstring>

Globals QKE_globals;
UserDef QKE_userdef;
short QKE_byte_order;

static QKE_BreakTestFn qke_break_test = nullptr;

void QKE_globals_init(void)
{
  std::memset(&QKE_globals, 0, sizeof(QKE_globals));

  QKE_userdef.savetime = 1;
  /* The new database may take the address of one freed without the kernel. */
  QKE_id_name_index_clear();
  QKE_globals.main = MEM_calloc_struct<Main>("initglobals");
  QVI_str_copy_bounded(QKE_globals.image_path, "//", sizeof(QKE_globals.image_path));
  /* Taken from the host rather than assumed, so a big-endian build never mislabels what it
   * writes. */
  QKE_byte_order = (std::endian::native == std::endian::little) ? 1 : 0;

  /* Automatic script execution stays off until the user allows it ("-Y" or the preference):
   * a document from elsewhere must not run its scripts or load its plug-ins by default. */
  QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
}

void QKE_userdef_tempdir_apply(void)
{
  /* A record read from a document need not be terminated within its field. */
  char folder[sizeof(QKE_userdef.tempdir)];
  QVI_str_copy_bounded(folder, QKE_userdef.tempdir, sizeof(folder));
  static_assert(sizeof(folder) <= QVI_PATH_MAX, "every tempdir fits the system folders");
  QVI_sysdirs_set_temp_preference(folder);
}

void QKE_set_break_test_callback(QKE_BreakTestFn callback)
{
  qke_break_test = callback;
}

int QKE_poll_user_break(void)
{
  if (!QKE_globals.background && qke_break_test) {
    qke_break_test();
  }
  /* Exactly 1: other values are not a break request. */
  return QKE_globals_break_flag() == 1 ? 1 : 0;
}

int QKE_globals_flags_on_load(int document_flags)
{
  return (QKE_globals.flags & QKE_GFLAGS_KEPT_ON_LOAD) |
         (document_flags & ~QKE_GFLAGS_KEPT_ON_LOAD);
}
