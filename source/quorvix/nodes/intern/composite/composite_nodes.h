/* The compositor node types built so far, looked up by type number at registration. */
#pragma once

#include "QKE_node_type.h"
#include "node_composite_exec.h"
#include "node_socket_templates.h"

/* Each fills r_type and returns true when it knows the type number. */
bool cmp_node_input_type(int type, bNodeType *r_type);
bool cmp_node_output_type(int type, bNodeType *r_type);
bool cmp_node_combine_type(int type, bNodeType *r_type);
bool cmp_node_image_type(int type, bNodeType *r_type);
bool cmp_node_file_output_type(int type, bNodeType *r_type);
bool cmp_node_texture_type(int type, bNodeType *r_type);
bool cmp_node_blur_type(int type, bNodeType *r_type);
bool cmp_node_color_type(int type, bNodeType *r_type);
bool cmp_node_lens_tonemap_type(int type, bNodeType *r_type);
bool cmp_node_glare_type(int type, bNodeType *r_type);
bool cmp_node_distort_type(int type, bNodeType *r_type);
bool cmp_node_matte_type(int type, bNodeType *r_type);
bool cmp_node_converter_type(int type, bNodeType *r_type);
bool cmp_node_vector_type(int type, bNodeType *r_type);
bool cmp_node_levels_type(int type, bNodeType *r_type);
bool cmp_node_defocus_type(int type, bNodeType *r_type);

/* Lens Distortion's red, green and blue distortions and the dispersion step f from the
 * Distort and Dispersion values, each clamped into range: r_k = kr, kg, kb, f. */
void cmp_lensdist_factors(float distort, float dispersion, float r_k[4]);

/* The compositor buffer of an input or output stack, or null. */
struct CompBuf;
inline CompBuf *cmp_stack_buf(bNodeStack *ns)
{
  return ns ? static_cast<CompBuf *>(ns->data) : nullptr;
}

/* The break request: bit 2 of the node's exec field, set on every node when compositing is
 * cancelled; long loops test it per row or iteration. */
inline bool cmp_node_break(bNode *node)
{
  return (__atomic_load_n(&node->exec, __ATOMIC_ACQUIRE) & 2) != 0;
}
