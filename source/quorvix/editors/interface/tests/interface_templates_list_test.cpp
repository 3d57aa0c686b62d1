/* The layer grid, the list of a test collection inside a panel (sizes, scrolling, icon and
 * compact kinds, shape-key rows), the operator search items, the job buttons and the report
 * banner. */
#include "interface_layout_fixture.h"

#include "UI_icons.h"
#include "UI_search.h"
#include "UI_templates.h"
#include "interface_search_items.h"

#include "QVI_listbase.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_jobs_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"
#include "WM_types.h"
#include "QKE_id.h"
#include "key_types.h"
#include "material_types.h"
#include "texture_types.h"
#include "object_types.h"
#include "report_types.h"
#include "space_types.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TestItem {
  char name[32];
};

// Backing store for the RNA callbacks that SetUp registers. When `keys` is not empty it takes
// precedence over `items`, both for the count and for the element type, so a shape-key test only
// has to fill `keys`.
struct ListData {
  std::vector<TestItem> items;
  std::vector<KeyBlock> keys;
  int active = 0;
  int layers[20] = {};
  int used[20] = {};
};
// The callbacks are captureless lambdas used as plain function pointers, so they reach their data
// through this global instead of through the fixture. SetUp and TearDown both reset it, which
// keeps one test's items and layers out of the next.
ListData g_list;

StructRNA *item_type()
{
  return RNA_struct_find("UITestItem");
}

// The result points straight into a vector element. Refilling or resizing `items` or `keys` can
// leave such pointers dangling, including those held by buttons that were built earlier.
PointerRNA item_pointer(int i)
{
  PointerRNA r;
  if (!g_list.keys.empty()) {
    RNA_pointer_make(nullptr, RNA_struct_find("ShapeKey"), &g_list.keys[size_t(i)], &r);
  }
  else {
    RNA_pointer_make(nullptr, item_type(), &g_list.items[size_t(i)], &r);
  }
  return r;
}

int item_count()
{
  return int(g_list.keys.empty() ? g_list.items.size() : g_list.keys.size());
}

// Validity is decided before the element is addressed, so an empty list ends on the first call and
// the vectors are not indexed past their end. With 3 items, levels 0 to 2 are valid and level 3
// stops the iteration, leaving `ptr` on the last item.
void items_set(CollectionIterator *iter)
{
  iter->valid = iter->level < item_count();
  if (iter->valid) {
    iter->ptr = item_pointer(iter->level);
  }
}

}  // namespace

class TemplateListTest : public LayoutFixture {
 protected:
  Panel panel = {};

  // The base fixture is set up first because the properties below are added to its `lamp_type`.
  // Their callbacks ignore the owner pointer and use g_list, so a pointer of that type serves as
  // the list's data and as its active data.
  void SetUp() override
  {
    LayoutFixture::SetUp();
    g_list = {};
    StructRNA *item = RNA_def_struct(&QUORVIX_RNA, "UITestItem", nullptr);
    PropertyRNA *name = def_prop(item, "name", PROP_STRING);
    auto *sname = reinterpret_cast<StringPropertyRNA *>(name);
    // strcpy has no bound here. It relies on the caller providing room for the length reported
    // below plus the terminator, at most 32 bytes for a TestItem.
    sname->get = [](PointerRNA *p, char *v) { strcpy(v, static_cast<TestItem *>(p->data)->name); };
    sname->length = [](PointerRNA *p) {
      return int(strlen(static_cast<TestItem *>(p->data)->name));
    };
    RNA_def_struct_name_property(item, name);

    PropertyRNA *items = def_prop(lamp_type, "items", PROP_COLLECTION);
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
    citems->length = [](PointerRNA *) { return item_count(); };

    PropertyRNA *active = def_prop(lamp_type, "active_index", PROP_INT);
    auto *iactive = reinterpret_cast<IntPropertyRNA *>(active);
    iactive->get = [](PointerRNA *) { return g_list.active; };
    iactive->set = [](PointerRNA *, int v) { g_list.active = v; };

    // Each array needs its own lambdas, since a captureless lambda cannot remember `layer_name`.
    // The memcpy calls move 20 ints, so the declared array length and the g_list arrays have to
    // stay the same size. "used" gets no setter because the tests write g_list.used directly.
    for (const char *layer_name : {"layers", "used"}) {
      PropertyRNA *layers = def_prop(lamp_type, layer_name, PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
      RNA_def_property_array(layers, 20);
      auto *blayers = reinterpret_cast<BooleanPropertyRNA *>(layers);
      if (std::string(layer_name) == "layers") {
        blayers->getarray = [](PointerRNA *, int *v) { memcpy(v, g_list.layers, sizeof(g_list.layers)); };
        blayers->setarray = [](PointerRNA *, const int *v) { memcpy(g_list.layers, v, sizeof(g_list.layers)); };
      }
      else {
        blayers->getarray = [](PointerRNA *, int *v) { memcpy(v, g_list.used, sizeof(g_list.used)); };
      }
    }
    // A four-element array that reads as all zero. It serves both as a layer property that fits in
    // one group and as a used array shorter than the 20 layers.
    PropertyRNA *few = def_prop(lamp_type, "few", PROP_BOOLEAN);
    RNA_def_property_array(few, 4);
    reinterpret_cast<BooleanPropertyRNA *>(few)->getarray = [](PointerRNA *, int *v) {
      memset(v, 0, sizeof(int[4]));
    };
  }

  void TearDown() override
  {
    g_list = {};
    LayoutFixture::TearDown();
  }

  // Replaces the whole list with zero-based names, so index 1 is "Item 1". Call it before building
  // the list, since existing buttons may still point at the old elements.
  void set_items(int count)
  {
    g_list.items.assign(size_t(count), TestItem{});
    for (int i = 0; i < count; i++) {
      snprintf(g_list.items[size_t(i)].name, sizeof(TestItem::name), "Item %d", i);
    }
  }

  // Every call opens another root layout in the current block, so a test calls it once per
  // template it builds.
  uiLayout *panel_layout()
  {
    return uiLayoutColumn(uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 300, 10, &style), 0);
  }

