/* Generated pictures (plain colour, UV test grid, colour grid) and bitmap-font tables: glyph
 * metrics hidden in one colour channel along the top rows of an image whose pixels hold the
 * glyphs.
 *
 * Pixels are 4 bytes (R, G, B, A) or 4 floats per pixel, rows from the bottom; the fills write
 * whichever of the two arrays is given (either may be null). Thread-safe on distinct pixels,
 * except the colour grid's labels, which use the stamp font (main thread). */
#pragma once

struct ImBuf;

/* A glyph of a bitmap font, numbers in host order. */
struct QKE_BitmapGlyph {
  unsigned short unicode;
  short locx, locy; /* left and top edge in pixels; locy counted from the image's top */
  signed char ofsx, ofsy;
  unsigned char sizex, sizey;
  unsigned char advance;
  unsigned char reserved;
};

/* The decoded table ("readBitmapFontVersion0:bmfont"), glyphcount glyphs sorted by unicode.
 * Glyph 0 is the reference glyph that scales the others; lookups never return it. */
struct QKE_BitmapFont {
  char magic[4]; /* 'B', 'F', 'N', 'T' */
  short version;
  unsigned short glyphcount;
  short xsize, ysize;
  QKE_BitmapGlyph glyphs[1];
};

static_assert(sizeof(QKE_BitmapGlyph) == 12, "a glyph keeps the 12 bytes of its stored record");

/* Every pixel becomes color; bytes are the components times 255, truncated. */
void QKE_image_buffer_fill_color(unsigned char *rect, float *rectf, int width, int height,
                                 const float color[4]);
/* The UV test grid: grey checker squares of 32 pixels with a coloured cross in each. */
void QKE_image_buffer_fill_checker(unsigned char *rect, float *rectf, int width, int height);
/* Hue and brightness ramps with nested checker tints, grid lines and "A1".. cell labels (the
 * labels only when the stamp font can be loaded). */
void QKE_image_buffer_fill_color_grid(unsigned char *rect, float *rectf, int width, int height);

/* Looks for a bitmap-font table in the top row of a byte picture whose width is a power of two;
 * a table found is decoded, attached as the buffer's owner_data (flag QKE_IMAGE_BUFFER_FONT)
 * and its rows are cut off the picture. Called for every single image file loaded. */
void detectBitmapFont(ImBuf *ibuf);
/* Reads a version-0 table whose magic starts at first (a byte of the top row), one byte every
 * step bytes. A table reaching the full image height is refused with a message. */
void readBitmapFontVersion0(ImBuf *ibuf, unsigned char *first, int step);
/* Index of the glyph for unicode, 0 when absent (or for a null font). */
int QKE_bitmap_font_locate_glyph(const QKE_BitmapFont *font, unsigned short unicode);
/* Texture placement of a glyph of the buffer's font table; defaults (centre 0, size 1,
 * translation 0, move 0, advance 1) without a table or glyph. Every output must be non-null. */
void QKE_bitmap_font_glyph_matrix(const ImBuf *ibuf, unsigned short unicode, float *centerx,
                                  float *centery, float *sizex, float *sizey, float *transx,
                                  float *transy, float *movex, float *movey, float *advance);
