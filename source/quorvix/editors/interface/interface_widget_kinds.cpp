/* The table of widget kinds, their shape callbacks, the choice of kind per button, the corners
 * of aligned buttons, and the menu, search, separator and link drawers. */
#include "interface_widgets.h"

#include "QKE_curve.h"
#include "QVF_api.h"
#include "QVI_math_color.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "UI_glutil.h"
#include "interface_draw.h"
#include "UI_interface.h"
#include "UI_interface_icons.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "interface_widget_shape.h"
#include "rect_types.h"
#include "style_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// The one instance that UI_widget_kind_get refills and hands out. A second lookup overwrites what
// the first caller holds, so finish drawing with one kind before asking for the next.
static uiWidgetKind g_kind;

// The colour set is a pointer to member, so the table can be constant and is tied to a theme only
// at lookup. custom differs from draw in that it also receives the button; when both are present
// custom is the one that runs, and when both are null only the text is drawn.
struct WidgetKindEntry {
  int kind;
  uiWidgetColors ThemeUI::*set;
  void (*state)(uiWidgetKind *kind, int state);
  void (*draw)(uiWidgetColors *colors, rcti *rect, int state, int corners);
  void (*custom)(uiBut *but, uiWidgetColors *colors, rcti *rect, int state, int corners);
};

// The first entry is also the fallback for a kind that is not listed, so UI_WK_REGULAR has to stay
// at the top. The order of the others matters only if a kind is listed twice, since the first
// match wins.
static const WidgetKindEntry widget_kinds[] = {
    {UI_WK_REGULAR, &ThemeUI::wcol_regular, widget_state_regular, widget_draw_plain, nullptr},
    {UI_WK_LABEL, &ThemeUI::wcol_regular, widget_state_plain_text, nullptr, nullptr},
    {UI_WK_TOGGLE, &ThemeUI::wcol_toggle, widget_state_regular, widget_draw_plain, nullptr},
    {UI_WK_CHECKBOX, &ThemeUI::wcol_option, widget_state_regular, widget_draw_check_box, nullptr},
    {UI_WK_RADIO, &ThemeUI::wcol_radio, widget_state_regular, widget_draw_plain, nullptr},
    {UI_WK_NUMBER, &ThemeUI::wcol_num, widget_state_regular, widget_draw_number, nullptr},
    {UI_WK_SLIDER, &ThemeUI::wcol_numslider, widget_state_slider, widget_draw_plain,
     widget_draw_slider},
    {UI_WK_PUSH, &ThemeUI::wcol_tool, widget_state_regular, widget_draw_push, nullptr},
    {UI_WK_TEXT, &ThemeUI::wcol_text, widget_state_regular, widget_draw_plain, nullptr},
    {UI_WK_MENU, &ThemeUI::wcol_menu, widget_state_regular, widget_draw_menu, nullptr},
    {14, &ThemeUI::wcol_menu, widget_state_regular, widget_draw_menu, nullptr},
    {UI_WK_MENU_ICON, &ThemeUI::wcol_menu, widget_state_regular, widget_draw_plain, nullptr},
    {UI_WK_MENU_OPENER, &ThemeUI::wcol_pulldown, widget_state_menu_opener, widget_draw_menu_opener,
     nullptr},
    {UI_WK_MENU_ENTRY, &ThemeUI::wcol_menu_item, widget_state_menu_entry, widget_draw_menu_entry,
     nullptr},
    {UI_WK_MENU_BACKDROP, &ThemeUI::wcol_menu_back, widget_state_regular, widget_draw_menu_backdrop,
     nullptr},
    {UI_WK_ICON, &ThemeUI::wcol_regular, widget_state_regular, nullptr, nullptr},
    {UI_WK_SWATCH, &ThemeUI::wcol_regular, widget_state_regular, widget_draw_plain,
     widget_draw_swatch},
    {UI_WK_BOX, &ThemeUI::wcol_box, widget_state_regular, widget_draw_plain, widget_draw_box},
    {UI_WK_SCROLL, &ThemeUI::wcol_scroll, widget_state_theme_only, widget_draw_plain,
     widget_draw_scroll},
    {UI_WK_LIST_ROW, &ThemeUI::wcol_list_item, widget_state_regular, widget_draw_list_row, nullptr},
};

