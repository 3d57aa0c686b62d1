/* The GPU module, above the kernel, frees an image's textures through this slot. */
#include "QKE_image_hooks.h"

#include "HOOK_registry.h"

QKE_ImageGPUHooks QKE_image_gpu_hooks;
HOOK_TABLE_BEGIN(QKE_ImageGPUHooks, QKE_image_gpu_hooks)
  HOOK_SLOT(gpu_image_textures_free)
HOOK_TABLE_END(QKE_image_gpu_hooks)
