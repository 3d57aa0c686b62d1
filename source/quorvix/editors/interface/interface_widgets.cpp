/* The state callbacks of widget kinds: a working colour set derived from the kind's theme set
 * and the button's selection, highlight, animation and editing state. */
#include "interface_widgets.h"

#include "QKE_global.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "interface_widget_shape.h"
#include "userdef_types.h"

#include <utility>

// Derives the colours a widget is drawn with from its theme and state flags. The callbacks begin
// by overwriting the kind's working set with the theme set, so changes made for one button don't
// carry over to the next, then apply state in a fixed order in which later steps build on earlier
// ones. The slider and plain text callbacks run the regular one first and adjust its result.
bTheme *widget_theme_get(void)
{
  return static_cast<bTheme *>(QKE_userdef.themes.first);
}

// Leaves the destination's alpha alone, so text and outlines keep their own opacity when
// recoloured.
static void copy_rgb(unsigned char dst[4], const unsigned char src[4])
{
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

static void copy_rgba(unsigned char dst[4], const unsigned char src[4])
{
  copy_rgb(dst, src);
  dst[3] = src[3];
}

/* Working set = theme set; false when the kind has no theme set to start from. */
static bool widget_state_begin(uiWidgetKind *kind)
{
  if (!kind->colors_theme) {
    // Zeroed so that a kind without a theme doesn't show the previous button's colours.
    kind->colors = {};
    return false;
  }
  // A copy by value: the mixes and swaps that follow never reach the theme itself.
  kind->colors = *kind->colors_theme;
  return true;
}

/* The key, animation or driven colour of state (that precedence), or null. */
static const unsigned char *widget_anim_color(const uiWidgetStateColors *wcol_state, int state,
                                              bool selected)
{
  if (!wcol_state) {
    return nullptr;
  }
  if (state & BUT_KEY_ON_FRAME) {
    return selected ? wcol_state->inner_key_sel : wcol_state->inner_key;
  }
  if (state & BUT_ANIMATED) {
    return selected ? wcol_state->inner_anim_sel : wcol_state->inner_anim;
  }
  if (state & BUT_DRIVEN) {
    return selected ? wcol_state->inner_driven_sel : wcol_state->inner_driven;
  }
  return nullptr;
}

// Without state colours the factor is 0, which makes widget_state_mix do nothing.
static float widget_state_blend(const uiWidgetKind *kind)
{
  return kind->colors_state ? kind->colors_state->blend : 0.0f;
}

void widget_state_regular(uiWidgetKind *kind, int state)
{
  if (!widget_state_begin(kind)) {
    return;
  }
  uiWidgetColors &wcol = kind->colors;
  const bool selected = state & BUT_SELECT;
  // Selection comes before the mix, so an animation colour tints the selected fill instead of
  // being overwritten by it.
  if (selected) {
    copy_rgba(wcol.inner, wcol.inner_sel);
  }
  if (const unsigned char *target = widget_anim_color(kind->colors_state, state, selected)) {
    widget_state_mix(wcol.inner, target, widget_state_blend(kind));
  }
  if (selected) {
    copy_rgb(wcol.text, wcol.text_sel);
    // Exchanging the shades makes the button look pressed in; a field being edited keeps its
    // normal gradient.
    if (!(state & BUT_TEXTEDIT_DRAW)) {
      std::swap(wcol.shadetop, wcol.shadedown);
    }
  } else if (state & BUT_ACTIVE_NOW) {
    widget_state_highlight(wcol.inner);
  }
}

void widget_state_slider(uiWidgetKind *kind, int state)
{
  widget_state_regular(kind, state);
  // widget_state_regular doesn't report a missing theme, so it is tested again here.
  if (!kind->colors_theme) {
    return;
  }
  if (const unsigned char *target =
          widget_anim_color(kind->colors_state, state, state & BUT_SELECT)) {
    widget_state_mix(kind->colors.item, target, widget_state_blend(kind) - 0.2f);
  }
}

void widget_state_plain_text(uiWidgetKind *kind, int state)
{
  widget_state_regular(kind, state);
  if (!kind->colors_theme) {
    return;
  }
  // Must follow the regular callback, which writes the selected text colour itself.
  UI_theme_color_get_bytes4((state & BUT_SELECT) ? THC_TEXT_HI : THC_TEXT, kind->colors.text);
}

void widget_state_theme_only(uiWidgetKind *kind, int /*state*/)
{
  widget_state_begin(kind);
}

void widget_state_menu_opener(uiWidgetKind *kind, int state)
{
  if (!widget_state_begin(kind)) {
    return;
  }
  uiWidgetColors &wcol = kind->colors;
  copy_rgba(wcol.inner, wcol.inner_sel);
  // inner already holds the selected colour here, so the outline blends into the fill.
  copy_rgb(wcol.outline, wcol.inner);
  if (state & BUT_ACTIVE_NOW) {
    copy_rgb(wcol.text, wcol.text_sel);
  }
}

void widget_state_menu_entry(uiWidgetKind *kind, int state)
{
  if (!widget_state_begin(kind)) {
    return;
  }
  uiWidgetColors &wcol = kind->colors;
  // Tested first, so a disabled entry under the pointer isn't highlighted. Its text lies half way
  // between the two text colours: 0 and 255 give 127.
  if (state & (BUT_DISABLED | BUT_INACTIVE)) {
    for (int i = 0; i < 3; i++) {
      wcol.text[i] = static_cast<unsigned char>((wcol.text[i] + wcol.text_sel[i]) / 2);
    }
  } else if (state & BUT_ACTIVE_NOW) {
    copy_rgba(wcol.inner, wcol.inner_sel);
    copy_rgb(wcol.text, wcol.text_sel);
    wcol.shaded = 1;
  }
}
