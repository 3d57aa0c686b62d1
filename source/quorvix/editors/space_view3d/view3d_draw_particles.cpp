/* Particle systems: elements written into vertex arrays that stay on the system between
 * redraws, one array draw per system, paths drawn straight from the path caches. */
#include "view3d_draw_particles.h"
#include "QKE_particle_simulation.h"
#include "QKE_lattice.h"
#include "QKE_particle_system.h"
#include "view3d_draw_object.h"
#include "view3d_text_cache.h"
#include "view3d_object_flags.h"
#include "HOOK_registry.h"

#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_material.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RE_particles.h"
#include "UI_resources.h"
#include "material_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <cstdio>


namespace {

// These values are compared directly with draw_as and ren_as in the particle settings, so they
// cannot be renumbered or reordered here alone. DRAW_RENDER is no style of its own: it sends the
// choice on to ren_as.
enum {
  DRAW_NONE = 0,
  DRAW_DOT,
  DRAW_CIRC,
  DRAW_CROSS,
  DRAW_AXIS,
  DRAW_LINE,
  DRAW_PATH,
  DRAW_OBJECT,
  DRAW_GROUP,
  DRAW_BILLBOARD,
  DRAW_RENDER,
};

constexpr int kDrawVelocity = 0x1;
constexpr int kDrawSize = 0x4;
constexpr int kDrawHealth = 0x10;
constexpr int kDrawAbsPathTime = 0x20;
constexpr int kDrawBillboardLock = 0x80;
constexpr int kDrawParent = 0x100;
constexpr int kDrawNumber = 0x200;
constexpr int kDrawVelocityLength = 0x1000;
constexpr int kDrawMaterialColour = 0x2000;
// Tested against the edit settings' flag, not part->draw, where the same bit 0x10 is kDrawHealth.
// The next constant belongs to psys->flag.
constexpr int kEditDrawParticles = 0x10;
constexpr int kPsysKeyedTiming = 0x400;

// The limit applies to the squared length, so vectors shorter than about 3e-18 become zero instead
// of being divided by almost nothing. A particle at rest thus gets a line of no length.
void normalise_or_zero(float v[3])
{
  if (QVI_v3_len_sq(v) <= 1e-35f) {
    QVI_v3_zero(v);
  }
  else {
    QVI_v3_normalize(v);
  }
}

/* What one element writer needs besides the particle state. */
struct EmitContext {
  ParticleDrawData *pdd;
  int style, draw;
  float size;
  float view_axes[2][3];
  // Borrowed from the particle settings: element 0 is the reach behind the particle, element 1 the
  // reach ahead.
  const float *draw_line;
  const float *colour;
  bool material_colour;
  float circle_mat[4][4];
};

// Writes one element at the cursors in pdd and moves them on, without checking for room. The
// arrays must therefore be sized with the same vertex count for the style, and the cursors rewound
// before the first call. Circles are drawn at once and leave pdd untouched, so it may be null for
// them.
void emit(const EmitContext &c, const ParticleKey &state, ParticleBillboardInput *bb)
{
  ParticleDrawData *pdd = c.pdd;
  switch (c.style) {
    case DRAW_DOT:
      QVI_v3_copy(pdd->vd, state.co);
      pdd->vd += 3;
      break;
    case DRAW_CIRC: {
      if (c.material_colour) {
        glColor3fv(c.colour);
      }
      float mat[4][4];
      QVI_m4_copy(mat, c.circle_mat);
      view3d_circle_draw(GL_LINE_LOOP, state.co, c.size, mat);
      break;
    }
    case DRAW_CROSS:
    case DRAW_AXIS: {
      static const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      for (int axis = 0; axis < 3; axis++) {
        float v[3] = {0, 0, 0};
        // With size 0.5 the arm is 1 long. An axis runs from the centre out to 1, while a cross
        // runs from -1 to 1. Both write two vertices for each of three axes, six in all.
        v[axis] = 2.0f * c.size;
        QVI_quat_rotate_v3(state.rot, v);
        if (c.style == DRAW_AXIS) {
          QVI_v3_copy(pdd->vd, state.co);
          QVI_v3_add(pdd->vd + 3, state.co, v);
          QVI_v3_copy(pdd->cd, colours[axis]);
          QVI_v3_copy(pdd->cd + 3, colours[axis]);
          pdd->cd += 6;
        }
        else {
          QVI_v3_sub(pdd->vd, state.co, v);
          QVI_v3_add(pdd->vd + 3, state.co, v);
        }
        pdd->vd += 6;
      }
      break;
    }
    case DRAW_LINE: {
      float d[3];
      QVI_v3_copy(d, state.vel);
      normalise_or_zero(d);
      // The direction has unit length here, so by default speed does not show. With the flag, a
      // speed of 3 and a reach ahead of 1 give a line reaching 3 ahead.
      if (c.draw & kDrawVelocityLength) {
        QVI_v3_scale(d, d, QVI_v3_length(state.vel));
      }
      QVI_v3_madd(pdd->vd, state.co, d, -c.draw_line[0]);
      QVI_v3_madd(pdd->vd + 3, state.co, d, c.draw_line[1]);
      pdd->vd += 6;
      break;
    }
    case DRAW_BILLBOARD: {
      float centre[3], side[3], up[3], normal[3];
      QVI_v3_copy(bb->position, state.co);
      QVI_v3_copy(bb->velocity, state.vel);
      if (!RE_particle_hooks.billboard_make) {
        break;
      }
      RE_particle_hooks.billboard_make(bb, centre, side, up, normal);
      // The corners go round the rectangle in order, so that neighbours in the array share an
      // edge. Side and up are half extents, and the four corners share one normal.
      const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
      for (const auto &s : signs) {
        for (int k = 0; k < 3; k++) {
          pdd->vd[k] = centre[k] + s[0] * side[k] + s[1] * up[k];
        }
        QVI_v3_copy(pdd->nd, normal);
        pdd->vd += 3;
        pdd->nd += 3;
      }
      break;
    }
    default:
      break;
  }
}

float *array_alloc(size_t bytes, const char *tag)
{
  return MEM_calloc_array<float>(bytes / sizeof(float), tag);
}

// Drops the arrays but keeps the struct. The cursors point into the arrays, so they are cleared
// too; the zero size and the cleared finished flag make the next draw allocate and fill again.
void arrays_free(ParticleDrawData *pdd)
{
  for (float **p : {&pdd->vdata, &pdd->ndata, &pdd->cdata, &pdd->vedata}) {
    if (*p) {
      MEM_free_block(*p);
      *p = nullptr;
    }
  }
  pdd->vd = pdd->nd = pdd->cd = pdd->ved = nullptr;
  pdd->totpoint_size = 0;
  pdd->totpoint = 0;
  pdd->flag &= ~PARTICLE_DRAW_DATA_FINISHED;
}

// Draws the half-open range from..to and skips null entries. GL reads the cache keys in place,
// with the whole record as stride.
void paths_draw(ParticleCacheKey **cache, int from, int to, bool material_colour)
{
  for (int a = from; a < to; a++) {
    ParticleCacheKey *path = cache[a];
    if (!path) {
      continue;
    }
    glVertexPointer(3, GL_FLOAT, sizeof(ParticleCacheKey), path->co);
    // The key's velocity, which follows the strand, serves as the normal for lighting.
    glNormalPointer(GL_FLOAT, sizeof(ParticleCacheKey), path->vel);
    if (material_colour) {
      glColorPointer(3, GL_FLOAT, sizeof(ParticleCacheKey), path->col);
    }
    glDrawArrays(GL_LINE_STRIP, 0, path->steps + 1);
  }
}

}  // namespace