  // Frees the blocks of the region and starts an empty one, which invalidates the uiBut pointers
  // collected so far. The Panel is not reset: its list scroll and last length survive, as they
  // would between redraws, unless the test also assigns `panel = {}`.
  void fresh_block(bool in_panel = true)
  {
    uiBlocksFree(C, &region.uiblocks);
    block = region_block();
    block->panel = in_panel ? &panel : nullptr;
  }

  void add_list(int rows, int maxrows, int kind = 0)
  {
    uiTemplateList(panel_layout(), C, &ptr, "items", &ptr, "active_index", rows, maxrows, kind);
  }

  // Type 0 selects all buttons, in the block's own order, which the layer tests compare. The
  // pointers belong to the block and last until the next fresh_block.
  std::vector<uiBut *> buttons(int type = 0) const
  {
    std::vector<uiBut *> list;
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (!type || but->type == type) {
        list.push_back(but);
      }
    }
    return list;
  }

  // A label without text is how the template fills a row that has no item.
  int empty_labels() const
  {
    int n = 0;
    for (uiBut *but : buttons(BTYPE_LABEL)) {
      n += but->drawtext[0] == '\0';
    }
    return n;
  }

  static int height(const uiBut *but) { return static_cast<int>(but->y2 - but->y1); }
  static int width(const uiBut *but) { return static_cast<int>(but->x2 - but->x1); }
};

