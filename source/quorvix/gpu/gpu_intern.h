/* Module state shared by the GPU layer's files. */
#pragma once

struct GPUPlatformState {
  int device, system, driver;
  int maxtextures;
  int glslsupport;
  int glsl_disabled;
  int colordepth_full;
  /* Extension flags read at initialisation, kept so that every file tests the same values. */
  int has_multitexture, has_vertex_shader, has_fragment_shader, has_depth_texture;
  int has_npot, has_fbo, has_gl12, has_vbo;
  int initialized;
};

extern GPUPlatformState gpu_platform;

/* The platform words for a vendor and renderer string (first matching row wins). */
void gpu_platform_classify(const char *vendor, const char *renderer, int *device, int *system,
                           int *driver);
/* Float texel to byte: <= 0 gives 0, above 0.998039186 gives 255, else v*255+0.5 truncated. */
unsigned char gpu_float_to_byte(float v);
/* Prints the incomplete-framebuffer report for a status value. */
void gpu_framebuffer_status_print(unsigned int status);
/* Debug mode of the program ("-d"). */
bool gpu_debug();
/* "Not enough texture slots." report of out-of-range units. */
void gpu_report_texture_slots();

struct GPUBufferPool;
/* The program-wide buffer pool, null until first used. */
GPUBufferPool *gpu_buffer_pool_global();

/* Fills the buffer slots of the derived-mesh hooks; part of GPU_hooks_install. */
void gpu_derivedmesh_hooks_install();

/* Applies an alpha blend mode of textured faces (0 solid, 1 add, 2 alpha, 4 clip alpha); other
 * values change nothing. */
void gpu_set_blend_mode(int alphamode);
/* Non-zero while the last textured face bound used image tiles or tile animation. */
int gpu_textured_face_tile_mode();
