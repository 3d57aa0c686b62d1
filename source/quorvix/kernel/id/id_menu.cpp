/* The text of data-block browse menus for the legacy popup menus: items separated by '|', each
 * "prefix name%xNUMBER", with "%iICON" for types that have previews and a "%t" title. */

#include "QKE_id.h"
#include "QKE_icons.h"

#include "QKE_global.h"
#include "QKE_idtype.h"

#include "QVI_dynstr.h"
#include "QVI_listbase.h"

#include <cstdio>
#include <cstring>

/* Longer lists are browsed in the data browser instead of a popup. */
constexpr int MENU_MAX_BLOCKS = 60;
/* Image.source of the viewer images. */
constexpr int IMAGE_SOURCE_VIEWER = 5;

// Materials and textures are the types that can answer true here; the callback that reads the flag
// is optional, and a type without one counts as not using nodes.
static bool qke_id_uses_nodes(const ID *id)
{
  const short code = QKE_id_code(id);
  if (code != ID_MA && code != ID_TE) {
    return false;
  }
  const QKE_IDTypeOps *ops = QKE_idtype_ops(code);
  return ops->uses_nodes && ops->uses_nodes(id);
}

// The buffer must hold six bytes: the longest prefix is five characters plus the terminator. A
// negative user count hides every other mark.
void QKE_id_info_prefix(const ID *id, char *buffer)
{
  if (id->us < 0) {
    std::strcpy(buffer, "-1W ");
    return;
  }
  const bool nodes = qke_id_uses_nodes(id);
  const bool fake = (id->flag & ID_FLAG_FAKEUSER) != 0;
  if (!id->lib && !fake && id->us != 0 && !nodes) {
    std::strcpy(buffer, "     ");
    return;
  }
  const char lib = id->lib ? 'L' : ' ';
  const char fake_user = fake ? 'F' : ' ';
  const char orphan = id->us == 0 ? 'O' : ' ';
  // A local node material with a fake user and a count of 1 gives " FN  "; a linked mesh with no
  // users gives "L O ".
  if (nodes) {
    std::snprintf(buffer, 6, "%c%cN%c ", lib, fake_user, orphan);
  } else {
    std::snprintf(buffer, 6, "%c%c%c ", lib, fake_user, orphan);
  }
}

static bool qke_id_has_preview(short code)
{
  return code == ID_LA || code == ID_MA || code == ID_TE || code == ID_IM || code == ID_WO;
}

static bool qke_id_is_viewer_image(const ID *id)
{
  if (QKE_id_code(id) != ID_IM) {
    return false;
  }
  const QKE_IDTypeOps *ops = QKE_idtype_ops(ID_IM);
  return ops->image_source && ops->image_source(id) == IMAGE_SOURCE_VIEWER;
}

void QKE_id_list_menu_append(ListBase *list, short *number_out, DynStr *ds, ID *current,
                             int skip_viewer_images)
{
  // The size limit applies when the caller asks for a number: 61 blocks yield the single browse
  // item and -2, while a null number_out lists them all. A result of -1 means current was not in
  // the list.
  if (number_out) {
    *number_out = -1;
    if (QVI_list_count(list) > MENU_MAX_BLOCKS) {
      QVI_dynstr_append(ds, "DataBrowse %x-2");
      *number_out = -2;
      return;
    }
  }
  if (!list) {
    return;
  }

  /* Numbers are list positions, so skipped blocks still use theirs. */
  int number = 1;
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next), number++) {
    // Tested before the filters below, so a current block that is hidden still reports its
    // position.
    if (number_out && id == current) {
      *number_out = short(number);
    }
    if ((QKE_userdef.uiflag & USER_HIDE_DOT) && id->name[2] == '.') {
      continue;
    }
    if (skip_viewer_images && qke_id_is_viewer_image(id)) {
      continue;
    }

    char prefix[6];
    QKE_id_info_prefix(id, prefix);
    // The doubled percent signs leave a literal one: a local object "Cube" with one user, third in
    // the list, becomes five spaces and then "Cube%x3".
    QVI_dynstr_appendf(ds, "%s%s%%x%d", prefix, id->name + 2, number);
    if (qke_id_has_preview(QKE_id_code(id))) {
      QVI_dynstr_appendf(ds, "%%i%d", QKE_icon_getid(id));
    }
    if (id->next) {
      QVI_dynstr_append(ds, "|");
    }
  }
}

void QKE_id_list_menu_string(char **out, const char *title, const char *extra, ListBase *list,
                             ID *current, short *number_out)
{
  if (!out) {
    return;
  }
  *out = nullptr;
  DynStr *ds = QVI_dynstr_create();
  if (!ds) {
    return;
  }
  if (title) {
    QVI_dynstr_append(ds, title);
    QVI_dynstr_append(ds, "%t|");
  }
  if (extra) {
    QVI_dynstr_append(ds, extra);
    // An empty extra without a title adds no separator, so the menu does not open with a blank
    // item.
    if (title || extra[0]) {
      QVI_dynstr_append(ds, "|");
    }
  }
  // Viewer images stay listed here, and a null number_out also lifts the size limit.
  QKE_id_list_menu_append(list, number_out, ds, current, 0);
  *out = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
}
