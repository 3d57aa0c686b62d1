/* Code generation: a finished graph becomes a vertex and a fragment shader. Every GLSL name in
 * the generated text is a prefix and a number given here (inputs and outputs share one sequence,
 * textures and attributes have their own), and the same numbers name the uniforms, samplers and
 * attributes that are bound at draw time. Constant inputs are written as GLSL constants, so only
 * textures and dynamic uniforms stay in the pass. */
#include "gpu_codegen.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QVI_dynstr.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

// Turns a shader graph into a compiled GPUPass and runs that pass at draw time. GPU_generate_pass
// drives the build: it prunes the node list, gives out attribute slots, writes both shader texts,
// compiles them, then moves the inputs that still need work at each draw from the nodes into the
// pass and frees the graph. The steps talk to each other through fields of the inputs and outputs
// (id, tex_id, attrib_id, attrib_first, bind_tex), so their order matters. A finished pass is used
// as bind, update uniforms, draw, unbind, and is released with GPU_pass_free.
constexpr int GPU_CUSTOM_DATA_TANGENT = 18;

/* Conversions between value types; rows are the target type, columns the source (float, vec2,
 * vec3, vec4). Every "%s" takes the name. */
static const char *codegen_conversions[4][4] = {
    {"%s", "%s.r", "dot(%s, vec3(0.33))", "dot(%s.rgb, vec3(0.35, 0.45, 0.2))"},
    {"vec2(%s, 1.0)", "%s", "vec2(dot(%s.rgb, vec3(0.33)), 1.0)",
     "vec2(dot(%s.rgb, vec3(0.35, 0.45, 0.2)), %s.a)"},
    {"vec3(%s, %s, %s)", "vec3(%s.r, %s.r, %s.r)", "%s", "%s.rgb"},
    {"vec4(%s, %s, %s, 1.0)", "vec4(%s.r, %s.r, %s.r, %s.g)", "vec4(%s, 1.0)", "%s"},
};

// Appends a GLSL expression that reads variable prefix+id of type from as type to. With prefix
// "tmp", id 7, from 2 and to 4 the pattern is row 3, column 1, and the text becomes "vec4(tmp7.r,
// tmp7.r, tmp7.r, tmp7.g)".
void codegen_convert_datatype(DynStr *ds, int from, int to, const char *prefix, int id)
{
  char name[1024];
  QVI_str_format_bounded(name, sizeof(name), "%s%d", prefix, id);
  // Equal types skip the table, which is how matrices get through: they have no row or column
  // there.
  if (from == to) {
    QVI_dynstr_append(ds, name);
    return;
  }
  // Outside float to vec4 no conversion exists and nothing is appended. The check also keeps both
  // table indices within 0 to 3.
  if (from < GPU_FLOAT || from > GPU_VEC4 || to < GPU_FLOAT || to > GPU_VEC4) {
    return;
  }
  const char *pattern = codegen_conversions[to - 1][from - 1];
  // The name is put in by hand because a pattern holds between one and four "%s", too variable for
  // a single printf call.
  for (const char *c = pattern; *c; c++) {
    if (c[0] == '%' && c[1] == 's') {
      QVI_dynstr_append(ds, name);
      c++;
    } else {
      QVI_dynstr_append_n(ds, c, 1);
    }
  }
}

// Writes a constructor such as "vec2(0.500000, 1.000000)". The type code doubles as the number of
// floats read from data, so data must hold that many; the count is capped at 16, the size of a
// mat4.
static void codegen_print_datatype(DynStr *ds, int type, const float *data)
{
  QVI_dynstr_printf(ds, "%s(", GPU_datatype_name(type));
  type = (type > 16) ? 16 : type;
  for (int i = 0; i < type; i++) {
    QVI_dynstr_printf(ds, "%f", double(data[i]));
    if (i == type - 1) {
      QVI_dynstr_append(ds, ")");
    } else {
      QVI_dynstr_append(ds, ", ");
    }
  }
}

