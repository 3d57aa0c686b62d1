/* Speed vectors from reduced databases of the previous and next frames, matched instance by
 * instance with the current one; fluid domains use the simulation's velocities. */
#include "speed_vectors.h"
#include "convert.h"
#include "strand.h"
#include "zbuf.h"
#include "RE_database.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"

#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
// The same bit value that render_material_get tests when it asks for face layers.
constexpr int speed_mode_vectors = 0x100000;
constexpr int modifier_type_fluidsim = 26;
constexpr int fluidsim_type_domain = 0x2;

// The two pixel angles are filled in only for a panorama; the half sizes are filled in each time a
// session is passed.
struct SpeedProjection {
  bool panorama;
  float pixel_angle_x, pixel_angle_y;
  float halfx, halfy;
};
// Shared by all the projections below and valid for one session at a time, so speed_vector_project
// must be called with the session before any point is projected.
SpeedProjection speed_projection;
} // namespace

// Rounding can push a ratio just past 1 or -1, where acos gives no number.
static float acos_clamped(float v)
{
  if (v <= -1.0f) {
    return float(M_PI);
  }
  if (v >= 1.0f) {
    return 0.0f;
  }
  return std::acos(v);
}

// Has two uses. With a session it only stores the projection settings and reads none of the other
// arguments, so they may be null. With a null session it turns a camera-space point and its
// projected form into window pixels.
void speed_vector_project(const RenderSession *re, float out[2], const float co[3],
                          const float ho[4])
{
  SpeedProjection &sp = speed_projection;
  if (re) {
    sp.panorama = (re->settings.mode & R_PANORAMA) != 0;
    if (sp.panorama) {
      // The angle one pixel covers: its width on the view plane over the near distance. A plane 2
      // wide over 200 pixels at distance 1 gives about 0.01 radians.
      sp.pixel_angle_x = std::atan(((re->view_plane.xmax - re->view_plane.xmin) /
                                    float(re->win_width)) / re->clip_start);
      sp.pixel_angle_y = std::atan(((re->view_plane.ymax - re->view_plane.ymin) /
                                    float(re->win_height)) / re->clip_start);
    }
    // Whole-number division, so a width of 641 gives 320.
    sp.halfx = float(re->win_width / 2);
    sp.halfy = float(re->win_height / 2);
    return;
  }
  if (sp.panorama) {
    // The angle round the vertical axis, measured from straight ahead along -z. The arc cosine has
    // no sign, so x supplies it: (1, 0, -1) gives a quarter of pi to the right, and x -1 the same
    // to the left.
    float a = acos_clamped(-co[2] / std::sqrt(co[0] * co[0] + co[2] * co[2]));
    if (co[0] < 0.0f) {
      a = -a;
    }
    out[0] = a / sp.pixel_angle_x + sp.halfx;
    const float len = std::sqrt(co[0] * co[0] + co[1] * co[1] + co[2] * co[2]);
    // The angle above the horizontal: a point level with the camera gives 0 and lands on the
    // middle row.
    const float b = float(M_PI_2) - acos_clamped(co[1] / len);
    out[1] = b / sp.pixel_angle_y + sp.halfy;
    return;
  }
  // Points nearer than w 0.1, or behind the camera, use the factor for 0.1, which keeps the result
  // finite and stops the sign from flipping.
  const float div = ho[3] < 0.1f ? 10.0f : 1.0f / ho[3];
  // Maps -1..1 to the window: with halfx 320, ho[0] 1 and w 2 the pixel is 320 * 1.5 = 480.
  out[0] = sp.halfx * (1.0f + ho[0] * div);
  out[1] = sp.halfy * (1.0f + ho[1] * div);
}

/* d limited to length winroot. */
static void speed_limit(float d[2], float winsq, float winroot)
{
  const float lensq = d[0] * d[0] + d[1] * d[1];
  // Comparing squares saves the root for the usual short vector.
  if (lensq > winsq) {
    const float f = winroot / std::sqrt(lensq);
    d[0] *= f;
    d[1] *= f;
  }
}

