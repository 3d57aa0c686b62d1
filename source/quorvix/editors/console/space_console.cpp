/* The console space type: its space data, regions, listener, drop boxes and keymap. */
#include "ED_console.h"
#include "console_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_idtype.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_resources.h"
#include "UI_view2d.h"
#include "WM_dragdrop_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "id_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr int CONSOLE_HEADER_HEIGHT = 26;
/* A keymap item type the event pass matches against any typed character. */
constexpr int KM_TEXTINPUT = -2;

// The block is zeroed, so fields not set here start at zero. The caller links the region into a
// space's regionbase.
ARegion *region_new(const char *tag, short type, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = type;
  region->alignment = alignment;
  return region;
}

void console_init(wmWindowManager *, ScrArea *) {}

// The block copy also copies the list heads, which would leave two spaces pointing at the same
// lines. Both lists are therefore emptied in the copy, which starts with no output and no history;
// settings such as the font height carry over.
SpaceLink *console_duplicate(SpaceLink *sl)
{
  auto *copy = static_cast<SpaceConsole *>(MEM_duplicate_block(sl));
  copy->scrollback = {};
  copy->history = {};
  return reinterpret_cast<SpaceLink *>(copy);
}

void console_main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  // The keymap handler is added only when a default configuration exists; the drop handler below
  // is added regardless.
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "Console", SPACE_CONSOLE, 0),
        &region->v2d.mask, &region->winrct);
  }
  // Uses the same name, space and region type as console_dropboxes, so it gets the list that was
  // filled there.
  WM_event_add_drop_handler(&region->handlers,
                            WM_dropbox_list_ensure("Console", SPACE_CONSOLE, RGN_TYPE_WINDOW));
}

void console_main_region_draw(const bContext *C, ARegion *region)
{
  // Drawing receives a const context, but calling an operator needs a mutable one.
  auto *cc = const_cast<bContext *>(C);
  SpaceConsole *sc = console_space_of_context(C);
  if (!sc) {
    return;
  }
  // Checked on each draw, so the banner is called again for as long as the scrollback stays empty.
  // It runs before the height is measured, so any lines it adds are counted in this same draw.
  if (sc->type == CONSOLE_TYPE_PYTHON && !sc->scrollback.first) {
    WM_operator_call_by_name(cc, "CONSOLE_OT_banner", WM_OP_EXEC_DEFAULT, nullptr);
  }
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);

  ReportList *reports = CTX_get_wm_reports(C);
  View2D *v2d = &region->v2d;
  const int height = console_text_height(sc, region, reports);
  // The scrollable area has to match the current text height before the view matrix is set up from
  // v2d.
  UI_view2d_total_rect_set(v2d, region->winx - 1, height);
  UI_view2d_ortho_apply(C, v2d);
  // Makes sure there is a prompt line before the text is drawn.
  console_input_line_ensure(sc);
  console_text_draw(sc, region, reports);
  // The text is drawn in view space. The matrix is restored first so that the scrollers are drawn
  // in region space and do not move with the text.
  UI_view2d_ortho_restore(C);
  View2DScrollers *scrollers = UI_view2d_scrollers_compute(C, v2d, V2D_ARG_DUMMY,
                                                           V2D_GRID_CLAMP, V2D_ARG_DUMMY,
                                                           V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}

