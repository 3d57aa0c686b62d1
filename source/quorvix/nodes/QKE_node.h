/* The node library: node trees of the three kinds (shader, compositing, texture) and node
 * groups; the node-type registry; sorting, stacks and execution; the shader and texture node
 * types. Trees are edited on the main thread; shader and texture trees are executed by render
 * threads at once, each on its own thread stack. Diagnostics go to the console, one line each. */
#pragma once

#include "QKE_node_type.h"

struct GPUMaterial;
struct ListBase;
struct Main;
struct Material;
struct Scene;
struct ShadingOutput;
struct ShadingPoint;
struct Tex;
struct MTex;
struct TextureSampleResult;

/* Node preview: RGBA bytes, not stored in documents. */
struct bNodePreview {
  unsigned char *rect;
  short xsize, ysize;
  int _pad0;
};

/* One per-thread private copy of a tree's stack. */
struct bNodeThreadStack {
  bNodeThreadStack *next, *prev;
  bNodeStack *stack;
  int used;
  int _pad0;
};

#define NODE_MAXSOCKETS 64
#define NODE_MAXTHREADS 64
#define NODE_LEVEL_UNLINKED 0xFFF
#define NODE_LINK_LIMIT_UNLIMITED 0xFFF

/* bNodeTree.init */
#define NTREE_TYPE_INIT 1
#define NTREE_EXEC_INIT 2

/* --- Registry ------------------------------------------------------------------------- */

void QKE_node_system_init(void);
void QKE_node_system_free(void);
/* The shared type list of a tree kind; null for other kinds. */
ListBase *QKE_node_type_list(int tree_type);
void QKE_node_type_register(ListBase *typelist, const bNodeType *ntype);
void QKE_node_types_remove_script(ListBase *typelist);
void QKE_node_tree_init_types(bNodeTree *ntree);
void QKE_node_tree_verify_types(bNodeTree *ntree);
void QKE_node_verify_socket_list(bNodeTree *ntree, ListBase *lb, bNodeSocketType *stype);
bNodeSocket *QKE_node_socket_make(ListBase *lb, const bNodeSocketType *stype);
void QKE_node_sockets_from_type(bNode *node, const bNodeType *ntype);
/* Every node tree of main (groups first, with their own types), then those of materials,
 * scenes and textures. */
void QKE_node_verify_all_trees(Main *main);

/* Shared storage callbacks. */
void QKE_node_storage_free_curves(bNode *node);
void QKE_node_storage_free_standard(bNode *node);
void QKE_node_storage_copy_curves(bNode *orig, bNode *target);
void QKE_node_storage_copy_standard(bNode *orig, bNode *target);

/* --- Trees, nodes, links --------------------------------------------------------------- */

bNodeTree *QKE_node_tree_add(int type);
void QKE_node_tree_free(bNodeTree *ntree);
bNodeTree *QKE_node_tree_copy(bNodeTree *ntree, int internal_select);
void QKE_node_tree_make_local(bNodeTree *ntree);
bNode *QKE_node_add(bNodeTree *ntree, int type, bNodeTree *ngroup, ID *id);
bNode *QKE_node_copy(bNodeTree *ntree, bNode *node, int internal);
void QKE_node_free(bNodeTree *ntree, bNode *node);
void QKE_node_unique_name(bNodeTree *ntree, bNode *node);
bNodeLink *QKE_node_link_add(bNodeTree *ntree, bNode *fromnode, bNodeSocket *fromsock,
                             bNode *tonode, bNodeSocket *tosock);
