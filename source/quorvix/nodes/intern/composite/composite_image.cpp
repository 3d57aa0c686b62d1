/* The compositor Image node: an image file's pixels as a buffer, with its alpha and z. */
#include <cstring>

#include "IMB_convert.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_image.h"
#include "QVI_threads.h"
#include "composite_nodes.h"
#include "image_types.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

/* The pass outputs shared with Render Layers. */
static bNodeSocketType cmp_image_out[] = {
    CSOCK_MULTI(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_VALUE, "Z", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    CSOCK_MULTI(SOCK_VECTOR, "UV", 1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    CSOCK_MULTI(SOCK_VECTOR, "Speed", 1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "Diffuse", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "Specular", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "Shadow", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "AO", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "Reflect", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "Refract", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "Indirect", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_VALUE, "IndexOB", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_VALUE, "Mist", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "Emit", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    CSOCK_MULTI(SOCK_RGBA, "Environment", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    NODE_SOCK_END};

/* Plain byte / 255 floats in a buffer of the node's own: the image's shared pixels stay as they
 * are, so two readers of one image never see each other's rebuild. */
static CompBuf *cmp_image_bytes_plain(const ImBuf *ibuf)
{
  // Allocated with its own pixels, so a later step may change them in place without touching the
  // image.
  CompBuf *buf = compbuf_new(ibuf->width, ibuf->height, CBUF_RGBA, true);
  if (!buf) {
    return nullptr;
  }
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  // The count is in floats, not pixels: a 2 by 2 image has 4 pixels of 4 channels, so 16 bytes are
  // read. Byte 51 becomes 0.2 and byte 255 becomes 1.0.
  const size_t count = compbuf_float_count(buf);
  for (size_t a = 0; a < count; a++) {
    buf->rect[a] = float(bytes[a]) / 255.0f;
  }
  return buf;
}

/* The image's float pixels, made from its bytes once under the image lock when missing. */
static const float *cmp_image_float_pixels(ImBuf *ibuf)
{
  // The test and the conversion share one lock, so two threads cannot both find the floats missing
  // and convert. The result is null when there are still no floats afterwards, and the caller then
  // ends without a buffer.
  QVI_threads_lock_global(QVI_LOCK_IMAGE);
  if (!ibuf->float_pixels) {
    IMB_byte_to_float_rect(ibuf);
  }
  const float *rect = ibuf->float_pixels;
  QVI_threads_unlock_global(QVI_LOCK_IMAGE);
  return rect;
}

// Wraps pixels that belong to someone else: the buffer is made without storage and pointed at
// rect. The pixels must outlive the buffer and must not be changed through it.
static CompBuf *cmp_image_borrow(float *rect, int width, int height, int type)
{
  CompBuf *buf = compbuf_new(width, height, type, false);
  if (buf) {
    buf->rect = rect;
  }
  return buf;
}

// One channel maps to a value buffer and three to a vector buffer; any other count is handled as
// RGBA.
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

// Picks the frame, fetches the image buffer, turns it into a stack buffer and derives the other
// outputs from that. Each early return leaves the output data as it was.
static void cmp_image_exec(void *data, bNode *node, bNodeStack **, bNodeStack **out)
{
  RenderData *rd = static_cast<RenderData *>(data);
  Image *ima = reinterpret_cast<Image *>(node->id);
  ImageUser *iuser = static_cast<ImageUser *>(node->storage);
  if (!ima || !iuser) {
    return;
  }
  // Must come before the buffer is fetched, because the fetch goes through this user. Without
  // render data the frame is 1.
  QKE_image_user_compute_frame(iuser, rd ? rd->cfra : 1, 0);
  ImBuf *ibuf = QKE_image_get_buffer(ima, iuser);
  if (!ibuf) {
    return;
  }
  // No render data counts as unmanaged. Unmanaged images with bytes are rebuilt from them even
  // when float pixels exist; the rest use the floats.
  const bool managed = rd && (rd->color_mgt_flag & R_COLOR_MANAGEMENT);
  CompBuf *stackbuf = nullptr;
  if (!managed && ibuf->byte_pixels) {
    stackbuf = cmp_image_bytes_plain(ibuf);
  }
  else if (const float *rect = cmp_image_float_pixels(ibuf)) {
    // A channel count of 0 is read as 4.
    const int channels = ibuf->channel_count > 0 ? ibuf->channel_count : 4;
    stackbuf = cmp_image_borrow(const_cast<float *>(rect), ibuf->width, ibuf->height,
                                cmp_type_of_channels(channels));
  }
  if (!stackbuf) {
    return;
  }
  if (stackbuf->type == CBUF_RGBA && (ima->flag & IMA_DO_PREMUL)) {
    // Borrowed pixels are the image's own, so multiplying them in place would show in other
    // readers and add up with each run: 0.8 at alpha 0.5 would become 0.4, then 0.2. A private
    // copy is made first.
    if (!stackbuf->owns_rect) {
      CompBuf *own = compbuf_duplicate(stackbuf);
      compbuf_release(stackbuf);
      stackbuf = own;
    }
    // Null here means the copy failed; the node then ends without output.
    if (stackbuf) {
      compbuf_premultiply(stackbuf, false);
    }
  }
  if (!stackbuf) {
    return;
  }
  out[0]->data = stackbuf;
  // Indices follow cmp_image_out: 0 is Image, 1 is Alpha, 2 is Z. The depth is borrowed from the
  // image buffer.
  if (out[2]->hasoutput && ibuf->z_float) {
    out[2]->data = cmp_image_borrow(ibuf->z_float, ibuf->width, ibuf->height, CBUF_VALUE);
  }
  // Taken from the finished buffer, channel 3 being the alpha of an RGBA pixel.
  if (out[1]->hasoutput) {
    out[1]->data = compbuf_channel_to_value(stackbuf, 3);
  }
  node_preview_update(rd, node, stackbuf);
}

static void cmp_image_init(bNode *node)
{
  // The exec callback does nothing without this storage, so a new node needs it at once.
  ImageUser *iuser = MEM_calloc_struct<ImageUser>("node image user");
  iuser->frames = 1;
  iuser->sfra = 1;
  iuser->fie_ima = 2;
  iuser->ok = 1;
  node->storage = iuser;
}


bool cmp_node_image_type(int type, bNodeType *r_type)
{
  if (type != CMP_NODE_IMAGE) {
    return false;
  }
  *r_type = node_type_base(type, "Image", NODE_CLASS_INPUT, NODE_PREVIEW | NODE_OPTIONS, 120.0f,
                           80.0f, 300.0f, nullptr, cmp_image_out, "ImageUser", cmp_image_exec);
  // The callbacks are set after node_type_base, whose assignment replaces the whole struct.
  r_type->initfunc = cmp_image_init;
  r_type->freestoragefunc = QKE_node_storage_free_standard;
  r_type->copystoragefunc = QKE_node_storage_copy_standard;
  return true;
}
