/* Shader nodes that read the sample, the material or a texture, and the output node. */
#include <cmath>
#include <algorithm>
#include <cstring>

#include "GPU_material.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "RE_texture.h"
#include "material_types.h"
#include "node_intern.h"
#include "shader_nodes.h"
#include "RE_shading.h"
#include "texture_types.h"
#include "node_socket_templates.h"

// Implements the source nodes of a shader tree and the node that ends it, each as socket tables, a
// CPU callback, usually a GPU counterpart, and a function that builds its type record. CPU
// callbacks get the shading point and result through the data pointer, read converted inputs from
// the stack and write to the output stack entries; GPU callbacks link shader functions between
// slots instead. Sockets are addressed by position, so table order and the indices in the
// callbacks have to change together. The geometry node also hands on pointers to derivatives,
// which the texture node picks up for filtering.
static ShaderNodeCallData *node_shader_call(void *data)
{
  return static_cast<ShaderNodeCallData *>(data);
}

// Looks up the socket at index to learn its type and converts the stack value to it. A missing
// socket is read as a single value, but in[index] is used regardless, so the stack must reach that
// far. out needs four floats if the socket may be a colour.
void node_shader_input(float *out, bNode *node, bNodeStack **in, int index)
{
  bNodeSocket *sock = static_cast<bNodeSocket *>(QVI_list_link_at(&node->inputs, index));
  QKE_node_stack_get_vector(out, sock ? sock->type : SOCK_VALUE, in[index]);
}

static bool node_input_linked(const bNodeStack *ns)
{
  return ns->hasinput != 0;
}

/* --- Output ---------------------------------------------------------------------------- */

static bNodeSocketType sh_output_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

// Merges the colour and alpha inputs into one RGBA value, draws it in the preview and, for the
// node flagged as output, stores it as the result of the sample. Without call data there is no
// sample to write to, so it does nothing.
static void sh_output_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **)
{
  if (!data) {
    return;
  }
  ShaderNodeCallData *scd = node_shader_call(data);
  float col[4];
  QKE_node_stack_get_vector(col, SOCK_RGBA, in[0]);
  // Replaces the alpha that came with the colour: an input of (1, 0, 0, 1) with Alpha 0.5 ends as
  // (1, 0, 0, 0.5).
  QKE_node_stack_get_vector(col + 3, SOCK_VALUE, in[1]);
  if (scd->shi->is_preview) {
    QKE_node_preview_set_pixel(node, col, scd->shi->pixel_x, scd->shi->pixel_y);
    node->lasty = short(scd->shi->pixel_y);
  }
  // A tree may hold several output nodes; those without this flag still draw their preview but
  // leave the result alone.
  if (node->flag & NODE_DO_OUTPUT) {
    std::memcpy(scd->shr->combined, col, sizeof(col));
    scd->shr->alpha = col[3];
  }
}

// The link produced by the output function is registered as the final output of the whole GPU
// material, whatever the output flag says.
static int sh_output_gpu(GPUMaterial *mat, bNode *, GPUStackSlot *in, GPUStackSlot *out)
{
  GPUNodeLink *outlink = nullptr;
  GPU_stack_link(mat, "output_node", in, out, &outlink);
  GPU_material_output_link(mat, outlink);
  return 1;
}

/* --- Material and Extended Material ---------------------------------------------------- */

static bNodeSocketType sh_material_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Spec", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Refl", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_material_out[] = {OSOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f),
                                            OSOCK(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 1.0f),
                                            OSOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f),
                                            NODE_SOCK_END};
