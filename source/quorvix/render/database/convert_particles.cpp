/* Particle systems converted into the render database: per particle (parents first, then
 * children) a hair strand, a ribbon or wire along its path, or halos, lines and billboards at the
 * current frame or along a trail, with the texture coordinates taken from the emitter face. */
#include "particles.h"
#include "strand.h"
#include "HOOK_registry.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "convert.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_object_transform.h"
#include "QKE_lattice.h"
#include "QKE_particle.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_system.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "material_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns one particle system into render geometry. render_particles_init gathers modifier, material
// and layer data into a ParticleConversion, then walks parents and children under one running
// index. Each converted particle first fills the shared ParticleRenderState with its texture
// coordinates, colours and normal, and then goes to pc_particle_path when cached paths are in use
// or to pc_particle_points when not. Strand rendering needs its buffer before that loop starts,
// and a child's bound has to be chosen before its strand is added, because both steps read the
// object's strand count. The hook slots called here are tested for null first, so an unset hook
// means a skipped step or a zero value.
RE_ParticleHooks RE_particle_hooks = {};
HOOK_TABLE_BEGIN(RE_ParticleHooks, RE_particle_hooks)
  HOOK_SLOT(keyed_targets_count)
  HOOK_SLOT(state_at)
  HOOK_SLOT(path_state_at)
  HOOK_SLOT(child_lifetime)
  HOOK_SLOT(child_size_of)
  HOOK_SLOT(render_simplify)
  HOOK_SLOT(lattice_object)
  HOOK_SLOT(billboard_make)
  HOOK_SLOT(particlesystem_render_begin)
  HOOK_TABLE_END(RE_particle_hooks)

  static const int pc_texco_uv = 0x0010;
  static const int pc_mode_world_units = 0x40000000;
  // The top bit does not fit a signed int, so the material mode is cast to unsigned before it is
  // tested against this.
  static const unsigned int pc_mode_surface_normal = 0x80000000u;
  static const int pc_mode_tangent_shading = 0x1000000;
  static const int pc_renderdata_vectors = 0x100000;
  static const short pc_world_ao_modes = 0xd0;
  static const short pc_ao_gather_approximate = 1;
  static const short pc_psmd_updated = 0x20;
  static const short pc_child_faces = 2;
  static const float pc_degrees_to_radians = 0.017453292f;

  // Fills sd->uvs and sd->colours for one point of an emitter face, given by its weights fuv.
  // Other emission sources, or a missing mesh, leave both arrays untouched. A face outside the
  // mesh becomes a null mface, so -1 can be passed for "no face".
  void render_particle_emitter_layers(int from, DerivedMesh *dm, const float fuv[4], int face,
                                      ParticleRenderState *sd)
  {
    if ((from != PART_FROM_FACE && from != PART_FROM_VOLUME) || !dm) {
      return;
    }
    const MFace *mface = (face >= 0 && face < dm->numFaces) ? dm->faceArray(dm) + face : nullptr;
    const int quad = mface && mface->v4 != 0;
    if (sd->uvs) {
      for (int i = 0; i < sd->uv_count; i++) {
        float *uv = sd->uvs + 2 * i;
        const MTFace *tf =
            static_cast<const MTFace *>(CustomData_nth_layer_data(&dm->faceData, CDMTFace, i));
        // Zeroed before the lookup, because the array is shared by all particles and would
        // otherwise still hold the UVs of the previous one.
        uv[0] = uv[1] = 0.0f;
        if (mface && tf) {
          QKE_particle_interpolate_uv(tf + face, quad, fuv, uv);
        }
      }
    }
    if (sd->colours) {
      for (int i = 0; i < sd->colour_count; i++) {
        const MCol *mc =
            static_cast<const MCol *>(CustomData_nth_layer_data(&dm->faceData, CDMCol, i));
        if (mface && mc) {
          // The colour layer stores four corner colours per face, so face 3 starts at entry 12.
          QKE_particle_interpolate_mcol(mc + 4 * face, quad, fuv, &sd->colours[i]);
        }
      }
    }
}

/* The derived-mesh face of a parent: its cache index, else its own element when the mesh has it. */
static int pc_parent_face(const ParticleData *pa, const DerivedMesh *dm)
{
  if (pa->num_dmcache != -1) {
    return pa->num_dmcache;
  }
  // Without a mesh, or with an element past its faces, the result is -1, which
  // render_particle_emitter_layers turns into zero UVs.
  return (dm && pa->num < dm->numFaces) ? pa->num : -1;
}

