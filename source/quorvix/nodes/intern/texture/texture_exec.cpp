/* Texture trees: delegates, input readers, execution by the renderer, the Output and Viewer
 * nodes, output names and indices, and the self-reference check. */
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RE_texture.h"
#include "node_intern.h"
#include "texture_nodes.h"
#include "texture_types.h"

// Evaluates texture node trees by delegation: executing a tree can store a delegate on an output,
// and the colour is computed when an Output or Viewer node pulls on its inputs. Each pull goes
// through QKE_node_tex_input, which calls the delegate for the given coordinates, and that
// delegate may pull on its own inputs in turn. This per-thread pointer serves editing instead: the
// naming and numbering of Output nodes look for clashes in the tree it names, and do nothing while
// it is null.
thread_local bNodeTree *QKE_node_tex_current_tree = nullptr;

void QKE_node_tex_params_from_call(TexNodeParams *params, TexNodeCallData *cdata)
{
  params->co = cdata->co;
  params->dxt = cdata->dxt;
  params->dyt = cdata->dyt;
  // Starts equal to co. Previews are drawn at previewco, so a node that changes co for its inputs
  // does not move the preview pixel.
  params->previewco = cdata->co;
  params->cfra = cdata->cfra;
  params->osatex = cdata->osatex;
  params->shi = cdata->shi;
  params->mtex = cdata->mtex;
}

// Creates the delegate on first use and refills it on later runs, so out->data must be null or a
// delegate from an earlier call. Returns null if the allocation fails, with the output unchanged.
TexNodeDelegate *QKE_node_tex_delegate_set(bNode *node, bNodeStack **in, bNodeStack *out,
                                           TexFn fn, TexNodeCallData *cdata)
{
  TexNodeDelegate *dg = static_cast<TexNodeDelegate *>(out->data);
  if (!dg) {
    dg = static_cast<TexNodeDelegate *>(MEM_alloc_block(sizeof(TexNodeDelegate), "tex delegate"));
    if (!dg) {
      return nullptr;
    }
    out->data = dg;
  }
  dg->cdata = cdata;
  dg->fn = fn;
  dg->node = node;
  // Copies as many pointers as dg->in holds, whatever the node's socket count, so the caller's
  // array must be at least that long.
  std::memcpy(dg->in, in, sizeof(dg->in));
  dg->type = out->sockettype;
  return dg;
}

// Runs the stored function for one point and draws a preview pixel if asked. A node marked as not
// to be executed leaves out untouched.
void QKE_node_tex_delegate_call(TexNodeDelegate *dg, float *out, TexNodeParams *params,
                                short thread)
{
  bNode *node = dg->node;
  if (!node->need_exec) {
    return;
  }
  dg->fn(out, params, node, dg->in, thread);
  if (dg->cdata && dg->cdata->do_preview) {
    QKE_node_tex_preview(node, params->previewco, out);
  }
}

// Evaluates the delegate into the stack entry itself and copies sz floats from there. Without a
// delegate, the value already in the entry is used.
void QKE_node_tex_input(float *out, int sz, bNodeStack *in, TexNodeParams *params, short thread)
{
  TexNodeDelegate *dg = static_cast<TexNodeDelegate *>(in->data);
  if (dg) {
    QKE_node_tex_delegate_call(dg, in->vec, params, thread);
    // A single value is spread over three components, so a vector reader gets 0.3 as (0.3, 0.3,
    // 0.3).
    if (in->hasoutput && in->sockettype == SOCK_VALUE) {
      in->vec[1] = in->vec[2] = in->vec[0];
    }
  }
  std::memcpy(out, in->vec, size_t(sz) * sizeof(float));
}

void QKE_node_tex_input_vector(float *out, bNodeStack *in, TexNodeParams *params, short thread)
{
  QKE_node_tex_input(out, 3, in, params, thread);
}

// Reads four components and adapts other socket types to a colour. Values become an opaque grey.
void QKE_node_tex_input_rgba(float *out, bNodeStack *in, TexNodeParams *params, short thread)
{
  QKE_node_tex_input(out, 4, in, params, thread);
  if (in->hasoutput && in->sockettype == SOCK_VALUE) {
    out[1] = out[2] = out[0];
    out[3] = 1.0f;
  }
  // Vector components from -1 to 1 are moved into 0 to 1, so -1 becomes 0 and 0 becomes 0.5.
  if (in->hasoutput && in->sockettype == SOCK_VECTOR) {
    out[0] = out[0] * 0.5f + 0.5f;
    out[1] = out[1] * 0.5f + 0.5f;
    out[2] = out[2] * 0.5f + 0.5f;
    out[3] = 1.0f;
  }
}

float QKE_node_tex_input_value(bNodeStack *in, TexNodeParams *params, short thread)
{
  float out[4];
  // Three floats are requested although one is returned, so the local array must hold at least
  // three.
  QKE_node_tex_input(out, 3, in, params, thread);
  return out[0];
}

