/* Function lookup: the library is scanned once for "void " heads; each head's parameter list is
 * read token by token into a GPUFunction (qualifier, then type, then name), and the records are
 * kept in a string hash on their names. */
#include "GPU_functions.h"

#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_material.h"
#include "QKE_material_hooks.h"
#include "QVI_ghash.h"

#include "gpu_functions_intern.h"

// The index is the number of floats in the type: vec3 is 3, mat3 is 9, mat4 is 16. Numbers without
// a type hold an empty name.
static const char *gpu_datatype_names[17] = {
    "", "float", "vec2", "vec3", "vec4", "", "", "", "", "mat3", "", "", "", "", "", "", "mat4"};

static GHash *gpu_functions_hash = nullptr;

const char *GPU_datatype_name(int type)
{
  return (type >= 0 && type <= 16) ? gpu_datatype_names[type] : "";
}

static bool gpu_is_separator(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '(' || c == ')' || c == ',';
}

// A ")" ends a token but is not skipped, which is how the loop in gpu_parse_library sees the end
// of a parameter list. A token too long for the buffer is cut in the copy but still passed over
// whole.
const char *gpu_skip_token(const char *str, char *token, int max)
{
  int len = 0;
  while (*str && !gpu_is_separator(*str)) {
    if (token && len < max - 1) {
      *token++ = *str;
      len++;
    }
    str++;
  }
  if (token) {
    *token = '\0';
  }
  while (*str == ' ' || *str == '\t' || *str == '\n' || *str == '(' || *str == ',') {
    str++;
  }
  return str;
}

static bool gpu_starts_with(const char *str, const char *prefix)
{
  return strncmp(str, prefix, strlen(prefix)) == 0;
}

static void gpu_function_free(void *function)
{
  MEM_free_block(function);
}

// For "void mix(vec3 a, out vec4 b)" the first two skips pass "void" and store "mix". The loop
// then records type 3 as in and type 4 as out, and stops at ")".
void gpu_parse_library(GHash *hash, const char *code)
{
  while ((code = strstr(code, "void "))) {
    GPUFunction *function =
        static_cast<GPUFunction *>(MEM_alloc_block_zeroed(sizeof(GPUFunction), "GPUFunction"));
    code = gpu_skip_token(code, nullptr, 0);
    code = gpu_skip_token(code, function->name, int(sizeof(function->name)));

    while (*code && *code != ')') {
      int qual = GPU_FUNCTION_QUAL_IN;
      // The space in the prefix keeps a longer word that merely begins with the qualifier from
      // matching.
      if (gpu_starts_with(code, "out ")) {
        qual = GPU_FUNCTION_QUAL_OUT;
        code = gpu_skip_token(code, nullptr, 0);
      } else if (gpu_starts_with(code, "inout ")) {
        qual = GPU_FUNCTION_QUAL_INOUT;
        code = gpu_skip_token(code, nullptr, 0);
      } else if (gpu_starts_with(code, "in ")) {
        code = gpu_skip_token(code, nullptr, 0);
      }

      int type = GPU_NONE;
      for (int i = 1; i <= 16; i++) {
        // An empty prefix would match any text, so the gaps in the table have to be passed over.
        if (gpu_datatype_names[i][0] && gpu_starts_with(code, gpu_datatype_names[i])) {
          type = i;
          break;
        }
      }
      // Has to come before the sampler2D test, because that name is a prefix of this one.
      if (!type && gpu_starts_with(code, "sampler2DShadow")) {
        type = GPU_SHADOW2D;
      }
      if (!type && gpu_starts_with(code, "sampler1D")) {
        type = GPU_TEX1D;
      }
      if (!type && gpu_starts_with(code, "sampler2D")) {
        type = GPU_TEX2D;
      }
      if (!type) {
        fprintf(stderr, "GPU invalid function parameter in %s.\n", function->name);
        break;
      }
      // Tested before the writes below, so param_count cannot go past GPU_MAX_FUNCTION_PARAMS.
      if (function->param_count == GPU_MAX_FUNCTION_PARAMS) {
        fprintf(stderr, "GPU invalid function parameter in %s.\n", function->name);
        break;
      }
      code = gpu_skip_token(code, nullptr, 0);
      code = gpu_skip_token(code, nullptr, 0);
      function->param_qualifier[function->param_count] = qual;
      function->param_type[function->param_count] = type;
      function->param_count++;
    }

    // A head with an empty list, such as "void f()", ends here too. The scan stops, and functions
    // inserted before it stay in the hash.
    if (function->name[0] == '\0' || function->param_count == 0) {
      fprintf(stderr, "GPU functions parse error.\n");
      MEM_free_block(function);
      break;
    }
    // The key is the name inside the record, so it must not change while the record is in the
    // hash.
    QVI_ghash_insert(hash, function->name, function);
  }
}

GPUFunction *GPU_lookup_function(const char *name)
{
  if (!gpu_functions_hash) {
    gpu_functions_hash =
        QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare, "GPU_lookup_function gh");
    if (!gpu_functions_hash) {
      return nullptr;
    }
    gpu_parse_library(gpu_functions_hash, GPU_library_text());
  }
  return static_cast<GPUFunction *>(QVI_ghash_lookup(gpu_functions_hash, name));
}

void GPU_codegen_exit()
{
  if (QKE_material_hooks.gpu_material_free) {
    QKE_material_hooks.gpu_material_free(&QKE_material_default);
  }
  if (gpu_functions_hash) {
    // No key function is given, as the keys live inside the records. Pointers handed out by
    // GPU_lookup_function become invalid here, and the null below makes a later lookup parse the
    // library again.
    QVI_ghash_delete(gpu_functions_hash, nullptr, gpu_function_free);
    gpu_functions_hash = nullptr;
  }
}
