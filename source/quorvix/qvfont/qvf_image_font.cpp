/* The kernel's text drawing into image buffers (render stamps) through the font slots. */

#include "QVF_api.h"

#include "HOOK_registry.h"
#include "QKE_image_hooks.h"

extern const unsigned char qvf_mono_font_data[];
extern const int qvf_mono_font_size;

const unsigned char *QVF_builtin_mono_font_data(void)
{
  return qvf_mono_font_data;
}

int QVF_builtin_mono_font_size(void)
{
  return qvf_mono_font_size;
}

int QVF_mono_font_slot(void)
{
  /* By name every time: the slot goes when the font library is ended and started again. */
  int slot = QVF_font_find("monospace");
  /* A failed load is not tried again: without the font library (no window system) every try
   * would fail the same way. */
  static bool failed = false;
  if (slot < 0 && !failed) {
    slot = QVF_font_load_from_memory("monospace", qvf_mono_font_data, qvf_mono_font_size);
    failed = slot < 0;
  }
  return slot;
}

void QVF_image_font_hooks_install(void)
{
  QKE_ImageFontHooks &h = QKE_image_font_hooks;
  HOOK_SET(h, load_from_memory, [](const char *name, const unsigned char *data, int size) {
    return QVF_font_load_from_memory(name, data, size);
  });
  HOOK_SET(h, aspect_set, QVF_aspect_set);
  HOOK_SET(h, size_set, QVF_size_set);
  HOOK_SET(h, text_width, QVF_text_width);
  HOOK_SET(h, text_width_and_height, QVF_text_bounds);
  HOOK_SET(h, pen_position_set, QVF_pen_position_set);
  HOOK_SET(h, buffer_set, [](int slot, float *rectf, unsigned int *rect, int width, int height,
                             int channels) {
    QVF_buffer_set(slot, rectf, reinterpret_cast<unsigned char *>(rect), unsigned(width),
                   unsigned(height), channels);
  });
  HOOK_SET(h, buffer_color_set, QVF_buffer_color_set);
  HOOK_SET(h, draw_into_buffer, QVF_text_draw_to_buffer);
  HOOK_SET(h, monospace_data, static_cast<const unsigned char *>(qvf_mono_font_data));
  h.monospace_size = qvf_mono_font_size;
}
