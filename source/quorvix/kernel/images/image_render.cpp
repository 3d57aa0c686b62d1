/* Images that show render results: multilayer files and sequence frames (their passes become
 * buffers), the render-result viewer sharing the renderer's pixels, and the render slots.
 * Pixels of results are shared by pointer, except for multilayer sequence frames, whose
 * results are replaced frame by frame. */

#include "QKE_image.h"

#include "QKE_image_hooks.h"
#include "QKE_render_result.h"
#include "image_intern.h"

#include "IMB_exr.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QVI_threads.h"

#include "scene_types.h"

#include <atomic>
#include <cstdio>
#include <cstring>

static bool qke_slot_valid(int slot)
{
  return slot >= 0 && slot < IMA_MAX_RENDER_SLOT;
}

static QKE_RenderResultView qke_result_view(RenderResult *rr)
{
  QKE_RenderResultView view = {};
  if (rr && QKE_image_render_hooks.result_view) {
    QKE_image_render_hooks.result_view(rr, &view);
  }
  return view;
}

static QKE_RenderPassView qke_pass_view(RenderPass *rp)
{
  QKE_RenderPassView view = {};
  if (rp && QKE_image_render_hooks.pass_view) {
    QKE_image_render_hooks.pass_view(rp, &view);
  }
  return view;
}

static RenderLayer *qke_layer_at(RenderResult *rr, int index)
{
  return (rr && QKE_image_render_hooks.result_layer_at)
             ? QKE_image_render_hooks.result_layer_at(rr, index)
             : nullptr;
}

static RenderPass *qke_pass_at(RenderLayer *rl, int index)
{
  return (rl && QKE_image_render_hooks.layer_pass_at)
             ? QKE_image_render_hooks.layer_pass_at(rl, index)
             : nullptr;
}

static RenderSession *qke_render_of_scene(const Scene *scene)
{
  return (scene && QKE_image_render_hooks.render_by_name)
             ? QKE_image_render_hooks.render_by_name(scene->id.name)
             : nullptr;
}

static void qke_result_free(RenderResult *rr)
{
  if (rr && QKE_image_render_hooks.result_free) {
    QKE_image_render_hooks.result_free(rr);
  }
}

/* Passes are numbered across all layers; the user's layer and pass pick one of them. */
RenderPass *QKE_image_multilayer_pass_of_user(RenderResult *rr, ImageUser *iuser)
{
  if (!rr) {
    return nullptr;
  }
  if (iuser) {
    int count = 0;
    RenderLayer *rl = nullptr;
    for (int layer = 0; (rl = qke_layer_at(rr, layer)); layer++) {
      RenderPass *rp = nullptr;
      for (int pass = 0; (rp = qke_pass_at(rl, pass)); pass++, count++) {
        if (layer == iuser->layer && pass == iuser->pass) {
          iuser->multi_index = short(count);
          return rp;
        }
      }
    }
    iuser->multi_index = 0;
  }
  return qke_pass_at(qke_layer_at(rr, 0), 0);
}

void qke_image_multilayer_create(ImBuf *ibuf, Image *ima, int frame)
{
  RenderResult *rr = nullptr;
  if (QKE_image_render_hooks.multilayer_convert) {
    rr = QKE_image_render_hooks.multilayer_convert(ibuf->owner_data, ibuf->width, ibuf->height);
  }
  IMB_exr_handle_free(ibuf->owner_data);
  ibuf->owner_data = nullptr;
  /* A result made earlier from another file would be lost otherwise. */
  if (ima->rr && ima->rr != rr) {
    qke_result_free(ima->rr);
  }
  ima->rr = rr;
  if (rr) {
    rr->framenr = frame;
  }
}

/* 1. A new frame (or no result yet) loads the frame's file into a fresh result; a plain picture
 *    there turns the image into a plain sequence.
 * 2. The user's pass becomes a buffer with its own copy of the pixels. */
