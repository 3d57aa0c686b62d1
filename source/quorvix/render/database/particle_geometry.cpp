/* The render geometry of one particle sample or one path segment: camera-facing ribbons with
 * eased widths and adaptive merging, two-vertex wires, halos, velocity lines and billboards. */
#include "particles.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "halo.h"

#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "material_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "particle_types.h"

#include <cmath>
#include <cstring>

// Appends faces, vertices and halos to a render object for one particle sample or path segment.
// render_particle_geometry takes a world-space sample, hands billboards on as they are, and moves
// lines and halos into camera space. render_particle_curve then picks wire, halo or ribbon by
// material type. Paths of several segments are chained through file-level state: a call with first
// set stores an open end, and later calls join on to it. The calls of one path must therefore come
// in order, with no other chained path of the same kind between them.
static const int pg_mode_world_units = 0x40000000;
static const int pg_mode_tangent_shading = 0x1000000;
static const unsigned char pg_edge_wire = 0x01;
static const unsigned char pg_edge_ribbon = 0x02;

/* The open end of the current ribbon and what adaptive merging remembers of it. */
struct RibbonState {
  // v1 lies on the plus side of the cross vector and v2 on the minus side. Each new quad continues
  // v1 with its v4 and v2 with its v3, so the ribbon does not twist.
  RenderVertex *v1, *v2;
  // Direction and position of the sample that last started a path or opened a face. Merged samples
  // leave them alone, so a slow bend adds up until it passes the limits.
  float anor[3], avec[3];
  // Set at an adaptive path start: there is no quad of this path to stretch yet, so the next
  // sample must open one.
  int second;
};
static RibbonState pg_ribbon;
/* The open end of the current wire. */
static RenderVertex *pg_wire_end;

// With t in 0..1 both ends stay fixed and only the middle moves: for t 0.5, ease 0.5 gives
// exponent 2 and 0.25, while ease -0.5 gives exponent 0.5 and about 0.71. The exponent stays
// positive only for ease above -1 and below 1.
float particle_strand_ease(float t, float ease)
{
  if (ease == 0.0f) {
    return t;
  }
  if (ease < 0.0f) {
    return std::pow(t, 1.0f + ease);
  }
  return std::pow(t, 1.0f / (1.0f - ease));
}

static RenderVertex *pg_vertex_new(ObjectRen *obr)
{
  // The old count is the index of the next free vertex, and the increment claims it in the same
  // step.
  return findOrAddVert(obr, obr->totvert++);
}

// Places one edge point at p plus or minus cross. The orco pointer is stored, not the coordinates,
// so the vertices of a ribbon share the particle's array. scratch holds the place along the strand
// as -1..1, from which the strand UVs are worked out later.
static void pg_ribbon_vertex(RenderVertex *v, const float p[3], const float cross[3], float sign,
                             const float nor[3], float *orco, float scratch)
{
  QVI_v3_madd(v->co, p, cross, sign);
  QVI_v3_copy(v->no, nor);
  v->orco = orco;
  v->scratch = scratch;
}

static void pg_face_layers(ObjectRen *obr, RenderFace *face, const ParticleRenderState *sd,
                           const float generated[4][2])
{
  if (sd->surface_normal) {
    QVI_v3_copy(rdb_face_surface_normal(obr, face, 1), sd->surface_normal);
  }
  if (sd->uvs) {
    for (int i = 0; i < sd->uv_count; i++) {
      MTFace *tf = rdb_face_uv(obr, face, i, nullptr, 1);
      // One particle sits on one spot of the emitter, so the four corners get the same pair. Pairs
      // are interleaved: layer 1 reads uvs[2] and uvs[3].
      for (int c = 0; c < 4; c++) {
        tf->uv[c][0] = sd->uvs[2 * i];
        tf->uv[c][1] = sd->uvs[2 * i + 1];
      }
    }
    // Has to follow the loop, because the strand coordinates replace the emitter UVs just written
    // to this layer.
    if (sd->generated_uv_layer >= 0) {
      MTFace *tf = rdb_face_uv(obr, face, sd->generated_uv_layer, nullptr, 1);
      std::memcpy(tf->uv, generated, sizeof(tf->uv));
    }
  }
  if (sd->colours) {
    for (int i = 0; i < sd->colour_count; i++) {
      MCol *mc = rdb_face_colour(obr, face, i, nullptr, 1);
      for (int c = 0; c < 4; c++) {
        mc[c] = sd->colours[i];
      }
    }
  }
}

