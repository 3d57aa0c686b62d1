/* Button definition: labels, type-word splitting, one-bit masks, property and operator
 * buttons. */
#include "interface_test_fixture.h"

TEST_F(InterfaceTest, LabelsBelow127CharactersStayInTheButton)
{
  uiBlock *block = region_block();
  const std::string at126(126, 'x'), at127(127, 'y'), at500(500, 'z');
  uiBut *in_buf = uiButDefine(block, BTYPE_LABEL, 0, at126.c_str(), 0, 0, 10, 10, nullptr, 0, 0,
                              0, 0, "");
  uiBut *copied = uiButDefine(block, BTYPE_LABEL, 0, at127.c_str(), 0, 0, 10, 10, nullptr, 0, 0,
                              0, 0, "");
  uiBut *longest = uiButDefine(block, BTYPE_LABEL, 0, at500.c_str(), 0, 0, 10, 10, nullptr, 0, 0,
                               0, 0, "");
  EXPECT_EQ(in_buf->label, in_buf->labelbuf);
  EXPECT_EQ(at126, in_buf->label);
  ASSERT_NE(copied->label, copied->labelbuf);
  EXPECT_EQ(at127, copied->label);
  /* The drawn text is cut to its 400 bytes and stays terminated. */
  EXPECT_EQ(strlen(longest->drawtext), sizeof(longest->drawtext) - 1);
}

TEST_F(InterfaceTest, NumberLabelsGainATrailingSpace)
{
  struct Case {
    std::string label;
    std::string expected;
  };
  const Case cases[] = {
      {"Size", "Size "},
      {"Size ", "Size "},
      {"", ""},
      {std::string(125, 'a'), std::string(125, 'a') + " "},
      {std::string(126, 'a'), std::string(126, 'a')},
  };
  uiBlock *block = region_block();
  float value = 0;
  for (const Case &c : cases) {
    uiBut *but = uiButDefineFloat(block, BTYPE_NUMBER, 0, c.label.c_str(), 0, 0, 10, 10, &value,
                                  0, 1, 0, 0, "");
    EXPECT_EQ(c.expected, but->label) << c.label.size();
  }
}

TEST_F(InterfaceTest, TypeWordIsSplitAndBadDefinitionsMakeNoButton)
{
  uiBlock *block = region_block();
  short flags = 0;
  uiBut *bit = uiButDefineBitShort(block, BTYPE_TOGGLE, 0x0400, 0, "B", 0, 0, 10, 10, &flags, 0,
                                   0, 0, 0, "");
  ASSERT_NE(bit, nullptr);
  EXPECT_EQ(bit->type, BTYPE_TOGGLE);
  EXPECT_EQ(bit->datatype, DATA_SHORT);
  EXPECT_EQ(bit->usebit, DATA_BIT);
  EXPECT_EQ(bit->bitindex, 10);
  EXPECT_EQ(uiButDefineBitShort(block, BTYPE_TOGGLE, 0x0600, 0, "B", 0, 0, 10, 10, &flags, 0, 0,
                                0, 0, ""),
            nullptr);
  EXPECT_EQ(uiButDefineBitShort(block, BTYPE_TOGGLE, 0, 0, "B", 0, 0, 10, 10, &flags, 0, 0, 0, 0,
                                ""),
            nullptr);
  EXPECT_EQ(uiButDefineFloat(block, BTYPE_NUMBER, 0, "F", 0, 0, 10, 10, nullptr, 0, 1, 0, 0, ""),
            nullptr)
      << "a data type without data";
  EXPECT_EQ(uiButDefineR(block, BTYPE_NUMBER | DATA_INT, 0, nullptr, 0, 0, 10, 10, &ptr, "count",
                         0, 0, 0, 0, 0, ""),
            nullptr);
  EXPECT_EQ(QVI_list_count(&block->buttons), 1);

  for (unsigned int shift = 0; shift < 32; shift++) {
    EXPECT_EQ(ui_bit_index_of_mask(1u << shift), int(shift));
  }
}

