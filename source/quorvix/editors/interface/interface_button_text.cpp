/* Button text and icons: the text clipped to the room a shape left (no ellipsis: what does not
 * fit is hidden or cut), the editing selection or cursor, the right-aligned part after "|" in
 * menus, and the icons with their offsets, dimming and aspect. */
#include "interface_widgets.h"

#include "QVF_api.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "UI_interface_icons.h"
#include "UI_interface.h"
#include "UI_style.h"
#include "rect_types.h"
#include "style_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

/* Widths in the font style's font, kerned for the length of one call when the style kerns. */
class TextMeasure
{
public:
  // Makes the font current before touching its options, and remembers whether kerning was switched
  // on so that the destructor undoes just that. Two measures on one font should not overlap, since
  // the first to end switches kerning off for both.
  explicit TextMeasure(const uiFontStyle *fs) : slot_(fs->uifont_id), kerning_(fs->kerning == 1)
  {
    UI_fontstyle_activate(fs);
    if (kerning_) {
      QVF_option_enable(slot_, QVF_KERNING_DEFAULT);
    }
  }
  ~TextMeasure()
  {
    if (kerning_) {
      QVF_option_disable(slot_, QVF_KERNING_DEFAULT);
    }
  }
  // A copy would switch kerning off when it died, while the original was still measuring.
  TextMeasure(const TextMeasure &) = delete;
  TextMeasure &operator=(const TextMeasure &) = delete;

  // The fraction is dropped, so 42.9 counts as 42 in the clipping loops.
  int width(const char *text) const { return int(QVF_text_width(slot_, text)); }
  /* Width of the characters from..to of text (both clamped to its length). */
  float width_between(const char *text, int from, int to) const
  {
    const int len = int(std::strlen(text));
    from = std::clamp(from, 0, len);
    // An end before the start is raised to it, so a reversed range measures as empty instead of
    // giving a negative length.
    to = std::clamp(to, from, len);
    char part[UI_DRAWTEXT_SIZE];
    const int n = std::min(to - from, int(sizeof(part)) - 1);
    std::memcpy(part, text + from, size_t(n));
    part[n] = '\0';
    return QVF_text_width(slot_, part);
  }

private:
  int slot_;
  bool kerning_;
};

// Pixels kept free beside the text when working out the room for it.
static int clip_margin(const uiBut *but)
{
  return (but->flag & BUT_ALIGN_RIGHT) ? 8 : 10;
}

// Drops characters from the start until the rest fits, recording the start of the view in textofs.
// A plain 100 pixel button has room for 90 pixels, or 74 with an icon. drawtext itself is
// shortened only while editing, when the cursor would otherwise leave the view.
void widget_text_clip_left(const uiFontStyle *fs, uiBut *but, const rcti *rect)
{
  int okwidth = rect->xmax - rect->xmin - clip_margin(but);
  if (but->flag & BUT_HAS_ICON) {
    okwidth -= 16;
  }
  const TextMeasure measure(fs);
  char *text = but->drawtext;
  but->textwidth = short(measure.width(text));
  but->textofs = 0;
  /* By whole characters, so that the view and a click into it start on one. */
  while (but->textwidth > okwidth) {
    but->textofs = short(QVI_str_utf8_next(text, but->textofs, int(std::strlen(text))));
    // Say the view has just moved to byte 5 with the cursor at 4: k is 1, the view goes back to 4
    // and one byte's worth is cut from the end. Later rounds repeat this, so the text then shrinks
    // from the right while the cursor stays visible.
    if (but->editing_text && but->cursor != -1 && but->cursor < but->textofs) {
      /* Keep the cursor in view: scroll back to it and cut from the end instead. */
      int k = but->textofs - but->cursor;
      if (but->cursor < 0) {
        but->textofs = 0;
        k -= 1;
      } else {
        but->textofs = but->cursor;
      }
      const int len = int(std::strlen(text));
      QVI_str_utf8_cut(text, size_t(std::max(len - k, 0)));
    }
    // The cut may have left the text shorter than the offset, and measuring from beyond its end
    // must not happen.
    but->textofs = short(std::min<int>(but->textofs, int(std::strlen(text))));
    but->textwidth = short(measure.width(text + but->textofs));
    // Ends the loop on buttons too narrow for even a character or so, where the width could never
    // come down to okwidth.
    if (but->textwidth < 10) {
      break;
    }
  }
}

