/* Shader node type numbers and helpers shared by the shader node files. */
#pragma once

#include "QKE_node.h"

#define SH_NODE_OUTPUT 1
#define SH_NODE_MATERIAL 100
#define SH_NODE_RGB 101
#define SH_NODE_VALUE 102
#define SH_NODE_MIX_RGB 103
#define SH_NODE_VALTORGB 104
#define SH_NODE_RGBTOBW 105
#define SH_NODE_TEXTURE 106
#define SH_NODE_NORMAL 107
#define SH_NODE_GEOMETRY 108
#define SH_NODE_MAPPING 109
#define SH_NODE_CURVE_VEC 110
#define SH_NODE_CURVE_RGB 111
#define SH_NODE_CAMERA 114
#define SH_NODE_MATH 115
#define SH_NODE_VECT_MATH 116
#define SH_NODE_SQUEEZE 117
#define SH_NODE_MATERIAL_EXT 118
#define SH_NODE_INVERT 119
#define SH_NODE_SEPRGB 120
#define SH_NODE_COMBRGB 121
#define SH_NODE_HUE_SAT 122

QKE_NodeLampLoopFn node_shader_lamp_loop_get(void);

/* The value of a shader input read as the socket's own type. */
void node_shader_input(float *out, bNode *node, bNodeStack **in, int index);
/* Shared by the shader and texture "Math" nodes: 0 when the operation is unknown (output left
 * alone). */
int node_math_apply(int operation, float a, float b, bool single_from_b, float *out);
/* The colour-mixing modes of the "Mix" nodes. */
void node_mix_colour(int mode, float col[3], float fac, const float other[3]);

/* Hue shifted by hue - 0.5 (wrapped once), saturation and value scaled (clamped to [0, 1] when
 * asked), mixed with col by fac; alpha kept. */
void node_hue_sat_apply(float out[4], const float col[4], float hue, float sat, float val,
                        float fac, bool clamp);

/* Per-kind type-record lists. */
void node_shader_register_inputs(ListBase *list);
void node_shader_register_operators(ListBase *list);
