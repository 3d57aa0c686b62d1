/* Glyph caches: per font size a hash table of glyph records made from FreeType's 8-bit
 * coverage bitmaps, and alpha-texture pages the bitmaps are packed into when first drawn.
 * Drawing places a glyph's quad at the pen, clips it whole against the font's rectangle, and
 * draws an optional shadow and blur as kernels of shifted quads. */
#include "qvf_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include FT_OUTLINE_H

// Turns a face's glyphs into textured quads in two stages. qvf_glyph_add renders a glyph and keeps
// its bitmap and metrics, which is enough for measuring and image buffers and needs no OpenGL. The
// first qvf_glyph_draw then copies the bitmap into the current texture page and records its place,
// so later draws only emit quads. A cache belongs to one size and dpi of a font and owns its glyph
// records and pages. Both stages work on the font's current_cache, so a glyph must be drawn while
// the cache it came from is current.
long qvf_quads_drawn = 0;

// Insertion and lookup must both use this function, or stored glyphs would not be found again.
unsigned int qvf_glyph_bucket(unsigned int code)
{
  return QVI_ghash_int_hash(reinterpret_cast<const void *>(uintptr_t(code))) % QVF_HASH_BUCKETS;
}

// Copies the highest set bit into all lower ones, then adds one: 300 becomes 299, then 511, then
// 512. Subtracting first lets an exact power stay as it is, so 256 gives 256. Zero wraps round and
// gives 0.
unsigned int qvf_power_of_two_at_least(unsigned int v)
{
  v--;
  v |= v >> 16;
  v |= v >> 8;
  v |= v >> 4;
  v |= v >> 2;
  v |= v >> 1;
  return v + 1;
}

QVF_GlyphCache *qvf_glyph_cache_lookup(QVF_Font *font, int size, int dpi)
{
  for (QVF_GlyphCache *cache = static_cast<QVF_GlyphCache *>(font->caches.first); cache;
       cache = cache->next) {
    if (cache->size_points == size && cache->dpi == dpi) {
      return cache;
    }
  }
  return nullptr;
}

// Call this only after the face has been set to the wanted size, since the metrics below are read
// from it. The cache is put in the font's list, which owns it from then on. No texture is made
// yet, so no OpenGL context is needed.
QVF_GlyphCache *qvf_glyph_cache_new(QVF_Font *font)
{
  QVF_GlyphCache *cache = static_cast<QVF_GlyphCache *>(
      MEM_alloc_block_zeroed(sizeof(QVF_GlyphCache), "qvf_glyph_cache_new"));
  cache->size_points = font->size_points;
  cache->dpi = font->dpi;
  cache->texture_capacity = 256;
  cache->page_textures = static_cast<unsigned int *>(MEM_alloc_block_zeroed(
      sizeof(unsigned int) * size_t(cache->texture_capacity), "qvf_glyph_cache_new"));
  // -1 means no page exists; otherwise this is the index of the page being filled, and all entries
  // up to it hold textures.
  cache->current_texture = -1;
  cache->gap = 3;
  FT_Face face = font->face;
  cache->face_glyph_count = int(face->num_glyphs);
  cache->glyphs_left = cache->face_glyph_count;
  cache->ascender = float(face->size->metrics.ascender) / 64.0f;
  cache->descender = float(face->size->metrics.descender) / 64.0f;
  if (FT_IS_SCALABLE(face)) {
    const float em = float(face->units_per_EM);
    // A cell is as large as the face's overall bounding box in pixels, an estimate for the largest
    // glyph. At 32 pixels per em, 2048 units per em and a box 1536 units wide, the cell is 24
    // pixels wide.
    cache->cell_width =
        int(float(face->size->metrics.x_ppem) / em * float(face->bbox.xMax - face->bbox.xMin));
    cache->cell_height =
        int(float(face->size->metrics.y_ppem) / em * float(face->bbox.yMax - face->bbox.yMin));
  } else {
    // Faces without outlines have no scalable box, so the size's own metrics are used, turned from
    // 64ths into pixels.
    cache->cell_width = int(face->size->metrics.max_advance / 64);
    cache->cell_height = int(face->size->metrics.height / 64);
  }
  QVI_list_push_front(&font->caches, cache);
  return cache;
}

