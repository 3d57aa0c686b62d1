/*
 * Checks how a glyph table hidden in a picture is found, decoded and used. The helpers write a
 * table as bytes, spread it over one colour channel of a new picture and free the result; the
 * tests then run detectBitmapFont on it and look at the font, the reduced height and the glyph
 * matrix. The last test covers pictures that must stay unchanged.
 */
#include "QKE_image.h"
#include "QKE_image_gen.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct GlyphSpec {
  int unicode, locx, locy, ofsx, ofsy, sizex, sizey, advance, reserved;
};

/* The stream of a version-0 table: "BFNT", version, count, sizes, then 12 bytes per glyph,
 * numbers big-endian. */
std::vector<unsigned char> table_bytes(const std::vector<GlyphSpec> &glyphs, int version = 0)
{
  // The high byte goes first: 300 becomes 0x01 0x2C, and -3 becomes 0xFF 0xFD, which the reader
  // has to take as signed.
  auto be16 = [](std::vector<unsigned char> &out, int v) {
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
  };
  // The header takes 12 bytes, so three glyphs give 12 + 3 * 12 = 48 bytes in all.
  std::vector<unsigned char> out = {'B', 'F', 'N', 'T'};
  be16(out, version);
  be16(out, int(glyphs.size()));
  be16(out, 16);
  be16(out, 16);
  for (const GlyphSpec &g : glyphs) {
    be16(out, g.unicode);
    be16(out, g.locx);
    be16(out, g.locy);
    // The offsets have one byte each, so -2 is stored as 0xFE.
    out.push_back(static_cast<unsigned char>(g.ofsx));
    out.push_back(static_cast<unsigned char>(g.ofsy));
    out.push_back(static_cast<unsigned char>(g.sizex));
    out.push_back(static_cast<unsigned char>(g.sizey));
    out.push_back(static_cast<unsigned char>(g.advance));
    out.push_back(static_cast<unsigned char>(g.reserved));
  }
  return out;
}

/* A byte picture with the stream in channel `channel`, from the top row down. */
ImBuf *font_image(int width, int height, unsigned char planes,
                  const std::vector<unsigned char> &stream, int channel)
{
  ImBuf *ibuf = IMB_imbuf_create(width, height, planes, IMBUF_BYTE_PIXELS);
  auto *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  std::fill(bytes, bytes + size_t(width) * height * 4, 0);
  for (size_t k = 0; k < stream.size(); k++) {
    // Row 0 is the bottom of the picture, so the stream starts in the last row in memory. At 16 x
    // 8, byte 0 lands in row 7 at x 0 and byte 17 in row 6 at x 1.
    const int row = height - 1 - int(k) / width;
    const int x = int(k) % width;
    // A stream longer than the picture is cut off at the bottom row.
    if (row < 0) {
      break;
    }
    bytes[(size_t(row) * width + x) * 4 + channel] = stream[k];
  }
  return ibuf;
}

void release_font_image(ImBuf *ibuf)
{
  // The decoded font hangs on owner_data; it is freed here and the pointer cleared before the
  // image goes.
  if (ibuf->owner_data) {
    MEM_free_block(ibuf->owner_data);
    ibuf->owner_data = nullptr;
  }
  IMB_imbuf_release(ibuf);
}

// The first entry is the reference glyph, 8 x 4 at 0, 0. The last one has negative and large
// values, to show that signs and 16-bit numbers survive decoding.
const std::vector<GlyphSpec> three_glyphs = {
    {32, 0, 0, 0, 0, 8, 4, 8, 0},
    {'A', 4, 2, 1, -1, 4, 2, 6, 0},
    {'B', -3, 300, -2, 3, 2, 4, 4, 9},
};

} // namespace

TEST(BitmapFont, TableInAColourChannelIsDecodedAndCutOff)
{
  ImBuf *ibuf = font_image(16, 8, 32, table_bytes(three_glyphs), 1);
  detectBitmapFont(ibuf);
  ASSERT_TRUE(ibuf->owner_flags & QKE_IMAGE_BUFFER_FONT);
  // The three table rows are taken off the top: 8 - 3 = 5.
  EXPECT_EQ(ibuf->height, 5) << "48 bytes take three rows of 16";
  const auto *font = static_cast<const QKE_BitmapFont *>(ibuf->owner_data);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyphcount, 3);
  EXPECT_EQ(font->version, 0);
  EXPECT_EQ(font->xsize, 16);
  const QKE_BitmapGlyph &b = font->glyphs[2];
  EXPECT_EQ(b.unicode, 'B');
  EXPECT_EQ(b.locx, -3);
  EXPECT_EQ(b.locy, 300);
  EXPECT_EQ(b.ofsx, -2);
  EXPECT_EQ(b.ofsy, 3);
  EXPECT_EQ(b.sizex, 2);
  EXPECT_EQ(b.sizey, 4);
  EXPECT_EQ(b.advance, 4);
  EXPECT_EQ(b.reserved, 9);

  struct Row {
    int unicode;
    int expected;
  };
  // The results are indices into the glyph table. Character 32 is found at index 0, which is also
  // the answer for characters the table lacks, such as 'C'.
  for (const Row &row : {Row{'A', 1}, Row{'B', 2}, Row{'C', 0}, Row{32, 0}, Row{1, 0}}) {
    SCOPED_TRACE(row.unicode);
    EXPECT_EQ(QKE_bitmap_font_locate_glyph(font, static_cast<unsigned short>(row.unicode)),
              row.expected);
  }
  release_font_image(ibuf);
}