/* The child's UVs and colours interpolated on its own emitter face. */
static void pc_child_face_layers(DerivedMesh *dm, const ChildParticle *cpa,
                                 ParticleRenderState *sd)
{
  const int num = cpa->num;
  // Checked once for both loops; the layer pointers are tested apart, since a mesh may have a
  // valid face and still lack a given layer.
  const bool valid = dm && num >= 0 && num < dm->numFaces;
  const int quad = valid && dm->faceArray(dm)[num].v4 != 0;
  for (int i = 0; sd->uvs && i < sd->uv_count; i++) {
    float *uv = sd->uvs + 2 * i;
    uv[0] = uv[1] = 0.0f;
    const MTFace *tf = dm ? static_cast<const MTFace *>(
                                CustomData_nth_layer_data(&dm->faceData, CDMTFace, i))
                          : nullptr;
    if (valid && tf) {
      QKE_particle_interpolate_uv(tf + num, quad, cpa->fuv, uv);
    }
  }
  for (int i = 0; sd->colours && i < sd->colour_count; i++) {
    MCol *out = &sd->colours[i];
    std::memset(out, 0, sizeof(MCol));
    const MCol *mc = dm ? static_cast<const MCol *>(
                              CustomData_nth_layer_data(&dm->faceData, CDMCol, i))
                        : nullptr;
    if (valid && mc) {
      QKE_particle_interpolate_mcol(mc + 4 * num, quad, cpa->fuv, out);
    }
  }
}

// Evaluates position, normal and orco on the emitter. The three outputs are cleared first, so they
// are defined even if the call leaves one unwritten. The orco goes straight into the slot that
// pc.sd.orco points at.
static void pc_on_emitter(ParticleSystemModifierData *psmd, int from, int num, int num_dmcache,
                          const float fuv[4], float foffset, float co[3], float nor[3],
                          float orco[3])
{
  QVI_v3_zero(co);
  QVI_v3_zero(nor);
  QVI_v3_zero(orco);
  QKE_particle_on_emitter(psmd, from, num, num_dmcache, fuv, foffset, co, nor, nullptr, nullptr,
                          orco, nullptr);
}

/* The conversion's state beside the per-particle work record. */
struct ParticleConversion {
  RenderSession *re;
  ObjectRen *obr;
  Object *ob;
  ParticleSystem *psys;
  ParticleSettings *part;
  ParticleSystemModifierData *psmd;
  DerivedMesh *dm;
  Material *ma;
  ParticleSimulationData sim;
  ParticleRenderState sd;
  ParticleBillboardInput bb;
  StrandBuffer *strandbuf;
  // The run that new strands are counted into. It points into strandbuf->bounds, and its distance
  // from the start of that array is the original face number of the run.
  StrandBound *sbound;
  // Index of the first unused vertex in strandbuf. A new strand takes its vertex pointer from
  // here, and pc_particle_path moves it on while writing.
  int next_strand_vert;
  // Zero means that no cached paths are used; the main loop picks between path and point
  // conversion by this value. Otherwise it is a power of two.
  int path_segments;
  // When set, each strand records its emitter face and the strand surface is built after the loop.
  int surface_cache;
  // Maps faces of the derived mesh to original faces; when null, the face numbers are used as they
  // are.
  const int *origindex;
  float cfra;
  float hasize;
  int seed;
};

// Highest original face number in the mesh, or -1 with no mesh or no faces. It sizes the bounds
// array, which is indexed by original face.
static int pc_max_original_face(const DerivedMesh *dm, const int *origindex)
{
  int max_face = -1;
  for (int f = 0; dm && f < dm->numFaces; f++) {
    max_face = std::max(max_face, origindex ? origindex[f] : f);
  }
  return max_face;
}

