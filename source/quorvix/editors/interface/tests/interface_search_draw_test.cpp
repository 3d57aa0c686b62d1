/* Drawing a search list: its rows, and the arrows that say more items lie below or above. */
#include "interface_widget_fixture.h"

#include "IMB_formats.h"
#include "UI_interface_icons.h"
#include "UI_search.h"

#include "MEM_guardedalloc.h"
#include "screen_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace
{

// Paints the same search list twice, changing its data in between, and counts the pixels that
// differ inside chosen rectangles. list_of_ten() builds the list on the heap and hangs it on the
// region, frame() paints and reads back the whole buffer, and changed_pixels() compares two such
// frames. The image library and icons are brought up after the base fixture, and TearDown undoes
// everything in reverse, starting with the list.
class SearchDrawTest : public WidgetDrawFixture<256>
{
protected:
  // Set once the icons are up, so TearDown does not free them for a test that was skipped or
  // failed earlier.
  bool icons = false;
  ARegion region = {};

  void SetUp() override
  {
    WidgetDrawFixture<256>::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    IMB_library_init();
    UI_icons_init(UI_ICON_PREVIEW_FIRST);
    icons = true;
    region.winx = region.winy = 256;
  }
  void TearDown() override
  {
    // Null when a test ended before building its list.
    if (region.regiondata) {
      uiSearchListDataFree(&region);
    }
    if (icons) {
      UI_icons_free();
      IMB_library_exit();
    }
    WidgetDrawFixture<256>::TearDown();
  }

  /* A full list of ten items in a 150 x 216 list rectangle. */
  uiSearchboxData *list_of_ten()
  {
    auto *data = MEM_calloc_struct<uiSearchboxData>("uiSearchboxData");
    data->fstyle = style->widget;
    data->list_rect = {8, 158, 10, 226};
    uiSearchCollector &items = data->items;
    items.max_items = UI_SEARCH_LIST_ROWS;
    items.name_capacity = 16;
    items.names = MEM_calloc_array<char *>(size_t(items.max_items), "search names");
    for (int a = 0; a < items.max_items; a++) {
      // Seventeen bytes are the name capacity of 16 and a terminator.
      items.names[a] = MEM_calloc_array<char>(17, "search pointers");
      snprintf(items.names[a], 17, "Item %02d", a + 1);
    }
    items.pointers = MEM_calloc_array<void *>(size_t(items.max_items), "search pointers");
    items.icons = MEM_calloc_array<int>(size_t(items.max_items), "search icons");
    // Exactly full, with has_more and scroll_offset still zero, so the first frame shows no
    // arrows.
    items.item_count = items.max_items;
    region.regiondata = data;
    return data;
  }

  std::vector<unsigned char> frame()
  {
    glClear(GL_COLOR_BUFFER_BIT);
    uiSearchListPaint(nullptr, &region);
    std::vector<unsigned char> px(size_t(kSize) * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }

  static int changed_pixels(const std::vector<unsigned char> &a,
                            const std::vector<unsigned char> &b, const rcti &r)
  {
    // The upper bounds are exclusive and nothing is clipped, so the rectangle must lie inside the
    // buffer.
    int n = 0;
    for (int y = r.ymin; y < r.ymax; y++) {
      for (int x = r.xmin; x < r.xmax; x++) {
        // Four bytes per pixel, rows from the bottom up: pixel (2, 1) starts at 4 * (256 + 2) =
        // 1032. Alpha is not compared.
        const size_t i = 4 * (size_t(y) * kSize + size_t(x));
        n += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
      }
    }
    return n;
  }
};

TEST_F(SearchDrawTest, ArrowsMarkItemsBelowAndAbove)
{
  uiSearchboxData *data = list_of_ten();
  const std::vector<unsigned char> plain = frame();
  data->items.has_more = 1;
  data->items.scroll_offset = 1;
  const std::vector<unsigned char> arrows = frame();

  rcti first, last;
  uiSearchListRowRect(data, 0, &first);
  uiSearchListRowRect(data, 9, &last);
  const int half = (last.xmax - last.xmin) / 2;
  /* The 16-pixel icons: the down arrow at (half, last row's bottom - 9), the up arrow at
   * (half, first row's top - 7). */
  const rcti down = {half, half + 16, last.ymin - 9, last.ymin + 7};
  const rcti up = {half, half + 16, first.ymax - 7, first.ymax + 9};
  EXPECT_GT(changed_pixels(plain, arrows, down), 10) << "the down arrow";
  EXPECT_GT(changed_pixels(plain, arrows, up), 10) << "the up arrow";
  // Starts above the down arrow's box and ends below the up arrow's, so any difference here would
  // come from the rows themselves.
  const rcti rest = {0, kSize, last.ymin + 8, first.ymax - 8};
  EXPECT_EQ(changed_pixels(plain, arrows, rest), 0) << "the rows are drawn alike";
}

TEST_F(SearchDrawTest, ActiveRowIsHighlighted)
{
  uiSearchboxData *data = list_of_ten();
  const std::vector<unsigned char> plain = frame();
  // The active item counts from 1 while row rectangles count from 0, so item 3 is row 2.
  data->active_item = 3;
  const std::vector<unsigned char> active = frame();
  rcti third, fifth;
  uiSearchListRowRect(data, 2, &third);
  uiSearchListRowRect(data, 4, &fifth);
  const int area = (third.xmax - third.xmin) * (third.ymax - third.ymin);
  // More than half the row has to change, so a difference in the text alone would not be enough.
  EXPECT_GT(changed_pixels(plain, active, third), area / 2);
  EXPECT_EQ(changed_pixels(plain, active, fifth), 0);
}

} // namespace