// Sacrifices the label before the value. "Size: 12" becomes "Siz: 12", then "Si: 12" and so on to
// ": 12"; next the view skips the colon and the space, leaving "12"; only then are characters cut
// from the end. Text without a usable colon goes straight to that last step.
void widget_number_text_clip(const rcti *rect, const uiFontStyle *fs, uiBut *but)
{
  const int okwidth = rect->xmax - rect->xmin - clip_margin(but);
  const TextMeasure measure(fs);
  char *text = but->drawtext;
  but->textwidth = short(measure.width(text));
  but->textofs = 0;
  bool stopped = false;
  // Has to follow every change to the text or the offset, as the loops below test only the stored
  // width and the stop mark.
  auto remeasure = [&] {
    but->textwidth = short(measure.width(text + but->textofs));
    stopped = but->textwidth < 10;
  };
  // The last colon is the separator, so a label may contain colons of its own. At least two
  // characters must follow it, or the text is treated as having no label.
  char *colon = std::strrchr(text, ':');
  if (colon && std::strlen(colon + 1) >= 2) {
    /* The label goes a whole character at a time, its last first. */
    while (!stopped && but->textwidth > okwidth && colon != text) {
      char *before = text + QVI_str_utf8_prev(text, int(colon - text));
      // The added 1 moves the terminator along with the value. The regions overlap, hence memmove.
      std::memmove(before, colon, std::strlen(colon) + 1);
      colon = before;
      remeasure();
    }
    while (!stopped && but->textwidth > okwidth && but->textofs < 2) {
      but->textofs = short(QVI_str_utf8_next(text, but->textofs, int(std::strlen(text))));
      remeasure();
    }
  }
  while (!stopped && but->textwidth > okwidth) {
    const size_t len = std::strlen(text);
    if (len <= size_t(but->textofs)) {
      break;
    }
    // Cuts at the start of the last character but never before the view, so textofs stays within
    // the text.
    text[std::max(QVI_str_utf8_prev(text, int(len)), int(but->textofs))] = '\0';
    remeasure();
  }
}

static bool widget_is_editing(const uiBut *but)
{
  return but->editing_text != nullptr;
}

// Draws the selection or cursor beneath the text, then the text itself. Expects textofs to have
// been set by one of the clip functions or reset to 0. The rectangle may come back narrower on the
// right.
void widget_text_draw(const uiFontStyle *fs, const uiWidgetColors *colors, uiBut *but, rcti *rect)
{
  // Works on a copy because the alignment changes here, and the font style is the caller's. The
  // values used are 0 for left, 1 for centred and 2 for right.
  uiFontStyle style = *fs;
  style.align = (widget_is_editing(but) || (but->flag & BUT_TEXT_LEFT)) ? 0 : 1;
  char *text = but->drawtext;
  const int textofs = std::clamp<int>(but->textofs, 0, int(std::strlen(text)));

  if (widget_is_editing(but) && but->cursor != -1) {
    const TextMeasure measure(&style);
    if (but->selend > but->selstart && text[0]) {
      // A selection that begins left of the view is highlighted from the button's edge: with the
      // view at 4 and characters 2 to 6 selected, x0 is 0 and x1 the width of characters 4 to 6.
      const float x0 =
          but->selstart >= textofs ? measure.width_between(text, textofs, but->selstart) : 0.0f;
      const float x1 = measure.width_between(text, textofs, but->selend);
      glColor3ub(colors->item[0], colors->item[1], colors->item[2]);
      glRectf(float(rect->xmin) + x0, float(rect->ymin + 2), float(rect->xmin) + x1,
              float(rect->ymax - 2));
    } else if (but->cursor >= textofs) {
      int t = 0;
      if (text[0]) {
        const float w = measure.width_between(text, textofs, but->cursor);
        t = int(but->aspect > 0.0f ? w / but->aspect : w);
      }
      glColor3f(0.2f, 0.6f, 0.9f);
      glRecti(rect->xmin + t, rect->ymin + 2, rect->xmin + t + 2, rect->ymax - 2);
    }
  }

  char *bar = nullptr;
  const uiBlock *block = but->block;
  if (block && (block->flag & BLOCK_MENU)) {
    // In the listed types a '|' is part of the value or of what was typed, so it is not taken as
    // the separator of a right-hand part.
    switch (but->type) {
    case BTYPE_SLIDER:
    case BTYPE_NUMBER:
    case BTYPE_TEXT:
    case BTYPE_NUMSLIDER:
    case BTYPE_NUMBER_ABS:
      break;
    default:
      bar = std::strchr(text, '|');
      break;
    }
  }
  if (bar) {
    *bar = '\0';
  }
  glColor3ub(colors->text[0], colors->text[1], colors->text[2]);
  // The offset is limited once more, since ending the text at the bar may have made it shorter
  // than textofs.
  UI_fontstyle_text_draw(&style, rect, text + std::min<int>(textofs, int(std::strlen(text))));
  if (bar) {
    style.align = 2;
    rect->xmax -= 5;
    UI_fontstyle_text_draw(&style, rect, bar + 1);
    *bar = '|';
  }
}

