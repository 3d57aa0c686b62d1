/* Shader-tree execution by the renderer: the entry point, the reading of values by socket
 * type, the coordinate needs and the material-node synchronisation. */
#include <cstring>

#include "QKE_node.h"
#include "material_types.h"
#include "node_intern.h"
#include "shader_nodes.h"
#include "RE_shading.h"
#include "texture_types.h"

// Runs a shader node tree for one sample, and also reports which texture coordinates a tree needs
// and keeps a material node's sockets in step with its material. QKE_node_shader_execute packs the
// shading point and the result into one call data struct, which the tree executor hands to the
// node callbacks; those convert their inputs with QKE_node_stack_get_vector. The lamp loop is held
// as a function pointer that stays null until it is set, so users of the getter have to test it.
static QKE_NodeLampLoopFn node_shader_lamp_loop = nullptr;

void QKE_node_shader_set_lamp_loop(QKE_NodeLampLoopFn fn)
{
  node_shader_lamp_loop = fn;
}

QKE_NodeLampLoopFn node_shader_lamp_loop_get(void)
{
  return node_shader_lamp_loop;
}

// Writes one, three or four floats depending on type_in, so out must have room for that many. A
// type_in other than value or vector is read as a colour, with alpha 1 unless the source is itself
// a colour. Reading the vector (0.2, 0.4, 0.6) as a value gives the average, about 0.4.
void QKE_node_stack_get_vector(float *out, int type_in, const bNodeStack *ns)
{
  const float *from = ns->vec;
  if (type_in == SOCK_VALUE) {
    out[0] = ns->sockettype == SOCK_VALUE ? from[0] : (from[0] + from[1] + from[2]) * 0.333333f;
  }
  else if (type_in == SOCK_VECTOR) {
    if (ns->sockettype == SOCK_VALUE) {
      out[0] = out[1] = out[2] = from[0];
    }
    else {
      out[0] = from[0];
      out[1] = from[1];
      out[2] = from[2];
    }
  }
  else {
    if (ns->sockettype == SOCK_RGBA) {
      std::memcpy(out, from, 4 * sizeof(float));
    }
    else if (ns->sockettype == SOCK_VALUE) {
      out[0] = out[1] = out[2] = from[0];
      out[3] = 1.0f;
    }
    else {
      out[0] = from[0];
      out[1] = from[1];
      out[2] = from[2];
      out[3] = 1.0f;
    }
  }
}

void QKE_node_shader_execute(bNodeTree *ntree, ShadingPoint *shi, ShadingOutput *shr)
{
  std::memset(shr, 0, sizeof(*shr));
  ShaderNodeCallData scd = {shi, shr};
  Material *material = shi->material;
  QKE_node_tree_exec(ntree, &scd, shi->thread);
  /* Material nodes point the sample at their own material while they shade. */
  shi->material = material;
  // Only negative colour is clipped: -0.2 becomes 0 while 1.5 is kept, and alpha is not touched.
  for (int c = 0; c < 3; c++) {
    if (shr->combined[c] < 0.0f) {
      shr->combined[c] = 0.0f;
    }
  }
}

void QKE_node_shader_texco_needs(bNodeTree *ntree, int render_mode, int *texco, int *mode)
{
  // Has to come first, since the SOCK_IN_USE tests below rely on these flags.
  QKE_node_tree_socket_use_flags(ntree);
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->type == SH_NODE_TEXTURE) {
      Tex *tex = reinterpret_cast<Tex *>(node->id);
      if ((render_mode & 1) && tex &&
          (tex->type == TEX_IMAGE || tex->type == TEX_PLUGIN ||
           tex->type == TEX_ENVMAP)) {
        *texco |= 0x200 | 0x800;
      }
      bNodeSocket *sock = static_cast<bNodeSocket *>(node->inputs.first);
      // With no vector input the texture callback samples at orco, hence the same bits as for the
      // geometry node's Orco output.
      if (!sock || !(sock->flag & SOCK_IN_USE)) {
        *texco |= 0x1 | 0x800;
      }
    }
    else if (node->type == SH_NODE_GEOMETRY) {
      // Advances for unused outputs too, so the case numbers stay equal to the socket order of the
      // geometry node. Outputs 1 and 7 request nothing.
      int a = 0;
      for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
        if (sock->flag & SOCK_IN_USE) {
          switch (a) {
            case 0:
              *texco |= 0x8 | 0x800;
              break;
            case 2:
              *texco |= 0x80 | 0x800;
              break;
            case 3:
              *texco |= 0x1 | 0x800;
              break;
            case 4:
              *texco |= 0x10 | 0x800;
              break;
            case 5:
              *texco |= 0x4 | 0x800;
              break;
            case 6:
              *texco |= 0x800;
              *mode |= 0x10;
              break;
          }
        }
        a++;
      }
    }
  }
}

// A nonzero direction copies socket values into the material; zero copies the material into the
// sockets.
void QKE_node_shader_sync_material(bNode *node, int direction)
{
  if ((node->type != SH_NODE_MATERIAL && node->type != SH_NODE_MATERIAL_EXT) || !node->id) {
    return;
  }
  Material *ma = reinterpret_cast<Material *>(node->id);
  int a = 0;
  for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
    // Counted before the hidden test, otherwise a hidden socket would shift the later ones onto
    // the wrong fields. Position 3, the normal, has no material field and matches no case.
    const int position = a++;
    if (sock->flag & SOCK_HIDDEN) {
      continue;
    }
    float *vec = sock->ns.vec;
    float *colour = nullptr;
    float *value = nullptr;
    switch (position) {
      case 0:
        // Three floats are copied through this pointer, so the colour components must stay
        // adjacent in Material.
        colour = &ma->r;
        break;
      case 1:
        colour = &ma->specr;
        break;
      case 2:
        value = &ma->ref;
        break;
      case 4:
        colour = &ma->mirr;
        break;
      case 5:
        value = &ma->amb;
        break;
      case 6:
        value = &ma->emit;
        break;
      case 7:
        value = &ma->spectra;
        break;
      case 8:
        value = &ma->ray_mirror;
        break;
      case 9:
        value = &ma->alpha;
        break;
      case 10:
        value = &ma->translucency;
        break;
    }
    if (colour) {
      if (direction) {
        colour[0] = vec[0];
        colour[1] = vec[1];
        colour[2] = vec[2];
      }
      else {
        vec[0] = colour[0];
        vec[1] = colour[1];
        vec[2] = colour[2];
      }
    }
    else if (value) {
      if (direction) {
        *value = vec[0];
      }
      else {
        vec[0] = *value;
      }
    }
  }
}