// Does not touch the font's list: the caller must unlink the cache first.
void qvf_glyph_cache_release(QVF_GlyphCache *cache)
{
  for (ListBase &bucket : cache->buckets) {
    while (QVF_Glyph *glyph = static_cast<QVF_Glyph *>(bucket.first)) {
      QVI_list_unlink(&bucket, glyph);
      if (glyph->bitmap) {
        MEM_free_block(glyph->bitmap);
      }
      MEM_free_block(glyph);
    }
  }
  if (cache->current_texture >= 0) {
    // The array must still exist here, as OpenGL reads the texture names from it. A cache that was
    // never drawn from skips this and needs no context.
    glDeleteTextures(cache->current_texture + 1, cache->page_textures);
  }
  MEM_free_block(cache->page_textures);
  MEM_free_block(cache);
}

QVF_Glyph *qvf_glyph_lookup(QVF_GlyphCache *cache, unsigned int code)
{
  for (QVF_Glyph *glyph = static_cast<QVF_Glyph *>(cache->buckets[qvf_glyph_bucket(code)].first);
       glyph; glyph = glyph->next) {
    if (glyph->code == code) {
      return glyph;
    }
  }
  return nullptr;
}

// Returns the glyph already stored for the code, if there is one, so a code never gets two records
// in a cache. Failures return null and are not remembered, so the next use of the code tries
// again.
QVF_Glyph *qvf_glyph_add(QVF_Font *font, unsigned int index, unsigned int code)
{
  QVF_GlyphCache *cache = font->current_cache;
  if (!cache) {
    return nullptr;
  }
  if (QVF_Glyph *glyph = qvf_glyph_lookup(cache, code)) {
    return glyph;
  }
  // Without hinting, shapes and advances are not fitted to the pixel grid, so advances can have
  // fractions.
  if (FT_Load_Glyph(font->face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
    return nullptr;
  }
  FT_GlyphSlot slot = font->face->glyph;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->format != FT_GLYPH_FORMAT_BITMAP) {
    return nullptr;
  }
  QVF_Glyph *glyph =
      static_cast<QVF_Glyph *>(MEM_alloc_block_zeroed(sizeof(QVF_Glyph), "qvf_glyph_add"));
  glyph->code = code;
  glyph->index = index;
  // -1 means the glyph has no place in a texture yet.
  glyph->page_x = -1;
  glyph->page_y = -1;
  const FT_Bitmap &bitmap = slot->bitmap;
  glyph->width = int(bitmap.width);
  glyph->height = int(bitmap.rows);
  glyph->pitch = bitmap.pitch;
  // Glyphs without pixels, such as a space, keep a null bitmap but still get a record, because
  // their advance moves the pen. The pixels have to be copied, since the face's single glyph slot
  // is overwritten by the next load.
  if (glyph->width && glyph->height) {
    /* Packed to width bytes a row in FreeType's row order: its rows may be padded. */
    glyph->bitmap = static_cast<unsigned char *>(
        MEM_alloc_block(size_t(glyph->width) * size_t(glyph->height), "glyph bitmap"));
    // The pitch is negative for bottom-up bitmaps, so its size alone gives the step between rows.
    // The sign stays in glyph->pitch for the image-buffer code.
    const int stride = std::abs(bitmap.pitch);
    for (int row = 0; row < glyph->height; row++) {
      std::memcpy(glyph->bitmap + size_t(row) * size_t(glyph->width),
                  bitmap.buffer + size_t(row) * size_t(stride), size_t(glyph->width));
    }
  }
  // FreeType's 64ths become pixels: 416 gives 6.5.
  glyph->advance = float(slot->advance.x) / 64.0f;
  glyph->left = float(slot->bitmap_left);
  glyph->top = float(slot->bitmap_top);
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  glyph->outline_box = {float(box.xMin) / 64.0f, float(box.xMax) / 64.0f, float(box.yMin) / 64.0f,
                        float(box.yMax) / 64.0f};
  QVI_list_push_front(&cache->buckets[qvf_glyph_bucket(code)], glyph);
  return glyph;
}

