/* Drawing the dopesheet: the channel list, the key rows behind it and the header stub. Only
 * rows whose edges reach into the view are drawn; each draw builds its channel list afresh. */
#include "ED_dopesheet.h"
#include "action_intern.h"

#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_anim_install.h"
#include "ED_keyframes_draw.h"
#include "ED_screen.h"

#include "QKE_action.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"

#include "action_types.h"
#include "anim_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

namespace
{
// The channel list and the key rows share this filter, so a name in one region stays level with
// its keys in the other. Changing it for one of them alone would shift the two against each other.
constexpr int FILTER_DRAWN_ROWS = ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS;

// Owns a freshly filtered list for the length of one draw. The destructor frees the links on every
// way out, including the early return in draw_dopesheet_channel_list. Copying is deleted because
// two owners would free the same links twice.
struct RowList {
  ListBase list = {};
  int count = 0;
  explicit RowList(AnimFilterContext *ac)
  {
    count = ANIM_animdata_filter(ac, &list, FILTER_DRAWN_ROWS, ac->data, ac->datatype);
  }
  ~RowList()
  {
    QVI_list_free_links(&list);
  }
  RowList(const RowList &) = delete;
  RowList &operator=(const RowList &) = delete;
  bAnimListElem *first() const
  {
    return static_cast<bAnimListElem *>(list.first);
  }
};

/* Calls body(ale, y) for each listed row that shows, y being its centre. */
template <typename Body> void visible_rows(const RowList &rows, const View2D *v2d, Body body)
{
  // The step sits in the loop header, so y moves down for hidden rows too: the third row is
  // centred at ACHANNEL_FIRST - 2 * ACHANNEL_STEP whether or not the first two show.
  float y = ACHANNEL_FIRST;
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next, y -= ACHANNEL_STEP) {
    if (dopesheet_row_visible(v2d, y)) {
      body(ale, y);
    }
  }
}

// Uses the red, green and blue bytes and ignores the fourth, which row_colour leaves unset. Alpha
// is expected in 0..1 and is rounded to a byte: 0.4 becomes 102.5 and is cut to 102.
void rect_colour(const unsigned char colour[4], float alpha)
{
  glColor4ub(colour[0], colour[1], colour[2], (unsigned char)(alpha * 255.0f + 0.5f));
}

// ac->data changes type with ac->datatype; in action mode, for one, it is a bAction. Outside
// dopesheet mode the result is therefore null rather than a wrong cast.
bDopeSheet *dopesheet_filter_of(AnimFilterContext *ac)
{
  return ac->datatype == ANIMCONTEXT_DOPESHEET ? static_cast<bDopeSheet *>(ac->data) : nullptr;
}

/* The backdrop colour and alpha of a row in the action-like modes. */
void row_colour(int type, bool selected, const unsigned char theme[6][4], unsigned char out[4],
                float *alpha)
{
  // These names index the theme table, so their order must match ids[] in draw_dopesheet_key_rows.
  // Moving an entry in one place alone would swap row colours.
  enum { BACK, HILITE, GROUP, GROUP_ACTIVE, DS_CHANNEL, DS_SUBCHANNEL };
  const float strong = 69.0f / 255.0f, faint = 34.0f / 255.0f;
  const unsigned char *c = selected ? theme[HILITE] : theme[BACK];
  *alpha = faint;
  switch (type) {
    case ANIMCHAN_SUMMARY:
      out[0] = 204, out[1] = 51, out[2] = 0;
      *alpha = 0.4f;
      // The summary colour is fixed and already in out; leaving here keeps the theme copy after
      // the switch from overwriting it.
      return;
    case ANIMCHAN_SCENE:
    case ANIMCHAN_OBJECT:
      // Scene and object rows keep one colour and show selection by opacity, 69/255 against
      // 34/255. Group rows do the reverse: their colour changes and the alpha stays faint.
      c = theme[DS_CHANNEL];
      *alpha = selected ? strong : faint;
      break;
    case ANIMCHAN_GROUP:
      c = selected ? theme[GROUP_ACTIVE] : theme[GROUP];
      break;
    case ANIMCHAN_FILLACTION:
    case ANIMCHAN_FILLMATERIALS:
    case ANIMCHAN_FILLPARTICLES:
    case ANIMCHAN_SHAPEKEYS:
    case ANIMCHAN_WORLD:
      c = theme[DS_SUBCHANNEL];
      *alpha = selected ? strong : faint;
      break;
    default:
      break;
  }
  out[0] = c[0], out[1] = c[1], out[2] = c[2];
}

