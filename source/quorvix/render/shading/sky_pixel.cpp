/*
 * Builds the background colour of a pixel in layers: a base from the background image or the
 * world's horizon and zenith colours, then the skies of sun lamps blended over it.
 * render_sky_pixel() directs this, choosing the direction and derivatives that suit the sky type
 * before it asks for the gradient. The sun step comes last because it mixes into the colour
 * already present. Atmosphere is a separate entry that alters an already shaded colour by its
 * distance.
 */
#include "sky_pixel.h"

#include "RE_render_types.h"
#include "render_lamp.h"
#include "tile_view.h"

#include "QKE_material_render.h"
#include "group_types.h"
#include "lamp_types.h"
#include "object_types.h"

#include <cmath>

namespace
{

/* RenderData.bufflag: use the background image. */
const short re_bufflag_backbuf = 0x1;
/* SunSkyRecord.effect_type bits. */
const short re_sun_effect_sky = 0x1;

// Returns the length from before the division, which render_sky_pixel() needs to rescale its
// derivatives; a zero vector stays zero and returns 0.
float normalize(float v[3])
{
  const float d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (d > 1.0e-35f) {
    const float len = std::sqrt(d);
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
    return len;
  }
  v[0] = v[1] = v[2] = 0.0f;
  return 0.0f;
}

/* The direction as a row vector times the camera rotation. */
void rotate_to_world(float out[3], const float in[3])
{
  const float(*m)[3] = render_active->camera_rotation;
  for (int k = 0; k < 3; k++) {
    out[k] = in[0] * m[0][k] + in[1] * m[1][k] + in[2] * m[2][k];
  }
}

} // namespace

void render_sky_view(float col[3], const float *position, const float view[3],
                     const float *derivatives, int thread)
{
  const World &wrld = render_active->world;
  float mixf;
  int sky_flag = RE_SKY_FLAG_UP;
  if (wrld.skytype & WO_SKYREAL) {
    const float *up = render_active->up_vector;
    const float d = view[0] * up[0] + view[1] * up[1] + view[2] * up[2];
    // The blend is 0 at the horizon and 1 both straight up and straight down; sky_flag alone tells
    // the textures which half is seen.
    mixf = std::fabs(d);
    sky_flag = d >= 0.0f ? RE_SKY_FLAG_UP : 0;
  }
  else if (wrld.skytype & WO_SKYPAPER) {
    mixf = 0.5f * view[1] + 0.5f;
  }
  else {
    // Zero at view y = -0.5 and 1 at y = 0.5; higher views exceed 1 (y = 0.9 gives 1.4) and are
    // cut back by the clamp further down.
    mixf = std::fabs(view[1] + 0.5f);
  }
  float hor[3] = {wrld.horr, wrld.horg, wrld.horb};
  float zen[3] = {wrld.zenr, wrld.zeng, wrld.zenb};
  if ((wrld.skytype & RE_WO_SKYTEX)) {
    float lo[3] = {view[0], view[1], view[2]};
    if (wrld.skytype & WO_SKYREAL) {
      float turned[3];
      // Textures of a real sky are looked up by world direction, with y and z exchanged, so they
      // stay fixed when the camera turns.
      rotate_to_world(turned, view);
      lo[0] = turned[0];
      lo[1] = turned[2];
      lo[2] = turned[1];
    }
    world_textures_apply(position, lo, derivatives, hor, zen, &mixf, sky_flag, thread);
  }
  if (mixf > 1.0f) {
    mixf = 1.0f;
  }
  if (wrld.skytype & WO_SKYBLEND) {
    for (int k = 0; k < 3; k++) {
      col[k] = (1.0f - mixf) * hor[k] + mixf * zen[k];
    }
  }
  else {
    for (int k = 0; k < 3; k++) {
      // Without blending the horizon colour is used alone, including what the textures did to it.
      col[k] = hor[k];
    }
  }
}