// Does not return null: an unknown kind gets the first entry. Without a theme both colour pointers
// are null, which callers must test before running the state callback. The working copy in colors
// is not filled here, so the state callback has to run before colors is read.
uiWidgetKind *UI_widget_kind_get(int kind)
{
  const WidgetKindEntry *entry = &widget_kinds[0];
  for (const WidgetKindEntry &e : widget_kinds) {
    if (e.kind == kind) {
      entry = &e;
      break;
    }
  }
  bTheme *theme = widget_theme_get();
  uiWidgetKind &wk = g_kind;
  // The -> binds tighter than .*, so entry->set is read first and then applied to the theme's
  // ThemeUI. The result points into the live theme, not to a copy.
  wk.colors_theme = theme ? &(theme->tui.*entry->set) : nullptr;
  wk.colors_state = theme ? &theme->tui.wcol_state : nullptr;
  // The callbacks are assigned afresh at each lookup, so a caller may override one for a single
  // button, as links do, without affecting the next one.
  wk.state = entry->state;
  wk.draw = entry->draw;
  wk.custom = entry->custom;
  wk.text = widget_text_icon_draw;
  return &wk;
}

static int rect_width(const rcti *rect)
{
  return rect->xmax - rect->xmin;
}

static int rect_height(const rcti *rect)
{
  return rect->ymax - rect->ymin;
}

static void shape_draw(const rcti *rect, int corners, float radius, const uiWidgetColors *colors)
{
  uiWidgetShape shape;
  widget_shape_init(&shape);
  widget_shape_from_rect(&shape, rect, corners, radius, radius - 1.0f);
  widget_shape_draw(&shape, colors);
}

/* Leaves the text area between the rounded ends of a field of radius r. */
static void rect_narrow_by_radius(rcti *rect, float r)
{
  // The cast drops the fraction: a field 20 high has r = 10, so 7 is taken from each side and the
  // text area is 14 narrower.
  const int inset = int(0.75f * r);
  rect->xmin += inset;
  rect->xmax -= inset;
}

// The unused state parameter has to stay, because the signature must match the draw callback of
// the table.
void widget_draw_plain(uiWidgetColors *colors, rcti *rect, int /*state*/, int corners)
{
  shape_draw(rect, corners, 4.0f, colors);
}

void widget_draw_push(uiWidgetColors *colors, rcti *rect, int /*state*/, int corners)
{
  shape_draw(rect, corners, 5.0f, colors);
}

void widget_draw_number(uiWidgetColors *colors, rcti *rect, int state, int corners)
{
  // Half the height as the radius makes the ends full half circles.
  const float r = 0.5f * float(rect_height(rect));
  uiWidgetShape shape;
  widget_shape_init(&shape);
  widget_shape_from_rect(&shape, rect, corners, r, r - 1.0f);
  // The arrows are left out while the text is being edited. UI_button_draw adds this bit to the
  // state when the button has editing text.
  if (!(state & BUT_TEXTEDIT_DRAW)) {
    widget_arrow_triangle(&shape.mark1, rect, 0.6f, 'l');
    widget_arrow_triangle(&shape.mark2, rect, 0.6f, 'r');
  }
  widget_shape_draw(&shape, colors);
  rect_narrow_by_radius(rect, r);
}

void widget_draw_menu(uiWidgetColors *colors, rcti *rect, int /*state*/, int corners)
{
  uiWidgetShape shape;
  widget_shape_init(&shape);
  widget_shape_from_rect(&shape, rect, corners, 4.0f, 3.0f);
  widget_menu_arrows(&shape.mark1, rect);
  widget_shape_draw(&shape, colors);
  // Cuts a square off the right end so that the text stays clear of the arrows: a button 100 wide
  // and 20 high leaves 80 for the text. The change reaches the text callback because both work on
  // the same rectangle.
  rect->xmax -= rect_height(rect);
}

// Draws a shape only while the opener is active; otherwise just its text appears over whatever
// lies behind it.
void widget_draw_menu_opener(uiWidgetColors *colors, rcti *rect, int state, int /*corners*/)
{
  if (state & BUT_ACTIVE_NOW) {
    shape_draw(rect, ROUND_ALL, 0.5f * float(rect_height(rect)), colors);
  }
}

void widget_draw_menu_entry(uiWidgetColors *colors, rcti *rect, int /*state*/, int /*corners*/)
{
  uiWidgetShape shape;
  widget_shape_init(&shape);
  // No corners and a radius of 0 give a plain rectangle, so that neighbouring entries meet without
  // notches.
  widget_shape_from_rect(&shape, rect, 0, 0.0f, -1.0f);
  shape.draw_outline = 0;
  widget_shape_draw(&shape, colors);
}

void widget_draw_list_row(uiWidgetColors *colors, rcti *rect, int /*state*/, int /*corners*/)
{
  uiWidgetShape shape;
  widget_shape_init(&shape);
  widget_shape_from_rect(&shape, rect, ROUND_ALL, 4.0f, 3.0f);
  shape.draw_outline = 0;
  widget_shape_draw(&shape, colors);
}

