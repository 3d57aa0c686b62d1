/* Compositor output nodes: Composite writes the scene's render result, Viewer the
 * compositor's viewer image. */
#include <algorithm>
#include <cstdio>

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "image_types.h"
#include "QKE_image.h"
#include "RE_pipeline.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

// Delivers composited pixels to places outside the node tree. The Composite node fills buffers of
// its own and hands their pixel blocks to the render result, while the viewers let the image
// buffer own the block and have a CompBuf borrow it, so that the pixel functions write straight
// into the image. The target stays acquired while its blocks are swapped and is released on the
// failure paths too. The viewers also need the ImageUser that their init puts in node storage.
static bNodeSocketType cmp_composite_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Z", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

/* Fills out from the Image input, with the Alpha input as alpha when it carries a buffer. */
static void cmp_fill_rgba(bNode *node, CompBuf *out, bNodeStack **in)
{
  // Only a buffer counts: a constant on the Alpha input is ignored and the image keeps its own
  // alpha.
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
  // Cleared before the release, which would otherwise take the block being handed over with it;
  // buf must not be used afterwards.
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
    // Skips the two leading characters of the id name; the lookup uses what follows them.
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
          // The old depth goes only once its replacement exists, so a failed allocation or a Z
          // input without a buffer leaves the previous depth in place.
          if (rr->float_depth) {
            MEM_free_block(rr->float_depth);
          }
          rr->float_depth = cmp_take_pixels(z);
        }
      }
      // Has to come before cmp_take_pixels, which releases outbuf.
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
  // Reached with re set when the result is missing or has no size: it still has to be released,
  // and the node then acts as a plain preview.
  if (re) {
    RE_result_release(re);
  }
  if (cmp_stack_buf(in[0])) {
    node_preview_update(rd, node, cmp_stack_buf(in[0]));
  }
}

/* Replaces the viewer image buffer's pixels by a new float block of cbuf's size, which cbuf
 * then borrows; the image counts as loaded. */
static void cmp_viewer_pixels_reset(Image *ima, ImBuf *ibuf, CompBuf *cbuf)
{
  // The old pixels and depth go first, so that nothing of an earlier size remains beside the new
  // width and height.
  IMB_rect_free(ibuf);
  IMB_rect_float_free(ibuf);
  IMB_zbuf_float_free(ibuf);
  ibuf->width = short(cbuf->width);
  ibuf->height = short(cbuf->height);
  ibuf->channel_count = 4;
  ibuf->float_pixels = static_cast<float *>(
      MEM_alloc_block_mapped(compbuf_float_count(cbuf) * sizeof(float), "viewer float pixels"));
  ibuf->kind_flags |= IMBUF_FLOAT_PIXELS;
  // Marks the block as the image buffer's own; cbuf only points to it.
  ibuf->owned_flags |= IMBUF_FLOAT_PIXELS;
  ima->ok = IMA_OK_LOADED;
  cbuf->rect = ibuf->float_pixels;
}

static void cmp_viewer_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **)
{
  RenderData *rd = static_cast<RenderData *>(data);
  Image *ima = reinterpret_cast<Image *>(node->id);
  ImageUser *iuser = static_cast<ImageUser *>(node->storage);
  if (!ima || !iuser || !(node->flag & NODE_DO_OUTPUT)) {
    if (cmp_stack_buf(in[0])) {
      node_preview_update(rd, node, cmp_stack_buf(in[0]));
    }
    return;
  }
  QKE_image_user_compute_frame(iuser, rd ? rd->cfra : 1, 0);
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, iuser, &lock);
  if (!ibuf) {
    std::printf("node_composit_exec_viewer error\n");
    QKE_image_release_buffer(ima, lock);
    return;
  }
  // The first of Image, Alpha and Z that carries a buffer sets the size, so an Alpha of 1920 x
  // 1080 alone gives a viewer of that size; 320 x 256 serves when none does.
  int w = 320, h = 256;
  for (int a = 0; a < 3; a++) {
    if (CompBuf *buf = cmp_stack_buf(in[a])) {
      w = buf->width;
      h = buf->height;
      break;
    }
  }
  // Only the header: its pixels come from cmp_viewer_pixels_reset and must be in place before
  // cmp_fill_rgba writes.
  CompBuf *cbuf = compbuf_new(w, h, CBUF_RGBA, false);
  if (!cbuf) {
    QKE_image_release_buffer(ima, lock);
    return;
  }
  cmp_viewer_pixels_reset(ima, ibuf, cbuf);
  cmp_fill_rgba(node, cbuf, in);
  if (CompBuf *zbuf = cmp_stack_buf(in[2])) {
    if (CompBuf *z = compbuf_new(w, h, CBUF_VALUE, true)) {
      process_pixels_1(node, z, zbuf, in[2]->vec, pixel_copy_value, CBUF_VALUE);
      // Assigned without a free, as the reset above has already dropped the old depth.
      ibuf->z_float = cmp_take_pixels(z);
      ibuf->kind_flags |= IMBUF_FLOAT_Z;
      ibuf->owned_flags |= IMBUF_FLOAT_Z;
    }
  }
  QKE_image_release_buffer(ima, lock);
  node_preview_update(rd, node, cbuf);
  compbuf_release(cbuf);
}

