/* Channel rows: backdrop, expander, icon, colour swatch and name, and the toggles and slider
 * along the row, whose changes flush through the hierarchy or key the value. */
#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_keyframing.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_interface_icons.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "WM_notifier_api.h"

#include "fcurve_types.h"
#include "key_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "notifier_codes.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

namespace
{
// Width in pixels of one icon or toggle. Every horizontal step in the two drawing passes uses it,
// so changing it moves both.
constexpr int ICON_WIDTH = 17;
// Width of the value slider at the right. ANIM_channel_right_band_width and
// ANIM_channel_draw_widgets must both use it, or the slider leaves its backdrop.
constexpr int SLIDER_WIDTH = 80;

// Answers false for a row with no type info or no has_setting callback, so callers can ask about
// any element without checking first.
bool kind_has(AnimFilterContext *ac, bAnimListElem *ale, int setting)
{
  const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
  return acf && acf->has_setting && acf->has_setting(ac, ale, setting);
}

bool has_icon(const AnimChannelTypeInfo *acf)
{
  return acf->icon_get != nullptr;
}

// The right end of the row follows the current view rectangle, not the mask, so the toggles stay
// at the edge when the view scrolls. Without a region it falls back to 0.
float right_edge(const AnimFilterContext *ac)
{
  return ac->region ? ac->region->v2d.cur.xmax : 0.0f;
}

// ANIM_channel_right_band_width and ANIM_channel_draw_widgets both ask this, so the reserved band
// and the buttons in it appear or vanish together.
bool toggles_fit(const AnimFilterContext *ac)
{
  /* with sliders, a region narrower than the toggles drops them */
  if (!ANIM_channel_sliders_shown(ac) || !ac->region) {
    return true;
  }
  return ac->region->v2d.mask.xmax - ac->region->v2d.mask.xmin >= 9;
}

// Only these two row kinds carry a single value that a slider can edit, and
// ANIM_channel_draw_widgets knows how to build a property path for just these two.
bool slider_row(const bAnimListElem *ale)
{
  return ale->type == ANIMCHAN_FCURVE || ale->type == ANIMCHAN_SHAPEKEY;
}

/* ---- toggle callbacks ---- */

void setting_notify_cb(bContext *C, void *, void *)
{
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_CHANNELS, nullptr);
}

// Runs after the button has already written the bit on the row itself, and carries that new state
// to parents and children. The notifier goes out first, so a redraw follows even when one of the
// early returns is taken.
void setting_flush_cb(bContext *C, void *owned_ale, void *setting_arg)
{
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_CHANNELS, nullptr);
  AnimFilterContext ac;
  auto *ale = static_cast<bAnimListElem *>(owned_ale);
  const int setting = int(reinterpret_cast<intptr_t>(setting_arg));
  if (!ale || !ANIM_filter_context_get(C, &ac)) {
    return;
  }
  // The state is read back from the data instead of being passed in. -1 means the row has no such
  // setting, and passing it on would count as "on" in the flush.
  const short on = ANIM_channel_setting_get(&ac, ale, setting);
  if (on == -1) {
    return;
  }
  // The flush needs the whole hierarchy around the row, so a new list is built here. The
  // duplicated element is not a member of it and is found again by its data, type and id.
  ListBase all = {};
  ANIM_animdata_filter(&ac, &all, ANIMFILTER_LIST_CHANNELS, ac.data, ac.datatype);
  ANIM_channel_setting_flush(&ac, &all, ale, setting, on);
  QVI_list_free_links(&all);
}

// Shared last step of both slider callbacks: writes the property's present value as a key on the
// scene's current frame. A null curve or scene means no key is made.
void key_current_value(bContext *C, PointerRNA *ptr, PropertyRNA *prop, FCurve *fcu)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene || !fcu) {
    return;
  }
  const float frame = float(scene->r.cfra);
  short flag = ANIM_keyframing_flags_get(scene, true);
  // A key already on this frame is overwritten in place, which is why the replace-only flag is
  // added only in that case.
  if (ANIM_fcurve_has_key_at(fcu, frame, 0)) {
    flag |= KEYINS_REPLACE_ONLY;
  }
  if (ANIM_keyframe_insert_fcurve(ptr, prop, fcu, frame, flag)) {
    WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_CHANNELS, nullptr);
  }
}

void fcurve_slider_cb(bContext *C, void *id_arg, void *fcu_arg)
{
  ID *id = static_cast<ID *>(id_arg);
  FCurve *fcu = static_cast<FCurve *>(fcu_arg);
  PointerRNA id_ptr, ptr;
  PropertyRNA *prop = nullptr;
  RNA_pointer_make_for_id(id, &id_ptr);
  // The path stored on the curve may no longer lead to a property, for example after something was
  // renamed or removed; then the slider move is not keyed.
  if (fcu && fcu->rna_path && RNA_path_resolve_to_property(&id_ptr, fcu->rna_path, &ptr, &prop) &&
      prop) {
    key_current_value(C, &ptr, prop, fcu);
  }
}