void widget_draw_check_box(uiWidgetColors *colors, rcti *rect, int state, int /*corners*/)
{
  const int h = rect_height(rect);
  // With a height of 24, delta is 1 + 3 = 4, so the box runs from xmin + 4 to xmin + 20 and is 16
  // high as well. Both sides come from the height, which keeps it square however wide the button
  // is.
  const int delta = 1 + h / 8;
  const rcti box = {rect->xmin + delta, rect->xmin + h - delta, rect->ymin + delta,
                    rect->ymax - delta};
  uiWidgetShape shape;
  widget_shape_init(&shape);
  widget_shape_from_rect(&shape, &box, ROUND_ALL, 4.0f, 3.0f);
  if (state & BUT_SELECT) {
    widget_check_mark(&shape.mark1, &box);
  }
  widget_shape_draw(&shape, colors);
  // Moves the text start to about the right edge of the box: for a height of 24 that is 16.8 + 4,
  // cut to 20.
  rect->xmin = int(float(rect->xmin) + 0.7f * float(h) + float(delta));
}

/* The menu backdrop of kind UI_WK_MENU_BACKDROP: flag and direction are the block's. */
void widget_draw_menu_backdrop(uiWidgetColors *colors, rcti *rect, int flag, int direction)
{
  // Works on a copy, so the extra 4 units below do not reach the caller's rectangle.
  rcti r = *rect;
  int corners = ROUND_ALL;
  // A block opened at the mouse keeps four round corners. Otherwise direction 2 squares the top
  // corners and lowers the bottom edge by 4, direction 1 does the reverse at the top, and other
  // values change nothing.
  if (!(unsigned(flag) & BLOCK_AT_MOUSE)) {
    if (direction == 2) {
      corners = ROUND_BOTTOM_LEFT | ROUND_BOTTOM_RIGHT;
      r.ymin -= 4;
    } else if (direction == 1) {
      corners = ROUND_TOP_LEFT | ROUND_TOP_RIGHT;
      r.ymax += 4;
    }
  }
  glEnable(GL_BLEND);
  // The shadow has to come first so that the menu body covers its inner part. Blending stays on
  // for the body too, whose colour may be partly transparent.
  widget_soft_shadow_draw(&r, corners, 5.0f, 8.0f);
  uiWidgetShape shape;
  widget_shape_init(&shape);
  widget_shape_from_rect(&shape, &r, corners, 5.0f, 4.0f);
  shape.draw_emboss = 0;
  widget_shape_draw(&shape, colors);
  glDisable(GL_BLEND);
}

// Paints in layers: the background, a filled part made of a left cap and a body, then the outline
// over everything. It edits colors as it goes; the outline and the shading are put back, but inner
// still holds the item colour on return, which the text callback then sees.
void widget_draw_slider(uiBut *but, uiWidgetColors *colors, rcti *rect, int /*state*/, int corners)
{
  const float r = 0.5f * float(rect_height(rect));
  uiWidgetShape back;
  widget_shape_init(&back);
  widget_shape_from_rect(&back, rect, corners, r, r - 1.0f);
  back.draw_outline = 0;
  widget_shape_draw(&back, colors);

  // Three bytes are enough, since only the first three are overwritten and the alpha stays in
  // place.
  unsigned char outline[3];
  std::copy(colors->outline, colors->outline + 3, outline);
  std::copy(colors->item, colors->item + 3, colors->outline);
  std::copy(colors->item, colors->item + 3, colors->inner);
  std::swap(colors->shadetop, colors->shadedown);

  const float value = float(ui_but_get_value(but));
  const float range = but->soft_max - but->soft_min;
  float fac = 0.0f;
  /* An empty soft range has no filled part (the division would not be finite). */
  if (range != 0.0f) {
    // One radius is held back from the width and added again to the body's right edge. For a width
    // of 100, a height of 20 and a range of 0 to 1, a value of 0.5 gives fac = 45 and an edge at
    // 55; a value of 1 gives 90 and 100, exactly the full width.
    fac = (value - but->soft_min) * (float(rect_width(rect)) - r) / range;
    // Converting a float that is not finite to int is undefined, so a NaN or infinite value is
    // shown as an empty slider.
    if (!std::isfinite(fac)) {
      fac = 0.0f;
    }
  }
  rcti r1 = *rect;
  // The cap overlaps the body so that no gap shows: with r = 10 it ends at xmin + 11 and the body
  // starts at xmin + 9. Its right corners are square because the body continues there.
  r1.xmax = rect->xmin + int(std::ceil(r + 1.0f));
  uiWidgetShape cap;
  widget_shape_init(&cap);
  widget_shape_from_rect(&cap, &r1, corners & ~(ROUND_TOP_RIGHT | ROUND_BOTTOM_RIGHT), r, r - 1.0f);
  cap.draw_outline = 0;
  widget_shape_draw(&cap, colors);

  r1.xmax = int(float(rect->xmin) + fac + r);
  r1.xmin = int(float(rect->xmin) + std::floor(r - 1.0f));
  float r2 = 0.0f;
  // The right end stays square until it comes within one radius of the slider's end, then rounds
  // gradually. With r = 10 and xmax = 100, an edge at 90 gives 0, at 95 gives 5 and at 100 gives
  // 10, matching the outline.
  if (float(r1.xmax) + r > float(rect->xmax)) {
    r2 = r * (float(r1.xmax) + r - float(rect->xmax)) / r;
  }
  uiWidgetShape fill;
  widget_shape_init(&fill);
  widget_shape_from_rect(&fill, &r1, corners & ~(ROUND_TOP_LEFT | ROUND_BOTTOM_LEFT), r2,
                         r2 - 1.0f);
  fill.draw_outline = 0;
  widget_shape_draw(&fill, colors);

  std::copy(outline, outline + 3, colors->outline);
  std::swap(colors->shadetop, colors->shadedown);
  // back still holds the geometry of the whole slider, so it is reused for the outline alone. It
  // must be drawn last, or the fill would cover it.
  back.draw_outline = 1;
  back.draw_inner = 0;
  widget_shape_draw(&back, colors);
  rect_narrow_by_radius(rect, r);
}

