/* Editing text in place: the edit buffer of the active button, its cursor and selection, word
 * jumps, deletion, the clipboard, completion, tabbing on and the search popup of search
 * fields. */
#include "UI_text_edit.h"

#include "UI_interface.h"
#include "UI_popup.h"
#include "UI_search.h"
#include "UI_style.h"
#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "WM_cursors.h"
#include "WM_draw_api.h"
#include "WM_event_types.h"
#include "WM_window_api.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

/* Longest text the clipboard gives or takes. */
constexpr int TEXT_CLIPBOARD_MAX = 399;
/* The text cursor of the window while a field is edited. */
constexpr int CURSOR_TEXT_EDIT = 11;
/* The icon of search-style text fields, applied while typing. */
constexpr int ICON_VIEWZOOM = 30;

static void region_redraw(ARegion *region)
{
  if (region && WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
}

static int text_len(const uiHandleButtonData *data)
{
  return data->edit_text ? int(strlen(data->edit_text)) : 0;
}

// Positions are byte offsets with selstart no later than selend; equal or reversed ones count as
// no selection.
static bool has_selection(const uiBut *but) { return but->selend - but->selstart > 0; }

/* pos moved by one character in direction (the text is UTF-8: never into a character). */
static int char_step(const char *text, int pos, int len, int direction)
{
  return direction > 0 ? QVI_str_utf8_next(text, pos, len) : QVI_str_utf8_prev(text, pos);
}

// Anything outside these ranges, such as letters, digits and the bytes of longer UTF-8 characters
// (128 and up), counts as part of a word. The unsigned cast matters because those bytes are
// negative where char is signed.
int uiTextIsDelimiter(char c)
{
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 32 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 95) || u == 123 ||
         u == 125 || u == 126;
}

/* Begin and end. */

void uiTextEditStart(uiHandleButtonData *data, uiBut *but, bContext *C)
{
  // A buffer left over from an earlier edit is freed here, as uiTextEditStop leaves it allocated.
  if (data->edit_text) {
    MEM_free_block(data->edit_text);
  }
  if (data->text_before) {
    MEM_free_block(data->text_before);
    data->text_before = nullptr;
  }
  // The capacity counts the closing zero, so 10 means at most 9 bytes of text for typing and
  // pasting. The block itself is one byte larger, which uiTextComplete relies on.
  data->text_capacity = std::max(ui_but_string_maxlen(but), 1);
  data->edit_text =
      static_cast<char *>(MEM_alloc_block_zeroed(size_t(data->text_capacity) + 1, "textedit str"));
  ui_but_get_string(but, data->edit_text, data->text_capacity);
  const size_t len = strlen(data->edit_text) + 1;
  data->text_before = static_cast<char *>(MEM_alloc_block(len, "textedit before"));
  memcpy(data->text_before, data->edit_text, len);
  data->select_side = 0;
  data->select_anchor_x = 0;
  // The button borrows the buffer and does not own it, so uiTextEditStop has to clear this
  // pointer.
  but->editing_text = data->edit_text;
  but->cursor = short(text_len(data));
  // The whole text starts out selected, so the first character typed replaces it.
  but->selstart = 0;
  but->selend = but->cursor;
  if (but->type == BTYPE_SEARCH_MENU) {
    data->search_region = uiSearchListOpen(C, data->region, but);
    if (data->search_region) {
      uiSearchListRefill(C, data->search_region, but, 1);
    }
  }
  ui_but_update(but);
  if (data->window) {
    WM_window_cursor_modal_set(data->window, CURSOR_TEXT_EDIT);
  }
}

void uiTextEditStop(uiHandleButtonData *data, uiBut *but, bContext *C)
{
  if (data->search_region) {
    // The list's choice goes into the edit buffer before the region is removed. After a cancel
    // this is skipped and the buffer stays as typed.
    if (!data->cancelled && data->edit_text) {
      uiSearchListTake(but, data->search_region, data->edit_text, data->text_capacity);
    }
    uiScreenOverlayRegionRemove(C, data->search_region);
    data->search_region = nullptr;
  }
  but->editing_text = nullptr;
  but->cursor = -1;
  if (data->window) {
    WM_window_cursor_modal_restore(data->window);
  }
}

/* Editing primitives. */

