/* The tile layout of the file region: list displays flow in columns filled top to bottom,
 * thumbnails in rows. */
#pragma once

#define FILE_SHORTDISPLAY 1
#define FILE_LONGDISPLAY 2
#define FILE_IMGDISPLAY 3

#define FILE_FLOW_HORIZONTAL 1
#define FILE_FLOW_VERTICAL 2

/* Widest text per column, in this order. */
enum FileColumn {
  FILE_COLUMN_NAME,
  FILE_COLUMN_DATE,
  FILE_COLUMN_TIME,
  FILE_COLUMN_SIZE,
  FILE_COLUMN_MODE1,
  FILE_COLUMN_MODE2,
  FILE_COLUMN_MODE3,
  FILE_COLUMN_OWNER,
  FILE_COLUMN_COUNT,
};

struct FileLayout {
  int preview_w, preview_h;
  int tile_w, tile_h;
  int tile_border_x, tile_border_y;
  int preview_border_x, preview_border_y;
  int rows, columns;
  int width, height;
  int flow;
  int dirty;
  int text_height;
  float column_widths[FILE_COLUMN_COUNT];
};

/* Grid for count tiles in a view of view_w x view_h pixels. column_widths (list displays) are
 * the widest texts already measured; the name column carries its 20-pixel margin. */
void file_layout_compute_grid(FileLayout *layout, int display, int count, float view_w,
                              float view_h, int text_height);
/* Tiles that fit in the visible part of the view. */
int ED_file_layout_visible_count(const FileLayout *layout, float view_w, float view_h);
/* The list position of the tile at view coordinates (x right, y down from the top left), -1
 * off the grid unless clamp takes the nearest tile. No layout: 0. */
int ED_file_layout_position(const FileLayout *layout, bool clamp, int x, int y);
void ED_file_layout_tile_origin(const FileLayout *layout, int position, int *x, int *y);
