/* The colour ramp, curve mapping, scope, colour wheel and colour-set templates: the buttons that
 * put a shared colour or curve record of a pointer property into a layout, and the stop, zoom,
 * tool and clipping actions of their buttons. */
#include "UI_templates.h"

#include "UI_color_edit.h"
#include "UI_icons.h"
#include "UI_popup.h"

#include "MEM_guardedalloc.h"
#include "QKE_colorband.h"
#include "QKE_colortools.h"
#include "QKE_context.h"
#include "RNA_access.h"
#include "WM_draw_api.h"
#include "WM_undo_api.h"
#include "colortools_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

/* The stops "Add" makes: one fewer than the record holds. */
constexpr int COLORBAND_ADD_LIMIT = MAXCOLORBAND - 1;

// Gate for the ramp, curve and scope templates: it succeeds only when the property exists, is a
// pointer, points at data and that data has exactly the wanted type name. The exact name matters
// because callers then cast target.data to the matching struct without another test. The outputs
// are written only on success, so a caller that gets false must return without reading them.
bool pointer_to(PointerRNA *ptr, const char *propname, const char *type_name,
                PropertyRNA **r_prop, PointerRNA *r_target)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop || RNA_property_value_type(prop) != PROP_POINTER) {
    return false;
  }
  PointerRNA target = RNA_property_pointer_read(ptr, prop);
  const char *identifier = target.type ? RNA_struct_identifier_get(target.type) : nullptr;
  if (!target.data || !identifier || std::strcmp(identifier, type_name) != 0) {
    return false;
  }
  *r_prop = prop;
  *r_target = target;
  return true;
}

// Remembers which property's update to run when a button is used later. The caller owns this
// record and frees it once the layout is built; buttons are given copies from update_dup, because
// their callbacks run after the template has returned.
RNAUpdateCb *update_record(PointerRNA *ptr, PropertyRNA *prop)
{
  auto *cb = MEM_calloc_struct<RNAUpdateCb>("RNAUpdateCb");
  cb->ptr = *ptr;
  cb->prop = prop;
  return cb;
}

void *update_dup(const RNAUpdateCb *cb)
{
  return MEM_duplicate_block(cb);
}

// Pass the template's own record, since the copy is made here. It is made only when there is a
// button, so a failed definition leaves no block without an owner.
void attach_update(uiBut *but, const RNAUpdateCb *cb)
{
  if (but) {
    uiButCallbackNSet(but, ui_template_rna_update, update_dup(cb), nullptr);
  }
}

void run_update(bContext *C, void *cb_v)
{
  auto *cb = static_cast<RNAUpdateCb *>(cb_v);
  // A null record or one without a property means there is no update to run, so the callbacks
  // below can pass on whatever they were given.
  if (cb && cb->prop) {
    RNA_property_update_in_context(C, &cb->ptr, cb->prop);
  }
}

