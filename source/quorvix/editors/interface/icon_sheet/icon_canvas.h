/* A small anti-aliased RGBA raster for the icon-sheet tool: shapes are covered by 4 x 4 samples
 * per pixel and mixed over what is there. Coordinates run with y up (row 0 at the bottom), as
 * the program's image buffers store pixels. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IconColor {
  float r, g, b, a;
};

struct IconPoint {
  float x, y;
};

class IconCanvas
{
public:
  IconCanvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  /* Every later shape is shifted by (x, y) and clipped to the w x h box there. */
  void set_cell(int x, int y, int w, int h);

  void polygon(const std::vector<IconPoint> &points, IconColor color);
  void rect(float x0, float y0, float x1, float y1, IconColor color);
  void disk(float cx, float cy, float radius, IconColor color);
  void ring(float cx, float cy, float radius, float thickness, IconColor color);
  void line(float x0, float y0, float x1, float y1, float width, IconColor color);
  void rect_outline(float x0, float y0, float x1, float y1, float width, IconColor color);
  /* Text in the tool's 3 x 5 capitals and digits, scale pixels per dot, from (x, y) upwards. */
  void text(float x, float y, const char *text, float scale, IconColor color);
  static float text_width(const char *text, float scale);

  /* Writes the raster as an 8-bit RGBA PNG with its top row first; false and a message on
   * stderr on failure. */
  bool write_png(const std::string &path) const;

private:
  template <typename Inside> void cover(float x0, float y0, float x1, float y1, IconColor color,
                                        Inside inside);
  void blend(int px, int py, IconColor color, float coverage);

  int width_, height_;
  int cell_x_ = 0, cell_y_ = 0, cell_w_ = 0, cell_h_ = 0;
  std::vector<float> pixels_; /* premixed straight RGBA floats */
};
