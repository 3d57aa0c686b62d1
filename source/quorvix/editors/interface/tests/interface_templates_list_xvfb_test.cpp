/* A list of three items with room for five rows in a panel of a real window under a private X
 * server: the frame read back shows the active row's fill, two empty rows and no scroll bar. */
#include "interface_popup_window_fixture.h"

#include "RNA_define.h"
#include "UI_panel.h"
#include "UI_templates.h"
#include "lamp_types.h"
#include "rna_internal_types.h"

namespace {

using popup_window::PopupWindow;
using popup_window::Rgb;

struct ListItem {
  char name[16];
};
// Globals, because the captureless RNA callbacks below have no other way to reach the items and
// the active index.
ListItem g_items[3] = {{"First"}, {"Second"}, {"Third"}};
int g_active = 1;

// Level 3 ends the iteration before g_items is indexed, so its size, this limit and the length
// callback must agree.
void items_set(CollectionIterator *iter)
{
  iter->valid = iter->level < 3;
  if (iter->valid) {
    RNA_pointer_make(nullptr, RNA_struct_find("UITestListItem"), &g_items[iter->level],
                     &iter->ptr);
  }
}

// Registers an item type and an owner type whose collection and active index are served from the
// globals. The callbacks do not look at the owner's data, so another struct can stand behind the
// pointer.
StructRNA *define_owner_type()
{
  StructRNA *item = RNA_def_struct(&QUORVIX_RNA, "UITestListItem", nullptr);
  PropertyRNA *name = RNA_def_property(item, "name", PROP_STRING, 0);
  RNA_def_property_remove_flag(name, PF_ID_PROPERTY_BACKED);
  auto *sname = reinterpret_cast<StringPropertyRNA *>(name);
  sname->get = [](PointerRNA *p, char *v) { strcpy(v, static_cast<ListItem *>(p->data)->name); };
  sname->length = [](PointerRNA *p) { return int(strlen(static_cast<ListItem *>(p->data)->name)); };
  RNA_def_struct_name_property(item, name);

  StructRNA *owner = RNA_def_struct(&QUORVIX_RNA, "UITestListOwner", "ID");
  PropertyRNA *items = RNA_def_property(owner, "items", PROP_COLLECTION, 0);
  RNA_def_property_remove_flag(items, PF_ID_PROPERTY_BACKED);
  auto *citems = reinterpret_cast<CollectionPropertyRNA *>(items);
  citems->item_type = item;
  citems->begin = [](CollectionIterator *iter, PointerRNA *) {
    iter->level = 0;
    items_set(iter);
  };
  citems->next = [](CollectionIterator *iter) {
    iter->level++;
    items_set(iter);
  };
  citems->length = [](PointerRNA *) { return 3; };
  PropertyRNA *active = RNA_def_property(owner, "active_index", PROP_INT, 0);
  RNA_def_property_remove_flag(active, PF_ID_PROPERTY_BACKED);
  RNA_def_property_add_flag(active, PF_EDITABLE);
  auto *iactive = reinterpret_cast<IntPropertyRNA *>(active);
  iactive->get = [](PointerRNA *) { return g_active; };
  iactive->set = [](PointerRNA *, int v) { g_active = v; };
  return owner;
}

// Each channel may be off by 2, so red passes from 84 to 88.
bool is_active_fill(const Rgb &c)
{
  return std::abs(c[0] - 86) <= 2 && std::abs(c[1] - 128) <= 2 && std::abs(c[2] - 194) <= 2;
}

TEST_F(PopupWindow, ListOfThreeItemsInFiveRowsShowsTheActiveRowAndTwoEmptyRows)
{
  UI_panel_hooks_install();
  StructRNA *owner_type = define_owner_type();
  Lamp *lamp = MEM_calloc_struct<Lamp>("test lamp");
  std::memcpy(lamp->id.name, "LAlist", 7);
  // The lamp supplies the ID and the memory, while the type is the test's own owner type, so the
  // property names resolve to the callbacks above.
  PointerRNA ptr = {&lamp->id, owner_type, lamp};
  g_active = 1;

  // Window and region are in the context only while the panel is built, and again for the clean-up
  // at the end.
  CTX_set_window(C, win);
  CTX_set_region(C, &region);
  uiPanelsBegin(C, &region);
  uiBlock *block = uiBlockCreate(C, &region, "list panel", EMBOSS_NORMAL);
  PanelType type = {};
  std::strcpy(type.idname, "TEST_PT_list");
  type.flag = PANEL_TYPE_NO_HEADER;
  int open = 0;
  Panel *panel = uiPanelBegin(&area, &region, block, &type, &open);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(block->panel, panel);
  uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 10, 200, 240, 10,
                                       static_cast<uiStyle *>(QKE_userdef.uistyles.first));
  uiTemplateList(layout, C, &ptr, "items", &ptr, "active_index", 5, 5, 0);
  int end_x = 0, end_y = 0;
  uiBlockPlaceLayouts(block, &end_x, &end_y);
  uiPanelEnd(block, 260, 200);
  // Position and size are fixed by hand after uiPanelEnd and before the block is finished, so the
  // panel's place does not depend on its earlier values.
  panel->ofsx = 0;
  panel->ofsy = 0;
  panel->sizex = 260;
  panel->sizey = 210;
  uiBlockFinish(C, block);
  CTX_set_region(C, nullptr);
  CTX_set_window(C, nullptr);
  wait_until_placed();

