/* Halo records: creation from vertices and particles with the texture influence of their
 * material, and the projection of every halo of the database to the image. */
#include "halo.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "RE_texture.h"
#include "zbuf.h"

#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "customdata_types.h"
#include "material_types.h"
#include "object_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cmath>

// Bits of Material.mode that halo_start and the two creation functions read.
static const int halo_mode_ring = 0x100;
static const int halo_mode_lines = 0x200;
static const int halo_mode_xalpha = 0x400;
static const int halo_mode_star = 0x800;
static const int halo_mode_texture = 0x1000;
static const int halo_mode_flare = 0x8000;

// Bits of MTex.mapto: which halo value a texture slot changes. The raymir bit drives the halo's
// size here.
static const short halo_map_colordiff = 0x1;
static const short halo_map_alpha = 0x80;
static const short halo_map_hardness = 0x100;
static const short halo_map_raymir = 0x200;

// 2 to the power 23, minus 1: the largest whole number of 23 bits, which a float still holds
// exactly.
static const float halo_depth_scale = 8388607.0f;

/* The creation steps both kinds share: nullptr when the halo is not made. */
static RenderHalo *halo_start(RenderSession *re, ObjectRen *obr, Material *ma, const float co[3],
                              const float line_end[3], float size, float line_factor, int seed,
                              float line_length_scale)
{
  // All the rejections come before the record is added, so a refused halo leaves neither a gap nor
  // a raised count in obr.
  if (size == 0.0f) {
    return nullptr;
  }
  float ho[4];
  project_point_diagonal(co, re->win_mat, ho);
  const float zn = ho[3];
  // The perspective divide below needs a nonzero w, for the line end as well as for the centre.
  if (zn == 0.0f) {
    return nullptr;
  }
  float ho1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (line_end) {
    project_point_diagonal(line_end, re->win_mat, ho1);
    if (ho1[3] == 0.0f) {
      return nullptr;
    }
  }

  RenderHalo *har = findOrAddHalo(obr, obr->tothalo++);
  QVI_v3_copy(har->co, co);
  har->size = size;
  // Measured from the image centre, without the shift that halo_project_one adds. At width 800 a
  // ratio of 0.5 gives 200 here and 600 there. The line's angle uses differences only, so the
  // shift does not matter to it.
  har->screen_x = 0.5f * float(re->win_width) * (ho[0] / zn);
  har->screen_y = 0.5f * float(re->win_height) * (ho[1] / zn);
  har->depth = int(halo_depth_scale * (ho[2] / zn));
  har->zbuf_depth = int(2147483648.0 * double(ho[2] / zn));

  if (line_end) {
    har->kind |= R_HALO_LINE;
    const float dx = har->screen_x - 0.5f * float(re->win_width) * ho1[0] / ho1[3];
    const float dy = har->screen_y - 0.5f * float(re->win_height) * ho1[1] / ho1[3];
    const float angle = dx == 0.0f ? 0.0f : std::atan2(dy, dx);
    har->line_sin = std::sin(angle);
    har->line_cos = std::cos(angle);
    float d[3];
    QVI_v3_sub(d, co, line_end);
    const float len = QVI_v3_length(d);
    // Points that coincide give no direction. The normal is then zero instead of the result of a
    // division by zero.
    if (QVI_v3_dot(d, d) > 1e-35f) {
      QVI_v3_scale(har->no, d, 1.0f / len);
    }
    else {
      QVI_v3_zero(har->no);
    }
    // Blends the line's length with the given size. With length 4, size 1 and factor 0.5, a vertex
    // halo gets 2.5; a particle halo, whose length scale is 0.5, gets 1.5.
    har->size = line_factor * len * line_length_scale + size * (1.0f - line_factor);
  }

  if (ma->mode & halo_mode_xalpha) {
    har->kind |= R_HALO_EXTREME_ALPHA;
  }
  har->alpha = ma->alpha;
  har->r = ma->r;
  har->g = ma->g;
  har->b = ma->b;
  har->add = static_cast<unsigned char>(int(255.0f * ma->add));
  har->mat = ma;
  har->hardness = ma->har;
  // The seed is kept in one byte, so 300 becomes 44.
  har->seed = static_cast<unsigned char>(seed % 256);
  if (ma->mode & halo_mode_star) {
    har->star_tips = static_cast<unsigned char>(ma->starc);
  }
  if (ma->mode & halo_mode_lines) {
    har->line_number = static_cast<unsigned char>(ma->linec);
  }
  if (ma->mode & halo_mode_ring) {
    har->rings = static_cast<unsigned char>(ma->ringc);
  }
  if (ma->mode & halo_mode_flare) {
    har->flares_sub = ma->flarec;
  }
  return har;
}