static void cmp_viewer_init(bNode *node)
{
  // Without this storage neither viewer writes to its image. The callbacks set at registration
  // free and copy it.
  ImageUser *iuser = MEM_calloc_struct<ImageUser>("node image user");
  iuser->sfra = 1;
  iuser->fie_ima = 2;
  iuser->ok = 1;
  node->storage = iuser;
}

static bNodeSocketType cmp_splitviewer_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

static void pixel_split(bNode *, float *out, float *in1, float *in2, float *mask)
{
  // Any nonzero mask value picks the second image.
  const float *src = mask[0] != 0.0f ? in2 : in1;
  std::copy(src, src + 4, out);
}

static void cmp_splitviewer_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **)
{
  RenderData *rd = static_cast<RenderData *>(data);
  Image *ima = reinterpret_cast<Image *>(node->id);
  ImageUser *iuser = static_cast<ImageUser *>(node->storage);
  CompBuf *first = cmp_stack_buf(in[0]), *second = cmp_stack_buf(in[1]);
  if (!first || !second || !ima || !iuser || !(node->flag & NODE_DO_OUTPUT)) {
    return;
  }
  CompBuf *img1 = compbuf_convert(first, CBUF_RGBA), *img2 = compbuf_convert(second, CBUF_RGBA);
  QKE_image_user_compute_frame(iuser, rd ? rd->cfra : 1, 0);
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, iuser, &lock);
  // A null mask stands for a failure at any of the three steps, so one branch cleans up. The
  // viewer's pixels are not replaced until all three have succeeded.
  CompBuf *cbuf = ibuf ? compbuf_new(img1->width, img1->height, CBUF_RGBA, false) : nullptr;
  CompBuf *mask = cbuf ? compbuf_new(img1->width, img1->height, CBUF_VALUE, true) : nullptr;
  if (!mask) {
    if (!ibuf) {
      std::printf("node_composit_exec_viewer error\n");
    }
    QKE_image_release_buffer(ima, lock);
    compbuf_release(cbuf);
  }
  else {
    cmp_viewer_pixels_reset(ima, ibuf, cbuf);
    const int w = img1->width, h = img1->height;
    if (node->custom2 == 1) {
      // custom1 is a percentage: 30 with h = 1080 gives 324 rows of the second image, counted from
      // row 0. The clamp keeps the fill inside the mask for percentages below 0 or above 100.
      const int s = std::clamp(node->custom1 * h / 100, 0, h);
      std::fill(mask->rect, mask->rect + size_t(s) * size_t(w), 1.0f);
    }
    else {
      const int s = std::clamp(node->custom1 * w / 100, 0, w);
      // Here the share runs along x, so the first s pixels of every row are filled.
      for (int y = 0; y < h; y++) {
        std::fill(mask->rect + size_t(y) * w, mask->rect + size_t(y) * w + s, 1.0f);
      }
    }
    process_pixels_3(node, cbuf, img1, in[0]->vec, img2, in[1]->vec, mask, nullptr, pixel_split,
                     CBUF_RGBA, CBUF_RGBA, CBUF_VALUE);
    QKE_image_release_buffer(ima, lock);
    node_preview_update(rd, node, cbuf);
    compbuf_release(cbuf);
    compbuf_release(mask);
  }
  // The inputs belong to their stacks; only conversions made here are released.
  if (img1 != first) {
    compbuf_release(img1);
  }
  if (img2 != second) {
    compbuf_release(img2);
  }
}

static void cmp_splitviewer_init(bNode *node)
{
  cmp_viewer_init(node);
  // An even split between the two images.
  node->custom1 = 50;
}

// Composite gets no init or storage callbacks, as its exec keeps nothing in node storage; the two
// viewers need them for their ImageUser.
bool cmp_node_output_type(int type, bNodeType *r_type)
{
  switch (type) {
    case CMP_NODE_COMPOSITE:
      *r_type = node_type_base(type, "Composite", NODE_CLASS_OUTPUT, NODE_PREVIEW, 80.0f, 60.0f,
                               200.0f, cmp_composite_in, nullptr, "", cmp_composite_exec);
      return true;
    case CMP_NODE_VIEWER:
      *r_type = node_type_base(type, "Viewer", NODE_CLASS_OUTPUT, NODE_PREVIEW, 80.0f, 60.0f,
                               200.0f, cmp_composite_in, nullptr, "ImageUser", cmp_viewer_exec);
      r_type->initfunc = cmp_viewer_init;
      r_type->freestoragefunc = QKE_node_storage_free_standard;
      r_type->copystoragefunc = QKE_node_storage_copy_standard;
      return true;
    case CMP_NODE_SPLITVIEWER:
      *r_type = node_type_base(type, "SplitViewer", NODE_CLASS_OUTPUT, NODE_PREVIEW, 80.0f,
                               60.0f, 200.0f, cmp_splitviewer_in, nullptr, "ImageUser",
                               cmp_splitviewer_exec);
      r_type->initfunc = cmp_splitviewer_init;
      r_type->freestoragefunc = QKE_node_storage_free_standard;
      r_type->copystoragefunc = QKE_node_storage_copy_standard;
      return true;
  }
  return false;
}
