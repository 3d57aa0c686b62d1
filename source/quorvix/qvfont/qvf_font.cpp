/* Font slots, loading through FreeType, pen and size state, measuring, and drawing text with
 * OpenGL or into image buffers. Glyph caches and quads live in qvf_glyph.cpp. */
#include "QVF_api.h"

#include "qvf_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include FT_OUTLINE_H

// Keeps fonts in a fixed table of slots and passes callers slot numbers; the setters reach their
// font through qvf_font_get, which turns a bad slot into null. A font must be loaded and then
// given a size before it can draw or measure, because the size call creates or picks the glyph
// cache the text functions need. Drawing, buffer output and measuring share qvf_text_walk, so they
// agree on pen steps and kerning. Settings stay in the font record until changed. The default-font
// calls work on the slot named "default", whose number is remembered after the first successful
// search.
extern const unsigned char qke_builtin_font_data[];
extern const int qke_builtin_font_size;

/* Longest joined folder + name path the directory search builds. */
constexpr int QVF_DIR_PATH_MAX = 240;

namespace
{

struct FontDir {
  FontDir *next, *prev;
  char *path;
};

// Slots below g_font_count are filled in load order and stay filled until QVF_library_exit, so a
// slot number remains valid for that whole time.
QVF_Font *g_fonts[QVF_MAX_FONT];
int g_font_count = 0;
// -1 means the default font has not been found yet; qvf_default_slot fills this in on demand.
int g_default_slot = -1;
int g_default_points = 11;
int g_default_dpi = 72;
FT_Library g_ft_library = nullptr;
ListBase g_font_dirs = {nullptr, nullptr};
char g_locale_encoding[16] = "";
char g_locale_dir[1024] = "";

} // namespace

const unsigned char *QVF_builtin_font_data(void)
{
  return qke_builtin_font_data;
}

int QVF_builtin_font_size(void)
{
  return qke_builtin_font_size;
}

// The shared range check for slot numbers. A failed load returns -1, which gives null here, so
// passing that result on to a setter does nothing. An empty slot within range also gives null.
QVF_Font *qvf_font_get(int slot)
{
  if (slot < 0 || slot >= QVF_MAX_FONT) {
    return nullptr;
  }
  return g_fonts[slot];
}

/* ---- Library state ---- */

int QVF_library_init(int points, int dpi)
{
  for (QVF_Font *&font : g_fonts) {
    font = nullptr;
  }
  g_font_count = 0;
  g_default_slot = -1;
  g_default_points = points;
  g_default_dpi = dpi;
  return FT_Init_FreeType(&g_ft_library);
}

static void qvf_font_release(QVF_Font *font)
{
  // Caches hold OpenGL textures, so the context that created them must be current here if anything
  // has been drawn with this font.
  while (QVF_GlyphCache *cache = static_cast<QVF_GlyphCache *>(font->caches.first)) {
    QVI_list_unlink(&font->caches, cache);
    qvf_glyph_cache_release(cache);
  }
  FT_Done_Face(font->face);
  // Fonts loaded from memory have no file name; the zeroed allocation leaves it null.
  if (font->file_name) {
    MEM_free_block(font->file_name);
  }
  MEM_free_block(font->name);
  MEM_free_block(font);
}

// Fonts go before the FreeType library because FT_Done_Face needs a live library. Clearing the
// slots, the count and the remembered default slot keeps later calls from reaching freed fonts.
// The search folders are dropped too.
void QVF_library_exit(void)
{
  for (QVF_Font *&font : g_fonts) {
    if (font) {
      qvf_font_release(font);
      font = nullptr;
    }
  }
  g_font_count = 0;
  g_default_slot = -1;
  QVF_dir_free();
  if (g_ft_library) {
    FT_Done_FreeType(g_ft_library);
    g_ft_library = nullptr;
  }
}