// Writes one half of a speed: the previous frame into the first two values, the next frame into
// the last two. The second half is negated, so steady motion gives equal halves: with x at 100,
// 110 and 120 over the three frames, both come out as -10.
void speed_vector_compute(float speed[4], const float other[2], int step, float winsq,
                          float winroot, const float co[3], const float ho[4])
{
  float cur[2];
  speed_vector_project(nullptr, cur, co, ho);
  float d[2] = {other[0] - cur[0], other[1] - cur[1]};
  // Movement under a tenth of a pixel on both axes counts as standing still. One axis above that
  // keeps both values.
  if (d[0] > -0.1f && d[0] < 0.1f && d[1] > -0.1f && d[1] < 0.1f) {
    d[0] = d[1] = 0.0f;
  }
  speed_limit(d, winsq, winroot);
  if (step == 0) {
    speed[0] = d[0];
    speed[1] = d[1];
  }
  else {
    speed[2] = -d[0];
    speed[3] = -d[1];
  }
}

// Puts the instance's own matrix in front of the window matrix when it has one, so vertex
// coordinates can be projected in a single step.
static void speed_instance_matrix(const RenderSession *re, const ObjectInstanceRen *obi,
                                  float mat[4][4])
{
  if (obi->flag & R_INST_TRANSFORMED) {
    QVI_m4_mul(mat, obi->mat, re->win_mat);
  }
  else {
    std::memcpy(mat, re->win_mat, sizeof(float[4][4]));
  }
}

// The limit for a speed is the root of the window area: 800 by 200 pixels gives 160000 and a
// longest speed of 400.
static void speed_window_size(const RenderSession *re, float *winsq, float *winroot)
{
  *winsq = float(re->win_width) * float(re->win_height);
  *winroot = std::sqrt(*winsq);
}

// Records the window position of each vertex of each instance, so that the database can be freed
// before the next frame is built. The session's projection settings must already be stored.
void speed_positions_store(RenderSession *re, ListBase *table)
{
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next) {
    // The whole instance is copied because speed_entry_matches needs its identity fields later.
    // Once the database is gone, only those fields, the vertex count and the position table may be
    // read from the copy.
    ObjectInstanceRen *copy = static_cast<ObjectInstanceRen *>(
        MEM_alloc_block(sizeof(ObjectInstanceRen), "ObInstanceVector"));
    *copy = *obi;
    // Cleared so that speed_table_free never frees a table belonging to the original instance.
    copy->speed_table = nullptr;
    QVI_list_push_back(table, copy);
    ObjectRen *obr = obi->object_ren;
    copy->vector_count = obr->totvert;
    // Instances without vertices stay in the list, which keeps its order in step with the current
    // frame.
    if (copy->vector_count <= 0) {
      continue;
    }
    float mat[4][4];
    speed_instance_matrix(re, obi, mat);
    float(*pos)[2] = static_cast<float(*)[2]>(
        MEM_alloc_block(sizeof(float[2]) * size_t(obr->totvert), "vector array"));
    for (int a = 0; a < obr->totvert; a++) {
      const RenderVertex *v = findOrAddVert(obr, a);
      float ho[4];
      project_point(v->co, mat, ho);
      speed_vector_project(nullptr, pos[a], v->co, ho);
    }
    copy->speed_table = &pos[0][0];
  }
}

// Frees the position arrays first, because they are reachable only through the links freed after
// them.
void speed_table_free(ListBase *table)
{
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(table->first); obi;
       obi = obi->next) {
    if (obi->speed_table) {
      MEM_free_block(obi->speed_table);
    }
  }
  QVI_list_free_links(table);
}