// A 512-pixel page with gap 3 and 24-pixel cells holds (512 - 6) / 24 = 21 cells. The result is at
// least 1, so the page-height calculation never divides by zero.
int qvf_glyph_cells_per_row(const QVF_GlyphCache *cache, int page_width)
{
  const int cells = cache->cell_width > 0 ? (page_width - 2 * cache->gap) / cache->cell_width : 0;
  return cells > 0 ? cells : 1;
}

// A maximum of zero or less counts as unknown and sets no limit.
static int qvf_clamp_size(unsigned int size, int max_size)
{
  if (max_size > 0 && size > unsigned(max_size)) {
    return max_size;
  }
  return int(size);
}

// Makes a blank page and its texture current but leaves next_x and next_y to the caller. Pages
// filled earlier stay in use, because each glyph keeps its own texture name.
static void qvf_glyph_page_start(QVF_Font *font, QVF_GlyphCache *cache)
{
  cache->current_texture++;
  if (cache->current_texture >= cache->texture_capacity) {
    // Doubling happens before the new entry is written, so the index always fits the array.
    cache->texture_capacity *= 2;
    cache->page_textures = static_cast<unsigned int *>(MEM_reallocate_block(
        cache->page_textures, sizeof(unsigned int) * size_t(cache->texture_capacity)));
  }
  // The page is made wide enough for the remaining glyphs in one row, then limited. With 200
  // glyphs left and 24-pixel cells, 4806 is rounded up to 8192; a limit of 4096 leaves 170 cells a
  // row, and so two rows. The minimum of 1 matters because several codes can share one face glyph,
  // which lets glyphs_left fall to zero or below.
  const unsigned int wanted_width =
      unsigned(std::max(cache->glyphs_left, 1) * cache->cell_width + 2 * cache->gap);
  cache->page_width =
      qvf_clamp_size(qvf_power_of_two_at_least(wanted_width), font->max_texture_size);
  const int cells = qvf_glyph_cells_per_row(cache, cache->page_width);
  const unsigned int wanted_height =
      unsigned((cache->face_glyph_count / cells + 1) * cache->cell_height);
  cache->page_height =
      qvf_clamp_size(qvf_power_of_two_at_least(wanted_height), font->max_texture_size);

  // Starting from zeros makes the gaps between glyphs transparent; a texture made without data
  // would have undefined contents.
  unsigned char *zero = static_cast<unsigned char *>(MEM_alloc_block_zeroed(
      size_t(cache->page_width) * size_t(cache->page_height), "qvf_glyph_page_start"));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  cache->page_textures[cache->current_texture] = texture;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, cache->page_width, cache->page_height, 0, GL_ALPHA,
               GL_UNSIGNED_BYTE, zero);
  MEM_free_block(zero);
}

/* Packs the glyph into the current page, starting a row or a page when it would not fit. A
 * glyph larger than a whole page is cut to it, so nothing is written outside the page. */