// Makes a halo for a mesh vertex. Only the first texture slot counts, and its result replaces
// values directly, without the blend types that halo_from_particle applies. Returns nullptr when
// halo_start refuses the halo.
RenderHalo *halo_from_vertex(RenderSession *re, ObjectRen *obr, Material *ma, const float co[3],
                             const float line_end[3], const float *orco, float size,
                             float line_factor, int seed)
{
  RenderHalo *har = halo_start(re, obr, ma, co, line_end, size, line_factor, seed, 1.0f);
  if (!har) {
    return nullptr;
  }
  const MTex *slot = ma->mtex[0];
  if (!slot || !slot->tex) {
    return har;
  }
  // Here the texture is only marked on the record and is not sampled now, so colour and alpha stay
  // those of the material.
  if (ma->mode & halo_mode_texture) {
    har->textured = 1;
    return har;
  }
  // The original coordinates are used when given, except for normal and object mapping, which keep
  // the halo's position.
  const float *at = co;
  if (orco && slot->texco != TEXCO_NORM && slot->texco != TEXCO_OBJECT) {
    at = orco;
  }
  float t = 0.0f, tr = 0.0f, tg = 0.0f, tb = 0.0f, ta = 0.0f;
  RE_texture_slot_sample(slot, at, &t, &tr, &tg, &tb, &ta);
  if (slot->mapto & halo_map_colordiff) {
    // Texture strength times the slot's factor sets the mix. With t 0.5 and colfac 0.8, f is 0.4,
    // so a red of 1 over a texture red of 0 becomes 0.6.
    const float f = t * slot->colfac;
    har->r = (1.0f - f) * ma->r + f * tr;
    har->g = (1.0f - f) * ma->g + f * tg;
    har->b = (1.0f - f) * ma->b + f * tb;
  }
  if (slot->texco == TEXCO_UV || (slot->mapto & halo_map_alpha)) {
    har->alpha = t;
  }
  return har;
}

/* The slot's pair among the UV layers: the named layer, else the active one. */
static const float *halo_uv_pair(DerivedMesh *dm, const MTex *slot, const float *uv)
{
  const CustomData *fdata = &dm->faceData;
  // The named lookup counts across all layers of the face data, while uv holds pairs for the UV
  // layers only, so the first UV layer's index is subtracted. With first 3 and the named layer at
  // 5, the offset is 2 and the pair starts at uv + 4.
  const int first = CustomData_index_of_first_layer(fdata, CDMTFace);
  if (first < 0) {
    return nullptr;
  }
  int layer = CustomData_index_of_named_layer(fdata, CDMTFace, slot->uvname);
  int offset = layer >= 0 ? layer - first : CustomData_active_offset(fdata, CDMTFace);
  return offset >= 0 ? uv + 2 * offset : nullptr;
}

// Makes a halo for a particle. Unlike a vertex halo, it runs through all texture slots in order,
// each working on the values the one before left, so the slot order changes the result.
RenderHalo *halo_from_particle(RenderSession *re, ObjectRen *obr, DerivedMesh *dm, Material *ma,
                               const float co[3], const float line_end[3], const float *orco,
                               const float *uv, float size, float line_factor, int seed)
{
  RenderHalo *har = halo_start(re, obr, ma, co, line_end, size, line_factor, seed, 0.5f);
  if (!har) {
    return nullptr;
  }
  if ((ma->mode & halo_mode_texture) && ma->mtex[0]) {
    har->textured = 1;
  }
  for (int i = 0; i < MAX_MTEX; i++) {
    const MTex *slot = ma->mtex[i];
    // Skips empty slots and those switched off by their bit in septex.
    if (!slot || !slot->tex || (ma->septex & (1 << i))) {
      continue;
    }
    float at[3];
    if (slot->texco == TEXCO_NORM || slot->texco == TEXCO_GLOB) {
      QVI_v3_copy(at, co);
    }
    else if (slot->texco == TEXCO_OBJECT) {
      QVI_v3_copy(at, co);
      // Moves the point into the space of the slot's object. With no object set, the position is
      // used as it is.
      if (slot->object) {
        float inv[4][4];
        QVI_m4_invert(inv, slot->object->obmat);
        QVI_m4_transform_point(inv, at);
      }
    }
    else if (slot->texco == TEXCO_UV && uv && dm && halo_uv_pair(dm, slot, uv)) {
      const float *pair = halo_uv_pair(dm, slot, uv);
      // Maps UV from 0..1 to the -1..1 range of texture space: 0.75 becomes 0.5.
      at[0] = 2.0f * pair[0] - 1.0f;
      at[1] = 2.0f * pair[1] - 1.0f;
      at[2] = 0.0f;
    }
    else {
      QVI_v3_copy(at, orco ? orco : co);
    }

    float t = 0.0f, tex[3] = {0.0f, 0.0f, 0.0f}, ta = 0.0f;
    RE_texture_slot_sample(slot, at, &t, &tex[0], &tex[1], &tex[2], &ta);
    if (slot->mapto & halo_map_colordiff) {
      // col is both input and output of the mix, starting from the colour that earlier slots left
      // in the record.
      float col[3] = {har->r, har->g, har->b};
      texture_mix_rgb(col, tex, col, t, slot->colfac, slot->blendtype);
      har->r = col[0];
      har->g = col[1];
      har->b = col[2];
    }
    if (slot->mapto & halo_map_alpha) {
      har->alpha = texture_mix_value(slot->def_var, har->alpha, t, slot->alphafac,
                                     slot->blendtype);
    }
    if (slot->mapto & halo_map_hardness) {
      // Hardness is scaled down for mixing and back to 1..127 after it. A mixed value of 0.5 gives
      // 64, and 0 gives 1, so the hardness does not fall to zero.
      har->hardness = 1.0f + 126.0f * texture_mix_value(slot->def_var, har->hardness / 127.0f, t,
                                                          slot->hardfac, slot->blendtype);
    }
    if (slot->mapto & halo_map_raymir) {
      // Size is mixed in units of 100, so a mixed value of 0.5 makes the size 50.
      har->size = 100.0f * texture_mix_value(slot->def_var, har->size / 100.0f, t,
                                             slot->raymirrfac, slot->blendtype);
    }
  }
  return har;
}

