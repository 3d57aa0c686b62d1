#include "GPU_functions.h"

/* Embedded at build time from shaders/gpu_shader_material.glsl, zero terminated. */
extern const unsigned char gpu_shader_material_glsl_data[];

const char *GPU_library_text()
{
  return reinterpret_cast<const char *>(gpu_shader_material_glsl_data);
}
