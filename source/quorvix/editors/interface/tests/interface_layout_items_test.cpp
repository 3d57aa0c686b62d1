/* Layout items: property buttons chosen by type and subtype, operator items with enum headers,
 * labels, separators and the not-found label. */
#include "interface_layout_fixture.h"

#include "QKE_id.h"
#include "WM_operator_api.h"
#include "object_types.h"
#include "WM_types.h"
#include "style_types.h"

#include <set>
#include <string>
#include <vector>

namespace {

const EnumPropertyItem g_add_items[] = {
    {0, "", 0, "Mesh", ""},
    {1, "CUBE", 0, "Cube", ""},
    {2, "PLANE", 0, "Plane", ""},
    {0, "", 0, "Curve", ""},
    {3, "BEZIER", 0, "Bezier", ""},
    {0, "", 0, "Other", ""},
    {4, "EMPTY", 0, "Empty", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

}  // namespace

class LayoutItemsTest : public LayoutFixture {
 protected:
  void SetUp() override
  {
    LayoutFixture::SetUp();

    PropertyRNA *xyz = def_prop(lamp_type, "offset", PROP_FLOAT, PROP_XYZ);
    RNA_def_property_array(xyz, 3);
    reinterpret_cast<FloatPropertyRNA *>(xyz)->getarray = [](PointerRNA *, float *v) {
      v[0] = v[1] = v[2] = 0.0f;
    };
    PropertyRNA *color = def_prop(lamp_type, "tint", PROP_FLOAT, PROP_COLOR);
    RNA_def_property_array(color, 4);
    reinterpret_cast<FloatPropertyRNA *>(color)->getarray = [](PointerRNA *, float *v) {
      v[0] = v[1] = v[2] = v[3] = 1.0f;
    };
    PropertyRNA *layers = def_prop(lamp_type, "layers", PROP_BOOLEAN, PROP_LAYER);
    RNA_def_property_array(layers, 20);
    reinterpret_cast<BooleanPropertyRNA *>(layers)->getarray = [](PointerRNA *, int *v) {
      for (int i = 0; i < 20; i++) {
        v[i] = i == 0;
      }
    };
  }

  uiLayout *column(int width = 300)
  {
    return uiLayoutColumn(uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, width, 10, &style), 0);
  }

  std::vector<uiBut *> buttons() const
  {
    std::vector<uiBut *> list;
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      list.push_back(but);
    }
    return list;
  }

  void place() { uiBlockPlaceLayouts(block, nullptr, nullptr); }
};

TEST_F(LayoutItemsTest, XyzVectorShowsLetteredFieldsInAnAlignedColumn)
{
  uiItemR(column(), &ptr, "offset", 0, "", 0);
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 3u);
  const char *names[] = {"X:", "Y:", "Z:"};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(list[i]->type, BTYPE_NUMBER);
    EXPECT_EQ(strncmp(list[i]->drawtext, names[i], 2), 0) << list[i]->drawtext;
    EXPECT_EQ(list[i]->prop_index, i);
    EXPECT_NE(list[i]->aligngroup, 0);
    EXPECT_EQ(list[i]->aligngroup, list[0]->aligngroup);
    EXPECT_EQ(list[i]->x1, list[0]->x1);
  }
  EXPECT_GT(list[0]->y1, list[1]->y1);
}

TEST_F(LayoutItemsTest, FourElementColourShowsASwatchAndAlpha)
{
  uiItemR(column(), &ptr, "tint", 0, "", 0);
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->type, BTYPE_COLOR);
  EXPECT_EQ(list[1]->type, BTYPE_NUMBER);
  EXPECT_EQ(list[1]->prop_index, 3);
  EXPECT_EQ(strncmp(list[1]->drawtext, "A:", 2), 0) << list[1]->drawtext;
}

TEST_F(LayoutItemsTest, TwentyLayersMakeTwoGroupsOfTwoRowsOfFive)
{
  /* A left-aligned row keeps the buttons at their own size (an expanding one would stretch
   * the absolute area to its width). */
  uiLayout *row = uiLayoutRow(column(), 0);
  uiLayoutAlignmentSet(row, LAYOUT_ALIGN_LEFT);
  uiItemR(row, &ptr, "layers", 0, "", 0);
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 20u);
  std::set<float> rows;
  std::set<float> columns;
  for (uiBut *but : list) {
    EXPECT_EQ(but->x2 - but->x1, 15.0f);
    EXPECT_EQ(but->y2 - but->y1, 15.0f);
    EXPECT_EQ(but->icon, 77);
    rows.insert(but->y1);
    columns.insert(but->x1);
  }
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(columns.size(), 10u);
  /* Upper row of the first group holds 0..4, the lower one 10..14; the second group 5..9. */
  EXPECT_EQ(list[0]->prop_index, 0);
  EXPECT_EQ(list[5]->prop_index, 10);
  EXPECT_EQ(list[10]->prop_index, 5);
  EXPECT_GT(list[0]->y1, list[5]->y1);
  EXPECT_EQ(list[10]->x1 - list[4]->x1, 15.0f + 8.0f);
}

