/*
 * Connects the render textures with the kernel through hooks. RE_texture_types_install fills slots
 * of QKE_texture_hooks, so it has to run before kernel code samples or mixes a texture through
 * them. A plain sample goes through an adapter that copies the result into the kernel's own
 * struct. The background image is read directly instead, between acquiring and releasing its
 * buffer.
 */
#include "RE_texture.h"
#include "HOOK_registry.h"
#include "IMB_imbuf_types.h"
#include "QKE_image.h"
#include "QKE_texture_hooks.h"
#include "image_types.h"

#include "RE_texture_caches.h"
#include "environment_map.h"
#include "image_texture_intern.h"
#include "material_shade.h"
#include "sky_atmosphere.h"
#include "sky_pixel.h"
#include "texture_owner_slots.h"
#include "texture_evaluators.h"

/* The background image behind a render: the box-filtered colour of the image's buffer. */
int backbuf_image_sample(const void *image, float u, float v, float du, float dv, float rgba[4])
{
  Image *ima = const_cast<Image *>(static_cast<const Image *>(image));
  void *lock = nullptr;
  const ImBuf *ibuf = QKE_image_acquire_buffer(ima, nullptr, &lock);
  const bool found = ibuf && (ibuf->byte_pixels || ibuf->float_pixels);
  if (found) {
    image_box_sample(ibuf, u, u + du, v, v + dv, false, false, true, 0, rgba);
  }
  // Reached with or without pixels, so the acquire is paired on both paths; when nothing was
  // found, rgba stays as the caller left it.
  QKE_image_release_buffer(ima, lock);
  return found ? 1 : 0;
}

/* Brushes and texture previews sample textures outside a render. */
static int texture_sample_for_kernel(Tex *tex, const float co[3], QKE_TexSample *result)
{
  TextureSampleResult res = {};
  const int flags = RE_texture_sample_plain(tex, co, nullptr, nullptr, 0, &res);
  result->tin = res.intensity;
  result->tr = res.red;
  result->tg = res.green;
  result->tb = res.blue;
  result->ta = res.alpha;
  // Just the colour bit crosses over, translated to the kernel's constant.
  return (flags & TEX_SAMPLE_COLOUR) ? QKE_TEX_SAMPLE_RGB : 0;
}

void RE_texture_types_install(void)
{
  HOOK_SET(QKE_texture_hooks, texture_sample_plain, texture_sample_for_kernel);
  HOOK_SET(QKE_texture_hooks, texture_mix_value, texture_mix_value);
  HOOK_SET(QKE_texture_hooks, texture_mix_rgb, texture_mix_rgb);
  HOOK_SET(QKE_texture_hooks, texture_slot_sample,
           [](MTex *mtex, const float co[3], float *intensity, float *r, float *g, float *b,
              float *a) { return RE_texture_slot_sample(mtex, co, intensity, r, g, b, a); });
}