void render_sun_view(float col[3], const float view[3])
{
  bool have_dir = false;
  float s[3] = {0.0f, 0.0f, 0.0f};
  for (GroupObject *go = static_cast<GroupObject *>(render_active->lights.first); go;
       go = go->next) {
    RenderLamp *lar = static_cast<RenderLamp *>(go->lampren);
    if (lar == nullptr || lar->type != LA_SUN || lar->sunsky == nullptr ||
        !(lar->sunsky->effect_type & re_sun_effect_sky)) {
      continue;
    }
    // The world direction is the same for the whole loop, so it is worked out once, at the first
    // lamp that shows a sky. Directions below the horizon are flattened onto it and renormalised.
    if (!have_dir) {
      float v[3] = {view[0], view[1], view[2]};
      normalize(v);
      rotate_to_world(s, v);
      if (s[2] < 0.0f) {
        s[2] = 0.0f;
      }
      normalize(s);
      have_dir = true;
    }
    float rgb[3];
    sky_rgb_dir(lar->sunsky, s, rgb);
    /* The blend settings stay on the lamp; the record holds the model's state. */
    const Lamp *la = static_cast<const Lamp *>(go->ob->data);
    // Lamps blend one after another over the running colour, so their order in the list can affect
    // the result.
    QKE_color_mix_by_mode(la->skyblendtype, &col[0], &col[1], &col[2], la->skyblendfac, rgb);
  }
}

void render_sky_background_image(float col[4], float x, float y)
{
  // Cleared first, so that a session without a background image yields transparent black.
  col[0] = col[1] = col[2] = col[3] = 0.0f;
  const RenderSession &r = *render_active;
  if (r.backbuf_image) {
    backbuf_image_sample(r.backbuf_image, x / float(r.win_width), y / float(r.win_height),
                         1.0f / float(r.win_width), 1.0f / float(r.win_height), col);
  }
}

void render_sky_pixel(float col[4], float x, float y, int thread)
{
  const RenderSession &r = *render_active;
  const World &wrld = r.world;
  float view[3];
  pixel_view_vector(view, x, y);
  if (r.settings.bufflag & re_bufflag_backbuf) {
    render_sky_background_image(col, x, y);
  }
  else {
    if (wrld.skytype & (WO_SKYBLEND | RE_WO_SKYTEX)) {
      float dir[3], deriv[2] = {0.0f, 0.0f};
      if (wrld.skytype & WO_SKYPAPER) {
        // Paper skies use the position in the window instead of the view ray: x from 0 to
        // win_width maps to -1 to 1, so x = 200 of 800 gives -0.5.
        dir[0] = 2.0f * x / float(r.win_width) - 1.0f;
        dir[1] = 2.0f * y / float(r.win_height) - 1.0f;
        dir[2] = 0.0f;
        deriv[0] = 1.0f / float(r.win_width);
        deriv[1] = 1.0f / float(r.win_height);
      }
      else {
        dir[0] = view[0];
        dir[1] = view[1];
        dir[2] = view[2];
        const float len = normalize(dir);
        if ((wrld.skytype & RE_WO_SKYTEX) && len > 0.0f) {
          // The per-pixel steps belong to the unnormalised view vector, so they are divided by the
          // same length as the direction.
          deriv[0] = -r.view_dx / len;
          deriv[1] = -r.view_dy / len;
        }
      }
      render_sky_view(col, nullptr, dir, deriv, thread);
    }
    else {
      col[0] = wrld.horr;
      col[1] = wrld.horg;
      col[2] = wrld.horb;
    }
    // render_sky_view() writes three channels, so alpha is set here: a world sky counts as
    // uncovered, while the image branch keeps the sampled alpha.
    col[3] = 0.0f;
  }
  render_sun_view(col, view);
}

void render_atmosphere_pixel(const SunSkyRecord *record, float col[3], float x, float y,
                             float distance)
{
  float view[3];
  pixel_view_vector(view, x, y);
  // atmosphere_shade() takes a dot product with this vector as a cosine, so it has to have unit
  // length.
  normalize(view);
  atmosphere_shade(record, view, distance, col);
}