/* Both halves of a speed from the point (co, ho) to the other frames' points. */
static void speed_both_halves(float speed[4], const float prev[3], const float next[3],
                              const float co[3], const float mat[4][4], float winsq,
                              float winroot)
{
  float ho[4], other_ho[4], other[2];
  project_point(co, mat, ho);
  project_point(prev, mat, other_ho);
  speed_vector_project(nullptr, other, prev, other_ho);
  speed_vector_compute(speed, other, 0, winsq, winroot, co, ho);
  project_point(next, mat, other_ho);
  speed_vector_project(nullptr, other, next, other_ho);
  speed_vector_compute(speed, other, 1, winsq, winroot, co, ho);
}

// Returns four speed values for each surface vertex, or null unless the positions of all three
// frames are there. The caller frees the array.
float *speed_strand_surface_windows(const StrandSurface *surface, const float mat[4][4],
                                    float winsq, float winroot)
{
  if (!surface->co || !surface->prev_co || !surface->next_co || surface->vertex_count <= 0) {
    return nullptr;
  }
  float *win = MEM_calloc_array<float>(size_t(surface->vertex_count) * 4, "StrandSurfWin");
  for (int a = 0; a < surface->vertex_count; a++) {
    speed_both_halves(win + 4 * a, surface->prev_co[a], surface->next_co[a], surface->co[a], mat,
                      winsq, winroot);
  }
  return win;
}

// Gives each strand one speed, taken from the surface at its root. Both halves come from the
// surface's three sets of positions, so the step does not matter.
static void speed_strands_compute(RenderSession *re, ObjectInstanceRen *obi,
                                  const float mat[4][4], float winsq, float winroot)
{
  ObjectRen *obr = obi->object_ren;
  const StrandBuffer *buffer = obr->strand_buffer;
  const StrandSurface *surface = buffer ? buffer->surface : nullptr;
  if (!obr->totstrand || !surface) {
    return;
  }
  float *win = speed_strand_surface_windows(surface, mat, winsq, winroot);
  if (!win) {
    return;
  }
  for (int a = 0; a < obr->totstrand; a++) {
    RenderStrand *strand = findOrAddStrand(obr, a);
    const int *face = rdb_strand_face(obr, strand, 0);
    // Strands without a usable surface face or without vertices get no speed.
    if (!face || *face < 0 || *face >= surface->face_count || !strand->verts) {
      continue;
    }
    const int *corners = surface->faces[*face];
    // A fourth corner index of 0 marks a triangle.
    const bool quad = corners[3] != 0;
    float w[4];
    QVI_v3_face_interp_weights(w, surface->co[corners[0]], surface->co[corners[1]],
                               surface->co[corners[2]], quad ? surface->co[corners[3]] : nullptr,
                               strand->verts[0].co);
    float *speed = rdb_strand_speed(obi, strand, 1);
    for (int e = 0; e < 4; e++) {
      // Starts from zero each time, so the second pass over the tables writes the same values
      // again instead of doubling them.
      speed[e] = 0.0f;
      for (int c = 0; c < (quad ? 4 : 3); c++) {
        // With weights 0.5, 0.25 and 0.25 and corner values 4, 8 and 0, the strand gets 2 + 2 + 0
        // = 4.
        speed[e] += w[c] * win[4 * corners[c] + e];
      }
    }
  }
  MEM_free_block(win);
  (void)re;
}

// Compares the current vertices with the stored window positions by index, so both frames must
// number their vertices alike. An entry without a table still lets the strands be done.
void speed_vectors_compute(RenderSession *re, ObjectInstanceRen *obi,
                           const ObjectInstanceRen *entry, int step)
{
  ObjectRen *obr = obi->object_ren;
  float mat[4][4], winsq, winroot;
  speed_instance_matrix(re, obi, mat);
  speed_window_size(re, &winsq, &winroot);
  const float(*pos)[2] = reinterpret_cast<const float(*)[2]>(entry->speed_table);
  if (pos) {
    for (int a = 0; a < obr->totvert && a < entry->vector_count; a++) {
      RenderVertex *v = findOrAddVert(obr, a);
      float *speed = rdb_vertex_speed(obi, v, 1);
      float ho[4];
      project_point(v->co, mat, ho);
      speed_vector_compute(speed, pos[a], step, winsq, winroot, v->co, ho);
    }
  }
  speed_strands_compute(re, obi, mat, winsq, winroot);
}