void tag_region_redraw(bContext *C)
{
  ARegion *region = CTX_get_region(C);
  // The hook is a function pointer that may be unset; then, or without a region, no redraw is
  // requested and the caller carries on.
  if (region && WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
}

/* The stops in use, never past the record (a stored count can be anything). */
int colorband_count(const ColorBand *coba)
{
  return std::clamp(int(coba->tot), 0, MAXCOLORBAND);
}

/* The active stop, or null when the stored index names none. */
CBData *colorband_active(ColorBand *coba)
{
  // The clamped count is the bound, so the returned pointer lies inside data whatever tot says.
  // With two stops, cur 0 and 1 are valid and cur 2 gives null.
  const int tot = colorband_count(coba);
  if (coba->cur < 0 || coba->cur >= tot) {
    return nullptr;
  }
  return &coba->data[coba->cur];
}

void colorband_stop_row(uiLayout *layout, PointerRNA *owner, ColorBand *coba, bool with_position)
{
  CBData *stop = colorband_active(coba);
  if (!stop) {
    return;
  }
  PointerRNA stop_ptr;
  // The stop is wrapped as a pointer of its own, under the owner's id, so the ordinary property
  // items can edit it in place.
  RNA_pointer_make(owner->owner_id, RNA_struct_find("ColorRampElement"), stop, &stop_ptr);
  if (with_position) {
    uiLayout *row = uiLayoutRow(layout, 0);
    uiItemR(row, &stop_ptr, "position", 0, "Pos", 0);
    uiItemR(row, &stop_ptr, "color", 0, nullptr, 0);
  }
  else {
    uiItemR(layout, &stop_ptr, "color", 0, nullptr, 0);
  }
}

// The number after %x is the value the menu stores in ipotype, so the entries may be reordered
// freely, but a changed number would alter what ramps already stored mean.
const char *const COLORBAND_INTERPOLATION_MENU =
    "Interpolation %t|Ease %x1|Cardinal %x3|Linear %x0|B-Spline %x2|Constant %x4";

uiBut *colorband_action_button(uiBlock *block, const RNAUpdateCb *cb, ColorBand *coba,
                               bool add, int x, int y, int w)
{
  uiBut *but = uiButDefine(block, BTYPE_PUSH, 0, add ? "Add" : "Delete", x, y, short(w), 20,
                           nullptr, 0, 0, 0, 0,
                           add ? "Add a new color stop to the colorband"
                               : "Delete the active position");
  if (but) {
    // The callbacks take the update record first and the ramp second, and run the update
    // themselves, so attach_update is not used for these two buttons.
    uiButCallbackNSet(but, add ? ui_template_colorband_add : ui_template_colorband_delete,
                      update_dup(cb), coba);
  }
  return but;
}

// Positions are fixed in an area 300 wide: the controls at y 100 and the ramp below them at 65.
// The stop row comes last because its items go to the outer layout and make it current; fixed
// buttons defined after it would land there instead of in the area.
void colorband_buttons_large(uiLayout *layout, uiBlock *block, PointerRNA *owner,
                             ColorBand *coba, const RNAUpdateCb *cb)
{
  uiBlockAlignStart(block);
  colorband_action_button(block, cb, coba, true, 0, 100, 50);
  colorband_action_button(block, cb, coba, false, 60, 100, 50);
  uiButDefineShort(block, BTYPE_NUMBER, 0, "", 120, 100, 80, 20, &coba->cur, 0.0f,
                   float(std::max(0, coba->tot - 1)), 0, 0, "Choose active color stop");
  attach_update(uiButDefineShort(block, BTYPE_MENU, 0, COLORBAND_INTERPOLATION_MENU, 210, 100, 90,
                                 20, &coba->ipotype, 0, 0, 0, 0,
                                 "Set interpolation between color stops"),
                cb);
  uiBlockAlignStop(block);
  attach_update(uiButDefine(block, BTYPE_COLORBAND, 0, "", 0, 65, 300, 30, coba, 0, 0, 0, 0, ""),
                cb);
  colorband_stop_row(layout, owner, coba, true);
}

void colorband_buttons_small(uiLayout *layout, uiLayout *area, uiBlock *block, PointerRNA *owner,
                             ColorBand *coba, const rctf &rect, const RNAUpdateCb *cb)
{
  // The width is cut into 14 units. At a width of 200 a unit is about 14.29, so Add and Delete are
  // each 28 wide, at x 0 and 28, and the interpolation menu is 57 wide at x 142.
  const float unit = (rect.xmax - rect.xmin) / 14.0f;
  const float x0 = rect.xmin, y0 = rect.ymin;
  uiBlockAlignStart(block);
  colorband_action_button(block, cb, coba, true, int(x0), int(y0 + 20), int(2 * unit));
  colorband_action_button(block, cb, coba, false, int(x0 + 2 * unit), int(y0 + 20),
                          int(2 * unit));
  uiBlockAlignStop(block);
  colorband_stop_row(layout, owner, coba, false);
  /* The colour item made the outer layout current; the fixed positions belong to the area. */
  uiBlockLayoutSet(block, area);
  attach_update(uiButDefineShort(block, BTYPE_MENU, 0, COLORBAND_INTERPOLATION_MENU,
                                 int(x0 + 10 * unit), int(y0 + 20), short(4 * unit), 20,
                                 &coba->ipotype, 0, 0, 0, 0,
                                 "Set interpolation between color stops"),
                cb);
  attach_update(uiButDefine(block, BTYPE_COLORBAND, 0, "", int(x0), int(y0),
                            short(rect.xmax - rect.xmin), 20, coba, 0, 0, 0, 0, ""),
                cb);
}

/* The scope kinds: the record type, its stored height and whether edits run the update. */
enum class ScopeKind { Histogram, Waveform, Vectorscope };

// Shared body of the three scope templates: kind picks the type name to demand, the field that
// holds the height and the button type. Waveform and vectorscope live in the same Scopes record
// but keep separate heights there.
void scope_template(uiLayout *layout, PointerRNA *ptr, const char *propname, ScopeKind kind)
{
  PropertyRNA *prop;
  PointerRNA target;
  const char *type_name = kind == ScopeKind::Histogram ? "Histogram" : "Scopes";
  if (!pointer_to(ptr, propname, type_name, &prop, &target)) {
    return;
  }
  int *height;
  int type;
  switch (kind) {
    case ScopeKind::Histogram:
      height = &static_cast<Histogram *>(target.data)->height;
      type = BTYPE_HISTOGRAM;
      break;
    case ScopeKind::Waveform:
      height = &static_cast<Scopes *>(target.data)->wavefrm_height;
      type = BTYPE_WAVEFORM;
      break;
    default:
      height = &static_cast<Scopes *>(target.data)->vecscope_height;
      type = BTYPE_VECTORSCOPE;
      break;
  }
  // The default is written into the record itself, not just used for this layout, so a scope with
  // no height yet has a usable one from here on.
  if (*height <= 0) {
    *height = 100;
  }
  uiBlock *block = uiLayoutAbsoluteArea(layout);
  // The button height is a short: a stored 40000 is held at 32767, where a plain cast would turn
  // it negative.
  uiBut *but = uiButDefine(block, type, 0, "", 0, 0, 200, short(std::min(*height, 32767)),
                           target.data, 0, 0, 0, 0, "");
  if (kind != ScopeKind::Waveform) {
    RNAUpdateCb *cb = update_record(ptr, prop);
    attach_update(but, cb);
    MEM_free_block(cb);
  }
}

/* Curve mapping. */

/* The curve being edited; a stored index out of range edits the first. */
CurveMap *current_curve(CurveMapping *cumap)
{
  return &cumap->cm[(cumap->cur >= 0 && cumap->cur < CM_TOT) ? cumap->cur : 0];
}

float width_of(const rctf &r)
{
  return r.xmax - r.xmin;
}

float height_of(const rctf &r)
{
  return r.ymax - r.ymin;
}

// Takes 0.1154 of the size off each side, leaving 0.7692 of the view around the same centre: 0 to
// 1 becomes 0.1154 to 0.8846. Zooming stops once the view is no wider than 0.04 of the clip
// rectangle; only the width is tested, and the height follows it.
void curvemap_zoom_in(bContext *C, void *cumap_v, void * /*unused*/)
{
  auto *cumap = static_cast<CurveMapping *>(cumap_v);
  if (width_of(cumap->curr) > 0.04f * width_of(cumap->clipr)) {
    const float dx = 0.1154f * width_of(cumap->curr);
    cumap->curr.xmin += dx;
    cumap->curr.xmax -= dx;
    const float dy = 0.1154f * height_of(cumap->curr);
    cumap->curr.ymin += dy;
    cumap->curr.ymax -= dy;
  }
  tag_region_redraw(C);
}

// Adds 0.15 of the size on each side, making the view 1.3 times as large. As 0.7692 times 1.3 is
// about 1, a step out undoes a step in, unless clipping cuts it. The view stops growing at 20
// times the width of the clip rectangle.
void curvemap_zoom_out(bContext *C, void *cumap_v, void * /*unused*/)
{
  auto *cumap = static_cast<CurveMapping *>(cumap_v);
  if (width_of(cumap->curr) < 20.0f * width_of(cumap->clipr)) {
    const bool clip = cumap->flag & CUMA_DO_CLIP;
    const rctf &c = cumap->clipr;
    const float dx = 0.15f * width_of(cumap->curr);
    cumap->curr.xmin -= dx;
    cumap->curr.xmax += dx;
    const float dy = 0.15f * height_of(cumap->curr);
    cumap->curr.ymin -= dy;
    cumap->curr.ymax += dy;
    // Each edge is cut on its own, so the centre may move. With a clip range of 0 to 1, a view of
    // 0 to 0.5 first grows to -0.075 to 0.575 and is then cut to 0 to 0.575.
    if (clip) {
      cumap->curr.xmin = std::max(cumap->curr.xmin, c.xmin);
      cumap->curr.xmax = std::min(cumap->curr.xmax, c.xmax);
      cumap->curr.ymin = std::max(cumap->curr.ymin, c.ymin);
      cumap->curr.ymax = std::min(cumap->curr.ymax, c.ymax);
    }
  }
  tag_region_redraw(C);
}

void curvemap_redraw(bContext *C, void * /*arg1*/, void * /*arg2*/)
{
  tag_region_redraw(C);
}

// The toggle itself only flips the flag bit, so the mapping is told of the change here.
void curvemap_tables_changed(bContext * /*C*/, void *cumap_v, void * /*unused*/)
{
  QKE_curvemapping_changed(static_cast<CurveMapping *>(cumap_v), 0);
}

// The event numbers are the cases of ui_template_curvemap_tool, which receives the mapping and the
// chosen number, so both places must change together. The order in a table only decides the order
// on screen. The brush table leaves out the two entries that set how a curve extends.
uiBlock *curvemap_tools_block(bContext *C, ARegion *region, void *cumap_v, bool brush)
{
  struct Entry {
    const char *name;
    int event;
  };
  static const Entry full[] = {{"Reset View", 1},        {"Vector Handle", 2},
                               {"Auto Handle", 3},       {"Extend Horizontal", 4},
                               {"Extend Extrapolated", 5}, {"Reset Curve", 0}};
  static const Entry brushes[] = {
      {"Reset View", 1}, {"Vector Handle", 2}, {"Auto Handle", 3}, {"Reset Curve", 0}};
  uiBlock *block = uiBlockCreate(C, region, "curvemap_tools_func", EMBOSS_NORMAL);
  uiBlockMenuCallbackSet(block, ui_template_curvemap_tool, cumap_v);
  const Entry *entries = brush ? brushes : full;
  // These counts must match the table lengths above: too large a count reads past the table, too
  // small a count hides entries.
  const int count = brush ? 4 : 6;
  int y = 0;
  for (int i = 0; i < count; i++) {
    y -= 20;
    uiButDefineIconText(block, BTYPE_MENUITEM, 1, ICON_BLANK1, entries[i].name, 0, y, 120, 19,
                        nullptr, 0, 0, 0, float(entries[i].event), "");
  }
  uiBlockDirectionSet(block, UI_DIR_RIGHT);
  uiBlockTextBoundsSet(block, 50);
  return block;
}

uiBlock *curvemap_clipping_block(bContext *C, ARegion *region, void *cumap_v)
{
  auto *cumap = static_cast<CurveMapping *>(cumap_v);
  uiBlock *block = uiBlockCreate(C, region, "curvemap_clipping_func", EMBOSS_NORMAL);
  uiButDefine(block, BTYPE_LABEL, 0, "", -4, 16, 128, 106, nullptr, 0, 0, 0, 0, "");
  uiBut *clip = uiButDefineBitInt(block, BTYPE_TOGGLE, CUMA_DO_CLIP, 1, "Use Clipping", 0, 100,
                                  120, 18, &cumap->flag, 0, 0, 10, 0, "");
  if (clip) {
    uiButCallbackSet(clip, curvemap_tables_changed, cumap, nullptr);
  }
  // Each Min field is limited above by its Max, and each Max below by its Min, as they stand when
  // the block is built. The outer limits are -100 and 100.
  rctf &c = cumap->clipr;
  uiBlockAlignStart(block);
  uiButDefineFloat(block, BTYPE_NUMBER, 0, "Min X ", 0, 74, 120, 18, &c.xmin, -100.0f, c.xmax,
                   10, 0, "");
  uiButDefineFloat(block, BTYPE_NUMBER, 0, "Min Y ", 0, 56, 120, 18, &c.ymin, -100.0f, c.ymax,
                   10, 0, "");
  uiButDefineFloat(block, BTYPE_NUMBER, 0, "Max X ", 0, 38, 120, 18, &c.xmax, c.xmin, 100.0f,
                   10, 0, "");
  uiButDefineFloat(block, BTYPE_NUMBER, 0, "Max Y ", 0, 20, 120, 18, &c.ymax, c.ymin, 100.0f,
                   10, 0, "");
  uiBlockAlignStop(block);
  uiBlockDirectionSet(block, UI_DIR_RIGHT);
  return block;
}

// Works on the current curve alone. The mapping is refreshed before the property update runs, so
// that whatever the update triggers finds the finished curve.
void curvemap_delete_points(bContext *C, void *cb_v, void *cumap_v)
{
  auto *cumap = static_cast<CurveMapping *>(cumap_v);
  QKE_curvemap_remove_flagged(current_curve(cumap), CUMA_SELECT);
  QKE_curvemapping_changed(cumap, 0);
  run_update(C, cb_v);
}

// Resets every curve, not just the current one, along with the black and white levels. The order
// counts: points first, then levels, then the tables, so that the tables are made from the new
// points; the property update comes last.
void curvemap_reset_levels(bContext *C, void *cb_v, void *cumap_v)
{
  auto *cumap = static_cast<CurveMapping *>(cumap_v);
  cumap->preset = 0;
  for (CurveMap &cuma : cumap->cm) {
    QKE_curvemap_reset(&cuma, &cumap->clipr, cumap->preset);
  }
  const float black[3] = {0.0f, 0.0f, 0.0f};
  const float white[3] = {1.0f, 1.0f, 1.0f};
  QKE_curvemapping_set_levels(cumap, black, white);
  for (CurveMap &cuma : cumap->cm) {
    QKE_curvemap_make_table(&cuma, &cumap->clipr);
  }
  run_update(C, cb_v);
}

struct ChooserEntry {
  const char *name;
  int curve;
};

// The label type picks the letters, and each entry's number is both an index into cm and the value
// its radio button stores in cur. Under 'c' the C button stands first yet selects curve 3. Any
// other label type makes no buttons, just an empty right-aligned row.
void curve_chooser(uiLayout *row, uiBlock *block, CurveMapping *cumap, char labeltype)
{
  static const ChooserEntry vectors[] = {{"X", 0}, {"Y", 1}, {"Z", 2}};
  static const ChooserEntry colors[] = {{"C", 3}, {"R", 0}, {"G", 1}, {"B", 2}};
  static const ChooserEntry hsv[] = {{"H", 0}, {"S", 1}, {"V", 2}};
  const ChooserEntry *entries = nullptr;
  int count = 0;
  switch (labeltype) {
    case 'v':
      entries = vectors;
      count = 3;
      break;
    case 'c':
      entries = colors;
      count = 4;
      break;
    case 'h':
      entries = hsv;
      count = 3;
      break;
    default:
      break;
  }
  uiLayout *sub = uiLayoutRow(row, 1);
  uiLayoutAlignmentSet(sub, entries ? LAYOUT_ALIGN_LEFT : LAYOUT_ALIGN_RIGHT);
  for (int i = 0; i < count; i++) {
    // A slot without points gets no button: under 'v', a mapping with only cm[0] filled shows just
    // X.
    if (!cumap->cm[entries[i].curve].curve) {
      continue;
    }
    uiBut *but = uiButDefineInt(block, BTYPE_RADIO, 0, entries[i].name, 0, 0, 20, 16,
                                &cumap->cur, 0.0f, float(entries[i].curve), 0, 0, "");
    if (but) {
      uiButCallbackSet(but, curvemap_redraw, nullptr, nullptr);
    }
  }
}

// Builds from top to bottom: the curve chooser with the tool icons, the curve itself, then the
// levels if wanted. cptr points at the mapping, while cb describes the property that holds it, and
// the updates run on that property.
void curvemap_buttons(uiLayout *layout, PointerRNA *cptr, char labeltype, bool levels,
                      bool brush, const RNAUpdateCb *cb)
{
  auto *cumap = static_cast<CurveMapping *>(cptr->data);
  uiBlock *block = uiLayoutBlock(layout);

  uiLayout *row = uiLayoutRow(layout, 0);
  curve_chooser(row, block, cumap, labeltype);

  // The result is not kept: making the row is what puts the icon buttons that follow into it.
  uiLayoutRow(row, 1);
  uiBlockEmbossSet(block, EMBOSS_NONE);
  uiBut *but = uiButDefineIcon(block, BTYPE_PUSH, 0, ICON_ZOOMIN, 0, 0, 20, 14, nullptr, 0, 0, 0,
                               0, "Zoom in");
  if (but) {
    // Zooming changes the view and not the curve, so neither zoom button carries the property
    // update.
    uiButCallbackSet(but, curvemap_zoom_in, cumap, nullptr);
  }
  but = uiButDefineIcon(block, BTYPE_PUSH, 0, ICON_ZOOMOUT, 0, 0, 20, 14, nullptr, 0, 0, 0, 0,
                        "Zoom out");
  if (but) {
    uiButCallbackSet(but, curvemap_zoom_out, cumap, nullptr);
  }
  attach_update(uiButDefineIconBlock(block,
                                     brush ? ui_template_curvemap_brush_tools_block
                                           : ui_template_curvemap_tools_block,
                                     cumap, 0, ICON_MODIFIER, 0, 0, 20, 18, "Tools"),
                cb);
  attach_update(uiButDefineIconBlock(block, ui_template_curvemap_clipping_block, cumap, 0,
                                     (cumap->flag & CUMA_DO_CLIP) ? ICON_CLIPUV_HLT
                                                                  : ICON_CLIPUV_DEHLT,
                                     0, 0, 20, 18, "Clipping Options"),
                cb);
  but = uiButDefineIcon(block, BTYPE_PUSH, 0, ICON_X, 0, 0, 20, 18, nullptr, 0, 0, 0, 0,
                        "Delete points");
  if (but) {
    uiButCallbackNSet(but, curvemap_delete_points, update_dup(cb), cumap);
  }
  uiBlockEmbossSet(block, EMBOSS_NORMAL);
  // Set for the curve button and level items that follow, and cleared at the end of the function
  // so that it does not stay on the block for buttons defined later.
  uiBlockCallbackNSet(block, ui_template_rna_update, update_dup(cb), nullptr);

  row = uiLayoutRow(layout, 0);
  /* Nested layouts get their width when placed; until then the root's width is the one known. */
  const int size = layout->w ? layout->w : layout->root->layout->w;
  // The curve is square up to a width of 200 and then stays 200 high: a width of 150 gives 150 by
  // 150, and 320 gives 320 by 200.
  uiButDefine(block, BTYPE_CURVE, 0, "", 0, 0, short(size), short(std::min(size, 200)), cumap,
              0.0f, 1.0f, labeltype == 'h' ? 3.0f : -1.0f, 0, "");

  if (levels) {
    uiLayout *split = uiLayoutSplitItem(layout, 0.0f, 0);
    uiItemR(uiLayoutColumn(split, 0), cptr, "black_level", PROP_ITEM_EXPAND, nullptr, 0);
    uiItemR(uiLayoutColumn(split, 0), cptr, "white_level", PROP_ITEM_EXPAND, nullptr, 0);
    uiLayoutRow(layout, 0);
    but = uiButDefine(block, BTYPE_PUSH, 0, "Reset", 0, 0, 200, 20, nullptr, 0, 0, 0, 0,
                      "Reset Black/White point and curves");
    if (but) {
      uiButCallbackNSet(but, curvemap_reset_levels, update_dup(cb), cumap);
    }
  }
  uiBlockCallbackNSet(block, nullptr, nullptr, nullptr);
}

} // namespace