TEST(BitmapFont, GlyphMatrixScalesByTheReferenceGlyph)
{
  ImBuf *ibuf = font_image(16, 8, 32, table_bytes(three_glyphs), 2);
  detectBitmapFont(ibuf);
  ASSERT_TRUE(ibuf->owner_flags & QKE_IMAGE_BUFFER_FONT);
  float cx, cy, sx, sy, tx, ty, mx, my, adv;
  QKE_bitmap_font_glyph_matrix(ibuf, 'A', &cx, &cy, &sx, &sy, &tx, &ty, &mx, &my, &adv);
  /* Worked for 'A' in the reduced 16 x 5 image against the reference glyph (8 x 4 at 0, 0). */
  EXPECT_FLOAT_EQ(sx, 0.5f);
  // Both scales are glyph size over reference size: 4 / 8 and 2 / 4. The offsets are fractions of
  // the reduced picture: 4 / 16 across and (5 - 2) / 5 up.
  EXPECT_FLOAT_EQ(sy, 0.5f);
  EXPECT_FLOAT_EQ(tx, 0.25f);
  EXPECT_FLOAT_EQ(ty, 0.6f);
  EXPECT_FLOAT_EQ(cx, 0.0f);
  EXPECT_FLOAT_EQ(cy, 1.0f);
  EXPECT_FLOAT_EQ(my, 0.0f);
  EXPECT_FLOAT_EQ(mx, -0.25f);
  EXPECT_FLOAT_EQ(adv, 1.5f);

  // Character 32 is the reference glyph and 'Z' is not in the table; both have index 0 and get a
  // matrix that changes nothing.
  for (int unicode : {32, int('Z')}) {
    SCOPED_TRACE(unicode);
    QKE_bitmap_font_glyph_matrix(ibuf, static_cast<unsigned short>(unicode), &cx, &cy, &sx, &sy,
                                 &tx, &ty, &mx, &my, &adv);
    EXPECT_EQ(cx, 0.0f);
    EXPECT_EQ(cy, 0.0f);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sy, 1.0f);
    EXPECT_EQ(tx, 0.0f);
    EXPECT_EQ(ty, 0.0f);
    EXPECT_EQ(mx, 0.0f);
    EXPECT_EQ(my, 0.0f);
    EXPECT_EQ(adv, 1.0f);
  }
  release_font_image(ibuf);
}

TEST(BitmapFont, PicturesWithoutAlphaTakeItFromTheirColour)
{
  ImBuf *ibuf = font_image(16, 8, 24, table_bytes(three_glyphs), 0);
  auto *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  // This pixel is in the bottom row, clear of the table in the top three rows, and it survives the
  // cut. Its alpha is expected to become 200, the greatest of the three colours.
  bytes[0] = 10;
  bytes[1] = 200;
  bytes[2] = 30;
  detectBitmapFont(ibuf);
  ASSERT_TRUE(ibuf->owner_flags & QKE_IMAGE_BUFFER_FONT);
  EXPECT_EQ(bytes[3], 200);
  release_font_image(ibuf);
}

TEST(BitmapFont, ImagesThatAreNotSearchedOrRefused)
{
  struct Row {
    const char *name;
    int width, height;
    int version;
    int channel;
  };
  // Each row breaks one condition and keeps the others. At 16 x 3 the 48 table bytes fill all
  // three rows, which would leave no picture below them.
  const Row rows[] = {
      {"width not a power of two", 300, 8, 0, 1},
      {"table reaching the full height", 16, 3, 0, 1},
      {"unsupported version", 16, 8, 1, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf =
        font_image(row.width, row.height, 32, table_bytes(three_glyphs, row.version), row.channel);
    detectBitmapFont(ibuf);
    EXPECT_FALSE(ibuf->owner_flags & QKE_IMAGE_BUFFER_FONT);
    EXPECT_EQ(ibuf->owner_data, nullptr);
    EXPECT_EQ(ibuf->height, row.height);
    release_font_image(ibuf);
  }

  /* A table stored one byte per byte starts with the whole word in the first pixel. */
  ImBuf *bytewise = IMB_imbuf_create(16, 8, 32, IMBUF_BYTE_PIXELS);
  // byte_pixels counts whole pixels, so this is the first pixel of the top row. Its four channels
  // hold the whole word, where a table in one channel would spread it over four pixels.
  auto *top = reinterpret_cast<unsigned char *>(bytewise->byte_pixels + 16 * 7);
  top[0] = 'B';
  top[1] = 'F';
  top[2] = 'N';
  top[3] = 'T';
  detectBitmapFont(bytewise);
  EXPECT_EQ(bytewise->height, 8);
  release_font_image(bytewise);

  // Null is accepted by both calls, and the search then gives index 0.
  detectBitmapFont(nullptr);
  EXPECT_EQ(QKE_bitmap_font_locate_glyph(nullptr, 'A'), 0);
}
