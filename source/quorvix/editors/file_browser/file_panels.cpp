/* The side panels of the file browser: system folders, bookmarks and recent folders as rows
 * that enter their folder, and the settings of the operator waiting for a file. */
#include "file_panels.h"

#include "file_intern.h"
#include "file_params.h"
#include "fsmenu.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_idprop.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "idprop_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <initializer_list>

namespace
{

constexpr int ROW_WIDTH = 200;
constexpr int ROW_HEIGHT = 20;

// Null when the panel has no layout, which drawing code has to check.
uiLayout *panel_layout(Panel *panel)
{
  return static_cast<uiLayout *>(panel->layout);
}

/* Runs an operator taking one string or int property, as a button of the region would. */
void call_with_property(bContext *C, const char *idname, const char *name, const char *text,
                        int number)
{
  // An operator that is not registered makes the call do nothing, without a message.
  wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
  if (!ot) {
    return;
  }
  // The group holds the property values for this one call. ptr is a view of it through the
  // operator's property struct, so the setters below write into the group.
  IDPropertyTemplate tmpl = {};
  IDProperty *group = IDP_create(IDP_GROUP, tmpl, "wmOperatorProperties");
  PointerRNA ptr;
  RNA_pointer_make(nullptr, ot->props_struct, group, &ptr);
  // text decides the property's kind: with a string, number is ignored.
  if (text) {
    RNA_string_set(&ptr, name, text);
  }
  else {
    RNA_int_set(&ptr, name, number);
  }
  WM_operator_call_by_name(C, idname, WM_OP_EXEC_REGION_WIN, &ptr);
  // Freed only after the call has returned, because ptr refers to the group until then.
  IDP_free_property(group);
}

/* owned: the row's path, a guarded copy the button frees. */
void row_pressed(bContext *C, void *owned, void *)
{
  call_with_property(C, "FILE_OT_select_bookmark", "dir", static_cast<const char *>(owned), 0);
}

// Null both outside a file browser and before the space has parameters.
const FileSelectParams *params_of(const bContext *C)
{
  SpaceFile *space = CTX_get_file_space(C);
  return space ? space->params : nullptr;
}

// The operator panel shows only while the space has an operator waiting for a file.
int operator_panel_poll(const bContext *C, PanelType *)
{
  SpaceFile *space = CTX_get_file_space(C);
  return space && space->op;
}

// Puts the waiting operator's own name in place of the panel's label. When the operator, its type
// or its name is missing, drawname keeps what it had.
void operator_panel_header(const bContext *C, Panel *panel)
{
  SpaceFile *space = CTX_get_file_space(C);
  if (space && space->op && space->op->type && space->op->type->ui_name) {
    QVI_str_copy_bounded(panel->drawname, space->op->type->ui_name, sizeof(panel->drawname));
  }
}

// Hides what the user should not set here: properties flagged hidden, RNA's own "rna_type", and
// the three that carry the file choice, which is made in the browser itself.
bool shown_as_operator_property(PropertyRNA *prop)
{
  if (RNA_property_flags_get(prop) & PF_HIDDEN) {
    return false;
  }
  const char *id = RNA_property_identifier_get(prop);
  for (const char *skipped : {"rna_type", "path", "directory", "filename"}) {
    if (std::strcmp(id, skipped) == 0) {
      return false;
    }
  }
  return true;
}

// An operator with its own on_draw draws the whole panel. Otherwise the shown properties of its
// RNA type are listed, one item each.
void operator_panel_draw(const bContext *C, Panel *panel)
{
  SpaceFile *space = CTX_get_file_space(C);
  wmOperator *op = space ? space->op : nullptr;
  uiLayout *layout = panel_layout(panel);
  if (!op || !op->ptr || !layout) {
    return;
  }
  if (op->type->on_draw) {
    // on_draw finds its layout through the operator. The layout belongs to this draw only, so the
    // pointer is cleared right afterwards and does not linger in an operator that lives on.
    op->layout = layout;
    op->type->on_draw(const_cast<bContext *>(C), op);
    op->layout = nullptr;
    return;
  }
  bool any = false;
  // A pointer without a type has nothing to iterate and ends at the "No properties." label.
  PropertyRNA *iterprop = op->ptr->type ? RNA_struct_iter_property(op->ptr->type) : nullptr;
  if (iterprop) {
    CollectionIterator iter;
    for (RNA_property_collection_start(op->ptr, iterprop, &iter); iter.valid;
         RNA_property_collection_advance(&iter)) {
      auto *prop = static_cast<PropertyRNA *>(iter.ptr.data);
      if (prop && shown_as_operator_property(prop)) {
        uiItemRFull(layout, op->ptr, prop, -1, 0, 0, nullptr, 0);
        any = true;
      }
    }
    RNA_property_collection_finish(&iter);
  }
  if (!any) {
    uiItemLabel(layout, "No properties.", 0);
  }
}

void system_panel_draw(const bContext *C, Panel *panel)
{
  if (SpaceFile *space = CTX_get_file_space(C)) {
    file_panel_category(C, panel, FS_CATEGORY_SYSTEM, &space->systemnr, ICON_DISK_DRIVE, false,
                        false);
  }
}

void bookmarks_panel_draw(const bContext *C, Panel *panel)
{
  SpaceFile *space = CTX_get_file_space(C);
  if (!space) {
    return;
  }
  uiLayout *row = uiLayoutRow(panel_layout(panel), 0);
  uiItemOp(row, "Add", ICON_ZOOMIN, "FILE_OT_bookmark_add");
  uiItemLabel(row, "", 0);
  // The one category drawn with allow_delete, so delete buttons appear only here.
  file_panel_category(C, panel, FS_CATEGORY_BOOKMARKS, &space->bookmarknr, ICON_BOOKMARKS, true,
                      false);
}

void recent_panel_draw(const bContext *C, Panel *panel)
{
  if (SpaceFile *space = CTX_get_file_space(C)) {
    file_panel_category(C, panel, FS_CATEGORY_RECENT, &space->recentnr, ICON_FILE_FOLDER, false,
                        true);
  }
}

// Appends a zeroed panel type to the region type, so the order of calls is the order in the list.
// poll and draw_header stay null unless the caller sets them afterwards.
void panel_type_add(ARegionType *art, const char *idname, const char *tag, const char *label,
                    void (*draw)(const bContext *, Panel *))
{
  auto *pt = MEM_calloc_struct<PanelType>(tag);
  QVI_str_copy_bounded(pt->idname, idname, sizeof(pt->idname));
  QVI_str_copy_bounded(pt->label, label, sizeof(pt->label));
  pt->space_type = SPACE_FILE;
  pt->region_type = RGN_TYPE_CHANNELS;
  pt->draw = draw;
  QVI_list_push_back(&art->paneltypes, pt);
}

} // namespace