void console_header_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void console_header_draw(const bContext *C, ARegion *region)
{
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

// Console notices redraw the area whatever its type. Info notices matter only to a console showing
// reports, so a Python console ignores them.
void console_listener(ScrArea *area, wmNoticeEntry *note)
{
  if (note->category_part != NOTIFY_SPACE) {
    return;
  }
  if (note->data_part == NDATA_SPACE_CONSOLE) {
    ED_area_mark_redraw(area);
  }
  else if (note->data_part == NDATA_SPACE_INFO) {
    // The first entry of spacedata is the area's active space. Its spacetype is checked before the
    // cast, because the console's own fields exist only in a SpaceConsole.
    auto *sl = static_cast<SpaceLink *>(area->spacedata.first);
    if (sl && sl->spacetype == SPACE_CONSOLE &&
        reinterpret_cast<SpaceConsole *>(sl)->type == CONSOLE_TYPE_REPORT)
    {
      ED_area_mark_redraw(area);
    }
  }
}

bool console_python_space(bContext *C)
{
  SpaceConsole *sc = console_space_of_context(C);
  return sc && sc->type == CONSOLE_TYPE_PYTHON;
}

// The test of poin protects id_drop_copy, which dereferences it without a check.
bool id_drop_poll(bContext *C, wmDragData *drag, const wmEvent *)
{
  return drag->type == WM_DRAG_ID && drag->poin && console_python_space(C);
}

bool path_drop_poll(bContext *C, wmDragData *drag, const wmEvent *)
{
  return drag->type == WM_DRAG_PATH && console_python_space(C);
}

void id_drop_copy(wmDragData *drag, wmDropBox *drop)
{
  const ID *id = static_cast<const ID *>(drag->poin);
  short code;
  // The first two bytes of an ID name hold its type code and the readable name starts at offset 2,
  // hence name + 2 below. memcpy reads the code without an aligned short access into a char array.
  memcpy(&code, id->name, sizeof(code));
  const QKE_IDCodeInfo *info = QKE_idcode_find(code);
  char *text = console_drop_id_text(info && info->plural ? info->plural : "", id->name + 2);
  RNA_string_set(drop->ptr, "text", text);
  MEM_free_block(text);
}

void path_drop_copy(wmDragData *drag, wmDropBox *drop)
{
  char *text = console_drop_path_text(drag->path);
  RNA_string_set(drop->ptr, "text", text);
  MEM_free_block(text);
}

// Both drops end in the same insert operator. The polls test different drag types, so at most one
// of them accepts a given drag, and its copy callback fills the operator's text property.
void console_dropboxes(void)
{
  ListBase *lb = WM_dropbox_list_ensure("Console", SPACE_CONSOLE, RGN_TYPE_WINDOW);
  WM_dropbox_register(lb, "CONSOLE_OT_insert", id_drop_poll, id_drop_copy);
  WM_dropbox_register(lb, "CONSOLE_OT_insert", path_drop_poll, path_drop_copy);
}

// Adds a key press binding and returns the item, so that callers can set operator properties on
// it.
wmKeyMapItem *press(wmKeyMap *km, const char *idname, int type, int modifier = 0)
{
  return WM_keymap_item_add(km, idname, type, WM_EVENT_PRESS, modifier, 0);
}

void console_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Console", SPACE_CONSOLE, 0);
  const struct {
    int type, modifier;
    int move;
  } moves[] = {
      {LEFT_ARROW, KM_CTRL, CONSOLE_MOVE_PREV_WORD}, {RIGHT_ARROW, KM_CTRL, CONSOLE_MOVE_NEXT_WORD},
      {HOME, 0, CONSOLE_MOVE_LINE_BEGIN}, {END, 0, CONSOLE_MOVE_LINE_END},
  };
  for (const auto &m : moves) {
    // One move operator serves all these keys; the type property on each item tells it where to
    // go.
    wm_keymap_item_int_set(press(km, "CONSOLE_OT_move", m.type, m.modifier), "type", m.move);
  }
  const struct {
    int type;
    bool reverse;
  } font_size[] = {{WHEELUPMOUSE, false}, {WHEELDOWNMOUSE, true}, {NUMPAD_PLUS, false},
                   {NUMPAD_MINUS, true}};
  for (const auto &f : font_size) {
    wmKeyMapItem *kmi = press(km, "WM_OT_context_cycle_int", f.type, KM_CTRL);
    wm_keymap_item_string_set(kmi, "path", "space_data.font_size");
    wm_keymap_item_boolean_set(kmi, "reverse", f.reverse);
  }
  wm_keymap_item_int_set(press(km, "CONSOLE_OT_move", LEFT_ARROW), "type",
                         CONSOLE_MOVE_PREV_CHAR);
  wm_keymap_item_int_set(press(km, "CONSOLE_OT_move", RIGHT_ARROW), "type",
                         CONSOLE_MOVE_NEXT_CHAR);
  // Up and down share one operator, and only the up arrow sets reverse.
  wm_keymap_item_boolean_set(press(km, "CONSOLE_OT_history_cycle", UP_ARROW), "reverse", true);
  press(km, "CONSOLE_OT_history_cycle", DOWN_ARROW);
  wm_keymap_item_int_set(press(km, "CONSOLE_OT_delete", DEL), "type", CONSOLE_DELETE_NEXT_CHAR);
  wm_keymap_item_int_set(press(km, "CONSOLE_OT_delete", BACK_SPACE), "type",
                         CONSOLE_DELETE_PREV_CHAR);
  press(km, "CONSOLE_OT_execute", RET);
  press(km, "CONSOLE_OT_execute", NUMPAD_ENTER);
  press(km, "CONSOLE_OT_autocomplete", SPACE, KM_CTRL);
  press(km, "CONSOLE_OT_select_pick", SELECTMOUSE);
  // A, B, R and X are also characters a user types. The report operators' poll accepts only a
  // report console, so these bindings do not act at a Python prompt.
  press(km, "CONSOLE_OT_select_all_toggle", A);
  press(km, "CONSOLE_OT_select_border", B);
  press(km, "CONSOLE_OT_report_replay", R);
  press(km, "CONSOLE_OT_report_delete", X);
  // DEL is bound above to the prompt's delete as well; this one passes its poll only in a report
  // console.
  press(km, "CONSOLE_OT_report_delete", DEL);
  press(km, "CONSOLE_OT_report_copy", C, KM_CTRL);
  /* Bound twice: the polls pick the report or the prompt operator. */
  press(km, "CONSOLE_OT_copy", C, KM_CTRL);
  press(km, "CONSOLE_OT_paste", V, KM_CTRL);
  press(km, "CONSOLE_OT_select_set", LEFTMOUSE);
  // Tab inserts four spaces rather than a tab character.
  wm_keymap_item_string_set(press(km, "CONSOLE_OT_insert", TAB), "text", "    ");
  // Matches typed text with any value and any modifier, so shifted characters are inserted too.
  WM_keymap_item_add(km, "CONSOLE_OT_insert", KM_TEXTINPUT, KM_ANY, KM_ANY, 0);
}

} // namespace

