/* Shader node type numbers and helpers shared by the shader node files. */
#pragma once

#include "QKE_node.h"
#include "node_type_codes.h"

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