// Clamps first, so the cast gets a value that fits a byte: below 0 gives 0, above 1 gives 255. In
// between it rounds to nearest, so 0.5 becomes 127.5 + 0.5 = 128.
static unsigned char swatch_byte(float c)
{
  if (c <= 0.0f) {
    return 0;
  }
  if (c > 0.998039f) {
    return 255;
  }
  return static_cast<unsigned char>(c * 255.0f + 0.5f);
}

void widget_draw_swatch(uiBut *but, uiWidgetColors *colors, rcti *rect, int /*state*/, int corners)
{
  const uiBlock *block = but->block;
  bool managed = block && block->colormanaged;
  // A gamma property already holds display values, so converting it again would make the swatch
  // too bright. The pointer is tested before the property is queried, and a button without a block
  // counts as not managed.
  if (managed && but->prop_ref && RNA_property_value_subtype(but->prop_ref) == PROP_COLOR_GAMMA) {
    managed = false;
  }
  float col[3] = {0.0f, 0.0f, 0.0f};
  ui_get_but_vectorf(but, col);
  if (managed) {
    QVI_color_linear_to_srgb_v3(col, col);
  }
  for (int i = 0; i < 3; i++) {
    colors->inner[i] = swatch_byte(col[i]);
  }
  colors->shaded = 0;
  shape_draw(rect, corners, 5.0f, colors);
}

void widget_draw_box(uiBut * /*but*/, uiWidgetColors *colors, rcti *rect, int /*state*/,
                     int corners)
{
  shape_draw(rect, corners, 4.0f, colors);
  /* The veil of disabled buttons in the box reads the box colour back. */
  glClearColor(float(colors->inner[0]) / 255.0f, float(colors->inner[1]) / 255.0f,
               float(colors->inner[2]) / 255.0f, 1.0f);
}

// The handle's start comes from the value and its length from extra1, both scaled to the bar. For
// a bar 200 wide with soft_min 0, soft_max 90, extra1 10 and value 30, the scale is 200 / 100 = 2,
// so the handle starts at 60 and is 20 long.
void widget_draw_scroll(uiBut *but, uiWidgetColors *colors, rcti *rect, int state, int /*corners*/)
{
  const float value = float(ui_but_get_value(but));
  // The lower limit of 2 keeps the divisions below away from zero when the range is empty.
  const float size = std::max(but->soft_max + but->extra1 - but->soft_min, 2.0f);
  const int width = rect_width(rect), height = rect_height(rect);
  rcti r1 = *rect;
  if (width > height) {
    const float fac = float(width) / size;
    r1.xmin = rect->xmin + int(std::ceil(fac * (value - but->soft_min)));
    r1.xmax = r1.xmin + int(std::ceil(fac * (but->extra1 - but->soft_min)));
    // A handle shorter than the bar is thick is lengthened to a square so that it can still be
    // grabbed. If that would push it past the end, it is moved back inside.
    if (r1.xmax - r1.xmin < height) {
      r1.xmax = r1.xmin + height;
      if (r1.xmax > rect->xmax) {
        r1.xmax = rect->xmax;
        r1.xmin = std::max(rect->xmax - height, rect->xmin);
      }
    }
  } else {
    // Vertical bars run from the top down, so a larger value lowers the handle. A square bar takes
    // this branch as well.
    const float fac = float(height) / size;
    r1.ymax = rect->ymax - int(std::ceil(fac * (value - but->soft_min)));
    r1.ymin = r1.ymax - int(std::ceil(fac * (but->extra1 - but->soft_min)));
    if (r1.ymax - r1.ymin < width) {
      r1.ymax = r1.ymin + width;
      if (r1.ymax > rect->ymax) {
        r1.ymax = rect->ymax;
        r1.ymin = std::max(rect->ymax - width, rect->ymin);
      }
    }
  }
  UI_scroll_bar_draw(colors, rect, &r1, (state & BUT_SELECT) ? SCROLL_HANDLE_PRESSED : 0);
}