static FluidsimSettings *speed_fluid_settings(Object *ob)
{
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == modifier_type_fluidsim) {
      return reinterpret_cast<FluidsimModifierData *>(md)->fss;
    }
  }
  return nullptr;
}

// Uses velocities from the simulation, as the vertices of a fluid surface do not correspond from
// frame to frame. Returns 0 when the data does not fit the object.
int speed_fluid_vectors_load(RenderSession *re, ObjectInstanceRen *obi, int step)
{
  // Step 0 has already written both halves.
  if (step) {
    return 1;
  }
  ObjectRen *obr = obi->object_ren;
  FluidsimSettings *fss = speed_fluid_settings(obi->object);
  // meshSurface is read as a vertex count, not as an address, and must equal the object's count;
  // meshSurfNormals is read as one velocity for each vertex.
  if (!fss || !fss->meshSurfNormals ||
      intptr_t(fss->meshSurface) != intptr_t(obr->totvert) || obr->totvert <= 0) {
    return 0;
  }
  const float(*vel)[3] = reinterpret_cast<const float(*)[3]>(fss->meshSurfNormals);
  const int count = obr->totvert;
  float avg[3] = {0.0f, 0.0f, 0.0f};
  for (int a = 0; a < count; a++) {
    for (int i = 0; i < 3; i++) {
      avg[i] += vel[a][i];
    }
  }
  for (float &c : avg) {
    c /= float(count);
  }
  float mat[4][4], winsq, winroot;
  speed_instance_matrix(re, obi, mat);
  speed_window_size(re, &winsq, &winroot);
  const float(*rot)[4] = re->view_inv;
  for (int a = 0; a < count; a++) {
    const float *v = vel[a];
    // A vertex with no velocity of its own takes the average over all vertices, zero ones
    // included.
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) {
      v = avg;
    }
    float c[3];
    for (int i = 0; i < 3; i++) {
      // Summing over the second index applies the transpose of the 3x3 part. For a pure rotation
      // that is its inverse, so view_inv turns a world velocity into camera space without moving
      // it.
      c[i] = rot[i][0] * v[0] + rot[i][1] * v[1] + rot[i][2] * v[2];
    }
    float h[4], w[4];
    project_point(c, mat, h);
    RenderVertex *vert = findOrAddVert(obr, a);
    project_point(vert->co, mat, w);
    // The w of the vertex, not of the velocity, sets the scale, so the same velocity gives a
    // shorter speed further away.
    const float div = w[3] < 0.1f ? 10.0f : 1.0f / w[3];
    float d[2] = {speed_projection.halfx * h[0] * div, speed_projection.halfy * h[1] * div};
    speed_limit(d, winsq, winroot);
    float *speed = rdb_vertex_speed(obi, vert, 1);
    // Equal halves stand for steady motion, in line with the signs used by speed_vector_compute.
    speed[0] = speed[2] = d[0];
    speed[1] = speed[3] = d[1];
  }
  return 1;
}

// Object, duplicating parent, index and particle system together identify an instance across
// frames; pointers into a freed database could not.
static bool speed_entry_matches(const ObjectInstanceRen *obi, const ObjectInstanceRen *entry)
{
  return obi->object == entry->object && obi->dupli_parent == entry->dupli_parent &&
         obi->index == entry->index && obi->psys_index == entry->psys_index;
}

