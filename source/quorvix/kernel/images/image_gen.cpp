/*
 * Fills RGBA pixel arrays with test pictures: a flat colour, a grey checker with small plus signs,
 * or a labelled colour grid. Callers own the arrays and pass bytes, floats or both; a null one is
 * skipped, and rows must be packed without padding. The colour grid is built in layers: a ramp
 * overwrites the pixels, tints and grid lines then add to them, and text drawn through the font
 * hooks goes on top.
 */
#include "QKE_image_gen.h"

#include "QKE_image_hooks.h"
#include "QKE_image_stamp.h"

#include "QVI_math_color.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

/* c * 255 truncated; components outside 0..1 are clamped first, since converting an
 * out-of-range float to a byte is undefined. */
static unsigned char qke_unit_to_byte(float c)
{
  // Written as a negated test so that NaN, which fails every comparison, also gives 0.
  if (!(c > 0.0f)) {
    return 0;
  }
  if (c >= 1.0f) {
    return 255;
  }
  // Truncation means 0.5 becomes 127 and only 1.0 or more reaches 255.
  return static_cast<unsigned char>(c * 255.0f);
}

// Widens each side before multiplying, so a large picture can't overflow int, and gives 0 for an
// empty or negative size, so the fill loops don't run.
static size_t qke_pixel_count(int width, int height)
{
  if (width <= 0 || height <= 0) {
    return 0;
  }
  return size_t(width) * size_t(height);
}

// Floats take the colour as given, even outside 0..1, while bytes take it clamped.
void QKE_image_buffer_fill_color(unsigned char *rect, float *rectf, int width, int height,
                                 const float color[4])
{
  const size_t count = qke_pixel_count(width, height);
  if (rectf) {
    for (size_t i = 0; i < count; i++, rectf += 4) {
      rectf[0] = color[0];
      rectf[1] = color[1];
      rectf[2] = color[2];
      rectf[3] = color[3];
    }
  }
  if (rect) {
    const unsigned char bytes[4] = {qke_unit_to_byte(color[0]), qke_unit_to_byte(color[1]),
                                    qke_unit_to_byte(color[2]), qke_unit_to_byte(color[3])};
    for (size_t i = 0; i < count; i++, rect += 4) {
      rect[0] = bytes[0];
      rect[1] = bytes[1];
      rect[2] = bytes[2];
      rect[3] = bytes[3];
    }
  }
}

// The plus signs below use a literal 16 as half of this width, so the two must change together.
constexpr int QKE_CHECKER_WIDTH = 32;

/* 1. Checker: dark and light grey squares, the sign flipping at every square's first column
 *    (so the bottom-left square is light). Floats only when both arrays are given.
 * 2. A small plus sign in the middle of each square, its hue changing along the diagonal. */
