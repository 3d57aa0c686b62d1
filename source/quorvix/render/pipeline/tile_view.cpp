/*
 * Turns window positions and integer z-buffer depths of the session in render_active back into
 * camera space. With a perspective camera the caller first takes a ray from pixel_view_vector,
 * then render_co_from_z stretches that ray to the depth read from the buffer.
 */
#include "tile_view.h"

#include "RE_render_types.h"

#include <cmath>

void pixel_view_vector(float view[3], float x, float y)
{
  const RenderSession &r = *render_active;
  view[2] = -std::fabs(r.clip_start);
  if (r.settings.mode & R_ORTHO) {
    view[0] = view[1] = 0.0f;
    return;
  }
  const bool pano = r.settings.mode & R_PANORAMA;
  if (pano) {
    x -= r.pano_dx_pixels;
  }
  view[0] = r.view_plane.xmin + (r.view_plane.xmax - r.view_plane.xmin) * (x / float(r.win_width));
  view[1] = r.view_plane.ymin +
            (r.view_plane.ymax - r.view_plane.ymin) * (y / float(r.win_height));
  if (pano) {
    // The panorama turns the ray about the y axis, so x and z both change and need the unrotated
    // pair.
    const float u = view[0] + r.pano_dx_view, v = view[2];
    view[0] = r.pano_cos * u + r.pano_sin * v;
    view[2] = r.pano_cos * v - r.pano_sin * u;
  }
}

namespace
{

float depth_to_view_z(int z)
{
  const float(*m)[4] = render_active->win_mat;
  const float zco = float(z) * (1.0f / 2147483648.0f);
  // Solves zco = (m[2][2] * z + m[3][2]) / (m[2][3] * z) for z, which undoes the perspective
  // divide.
  return m[3][2] / (m[2][3] * zco - m[2][2]);
}

} // namespace

void render_co_ortho(float co[3], float x, float y, int z)
{
  const RenderSession &r = *render_active;
  const float(*m)[4] = r.win_mat;
  const float fx = 2.0f / (float(r.win_width) * m[0][0]);
  const float fy = 2.0f / (float(r.win_height) * m[1][1]);
  co[0] = (x - 0.5f * float(r.win_width)) * fx - m[3][0] / m[0][0];
  co[1] = (y - 0.5f * float(r.win_height)) * fy - m[3][1] / m[1][1];
  co[2] = depth_to_view_z(z);
}

void render_co_from_z(float co[3], const float view[3], int z)
{
  co[2] = depth_to_view_z(z);
  // A ray with zero z gives x = y = 0 instead of a division by zero.
  const float f = view[2] != 0.0f ? co[2] / view[2] : 0.0f;
  co[0] = view[0] * f;
  co[1] = view[1] * f;
}

int sample_mask_count(unsigned short mask)
{
  const SampleTables *st = render_active->sample_tables;
  if (st == nullptr) {
    return 0;
  }
  return st->bit_count[mask >> 8] + st->bit_count[mask & 255];
}
