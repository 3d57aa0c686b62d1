/* Interface styles: the default style, start-up font loading, and font-style text drawing and
 * measuring through the font library. */
#include "UI_style.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "rect_types.h"
#include "style_types.h"
#include "userdef_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps the interface styles in the user preferences and draws or measures text with them through
// the font library. uiStyleInit has to run first: it gives each font entry a font slot and makes a
// default style when the list is empty. A text call then activates its font style, which sets size
// and dpi on the slot, switches on the options it needs, draws or measures, and switches those
// options off again. Size and options belong to the slot, which callers share, so each call has to
// set its own.
static void fontstyle_set(uiFontStyle &fs, short points, short shadow, short shady, float alpha,
                          float color)
{
  fs.uifont_id = 0;
  fs.points = points;
  fs.kerning = 1;
  fs.shadow = shadow;
  fs.shadx = 0;
  fs.shady = shady;
  fs.shadowalpha = alpha;
  fs.shadowcolor = color;
}

// The list holds the style from the push onward. Fields not set here stay zero from the zeroed
// block, among them the align of each font style, so text starts out left-aligned.
uiStyle *uiStyleNew(ListBase *list, const char *name)
{
  uiStyle *style = static_cast<uiStyle *>(MEM_alloc_block_zeroed(sizeof(uiStyle), "new style"));
  QVI_list_push_back(list, style);
  QVI_str_copy_bounded(style->name, name, sizeof(style->name));
  style->panelzoom = 1.0f;
  fontstyle_set(style->paneltitle, 12, 1, -1, 0.15f, 1.0f);
  fontstyle_set(style->grouplabel, 12, 3, -1, 0.25f, 0.0f);
  fontstyle_set(style->widgetlabel, 11, 3, -1, 0.15f, 1.0f);
  fontstyle_set(style->widget, 11, 0, 0, 0.25f, 0.0f);
  style->columnspace = 8;
  style->templatespace = 5;
  style->boxspace = 5;
  style->buttonspacex = 8;
  style->buttonspacey = 2;
  style->panelspace = 8;
  style->panelouter = 4;
  return style;
}

uiStyle *UI_style_get(void)
{
  // The first style in the list is the one in use. The result is null while the list is empty,
  // which the text helpers below test for.
  return static_cast<uiStyle *>(QKE_userdef.uistyles.first);
}

void uiStyleInit(void)
{
  UserDef &user = QKE_userdef;
  // Clamped before any size is set, since dpi goes into each QVF_size_set call: a stored 0 becomes
  // 72, a stored 300 becomes 240.
  user.dpi = std::clamp(user.dpi, 72, 240);
  // The entry made here keeps uifont_id 0, which the loop below takes as the built-in font.
  if (!user.uifonts.first) {
    uiFont *font = static_cast<uiFont *>(MEM_alloc_block_zeroed(sizeof(uiFont), "ui font"));
    QVI_str_copy_bounded(font->filename, "default", sizeof(font->filename));
    QVI_list_push_back(&user.uifonts, font);
  }
  for (uiFont *font = static_cast<uiFont *>(user.uifonts.first); font; font = font->next) {
    int slot = -1;
    if (font->uifont_id != 0) {
      slot = QVF_font_load(font->filename);
    }
    // Reached both by id 0, which has no file to load, and by a file that failed to load, so a
    // missing font file falls back to the built-in font.
    if (slot == -1) {
      slot = QVF_font_load_from_memory("default", QVF_builtin_font_data(), QVF_builtin_font_size());
    }
    font->qvf_id = short(slot);
    if (slot >= 0) {
      for (int points : {11, 12, 14}) {
        QVF_size_set(slot, points, user.dpi);
      }
    } else if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
      std::printf("uiStyleInit error, no fonts available\n");
    }
  }
  if (!user.uistyles.first) {
    uiStyleNew(&user.uistyles, "Default Style");
  }
}

// Maps the id in a font style to the slot that uiStyleInit stored in the font entry. An id no
// entry has falls back to the first font; an empty list gives -1.
int UI_fontstyle_slot(const uiFontStyle *fs)
{
  uiFont *first = static_cast<uiFont *>(QKE_userdef.uifonts.first);
  for (uiFont *font = first; font; font = font->next) {
    if (font->uifont_id == fs->uifont_id) {
      return font->qvf_id;
    }
  }
  return first ? first->qvf_id : -1;
}

void UI_fontstyle_activate(const uiFontStyle *fs)
{
  QVF_size_set(UI_fontstyle_slot(fs), fs->points, QKE_userdef.dpi);
}