void ui_template_rna_update(bContext *C, void *update_cb, void * /*unused*/)
{
  run_update(C, update_cb);
}

// The new stop is written to the free slot behind the last one while tot still leaves it out, so
// its colour is evaluated from the old stops. Only then is it counted, made active and sorted into
// place.
void ui_template_colorband_add(bContext *C, void *update_cb, void *coba_v)
{
  auto *coba = static_cast<ColorBand *>(coba_v);
  const int tot = coba->tot;
  /* A band already full has no slot after its last stop. */
  if (tot >= 1 && tot < MAXCOLORBAND) {
    CBData *slot = &coba->data[tot];
    // The new position lies halfway between the active stop and the one before it, or the one
    // after it when the first is active. With stops at 0 and 1 and the second active, the new stop
    // goes to 0.5. A single stop has no neighbour, so the position already in the slot is kept.
    if (tot >= 2) {
      const int cur = std::clamp(int(coba->cur), 0, tot - 1);
      const CBData &active = coba->data[cur];
      const CBData &other = cur > 0 ? coba->data[cur - 1] : coba->data[cur + 1];
      slot->pos = 0.5f * (active.pos + other.pos);
    }
    float col[4];
    if (QKE_colorband_evaluate(coba, slot->pos, col)) {
      slot->r = col[0];
      slot->g = col[1];
      slot->b = col[2];
      slot->a = col[3];
    }
  }
  // At the limit the count stays as it is, and the line below makes the last counted stop active.
  if (tot < COLORBAND_ADD_LIMIT) {
    coba->tot++;
  }
  coba->cur = short(std::min(int(coba->tot), MAXCOLORBAND) - 1);
  if (coba->tot >= 2) {
    uiColorbandSort(coba);
    run_update(C, update_cb);
  }
  ED_undo_push_step(C, "Add colorband");
}