static const char *codegen_sampler_name(int tex_type)
{
  if (tex_type == GPU_TEX1D) {
    return "sampler1D";
  }
  if (tex_type == GPU_TEX2D) {
    return "sampler2D";
  }
  // Every code other than the 1D and 2D ones ends here, GPU_SHADOW2D among them.
  return "sampler2DShadow";
}

/* Pruning keeps what the output depends on. */
static void gpu_nodes_tag(GPUNode *node)
{
  // A node feeding several others is walked once. The early return also ends the recursion should
  // links ever form a loop.
  if (node->tag) {
    return;
  }
  node->tag = 1;
  for (GPUInput *input = static_cast<GPUInput *>(node->inputs.first); input; input = input->next) {
    if (input->link && input->link->output) {
      gpu_nodes_tag(input->link->output->node);
    }
  }
}

// Marks backwards from the output's node through the input links, then frees what was not reached.
// The survivors keep their order in the list. With no outlink, or one without an output, nothing
// is marked and the whole list is emptied.
void gpu_nodes_prune(ListBase *nodes, GPUNodeLink *outlink)
{
  // Tags left by an earlier walk would stop gpu_nodes_tag too soon, so they are cleared first.
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    node->tag = 0;
  }
  if (outlink && outlink->output) {
    gpu_nodes_tag(outlink->output->node);
  }
  GPUNode *next = nullptr;
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = next) {
    // Fetched before the node may be freed, since its own next pointer is gone afterwards.
    next = node->next;
    if (!node->tag) {
      QVI_list_unlink(nodes, node);
      gpu_node_free(node);
    }
  }
}

// Gives each distinct pair of type and name one slot in attribs. Inputs asking for A, B and A
// again get attrib_id 0, 1 and 0, and totlayer ends at 2. The slot number is the N of attN and
// varN in both shaders, so this must run before either text is written.
void gpu_nodes_get_vertex_attributes(ListBase *nodes, GPUVertexAttribs *attribs)
{
  memset(attribs, 0, sizeof(*attribs));
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    for (GPUInput *input = static_cast<GPUInput *>(node->inputs.first); input;
         input = input->next) {
      if (input->source != GPU_SOURCE_ATTRIB) {
        continue;
      }
      int a = 0;
      for (; a < attribs->totlayer; a++) {
        if (attribs->layer[a].type == input->attrib_type &&
            strcmp(attribs->layer[a].name, input->attrib_name) == 0) {
          break;
        }
      }
      if (a < attribs->totlayer) {
        input->attrib_id = attribs->layer[a].glindex;
      } else if (a < GPU_MAX_ATTRIBUTES) {
        attribs->layer[a].type = input->attrib_type;
        attribs->layer[a].glindex = a;
        QVI_str_copy_bounded(attribs->layer[a].name, input->attrib_name,
                             sizeof(attribs->layer[a].name));
        attribs->totlayer++;
        input->attrib_id = a;
        // Only the input that opened the slot carries this flag; the generators declare and copy
        // the attribute for that input alone, which avoids duplicate GLSL declarations.
        input->attrib_first = 1;
      }
      /* A 33rd distinct attribute keeps attrib_id 0 and declares nothing of its own: it reads
       * the first attribute's varying. */
    }
  }
}

int gpu_nodes_get_builtins(ListBase *nodes)
{
  int builtins = 0;
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    for (GPUInput *input = static_cast<GPUInput *>(node->inputs.first); input;
         input = input->next) {
      if (input->source == GPU_SOURCE_BUILTIN) {
        builtins |= input->builtin;
      }
    }
  }
  return builtins;
}