// Tries a folder relative to the working directory first, then the same folder under home, then
// home's "locale". With home "/h" the last two are "/h/.quorvix/locale" and "/h/locale". The last
// one is stored without checking that it exists, so readers of the folder must cope with a missing
// one.
void QVF_locale_init(void)
{
  QVI_str_copy_bounded(g_locale_encoding, "UTF-8", sizeof(g_locale_encoding));
  const char *local = ".quorvix/locale";
  if (QVI_path_exists(local)) {
    QVI_str_copy_bounded(g_locale_dir, local, sizeof(g_locale_dir));
    return;
  }
  const char *home = QVI_dir_home();
  if (!home) {
    home = "";
  }
  QVI_str_format_bounded(g_locale_dir, sizeof(g_locale_dir), "%s/%s", home, local);
  if (!QVI_path_exists(g_locale_dir)) {
    QVI_str_format_bounded(g_locale_dir, sizeof(g_locale_dir), "%s/locale", home);
  }
}

const char *QVF_locale_messages_dir(void)
{
  return g_locale_dir;
}

const char *QVF_locale_encoding(void)
{
  return g_locale_encoding;
}

// Stores its own copy of the path, so the caller keeps its string. Folders are searched in the
// order they were added, and QVF_dir_free releases both copy and list entry.
void QVF_dir_add(const char *path)
{
  FontDir *dir = static_cast<FontDir *>(MEM_alloc_block_zeroed(sizeof(FontDir), "qvf_dir_add"));
  dir->path = QVI_str_dup(path);
  QVI_list_push_back(&g_font_dirs, dir);
}

void QVF_dir_free(void)
{
  while (FontDir *dir = static_cast<FontDir *>(g_font_dirs.first)) {
    QVI_list_unlink(&g_font_dirs, dir);
    MEM_free_block(dir->path);
    MEM_free_block(dir);
  }
}

/* ---- Loading ---- */

int QVF_font_find(const char *name)
{
  for (int i = 0; i < QVF_MAX_FONT; i++) {
    if (g_fonts[i] && std::strcmp(g_fonts[i]->name, name) == 0) {
      return i;
    }
  }
  return -1;
}

/* The first folder + name path that exists, else name itself when it exists; a joined path
 * longer than QVF_DIR_PATH_MAX is skipped rather than cut, so a cut path can never load some
 * other file. Caller frees. */
static char *qvf_dir_search(const char *name)
{
  // One byte more than the limit leaves room for the terminator, so a path of exactly 240
  // characters still fits.
  char path[QVF_DIR_PATH_MAX + 1];
  for (FontDir *dir = static_cast<FontDir *>(g_font_dirs.first); dir; dir = dir->next) {
    const int len = QVI_str_format_bounded(path, sizeof(path), "%s/%s", dir->path, name);
    if (len >= 0 && len <= QVF_DIR_PATH_MAX && QVI_path_exists(path)) {
      return QVI_str_dup(path);
    }
  }
  if (std::strlen(name) <= QVF_DIR_PATH_MAX && QVI_path_exists(name)) {
    return QVI_str_dup(name);
  }
  return nullptr;
}

// Sets only the fields whose starting value is not zero; the rest relies on the zeroed allocation.
// That leaves current_cache null, so a new font draws and measures nothing until a size is set.
static void qvf_font_defaults(QVF_Font *font)
{
  font->aspect = 1.0f;
  for (int i = 0; i < 4; i++) {
    font->matrix[i][i] = 1.0f;
  }
  // -1 marks the limit as not asked yet. It is read from OpenGL at the first glyph upload, so
  // fonts can be loaded before a context exists.
  font->max_texture_size = -1;
}

// On failure this closes the face itself, so the callers must only return and not free it again.
// The Unicode map is required because the text walk looks glyphs up by decoded code point.
static bool qvf_face_unicode(FT_Face face)
{
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    std::printf("Can't set the unicode character map!\n");
    FT_Done_Face(face);
    return false;
  }
  return true;
}

/* A metrics file beside the font: the extension's first three letters become "afm", else
 * "pfm". */
