/*
 * Probes the GL context, stores the result in gpu_platform, and creates, binds and releases
 * reference-counted textures according to it. GPU_platform_init needs a current context and must
 * run before the texture functions, which read the size rules, depth support and unit limit from
 * there. The constructors obtain a record from gpu_texture_record_new, upload while the texture is
 * bound and then unbind it, so a new texture comes back with unit -1. On top of this, smoke
 * domains get their density and shadow grids as 3D textures, which stay in the domain until freed.
 */
#include "GPU_extensions.h"
#include "HOOK_registry.h"

#include "GPU_draw.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "modifier_types.h"
#include "physics_types.h"
#include "smoke_API.h"

#include "gpu_intern.h"

GPUPlatformState gpu_platform = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

bool gpu_debug()
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

// The first match wins, so the order matters: the specific Mesa renderers are tested before the
// vendor "Mesa", which would otherwise class them as software. The search is case-sensitive, so
// "NVIDIA Corporation" does not match "ATI".
void gpu_platform_classify(const char *vendor, const char *renderer, int *device, int *system,
                           int *driver)
{
  // glGetString may return null, which counts as no match; with both strings null the result is
  // unknown.
  auto has = [](const char *s, const char *word) { return s && strstr(s, word) != nullptr; };
  *system = GPU_SYSTEM_THIS;
  if (has(vendor, "ATI")) {
    *device = GPU_DEVICE_ATI;
    *driver = GPU_DRIVER_OFFICIAL;
  } else if (has(vendor, "NVIDIA")) {
    *device = GPU_DEVICE_NVIDIA;
    *driver = GPU_DRIVER_OFFICIAL;
  } else if (has(vendor, "Intel") || has(renderer, "Mesa DRI Intel") ||
             has(renderer, "Mesa DRI Mobile Intel")) {
    *device = GPU_DEVICE_INTEL;
    *driver = GPU_DRIVER_OFFICIAL;
  } else if (has(renderer, "Mesa DRI R")) {
    *device = GPU_DEVICE_ATI;
    *driver = GPU_DRIVER_OPENSOURCE;
  } else if (has(renderer, "Nouveau")) {
    *device = GPU_DEVICE_NVIDIA;
    *driver = GPU_DRIVER_OPENSOURCE;
  } else if (has(vendor, "Mesa") || has(vendor, "Microsoft") ||
             has(renderer, "Apple Software Renderer")) {
    *device = GPU_DEVICE_SOFTWARE;
    *driver = GPU_DRIVER_SOFTWARE;
  } else {
    *device = GPU_DEVICE_UNKNOWN;
    *driver = GPU_DRIVER_UNKNOWN;
  }
}

// Fills gpu_platform from the current context. glsl_disabled is not touched, so an earlier
// GPU_glsl_disable stays in force.
void GPU_platform_init()
{
  GLenum err = glewInit();
  // A failure is only reported, and the probing below still runs.
  if (err != GLEW_OK) {
    fprintf(stderr, "GPU: GLEW initialisation failed: %s\n",
            reinterpret_cast<const char *>(glewGetErrorString(err)));
  }
  GPUPlatformState &p = gpu_platform;
  p.has_multitexture = GLEW_ARB_multitexture;
  p.has_vertex_shader = GLEW_ARB_vertex_shader;
  p.has_fragment_shader = GLEW_ARB_fragment_shader;
  p.has_depth_texture = GLEW_ARB_depth_texture;
  p.has_npot = GLEW_ARB_texture_non_power_of_two;
  p.has_fbo = GLEW_EXT_framebuffer_object;
  p.has_gl12 = GLEW_VERSION_1_2;
  p.has_vbo = GLEW_ARB_vertex_buffer_object;

  // One unit is the floor when multitexturing is missing; unit 0 then remains usable.
  p.maxtextures = 1;
  if (p.has_multitexture) {
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &p.maxtextures);
  }
  // GLSL needs all three extensions; one missing makes GPU_glsl_available return 0.
  p.glslsupport = p.has_multitexture && p.has_vertex_shader && p.has_fragment_shader;

  GLint red = 0;
  glGetIntegerv(GL_RED_BITS, &red);
  p.colordepth_full = red >= 8;

  const char *vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
  const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
  gpu_platform_classify(vendor, renderer, &p.device, &p.system, &p.driver);
  p.initialized = 1;
  GPU_hooks_install();
}