// Each case breaks one precondition of uiTemplateList and checks two things: the exact text
// printed, and that the block stays empty, so a refused list leaves no half-built box behind.
TEST_F(TemplateListTest, ChecksEndTheTemplateWithTheirMessage)
{
  set_items(2);
  struct Case {
    const char *what;
    bool in_panel;
    bool active_data;
    const char *collection, *active;
    const char *message;
  };
  const Case cases[] = {
      {"outside a panel", false, true, "items", "active_index",
       "uiTemplateList: only works inside a panel.\n"},
      {"active pointer without data", true, false, "items", "active_index", ""},
      {"missing collection", true, true, "nothing", "active_index",
       "uiTemplateList: property not found: nothing\n"},
      {"missing active property", true, true, "items", "absent",
       "uiTemplateList: property not found: absent\n"},
      {"not a collection", true, true, "count", "active_index",
       "uiTemplateList: expected collection property.\n"},
      {"active not an integer", true, true, "items", "factor",
       "uiTemplateList: expected integer property.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_block(c.in_panel);
    PointerRNA active = ptr;
    // Only the data is cleared, the type stays. This case expects silence: no message and no
    // buttons.
    if (!c.active_data) {
      active.data = nullptr;
    }
    testing::internal::CaptureStdout();
    uiTemplateList(panel_layout(), C, &ptr, c.collection, &active, c.active, 5, 5, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_TRUE(buttons().empty());
  }
}

// Covers how the item count, the asked rows, the maximum and the grip size together decide the
// visible rows, the filler rows and the range of the scroll bar.
TEST_F(TemplateListTest, RowsShownFillWithEmptyLabelsOrScroll)
{
  struct Case {
    int len, rows, maxrows, grip;
    int shown, empty;
    int scroll_max; /* -1: no scroll bar */
  };
  // The shown rows grow with the list from `rows` up to `maxrows`: with 3 and 8, 12 items show 8
  // rows and 6 items show 6. Filler only makes up the asked rows, so 3 items in 5 rows leave 2
  // empty. The scroll maximum is the item count minus the rows shown, 12 - 8 = 4, and no bar
  // appears when everything fits.
  const Case cases[] = {
      {3, 5, 5, 0, 3, 2, -1},
      {12, 5, 5, 0, 5, 0, 7},
      {12, 0, 0, 0, 5, 0, 7}, /* 0 rows and 0 maximum mean 5 */
      {12, 3, 8, 0, 8, 0, 4},
      {6, 3, 8, 0, 6, 0, -1},
      {5, 5, 5, 0, 5, 0, -1},
      {0, 4, 5, 0, 0, 4, -1},
      {12, 5, 5, 7, 7, 0, 5}, /* the grip's rows replace the asked rows */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.len << " items, rows " << c.rows << " max " << c.maxrows
                                    << " grip " << c.grip);
    fresh_block();
    // Clears the scroll and last length left by the previous case. The grip size has to be set
    // after this, or the reset would wipe it.
    panel = {};
    panel.list_grip_size = c.grip;
    set_items(c.len);
    g_list.active = 0;
    add_list(c.rows, c.maxrows);
    const std::vector<uiBut *> rows = buttons(BTYPE_LISTROW);
    ASSERT_EQ(int(rows.size()), c.shown);
    for (size_t i = 0; i < rows.size(); i++) {
      // A row button carries its item index in hard_max. The scroll is 0 here, so the position in
      // the block and the index agree.
      EXPECT_FLOAT_EQ(rows[i]->hard_max, float(i));
      EXPECT_EQ(width(rows[i]), 200);
      EXPECT_NE(rows[i]->flag & BUT_TOOLTIP_OFF, 0u);
    }
    EXPECT_EQ(empty_labels(), c.empty);
    // The panel stores the total height in rows, filler included: 3 items plus 2 empty labels give
    // 5.
    EXPECT_EQ(panel.list_size, c.shown + c.empty);
    EXPECT_EQ(panel.list_last_len, c.len);
    EXPECT_EQ(buttons(BTYPE_LISTBOX).size(), 1u);
    const std::vector<uiBut *> bars = buttons(BTYPE_SCROLL);
    if (c.scroll_max < 0) {
      EXPECT_TRUE(bars.empty());
      continue;
    }
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0]->hard_min, 0.0f);
    EXPECT_FLOAT_EQ(bars[0]->hard_max, float(c.scroll_max));
    EXPECT_FLOAT_EQ(bars[0]->extra1, float(c.shown)) << "the page size";
    EXPECT_EQ(width(bars[0]), 15);
    // The bar is as tall as the rows beside it at 20 units each, so 5 shown rows make 100.
    EXPECT_EQ(height(bars[0]), 20 * c.shown);
    // The bar edits the panel's own field, so the position outlives the block that is rebuilt
    // around it, and the Panel must outlive the button.
    EXPECT_EQ(bars[0]->data, &panel.list_scroll);
  }
}

/* A script's template_list with its defaults and choices makes the list the toolkit makes for
 * the codes they stand for: 5 rows when none are given, ICONS as 'i'. */
