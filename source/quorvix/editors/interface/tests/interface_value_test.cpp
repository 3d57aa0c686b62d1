/* Values through plain data and properties, selection, soft ranges and the drawn text. */
#include "interface_test_fixture.h"

#include "QPY_button_expression.h"
#include "UI_hooks.h"
#include "QKE_report.h"
#include "QVI_listbase.h"

#include "report_types.h"
#include "windowmanager_types.h"

#include <cstring>

TEST_F(InterfaceTest, FloatPrecisionZeroDependsOnHardMax)
{
  // The last number before the tip asks for decimals, and 0 leaves the choice to the hard maximum:
  // three decimals up to 10, two just above it. The slider asks for 7 and gets 4.
  uiBlock *block = region_block();
  float value = 1.5f;
  uiBut *small = uiButDefineFloat(block, BTYPE_NUMBER, 0, "V", 0, 0, 100, 20, &value, 0, 10, 0,
                                  0, "");
  uiBut *large = uiButDefineFloat(block, BTYPE_NUMBER, 0, "V", 0, 0, 100, 20, &value, 0, 10.001f,
                                  0, 0, "");
  uiBut *four = uiButDefineFloat(block, BTYPE_NUMSLIDER, 0, "V", 0, 0, 100, 20, &value, 0, 10, 0,
                                 7, "");
  EXPECT_STREQ(small->drawtext, "V 1.500");
  EXPECT_STREQ(large->drawtext, "V 1.50");
  EXPECT_STREQ(four->drawtext, "V 1.5000");
}

TEST_F(InterfaceTest, PlainValuesAreConditionedByTheirType)
{
  struct Case {
    int datatype;
    double value;
    double stored;
  };
  // Integers are rounded and then wrap to their width: 255.6 becomes 256, which is 0 in a char,
  // and 40000 becomes 40000 - 65536 = -25536 in a short. Floats very close to zero are stored as
  // 0, on both sides: 0.000005 vanishes and 0.00002 survives. Its expected value goes through
  // float because the button stores one.
  const Case cases[] = {
      {DATA_CHAR, 255.6, 0.0},  {DATA_CHAR, 12.4, 12.0},       {DATA_SHORT, -1.4, -1.0},
      {DATA_SHORT, 40000, -25536}, {DATA_INT, 2.5, 3.0},         {DATA_FLOAT, 0.000005, 0.0},
      {DATA_FLOAT, -0.000005, 0.0}, {DATA_FLOAT, 0.00002, double(0.00002f)},
  };
  uiBlock *block = region_block();
  for (const Case &c : cases) {
    // One zeroed storage for every width; the datatype passed with the button type decides which
    // member is written and read.
    union {
      unsigned char c;
      short s;
      int i;
      float f;
    } data = {};
    // The wide range keeps clamping out of the picture, so the results show only rounding,
    // wrapping and the snap to zero.
    uiBut *but = uiButDefine(block, BTYPE_LABEL | c.datatype, 0, "", 0, 0, 10, 10, &data, -1e9f,
                             1e9f, 0, 0, "");
    ui_but_set_value(but, c.value);
    EXPECT_EQ(ui_but_get_value(but), c.stored) << c.datatype << " " << c.value;
    // The button stays in the block while its data ends with this iteration, so the pointer is
    // cleared.
    but->data = nullptr;
  }
}

TEST_F(InterfaceTest, EditingValueTakesWritesInsteadOfTheData)
{
  uiBlock *block = region_block();
  int data = 4;
  double editing = 0;
  uiBut *but = uiButDefineInt(block, BTYPE_NUMBER, 0, "N", 0, 0, 10, 10, &data, 0, 10, 0, 0, "");
  // While this pointer is set, both writing and reading go to it. The value is still conditioned
  // by the button's type: 6.7 on an int button arrives as 7.0 although the target is a double.
  but->editing_value = &editing;
  ui_but_set_value(but, 6.7);
  EXPECT_EQ(editing, 7.0);
  EXPECT_EQ(data, 4);
  EXPECT_EQ(ui_but_get_value(but), 7.0);
  // Points at a local, so it must not outlive the test body.
  but->editing_value = nullptr;
}