// The first four inputs repeat those of the plain Material node, which lets both types share the
// same callbacks and MAT_IN_ indices. QKE_node_shader_sync_material relies on this order as well.
static bNodeSocketType sh_material_ext_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Spec", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Refl", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    SOCK(SOCK_RGBA, "Mirror", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Ambient", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Emit", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "SpecTra", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Ray Mirror", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Alpha", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Translucency", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
// The first three outputs match the plain node; the callbacks write the last three only for the
// extended type.
static bNodeSocketType sh_material_ext_out[] = {
    OSOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_RGBA, "Diffuse", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_RGBA, "Spec", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_RGBA, "AO", 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

// Positions in the input tables above. Indices from 4 on exist only for the extended node, so they
// may be read only after checking the type.
#define MAT_IN_COLOR 0
#define MAT_IN_SPEC 1
#define MAT_IN_REFL 2
#define MAT_IN_NORMAL 3
#define MAT_IN_MIR 4
#define MAT_IN_AMB 5
#define MAT_IN_EMIT 6
#define MAT_IN_SPECTRA 7
#define MAT_IN_RAY_MIRROR 8
#define MAT_IN_ALPHA 9
#define MAT_IN_TRANSLUCENCY 10

// Shades the sample with the node's own material: loads that material into the shading point, lets
// linked inputs override single values, runs the lamp loop into a local result and distributes
// that result over the outputs. The shading point is changed on the way; QKE_node_shader_execute
// puts its material pointer back after the whole tree has run.
static void sh_material_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!data || !node->id) {
    return;
  }
  ShaderNodeCallData *scd = node_shader_call(data);
  ShadingPoint *shi = scd->shi;
  const bool extended = node->type == SH_NODE_MATERIAL_EXT;
  // Loading has to precede the overrides below, or it would overwrite them. Unlinked inputs are
  // skipped, so for those the material's values apply and not the ones on the stack.
  shi->material = reinterpret_cast<Material *>(node->id);
  shade_material_values_load(shi);

  if (node_input_linked(in[MAT_IN_COLOR])) {
    // Reading as a vector writes exactly three floats from r onwards, so the components must be
    // adjacent in the shading point.
    QKE_node_stack_get_vector(&shi->r, SOCK_VECTOR, in[MAT_IN_COLOR]);
  }
  if (node_input_linked(in[MAT_IN_SPEC])) {
    QKE_node_stack_get_vector(&shi->specr, SOCK_VECTOR, in[MAT_IN_SPEC]);
  }
  if (node_input_linked(in[MAT_IN_REFL])) {
    QKE_node_stack_get_vector(&shi->ref, SOCK_VALUE, in[MAT_IN_REFL]);
  }
  if (extended) {
    if (node_input_linked(in[MAT_IN_MIR])) {
      QKE_node_stack_get_vector(&shi->mirr, SOCK_VECTOR, in[MAT_IN_MIR]);
    }
    if (node_input_linked(in[MAT_IN_AMB])) {
      QKE_node_stack_get_vector(&shi->amb, SOCK_VALUE, in[MAT_IN_AMB]);
    }
    if (node_input_linked(in[MAT_IN_EMIT])) {
      QKE_node_stack_get_vector(&shi->emit, SOCK_VALUE, in[MAT_IN_EMIT]);
    }
    if (node_input_linked(in[MAT_IN_SPECTRA])) {
      QKE_node_stack_get_vector(&shi->spectra, SOCK_VALUE, in[MAT_IN_SPECTRA]);
    }
    if (node_input_linked(in[MAT_IN_RAY_MIRROR])) {
      QKE_node_stack_get_vector(&shi->ray_mirror, SOCK_VALUE, in[MAT_IN_RAY_MIRROR]);
    }
    if (node_input_linked(in[MAT_IN_ALPHA])) {
      QKE_node_stack_get_vector(&shi->alpha, SOCK_VALUE, in[MAT_IN_ALPHA]);
    }
    if (node_input_linked(in[MAT_IN_TRANSLUCENCY])) {
      QKE_node_stack_get_vector(&shi->translucency, SOCK_VALUE, in[MAT_IN_TRANSLUCENCY]);
    }
  }
  // Both branches assign the normal, so a normal set or flipped by an earlier material node does
  // not leak into this one.
  if (node_input_linked(in[MAT_IN_NORMAL])) {
    float nor[3];
    QKE_node_stack_get_vector(nor, SOCK_VECTOR, in[MAT_IN_NORMAL]);
    QVI_v3_normalize(nor);
    std::memcpy(shi->normal, nor, sizeof(nor));
  }
  else {
    std::memcpy(shi->normal, shi->original_normal, sizeof(shi->normal));
  }
  // Bit 4 shades with the reversed normal. It comes after the choice above and so applies to a
  // linked normal as well as to the original one.
  if (node->custom1 & 4) {
    for (float &c : shi->normal) {
      c = -c;
    }
  }
  // A separate, zeroed result keeps this node from overwriting the sample's own. If no lamp loop
  // has been set it stays zero, and the node yields black with alpha 0.
  ShadingOutput shrnode;
  std::memset(&shrnode, 0, sizeof(shrnode));
  // Raised only around the lamp loop, so that shading code can tell it is being called from inside
  // a tree.
  shi->in_node_tree = 1;
  if (QKE_NodeLampLoopFn loop = node_shader_lamp_loop_get()) {
    loop(shi, &shrnode);
  }
  shi->in_node_tree = 0;

  float *col = out[0]->vec;
  // Bit 1 asks for diffuse and bit 2 for specular. With both, the combined colour is passed on;
  // with diffuse alone, specular is taken off again, so combined 0.8 and specular 0.3 give 0.5.
  // With neither, the colour is black but alpha is still set.
  if (node->custom1 & 1) {
    std::memcpy(col, shrnode.combined, 3 * sizeof(float));
    if (!(node->custom1 & 2)) {
      col[0] -= shrnode.specular[0];
      col[1] -= shrnode.specular[1];
      col[2] -= shrnode.specular[2];
    }
  }
  else if (node->custom1 & 2) {
    std::memcpy(col, shrnode.specular, 3 * sizeof(float));
  }
  else {
    col[0] = col[1] = col[2] = 0.0f;
  }
  col[3] = shrnode.alpha;
  if (shi->is_preview) {
    QKE_node_preview_set_pixel(node, col, shi->pixel_x, shi->pixel_y);
  }
  out[1]->vec[0] = shrnode.alpha;
  std::memcpy(out[2]->vec, shi->normal, 3 * sizeof(float));
  // Undoes the flip for the output only, so nodes further on receive the normal in its unreversed
  // direction while shi->normal stays reversed.
  if (node->custom1 & 4) {
    for (int c = 0; c < 3; c++) {
      out[2]->vec[c] = -out[2]->vec[c];
    }
  }
  if (extended) {
    std::memcpy(out[3]->vec, shrnode.diffuse, 3 * sizeof(float));
    out[3]->vec[3] = 1.0f;
    std::memcpy(out[4]->vec, shrnode.specular, 3 * sizeof(float));
    out[4]->vec[3] = 1.0f;
    std::memcpy(out[5]->vec, shrnode.ao, 3 * sizeof(float));
    out[5]->vec[3] = 1.0f;
  }
  // The active material node supplies the remaining fields of the sample's result. Combined colour
  // and alpha are saved and put back because they belong to the output node, which may already
  // have written them.
  if (node->flag & NODE_ACTIVE_ID) {
    float combined[4];
    std::memcpy(combined, scd->shr->combined, sizeof(combined));
    const float alpha = scd->shr->alpha;
    *scd->shr = shrnode;
    std::memcpy(scd->shr->combined, combined, sizeof(combined));
    scd->shr->alpha = alpha;
  }
}