void QKE_node_link_remove(bNodeTree *ntree, bNodeLink *link);
void QKE_node_socket_links_remove(bNodeTree *ntree, bNodeSocket *sock);
bNodeLink *QKE_node_link_find(bNodeTree *ntree, bNodeSocket *a, bNodeSocket *b);
int QKE_node_socket_link_count(bNodeTree *ntree, bNodeSocket *sock);
bNode *QKE_node_find_by_name(bNodeTree *ntree, const char *name);
int QKE_node_find_of_socket(bNodeTree *ntree, bNodeSocket *sock, bNode **r_node, int *r_index);
bNode *QKE_node_get_active(bNodeTree *ntree);
void QKE_node_set_active(bNodeTree *ntree, bNode *node);
bNode *QKE_node_get_active_id(bNodeTree *ntree, short idtype);
int QKE_node_set_active_id(bNodeTree *ntree, short idtype, ID *id);
void QKE_node_clear_active_id(bNodeTree *ntree, short idtype);
void QKE_node_tree_socket_use_flags(bNodeTree *ntree);
void QKE_node_tag_changed(bNodeTree *ntree, bNode *node);
void QKE_node_tag_id_changed(bNodeTree *ntree, ID *id);
void QKE_node_preview_init(bNode *node, int xsize, int ysize);
void QKE_node_tree_preview_init(bNodeTree *ntree, int xsize, int ysize);
void QKE_node_preview_set_pixel(bNode *node, const float col[4], int x, int y);
void QKE_node_preview_free(bNode *node);
void QKE_node_tree_free_caches(bNodeTree *ntree);
/* Releases a compositor buffer held in a stack entry; installed by the compositor. */
extern void (*QKE_node_compbuf_release)(void *buffer);

/* --- Groups ----------------------------------------------------------------------------- */

void QKE_node_group_make_type(bNodeTree *ngroup);
bNode *QKE_node_group_make(Main *main, bNodeTree *ntree);
int QKE_node_group_ungroup(Main *main, bNodeTree *ntree, bNode *gnode);
void QKE_node_group_verify_users(Main *main, bNodeTree *ngroup);
void QKE_node_group_socket_use_flags(Main *main, bNodeTree *ngroup);
void QKE_node_group_type_free(bNodeTree *ngroup);

/* --- Sorting and execution ------------------------------------------------------------- */

void QKE_node_tree_solve_order(bNodeTree *ntree);
int QKE_node_tree_stack_indices(bNodeTree *ntree, int index);
int QKE_node_tree_begin_exec(bNodeTree *ntree);
void QKE_node_tree_end_exec(bNodeTree *ntree);
void QKE_node_tree_exec(bNodeTree *ntree, void *callerdata, int thread);
bNodeThreadStack *QKE_node_tree_thread_stack(bNodeTree *ntree, int thread);
void QKE_node_get_stack(bNode *node, bNodeStack *stack, bNodeStack **in, bNodeStack **out);
void QKE_node_group_execute(bNodeStack *stack, void *data, bNode *gnode, bNodeStack **in,
                            bNodeStack **out);
void QKE_node_tree_gpu_execute(bNodeTree *ntree, GPUMaterial *mat);
/* 1 when the link passes the cycle test of the last sort. */
int QKE_node_link_is_valid(const bNodeLink *link);

/* --- Shader trees ----------------------------------------------------------------------- */

struct ShaderNodeCallData {
  ShadingPoint *shi;
  ShadingOutput *shr;
};

typedef void (*QKE_NodeLampLoopFn)(ShadingPoint *shi, ShadingOutput *shr);
void QKE_node_shader_set_lamp_loop(QKE_NodeLampLoopFn fn);
void QKE_node_shader_execute(bNodeTree *ntree, ShadingPoint *shi, ShadingOutput *shr);
void QKE_node_shader_texco_needs(bNodeTree *ntree, int render_mode, int *texco, int *mode);
void QKE_node_shader_sync_material(bNode *node, int direction);
void QKE_node_stack_get_vector(float *out, int type_in, const bNodeStack *ns);
void QKE_node_shader_register_types(ListBase *list);

/* --- Texture trees ---------------------------------------------------------------------- */

struct TexNodeCallData {
  TextureSampleResult *target;
  float *co;
  float *dxt, *dyt;
  int osatex;
  char do_preview;
  char _pad0;
  short thread;
  short which_output;
  short _pad1;
  int cfra;
  ShadingPoint *shi;
  const MTex *mtex;
};

struct TexNodeParams {
  float *co;
  float *dxt, *dyt;
  float *previewco;
  int cfra;
  int osatex;
  ShadingPoint *shi;
  const MTex *mtex;
};

