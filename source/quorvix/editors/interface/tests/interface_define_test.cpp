/* Button definition: labels, type-word splitting, one-bit masks, property and operator
 * buttons. */
#include "interface_test_fixture.h"

#include "QKE_id.h"
#include "id_types.h"

#include <vector>

TEST_F(InterfaceTest, LabelsBelow127CharactersStayInTheButton)
{
  uiBlock *block = region_block();
  // The lengths sit on both sides of the limit: 126 characters are kept in labelbuf, 127 need
  // storage of their own. Comparing the label pointer with labelbuf tells the two apart.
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
  // A space is added unless the label is empty or already ends in one. At 125 characters the space
  // still fits and makes 126; a label of 126 has no room left and stays as it is.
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
  // The mask 0x0400 has just bit 10 set, and the button stores that index instead of the mask. The
  // next two definitions, with two bits and with none, have no single index and are refused.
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
  // A property button may not name a data type in its type word, so this definition is refused
  // even though "count" exists.
  EXPECT_EQ(uiButDefineR(block, BTYPE_NUMBER | DATA_INT, 0, nullptr, 0, 0, 10, 10, &ptr, "count",
                         0, 0, 0, 0, 0, ""),
            nullptr);
  // The refused definitions must leave nothing behind in the block: the one valid toggle is all it
  // holds.
  EXPECT_EQ(QVI_list_count(&block->buttons), 1);

  for (unsigned int shift = 0; shift < 32; shift++) {
    // The shift is done on an unsigned value, so that bit 31 is well defined too.
    EXPECT_EQ(ui_bit_index_of_mask(1u << shift), int(shift));
  }
}

TEST_F(InterfaceTest, FlagsByTypeAndBlock)
{
  uiBlock *block = region_block();
  // Created without a region, so no region frees it and the test does so itself.
  uiBlock *menu = uiBlockCreate(C, nullptr, "menu", EMBOSS_MENU);
  uiBut *push = uiButDefine(block, BTYPE_PUSH, 0, "P", 0, 0, 10, 10, nullptr, 0, 0, 0, 0, "");
  uiBut *text = uiButDefine(block, BTYPE_TEXT, 0, "T", 0, 0, 10, 10, nullptr, 0, 0, 0, 0, "");
  uiBut *dual = uiButDefine(block, BTYPE_TOGGLE_DUAL, 0, "D", 0, 0, 10, 10, nullptr, 0, 0, 0, 0,
                            "");
  uiBut *item = uiButDefine(menu, BTYPE_PUSH, 0, "I", 0, 0, 10, 10, nullptr, 0, 0, 0, 0, "");
  EXPECT_EQ(push->flag & (BUT_TEXT_LEFT | BUT_ICON_LEFT | BUT_UNDO), 0u);
  // Text fields are aligned to the left and ask for undo, while a plain push button has neither.
  // Each comparison masks the flags first, so unrelated bits do not matter.
  EXPECT_EQ(text->flag & (BUT_TEXT_LEFT | BUT_ICON_LEFT | BUT_UNDO),
            BUT_TEXT_LEFT | BUT_ICON_LEFT | BUT_UNDO);
  EXPECT_EQ(dual->flag & (BUT_TEXT_LEFT | BUT_ICON_LEFT), unsigned(BUT_ICON_LEFT));
  // The same push type gets both left flags here, so it is the menu block and not the button type
  // that sets them.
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
  // No label was passed and no operator type can supply a name, so the identifier itself is shown.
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
  // Value 2 belongs to item B, which decides the icon of the menu button and the selected state of
  // the radio button below.
  values().mode = 2;
  uiBut *menu = uiButDefineR(block, BTYPE_MENU, 0, nullptr, 0, 0, 200, 20, &ptr, "mode", 0, 0, 0,
                             0, 0, nullptr);
  ASSERT_NE(menu, nullptr);
  // The string starts with the title and then has item A with value 1, the heading G, and item B
  // with icon 5 and value 2.
  EXPECT_STREQ(menu->label, "Mode%t|A %x1|G%l|B %i5 %x2");
  EXPECT_EQ(menu->icon, 5) << "the icon of the current item";
  EXPECT_TRUE(menu->flag & BUT_HAS_ICON);
  EXPECT_STREQ(menu->tip, "The mode");

  // The 2 in the place of the maximum is the enum value this button stands for. It equals the
  // current mode, so the button is selected.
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
  // An empty range of 0 to 0 and extras of -1 ask for the property's own settings, which here are
  // 0 to 10000, 1 and 0. The null label is likewise filled in from the property, and gains the
  // space of number buttons.
  uiBut *count = uiButDefineR(block, BTYPE_NUMBER, 0, nullptr, 0, 0, 100, 20, &ptr, "count", 0,
                              0, 0, -1, -1, nullptr);
  EXPECT_STREQ(count->label, "count ");
  EXPECT_EQ(count->hard_min, 0.0f);
  EXPECT_EQ(count->hard_max, 10000.0f);
  EXPECT_EQ(count->extra1, 1.0f);
  EXPECT_EQ(count->extra2, 0.0f);
  EXPECT_EQ(count->prop_index, 0);
  EXPECT_FALSE(count->flag & BUT_DISABLED);

  // A missing property gives a disabled button and not null, so a layout keeps its place for it.
  // The label passed in is used and still gains its trailing space.
  uiBut *missing = uiButDefineR(block, BTYPE_NUMBER, 0, "Gone", 0, 0, 100, 20, &ptr, "nothing",
                                0, 0, 1, 0, 0, nullptr);
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing->label, "Gone ");
  EXPECT_TRUE(missing->flag & BUT_DISABLED);
  EXPECT_STREQ(missing->lock_message, "");
}