TEST_F(InterfaceTest, SelectionFollowsTheValue)
{
  struct Case {
    int type;
    int bit; /* -1: the whole value */
    int value;
    bool selected;
  };
  // Bit 3 has the value 8, so a value of 8 selects BTYPE_TOGGLE and deselects the _N types, which
  // invert the test. With -1 any non-zero value counts as set. A radio button instead compares
  // with its maximum, which is 2 below: value 2 selects it and 1 doesn't.
  const Case cases[] = {
      {BTYPE_TOGGLE_N, 3, 8, false}, {BTYPE_TOGGLE_N, 3, 0, true}, {BTYPE_TOGGLE, 3, 8, true},
      {BTYPE_OPTION_N, 3, 8, false}, {BTYPE_TOGGLE, -1, 0, false}, {BTYPE_TOGGLE, -1, 5, true},
      {BTYPE_TOGGLE_N, -1, 0, true}, {BTYPE_RADIO, -1, 2, true},   {BTYPE_RADIO, -1, 1, false},
  };
  uiBlock *block = region_block();
  for (const Case &c : cases) {
    int data = c.value;
    uiBut *but = c.bit >= 0 ? uiButDefineBitInt(block, c.type, 1 << c.bit, 0, "", 0, 0, 10, 10,
                                                &data, 0, 2, 0, 0, "")
                            : uiButDefineInt(block, c.type, 0, "", 0, 0, 10, 10, &data, 0, 2, 0,
                                             0, "");
    // Nothing refreshes the button in between: its selection is already settled when the
    // definition returns.
    EXPECT_EQ((but->flag & BUT_SELECT) != 0, c.selected)
        << c.type << " bit " << c.bit << " value " << c.value;
    but->data = nullptr;
  }
}

TEST_F(InterfaceTest, SoftRangeWidensToRoundNumbers)
{
  struct Case {
    int value;
    float soft_min, soft_max;
  };
  // A value inside the soft range keeps 0..100. One above it raises the maximum to the next 1, 2
  // or 5 times a power of ten: 101 gives 200, 250 gives 500 and 1234 gives 2000.
  const Case cases[] = {{50, 0, 100}, {250, 0, 500}, {1234, 0, 2000}, {101, 0, 200}};
  uiBlock *block = region_block();
  for (const Case &c : cases) {
    // Assigned before the button is made, because the definition reads the value to widen the
    // range.
    values().count = c.value;
    uiBut *but = uiButDefineR(block, BTYPE_NUMBER, 0, nullptr, 0, 0, 100, 20, &ptr, "count", 0, 0,
                              0, 0, 0, nullptr);
    EXPECT_EQ(but->soft_min, c.soft_min) << c.value;
    EXPECT_EQ(but->soft_max, c.soft_max) << c.value;
  }
  /* The round number is limited by the hard maximum. */
  values().count = 9000;
  uiBut *but = uiButDefineR(block, BTYPE_NUMBER, 0, nullptr, 0, 0, 100, 20, &ptr, "count", 0, 0,
                            0, 0, 0, nullptr);
  EXPECT_EQ(but->soft_max, 10000.0f);
}

TEST_F(InterfaceTest, DrawnTextByType)
{
  uiBlock *block = region_block();
  values().factor = 25.0f;
  uiBut *percent = uiButDefineR(block, BTYPE_NUMBER, 0, "F", 0, 0, 100, 20, &ptr, "factor", 0, 0,
                                0, 0, 1, nullptr);
  // The value is shown as it is stored, not multiplied by 100, with the one decimal asked for and
  // a percent sign.
  EXPECT_STREQ(percent->drawtext, "F 25.0%");

  short key = 0;
  uiBut *hotkey = uiButDefineShort(block, BTYPE_HOTKEY, 0, "Key", 0, 0, 100, 20, &key, 0, 0, 0,
                                   0, "");
  EXPECT_STREQ(hotkey->drawtext, "Key") << "not being edited";

  char name[32] = "abc";
  uiBut *text = uiButDefine(block, BTYPE_TEXT, 0, "Name: ", 0, 0, 100, 20, name, 0, 32, 0, 0, "");
  EXPECT_STREQ(text->drawtext, "Name: abc");

  uiBut *dual = uiButDefine(block, BTYPE_TOGGLE_DUAL, 0, "D", 0, 0, 100, 20, nullptr, 0, 0, 0, 0,
                            "");
  // A dual toggle's label is indented by two spaces.
  EXPECT_STREQ(dual->drawtext, "  D");

  float label_value = 1.25f;
  uiBut *label = uiButDefineFloat(block, BTYPE_LABEL, 0, "L ", 0, 0, 100, 20, &label_value, 0, 0,
                                  0, 1, "");
  // 1.25 is exact in binary and lies halfway between 1.2 and 1.3; printing with one decimal picks
  // the even digit.
  EXPECT_STREQ(label->drawtext, "L 1.2");
}