ImBuf *qke_image_load_sequence_multilayer(Image *ima, ImageUser *iuser, int frame)
{
  ImBuf *ibuf = nullptr;
  if (!ima->rr || qke_result_view(ima->rr).framenr != frame) {
    RenderResult *old = ima->rr;
    ima->rr = nullptr;
    ibuf = qke_image_load_sequence_frame(ima, iuser, frame);
    if (ibuf) {
      ima->type = IMA_TYPE_IMAGE;
      std::printf("error, multi is normal image\n");
    }
    if (!ima->rr) {
      ima->rr = old;
    } else {
      qke_result_free(old);
    }
  }

  if (ima->rr) {
    RenderPass *rpass = QKE_image_multilayer_pass_of_user(ima->rr, iuser);
    if (rpass) {
      const QKE_RenderResultView rr = qke_result_view(ima->rr);
      const QKE_RenderPassView pass = qke_pass_view(rpass);
      ImBuf *pass_buf = IMB_imbuf_create(rr.width, rr.height, 32, 0);
      if (pass_buf) {
        if (pass.rect && pass.channels > 0 && rr.width > 0 && rr.height > 0) {
          const size_t floats = size_t(rr.width) * size_t(rr.height) * size_t(pass.channels);
          pass_buf->float_pixels =
              static_cast<float *>(MEM_alloc_block(floats * sizeof(float), "image pass pixels"));
          if (pass_buf->float_pixels) {
            std::memcpy(pass_buf->float_pixels, pass.rect, floats * sizeof(float));
            pass_buf->kind_flags |= IMBUF_FLOAT_PIXELS;
            pass_buf->owned_flags |= IMBUF_FLOAT_PIXELS;
          }
        }
        pass_buf->channel_count = pass.channels;
        qke_image_init_after_load(ima, pass_buf);
        QKE_image_buffer_assign(ima, pass_buf, frame, iuser ? iuser->multi_index : 0);
        ibuf = pass_buf;
      }
    }
  } else {
    ima->ok = IMA_OK_FAILED;
  }
  if (iuser) {
    iuser->ok = ima->ok;
  }
  return ibuf;
}

/* 1. Without a result, load the file: it either becomes the result or is a plain picture.
 * 2. The user's pass becomes a buffer sharing the pass's pixels. */
ImBuf *qke_image_load_multilayer(Image *ima, ImageUser *iuser)
{
  ImBuf *ibuf = nullptr;
  if (!ima->rr) {
    ibuf = qke_image_load_single_file(ima, iuser, 0);
    if (ibuf) {
      ima->type = IMA_TYPE_IMAGE;
    }
  }
  if (ima->rr) {
    RenderPass *rpass = QKE_image_multilayer_pass_of_user(ima->rr, iuser);
    if (rpass) {
      const QKE_RenderResultView rr = qke_result_view(ima->rr);
      const QKE_RenderPassView pass = qke_pass_view(rpass);
      ImBuf *pass_buf = IMB_imbuf_create(rr.width, rr.height, 32, 0);
      if (pass_buf) {
        qke_image_init_after_load(ima, pass_buf);
        pass_buf->float_pixels = pass.rect;
        pass_buf->kind_flags |= IMBUF_FLOAT_PIXELS;
        pass_buf->channel_count = pass.channels;
        pass_buf->colour_profile = 1;
        QKE_image_buffer_assign(ima, pass_buf, 0, iuser ? iuser->multi_index : QKE_IMAGE_NO_INDEX);
        ibuf = pass_buf;
      }
    }
  }
  if (!ibuf) {
    ima->ok = IMA_OK_FAILED;
  }
  if (iuser) {
    iuser->ok = ima->ok;
  }
  return ibuf;
}

static short qke_slot_load(short &slot)
{
  return std::atomic_ref<short>(slot).load(std::memory_order_relaxed);
}

bool QKE_image_render_slot_is_live(Image *ima)
{
  return qke_slot_load(ima->render_slot) == qke_slot_load(ima->last_render_slot);
}

void QKE_image_render_slot_show(Image *ima, int slot)
{
  std::atomic_ref<short>(ima->render_slot).store(short(slot), std::memory_order_relaxed);
}

/* 1. The render of the user's scene; the live result when the shown slot holds it, else the
 *    stored slot's.
 * 2. Nothing for an empty result.
 * 3. A live result is handed out under the render-result image lock.
 * 4. The pixels: the combined result, or the chosen layer and pass.
 * 5. One buffer, reused, points at them without copying. */
