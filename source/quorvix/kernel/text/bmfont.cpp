/* Bitmap-font tables hidden in images.
 *
 * The table is a byte stream ("BFNT", big-endian version, glyph count, sizes, then 12 bytes per
 * glyph) stored in one colour channel of the top rows, read left to right and then row by row
 * downwards. Decoding cuts those rows off the picture, so the glyph coordinates refer to the
 * reduced image. */

#include "QKE_image_gen.h"

#include "QKE_global.h"
#include "QKE_image.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

static int qke_be16(const unsigned char *p)
{
  return (int(p[0]) << 8) | int(p[1]);
}

static bool qke_is_power_of_two(int n)
{
  return n > 0 && (n & (n - 1)) == 0;
}

static void qke_print_glyph(const QKE_BitmapGlyph &g)
{
  std::printf("unicode: %d '%c'\n", g.unicode, g.unicode);
  std::printf(" locx: %4d locy: %4d\n", g.locx, g.locy);
  std::printf(" sizex: %3d sizey: %3d\n", g.sizex, g.sizey);
  std::printf(" ofsx:  %3d ofsy:  %3d\n", g.ofsx, g.ofsy);
  std::printf(" advan: %3d reser: %3d\n", g.advance, g.reserved);
}

/* 1. The glyph count fixes the stream length and the rows it takes; a table that would reach
 *    the whole image is refused.
 * 2. Gather the stream, one byte every step bytes, row by row downwards.
 * 3. Decode the big-endian numbers.
 * 4. Cut the rows off, attach the table; pictures without alpha take it from their colour. */