TEST_F(InterfaceTest, FlagsByTypeAndBlock)
{
  uiBlock *block = region_block();
  uiBlock *menu = uiBlockCreate(C, nullptr, "menu", EMBOSS_MENU);
  uiBut *push = uiButDefine(block, BTYPE_PUSH, 0, "P", 0, 0, 10, 10, nullptr, 0, 0, 0, 0, "");
  uiBut *text = uiButDefine(block, BTYPE_TEXT, 0, "T", 0, 0, 10, 10, nullptr, 0, 0, 0, 0, "");
  uiBut *dual = uiButDefine(block, BTYPE_TOGGLE_DUAL, 0, "D", 0, 0, 10, 10, nullptr, 0, 0, 0, 0,
                            "");
  uiBut *item = uiButDefine(menu, BTYPE_PUSH, 0, "I", 0, 0, 10, 10, nullptr, 0, 0, 0, 0, "");
  EXPECT_EQ(push->flag & (BUT_TEXT_LEFT | BUT_ICON_LEFT | BUT_UNDO), 0u);
  EXPECT_EQ(text->flag & (BUT_TEXT_LEFT | BUT_ICON_LEFT | BUT_UNDO),
            BUT_TEXT_LEFT | BUT_ICON_LEFT | BUT_UNDO);
  EXPECT_EQ(dual->flag & (BUT_TEXT_LEFT | BUT_ICON_LEFT), unsigned(BUT_ICON_LEFT));
  EXPECT_EQ(item->flag & (BUT_TEXT_LEFT | BUT_ICON_LEFT), BUT_TEXT_LEFT | BUT_ICON_LEFT);
  EXPECT_EQ(push->cursor, -1);
  EXPECT_EQ(item->emboss, EMBOSS_MENU);
  uiBlockFree(C, menu);
}

TEST_F(InterfaceTest, UnknownOperatorGivesADisabledButtonWithItsName)
{
  uiBlock *block = region_block();
  uiBut *but = uiButDefineOperator(block, BTYPE_PUSH, "NONE_OT_missing", 0, nullptr, 0, 0, 10,
                                   10, nullptr);
  ASSERT_NE(but, nullptr);
  EXPECT_STREQ(but->label, "NONE_OT_missing");
  EXPECT_TRUE(but->flag & BUT_DISABLED);
  EXPECT_EQ(but->lock, 1);
  EXPECT_STREQ(but->lock_message, "");
  EXPECT_EQ(but->retvalue, -1);
  EXPECT_EQ(but->op_type, nullptr);
  EXPECT_EQ(uiButOperatorPtrGet(but), nullptr);
}

TEST_F(InterfaceTest, EnumMenuButtonLabelIsAMenuString)
{
  uiBlock *block = region_block();
  values().mode = 2;
  uiBut *menu = uiButDefineR(block, BTYPE_MENU, 0, nullptr, 0, 0, 200, 20, &ptr, "mode", 0, 0, 0,
                             0, 0, nullptr);
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->label, "Mode%t|A %x1|G%l|B %i5 %x2");
  EXPECT_EQ(menu->icon, 5) << "the icon of the current item";
  EXPECT_TRUE(menu->flag & BUT_HAS_ICON);
  EXPECT_STREQ(menu->tip, "The mode");

  uiBut *radio = uiButDefineR(block, BTYPE_RADIO, 0, nullptr, 0, 0, 50, 20, &ptr, "mode", 0, 0, 2,
                              0, 0, nullptr);
  EXPECT_STREQ(radio->label, "B");
  EXPECT_STREQ(radio->tip, "second");
  EXPECT_EQ(radio->hard_max, 2.0f) << "radio buttons keep their own value";
  EXPECT_TRUE(radio->flag & BUT_SELECT);
}

TEST_F(InterfaceTest, PropertyButtonsTakeRangesAndMissingPropertiesAreDisabled)
{
  uiBlock *block = region_block();
  uiBut *count = uiButDefineR(block, BTYPE_NUMBER, 0, nullptr, 0, 0, 100, 20, &ptr, "count", 0,
                              0, 0, -1, -1, nullptr);
  EXPECT_STREQ(count->label, "count ");
  EXPECT_EQ(count->hard_min, 0.0f);
  EXPECT_EQ(count->hard_max, 10000.0f);
  EXPECT_EQ(count->extra1, 1.0f);
  EXPECT_EQ(count->extra2, 0.0f);
  EXPECT_EQ(count->prop_index, 0);
  EXPECT_FALSE(count->flag & BUT_DISABLED);

  uiBut *missing = uiButDefineR(block, BTYPE_NUMBER, 0, "Gone", 0, 0, 100, 20, &ptr, "nothing",
                                0, 0, 1, 0, 0, nullptr);
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing->label, "Gone ");
  EXPECT_TRUE(missing->flag & BUT_DISABLED);
  EXPECT_STREQ(missing->lock_message, "");
}