void widget_draw_link(uiBut *but, uiWidgetColors * /*colors*/, rcti *rect, int state,
                      int /*corners*/)
{
  if (!(state & BUT_SELECT)) {
    return;
  }
  UI_theme_color_apply(THC_TEXT_HI);
  // This rectangle carries two points, not an area: the button's centre in xmin and ymin, the
  // link's end in xmax and ymax. Either minimum may therefore be larger than its maximum.
  const rcti line = {(rect->xmin + rect->xmax) / 2, but->link_end[0], (rect->ymin + rect->ymax) / 2,
                     but->link_end[1]};
  UI_link_curve_draw(&line);
}

// Rounds only corners away from the aligned sides: top and left together leave just the bottom
// right one round. Also grows rect by one unit at the top or left, so that a button overlaps its
// neighbour's border instead of doubling it. Combinations not listed, such as left with right,
// have no round corner.
int widget_corners_for_alignment(const uiBut *but, rcti *rect)
{
  const unsigned int align = but->flag & BUT_ALIGN_MASK;
  if (!align) {
    return ROUND_ALL;
  }
  if (align & BUT_ALIGN_TOP) {
    rect->ymax += 1;
  }
  if (align & BUT_ALIGN_LEFT) {
    rect->xmin -= 1;
  }
  switch (align) {
  case BUT_ALIGN_TOP:
    return ROUND_BOTTOM_LEFT | ROUND_BOTTOM_RIGHT;
  case BUT_ALIGN_BOTTOM:
    return ROUND_TOP_LEFT | ROUND_TOP_RIGHT;
  case BUT_ALIGN_LEFT:
    return ROUND_TOP_RIGHT | ROUND_BOTTOM_RIGHT;
  case BUT_ALIGN_RIGHT:
    return ROUND_TOP_LEFT | ROUND_BOTTOM_LEFT;
  case BUT_ALIGN_BOTTOM | BUT_ALIGN_RIGHT:
    return ROUND_TOP_LEFT;
  case BUT_ALIGN_BOTTOM | BUT_ALIGN_LEFT:
    return ROUND_TOP_RIGHT;
  case BUT_ALIGN_TOP | BUT_ALIGN_RIGHT:
    return ROUND_BOTTOM_LEFT;
  case BUT_ALIGN_TOP | BUT_ALIGN_LEFT:
    return ROUND_BOTTOM_RIGHT;
  default:
    return 0;
  }
}

static void widget_disabled_overlay(const rcti *rect)
{
  float clear[4];
  // widget_draw_box leaves its fill colour in this GL state, so the veil fades a button towards
  // the box drawn last. Boxes must be drawn before their contents for this to match.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glEnable(GL_BLEND);
  glColor4f(clear[0], clear[1], clear[2], 0.5f);
  glRectf(float(rect->xmin - 1), float(rect->ymin - 1), float(rect->xmax), float(rect->ymax + 1));
  glDisable(GL_BLEND);
}

static void widget_draw_extra(const bContext *C, uiBut *but, uiBlock *block, const ThemeUI *tui,
                              const rcti *rect)
{
  const uiWidgetColors colors = tui->wcol_box;
  uiWidgetShape shape;
  // The order matters here: the callback paints the content, the band in the background colour
  // goes over its rim, and the box outline finishes on top.
  if (block && block->extra_draw) {
    block->extra_draw(C, but->data, block->extra_draw_arg1, block->extra_draw_arg2, rect);
    UI_theme_color_apply(THC_BACK);
    widget_shape_init(&shape);
    widget_shape_from_rect(&shape, rect, ROUND_ALL, 0.0f, 4.0f);
    widget_outline_band_draw(&shape);
  }
  widget_shape_init(&shape);
  widget_shape_from_rect(&shape, rect, ROUND_ALL, 5.0f, 4.0f);
  shape.draw_inner = 0;
  widget_shape_draw(&shape, &colors);
}