// Numbers inputs and outputs node by node: a first node with two inputs and one output uses 1, 2
// and 3, and the next node starts at 4. Texture numbers start at 0 because tex_id is also the
// texture unit used in GPU_pass_bind.
static void codegen_set_unique_ids(ListBase *nodes)
{
  GHash *textures =
      QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "codegen_set_unique_ids1 gh");
  int id = 1;
  int texid = 0;
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    for (GPUInput *input = static_cast<GPUInput *>(node->inputs.first); input;
         input = input->next) {
      input->id = id++;
      input->bind_tex = 0;
      input->define_tex = 0;
      if (input->source != GPU_SOURCE_TEX || input->link || !(input->image || input->texture)) {
        continue;
      }
      // Inputs sampling the same image or texture share one sampler and one unit. The first of
      // them gets bind_tex and is the one declared and bound; later ones only reuse its number.
      void *key = input->image ? static_cast<void *>(input->image)
                               : static_cast<void *>(input->texture);
      // Presence is tested separately because id 0 is stored as a null pointer, so the looked-up
      // value alone cannot tell a hit.
      if (textures && QVI_ghash_haskey(textures, key)) {
        input->tex_id = int(intptr_t(QVI_ghash_lookup(textures, key)));
      } else {
        input->tex_id = texid++;
        input->bind_tex = 1;
        if (textures) {
          QVI_ghash_insert(textures, key, reinterpret_cast<void *>(intptr_t(input->tex_id)));
        }
      }
    }
    for (GPUOutput *output = static_cast<GPUOutput *>(node->outputs.first); output;
         output = output->next) {
      output->id = id++;
    }
  }
  // Without the table each input simply got a sampler of its own, so there is nothing to release.
  if (textures) {
    QVI_ghash_delete(textures, nullptr, nullptr);
  }
}

static void codegen_print_uniforms_functions(DynStr *ds, ListBase *nodes)
{
  // Bit mask of the built-ins already declared. Several nodes may read the same one, but GLSL
  // accepts a single declaration.
  int declared_builtins = 0;
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    for (GPUInput *input = static_cast<GPUInput *>(node->inputs.first); input;
         input = input->next) {
      const char *type_name = GPU_datatype_name(input->type);
      if (input->source == GPU_SOURCE_TEX) {
        if (input->bind_tex) {
          QVI_dynstr_printf(ds, "uniform %s samp%d;\n", codegen_sampler_name(input->tex_type),
                            input->tex_id);
        }
      } else if (input->source == GPU_SOURCE_VEC_UNIFORM) {
        if (input->dynamic_values) {
          // A dynamic input stays a uniform so that its value can change between draws. Others are
          // baked into the source, and changing them takes a new shader.
          QVI_dynstr_printf(ds, "uniform %s unf%d;\n", type_name, input->id);
        } else {
          QVI_dynstr_printf(ds, "const %s cons%d = ", type_name, input->id);
          codegen_print_datatype(ds, input->type, input->values);
          QVI_dynstr_append(ds, ";\n");
        }
      } else if (input->source == GPU_SOURCE_ATTRIB) {
        if (input->attrib_first) {
          QVI_dynstr_printf(ds, "varying %s var%d;\n", type_name, input->attrib_id);
        }
      } else if (input->source == GPU_SOURCE_BUILTIN) {
        if (!(declared_builtins & input->builtin)) {
          declared_builtins |= input->builtin;
          const char *name = gpu_builtin_name(input->builtin);
          // The name's prefix decides the storage: names beginning with "unf" are set from the
          // CPU, the rest arrive interpolated from the vertex shader.
          QVI_dynstr_printf(ds, strncmp(name, "unf", 3) == 0 ? "uniform %s %s;\n"
                                                             : "varying %s %s;\n",
                            type_name, name);
        }
      }
    }
  }
  QVI_dynstr_append(ds, "\n");
}

// Each output gets a variable, even one nobody reads, because the library call needs an argument
// for each of its out parameters.
static void codegen_declare_tmps(DynStr *ds, ListBase *nodes)
{
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    for (GPUOutput *output = static_cast<GPUOutput *>(node->outputs.first); output;
         output = output->next) {
      QVI_dynstr_printf(ds, "\t%s tmp%d;\n", GPU_datatype_name(output->type), output->id);
    }
  }
  QVI_dynstr_append(ds, "\n");
}