TEST_F(TemplateListTest, ScriptMethodChoicesMakeTheToolkitsList)
{
  using Snapshot = std::vector<std::pair<int, std::string>>;
  // Copies each button's type and text, so the result stays usable after fresh_block frees the
  // buttons. Positions and properties are not part of the comparison.
  auto snapshot = [&] {
    Snapshot shot;
    for (uiBut *but : buttons()) {
      shot.emplace_back(but->type, but->drawtext);
    }
    return shot;
  };
  // Calls the RNA method the way a script would, through a parameter list filled by name. A failed
  // ASSERT inside the lambda leaves only the lambda; the caller goes on and then finds the
  // snapshot empty.
  auto by_script = [&](int rows, const char *type) {
    PointerRNA layout;
    RNA_pointer_make(nullptr, RNA_struct_find("UILayout"), panel_layout(), &layout);
    MethodRNA *method = RNA_struct_find_method(&layout, "template_list");
    ASSERT_NE(method, nullptr);
    MethodParameterList parms;
    RNA_parameter_list_create(&parms, &layout, method);
    const char *items = "items", *active = "active_index";
    RNA_parameter_store_by_name(&parms, "data", &ptr);
    RNA_parameter_store_by_name(&parms, "property", &items);
    RNA_parameter_store_by_name(&parms, "active_data", &ptr);
    RNA_parameter_store_by_name(&parms, "active_property", &active);
    // Zero rows and a null type mean that the parameter is not stored at all, so the method's own
    // default is what gets tested.
    if (rows) {
      RNA_parameter_store_by_name(&parms, "rows", &rows);
    }
    if (type) {
      // The type is an enum parameter, so its identifier has to be turned into a value through the
      // parameter's own property. "ICONS" must end up as the same kind as 'i' in the direct call.
      for (PropertyRNA *p = static_cast<PropertyRNA *>(method->cont.properties.first); p;
           p = p->next) {
        if (std::strcmp(p->identifier, "type") == 0) {
          int value = -1;
          ASSERT_TRUE(RNA_property_enum_value_by_identifier(C, &layout, p, type, &value));
          RNA_parameter_store_by_name(&parms, "type", &value);
        }
      }
    }
    EXPECT_EQ(RNA_method_call(C, nullptr, &layout, method, &parms), 0);
    RNA_parameter_list_release(&parms);
  };
  const struct {
    const char *name;
    int rows;
    const char *type;
    int toolkit_rows, toolkit_kind;
  } cases[] = {
      {"defaults", 0, nullptr, 5, 0},
      {"three rows of icons", 3, "ICONS", 3, 'i'},
      {"compact", 0, "COMPACT", 5, 'c'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    set_items(12);
    g_list.active = 0;
    fresh_block();
    // Both builds start from a blank panel. Otherwise the second list would begin with the scroll
    // and last length that the first one stored.
    panel = {};
    by_script(c.rows, c.type);
    const Snapshot scripted = snapshot();
    fresh_block();
    panel = {};
    add_list(c.toolkit_rows, 5, c.toolkit_kind);
    EXPECT_FALSE(scripted.empty());
    EXPECT_EQ(scripted, snapshot());
  }
}

// The scroll is adjusted while the list is built, from what the panel remembers of the previous
// build. Each case therefore plants that memory first and looks at the corrected value afterwards.
TEST_F(TemplateListTest, ScrollFollowsANewActiveItemAndKeepsTheLastPageFull)
{
  struct Case {
    const char *what;
    int len, last_len, scroll, active;
    int expected;
  };
  // With 5 rows, the view jumps to the active item only if the length changed and the item is out
  // of view; the result is then limited to 0 up to length minus 5. For 6 items with item 5 active,
  // the wanted start 5 is cut to 1. For 20 items, item 12 is below the limit of 15 and comes
  // first. With an unchanged length of 20, scroll 3 stays although item 12 lies outside rows 3 to
  // 7.
  const Case cases[] = {
      {"appended and made active below the rows", 6, 5, 0, 5, 1},
      {"a longer list shows the new active first", 20, 19, 0, 12, 12},
      {"same length keeps the scroll", 20, 20, 3, 12, 3},
      {"active still visible", 20, 19, 3, 5, 3},
      {"stored scroll past the end", 8, 8, 9, 0, 3},
      {"negative scroll", 8, 8, -4, 0, 0},
      {"short list never scrolls", 3, 2, 2, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_block();
    panel = {};
    panel.list_last_len = c.last_len;
    panel.list_scroll = c.scroll;
    set_items(c.len);
    g_list.active = c.active;
    add_list(5, 5);
    EXPECT_EQ(panel.list_scroll, c.expected);
    const std::vector<uiBut *> rows = buttons(BTYPE_LISTROW);
    ASSERT_FALSE(rows.empty());
    EXPECT_FLOAT_EQ(rows[0]->hard_max, float(c.expected)) << "first row shown";
  }
}

// The icon kind shows all 13 items without a scroll bar, although rows and maximum are both 0,
// which would mean 5 rows in the default kind.
TEST_F(TemplateListTest, IconListMovesToASecondRowAfterNineItems)
{
  set_items(13);
  block->panel = &panel;
  add_list(0, 0, 'i');
  const std::vector<uiBut *> rows = buttons(BTYPE_LISTROW);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_TRUE(buttons(BTYPE_SCROLL).empty());
  // The y coordinates compared below are final only once the layouts have been placed.
  uiBlockPlaceLayouts(block, nullptr, nullptr);
  for (size_t i = 0; i < rows.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(rows[i]->hard_max, float(i));
    EXPECT_NE(rows[i]->flag & BUT_TOOLTIP_OFF, 0u);
    // Items 0 to 8 are compared with item 0 and items 9 to 12 with item 9, so each item must share
    // the height of the first one in its row.
    const uiBut *first_of_row = rows[i < 9 ? 0 : 9];
    EXPECT_FLOAT_EQ(rows[i]->y1, first_of_row->y1);
  }
  EXPECT_LT(rows[9]->y1, rows[0]->y1) << "the second row lies below";
}

// The compact kind has a single label and a number button instead of rows. The empty list matters
// here: there is no active item to name, so the label must be blank and the number disabled.
TEST_F(TemplateListTest, CompactListShowsTheActiveNameAndTheCount)
{
  struct Case {
    int len, active;
    const char *label, *count;
    bool disabled;
  };
  const Case cases[] = {
      {3, 1, "Item 1", "3 :", false},
      {0, 0, "", "0 :", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.len);
    fresh_block();
    set_items(c.len);
    g_list.active = c.active;
    add_list(0, 0, 'c');
    const std::vector<uiBut *> labels = buttons(BTYPE_LABEL);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_STREQ(labels[0]->drawtext, c.label);
    const std::vector<uiBut *> numbers = buttons(BTYPE_NUMBER);
    ASSERT_EQ(numbers.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test: the number's
    // label must begin with "3 :", whatever follows.
    EXPECT_EQ(std::string(numbers[0]->label).rfind(c.count, 0), 0u) << numbers[0]->label;
    EXPECT_EQ(width(numbers[0]), 100);
    EXPECT_EQ((numbers[0]->flag & BUT_DISABLED) != 0, c.disabled);
    EXPECT_STREQ(RNA_property_identifier_get(numbers[0]->prop_ref), "active_index");
  }
}

// Rows are ShapeKey elements here, and their look depends on the object that owns the active
// pointer. The same object is changed from case to case and the list is rebuilt each time.
TEST_F(TemplateListTest, ShapeKeyRowsShowValuesAfterTheBasisAndDimInEditMode)
{
  auto *ob = MEM_calloc_struct<Object>("test object");
  // Eight bytes are the seven characters and the terminator.
  memcpy(ob->id.name, "OBcurve", 8);
  // Filling `keys` switches item_pointer and item_count over to shape keys.
  g_list.keys.assign(3, KeyBlock{});
  for (KeyBlock &kb : g_list.keys) {
    kb.slidermax = 1.0f;
  }
  PointerRNA active = ptr;
  // The object reaches the template only as owner of the active pointer. The collection pointer
  // keeps the fixture's own owner.
  active.owner_id = &ob->id;
  struct Case {
    short type, mode, shapeflag;
    bool rows_enabled, values_active;
  };
  // A mesh in edit mode dims only the values, and shapeflag 0x4 brings them back. For the non-mesh
  // type in edit mode the rows themselves are disabled, and the same flag does not help.
  const Case cases[] = {
      {OB_MESH, 0, 0, true, true},
      {OB_MESH, 1, 0, true, false},
      {OB_MESH, 1, 0x4, true, true}, /* shape keys edited in edit mode */
      {2, 1, 0x4, false, false},     /* a curve in edit mode */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.mode);
    fresh_block();
    ob->type = c.type;
    ob->mode = c.mode;
    ob->shapeflag = c.shapeflag;
    uiTemplateList(panel_layout(), C, &ptr, "items", &active, "active_index", 5, 5, 0);
    uiBlockPlaceLayouts(block, nullptr, nullptr);
    const std::vector<uiBut *> rows = buttons(BTYPE_LISTROW);
    ASSERT_EQ(rows.size(), 3u);
    std::vector<uiBut *> values;
    for (uiBut *but : buttons()) {
      // Value fields are recognised by the property they edit, not by button type. Three keys give
      // two fields, the first of them for keys[1].
      if (but->prop_ref && std::string(RNA_property_identifier_get(but->prop_ref)) == "value") {
        values.push_back(but);
      }
    }
    ASSERT_EQ(values.size(), 2u) << "the first key has no value field";
    EXPECT_EQ(values[0]->prop_owner.data, &g_list.keys[1]);
    for (uiBut *row : rows) {
      EXPECT_EQ((row->flag & BUT_DISABLED) == 0, c.rows_enabled);
    }
    for (uiBut *value : values) {
      EXPECT_EQ((value->flag & BUT_INACTIVE) == 0, c.values_active);
      EXPECT_EQ(value->emboss, EMBOSS_NONE);
    }
  }
  // The blocks go before the object, since their buttons were built from pointers to it. `block`
  // is cleared because it would otherwise point at freed memory.
  uiBlocksFree(C, &region.uiblocks);
  block = nullptr;
  MEM_free_block(ob);
}

TEST_F(TemplateListTest, MaterialTextureSlotRowsGetTheUseCheckBox)
{
  ID *id = QKE_id_create_in_list(QKE_main_list_of_idcode(QKE_globals.main, ID_MA), ID_MA, "Slots");
  ASSERT_NE(id, nullptr);
  auto *ma = reinterpret_cast<Material *>(id);
  // Only slots 0 and 1 are filled. Both fall within the five rows shown, so both check boxes are
  // present without scrolling.
  for (int i = 0; i < 2; i++) {
    ma->mtex[i] = MEM_calloc_struct<MTex>("test texture slot");
  }
  PointerRNA mptr;
  RNA_pointer_make_for_id(id, &mptr);
  block->panel = &panel;
  uiTemplateList(panel_layout(), C, &mptr, "texture_slots", &mptr, "active_texture_index", 5, 5,
                 0);
  // Each check box edits one element of the material's use_textures array, not a property of the
  // slot, so prop_index must equal the slot number.
  std::vector<int> checks;
  for (uiBut *but : buttons(BTYPE_OPTION)) {
    ASSERT_NE(but->prop_ref, nullptr);
    EXPECT_STREQ(RNA_property_identifier_get(but->prop_ref), "use_textures");
    EXPECT_EQ(but->prop_owner.data, ma);
    checks.push_back(but->prop_index);
  }
  /* Eighteen slots, two of them filled: the empty ones are listed as plain rows. */
  EXPECT_EQ(buttons(BTYPE_LISTROW).size(), 5u);
  EXPECT_EQ(checks, (std::vector<int>{0, 1})) << "a check box per filled slot, on its element";
}

TEST_F(TemplateListTest, LayerGroupsShowTheirLayersAndIcons)
{
  // The last argument is a bit mask of active layers; 1 << 3 marks layer 3.
  uiTemplateLayer(panel_layout(), &ptr, "layers", &ptr, "used", 1 << 3);
  std::vector<int> order;
  for (uiBut *but : buttons()) {
    order.push_back(but->prop_index);
    EXPECT_EQ(but->type, BTYPE_TOGGLE);
    EXPECT_EQ(width(but), 10);
    EXPECT_EQ(height(but), 10);
  }
  std::vector<int> expected;
  // Twenty layers form two groups of two rows with five layers each. A group is finished before
  // the next begins, hence the starts 0, 10, 5, 15 rather than plain counting.
  for (int start : {0, 10, 5, 15}) {
    for (int i = start; i < start + 5; i++) {
      expected.push_back(i);
    }
  }
  EXPECT_EQ(order, expected) << "group 0: 0-4 over 10-14, group 1: 5-9 over 15-19";

  fresh_block();
  // Layer 3 is both used and active, and the active icon must win. Layer 7 is only used and gets
  // the other icon; the remaining layers get none.
  g_list.used[7] = 1;
  g_list.used[3] = 1;
  uiTemplateLayer(panel_layout(), &ptr, "layers", &ptr, "used", 1 << 3);
  for (uiBut *but : buttons()) {
    const int icon = but->prop_index == 3 ? ICON_LAYER_ACTIVE :
                     but->prop_index == 7 ? ICON_LAYER_USED :
                                            0;
    EXPECT_EQ(but->icon, icon) << but->prop_index;
  }

  /* A used array shorter than the layers is ignored. */
  fresh_block();
  uiTemplateLayer(panel_layout(), &ptr, "layers", &ptr, "few", 0);
  for (uiBut *but : buttons()) {
    EXPECT_EQ(but->icon, 0) << but->prop_index;
  }
}

TEST_F(TemplateListTest, FewLayersMakeOneGroup)
{
  // Four layers stay in one row in index order. The null used pointer and name leave out the
  // used-layer lookup.
  uiTemplateLayer(panel_layout(), &ptr, "few", nullptr, nullptr, 0);
  std::vector<int> order;
  for (uiBut *but : buttons()) {
    order.push_back(but->prop_index);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// A missing used property also stops the template when the layers themselves exist: nothing is
// built in either case.
TEST_F(TemplateListTest, LayerMessagesNameTheMissingProperty)
{
  struct Case {
    const char *layers, *used;
    const char *message;
  };
  const Case cases[] = {
      {"nothing", "used", "uiTemplateLayer: layers property not found: nothing\n"},
      {"layers", "absent", "uiTemplateLayer: used layers property not found: absent\n"},
  };
  for (const Case &c : cases) {
    fresh_block();
    testing::internal::CaptureStdout();
    uiTemplateLayer(panel_layout(), &ptr, c.layers, &ptr, c.used, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_TRUE(buttons().empty());
  }
}

// The button's callback is called directly, without event handling, so the test prepares by hand
// what a click leaves behind: the toggled layer and the state of the shift key.
TEST_F(TemplateListTest, LayerClickShowsOneLayerUnlessShifted)
{
  wmEvent state = {};
  // The callback gets the shift key from the window's event state. That state is a local variable,
  // so the window must let go of it before the test returns.
  win.eventstate = &state;
  uiTemplateLayer(panel_layout(), &ptr, "layers", nullptr, nullptr, 0);
  uiBut *sixth = nullptr;
  for (uiBut *but : buttons()) {
    if (but->prop_index == 6) {
      sixth = but;
    }
  }
  ASSERT_NE(sixth, nullptr);
  ASSERT_NE(sixth->callback, nullptr);
  for (short shift : {0, 1}) {
    SCOPED_TRACE(shift);
    for (int i = 0; i < 20; i++) {
      g_list.layers[i] = i % 4 == 0;
    }
    g_list.layers[6] = 1; /* the toggle already applied */
    state.shift_key = shift;
    sixth->callback(C, sixth->callback_arg1, sixth->callback_arg2);
    for (int i = 0; i < 20; i++) {
      // Layers 0, 4, 8, 12 and 16 were on before the click on layer 6. A plain click leaves only
      // 6, a shifted one keeps all six.
      EXPECT_EQ(g_list.layers[i], i == 6 || (shift && i % 4 == 0)) << i;
    }
  }
  win.eventstate = nullptr;
}

namespace {
// Counts calls of on_invoke, which as a captureless callback has no other place to report to.
int g_invocations;
}  // namespace

// Checks the search results first, then the field that uses them. A binding is appended as "|F"
// for a name of 249 characters but left out for one of 250.
TEST_F(TemplateListTest, OperatorSearchListsBindingsOnlyForShorterNames)
{
  // Static storage lets the captureless registration lambdas use the strings, and it keeps the
  // c_str pointers held by the operator types valid.
  static const std::string long_name(250, 'L');
  static const std::string shorter_name(249, 'S');
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Find Things";
    ot->idname = "TEST_OT_find";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    ot->on_invoke = [](bContext *, wmOperator *, const wmEvent *) {
      g_invocations++;
      return int(OPERATOR_FINISHED);
    };
  });
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = long_name.c_str();
    ot->idname = "TEST_OT_long";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
  });
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = shorter_name.c_str();
    ot->idname = "TEST_OT_shorter";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
  });
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Find Nothing";
    ot->idname = "TEST_OT_refused";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    // This operator matches "find" by name and has a key binding, but its poll refuses, so the
    // first case must list "Find Things" alone.
    ot->on_poll = [](bContext *) { return false; };
  });
  wmKeyMap keymap = {};
  for (const char *id : {"TEST_OT_find", "TEST_OT_long", "TEST_OT_shorter", "TEST_OT_refused"}) {
    WM_keymap_item_add(&keymap, id, 'f', WM_EVENT_PRESS, 0, 0);
  }
  WM_event_add_keymap_handler(&win.handlers, &keymap);

  struct Case {
    const char *text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"find", {"Find Things|F"}},
      {"LLL", {long_name}},
      {"SSS", {shorter_name + "|F"}},
      {"zzz", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    SearchItems list(256);
    ui_template_operator_search(C, nullptr, c.text, &list.items);
    EXPECT_EQ(list.found(), c.names);
  }

  uiTemplateOperatorSearch(panel_layout());
  const std::vector<uiBut *> fields = buttons(BTYPE_SEARCH_MENU);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->icon, ICON_VIEWZOOM);
  EXPECT_EQ(width(fields[0]), 120);
  EXPECT_EQ(fields[0]->search_fill, ui_template_operator_search);
  wmEvent state = {};
  win.eventstate = &state;
  g_invocations = 0;
  // The second argument is the chosen operator type, as the search field would hand it over. Only
  // on_invoke counts, so a result of 1 shows that the operator was invoked rather than just
  // executed.
  fields[0]->callback(C, fields[0]->callback_arg1, WM_operatortype_lookup_silent("TEST_OT_find"));
  EXPECT_EQ(g_invocations, 1);
  win.eventstate = nullptr;

  // The handler refers to the keymap on the stack, so it is released before the keymap's items are
  // cleared. The operator types are registered globally and have to be removed by name.
  WM_handlers_release(C, &win.handlers);
  WM_keymap_items_clear(&keymap);
  for (const char *id : {"TEST_OT_find", "TEST_OT_long", "TEST_OT_shorter", "TEST_OT_refused"}) {
    WM_operatortype_unregister(id);
  }
}

