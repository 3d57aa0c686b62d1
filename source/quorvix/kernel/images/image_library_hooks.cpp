/* The kernel sits above the image library, so its slots for files point at
 * the library from the start; only the GPU module's texture free is installed
 * later. Tests put fakes in by assigning slots. */
#include "IMB_formats.h"

#include "QKE_image_hooks.h"

#include "HOOK_registry.h"

QKE_ImageLibraryHooks QKE_image_library_hooks = {
    .load_file = IMB_imbuf_load_file,
    .load_memory = IMB_imbuf_load_memory_named,
    .save_file = IMB_imbuf_save_file,
    .gpu_image_textures_free = nullptr,
};
HOOK_TABLE_BEGIN(QKE_ImageLibraryHooks, QKE_image_library_hooks)
  HOOK_SLOT(load_file)
  HOOK_SLOT(load_memory)
  HOOK_SLOT(save_file)
  HOOK_SLOT(gpu_image_textures_free)
HOOK_TABLE_END(QKE_image_library_hooks)