static void qvf_attach_metrics(FT_Face face, const char *path)
{
  const char *dot = std::strrchr(path, '.');
  if (!dot || std::strlen(dot + 1) < 3) {
    return;
  }
  char *metrics = QVI_str_dup(path);
  // Points at the same extension inside the copy. Three letters are overwritten in place, so the
  // length never changes: "a.pfb" becomes "a.afm", then "a.pfm" if the first does not exist.
  char *ext = metrics + (dot + 1 - path);
  for (const char *letters : {"afm", "pfm"}) {
    std::memcpy(ext, letters, 3);
    if (QVI_path_exists(metrics)) {
      // The result is not checked: metrics are an extra, and the font stays loaded without them.
      FT_Attach_File(face, metrics);
      break;
    }
  }
  MEM_free_block(metrics);
}

static QVF_Font *qvf_font_new(const char *name, const char *path)
{
  FT_Face face = nullptr;
  if (FT_New_Face(g_ft_library, path, 0, &face) != 0) {
    return nullptr;
  }
  if (!qvf_face_unicode(face)) {
    return nullptr;
  }
  qvf_attach_metrics(face, path);
  QVF_Font *font =
      static_cast<QVF_Font *>(MEM_alloc_block_zeroed(sizeof(QVF_Font), "qvf_font_new"));
  font->name = QVI_str_dup(name);
  font->file_name = QVI_str_dup(path);
  font->face = face;
  qvf_font_defaults(font);
  return font;
}

// FreeType reads from the caller's bytes for as long as the face is open and does not copy them,
// so mem must stay valid until the font is released.
static QVF_Font *qvf_font_new_from_mem(const char *name, const unsigned char *mem, int size)
{
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(g_ft_library, mem, size, 0, &face) != 0) {
    return nullptr;
  }
  if (!qvf_face_unicode(face)) {
    return nullptr;
  }
  QVF_Font *font =
      static_cast<QVF_Font *>(MEM_alloc_block_zeroed(sizeof(QVF_Font), "qvf_font_new_from_mem"));
  font->name = QVI_str_dup(name);
  font->face = face;
  qvf_font_defaults(font);
  return font;
}

static bool qvf_slot_room(void)
{
  if (g_font_count + 1 >= QVF_MAX_FONT) {
    std::printf("Too many fonts!!!\n");
    return false;
  }
  return true;
}

// Returns the existing slot when the name is already loaded, otherwise the new slot, or -1 on
// failure. The slot count grows only after the font has been built, so a failed load uses up no
// slot.
int QVF_font_load(const char *name)
{
  if (!name) {
    return -1;
  }
  const int found = QVF_font_find(name);
  if (found != -1) {
    return found;
  }
  if (!qvf_slot_room()) {
    return -1;
  }
  char *path = qvf_dir_search(name);
  if (!path) {
    std::printf("Can't find font: %s\n", name);
    return -1;
  }
  // The path can be freed right after this, as the font keeps its own copy of it.
  QVF_Font *font = g_ft_library ? qvf_font_new(name, path) : nullptr;
  MEM_free_block(path);
  if (!font) {
    std::printf("Can't load font: %s\n", name);
    return -1;
  }
  g_fonts[g_font_count] = font;
  return g_font_count++;
}

// Does not look for the name first, so it can create a second font with the same name. Searches by
// name then still return the earlier slot; the new one is reachable only through the number
// returned here.
int QVF_font_load_from_memory_new_slot(const char *name, const unsigned char *mem, int mem_size)
{
  if (!name) {
    return -1;
  }
  if (!qvf_slot_room()) {
    return -1;
  }
  QVF_Font *font = nullptr;
  if (mem && mem_size > 0 && g_ft_library) {
    font = qvf_font_new_from_mem(name, mem, mem_size);
  }
  if (!font) {
    std::printf("Can't load font: %s from memory!!\n", name);
    return -1;
  }
  g_fonts[g_font_count] = font;
  return g_font_count++;
}

// If the name is already loaded, its slot is returned and the bytes passed in are ignored, even
// when they differ from those loaded before.
int QVF_font_load_from_memory(const char *name, const unsigned char *mem, int mem_size)
{
  if (!name) {
    return -1;
  }
  const int found = QVF_font_find(name);
  if (found != -1) {
    return found;
  }
  return QVF_font_load_from_memory_new_slot(name, mem, mem_size);
}

