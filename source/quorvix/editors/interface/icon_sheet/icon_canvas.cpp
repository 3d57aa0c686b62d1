/*
 * Rasterizes flat-coloured shapes into a float RGBA buffer and saves it as a PNG. The shape
 * methods hand a bounding box and an inside test to cover, which counts sample hits per pixel and
 * passes the hit fraction to blend; text does the same through one rect per dot. The cell set by
 * set_cell shifts and clips what is drawn after it, so it has to be set before the shapes that
 * belong there. Pixels mix over earlier ones, so call order is stacking order. write_png reads the
 * finished buffer without changing it.
 */
#include "icon_canvas.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int SAMPLES = 4;

/* 3 x 5 dots per character, rows from the top, bit 2 the left column. */
struct Glyph {
  char c;
  unsigned char rows[5];
};

constexpr Glyph GLYPHS[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}},
    {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}},
    {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}},
    {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}},
    {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}},
    {'1', {2, 6, 2, 2, 7}}, {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}}, {'6', {3, 4, 7, 5, 7}},
    {'7', {7, 1, 2, 2, 2}}, {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 6}},
    {'?', {6, 1, 2, 0, 2}}, {'!', {2, 2, 2, 0, 2}}, {'+', {0, 2, 7, 2, 0}},
    {'-', {0, 0, 7, 0, 0}},
};

// Returns null for a character outside the table, which includes lower-case letters and the space.
const Glyph *glyph_find(char c)
{
  for (const Glyph &g : GLYPHS) {
    if (g.c == c) {
      return &g;
    }
  }
  return nullptr;
}

} // namespace

// The cell starts as the whole canvas and all pixels start fully transparent, so shapes can be
// drawn before any set_cell call.
IconCanvas::IconCanvas(int width, int height)
    : width_(width), height_(height), cell_w_(width), cell_h_(height),
      pixels_(size_t(width) * size_t(height) * 4, 0.0f)
{
}

void IconCanvas::set_cell(int x, int y, int w, int h)
{
  cell_x_ = x;
  cell_y_ = y;
  cell_w_ = w;
  cell_h_ = h;
}

// Source-over mixing with colours kept unmultiplied by alpha. Opaque red at coverage 0.5 over an
// empty pixel gives alpha 0.5 and still full red; a second such pass gives alpha 0.75. px and py
// are canvas positions and index the buffer directly, so the cell box must lie inside the canvas.
void IconCanvas::blend(int px, int py, IconColor color, float coverage)
{
  float *p = &pixels_[(size_t(py) * size_t(width_) + size_t(px)) * 4];
  const float a = color.a * coverage;
  const float out_a = a + p[3] * (1.0f - a);
  // Both layers are fully transparent here, and the division below would be by zero.
  if (out_a <= 0.0f) {
    return;
  }
  const float src[3] = {color.r, color.g, color.b};
  for (int i = 0; i < 3; i++) {
    p[i] = (src[i] * a + p[i] * p[3] * (1.0f - a)) / out_a;
  }
  p[3] = out_a;
}

template <typename Inside>
void IconCanvas::cover(float x0, float y0, float x1, float y1, IconColor color, Inside inside)
{
  // Clipping is to the cell, not to the canvas. The upper bounds are inclusive and may take in one
  // pixel too many, which then scores no hits and is left alone.
  const int px0 = std::max(0, int(std::floor(x0)));
  const int py0 = std::max(0, int(std::floor(y0)));
  const int px1 = std::min(cell_w_ - 1, int(std::ceil(x1)));
  const int py1 = std::min(cell_h_ - 1, int(std::ceil(y1)));
  for (int py = py0; py <= py1; py++) {
    for (int px = px0; px <= px1; px++) {
      int hits = 0;
      for (int sy = 0; sy < SAMPLES; sy++) {
        for (int sx = 0; sx < SAMPLES; sx++) {
          // Samples sit at 0.125, 0.375, 0.625 and 0.875 of a pixel, so edges on whole coordinates
          // stay sharp, while a vertical edge at 1.5 gives pixel 1 half coverage.
          const float x = float(px) + (float(sx) + 0.5f) / SAMPLES;
          const float y = float(py) + (float(sy) + 0.5f) / SAMPLES;
          hits += inside(x, y) ? 1 : 0;
        }
      }
      if (hits) {
        blend(cell_x_ + px, cell_y_ + py, color, float(hits) / (SAMPLES * SAMPLES));
      }
    }
  }
}

void IconCanvas::polygon(const std::vector<IconPoint> &points, IconColor color)
{
  if (points.size() < 3) {
    return;
  }
  float x0 = points[0].x, x1 = points[0].x, y0 = points[0].y, y1 = points[0].y;
  for (const IconPoint &p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  /* Even-odd crossing test. */
  cover(x0, y0, x1, y1, color, [&](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const IconPoint &a = points[i], &b = points[j];
      // Only edges with one end above y and the other not above it count, so a horizontal edge is
      // skipped and b.y - a.y is not zero in the division.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
        in = !in;
      }
    }
    return in;
  });
}

