/* The records behind the font slots and their glyph caches. */
#pragma once

#include "QVF_api.h"

#include "listbase_types.h"
#include "rect_types.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#define QVF_HASH_BUCKETS 257

struct QVF_Glyph {
  QVF_Glyph *next, *prev;
  unsigned int code;
  unsigned int index;
  rctf outline_box;
  float advance;
  unsigned int texture;
  int page_x, page_y;
  unsigned char *bitmap;
  int width, height;
  int pitch;
  float tex_coords[2][2]; /* (s0, t0) first column and row; (s1, t1) far corner */
  float left, top;
  int built;
};

struct QVF_GlyphCache {
  QVF_GlyphCache *next, *prev;
  int size_points, dpi;
  ListBase buckets[QVF_HASH_BUCKETS];
  unsigned int *page_textures;
  int texture_capacity;
  int current_texture;
  int next_x, next_y;
  int gap;
  int cell_width, cell_height;
  int page_width, page_height;
  int face_glyph_count;
  int glyphs_left;
  float ascender, descender;
};

struct QVF_Font {
  char *name;
  char *file_name;
  float aspect;
  float pen_pos[3];
  float rotation_angle;
  int blur_level;
  int shadow_level;
  int shadow_offset_x, shadow_offset_y;
  float shadow_color[4];
  float matrix[4][4];
  rctf clipping_rect;
  int dpi;
  int size_points;
  int max_texture_size;
  int options;
  ListBase caches;
  QVF_GlyphCache *current_cache;
  FT_Face face;
  float *target_float;
  unsigned char *target_byte;
  unsigned int target_width, target_height;
  int target_channels;
  float target_color[4];
};

/* Slot table access for the glyph layer and tests; null for an empty or invalid slot. */
QVF_Font *qvf_font_get(int slot);

/* Code point at *index, moving past it; 0 at the end of the text. */
unsigned int qvf_utf8_decode_next(const char *text, int *index);

unsigned int qvf_glyph_bucket(unsigned int code);
unsigned int qvf_power_of_two_at_least(unsigned int v);
QVF_GlyphCache *qvf_glyph_cache_lookup(QVF_Font *font, int size, int dpi);
QVF_GlyphCache *qvf_glyph_cache_new(QVF_Font *font);
void qvf_glyph_cache_release(QVF_GlyphCache *cache);
QVF_Glyph *qvf_glyph_lookup(QVF_GlyphCache *cache, unsigned int code);
QVF_Glyph *qvf_glyph_add(QVF_Font *font, unsigned int index, unsigned int code);
/* 1 when drawn or empty, 0 when clipped. Needs a current GL context. */
int qvf_glyph_draw(QVF_Font *font, QVF_Glyph *glyph, float x, float y);
/* Cells per page row of cache for a page of page_width pixels, never below 1. */
int qvf_glyph_cells_per_row(const QVF_GlyphCache *cache, int page_width);

/* Quads sent to GL by glyph drawing since start-up: lets callers see shadow and blur passes. */
extern long qvf_quads_drawn;