/* ---- Slot settings ---- */

void QVF_option_enable(int slot, int bits)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->options |= bits;
  }
}

void QVF_option_disable(int slot, int bits)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->options &= ~bits;
  }
}

// Set the aspect before the pen position: the pen is snapped with the aspect in force at that
// moment and is not snapped again when the aspect changes later.
void QVF_aspect_set(int slot, float aspect)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->aspect = aspect;
  }
}

/* Text never sits half-way between pixels: fractions just under or at a half move a tenth of
 * the aspect away from it. */
static float qvf_pen_snap(float value, float aspect)
{
  const float f = value - std::floor(value);
  if (f > 0.4f && f < 0.5f) {
    return value - 0.1f * aspect;
  }
  if (f >= 0.5f && f < 0.6f) {
    return value + 0.1f * aspect;
  }
  return value;
}

void QVF_pen_position_set(int slot, float x, float y, float z)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->pen_pos[0] = qvf_pen_snap(x, font->aspect);
    font->pen_pos[1] = qvf_pen_snap(y, font->aspect);
    font->pen_pos[2] = z;
  }
}

static void qvf_font_size_set(QVF_Font *font, int points, int dpi)
{
  // FreeType takes sizes in 64ths of a point, so 12 points is passed as 768. The zero width means
  // the same as the height.
  if (FT_Set_Char_Size(font->face, 0, FT_F26Dot6(points) * 64, FT_UInt(dpi), FT_UInt(dpi)) != 0) {
    std::printf("The current font don't support the size, %d and dpi, %d\n", points, dpi);
    // The font keeps its former size and cache when the new size is refused, so text still draws
    // as before.
    return;
  }
  // Size and dpi must be stored, and the face resized, before qvf_glyph_cache_new runs, as it
  // copies both fields and reads the face's scaled metrics. A size used earlier gets its old cache
  // back, with its glyphs and textures.
  font->size_points = points;
  font->dpi = dpi;
  QVF_GlyphCache *cache = qvf_glyph_cache_lookup(font, points, dpi);
  font->current_cache = cache ? cache : qvf_glyph_cache_new(font);
}

void QVF_size_set(int slot, int points, int dpi)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    qvf_font_size_set(font, points, dpi);
  }
}

// Only levels 3 and 5 blur; any other value draws each glyph once.
void QVF_blur_set(int slot, int level)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->blur_level = level;
  }
}

// The angle is stored at once but used only while QVF_ROTATION is enabled.
void QVF_rotation_set(int slot, float degrees)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->rotation_angle = degrees;
  }
}

void QVF_clipping_set(int slot, float xmin, float ymin, float xmax, float ymax)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    // rctf is filled as xmin, xmax, ymin, ymax, which differs from the parameter order. The
    // rectangle shares the pen position's coordinates and counts only while QVF_CLIPPING is
    // enabled.
    font->clipping_rect = {xmin, xmax, ymin, ymax};
  }
}

// Takes effect only with QVF_SHADOW enabled. The level picks the kernel in the same way as the
// blur level.
void QVF_shadow_set(int slot, int level, float r, float g, float b, float a)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->shadow_level = level;
    font->shadow_color[0] = r;
    font->shadow_color[1] = g;
    font->shadow_color[2] = b;
    font->shadow_color[3] = a;
  }
}

void QVF_shadow_offset_set(int slot, int x, int y)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->shadow_offset_x = x;
    font->shadow_offset_y = y;
  }
}

// The font borrows these buffers and never frees them, so they must outlive the drawing into them.
// Either pointer may be null, and with both null nothing is drawn. Width and height are in pixels,
// and channels is the number of values per pixel, at least three because the blend writes three.
void QVF_buffer_set(int slot, float *fbuf, unsigned char *cbuf, unsigned int width,
                    unsigned int height, int channels)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->target_float = fbuf;
    font->target_byte = cbuf;
    font->target_width = width;
    font->target_height = height;
    font->target_channels = channels;
  }
}

