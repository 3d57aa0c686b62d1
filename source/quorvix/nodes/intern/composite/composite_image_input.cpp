/* The compositor Image and Render Layers nodes: an image file's pixels, or a render layer's
 * passes, as buffers. */
#include <cstdio>
#include <cstring>

#include "IMB_convert.h"
#include "QVI_listbase.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_image.h"
#include "QVI_threads.h"
#include "RE_pipeline.h"
#include "composite_nodes.h"
#include "image_types.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

/* The pass outputs shared with Render Layers. */
static bNodeSocketType cmp_image_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCKN(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_VALUE, "Z", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    SOCKN(SOCK_VECTOR, "UV", 1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    SOCKN(SOCK_VECTOR, "Speed", 1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Diffuse", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Specular", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Shadow", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "AO", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Reflect", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Refract", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Indirect", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_VALUE, "IndexOB", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_VALUE, "Mist", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Emit", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCKN(SOCK_RGBA, "Environment", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    NODE_SOCK_END};

/* Plain byte / 255 floats in a buffer of the node's own: the image's shared pixels stay as they
 * are, so two readers of one image never see each other's rebuild. */
static CompBuf *cmp_image_bytes_plain(const ImBuf *ibuf)
{
  // The new buffer owns its pixels, which lets the caller release it after cropping or premultiply
  // it in place.
  CompBuf *buf = compbuf_new(ibuf->width, ibuf->height, CBUF_RGBA, true);
  if (!buf) {
    return nullptr;
  }
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  // Counts floats, four per pixel, so the byte pixels must hold four channels as well.
  const size_t count = compbuf_float_count(buf);
  for (size_t a = 0; a < count; a++) {
    buf->rect[a] = float(bytes[a]) / 255.0f;
  }
  return buf;
}

/* The image's float pixels, made from its bytes once under the image lock when missing. */
static const float *cmp_image_float_pixels(ImBuf *ibuf)
{
  // Checking and converting under the same lock keeps a second thread from converting again or
  // from reading a pointer that is still being set up. Null comes back if no floats could be made.
  QVI_threads_lock_global(QVI_LOCK_IMAGE);
  if (!ibuf->float_pixels) {
    IMB_byte_to_float_rect(ibuf);
  }
  const float *rect = ibuf->float_pixels;
  QVI_threads_unlock_global(QVI_LOCK_IMAGE);
  return rect;
}

// The buffer gets no storage of its own and only points at rect, so whoever owns rect must keep it
// alive and nobody may write through the buffer.
static CompBuf *cmp_image_borrow(float *rect, int width, int height, int type)
{
  CompBuf *buf = compbuf_new(width, height, type, false);
  if (buf) {
    buf->rect = rect;
  }
  return buf;
}

/* Pixels of the image's or result's size, cropped to the border with the crop bit, else borrowed. A null
 * result with *r_empty set means the crop region was empty. */
static CompBuf *cmp_crop_or_borrow(const RenderData *rd, float *rect, int width, int height,
                                int type, bool *r_empty)
{
  // Cropping needs both the render data and the bit. Without them the whole rect is wrapped as it
  // is.
  if (rd && (rd->scemode & R_COMP_CROP)) {
    int winx, winy;
    rcti disprect;
    render_scene_size(rd, &winx, &winy, &disprect);
    // A border with xmin 100 and xmax 100 has no width and counts as empty. The flag is set here
    // but never cleared, so callers must start it at false.
    if (disprect.xmax <= disprect.xmin || disprect.ymax <= disprect.ymin) {
      *r_empty = true;
      return nullptr;
    }
    return compbuf_from_rect_region(&disprect, rect, width, height, type);
  }
  return cmp_image_borrow(rect, width, height, type);
}

// Any count other than 1 or 3 is taken as RGBA.
static int cmp_type_of_channels(int channels)
{
  switch (channels) {
    case 1:
      return CBUF_VALUE;
    case 3:
      return CBUF_VECTOR3;
  }
  return CBUF_RGBA;
}

/* Which pass fills each output after Alpha, and the channel type of its buffer. */
struct CmpPassOutput {
  // index is the position in cmp_image_out, passtype the bit tested in pass flags, and buftype
  // says how many floats each pixel of the pass holds.
  int index, passtype, buftype;
};
// The buffer type need not match the socket type: Speed is a vector socket but its pass is read
// with four channels, while Diffuse is a colour socket fed with three. Only the Render Layers path
// uses buftype; multilayer images take their type from the channel count of the image buffer.
// Indices must be kept in step with cmp_image_out.
static const CmpPassOutput cmp_pass_outputs[] = {
    {2, RE_PASS_Z, CBUF_VALUE},          {3, RE_PASS_NORMAL, CBUF_VECTOR3},
    {4, RE_PASS_UV, CBUF_VECTOR3},       {5, RE_PASS_VECTOR, CBUF_RGBA},
    {6, RE_PASS_RGBA, CBUF_RGBA},        {7, RE_PASS_DIFFUSE, CBUF_VECTOR3},
    {8, RE_PASS_SPEC, CBUF_VECTOR3},     {9, RE_PASS_SHADOW, CBUF_VECTOR3},
    {10, RE_PASS_AO, CBUF_VECTOR3},      {11, RE_PASS_REFLECT, CBUF_VECTOR3},
    {12, RE_PASS_REFRACT, CBUF_VECTOR3}, {13, RE_PASS_INDIRECT, CBUF_VECTOR3},
    {14, RE_PASS_INDEXOB, CBUF_VALUE},   {15, RE_PASS_MIST, CBUF_VALUE},
    {16, RE_PASS_EMIT, CBUF_VECTOR3},    {17, RE_PASS_ENVIRONMENT, CBUF_VECTOR3},
};

/* The image buffer's pixels as a buffer (colour managed or not, cropped or borrowed); null when
 * it has none. */
static CompBuf *cmp_image_buffer_of(const RenderData *rd, ImBuf *ibuf)
{
  // Without render data the image is treated as unmanaged, and its bytes are preferred over any
  // floats.
  const bool managed = rd && (rd->color_mgt_flag & R_COLOR_MANAGEMENT);
  CompBuf *stackbuf = nullptr;
  bool empty = false;
  if (!managed && ibuf->byte_pixels) {
    stackbuf = cmp_image_bytes_plain(ibuf);
    // The rebuilt bytes already form an owned buffer, so the helper is called only when it will
    // really crop. With the bit off it would borrow from the buffer that is released just below.
    if (stackbuf && rd && (rd->scemode & R_COMP_CROP)) {
      CompBuf *plain = stackbuf;
      stackbuf = cmp_crop_or_borrow(rd, plain->rect, plain->width, plain->height, CBUF_RGBA,
                                    &empty);
      compbuf_release(plain);
    }
  }
  else if (const float *rect = cmp_image_float_pixels(ibuf)) {
    // A missing channel count falls back to 4.
    const int channels = ibuf->channel_count > 0 ? ibuf->channel_count : 4;
    stackbuf = cmp_crop_or_borrow(rd, const_cast<float *>(rect), ibuf->width, ibuf->height,
                                  cmp_type_of_channels(channels), &empty);
  }
  return stackbuf;
}

/* One pass of the user's layer of a multilayer image: the user is pointed at the pass and
 * the image buffer read for it. Null when the layer has no such pass. */
static CompBuf *cmp_multilayer_pass(const RenderData *rd, Image *ima, ImageUser *iuser,
                                    RenderLayer *rl, int passtype)
{
  // Counts the passes ahead of the wanted one. With Combined, Z and Normal in the list, looking
  // for Normal ends with n at 2.
  int n = 0;
  RenderPass *rpass = static_cast<RenderPass *>(rl->passes.first);
  for (; rpass && rpass->type != passtype; rpass = rpass->next) {
    n++;
  }
  if (!rpass) {
    return nullptr;
  }
  // The user must point at the pass before the next two calls, which work from it. This changes
  // the node's stored user, which stays on the last pass that was found.
  iuser->pass = short(n);
  QKE_image_multilayer_pass_of_user(ima->rr, iuser);
  ImBuf *ibuf = QKE_image_get_buffer(ima, iuser);
  return ibuf ? cmp_image_buffer_of(rd, ibuf) : nullptr;
}

// The type alone is not enough: the layers are read from rr, so it must exist too.
static bool cmp_image_is_multilayer(const Image *ima)
{
  return ima->type == IMA_TYPE_MULTILAYER && ima->rr;
}

// A multilayer file gives one buffer per linked pass, while a plain picture gives colour and
// perhaps depth. Both then share the premultiply, alpha and preview steps at the end.
static void cmp_image_exec(void *data, bNode *node, bNodeStack **, bNodeStack **out)
{
  RenderData *rd = static_cast<RenderData *>(data);
  Image *ima = reinterpret_cast<Image *>(node->id);
  ImageUser *iuser = static_cast<ImageUser *>(node->storage);
  if (!ima || !iuser) {
    return;
  }
  // Sets the user's frame before anything is loaded through it; frame 1 stands in when there is no
  // render data.
  QKE_image_user_compute_frame(iuser, rd ? rd->cfra : 1, 0);
  /* a first load is what tells a multilayer file from a picture */
  ImBuf *ibuf = cmp_image_is_multilayer(ima) ? nullptr : QKE_image_get_buffer(ima, iuser);
  CompBuf *stackbuf = nullptr;
  // Asked a second time because the load just above may have filled in the type and rr. On such a
  // first run ibuf is set as well, so this test has to come before the one on ibuf.
  if (cmp_image_is_multilayer(ima)) {
    RenderLayer *rl =
        static_cast<RenderLayer *>(QVI_list_link_at(&ima->rr->layers, iuser->layer));
    // The stored layer index may lie past the end of the file's list; all outputs are then left
    // alone.
    if (!rl) {
      return;
    }
    stackbuf = cmp_multilayer_pass(rd, ima, iuser, rl, RE_PASS_COMBINED);
    // Only linked outputs are read. A pass the layer lacks stores null.
    for (const CmpPassOutput &pass : cmp_pass_outputs) {
      if (out[pass.index]->hasoutput) {
        out[pass.index]->data = cmp_multilayer_pass(rd, ima, iuser, rl, pass.passtype);
      }
    }
    ibuf = nullptr; /* the passes carry their own depth */
  }
  else if (ibuf) {
    stackbuf = cmp_image_buffer_of(rd, ibuf);
  }
  // Without a Combined pass the node stops here, but pass outputs stored by the loop above stay in
  // place.
  if (!stackbuf) {
    return;
  }
  if (stackbuf->type == CBUF_RGBA && (ima->flag & IMA_DO_PREMUL)) {
    // An uncropped float image is still the image's own memory, so it is copied before the
    // multiply. Otherwise each run would darken the shared pixels further.
    if (!stackbuf->owns_rect) {
      CompBuf *own = compbuf_duplicate(stackbuf);
      compbuf_release(stackbuf);
      stackbuf = own;
    }
    if (stackbuf) {
      compbuf_premultiply(stackbuf, false);
    }
  }
  // Reached with null when the copy could not be made.
  if (!stackbuf) {
    return;
  }
  out[0]->data = stackbuf;
  // For a multilayer image ibuf is null by now, so this cannot replace the Z pass stored in the
  // loop. Depth goes through the same crop as the colour, which keeps the two the same size.
  if (ibuf && out[2]->hasoutput && ibuf->z_float) {
    bool empty = false;
    out[2]->data = cmp_crop_or_borrow(rd, ibuf->z_float, ibuf->width, ibuf->height, CBUF_VALUE,
                                      &empty);
  }
  // Alpha is read from channel 3 of the final, possibly cropped, buffer.
  if (out[1]->hasoutput) {
    out[1]->data = compbuf_channel_to_value(stackbuf, 3);
  }
  node_preview_update(rd, node, stackbuf);
}

static void cmp_image_init(bNode *node)
{
  // Gives the node the user that cmp_image_exec requires; the standard storage callbacks free and
  // copy it.
  ImageUser *iuser = MEM_calloc_struct<ImageUser>("node image user");
  iuser->frames = 1;
  iuser->sfra = 1;
  iuser->fie_ima = 2;
  iuser->ok = 1;
  node->storage = iuser;
}


// Hands out the layer's colour as Image, its alpha, and then each linked pass. The caller must
// have checked that rl->rect is set and must hold the result for reading.
static void cmp_rlayers_outputs(const RenderData *rd, RenderResult *rr, RenderLayer *rl,
                                bNode *node, bNodeStack **out)
{
  bool empty = false;
  CompBuf *stackbuf = cmp_crop_or_borrow(rd, rl->rect, rr->resolution_x, rr->resolution_y,
                                      CBUF_RGBA, &empty);
  // An empty crop border is reported and ends the node; a null buffer without the flag, as after a
  // failed allocation, ends it silently.
  if (empty) {
    std::printf("Error; Preview Panel in UV Window returns zero sized image\n");
    return;
  }
  if (!stackbuf) {
    return;
  }
  // Colour and passes carry the same offset from the render result, so they stay aligned with each
  // other.
  stackbuf->offset_x = rr->offset_x;
  stackbuf->offset_y = rr->offset_y;
  out[0]->data = stackbuf;
  if (out[1]->hasoutput) {
    out[1]->data = compbuf_channel_to_value(stackbuf, 3);
  }
  for (const CmpPassOutput &pass : cmp_pass_outputs) {
    if (!out[pass.index]->hasoutput) {
      continue;
    }
    // A pass that was not rendered has no rect, and its output is left unset.
    if (float *rect = RE_layer_pass_rect(rl, pass.passtype)) {
      // The flag is not checked again: the border is the same one that was found non-empty for the
      // colour.
      CompBuf *buf = cmp_crop_or_borrow(rd, rect, rr->resolution_x, rr->resolution_y, pass.buftype,
                                     &empty);
      if (buf) {
        buf->offset_x = rr->offset_x;
        buf->offset_y = rr->offset_y;
      }
      out[pass.index]->data = buf;
    }
  }
  node_preview_update(rd, node, stackbuf);
}

// Finds the render of the node's scene by name, takes its result for reading, picks the layer and
// lets cmp_rlayers_outputs fill the sockets.
static void cmp_rlayers_exec(void *data, bNode *node, bNodeStack **, bNodeStack **out)
{
  const RenderData *rd = static_cast<const RenderData *>(data);
  Scene *scene = reinterpret_cast<Scene *>(node->id);
  // The lookup skips the two leading characters of the ID name. No scene, no render data or no
  // such render means no output.
  RenderSession *re = scene && rd ? RE_render_by_name(scene->id.name + 2) : nullptr;
  if (!re) {
    return;
  }
  if (RenderResult *rr = RE_result_acquire_read(re)) {
    // custom1 is an index into the scene's layers, and the name found there selects the layer in
    // the result, so the two lists need not have the same order.
    const SceneRenderLayer *srl = static_cast<const SceneRenderLayer *>(
        QVI_list_link_at(&scene->r.layers, node->custom1));
    RenderLayer *rl = srl ? RE_result_layer_by_name(rr, srl->name) : nullptr;
    if (rl && rl->rect) {
      cmp_rlayers_outputs(rd, rr, rl, node, out);
    }
  }
  // Runs whether or not the acquire returned a result, and must stay outside the block above so
  // that each acquire has its release.
  RE_result_release(re);
}

// Fills r_type for the two node types handled here and returns false for others, leaving r_type
// untouched. Both share one output table, so a socket index means the same pass in either node.
bool cmp_node_image_type(int type, bNodeType *r_type)
{
  if (type == CMP_NODE_R_LAYERS) {
    *r_type = node_type_base(type, "Render Layers", NODE_CLASS_INPUT,
                             NODE_PREVIEW | NODE_OPTIONS, 150.0f, 100.0f, 300.0f, nullptr,
                             cmp_image_out, "", cmp_rlayers_exec);
    return true;
  }
  if (type != CMP_NODE_IMAGE) {
    return false;
  }
  *r_type = node_type_base(type, "Image", NODE_CLASS_INPUT, NODE_PREVIEW | NODE_OPTIONS, 120.0f,
                           80.0f, 300.0f, nullptr, cmp_image_out, "ImageUser", cmp_image_exec);
  // Render Layers returned earlier without these because it declares no storage; they must follow
  // the assignment above, which overwrites the struct.
  r_type->initfunc = cmp_image_init;
  r_type->freestoragefunc = QKE_node_storage_free_standard;
  r_type->copystoragefunc = QKE_node_storage_copy_standard;
  return true;
}

/* Outputs from 2 on whose pass is missing from passflag become unavailable; the others, and
 * Image and Alpha, available. */
static void cmp_force_passes(bNode *node, int passflag)
{
  // Follows the socket's place in the list, which has to match the order of cmp_image_out.
  int index = 0;
  for (bNodeSocket *sock = static_cast<bNodeSocket *>(node->outputs.first); sock;
       sock = sock->next, index++) {
    // Cleared first, so a pass that has come back becomes available again.
    sock->flag &= ~SOCK_UNAVAIL;
    for (const CmpPassOutput &pass : cmp_pass_outputs) {
      // Image and Alpha have no row in the table and so are never hidden. With just RE_PASS_Z in
      // passflag, output 2 stays and outputs 3 to 17 are hidden.
      if (pass.index == index && !(passflag & pass.passtype)) {
        sock->flag |= SOCK_UNAVAIL;
      }
    }
  }
}

// Brings the sockets of each Render Layers and Image node in line with the passes its source
// offers. Other node types are skipped, and a null tree is ignored.
void QKE_node_tree_force_hidden_passes(bNodeTree *ntree, Scene *curscene)
{
  if (!ntree) {
    return;
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->type == CMP_NODE_R_LAYERS) {
      // A node without a scene of its own follows the current scene.
      Scene *sce = node->id ? reinterpret_cast<Scene *>(node->id) : curscene;
      const SceneRenderLayer *srl =
          sce ? static_cast<const SceneRenderLayer *>(QVI_list_link_at(&sce->r.layers, node->custom1))
              : nullptr;
      // If the layer index finds nothing, the sockets keep their present flags.
      if (srl) {
        cmp_force_passes(node, srl->passflag);
      }
    }
    else if (node->type == CMP_NODE_IMAGE) {
      const Image *ima = reinterpret_cast<const Image *>(node->id);
      const ImageUser *iuser = static_cast<const ImageUser *>(node->storage);
      // Starting from 0 hides every output after Alpha when there is no image, or when a
      // multilayer image has no rr yet.
      int passflag = 0;
      if (ima && ima->rr) {
        // Layer 0 is used when the node has no image user.
        const RenderLayer *rl = static_cast<const RenderLayer *>(
            QVI_list_link_at(&ima->rr->layers, iuser ? iuser->layer : 0));
        passflag = rl ? rl->pass_flags : 0;
      }
      else if (ima && ima->type != IMA_TYPE_MULTILAYER) {
        // A plain picture can offer depth besides its colour, so Z alone stays available.
        passflag = RE_PASS_Z;
      }
      cmp_force_passes(node, passflag);
    }
  }
}
