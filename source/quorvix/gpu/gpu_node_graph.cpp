/* The shader graph: nodes are calls of library functions, inputs and outputs their arguments,
 * and reference-counted links carry values between them. A link handed to a node as an input
 * is consumed; the links stored through output addresses belong to the graph and are freed when
 * their producer and every consumer are gone. */
#include "gpu_codegen.h"

#include <GL/glew.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "GPU_extensions.h"
#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

static const struct {
  int bit;
  const char *name;
} gpu_builtins[] = {
    {GPU_VIEW_MATRIX, "unfviewmat"},
    {GPU_OBJECT_MATRIX, "unfobmat"},
    {GPU_INVERSE_VIEW_MATRIX, "unfinvviewmat"},
    {GPU_INVERSE_OBJECT_MATRIX, "unfinvobmat"},
    {GPU_VIEW_POSITION, "varposition"},
    {GPU_VIEW_NORMAL, "varnormal"},
    {GPU_OBCOLOR, "unfobcolor"},
};

const char *gpu_builtin_name(int builtin)
{
  for (const auto &entry : gpu_builtins) {
    if (entry.bit == builtin) {
      return entry.name;
    }
  }
  return "";
}

// The new link starts with one user. For a link from a constructor that user is spent when
// gpu_node_input_link takes the link; for one made by gpu_node_output it is the producer's,
// dropped in gpu_node_free.
static GPUNodeLink *gpu_node_link_create()
{
  GPUNodeLink *link = MEM_calloc_struct<GPUNodeLink>("GPUNodeLink");
  if (link) {
    link->users = 1;
  }
  return link;
}

/* Drops one user; the last frees the link. */
static void gpu_node_link_free(GPUNodeLink *link)
{
  link->users--;
  if (link->users < 0) {
    fprintf(stderr, "GPU_node_link_free: negative refcount\n");
  }
  if (link->users == 0) {
    if (link->output) {
      // The producer forgets the link before the memory goes, so gpu_node_free cannot reach it
      // through output->link.
      link->output->link = nullptr;
    }
    MEM_free_block(link);
  }
}

/* Link constructors. */

GPUNodeLink *GPU_attribute(int type, const char *name)
{
  GPUNodeLink *link = gpu_node_link_create();
  if (link) {
    link->attrib_type = type;
    link->attrib_name = name;
  }
  return link;
}

GPUNodeLink *GPU_uniform(float *num)
{
  GPUNodeLink *link = gpu_node_link_create();
  if (link) {
    link->data_a = num;
  }
  return link;
}

// Besides the copy of the floats made on linking, the input keeps num itself as dynamic_values, so
// the array must stay valid as long as that address may be read.
GPUNodeLink *GPU_dynamic_uniform(float *num)
{
  GPUNodeLink *link = gpu_node_link_create();
  if (link) {
    link->data_a = num;
    link->dynamic = 1;
  }
  return link;
}

GPUNodeLink *GPU_image(Image *ima, ImageUser *iuser)
{
  GPUNodeLink *link = gpu_node_link_create();
  if (link) {
    link->image = 1;
    link->data_a = ima;
    link->data_b = iuser;
  }
  return link;
}

// Takes over pixels, which must come from the MEM allocator: they are freed after the upload in
// gpu_node_input_link, or here when no link can be made. size is the width and, unless the
// parameter type is GPU_TEX1D, the height too.
GPUNodeLink *GPU_texture(int size, float *pixels)
{
  GPUNodeLink *link = gpu_node_link_create();
  if (link) {
    link->texture = 1;
    link->texture_size = size;
    link->data_a = pixels;
  } else if (pixels) {
    MEM_free_block(pixels);
  }
  return link;
}

// The graph borrows tex: its input is marked external_texture, and gpu_inputs_free then leaves the
// texture alone.
GPUNodeLink *GPU_dynamic_texture(GPUTexture *tex)
{
  GPUNodeLink *link = gpu_node_link_create();
  if (link) {
    link->dynamic = 1;
    link->external_texture = tex;
  }
  return link;
}

GPUNodeLink *GPU_socket(GPUStackSlot *slot)
{
  GPUNodeLink *link = gpu_node_link_create();
  if (link) {
    link->socket = slot;
  }
  return link;
}

GPUNodeLink *GPU_builtin(int builtin)
{
  GPUNodeLink *link = gpu_node_link_create();
  if (link) {
    link->builtin = builtin;
  }
  return link;
}

/* Inputs and outputs. */

static bool gpu_link_is_constant_setter(const GPUNodeLink *link)
{
  if (!link->output) {
    return false;
  }
  const char *name = link->output->node->name;
  return strcmp(name, "set_value") == 0 || strcmp(name, "set_rgb") == 0;
}

/* Constants set through "set_value" or "set_rgb" reach the consumer directly instead of through
 * a temporary: the setter's own input is copied. */
