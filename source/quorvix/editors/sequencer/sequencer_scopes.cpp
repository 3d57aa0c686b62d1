/* The preview's scopes, computed from the shown frame into new RGBA byte images: zebra stripes
 * on overexposed pixels, the luma waveform, the separate-channel waveform, the vectorscope and
 * the histogram, each for byte and for float frames. */

#include "ED_sequencer.h"

#include "IMB_imbuf.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

using byte = unsigned char;

// 512 levels plus a margin: levels land on rows 1 to 513 and the hit above them on row 514 at
// most, the last row.
constexpr int WAVEFORM_HEIGHT = 515;
// 512 columns of bars, 1 to 512, plus the margin for the border.
constexpr int HISTOGRAM_WIDTH = 515;
constexpr int HISTOGRAM_HEIGHT = 128;
constexpr int VECTORSCOPE_SIZE = 515;

/* What a hit turns a pixel's old value into: 84, 204, 243, 252, then 254 from black. */
const std::array<byte, 256> &brightness_table()
{
  static const std::array<byte, 256> table = [] {
    std::array<byte, 256> t{};
    for (int i = 0; i < 256; i++) {
      // The i + 1 matters: with i alone, black would map to 0 and a hit on it would never show.
      // From black the value settles at 254, since entry 254 is again 254; only 255 maps to 255.
      t[i] = byte(int(255.0 * std::pow(double(i + 1) / 256.0, 0.2)));
    }
    return t;
  }();
  return table;
}

// Returns null when the image can't be made, which each scope passes on to its caller. hit() and
// connect() read the old pixel values, so the scopes depend on the new image starting out zeroed.
ImBuf *scope_new(int width, int height)
{
  return IMB_imbuf_create(width, height, 32, IMBUF_BYTE_PIXELS);
}

byte *pixels_of(ImBuf *ibuf)
{
  return reinterpret_cast<byte *>(ibuf->byte_pixels);
}

const byte *pixels_of(const ImBuf *ibuf)
{
  return reinterpret_cast<const byte *>(ibuf->byte_pixels);
}

// No bounds check: callers clamp the position or test it with inside() first. The product is taken
// in size_t so that a large image doesn't overflow int.
byte *pixel_at(ImBuf *ibuf, int x, int y)
{
  return pixels_of(ibuf) + 4 * (size_t(y) * size_t(ibuf->width) + size_t(x));
}

bool inside(const ImBuf *ibuf, int x, int y)
{
  return x >= 0 && y >= 0 && x < ibuf->width && y < ibuf->height;
}

// Reads the old brightness from red alone and writes it to all three channels, so repeated hits
// give a brighter grey. On a level line red is already 255, so the first hit there turns white.
void hit(byte *p)
{
  p[0] = p[1] = p[2] = brightness_table()[p[0]];
  p[3] = 255;
}

// Brightens one channel and leaves the others, so hits of different channels on one pixel mix
// their colours.
void hit_channel(byte *p, int c)
{
  p[c] = brightness_table()[p[c]];
  p[3] = 255;
}

float unit(float v)
{
  return std::clamp(v, 0.0f, 1.0f);
}

/* The green border, two pixels wide. */
void seqed_scope_frame_draw(ImBuf *ibuf)
{
  const int w = ibuf->width, h = ibuf->height;
  auto mark = [&](int x, int y) {
    byte *p = pixel_at(ibuf, x, y);
    p[1] = 255;
    p[3] = 255;
  };
  // Only green and alpha are written, so a hit below the border keeps its red and blue. The marks
  // are not bounds checked, so both sides of the image must be at least two pixels.
  for (int x = 0; x < w; x++) {
    for (int y : {0, 1, h - 2, h - 1}) {
      mark(x, y);
    }
  }
  for (int y = 0; y < h; y++) {
    for (int x : {0, 1, w - 2, w - 1}) {
      mark(x, y);
    }
  }
}