// Needs the four corner positions in place, since the normal comes from them. Adaptive merging
// calls it again on a face it has stretched, so flags and normal are overwritten rather than added
// to.
static void pg_ribbon_face_finish(ObjectRen *obr, RenderFace *face, Material *ma, int flag,
                                  const ParticleRenderState *sd, const float generated[4][2])
{
  // Going from v4 back to v1 reverses the winding and so decides which way the normal points.
  QVI_v3_quad_normal(face->no, face->v4->co, face->v3->co, face->v2->co, face->v1->co);
  face->mat = ma;
  face->flag = (unsigned char)flag;
  face->edcode = pg_edge_ribbon;
  pg_face_layers(obr, face, sd, generated);
}

// Joins a new quad to the open end and makes its far edge the new open end. The far vertices v3
// and v4 have no position yet; the caller must fill them before the face is finished.
static RenderFace *pg_ribbon_face_open(ObjectRen *obr, const float nor[3], const float p[3],
                                       int adaptive)
{
  RenderFace *face = findOrAddVlak(obr, obr->totface++);
  face->v1 = pg_ribbon.v1;
  face->v2 = pg_ribbon.v2;
  face->v3 = pg_vertex_new(obr);
  face->v4 = pg_vertex_new(obr);
  pg_ribbon.v1 = face->v4;
  pg_ribbon.v2 = face->v3;
  // From here on, turn and distance are measured from this sample, and following samples may
  // stretch this quad.
  if (adaptive) {
    pg_ribbon.second = 0;
    QVI_v3_copy(pg_ribbon.anor, nor);
    QVI_v3_copy(pg_ribbon.avec, p);
  }
  return face;
}

/* The pixel measure of a camera-space offset at depth p.z through the window matrix. */
static float pg_pixel_length(const RenderSession *re, const float d[3], float pz, bool divided)
{
  // The homogeneous w at this depth. With -1 and 0 in the two matrix cells, a point at z -5 has w
  // 5; with 0 and 1, as in an orthographic matrix, w is 1 at any depth.
  const float w = re->win_mat[2][3] * pz + re->win_mat[3][3];
  // Normalised window coordinates run from -1 to 1, so multiplying by the full window width gives
  // twice the pixel length of d. For a ribbon with edges at plus and minus d that is exactly its
  // full width in pixels.
  float dx = float(re->win_width) * d[0] * re->win_mat[0][0];
  float dy = float(re->win_height) * d[1] * re->win_mat[1][1];
  // Dividing first squares the sign of w away, so the result is never negative and can be compared
  // with a limit. The other form keeps the sign of w.
  if (divided) {
    dx /= w;
    dy /= w;
    return std::sqrt(dx * dx + dy * dy);
  }
  return std::sqrt(dx * dx + dy * dy) / w;
}