int uiTextEraseSelection(uiBut *but, uiHandleButtonData *data)
{
  const int len = text_len(data);
  if (!has_selection(but) || len == 0) {
    return 0;
  }
  const int start = std::clamp(int(but->selstart), 0, len);
  const int end = std::clamp(int(but->selend), start, len);
  // Taking bytes 2 to 4 out of "abcdef" moves "ef" and the closing zero, 3 bytes, to offset 2 and
  // leaves "abef". The two ranges can overlap, which memmove allows.
  memmove(data->edit_text + start, data->edit_text + end, size_t(len - end) + 1);
  but->cursor = short(start);
  but->selstart = short(start);
  but->selend = short(start);
  return 1;
}

// The cases are tried in order: all empties the text whatever the direction, a selection goes in
// place of a single character, and otherwise one character before (negative direction) or after
// the cursor is removed. Returns 0 when there was nothing to remove.
int uiTextErase(uiBut *but, uiHandleButtonData *data, int direction, int all)
{
  const int len = text_len(data);
  if (all) {
    if (len) {
      data->edit_text[0] = '\0';
    }
    but->cursor = 0;
    but->selstart = but->selend = 0;
    return len != 0;
  }
  if (has_selection(but)) {
    return uiTextEraseSelection(but, data);
  }
  const int cursor = std::clamp(int(but->cursor), 0, len);
  if (direction < 0) {
    if (cursor <= 0) {
      return 0;
    }
    const int start = QVI_str_utf8_prev(data->edit_text, cursor);
    memmove(data->edit_text + start, data->edit_text + cursor, size_t(len - cursor) + 1);
    but->cursor = short(start);
  }
  else {
    if (cursor >= len) {
      return 0;
    }
    const int end = QVI_str_utf8_next(data->edit_text, cursor, len);
    memmove(data->edit_text + cursor, data->edit_text + end, size_t(len - end) + 1);
  }
  but->selstart = but->selend = but->cursor;
  return 1;
}

int uiTextInsertChar(uiBut *but, uiHandleButtonData *data, char c)
{
  return uiTextInsertText(but, data, &c, 1);
}

int uiTextInsertText(uiBut *but, uiHandleButtonData *data, const char *text, int n)
{
  int len = text_len(data);
  // The bytes the selection will free count as room. With capacity 10, 9 bytes of text and 2
  // selected, 2 new bytes fit (9 - 2 + 2 = 9), but 3 would reach 10 and are refused.
  const int selected = but->selend - but->selstart;
  /* Refused before the selection goes: a character too long for its place leaves it be. */
  if (n <= 0 || len - selected + n >= data->text_capacity) {
    return 0;
  }
  int changed = uiTextEraseSelection(but, data);
  len = text_len(data);
  /* A character goes in whole or not at all. */
  if (len + n < data->text_capacity) {
    const int cursor = std::clamp(int(but->cursor), 0, len);
    memmove(data->edit_text + cursor + n, data->edit_text + cursor, size_t(len - cursor) + 1);
    memcpy(data->edit_text + cursor, text, size_t(n));
    but->cursor = short(cursor + n);
    but->selstart = but->selend = but->cursor;
    changed = 1;
  }
  return changed;
}

int uiTextPaste(uiBut *but, uiHandleButtonData *data, const char *clip)
{
  // The clip is cut at its first line break. If nothing stands before that break, the method
  // returns below with the selection untouched.
  std::string text(clip, strcspn(clip, "\r\n"));
  if (text.size() > TEXT_CLIPBOARD_MAX) {
    text.resize(TEXT_CLIPBOARD_MAX);
  }
  if (text.empty()) {
    return 0;
  }
  // The selection goes first so that its bytes count as room: with capacity 10 and 8 bytes of
  // text, 3 of them selected, 5 stay and 10 - 1 - 5 = 4 may be pasted. The erased selection counts
  // as a change even if nothing then fits.
  int changed = uiTextEraseSelection(but, data);
  /* What fits, cut between characters. */
  const int room = std::max(data->text_capacity - 1 - text_len(data), 0);
  const size_t fits = QVI_str_utf8_cut_length(text.c_str(), std::min(text.size(), size_t(room)));
  if (fits > 0) {
    const int len = text_len(data);
    const int cursor = std::clamp(int(but->cursor), 0, len);
    memmove(data->edit_text + cursor + fits, data->edit_text + cursor, size_t(len - cursor) + 1);
    memcpy(data->edit_text + cursor, text.data(), fits);
    but->cursor = short(cursor + int(fits));
    changed = 1;
  }
  but->selstart = but->selend = but->cursor;
  return changed;
}

