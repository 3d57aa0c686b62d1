/* Copy and paste of button values: numbers as "%f" / "%d", colours as "[%f, %f, %f]", texts as
 * they are. A paste applies like an edit (undo and callbacks); a copy changes nothing. */
#include "UI_clipboard.h"

#include "MEM_guardedalloc.h"
#include "UI_hooks.h"
#include "UI_interface.h"
#include "WM_window_api.h"
#include "interface_intern.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kBufferSize = 400 + 1;

/* The clipboard up to its first line end, at most 400 characters; empty when there is none. */
void clipboard_first_line(char *buf)
{
  buf[0] = '\0';
  char *text = WM_clipboard_text_get(0);
  if (!text) {
    return;
  }
  size_t len = std::strcspn(text, "\r\n");
  if (len > kBufferSize - 1) {
    len = kBufferSize - 1;
  }
  std::memcpy(buf, text, len);
  buf[len] = '\0';
  MEM_free_block(text);
}

bool has_value_source(const uiBut *but) { return but->data || but->prop_ref; }

}  // namespace

void uiButClipboardExchange(bContext *C, uiBut *but, uiHandleButtonData *data, char mode)
{
  if (mode == 'v' && but->lock) {
    return;
  }
  char buf[kBufferSize];
  if (mode == 'v') {
    clipboard_first_line(buf);
  }
  switch (but->type) {
    case BTYPE_NUMBER:
    case BTYPE_NUMBER_ABS:
    case BTYPE_NUMSLIDER:
    case BTYPE_HSVSLIDER: {
      if (!has_value_source(but)) {
        return;
      }
      if (mode == 'c') {
        double value = ui_but_get_value(but);
        if (ui_but_is_float(but)) {
          std::snprintf(buf, sizeof(buf), "%f", value);
        }
        else {
          std::snprintf(buf, sizeof(buf), "%d", int(value));
        }
        WM_clipboard_text_set(buf, 0);
        return;
      }
      double value = 0.0;
      if (std::sscanf(buf, " %lf ", &value) == 1) {
        uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
        data->edit_value = value;
        uiButSetHandleState(C, but, BSTATE_EXIT);
      }
      return;
    }
    case BTYPE_COLOR: {
      if (!has_value_source(but)) {
        return;
      }
      if (mode == 'c') {
        float rgb[3];
        ui_get_but_vectorf(but, rgb);
        std::snprintf(buf, sizeof(buf), "[%f, %f, %f]", rgb[0], rgb[1], rgb[2]);
        WM_clipboard_text_set(buf, 0);
        return;
      }
      float rgb[3];
      if (std::sscanf(buf, "[%f, %f, %f]", &rgb[0], &rgb[1], &rgb[2]) == 3) {
        uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
        std::memcpy(data->edit_vector, rgb, sizeof(rgb));
        ui_set_but_vectorf(but, rgb);
        uiButSetHandleState(C, but, BSTATE_EXIT);
      }
      return;
    }
    case BTYPE_TEXT:
    case BTYPE_IDPOINTER:
    case BTYPE_SEARCH_MENU: {
      if (!has_value_source(but)) {
        return;
      }
      uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
      if (!data->edit_text) {
        data->cancelled = 1;
        uiButSetHandleState(C, but, BSTATE_EXIT);
        return;
      }
      if (mode == 'c') {
        WM_clipboard_text_set(data->edit_text, 0);
        data->cancelled = 1;
      }
      else {
        ui_text_copy(data->edit_text, buf, size_t(data->text_capacity) + 1);
      }
      uiButSetHandleState(C, but, BSTATE_EXIT);
      return;
    }
    default:
      return;
  }
}

void UI_clipboard_hooks_install(void)
{
  UI_hooks.copy_paste = [](bContext *C, uiBut *but, uiHandleButtonData *data, int paste) {
    uiButClipboardExchange(C, but, data, paste ? 'v' : 'c');
  };
}