static void gpu_node_input_link(GPUNode *node, GPUNodeLink *link, int type)
{
  if (!link) {
    return;
  }
  // The consumer takes no reference to this link, so the user count stays as it was and the setter
  // node can be freed without affecting the consumer.
  if (gpu_link_is_constant_setter(link)) {
    GPUInput *first = static_cast<GPUInput *>(link->output->node->inputs.first);
    if (first) {
      GPUInput *input = static_cast<GPUInput *>(MEM_duplicate_block(first));
      if (!input) {
        return;
      }
      input->next = input->prev = nullptr;
      input->node = node;
      input->type = type;
      // A setter that is itself fed by a node yields a copy sharing that node's link; the extra
      // user balances the drop in gpu_inputs_free.
      if (input->link) {
        input->link->users++;
      }
      QVI_list_push_back(&node->inputs, input);
    }
    return;
  }

  GPUInput *input = MEM_calloc_struct<GPUInput>("GPUInput");
  if (!input) {
    gpu_node_link_free(link);
    return;
  }
  input->node = node;

  // A link has separate marks rather than one kind field, so the order of these tests matters.
  // dynamic is set for uniforms and external textures alike and means a texture when
  // external_texture is set too; whatever passes no test is treated as a uniform.
  if (link->builtin) {
    input->type = type;
    input->source = GPU_SOURCE_BUILTIN;
    input->builtin = link->builtin;
    MEM_free_block(link);
  } else if (link->output) {
    input->type = type;
    input->source = GPU_SOURCE_OUTPUT;
    input->link = link;
    // The producer keeps its own user and each consumer adds one: an output read by two nodes has
    // users 3, and dropping the third frees the link.
    link->users++;
  } else if (link->dynamic && link->external_texture) {
    input->type = type;
    input->source = GPU_SOURCE_TEX;
    input->texture = link->external_texture;
    input->tex_target = GL_TEXTURE_2D;
    input->tex_type = type;
    input->external_texture = 1;
    MEM_free_block(link);
  } else if (link->texture) {
    input->type = GPU_VEC4;
    input->source = GPU_SOURCE_TEX;
    input->tex_type = type;
    float *pixels = static_cast<float *>(link->data_a);
    if (type == GPU_TEX1D) {
      input->tex_target = GL_TEXTURE_1D;
      input->texture = GPU_texture_new_1d(link->texture_size, pixels);
    } else {
      input->tex_target = GL_TEXTURE_2D;
      input->texture = GPU_texture_new_2d(link->texture_size, link->texture_size, pixels);
    }
    if (pixels) {
      MEM_free_block(pixels);
    }
    MEM_free_block(link);
  } else if (link->image) {
    input->type = GPU_VEC4;
    input->source = GPU_SOURCE_TEX;
    input->image = static_cast<Image *>(link->data_a);
    input->image_user = static_cast<ImageUser *>(link->data_b);
    input->tex_target = GL_TEXTURE_2D;
    input->tex_type = GPU_TEX2D;
    MEM_free_block(link);
  } else if (link->attrib_type) {
    input->type = type;
    input->source = GPU_SOURCE_ATTRIB;
    input->attrib_type = link->attrib_type;
    QVI_str_copy_bounded(input->attrib_name, link->attrib_name ? link->attrib_name : "",
                sizeof(input->attrib_name));
    MEM_free_block(link);
  } else {
    input->type = type;
    input->source = GPU_SOURCE_VEC_UNIFORM;
    const float *values = static_cast<const float *>(link->data_a);
    // The type number doubles as the count of floats, so type 3 copies 12 bytes. With no values,
    // or a type outside 1 to 16, the input keeps the zeros of its allocation.
    if (values && type > 0 && type <= 16) {
      memcpy(input->values, values, sizeof(float) * size_t(type));
    }
    if (link->dynamic) {
      input->dynamic_values = static_cast<float *>(link->data_a);
    }
    MEM_free_block(link);
  }
  QVI_list_push_back(&node->inputs, input);
}

// Adds an output and hands its link to the caller. A null linkptr makes an output that nothing can
// read. After a failed allocation *linkptr is null, which gpu_node_input_link skips.
static void gpu_node_output(GPUNode *node, int type, GPUNodeLink **linkptr)
{
  GPUOutput *output = MEM_calloc_struct<GPUOutput>("GPUOutput");
  if (!output) {
    if (linkptr) {
      *linkptr = nullptr;
    }
    return;
  }
  output->type = type;
  output->node = node;
  if (linkptr) {
    GPUNodeLink *link = gpu_node_link_create();
    *linkptr = link;
    output->link = link;
    if (link) {
      link->type = type;
      link->output = output;
    }
  }
  QVI_list_push_back(&node->outputs, output);
}

/* Freeing. */

void gpu_inputs_free(ListBase *inputs)
{
  for (GPUInput *input = static_cast<GPUInput *>(inputs->first); input; input = input->next) {
    if (input->link) {
      gpu_node_link_free(input->link);
    } else if (input->texture && !input->external_texture) {
      GPU_texture_release(input->texture);
    }
  }
  QVI_list_free_links(inputs);
}