TEST_F(LayoutItemsTest, MissingPropertyPrintsAndAddsADisabledLabel)
{
  testing::internal::CaptureStdout();
  uiItemR(column(), &ptr, "nowhere", 0, nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "uiItemR: property not found: nowhere\n");
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->type, BTYPE_LABEL);
  EXPECT_TRUE(list[0]->flag & BUT_DISABLED);
  EXPECT_STREQ(list[0]->drawtext, "nowhere");
}

TEST_F(LayoutItemsTest, ScalarPropertiesGetTheirButtonKinds)
{
  struct Case {
    const char *prop;
    int flags;
    int type;
  };
  const Case cases[] = {
      {"count", 0, BTYPE_NUMBER},
      {"count", PROP_ITEM_SLIDER, BTYPE_NUMSLIDER},
      {"factor", 0, BTYPE_NUMSLIDER},
  };
  for (const Case &c : cases) {
    block = region_block(c.prop);
    uiItemR(column(), &ptr, c.prop, c.flags, nullptr, 0);
    place();
    ASSERT_FALSE(buttons().empty()) << c.prop;
    EXPECT_EQ(buttons().back()->type, c.type) << c.prop << " " << c.flags;
  }
}

TEST_F(LayoutItemsTest, EnumMenuShowsItsMenuStringAndExpandedEnumRadios)
{
  uiLayout *col = column();
  uiItemR(col, &ptr, "mode", 0, "Ignored", 0);
  uiItemR(col, &ptr, "mode", PROP_ITEM_EXPAND, nullptr, 0);
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->type, BTYPE_LABEL);
  EXPECT_STREQ(list[0]->drawtext, "Ignored:");
  EXPECT_EQ(list[1]->type, BTYPE_MENU);
  EXPECT_EQ(list[2]->type, BTYPE_RADIO);
  EXPECT_EQ(list[3]->type, BTYPE_RADIO);
  EXPECT_EQ(list[3]->hard_max, 2.0f);
}

TEST_F(LayoutItemsTest, OperatorEnumHeadersStartColumns)
{
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Add";
    ot->idname = "TEST_OT_add";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    RNA_def_enum(ot->props_struct, "type", g_add_items, 1, "Type", "");
  });
  uiItemsOpEnum(column(), "TEST_OT_add", "type");
  EXPECT_TRUE(block->flag & BLOCK_KEEP_ORDER);
  place();
  std::map<float, std::vector<std::string>> columns;
  for (uiBut *but : buttons()) {
    columns[but->x1].push_back(but->drawtext);
  }
  ASSERT_EQ(columns.size(), 3u);
  auto it = columns.begin();
  EXPECT_EQ(it->second, (std::vector<std::string>{"Mesh", "Cube", "Plane"}));
  ++it;
  EXPECT_EQ(it->second, (std::vector<std::string>{"Curve", "Bezier"}));
  ++it;
  EXPECT_EQ(it->second, (std::vector<std::string>{"Other", "Empty"}));
  for (uiBut *but : buttons()) {
    if (but->type == BTYPE_LABEL) {
      EXPECT_EQ(but->flag, unsigned(BUT_TEXT_LEFT));
    }
    else {
      ASSERT_NE(but->op_props, nullptr);
      EXPECT_NE(but->op_props->data, nullptr);
    }
  }
  uiBlocksFree(C, &region.uiblocks);
  WM_operatortypes_free_all();
}

TEST_F(LayoutItemsTest, UnknownOperatorAddsTheNotFoundLabel)
{
  PointerRNA result = uiItemOpFull(column(), "TEST_OT_missing", nullptr, 0, nullptr, 0, 0);
  EXPECT_EQ(result.data, nullptr);
  place();
  ASSERT_EQ(buttons().size(), 1u);
  EXPECT_TRUE(buttons()[0]->flag & BUT_DISABLED);
  EXPECT_STREQ(buttons()[0]->drawtext, "TEST_OT_missing");
}

TEST_F(LayoutItemsTest, MenuRootsGiveBlankIconsAndSeparatorsAreSmall)
{
  uiLayout *menu = uiLayoutRootBegin(block, 1, LAYOUT_MENU, 0, 0, 200, 10, &style);
  uiItemLabel(menu, "Title", 0);
  uiItemSeparator(menu);
  place();
  ASSERT_EQ(buttons().size(), 2u);
  EXPECT_EQ(buttons()[0]->icon, 77);
  EXPECT_EQ(buttons()[1]->type, BTYPE_SEPARATOR);
  EXPECT_EQ(buttons()[1]->y2 - buttons()[1]->y1, 6.0f);
}

