/* Colour mixing by the 18 mixing modes of colour ramps, texture mixing, ramp shaders and mix
 * nodes, and the preparation of materials before a render: what texture coordinates and modes
 * each material needs from its texture slots and node trees, starting and ending node-tree
 * execution, and whether a material is used inside another one's node tree.
 *
 * The preparation runs on the main thread before render threads start and uses the current
 * main database; QKE_color_mix_by_mode touches only its arguments and is thread-safe. */
#pragma once

struct Material;

/* Render-mode bits the preparation reads (RenderData.mode). */
#define QKE_RENDER_OSA 0x1          /* oversampling */
#define QKE_RENDER_RAYTRACE 0x10000 /* ray tracing */

/* Mixes the colour (r, g, b) in place with col by mode (MA_RAMP_*) and factor fac. With a null
 * g only r is mixed, and the hue, saturation, value and colour modes do nothing; a null b with
 * a g mixes r and g. Unknown modes, a null r or a null col: nothing. */
void QKE_color_mix_by_mode(int mode, float *r, float *g, float *b, float fac, const float col[3]);

/* Adds to ma's texco, mapto and mode what its switched-on texture slots need, sets the ambient
 * colour to amb times ambient (null: kept) and the rendered mode mode_l. Null ma: nothing. */
void QKE_material_render_init(Material *ma, int render_mode, const float *ambient);
/* QKE_material_render_init, then with use_nodes and a node tree: prepares the tree's materials
 * into ma's needs and starts the tree's execution. */
void QKE_material_render_init_with_nodes(Material *ma, int render_mode, const float *ambient);
/* Prepares every material with users (texco and mapto cleared first, MA_IS_USED cleared), then
 * the default material. */
void QKE_material_render_init_all(int render_mode, const float *ambient);
/* Ends the execution of the material's node tree (with use_nodes). Null: nothing. */
void QKE_material_render_end(Material *ma);
/* QKE_material_render_end for every material with users. */
void QKE_material_render_end_all(void);
/* 1 when ma is parent, or occurs in parent's node tree (with use_nodes, group trees included);
 * else 0. */
int QKE_material_in_material(Material *parent, Material *ma);