// Draws red lines at 90, 70 and 10 percent of the height, on rows 463, 360 and 51 and the row
// above each.
void seqed_scope_level_lines_draw(ImBuf *ibuf)
{
  const int w = ibuf->width;
  for (float level : {0.9f, 0.7f, 0.1f}) {
    byte *p = pixel_at(ibuf, 0, int(level * float(WAVEFORM_HEIGHT)));
    // Running over 2 * w pixels from the start of a row spills into the next row, which makes each
    // line two pixels thick.
    for (int i = 0; i < 2 * w; i++) {
      p[4 * i] = 255;
    }
  }
}

/* Lights the column between two consecutive upper hits; channel -1 all of R, G, B. */
void connect(ImBuf *ibuf, byte *a, byte *b, int channel)
{
  // The pointers are ordered by address, so the walk starts at the lower row and climbs in that
  // hit's column. The two hits may lie in neighbouring columns, hence the p < q test instead of
  // equality, which might never be met.
  byte *p = std::min(a, b), *q = std::max(a, b);
  const size_t row = size_t(ibuf->width) * 4;
  for (; p < q; p += row) {
    if (channel < 0) {
      // Only black pixels are lit, with a faint 32, so hits and the red level lines keep their
      // values.
      if (p[0] == 0) {
        p[0] = p[1] = p[2] = 32;
        p[3] = 255;
      }
    }
    else if (p[channel] == 0) {
      p[channel] = 32;
      p[3] = 255;
    }
  }
}

/* Reads frame pixels as 0..1 channels of either kind. */
struct FrameReader {
  const ImBuf *frame;
  bool use_float;
  // Float values come back unclamped, so callers pass them through unit() where the range matters.
  float channel(int x, int y, int c) const
  {
    const size_t i = 4 * (size_t(y) * size_t(frame->width) + size_t(x)) + size_t(c);
    return use_float ? frame->float_pixels[i] : float(pixels_of(frame)[i]) / 255.0f;
  }
  // Valid only for frames with byte pixels, so callers ask for it when use_float is false.
  int byte_channel(int x, int y, int c) const
  {
    return pixels_of(frame)[4 * (size_t(y) * size_t(frame->width) + size_t(x)) + size_t(c)];
  }
};

// Float pixels win when a frame has both kinds.
FrameReader reader_of(const ImBuf *frame)
{
  return {frame, frame->float_pixels != nullptr};
}

// The weights add up to 1, so white gives about 1. The float branch clamps because its input may
// lie outside 0..1; bytes can't.
float luma(const FrameReader &in, int x, int y)
{
  if (in.use_float) {
    return unit(0.299f * in.channel(x, y, 0) + 0.587f * in.channel(x, y, 1) +
                0.114f * in.channel(x, y, 2));
  }
  return (0.299f * float(in.byte_channel(x, y, 0)) + 0.587f * float(in.byte_channel(x, y, 1)) +
          0.114f * float(in.byte_channel(x, y, 2))) /
         255.0f;
}

// Each frame row is plotted over the same image, so a column collects the lumas of one frame
// column, brighter where more pixels share a level. The extra 3 columns leave room for the border.
ImBuf *luma_waveform(const ImBuf *frame)
{
  ImBuf *out = scope_new(frame->width + 3, WAVEFORM_HEIGHT);
  if (!out) {
    return nullptr;
  }
  seqed_scope_level_lines_draw(out);
  const FrameReader in = reader_of(frame);
  for (int y = 0; y < frame->height; y++) {
    byte *last = nullptr;
    for (int x = 0; x < frame->width; x++) {
      // Luma 0 lands on row 1 and luma 1 on 1 + 512 = 513. The cap of 513 leaves row 514 free for
      // the second hit, which pixel_at would otherwise place past the image.
      const int r = std::min(1 + int(512.0f * luma(in, x, y)), WAVEFORM_HEIGHT - 2);
      byte *p = pixel_at(out, x + 1, r), *above = pixel_at(out, x + 1, r + 1);
      hit(p);
      hit(above);
      if (last) {
        connect(out, last, above, -1);
      }
      last = above;
    }
  }
  // The border comes last so that hits can't brighten over it.
  seqed_scope_frame_draw(out);
  return out;
}

