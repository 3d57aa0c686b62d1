/* The GPU module, above the kernel, frees an image's textures through this slot. */
#include "QKE_image_hooks.h"

#include "HOOK_registry.h"

QKE_ImageLibraryHooks QKE_image_library_hooks;
HOOK_TABLE_BEGIN(QKE_ImageLibraryHooks, QKE_image_library_hooks)
  HOOK_SLOT(gpu_image_textures_free)
HOOK_TABLE_END(QKE_image_library_hooks)