// Each argument is a bit mask, so a caller can pass several devices, systems or drivers joined
// with |. All three groups must have a bit in common with the detected platform.
int GPU_platform_matches(int device, int os, int driver)
{
  const GPUPlatformState &p = gpu_platform;
  return (p.device & device) && (p.system & os) && (p.driver & driver) ? 1 : 0;
}

void GPU_glsl_disable()
{
  gpu_platform.glsl_disabled = 1;
}

int GPU_glsl_available()
{
  return gpu_platform.glslsupport && !gpu_platform.glsl_disabled;
}

int GPU_npot_textures_supported()
{
  // On this combination the answer is 0 even if the driver reports the extension, so textures are
  // padded to powers of two.
  if (GPU_platform_matches(GPU_DEVICE_ATI, 0x20000, GPU_DRIVER_OFFICIAL)) {
    return 0;
  }
  return gpu_platform.has_npot ? 1 : 0;
}

int GPU_has_full_color()
{
  return gpu_platform.colordepth_full;
}

// Outside debug mode this returns 0 without asking GL, so a pending error stays queued for a later
// glGetError. The return value therefore cannot serve as an error check in normal runs.
int GPU_print_gl_error(const char *label)
{
  if (!gpu_debug()) {
    return 0;
  }
  GLenum err = glGetError();
  if (err == GL_NO_ERROR) {
    return 0;
  }
  fprintf(stderr, "%s opengl error: %s\n", label,
          reinterpret_cast<const char *>(gluErrorString(err)));
  return 1;
}

void gpu_report_texture_slots()
{
  if (!gpu_debug()) {
    return;
  }
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    fprintf(stderr, "%s opengl error: %s\n", "Not enough texture slots.",
            reinterpret_cast<const char *>(gluErrorString(err)));
  }
}

/* ---------------------------------------------------------------------- */
/* Textures                                                                */

unsigned char gpu_float_to_byte(float v)
{
  // The clamps keep the cast in range; between them the value is rounded, so 0.5 becomes 128 and
  // 0.25 becomes 64.
  if (v <= 0.0f) {
    return 0;
  }
  if (v > 0.998039186f) {
    return 255;
  }
  return static_cast<unsigned char>(static_cast<int>(v * 255.0f + 0.5f));
}

// Rounds up: 100 gives 128, 64 stays 64, and 0 or less gives 1.
static int gpu_power_of_2(int n)
{
  int p = 1;
  while (p < n) {
    p <<= 1;
  }
  return p;
}

// length counts pixels, each of four floats. The caller frees the returned block.
static unsigned char *gpu_texture_convert_pixels(int length, const float *fpixels)
{
  unsigned char *pixels = static_cast<unsigned char *>(
      MEM_alloc_block(sizeof(unsigned char) * 4 * length, "GPUTexturePixels"));
  for (int a = 0; a < 4 * length; a++) {
    pixels[a] = gpu_float_to_byte(fpixels[a]);
  }
  return pixels;
}

// Fills the padding around an image with transparent black, so that filtering at the image's edge
// does not pick up undefined texels. The texture must be bound.
static void gpu_texture_clear_region(GLenum target, int x, int y, int w, int h)
{
  // Sizes that needed no padding arrive here as an empty strip.
  if (w <= 0 || h <= 0) {
    return;
  }
  void *zero = MEM_alloc_block_zeroed(sizeof(unsigned char) * 4 * w * h, "GPUTextureEmptyPixels");
  if (target == GL_TEXTURE_1D) {
    glTexSubImage1D(target, 0, x, w, GL_RGBA, GL_UNSIGNED_BYTE, zero);
  } else {
    glTexSubImage2D(target, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, zero);
  }
  MEM_free_block(zero);
}

