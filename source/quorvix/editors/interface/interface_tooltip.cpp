/* Tooltips: the lines a button's tooltip shows, the temporary region placed below the button
 * (kept inside the window), and its drawing. */
#include "UI_tooltip.h"

#include "UI_popup.h"
#include "UI_style.h"
#include "UI_view2d.h"
#include "interface_intern.h"
#include "interface_widgets.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVF_api.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "id_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Builds a button's tooltip as text lines and hands them to a region whose callbacks later draw
// and free them. Opening fills a uiTooltipData, measures its lines, places the rectangle through
// the view-to-window helpers and stores the data in the region's regiondata. From then on the
// region owns the data: painting reuses the metrics saved at opening, and the free callback
// releases it. Line collection clears the whole struct, so it must run before font and metrics are
// filled in. Regions point at this shared type, so it has to outlive them.
ARegionType tooltip_region_type = [] {
  ARegionType type = {};
  type.draw = uiTooltipPaint;
  type.free = uiTooltipDataFree;
  return type;
}();

/* Adds one line, cut to the line length; lines past the last slot are dropped. */
__attribute__((format(printf, 3, 4))) void line_add(uiTooltipData *data, bool grey,
                                                    const char *format, ...)
{
  if (data->line_count >= UI_TOOLTIP_MAX_LINES) {
    return;
  }
  va_list args;
  va_start(args, format);
  // The text is copied into the slot, so callers may free or reuse their own buffers straight
  // after the call.
  std::vsnprintf(data->lines[data->line_count], UI_TOOLTIP_LINE_LENGTH, format, args);
  va_end(args);
  data->line_grey[data->line_count] = grey ? 1 : 0;
  data->line_count++;
}

bool shows_text_value(const uiBut *but)
{
  return but->type == BTYPE_TEXT || but->type == BTYPE_IDPOINTER ||
         but->type == BTYPE_SEARCH_MENU;
}

} // namespace

// A view range of zero width or height gives no scale to map by, so such a view counts as unusable
// and the caller falls back to plain truncated coordinates.
static bool view_valid(const View2D *v2d)
{
  return (v2d->flag & V2D_IS_INITIALISED) && v2d->cur.xmax != v2d->cur.xmin &&
         v2d->cur.ymax != v2d->cur.ymin;
}

void ui_region_view_to_window(const ARegion *region, float x, float y, int *r_x, int *r_y)
{
  if (view_valid(&region->v2d)) {
    UI_view2d_to_region_coords(&region->v2d, x, y, r_x, r_y);
  }
  else {
    *r_x = int(x);
    *r_y = int(y);
  }
  *r_x += region->winrct.xmin;
  *r_y += region->winrct.ymin;
}

void ui_overlay_rect_to_window(const wmWindow *win, const ARegion *region, const rctf *rect,
                               rcti *r_rect)
{
  ui_region_view_to_window(region, rect->xmin, rect->ymin, &r_rect->xmin, &r_rect->ymin);
  ui_region_view_to_window(region, rect->xmax, rect->ymax, &r_rect->xmax, &r_rect->ymax);
  // Shifts left by the overhang: in a window 1000 wide, 900..1100 becomes 800..1000. A rectangle
  // too wide to fit, such as 100..1300, ends as 0..1000. xmin must be worked out first, because it
  // needs the old xmax. A null window skips this.
  if (win && r_rect->xmax > win->sizex) {
    r_rect->xmin = std::max(0, r_rect->xmin - (r_rect->xmax - win->sizex));
    r_rect->xmax = win->sizex;
  }
}

int uiTooltipLinesCollect(bContext *C, uiBut *but, uiTooltipData *data)
{
  std::memset(data, 0, sizeof(*data));
  if (but->tip && but->tip[0]) {
    // The tip goes in as an argument, not as the format, so a percent sign in it is printed
    // literally.
    line_add(data, false, "%s", but->tip);
  }

  if (but->op_type && !(but->block->flag & BLOCK_MENU)) {
    char key[UI_TOOLTIP_LINE_LENGTH];
    IDProperty *properties =
        but->op_props ? static_cast<IDProperty *>(but->op_props->data) : nullptr;
    if (WM_operator_shortcut_text(C, but->op_type->idname, but->op_context, properties, key,
                                  sizeof(key))) {
      line_add(data, true, "Shortcut: %s", key);
    }
  }

  if (shows_text_value(but)) {
    char text[UI_TOOLTIP_LINE_LENGTH];
    ui_but_get_string(but, text, sizeof(text));
    if (text[0]) {
      line_add(data, true, "Value: %s", text);
    }
  }

  PropertyRNA *prop = but->prop_ref;
  if (prop && RNA_property_value_type(prop) == PROP_FLOAT &&
      RNA_SUBTYPE_UNIT(RNA_property_value_subtype(prop)) == PROP_UNIT_ROTATION) {
    // An array property is read at the button's own element and a plain one as a whole; the count
    // tells them apart.
    const float value = RNA_property_array_count(&but->prop_owner, prop) > 0 ?
                            RNA_property_float_get_index(&but->prop_owner, prop,
                                                         but->prop_index) :
                            RNA_property_float_read(&but->prop_owner, prop);
    line_add(data, true, "Radians: %f", double(value));
  }

  if (but->flag & BUT_DRIVEN) {
    char expression[UI_TOOLTIP_LINE_LENGTH];
    if (ui_but_driver_expression_get(but, expression, sizeof(expression))) {
      line_add(data, true, "Expression: %s", expression);
    }
  }

  if (prop) {
    const char *owner = but->prop_owner.type ? RNA_struct_identifier_get(but->prop_owner.type) :
                                               "";
    line_add(data, true, "Python: %s.%s", owner, RNA_property_identifier_get(prop));
    const ID *id = but->prop_owner.owner_id;
    if (id && id->lib) {
      line_add(data, true, "Library: %s", id->lib->name);
    }
  }
  else if (but->op_type) {
    // A button without its own operator properties describes the call with the operator type's
    // defaults instead. If neither has a type, no line is added.
    PointerRNA defaults;
    WM_op_properties_pointer_from_type(&defaults, but->op_type);
    PointerRNA *properties = but->op_props ? but->op_props : &defaults;
    if (properties->type) {
      char *call = WM_operator_script_string(C, but->op_type, properties, false);
      line_add(data, true, "Python: %s", call);
      // The call string is owned here and must be freed; line_add has already copied it.
      MEM_free_block(call);
    }
  }
  return data->line_count;
}