// Like the luma waveform, but each channel gets its own third of the width and its own trail of
// last hits.
ImBuf *rgb_parade(const ImBuf *frame)
{
  ImBuf *out = scope_new(frame->width + 3, WAVEFORM_HEIGHT);
  if (!out) {
    return nullptr;
  }
  seqed_scope_level_lines_draw(out);
  const FrameReader in = reader_of(frame);
  const int third = frame->width / 3;
  for (int y = 0; y < frame->height; y++) {
    byte *last[3] = {nullptr, nullptr, nullptr};
    for (int x = 0; x < frame->width; x++) {
      for (int c = 0; c < 3; c++) {
        const int r = in.use_float ? 1 + int(512.0f * unit(in.channel(x, y, c))) :
                                     1 + (512 * in.byte_channel(x, y, c)) / 255;
        // Three frame pixels share a column. For a width of 1920 a third is 640, so red fills
        // columns 1 to 640, green 641 to 1280 and blue 1281 to 1920. Division rounds down, so if
        // the width isn't a multiple of 3 neighbouring parts can overlap by a column, yet stay
        // inside the image.
        const int column = c * third + x / 3 + 1;
        const int row = std::min(r, WAVEFORM_HEIGHT - 2);
        byte *p = pixel_at(out, column, row), *above = pixel_at(out, column, row + 1);
        hit_channel(p, c);
        hit_channel(above, c);
        if (last[c]) {
          connect(out, last[c], above, c);
        }
        last[c] = above;
      }
    }
  }
  seqed_scope_frame_draw(out);
  return out;
}

// Counts each byte value per channel and draws a bar two columns wide for it, so 256 values fill
// columns 1 to 512.
ImBuf *histogram_byte(const ImBuf *frame)
{
  ImBuf *out = scope_new(HISTOGRAM_WIDTH, HISTOGRAM_HEIGHT);
  if (!out) {
    return nullptr;
  }
  std::array<std::array<unsigned, 256>, 3> bins{};
  const byte *p = pixels_of(frame);
  for (size_t i = 0, n = size_t(frame->width) * size_t(frame->height); i < n; i++, p += 4) {
    for (int c = 0; c < 3; c++) {
      bins[c][p[c]]++;
    }
  }
  // One maximum over the three channels, so their bars can be compared in height.
  unsigned max = 0;
  for (const auto &channel : bins) {
    max = std::max(max, *std::max_element(channel.begin(), channel.end()));
  }
  // The max test avoids dividing by zero for a frame with no pixels.
  for (int c = 0; max && c < 3; c++) {
    for (int i = 0; i < 256; i++) {
      // The fullest bin reaches int(128 * 0.9) = 115 rows, leaving space at the top. Bars set one
      // channel each, so red and green overlap as yellow.
      const int height = int(float(bins[c][i]) / float(max) * float(HISTOGRAM_HEIGHT) * 0.9f);
      for (int y = 1; y <= height; y++) {
        pixel_at(out, 2 * i + 1, y)[c] = 255;
        pixel_at(out, 2 * i + 2, y)[c] = 255;
      }
    }
  }
  seqed_scope_frame_draw(out);
  return out;
}