/* A record with a fresh GL name, unbound; null after the failure line when no name is given. */
static GPUTexture *gpu_texture_record_new(int w, int h, int depth, GLenum target)
{
  GPUTexture *tex =
      static_cast<GPUTexture *>(MEM_alloc_block_zeroed(sizeof(GPUTexture), "GPUTexture"));
  tex->width = w;
  tex->height = h;
  // -1 marks a texture as bound to no unit; bind and unbind keep this up to date.
  tex->unit = -1;
  tex->refcount = 1;
  tex->target = target;
  tex->depth = depth;
  glGenTextures(1, &tex->gl_name);
  if (!tex->gl_name) {
    fprintf(stderr, "GPUTexture: texture create failed: %d\n", int(glGetError()));
    // The count is 1, so this frees the record; with a zero name no GL texture is deleted.
    GPU_texture_release(tex);
    return nullptr;
  }
  return tex;
}

// Builds a 1D or 2D texture and leaves it bound on unit 0; the public wrappers unbind it. Here
// depth is a flag for a depth texture, whereas 3D textures store their slice count in the same
// field.
static GPUTexture *gpu_texture_new_nd(int w, int h, int n, const float *fpixels, int depth)
{
  if (depth && !gpu_platform.has_depth_texture) {
    return nullptr;
  }
  GPUTexture *tex = gpu_texture_record_new(w, h, depth, (n == 1) ? GL_TEXTURE_1D : GL_TEXTURE_2D);
  if (!tex) {
    return nullptr;
  }
  // From here tex->width and tex->height may exceed w and h, which remain the size of the caller's
  // pixels. Texture coordinates that should cover just the image have to be scaled accordingly.
  if (!GPU_npot_textures_supported()) {
    tex->width = gpu_power_of_2(tex->width);
    tex->height = gpu_power_of_2(tex->height);
  }
  tex->unit = 0;
  glBindTexture(tex->target, tex->gl_name);

  GLenum internalformat = depth ? GL_DEPTH_COMPONENT : GL_RGBA8;
  GLenum format = depth ? GL_DEPTH_COMPONENT : GL_RGBA;
  GLenum type = GL_UNSIGNED_BYTE;
  unsigned char *pixels = nullptr;
  if (fpixels) {
    pixels = gpu_texture_convert_pixels(w * h, fpixels);
  }

  if (tex->target == GL_TEXTURE_1D) {
    glTexImage1D(tex->target, 0, internalformat, tex->width, 0, format, type, nullptr);
    if (fpixels) {
      glTexSubImage1D(tex->target, 0, 0, w, format, type, pixels);
      gpu_texture_clear_region(tex->target, w, 0, tex->width - w, 1);
    }
  } else {
    // Null data allocates the full, possibly padded, size; the image is then copied into its
    // corner.
    glTexImage2D(tex->target, 0, internalformat, tex->width, tex->height, 0, format, type, nullptr);
    if (fpixels) {
      glTexSubImage2D(tex->target, 0, 0, 0, w, h, format, type, pixels);
      // The two strips do not overlap. A 100 by 60 image padded to 128 by 64 clears 28 by 64 on
      // the right, then 100 by 4 beyond the last row.
      gpu_texture_clear_region(tex->target, w, 0, tex->width - w, tex->height);
      gpu_texture_clear_region(tex->target, 0, h, w, tex->height - h);
    }
  }
  if (pixels) {
    MEM_free_block(pixels);
  }

  if (depth) {
    glTexParameteri(tex->target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(tex->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Sampling returns the outcome of comparing the r coordinate with the stored depth, as shadow
    // lookups need, and intensity mode copies it to all four channels.
    glTexParameteri(tex->target, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(tex->target, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
    glTexParameteri(tex->target, GL_DEPTH_TEXTURE_MODE_ARB, GL_INTENSITY);
  } else {
    glTexParameteri(tex->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(tex->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  if (tex->target == GL_TEXTURE_1D) {
    glTexParameteri(tex->target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  } else {
    // Colour lookups outside the image fade to the border colour, which GL initialises to
    // transparent black; depth lookups repeat the edge.
    GLint wrap = depth ? GL_CLAMP_TO_EDGE : GL_CLAMP_TO_BORDER;
    glTexParameteri(tex->target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(tex->target, GL_TEXTURE_WRAP_T, wrap);
  }
  return tex;
}

GPUTexture *GPU_texture_new_1d(int width, const float *pixels)
{
  GPUTexture *tex = gpu_texture_new_nd(width, 1, 1, pixels, 0);
  if (tex) {
    GPU_texture_unbind(tex);
  }
  return tex;
}

GPUTexture *GPU_texture_new_2d(int width, int height, const float *pixels)
{
  GPUTexture *tex = gpu_texture_new_nd(width, height, 2, pixels, 0);
  if (tex) {
    GPU_texture_unbind(tex);
  }
  return tex;
}

GPUTexture *GPU_texture_new_depth(int width, int height)
{
  GPUTexture *tex = gpu_texture_new_nd(width, height, 2, nullptr, 1);
  if (tex) {
    GPU_texture_unbind(tex);
  }
  return tex;
}

// Takes one float per voxel, not four. Returns null without GL 1.2, where 3D textures entered the
// core.
GPUTexture *GPU_texture_new_3d(int w, int h, int depth, const float *fpixels)
{
  if (!gpu_platform.has_gl12) {
    return nullptr;
  }
  GPUTexture *tex = gpu_texture_record_new(w, h, depth, GL_TEXTURE_3D);
  if (!tex) {
    return nullptr;
  }
  if (!GPU_npot_textures_supported()) {
    tex->width = gpu_power_of_2(tex->width);
    tex->height = gpu_power_of_2(tex->height);
    tex->depth = gpu_power_of_2(tex->depth);
  }
  tex->unit = 0;
  glBindTexture(tex->target, tex->gl_name);
  GPU_print_gl_error("3D glBindTexture");

  glTexImage3D(tex->target, 0, GL_INTENSITY, tex->width, tex->height, tex->depth, 0, GL_RED,
               GL_FLOAT, nullptr);
  GPU_print_gl_error("3D glTexImage3D");

  if (fpixels) {
    // When padding was added, the whole volume is zeroed before the data goes in, so the voxels
    // outside w, h and depth read as 0.
    if (!GPU_npot_textures_supported() &&
        (w != tex->width || h != tex->height || depth != tex->depth)) {
      size_t count = size_t(tex->width) * tex->height * tex->depth;
      float *zero = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float) * count, "zero"));
      glTexSubImage3D(tex->target, 0, 0, 0, 0, tex->width, tex->height, tex->depth, GL_RED,
                      GL_FLOAT, zero);
      MEM_free_block(zero);
    }
    glTexSubImage3D(tex->target, 0, 0, 0, 0, w, h, depth, GL_RED, GL_FLOAT, fpixels);
    GPU_print_gl_error("3D glTexSubImage3D");
  }

  const float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glTexParameterfv(GL_TEXTURE_3D, GL_TEXTURE_BORDER_COLOR, border);
  GPU_print_gl_error("3D GL_TEXTURE_BORDER_COLOR");
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GPU_print_gl_error("3D GL_LINEAR");
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  GPU_print_gl_error("3D GL_CLAMP_TO_BORDER");

  GPU_texture_unbind(tex);
  return tex;
}

// Expects unit 0 to be active on entry and leaves it active. The unit is stored in the texture, so
// GPU_texture_unbind needs no argument for it.
void GPU_texture_bind(GPUTexture *tex, int unit)
{
  // Too high a unit leaves both GL and tex->unit as they were.
  if (unit >= gpu_platform.maxtextures) {
    gpu_report_texture_slots();
    return;
  }
  // -1 stands for "no unit" and is ignored.
  if (unit == -1) {
    return;
  }
  GPU_print_gl_error("Pre Texture Bind");
  if (unit != 0) {
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  }
  glBindTexture(tex->target, tex->gl_name);
  glEnable(tex->target);
  if (unit != 0) {
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }
  tex->unit = unit;
  GPU_print_gl_error("Post Texture Bind");
}

// Clears the unit recorded by the last bind and does nothing if the texture is already unbound.
void GPU_texture_unbind(GPUTexture *tex)
{
  if (tex->unit >= gpu_platform.maxtextures) {
    gpu_report_texture_slots();
    return;
  }
  if (tex->unit == -1) {
    return;
  }
  GPU_print_gl_error("Pre Texture Unbind");
  if (tex->unit != 0) {
    glActiveTextureARB(GL_TEXTURE0_ARB + tex->unit);
  }
  glBindTexture(tex->target, 0);
  glDisable(tex->target);
  if (tex->unit != 0) {
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }
  tex->unit = -1;
  GPU_print_gl_error("Post Texture Unbind");
}

// Drops one reference; the last one frees the record, after which the pointer must not be used.
void GPU_texture_release(GPUTexture *tex)
{
  tex->refcount--;
  if (tex->refcount < 0) {
    fprintf(stderr, "GPUTexture: negative refcount\n");
  }
  if (tex->refcount == 0) {
    // The framebuffer refers to this texture, so it is detached while the record still exists.
    if (tex->framebuffer) {
      GPU_framebuffer_detach(tex->framebuffer, tex);
    }
    // A name taken from an image is left alone, as it is not this record's to delete.
    if (tex->gl_name && !tex->from_image) {
      glDeleteTextures(1, &tex->gl_name);
    }
    MEM_free_block(tex);
  }
}

/* ---------------------------------------------------------------------- */
/* Smoke domains                                                           */

void GPU_smoke_textures_create(SmokeModifierData *smd, int highres)
{
  // A domain that already has its texture is left as it is. To show new simulation data,
  // GPU_smoke_textures_free has to come first.
  if (!(smd->type & 1) || !smd->domain || smd->domain->tex) {
    return;
  }
  SmokeDomainSettings *sds = smd->domain;
  float *density = nullptr;
  if (!highres) {
    if (sds->fluid) {
      density = smoke_solver_density(sds->fluid);
    }
    // Without density data tex stays null, so a later call tries again.
    if (density) {
      sds->tex = GPU_texture_new_3d(sds->res[0], sds->res[1], sds->res[2], density);
    }
  } else {
    if (sds->wt) {
      density = smoke_upres_density(sds->wt);
    }
    if (density) {
      // The high-resolution grid has its own dimensions; passing res here would misread the data.
      sds->tex = GPU_texture_new_3d(sds->res_wt[0], sds->res_wt[1], sds->res_wt[2], density);
    }
  }
  // The shadow grid uses the base resolution in both cases, even beside a high-resolution density.
  if (sds->shadow) {
    sds->tex_shadow = GPU_texture_new_3d(sds->res[0], sds->res[1], sds->res[2], sds->shadow);
  }
}

void GPU_smoke_textures_free(SmokeModifierData *smd)
{
  if (!(smd->type & 1) || !smd->domain) {
    return;
  }
  SmokeDomainSettings *sds = smd->domain;
  if (sds->tex) {
    GPU_texture_release(sds->tex);
  }
  if (sds->tex_shadow) {
    GPU_texture_release(sds->tex_shadow);
  }
  // Clearing the pointers prevents a second release and lets the next create build the textures
  // anew.
  sds->tex = nullptr;
  sds->tex_shadow = nullptr;
}
