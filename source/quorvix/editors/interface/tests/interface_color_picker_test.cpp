/* The colour picker's block: its colour field by preference, the entry modes kept between
 * openings, the hexadecimal text in and out (colour-managed or not), the wheel over it, and the
 * popup block's settings, on a colour property of the test type. */
#include "interface_test_fixture.h"

#include "UI_color_picker.h"
#include "UI_popup_handle.h"

#include "QVI_math_color.h"
#include "WM_event_types.h"
#include "userdef_types.h"

#include <cstring>

namespace
{

// Fills the colour picker's block on two colour properties and checks what its buttons show and
// write. Both properties read and write the globals here, so a test sets a global, fills a block,
// acts on a button and looks at the global again. Buttons are found by label; after setting one, a
// test calls the picker's callback itself, since no events are handled here. The entry mode and
// the hexadecimal text belong to no single block, so SetUp puts the mode back to RGB before each
// test.
float g_color[3];
float g_gamma_color[3];

class ColorPickerTest : public InterfaceTest
{
protected:
  uiBlock *block = nullptr;
  UserDef saved_userdef = {};

  void SetUp() override
  {
    InterfaceTest::SetUp();
    saved_userdef = QKE_userdef;
    // The accessors capture nothing, as they are passed as plain function pointers; this is why
    // the colours are globals.
    define_color(lamp_type, "color", PROP_COLOR, [](PointerRNA *, float *v) {
      std::memcpy(v, g_color, sizeof(g_color));
    }, [](PointerRNA *, const float *v) { std::memcpy(g_color, v, sizeof(g_color)); });
    define_color(lamp_type, "gamma_color", PROP_COLOR_GAMMA, [](PointerRNA *, float *v) {
      std::memcpy(v, g_gamma_color, sizeof(g_gamma_color));
    }, [](PointerRNA *, const float *v) {
      std::memcpy(g_gamma_color, v, sizeof(g_gamma_color));
    });
    set_color(0, 0, 0);
    // Has to follow the definitions above, because it fills a block on the "color" property.
    uiPickerShowModeReset();
  }

  void TearDown() override
  {
    QKE_userdef = saved_userdef;
    InterfaceTest::TearDown();
  }

  static void define_color(StructRNA *srna, const char *name, int subtype,
                           void (*get)(PointerRNA *, float *),
                           void (*set)(PointerRNA *, const float *))
  {
    PropertyRNA *prop = def_prop(srna, name, PROP_FLOAT, subtype);
    RNA_def_property_array(prop, 3);
    RNA_def_property_range(prop, 0, 1);
    // The accessors are fields of the float property type. The cast holds because the property was
    // just made as PROP_FLOAT.
    auto *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
    fprop->getarray = get;
    fprop->setarray = set;
  }

  /* The shared mode back to RGB, as a fresh program starts. */
  void uiPickerShowModeReset()
  {
    uiBlock *b = region_block("reset");
    float rgb[3] = {0, 0, 0};
    uiPickerBlockFill(&ptr, b, rgb, prop("color"));
    for (uiBut *but = first(b); but; but = but->next) {
      if (but->type == BTYPE_RADIO && but->label && std::strcmp(but->label, "RGB") == 0) {
        // A radio button's hard_max is the mode it stands for. Writing it changes the shared mode,
        // which remains after this block is dropped.
        ui_but_set_value(but, but->hard_max);
      }
    }
    drop(b);
  }

  /* Blocks are linked into the region's list when made. */
  void drop(uiBlock *b)
  {
    // Unlinked before it is freed, or the region's list would keep a pointer to freed memory.
    QVI_list_unlink(&region.uiblocks, b);
    uiBlockFree(C, b);
  }

  static void set_color(float r, float g, float b)
  {
    g_color[0] = r;
    g_color[1] = g;
    g_color[2] = b;
  }

  PropertyRNA *prop(const char *name) { return RNA_struct_lookup_property(&ptr, name); }

  static uiBut *first(uiBlock *b) { return static_cast<uiBut *>(b->buttons.first); }

  // Compares the whole label, including trailing spaces: "Hex" is the mode button and "Hex: " the
  // text field. The result is null when nothing matches.
  uiBut *find(uiBlock *b, const char *label)
  {
    for (uiBut *but = first(b); but; but = but->next) {
      if (but->label && std::strcmp(but->label, label) == 0) {
        return but;
      }
    }
    return nullptr;
  }

  uiBlock *fill(int managed, const char *propname = "color")
  {
    block = region_block("colorpicker");
    // Set before the fill, which uses it to make the hexadecimal text.
    block->colormanaged = managed;
    // Only a placeholder: the picker shows the property's colour, as the hexadecimal tests
    // confirm.
    float rgb[3] = {0, 0, 0};
    uiPickerBlockFill(&ptr, block, rgb, prop(propname));
    return block;
  }