/* The key block's "value" path; false when it does not fit. */
bool keyblock_value_path(const KeyBlock *kb, char *path, size_t size)
{
  // The precision caps how much of the name is read at the size of its array. snprintf returns the
  // length it wanted to write, so a result equal to or above size means the path was cut and must
  // not be used.
  const int n = std::snprintf(path, size, "keys[\"%.*s\"].value", int(sizeof(kb->name)), kb->name);
  return n > 0 && size_t(n) < size;
}

// Unlike the F-Curve slider, a shape key row may have no curve yet, so the first move of the
// slider can create the action and the curve. The first argument must be the ID of a Key, since it
// is cast to one.
void shapekey_slider_cb(bContext *C, void *key_arg, void *kb_arg)
{
  Key *key = static_cast<Key *>(key_arg);
  KeyBlock *kb = static_cast<KeyBlock *>(kb_arg);
  char path[128];
  if (!key || !kb || !keyblock_value_path(kb, path, sizeof(path))) {
    return;
  }
  PointerRNA id_ptr, ptr;
  PropertyRNA *prop = nullptr;
  RNA_pointer_make_for_id(&key->id, &id_ptr);
  // Checked before the action and curve are ensured, so a path that does not resolve leaves no
  // empty animation data behind.
  if (!RNA_path_resolve_to_property(&id_ptr, path, &ptr, &prop) || !prop) {
    return;
  }
  FCurve *fcu = ANIM_action_fcurve_ensure(ANIM_id_action_ensure(&key->id, true), nullptr, path, 0, true);
  key_current_value(C, &ptr, prop, fcu);
}

// Icon and tooltip for one toggle, filled by setting_look.
struct SettingLook {
  int icon;
  const char *tip;
};

// Only the wording for mute and visibility depends on the row kind. A setting not listed gets icon
// 0 and an empty tip, and its button is still made.
SettingLook setting_look(const bAnimListElem *ale, int setting)
{
  const bool curve = ale->type == ANIMCHAN_FCURVE;
  switch (setting) {
  case ACHANNEL_SETTING_PROTECT: return {ICON_UNLOCKED, "Editability of keyframes for this channel."};
  case ACHANNEL_SETTING_MUTE:
    return {ICON_MUTE_IPO_OFF,
            curve ? "Does F-Curve contribute to result." : "Do channels contribute to result."};
  case ACHANNEL_SETTING_EXPAND:
    return {ICON_TRIA_RIGHT, "Make channels grouped under this channel visible."};
  case ACHANNEL_SETTING_VISIBLE:
    return {ICON_CHECKBOX_DEHLT, curve ? "Channel is visible in Graph Editor for editing."
                                       : "Channel(s) are visible in Graph Editor for editing."};
  case ACHANNEL_SETTING_SOLO:
    return {ICON_LAYER_USED, "NLA Track is the only one evaluated for the AnimData block it belongs to."};
  default: return {0, ""};
  }
}

// Makes one toggle button bound directly to the flag bit inside the row's data. The type info
// supplies the bit, the address and the byte size of the field; if the bit or the address is
// missing, no button appears.
void setting_widget_draw(AnimFilterContext *ac, bAnimListElem *ale, uiBlock *block, int x, int y,
                         int setting)
{
  const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
  if (!acf || !acf->setting_flag || !acf->setting_ptr) {
    return;
  }
  short negative = 0, size = 0;
  const int flag = acf->setting_flag(ac, setting, &negative);
  void *ptr = acf->setting_ptr(ale, setting, &size);
  if (!flag || !ptr) {
    return;
  }
  const SettingLook look = setting_look(ale, setting);
  // For a negative setting the stored bit means "off", so the inverted toggle type is used to show
  // the right state.
  const int type = negative ? BTYPE_ICONTOGGLE_N : BTYPE_ICONTOGGLE;
  uiBut *but = nullptr;
  // The button writes through the pointer, so its integer type has to match the field. A 2-byte
  // flag takes the short variant; any size other than 1, 2 or 4 gets no button.
  switch (size) {
  case 1:
    but = uiButDefineIconBitChar(block, type, flag, 0, look.icon, x, y, ICON_WIDTH, ICON_WIDTH,
                                 static_cast<char *>(ptr), 0, 0, 0, 0, look.tip);
    break;
  case 2:
    but = uiButDefineIconBitShort(block, type, flag, 0, look.icon, x, y, ICON_WIDTH, ICON_WIDTH,
                                  static_cast<short *>(ptr), 0, 0, 0, 0, look.tip);
    break;
  case 4:
    but = uiButDefineIconBitInt(block, type, flag, 0, look.icon, x, y, ICON_WIDTH, ICON_WIDTH,
                                static_cast<int *>(ptr), 0, 0, 0, 0, look.tip);
    break;
  default: return;
  }
  if (!but) {
    return;
  }
  // These settings spread through the hierarchy, so their callback needs the row and the setting.
  // The setting number travels inside the second pointer argument and is cast back in
  // setting_flush_cb. Other settings concern one row and only ask for a redraw.
  if (setting == ACHANNEL_SETTING_PROTECT || setting == ACHANNEL_SETTING_MUTE ||
      setting == ACHANNEL_SETTING_VISIBLE) {
    /* the list the element came from is gone by the time the button runs */
    void *copy = MEM_duplicate_block(ale);
    uiButCallbackNSet(but, setting_flush_cb, copy, reinterpret_cast<void *>(intptr_t(setting)));
  } else {
    uiButCallbackSet(but, setting_notify_cb, nullptr, nullptr);
  }
}
} // namespace