// Emits one call per node in list order, inputs before outputs. A node must therefore come after
// those whose tmp variables it reads; nothing here sorts them.
static void codegen_call_functions(DynStr *ds, ListBase *nodes, GPUOutput *finaloutput)
{
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    QVI_dynstr_printf(ds, "\t%s(", node->name);
    for (GPUInput *input = static_cast<GPUInput *>(node->inputs.first); input;
         input = input->next) {
      if (input->source == GPU_SOURCE_TEX) {
        QVI_dynstr_printf(ds, "samp%d", input->tex_id);
      } else if (input->source == GPU_SOURCE_OUTPUT) {
        const GPUOutput *from = input->link ? input->link->output : nullptr;
        if (from) {
          // The producer's type may differ from the parameter's, so the conversion is written
          // right in the argument: a float tmp3 passed to a vec3 parameter becomes "vec3(tmp3,
          // tmp3, tmp3)".
          codegen_convert_datatype(ds, from->type, input->type, "tmp", from->id);
        }
      } else if (input->source == GPU_SOURCE_BUILTIN) {
        QVI_dynstr_append(ds, gpu_builtin_name(input->builtin));
      } else if (input->source == GPU_SOURCE_VEC_UNIFORM) {
        QVI_dynstr_printf(ds, input->dynamic_values ? "unf%d" : "cons%d", input->id);
      } else if (input->source == GPU_SOURCE_ATTRIB) {
        QVI_dynstr_printf(ds, "var%d", input->attrib_id);
      }
      // A comma can follow every input because after pruning a node is only kept when one of its
      // outputs is used, so an output argument still follows.
      QVI_dynstr_append(ds, ", ");
    }
    for (GPUOutput *output = static_cast<GPUOutput *>(node->outputs.first); output;
         output = output->next) {
      QVI_dynstr_printf(ds, "tmp%d", output->id);
      if (output->next) {
        QVI_dynstr_append(ds, ", ");
      }
    }
    QVI_dynstr_append(ds, ");\n");
  }
  QVI_dynstr_append(ds, "\n\tgl_FragColor = ");
  if (finaloutput) {
    // The result is widened to the vec4 that gl_FragColor takes; a vec3 gets alpha 1.0.
    codegen_convert_datatype(ds, finaloutput->type, GPU_VEC4, "tmp", finaloutput->id);
  }
  QVI_dynstr_append(ds, ";\n");
}

// Returns guarded memory that the caller frees with MEM_free_block, or null when no string builder
// could be made.
char *code_generate_fragment(ListBase *nodes, GPUOutput *output)
{
  DynStr *ds = QVI_dynstr_create();
  if (!ds) {
    return nullptr;
  }
  // Must precede all printing: the declarations, the calls and later the uniform lookups all use
  // these numbers.
  codegen_set_unique_ids(nodes);
  codegen_print_uniforms_functions(ds, nodes);
  QVI_dynstr_append(ds, "void main(void)\n");
  QVI_dynstr_append(ds, "{\n");
  codegen_declare_tmps(ds, nodes);
  codegen_call_functions(ds, nodes, output);
  QVI_dynstr_append(ds, "}\n");
  char *code = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  return code;
}

// Declares the attributes, writes a fixed body, then copies each attribute to its varying. It
// relies on attrib_id and attrib_first from gpu_nodes_get_vertex_attributes and not on the ids
// given by the fragment generator. The view-space position and normal are written in every shader,
// read or not.
char *code_generate_vertex(ListBase *nodes)
{
  DynStr *ds = QVI_dynstr_create();
  if (!ds) {
    return nullptr;
  }
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    for (GPUInput *input = static_cast<GPUInput *>(node->inputs.first); input;
         input = input->next) {
      if (input->source == GPU_SOURCE_ATTRIB && input->attrib_first) {
        const char *type_name = GPU_datatype_name(input->type);
        QVI_dynstr_printf(ds, "attribute %s att%d;\n", type_name, input->attrib_id);
        QVI_dynstr_printf(ds, "varying %s var%d;\n", type_name, input->attrib_id);
      }
    }
  }
  QVI_dynstr_append(ds, "\n");
  QVI_dynstr_append(ds, "\nvarying vec3 varposition;\nvarying vec3 varnormal;\n\nvoid main()\n{\n"
                        "\tvec4 co = gl_ModelViewMatrix * gl_Vertex;\n\n\tvarposition = co.xyz;\n"
                        "\tvarnormal = gl_NormalMatrix * gl_Normal;\n"
                        "\tgl_Position = gl_ProjectionMatrix * co;\n\n");
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    for (GPUInput *input = static_cast<GPUInput *>(node->inputs.first); input;
         input = input->next) {
      if (input->source == GPU_SOURCE_ATTRIB && input->attrib_first) {
        // Tangents are turned into view space with the same matrix as varnormal, so that both can
        // be combined in the fragment shader. Other attributes pass through unchanged.
        if (input->attrib_type == GPU_CUSTOM_DATA_TANGENT) {
          QVI_dynstr_printf(ds, "\tvar%d = gl_NormalMatrix * ", input->attrib_id);
        } else {
          QVI_dynstr_printf(ds, "\tvar%d = ", input->attrib_id);
        }
        QVI_dynstr_printf(ds, "att%d;\n", input->attrib_id);
      }
    }
  }
  QVI_dynstr_append(ds, "}\n\n");
  char *code = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  return code;
}