void QKE_image_buffer_fill_checker(unsigned char *rect, float *rectf, int width, int height)
{
  if (width <= 0 || height <= 0) {
    return;
  }
  unsigned char *rect_row = rect;
  float *rectf_row = rectf;
  for (int y = 0; y < height; y++) {
    // Column 0 already flips the sign, so this start value is the opposite of the row's first
    // square: in rows 0 to 31 it starts at 1, turns to -1 (light) at x = 0 and back to 1 (dark) at
    // x = 32.
    int dark = ((y / QKE_CHECKER_WIDTH) % 2 == 0) ? 1 : -1;
    for (int x = 0; x < width; x++) {
      if (x % QKE_CHECKER_WIDTH == 0) {
        dark = -dark;
      }
      if (rectf_row) {
        const float grey = dark > 0 ? 0.25f : 0.58f;
        rectf_row[0] = rectf_row[1] = rectf_row[2] = grey;
        rectf_row[3] = 1.0f;
        rectf_row += 4;
      } else if (rect_row) {
        const unsigned char grey = dark > 0 ? 64 : 150;
        rect_row[0] = rect_row[1] = rect_row[2] = grey;
        rect_row[3] = 255;
        rect_row += 4;
      }
    }
  }

  for (int y = 0; y < height; y++) {
    const int dy = std::abs(y % QKE_CHECKER_WIDTH - 16);
    for (int x = 0; x < width; x++) {
      const int dx = std::abs(x % QKE_CHECKER_WIDTH - 16);
      // Keeps a cross one pixel thick and seven long, covering offsets 13 to 19 of the square on
      // either axis.
      if (!(dx < 4 && dy < 4 && (dx < 1 || dy < 1))) {
        continue;
      }
      // The hue depends on the square's column minus its row, so it repeats every eight squares:
      // column 3, row 1 gives 0.25, and column 9, row 0 gives 1.125, wrapped to 0.125.
      const float hue = std::fmod(
          std::fabs(0.125f * float(x / QKE_CHECKER_WIDTH) - 0.125f * float(y / QKE_CHECKER_WIDTH)),
          1.0f);
      float r = 0.0f, g = 0.0f, b = 0.0f;
      QVI_color_hsv_to_rgb(hue, 0.9f, 0.9f, &r, &g, &b);
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
      if (rect) {
        rect[i + 0] = qke_unit_to_byte(r);
        rect[i + 1] = qke_unit_to_byte(g);
        rect[i + 2] = qke_unit_to_byte(b);
        rect[i + 3] = 255;
      }
      if (rectf) {
        rectf[i + 0] = r;
        rectf[i + 1] = g;
        rectf[i + 2] = b;
        rectf[i + 3] = 1.0f;
      }
    }
  }
}

// Gives 128 for 100 and 1 for anything up to 1; the cap at 2^30 keeps the shift from overflowing
// int.
static int qke_power_of_2_at_least(int n)
{
  int p = 1;
  while (p < n && p < (1 << 30)) {
    p <<= 1;
  }
  return p;
}

// Clamps at the top only, so add must not be negative.
static unsigned char qke_byte_add(unsigned char c, int add)
{
  const int v = int(c) + add;
  return static_cast<unsigned char>(v > 255 ? 255 : v);
}

// Here i is the index of the pixel's red component, not of the pixel. Alpha is not added to but
// set opaque.
static void qke_add_to_pixel(unsigned char *rect, float *rectf, size_t i, float amount)
{
  if (rect) {
    // Truncated once for all three channels: 0.25 adds 63.
    const int add = int(amount * 255.0f);
    rect[i + 0] = qke_byte_add(rect[i + 0], add);
    rect[i + 1] = qke_byte_add(rect[i + 1], add);
    rect[i + 2] = qke_byte_add(rect[i + 2], add);
    rect[i + 3] = 255;
  }
  if (rectf) {
    for (int c = 0; c < 3; c++) {
      rectf[i + c] = std::fmin(rectf[i + c] + amount, 1.0f);
    }
    rectf[i + 3] = 1.0f;
  }
}

// Every pixel is brightened: squares whose column and row are both even or both odd get the full
// amount, the others half. The size is a divisor and must be above zero.
static void qke_color_grid_tint(unsigned char *rect, float *rectf, int width, int height, int size,
                                float amount)
{
  for (int y = 0; y < height; y++) {
    const int row_odd = (y / size) % 2;
    for (int x = 0; x < width; x++) {
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
      const bool same = (x / size) % 2 == row_odd;
      qke_add_to_pixel(rect, rectf, i, same ? amount : amount * 0.5f);
    }
  }
}

static void qke_color_grid_lines(unsigned char *rect, float *rectf, int width, int height)
{
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      // One test for both directions, so a crossing of two lines is brightened once, not twice.
      if (y % QKE_CHECKER_WIDTH == 0 || x % QKE_CHECKER_WIDTH == 0 || x == 0) {
        qke_add_to_pixel(rect, rectf, (size_t(y) * size_t(width) + size_t(x)) * 4, 0.25f);
      }
    }
  }
}

