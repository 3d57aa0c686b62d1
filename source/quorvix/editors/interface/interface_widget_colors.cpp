/* The built-in widget colour sets of a theme. */
#include "UI_resources.h"

#include "theme_types.h"

#include <algorithm>
#include <initializer_list>

using Rgba = std::initializer_list<unsigned char>;

// Each list is copied in full and its length is not checked, so a list must not hold more bytes
// than the array it goes to, and a shorter one leaves the last bytes of that array as they were.
// The six colours share one type, so two swapped arguments still compile: the order is outline,
// inner, inner_sel, item, text, text_sel.
static void set(uiWidgetColors &wcol, Rgba outline, Rgba inner, Rgba inner_sel, Rgba item,
                Rgba text, Rgba text_sel, short shaded, short shadetop, short shadedown)
{
  std::copy(outline.begin(), outline.end(), wcol.outline);
  std::copy(inner.begin(), inner.end(), wcol.inner);
  std::copy(inner_sel.begin(), inner_sel.end(), wcol.inner_sel);
  std::copy(item.begin(), item.end(), wcol.item);
  std::copy(text.begin(), text.end(), wcol.text);
  std::copy(text_sel.begin(), text_sel.end(), wcol.text_sel);
  // The three numbers are positional too: 1, 15, -15 gives shaded 1, shadetop 15 and shadedown
  // -15. The offsets can be negative, so they must stay signed.
  wcol.shaded = shaded;
  wcol.shadetop = shadetop;
  wcol.shadedown = shadedown;
}

// An array parameter is really a pointer, so the 4 is not enforced: the length of src alone
// decides how many bytes are written.
static void copy(unsigned char dst[4], Rgba src)
{
  std::copy(src.begin(), src.end(), dst);
}

// Overwrites the colour sets in place, so earlier edits to them are lost; tui must not be null.
// Alpha matters in some sets: wcol_menu_item has an inner alpha of 0, so an unselected entry has
// no fill of its own, while wcol_menu_back uses 230 to let a little of the background through.
void UI_widget_colors_default(ThemeUI *tui)
{
  set(tui->wcol_regular, {25, 25, 25, 255}, {153, 153, 153, 255}, {100, 100, 100, 255},
      {25, 25, 25, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, 0, 0, 0);
  set(tui->wcol_tool, {25, 25, 25, 255}, {153, 153, 153, 255}, {100, 100, 100, 255},
      {25, 25, 25, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, 1, 15, -15);
  set(tui->wcol_text, {25, 25, 25, 255}, {153, 153, 153, 255}, {153, 153, 153, 255},
      {90, 90, 90, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, 1, 0, 25);
  set(tui->wcol_radio, {0, 0, 0, 255}, {70, 70, 70, 255}, {86, 128, 194, 255}, {255, 255, 255, 255},
      {255, 255, 255, 255}, {0, 0, 0, 255}, 1, 15, -15);
  set(tui->wcol_option, {0, 0, 0, 255}, {70, 70, 70, 255}, {70, 70, 70, 255}, {255, 255, 255, 255},
      {0, 0, 0, 255}, {255, 255, 255, 255}, 1, 15, -15);
  set(tui->wcol_toggle, {25, 25, 25, 255}, {153, 153, 153, 255}, {100, 100, 100, 255},
      {25, 25, 25, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, 0, 0, 0);
  set(tui->wcol_num, {25, 25, 25, 255}, {180, 180, 180, 255}, {153, 153, 153, 255},
      {90, 90, 90, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, 1, -20, 0);
  set(tui->wcol_numslider, {25, 25, 25, 255}, {180, 180, 180, 255}, {153, 153, 153, 255},
      {128, 128, 128, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, 1, -20, 0);
  set(tui->wcol_menu, {0, 0, 0, 255}, {70, 70, 70, 255}, {70, 70, 70, 255}, {255, 255, 255, 255},
      {255, 255, 255, 255}, {204, 204, 204, 255}, 1, 15, -15);
  set(tui->wcol_pulldown, {0, 0, 0, 255}, {63, 63, 63, 255}, {86, 128, 194, 255},
      {255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, 0, 25, -20);
  set(tui->wcol_menu_back, {0, 0, 0, 255}, {25, 25, 25, 230}, {45, 45, 45, 230},
      {100, 100, 100, 255}, {160, 160, 160, 255}, {255, 255, 255, 255}, 0, 25, -20);
  set(tui->wcol_menu_item, {0, 0, 0, 255}, {0, 0, 0, 0}, {86, 128, 194, 255}, {255, 255, 255, 255},
      {255, 255, 255, 255}, {0, 0, 0, 255}, 0, 38, 0);
  set(tui->wcol_box, {25, 25, 25, 255}, {128, 128, 128, 255}, {100, 100, 100, 255},
      {25, 25, 25, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, 0, 0, 0);
  set(tui->wcol_scroll, {50, 50, 50, 180}, {80, 80, 80, 180}, {100, 100, 100, 180},
      {128, 128, 128, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, 1, 5, -5);
  set(tui->wcol_list_item, {0, 0, 0, 255}, {0, 0, 0, 0}, {86, 128, 194, 255}, {0, 0, 0, 255},
      {0, 0, 0, 255}, {0, 0, 0, 255}, 0, 0, 0);
  // This is a reference, so the copies below land in the theme itself; a plain local would fill a
  // temporary and leave the theme unchanged.
  uiWidgetStateColors &state = tui->wcol_state;
  copy(state.inner_anim, {115, 190, 76, 255});
  copy(state.inner_anim_sel, {90, 166, 51, 255});
  copy(state.inner_key, {240, 235, 100, 255});
  copy(state.inner_key_sel, {215, 211, 75, 255});
  copy(state.inner_driven, {180, 0, 255, 255});
  copy(state.inner_driven_sel, {153, 0, 230, 255});
  state.blend = 0.5f;
}