// Centres the largest square that leaves 8 pixels over in the shorter direction. In a 100 by 60
// rectangle the size is 52, placed 24 pixels from the left and 4 from the bottom. Icons numbered
// below the preview range draw nothing.
void widget_preview_draw(const rcti *rect, int icon, float aspect)
{
  if (icon < UI_ICON_PREVIEW_FIRST) {
    return;
  }
  const int w = rect->xmax - rect->xmin, h = rect->ymax - rect->ymin;
  const int size = std::min(w, h) - 8;
  const int x = rect->xmin + w / 2 - size / 2;
  const int y = rect->ymin + h / 2 - size / 2;
  UI_icon_draw_preview_sized(float(x), float(y), icon, aspect, size);
}

void widget_icon_draw(uiBut *but, int icon, float alpha, const rcti *rect)
{
  const float block_aspect = but->block ? but->block->aspect : 1.0f;
  if (but->flag & BUT_ICON_PREVIEW) {
    widget_preview_draw(rect, icon, block_aspect);
    return;
  }
  // The blank icon is worth going on for only when a submenu arrow has to be drawn beside it.
  if (icon == ICON_BLANK1 && !(but->flag & BUT_SUBMENU_ARROW)) {
    return;
  }
  float aspect = block_aspect;
  float height = 16.0f;
  // When the button's own aspect differs from the block's, a zoomed-in block (below 1) is treated
  // as 1, and a zoomed-out one shrinks the icon: aspect 2 gives a height of 8.
  if (but->aspect != aspect) {
    if (aspect < 1.0f) {
      aspect = 1.0f;
    } else {
      height = 16.0f / aspect;
    }
  }
  switch (but->type) {
  case BTYPE_RADIO:
  case BTYPE_TOGGLE:
  case BTYPE_TOGGLE_N:
  case BTYPE_LISTROW:
    if (!(but->flag & (BUT_SELECT | BUT_ACTIVE_NOW))) {
      // Unselected choices are dimmed to a fixed half, replacing the alpha passed in, whereas the
      // label case below scales it.
      alpha = 0.5f;
    }
    break;
  case BTYPE_LABEL:
    if (but->extra1 == 1.0f) {
      alpha *= but->extra2;
    }
    break;
  default:
    break;
  }
  // Centres vertically and drops the fraction so that the icon starts on a whole pixel. A
  // rectangle from 0 to 20 with height 16 gives 2.
  const int y = int(((float(rect->ymin) + float(rect->ymax)) - height) / 2.0f);
  glEnable(GL_BLEND);
  if (icon && icon != ICON_BLANK1) {
    float x;
    if (but->flag & BUT_ICON_LEFT) {
      if (but->type == BTYPE_TOGGLE_DUAL) {
        // With text the icon sits at the left edge to make room; without any it is centred. The
        // height doubles as the width because icons are square.
        x = but->drawtext[0] ? float(rect->xmin - 1)
                             : ((float(rect->xmin) + float(rect->xmax)) - height) / 2.0f;
      } else if (but->block && (but->block->flag & BLOCK_MENU)) {
        x = float(rect->xmin + (but->type == BTYPE_SEARCH_MENU ? 4 : 1));
      } else if (but->type == BTYPE_ICONROW || but->type == BTYPE_ICONTEXTROW) {
        x = float(rect->xmin + 3);
      } else {
        x = float(rect->xmin + 4);
      }
    } else {
      x = ((float(rect->xmin) + float(rect->xmax)) - height) / 2.0f;
    }
    const float xi = float(int(x));
    // An icon that can be dragged is brightened while its button is active. This path uses the
    // tint and ignores alpha.
    if (but->drag_data && (but->flag & BUT_ACTIVE_NOW)) {
      static const float tint[3] = {1.25f, 1.25f, 1.25f};
      UI_icon_draw_tinted(xi, float(y), icon, aspect, tint);
    } else {
      UI_icon_draw_scaled(xi, float(y), icon, aspect, alpha);
    }
  }
  if (but->flag & BUT_SUBMENU_ARROW) {
    UI_icon_draw_scaled(float(rect->xmax - 17), float(y), ICON_RIGHTARROW_THIN, aspect, alpha);
  }
  // Blending is switched off whatever its state was on entry, so a caller that needs it must
  // enable it again.
  glDisable(GL_BLEND);
}

