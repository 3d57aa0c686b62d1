/* The colour picker popup: its block, the callbacks of its buttons that keep the colour field,
 * the RGB and HSV sliders and the hexadecimal text in step, and the wheel over it. */
#include "UI_color_picker.h"

#include "QKE_global.h"
#include "QVI_math_color.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "UI_interface.h"
#include "UI_popup_handle.h"
#include "WM_event_types.h"
#include "interface_draw.h"
#include "interface_intern.h"
#include "userdef_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

/* uiBlock.flag bit that keeps a popup open when the pointer leaves it. */
constexpr unsigned int k_block_keep_open = 0x2;
/* uiBlock.direction: above the opener. */
constexpr short k_direction_top = 1;
// Passed unchanged as the icon of the button that starts the eyedropper operator.
constexpr int k_icon_eyedropper = 35;
// Characters of hexadecimal text, without the terminator: the buffer has one byte more. "#RRGGBB"
// takes 7 and fits.
constexpr int k_hex_capacity = 8;
// Size of the local arrays that hold a whole property. Longer properties are refused, because the
// array read fills in every element.
constexpr int k_color_max = 32;

// The values edited by the mode, HSV and hexadecimal buttons, which have no property of their own
// to write to.
struct PickerState {
  short mode;
  float hsv[3];
  char hex[k_hex_capacity + 1];
};
// Shared by every picker and kept between openings, so the last mode chosen comes back. The
// buttons hold pointers into it, so it has to outlive any picker block.
PickerState g_picker = {0, {0.0f, 0.0f, 0.0f}, "000000"};

void hsv_from_rgb(const float rgb[3], float hsv[3])
{
  QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &hsv[0], &hsv[1], &hsv[2]);
}

void rgb_from_hsv(const float hsv[3], float rgb[3])
{
  QVI_color_hsv_to_rgb(hsv[0], hsv[1], hsv[2], &rgb[0], &rgb[1], &rgb[2]);
}

/* The hexadecimal text of a stored colour: display values when colour-managed, fractional
 * parts above 1, each channel times 255 truncated. The conversion to display values gives
 * 0.99999994 for 1, so truncation allows a thousandth of a step (pure red stays FF). */
void hex_from_rgb(const float rgb[3], int managed, char out[k_hex_capacity + 1])
{
  float c[3] = {rgb[0], rgb[1], rgb[2]};
  if (managed) {
    QVI_color_linear_to_srgb_v3(c, c);
  }
  int bytes[3];
  for (int i = 0; i < 3; i++) {
    // Exactly 1 is left alone, while larger values keep only their fraction: 1.25 becomes 0.25,
    // which gives 63 or 3F, and 2.0 becomes 00.
    if (c[i] > 1.0f) {
      c[i] -= std::floor(c[i]);
    }
    // The clamp also turns negative channels into 00, which "%02X" would otherwise print with too
    // many digits.
    bytes[i] = std::clamp(int(c[i] * 255.0f + 1e-3f), 0, 255);
  }
  std::snprintf(out, k_hex_capacity + 1, "%02X%02X%02X", bytes[0], bytes[1], bytes[2]);
}

// Finds the first button bound to a property. The colour field and the RGB sliders all share the
// swatch's property, so any of them will do for reading or writing it.
uiBut *property_button(uiBlock *block)
{
  for (uiBut *b = static_cast<uiBut *>(block->buttons.first); b; b = b->next) {
    if (b->prop_ref) {
      return b;
    }
  }
  return nullptr;
}

/* The colour property's first three floats; false when it has fewer. */
bool property_color_read(PointerRNA *ptr, PropertyRNA *prop, float rgb[3])
{
  if (!prop || RNA_property_value_type(prop) != PROP_FLOAT) {
    return false;
  }
  const int len = RNA_property_array_count(ptr, prop);
  if (len < 3 || len > k_color_max) {
    return false;
  }
  float values[k_color_max];
  RNA_property_float_read_array(ptr, prop, values);
  std::memcpy(rgb, values, sizeof(float) * 3);
  return true;
}