/* Text only, in a set used unchanged (labels of menus). */
static void widget_text_only_draw(const uiFontStyle *fs, const uiWidgetColors *set, uiBut *but,
                                  const rcti *rect)
{
  // The text drawer takes a writable set and rectangle, so it gets copies and the theme stays
  // unchanged.
  uiWidgetColors colors = *set;
  rcti r = *rect;
  widget_text_icon_draw(fs, &colors, but, &r);
}

// Picks a kind by emboss first and by type second, then runs the shared steps at the end: state,
// shape, text, veil. Types that return early draw themselves completely and skip alignment, the
// shared text step and the disabled veil.
void UI_button_draw(const bContext *C, ARegion *region, const uiStyle *style, uiBut *but,
                    const rcti *rect)
{
  bTheme *theme = widget_theme_get();
  if (!theme || !style) {
    return;
  }
  ThemeUI *tui = &theme->tui;
  uiBlock *block = but->block;
  const bool in_menu = block && (block->flag & BLOCK_MENU);
  const uiFontStyle *fs = &style->widget;
  uiWidgetKind *kind = nullptr;

  if (but->emboss == EMBOSS_MENU) {
    if (but->type == BTYPE_LABEL) {
      widget_text_only_draw(&style->widgetlabel, &tui->wcol_menu_back, but, rect);
      return;
    }
    if (but->type == BTYPE_SEPARATOR) {
      widget_separator_draw(&tui->wcol_menu_item, rect);
      return;
    }
    kind = UI_widget_kind_get(UI_WK_MENU_ENTRY);
  } else if (but->emboss == EMBOSS_NONE) {
    kind = UI_widget_kind_get(UI_WK_ICON);
  } else {
    switch (but->type) {
    case BTYPE_LABEL:
      if (in_menu) {
        widget_text_only_draw(&style->widgetlabel, &tui->wcol_menu_back, but, rect);
        return;
      }
      fs = &style->widgetlabel;
      kind = UI_widget_kind_get(UI_WK_LABEL);
      break;
    case BTYPE_SEPARATOR:
      return;
    case BTYPE_PUSH:
      kind = UI_widget_kind_get(UI_WK_PUSH);
      break;
    case BTYPE_RADIO:
      kind = UI_widget_kind_get(UI_WK_RADIO);
      break;
    case BTYPE_NUMBER:
      kind = UI_widget_kind_get(UI_WK_NUMBER);
      break;
    case BTYPE_TEXT:
      kind = UI_widget_kind_get(UI_WK_TEXT);
      break;
    case BTYPE_SEARCH_MENU:
      kind = UI_widget_kind_get(UI_WK_TEXT);
      if (in_menu) {
        // This has to happen before the state callback runs below, as that is the point where the
        // chosen set is put to use.
        kind->colors_theme = &tui->wcol_menu_back;
      }
      break;
    case BTYPE_MENU:
    case BTYPE_BLOCK:
    case BTYPE_ICONTEXTROW:
      // A button with an icon and a null or empty label gets the plain shape without arrows, which
      // leaves the whole width to the icon.
      kind = UI_widget_kind_get((!but->label || !but->label[0]) && (but->flag & BUT_HAS_ICON)
                                    ? UI_WK_MENU_ICON
                                    : UI_WK_MENU);
      break;
    case BTYPE_NUMSLIDER:
    case BTYPE_HSVSLIDER:
      kind = UI_widget_kind_get(UI_WK_SLIDER);
      break;
    case BTYPE_COLOR:
      kind = UI_widget_kind_get(UI_WK_SWATCH);
      break;
    case BTYPE_SCROLL:
      kind = UI_widget_kind_get(UI_WK_SCROLL);
      break;
    case BTYPE_MENUITEM:
      kind = UI_widget_kind_get(UI_WK_MENU_ENTRY);
      break;
    case BTYPE_LINK:
    case BTYPE_INLINK:
      kind = UI_widget_kind_get(UI_WK_REGULAR);
      // UI_WK_REGULAR has a draw callback, so it is cleared along with setting custom; an
      // unselected link then shows only its text.
      kind->draw = nullptr;
      kind->custom = widget_draw_link;
      break;
    case BTYPE_HSVCUBE:
    case BTYPE_HSVCIRCLE:
      ui_color_picker_draw(but, &tui->wcol_regular, rect);
      return;
    case BTYPE_PULLDOWN:
      kind = UI_widget_kind_get(UI_WK_MENU_OPENER);
      break;
    case BTYPE_ROUNDBOX:
    case BTYPE_LISTBOX:
      kind = UI_widget_kind_get(UI_WK_BOX);
      break;
    case BTYPE_COLORBAND:
    case BTYPE_NORMAL:
    case BTYPE_CURVE:
    case BTYPE_IMAGE:
      ui_special_button_draw(region, but, &tui->wcol_regular, rect);
      return;
    case BTYPE_HISTOGRAM:
    case BTYPE_WAVEFORM:
    case BTYPE_VECTORSCOPE:
      ui_scope_draw(region, but, &tui->wcol_regular, rect);
      return;
    case BTYPE_OPTION:
    case BTYPE_OPTION_N:
      if (but->flag & BUT_HAS_ICON) {
        kind = UI_widget_kind_get(UI_WK_TOGGLE);
      } else {
        kind = UI_widget_kind_get(UI_WK_CHECKBOX);
        // Changes the button itself, not a local copy, and must come before the flags are read
        // into state below.
        but->flag |= BUT_TEXT_LEFT;
      }
      break;
    case BTYPE_TOGGLE:
    case BTYPE_TOGGLE3:
    case BTYPE_TOGGLE_N:
    case BTYPE_TOGGLE_BUT:
      kind = UI_widget_kind_get(UI_WK_TOGGLE);
      break;
    case BTYPE_EXTRA:
      widget_draw_extra(C, but, block, tui, rect);
      return;
    case BTYPE_LISTROW:
      kind = UI_widget_kind_get(UI_WK_LIST_ROW);
      break;
    default:
      kind = UI_widget_kind_get(UI_WK_REGULAR);
      break;
    }
  }

  // Alignment may grow r and the drawers may narrow it for the text, so the veil needs the
  // untouched rectangle to cover the whole button.
  const rcti disabled_rect = *rect;
  rcti r = *rect;
  const int corners = widget_corners_for_alignment(but, &r);
  int state = int(but->flag);
  if (but->editing_text) {
    state |= BUT_TEXTEDIT_DRAW;
  }
  kind->state(kind, state);
  // Slider, swatch, box and scroll kinds have both callbacks, and custom takes the place of draw
  // for them.
  if (kind->custom) {
    kind->custom(but, &kind->colors, &r, state, corners);
  } else if (kind->draw) {
    kind->draw(&kind->colors, &r, state, corners);
  }
  kind->text(fs, &kind->colors, but, &r);
  // Menu entries are left out: the veil uses the clear colour, which need not match the menu
  // behind them.
  if ((state & (BUT_DISABLED | BUT_INACTIVE)) && but->emboss != EMBOSS_MENU) {
    widget_disabled_overlay(&disabled_rect);
  }
}