// Bytes for three floats per vertex: 1000 particles and 500 children at 6 vertices make 1500 * 72
// = 108000. The result is 0 for negative counts, for no elements and for totals above INT_MAX, so
// callers can keep it in an int.
size_t view3d_particle_array_bytes(int totpart, int totchild_shown, int trail_count,
                                   int verts_per_element)
{
  if (totpart < 0 || totchild_shown < 0 || verts_per_element <= 0) {
    return 0;
  }
  size_t elements = size_t(totpart) + size_t(totchild_shown);
  const size_t trails = trail_count > 1 ? size_t(trail_count) : 1;
  const size_t per_element = 3 * sizeof(float) * size_t(verts_per_element) * trails;
  // Dividing the limit avoids computing a product that could itself overflow.
  if (elements != 0 && per_element > size_t(INT_MAX) / elements) {
    return 0;
  }
  return elements * per_element;
}

// Frees the arrays and keeps the struct for the next draw.
void view3d_particle_draw_data_free(ParticleSystem *psys)
{
  if (psys && psys->pdd) {
    arrays_free(psys->pdd);
  }
}

// Frees the struct as well; clearing the pointer makes a second call harmless.
void view3d_particle_draw_data_release(ParticleSystem *psys)
{
  if (psys && psys->pdd) {
    arrays_free(psys->pdd);
    MEM_free_block(psys->pdd);
    psys->pdd = nullptr;
  }
}