int uiTextClipboard(uiBut *but, uiHandleButtonData *data, int mode)
{
  if (mode == TEXT_PASTE) {
    char *clip = WM_clipboard_text_get(0);
    if (!clip) {
      return 0;
    }
    const int changed = uiTextPaste(but, data, clip);
    // The clipboard text belongs to this caller once fetched, so it is freed after the paste has
    // copied it.
    MEM_free_block(clip);
    return changed;
  }
  std::string selected;
  if (has_selection(but) && data->edit_text) {
    const int len = text_len(data);
    const int start = std::clamp(int(but->selstart), 0, len);
    const int end = std::clamp(int(but->selend), start, len);
    /* A long selection is cut between characters. */
    const char *from = data->edit_text + start;
    const size_t most = size_t(std::min(end - start, TEXT_CLIPBOARD_MAX));
    selected.assign(from, QVI_str_utf8_cut_length(from, most));
  }
  WM_clipboard_text_set(selected.c_str(), 0);
  return mode == TEXT_CUT ? uiTextEraseSelection(but, data) : 0;
}

int uiTextComplete(bContext *C, uiBut *but, uiHandleButtonData *data)
{
  int changed = 0;
  if (data->search_region) {
    changed = uiSearchListComplete(C, but, data->edit_text);
  }
  else if (but->complete_func) {
    // The completer writes straight into the edit buffer, so a copy is kept to tell whether it
    // changed anything.
    std::string before = data->edit_text;
    but->complete_func(C, data->edit_text, but->complete_arg);
    // The buffer has text_capacity + 1 bytes, so this is its last one, and the text is closed even
    // if the completer filled the rest.
    data->edit_text[data->text_capacity] = '\0';
    changed = before != data->edit_text;
  }
  but->cursor = short(text_len(data));
  but->selstart = but->selend = but->cursor;
  return changed;
}

/* Cursor movement. */

void uiTextMoveCursor(uiBut *but, uiHandleButtonData *data, int direction, int select, int jump)
{
  const int len = text_len(data);
  // select_side says which end of the selection the keys move, 1 for selstart and 2 for selend. A
  // selection without a side, such as the full one made by uiTextEditStart, takes it from the
  // first direction pressed.
  if (has_selection(but) && select) {
    if (data->select_side == 0) {
      data->select_side = direction > 0 ? 2 : 1;
    }
    if (direction > 0) {
      if (data->select_side == 2) {
        but->selend = short(QVI_str_utf8_next(data->edit_text, but->selend, len));
        but->cursor = but->selend;
      }
      else {
        but->selstart = short(QVI_str_utf8_next(data->edit_text, but->selstart, len));
        but->cursor = but->selstart;
        // When the start catches up with the end, the selection is empty and the side switches.
        // With one-byte characters, 3 to 5 moved right gives 4 to 5, then 5 to 5, and a further
        // step selects 5 to 6.
        if (but->selstart >= but->selend) {
          but->selstart = but->selend;
          but->cursor = but->selend;
          data->select_side = 2;
        }
      }
    }
    else {
      if (data->select_side == 1) {
        but->selstart = short(QVI_str_utf8_prev(data->edit_text, but->selstart));
        but->cursor = but->selstart;
      }
      else {
        but->selend = short(QVI_str_utf8_prev(data->edit_text, but->selend));
        but->cursor = but->selend;
        if (but->selend <= but->selstart) {
          but->selend = but->selstart;
          but->cursor = but->selstart;
          data->select_side = 1;
        }
      }
    }
    return;
  }
  // A plain move with a selection drops it and goes to its edge without a further step: from 2 to
  // 5, right gives 5 and left gives 2.
  if (has_selection(but)) {
    but->cursor = direction > 0 ? but->selend : but->selstart;
    but->selstart = but->selend = but->cursor;
    data->select_side = 0;
    return;
  }
  const int old = std::clamp(int(but->cursor), 0, len);
  if (select) {
    // A new selection spans the one character passed over, and its side is the end that holds the
    // cursor. jump plays no part while selecting.
    const int moved = char_step(data->edit_text, old, len, direction);
    but->cursor = short(moved);
    but->selstart = short(std::min(old, moved));
    but->selend = short(std::max(old, moved));
    data->select_side = direction > 0 ? 2 : 1;
    return;
  }
  // One step is made before the search for a delimiter, so that a jump starting on one gets past
  // it. In "foo bar" jumps to the right go 0, 3, 7 and jumps to the left 7, 3, 0.
  int cursor = char_step(data->edit_text, old, len, direction);
  if (jump) {
    if (direction > 0) {
      // Going by bytes does not leave the cursor inside a longer UTF-8 character: none of its
      // bytes is a delimiter, so the loop runs on to an ASCII one or to the end.
      while (cursor < len && !uiTextIsDelimiter(data->edit_text[cursor])) {
        cursor++;
      }
    }
    else {
      while (cursor > 0 && !uiTextIsDelimiter(data->edit_text[cursor])) {
        cursor--;
      }
    }
  }
  but->cursor = short(cursor);
  but->selstart = but->selend = but->cursor;
}