// Returns 0 for a point inside the bounds. A panorama widens the first bound by the number of
// horizontal parts: with parts_x 4 and w 2 it is 8, while the other stays 2.
int halo_clip_code(const float ho[4], const RenderSession *re, int panorama)
{
  if (!panorama) {
    return clip_code(ho);
  }
  const float w = std::fabs(ho[3]);
  return clip_code_bounds(ho, w * float(re->parts_x), w);
}

static void halo_project_one(RenderSession *re, RenderHalo *har, RenderProjectFn project,
                             int panorama)
{
  float v[3];
  QVI_v3_copy(v, har->co);
  // Turns the point about the vertical axis by the angle halos_project stored. The record's own
  // position stays unturned, so projecting again with another angle starts from the same point.
  if (panorama) {
    const float x = v[0], z = v[2];
    v[0] = z * re->pano_sin + x * re->pano_cos;
    v[2] = z * re->pano_cos - x * re->pano_sin;
  }
  float ho[4];
  project(v, re->win_mat, ho);
  // Halving x and y keeps halos whose centre lies up to twice as far out as the image edge, since
  // their disc may still reach into it. Depth is not relaxed.
  float halved[4] = {0.5f * ho[0], 0.5f * ho[1], ho[2], ho[3]};
  if (halo_clip_code(halved, re, panorama) != 0 || ho[3] < 0.0f) {
    // Both rows lie far above the image, so a rejected halo covers no image row. Its other fields
    // keep their old values.
    har->row_min = har->row_max = -10000;
    return;
  }
  const float w = ho[3];
  har->screen_x = (ho[0] / w + 1.0f) * 0.5f * float(re->win_width);
  har->screen_y = (ho[1] / w + 1.0f) * 0.5f * float(re->win_height);
  har->depth = int(halo_depth_scale * (ho[2] / w));
  har->zbuf_depth = int(2147483648.0 * double(ho[2] / w));

  // The radius in pixels is the distance between the projected centre and a point one halo size to
  // the side of it.
  float vx[3] = {v[0] + har->size, v[1], v[2]}, hx[4];
  project(vx, re->win_mat, hx);
  float radius = std::fabs(har->screen_x - (hx[0] / hx[3] + 1.0f) * 0.5f * float(re->win_width));
  // Star halos are capped at 3 pixels, however near or large they are.
  if ((har->kind & R_HALO_STAR_FIELD) && radius > 3.0f) {
    radius = 3.0f;
  }
  har->radius = radius;
  har->radius_sq = radius * radius;
  // The radius is measured along x, so the aspect correction turns it into rows. With y 100,
  // radius 10 and aspect 2 the rows run from 95 to 105.
  har->row_min = short(int(har->screen_y - radius / re->y_aspect));
  har->row_max = short(int(har->screen_y + radius / re->y_aspect));

  // Projects a point one size further along negative z to get the halo's depth reach. The clamp
  // keeps the value within int before the conversion.
  float vz[3] = {v[0], v[1], v[2] - har->size}, hz[4];
  project(vz, re->win_mat, hz);
  const double extent =
      std::fabs(double(har->depth) - double(halo_depth_scale) * double(hz[2] / hz[3]));
  har->depth_extent = int(std::clamp(extent, 0.0, 2147483647.0));
}

// Projects the halos of all render objects. The sine and cosine are stored on the session for
// halo_project_one and are left alone when there is no panorama.
void halos_project(RenderSession *re, RenderProjectFn project, int panorama, float panorama_angle)
{
  if (panorama) {
    re->pano_sin = std::sin(panorama_angle);
    re->pano_cos = std::cos(panorama_angle);
  }
  for (ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first); obr; obr = obr->next) {
    for (int a = 0; a < obr->tothalo; a++) {
      // Halos are stored in blocks of 256: number 300 is entry 44 of block 1.
      RenderHalo *har = obr->bloha[a >> 8] + (a & 255);
      halo_project_one(re, har, project, panorama);
    }
  }
}