/* Steps: collect the lines; measure them in the widget font; hang the rectangle 15 units below
 * the button starting 16 units left of its centre; convert it to window pixels; keep it inside
 * the window (shifted left at the right edge, up by 56 pixels past the bottom); open the
 * region with the margins around the text. */
ARegion *uiTooltipOpen(bContext *C, ARegion *region, uiBut *but)
{
  if (!but || (but->flag & BUT_TOOLTIP_OFF)) {
    return nullptr;
  }
  wmWindow *window = CTX_get_window(C);
  bScreen *screen = window && window->screen ? window->screen : CTX_get_screen(C);
  if (!screen) {
    return nullptr;
  }
  auto *data = MEM_calloc_struct<uiTooltipData>("uiTooltipData");
  // Nothing to show means no region. The data has no owner yet at this point, so it is freed here.
  if (uiTooltipLinesCollect(C, but, data) == 0) {
    MEM_free_block(data);
    return nullptr;
  }

  if (const uiStyle *style = UI_style_get()) {
    data->fstyle = style->widget;
  }
  data->fstyle.align = 1;
  UI_fontstyle_activate(&data->fstyle);
  const int slot = UI_fontstyle_slot(&data->fstyle);
  data->line_gap = 5;
  // The height of the first line serves for all rows, here and when painting.
  data->line_height = int(QVF_text_height(slot, data->lines[0]));
  int width = 0;
  for (int a = 0; a < data->line_count; a++) {
    width = std::max(width, int(QVF_text_width(slot, data->lines[a])));
  }
  // There is one gap fewer than there are lines: three lines of height 12 give 12 + 2 * (12 + 5) =
  // 46.
  data->text_height =
      data->line_height + (data->line_count - 1) * (data->line_height + data->line_gap);

  const uiBlock *block = but->block;
  const float aspect = block->aspect;
  float ofsx = 0.0f, ofsy = 0.0f;
  if (block->panel) {
    ofsx = float(block->panel->ofsx);
    ofsy = float(block->panel->ofsy);
  }
  // Pixel sizes are multiplied by the aspect to become view units. With aspect 1, no panel, a
  // button spanning x 100..200 with y1 at 300, and text 80 by 46, the result is x 134..230 and y
  // 224..285.
  const float fx1 = (but->x1 + but->x2) * 0.5f + ofsx - 16.0f * aspect;
  const float fx2 = fx1 + float(width) * aspect + 16.0f * aspect;
  const float fy2 = but->y1 + ofsy - 15.0f * aspect;
  const float fy1 = fy2 - float(data->text_height) * aspect - 15.0f * aspect;

  const rctf view_rect = {fx1, fx2, fy1, fy2};
  rcti r;
  ui_overlay_rect_to_window(window, region, &view_rect, &r);
  int x1 = r.xmin, x2 = r.xmax, y1 = r.ymin, y2 = r.ymax;
  if (y1 < 0) {
    y1 += 56;
    y2 += 56;
  }

  // The text rectangle is relative to the region, whose corner lies 8 left of and 10 below the
  // text. For 134..230 by 224..285 it is 8..104 by 10..71, inside a region of 126..238 by
  // 214..293. Changing one margin means changing both lines.
  data->text_rect = {8, x2 - x1 + 8, 10, y2 - y1 + 10};
  const rcti winrct = {x1 - 8, x2 + 8, y1 - 10, y2 + 8};
  ARegion *tooltip = uiScreenOverlayRegionAdd(screen);
  tooltip->type = &tooltip_region_type;
  tooltip->regiondata = data;
  uiScreenOverlayRegionInit(C, tooltip, &winrct);
  return tooltip;
}

void uiTooltipPaint(const bContext * /*C*/, ARegion *region)
{
  auto *data = static_cast<uiTooltipData *>(region->regiondata);
  if (!data) {
    return;
  }
  const rcti &rect = data->text_rect;
  UI_menu_backdrop_draw(UI_style_get(), nullptr, &rect);
  UI_fontstyle_activate(&data->fstyle);
  // Splits the spare height evenly above and below the text. For a rectangle 10..71 and text
  // height 46, the spare 15 halves to 7, so the first row spans 52..64 and the next 35..47.
  const int top = rect.ymax - (rect.ymax - data->text_height - rect.ymin) / 2;
  rcti box = {rect.xmin, rect.xmax, top - data->line_height, top};
  for (int a = 0; a < data->line_count; a++) {
    if (data->line_grey[a]) {
      glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
    }
    else {
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    UI_fontstyle_text_draw(&data->fstyle, &box, data->lines[a]);
    box.ymin -= data->line_height + data->line_gap;
    box.ymax -= data->line_height + data->line_gap;
  }
}

void uiTooltipDataFree(ARegion *region)
{
  MEM_free_block(region->regiondata);
  // Clearing the pointer makes a later paint return early instead of reading freed memory.
  region->regiondata = nullptr;
}