void uiTextJumpEnd(uiBut *but, uiHandleButtonData *data, int to_end, int select)
{
  const int len = text_len(data);
  if (to_end) {
    if (select) {
      // With the cursor at 3 in "foobar", selecting to the end gives 3 to 6 with side 2, so later
      // selecting arrows move that same end.
      but->selstart = but->cursor;
      but->selend = short(len);
      data->select_side = 2;
    }
    else {
      but->selstart = but->selend = short(len);
    }
    but->cursor = short(len);
  }
  else {
    if (select) {
      but->selend = but->cursor;
      but->selstart = 0;
      data->select_side = 1;
    }
    else {
      but->selstart = but->selend = 0;
    }
    but->cursor = 0;
  }
}

/* The pointer and the text. */

static float text_start_x(const uiBut *but)
{
  float x = but->x1;
  if (but->type == BTYPE_NUMBER || but->type == BTYPE_NUMSLIDER) {
    x += (but->y2 - but->y1) / 2.0f;
  }
  else if (but->type == BTYPE_TEXT || but->type == BTYPE_SEARCH_MENU) {
    x += 5.0f;
    if (but->flag & BUT_HAS_ICON) {
      x += 16.0f;
    }
  }
  return x;
}

void uiTextSetCursorFromX(uiBut *but, uiHandleButtonData *data, int x)
{
  const size_t capacity = size_t(std::max(data->text_capacity, 1));
  // The length is bounded by the array as well as the capacity, so a missing closing zero cannot
  // lead past drawtext.
  std::string text(but->drawtext, strnlen(but->drawtext, std::min(capacity, sizeof(but->drawtext))));
  const float start = text_start_x(but);
  if (float(x) < start) {
    if (but->textofs <= 0) {
      return;
    }
    const int ofs = std::min(int(but->textofs), int(text.size()));
    const float quarter = (start - float(x)) / 4.0f;
    int found = 0;
    // Pointing left of scrolled text scrolls it back: the walk goes left from the first visible
    // character until the part passed is wider than a quarter of the distance. At 40 units left of
    // the start that is more than 10; with less text than that, found stays 0.
    for (int i = ofs; i >= 0; i--) {
      if (float(UI_style_text_width(text.substr(size_t(i), size_t(ofs - i)).c_str())) > quarter) {
        found = i;
        break;
      }
    }
    // The walk goes by bytes and may end inside a character, so the result is moved to that
    // character's start.
    found = QVI_str_utf8_char_start(text.c_str(), found);
    but->textofs = short(found);
    but->cursor = short(found);
    return;
  }
  const float aspect = std::sqrt(but->block ? but->block->aspect : 1.0f);
  const int ofs = std::min(int(std::max<short>(but->textofs, 0)), int(text.size()));
  std::string visible = text.substr(size_t(ofs));
  int cursor = int(visible.size());
  // The visible part is shortened by whole characters until its drawn end is no longer right of x,
  // which puts the cursor at the left edge of the character under the pointer.
  while (cursor > 0 &&
         start * aspect + aspect * float(UI_style_text_width(visible.substr(0, size_t(cursor)).c_str())) >
             float(x)) {
    cursor = QVI_str_utf8_prev(visible.c_str(), cursor);
  }
  but->cursor = short(std::max(cursor + ofs, 0));
}