static void qvf_glyph_upload(QVF_Font *font, QVF_GlyphCache *cache, QVF_Glyph *glyph)
{
  // Must come before the first page is started, as the page size is limited by it. The query needs
  // a current OpenGL context.
  if (font->max_texture_size == -1) {
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    font->max_texture_size = max_size;
  }
  if (cache->current_texture == -1) {
    qvf_glyph_page_start(font, cache);
    cache->next_x = cache->gap;
    cache->next_y = cache->gap;
  }
  // Room is tested against a full cell, not this glyph's own width, so a row may end early. With a
  // 512-pixel page and 24-pixel cells, a new row starts once next_x passes 488.
  if (cache->next_x > cache->page_width - cache->cell_width) {
    cache->next_x = cache->gap;
    cache->next_y += cache->cell_height;
    if (cache->next_y > cache->page_height - cache->cell_height) {
      qvf_glyph_page_start(font, cache);
      cache->next_y = cache->gap;
    }
  }
  glyph->texture = cache->page_textures[cache->current_texture];
  glyph->page_x = cache->next_x;
  glyph->page_y = cache->next_y;

  const int room_x = std::max(0, cache->page_width - glyph->page_x);
  const int room_y = std::max(0, cache->page_height - glyph->page_y);
  const int width = std::min(glyph->width, room_x);
  const int height = std::min(glyph->height, room_y);
  if (width > 0 && height > 0) {
    // The caller's unpack settings are saved and put back, so uploading in the middle of a draw
    // does not disturb its own texture loading.
    GLint lsb, row_length, alignment;
    glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsb);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // The row length must be the full glyph width, because the uploaded width may be smaller when
    // the glyph is cut; otherwise each following row would start in the wrong place.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, glyph->width);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, glyph->texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, glyph->page_x, glyph->page_y, width, height, GL_ALPHA,
                    GL_UNSIGNED_BYTE, glyph->bitmap);
    glPixelStorei(GL_UNPACK_LSB_FIRST, lsb);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  }
  const float pw = float(cache->page_width), ph = float(cache->page_height);
  // Coordinates are fractions of the page. The first pair belongs to the bitmap's first stored
  // row, which qvf_glyph_quad_draw puts at the top of the quad.
  glyph->tex_coords[0][0] = float(glyph->page_x) / pw;
  glyph->tex_coords[0][1] = float(glyph->page_y) / ph;
  glyph->tex_coords[1][0] = float(glyph->page_x + glyph->width) / pw;
  glyph->tex_coords[1][1] = float(glyph->page_y + glyph->height) / ph;
  // The step is the outline's width plus the gap, cut to whole pixels: an outline 10.4 wide moves
  // the position by 13.
  cache->next_x += int(glyph->outline_box.xmax - glyph->outline_box.xmin + float(cache->gap));
  cache->glyphs_left--;
  glyph->built = 1;
}

struct GlyphQuad {
  float left, right, top, bottom;
};

// Places the quad relative to the text origin, with y pointing up. For y = 0, top 9 and height 12
// it reaches from 9 down to -3. The left edge is rounded down to a whole pixel, which suits the
// nearest-pixel texture filter.
static GlyphQuad qvf_glyph_place(const QVF_Glyph *glyph, float x, float y)
{
  GlyphQuad q;
  q.left = std::floor(x + glyph->left);
  q.top = y + glyph->top;
  q.bottom = q.top - float(glyph->height);
  q.right = q.left + float(glyph->width);
  return q;
}

static bool qvf_quad_inside_clip(const QVF_Font *font, const GlyphQuad &q)
{
  const rctf &r = font->clipping_rect;
  // Quads are relative to the pen, while the rectangle is in the pen's own coordinates, so the pen
  // is added before comparing. Corners lying exactly on an edge count as inside.
  const float px = font->pen_pos[0], py = font->pen_pos[1];
  for (float cx : {q.left, q.right}) {
    for (float cy : {q.top, q.bottom}) {
      const float x = cx + px, y = cy + py;
      if (x < r.xmin || x > r.xmax || y < r.ymin || y > r.ymax) {
        return false;
      }
    }
  }
  return true;
}

