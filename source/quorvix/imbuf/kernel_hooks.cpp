/* The kernel reaches the image library's files, movies, conversions and area fill through hooks,
 * since the kernel is built on top of the ImBuf record but before the formats. The table lives
 * here, with the library that fills it, so that the kernel's references point down. */
#include "imbuf_intern.h"
#include "HOOK_registry.h"

#include "IMB_anim.h"
#include "IMB_convert.h"
#include "IMB_exr.h"
#include "IMB_formats.h"
#include "IMB_rect.h"

#include "QKE_image_hooks.h"

QKE_ImageLibraryHooks QKE_image_library_hooks = {};
HOOK_TABLE_BEGIN(QKE_ImageLibraryHooks, QKE_image_library_hooks, "gpu")
  HOOK_SLOT(load_file)
  HOOK_SLOT(load_memory)
  HOOK_SLOT(save_file)
  HOOK_SLOT(anim_open)
  HOOK_SLOT(anim_duration)
  HOOK_SLOT(anim_frame_absolute)
  HOOK_SLOT(anim_free)
  HOOK_SLOT(multilayer_file_close)
  HOOK_SLOT(byte_to_float_rect)
  HOOK_SLOT(float_to_byte_rect)
  HOOK_SLOT(rect_fill_area)
  HOOK_SLOT(gpu_image_textures_free)
HOOK_TABLE_END(QKE_image_library_hooks)

void imb_kernel_hooks_fill(void)
{
  QKE_ImageLibraryHooks &hooks = QKE_image_library_hooks;
  hooks.load_file = IMB_imbuf_load_file;
  hooks.load_memory = ibImageFromMemory;
  hooks.save_file = IMB_imbuf_save_file;
  hooks.byte_to_float_rect = IMB_byte_to_float_rect;
  hooks.float_to_byte_rect = IMB_float_to_byte_rect;
  hooks.rect_fill_area = IMB_rect_fill_area;
  hooks.multilayer_file_close = IMB_exr_handle_free;
  hooks.anim_open = [](const char *path, int flags) {
    return IMB_anim_open(path, uint32_t(flags));
  };
  hooks.anim_duration = [](anim *reader) { return IMB_anim_duration(reader); };
  hooks.anim_frame_absolute = IMB_anim_frame;
  hooks.anim_free = IMB_anim_close;
}