TEST_F(TemplateListTest, RunningJobsOfferTheirStopButtons)
{
  wmWindowManager wm = {};
  CTX_set_window_manager(C, &wm); /* clears the window and what lies below */
  CTX_set_window(C, &win);
  CTX_set_screen(C, &screen);
  CTX_set_scene(C, &scene);
  ScrArea area = {};
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);
  wmWorkerJob render{}, capture{}, composite{};
  // The owner tells the jobs apart: the scene's is offered as "Render", the screen's as "Capture"
  // and the area's as "Composite".
  render.owner = &scene;
  capture.owner = &screen;
  composite.owner = &area;
  wmTimer timer = {};
  struct Case {
    const char *what;
    char spacetype;
    std::vector<wmWorkerJob *> running;
    bool animating;
    std::vector<std::string> labels;
  };
  // A node editor offers just its own composite job, even while a render and the animation run.
  // Elsewhere a running composite job is not offered.
  const Case cases[] = {
      {"nothing runs", SPACE_VIEW3D, {}, false, {}},
      {"everything runs", SPACE_VIEW3D, {&render, &capture, &composite}, true,
       {"Render", "Capture", "Anim Player"}},
      {"node editor", SPACE_NODE, {&render, &composite}, true, {"Composite"}},
      {"node editor without its job", SPACE_NODE, {&render}, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_block();
    // Resetting the list head drops the links without freeing, which fits jobs that live on the
    // stack. They can then be appended again for the next case.
    wm.jobs = {};
    for (wmWorkerJob *job : {&render, &capture, &composite}) {
      job->running = 0;
      job->stop_request = 0;
    }
    for (wmWorkerJob *job : c.running) {
      job->running = 1;
      QVI_list_push_back(&wm.jobs, job);
    }
    area.spacetype = c.spacetype;
    screen.animtimer = c.animating ? &timer : nullptr;
    uiTemplateRunningJobs(panel_layout(), C);
    std::vector<std::string> labels;
    for (uiBut *but : buttons()) {
      labels.push_back(but->drawtext);
      EXPECT_EQ(but->icon, ICON_CANCEL);
    }
    EXPECT_EQ(labels, c.labels);
    // The handler is installed even when nothing runs and no button was made.
    EXPECT_EQ(block->after_handle, ui_template_running_jobs_event);
  }
  wm.jobs = {};
  for (wmWorkerJob *job : {&render, &capture}) {
    job->running = 1;
    QVI_list_push_back(&wm.jobs, job);
  }
  screen.animtimer = &timer;
  // The event number is the button's return value and the code that the handler tested below
  // receives.
  struct Size {
    const char *label, *tip;
    int w, event;
  };
  for (const Size &s : {Size{"Render", "Stop rendering", 75, 1}, Size{"Capture", "Stop screencast", 85, 2},
                        Size{"Anim Player", "Stop animation playback", 100, 3}}) {
    fresh_block();
    area.spacetype = SPACE_VIEW3D;
    uiTemplateRunningJobs(panel_layout(), C);
    uiBut *found = nullptr;
    for (uiBut *but : buttons()) {
      if (std::string(but->drawtext) == s.label) {
        found = but;
      }
    }
    ASSERT_NE(found, nullptr) << s.label;
    EXPECT_EQ(width(found), s.w);
    EXPECT_STREQ(found->tip, s.tip);
    EXPECT_EQ(found->retvalue, s.event);
  }

  // Event 1 asks a render to stop through the global break flag, while events 2 and 4 set the stop
  // request of the job owned by the screen or the area. Each check also makes sure that a
  // neighbouring job goes on.
  QKE_globals.break_flag = 0;
  ui_template_running_jobs_event(C, nullptr, 1);
  EXPECT_EQ(QKE_globals.break_flag, 1);
  QKE_globals.break_flag = 0;
  QVI_list_push_back(&wm.jobs, &composite);
  for (wmWorkerJob *job : {&render, &capture, &composite}) {
    job->running = 1;
    job->stop_request = 0;
  }
  ui_template_running_jobs_event(C, nullptr, 2);
  EXPECT_EQ(capture.stop_request, 1);
  EXPECT_EQ(composite.stop_request, 0);
  ui_template_running_jobs_event(C, nullptr, 4);
  EXPECT_EQ(composite.stop_request, 1);
  EXPECT_EQ(render.stop_request, 0);

  // The window manager, the area and the timer are locals, so no pointer to them may stay behind.
  // Setting the window manager clears what lies below it, which is why the fixture's window,
  // screen, scene and region are set again afterwards.
  screen.animtimer = nullptr;
  CTX_set_window_manager(C, nullptr);
  CTX_set_window(C, &win);
  CTX_set_screen(C, &screen);
  CTX_set_scene(C, &scene);
  CTX_set_region(C, &region);
}

