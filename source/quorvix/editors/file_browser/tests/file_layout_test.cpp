/*
 * Checks the grid arithmetic of the file browser on layouts held in plain structs, with no window
 * or files involved. The first two tests let file_layout_compute_grid fill a layout from a display
 * mode, an entry count and a region size. The last one sets the tile sizes by hand and converts
 * between pixels and entry indices in both flow directions.
 */
#include "file_layout.h"

#include <gtest/gtest.h>

// A column takes 108 + 12 = 120 pixels after a margin of 12, so a width of 252 gives 240 / 120 = 2
// columns and five entries 5 / 2 + 1 = 3 rows.
TEST(FileLayoutTest, ThumbnailGridKeepsOneColumnWhenNarrow)
{
  const struct {
    float width;
    int count, columns, rows;
  } cases[] = {
      {131, 5, 1, 6}, /* under 132 pixels: one column, n + 1 rows */
      {132, 5, 1, 6},
      {252, 5, 2, 3},
      {612, 10, 5, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    FileLayout layout = {};
    file_layout_compute_grid(&layout, FILE_IMGDISPLAY, c.count, c.width, 400, 12);
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_EQ(layout.tile_w, 108);
    EXPECT_EQ(layout.tile_h, 120);
    EXPECT_EQ(layout.height, (120 + 12) * c.rows + 12);
    EXPECT_EQ(layout.flow, FILE_FLOW_VERTICAL);
  }
}

TEST(FileLayoutTest, ListShorterThanOneTileGetsOneRow)
{
  FileLayout layout = {};
  layout.column_widths[FILE_COLUMN_NAME] = 100;
  layout.column_widths[FILE_COLUMN_SIZE] = 30;
  layout.column_widths[FILE_COLUMN_DATE] = 50;
  layout.column_widths[FILE_COLUMN_TIME] = 25;
  file_layout_compute_grid(&layout, FILE_SHORTDISPLAY, 7, 500, 20, 12);
  EXPECT_EQ(layout.rows, 1);
  EXPECT_EQ(layout.columns, 8);
  EXPECT_EQ(layout.tile_w, 100 + 12 + 30 + 20);
  EXPECT_EQ(layout.flow, FILE_FLOW_HORIZONTAL);
  // Computed into the same layout, so the short list's results must be overwritten while the
  // column widths stay as input.
  file_layout_compute_grid(&layout, FILE_LONGDISPLAY, 7, 500, 224, 12);
  EXPECT_EQ(layout.tile_h, 18);
  EXPECT_EQ(layout.rows, 220 / 22);
  EXPECT_EQ(layout.columns, 1);
  EXPECT_EQ(layout.tile_w, 100 + 12 + 50 + 12 + 25 + 12 + 30 + 20);
  EXPECT_EQ(layout.width, 16 + (layout.tile_w + 16) * 1);
}

TEST(FileLayoutTest, PositionsAndTileOrigins)
{
  FileLayout list = {};
  list.tile_w = 84;
  list.tile_h = 16;
  list.tile_border_x = 8;
  list.tile_border_y = 2;
  list.rows = 4;
  list.columns = 3;
  list.flow = FILE_FLOW_HORIZONTAL;
  // A step is 84 + 2 * 8 = 100 pixels across and 16 + 2 * 2 = 20 down. Point 105,25 is in column
  // 1, row 1, and this flow fills columns first: 1 * 4 + 1 = 5. Clamping pulls 300,900 back to
  // column 2, row 3, which is 11.
  const struct {
    bool clamp;
    int x, y, position;
  } cases[] = {
      {false, 5, 5, 0},     {false, 105, 25, 5},  {false, 300, 5, -1}, {false, 5, 80, -1},
      {true, 300, 5, 8},    {true, 5, 80, 3},     {true, 300, 900, 11}, {false, -5, 5, -1},
      {true, -5, -5, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " clamp " << c.clamp);
    EXPECT_EQ(ED_file_layout_position(&list, c.clamp, c.x, c.y), c.position);
  }
  EXPECT_EQ(ED_file_layout_position(nullptr, false, 500, 500), 0);
  int x = 0, y = 0;
  ED_file_layout_tile_origin(&list, 5, &x, &y);
  EXPECT_EQ(x, 8 + 100);
  EXPECT_EQ(y, 2 + 20);
  EXPECT_EQ(ED_file_layout_position(&list, false, x, y), 5);

  FileLayout thumbs = list;
  thumbs.flow = FILE_FLOW_VERTICAL;
  // Vertical flow fills rows first, so the same point gives 1 * 3 + 1 = 4.
  EXPECT_EQ(ED_file_layout_position(&thumbs, false, 105, 25), 4);
  ED_file_layout_tile_origin(&thumbs, 4, &x, &y);
  EXPECT_EQ(x, 8 + 100);
  EXPECT_EQ(y, 2 + 20);
  // A width of 184 reaches into a second column of four rows, a height of 36 into a second row of
  // three columns.
  EXPECT_EQ(ED_file_layout_visible_count(&list, 16 + 84 * 2, 0), 8);
  EXPECT_EQ(ED_file_layout_visible_count(&thumbs, 0, 4 + 16 * 2), 6);
}