// Refuses to remove the last remaining stop or to act without a valid active one. Later stops move
// down one place, which keeps their order, so no sort is needed. With three stops and cur 1,
// data[2] moves to data[1], tot becomes 2 and cur 0.
void ui_template_colorband_delete(bContext *C, void *update_cb, void *coba_v)
{
  auto *coba = static_cast<ColorBand *>(coba_v);
  const int tot = colorband_count(coba);
  if (coba->tot < 2 || coba->cur < 0 || coba->cur >= tot) {
    return;
  }
  for (int a = coba->cur; a < tot - 1; a++) {
    coba->data[a] = coba->data[a + 1];
  }
  // The stop before the deleted one becomes active. When the first is deleted, cur stays 0 and now
  // names the former second stop.
  if (coba->cur) {
    coba->cur--;
  }
  coba->tot = short(tot - 1);
  ED_undo_push_step(C, "Delete colorband");
  run_update(C, update_cb);
}

// Applies the menu entry picked in curvemap_tools_block to the current curve, except that Reset
// View acts on the whole mapping. No property update is run here; the Tools button was given one
// by attach_update.
void ui_template_curvemap_tool(bContext *C, void *cumap_v, int event)
{
  auto *cumap = static_cast<CurveMapping *>(cumap_v);
  CurveMap *cuma = current_curve(cumap);
  switch (event) {
    case 0:
      QKE_curvemap_reset(cuma, &cumap->clipr, cumap->preset);
      break;
    case 1:
      cumap->curr = cumap->clipr;
      break;
    case 2:
    case 3:
      // One call serves both entries: event 2 passes true for vector handles, event 3 false for
      // automatic ones.
      QKE_curvemap_set_handle_type(cuma, event == 2);
      break;
    case 4:
      cuma->flag &= short(~CUMA_EXTEND_EXTRAPOLATE);
      break;
    case 5:
      cuma->flag |= CUMA_EXTEND_EXTRAPOLATE;
      break;
    default:
      break;
  }
  // Reset View leaves points and flags alone, so the curves need no refresh; the other menu
  // entries change one or the other.
  if (event != 1) {
    QKE_curvemapping_changed(cumap, 0);
  }
  tag_region_redraw(C);
}