TEST_F(InterfaceTest, HotkeyBeingEditedShowsItsModifiers)
{
  struct Case {
    short mods;
    const char *text;
  };
  // Modifiers are bits and their names add up, each followed by a space: 0x3 is 0x1 (Shift) plus
  // 0x2 (Ctrl), and 0xc sets the two bits for Alt and Cmd. Without any bit the prompt appears.
  const Case cases[] = {
      {0, "Press a key  "}, {0x1, "Shift "}, {0x3, "Shift Ctrl "}, {0xc, "Alt Cmd "}};
  uiBlock *block = region_block();
  short key = 0;
  uiBut *but = uiButDefineShort(block, BTYPE_HOTKEY, 0, "Key", 0, 0, 100, 20, &key, 0, 0, 0, 0,
                                "");
  for (const Case &c : cases) {
    but->hotkey_mods = c.mods;
    but->flag |= BUT_SELECT; /* set by the handler while the field is edited */
    // The text is cached in the button, so changing the modifiers or the flag has no visible
    // effect until this call.
    ui_but_update(but);
    EXPECT_STREQ(but->drawtext, c.text) << c.mods;
  }
}

TEST_F(InterfaceTest, NarrowMenuShowsNoItem)
{
  uiBlock *block = region_block();
  int value = 3;
  // Both buttons hold 3, the value that %x3 gives to Alpha, so only the width differs: 24 is still
  // too narrow to show an item, 25 is enough.
  uiBut *narrow = uiButDefineInt(block, BTYPE_MENU, 0, "M%t|Alpha%x3", 0, 0, 24, 20, &value, 0,
                                 0, 0, 0, "");
  uiBut *wide = uiButDefineInt(block, BTYPE_MENU, 0, "M%t|Alpha%x3", 0, 0, 25, 20, &value, 0, 0,
                               0, 0, "");
  EXPECT_STREQ(narrow->drawtext, "");
  EXPECT_STREQ(wide->drawtext, "Alpha");
}

TEST_F(InterfaceTest, TextIsParsedAsAPlainNumber)
{
  struct Case {
    const char *text;
    int accepted;
    double value;
  };
  // A refused text returns 0 and leaves the starting 1.0. Empty text is accepted but changes
  // nothing either. Numbers outside 0..100 are accepted and clamped: 500 to 100, -7 to 0.
  // Hexadecimal and "inf" are refused, though strtod would read them.
  const Case cases[] = {
      {"3", 1, 3.0},     {" 2.5 ", 1, 2.5}, {"1e1", 1, 10.0},    {"2+2", 0, 1.0},
      {"abc", 0, 1.0},   {"0x10", 0, 1.0},    {"inf", 0, 1.0},     {"", 1, 1.0},
      {"500", 1, 100.0}, {"-7", 1, 0.0},
  };
  uiBlock *block = region_block();
  for (const Case &c : cases) {
    float value = 1.0f;
    uiBut *but = uiButDefineFloat(block, BTYPE_NUMBER, 0, "", 0, 0, 10, 10, &value, 0, 100, 0, 0,
                                  "");
    EXPECT_EQ(ui_but_set_string(C, but, c.text), c.accepted) << c.text;
    EXPECT_EQ(value, float(c.value)) << c.text;
    but->data = nullptr;
  }
  int whole = 0;
  uiBut *ibut = uiButDefineInt(block, BTYPE_NUMBER_ABS, 0, "", 0, 0, 10, 10, &whole, 0, 100, 0, 0,
                               "");
  // The sign is dropped before the range applies: -4.9 becomes -4 and then 4. Clamping to 0..100
  // first would give 0.
  EXPECT_EQ(ui_but_set_string(C, ibut, "-4.9"), 1);
  EXPECT_EQ(whole, 4) << "truncated, then the absolute value";
}

/* With the scripting layer's slot filled, typed text is its expression; a failed one is refused
 * with an error report in the session (the traceback alone only reaches the terminal) and blank
 * text still leaves the value alone. */