// Creates the strand buffer with room for the longest case, in which every particle has a full
// path: 8 segments need 9 vertices, so 100 particles reserve 900. Shorter paths leave the tail
// unused.
static void pc_strand_buffer_make(ParticleConversion &pc, int total)
{
  RenderSession *re = pc.re;
  const ParticleSettings *part = pc.part;
  const Material *ma = pc.ma;
  StrandBuffer *sb = rdb_new_strand_buffer(pc.obr, total * (pc.path_segments + 1));
  sb->ma = pc.ma;
  sb->lay = unsigned(pc.ob->lay);
  std::memcpy(sb->window_matrix, re->win_mat, sizeof(sb->window_matrix));
  sb->window_width = re->win_width;
  sb->window_height = re->win_height;
  sb->subdiv_depth = 2;
  sb->adapt_cos = std::cos(float(part->adapt_angle) * pc_degrees_to_radians);
  sb->uv_override = pc.sd.generated_uv_layer;
  sb->min_width = ma->strand_min;
  const float w = ma->strand_widthfade;
  // Maps the material value to an exponent-like number: 0 stays 0, 0.5 gives 2, 1 gives 1, 1.5
  // gives 0.5. Both branches meet at 1, and the lower limit of 0.00001 keeps the division finite.
  sb->width_fade = (w == 0.0f) ? 0.0f : (w >= 1.0f ? 2.0f - w : 1.0f / std::max(w, 0.00001f));
  if (part->flag & PART_HAIR_BSPLINE) {
    sb->flag |= R_STRAND_BSPLINE;
  }
  if (ma->mode & pc_mode_world_units) {
    sb->flag |= R_STRAND_WORLD_UNITS;
  }
  // The emitter surface is wanted for the vector pass, or for approximate ambient occlusion when
  // the material takes ambient light at all.
  pc.surface_cache = (re->settings.mode & pc_renderdata_vectors) ||
                     ((re->world.mode & pc_world_ao_modes) &&
                      re->world.ao_gather_method == pc_ao_gather_approximate && ma->amb != 0.0f);
  // At least one bound is made even without faces, so pc.sbound can point at a real entry from the
  // start.
  sb->totbounds = 1 + std::max(pc_max_original_face(pc.dm, pc.origindex), 0);
  sb->bounds = MEM_calloc_array<StrandBound>(size_t(sb->totbounds), "StrandBound");
  pc.strandbuf = sb;
  pc.sbound = sb->bounds;
}

/* The children of a run share an emitter face; a child on a higher original face opens its run. */
static void pc_strand_bound_select(ParticleConversion &pc, int face)
{
  // Without a buffer there are no bounds, and the face must be in range before it indexes
  // origindex.
  if (!pc.strandbuf || !pc.dm || face < 0 || face >= pc.dm->numFaces) {
    return;
  }
  const int orignum = pc.origindex ? pc.origindex[face] : face;
  // Bounds only move forward, and start and end are taken before the strand is added. Children on
  // original faces 0, 0, 2 with no parents converted give bound 0 the strands 0 to 1 (start 0, end
  // 2) and bound 2 the strand 2 (start 2, end 3), while bound 1 stays empty. A child on a lower
  // face is counted into the current run.
  if (orignum > int(pc.sbound - pc.strandbuf->bounds) && orignum < pc.strandbuf->totbounds) {
    pc.sbound = pc.strandbuf->bounds + orignum;
    pc.sbound->start = pc.sbound->end = pc.obr->totstrand;
  }
}

// Appends a strand to the object and copies the current particle's shared state into its tables,
// since sd is overwritten by the next particle. The vertices are only pointed at here;
// pc_particle_path must follow to write them and to raise totvert.
static RenderStrand *pc_strand_new(ParticleConversion &pc, int face, const float *simplify)
{
  ObjectRen *obr = pc.obr;
  const ParticleRenderState &sd = pc.sd;
  RenderStrand *strand = findOrAddStrand(obr, obr->totstrand++);
  strand->buffer = pc.strandbuf;
  strand->verts = pc.strandbuf->verts + pc.next_strand_vert;
  QVI_v3_copy(strand->orco, sd.orco);
  if (simplify) {
    float *s = rdb_strand_simplify(obr, strand, 1);
    s[0] = simplify[0];
    s[1] = simplify[1];
  }
  if (sd.surface_normal) {
    QVI_v3_copy(rdb_strand_surface_normal(obr, strand, 1), sd.surface_normal);
  }
  if (pc.surface_cache && face >= 0) {
    *rdb_strand_face(obr, strand, 1) = face;
  }
  for (int i = 0; sd.uvs && i < sd.uv_count; i++) {
    // The generated layer is left out because the buffer names it in uv_override; the other layers
    // keep one emitter UV for the whole strand.
    if (i != sd.generated_uv_layer) {
      float *uv = rdb_strand_uv(obr, strand, i, nullptr, 1);
      uv[0] = sd.uvs[2 * i];
      uv[1] = sd.uvs[2 * i + 1];
    }
  }
  for (int i = 0; sd.colours && i < sd.colour_count; i++) {
    *rdb_strand_colour(obr, strand, i, nullptr, 1) = sd.colours[i];
  }
  // The end is exclusive, so it grows by one per strand and end minus start is the size of the
  // run.
  pc.sbound->end++;
  return strand;
}