void gpu_node_free(GPUNode *node)
{
  gpu_inputs_free(&node->inputs);
  for (GPUOutput *output = static_cast<GPUOutput *>(node->outputs.first); output;
       output = output->next) {
    if (output->link) {
      // Consumers may outlive this node and still hold the link, so its pointer to the output
      // freed below has to go.
      output->link->output = nullptr;
      gpu_node_link_free(output->link);
    }
  }
  QVI_list_free_links(&node->outputs);
  MEM_free_block(node);
}

void gpu_nodes_free(ListBase *nodes)
{
  while (GPUNode *node = static_cast<GPUNode *>(nodes->first)) {
    QVI_list_unlink(nodes, node);
    gpu_node_free(node);
  }
}

/* Graph building. */

static GPUNode *gpu_node_begin(const char *name)
{
  GPUNode *node = MEM_calloc_struct<GPUNode>("GPUNode");
  if (node) {
    // The name is held by address and compared later in gpu_link_is_constant_setter, so it must
    // outlive the node, as a string literal does.
    node->name = name;
  }
  return node;
}

static GPUFunction *gpu_link_function(const char *name)
{
  GPUFunction *function = GPU_lookup_function(name);
  if (!function) {
    fprintf(stderr, "GPU failed to find function %s\n", name);
  }
  return function;
}

// The arguments after name must match the function's parameters in number and order: a link for an
// input, the address of a link for any other qualifier. va_arg cannot check this, and a mismatch
// is undefined behaviour. Returns 0 when the function is unknown or the node cannot be allocated.
int GPU_link(GPUMaterial *mat, const char *name, ...)
{
  GPUFunction *function = gpu_link_function(name);
  if (!function) {
    return 0;
  }
  GPUNode *node = gpu_node_begin(name);
  if (!node) {
    return 0;
  }
  va_list params;
  va_start(params, name);
  for (int i = 0; i < function->param_count; i++) {
    if (function->param_qualifier[i] != GPU_FUNCTION_QUAL_IN) {
      GPUNodeLink **linkptr = va_arg(params, GPUNodeLink **);
      gpu_node_output(node, function->param_type[i], linkptr);
    } else {
      GPUNodeLink *link = va_arg(params, GPUNodeLink *);
      gpu_node_input_link(node, link, function->param_type[i]);
    }
  }
  va_end(params);
  GPU_material_add_node(mat, node);
  return 1;
}

/* A socket link stands for its slot: the slot's link, or a constant of its values. */
static void gpu_node_input_socket(GPUNode *node, GPUStackSlot *slot)
{
  // A connected slot passes on its link; an unconnected one has its values copied now, so later
  // edits do not reach the node.
  if (slot->link) {
    gpu_node_input_link(node, slot->link, slot->type);
  } else {
    gpu_node_input_link(node, GPU_uniform(slot->values), slot->type);
  }
}

// Both arrays end at a slot of type GPU_NONE. They supply the first inputs and outputs, and the
// variable arguments the rest: with two slots in in and a function of three inputs, the first two
// parameters count totin down to 0 and the third reads an argument.
int GPU_stack_link(GPUMaterial *mat, const char *name, GPUStackSlot *in, GPUStackSlot *out, ...)
{
  GPUFunction *function = gpu_link_function(name);
  if (!function) {
    return 0;
  }
  GPUNode *node = gpu_node_begin(name);
  if (!node) {
    return 0;
  }
  int totin = 0, totout = 0;
  if (in) {
    for (; in[totin].type != GPU_NONE; totin++) {
      gpu_node_input_socket(node, &in[totin]);
    }
  }
  if (out) {
    for (; out[totout].type != GPU_NONE; totout++) {
      gpu_node_output(node, out[totout].type, &out[totout].link);
    }
  }

  va_list params;
  va_start(params, out);
  for (int i = 0; i < function->param_count; i++) {
    if (function->param_qualifier[i] != GPU_FUNCTION_QUAL_IN) {
      if (totout == 0) {
        GPUNodeLink **linkptr = va_arg(params, GPUNodeLink **);
        gpu_node_output(node, function->param_type[i], linkptr);
      } else {
        totout--;
      }
    } else {
      // A count above 0 means that the array already supplied this input; reading an argument for
      // it would shift all the later ones.
      if (totin == 0) {
        GPUNodeLink *link = va_arg(params, GPUNodeLink *);
        if (link && link->socket) {
          GPUStackSlot *slot = link->socket;
          MEM_free_block(link);
          gpu_node_input_socket(node, slot);
        } else {
          gpu_node_input_link(node, link, function->param_type[i]);
        }
      } else {
        totin--;
      }
    }
  }
  va_end(params);
  GPU_material_add_node(mat, node);
  return 1;
}

// Tells whether a node computes the value. A set_value node fed by a plain uniform gives 0, the
// same node fed by another node gives 1, and a null link or one without a producer gives 0.
int GPU_link_changed(GPUNodeLink *link)
{
  if (!link || !link->output) {
    return 0;
  }
  if (gpu_link_is_constant_setter(link)) {
    const GPUInput *first = static_cast<const GPUInput *>(link->output->node->inputs.first);
    return (first && first->link) ? 1 : 0;
  }
  return 1;
}