void row_keys_draw(AnimFilterContext *ac, View2D *v2d, bAnimListElem *ale, float y)
{
  // The mapping goes to the action, group and curve drawers. Scene, object and grease-pencil rows
  // get the dopesheet settings instead, which are null outside dopesheet mode.
  AnimData *adt = ANIM_channel_nla_mapping(ac, ale);
  bDopeSheet *ads = dopesheet_filter_of(ac);
  switch (ale->datatype) {
    case ANIMKEY_ALL: ANIM_summary_keys_draw(v2d, ac, y); break;
    case ANIMKEY_SCENE: ANIM_scene_keys_draw(v2d, ads, static_cast<Scene *>(ale->key_data), y); break;
    case ANIMKEY_OBJECT: ANIM_object_keys_draw(v2d, ads, static_cast<Object *>(ale->key_data), y); break;
    case ANIMKEY_ACTION: ANIM_action_keys_draw(v2d, adt, static_cast<bAction *>(ale->key_data), y); break;
    // Group rows, like the layer rows below, are cast from ale->data, while the other typed rows
    // use key_data. Keep the field and the cast together when adding a row type.
    case ANIMKEY_GROUP: ANIM_group_keys_draw(v2d, adt, static_cast<bActionGroup *>(ale->data), y); break;
    case ANIMKEY_FCURVE: ANIM_fcurve_keys_draw(v2d, adt, static_cast<FCurve *>(ale->key_data), y); break;
    case ANIMKEY_GPFRAMES: ANIM_gplayer_keys_draw(v2d, ads, static_cast<bGPDlayer *>(ale->data), y); break;
    default: break;
  }
}

SpaceAction *space_of(const bContext *C)
{
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  // The type tag is tested before the cast, so the result is null both without a space and in
  // another kind of editor.
  return sl && sl->spacetype == SPACE_ACTION ? reinterpret_cast<SpaceAction *>(sl) : nullptr;
}

void region_clear()
{
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
}

uiBlock *header_view_menu(bContext *C, ARegion *region, void *)
{
  ScrArea *area = CTX_get_area(C);
  uiBlock *block = uiBlockCreate(C, region, "dummy_viewmenu", EMBOSS_MENU);
  uiBlockMenuCallbackSet(block, [](bContext *, void *, int) {}, nullptr);
  uiButDefineIconText(block, BTYPE_MENUITEM, 1, ICON_BLANK1, "Nothing yet", 0, -20, 120, 19,
                      nullptr, 0.0f, 0.0f, 1.0f, 0.0f, "");
  // Direction and button order go together: direction 1 also flips the block, direction 2 keeps
  // the order in which buttons were added. A null area takes the flipped branch.
  if (area && area->headertype == 2) {
    uiBlockDirectionSet(block, 2);
  } else {
    uiBlockDirectionSet(block, 1);
    ui_block_flip_order(block);
  }
  uiBlockTextBoundsSet(block, 50);
  uiBlockFinish(C, block);
  return block;
}

} // namespace

// Grows by one step per row plus two row heights of slack, so an empty list is still 2 *
// ACHANNEL_HEIGHT tall. Callers negate the result because rows run downwards.
float dopesheet_list_height(int count)
{
  return ACHANNEL_STEP * float(count) + 2.0f * ACHANNEL_HEIGHT;
}

// One edge strictly inside the view is enough. With a half height of 8 and a view from -100 to 0,
// a row at -104 has its top at -96 and is drawn; a row at -108 just touches -100 and is not.
bool dopesheet_row_visible(const View2D *v2d, float y)
{
  const float lo = y - ACHANNEL_HEIGHT_HALF, hi = y + ACHANNEL_HEIGHT_HALF;
  auto inside = [&](float edge) { return edge > v2d->cur.ymin && edge < v2d->cur.ymax; };
  return inside(lo) || inside(hi);
}