static void pc_geometry(ParticleConversion &pc, const ParticleKey *state)
{
  render_particle_geometry(pc.part->ren_as, pc.part, pc.re, pc.obr, pc.dm, pc.ma, &pc.sd, &pc.bb,
                           state, pc.seed, pc.hasize);
}

// Sets the billboard values that differ per particle or trail sample; pc_billboard_setup has
// already filled the ones shared by the whole system.
static void pc_billboard_set(ParticleConversion &pc, float size, float rnd_tilt, float random,
                             float time, int index)
{
  if (pc.part->ren_as != PART_DRAW_BB) {
    return;
  }
  pc.bb.size = size;
  // The random factor lies between -1 and 1, so the tilt varies to both sides. With bb_tilt 0.5,
  // bb_rand_tilt 0.4 and rnd_tilt -0.5 the result is 1.2 * 0.5 = 0.6.
  pc.bb.tilt = (1.0f - pc.part->bb_rand_tilt * rnd_tilt) * pc.part->bb_tilt;
  pc.bb.random = random;
  pc.bb.time = time;
  pc.bb.index = index;
}

// Moves a sampled state by the system parent's matrix. Only particles without a path pass through
// here; path keys are used as cached.
static void pc_parent_transform(const ParticleConversion &pc, ParticleKey *state)
{
  if (pc.psys->parent) {
    QVI_m4_transform_point(pc.psys->parent->obmat, state->co);
  }
}

/* A particle without a path: its state at the frame, or samples back along its trail. */
static void pc_particle_points(ParticleConversion &pc, int a, float age, float birth, float death,
                               float size, float rnd_tilt, float rnd_length, float rnd_billboard)
{
  const ParticleSettings *part = pc.part;
  ParticleKey state;
  std::memset(&state, 0, sizeof(state));
  // Fewer than two trail samples means a single element at the current frame, and nothing at all
  // if the hook reports no state there.
  if (part->trail_count < 2) {
    state.time = pc.cfra;
    if (!RE_particle_hooks.state_at || !RE_particle_hooks.state_at(&pc.sim, a, &state, 0)) {
      return;
    }
    pc_parent_transform(pc, &state);
    pc_billboard_set(pc, size, rnd_tilt, rnd_billboard, age, a);
    pc_geometry(pc, &state);
    return;
  }
  const bool abs_time = (part->draw & PART_ABS_PATH_TIME) != 0;
  // The random factor shortens both the sample count and the span, so the spacing stays about the
  // same. With trail_count 8, randlength 0.5, rnd_length 0.5 and path_end 1, f is 0.75, n is 6,
  // span is 0.75 and dt is 0.125. From age 0.5 the samples are 0.5, 0.375, 0.25, 0.125 and 0; the
  // sixth, -0.125, is skipped below.
  const float f = 1.0f - part->randlength * rnd_length;
  const int n = int(f * float(part->trail_count));
  const float span = part->path_end * f;
  float t = abs_time ? pc.cfra : age;
  const float dt = n ? span / float(n) : span;
  for (int i = 1; i <= n; i++, t -= dt) {
    // Absolute times are frames compared with birth and death, relative ones are fractions of the
    // lifetime. Samples outside are skipped, not clamped, so a young particle has a shorter trail.
    const bool inside = abs_time ? (t >= birth && t <= death) : (t >= 0.0f && t <= 1.0f);
    if (!inside || !RE_particle_hooks.path_state_at) {
      continue;
    }
    // Cleared for every sample, because the parent transform below changes the position in place.
    std::memset(&state, 0, sizeof(state));
    // The sign tells the two kinds of time apart: frames are passed negated, lifetime fractions as
    // they are.
    state.time = abs_time ? -t : t;
    RE_particle_hooks.path_state_at(&pc.sim, a, &state, 1);
    pc_parent_transform(pc, &state);
    pc_billboard_set(pc, size, rnd_tilt, rnd_billboard, t, a);
    pc_geometry(pc, &state);
  }
}