TEST_F(InterfaceTest, TextGoesToTheScriptingLayerWhenItIsThere)
{
  wmWindowManager wm = {};
  // RPT_STORE keeps the reports in the list, where the checks below look for them.
  QKE_report_list_init(&wm.reports, RPT_STORE);
  CTX_set_window_manager(C, &wm);
  /* No window: the reports popup has none to open in. */
  CTX_set_window(C, nullptr);
  const auto saved = UI_hooks.script_expression_eval;
  // Stands in for the interpreter: 0 means success and -1 failure. It answers "pi" with 3.25,
  // which float holds exactly and which can't be confused with a parsed or real pi.
  UI_hooks.script_expression_eval = [](bContext *, const char *text, double *r_value) {
    if (strcmp(text, "pi") == 0) {
      *r_value = 3.25;
      return 0;
    }
    return -1;
  };
  uiBlock *block = region_block();
  float value = 1.0f;
  uiBut *but = uiButDefineFloat(block, BTYPE_NUMBER, 0, "", 0, 0, 10, 10, &value, 0, 100, 0, 0,
                                "");
  EXPECT_EQ(ui_but_set_string(C, but, "pi"), 1);
  EXPECT_EQ(value, 3.25f);
  EXPECT_EQ(ui_but_set_string(C, but, "1/0"), 0);
  EXPECT_EQ(value, 3.25f);
  const auto *report = static_cast<const Report *>(wm.reports.list.last);
  EXPECT_NE(report, nullptr) << "the refusal is reported";
  // A plain condition instead of a fatal check, so that a missing report still lets the clean-up
  // at the end run.
  if (report) {
    EXPECT_EQ(report->type, RPT_ERROR);
    EXPECT_STREQ(report->message, "Not a number or expression: 1/0");
  }
  EXPECT_EQ(ui_but_set_string(C, but, "  "), 0);
  EXPECT_EQ(ui_but_set_string(C, but, ""), 1);
  EXPECT_EQ(value, 3.25f);
  /* Spaces only are no number either; the empty text is no edit. */
  EXPECT_EQ(QVI_list_count(&wm.reports.list), 2);
  // The hook table is global, and TextIsParsedAsAPlainNumber expects "2+2" to be refused; a stub
  // left behind would carry over into later tests.
  UI_hooks.script_expression_eval = saved;
  CTX_set_window_manager(C, nullptr);
  CTX_set_window(C, &win);
  // The window manager is a local, so the contents of its lists have to be released by hand.
  QKE_report_list_clear(&wm.reports);
  QVI_list_free_links(&wm.queue);
}

TEST_F(InterfaceTest, NumberTextOver255CharactersIsRefused)
{
  // The maximum of 1e30 leaves room for the 20 nines accepted at the end, about 1e20, so that they
  // aren't clamped.
  uiBlock *block = region_block();
  float value = 1.0f;
  uiBut *but = uiButDefineFloat(block, BTYPE_NUMBER, 0, "", 0, 0, 10, 10, &value, 0, 1e30f, 0, 0,
                                "");
  /* Cut at 255 this would read as a smaller number. */
  std::string digits(256, '9');
  EXPECT_EQ(ui_but_set_string(C, but, digits.c_str()), 0);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(ui_but_set_string(C, but, digits.substr(0, 20).c_str()), 1);
}

TEST_F(InterfaceTest, TextFieldsAreBoundedByTheirSize)
{
  uiBlock *block = region_block();
  char buffer[8] = "";
  // The maximum of a text button is the buffer size including the terminating zero: 8 bytes keep
  // the 7 characters "a much ". Cutting the text still counts as success.
  uiBut *but = uiButDefine(block, BTYPE_TEXT, 0, "", 0, 0, 10, 10, buffer, 0, sizeof(buffer), 0,
                           0, "");
  EXPECT_EQ(ui_but_set_string(C, but, "a much longer text"), 1);
  EXPECT_STREQ(buffer, "a much ");
  EXPECT_EQ(ui_but_string_maxlen(but), 8);

  std::string long_edit(1000, 'e');
  // While set, this text is drawn in place of the buffer's. It is longer than drawtext, so the
  // copy has to stop one byte short of that array's end.
  but->editing_text = long_edit.data();
  ui_but_update(but);
  EXPECT_EQ(strlen(but->drawtext), sizeof(but->drawtext) - 1);
  but->editing_text = nullptr;
}

TEST_F(InterfaceTest, HSVSliderEditsOneChannel)
{
  uiBlock *block = region_block();
  float rgb[3] = {1.0f, 0.0f, 0.0f};
  uiBut *v = uiButDefineFloat(block, BTYPE_HSVSLIDER, 0, "V", 0, 0, 10, 10, rgb, 0, 1, 0, 0, "");
  EXPECT_FLOAT_EQ(ui_but_get_value(v), 1.0f);
  // The value is converted from and back to RGB: pure red has V 1, and V 0.5 with the same hue and
  // saturation gives (0.5, 0, 0).
  ui_but_set_value(v, 0.5);
  EXPECT_FLOAT_EQ(rgb[0], 0.5f);
  EXPECT_FLOAT_EQ(rgb[1], 0.0f);
}

TEST_F(InterfaceTest, SnappingByModifiers)
{
  struct Case {
    int shift, ctrl, invert;
    float expected;
  };
  // Without modifiers the step is 0 and the value passes unchanged. Ctrl rounds to steps of 0.5:
  // 1.26 / 0.5 = 2.52, rounded to 3, gives 1.5. Shift with Ctrl uses steps of 1 and gives 1.0.
  // Invert without any key acts like Ctrl. The input lies just above 1.25 because below that both
  // steps would give 1.0.
  const Case cases[] = {{0, 0, 0, 1.26f}, {0, 1, 0, 1.5f}, {1, 1, 0, 1.0f}, {0, 0, 1, 1.5f}};
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(uiSnapValueByModifiers(c.shift, c.ctrl, 1.26f, 0.0f, 0.5f, 1.0f, c.invert),
                    c.expected);
  }
}
