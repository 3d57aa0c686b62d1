/* Tile sizes and positions of the file region. */
#include "file_layout.h"

#include <algorithm>

// Turns a display mode, a tile count and a view size into a grid of equal tiles, then converts
// between list positions and pixels on that grid. The grid must be computed first, because the
// other functions read its steps, rows, columns and flow. One dimension is fixed by the view and
// the other grows with the count, so the flow decides which way the list scrolls.
void file_layout_compute_grid(FileLayout *layout, int display, int count, float view_w,
                              float view_h, int text_height)
{
  FileLayout &l = *layout;
  l.text_height = text_height;
  if (display == FILE_IMGDISPLAY) {
    l.preview_w = l.preview_h = 96;
    l.tile_border_x = l.tile_border_y = 6;
    l.preview_border_x = l.preview_border_y = 6;
    l.tile_w = 108;
    l.tile_h = text_height + 108;
    l.width = int(view_w - 12);
    // With view_w 500 the width is 488 and a tile takes 108 + 12 = 120, giving 4 columns; 10
    // entries then need 10 / 4 + 1 = 3 rows.
    l.columns = l.width / (l.tile_w + 2 * l.tile_border_x);
    if (l.columns < 1) {
      l.columns = 1;
      l.rows = count + 1;
    } else {
      l.rows = count / l.columns + 1;
    }
    l.height = (l.tile_h + 12) * l.rows + 12;
    l.flow = FILE_FLOW_VERTICAL;
  } else {
    l.preview_w = l.preview_h = 0;
    l.preview_border_x = l.preview_border_y = 0;
    l.tile_border_x = 8;
    l.tile_border_y = 2;
    l.tile_h = text_height * 3 / 2;
    l.height = int(view_h - 4);
    l.rows = l.height / (l.tile_h + 4);
    float space = l.column_widths[FILE_COLUMN_NAME] + 12;
    if (display == FILE_LONGDISPLAY) {
      space += l.column_widths[FILE_COLUMN_DATE] + 12 + l.column_widths[FILE_COLUMN_TIME] + 12;
    }
    l.tile_w = int(space + l.column_widths[FILE_COLUMN_SIZE]) + 20;
    if (l.rows < 1) {
      l.rows = 1;
      l.columns = count + 1;
    } else {
      // The added one covers the remainder, so an exact multiple gets a spare column: 20 entries
      // in 10 rows give 3.
      l.columns = count / l.rows + 1;
    }
    l.width = 2 * l.tile_border_x + (l.tile_w + 2 * l.tile_border_x) * l.columns;
    l.flow = FILE_FLOW_HORIZONTAL;
  }
  l.dirty = 0;
}

int ED_file_layout_visible_count(const FileLayout *layout, float view_w, float view_h)
{
  const FileLayout &l = *layout;
  if (l.flow == FILE_FLOW_HORIZONTAL) {
    // Adding 0.5 rounds to the nearest column, so one at least half visible counts.
    return int((view_w - 2 * l.tile_border_x) / float(l.tile_w) + 0.5f) * l.rows;
  }
  return int((view_h - 2 * l.tile_border_y) / float(l.tile_h) + 0.5f) * l.columns;
}

int ED_file_layout_position(const FileLayout *layout, bool clamp, int x, int y)
{
  if (layout == nullptr) {
    return 0;
  }
  const FileLayout &l = *layout;
  const int step_x = l.tile_w + 2 * l.tile_border_x, step_y = l.tile_h + 2 * l.tile_border_y;
  // Zero steps would divide by zero below; this returns -1 even with clamp.
  if (step_x <= 0 || step_y <= 0 || l.rows < 1 || l.columns < 1) {
    return -1;
  }
  // Division truncates toward zero: x = -5 still gives column 0, hence the sign tests below.
  int col = x / step_x, row = y / step_y;
  if (clamp) {
    col = std::clamp(col, 0, l.columns - 1);
    row = std::clamp(row, 0, l.rows - 1);
  } else if (x < 0 || y < 0 || col > l.columns - 1 || row > l.rows - 1) {
    /* Left of or above the grid counts as off it too. */
    return -1;
  }
  // The last cells of the grid can lie past the last entry, so the result may reach or exceed the
  // count.
  return l.flow == FILE_FLOW_HORIZONTAL ? row + col * l.rows : col + row * l.columns;
}

// Inverse of ED_file_layout_position; needs at least one row and one column, which the computed
// grid has.
void ED_file_layout_tile_origin(const FileLayout *layout, int position, int *x, int *y)
{
  const FileLayout &l = *layout;
  const int step_x = l.tile_w + 2 * l.tile_border_x, step_y = l.tile_h + 2 * l.tile_border_y;
  if (l.flow == FILE_FLOW_HORIZONTAL) {
    *x = l.tile_border_x + step_x * (position / l.rows);
    *y = l.tile_border_y + step_y * (position % l.rows);
  } else {
    *x = l.tile_border_x + step_x * (position % l.columns);
    *y = l.tile_border_y + (position / l.columns) * step_y;
  }
}