void uiTextSelectToX(uiBut *but, uiHandleButtonData *data, int x)
{
  if (x > data->select_anchor_x) {
    data->select_side = 2;
  }
  else if (x < data->select_anchor_x) {
    data->select_side = 1;
  }
  uiTextSetCursorFromX(but, data, x);
  if (data->select_side == 2) {
    but->selend = but->cursor;
  }
  else if (data->select_side == 1) {
    but->selstart = but->cursor;
  }
  // has_selection and the erasing methods count on selstart not lying after selend, so crossed
  // ends are swapped.
  if (but->selstart > but->selend) {
    std::swap(but->selstart, but->selend);
  }
}

/* Events. */

static void event_block_xy(const uiHandleButtonData *data, const uiBut *but, const wmEvent *event,
                           float *r_x, float *r_y)
{
  *r_x = event->win_x;
  *r_y = event->win_y;
  if (data->region) {
    ui_window_to_block_coords(data->region, but->block, r_x, r_y);
  }
}

static bool point_in_button(const uiBut *but, float x, float y)
{
  return x >= but->x1 && x <= but->x2 && y >= but->y1 && y <= but->y2;
}

static void set_cancelled(uiHandleButtonData *data)
{
  data->cancelled = 1;
  data->cancelled_by_escape = 1;
}

static bool is_tab_stop_source(const uiBut *but)
{
  return !(but->type == BTYPE_LABEL || but->type == BTYPE_SEPARATOR ||
           but->type == BTYPE_ROUNDBOX || but->type == BTYPE_LISTBOX);
}

static void tab_to_field(bContext *C, uiBut *but, uiHandleButtonData *data, bool backwards)
{
  // The target is recorded before the state change that ends this edit. If no field is found, or
  // the button is of a kind that does not tab on, the edit simply ends.
  if (is_tab_stop_source(but)) {
    uiBut *target = backwards ? uiTextEditPrevField(but->block, but)
                              : uiTextEditNextField(but->block, but);
    if (target) {
      data->next_button = target;
      data->next_activation = ACT_TEXT_EDIT;
    }
  }
  uiButSetHandleState(C, but, BSTATE_EXIT);
}