// Calls the drawer directly because its last two arguments mean flag and direction here, not state
// and corners. A null block gives 0 for both, hence four round corners.
void UI_menu_backdrop_draw(const uiStyle * /*style*/, const uiBlock *block, const rcti *rect)
{
  uiWidgetKind *kind = UI_widget_kind_get(UI_WK_MENU_BACKDROP);
  if (!kind->colors_theme) {
    return;
  }
  widget_state_regular(kind, 0);
  rcti r = *rect;
  widget_draw_menu_backdrop(&kind->colors, &r, block ? int(block->flag) : 0,
                            block ? block->direction : 0);
}

void UI_search_backdrop_draw(const uiStyle * /*style*/, const uiBlock *block, const rcti *rect)
{
  uiWidgetKind *kind = UI_widget_kind_get(UI_WK_BOX);
  if (!kind->colors_theme) {
    return;
  }
  glEnable(GL_BLEND);
  widget_soft_shadow_draw(rect, ROUND_ALL, 5.0f, 8.0f);
  glDisable(GL_BLEND);
  widget_state_regular(kind, 0);
  rcti r = *rect;
  // Uses the plain drawer instead of the kind's own custom callback, so the GL clear colour is not
  // changed by a search popup.
  widget_draw_plain(&kind->colors, &r, block ? int(block->flag) : 0, ROUND_ALL);
}

static void text_color_apply(const unsigned char c[4])
{
  glColor3ub(c[0], c[1], c[2]);
}

/* The entry kind's state and back; null without a theme. */
static uiWidgetKind *menu_entry_back_draw(const rcti *rect, int state)
{
  // The returned pointer is the shared kind, already in the given state. Callers take their text
  // colours from it and must do so before another lookup.
  uiWidgetKind *kind = UI_widget_kind_get(UI_WK_MENU_ENTRY);
  if (!kind->colors_theme) {
    return nullptr;
  }
  kind->state(kind, state);
  rcti r = *rect;
  widget_draw_menu_entry(&kind->colors, &r, state, 0);
  return kind;
}