// Sets bits 1 and 2, so a new node outputs diffuse and specular together with an unreversed
// normal.
static void sh_material_init(bNode *node)
{
  node->custom1 = 3;
}

// GPU counterpart of sh_material_exec: fills the shading inputs from the material, replaces those
// that have a link, and picks the output by the same bits of custom1. Returns 0 without a
// material. Of the extra inputs of the extended node only Ambient, Emit and Alpha are used here.
static int sh_material_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  if (!node->id) {
    return 0;
  }
  const bool extended = node->type == SH_NODE_MATERIAL_EXT;
  GPUShadeInput shi;
  GPUShadeResult shr;
  GPU_shadeinput_set(mat, reinterpret_cast<Material *>(node->id), &shi);
  if (in[MAT_IN_COLOR].link) {
    shi.rgb = in[MAT_IN_COLOR].link;
  }
  if (in[MAT_IN_SPEC].link) {
    shi.specrgb = in[MAT_IN_SPEC].link;
  }
  if (in[MAT_IN_REFL].link) {
    shi.refl = in[MAT_IN_REFL].link;
  }
  if (in[MAT_IN_NORMAL].link) {
    shi.vn = in[MAT_IN_NORMAL].link;
    // The result goes back into shi.vn, so the optional negation below and the Normal output both
    // continue from the normalized link.
    GPU_link(mat, "vec_math_normalize", shi.vn, &shi.vn, nullptr);
  }
  if (node->custom1 & 4) {
    GPU_link(mat, "vec_math_negate", shi.vn, &shi.vn);
  }
  if (extended) {
    if (in[MAT_IN_AMB].link) {
      shi.amb = in[MAT_IN_AMB].link;
    }
    if (in[MAT_IN_EMIT].link) {
      shi.emit = in[MAT_IN_EMIT].link;
    }
    if (in[MAT_IN_ALPHA].link) {
      shi.alpha = in[MAT_IN_ALPHA].link;
    }
  }
  // Takes the shading inputs as they stand now, so every override has to be made before this call.
  GPU_shaderesult_set(&shi, &shr);
  if ((node->custom1 & 1) && (node->custom1 & 2)) {
    out[0].link = shr.combined;
  }
  else if (node->custom1 & 1) {
    out[0].link = shr.diff;
  }
  else if (node->custom1 & 2) {
    out[0].link = shr.spec;
  }
  else {
    GPU_link(mat, "set_rgb_zero", &out[0].link);
  }
  // Puts the shaded alpha into the colour link, matching the CPU path where the fourth component
  // of Color is also alpha.
  GPU_link(mat, "mtex_alpha_to_col", out[0].link, shr.alpha, &out[0].link);
  out[1].link = shr.alpha;
  out[2].link = shi.vn;
  if (node->custom1 & 4) {
    GPU_link(mat, "vec_math_negate", out[2].link, &out[2].link);
  }
  if (extended) {
    out[3].link = shr.diff;
    out[4].link = shr.spec;
  }
  // Runs until a slot with type 0, so the output array needs that terminator. Slots left without a
  // link, such as AO on the extended node, get 0 in both fields.
  for (int a = 0; out[a].type; a++) {
    out[a].unused1 = out[a].unused2 = out[a].link != nullptr;
  }
  return 1;
}

