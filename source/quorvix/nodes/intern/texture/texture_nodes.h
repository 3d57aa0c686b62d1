/* Texture node type numbers shared by the texture node files. */
#pragma once

#include "QKE_node.h"
#include "node_type_codes.h"

bNodeType node_texture_type_output(void);
bNodeType node_texture_type_viewer(void);
/* The bricks noise of one brick number. */
float node_tex_bricks_noise(int n);