/* A particle with a path: strand vertices, or ribbon, wire or halo segments. */
static void pc_particle_path(ParticleConversion &pc, const ParticleCacheKey *cache,
                             RenderStrand *strand)
{
  RenderSession *re = pc.re;
  const int max_k = cache->steps;
  // The path stops at whichever is shorter, the requested segments or the cached steps. steps is
  // the index of the last key, so a path of 8 steps has 9 keys.
  const int last = std::min(pc.path_segments, max_k);
  float length = 0.0f;
  for (int k = 1; k <= last; k++) {
    length += QVI_v3_dist(cache[k - 1].co, cache[k].co);
  }
  float along = 0.0f, prev[3] = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k <= pc.path_segments && k <= max_k; k++) {
    if (k > 0) {
      along += QVI_v3_dist(cache[k - 1].co, cache[k].co);
    }
    // Fraction of the length covered so far, not of the key count, so uneven key spacing does not
    // distort it. A path of zero length stays at 0.
    const float s = length > 0.0f ? along / length : 0.0f;
    float loc[3];
    QVI_m4_transform_point_to(loc, re->view_mat, cache[k].co);
    if (strand) {
      // Strands use up buffer vertices in order. At most path_segments + 1 are taken per particle,
      // which is what the buffer was sized for.
      StrandVert *sv = pc.strandbuf->verts + pc.next_strand_vert++;
      QVI_v3_copy(sv->co, loc);
      // Rescales 0..1 to -1..1. With two segments of length 1 and 3, the middle vertex has s =
      // 0.25 and param -0.5.
      sv->param = 2.0f * s - 1.0f;
      strand->totvert++;
    }
    else {
      pc.sd.halo_size = pc.hasize;
      // The first point has no predecessor to give it a direction, so one is made by mirroring the
      // second point through it: prev at 0 and loc at 1 give before at -1. This call must come
      // ahead of the k > 0 one, which clears first again.
      if (k == 1) {
        float before[3];
        QVI_v3_sub(before, prev, loc);
        QVI_v3_add(before, prev, before);
        pc.sd.first = 1;
        pc.sd.path_time = 0.0f;
        render_particle_curve(re, pc.obr, pc.dm, pc.ma, &pc.sd, prev, before, pc.seed);
      }
      if (k > 0) {
        pc.sd.first = 0;
        pc.sd.path_time = s;
        render_particle_curve(re, pc.obr, pc.dm, pc.ma, &pc.sd, loc, prev, pc.seed);
      }
    }
    QVI_v3_copy(prev, loc);
  }
}

// True when the render should stop. The callback is optional; without it the loop runs to its end.
static bool pc_break(const RenderSession *re)
{
  return re->test_break && re->test_break(re->test_break_handle);
}

// Copies the layer names to the object and allocates one UV and one colour slot per layer for the
// current particle. Without a mesh the counts stay 0 and the arrays null, which the later loops
// accept.
static void pc_layers_setup(ParticleConversion &pc)
{
  ParticleRenderState &sd = pc.sd;
  DerivedMesh *dm = pc.dm;
  if (!dm) {
    return;
  }
  CustomData *fdata = &dm->faceData;
  rdb_layer_names(pc.obr, fdata);
  sd.uv_count = CustomData_count_layers_of_type(fdata, CDMTFace);
  sd.colour_count = CustomData_count_layers_of_type(fdata, CDMCol);
  const int first_uv = CustomData_index_of_first_layer(fdata, CDMTFace);
  if ((pc.ma->texco & pc_texco_uv) && sd.uv_count > 0) {
    sd.uvs = MEM_calloc_array<float>(size_t(2 * sd.uv_count), "particle_uvs");
    if (pc.ma->strand_uvname[0]) {
      const int named = CustomData_index_of_named_layer(fdata, CDMTFace, pc.ma->strand_uvname);
      // Layer lookups return an index among all face layers, while the UV arrays count UV layers
      // alone. If a colour layer comes first and two UV layers follow, the second has index 2,
      // first_uv is 1 and the result is 1. An unknown name gives -1, so no layer is treated as
      // generated.
      sd.generated_uv_layer = named >= 0 ? named - first_uv : -1;
    }
  }
  if (sd.colour_count > 0) {
    sd.colours = MEM_calloc_array<MCol>(size_t(sd.colour_count), "particle_mcols");
  }
  if (pc.part->ren_as == PART_DRAW_BB) {
    for (int i = 0; i < 3; i++) {
      int layer = CustomData_index_of_named_layer(fdata, CDMTFace, pc.psys->bb_uvname[i]);
      // Only the first of the three billboard layers falls back to the active one; the other two
      // stay at -1 when their name is not found.
      if (i == 0 && layer < 0) {
        layer = CustomData_index_of_active_layer(fdata, CDMTFace);
      }
      pc.bb.uv_layers[i] = (layer >= 0 && first_uv >= 0) ? layer - first_uv : -1;
    }
  }
}