// "/home/work" first becomes "/home/work/", whose last folder gives "work". A path with no room
// for the added separator leaves last empty and is shown whole.
void file_panel_row_label(const char *path, char *label, int size)
{
  char dir[QVI_PATH_MAX], last[QVI_PATH_MAX];
  QVI_str_copy_bounded(dir, path, sizeof(dir));
  last[0] = '\0';
  if (QVI_path_add_separator(dir) >= 0) {
    QVI_path_last_dir_name(dir, last, sizeof(last));
  }
  /* The last component without its separators; the whole path when nothing is left ("/"). */
  int n = 0;
  // Stops one short of size to keep room for the terminator: with size 4, "photos" becomes "pho".
  for (const char *c = last; *c && n < size - 1; c++) {
    if (*c != '/') {
      label[n++] = *c;
    }
  }
  label[n] = '\0';
  if (n == 0) {
    QVI_str_copy_bounded(label, path, size_t(size));
  }
}

// nr has to outlive the drawing, since each row button keeps the pointer as its value. The callers
// pass fields of the SpaceFile for that reason.
void file_panel_category(const bContext *C, Panel *panel, int category, short *nr, int icon,
                         bool allow_delete, bool reverse)
{
  const FileSelectParams *params = params_of(C);
  // Without parameters the shown folder is the empty string.
  const char *current = params ? params->dir : "";
  FolderMenu *menu = folder_menu_get();
  const auto cat = FolderMenuCategory(category);
  const int count = folder_menu_count(menu, cat);
  *nr = -1;
  uiLayout *layout = panel_layout(panel);
  if (count == 0 || !layout) {
    return;
  }
  uiLayoutAlignmentSet(layout, LAYOUT_ALIGN_LEFT);
  uiLayout *col = uiLayoutColumn(uiLayoutBoxItem(layout), 1);
  uiBlock *block = uiLayoutBlock(col);
  for (int i = 0; i < count; i++) {
    // With three folders and reverse, i = 0, 1, 2 gives positions 2, 1, 0. Everything below uses
    // position, the index in the menu, and not the row's place on screen.
    const int position = reverse ? count - 1 - i : i;
    const char *path = folder_menu_path(menu, cat, position);
    if (!path) {
      continue;
    }
    // An exact text comparison: "/a/b" and "/a/b/" count as different folders, so the row is
    // marked only when both are spelled alike.
    if (std::strcmp(path, current) == 0) {
      *nr = short(position);
    }
    char label[QVI_PATH_MAX];
    file_panel_row_label(path, label, sizeof(label));
    uiLayoutRow(col, 0);
    // The row's own value is its position, compared with *nr to tell which row is the marked one.
    uiBut *but = uiButDefineIconTextShort(block, BTYPE_LISTROW, 0, icon, label, 0, 0, ROW_WIDTH,
                                          ROW_HEIGHT, nr, 0.0f, float(position), 0.0f, 0.0f,
                                          path);
    if (!but) {
      continue;
    }
    // The button gets its own copy, so a later press does not depend on the menu still holding
    // this string.
    uiButCallbackNSet(but, row_pressed, QVI_str_dup(path), nullptr);
    uiButFlagAdd(but, BUT_TEXT_LEFT | BUT_ICON_LEFT);
    if (allow_delete && folder_menu_is_saved(menu, cat, position)) {
      // Emboss is a state of the block, not of one button. It is switched off for the flat delete
      // icon and must be set back, or the rows that follow would be drawn flat too.
      uiBlockEmbossSet(block, EMBOSS_NONE);
      uiBut *remove = uiButDefineIconOperator(block, BTYPE_PUSH, "FILE_OT_delete_bookmark",
                                              WM_OP_EXEC_REGION_WIN, ICON_X, 0, 0, ROW_HEIGHT,
                                              ROW_HEIGHT, "Delete bookmark");
      if (PointerRNA *props = file_button_operator_props(remove)) {
        // The operator deletes by menu index, so this has to be position even when the rows run in
        // reverse.
        RNA_int_set(props, "index", position);
      }
      uiBlockEmbossSet(block, EMBOSS_NORMAL);
    }
  }
}

void file_panel_types_register(ARegionType *art)
{
  panel_type_add(art, "FILE_PT_system", "spacetype file system directories", "System",
                 system_panel_draw);
  panel_type_add(art, "FILE_PT_bookmarks", "spacetype file bookmarks", "Bookmarks",
                 bookmarks_panel_draw);
  panel_type_add(art, "FILE_PT_recent", "spacetype file recent directories", "Recent",
                 recent_panel_draw);
  panel_type_add(art, "FILE_PT_operator", "spacetype file operator properties", "Operator",
                 operator_panel_draw);
  // Relies on the operator panel being the one added last. A panel registered after it would
  // receive this poll and header instead, so new panels go before it.
  auto *op_panel = static_cast<PanelType *>(art->paneltypes.last);
  op_panel->poll = operator_panel_poll;
  op_panel->draw_header = operator_panel_header;
}