// The camera sits at the origin, so p is also the line of sight. Its cross product with the strand
// direction is at right angles to both, which turns the ribbon towards the camera. The offset is
// then scaled to the eased width, and the sample becomes a quad of its own, a path start, a new
// quad or a longer last quad.
void render_particle_strand_ribbon(RenderSession *re, ObjectRen *obr, Material *ma,
                                   ParticleRenderState *sd, const float p[3], const float prev[3])
{
  float nor[3], cross[3];
  QVI_v3_sub(nor, p, prev);
  QVI_v3_normalize(nor);
  QVI_v3_cross(cross, p, nor);

  const float w = pg_pixel_length(re, cross, p[2], false);
  // A strand pointing straight at the camera has a zero cross product. Skipping the scaling avoids
  // a division by zero and leaves both edges on the same point.
  if (w != 0.0f) {
    const float e = particle_strand_ease(sd->path_time, ma->strand_ease);
    float width = (1.0f - e) * ma->strand_sta + e * ma->strand_end;
    if (ma->mode & pg_mode_world_units) {
      const float len = QVI_v3_length(cross);
      // Raises the width to at least strand_min pixels. With strand_min 1, len 2 and w 40, the
      // least width is 1 * 2 * 2 / 40 = 0.1 units.
      width = std::max(width, ma->strand_min * 2.0f * len / w);
      // A length of one half makes the two edges together exactly width units apart after the
      // final scaling.
      QVI_v3_scale(cross, cross, 0.5f / len);
    }
    else {
      // Turns pixels into a factor for cross: width 2 with w 40 gives 0.05, which leaves the edges
      // 2 pixels apart.
      width /= w;
    }
    QVI_v3_scale(cross, cross, width);
  }

  int flag = R_FACE_SMOOTH;
  if (ma->mode & pg_mode_tangent_shading) {
    flag |= R_FACE_TANGENT | R_FACE_NOPUNOFLIP;
  }
  // Looks at the start width alone and needs exactly 1.0; the end width plays no part.
  if (ma->strand_sta == 1.0f) {
    flag |= R_FACE_STRAND;
  }

  // A single segment gets four vertices of its own and leaves the open ribbon end untouched, so it
  // needs no start call.
  if (sd->line) {
    RenderFace *face = findOrAddVlak(obr, obr->totface++);
    face->v1 = pg_vertex_new(obr);
    face->v2 = pg_vertex_new(obr);
    face->v3 = pg_vertex_new(obr);
    face->v4 = pg_vertex_new(obr);
    pg_ribbon_vertex(face->v1, p, cross, 1.0f, nor, sd->orco, -1.0f);
    pg_ribbon_vertex(face->v2, p, cross, -1.0f, nor, sd->orco, -1.0f);
    pg_ribbon_vertex(face->v4, prev, cross, 1.0f, nor, sd->orco, 1.0f);
    pg_ribbon_vertex(face->v3, prev, cross, -1.0f, nor, sd->orco, 1.0f);
    // Corners in the order v1 to v4: the second coordinate is 0 at p and 1 at prev, in step with
    // the scratch values -1 and 1.
    static const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    pg_ribbon_face_finish(obr, face, ma, flag, sd, corners);
    return;
  }
  // A path start only lays down the first edge; the first face appears with the next sample.
  if (sd->first) {
    if (sd->adaptive) {
      QVI_v3_copy(pg_ribbon.anor, nor);
      QVI_v3_copy(pg_ribbon.avec, p);
      pg_ribbon.second = 1;
    }
    pg_ribbon.v1 = pg_vertex_new(obr);
    pg_ribbon.v2 = pg_vertex_new(obr);
    pg_ribbon_vertex(pg_ribbon.v1, p, cross, 1.0f, nor, sd->orco, -1.0f);
    pg_ribbon_vertex(pg_ribbon.v2, p, cross, -1.0f, nor, sd->orco, -1.0f);
    return;
  }
  // A sample that arrives before any path was started has nothing to join on to and is dropped.
  if (!pg_ribbon.v1 || !pg_ribbon.v2) {
    return;
  }

  RenderFace *face;
  if (!sd->adaptive || pg_ribbon.second) {
    face = pg_ribbon_face_open(obr, nor, p, sd->adaptive);
  }
  else {
    float d[3], along[3];
    QVI_v3_sub(d, pg_ribbon.avec, p);
    // Takes away the part of the offset along the line of sight, so only sideways movement counts
    // in pixels. The length test keeps the projection from dividing by zero.
    if (QVI_v3_len_sq(p) > 0.0f) {
      QVI_v3_project_onto(along, d, p);
      QVI_v3_sub(d, d, along);
    }
    const float pixels = pg_pixel_length(re, d, p[2], true);
    // Both limits must be passed. Both directions are unit vectors, so the dot product is the
    // cosine of the turn: with adapt_cos 0.996 and adapt_pixels 2, a 10 degree turn (0.985) opens
    // a new quad at 3 pixels but stretches the old one at 1.
    if (QVI_v3_dot(pg_ribbon.anor, nor) < sd->adapt_cos && pixels > sd->adapt_pixels) {
      face = pg_ribbon_face_open(obr, nor, p, 1);
    }
    else if (obr->totface > 0) {
      // Stretches the last quad by moving its far edge to p. That edge is already the stored open
      // end, so the chain stays joined. It relies on no other face having been appended to the
      // object since this path's last call.
      face = findOrAddVlak(obr, obr->totface - 1);
    }
    else {
      return;
    }
  }
  // Maps 0..1 to -1..1, so path time 0.25 is stored as -0.5 and read back below as 0.25.
  const float scratch = 2.0f * sd->path_time - 1.0f;
  pg_ribbon_vertex(face->v4, p, cross, 1.0f, nor, sd->orco, scratch);
  pg_ribbon_vertex(face->v3, p, cross, -1.0f, nor, sd->orco, scratch);
  // The near edge keeps the value of its own sample, so stretching a quad moves only the far end
  // of its strand coordinates.
  const float t1 = (face->v1->scratch + 1.0f) * 0.5f;
  const float t3 = (face->v3->scratch + 1.0f) * 0.5f;
  const float corners[4][2] = {{0.0f, t1}, {1.0f, t1}, {1.0f, t3}, {0.0f, t3}};
  pg_ribbon_face_finish(obr, face, ma, flag, sd, corners);
}