/* A letter per row of 128-pixel cells and a digit per column, white-outlined black text. */
static void qke_color_grid_labels(unsigned char *rect, float *rectf, int width, int height)
{
  const QKE_ImageFontHooks &font = QKE_image_font_hooks;
  // Without the font hooks or a font slot the grid simply stays unlabelled.
  if (!font.buffer_set || !font.buffer_color_set || !font.pen_position_set ||
      !font.draw_into_buffer) {
    return;
  }
  const int slot = QKE_stamp_font_get(54);
  if (slot < 0) {
    return;
  }
  static const int outline[8][2] = {{-2, 0},  {2, 0}, {0, -2}, {0, 2},
                                    {-2, -2}, {2, 2}, {-2, 2}, {2, -2}};
  font.buffer_set(slot, rectf, reinterpret_cast<unsigned int *>(rect), width, height, 4);
  char text[3] = {'A', '1', '\0'};
  for (int y = 0; y < height; y += 128) {
    text[1] = '1';
    for (int x = 0; x < width; x += 128) {
      // Cells cut off by the edge are labelled too, so the pen can lie outside the picture: at
      // width 150 the second cell starts at 128 and its pen is at 161.
      const float pen_x = float(x + 33), pen_y = float(y + 44);
      font.buffer_color_set(slot, 1.0f, 1.0f, 1.0f, 1.0f);
      // Eight white copies shifted by two pixels form the outline; the black text must come last
      // to cover their middle.
      for (const int *offset : outline) {
        font.pen_position_set(slot, pen_x + float(offset[0]), pen_y + float(offset[1]), 0.0f);
        font.draw_into_buffer(slot, text);
      }
      font.buffer_color_set(slot, 0.0f, 0.0f, 0.0f, 1.0f);
      font.pen_position_set(slot, pen_x, pen_y, 0.0f);
      font.draw_into_buffer(slot, text);
      text[1]++;
    }
    text[0]++;
  }
  // Detaches the arrays from the font slot, so that it keeps no pointer to memory the caller may
  // free.
  font.buffer_set(slot, nullptr, nullptr, 0, 0, 0);
}

/* 1. Ramp: hue in steps across, brightness 0.1 .. 0.5 up.
 * 2. Nested checker tints of 1, 4, 32 and 128 pixels.
 * 3. Grid lines every 32 pixels.
 * 4. Cell labels. */
void QKE_image_buffer_fill_color_grid(unsigned char *rect, float *rectf, int width, int height)
{
  if (width <= 0 || height <= 0) {
    return;
  }
  // About eight hue bands at larger widths: 1024 gives steps of 128. Narrow pictures get fewer, as
  // a step is at least 8 pixels: width 32 gives four.
  int hue_step = qke_power_of_2_at_least(width / 8);
  if (hue_step < 8) {
    hue_step = 8;
  }
  for (int y = 0; y < height; y++) {
    const float value = 0.1f + float(y) * (0.4f / float(height));
    for (int x = 0; x < width; x++) {
      // The integer division comes first and holds the hue constant across a band: at width 1024,
      // x = 300 falls in band 2 and gives 0.25.
      const float hue = float(double(x / hue_step) / width * hue_step);
      float r = 0.0f, g = 0.0f, b = 0.0f;
      QVI_color_hsv_to_rgb(hue, 1.0f, value, &r, &g, &b);
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
      if (rect) {
        rect[i + 0] = qke_unit_to_byte(r);
        rect[i + 1] = qke_unit_to_byte(g);
        rect[i + 2] = qke_unit_to_byte(b);
        rect[i + 3] = 255;
      }
      if (rectf) {
        rectf[i + 0] = r;
        rectf[i + 1] = g;
        rectf[i + 2] = b;
        rectf[i + 3] = 1.0f;
      }
    }
  }
  // The tints add up, so they must follow the ramp, which overwrites. At pixel (0, 0) float red
  // goes from 0.1 to 0.4 through the four full amounts, then to 0.65 with the grid line.
  qke_color_grid_tint(rect, rectf, width, height, 1, 0.03f);
  qke_color_grid_tint(rect, rectf, width, height, 4, 0.05f);
  qke_color_grid_tint(rect, rectf, width, height, 32, 0.07f);
  qke_color_grid_tint(rect, rectf, width, height, 128, 0.15f);
  qke_color_grid_lines(rect, rectf, width, height);
  qke_color_grid_labels(rect, rectf, width, height);
}