/* A script string literal: quotes, backslashes and control characters escaped. */
static std::string quoted(const char *text, size_t max_chars, char quote)
{
  std::string out(1, quote);
  size_t n = 0;
  // max_chars counts bytes read from text, not bytes written. Escapes and the two quotes come on
  // top, so the result can be longer than max_chars, and a cut never falls inside an escape.
  for (const char *p = text; *p && n < max_chars; p++, n++) {
    const char c = *p;
    // Only the quote in use is escaped: with a single quote as delimiter, it's becomes 'it\'s',
    // while a double quote passes through unchanged.
    if (c == '\\' || c == quote) {
      out += '\\';
      out += c;
    }
    else if (c == '\n') {
      out += "\\n";
    }
    else if (c == '\r') {
      out += "\\r";
    }
    else if (c == '\t') {
      out += "\\t";
    }
    else if ((unsigned char)c < 32) {
      // An escape such as \x1b takes four characters and a terminator, so it fits. The two fixed
      // digits keep a following hex digit from being read as part of it.
      char esc[8];
      snprintf(esc, sizeof(esc), "\\x%02x", (unsigned char)c);
      out += esc;
    }
    else {
      out += c;
    }
  }
  out += quote;
  return out;
}

// Builds a lookup expression: "objects" and "Cube" give qpy.data.objects['Cube']. Only the name is
// quoted and escaped; collection is inserted as it stands. The caller frees the result with
// MEM_free_block.
char *console_drop_id_text(const char *collection, const char *name)
{
  const std::string text = std::string("qpy.data.") + collection + "[" + quoted(name, 64, '\'') +
                           "]";
  return QVI_str_dup_n(text.data(), text.size());
}

