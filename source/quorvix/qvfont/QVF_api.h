/* Interface text: up to 16 font slots loaded through FreeType, drawn with OpenGL from glyph
 * caches (one per size and resolution) or into float/byte image buffers. Main thread only;
 * drawing to the screen needs a current GL context. Every per-slot call does nothing (or gives
 * 0) for a slot outside 0..15 or an empty slot. */
#pragma once

#define QVF_MAX_FONT 16

/* Option bits of a slot. */
#define QVF_ROTATION (1 << 0)
#define QVF_CLIPPING (1 << 1)
#define QVF_SHADOW (1 << 2)
#define QVF_KERNING_DEFAULT (1 << 3)

/* Empties the slot table, stores the default-font size and dpi, starts FreeType; 0 on success. */
int QVF_library_init(int points, int dpi);
/* Frees every loaded font and stops FreeType. */
void QVF_library_exit(void);
/* Fixes the message folder and encoding used for translations. */
void QVF_locale_init(void);
/* The message folder and encoding chosen by QVF_locale_init ("" before it). */
const char *QVF_locale_messages_dir(void);
const char *QVF_locale_encoding(void);

/* Adds a folder searched by QVF_font_load before the name itself. */
void QVF_dir_add(const char *path);
void QVF_dir_free(void);

/* Lowest slot whose font is called name (case-sensitive), or -1. */
int QVF_font_find(const char *name);
/* A slot (an existing slot of that name first) or -1 with a message on stdout. The memory is
 * not copied: it must outlive the font. */
int QVF_font_load(const char *name);
int QVF_font_load_from_memory(const char *name, const unsigned char *mem, int mem_size);
int QVF_font_load_from_memory_new_slot(const char *name, const unsigned char *mem, int mem_size);

void QVF_option_enable(int slot, int bits);
void QVF_option_disable(int slot, int bits);
void QVF_aspect_set(int slot, float aspect);
/* Moves x and y off half pixels (see the drawing notes in qvf_font.cpp). */
void QVF_pen_position_set(int slot, float x, float y, float z);
void QVF_size_set(int slot, int points, int dpi);
void QVF_blur_set(int slot, int level);
void QVF_rotation_set(int slot, float degrees);
void QVF_clipping_set(int slot, float xmin, float ymin, float xmax, float ymax);
void QVF_shadow_set(int slot, int level, float r, float g, float b, float a);
void QVF_shadow_offset_set(int slot, int x, int y);
/* Image buffer targets of QVF_text_draw_to_buffer; either may be null. */
void QVF_buffer_set(int slot, float *fbuf, unsigned char *cbuf, unsigned int width,
                    unsigned int height, int channels);
void QVF_buffer_color_set(int slot, float r, float g, float b, float a);

/* UTF-8 text (decoded leniently) at the pen position, with OpenGL. */
void QVF_text_draw(int slot, const char *text);
void QVF_text_draw_to_buffer(int slot, const char *text);
/* Sizes in pixels times the aspect; 0 (bounds: outputs untouched) before a size was set. */
void QVF_text_bounds(int slot, const char *text, float *width, float *height);
float QVF_text_width(int slot, const char *text);
float QVF_text_height(int slot, const char *text);
/* Advance of the space character (not times the aspect), or 0. */
float QVF_space_advance(int slot);

/* The font called "default", found on first use. The option calls do nothing before that. */
void QVF_text_draw_default_font(float x, float y, float z, const char *text);
float QVF_text_height_default_font(const char *text);
void QVF_option_enable_default_font(int bits);
void QVF_option_disable_default_font(int bits);
void QVF_rotation_set_default_font(float degrees);
void QVF_clipping_set_default_font(float xmin, float ymin, float xmax, float ymax);

/* The interface's embedded DejaVu Sans (shared with the kernel's built-in vector font). */
const unsigned char *QVF_builtin_font_data(void);
int QVF_builtin_font_size(void);
/* The embedded monospace font the text editor and the console draw with. */
const unsigned char *QVF_builtin_mono_font_data(void);
int QVF_builtin_mono_font_size(void);
/* The slot of that font, loaded under the name "monospace" on first use; -1 when it cannot be
 * loaded (tried once). */
int QVF_mono_font_slot(void);

/* Fills the kernel's font slots that stamp text into images (with the embedded DejaVu Sans
 * Mono). Once at start-up. Main thread. */
void QVF_image_font_hooks_install(void);