// A wire piece is a face with v2 and v3 on the same vertex and no v4. With line set it has two
// vertices of its own; otherwise it runs from the stored end to p, and p becomes the new end.
void render_particle_wire(ObjectRen *obr, Material *ma, const float p[3], const float prev[3],
                          int first, int line)
{
  float nor[3];
  QVI_v3_sub(nor, p, prev);
  QVI_v3_normalize(nor);
  if (line) {
    RenderFace *face = findOrAddVlak(obr, obr->totface++);
    face->v1 = pg_vertex_new(obr);
    face->v2 = face->v3 = pg_vertex_new(obr);
    face->v4 = nullptr;
    QVI_v3_copy(face->v1->co, p);
    QVI_v3_copy(face->v2->co, prev);
    QVI_v3_copy(face->no, nor);
    QVI_v3_copy(face->v1->no, nor);
    QVI_v3_copy(face->v2->no, nor);
    face->edcode = pg_edge_wire;
    face->mat = ma;
    return;
  }
  if (first) {
    pg_wire_end = pg_vertex_new(obr);
    QVI_v3_copy(pg_wire_end->co, p);
    return;
  }
  // Without a started path there is no vertex to draw from.
  if (!pg_wire_end) {
    return;
  }
  RenderFace *face = findOrAddVlak(obr, obr->totface++);
  face->v1 = pg_wire_end;
  face->v2 = face->v3 = pg_vertex_new(obr);
  face->v4 = nullptr;
  QVI_v3_copy(face->v2->co, p);
  QVI_v3_copy(face->no, nor);
  QVI_v3_copy(face->v2->no, nor);
  face->edcode = pg_edge_wire;
  face->mat = ma;
  pg_wire_end = face->v2;
}

/* The 0..1 value that picks the billboard's tile of a split texture. */
static float pg_billboard_split_value(const ParticleBillboardInput *bb, float s)
{
  // Moves each particle on by one tile of the s by s grid. With s 2, index 5 gives 1.25, which
  // wraps to 0.25, the second of four tiles.
  const float offset_linear = float(bb->index) / (s * s);
  float t = 0.0f;
  switch (bb->anim) {
    case PART_BB_ANIM_TIME:
      if (bb->split_offset == PART_BB_OFF_NONE) {
        return bb->time;
      }
      if (bb->split_offset == PART_BB_OFF_LINEAR) {
        return std::fmod(bb->time + offset_linear, 1.0f);
      }
      return std::fmod(bb->time + bb->random, 1.0f);
    case PART_BB_ANIM_ANGLE: {
      if (bb->align == PART_BB_VIEW) {
        // Maps a tilt of -1..1 to 0..1; a tilt of 1 wraps round to 0.
        t = std::fmod((bb->tilt + 1.0f) * 0.5f, 1.0f);
      }
      else {
        const int a = bb->align;
        float e1[3] = {0.0f, 0.0f, 0.0f}, e2[3] = {0.0f, 0.0f, 0.0f}, vel[3];
        // The two axes after the alignment axis span the plane in which the angle is measured: for
        // align 2 they are x and y.
        e1[(a + 1) % 3] = 1.0f;
        e2[(a + 2) % 3] = 1.0f;
        QVI_v3_copy(vel, bb->velocity);
        /* A velocity alignment has no axis of its own to drop: the whole velocity counts. */
        if (!bb->lock && a >= 0 && a < 3) {
          vel[a] = 0.0f;
        }
        QVI_v3_normalize(vel);
        // The arc cosine covers only half a turn, as 0..0.5, so the sign along e2 picks the other
        // half. A velocity along e2 gives 0.25, one against it 0.75.
        t = QVI_safe_acos(QVI_v3_dot(vel, e1)) / float(M_PI) * 0.5f;
        if (QVI_v3_dot(vel, e2) < 0.0f) {
          t = 1.0f - t;
        }
      }
      if (bb->split_offset == PART_BB_OFF_LINEAR) {
        t = std::fmod(t + offset_linear, 1.0f);
      }
      else if (bb->split_offset == PART_BB_OFF_RANDOM) {
        t = std::fmod(t + bb->random, 1.0f);
      }
      return t;
    }
    default:
      if (bb->split_offset == PART_BB_OFF_LINEAR) {
        return std::fmod(offset_linear, 1.0f);
      }
      if (bb->split_offset == PART_BB_OFF_RANDOM) {
        return bb->random;
      }
      return 0.0f;
  }
}

