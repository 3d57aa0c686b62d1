/* Compositor output nodes: Composite writes the scene's render result. */
#include "MEM_guardedalloc.h"
#include "QKE_image.h"
#include "RE_pipeline.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

static bNodeSocketType cmp_composite_in[] = {
    CSOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    CSOCK(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK(SOCK_VALUE, "Z", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

/* Fills out from the Image input, with the Alpha input as alpha when it carries a buffer. */
static void cmp_fill_rgba(bNode *node, CompBuf *out, bNodeStack **in)
{
  if (cmp_stack_buf(in[1])) {
    process_pixels_2(node, out, cmp_stack_buf(in[0]), in[0]->vec, cmp_stack_buf(in[1]),
                     in[1]->vec, pixel_copy_rgb_alpha, CBUF_RGBA, CBUF_VALUE);
  }
  else {
    process_pixels_1(node, out, cmp_stack_buf(in[0]), in[0]->vec, pixel_copy_rgba, CBUF_RGBA);
  }
}

/* Hands the pixel block of buf to the caller and releases the header. */
static float *cmp_take_pixels(CompBuf *buf)
{
  float *rect = buf->rect;
  buf->owns_rect = 0;
  compbuf_release(buf);
  return rect;
}

static void cmp_composite_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **)
{
  RenderData *rd = static_cast<RenderData *>(data);
  Scene *scene = reinterpret_cast<Scene *>(node->id);
  RenderSession *re = nullptr;
  RenderResult *rr = nullptr;
  if ((node->flag & NODE_DO_OUTPUT) && scene && rd && (rd->scemode & R_DOCOMP)) {
    re = RE_render_by_name(scene->id.name + 2);
    if (re) {
      rr = RE_result_acquire_write(re);
    }
  }
  if (rr && rr->resolution_x > 0 && rr->resolution_y > 0) {
    CompBuf *outbuf = compbuf_new(rr->resolution_x, rr->resolution_y, CBUF_RGBA, true);
    if (outbuf) {
      cmp_fill_rgba(node, outbuf, in);
      if (CompBuf *zbuf = cmp_stack_buf(in[2])) {
        CompBuf *z = compbuf_new(rr->resolution_x, rr->resolution_y, CBUF_VALUE, true);
        if (z) {
          process_pixels_1(node, z, zbuf, in[2]->vec, pixel_copy_value, CBUF_VALUE);
          if (rr->float_depth) {
            MEM_free_block(rr->float_depth);
          }
          rr->float_depth = cmp_take_pixels(z);
        }
      }
      node_preview_update(rd, node, outbuf);
      if (rr->float_rgba) {
        MEM_free_block(rr->float_rgba);
      }
      rr->float_rgba = cmp_take_pixels(outbuf);
      QKE_image_handle_signal(QKE_image_viewer_get_or_create(IMA_TYPE_R_RESULT, "Render Result"),
                              nullptr, 1);
    }
    RE_result_release(re);
    return;
  }
  if (re) {
    RE_result_release(re);
  }
  if (cmp_stack_buf(in[0])) {
    node_preview_update(rd, node, cmp_stack_buf(in[0]));
  }
}

bool cmp_node_output_type(int type, bNodeType *r_type)
{
  switch (type) {
    case CMP_NODE_COMPOSITE:
      *r_type = node_type_base(type, "Composite", NODE_CLASS_OUTPUT, NODE_PREVIEW, 80.0f, 60.0f,
                               200.0f, cmp_composite_in, nullptr, "", cmp_composite_exec);
      return true;
  }
  return false;
}