// Reads the whole array before writing so that elements after the third survive: a four-element
// colour keeps its last value. Properties that are not float or have an unsuitable length are left
// untouched.
void property_color_write(PointerRNA *ptr, PropertyRNA *prop, const float rgb[3])
{
  if (!prop || RNA_property_value_type(prop) != PROP_FLOAT) {
    return;
  }
  const int len = RNA_property_array_count(ptr, prop);
  if (len < 3 || len > k_color_max) {
    return;
  }
  float values[k_color_max];
  RNA_property_float_read_array(ptr, prop, values);
  std::memcpy(values, rgb, sizeof(float) * 3);
  RNA_property_float_write_array(ptr, prop, values);
}

/* After a change: the popup's colour, the swatch follows through POPUP_UPDATED. */
void picker_changed(uiBlock *block, const float rgb[3])
{
  uiPickerUpdateButtons(block, rgb);
  if (block->handle) {
    std::memcpy(block->handle->chosen_vector, rgb, sizeof(float) * 3);
    block->handle->menu_result = POPUP_UPDATED;
  }
}

/* A new colour from the HSV or hexadecimal entry: into the property, then every button. */
void picker_color_set(uiBlock *block, const float rgb[3])
{
  if (uiBut *pbut = property_button(block)) {
    property_color_write(&pbut->prop_owner, pbut->prop_ref, rgb);
  }
  picker_changed(block, rgb);
}

// Prefers the property and falls back on the colour kept in the popup's handle. On false rgb has
// not been filled in and must not be used.
bool picker_color_get(uiBlock *block, float rgb[3])
{
  uiBut *pbut = property_button(block);
  if (pbut && property_color_read(&pbut->prop_owner, pbut->prop_ref, rgb)) {
    return true;
  }
  if (block->handle) {
    std::memcpy(rgb, block->handle->chosen_vector, sizeof(float) * 3);
    return true;
  }
  return false;
}

// Adds the two linked parts of the colour field in the layout chosen by the user preference; any
// value other than 1 to 3 gives the circle. The circle has its strip on the right, while the
// squares have theirs underneath.
void color_field_add(uiBlock *block, PointerRNA *ptr, const char *propname)
{
  struct Field {
    int type, extra1, x, y, w, h;
  };
  static const Field circle[2] = {{BTYPE_HSVCIRCLE, 0, 0, 0, 150, 150},
                                  {BTYPE_HSVCUBE, 9, 156, 0, 14, 150}};
  static const Field square_sv[2] = {{BTYPE_HSVCUBE, 0, 0, 20, 170, 150},
                                     {BTYPE_HSVCUBE, 3, 0, 0, 170, 14}};
  static const Field square_hs[2] = {{BTYPE_HSVCUBE, 2, 0, 20, 170, 150},
                                     {BTYPE_HSVCUBE, 5, 0, 0, 170, 14}};
  static const Field square_hv[2] = {{BTYPE_HSVCUBE, 1, 0, 20, 170, 150},
                                     {BTYPE_HSVCUBE, 4, 0, 0, 170, 14}};
  const Field *fields = circle;
  switch (QKE_userdef.color_picker_type) {
    case 1:
      fields = square_sv;
      break;
    case 2:
      fields = square_hs;
      break;
    case 3:
      fields = square_hv;
      break;
    default:
      break;
  }
  for (int i = 0; i < 2; i++) {
    const Field &f = fields[i];
    // Index -1 binds the button to the colour as a whole, where the RGB sliders pass the number of
    // their channel.
    uiBut *but = uiButDefineR(block, f.type, 0, "", f.x, f.y, short(f.w), short(f.h), ptr,
                              propname, -1, 0.0f, 0.0f, float(f.extra1), 0.0f, "");
    if (but) {
      // The button is its own argument, as the callback receives nothing else from which to reach
      // the block.
      uiButCallbackSet(but, uiPickerPropertyChanged, but, nullptr);
    }
  }
}

} // namespace

int uiPickerModeGet(void) { return g_picker.mode; }

const char *uiPickerHexGet(void) { return g_picker.hex; }