void QVF_buffer_color_set(int slot, float r, float g, float b, float a)
{
  if (QVF_Font *font = qvf_font_get(slot)) {
    font->target_color[0] = r;
    font->target_color[1] = g;
    font->target_color[2] = b;
    font->target_color[3] = a;
  }
}

/* ---- Walking the glyphs of a text ---- */

unsigned int qvf_utf8_decode_next(const char *text, int *index)
{
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  const unsigned int b = s[*index];
  if (b == 0) {
    return 0;
  }
  int i = *index + 1;
  unsigned int c[3] = {0, 0, 0};
  int count = 0;
  // The terminator is not a continuation byte, so a sequence cut short by the end of the text
  // stops here. Continuation bytes after the third are passed over but not stored, which keeps c
  // within its three entries.
  while ((s[i] & 0xC0) == 0x80) {
    if (count < 3) {
      c[count] = s[i];
    }
    count++;
    i++;
  }
  *index = i;
  switch (count) {
  case 0:
    return b;
  case 1:
    return (b & 0x1F) << 6 | (c[0] & 0x3F);
  case 2:
    return (b & 0x0F) << 12 | (c[0] & 0x3F) << 6 | (c[1] & 0x3F);
  default:
    return (b & 0x0F) << 18 | (c[0] & 0x3F) << 12 | (c[1] & 0x3F) << 6 | (c[2] & 0x3F);
  }
}

/* Calls visit(glyph, pen_x) for each glyph of text with the drawing's pen and kerning rules;
 * code points without a glyph are skipped without moving the pen. */
template <typename Visit>
static void qvf_text_walk(QVF_Font *font, const char *text, int pen_x, Visit visit)
{
  // The cache belongs to the current size, so callers make sure it exists before walking.
  QVF_GlyphCache *cache = font->current_cache;
  const bool has_kerning = (font->face->face_flags & FT_FACE_FLAG_KERNING) != 0;
  const FT_UInt kern_mode =
      (font->options & QVF_KERNING_DEFAULT) ? FT_KERNING_DEFAULT : FT_KERNING_UNFITTED;
  QVF_Glyph *prev = nullptr;
  int i = 0;
  while (unsigned int code = qvf_utf8_decode_next(text, &i)) {
    QVF_Glyph *glyph = qvf_glyph_lookup(cache, code);
    if (!glyph) {
      // Glyphs are created the first time they are met. A character the face lacks gets index 0,
      // FreeType's missing-glyph shape; only a glyph that fails to load or render is skipped.
      glyph = qvf_glyph_add(font, FT_Get_Char_Index(font->face, code), code);
    }
    if (!glyph) {
      continue;
    }
    if (has_kerning && prev) {
      FT_Vector delta;
      if (FT_Get_Kerning(font->face, prev->index, glyph->index, kern_mode, &delta) == 0) {
        // Kerning comes in 64ths of a pixel, and the shift rounds down: -32, half a pixel to the
        // left, becomes -1. It is applied before the visit so this glyph is already moved closer
        // to its neighbour.
        pen_x += int(delta.x >> 6);
      }
    }
    visit(glyph, pen_x);
    // The pen returns to whole pixels after each glyph: 10 plus an advance of 6.75 gives 16.
    // Dropping the fraction here affects drawing and measuring alike, so measured widths match
    // drawn text.
    pen_x = int(float(pen_x) + glyph->advance);
    prev = glyph;
  }
}

static void qvf_font_text_draw(QVF_Font *font, const char *text)
{
  if (!font->current_cache) {
    return;
  }
  qvf_text_walk(font, text, 0, [font](QVF_Glyph *glyph, int pen_x) {
    qvf_glyph_draw(font, glyph, float(pen_x), 0.0f);
  });
}