// Keeps the arrays allocated and just marks their contents stale, so the next draw refills them in
// place if the size still fits.
void view3d_particle_draw_data_outdate(ParticleSystem *psys)
{
  if (psys && psys->pdd) {
    psys->pdd->flag &= ~PARTICLE_DRAW_DATA_FINISHED;
  }
}

// Settles the style, sizes the arrays, refills them if they are stale, draws, then puts the GL
// state back. Once PSYS_DRAWING is set there is no early return, because the flag, the lattice and
// the matrix are all cleaned up at the end.
void view3d_particle_system_draw(Scene *scene, RegionView3D *rv3d, View3D *v3d, Base *base,
                                 ParticleSystem *psys, int dt)
{
  Object *ob = base->object;
  ParticleSettings *part = psys->part;
  if (!part || !QKE_particlesystem_enabled_check(ob, psys) || psys->totpart == 0) {
    return;
  }
  const ParticleEditSettings *pset =
      scene->toolsettings ? &scene->toolsettings->particle : nullptr;
  // In particle edit mode a system with edit data is left out here unless the edit settings ask
  // for its particles too.
  if ((ob->mode & OB_MODE_PARTICLE_EDIT) && psys->edit && pset &&
      !(pset->flag & kEditDrawParticles)) {
    return;
  }
  int style = part->draw_as == DRAW_RENDER ? part->ren_as : part->draw_as;
  if (style == DRAW_NONE) {
    return;
  }
  ParticleSimulationData sim = {scene, ob, psys, nullptr};
  if (part->phystype == PART_PHYS_KEYED && (psys->flag & kPsysKeyedTiming)) {
    if (RE_particle_hooks.keyed_targets_count) {
      RE_particle_hooks.keyed_targets_count(&sim);
    }
    if (psys->totkeyed == 0) {
      return;
    }
  }
  const bool selected = (base->flag & BA_SELECT) && (psys->flag & PSYS_CURRENT);
  psys->flag |= PSYS_DRAWING;
  const int totpart = psys->totpart;
  int totchild = 0;
  if (!(part->type == PART_HAIR && !psys->childcache)) {
    // The product is taken in 64 bits because 100 percent of 30 million children already exceeds
    // an int. The division rounds down: 50 percent of 301 shows 150.
    totchild = int((long long)part->disp * psys->totchild / 100);
  }

  Material *ma = QKE_object_material_get(ob, part->omat);
  if (v3d->zbuf) {
    glDepthMask(GL_TRUE);
  }
  float colour[3] = {0, 0, 0};
  const bool material_colour = ma && (part->draw & kDrawMaterialColour);
  if (material_colour) {
    colour[0] = ma->r, colour[1] = ma->g, colour[2] = ma->b;
  }
  else {
    glColor3f(0, 0, 0);
  }

  const float timestep = 0.04f * part->timetweak;
  // The extra matrix is multiplied onto the current one without a push; the end of the function
  // undoes it by loading viewmat again.
  const bool dupli_member = (base->flag & BA_FROMDUPLI) && (ob->flag & OB_FROMGROUP);
  if (dupli_member) {
    float mat[4][4];
    QVI_m4_mul(mat, psys->imat, ob->obmat);
    glMultMatrixf(&mat[0][0]);
  }
  // The labels further down are brought into object space with this inverse, so it has to match
  // the current obmat.
  QVI_m4_invert(ob->imat, ob->obmat);
  const float cfra = QKE_scene_frame_to_time(scene, nullptr, float(scene->r.cfra), 0.0f);

  // With neither path cache there are no strands to draw, so the particles appear as dots.
  if (style == DRAW_PATH && !psys->pathcache && !psys->childcache) {
    style = DRAW_DOT;
  }
  EmitContext ec{};
  ec.draw = part->draw;
  ec.draw_line = part->draw_line;
  ec.colour = colour;
  ec.material_colour = material_colour;
  bool need_colours = false, need_velocity = false, need_normals = false;
  float point_size = part->draw_size ? float(part->draw_size) : 2.0f;
  float pixsize = 1.0f;
  // Must run before a circle is emitted, since circle_mat is all zero until then.
  auto view_axes = [&] {
    for (int i = 0; i < 2; i++) {
      QVI_v3_copy(ec.view_axes[i], rv3d->viewinv[i]);
      normalise_or_zero(ec.view_axes[i]);
    }
    QVI_m4_copy(ec.circle_mat, rv3d->viewinv);
  };
  ParticleBillboardInput bb{};
  switch (style) {
    case DRAW_CIRC:
      view_axes();
      [[fallthrough]];
    case DRAW_CROSS:
    case DRAW_AXIS: {
      // This is the homogeneous w of the object's origin, which turns pixsize into the size of a
      // pixel at that depth. A draw_size of 4 with a pixsize of 0.01 gives 0.04. One value serves
      // the whole system, whatever the depth of single particles.
      const float w = rv3d->persmat[0][3] * ob->obmat[3][0] + rv3d->persmat[1][3] * ob->obmat[3][1] +
                      rv3d->persmat[2][3] * ob->obmat[3][2] + rv3d->persmat[3][3];
      pixsize = w * rv3d->pixsize;
      ec.size = part->draw_size ? float(part->draw_size) * pixsize : 2.0f * pixsize;
      need_colours = style == DRAW_AXIS;
      break;
    }
    case DRAW_LINE:
      need_velocity = true;
      break;
    case DRAW_OBJECT:
      // With an object to duplicate, nothing is drawn here, but the function still runs on to its
      // cleanup. Without one, dots mark the particles.
      style = part->dup_ob ? DRAW_NONE : DRAW_DOT;
      break;
    case DRAW_GROUP:
      style = part->dup_group ? DRAW_NONE : DRAW_DOT;
      break;
    case DRAW_BILLBOARD:
      if (!v3d->camera && !part->bb_ob) {
        std::printf("Billboards need an active camera or a target object!\n");
        /* Drawn as points this time; the stored style stays the user's choice. */
        style = DRAW_DOT;
      }
      else {
        // The target object takes precedence over the camera when both are set.
        bb.facing_object = part->bb_ob ? part->bb_ob : v3d->camera;
        bb.align = part->bb_align;
        bb.anim = part->bb_anim;
        bb.lock = (part->draw & kDrawBillboardLock) != 0;
        bb.offset[0] = part->bb_offset[0];
        bb.offset[1] = part->bb_offset[1];
        need_normals = true;
      }
      break;
    default:
      break;
  }
  if ((part->draw & kDrawSize) && style != DRAW_CIRC) {
    view_axes();
  }
  ParticleDrawData *pdd = psys->pdd;
  // The draw step tests cdata and not the style, so colours left from an earlier axis draw would
  // tint the new elements.
  if (!need_colours && pdd && pdd->cdata) {
    MEM_free_block(pdd->cdata);
    pdd->cdata = pdd->cd = nullptr;
  }

  const bool trails = part->draw_as == DRAW_RENDER && part->trail_count > 1;
  bool drawable = true;
  if (style != DRAW_NONE && style != DRAW_PATH && style != DRAW_CIRC) {
    if (!pdd) {
      pdd = psys->pdd = MEM_calloc_struct<ParticleDrawData>("ParticlDrawData");
    }
    if (trails) {
      QKE_particle_cache_to_memory(scene, ob, psys);
    }
    // These counts must equal the vertices that emit writes for each style, or its cursors run
    // past the arrays.
    const int verts = (style == DRAW_CROSS || style == DRAW_AXIS) ? 6
                      : style == DRAW_LINE                        ? 2
                      : style == DRAW_BILLBOARD                   ? 4
                                                                  : 1;
    const size_t bytes =
        view3d_particle_array_bytes(totpart, totchild, trails ? part->trail_count : 1, verts);
    // Two vertices per element and no trail factor, because a particle gets one velocity line
    // however many trail samples it has.
    const size_t vel_bytes = view3d_particle_array_bytes(totpart, totchild, 1, 2);
    if (bytes == 0 || vel_bytes == 0) {
      /* An element count this large cannot be addressed by the array draw. */
      arrays_free(pdd);
      drawable = false;
    }
    else {
      // A changed size is the sign to reallocate: 100 dots take 1200 bytes, and switching them to
      // crosses takes 7200. At an equal size the arrays are reused.
      if (int(bytes) != pdd->totpoint_size) {
        arrays_free(pdd);
      }
      if (!pdd->vdata) {
        pdd->vdata = array_alloc(bytes, "particle_vdata");
      }
      if (need_colours && !pdd->cdata) {
        pdd->cdata = array_alloc(bytes, "particle_cdata");
      }
      if (need_normals && !pdd->ndata) {
        pdd->ndata = array_alloc(bytes, "particle_vdata");
      }
      // The line style already shows the velocity, so it gets no separate velocity lines.
      if ((part->draw & kDrawVelocity) && style != DRAW_LINE) {
        if (!pdd->vedata) {
          pdd->vedata = array_alloc(vel_bytes, "particle_vedata");
        }
        need_velocity = true;
      }
      else if (pdd->vedata) {
        MEM_free_block(pdd->vedata);
        pdd->vedata = nullptr;
      }
      // One failed allocation drops all the arrays. The fill and array draws are then skipped,
      // while the cleanup below still runs.
      if (!pdd->vdata || (need_colours && !pdd->cdata) || (need_normals && !pdd->ndata) ||
          ((part->draw & kDrawVelocity) && style != DRAW_LINE && !pdd->vedata)) {
        arrays_free(pdd);
        drawable = false;
      }
      // Rewinds the cursors for emit; after a failure they become null along with the arrays.
      pdd->vd = pdd->vdata;
      pdd->nd = pdd->ndata;
      pdd->cd = pdd->cdata;
      pdd->ved = pdd->vedata;
      pdd->totpoint_size = drawable ? int(bytes) : 0;
    }
  }
  (void)need_velocity;
  ec.pdd = pdd;
  ec.style = style;
  pdd = psys->pdd;
  if (pdd) {
    // These point at a local array, so they are reset to null before the function returns.
    pdd->ma_r = &colour[0];
    pdd->ma_g = &colour[1];
    pdd->ma_b = &colour[2];
  }
  psys->lattice = RE_particle_hooks.lattice_object ? RE_particle_hooks.lattice_object(&sim)
                                                   : nullptr;

  int totpoint = pdd ? pdd->totpoint : 0;
  const bool extras = (part->draw & (kDrawNumber | kDrawHealth | kDrawSize)) != 0;
  // Circles go straight to the screen and must be redone at each redraw. So must numbers, health
  // and size, which the loop itself outputs. Velocity lines force a refill because their cursor
  // was just rewound and the line count is read from it.
  const bool rebuild = style == DRAW_CIRC ||
                       (drawable && style != DRAW_PATH && style != DRAW_NONE && pdd &&
                        (!(pdd->flag & PARTICLE_DRAW_DATA_FINISHED) || pdd->vedata || extras));
  if (rebuild) {
    totpoint = 0;
    int lines = 0;
    const int total = totpart + totchild;
    for (int a = 0; a < total; a++) {
      float age, birth, death, size, health = -1.0f;
      if (a < totpart) {
        ParticleData *pa = &psys->particles[a];
        // Parents are hidden once children are shown, unless the parent option is set.
        if ((totchild && !(part->draw & kDrawParent)) || (pa->flag & (PARS_UNEXIST | PARS_NO_DISP))) {
          continue;
        }
        // Age is a fraction of the lifetime: born at 10 with a lifetime of 50, a particle is at
        // 0.5 on frame 35. A zero lifetime gives 0 instead of a division by zero.
        age = pa->lifetime != 0.0f ? (cfra - pa->time) / pa->lifetime : 0.0f;
        birth = pa->time;
        death = pa->dietime;
        size = pa->size;
        if (part->phystype == PART_PHYS_BOIDS && pa->boid) {
          health = pa->boid->data.health;
        }
      }
      else {
        // Children are numbered after the parents, so the index is shifted back for the child
        // array.
        ChildParticle *cpa = &psys->child[a - totpart];
        birth = death = 0.0f;
        age = RE_particle_hooks.child_lifetime
                  ? RE_particle_hooks.child_lifetime(&sim, cpa, cfra, &birth, &death)
                  : 0.0f;
        size = RE_particle_hooks.child_size_of
                   ? RE_particle_hooks.child_size_of(psys, cpa, cfra, nullptr)
                   : 1.0f;
      }
      (void)size;
      // The table is indexed by particle number and wraps at 1024, so a particle keeps the same
      // variation between redraws. The tilt maps 0..1 to -1..1.
      const float r_tilt = psys->frand ? 2.0f * (psys->frand[(a + 21) % 1024] - 0.5f) : 0.0f;
      const float r_length = psys->frand ? psys->frand[(a + 22) % 1024] : 0.0f;
      ParticleKey state{};
      int emitted = 0;
      // Call this after the state is filled and before emit, as it moves the position by the
      // parent's matrix in place.
      auto prepare = [&](float time) {
        if (psys->parent) {
          QVI_m4_transform_point(psys->parent->obmat, state.co);
        }
        if (style == DRAW_BILLBOARD) {
          bb.size = ec.size;
          bb.tilt = part->bb_tilt * (1.0f - part->bb_rand_tilt * r_tilt);
          bb.time = time;
          bb.index = a;
        }
      };
      if (trails) {
        // Length and sample count shrink by the same factor. A path_end of 20, 8 samples and a
        // factor of 0.75 give a length of 15, 6 samples and a step of 2.5. In absolute time at
        // frame 100 they fall on 87.5, 90 and so on up to 100.
        const float length = part->path_end * (1.0f - part->randlength * r_length);
        const int count = int(float(part->trail_count) * (1.0f - part->randlength * r_length));
        const bool abs_time = (part->draw & kDrawAbsPathTime) != 0;
        const float start = (abs_time ? cfra : age) - length;
        const float step = count ? length / float(count) : length;
        float t = start + step;
        for (int k = 0; k < count; k++, t += step) {
          const bool inside = abs_time ? (t >= birth && t <= death) : (t >= 0.0f && t <= 1.0f);
          if (!inside || !RE_particle_hooks.path_state_at) {
            continue;
          }
          // Both modes pass a frame, negated. A relative t of 0.5 between birth 10 and death 60
          // becomes -35.
          state.time = abs_time ? -t : -(birth + t * (death - birth));
          RE_particle_hooks.path_state_at(&sim, a, &state, 0);
          prepare(t);
          emit(ec, state, &bb);
          emitted++;
          totpoint++;
        }
      }
      else {
        state.time = cfra;
        if (!RE_particle_hooks.state_at || !RE_particle_hooks.state_at(&sim, a, &state, 0)) {
          continue;
        }
        prepare(age);
        emit(ec, state, &bb);
        emitted = 1;
        totpoint++;
      }
      // A particle without an emitted element gets no velocity line, circle or label. With trails,
      // those extras use the last sample emitted.
      if (!emitted) {
        continue;
      }
      if (pdd && pdd->vedata) {
        QVI_v3_copy(pdd->ved, state.co);
        // The line ends where the particle would be after one timestep: a speed of 5 and a step of
        // 0.04 make it 0.2 long.
        QVI_v3_madd(pdd->ved + 3, state.co, state.vel, timestep);
        pdd->ved += 6;
        lines++;
      }
      if (part->draw & kDrawSize) {
        glLineStipple(3, 0xAAAA);
        glEnable(GL_LINE_STIPPLE);
        float mat[4][4];
        QVI_m4_copy(mat, rv3d->viewinv);
        // Crosses and axes set ec.size, which then wins; styles that leave it at 0 show the
        // particle's own size.
        view3d_circle_draw(GL_LINE_LOOP, state.co, ec.size > 0 ? ec.size : size, mat);
        glDisable(GL_LINE_STIPPLE);
      }
      if ((part->draw & (kDrawNumber | kDrawHealth)) && !(v3d->flag2 & V3D_RENDER_OVERRIDE)) {
        char label[64] = "";
        int n = 0;
        if (part->draw & kDrawNumber) {
          n = std::snprintf(label, sizeof(label), "%i", a);
        }
        if (a < totpart && part->phystype == PART_PHYS_BOIDS && (part->draw & kDrawHealth)) {
          // Health goes behind the number if there is one: particle 7 with health 0.5 reads
          // "7:0.50", or just "0.50" without numbers. A boid particle without boid data shows
          // -1.00.
          std::snprintf(label + n, sizeof(label) - size_t(n), n ? ":%.2f" : "%.2f",
                        double(health));
        }
        float co[3];
        QVI_m4_transform_point_to(co, ob->imat, state.co);
        view3d_cached_text_add(co, label, 10, 2);
      }
    }
    if (pdd) {
      // Circles leave nothing in the arrays, so no stored count may remain for a later draw to
      // use.
      pdd->totpoint = style == DRAW_CIRC ? 0 : totpoint;
    }
    (void)lines;
  }

  // Saved so that the polygon mode can be put back after the array draws.
  GLint polygon_mode[2];
  glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
  glEnableClientState(GL_VERTEX_ARRAY);
  if (style == DRAW_PATH) {
    glEnableClientState(GL_NORMAL_ARRAY);
    if (material_colour) {
      glEnableClientState(GL_COLOR_ARRAY);
    }
    glEnable(GL_LIGHTING);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // The same rule as in the fill loop: parent strands give way to shown children unless the
    // parent option is set.
    if (psys->pathcache && !(totchild && !(part->draw & kDrawParent))) {
      paths_draw(psys->pathcache, 0, totpart, material_colour);
    }
    if (psys->childcache) {
      paths_draw(psys->childcache, 0, totchild, material_colour);
    }
    glDisable(GL_COLOR_MATERIAL);
    glLineWidth(1.0f);
  }
  else if (drawable && pdd && pdd->vdata && style != DRAW_NONE && style != DRAW_CIRC) {
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, pdd->vdata);
    // Selected systems are drawn first in the active colour and wider, so a rim shows around the
    // normal pass: a draw_size of 6 is first drawn at 8. The colour array is still off here,
    // otherwise it would override the theme colour.
    if (selected) {
      UI_theme_color_apply(THC_ACTIVE);
      glPointSize(part->draw_size ? float(part->draw_size) + 2.0f : 4.0f);
      glLineWidth(3.0f);
      view3d_point_array_draw(style, totpoint, dt, 1);
    }
    glColor3fv(colour);
    glPointSize(point_size);
    glLineWidth(1.0f);
    if (pdd->ndata && dt > OB_WIRE) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, 0, pdd->ndata);
      glEnable(GL_LIGHTING);
    }
    else {
      glDisableClientState(GL_NORMAL_ARRAY);
      glDisable(GL_LIGHTING);
    }
    if (pdd->cdata) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(3, GL_FLOAT, 0, pdd->cdata);
    }
    view3d_point_array_draw(style, totpoint, dt, 0);
    // Later redraws can now reuse the arrays and the stored count until an outdate, a free or a
    // size change clears the flag.
    pdd->flag |= PARTICLE_DRAW_DATA_FINISHED;
    pdd->totpoint = totpoint;
  }
  if (pdd && pdd->vedata && drawable) {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor3ub(192, 192, 192);
    glVertexPointer(3, GL_FLOAT, 0, pdd->vedata);
    // Six floats make one line, so a cursor 12 floats along means 2 lines and 4 vertices. Skipped
    // particles leave no gap.
    glDrawArrays(GL_LINES, 0, 2 * int((pdd->ved - pdd->vedata) / 6));
  }

  glPolygonMode(GL_FRONT, GLenum(polygon_mode[0]));
  glPolygonMode(GL_BACK, GLenum(polygon_mode[1]));
  glDisable(GL_LIGHTING);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glPointSize(1.0f);
  psys->flag &= ~PSYS_DRAWING;
  if (pdd) {
    pdd->ma_r = pdd->ma_g = pdd->ma_b = nullptr;
  }
  // Billboard corners depend on the object they face, so they are not kept for the next redraw.
  if (style == DRAW_BILLBOARD && pdd) {
    arrays_free(pdd);
  }
  // The lattice is held for this one draw and must be finished before the pointer is cleared.
  if (psys->lattice) {
    QKE_lattice_deform_finish(psys->lattice);
    psys->lattice = nullptr;
  }
  if (dupli_member) {
    glLoadMatrixf(&rv3d->viewmat[0][0]);
  }
}