/* Shadow and kerning of the font style on slot; the bits switched on, for switching off. */
static int fontstyle_options_enable(const uiFontStyle *fs, int slot)
{
  int options = 0;
  if (fs->shadow) {
    options |= QVF_SHADOW;
    // One value serves for red, green and blue, so the shadow is a grey: 0 is black and 1 is
    // white.
    QVF_shadow_set(slot, fs->shadow, fs->shadowcolor, fs->shadowcolor, fs->shadowcolor,
                   fs->shadowalpha);
    QVF_shadow_offset_set(slot, fs->shadx, fs->shady);
  }
  if (fs->kerning == 1) {
    options |= QVF_KERNING_DEFAULT;
  }
  QVF_option_enable(slot, options);
  return options;
}

void UI_fontstyle_text_draw(const uiFontStyle *fs, const rcti *rect, const char *text)
{
  UI_fontstyle_activate(fs);
  const int slot = fs->uifont_id;
  // The height of a fixed digit is used, not that of the text, so strings with and without tall
  // letters share a baseline. A rect 20 high and a digit 8 high give an offset of 6.
  const float h = QVF_text_height(slot, "2");
  const float yofs = std::floor(float(rect->ymax - rect->ymin - h) / 2.0f);
  float xofs = 0.0f;
  // In a rect 100 wide, a text 40 wide starts at 30 when centred and at 59 when right-aligned; any
  // other align value starts at the left edge.
  if (fs->align == 1) {
    xofs = std::floor(float(rect->xmax - rect->xmin - QVF_text_width(slot, text)) / 2.0f);
  } else if (fs->align == 2) {
    xofs = float(rect->xmax - rect->xmin) - QVF_text_width(slot, text) - 1.0f;
  }
  QVF_clipping_set(slot, float(rect->xmin - 1), float(rect->ymin - 4), float(rect->xmax + 1),
                   float(rect->ymax + 4));
  QVF_option_enable(slot, QVF_CLIPPING);
  QVF_pen_position_set(slot, float(rect->xmin) + xofs, float(rect->ymin) + yofs, 0.0f);
  const int options = fontstyle_options_enable(fs, slot);
  QVF_text_draw(slot, text);
  QVF_option_disable(slot, QVF_CLIPPING | options);
}

void UI_fontstyle_text_draw_rotated(const uiFontStyle *fs, const rcti *rect, const char *text)
{
  UI_fontstyle_activate(fs);
  const int slot = fs->uifont_id;
  const float h = QVF_text_height(slot, "2");
  const float b = std::floor(float(rect->ymax - rect->ymin - h) / 2.0f);
  const float w = QVF_text_width(slot, text);
  // With h 8 and a rect 20 high, b is 6 and l is 15. A text 50 wide gives tw 55, so the pen starts
  // 55 below ymin.
  const int tw = int(w + 5.0f);
  const int l = int(h + float(int(b + 1.0f)));
  QVF_clipping_set(slot, float(rect->xmin + rect->ymin - rect->ymax - 1),
                   float(rect->xmin + rect->ymin - rect->xmax - tw - l - 4), float(rect->xmax + 1),
                   float(rect->ymax + 4));
  QVF_option_enable(slot, QVF_CLIPPING | QVF_ROTATION);
  QVF_rotation_set(slot, 90.0f);
  QVF_pen_position_set(slot, float(rect->xmin + rect->ymin + l - rect->ymax),
                       float(rect->ymin - tw), 0.0f);
  const int options = fontstyle_options_enable(fs, slot);
  QVF_text_draw(slot, text);
  QVF_option_disable(slot, QVF_CLIPPING | QVF_ROTATION | options);
}

// Measures with the widget font style and the same kerning as UI_style_text_draw, so the two
// agree. The fraction is cut off, 41.8 giving 41, and without a style the width is 0.
int UI_style_text_width(const char *text)
{
  const uiStyle *style = UI_style_get();
  if (!style) {
    return 0;
  }
  const uiFontStyle *fs = &style->widget;
  UI_fontstyle_activate(fs);
  const int slot = fs->uifont_id;
  if (fs->kerning == 1) {
    QVF_option_enable(slot, QVF_KERNING_DEFAULT);
  }
  const int width = int(QVF_text_width(slot, text));
  if (fs->kerning == 1) {
    QVF_option_disable(slot, QVF_KERNING_DEFAULT);
  }
  return width;
}

int UI_style_text_width_padded(const char *text)
{
  return UI_style_text_width(text) + 15;
}

// Unlike UI_fontstyle_text_draw, this neither clips nor switches on the style's shadow; x and y
// are the pen position itself.
void UI_style_text_draw(float x, float y, const char *text)
{
  const uiStyle *style = UI_style_get();
  if (!style) {
    return;
  }
  const uiFontStyle *fs = &style->widget;
  UI_fontstyle_activate(fs);
  const int slot = fs->uifont_id;
  if (fs->kerning == 1) {
    QVF_option_enable(slot, QVF_KERNING_DEFAULT);
  }
  QVF_pen_position_set(slot, x, y, 0.0f);
  QVF_text_draw(slot, text);
  if (fs->kerning == 1) {
    QVF_option_disable(slot, QVF_KERNING_DEFAULT);
  }
}