namespace {
// These three do nothing, because the tests compare their addresses and do not open the buttons.
uiBlock *make_nothing(bContext *, ARegion *, void *) { return nullptr; }
void fill_nothing(bContext *, uiLayout *, void *) {}
void pick_nothing(bContext *, const char *, ID **) {}
}  // namespace

TEST_F(InterfaceTest, IconVariantsSetTheirDataTypeIconAndFlags)
{
  uiBlock *block = region_block();
  float f = 0;
  short s = 0;
  int i = 0;
  char c = 0;
  struct Case {
    const char *name;
    uiBut *but;
    int datatype, bitindex;
    unsigned int flags_set, flags_clear;
    const char *label;
  };
  // The buttons are created while the table is filled, each over a local of the matching type.
  // Buttons with just an icon must not have it at the left; those with text must. The masks give
  // the bit index: 0x10000 is bit 16 and 0x4 is bit 2. A number label gains its space here too,
  // but a toggle's does not.
  const Case cases[] = {
      {"icon float",
       uiButDefineIconFloat(block, BTYPE_NUMBER, 0, 7, 0, 0, 20, 20, &f, 0, 1, 0, 0, ""),
       DATA_FLOAT, 0, BUT_HAS_ICON, BUT_ICON_LEFT, ""},
      {"icon short",
       uiButDefineIconShort(block, BTYPE_TOGGLE, 0, 7, 0, 0, 20, 20, &s, 0, 1, 0, 0, ""),
       DATA_SHORT, 0, BUT_HAS_ICON, BUT_ICON_LEFT, ""},
      {"icon bit int",
       uiButDefineIconBitInt(block, BTYPE_ICONTOGGLE, 0x10000, 0, 7, 0, 0, 20, 20, &i, 0, 0, 0, 0,
                             ""),
       DATA_INT, 16, BUT_HAS_ICON, BUT_ICON_LEFT, ""},
      {"icon bit char",
       uiButDefineIconBitChar(block, BTYPE_ICONTOGGLE, 0x4, 0, 7, 0, 0, 20, 20, &c, 0, 0, 0, 0, ""),
       DATA_CHAR, 2, BUT_HAS_ICON, BUT_ICON_LEFT, ""},
      {"icon text float",
       uiButDefineIconTextFloat(block, BTYPE_NUMBER, 0, 7, "Size", 0, 0, 20, 20, &f, 0, 1, 0, 0,
                                ""),
       DATA_FLOAT, 0, BUT_HAS_ICON | BUT_ICON_LEFT, 0, "Size "},
      {"icon text short",
       uiButDefineIconTextShort(block, BTYPE_TOGGLE, 0, 7, "On", 0, 0, 20, 20, &s, 0, 1, 0, 0, ""),
       DATA_SHORT, 0, BUT_HAS_ICON | BUT_ICON_LEFT, 0, "On"},
      {"icon text char",
       uiButDefineIconTextChar(block, BTYPE_TOGGLE, 0, 7, "On", 0, 0, 20, 20, &c, 0, 1, 0, 0, ""),
       DATA_CHAR, 0, BUT_HAS_ICON | BUT_ICON_LEFT, 0, "On"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.but, nullptr);
    EXPECT_EQ(row.but->datatype, row.datatype);
    EXPECT_EQ(row.but->bitindex, row.bitindex);
    EXPECT_EQ(row.but->icon, 7);
    // Compared with the whole mask, so a row that names two flags needs both of them.
    EXPECT_EQ(row.but->flag & row.flags_set, row.flags_set);
    EXPECT_EQ(row.but->flag & row.flags_clear, 0u);
    EXPECT_STREQ(row.but->label, row.label);
  }
  EXPECT_EQ(uiButDefineIconBitInt(block, BTYPE_ICONTOGGLE, 0x3, 0, 7, 0, 0, 20, 20, &i, 0, 0, 0,
                                  0, ""),
            nullptr)
      << "two bits";
  EXPECT_EQ(uiButDefineIconFloat(block, BTYPE_NUMBER, 0, 7, 0, 0, 20, 20, nullptr, 0, 1, 0, 0, ""),
            nullptr)
      << "data type without data";
}