TEST_F(TemplateListTest, ReportsBannerShowsTheLastReport)
{
  testing::internal::CaptureStdout();
  uiTemplateReportsBanner(panel_layout(), C, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "uiTemplateReportsBanner: no operator with reports!\n");
  EXPECT_TRUE(buttons().empty());

  struct Case {
    std::vector<short> types;
    const char *label; /* null: no label */
    int icon;
  };
  // One report shows its own message, with the error icon for types 16 and 8 and the info icon for
  // 4 and 2; type 1 shows no label. Several reports are summed up by their number, so {2, 16, 1}
  // says 3 although the types differ.
  const Case cases[] = {
      {{}, nullptr, 0},
      {{16}, "message 0", ICON_ERROR},
      {{8}, "message 0", ICON_ERROR},
      {{4}, "message 0", ICON_INFO},
      {{2}, "message 0", ICON_INFO},
      {{1}, nullptr, 0},
      {{2, 16, 1}, "Last Operator had 3 errors", ICON_INFO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.types.size() << " reports");
    fresh_block();
    ReportList reports = {};
    std::vector<Report> records(c.types.size());
    std::vector<std::string> messages;
    // All messages are stored before the next loop takes their data pointers. Taking them while
    // the vector still grows could leave records pointing into strings that have moved.
    for (size_t i = 0; i < c.types.size(); i++) {
      messages.push_back("message " + std::to_string(i));
    }
    for (size_t i = 0; i < records.size(); i++) {
      records[i].type = c.types[i];
      records[i].message = messages[i].data();
      QVI_list_push_back(&reports.list, &records[i]);
    }
    wmOperator op = {};
    op.reports = &reports;
    uiLayout *layout = panel_layout();
    uiTemplateReportsBanner(layout, C, &op);
    // The box is drawn even for an empty report list; only the label depends on the reports.
    ASSERT_EQ(buttons(BTYPE_ROUNDBOX).size(), 1u) << "the box";
    const std::vector<uiBut *> labels = buttons(BTYPE_LABEL);
    if (!c.label) {
      EXPECT_TRUE(labels.empty());
      continue;
    }
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_STREQ(labels[0]->drawtext, c.label);
    EXPECT_EQ(labels[0]->icon, c.icon);
  }
}
