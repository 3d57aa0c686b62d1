/* The compositor File Output node: the Image input, with Z when it matches, written as one
 * file per frame. */
#include <cstdio>
#include <cstring>

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_image_format.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

// The input image is written to disk for the current frame and the node's preview is refreshed.
// The exec callback converts the input to RGBA, lends those pixels to a temporary ImBuf, builds
// the frame's path and calls the image writer. Its settings live in NodeImageFile storage, which
// the init callback fills from the scene.
static bNodeSocketType cmp_file_output_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Z", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

#define NODE_IMAGE_FILE_ZBUF 2
#define IMTYPE_OPENEXR 23

static void cmp_file_output_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **)
{
  RenderData *rd = static_cast<RenderData *>(data);
  NodeImageFile *nif = static_cast<NodeImageFile *>(node->storage);
  CompBuf *input = cmp_stack_buf(in[0]);
  if (!rd || !nif || !input) {
    return;
  }
  // An equal start and end switch the range off, so each frame is written. With 10 and 20, frames
  // 9 and 21 are skipped.
  if (nif->sfra != nif->efra && (rd->cfra < nif->sfra || rd->cfra > nif->efra)) {
    return;
  }
  CompBuf *cbuf = compbuf_convert(input, CBUF_RGBA);
  if (!cbuf) {
    return;
  }
  ImBuf *ibuf = IMB_imbuf_create(cbuf->width, cbuf->height, 32, 0);
  if (ibuf) {
    /* the record borrows the pixels: no owned bits, the buffers keep them */
    ibuf->float_pixels = cbuf->rect;
    ibuf->kind_flags |= IMBUF_FLOAT_PIXELS;
    ibuf->dither_amount = rd->dither_intensity;
    if (rd->color_mgt_flag & R_COLOR_MANAGEMENT) {
      ibuf->colour_profile = 1;
    }
    CompBuf *z = cmp_stack_buf(in[1]);
    // The record has one width and height for colour and depth, so Z is attached only as a
    // single-channel buffer of exactly that size.
    if (z && z->type == CBUF_VALUE && z->width == cbuf->width && z->height == cbuf->height) {
      nif->subimtype |= NODE_IMAGE_FILE_ZBUF;
      ibuf->z_float = z->rect;
      ibuf->kind_flags |= IMBUF_FLOAT_Z;
    }
    char path[1024];
    QKE_image_path_make_frame(path, nif->name, rd->cfra, nif->imtype,
                              (rd->scemode & R_EXTENSION) != 0);
    // The writer takes a single option: the codec for OpenEXR, the quality for other formats.
    const int option = nif->imtype == IMTYPE_OPENEXR ? nif->codec : nif->quality;
    Scene *scene = reinterpret_cast<Scene *>(node->id);
    if (QKE_image_buffer_write(scene, ibuf, path, nif->imtype, nif->subimtype, option)) {
      std::printf("Saved: %s\n", path);
    }
    else {
      std::printf("Cannot save Node File Output to %s\n", path);
    }
    // Released before cbuf, whose pixels the record borrows.
    IMB_imbuf_release(ibuf);
  }
  // The preview is refreshed even when the file could not be written.
  node_preview_update(rd, node, cbuf);
  if (cbuf != input) {
    compbuf_release(cbuf);
  }
}

static void cmp_file_output_init(bNode *node)
{
  NodeImageFile *nif = MEM_calloc_struct<NodeImageFile>("node image file");
  node->storage = nif;
  // Without a scene the storage stays zeroed, so the name is empty and no frame range applies.
  if (Scene *scene = reinterpret_cast<Scene *>(node->id)) {
    std::snprintf(nif->name, sizeof(nif->name), "%s", scene->r.pic);
    nif->imtype = scene->r.imtype;
    nif->subimtype = scene->r.subimtype;
    nif->quality = scene->r.quality;
    nif->sfra = scene->r.sfra;
    nif->efra = scene->r.efra;
  }
}

bool cmp_node_file_output_type(int type, bNodeType *r_type)
{
  if (type != CMP_NODE_OUTPUT_FILE) {
    return false;
  }
  *r_type = node_type_base(type, "File Output", NODE_CLASS_OUTPUT, NODE_PREVIEW | NODE_OPTIONS,
                           140.0f, 80.0f, 300.0f, cmp_file_output_in, nullptr, "NodeImageFile",
                           cmp_file_output_exec);
  // Set after the assignment above, which replaces the whole struct.
  r_type->initfunc = cmp_file_output_init;
  r_type->freestoragefunc = QKE_node_storage_free_standard;
  r_type->copystoragefunc = QKE_node_storage_copy_standard;
  return true;
}