// The box starts inside out, so the first glyph replaces all four limits. Horizontal limits come
// from the pen and advance, so spaces count towards the width; vertical limits come from the
// outlines. If no glyph was visited the box is still inside out and becomes zero.
static void qvf_font_bounds(QVF_Font *font, const char *text, rctf *box)
{
  *box = {32000.0f, -32000.0f, 32000.0f, -32000.0f};
  qvf_text_walk(font, text, 0, [box](QVF_Glyph *glyph, int pen_x) {
    box->xmin = std::fmin(box->xmin, float(pen_x));
    box->xmax = std::fmax(box->xmax, float(pen_x) + glyph->advance);
    box->ymin = std::fmin(box->ymin, glyph->outline_box.ymin);
    box->ymax = std::fmax(box->ymax, glyph->outline_box.ymax);
  });
  if (box->xmax < box->xmin) {
    *box = {0.0f, 0.0f, 0.0f, 0.0f};
  }
}

// Draws in the current OpenGL colour. Blending and 2D texturing are left switched off afterwards,
// whatever they were before, while the matrix is put back.
void QVF_text_draw(int slot, const char *text)
{
  QVF_Font *font = qvf_font_get(slot);
  if (!font || !text) {
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glPushMatrix();
  // OpenGL applies these in reverse to the vertices: the text is rotated about its origin, then
  // scaled by the aspect, then moved to the pen. The glyph walk can therefore start at 0.
  glTranslatef(font->pen_pos[0], font->pen_pos[1], font->pen_pos[2]);
  glScalef(font->aspect, font->aspect, 1.0f);
  if (font->options & QVF_ROTATION) {
    glRotatef(font->rotation_angle, 0.0f, 0.0f, 1.0f);
  }
  qvf_font_text_draw(font, text);
  glPopMatrix();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

/* Blends one coverage value a (0..1] of colour into the first three values at dst. */
template <typename T> static void qvf_target_blend(T *dst, const float color[3], float a)
{
  for (int c = 0; c < 3; c++) {
    if (a >= 1.0f) {
      dst[c] = T(color[c]);
    } else {
      dst[c] = T(color[c] * a + float(dst[c]) * (1.0f - a));
    }
  }
}

/* Writes one glyph bottom row first; the bitmap's first stored row is its top unless the pitch
 * is negative. */
template <typename T>
static void qvf_glyph_to_target(const QVF_Font *font, const QVF_Glyph *glyph, T *target,
                                const float color[3], int left, int bottom, int width, int height)
{
  const int stride = glyph->width;
  for (int row = 0; row < height; row++) {
    const int src_row = glyph->pitch >= 0 ? glyph->height - 1 - row : row;
    const unsigned char *src = glyph->bitmap + size_t(src_row) * size_t(stride);
    for (int col = 0; col < width; col++) {
      // Zero coverage is skipped, so the background shows through around the shape.
      const float a = float(src[col]) / 255.0f;
      if (a > 0.0f) {
        const size_t at = size_t(font->target_channels) *
                          (size_t(bottom + row) * font->target_width + size_t(left + col));
        qvf_target_blend(target + at, color, a);
      }
    }
  }
}

// Draws into the images from QVF_buffer_set, with row 0 as the bottom of the picture. The pen
// position is cut to whole pixels, and the aspect, rotation, shadow and blur settings are not used
// here. Existing pixels are blended with, so the caller prepares the background. No OpenGL call is
// made.
void QVF_text_draw_to_buffer(int slot, const char *text)
{
  QVF_Font *font = qvf_font_get(slot);
  if (!font || !text || !font->current_cache || (!font->target_float && !font->target_byte)) {
    return;
  }
  const int baseline = int(font->pen_pos[1]);
  const float fcolor[3] = {font->target_color[0], font->target_color[1], font->target_color[2]};
  // The byte image needs colours from 0 to 255, cut to whole numbers: 0.5 becomes 127.
  const float bcolor[3] = {float(int(255.0f * fcolor[0])), float(int(255.0f * fcolor[1])),
                           float(int(255.0f * fcolor[2]))};
  const int tw = int(font->target_width);
  const int th = int(font->target_height);
  qvf_text_walk(font, text, int(font->pen_pos[0]), [&](QVF_Glyph *glyph, int pen_x) {
    if (!glyph->bitmap) {
      return;
    }
    const int left = pen_x + int(glyph->left);
    // The top offset counts up from the baseline. With baseline 20, height 12 and top 9 the lowest
    // row is 17, so three rows hang below the baseline.
    const int bottom = baseline - (glyph->height - int(glyph->top));
    // A glyph starting left of or below the image is dropped whole; one that runs past the right
    // or top edge is only cut by the size limits below. Together they keep each write inside the
    // image.
    if (left < 0 || left >= tw || bottom < 0 || bottom >= th) {
      return;
    }
    const int width = std::min(glyph->width, tw - left);
    const int height = std::min(glyph->height, th - bottom);
    if (font->target_float) {
      qvf_glyph_to_target(font, glyph, font->target_float, fcolor, left, bottom, width, height);
    }
    if (font->target_byte) {
      qvf_glyph_to_target(font, glyph, font->target_byte, bcolor, left, bottom, width, height);
    }
  });
}

/* ---- Measuring ---- */

void QVF_text_bounds(int slot, const char *text, float *width, float *height)
{
  QVF_Font *font = qvf_font_get(slot);
  if (!font || !text || !font->current_cache) {
    return;
  }
  rctf box;
  qvf_font_bounds(font, text, &box);
  *width = (box.xmax - box.xmin) * font->aspect;
  *height = (box.ymax - box.ymin) * font->aspect;
}

float QVF_text_width(int slot, const char *text)
{
  float width = 0.0f, height = 0.0f;
  QVF_text_bounds(slot, text, &width, &height);
  return width;
}

float QVF_text_height(int slot, const char *text)
{
  float width = 0.0f, height = 0.0f;
  QVF_text_bounds(slot, text, &width, &height);
  return height;
}

// Returns the advance in pixels before the aspect is applied, unlike the text measurements.
// Creates the glyph if no text has used it yet.
float QVF_space_advance(int slot)
{
  QVF_Font *font = qvf_font_get(slot);
  if (!font || !font->current_cache) {
    return 0.0f;
  }
  QVF_Glyph *glyph = qvf_glyph_lookup(font->current_cache, ' ');
  if (!glyph) {
    glyph = qvf_glyph_add(font, FT_Get_Char_Index(font->face, ' '), ' ');
  }
  return glyph ? glyph->advance : 0.0f;
}

/* ---- The default font ---- */

static int qvf_default_slot(const char *message)
{
  if (g_default_slot == -1) {
    g_default_slot = QVF_font_find("default");
    if (g_default_slot == -1) {
      std::printf("%s", message);
    }
  }
  return g_default_slot;
}

void QVF_text_draw_default_font(float x, float y, float z, const char *text)
{
  if (!text) {
    return;
  }
  const int slot = qvf_default_slot("Warning: Can't found default font!!\n");
  if (slot == -1) {
    return;
  }
  // The default size is set on each call, so a size set directly on that slot does not carry over
  // into this text, and the slot is left at the default size.
  QVF_size_set(slot, g_default_points, g_default_dpi);
  QVF_pen_position_set(slot, x, y, z);
  QVF_text_draw(slot, text);
}

float QVF_text_height_default_font(const char *text)
{
  const int slot = qvf_default_slot("Error: Can't found default font!!\n");
  if (slot == -1) {
    return 0.0f;
  }
  QVF_size_set(slot, g_default_points, g_default_dpi);
  return QVF_text_height(slot, text);
}

// Like the other default-font setters below, this does not search for the font. It has an effect
// only after a default-font draw or height call has found the slot.
void QVF_option_enable_default_font(int bits)
{
  if (g_default_slot != -1) {
    QVF_option_enable(g_default_slot, bits);
  }
}

void QVF_option_disable_default_font(int bits)
{
  if (g_default_slot != -1) {
    QVF_option_disable(g_default_slot, bits);
  }
}

void QVF_rotation_set_default_font(float degrees)
{
  if (g_default_slot != -1) {
    QVF_rotation_set(g_default_slot, degrees);
  }
}

void QVF_clipping_set_default_font(float xmin, float ymin, float xmax, float ymax)
{
  if (g_default_slot != -1) {
    QVF_clipping_set(g_default_slot, xmin, ymin, xmax, ymax);
  }
}