ImBuf *qke_image_render_result_buffer(Image *ima, ImageUser *iuser, void **lock_r)
{
  if (!iuser || !iuser->scene || !lock_r) {
    return nullptr;
  }
  const QKE_ImageRenderHooks &render = QKE_image_render_hooks;
  RenderSession *re = qke_render_of_scene(iuser->scene);
  if (!re) {
    return nullptr;
  }
  const int shown = qke_slot_load(ima->render_slot);
  const bool from_render = shown == qke_slot_load(ima->last_render_slot);
  QKE_RenderResultView view = {};
  if (from_render) {
    if (render.result_image_acquire) {
      render.result_image_acquire(re, &view);
    }
  } else if (qke_slot_valid(shown) && ima->renders[shown]) {
    view = qke_result_view(ima->renders[shown]);
  }

  if (view.width <= 0 || view.height <= 0) {
    if (from_render && render.result_release) {
      render.result_release(re);
    }
    return nullptr;
  }
  if (from_render) {
    QVI_threads_lock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
    *lock_r = re;
  }

  unsigned int *rect32 = view.rect32;
  float *rectf = view.rectf;
  float *rectz = view.rectz;
  int channels = 4;
  float dither = iuser->scene->r.dither_intensity;

  if (qke_layer_at(view.result, 0) && !(view.has_composite && iuser->layer == 0)) {
    const int layer = view.has_composite ? iuser->layer - 1 : iuser->layer;
    if (RenderLayer *rl = layer >= 0 ? qke_layer_at(view.result, layer) : nullptr) {
      if (iuser->pass == 0) {
        rectf = rl->rect;
      } else if (RenderPass *rpass = qke_pass_at(rl, iuser->pass - 1)) {
        const QKE_RenderPassView pass = qke_pass_view(rpass);
        rectf = pass.rect;
        channels = pass.channels;
        dither = 0.0f;
      }
      RenderPass *rp = nullptr;
      for (int i = 0; (rp = qke_pass_at(rl, i)); i++) {
        const QKE_RenderPassView pass = qke_pass_view(rp);
        if (pass.type == 2) {
          rectz = pass.rect;
        }
      }
    }
  }

  ImBuf *ibuf = QKE_image_buffer_find(ima, 0, QKE_IMAGE_NO_INDEX);
  if (!ibuf) {
    ibuf = IMB_imbuf_create(view.width, view.height, 32, 0);
    if (!ibuf) {
      return nullptr;
    }
    QKE_image_buffer_assign(ima, ibuf, 0, QKE_IMAGE_NO_INDEX);
  }
  ibuf->width = short(view.width);
  ibuf->height = short(view.height);
  /* Byte pixels made from other floats are stale. */
  if (ibuf->float_pixels != rectf || rect32) {
    IMB_rect_free(ibuf);
  }
  if (rect32) {
    ibuf->byte_pixels = rect32;
    ibuf->kind_flags |= IMBUF_BYTE_PIXELS;
  }
  if (ibuf->float_pixels != rectf) {
    IMB_rect_float_free(ibuf);
  }
  if (rectf) {
    ibuf->float_pixels = rectf;
    ibuf->kind_flags |= IMBUF_FLOAT_PIXELS;
    ibuf->channel_count = channels;
  } else {
    ibuf->float_pixels = nullptr;
    ibuf->kind_flags &= ~IMBUF_FLOAT_PIXELS;
  }
  if (ibuf->z_float != rectz) {
    IMB_zbuf_float_free(ibuf);
  }
  if (rectz) {
    ibuf->z_float = rectz;
    ibuf->kind_flags |= IMBUF_FLOAT_Z;
  } else {
    ibuf->z_float = nullptr;
    ibuf->kind_flags &= ~IMBUF_FLOAT_Z;
  }
  ibuf->dither_amount = dither;
  ima->ok = IMA_OK_LOADED;
  return ibuf;
}

RenderResult *QKE_image_render_result_acquire(Scene *scene, Image *ima)
{
  if (!ima) {
    return nullptr;
  }
  if (ima->rr) {
    return ima->rr;
  }
  if (ima->type != IMA_TYPE_R_RESULT) {
    return nullptr;
  }
  const int shown = qke_slot_load(ima->render_slot);
  if (shown == qke_slot_load(ima->last_render_slot)) {
    RenderSession *re = qke_render_of_scene(scene);
    return (re && QKE_image_render_hooks.result_acquire_read)
               ? QKE_image_render_hooks.result_acquire_read(re)
               : nullptr;
  }
  return qke_slot_valid(shown) ? ima->renders[shown] : nullptr;
}

void QKE_image_render_result_release(Scene *scene, Image *ima)
{
  if (!ima || ima->rr || ima->type != IMA_TYPE_R_RESULT || !QKE_image_render_slot_is_live(ima)) {
    return;
  }
  RenderSession *re = qke_render_of_scene(scene);
  if (re && QKE_image_render_hooks.result_release) {
    QKE_image_render_hooks.result_release(re);
  }
}

/* The live render belongs to last_render_slot. Rendering into another slot first moves the
 * previous render into the last slot's entry. */
void QKE_image_backup_render(Scene *scene, Image *ima)
{
  if (!ima) {
    return;
  }
  const int slot = qke_slot_load(ima->render_slot);
  const int last = qke_slot_load(ima->last_render_slot);
  if (slot != last && qke_slot_valid(slot) && qke_slot_valid(last)) {
    qke_result_free(ima->renders[slot]);
    ima->renders[slot] = nullptr;
    ima->renders[last] = nullptr;
    RenderSession *re = qke_render_of_scene(scene);
    if (re && QKE_image_render_hooks.result_swap) {
      QKE_image_render_hooks.result_swap(re, &ima->renders[last]);
    }
  }
  std::atomic_ref<short>(ima->last_render_slot).store(short(slot), std::memory_order_relaxed);
}