uiBlock *ui_template_curvemap_tools_block(bContext *C, ARegion *region, void *cumap)
{
  return curvemap_tools_block(C, region, cumap, false);
}

// A block function gets only the mapping as its argument, so the choice of the shorter brush menu
// needs a function of its own.
uiBlock *ui_template_curvemap_brush_tools_block(bContext *C, ARegion *region, void *cumap)
{
  return curvemap_tools_block(C, region, cumap, true);
}

uiBlock *ui_template_curvemap_clipping_block(bContext *C, ARegion *region, void *cumap)
{
  return curvemap_clipping_block(C, region, cumap);
}

void ui_template_curvemap_zoom(bContext *C, CurveMapping *cumap, int zoom_in)
{
  if (zoom_in) {
    curvemap_zoom_in(C, cumap, nullptr);
  }
  else {
    curvemap_zoom_out(C, cumap, nullptr);
  }
}

void ui_template_curvemap_reset_levels(bContext *C, void *update_cb, void *cumap)
{
  curvemap_reset_levels(C, update_cb, cumap);
}

// Two layouts are in play: the fixed-position area takes the buttons and the ramp, the outer
// layout the items of the active stop. target is the ramp itself, while the update record names
// the property of ptr that holds it.
void uiTemplateColorRamp(uiLayout *layout, PointerRNA *ptr, const char *propname, int expand)
{
  PropertyRNA *prop;
  PointerRNA target;
  if (!pointer_to(ptr, propname, "ColorRamp", &prop, &target)) {
    return;
  }
  RNAUpdateCb *cb = update_record(ptr, prop);
  auto *coba = static_cast<ColorBand *>(target.data);
  uiLayout *area = uiLayoutAbsolute(layout, 0);
  uiBlock *block = uiLayoutBlock(area);
  if (expand) {
    colorband_buttons_large(layout, block, &target, coba, cb);
  }
  else {
    const rctf rect = {0.0f, 200.0f, 0.0f, 190.0f};
    colorband_buttons_small(layout, area, block, &target, coba, rect, cb);
  }
  // The buttons hold copies by now, so the template's own record can go.
  MEM_free_block(cb);
}