// Only the graph and action editors have a slider option; other areas, or a missing context or
// area, answer false. The cast of the first space must agree with the area's type.
bool ANIM_channel_sliders_shown(const AnimFilterContext *ac)
{
  if (!ac || !ac->area || !ac->area->spacedata.first) {
    return false;
  }
  if (ac->area->spacetype == SPACE_IPO) {
    return static_cast<SpaceIpo *>(ac->area->spacedata.first)->flag & 0x80;
  }
  if (ac->area->spacetype == SPACE_ACTION) {
    return static_cast<SpaceAction *>(ac->area->spacedata.first)->flag & 0x2;
  }
  return false;
}

// Space taken at the right of the row, which must add up the same parts as
// ANIM_channel_draw_widgets. A curve row with protect, mute and slider needs 17 + 17 + 80 = 114;
// with sliders off it needs 34.
short ANIM_channel_right_band_width(AnimFilterContext *ac, bAnimListElem *ale)
{
  short width = 0;
  if (toggles_fit(ac)) {
    if (kind_has(ac, ale, ACHANNEL_SETTING_PROTECT)) {
      width += ICON_WIDTH;
    }
    if (kind_has(ac, ale, ACHANNEL_SETTING_MUTE)) {
      width += ICON_WIDTH;
    }
  }
  if (ANIM_channel_sliders_shown(ac) && slider_row(ale)) {
    width += SLIDER_WIDTH;
  }
  return width;
}

// Paints the passive part of a row from left to right, with x as a running cursor that starts at
// the row's indent. Clickable parts come from ANIM_channel_draw_widgets.
void ANIM_channel_draw(AnimFilterContext *ac, bAnimListElem *ale, float yminc, float ymaxc)
{
  const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
  if (!acf) {
    return;
  }
  float x = acf->get_offset ? float(acf->get_offset(ac, ale)) : 0.0f;
  const float ycenter = yminc + (ymaxc - yminc) / 2.0f;
  // The getter can also return -1, so the result is compared with 1 and not just tested for being
  // non-zero.
  const bool selected = kind_has(ac, ale, ACHANNEL_SETTING_SELECT) &&
                        ANIM_channel_setting_get(ac, ale, ACHANNEL_SETTING_SELECT) == 1;

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (acf->draw_backdrop) {
    acf->draw_backdrop(ac, ale, yminc, ymaxc);
  }
  // Only leaves room here, since the triangle is a button.
  if (kind_has(ac, ale, ACHANNEL_SETTING_EXPAND)) {
    x += ICON_WIDTH;
  }
  if (has_icon(acf)) {
    UI_icon_draw_at(x, ycenter - 7.0f, acf->icon_get(ale));
    x += ICON_WIDTH;
  }
  glDisable(GL_BLEND);

  if (ac->area) {
    if (ac->spacetype == SPACE_IPO && kind_has(ac, ale, ACHANNEL_SETTING_VISIBLE)) {
      if (ale->type == ANIMCHAN_FCURVE) {
        glColor3fv(static_cast<FCurve *>(ale->data)->color);
        glRectf(x, yminc, x + ICON_WIDTH, ymaxc);
      }
      // The slot is kept for any row with a visibility toggle, even where no colour was painted.
      x += ICON_WIDTH;
    } else if (ac->spacetype == SPACE_NLA && kind_has(ac, ale, ACHANNEL_SETTING_SOLO)) {
      x += ICON_WIDTH;
    }
  }
  if (acf->name_get) {
    char name[ANIM_CHAN_NAME_SIZE] = "";
    acf->name_get(ale, name);
    UI_theme_color_apply(selected ? THC_TEXT_HI : THC_TEXT);
    UI_style_text_draw(x + 3.0f, ycenter - 4.0f, name);
  }

  // Drawn after the name on purpose: the rectangle covers the tail of a long name, so the text
  // does not run beneath the toggles and slider. It reaches 100 units past the edge.
  const short band = ANIM_channel_right_band_width(ac, ale);
  if (band > 0) {
    float color[3] = {0, 0, 0};
    if (acf->backdrop_color) {
      acf->backdrop_color(ac, ale, color);
    }
    glColor3fv(color);
    glRectf(right_edge(ac) - float(band), yminc, right_edge(ac) + 100.0f, ymaxc);
  }
}