void readBitmapFontVersion0(ImBuf *ibuf, unsigned char *first, int step)
{
  if (!ibuf || !first || step <= 0 || ibuf->width <= 0) {
    return;
  }
  const int width = ibuf->width;
  const int glyphcount = int(first[6 * step]) * 256 + int(first[7 * step]);
  const int bytes = 12 + 12 * glyphcount;
  const int rows = (bytes + width - 1) / width;
  if (rows >= ibuf->height) {
    std::printf("readBitmapFontVersion0: corrupted bitmapfont\n");
    return;
  }

  auto *buffer =
      static_cast<unsigned char *>(MEM_alloc_block(size_t(bytes), "readBitmapFontVersion0:buffer"));
  auto *font = static_cast<QKE_BitmapFont *>(
      MEM_alloc_block_zeroed(offsetof(QKE_BitmapFont, glyphs) +
                                 sizeof(QKE_BitmapGlyph) * size_t(glyphcount ? glyphcount : 1),
                             "readBitmapFontVersion0:bmfont"));
  if (!buffer || !font) {
    if (buffer) {
      MEM_free_block(buffer);
    }
    if (font) {
      MEM_free_block(font);
    }
    return;
  }

  const int linelength = width * step;
  const unsigned char *row = first;
  int index = 0;
  for (int i = 0; i < bytes; i++) {
    buffer[i] = row[index];
    index += step;
    if (index >= linelength) {
      row -= linelength;
      index -= linelength;
    }
  }

  std::memcpy(font->magic, buffer, 4);
  font->version = short(qke_be16(buffer + 4));
  font->glyphcount = static_cast<unsigned short>(glyphcount);
  font->xsize = short(qke_be16(buffer + 8));
  font->ysize = short(qke_be16(buffer + 10));
  const bool debug = (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
  for (int i = 0; i < glyphcount; i++) {
    const unsigned char *g = buffer + 12 + 12 * i;
    QKE_BitmapGlyph &glyph = font->glyphs[i];
    glyph.unicode = static_cast<unsigned short>(qke_be16(g));
    glyph.locx = short(qke_be16(g + 2));
    glyph.locy = short(qke_be16(g + 4));
    glyph.ofsx = static_cast<signed char>(g[6]);
    glyph.ofsy = static_cast<signed char>(g[7]);
    glyph.sizex = g[8];
    glyph.sizey = g[9];
    glyph.advance = g[10];
    glyph.reserved = g[11];
    if (debug) {
      qke_print_glyph(glyph);
    }
  }
  MEM_free_block(buffer);

  if (debug) {
    std::printf("Oldy = %d Newy = %d\n", ibuf->height, ibuf->height - rows);
    std::printf("glyphcount = %d\n", glyphcount);
    std::printf("bytes = %d\n", bytes);
  }

  ibuf->height = short(ibuf->height - rows);
  ibuf->owner_flags |= QKE_IMAGE_BUFFER_FONT;
  ibuf->owner_data = font;

  if (ibuf->planes < 32) {
    auto *pixel = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    const size_t count = size_t(width) * size_t(ibuf->height);
    for (size_t i = 0; i < count; i++, pixel += 4) {
      unsigned char alpha = pixel[0] > pixel[1] ? pixel[0] : pixel[1];
      pixel[3] = alpha > pixel[2] ? alpha : pixel[2];
    }
  }
}

void detectBitmapFont(ImBuf *ibuf)
{
  /* The magic and the version need six pixels of the top row. */
  if (!ibuf || !ibuf->byte_pixels || !qke_is_power_of_two(ibuf->width) || ibuf->width < 6 ||
      ibuf->height < 1 || (ibuf->owner_flags & QKE_IMAGE_BUFFER_FONT)) {
    return;
  }
  unsigned char *rect = reinterpret_cast<unsigned char *>(
      ibuf->byte_pixels + size_t(ibuf->width) * size_t(ibuf->height - 1));
  if (rect[0] == 'B' && rect[1] == 'F' && rect[2] == 'N' && rect[3] == 'T') {
    /* A table stored one byte per byte is not read. */
    return;
  }
  for (int c = 0; c < 4; c++, rect++) {
    if (!(rect[0] == 'B' && rect[4] == 'F' && rect[8] == 'N' && rect[12] == 'T')) {
      continue;
    }
    const int version = int(rect[16]) * 256 + int(rect[20]);
    if (version == 0) {
      readBitmapFontVersion0(ibuf, rect, 4);
    } else {
      std::printf("detectBitmapFont :Unsupported version %d\n", version);
    }
    if (ibuf->owner_flags & QKE_IMAGE_BUFFER_FONT) {
      break;
    }
  }
}

/* Bisection over the sorted glyphs; the bounds only narrow, so a missing code ends when they
 * meet. */
int QKE_bitmap_font_locate_glyph(const QKE_BitmapFont *font, unsigned short unicode)
{
  if (!font || font->glyphcount == 0) {
    return 0;
  }
  int min = 0;
  int max = font->glyphcount;
  int current = max / 2;
  while (font->glyphs[current].unicode != unicode) {
    if (font->glyphs[current].unicode < unicode) {
      min = current;
    } else {
      max = current;
    }
    if (max - min <= 1) {
      return 0;
    }
    current = (min + max) / 2;
  }
  return current;
}

void QKE_bitmap_font_glyph_matrix(const ImBuf *ibuf, unsigned short unicode, float *centerx,
                                  float *centery, float *sizex, float *sizey, float *transx,
                                  float *transy, float *movex, float *movey, float *advance)
{
  *centerx = *centery = 0.0f;
  *sizex = *sizey = 1.0f;
  *transx = *transy = 0.0f;
  *movex = *movey = 0.0f;
  *advance = 1.0f;
  if (!ibuf || !(ibuf->owner_flags & QKE_IMAGE_BUFFER_FONT) || !ibuf->owner_data) {
    return;
  }
  const auto *font = static_cast<const QKE_BitmapFont *>(ibuf->owner_data);
  const int index = QKE_bitmap_font_locate_glyph(font, unicode);
  if (index == 0) {
    return;
  }
  const QKE_BitmapGlyph &g = font->glyphs[index];
  const QKE_BitmapGlyph &r = font->glyphs[0];
  const float w = float(ibuf->width), h = float(ibuf->height);
  /* A degenerate reference glyph or image scales nothing. */
  if (r.sizex == 0 || r.sizey == 0 || r.advance == 0 || w <= 0.0f || h <= 0.0f) {
    return;
  }
  *sizex = float(g.sizex) / float(r.sizex);
  *sizey = float(g.sizey) / float(r.sizey);
  *transx = float(g.locx) / w;
  *transy = (h - float(g.locy)) / h;
  *centerx = float(r.locx) / w;
  *centery = (h - float(r.locy)) / h;
  *movey = 1.0f - *sizey + 2.0f * float(g.ofsy - r.ofsy) / float(r.sizey);
  *movex = *sizex - 1.0f + 2.0f * float(g.ofsx - r.ofsx) / float(r.sizex);
  *advance = 2.0f * float(g.advance) / float(r.advance);
}
