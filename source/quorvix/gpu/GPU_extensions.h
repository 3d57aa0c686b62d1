/* The object layer over OpenGL: platform detection, reference-counted textures, framebuffers,
 * off-screen buffers and GLSL programs. Every call runs on the main thread with a current GL
 * context; constructors return null on failure after printing one line to stderr. */
#pragma once

struct SmokeModifierData;

/* Platform words: device, system and driver bits. */
#define GPU_DEVICE_NVIDIA 1
#define GPU_DEVICE_ATI 2
#define GPU_DEVICE_INTEL 4
#define GPU_DEVICE_SOFTWARE 8
#define GPU_DEVICE_UNKNOWN 16

/* The system word always holds GPU_SYSTEM_THIS; callers test 0x20000 and 0x40000 too. */
#define GPU_SYSTEM_THIS 0x10000

#define GPU_DRIVER_OFFICIAL 0x1000000
#define GPU_DRIVER_OPENSOURCE 0x2000000
#define GPU_DRIVER_SOFTWARE 0x4000000
#define GPU_DRIVER_UNKNOWN 0xFF0000

struct GPUFrameBuffer;

struct GPUTexture {
  int width, height; /* allocated size, raised to powers of two where needed */
  int unit;          /* bound texture unit, -1 when unbound */
  int refcount;
  unsigned int target;
  unsigned int gl_name;
  int from_image; /* gl_name belongs to an Image and is not deleted here */
  GPUFrameBuffer *framebuffer;
  int depth; /* 1D/2D: non-zero for a depth texture; 3D: slices */
};

struct GPUFrameBuffer {
  unsigned int gl_name;
  GPUTexture *color_texture;
  GPUTexture *depth_texture;
};

struct GPUOffScreen {
  GPUFrameBuffer *framebuffer;
  GPUTexture *color;
  GPUTexture *depth;
};

struct GPUShader {
  unsigned int program;
  unsigned int vertex;
  unsigned int fragment;
  unsigned int library; /* deleted when present, never created here */
  int unused;
};

/* Platform. Call once after a GL context is current; initialises GLEW. */
void GPU_platform_init();
/* 1 when each argument shares a bit with the matching platform word. */
int GPU_platform_matches(int device, int os, int driver);
void GPU_glsl_disable();
int GPU_glsl_available();
int GPU_npot_textures_supported();
int GPU_has_full_color();
/* With the debug flag only: prints "<label> opengl error: <text>" and returns 1 on a GL error. */
int GPU_print_gl_error(const char *label);

/* Textures: pixels are four floats per texel or null; the caller releases the result. */
GPUTexture *GPU_texture_new_1d(int width, const float *pixels);
GPUTexture *GPU_texture_new_2d(int width, int height, const float *pixels);
GPUTexture *GPU_texture_new_depth(int width, int height);
/* Single channel; pixels hold width*height*depth floats or null. */
GPUTexture *GPU_texture_new_3d(int width, int height, int depth, const float *pixels);
void GPU_texture_bind(GPUTexture *tex, int unit);
void GPU_texture_unbind(GPUTexture *tex);
/* Drops one reference; the last frees the texture. */
void GPU_texture_release(GPUTexture *tex);

/* Smoke domain textures of the viewport's smoke drawing. */
void GPU_smoke_textures_create(SmokeModifierData *smd, int highres);
void GPU_smoke_textures_free(SmokeModifierData *smd);

/* Framebuffers. */
void GPU_texture_bind_as_framebuffer(GPUTexture *tex);
void GPU_texture_unbind_framebuffer(GPUFrameBuffer *fb, GPUTexture *tex);
GPUFrameBuffer *GPU_framebuffer_new();
/* 1 attached; 0 when the framebuffer is incomplete (reported, window framebuffer bound). */
int GPU_framebuffer_attach(GPUFrameBuffer *fb, GPUTexture *tex);
void GPU_framebuffer_detach(GPUFrameBuffer *fb, GPUTexture *tex);
void GPU_framebuffer_restore();
void GPU_framebuffer_free(GPUFrameBuffer *fb);

/* Off-screen buffers: own their framebuffer and both textures. */
GPUOffScreen *GPU_offscreen_new(int width, int height);
void GPU_offscreen_bind(GPUOffScreen *ofs);
void GPU_offscreen_unbind(GPUOffScreen *ofs);
void GPU_offscreen_free(GPUOffScreen *ofs);

/* Shaders: the library source is placed before the fragment source. */
GPUShader *GPU_shader_build(const char *vertexcode, const char *fragcode, const char *libcode);
void GPU_shader_bind(GPUShader *shader);
void GPU_shader_unbind(GPUShader *shader);
void GPU_shader_free(GPUShader *shader);
int GPU_shader_uniform_location(GPUShader *shader, const char *name);
/* length 1-4, 9 (3x3) or 16 (4x4); nothing for location -1 or another length. */
void GPU_shader_uniform_vector(GPUShader *shader, int location, int length, int arraysize,
                               const float *value);
void GPU_shader_uniform_texture(GPUShader *shader, int location, GPUTexture *tex);
int GPU_shader_attribute_location(GPUShader *shader, const char *name);