void IconCanvas::rect(float x0, float y0, float x1, float y1, IconColor color)
{
  // The upper edges are exclusive, so two rectangles sharing an edge do not both claim a sample on
  // it.
  cover(x0, y0, x1, y1, color,
        [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

void IconCanvas::disk(float cx, float cy, float radius, IconColor color)
{
  cover(cx - radius, cy - radius, cx + radius, cy + radius, color, [&](float x, float y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  });
}

void IconCanvas::ring(float cx, float cy, float radius, float thickness, IconColor color)
{
  // A thickness at or above the radius leaves no hole and draws a full disk.
  const float inner = std::max(0.0f, radius - thickness);
  cover(cx - radius, cy - radius, cx + radius, cy + radius, color, [&](float x, float y) {
    const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d <= radius * radius && d >= inner * inner;
  });
}

void IconCanvas::line(float x0, float y0, float x1, float y1, float width, IconColor color)
{
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = dx * dx + dy * dy;
  const float half = width * 0.5f;
  cover(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
        std::max(y0, y1) + half, color, [&](float x, float y) {
          // Finds the nearest point on the segment. Clamping t to 0..1 gives round ends that reach
          // half the width beyond the end points; a zero-length line becomes a dot.
          float t = len2 > 0.0f ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0f;
          t = std::clamp(t, 0.0f, 1.0f);
          const float ex = x0 + t * dx - x, ey = y0 + t * dy - y;
          return ex * ex + ey * ey <= half * half;
        });
}

void IconCanvas::rect_outline(float x0, float y0, float x1, float y1, float width,
                              IconColor color)
{
  cover(x0, y0, x1, y1, color, [&](float x, float y) {
    const bool outer = x >= x0 && x < x1 && y >= y0 && y < y1;
    // The border lies wholly inside the given box.
    const bool inner = x >= x0 + width && x < x1 - width && y >= y0 + width && y < y1 - width;
    return outer && !inner;
  });
}

float IconCanvas::text_width(const char *text, float scale)
{
  const size_t n = std::strlen(text);
  // A character advances 4 dots, 3 of them drawn, and the last gap is dropped: two characters at
  // scale 1.5 take 7 * 1.5 = 10.5.
  return n ? (float(n) * 4.0f - 1.0f) * scale : 0.0f;
}

void IconCanvas::text(float x, float y, const char *text, float scale, IconColor color)
{
  for (const char *c = text; *c; c++, x += 4.0f * scale) {
    const Glyph *g = glyph_find(*c);
    if (!g) {
      // The loop step still advances x, so an unknown character leaves a gap.
      continue;
    }
    for (int row = 0; row < 5; row++) {
      for (int col = 0; col < 3; col++) {
        if (g->rows[row] & (4 >> col)) {
          const float dx = x + float(col) * scale;
          // Glyph rows run from the top but y runs up, so row 0 lands 4 dots above the base.
          const float dy = y + float(4 - row) * scale;
          rect(dx, dy, dx + scale, dy + scale, color);
        }
      }
    }
  }
}

/* libpng reports errors by longjmp, so the function that sets the jump point holds no locals
 * that the jump could leave stale. */
static bool png_write_rows(FILE *file, png_structp png, png_infop info, int width, int height,
                           png_bytepp rows)
{
  // A libpng error in the calls below comes back here with a nonzero value. The caller keeps
  // ownership of the structs and the file.
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

bool IconCanvas::write_png(const std::string &path) const
{
  std::vector<unsigned char> bytes(size_t(width_) * size_t(height_) * 4);
  for (size_t i = 0; i < bytes.size(); i++) {
    // Clamping comes first so that the narrowing cannot wrap; 0.5 becomes 128.
    bytes[i] = static_cast<unsigned char>(std::lround(std::clamp(pixels_[i], 0.0f, 1.0f) * 255));
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height_));
  for (int y = 0; y < height_; y++) {
    // Flips the raster: with height 16, PNG row 0 points at canvas row 15. These pointers reach
    // into bytes, which must not be resized before the write.
    rows[size_t(y)] = &bytes[size_t(height_ - 1 - y) * size_t(width_) * 4];
  }
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = png && info && png_write_rows(file, png, info, width_, height_, rows.data());
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data, so a failure here also means the file is incomplete.
  const bool closed = std::fclose(file) == 0;
  if (!ok || !closed) {
    std::fprintf(stderr, "%s: the PNG could not be written%s%s\n", path.c_str(),
                 closed ? "" : ": ", closed ? "" : std::strerror(errno));
    return false;
  }
  return true;
}