// Returns the path as a double-quoted literal with its backslashes doubled, so C:\tmp becomes
// "C:\\tmp". The caller frees it with MEM_free_block.
char *console_drop_path_text(const char *path)
{
  const std::string text = quoted(path, 242, '"');
  return QVI_str_dup_n(text.data(), text.size());
}

// Builds a Python console with a header and a main region. The zeroed block leaves scrollback and
// history empty, which is what makes the first draw call the banner.
SpaceLink *console_space_new(const bContext *)
{
  auto *sc = MEM_calloc_struct<SpaceConsole>("initconsole");
  sc->spacetype = SPACE_CONSOLE;
  sc->lheight = 14;
  sc->type = CONSOLE_TYPE_PYTHON;
  sc->rpt_mask = 4;
  QVI_list_push_back(&sc->regionbase,
                     region_new("header for console", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  ARegion *main = region_new("main area for console", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  View2D &v2d = main->v2d;
  v2d.scroll = V2D_SCROLL_RIGHT;
  // Equal limits pin the zoom at 1, so text size changes through font_size and not by zooming the
  // view.
  v2d.minzoom = v2d.maxzoom = 1.0f;
  v2d.keepzoom = V2D_LOCKZOOM_X | V2D_LOCKZOOM_Y | V2D_LIMITZOOM | V2D_KEEPASPECT;
  v2d.keeptot = V2D_KEEPTOT_STRICT;
  // Locks horizontal panning, so the view scrolls only vertically.
  v2d.keepofs = V2D_LOCKOFS_X;
  v2d.align = V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_NEG_Y;
  QVI_list_push_back(&sc->regionbase, main);
  return reinterpret_cast<SpaceLink *>(sc);
}

void console_space_free(SpaceLink *sl)
{
  console_lines_free(reinterpret_cast<SpaceConsole *>(sl));
}

void ED_spacetype_console(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype console");
  st->spaceid = SPACE_CONSOLE;
  QVI_str_copy_bounded(st->name, "Console", sizeof(st->name));
  st->create = console_space_new;
  st->free = console_space_free;
  st->init = console_init;
  st->duplicate = console_duplicate;
  st->listener = console_listener;
  st->operatortypes = console_operatortypes;
  st->keymap = console_keymap;
  st->dropboxes = console_dropboxes;

  auto *main = MEM_calloc_struct<ARegionType>("spacetype console region");
  main->regionid = RGN_TYPE_WINDOW;
  main->keymapflag = ED_KEYMAP_UI | ED_KEYMAP_VIEW2D;
  main->init = console_main_region_init;
  main->draw = console_main_region_draw;
  // Each type is pushed to the front, so the header ends up before the main region in the list.
  QVI_list_push_front(&st->regiontypes, main);

  auto *header = MEM_calloc_struct<ARegionType>("spacetype console region");
  header->regionid = RGN_TYPE_HEADER;
  header->prefsizey = header->minsizey = CONSOLE_HEADER_HEIGHT;
  header->keymapflag = ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_HEADER;
  header->init = console_header_init;
  header->draw = console_header_draw;
  QVI_list_push_front(&st->regiontypes, header);

  // Comes last, once the callbacks and both region types are in place.
  QKE_spacetype_register(st);
}

void ED_console_hooks_install(void)
{
  // Only stores the function in the hook table; the space type is registered when that hook is
  // called.
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_CONSOLE], ED_spacetype_console);
}