void draw_dopesheet_channel_list(const bContext *C, AnimFilterContext *ac, SpaceAction *,
                                 ARegion *region)
{
  View2D *v2d = &region->v2d;
  RowList rows(ac);
  const float height = dopesheet_list_height(rows.count);
  // A list that fits into the mask leaves tot.ymin as it was. The total is settled before v2d is
  // handed to the sync call.
  if (float(v2d->mask.ymax - v2d->mask.ymin) < height) {
    v2d->tot.ymin = -height;
  }
  UI_view2d_sync_regions(CTX_get_screen(C), ac->area, v2d, 1);
  visible_rows(rows, v2d, [&](bAnimListElem *ale, float y) {
    ANIM_channel_draw(ac, ale, y - ACHANNEL_HEIGHT_HALF, y + ACHANNEL_HEIGHT_HALF);
  });
  uiBlock *block = UI_block_begin(C, region, "dopesheet channel buttons");
  if (!block) {
    return;
  }
  // A second pass with the same y bounds, so the buttons land on the rows just painted. Without a
  // block the function has already returned, with the rows drawn but no widgets.
  visible_rows(rows, v2d, [&](bAnimListElem *ale, float y) {
    ANIM_channel_draw_widgets(ac, ale, block, y - ACHANNEL_HEIGHT_HALF, y + ACHANNEL_HEIGHT_HALF);
  });
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
}

void draw_dopesheet_key_rows(AnimFilterContext *ac, SpaceAction *, ARegion *region)
{
  View2D *v2d = &region->v2d;
  static const int ids[6] = {THC_BACK, THC_HILITE, THC_GROUP, THC_GROUP_ACTIVE, THC_DS_CHANNEL,
                             THC_DS_SUBCHANNEL};
  unsigned char theme[6][4];
  for (int i = 0; i < 6; i++) {
    UI_theme_color_get_bytes4(ids[i], theme[i]);
  }
  // ac->data is an action in this mode alone, so act also serves as the switch for the extra range
  // rectangle below. The range is fetched once, not per row.
  bAction *act = ac->datatype == ANIMCONTEXT_ACTION ? static_cast<bAction *>(ac->data) : nullptr;
  float act_start = 0.0f, act_end = 0.0f;
  if (act) {
    QKE_action_key_range(act, &act_start, &act_end, 0);
  }

  RowList rows(ac);
  v2d->tot.ymin = -dopesheet_list_height(rows.count);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  visible_rows(rows, v2d, [&](bAnimListElem *ale, float y) {
    const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
    if (!acf || ale->datatype == ANIMKEY_NONE) {
      return;
    }
    // Rows without a select setting are not queried and count as unselected, as does a query that
    // returns something other than 1.
    const bool selected = acf->has_setting &&
                          acf->has_setting(ac, ale, ACHANNEL_SETTING_SELECT) &&
                          ANIM_channel_setting_get(ac, ale, ACHANNEL_SETTING_SELECT) == 1;
    const float y0 = y - ACHANNEL_HEIGHT_HALF, y1 = y + ACHANNEL_HEIGHT_HALF;
    // Grease-pencil rows choose between the back and highlight colours, theme[0] and theme[1], and
    // skip both row_colour and the action range.
    if (ac->datatype == ANIMCONTEXT_GPENCIL) {
      const unsigned char *c = selected ? theme[1] : theme[0];
      rect_colour(c, 34.0f / 255.0f);
      glRectf(0.0f, y0, v2d->cur.xmin, y1);
      rect_colour(c, 68.0f / 255.0f);
      glRectf(v2d->cur.xmin, y0, v2d->cur.xmax + 100.0f, y1);
      return;
    }
    unsigned char colour[4];
    float alpha;
    row_colour(ale->type, selected, theme, colour, &alpha);
    rect_colour(colour, alpha);
    glRectf(v2d->cur.xmin, y0, v2d->cur.xmax + 100.0f, y1);
    if (act) {
      /* the action's own range shows darker */
      glRectf(act_start, y0, act_end, y1);
    }
  });
  // Keys get their own pass once the backdrops are done, so a translucent rectangle cannot tint
  // keys already drawn.
  glDisable(GL_BLEND);
  visible_rows(rows, v2d, [&](bAnimListElem *ale, float y) { row_keys_draw(ac, v2d, ale, y); });

  auto *saction = static_cast<SpaceAction *>(ac->area ? ac->area->spacedata.first : nullptr);
  // While SACTION_MOVING is set, a black vertical line marks timeslide. The space type is checked
  // first because flag and timeslide are read through a SpaceAction cast.
  if (saction && saction->spacetype == SPACE_ACTION && (saction->flag & SACTION_MOVING)) {
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    glVertex2f(saction->timeslide, v2d->cur.ymin - 100.0f);
    glVertex2f(saction->timeslide, v2d->cur.ymax);
    glEnd();
  }
}

