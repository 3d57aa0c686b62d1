/* The compositor Texture node: a procedural texture as buffers computed where they are read. */
#include "QKE_texture_hooks.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

// Gives the Texture node's outputs buffers that carry a sampling callback rather than finished
// pixels. cmp_texture_exec builds one buffer for the preview and one for each wanted output, all
// through cmp_texture_buf, which stores the node, offset and scale in the buffer. When a pixel is
// read, cmp_texture_procedural takes these back out, samples the texture and converts the result
// to the buffer's type.
struct Tex;

static bNodeSocketType cmp_texture_in[] = {
    SOCK(SOCK_VECTOR, "Offset", 0.0f, 0.0f, 0.0f, 0.0f, -2.0f, 2.0f),
    SOCK(SOCK_VECTOR, "Scale", 1.0f, 1.0f, 1.0f, 0.0f, -10.0f, 10.0f), NODE_SOCK_END};
static bNodeSocketType cmp_texture_out[] = {
    SOCKN(SOCK_VALUE, "Value", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Color", 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

/* Samples the node's texture at (u, v) mapped by the buffer's offset and scale. Without the
 * render module's sampler (or a texture) the pixel is zero. */
static void cmp_texture_procedural(CompBuf *buf, float *out, float u, float v)
{
  const bNode *node = buf->source_node;
  Tex *tex = node ? reinterpret_cast<Tex *>(node->id) : nullptr;
  // The offset is added before scaling: u 0.5 with offset 1 and scale 2 samples at 3. The third
  // coordinate has no pixel part, so it is constant over the buffer.
  const float co[3] = {(buf->procedural_offset[0] + u) * buf->procedural_scale[0],
                       (buf->procedural_offset[1] + v) * buf->procedural_scale[1],
                       buf->procedural_offset[2] * buf->procedural_scale[2]};
  QKE_TexSample res = {};
  int bits = 0;
  if (tex && QKE_texture_hooks.texture_sample_plain) {
    bits = QKE_texture_hooks.texture_sample_plain(tex, co, &res);
  }
  const bool colour = (bits & QKE_TEX_SAMPLE_RGB) != 0;
  // With a colour result the value and the fourth channel come from ta, otherwise from tin.
  const float i = colour ? res.ta : res.tin;
  float col[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (buf->procedural_type == CBUF_VALUE) {
    col[0] = i;
  }
  else if (buf->procedural_type == CBUF_RGBA) {
    col[0] = colour ? res.tr : i;
    col[1] = colour ? res.tg : i;
    col[2] = colour ? res.tb : i;
    col[3] = i;
  }
  // compbuf_convert can give a buffer another type while keeping procedural_type, so the two may
  // differ here.
  pixel_convert(out, col, buf->type, buf->procedural_type);
}

static CompBuf *cmp_texture_buf(bNode *node, int width, int height, int type, bNodeStack **in)
{
  CompBuf *buf = compbuf_new(width, height, type, true);
  if (!buf) {
    return nullptr;
  }
  buf->procedural = cmp_texture_procedural;
  buf->procedural_type = type;
  buf->source_node = node;
  for (int c = 0; c < 3; c++) {
    // Only the constant vectors are read; a buffer on either input is not looked at.
    buf->procedural_offset[c] = in[0]->vec[c];
    buf->procedural_scale[c] = in[1]->vec[c];
  }
  return buf;
}

static void cmp_texture_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  const RenderData *rd = static_cast<const RenderData *>(data);
  if (!node->id) {
    return;
  }
  // Comes before the check of rd, so a preview can be made without render data;
  // node_preview_update accepts null there.
  if (CompBuf *preview = cmp_texture_buf(node, 140, 140, CBUF_RGBA, in)) {
    node_preview_update(rd, node, preview);
    compbuf_release(preview);
  }
  if (!rd) {
    return;
  }
  if (out[0]->hasoutput) {
    out[0]->data = cmp_texture_buf(node, rd->xsch, rd->ysch, CBUF_VALUE, in);
  }
  if (out[1]->hasoutput) {
    out[1]->data = cmp_texture_buf(node, rd->xsch, rd->ysch, CBUF_RGBA, in);
  }
}

bool cmp_node_texture_type(int type, bNodeType *r_type)
{
  if (type != CMP_NODE_TEXTURE) {
    return false;
  }
  *r_type = node_type_base(type, "Texture", NODE_CLASS_INPUT, NODE_PREVIEW | NODE_OPTIONS,
                           120.0f, 80.0f, 240.0f, cmp_texture_in, cmp_texture_out, "",
                           cmp_texture_exec);
  return true;
}