// Builds the buttons of all three modes at once, the RGB, HSV and hexadecimal entries lying over
// each other from y -60 downwards, and lets uiPickerShowMode hide the unused ones. Switching mode
// thus only changes flags. colormanaged must already be set on the block, since the hexadecimal
// text depends on it.
void uiPickerBlockFill(PointerRNA *ptr, uiBlock *block, float rgb[3], PropertyRNA *prop)
{
  // If the property cannot be read as a colour, rgb keeps what the caller put in it and the picker
  // starts from that.
  property_color_read(ptr, prop, rgb);
  hsv_from_rgb(rgb, g_picker.hsv);
  const char *propname = prop ? RNA_property_identifier_get(prop) : "";

  color_field_add(block, ptr, propname);

  uiBlockAlignStart(block);
  const struct {
    const char *label;
    int x, value;
  } modes[3] = {{"RGB", 0, 0}, {"HSV", 56, 1}, {"Hex", 113, 2}};
  for (const auto &m : modes) {
    uiBut *but = uiButDefineShort(block, BTYPE_RADIO, 0, m.label, m.x, -30, 56, 20,
                                  &g_picker.mode, 0.0f, float(m.value), 0, 0, "");
    if (but) {
      uiButCallbackSet(but, uiPickerModeChanged, but, nullptr);
    }
  }
  uiBlockAlignStop(block);

  uiBut *eyedropper = uiButDefineIconOperator(block, BTYPE_PUSH, "UI_OT_eyedropper", 0,
                                              k_icon_eyedropper, 150, -60, 20, 20, "");
  if (eyedropper) {
    uiButCallbackSet(eyedropper, uiPickerClose, eyedropper, nullptr);
  }

  // The letter followed by a space is more than display text: uiPickerShowMode and
  // uiPickerUpdateButtons recognise the sliders by it. Changing a label means changing both.
  static const char *const rgb_labels[3] = {"R ", "G ", "B "};
  static const char *const hsv_labels[3] = {"H ", "S ", "V "};
  uiBlockAlignStart(block);
  for (int i = 0; i < 3; i++) {
    uiBut *but = uiButDefineR(block, BTYPE_NUMSLIDER, 0, rgb_labels[i], 0, -60 - 20 * i, 140, 20,
                              ptr, propname, i, 0.0f, 0.0f, 0.0f, 0.0f, "");
    if (but) {
      uiButCallbackSet(but, uiPickerPropertyChanged, but, nullptr);
    }
  }
  uiBlockAlignStop(block);
  uiBlockAlignStart(block);
  for (int i = 0; i < 3; i++) {
    // Bound straight to the shared HSV values, so moving a slider alters g_picker.hsv and
    // uiPickerHsvChanged has to carry the change on to the property.
    uiBut *but = uiButDefineFloat(block, BTYPE_NUMSLIDER, 0, hsv_labels[i], 0, -60 - 20 * i, 140,
                                  20, &g_picker.hsv[i], 0.0f, 1.0f, 10, 3, "");
    if (but) {
      uiButCallbackSet(but, uiPickerHsvChanged, but, nullptr);
    }
  }
  uiBlockAlignStop(block);

  // The text is written before the button that edits this same buffer is defined.
  hex_from_rgb(rgb, block->colormanaged, g_picker.hex);
  uiBut *hex = uiButDefine(block, BTYPE_TEXT, 0, "Hex: ", 0, -60, 140, 20, g_picker.hex, 0.0f,
                           float(k_hex_capacity), 0, 0, "Hex triplet for color (#RRGGBB)");
  if (hex) {
    uiButCallbackSet(hex, uiPickerHexChanged, hex, nullptr);
  }
  uiButDefine(block, BTYPE_LABEL, 0, "(Gamma Corrected)", 0, -80, 140, 20, nullptr, 0, 0, 0, 0,
              "");

  // Comes last, because it can only hide buttons that are already in the block.
  uiPickerShowMode(block, g_picker.mode);
}