void dopesheet_main_region_draw(const bContext *C, ARegion *region)
{
  SpaceAction *saction = space_of(C);
  View2D *v2d = &region->v2d;
  // Without a dopesheet space the region falls back to frames. Grid and scrollers share this unit,
  // so both show the same time scale.
  const bool seconds = saction && (saction->flag & SACTION_DRAWTIME);
  const int unit = seconds ? V2D_UNIT_SECONDS : V2D_UNIT_FRAMES;
  region_clear();
  UI_view2d_ortho_apply(C, v2d);

  View2DGrid *grid = UI_view2d_grid_compute(C, v2d, unit, V2D_GRID_CLAMP, V2D_ARG_DUMMY,
                                            V2D_ARG_DUMMY, region->winx, region->winy);
  UI_view2d_grid_paint(C, v2d, grid, 31);
  UI_view2d_grid_release(grid);

  AnimFilterContext ac;
  // If the context can't be filled, only the rows are left out; grid, frame line, markers and
  // scrollers are still drawn.
  if (ANIM_filter_context_get(const_cast<bContext *>(C), &ac)) {
    draw_dopesheet_key_rows(&ac, saction, region);
  }
  short flag = 0;
  if (!saction || !(saction->flag & SACTION_NODRAWCFRANUM)) {
    flag |= ANIM_FRAME_LINE_NUMBER;
  }
  if (seconds) {
    flag |= ANIM_FRAME_LINE_SECONDS;
  }
  ANIM_frame_line_draw(C, v2d, flag);

  // Markers are drawn under the single-axis projection. The full one must be applied again
  // afterwards, because the preview range is drawn in view coordinates.
  UI_view2d_ortho_axis_apply(C, v2d, 1);
  ED_markers_draw(C, 0);
  UI_view2d_ortho_apply(C, v2d);
  ANIM_preview_range_draw(C, v2d);

  UI_view2d_ortho_restore(C);
  View2DScrollers *scrollers =
      UI_view2d_scrollers_compute(C, v2d, unit, V2D_GRID_CLAMP, V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}

void dopesheet_channel_region_draw(const bContext *C, ARegion *region)
{
  View2D *v2d = &region->v2d;
  region_clear();
  UI_view2d_ortho_apply(C, v2d);
  AnimFilterContext ac;
  if (ANIM_filter_context_get(const_cast<bContext *>(C), &ac)) {
    draw_dopesheet_channel_list(C, &ac, space_of(C), region);
  }
  UI_view2d_ortho_restore(C);
  View2DScrollers *scrollers = UI_view2d_scrollers_compute(C, v2d, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                           V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}

void dopesheet_header_buttons(const bContext *C, ARegion *region)
{
  bContext *ctx = const_cast<bContext *>(C);
  ScrArea *area = CTX_get_area(C);
  uiBlock *block = uiBlockCreate(C, region, "header buttons", EMBOSS_NORMAL);
  uiBlockHandleFuncSet(block, [](bContext *, void *, int) {}, nullptr);
  int x = ED_area_header_pulldown_toggle_button(ctx, block, 1);
  if (!area || !(area->flag & 0x1)) {
    // The advance exceeds the button: a text width of 30 gives width 45, a button 42 wide and x
    // moved on by 65. When the pulldown is skipped, x stays where the toggle button left it.
    const int width = UI_style_text_width("View") + 15;
    uiButDefinePulldown(block, header_view_menu, nullptr, "View", x, 1, short(width - 3), 24, "");
    x += width + 20;
  }
  UI_view2d_total_rect_set(&region->v2d, x + 100, int(region->v2d.tot.ymax - region->v2d.tot.ymin));
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
}
