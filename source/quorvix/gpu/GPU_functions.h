/* The GLSL function library every generated fragment shader carries, and the lookup of its
 * functions' parameter lists by name. Main thread only. */
#pragma once

/* Parameter type codes: the number of floats for values, 1001 on for samplers. */
#define GPU_NONE 0
#define GPU_FLOAT 1
#define GPU_VEC2 2
#define GPU_VEC3 3
#define GPU_VEC4 4
#define GPU_MAT3 9
#define GPU_MAT4 16
#define GPU_TEX1D 1001
#define GPU_TEX2D 1002
#define GPU_SHADOW2D 1003

/* Parameter qualifiers. */
#define GPU_FUNCTION_QUAL_IN 0
#define GPU_FUNCTION_QUAL_OUT 1
#define GPU_FUNCTION_QUAL_INOUT 2

#define GPU_MAX_FUNCTION_PARAMS 32

struct GPUFunction {
  char name[64];
  int param_type[GPU_MAX_FUNCTION_PARAMS];
  int param_qualifier[GPU_MAX_FUNCTION_PARAMS];
  int param_count;
};

/* The GLSL name of a value type code 1..16 ("" for codes without one). */
const char *GPU_datatype_name(int type);
/* The library's function of that name, or null; the first call parses the library. The record
 * belongs to the library until GPU_codegen_exit. */
GPUFunction *GPU_lookup_function(const char *name);
/* At program exit: the default material's GLSL materials, then the parsed functions. */
void GPU_codegen_exit();
/* The library text, zero terminated, static. */
const char *GPU_library_text();