// Sorts the buttons by type and label. Those it does not recognise, such as the mode buttons, the
// eyedropper and the unlabelled colour field, keep their flag and stay visible in every mode.
void uiPickerShowMode(uiBlock *block, int mode)
{
  for (uiBut *b = static_cast<uiBut *>(block->buttons.first); b; b = b->next) {
    const char *label = b->label;
    if (!label || !label[0]) {
      continue;
    }
    bool shown;
    if (b->type == BTYPE_LABEL) {
      // Recognises the "(Gamma Corrected)" note by its second character, the first being the
      // bracket.
      if (label[1] != 'G') {
        continue;
      }
      shown = mode == 2;
    }
    else if (b->type == BTYPE_NUMSLIDER || b->type == BTYPE_TEXT) {
      // Must be tested before the first letters: "Hex: " starts with H and would otherwise be
      // shown with the HSV sliders.
      if (label[1] == 'e') {
        shown = mode == 2;
      }
      else if (std::strchr("RGB", label[0])) {
        shown = mode == 0;
      }
      else if (std::strchr("HSV", label[0])) {
        shown = mode == 1;
      }
      else {
        continue;
      }
    }
    else {
      continue;
    }
    if (shown) {
      b->flag &= ~BUT_HIDDEN;
    }
    else {
      b->flag |= BUT_HIDDEN;
    }
  }
}

// Brings every button into step with one colour. It sets values directly and calls none of the
// buttons' callbacks, so a change does not trigger further changes.
void uiPickerUpdateButtons(uiBlock *block, const float rgb[3])
{
  // Done before the loop, as the H, S and V cases below take their values from here.
  hsv_from_rgb(rgb, g_picker.hsv);
  float vec[3] = {rgb[0], rgb[1], rgb[2]};
  for (uiBut *b = static_cast<uiBut *>(block->buttons.first); b; b = b->next) {
    if (b->prop_ref) {
      // Buttons bound to the property take the whole colour, including each RGB slider. The R, G
      // and B cases further down therefore apply only to sliders without a property.
      ui_set_but_vectorf(b, vec);
    }
    else if (b->label && std::strcmp(b->label, "Hex: ") == 0) {
      hex_from_rgb(rgb, block->colormanaged, g_picker.hex);
    }
    else if (b->label && b->label[0] && b->label[1] == ' ') {
      switch (b->label[0]) {
        case 'R':
          ui_but_set_value(b, rgb[0]);
          break;
        case 'G':
          ui_but_set_value(b, rgb[1]);
          break;
        case 'B':
          ui_but_set_value(b, rgb[2]);
          break;
        case 'H':
          ui_but_set_value(b, g_picker.hsv[0]);
          break;
        case 'S':
          ui_but_set_value(b, g_picker.hsv[1]);
          break;
        case 'V':
          ui_but_set_value(b, g_picker.hsv[2]);
          break;
        default:
          break;
      }
    }
    ui_but_update(b);
  }
}

// Runs for the colour field and the RGB sliders, whose edit has already gone into the property.
// The colour is read back from there and passed to the other buttons; nothing is written to the
// property itself by this function.
void uiPickerPropertyChanged(bContext * /*C*/, void *arg, void * /*arg2*/)
{
  uiBut *but = static_cast<uiBut *>(arg);
  if (!but || !but->prop_ref) {
    return;
  }
  float rgb[3];
  if (!property_color_read(&but->prop_owner, but->prop_ref, rgb)) {
    return;
  }
  picker_changed(but->block, rgb);
}

void uiPickerHsvChanged(bContext * /*C*/, void *arg, void * /*arg2*/)
{
  uiBut *but = static_cast<uiBut *>(arg);
  float rgb[3] = {0.0f, 0.0f, 0.0f};
  // All three components are converted together, whichever slider moved. The shared HSV values are
  // then worked out afresh from the RGB result in uiPickerUpdateButtons.
  rgb_from_hsv(g_picker.hsv, rgb);
  picker_color_set(but->block, rgb);
}

/* Up to three two-digit numbers after an optional '#'; channels without one keep their
 * value, and a text with none leaves the colour as it was. */
void uiPickerHexChanged(bContext * /*C*/, void *arg, void * /*arg2*/)
{
  uiBut *but = static_cast<uiBut *>(arg);
  uiBlock *block = but->block;
  float rgb[3];
  // The present colour is fetched first because a short text replaces only some of its channels.
  if (!picker_color_get(block, rgb)) {
    return;
  }
  const char *text = g_picker.hex[0] == '#' ? g_picker.hex + 1 : g_picker.hex;
  unsigned int bytes[3] = {0, 0, 0};
  // Each field takes at most two digits: "FF8000" gives 255, 128 and 0, while "FFF" gives 255 and
  // 15 with a count of 2, so blue stays as it was.
  const int read = std::sscanf(text, "%02x%02x%02x", &bytes[0], &bytes[1], &bytes[2]);
  // Covers both 0 for text that is not hexadecimal and the negative result for empty text. The
  // field is then rewritten from the unchanged colour, so it does not go on showing the rejected
  // entry.
  if (read <= 0) {
    hex_from_rgb(rgb, block->colormanaged, g_picker.hex);
    return;
  }
  for (int i = 0; i < read; i++) {
    const float c = float(bytes[i]) / 255.0f;
    // The typed digits are display values, so a managed colour is converted back to linear, the
    // reverse of what hex_from_rgb does. Unmanaged, 128 is stored as about 0.502.
    rgb[i] = block->colormanaged ? QVI_color_srgb_to_linear(c) : c;
  }
  picker_color_set(block, rgb);
}