  void type_hex(const char *text)
  {
    uiBut *hex = find(block, "Hex: ");
    ASSERT_NE(hex, nullptr);
    // Storing the text does not change the colour yet; the callback after it parses the text and
    // writes the property.
    ASSERT_TRUE(ui_but_set_string(C, hex, text));
    uiPickerHexChanged(C, hex, nullptr);
  }
};

TEST_F(ColorPickerTest, ColourFieldFollowsThePreference)
{
  struct Case {
    int kind;
    int field_type, field_extra, field_w, strip_extra, strip_y;
  };
  // The wheel is 20 pixels narrower than the square fields, and each kind of field has its own
  // kind of strip.
  const Case cases[] = {
      {0, BTYPE_HSVCIRCLE, 0, 150, 9, 0},
      {1, BTYPE_HSVCUBE, 0, 170, 3, 0},
      {2, BTYPE_HSVCUBE, 2, 170, 5, 0},
      {3, BTYPE_HSVCUBE, 1, 170, 4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    QKE_userdef.color_picker_type = short(c.kind);
    fill(0);
    // The tests rely on the order in the block: the colour field is the first button and its strip
    // the second.
    uiBut *field = first(block);
    ASSERT_NE(field, nullptr);
    uiBut *strip = field->next;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(field->type, c.field_type);
    EXPECT_EQ(field->extra1, float(c.field_extra));
    EXPECT_EQ(field->x2 - field->x1, float(c.field_w));
    EXPECT_EQ(strip->type, BTYPE_HSVCUBE);
    EXPECT_EQ(strip->extra1, float(c.strip_extra));
    EXPECT_EQ(field->prop_ref, prop("color")) << "bound to the swatch's property";
    drop(block);
  }
}

TEST_F(ColorPickerTest, ModesShowTheirEntriesAndAreKeptForTheNextPicker)
{
  fill(0);
  const char *rgb_only[] = {"R ", "G ", "B "};
  for (const char *label : rgb_only) {
    EXPECT_FALSE(find(block, label)->flag & BUT_HIDDEN) << label;
  }
  EXPECT_TRUE(find(block, "H ")->flag & BUT_HIDDEN);
  EXPECT_TRUE(find(block, "Hex: ")->flag & BUT_HIDDEN);
  EXPECT_TRUE(find(block, "(Gamma Corrected)")->flag & BUT_HIDDEN);
  uiBut *hex_mode = find(block, "Hex");
  ASSERT_NE(hex_mode, nullptr);
  ui_but_set_value(hex_mode, hex_mode->hard_max);
  // Setting the radio button changes only the mode; the callback then hides and shows the entries
  // to match.
  uiPickerModeChanged(C, hex_mode, nullptr);
  EXPECT_FALSE(find(block, "Hex: ")->flag & BUT_HIDDEN);
  EXPECT_TRUE(find(block, "R ")->flag & BUT_HIDDEN);
  drop(block);

  // Filled again without a reset, so the Hex mode can come only from the state kept after the
  // first block was dropped.
  fill(0);
  EXPECT_EQ(uiPickerModeGet(), 2);
  EXPECT_FALSE(find(block, "Hex: ")->flag & BUT_HIDDEN) << "reopened in Hex";
  EXPECT_FALSE(find(block, "(Gamma Corrected)")->flag & BUT_HIDDEN);
  EXPECT_TRUE(find(block, "V ")->flag & BUT_HIDDEN);
  drop(block);
}

TEST_F(ColorPickerTest, HexTextOfTheColourShowsDisplayValues)
{
  struct Case {
    const char *name;
    int managed;
    float value;
    const char *hex;
  };
  // Channels are cut down, not rounded: 0.5 * 255 = 127.5 gives 7F. Linear 0.5 is displayed as
  // about 0.7354, and 187.5 gives BB.
  const Case cases[] = {
      {"linear half, colour-managed", 1, 0.5f, "BBBBBB"},
      {"half, plain", 0, 0.5f, "7F7F7F"},
      {"white", 0, 1.0f, "FFFFFF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set_color(c.value, c.value, c.value);
    fill(c.managed);
    EXPECT_STREQ(uiPickerHexGet(), c.hex);
    drop(block);
  }
}

TEST_F(ColorPickerTest, TypedHexSetsTheColour)
{
  struct Case {
    const char *name;
    int managed;
    const char *text;
    float r, g, b;
  };
  // BC is 188, or 0.737 as displayed, and that is 0.5029 in linear light. 00 and FF are the same
  // either way. Channels with no number in the text keep the values set before the fill.
  const Case cases[] = {
      {"plain", 0, "FF0000", 1, 0, 0},
      {"with a hash", 0, "#FF0000", 1, 0, 0},
      {"colour-managed", 1, "FF0000", 1, 0, 0},
      {"colour-managed with a hash", 1, "#ff0000", 1, 0, 0},
      {"colour-managed grey is stored linear", 1, "BCBCBC", 0.5029f, 0.5029f, 0.5029f},
      {"one number keeps green and blue", 0, "00", 0, 0.25f, 0.75f},
      {"two numbers keep blue", 0, "#1122", 0x11 / 255.0f, 0x22 / 255.0f, 0.75f},
      {"no number leaves the colour", 0, "zz", 0.5f, 0.25f, 0.75f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Three different channels, so a kept channel cannot be mistaken for another one.
    set_color(0.5f, 0.25f, 0.75f);
    fill(c.managed);
    type_hex(c.text);
    EXPECT_NEAR(g_color[0], c.r, 1e-3f);
    EXPECT_NEAR(g_color[1], c.g, 1e-3f);
    EXPECT_NEAR(g_color[2], c.b, 1e-3f);
    drop(block);
  }
}

TEST_F(ColorPickerTest, WheelStepsTheValueBetweenZeroAndOne)
{
  struct Case {
    const char *name;
    float start;
    int kind, steps;
    float expect;
  };
  // 0.98 reaches 1 on the first step and stays there on the second. 0.07 goes to 0.02, then to 0,
  // and the third step changes nothing.
  const Case cases[] = {
      {"up by 0.05", 0.5f, WHEELUPMOUSE, 1, 0.55f},
      {"down by 0.05", 0.5f, WHEELDOWNMOUSE, 1, 0.45f},
      {"stops at 1", 0.98f, WHEELUPMOUSE, 2, 1.0f},
      {"stops at 0", 0.07f, WHEELDOWNMOUSE, 3, 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // In a grey each channel equals the value, so one channel is enough to check the step.
    set_color(c.start, c.start, c.start);
    fill(0);
    wmEvent event = {};
    event.kind = short(c.kind);
    event.state = WM_EVENT_PRESS;
    for (int i = 0; i < c.steps; i++) {
      // The event counts as handled even when the value is already at its limit.
      EXPECT_EQ(uiPickerWheelEvent(C, block, &event), 1);
    }
    EXPECT_NEAR(g_color[0], c.expect, 1e-5f);
    EXPECT_NEAR(ui_but_get_value(find(block, "V ")), c.expect, 1e-5f) << "the V slider follows";
    drop(block);
  }
  fill(0);
  wmEvent key = {};
  key.kind = ESC;
  EXPECT_EQ(uiPickerWheelEvent(C, block, &key), 0) << "other events pass";
  drop(block);
}

TEST_F(ColorPickerTest, HsvSlidersSetTheColourAndReportAnUpdate)
{
  uiPopupBlockHandle handle = {};
  handle.region = &region;
  fill(0);
  // Attached by hand so that the callback has somewhere to report. It lives on the stack, so it is
  // detached again before the block is freed.
  block->handle = &handle;
  uiBut *hue = find(block, "H ");
  ui_but_set_value(find(block, "S "), 1.0);
  ui_but_set_value(find(block, "V "), 1.0);
  ui_but_set_value(hue, 1.0 / 3.0);
  // Called for the hue slider alone, yet all three sliders are read: hue 1/3 at full saturation
  // and value is pure green.
  uiPickerHsvChanged(C, hue, nullptr);
  EXPECT_NEAR(g_color[1], 1.0f, 1e-5f);
  EXPECT_NEAR(g_color[0], 0.0f, 1e-5f);
  EXPECT_EQ(handle.menu_result, POPUP_UPDATED);
  EXPECT_NEAR(handle.chosen_vector[1], 1.0f, 1e-5f) << "the swatch follows";
  EXPECT_STREQ(uiPickerHexGet(), "00FF00");
  block->handle = nullptr;
  drop(block);
}

TEST_F(ColorPickerTest, PopupBlockStaysOpenAndTakesTheSwatchsColour)
{
  struct Case {
    const char *name;
    const char *propname;
    int swatch_managed, managed;
  };
  // Both swatches are colour-managed, so the difference in the second row comes from the
  // property's gamma subtype.
  const Case cases[] = {{"colour", "color", 1, 1},
                        {"gamma colour is never colour-managed", "gamma_color", 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set_color(1, 0, 0);
    // The same red in both properties, so the expected text is FF0000 in both rows.
    g_gamma_color[0] = 1.0f;
    g_gamma_color[1] = g_gamma_color[2] = 0.0f;
    uiBlock *owner = region_block("swatches");
    owner->colormanaged = c.swatch_managed;
    uiBut *swatch = uiButDefineR(owner, BTYPE_COLOR, 0, "", 0, 0, 40, 20, &ptr, c.propname, -1,
                                 0, 0, 0, 0, "");
    ASSERT_NE(swatch, nullptr);
    uiPopupBlockHandle handle = {};
    handle.region = &region;
    uiBlock *picker = uiColorPickerBlock(C, &handle, swatch);
    ASSERT_NE(picker, nullptr);
    EXPECT_STREQ(picker->name, "colorpicker");
    EXPECT_EQ(picker->flag, BLOCK_MENU | BLOCK_STAY_OPEN | 0x2u);
    EXPECT_EQ(picker->colormanaged, c.managed);
    EXPECT_EQ(picker->event_func, uiPickerWheelEvent);
    EXPECT_FLOAT_EQ(handle.chosen_vector[0], 1.0f);
    EXPECT_STREQ(uiPickerHexGet(), "FF0000");
    // The handle is a local of this loop, so the picker lets go of it before being freed.
    picker->handle = nullptr;
    drop(picker);
    drop(owner);
  }
}

} // namespace