/* --- RGB and Value --------------------------------------------------------------------- */

static bNodeSocketType sh_rgb_out[] = {OSOCK(SOCK_RGBA, "Color", 0.5f, 0.5f, 0.5f, 1.0f),
                                       NODE_SOCK_END};
static bNodeSocketType sh_value_out[] = {OSOCK(SOCK_VALUE, "Value", 0.5f, 0.0f, 0.0f, 0.0f),
                                         NODE_SOCK_END};

// The node has no inputs; its colour is kept in the default value of its own output socket and
// copied to the stack from there. Only three components are copied, so alpha on the stack is not
// changed.
static void sh_rgb_exec(void *, bNode *node, bNodeStack **, bNodeStack **out)
{
  bNodeSocket *sock = static_cast<bNodeSocket *>(node->outputs.first);
  std::memcpy(out[0]->vec, sock->ns.vec, 3 * sizeof(float));
}

static int sh_rgb_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  bNodeSocket *sock = static_cast<bNodeSocket *>(node->outputs.first);
  return GPU_stack_link(mat, "set_rgba", in, out, GPU_uniform(sock->ns.vec));
}

// Like the RGB node, takes its constant from its own output socket, here just the first component.
static void sh_value_exec(void *, bNode *node, bNodeStack **, bNodeStack **out)
{
  bNodeSocket *sock = static_cast<bNodeSocket *>(node->outputs.first);
  out[0]->vec[0] = sock->ns.vec[0];
}

static int sh_value_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  bNodeSocket *sock = static_cast<bNodeSocket *>(node->outputs.first);
  return GPU_stack_link(mat, "set_value", in, out, GPU_uniform(sock->ns.vec));
}

/* --- Texture --------------------------------------------------------------------------- */

