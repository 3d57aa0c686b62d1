/* The window manager's calls into the GPU layer: its start once a GL context is current, the
 * release at exit, and the GL calls of the data-access layer's image upload. */

#include "WM_api.h"
#include "HOOK_registry.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_functions.h"
#include "GPU_vertex_buffers.h"
#include "RNA_services.h"

#include <GL/gl.h>
#include <GL/glu.h>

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
  RNA_GLHooks &gl = RNA_gl_hooks;
  HOOK_SET(gl, gen_textures, [](int n, unsigned int *names) { glGenTextures(n, names); });
  HOOK_SET(gl, bind_texture,
           [](unsigned int target, unsigned int name) { glBindTexture(target, name); });
  HOOK_SET(gl, build_2d_mipmaps,
           [](unsigned int target, int internal_format, int width, int height, unsigned int format,
              unsigned int type, const void *pixels) {
             return int(
                 gluBuild2DMipmaps(target, internal_format, width, height, format, type, pixels));
           });
  HOOK_SET(gl, tex_parameteri, [](unsigned int target, unsigned int pname, int param) {
    glTexParameteri(target, pname, param);
  });
  HOOK_SET(gl, tex_envi, [](unsigned int target, unsigned int pname, int param) {
    glTexEnvi(target, pname, param);
  });
  HOOK_SET(gl, tex_image_2d,
           [](unsigned int target, int level, int internal_format, int width, int height,
              int border, unsigned int format, unsigned int type, const void *pixels) {
             glTexImage2D(target, level, internal_format, width, height, border, format, type,
                          pixels);
           });
}