// Builds the quad from a centre and two half-axes supplied by the hook, and makes nothing when no
// hook is set. Up to three UV layers are then filled: the whole image, time and particle number,
// and the tile of a split texture. A negative layer index skips that layer.
void render_particle_billboard(RenderSession *re, ObjectRen *obr, Material *ma,
                               const ParticleBillboardInput *bb)
{
  if (!RE_particle_hooks.billboard_make) {
    return;
  }
  float c[3], x[3], y[3], n[3];
  RE_particle_hooks.billboard_make(bb, c, x, y, n);
  RenderFace *face = findOrAddVlak(obr, obr->totface++);
  face->v1 = pg_vertex_new(obr);
  face->v2 = pg_vertex_new(obr);
  face->v3 = pg_vertex_new(obr);
  face->v4 = pg_vertex_new(obr);
  // The corner order matches the UV tables below: v1 is the plus-plus corner and gets the upper
  // right of the image.
  const float signs[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
  RenderVertex *verts[4] = {face->v1, face->v2, face->v3, face->v4};
  for (int i = 0; i < 4; i++) {
    QVI_v3_madd(verts[i]->co, c, x, signs[i][0]);
    QVI_v3_madd(verts[i]->co, verts[i]->co, y, signs[i][1]);
    // The corners are put together in world space first and moved to camera space last, so the
    // normal below is a camera-space one.
    QVI_m4_transform_point(re->view_mat, verts[i]->co);
  }
  QVI_v3_quad_normal(face->no, face->v4->co, face->v3->co, face->v2->co, face->v1->co);
  for (RenderVertex *v : verts) {
    QVI_v3_copy(v->no, face->no);
  }
  face->mat = ma;
  face->edcode = pg_edge_ribbon;

  const float s = float(bb->uv_split);
  float tile_u = 0.0f, tile_v = 0.0f;
  if (bb->uv_split > 1) {
    const float t = pg_billboard_split_value(bb, s);
    // Each row covers 1/s of t and rows run downwards. With s 2 and t 0.3, within is 0.3, tile_u
    // is floor(1.2) / 2 = 0.5 and tile_v is floor(1.4) / 2 = 0.5, the upper right tile.
    const float within = std::fmod(t, 1.0f / s);
    tile_u = std::floor(within * s * s) / s;
    tile_v = std::floor((1.0f - t) * s) / s;
    // On an exact row boundary the floor lands one row too high. With s 2, t 0 would give tile_v
    // 1, outside the image, and is brought back to 0.5.
    if (within == 0.0f) {
      tile_v -= 1.0f / s;
    }
  }
  if (bb->uv_layers[0] >= 0) {
    MTFace *tf = rdb_face_uv(obr, face, bb->uv_layers[0], nullptr, 1);
    const float corners[4][2] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    std::memcpy(tf->uv, corners, sizeof(tf->uv));
  }
  if (bb->uv_layers[1] >= 0) {
    MTFace *tf = rdb_face_uv(obr, face, bb->uv_layers[1], nullptr, 1);
    // The particle's place in the system, so index 3 of 12 gives 0.25; a count of zero gives 0
    // instead of a division by zero.
    const float number = bb->count ? float(bb->index) / float(bb->count) : 0.0f;
    for (auto &corner : tf->uv) {
      corner[0] = bb->time;
      corner[1] = number;
    }
  }
  if (bb->uv_split > 1 && bb->uv_layers[2] >= 0) {
    MTFace *tf = rdb_face_uv(obr, face, bb->uv_layers[2], nullptr, 1);
    const float d = 1.0f / s;
    const float corners[4][2] = {
        {tile_u + d, tile_v + d}, {tile_u, tile_v + d}, {tile_u, tile_v}, {tile_u + d, tile_v}};
    std::memcpy(tf->uv, corners, sizeof(tf->uv));
  }
}

static void pg_halo(RenderSession *re, ObjectRen *obr, DerivedMesh *dm, Material *ma,
                    const ParticleRenderState *sd, const float co[3], const float *line_end,
                    float size, float line_factor, int seed)
{
  RenderHalo *har = halo_from_particle(re, obr, dm, ma, co, line_end, sd->orco, sd->uvs, size,
                                       line_factor, seed);
  // The halo can come back null, in which case there is nothing to put on the object's layers.
  if (har) {
    har->lay = unsigned(obr->object->lay);
  }
}

void render_particle_curve(RenderSession *re, ObjectRen *obr, DerivedMesh *dm, Material *ma,
                           ParticleRenderState *sd, const float p[3], const float prev[3],
                           int seed)
{
  if (ma->material_type == MA_TYPE_WIRE) {
    render_particle_wire(obr, ma, p, prev, sd->first, sd->line);
  }
  else if (ma->material_type == MA_TYPE_HALO) {
    pg_halo(re, obr, dm, ma, sd, p, prev, sd->halo_size, 1.0f, seed);
  }
  else {
    render_particle_strand_ribbon(re, obr, ma, sd, p, prev);
  }
}

// Fills sd or bb for one sample and passes it on. The line case leaves path_time, line and
// halo_size changed in sd after it returns.
void render_particle_geometry(int ren_as, ParticleSettings *part, RenderSession *re,
                              ObjectRen *obr, DerivedMesh *dm, Material *ma,
                              ParticleRenderState *sd, ParticleBillboardInput *bb,
                              const ParticleKey *state, int seed, float hasize)
{
  if (ren_as == PART_DRAW_BB) {
    QVI_v3_copy(bb->position, state->co);
    QVI_v3_copy(bb->velocity, state->vel);
    render_particle_billboard(re, obr, ma, bb);
    return;
  }
  float loc[3];
  QVI_m4_transform_point_to(loc, re->view_mat, state->co);
  if (ren_as == PART_DRAW_LINE) {
    // Time 0 gives the strand its start width, and line makes the segment stand alone.
    sd->path_time = 0.0f;
    sd->line = 1;
    sd->halo_size = hasize;
    float vel[3];
    QVI_v3_copy(vel, state->vel);
    QVI_m4_transform_direction(re->view_mat, vel);
    QVI_v3_normalize(vel);
    if (part->draw & PART_DRAW_VEL_LENGTH) {
      // vel has unit length by now, so the speed has to come from the untouched world-space
      // velocity.
      QVI_v3_scale(vel, vel, QVI_v3_length(state->vel));
    }
    float p1[3], p2[3];
    // Reaches draw_line[0] behind the particle and draw_line[1] ahead of it. With {1, 2} and a
    // speed of 3 scaled in, the line runs from 3 units behind to 6 ahead.
    QVI_v3_madd(p1, loc, vel, -part->draw_line[0]);
    QVI_v3_madd(p2, loc, vel, part->draw_line[1]);
    render_particle_curve(re, obr, dm, ma, sd, p1, p2, seed);
    return;
  }
  // Any other drawing type ends as a point halo, with no line end and a line factor of 0.
  pg_halo(re, obr, dm, ma, sd, loc, nullptr, hasize, 0.0f, seed);
}