// The byte histogram's float counterpart, covering -0.25 to 1.25 in 512 bins so that values a
// little outside 0..1 stay visible. Values further out are counted in the end bins.
ImBuf *histogram_float(const ImBuf *frame)
{
  ImBuf *out = scope_new(HISTOGRAM_WIDTH, HISTOGRAM_HEIGHT);
  if (!out) {
    return nullptr;
  }
  std::array<std::array<unsigned, 512>, 3> bins{};
  const float *f = frame->float_pixels;
  for (size_t i = 0, n = size_t(frame->width) * size_t(frame->height); i < n; i++, f += 4) {
    for (int c = 0; c < 3; c++) {
      const float v = std::clamp(f[c], -0.25f, 1.25f);
      // 0 falls in bin 85 and 1 in bin 426. The upper limit 1.25 works out to 512, so the min
      // keeps it in the last bin.
      bins[c][std::min(int((v + 0.25f) / 1.5f * 512.0f), 511)]++;
    }
  }
  /* White markers at the bins of 0 and 1. */
  const int n = int(0.1f * float(HISTOGRAM_HEIGHT));
  for (int x : {85, 426}) {
    // With n = 12 this covers rows 117 to 127, above the highest possible bar at row 115.
    for (int y = HISTOGRAM_HEIGHT - n + 1; y < HISTOGRAM_HEIGHT - n + 1 + (n - 1); y++) {
      byte *p = pixel_at(out, x, y);
      p[0] = p[1] = p[2] = 255;
    }
  }
  unsigned max = 0;
  for (const auto &channel : bins) {
    max = std::max(max, *std::max_element(channel.begin(), channel.end()));
  }
  for (int c = 0; max && c < 3; c++) {
    for (int i = 0; i < 512; i++) {
      const int height = int(float(bins[c][i]) / float(max) * float(HISTOGRAM_HEIGHT) * 0.9f);
      for (int y = 1; y <= height; y++) {
        pixel_at(out, i + 1, y)[c] = 255;
      }
    }
  }
  seqed_scope_frame_draw(out);
  return out;
}

ImBuf *vectorscope(const ImBuf *frame)
{
  ImBuf *out = scope_new(VECTORSCOPE_SIZE, VECTORSCOPE_SIZE);
  if (!out) {
    return nullptr;
  }
  // The six edges run through the fully saturated colours, from magenta to red, yellow, green,
  // cyan, blue and back, so j from 0 to 255 traces a closed outline that shows where the hues lie.
  for (int j = 0; j < 256; j++) {
    const byte k = byte(j), l = byte(255 - j);
    const byte hexagon[6][3] = {
        {255, 0, l}, {255, k, 0}, {l, 255, 0}, {0, 255, k}, {0, l, 255}, {k, 0, 255}};
    for (const auto &rgb : hexagon) {
      seqed_scope_vector_point_draw(rgb[0], rgb[1], rgb[2], out, VECTORSCOPE_SIZE,
                                    VECTORSCOPE_SIZE, 1);
    }
  }
  const FrameReader in = reader_of(frame);
  for (int y = 0; y < frame->height; y++) {
    for (int x = 0; x < frame->width; x++) {
      float u, v;
      seqed_scope_rgb_to_uv(unit(in.channel(x, y, 0)), unit(in.channel(x, y, 1)),
                            unit(in.channel(x, y, 2)), &u, &v);
      // Grey has u = v = 0.5 and lands on 257, the middle of 515 pixels.
      const int column = int(512.0f * u + 1.0f), row = int(512.0f * v + 1.0f);
      if (inside(out, column, row)) {
        hit(pixel_at(out, column, row));
      }
    }
  }
  // Drawn last so that the centre mark stays visible over the hits of grey pixels.
  seqed_scope_vector_point_draw(0, 0, 0, out, VECTORSCOPE_SIZE, VECTORSCOPE_SIZE, 3);
  return out;
}

// Rounds to the nearest byte, so 0.5 gives 128. The two early returns also catch negative values
// and values above 1, which would not fit in a byte.
byte zebra_float_to_byte(float v)
{
  if (v <= 0.0f) {
    return 0;
  }
  if (v > 1.0f - 0.5f / 255.0f) {
    return 255;
  }
  return byte(int(v * 255.0f + 0.5f));
}

} // namespace