void QKE_node_tex_preview(bNode *node, const float *co, const float *col)
{
  bNodePreview *preview = node->preview;
  if (!preview) {
    return;
  }
  // Coordinates from -1 to 1 are spread over the width: 0 on a preview 140 wide gives pixel 70.
  const int x = int((co[0] + 1.0f) / 2.0f * preview->xsize);
  const int y = int((co[1] + 1.0f) / 2.0f * preview->ysize);
  QKE_node_preview_set_pixel(node, col, x, y);
}

// Runs the tree for one sample and returns 0 without a tree, 3 when a normal is present and 1
// otherwise. The target must not be null, as it is read after execution.
int QKE_node_texture_execute(bNodeTree *ntree, TextureSampleResult *target, float *co,
                             float *dxt, float *dyt, int osatex, short thread, Tex *,
                             short which_output, int cfra, int preview, ShadingPoint *shi,
                             const MTex *mtex)
{
  if (!ntree) {
    return 0;
  }
  TexNodeCallData data = {};
  data.target = target;
  data.co = co;
  data.dxt = dxt;
  data.dyt = dyt;
  data.osatex = osatex;
  data.do_preview = char(preview);
  data.thread = thread;
  data.which_output = which_output;
  data.cfra = cfra;
  data.shi = shi;
  data.mtex = mtex;
  QKE_node_tree_exec(ntree, &data, thread);
  /* The Output node clears the normal pointer when it has no normal to give. */
  return target->normal ? 3 : 1;
}

/* --- Output and Viewer ----------------------------------------------------------------- */

static bNodeSocketType tex_output_in[] = {
    {SOCK_RGBA, 1, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, nullptr, 0},
    {SOCK_VECTOR, 1, "Normal", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0},
    NODE_SOCK_END};

// In preview mode every Output node writes the target and its own preview; otherwise only the node
// with the requested index does.
static void tex_output_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **)
{
  if (!data) {
    return;
  }
  TexNodeCallData *cdata = static_cast<TexNodeCallData *>(data);
  TextureSampleResult *target = cdata->target;
  TexNodeParams params;
  QKE_node_tex_params_from_call(&params, cdata);
  if (cdata->do_preview) {
    float col[4];
    // A node with only its normal linked previews that normal as a colour.
    if (in[1]->hasinput && !in[0]->hasinput) {
      QKE_node_tex_input_rgba(col, in[1], &params, cdata->thread);
    }
    else {
      QKE_node_tex_input_rgba(col, in[0], &params, cdata->thread);
    }
    target->red = col[0];
    target->green = col[1];
    target->blue = col[2];
    target->alpha = col[3];
    QKE_node_tex_preview(node, params.co, col);
    return;
  }
  // Request 0 stands for the output with index 1.
  if (cdata->which_output == node->custom1 || (cdata->which_output == 0 && node->custom1 == 1)) {
    float col[4];
    QKE_node_tex_input_rgba(col, in[0], &params, cdata->thread);
    target->red = col[0];
    target->green = col[1];
    target->blue = col[2];
    target->alpha = col[3];
    target->intensity = (col[0] + col[1] + col[2]) / 3.0f;
    target->uses_alpha = 1;
    if (target->normal) {
      if (in[1]->hasinput) {
        QKE_node_tex_input_vector(target->normal, in[1], &params, cdata->thread);
      }
      else {
        target->normal = nullptr;
      }
    }
  }
}

// Accepts exactly a dot and three digits at the end, so "Wood.012" gives 12 and "Wood.12" is
// refused.
static bool tex_name_has_number(const char *name, int len, int *number)
{
  if (len < 4 || name[len - 4] != '.') {
    return false;
  }
  for (int i = len - 3; i < len; i++) {
    if (name[i] < '0' || name[i] > '9') {
      return false;
    }
  }
  *number = (name[len - 3] - '0') * 100 + (name[len - 2] - '0') * 10 + (name[len - 1] - '0');
  return true;
}