// Walks the instances and the table side by side, which is quick while both have the same order.
// On a mismatch it searches the table again from its start.
void speed_tables_apply(RenderSession *re, const ListBase *table, int step)
{
  const ObjectInstanceRen *first = static_cast<const ObjectInstanceRen *>(table->first);
  const ObjectInstanceRen *entry = first;
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first);
       obi && entry; obi = obi->next) {
    ObjectRen *obr = obi->object_ren;
    // Skipped instances do not move the table position, so the next one may need the search below.
    if (!(obr->flag & R_OBJ_NEED_VECTORS)) {
      continue;
    }
    obi->vector_count = obr->totvert;
    if (!speed_entry_matches(obi, entry)) {
      entry = first;
      while (entry && !speed_entry_matches(obi, entry)) {
        entry = entry->next;
      }
      if (!entry) {
        // Adding 2 skips the two-letter type prefix of the id name.
        std::printf("speed table: missing object %s\n", obi->object->id.name + 2);
        // Not found, so this instance gets no speed and the next one is compared from the start
        // again.
        entry = first;
        continue;
      }
    }
    FluidsimSettings *fss = speed_fluid_settings(obi->object);
    if (fss && (fss->type & fluidsim_type_domain)) {
      speed_fluid_vectors_load(re, obi, step);
    }
    else if (obi->vector_count == entry->vector_count) {
      speed_vectors_compute(re, obi, entry, step);
    }
    else {
      std::printf("Warning: object %s has different amount of vertices or strands on other "
                  "frame\n",
                  obi->object->id.name + 2);
    }
    entry = entry->next;
  }
}

static int speed_test_break(RenderSession *re)
{
  // Without a callback the build can't be interrupted.
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

/* Frees the neighbouring frame's database but keeps the strand surfaces, which carry the
 * positions of all three frames. */
static void speed_db_free_keep_surfaces(RenderSession *re)
{
  const ListBase surfaces = re->strand_surfaces;
  // With the list emptied, render_db_free finds no surfaces to free. The saved head is put back
  // afterwards, so the links must not change in between.
  re->strand_surfaces.first = re->strand_surfaces.last = nullptr;
  render_db_free(re);
  re->strand_surfaces = surfaces;
}

// Builds the previous frame, the next frame and then the current one, keeping only window
// positions and strand surfaces of the first two. A break skips the remaining builds, but the
// tables and the extra surface positions are still freed. The mode bit stays set after the return.
void render_db_build_with_vectors(RenderSession *re, Scene *scene, unsigned int lay)
{
  ListBase old_table = {nullptr, nullptr}, new_table = {nullptr, nullptr};
  re->settings.mode |= speed_mode_vectors;
  re->stats.info_text = "Calculating previous vectors";
  // Must come before the first positions are stored, which are projected with these settings.
  speed_vector_project(re, nullptr, nullptr, nullptr);

  render_db_build_for_vectors(re, scene, lay, -1);
  speed_positions_store(re, &old_table);
  speed_db_free_keep_surfaces(re);

  if (!speed_test_break(re)) {
    re->stats.info_text = "Calculating next frame vectors";
    render_db_build_for_vectors(re, scene, lay, 1);
    speed_positions_store(re, &new_table);
    speed_db_free_keep_surfaces(re);
  }
  if (!speed_test_break(re)) {
    render_db_build_from_scene(re, scene, lay, 1);
  }
  if (!speed_test_break(re)) {
    // Step 0 fills the half for the previous frame and step 1 the half for the next.
    speed_tables_apply(re, &old_table, 0);
    speed_tables_apply(re, &new_table, 1);
  }
  speed_table_free(&old_table);
  speed_table_free(&new_table);
  for (StrandSurface *surface = static_cast<StrandSurface *>(re->strand_surfaces.first); surface;
       surface = surface->next) {
    // The neighbouring positions are of no more use once the speeds are written. Clearing the
    // pointers makes speed_strand_surface_windows return null from now on.
    if (surface->prev_co) {
      MEM_free_block(surface->prev_co);
      surface->prev_co = nullptr;
    }
    if (surface->next_co) {
      MEM_free_block(surface->next_co);
      surface->next_co = nullptr;
    }
  }
  re->stats.info_text = nullptr;
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
}
