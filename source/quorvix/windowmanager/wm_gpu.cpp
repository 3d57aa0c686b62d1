/* The window manager's calls into the GPU layer: its start once a GL context is current, the
 * release at exit. */

#include "WM_api.h"
#include "HOOK_registry.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_functions.h"
#include "GPU_vertex_buffers.h"

#include <GL/gl.h>

static bool wm_gpu_started = false;

/* The GPU layer reads the GL of the first context; without one it would read nothing. */
void wm_gpu_start(void)
{
  if (wm_gpu_started || !glGetString(GL_VERSION)) {
    return;
  }
  GPU_platform_init();
  wm_gpu_started = true;
}

void wm_gpu_release(void)
{
  GPU_free_deferred_images();
  GPU_codegen_exit();
  GPU_buffer_pool_free(nullptr);
}

void WM_gpu_hooks_install(void)
{
  /* The kernel frees a block's textures, materials and draw buffers through the GPU layer. */
  GPU_hooks_install();
}