// Compares the name with the other Output nodes and counts up a numeric suffix on a clash. A
// second "Default" becomes "Default.001"; if that is met further on, it becomes "Default.002".
void QKE_node_tex_output_unique_name(bNode *node)
{
  TexNodeOutput *tno = static_cast<TexNodeOutput *>(node->storage);
  bNodeTree *ntree = QKE_node_tex_current_tree;
  if (!tno || !ntree) {
    return;
  }
  char new_name[32];
  bool working = false;
  int number = 0, len = 0;
  for (bNode *other : node_list<bNode>(ntree->nodes)) {
    if (other == node || other->type != TEX_NODE_OUTPUT || !other->storage) {
      continue;
    }
    const char *current = working ? new_name : tno->name;
    if (std::strcmp(static_cast<TexNodeOutput *>(other->storage)->name, current) != 0) {
      continue;
    }
    if (!working) {
      QVI_str_copy_bounded(new_name, tno->name, sizeof(new_name));
      len = int(std::strlen(new_name));
      if (!tex_name_has_number(new_name, len, &number)) {
        number = 0;
        // Makes room for the suffix within the 32-byte buffer. A 30-character name is capped at
        // 31, so the suffix replaces its last three characters.
        len = std::min(len + 4, 31);
      }
      working = true;
    }
    /* Past ".999" the number cannot grow in three digits; the name stays as it is. */
    if (number >= 999) {
      break;
    }
    number++;
    char *at = new_name + len - 4;
    at[0] = '.';
    at[1] = char('0' + number / 100);
    at[2] = char('0' + number / 10 % 10);
    at[3] = char('0' + number % 10);
    at[4] = '\0';
  }
  if (working) {
    QVI_str_copy_bounded(tno->name, new_name, sizeof(tno->name));
  }
}

// Finds the lowest index from 1 that no other Output node has. The scan restarts after each clash
// because an earlier node may hold the new number: with others at 2 and 1, it tries 1, then 2, and
// settles on 3.
void QKE_node_tex_output_assign_index(bNode *node)
{
  bNodeTree *ntree = QKE_node_tex_current_tree;
  if (!ntree) {
    return;
  }
  int index = 1;
  bool clash = true;
  while (clash) {
    clash = false;
    for (bNode *other : node_list<bNode>(ntree->nodes)) {
      if (other != node && other->type == TEX_NODE_OUTPUT && other->custom1 == index) {
        clash = true;
        index++;
        break;
      }
    }
  }
  node->custom1 = short(index);
}

static void tex_output_init(bNode *node)
{
  TexNodeOutput *tno = MEM_calloc_struct<TexNodeOutput>("TEX_output");
  node->storage = tno;
  if (!tno) {
    return;
  }
  QVI_str_copy_bounded(tno->name, "Default", sizeof(tno->name));
  QKE_node_tex_output_unique_name(node);
  QKE_node_tex_output_assign_index(node);
}

// The duplicate starts with the original's name, so it is renamed and given an index of its own.
static void tex_output_copy(bNode *orig, bNode *target)
{
  target->storage = MEM_duplicate_block(orig->storage);
  QKE_node_tex_output_unique_name(target);
  QKE_node_tex_output_assign_index(target);
}

static bNodeSocketType tex_viewer_in[] = {
    {SOCK_RGBA, 1, "Color", 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, nullptr, 0},
    NODE_SOCK_END};

// Does nothing outside preview runs, so a final render never pulls on its input.
static void tex_viewer_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **)
{
  TexNodeCallData *cdata = static_cast<TexNodeCallData *>(data);
  if (!cdata || !cdata->do_preview) {
    return;
  }
  TexNodeParams params;
  QKE_node_tex_params_from_call(&params, cdata);
  float col[4];
  QKE_node_tex_input_rgba(col, in[0], &params, cdata->thread);
  QKE_node_tex_preview(node, params.co, col);
}

bNodeType node_texture_type_output(void)
{
  bNodeType t = node_type_base(TEX_NODE_OUTPUT, "Output", NODE_CLASS_OUTPUT,
                               NODE_OPTIONS | NODE_PREVIEW, 150, 60, 200, tex_output_in, nullptr,
                               "TexNodeOutput", tex_output_exec);
  t.initfunc = tex_output_init;
  t.freestoragefunc = QKE_node_storage_free_standard;
  t.copystoragefunc = tex_output_copy;
  return t;
}

bNodeType node_texture_type_viewer(void)
{
  return node_type_base(TEX_NODE_VIEWER, "Viewer", NODE_CLASS_OUTPUT, NODE_PREVIEW, 100, 60, 150,
                        tex_viewer_in, nullptr, "", tex_viewer_exec);
}

// Walks nested texture trees depth first. While it runs, custom1 marks the nodes on the current
// path and custom2 receives the answer, 1 for a node that leads back to itself.
static void node_texture_cycles_visit(bNodeTree *ntree)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->type != TEX_NODE_TEXTURE || !node->id) {
      continue;
    }
    // Meeting a marked node means the path has closed, so it is flagged and not entered again,
    // which also ends the recursion.
    if (node->custom1) {
      node->custom2 = 1;
      continue;
    }
    // The flag is cleared before descending, because the descent may set it on this very node.
    node->custom2 = 0;
    node->custom1 = 1;
    Tex *tex = reinterpret_cast<Tex *>(node->id);
    if (tex->use_nodes && tex->nodetree) {
      node_texture_cycles_visit(tex->nodetree);
    }
    // Unmarking on the way out lets the same node be reached by another path without counting as a
    // cycle.
    node->custom1 = 0;
  }
}

void QKE_node_texture_check_cycles(bNodeTree *ntree)
{
  if (ntree) {
    node_texture_cycles_visit(ntree);
  }
}