static bNodeSocketType sh_texture_in[] = {
    SOCK(SOCK_VECTOR, "Vector", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_texture_out[] = {OSOCK(SOCK_VALUE, "Value", 1.0f, 0.0f, 0.0f, 1.0f),
                                           OSOCK(SOCK_RGBA, "Color", 1.0f, 1.0f, 1.0f, 1.0f),
                                           OSOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f),
                                           NODE_SOCK_END};

// Samples the texture at the linked vector, or at the point's orco when nothing is linked, and
// turns the result into value, colour and normal outputs. Without call data or a texture the
// outputs are left as they were.
static void sh_texture_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!data || !node->id) {
    return;
  }
  ShadingPoint *shi = node_shader_call(data)->shi;
  Tex *tex = reinterpret_cast<Tex *>(node->id);
  TextureSampleResult texres = {};
  float nor[3] = {0.0f, 0.0f, 0.0f};
  // The sampler writes the normal through this pointer, so it must be set before the call.
  // Starting from zero gives a zero normal for textures that supply none.
  texres.normal = nor;
  int retval;
  if (in[0]->hasinput) {
    float vec[3], dxt[3] = {0, 0, 0}, dyt[3] = {0, 0, 0};
    QKE_node_stack_get_vector(vec, SOCK_VECTOR, in[0]);
    // Derivatives travel beside the value on the stack entry. Type 1 means six floats, x
    // derivatives first and then y; type 2 means one float for each direction, used for the first
    // component only. For other types both stay zero.
    const float *derivs = static_cast<const float *>(in[0]->data);
    if (in[0]->datatype == 1 && derivs) {
      std::memcpy(dxt, derivs, sizeof(dxt));
      std::memcpy(dyt, derivs + 3, sizeof(dyt));
    }
    else if (in[0]->datatype == 2 && derivs) {
      dxt[0] = derivs[0];
      dyt[0] = derivs[1];
    }
    retval = texture_evaluate(tex, vec, dxt, dyt, shi->use_derivatives, &texres, shi->thread,
                              node->custom1);
  }
  else {
    // Unlinked sampling passes no derivatives and turns their use off, even if the shading point
    // has them.
    retval = texture_evaluate(tex, shi->orco, nullptr, nullptr, 0, &texres, shi->thread,
                              node->custom1);
  }
  // For this type the intensity is rebuilt from the normal: nor[0] of 0.2 gives 0.64, while 1
  // gives 1.2 and is clamped to 1. It must happen before the outputs are filled, since both Value
  // and a grey Color read the intensity.
  if (tex->type == TEX_STUCCI) {
    texres.intensity = std::clamp(0.5f + 0.7f * nor[0], 0.0f, 1.0f);
  }
  out[0]->vec[0] = texres.uses_alpha ? texres.alpha : texres.intensity;
  // Without this flag the sampler returned no colour, so the intensity is repeated as grey. The
  // preview shows whichever was chosen.
  if (retval & TEX_SAMPLE_COLOUR) {
    out[1]->vec[0] = texres.red;
    out[1]->vec[1] = texres.green;
    out[1]->vec[2] = texres.blue;
  }
  else {
    out[1]->vec[0] = out[1]->vec[1] = out[1]->vec[2] = texres.intensity;
  }
  out[1]->vec[3] = 1.0f;
  std::memcpy(out[2]->vec, nor, sizeof(nor));
  if (shi->is_preview) {
    QKE_node_preview_set_pixel(node, out[1]->vec, shi->pixel_x, shi->pixel_y);
  }
}

// Handles only image textures that have an image assigned; everything else returns 0 without
// linking anything.
static int sh_texture_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  Tex *tex = reinterpret_cast<Tex *>(node->id);
  if (tex && tex->type == TEX_IMAGE && tex->ima) {
    GPUNodeLink *texlink = GPU_image(tex->ima, nullptr);
    return GPU_stack_link(mat, "texture_image", in, out, texlink);
  }
  return 0;
}

/* --- Geometry -------------------------------------------------------------------------- */