TEST_F(InterfaceTest, BlockAndMenuOpeners)
{
  uiBlock *block = region_block();
  int arg = 0;
  // The argument, the return value 3 and the icon 9 are different from each other, so the checks
  // below would show two of them swapped.
  uiBut *icon_block = uiButDefineIconBlock(block, make_nothing, &arg, 3, 9, 0, 0, 20, 20, "");
  EXPECT_EQ(icon_block->type, BTYPE_BLOCK);
  EXPECT_EQ(icon_block->block_func, make_nothing);
  EXPECT_EQ(icon_block->data, &arg);
  EXPECT_EQ(icon_block->retvalue, 3);
  EXPECT_EQ(icon_block->icon, 9);
  EXPECT_EQ(icon_block->flag & (BUT_HAS_ICON | BUT_ICON_LEFT), BUT_HAS_ICON | BUT_ICON_LEFT);

  uiBut *text_menu =
      uiButDefineIconTextMenu(block, fill_nothing, &arg, 9, "File", 0, 0, 60, 20, "");
  EXPECT_EQ(text_menu->type, BTYPE_PULLDOWN);
  EXPECT_EQ(text_menu->menu_func, fill_nothing);
  // The arrow flag comes with the menu opener; the block opener above is checked for its icon
  // flags alone.
  EXPECT_EQ(text_menu->flag & (BUT_HAS_ICON | BUT_ICON_LEFT | BUT_SUBMENU_ARROW),
            BUT_HAS_ICON | BUT_ICON_LEFT | BUT_SUBMENU_ARROW);
  EXPECT_STREQ(text_menu->label, "File");

  /* In a menu block every button starts with the icon at the left; an icon menu clears it. */
  uiBlock *menu = uiBlockCreate(C, nullptr, "menu", EMBOSS_NORMAL);
  uiBut *icon_menu = uiButDefineIconMenu(menu, fill_nothing, &arg, 9, 0, 0, 20, 20, "");
  EXPECT_EQ(icon_menu->type, BTYPE_PULLDOWN);
  EXPECT_EQ(icon_menu->flag & BUT_ICON_LEFT, 0u);
  EXPECT_TRUE(icon_menu->flag & BUT_HAS_ICON);
  EXPECT_STREQ(icon_menu->label, "");
  uiBlockFree(C, menu);
}

TEST_F(InterfaceTest, BlockOpenerOwnsItsArgumentInsteadOfTheBlocks)
{
  uiBlock *block = region_block();
  // The block gets an argument of its own first, so the button has a choice between two. The
  // different pointer in own shows which one it took.
  uiBlockCallbackNSet(block, nullptr, MEM_alloc_block_zeroed(8, "block arg"), nullptr);
  void *own = MEM_alloc_block_zeroed(16, "button arg");
  uiBut *but = uiButDefineBlockN(block, make_nothing, own, "More", 0, 0, 60, 20, "");
  EXPECT_EQ(but->type, BTYPE_BLOCK);
  EXPECT_EQ(but->owned_arg, own);
  EXPECT_EQ(but->block_func, make_nothing);
  /* Freeing the block frees both arguments; the test main reports a leaked copy. */
}