// Turns RGB into two colour differences centred on 0.5. With inputs in 0..1 both results stay
// within 0..1: pure blue gives u of about 0.956 and pure red v of about 0.999.
void seqed_scope_rgb_to_uv(float r, float g, float b, float *r_u, float *r_v)
{
  const float y = 0.299f * r + 0.587f * g + 0.114f * b;
  *r_u = (b - y) * 0.492f * 1.0450819672131149f + 0.5f;
  *r_v = (r - y) * 0.877f * 0.8121019108280255f + 0.5f;
}

void seqed_scope_vector_point_draw(unsigned char r, unsigned char g, unsigned char b,
                                   ImBuf *ibuf, int width, int height, int size)
{
  float u, v;
  seqed_scope_rgb_to_uv(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, &u, &v);
  const int cx = int(float(width - 3) * u + 1.0f), cy = int(float(height - 3) * v + 1.0f);
  // Black would be invisible on the black scope, so it is drawn red; the centre mark relies on
  // this.
  const byte colour[3] = {byte((r | g | b) ? r : 255), g, b};
  // Size counts pixels on each side of the centre: 1 gives a 3 by 3 dot, 3 a 7 by 7 one.
  for (int y = cy - size; y <= cy + size; y++) {
    for (int x = cx - size; x <= cx + size; x++) {
      if (inside(ibuf, x, y)) {
        byte *p = pixel_at(ibuf, x, y);
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
        p[3] = 255;
      }
    }
  }
}

// Copies the frame and alters pixels where a colour channel reaches percent, in diagonal bands.
// The result has the frame's size, so it can replace the frame in the preview.
ImBuf *seqed_scope_zebra(const ImBuf *frame, int percent)
{
  ImBuf *out = scope_new(frame->width, frame->height);
  if (!out) {
    return nullptr;
  }
  byte *o = pixels_of(out);
  if (frame->float_pixels) {
    const float t = float(percent) / 100.0f;
    const float *f = frame->float_pixels;
    for (int y = 0; y < frame->height; y++) {
      for (int x = 0; x < frame->width; x++, f += 4, o += 4) {
        // Bit 3 of x + y flips every 8 pixels along a row, which makes slanted bands 8 pixels
        // wide; a sum of 0 to 7 stays plain and 8 to 15 is marked.
        const bool marked = (f[0] >= t || f[1] >= t || f[2] >= t) && ((x + y) & 8);
        for (int c = 0; c < 4; c++) {
          // A marked positive value is negated and so converts to 0, giving black stripes. Alpha
          // is never negated.
          o[c] = zebra_float_to_byte((marked && c < 3) ? -f[c] : f[c]);
        }
      }
    }
    return out;
  }
  // Integer arithmetic: 90 percent becomes a threshold of 229, and 100 percent marks channels at
  // 255.
  const int t = percent * 255 / 100;
  const byte *p = pixels_of(frame);
  for (int y = 0; y < frame->height; y++) {
    for (int x = 0; x < frame->width; x++, p += 4, o += 4) {
      const bool marked = (p[0] >= t || p[1] >= t || p[2] >= t) && ((x + y) & 8);
      for (int c = 0; c < 3; c++) {
        // Byte frames show the stripes inverted: 240 becomes 15.
        o[c] = marked ? byte(255 - p[c]) : p[c];
      }
      o[3] = p[3];
    }
  }
  return out;
}

ImBuf *seqed_scope_luma_waveform(const ImBuf *frame)
{
  return luma_waveform(frame);
}

ImBuf *seqed_scope_rgb_parade(const ImBuf *frame)
{
  return rgb_parade(frame);
}

ImBuf *seqed_scope_vectorscope(const ImBuf *frame)
{
  return vectorscope(frame);
}

ImBuf *seqed_scope_histogram(const ImBuf *frame)
{
  // The float version is used whenever float pixels exist, even beside byte pixels.
  return frame->float_pixels ? histogram_float(frame) : histogram_byte(frame);
}