static void qvf_glyph_quad_draw(const QVF_Glyph *glyph, const GlyphQuad &q, float dx, float dy)
{
  const float s0 = glyph->tex_coords[0][0], t0 = glyph->tex_coords[0][1];
  const float s1 = glyph->tex_coords[1][0], t1 = glyph->tex_coords[1][1];
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2f(q.left + dx, q.top + dy);
  glTexCoord2f(s0, t1);
  glVertex2f(q.left + dx, q.bottom + dy);
  glTexCoord2f(s1, t1);
  glVertex2f(q.right + dx, q.bottom + dy);
  glTexCoord2f(s1, t0);
  glVertex2f(q.right + dx, q.top + dy);
  glEnd();
  // Counts quads, not glyphs: a 3 x 3 kernel adds 9 and a 5 x 5 kernel adds 25.
  qvf_quads_drawn++;
}

/* Gaussian-like kernels: 3 x 3 over 16 and 5 x 5 over 60. */
static const float qvf_kernel3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
static const float qvf_kernel5[25] = {1, 1, 2, 1, 1, 1, 3, 5, 3, 1, 2, 5, 8,
                                      5, 2, 1, 3, 5, 3, 1, 1, 1, 2, 1, 1};

static void qvf_glyph_quad_kernel_draw(const QVF_Glyph *glyph, const GlyphQuad &q, int level)
{
  // Levels without a kernel fall back to one unshifted quad in the current colour.
  if (level != 3 && level != 5) {
    qvf_glyph_quad_draw(glyph, q, 0.0f, 0.0f);
    return;
  }
  const int half = level / 2;
  const float *weights = level == 3 ? qvf_kernel3 : qvf_kernel5;
  const float divisor = level == 3 ? 16.0f : 60.0f;
  float color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  int w = 0;
  for (int j = -half; j <= half; j++) {
    for (int i = -half; i <= half; i++) {
      // Each copy gets a share of the alpha. With alpha 0.8 the centre of the 3 x 3 kernel is
      // drawn at 0.8 * 4 / 16 = 0.2. The weights add up to the divisor, so the shares add up to
      // the original alpha.
      glColor4f(color[0], color[1], color[2], color[3] * weights[w++] / divisor);
      qvf_glyph_quad_draw(glyph, q, float(i), float(j));
    }
  }
  // The next glyph reads the current colour again, so without this it would inherit the last
  // copy's faint alpha.
  glColor4fv(color);
}

// Returns 0 when clipping dropped the glyph and 1 otherwise, including for glyphs that have no
// pixels and so need neither texture nor quad.
int qvf_glyph_draw(QVF_Font *font, QVF_Glyph *glyph, float x, float y)
{
  if (glyph->width == 0 || glyph->height == 0) {
    return 1;
  }
  QVF_GlyphCache *cache = font->current_cache;
  // The upload comes before the texture is bound below, since it is what gives the glyph its
  // texture name.
  if (!glyph->built && cache) {
    qvf_glyph_upload(font, cache, glyph);
  }
  const bool shadow = (font->options & QVF_SHADOW) != 0;
  GlyphQuad q = shadow ? qvf_glyph_place(glyph, x + float(font->shadow_offset_x),
                                         y + float(font->shadow_offset_y))
                       : qvf_glyph_place(glyph, x, y);
  if ((font->options & QVF_CLIPPING) && !qvf_quad_inside_clip(font, q)) {
    return 0;
  }
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  // Neighbouring glyphs often share a page, so the bind is skipped when the right texture is
  // already in place.
  if (GLuint(bound) != glyph->texture) {
    glBindTexture(GL_TEXTURE_2D, glyph->texture);
  }
  // The shadow is drawn first so that the glyph covers it. The text colour is saved and restored
  // around it, and the quad is placed again without the shadow's offset.
  if (shadow) {
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    glColor4fv(font->shadow_color);
    qvf_glyph_quad_kernel_draw(glyph, q, font->shadow_level);
    glColor4fv(color);
    q = qvf_glyph_place(glyph, x, y);
  }
  qvf_glyph_quad_kernel_draw(glyph, q, font->blur_level);
  return 1;
}