typedef void (*TexFn)(float *out, TexNodeParams *params, bNode *node, bNodeStack **in,
                      short thread);

struct TexNodeDelegate {
  TexNodeCallData *cdata;
  TexFn fn;
  bNode *node;
  bNodeStack *in[NODE_MAXSOCKETS];
  int type;
  int _pad0;
};

int QKE_node_texture_execute(bNodeTree *ntree, TextureSampleResult *target, float *co,
                             float *dxt, float *dyt, int osatex, short thread, Tex *tex,
                             short which_output, int cfra, int preview, ShadingPoint *shi,
                             const MTex *mtex);
TexNodeDelegate *QKE_node_tex_delegate_set(bNode *node, bNodeStack **in, bNodeStack *out,
                                           TexFn fn, TexNodeCallData *cdata);
void QKE_node_tex_delegate_call(TexNodeDelegate *dg, float *out, TexNodeParams *params,
                                short thread);
void QKE_node_tex_input(float *out, int sz, bNodeStack *in, TexNodeParams *params,
                        short thread);
void QKE_node_tex_input_vector(float *out, bNodeStack *in, TexNodeParams *params, short thread);
void QKE_node_tex_input_rgba(float *out, bNodeStack *in, TexNodeParams *params, short thread);
float QKE_node_tex_input_value(bNodeStack *in, TexNodeParams *params, short thread);
void QKE_node_tex_params_from_call(TexNodeParams *params, TexNodeCallData *cdata);
void QKE_node_tex_preview(bNode *node, const float *co, const float *col);
void QKE_node_texture_check_cycles(bNodeTree *ntree);
void QKE_node_tex_output_unique_name(bNode *node);
void QKE_node_tex_output_assign_index(bNode *node);
void QKE_node_texture_register_types(ListBase *list);
/* 1 when the texture tree, or a group in it, has a "Time" node. */
int QKE_node_tree_texture_tag_time_dependent(bNodeTree *ntree);
/* Tags the time-dependent nodes of every texture tree of main. */
void QKE_node_texture_trees_tag(Main *main);
/* The tree an "Output" node belongs to, known to its init and copy callbacks. */
extern thread_local bNodeTree *QKE_node_tex_current_tree;

/* --- Compositing ----------------------------------------------------------------------- */

struct RenderData;

/* Runs the tagged nodes of a compositing tree on a worker pool (render settings' thread count);
 * results stay cached in the output sockets. Main thread; null tree: nothing. */
void QKE_node_tree_composite_execute(bNodeTree *ntree, RenderData *rd, int do_preview);
/* Tags the nodes whose output changes with time; 1 when any was tagged. */
int QKE_node_tree_tag_time_dependent(bNodeTree *ntree);
/* In every scene's compositing tree tags the nodes reading curscene and every Composite node. */
void QKE_node_tree_tag_render(Scene *curscene);
/* Before scene is freed: Render Layers nodes of every other scene's tree stop reading it. */
void QKE_node_tree_clear_scene_refs(Main *main, Scene *scene);

/* Marks unavailable the pass outputs of Render Layers and Image nodes whose passes do not
 * exist (a Render Layers node without a scene reads curscene's). */
void QKE_node_tree_force_hidden_passes(bNodeTree *ntree, Scene *curscene);
/* A copy of the tree for a background job: cached buffers move into it, each copied node
 * and output points back at its source; the source's animation action is shared. */
bNodeTree *QKE_node_tree_localize(bNodeTree *ntree);
/* Moves the finished previews of the local copy back into the tree. */
void QKE_node_tree_local_sync(bNodeTree *localtree, bNodeTree *ntree);
/* Moves previews, viewer images and buffers back, then frees the local tree and its record. */
void QKE_node_tree_local_merge(bNodeTree *localtree, bNodeTree *ntree);

void QKE_node_composite_register_types(ListBase *list);

/* --- Start-up ---------------------------------------------------------------------------- */

/* Fills the hook slots of the lower modules that the node library serves. */
void QKE_node_hooks_install(void);