/* Textures to bind and dynamic uniforms move from the graph to the pass. */
static void gpu_nodes_extract_dynamic_inputs(GPUPass *pass, ListBase *nodes)
{
  GPUShader *shader = pass->shader;
  GPU_shader_bind(shader);
  for (GPUNode *node = static_cast<GPUNode *>(nodes->first); node; node = node->next) {
    GPUInput *next = nullptr;
    for (GPUInput *input = static_cast<GPUInput *>(node->inputs.first); input; input = next) {
      // Moving the input to the pass rewrites its next pointer, so the walk remembers the node's
      // next input beforehand.
      next = input->next;
      // These two reach the caller of GPU_generate_pass through attribs and the built-in mask, so
      // the pass keeps no record of them.
      if (input->source == GPU_SOURCE_ATTRIB || input->source == GPU_SOURCE_BUILTIN) {
        continue;
      }
      // The names must match what codegen_print_uniforms_functions wrote: a dynamic input with id
      // 7 is looked up as "unf7", a texture with tex_id 0 as "samp0".
      if (input->image || input->texture) {
        QVI_str_format_bounded(input->uniform_name, sizeof(input->uniform_name), "samp%d",
                               input->tex_id);
      } else {
        QVI_str_format_bounded(input->uniform_name, sizeof(input->uniform_name), "unf%d",
                               input->id);
      }
      const bool texture = input->source == GPU_SOURCE_TEX && input->bind_tex;
      const bool dynamic = input->source == GPU_SOURCE_VEC_UNIFORM && input->dynamic_values;
      // Constants, links to other nodes and repeated uses of a texture stay behind and are freed
      // with their nodes.
      if (texture || dynamic) {
        input->location = GPU_shader_uniform_location(shader, input->uniform_name);
        QVI_list_unlink(&node->inputs, input);
        QVI_list_push_back(&pass->inputs, input);
      }
    }
  }
  GPU_shader_unbind(shader);
}

// Takes over the node list: it is freed on success and on failure alike. When no pass comes back,
// attribs and builtins are zeroed, so the caller is not left with requests for a shader that does
// not exist.
GPUPass *GPU_generate_pass(ListBase *nodes, GPUNodeLink *outlink, GPUVertexAttribs *attribs,
                           int *builtins, const char *name)
{
  (void)name;
  // Comes first so that dropped nodes neither take attribute slots nor add built-ins, functions
  // calls or textures to the shader.
  gpu_nodes_prune(nodes, outlink);
  gpu_nodes_get_vertex_attributes(nodes, attribs);
  *builtins = gpu_nodes_get_builtins(nodes);

  GPUOutput *output = outlink ? outlink->output : nullptr;
  char *fragmentcode = code_generate_fragment(nodes, output);
  char *vertexcode = code_generate_vertex(nodes);
  GPUShader *shader = nullptr;
  if (fragmentcode && vertexcode) {
    // The generated calls refer to library functions, so the library text is handed over to go
    // ahead of the fragment source.
    shader = GPU_shader_build(vertexcode, fragmentcode, GPU_library_text());
  }
  if (fragmentcode) {
    MEM_free_block(fragmentcode);
  }
  if (vertexcode) {
    MEM_free_block(vertexcode);
  }

  GPUPass *pass = nullptr;
  if (!shader) {
    memset(attribs, 0, sizeof(*attribs));
    *builtins = 0;
  } else {
    pass = MEM_calloc_struct<GPUPass>("GPUPass");
    if (pass) {
      pass->output = output;
      pass->shader = shader;
      gpu_nodes_extract_dynamic_inputs(pass, nodes);
    } else {
      GPU_shader_free(shader);
      memset(attribs, 0, sizeof(*attribs));
      *builtins = 0;
    }
  }
  // The inputs moved to the pass were unlinked from their nodes and survive this.
  gpu_nodes_free(nodes);
  return pass;
}