/* The value bound after a dual toggle's own: the next short or int, else 0. */
static int toggle_dual_second_value(const uiBut *but)
{
  // Unbound buttons read as 0. Otherwise data must point at the first of two neighbouring values,
  // since the element after it is read.
  if (!but->data) {
    return 0;
  }
  if (but->datatype == DATA_SHORT) {
    return static_cast<const short *>(but->data)[1];
  }
  if (but->datatype == DATA_INT) {
    return static_cast<const int *>(but->data)[1];
  }
  return 0;
}

// Fits the text first, then draws the icon and uses up rect from the left so that the text starts
// after it. The clipping has to see the full rectangle, because widget_text_clip_left allows for
// the icon itself.
void widget_text_icon_draw(const uiFontStyle *fs, uiWidgetColors *colors, uiBut *but, rcti *rect)
{
  if (!but) {
    return;
  }
  const uiBlock *block = but->block;
  switch (but->type) {
  case BTYPE_NUMBER:
  case BTYPE_NUMBER_ABS:
  case BTYPE_NUMSLIDER:
  case BTYPE_SLIDER:
    widget_number_text_clip(rect, fs, but);
    break;
  case BTYPE_TEXT:
  case BTYPE_SEARCH_MENU:
    widget_text_clip_left(fs, but, rect);
    break;
  case BTYPE_PUSH:
    if (block && (block->flag & BLOCK_MENU)) {
      widget_text_clip_left(fs, but, rect);
    } else {
      but->textofs = 0;
    }
    break;
  default:
    // Clears an offset left from an earlier draw, which would hide the start of text that is not
    // scrolled.
    but->textofs = 0;
    break;
  }
  // This type shows its icon alone; the text is not drawn here.
  if (but->type == BTYPE_ICONTEXTROW) {
    widget_icon_draw(but, but->icon + but->iconofs, 1.0f, rect);
    return;
  }
  if (but->type == BTYPE_TOGGLE_DUAL) {
    const int bit = but->bitindex;
    // The range test keeps the shift defined for a 32-bit value. The dot is then drawn at full
    // strength when the bit is set in the second value, and at a quarter when it is not.
    const bool on = bit >= 0 && bit < 32 && ((unsigned(toggle_dual_second_value(but)) >> bit) & 1u);
    widget_icon_draw(but, ICON_DOT, on ? 1.0f : 0.25f, rect);
  }
  if (but->flag & BUT_HAS_ICON) {
    widget_icon_draw(but, but->icon + but->iconofs, 1.0f, rect);
    rect->xmin += UI_icon_get_width(but->icon + but->iconofs);
    if (widget_is_editing(but) || (but->flag & BUT_TEXT_LEFT)) {
      rect->xmin += 5;
    }
  } else if (but->flag & BUT_TEXT_LEFT) {
    rect->xmin += 5;
  }
  widget_text_draw(fs, colors, but, rect);
}