int uiTextEditEvent(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event)
{
  bool handled = false, changed = false, completed = false;
  float mx, my;
  event_block_xy(data, but, event, &mx, &my);
  const bool press = event->state == WM_EVENT_PRESS;
  const bool command = event->ctrl_key || event->os_key;

  switch (event->kind) {
    case LEFTMOUSE: {
      // A press inside the popup is consumed without further effect; it is the release there that
      // ends the edit, and uiTextEditStop then takes the list's choice.
      const bool in_popup = data->search_region &&
                            uiSearchListHasPointer(data->search_region, event->win_x,
                                                   event->win_y);
      if (press) {
        if (point_in_button(but, mx, my)) {
          uiTextSetCursorFromX(but, data, int(mx));
          but->selstart = but->selend = but->cursor;
          data->select_anchor_x = int(mx);
          uiButSetHandleState(C, but, BSTATE_TEXT_SELECT);
        }
        else if (!in_popup) {
          // A press outside both the button and the popup ends the edit. With a popup open it also
          // cancels, so the list's choice is not taken; a plain field exits uncancelled.
          if (data->search_region) {
            set_cancelled(data);
          }
          uiButSetHandleState(C, but, BSTATE_EXIT);
        }
        handled = true;
      }
      else if (event->state == WM_EVENT_RELEASE && in_popup) {
        uiButSetHandleState(C, but, BSTATE_EXIT);
        handled = true;
      }
      break;
    }
    case RIGHTMOUSE:
    case ESC:
      set_cancelled(data);
      uiButSetHandleState(C, but, BSTATE_EXIT);
      handled = true;
      break;
    case MOUSEMOVE:
    case WHEELUPMOUSE:
    case WHEELDOWNMOUSE:
      if (data->search_region) {
        uiSearchListEvent(C, data->search_region, but, event);
        handled = true;
      }
      break;
    default:
      break;
  }

  if (press && !handled && data->state == BSTATE_TEXT_EDIT) {
    handled = true;
    switch (event->kind) {
      case ::V:
      case ::C:
      case ::X:
        // Without ctrl or the OS key these are ordinary letters. typed has five bytes, room for a
        // UTF-8 character of four and a closing zero.
        if (command) {
          changed = uiTextClipboard(but, data,
                                    event->kind == ::V ? TEXT_PASTE :
                                    event->kind == ::C ? TEXT_COPY :
                                                         TEXT_CUT);
        }
        else if (char typed[5]; int n = WM_event_typed_text(event, typed)) {
          changed = uiTextInsertText(but, data, typed, n);
        }
        break;
      case LEFT_ARROW:
      case RIGHT_ARROW:
        uiTextMoveCursor(but, data, event->kind == RIGHT_ARROW ? 1 : -1, event->shift_key != 0,
                         event->ctrl_key != 0);
        break;
      case DOWN_ARROW:
      case UP_ARROW:
        if (data->search_region) {
          uiSearchListStep(C, data->search_region, but, event->kind == DOWN_ARROW ? 1 : -1);
        }
        else {
          uiTextJumpEnd(but, data, event->kind == DOWN_ARROW, event->shift_key != 0);
        }
        break;
      case END:
      case HOME:
        uiTextJumpEnd(but, data, event->kind == END, event->shift_key != 0);
        break;
      case TAB:
        // Tab completes when there is a completer or a popup, and otherwise moves on to another
        // field, backwards if any modifier key is held.
        if (but->complete_func || data->search_region) {
          changed = uiTextComplete(C, but, data);
          completed = true;
        }
        else {
          tab_to_field(C, but, data,
                       event->shift_key || event->ctrl_key || event->alt_key || event->os_key);
        }
        break;
      case RET:
      case NUMPAD_ENTER:
        uiButSetHandleState(C, but, BSTATE_EXIT);
        break;
      case BACK_SPACE:
        changed = uiTextErase(but, data, -1, event->shift_key != 0);
        break;
      case DEL:
        changed = uiTextErase(but, data, 1, 0);
        break;
      default:
        if (char typed[5]; int n = WM_event_typed_text(event, typed)) {
          changed = uiTextInsertText(but, data, typed, n);
        }
        else {
          // A key that gives no text is marked unhandled, which just spares the redraw; the event
          // is still consumed at the end.
          handled = false;
        }
        break;
    }
  }

  if (changed) {
    // Search-style fields and changed completions apply their text at once; for other fields the
    // button alone is refreshed and the text stays in the edit buffer.
    if ((but->type == BTYPE_TEXT && but->icon == ICON_VIEWZOOM) || completed) {
      uiButApplyLive(C, but->block, but, data);
    }
    else {
      ui_but_update(but);
    }
    if (data->search_region) {
      uiSearchListRefill(C, data->search_region, but, 1);
    }
  }
  if (handled) {
    region_redraw(data->region);
  }
  // Returned for unhandled events as well, so none is passed on while the field is being edited.
  return HANDLER_CONSUMED;
}

int uiTextSelectEvent(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event)
{
  float mx, my;
  event_block_xy(data, but, event, &mx, &my);
  if (event->kind == MOUSEMOVE) {
    uiTextSelectToX(but, data, int(mx));
  }
  else if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
    uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
  }
  ui_but_update(but);
  region_redraw(data->region);
  return HANDLER_CONSUMED;
}

// The button's state decides who gets the event: a press while hovering starts editing, a press
// inside the field being edited switches to selecting by drag, and the release switches back. In
// other states the event is passed on.
int uiHandleTextButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C)
{
  if (data->state == BSTATE_HOVER) {
    if ((event->kind == LEFTMOUSE || event->kind == EVT_OPEN_REQUEST) &&
        event->state == WM_EVENT_PRESS) {
      // A button drawn without emboss needs ctrl held to start editing; a plain press passes on to
      // other handlers.
      if (but->emboss == EMBOSS_NONE && !event->ctrl_key) {
        return HANDLER_PASS;
      }
      uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
      return HANDLER_CONSUMED;
    }
    return HANDLER_PASS;
  }
  if (data->state == BSTATE_TEXT_EDIT) {
    return uiTextEditEvent(C, but, data, event);
  }
  if (data->state == BSTATE_TEXT_SELECT) {
    return uiTextSelectEvent(C, but, data, event);
  }
  return HANDLER_PASS;
}