static void pc_billboard_setup(ParticleConversion &pc, int total)
{
  const ParticleSettings *part = pc.part;
  ParticleBillboardInput &bb = pc.bb;
  bb.align = part->bb_align;
  bb.anim = part->bb_anim;
  bb.uv_split = part->bb_uv_split;
  bb.split_offset = part->bb_split_offset;
  bb.offset[0] = part->bb_offset[0];
  bb.offset[1] = part->bb_offset[1];
  bb.lock = part->draw & PART_DRAW_BB_LOCK;
  // Billboards face the chosen object, or the scene camera when none is set.
  bb.facing_object = part->bb_ob ? part->bb_ob : pc.re->scene->camera;
  bb.count = total;
}

// Converts one particle system into obr. Returns 0 when the system is missing, disabled or not
// shown in renders, and 1 when it was handled, which includes draw types that create nothing here
// and a conversion stopped early by the user.
int render_particles_init(RenderSession *re, ObjectRen *obr, ParticleSystem *psys, int timeoffset)
{
  Object *ob = obr->object;
  if (!psys || !psys->part || !psys->particles || !QKE_particlesystem_enabled_check(ob, psys)) {
    return 0;
  }
  ParticleSettings *part = psys->part;
  if (part->ren_as == PART_DRAW_NOT || part->ren_as == PART_DRAW_OB ||
      part->ren_as == PART_DRAW_GR) {
    return 1;
  }
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  if (!psmd || !(psmd->modifier.mode & MOD_MODE_RENDER)) {
    return 0;
  }

  ParticleConversion pc;
  std::memset(static_cast<void *>(&pc), 0, sizeof(pc));
  pc.re = re;
  pc.obr = obr;
  pc.ob = ob;
  pc.psys = psys;
  pc.part = part;
  pc.psmd = psmd;
  pc.dm = psmd->dm;
  pc.sim = {re->scene, ob, psys, psmd};
  // The zero fill would name layer 0, which is a real layer, so "none" has to be written as -1
  // explicitly.
  pc.sd.generated_uv_layer = -1;
  for (int &layer : pc.bb.uv_layers) {
    layer = -1;
  }
  if (pc.dm) {
    pc.origindex = static_cast<const int *>(
        CustomData_active_layer_data(&pc.dm->faceData, CDOrigIndex));
  }

  if (part->phystype == PART_PHYS_KEYED && RE_particle_hooks.keyed_targets_count) {
    RE_particle_hooks.keyed_targets_count(&pc.sim);
  }
  const int totpart = psys->totpart;
  /* Counts without their array (a damaged document) convert nothing of it. */
  int totchild = psys->child ? psys->totchild : 0;
  if (!QKE_globals_rendering()) {
    // Outside a final render only the display percentage of the children is converted: 50 percent
    // of 200 leaves 100. total and everything sized by it follow from the reduced count.
    totchild = int(float(part->disp) * float(totchild) / 100.0f);
  }
  const int total = totpart + totchild;

  // Set for the length of the conversion and cleared at the end. There is no return in between,
  // and a user break only leaves the loop, so the cleanup is always reached.
  psys->flag |= PSYS_DRAWING;
  RNG *rng = QVI_rng_create(unsigned(psys->seed));
  pc.ma = render_material_get(re, ob, part->omat);
  pc.seed = pc.ma->seed1;
  pc.hasize = pc.ma->hasize;
  re->flags |= R_HALO;

  pc_layers_setup(pc);
  if (part->ren_as == PART_DRAW_BB) {
    pc_billboard_setup(pc, total);
  }

  pc.cfra = QKE_scene_frame_to_time(re->scene, nullptr, float(re->scene->r.cfra), 0.0f);
  float mat[4][4], nmat[3][3];
  QVI_m4_mul(mat, ob->obmat, re->view_mat);
  // This overwrites the object's own inverse matrix with the inverse of the combined object and
  // view matrix. Its transposed 3x3 part then transforms normals correctly under uneven scale.
  QVI_m4_invert(ob->imat, mat);
  QVI_m3_from_m4(nmat, ob->imat);
  QVI_m3_transpose(nmat);

  float *orco_array = nullptr;
  if (part->ren_as == PART_DRAW_PATH && psys->pathcache) {
    /* Files can hold any step; past 20 the shift would overflow the count. */
    pc.path_segments = 1 << std::clamp(int(part->ren_step), 0, 20);
    // Halo and wire materials get no orco array and use the single scratch entry below.
    if (pc.ma->material_type != MA_TYPE_HALO && pc.ma->material_type != MA_TYPE_WIRE) {
      orco_array = MEM_calloc_array<float>(size_t(3) * size_t(std::max(total, 0)),
                                           "particle orcos");
      if (orco_array && !render_object_orco_set(re, ob, orco_array)) {
        orco_array = nullptr;
      }
    }
    if (part->draw & PART_DRAW_REN_ADAPT) {
      pc.sd.adaptive = 1;
      pc.sd.adapt_pixels = float(part->adapt_pix);
      pc.sd.adapt_cos = std::cos(float(part->adapt_angle) * pc_degrees_to_radians);
    }
    if (re->settings.renderer == 0 && (part->draw & PART_DRAW_REN_STRAND)) {
      pc_strand_buffer_make(pc, total);
    }
  }
  // One reusable entry for the case without an array. It has its own pointer because pc.sd.orco
  // may point into the array, which is not released here.
  float *orco_single = nullptr;
  if (orco_array) {
    pc.sd.orco = orco_array;
  }
  else {
    orco_single = MEM_calloc_array<float>(3, "particle orco");
    pc.sd.orco = orco_single;
  }
  if (pc.path_segments == 0 && RE_particle_hooks.lattice_object) {
    psys->lattice = RE_particle_hooks.lattice_object(&pc.sim);
  }

  float surface_normal[3];
  for (int a = 0; a < total; a++, pc.seed++) {
    // Drawn before any particle can be skipped, so the value depends on the index alone and hiding
    // some particles does not reshuffle the rest.
    const float rnd_billboard = QVI_rng_float(rng);
    float co[3], nor[3], age, birth, death, size, rnd_tilt, rnd_length, simplify[2];
    bool simplified = false;
    const ParticleCacheKey *cache = nullptr;
    int face;
    if (a < totpart) {
      ParticleData *pa = psys->particles + a;
      if (pa->flag & PARS_UNEXIST) {
        continue;
      }
      age = (pc.cfra - pa->time) / pa->lifetime;
      birth = pa->time;
      death = pa->dietime;
      pc_on_emitter(psmd, part->from, pa->num, pa->num_dmcache, pa->fuv, pa->foffset, co, nor,
                    pc.sd.orco);
      face = pc_parent_face(pa, pc.dm);
      render_particle_emitter_layers(part->from, pc.dm, pa->fuv, face, &pc.sd);
      size = pa->size;
      // Reseeding from system seed plus index makes tilt and length repeatable per particle,
      // whatever was drawn for others. The order of the two draws matters for the same reason.
      QVI_rand_global_seed_hashed(unsigned(psys->seed) + unsigned(a));
      rnd_tilt = 2.0f * (QVI_rand_global_float() - 0.5f);
      rnd_length = QVI_rand_global_float();
      if (pc.path_segments) {
        /* The cache may hold fewer paths than there are particles. */
        cache = a < psys->totcached ? psys->pathcache[a] : nullptr;
        if (!cache) {
          continue;
        }
      }
      // With children present, parents are converted only if they are asked for.
      if (totchild && !(part->draw & PART_DRAW_PARENT)) {
        continue;
      }
    }
    else {
      const int c = a - totpart;
      ChildParticle *cpa = psys->child + c;
      const bool face_child = part->childtype == pc_child_faces;
      const bool uses_parent = !face_child || part->from == PART_FROM_PARTICLE;
      // A parent index from the data is checked before it is used to read the parent below.
      // Children that live on faces of their own need no parent.
      if (uses_parent && (cpa->parent < 0 || cpa->parent >= totpart)) {
        continue;
      }
      if (pc.path_segments) {
        cache = psys->childcache && c < psys->totchildcache ? psys->childcache[c] : nullptr;
        if (!cache || cache->steps < 0) {
          continue;
        }
      }
      birth = death = 0.0f;
      age = RE_particle_hooks.child_lifetime ?
                RE_particle_hooks.child_lifetime(&pc.sim, cpa, pc.cfra, &birth, &death) :
                0.0f;
      size = RE_particle_hooks.child_size_of ?
                 RE_particle_hooks.child_size_of(psys, cpa, pc.cfra, nullptr) :
                 0.0f;
      // Children take their random values from a table of 1024 entries, wrapped around, with
      // different offsets so that tilt and length are not tied together.
      rnd_tilt = psys->frand ? 2.0f * (psys->frand[(a + 21) % 1024] - 0.5f) : 0.0f;
      rnd_length = psys->frand ? psys->frand[(a + 22) % 1024] : 0.0f;
      face = cpa->num;
      const ParticleData *parent = uses_parent ? psys->particles + cpa->parent : nullptr;
      // Children on faces have their own face and weights; the others reuse those of their parent
      // and so share its emitter point.
      if (face_child) {
        pc_on_emitter(psmd, PART_FROM_FACE, cpa->num, PARTICLE_DMCACHE_CHILD, cpa->fuv,
                      cpa->foffset, co, nor, pc.sd.orco);
      }
      else {
        pc_on_emitter(psmd, part->from, parent->num, PARTICLE_DMCACHE_CHILD, parent->fuv,
                      parent->foffset, co, nor, pc.sd.orco);
      }
      if (uses_parent) {
        render_particle_emitter_layers(part->from, pc.dm, parent->fuv,
                                       pc_parent_face(parent, pc.dm), &pc.sd);
      }
      else {
        pc_child_face_layers(pc.dm, cpa, &pc.sd);
      }
      simplified = RE_particle_hooks.render_simplify &&
                   RE_particle_hooks.render_simplify(psys, cpa, simplify);
      // Must come before pc_strand_new, which raises both totstrand and the end of the chosen
      // bound.
      pc_strand_bound_select(pc, face);
    }

    // The pointer leads to a local that lives across the loop; a strand copies the value, so
    // overwriting it for the next particle does no harm.
    if (unsigned(pc.ma->mode_l) & pc_mode_surface_normal) {
      QVI_m3_transform_v3_to(surface_normal, nmat, nor);
      QVI_v3_normalize(surface_normal);
      pc.sd.surface_normal = surface_normal;
    }
    else {
      pc.sd.surface_normal = nullptr;
    }

    RenderStrand *strand = pc.strandbuf ? pc_strand_new(pc, face, simplified ? simplify : nullptr)
                                        : nullptr;
    if (pc.path_segments && cache) {
      pc_particle_path(pc, cache, strand);
    }
    else if (!pc.path_segments) {
      pc_particle_points(pc, a, age, birth, death, size, rnd_tilt, rnd_length, rnd_billboard);
    }
    if (orco_array) {
      pc.sd.orco += 3;
    }
    if (pc_break(re)) {
      break;
    }
  }

  // Built after the loop, when the strands and their face numbers are complete.
  if (pc.surface_cache && pc.strandbuf && pc.dm) {
    pc.strandbuf->surface = strand_surface_cache(re, obr, pc.dm, mat, timeoffset);
  }
  if (orco_single) {
    MEM_free_block(orco_single);
  }
  if (pc.sd.uvs) {
    MEM_free_block(pc.sd.uvs);
  }
  if (pc.sd.colours) {
    MEM_free_block(pc.sd.colours);
  }
  QVI_rng_free(rng);
  psys->flag &= ~PSYS_DRAWING;
  psmd->flag &= short(~pc_psmd_updated);
  // The deform data was made for particles without a path; clearing the pointer keeps later code
  // from using it after release.
  if (psys->lattice) {
    QKE_lattice_deform_finish(psys->lattice);
    psys->lattice = nullptr;
  }
  // Vertex normals depend on the finished path geometry, so they come last; tangent shading does
  // without them.
  if (pc.path_segments && !(pc.ma->mode_l & pc_mode_tangent_shading)) {
    render_vertex_normals_compute(re, obr, 0, 0);
  }
  return 1;
}