void uiPickerModeChanged(bContext * /*C*/, void *arg, void * /*arg2*/)
{
  uiBut *but = static_cast<uiBut *>(arg);
  uiPickerShowMode(but->block, int(ui_but_get_value(but)));
}

// Marks the popup as accepted instead of freeing anything, so the button and block stay valid
// while the callback returns. A block without a handle has no popup to close.
void uiPickerClose(bContext * /*C*/, void *arg, void * /*arg2*/)
{
  uiBut *but = static_cast<uiBut *>(arg);
  if (but && but->block->handle) {
    but->block->handle->menu_result = POPUP_ACCEPTED;
  }
}

// Changes the brightness by 0.05 a notch and returns 1 when the event was used. The colour goes
// through the first HSV cube that is not being dragged; the circle layout has one as its side
// strip, so this works there too.
int uiPickerWheelEvent(bContext * /*C*/, uiBlock *block, const void *event_arg)
{
  const wmEvent *event = static_cast<const wmEvent *>(event_arg);
  if (event->kind != WHEELUPMOUSE && event->kind != WHEELDOWNMOUSE) {
    return 0;
  }
  const float step = event->kind == WHEELUPMOUSE ? 0.05f : -0.05f;
  for (uiBut *b = static_cast<uiBut *>(block->buttons.first); b; b = b->next) {
    if (b->type != BTYPE_HSVCUBE || b->active) {
      continue;
    }
    float rgb[3];
    ui_get_but_vectorf(b, rgb);
    float hsv[3];
    hsv_from_rgb(rgb, hsv);
    // Stops at the ends: 0.98 plus a notch gives 1, not 1.03.
    hsv[2] = std::clamp(hsv[2] + step, 0.0f, 1.0f);
    rgb_from_hsv(hsv, rgb);
    ui_set_but_vectorf(b, rgb);
    picker_changed(block, rgb);
    return 1;
  }
  return 0;
}

// Builds the popup's block for the swatch passed as arg. Without a handle, its region or a swatch
// it returns null and creates nothing.
uiBlock *uiColorPickerBlock(bContext *C, uiPopupBlockHandle *handle, void *arg)
{
  uiBut *swatch = static_cast<uiBut *>(arg);
  if (!handle || !handle->region || !swatch) {
    return nullptr;
  }
  uiBlock *block = uiBlockCreate(C, handle->region, "colorpicker", EMBOSS_NORMAL);
  // Taken from the swatch in place of the scene setting that uiBlockCreate applied, and needed
  // before the fill, which formats the hexadecimal text with it.
  block->colormanaged = ui_but_color_managed(swatch);
  // A swatch being edited holds its current colour in the edit state, so that is used in
  // preference to the stored value.
  if (swatch->active) {
    std::memcpy(handle->chosen_vector, swatch->active->edit_vector, sizeof(float) * 3);
  }
  else {
    ui_get_but_vectorf(swatch, handle->chosen_vector);
  }
  uiPickerBlockFill(&swatch->prop_owner, block, handle->chosen_vector, swatch->prop_ref);
  // Assigned and not added, so flags set while creating and filling the block are dropped.
  block->flag = BLOCK_MENU | BLOCK_STAY_OPEN | k_block_keep_open;
  uiBlockBoundsSet(block, 10);
  block->event_func = uiPickerWheelEvent;
  uiBlockDirectionSet(block, k_direction_top);
  // From here the callbacks can report their result through the handle, and uiBlocksFreeInactive
  // leaves the block alone between redraws.
  block->handle = handle;
  return block;
}