static bNodeSocketType sh_geometry_out[] = {
    OSOCK(SOCK_VECTOR, "Global", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_VECTOR, "Local", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_VECTOR, "View", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_VECTOR, "Orco", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_VECTOR, "UV", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_RGBA, "Vertex Color", 0.0f, 0.0f, 0.0f, 1.0f),
    OSOCK(SOCK_VALUE, "Front/Back", 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

// Copies the coordinates, normal and vertex colour of the shading point to the outputs and, if
// derivatives are in use, attaches them for nodes such as the texture node.
static void sh_geometry_exec(void *data, bNode *node, bNodeStack **, bNodeStack **out)
{
  if (!data) {
    return;
  }
  ShadingPoint *shi = node_shader_call(data)->shi;
  const NodeGeometry *ngeo = static_cast<const NodeGeometry *>(node->storage);
  // The active layer is the default. A name stored in the node replaces it only when a layer of
  // that name is found, so an unknown name falls back to the active layer; the pointer is null
  // only if the point has no layers.
  ShadingUVLayer *suv = shi->uv_count > 0 ? &shi->uv_layers[shi->active_uv] : nullptr;
  ShadingColorLayer *scol = shi->color_count > 0 ? &shi->color_layers[shi->active_color] : nullptr;
  if (ngeo && ngeo->uvname[0]) {
    for (int i = 0; i < shi->uv_count; i++) {
      if (shi->uv_layers[i].name && std::strcmp(shi->uv_layers[i].name, ngeo->uvname) == 0) {
        suv = &shi->uv_layers[i];
        break;
      }
    }
  }
  if (ngeo && ngeo->colname[0]) {
    for (int i = 0; i < shi->color_count; i++) {
      if (shi->color_layers[i].name &&
          std::strcmp(shi->color_layers[i].name, ngeo->colname) == 0) {
        scol = &shi->color_layers[i];
        break;
      }
    }
  }
  std::memcpy(out[0]->vec, shi->global_co, 3 * sizeof(float));
  std::memcpy(out[1]->vec, shi->co, 3 * sizeof(float));
  std::memcpy(out[2]->vec, shi->view, 3 * sizeof(float));
  std::memcpy(out[3]->vec, shi->orco, 3 * sizeof(float));
  // Without a UV layer the UV entry on the stack is left unchanged, whereas a missing colour layer
  // gives opaque white.
  if (suv) {
    std::memcpy(out[4]->vec, suv->uv, 3 * sizeof(float));
  }
  std::memcpy(out[5]->vec, shi->original_normal, 3 * sizeof(float));
  if (scol) {
    std::memcpy(out[6]->vec, scol->color, 3 * sizeof(float));
    out[6]->vec[3] = 1.0f;
  }
  else {
    out[6]->vec[0] = out[6]->vec[1] = out[6]->vec[2] = out[6]->vec[3] = 1.0f;
  }
  // These are pointers into the shading point, not copies, so they hold only while it lives.
  // sh_texture_exec reads six floats through a type 1 pointer, so each y derivative must directly
  // follow its x derivative in memory.
  if (shi->use_derivatives) {
    out[0]->data = shi->dglobal_dx;
    out[0]->datatype = 1;
    out[1]->data = shi->dco_dx;
    out[1]->datatype = 1;
    // View has a single float per direction, hence type 2 in place of the six floats of the other
    // outputs.
    out[2]->data = &shi->dview_dx;
    out[2]->datatype = 2;
    out[3]->data = shi->dorco_dx;
    out[3]->datatype = 1;
    if (suv) {
      out[4]->data = suv->duv_dx;
      out[4]->datatype = 1;
    }
    out[5]->data = shi->dnormal_dx;
    out[5]->datatype = 1;
  }
  // 1 stands for the front side and 0 for a flipped normal.
  out[7]->vec[0] = shi->normal_flipped ? 0.0f : 1.0f;
}

// Zeroed storage means empty layer names, which the callback treats as a request for the active
// layers.
static void sh_geometry_init(bNode *node)
{
  node->storage = MEM_calloc_struct<NodeGeometry>("NodeGeometry");
}

// Passes the stored layer names on as attribute requests, with empty names if the node has no
// storage.
static int sh_geometry_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  const NodeGeometry *ngeo = static_cast<const NodeGeometry *>(node->storage);
  return GPU_stack_link(mat, "geom", in, out, GPU_builtin(GPU_VIEW_POSITION),
                        GPU_builtin(GPU_VIEW_NORMAL), GPU_builtin(GPU_INVERSE_VIEW_MATRIX),
                        GPU_attribute(14, ""), GPU_attribute(5, ngeo ? ngeo->uvname : ""),
                        GPU_attribute(6, ngeo ? ngeo->colname : ""));
}

/* --- Camera Data ----------------------------------------------------------------------- */

static bNodeSocketType sh_camera_out[] = {
    OSOCK(SOCK_VECTOR, "View Vector", 1.0f, 0.0f, 0.0f, 0.0f),
    OSOCK(SOCK_VALUE, "View Z Depth", 0.0f, 0.0f, 0.0f, 0.0f),
    OSOCK(SOCK_VALUE, "View Distance", 0.0f, 0.0f, 0.0f, 0.0f), NODE_SOCK_END};

// Derives all three outputs from the point's position in shi->co. For (0, 3, -4) the depth is 4,
// the distance 5 and the view vector (0, 0.6, -0.8).
static void sh_camera_exec(void *data, bNode *, bNodeStack **, bNodeStack **out)
{
  if (!data) {
    return;
  }
  const float *p = node_shader_call(data)->shi->co;
  // Depth is the absolute z, so points at negative z still report a positive value.
  out[1]->vec[0] = std::fabs(p[2]);
  out[2]->vec[0] = QVI_v3_normalize_to(out[0]->vec, p);
}

static int sh_camera_gpu(GPUMaterial *mat, bNode *, GPUStackSlot *in, GPUStackSlot *out)
{
  return GPU_stack_link(mat, "camera", in, out, GPU_builtin(GPU_VIEW_POSITION));
}

/* --- Registration ---------------------------------------------------------------------- */

bNodeType node_shader_type_output(void)
{
  bNodeType t = node_type_base(SH_NODE_OUTPUT, "Output", NODE_CLASS_OUTPUT, NODE_PREVIEW, 80.0f,
                               60.0f, 200.0f, sh_output_in, nullptr, "", sh_output_exec);
  t.gpufunc = sh_output_gpu;
  return t;
}

// Builds either variant. Both use the same callbacks, which later tell them apart by the type
// number set here, so that number and the socket tables must be chosen by the same flag.
bNodeType node_shader_type_material(bool extended)
{
  bNodeType t = node_type_base(extended ? SH_NODE_MATERIAL_EXT : SH_NODE_MATERIAL,
                               extended ? "Extended Material" : "Material", NODE_CLASS_INPUT,
                               NODE_OPTIONS | NODE_PREVIEW, 120.0f, 80.0f, 240.0f,
                               extended ? sh_material_ext_in : sh_material_in,
                               extended ? sh_material_ext_out : sh_material_out, "",
                               sh_material_exec);
  t.initfunc = sh_material_init;
  t.gpufunc = sh_material_gpu;
  return t;
}

bNodeType node_shader_type_rgb(void)
{
  bNodeType t = node_type_base(SH_NODE_RGB, "RGB", NODE_CLASS_INPUT, NODE_OPTIONS, 140.0f, 80.0f,
                               140.0f, nullptr, sh_rgb_out, "", sh_rgb_exec);
  t.gpufunc = sh_rgb_gpu;
  return t;
}

bNodeType node_shader_type_value(void)
{
  bNodeType t = node_type_base(SH_NODE_VALUE, "Value", NODE_CLASS_INPUT, NODE_OPTIONS, 80.0f,
                               50.0f, 120.0f, nullptr, sh_value_out, "", sh_value_exec);
  t.gpufunc = sh_value_gpu;
  return t;
}

bNodeType node_shader_type_texture(void)
{
  bNodeType t = node_type_base(SH_NODE_TEXTURE, "Texture", NODE_CLASS_INPUT,
                               NODE_OPTIONS | NODE_PREVIEW, 120.0f, 80.0f, 240.0f, sh_texture_in,
                               sh_texture_out, "", sh_texture_exec);
  t.gpufunc = sh_texture_gpu;
  return t;
}

bNodeType node_shader_type_geometry(void)
{
  bNodeType t = node_type_base(SH_NODE_GEOMETRY, "Geometry", NODE_CLASS_INPUT, NODE_OPTIONS,
                               120.0f, 80.0f, 160.0f, nullptr, sh_geometry_out, "NodeGeometry",
                               sh_geometry_exec);
  // The node owns allocated storage, so freeing and copying are registered along with the init
  // callback; without them a copied node would lack its own storage handling.
  t.initfunc = sh_geometry_init;
  t.freestoragefunc = QKE_node_storage_free_standard;
  t.copystoragefunc = QKE_node_storage_copy_standard;
  t.gpufunc = sh_geometry_gpu;
  return t;
}

bNodeType node_shader_type_camera(void)
{
  bNodeType t = node_type_base(SH_NODE_CAMERA, "Camera Data", NODE_CLASS_INPUT, 0, 95.0f, 95.0f,
                               120.0f, nullptr, sh_camera_out, "node_camera", sh_camera_exec);
  t.gpufunc = sh_camera_gpu;
  return t;
}
