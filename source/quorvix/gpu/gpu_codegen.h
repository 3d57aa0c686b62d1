/* The shader graph's records, the code generator and the GPUPass it produces; shared by the
 * GPU layer's material files and tests. */
#pragma once

#include "GPU_material.h"
#include "listbase_types.h"

struct GPUInput;
struct GPUNode;
struct GPUOutput;
struct GPUShader;
struct DynStr;

struct GPUNodeLink {
  GPUStackSlot *socket;

  int attrib_type; /* non-zero: a vertex attribute link */
  const char *attrib_name;

  int image;
  int texture;
  int texture_size;

  void *data_a, *data_b; /* uniform floats; Image and ImageUser; lookup pixels */

  int dynamic;
  int type;
  int users;

  GPUTexture *external_texture;
  int builtin;

  GPUOutput *output;
};

struct GPUNode {
  GPUNode *next, *prev;
  const char *name;
  int tag;
  ListBase inputs;
  ListBase outputs;
};

struct GPUOutput {
  GPUOutput *next, *prev;
  GPUNode *node;
  int type;
  GPUNodeLink *link;
  int id;
};

/* GPUInput.source */
#define GPU_SOURCE_VEC_UNIFORM 0
#define GPU_SOURCE_BUILTIN 1
#define GPU_SOURCE_OUTPUT 2
#define GPU_SOURCE_TEX 3
#define GPU_SOURCE_ATTRIB 4

struct GPUInput {
  GPUInput *next, *prev;
  GPUNode *node;

  int type;
  int source;

  int id, tex_id, attrib_id;
  int bind_tex;
  int define_tex;

  unsigned int tex_target;
  int tex_type;

  Image *image;
  ImageUser *image_user;
  float *dynamic_values;
  GPUTexture *texture;

  int location;
  char uniform_name[32];

  float values[16];

  GPUNodeLink *link;
  int external_texture;

  int attrib_type;
  char attrib_name[32];
  int attrib_first;

  int builtin;
};

struct GPUPass {
  GPUPass *next, *prev;
  ListBase inputs;
  GPUOutput *output;
  GPUShader *shader;
};

/* The graph. */
void gpu_inputs_free(ListBase *inputs);
void gpu_node_free(GPUNode *node);
void gpu_nodes_free(ListBase *nodes);
/* The GLSL name of a built-in bit, "" for none. */
const char *gpu_builtin_name(int builtin);
/* Appends node to the material's graph. */
void GPU_material_add_node(GPUMaterial *material, GPUNode *node);

/* Code generation. Null with vertex attributes and built-ins cleared when no shader compiles;
 * the nodes are freed either way. */
GPUPass *GPU_generate_pass(ListBase *nodes, GPUNodeLink *outlink, GPUVertexAttribs *attribs,
                           int *builtins, const char *name);
GPUShader *GPU_pass_shader(GPUPass *pass);
void GPU_pass_bind(GPUPass *pass, double time, int mipmap);
void GPU_pass_update_uniforms(GPUPass *pass);
void GPU_pass_unbind(GPUPass *pass);
void GPU_pass_free(GPUPass *pass);

/* Steps of GPU_generate_pass, shared with the tests. The returned code is a guarded string. */
void gpu_nodes_prune(ListBase *nodes, GPUNodeLink *outlink);
void gpu_nodes_get_vertex_attributes(ListBase *nodes, GPUVertexAttribs *attribs);
int gpu_nodes_get_builtins(ListBase *nodes);
char *code_generate_fragment(ListBase *nodes, GPUOutput *output);
char *code_generate_vertex(ListBase *nodes);
void codegen_convert_datatype(DynStr *ds, int from, int to, const char *prefix, int id);