// The pass keeps ownership; the shader goes away in GPU_pass_free.
GPUShader *GPU_pass_shader(GPUPass *pass)
{
  return pass->shader;
}

// Makes the shader current and puts each texture on the unit equal to its tex_id. The time reaches
// the image lookup, so an animated image can give a different texture at each bind.
void GPU_pass_bind(GPUPass *pass, double time, int mipmap)
{
  GPUShader *shader = pass->shader;
  if (!shader) {
    return;
  }
  GPU_shader_bind(shader);
  // All images are resolved before the first unit is filled, so that any texture binding done
  // while an image is loaded cannot disturb the bindings made below.
  for (GPUInput *input = static_cast<GPUInput *>(pass->inputs.first); input;
       input = input->next) {
    if (input->image) {
      input->texture = GPU_texture_from_image(input->image, input->image_user, time, mipmap);
    }
  }
  for (GPUInput *input = static_cast<GPUInput *>(pass->inputs.first); input;
       input = input->next) {
    // An image without a usable texture yields null and is passed over, as are dynamic uniforms,
    // which have no texture.
    if (input->texture && input->bind_tex) {
      GPU_texture_bind(input->texture, input->tex_id);
      GPU_shader_uniform_texture(shader, input->location, input->texture);
    }
  }
}

// Reads each value through its pointer at call time, so the memory given to GPU_dynamic_uniform
// must outlive the pass. Call it while the pass is bound.
void GPU_pass_update_uniforms(GPUPass *pass)
{
  GPUShader *shader = pass->shader;
  if (!shader) {
    return;
  }
  for (GPUInput *input = static_cast<GPUInput *>(pass->inputs.first); input;
       input = input->next) {
    if (!(input->image || input->texture)) {
      // The type code serves as the float count, 3 for a vec3 and 16 for a mat4. A uniform the
      // GLSL compiler dropped has location -1 and is ignored by the setter.
      GPU_shader_uniform_vector(shader, input->location, input->type, 1, input->dynamic_values);
    }
  }
}

void GPU_pass_unbind(GPUPass *pass)
{
  GPUShader *shader = pass->shader;
  if (!shader) {
    return;
  }
  for (GPUInput *input = static_cast<GPUInput *>(pass->inputs.first); input;
       input = input->next) {
    if (input->texture && input->bind_tex) {
      GPU_texture_unbind(input->texture);
    }
    // The image owns this texture and may replace it between draws, so the pointer is forgotten
    // once unbound and looked up afresh at the next bind. Textures supplied directly are kept.
    if (input->image) {
      input->texture = nullptr;
    }
  }
  GPU_shader_unbind(shader);
}

void GPU_pass_free(GPUPass *pass)
{
  if (pass->shader) {
    GPU_shader_free(pass->shader);
  }
  /* An image's texture belongs to the image, also when the pass is freed while bound. */
  for (GPUInput *input = static_cast<GPUInput *>(pass->inputs.first); input;
       input = input->next) {
    if (input->image) {
      input->texture = nullptr;
    }
  }
  // These inputs left their nodes in gpu_nodes_extract_dynamic_inputs and have belonged to the
  // pass since, so they are released here.
  gpu_inputs_free(&pass->inputs);
  MEM_free_block(pass);
}