void uiTemplateHistogram(uiLayout *layout, PointerRNA *ptr, const char *propname, int /*expand*/)
{
  scope_template(layout, ptr, propname, ScopeKind::Histogram);
}

void uiTemplateWaveform(uiLayout *layout, PointerRNA *ptr, const char *propname, int /*expand*/)
{
  scope_template(layout, ptr, propname, ScopeKind::Waveform);
}

void uiTemplateVectorscope(uiLayout *layout, PointerRNA *ptr, const char *propname,
                           int /*expand*/)
{
  scope_template(layout, ptr, propname, ScopeKind::Vectorscope);
}

void uiTemplateCurveMap(uiLayout *layout, PointerRNA *ptr, const char *propname, int labeltype,
                        int levels, int brush)
{
  PropertyRNA *prop;
  PointerRNA target;
  if (!pointer_to(ptr, propname, "CurveMapping", &prop, &target)) {
    return;
  }
  RNAUpdateCb *cb = update_record(ptr, prop);
  curvemap_buttons(layout, &target, char(labeltype), levels, brush, cb);
  MEM_free_block(cb);
}

// The buttons are bound straight to the property through ptr and propname, so no update record is
// needed here. lock reaches the wheel as the button's last numeric argument.
void uiTemplateColorWheel(uiLayout *layout, PointerRNA *ptr, const char *propname,
                          int value_slider, int lock)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop) {
    printf("uiTemplateColorWheel: property not found: %s\n", propname);
    return;
  }
  if (RNA_property_value_type(prop) != PROP_FLOAT) {
    return;
  }
  float softmin, softmax, step, precision;
  RNA_property_float_soft_range(ptr, prop, &softmin, &softmax, &step, &precision);
  uiLayout *col = uiLayoutColumn(layout, 0);
  uiLayout *row = uiLayoutRow(col, 1);
  uiBlock *block = uiLayoutBlock(row);
  uiButDefineR(block, BTYPE_HSVCIRCLE, 0, "", 0, 0, 100, 100, ptr, propname, -1, 0, 0, 0,
               float(lock), "");
  uiItemSeparator(row);
  if (value_slider) {
    // The slider stands at x 106, leaving a gap of 6 beside the wheel, which is 100 wide, and it
    // runs over the property's soft range.
    uiButDefineR(block, BTYPE_HSVCUBE, 0, "", 106, 0, 14, 100, ptr, propname, -1, softmin,
                 softmax, 9, 0, "");
  }
}

// The type of the struct is not compared as pointer_to does it, so the property must point at one
// that has normal, selected and active. A null pointer adds nothing to the layout.
void uiTemplateTriColorSet(uiLayout *layout, PointerRNA *ptr, const char *propname)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop) {
    printf("uiTemplateTriColorSet: property not found: %s\n", propname);
    return;
  }
  if (RNA_property_value_type(prop) != PROP_POINTER) {
    return;
  }
  PointerRNA set = RNA_property_pointer_read(ptr, prop);
  if (!set.data) {
    return;
  }
  uiLayout *row = uiLayoutRow(layout, 1);
  uiItemR(row, &set, "normal", 0, "", 0);
  uiItemR(row, &set, "selected", 0, "", 0);
  uiItemR(row, &set, "active", 0, "", 0);
}