  frame(block);
  save(std::string(QV_SCREENSHOT_DIR) + "/template_list.png");

  std::vector<uiBut *> rows, empty;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    EXPECT_NE(but->type, BTYPE_SCROLL) << "three items fit in five rows";
    if (but->type == BTYPE_LISTROW) {
      rows.push_back(but);
    }
    else if (but->type == BTYPE_LABEL && but->drawtext[0] == '\0') {
      empty.push_back(but);
    }
  }
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_EQ(panel->list_size, 5);

  // Shrinks a button's pixel rectangle by 3 on each side, so that borders and neighbouring rows do
  // not enter the counts.
  auto inside = [&](const uiBut *but) {
    rcti r;
    ui_but_pixel_rect(&region, block, but, &r);
    return rcti{r.xmin + 3, r.xmax - 3, r.ymin + 3, r.ymax - 3};
  };
  for (size_t i = 0; i < rows.size(); i++) {
    const rcti r = inside(rows[i]);
    // The bounds are inclusive, hence the + 1: 10 to 19 is 10 pixels.
    const int area_px = (r.xmax - r.xmin + 1) * (r.ymax - r.ymin + 1);
    const int filled = count_pixels(r, is_active_fill);
    if (int(i) == g_active) {
      // More than half is enough, since the row's text covers part of the fill.
      EXPECT_GT(filled, area_px / 2) << "the active row's fill (86, 128, 194)";
    }
    else {
      EXPECT_EQ(filled, 0) << "row " << i;
    }
  }
  /* The empty rows continue the list below its items, one row height each. */
  const rcti last_row = inside(rows.back());
  for (const uiBut *label : empty) {
    const rcti r = inside(label);
    // Pixel rows count upwards, so an empty row lies below the last item when its top is under
    // that item's bottom.
    EXPECT_LT(r.ymax, last_row.ymin);
    EXPECT_EQ(count_pixels(r, is_active_fill), 0);
  }
  /* Nothing is drawn right of the rows where a scroll bar would stand. */
  const rcti first_row = inside(rows.front());
  // Starts 8 pixels right of the shrunken row, 5 beyond its real edge, and is cut off at the
  // frame's last column. It spans the height from the last empty row up to the first item.
  const rcti right = {first_row.xmax + 8, std::min(first_row.xmax + 20, width - 1),
                      inside(empty.back()).ymin, first_row.ymax};
  // The strip is compared with its own corner pixel, so the check needs no fixed background
  // colour: a bar would break the uniform area.
  const Rgb back = at(right.xmin, right.ymin);
  EXPECT_EQ(count_pixels(right, [&](const Rgb &c) { return c != back; }), 0)
      << "no scroll bar beside the rows";

  // The blocks and panels are freed before the lamp, because the list's buttons were built from a
  // pointer to it.
  CTX_set_window(C, win);
  CTX_set_region(C, &region);
  uiBlocksFree(C, &region.uiblocks);
  QVI_list_free_links(&region.panels);
  MEM_free_block(lamp);
}

}  // namespace