// Adds the buttons for one row to the block. Left-hand buttons advance x; right-hand ones are
// placed backwards from the edge, and toggles holds the width used so far.
void ANIM_channel_draw_widgets(AnimFilterContext *ac, bAnimListElem *ale, uiBlock *block,
                               float yminc, float ymaxc)
{
  const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
  if (!acf || !block) {
    return;
  }
  const int y = int(yminc + (ymaxc - yminc) / 2.0f - 7.0f);
  int x = acf->get_offset ? acf->get_offset(ac, ale) : 0;
  uiBlockEmbossSet(block, 1);

  if (kind_has(ac, ale, ACHANNEL_SETTING_EXPAND)) {
    setting_widget_draw(ac, ale, block, x, y, ACHANNEL_SETTING_EXPAND);
  }
  x += ICON_WIDTH;
  if (ac->area) {
    if (has_icon(acf)) {
      x += ICON_WIDTH;
    }
    if (ac->spacetype == SPACE_IPO && kind_has(ac, ale, ACHANNEL_SETTING_VISIBLE)) {
      setting_widget_draw(ac, ale, block, x, y, ACHANNEL_SETTING_VISIBLE);
    } else if (ac->spacetype == SPACE_NLA && kind_has(ac, ale, ACHANNEL_SETTING_SOLO)) {
      setting_widget_draw(ac, ale, block, x, y, ACHANNEL_SETTING_SOLO);
    }
  }

  const int edge = int(right_edge(ac));
  int toggles = 0;
  if (toggles_fit(ac)) {
    // Protect sits outermost and mute next to it: with both present they start at edge - 17 and
    // edge - 34. A row without protect lets mute move to the outer place.
    if (kind_has(ac, ale, ACHANNEL_SETTING_PROTECT)) {
      toggles += ICON_WIDTH;
      setting_widget_draw(ac, ale, block, edge - toggles, y, ACHANNEL_SETTING_PROTECT);
    }
    if (kind_has(ac, ale, ACHANNEL_SETTING_MUTE)) {
      toggles += ICON_WIDTH;
      setting_widget_draw(ac, ale, block, edge - toggles, y, ACHANNEL_SETTING_MUTE);
    }
  }

  // A slider needs an ID to resolve its property from, so a row without one stops here with its
  // toggles already made.
  if (!ANIM_channel_sliders_shown(ac) || !slider_row(ale) || !ale->id) {
    return;
  }
  uiBlockEmbossSet(block, 0);
  PointerRNA id_ptr, ptr;
  PropertyRNA *prop = nullptr;
  char path[128] = "";
  const char *rna_path = nullptr;
  int index = 0;
  // A curve brings its own path and array index. A shape key row gets a path built from its block
  // name and index 0; if that does not fit, rna_path stays null and no slider is made.
  if (ale->type == ANIMCHAN_FCURVE) {
    rna_path = static_cast<FCurve *>(ale->data)->rna_path;
    index = static_cast<FCurve *>(ale->data)->array_index;
  } else if (keyblock_value_path(static_cast<KeyBlock *>(ale->data), path, sizeof(path))) {
    rna_path = path;
  }
  RNA_pointer_make_for_id(ale->id, &id_ptr);
  if (!rna_path || !RNA_path_resolve_to_property(&id_ptr, rna_path, &ptr, &prop) || !prop) {
    return;
  }
  // The slider starts left of whatever toggles were made, at edge - 114 with both of them, and
  // fills the full row height.
  uiBut *but = uiButDefineR(block, BTYPE_NUMSLIDER, 0, "", edge - (toggles + SLIDER_WIDTH),
                            int(yminc), SLIDER_WIDTH, short(ymaxc - yminc), &ptr,
                            RNA_property_identifier_get(prop), index, 0, 0, 0, 0, nullptr);
  if (!but) {
    return;
  }
  // The callbacks receive the ID and the data pointer, not the list element, because the element
  // does not last until the button is used.
  if (ale->type == ANIMCHAN_FCURVE) {
    uiButCallbackSet(but, fcurve_slider_cb, ale->id, ale->data);
  } else {
    uiButCallbackSet(but, shapekey_slider_cb, ale->id, ale->data);
  }
}