void UI_menu_entry_draw(const uiFontStyle *fs, const rcti *rect, const char *name, int icon,
                        int state)
{
  uiWidgetKind *kind = menu_entry_back_draw(rect, state);
  if (!kind) {
    return;
  }

  // The style belongs to the caller, so the alignment is changed on a copy.
  uiFontStyle left = *fs;
  left.align = 0;
  UI_fontstyle_activate(&left);
  rcti text_rect = *rect;
  text_rect.xmin += 5;
  if (icon) {
    text_rect.xmin += 16;
  }
  char first[UI_DRAWTEXT_SIZE];
  // Splits at the first bar: "Save|Ctrl S" puts "Save" on the left and "Ctrl S" on the right. A
  // name without a bar is drawn whole on the left.
  const char *bar = std::strchr(name, '|');
  // A name too long for the buffer is cut, keeping one byte for the terminator that memcpy does
  // not add.
  const size_t first_len =
      std::min(bar ? size_t(bar - name) : std::strlen(name), sizeof(first) - 1);
  std::memcpy(first, name, first_len);
  first[first_len] = '\0';
  if (bar) {
    // Reserves the shortcut's width plus 10, so a long name cannot run into it. For a shortcut 40
    // wide the name's area ends 50 before the right edge and the shortcut starts 45 before it,
    // leaving a gap of 5.
    text_rect.xmax -= int(QVF_text_width(left.uifont_id, bar + 1)) + 10;
  }
  text_color_apply(kind->colors.text);
  UI_fontstyle_text_draw(&left, &text_rect, first);
  if (bar) {
    uiFontStyle right = left;
    right.align = 2;
    rcti shortcut_rect = text_rect;
    shortcut_rect.xmax = rect->xmax - 5;
    UI_fontstyle_text_draw(&right, &shortcut_rect, bar + 1);
  }
  if (icon) {
    glEnable(GL_BLEND);
    UI_icon_draw_scaled(float(rect->xmin + 4), float((rect->ymin + rect->ymax - 16) / 2 + 1), icon,
                        1.2f, 0.5f);
    glDisable(GL_BLEND);
  }
}

void UI_preview_entry_draw(const uiFontStyle *fs, const rcti *rect, const char *name, int icon,
                           int state)
{
  uiWidgetKind *kind = menu_entry_back_draw(rect, state);
  if (!kind) {
    return;
  }
  widget_preview_draw(rect, icon, 1.0f);
  // Compares the whole state, not one bit: if another flag is set as well, text_sel is used.
  text_color_apply(state == int(BUT_ACTIVE_NOW) ? kind->colors.text : kind->colors.text_sel);
  UI_fontstyle_activate(fs);
  rcti text_rect = *rect;
  // The font must be active before this point, since the area is fitted to the measured text: its
  // width plus 10, starting 10 above the bottom edge.
  text_rect.xmax = text_rect.xmin + int(QVF_text_width(fs->uifont_id, name)) + 10;
  text_rect.ymin = rect->ymin + 10;
  text_rect.ymax = text_rect.ymin + int(QVF_text_height(fs->uifont_id, name));
  UI_fontstyle_text_draw(fs, &text_rect, name);
}

void widget_separator_draw(const uiWidgetColors *colors, const rcti *rect)
{
  // The line sits one unit below the middle: for ymin 100 and ymax 106 it is drawn at 102. An
  // alpha of 7 out of 255 makes it a faint trace that needs blending.
  const int y = rect->ymin + (rect->ymax - rect->ymin) / 2 - 1;
  glEnable(GL_BLEND);
  glColor4ub(colors->text[0], colors->text[1], colors->text[2], 7);
  UI_gl_line_2f(float(rect->xmin), float(y), float(rect->xmax), float(y));
  glDisable(GL_BLEND);
}

// Builds an S curve that leaves and arrives horizontally. From x 0 to 100 the handles reach d = 50
// from each end, giving control values 0, 50, 50, 100, while y stays at the height of the nearer
// end. points needs room for resolution + 1 entries. The absolute value keeps d positive when the
// end lies to the left.
int UI_link_curve_points(const rcti *rect, float points[][2], int resolution)
{
  const float d = float(std::abs(rect->xmin - rect->xmax)) / 2.0f;
  const float x0 = float(rect->xmin), x3 = float(rect->xmax);
  const float y0 = float(rect->ymin), y3 = float(rect->ymax);
  // x and y are computed in separate passes into one array; the stride of two floats makes each
  // pass skip the other's values.
  QKE_bezier_forward_differences(x0, x0 + d, x3 - d, x3, &points[0][0], resolution,
                                 sizeof(float[2]));
  QKE_bezier_forward_differences(y0, y0, y3, y3, &points[0][1], resolution, sizeof(float[2]));
  return 1;
}

void UI_link_curve_draw(const rcti *rect)
{
  // 24 steps give 25 points, and the loop below draws the whole array, so the two numbers must
  // change together.
  float points[25][2];
  UI_link_curve_points(rect, points, 24);
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  glBegin(GL_LINE_STRIP);
  for (const auto &p : points) {
    glVertex2fv(p);
  }
  glEnd();
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
}