TEST_F(LayoutItemsTest, EnumValuesByIdentifierAndAllInColumns)
{
  uiLayout *col = column();
  uiItemEnumRByIdentifier(col, &ptr, "mode", "B");
  testing::internal::CaptureStdout();
  uiItemEnumRByIdentifier(col, &ptr, "mode", "NOPE");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "uiItemEnumR: enum property value not found: NOPE\n");
  uiItemEnumAllR(col, &ptr, "mode");
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]->type, BTYPE_RADIO);
  EXPECT_EQ(list[0]->hard_max, 2.0f);
  EXPECT_STREQ(list[0]->drawtext, "B");
  EXPECT_TRUE(list[1]->flag & BUT_DISABLED);
  /* "A", then the header "G" opens a second column holding "B". */
  EXPECT_STREQ(list[2]->drawtext, "A");
  EXPECT_STREQ(list[3]->drawtext, "G");
  EXPECT_EQ(list[3]->flag, unsigned(BUT_TEXT_LEFT));
  EXPECT_GT(list[3]->x1, list[2]->x1);
  EXPECT_EQ(list[4]->x1, list[3]->x1);
}

TEST_F(LayoutItemsTest, MenuEnumOperatorFillsItsSubMenu)
{
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Add";
    ot->idname = "TEST_OT_add";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    RNA_def_enum(ot->props_struct, "type", g_add_items, 1, "Type", "");
  });
  uiItemMenuEnumOp(column(), "TEST_OT_add", "type", nullptr, 0);
  uiBut *menu = static_cast<uiBut *>(block->buttons.last);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->type, BTYPE_MENU);
  EXPECT_EQ(menu->data, menu);
  ASSERT_NE(menu->owned_arg, nullptr);
  ASSERT_NE(menu->menu_func, nullptr);
  place();

  uiBlock *sub = region_block("sub");
  uiLayout *sublayout = uiLayoutRootBegin(sub, 1, LAYOUT_MENU, 0, 0, 200, 10, &style);
  menu->menu_func(C, sublayout, menu->data);
  EXPECT_EQ(uiLayoutOpContextGet(sublayout), 7);
  uiBlockPlaceLayouts(sub, nullptr, nullptr);
  int operators = 0;
  for (uiBut *but = static_cast<uiBut *>(sub->buttons.first); but; but = but->next) {
    if (but->op_type) {
      operators++;
      EXPECT_EQ(but->op_context, 7);
    }
  }
  EXPECT_EQ(operators, 4);
  uiBlocksFree(C, &region.uiblocks);
  WM_operatortypes_free_all();
}

TEST_F(LayoutItemsTest, AllPropertiesLabelEachProperty)
{
  uiLayoutAllProperties(column(), &ptr, 2);
  place();
  int labels = 0, values = 0;
  for (uiBut *but : buttons()) {
    (but->type == BTYPE_LABEL ? labels : values)++;
  }
  EXPECT_GE(labels, 4);
  EXPECT_GE(values, 4);
}

TEST_F(LayoutItemsTest, PointerSearchItemRefusesWhatItCannotSearch)
{
  struct Case {
    const char *prop;
    const char *search;
    const char *message;
  };
  const Case cases[] = {
      {"nowhere", "count", "uiItemPointerR: property not found: nowhere\n"},
      {"count", "count", "uiItemPointerR: property count must be a pointer or string.\n"},
      {"name", "count", "uiItemPointerR: search collection property not found: count\n"},
  };
  uiLayout *col = column();
  for (const Case &c : cases) {
    testing::internal::CaptureStdout();
    uiItemPointerR(col, &ptr, c.prop, &ptr, c.search, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
  place();
  EXPECT_TRUE(buttons().empty());
}

TEST_F(LayoutItemsTest, FileBrowseTargetIsTheFieldBeforeTheLastHandledButton)
{
  uiBut *field = uiButDefineR(block, BTYPE_TEXT, 0, "", 0, 0, 100, 20, &ptr, "name", 0, 0, 0, 0,
                              0, "");
  uiBut *browse = uiButDefine(block, BTYPE_PUSH, 0, "", 0, 0, 20, 20, nullptr, 0, 0, 0, 0, "");
  PointerRNA target;
  PropertyRNA *prop;
  uiFileBrowseTargetProperty(C, &target, &prop);
  EXPECT_EQ(prop, nullptr);
  browse->flag |= BUT_HANDLED_LAST;
  uiFileBrowseTargetProperty(C, &target, &prop);
  EXPECT_EQ(prop, field->prop_ref);
  EXPECT_EQ(target.data, ptr.data);
}

TEST_F(LayoutItemsTest, ObjectIconFollowsItsData)
{
  Object ob = {};
  memcpy(ob.id.name, "OBthing", 8);
  EXPECT_EQ(ui_id_icon(&ob.id), 189);
  ob.data = &lamp->id;
  EXPECT_EQ(ui_id_icon(&ob.id), ui_id_icon(&lamp->id));
  EXPECT_EQ(ui_id_icon(&lamp->id), RNA_struct_icon(RNA_id_code_struct(QKE_id_code(&lamp->id))));
}