TEST_F(InterfaceTest, IDPointerFieldsCompleteNamesOfTheirKind)
{
  uiBlock *block = region_block();
  ID *slot = nullptr;
  // The kind code passed here is kept as the completion argument, so names are completed among
  // materials alone. With kind 0 there is no list to search, and the plain field gets no
  // completion.
  uiBut *named = uiButDefineIDPointer(block, pick_nothing, ID_MA, 2, "Material", 0, 0, 100, 20,
                                      &slot, "");
  uiBut *plain = uiButDefineIDPointer(block, pick_nothing, 0, 2, "Any", 0, 0, 100, 20, &slot, "");
  EXPECT_EQ(named->type, BTYPE_IDPOINTER);
  EXPECT_EQ(named->idptr_func, pick_nothing);
  EXPECT_EQ(named->idptr_slot, &slot);
  // The field reaches its pointer through idptr_slot, so the ordinary data pointer stays empty.
  EXPECT_EQ(named->data, nullptr);
  EXPECT_EQ(named->complete_func, ui_idname_autocomplete);
  EXPECT_EQ(named->complete_arg, ID_MA);
  EXPECT_EQ(plain->complete_func, nullptr);

  Main *main = QKE_globals.main;
  ASSERT_NE(main, nullptr);
  CTX_set_main(C, main);
  ListBase *materials = QKE_main_list_of_idcode(main, ID_MA);
  ASSERT_NE(materials, nullptr);
  // The names overlap on purpose: Cube is the start of Cube.001 and shares just its first letter
  // with Cylinder.
  for (const char *name : {"Cube", "Cube.001", "Cylinder", "Sphere"}) {
    ASSERT_NE(QKE_id_create_in_list(materials, ID_MA, name), nullptr);
  }
  struct Case {
    const char *typed, *completed;
  };
  // "C" matches three names that have no more than "C" in common. "Cu" stops at "Cube", which is a
  // whole name and the start of the other. "Cube.0" leaves a single match and is completed in
  // full. With no match, or an empty text, nothing is added.
  for (const Case row : {Case{"C", "C"}, {"Cu", "Cube"}, {"Cy", "Cylinder"}, {"S", "Sphere"},
                         {"X", "X"}, {"", ""}, {"Cube.0", "Cube.001"}}) {
    char text[32];
    // Completion rewrites the text in place, so each row works on a fresh copy of what was typed.
    QVI_str_copy_bounded(text, row.typed, sizeof(text));
    ui_idname_autocomplete(C, text, ID_MA);
    EXPECT_STREQ(text, row.completed) << row.typed;
  }
}

TEST_F(InterfaceTest, CompletionIsTheCommonPrefixOfTheMatchingNames)
{
  struct Case {
    const char *start;
    int maxlen;
    std::vector<const char *> names;
    const char *out;
  };
  // A name equal to the typed text keeps the result that short, however long the others are. In
  // the rows with special characters the names share leading bytes of a character, such as the c3
  // of both accented letters, and these must be dropped. The literals are split before "1" and "2"
  // because a hex escape would otherwise take the digit as part of itself.
  const Case cases[] = {
      {"ab", 22, {"abcd", "abce", "xyz"}, "abc"},
      {"ab", 22, {"xyz"}, "ab"},
      {"ab", 22, {"ab", "abc"}, "ab"},
      {"", 22, {"abc", "abd"}, "ab"},
      /* Names are cut to maxlen - 1 characters. */
      {"lo", 5, {"longername"}, "long"},
      /* A start text that does not end within maxlen - 1 characters matches nothing. */
      {"abcdef", 4, {"abcdefg"}, "abc"},
      /* Names that part inside a character share only the characters before it. */
      {"", 22, {"Caf\xc3\xa9", "Caf\xc3\xa8"}, "Caf"},
      {"C", 22, {"C\xe2\x82\xac" "1", "C\xe2\x82\xad" "1"}, "C"},
      {"C", 22, {"C\xe2\x82\xac" "1", "C\xe2\x82\xac" "2"}, "C\xe2\x82\xac"},
      {"", 22, {"a\xf0\x9f\x98\x80", "a\xf0\x9f\x98\x81", "a\xf0\x9f\x98\x80"}, "a"},
      /* or a name that ends inside the other's */
      {"", 22, {"ab\xc3\xa9", "ab\xc3"}, "ab"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.start);
    // The state collects one name after another, and the common part can only shrink with each
    // match. The end call writes the result, after which state is not used again.
    AutoComplete *state = uiAutocompleteBegin(row.start, row.maxlen);
    for (const char *name : row.names) {
      uiAutocompleteName(state, name);
    }
    // The filler shows that a result is written even when no name matches, in which case the typed
    // text comes back.
    char out[32] = "unchanged";
    uiAutocompleteEnd(state, out);
    EXPECT_STREQ(out, row.out);
  }
}
