/* Conversions of documents older than the current 252.5, above all those that bring documents
 * below 250 into the data model of 250: game settings moved into the scene's game data, sound
 * strips and actuators pointing to sound data blocks, material types and volume settings,
 * per-slot material links of objects, texture-mapping factors per channel, angles in radians,
 * world ambient occlusion, gravity as a scene setting and motion-path settings. The window
 * layout steps (versioning_layout.cpp) stand among them. */

#include "versioning.h"

#include "QKE_customdata.h"
#include "QKE_multires.h"
#include "QKE_object_hooks.h"
#include "QKE_seq_iter.h"
#include "QKE_sequencer.h"
#include "QKE_sound.h"
#include "QKE_texture.h"

#include "QKE_global.h"
#include "QKE_id.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_color.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "brush_types.h"
#include "camera_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "lattice_types.h"
#include "logic_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "node_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "sound_types.h"
#include "space_editors_types.h"
#include "texture_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "world_types.h"
#include "node_type_codes.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>

// Supplies a table of conversion steps, each row pairing a label, a version test and a function
// that edits the loaded blocks in place. The steps work on the lists of the context's Main and
// turn stored pointers into blocks through the lookup functions. A document matching several tests
// needs several rows, and later rows build on values that earlier ones left, so the row order
// matters. Many steps scale, shift or negate the stored value itself, so a second run on the same
// document would corrupt it. Fields holding zero are often taken as never set and given a default.
static const float qvo_deg_to_rad = 0.017453292519943295f;

/* ---------------------------------------------------------------------- */
/* Services                                                                */

/* One factor per channel replaces the shared colour and value factors with their negation
 * bits. */
void qvo_version_texture_map_factors(MTex **mtex, int owner)
{
  // The array must have 18 slots; empty ones are skipped. The step must run once per slot set,
  // because maptoneg is kept while dispfac, norfac, warpfac and colfac are negated in place, and a
  // second run would flip them back.
  for (int a = 0; a < 18; a++) {
    MTex *m = mtex[a];
    if (!m) {
      continue;
    }
    const int neg = m->maptoneg;
    const float c = m->colfac, v = m->varfac;
    // Negates a factor when its channel's bit is set. With colfac 0.5 and maptoneg 0x4, colspecfac
    // becomes -0.5 while mirrfac, which tests 0x8, stays 0.5.
    auto sign = [neg](float x, int bit) { return (neg & bit) ? -x : x; };
    // A single displacement factor serves three bits, so any one of 0x2, 0x4 or 0x8 negates it,
    // and several together still negate it once.
    if (neg & 0xE) {
      m->dispfac = -m->dispfac;
    }
    if (neg & 0x2) {
      m->norfac = -m->norfac;
    }
    if (neg & 0x2000) {
      m->warpfac = -m->warpfac;
    }
    m->colspecfac = sign(c, 0x4);
    m->mirrfac = sign(c, 0x8);
    m->colemitfac = sign(c, 0x1);
    m->shadowfac = sign(c, 0x2);
    // From here some channels copy a factor already signed above, because they share its bit. The
    // copies have to follow the assignments they read from.
    m->colreflfac = m->colspecfac;
    m->coltransfac = m->mirrfac;
    m->zenupfac = m->colspecfac;
    m->zendownfac = m->mirrfac;
    m->alphafac = sign(v, 0x80);
    m->difffac = sign(v, 0x10);
    m->specfac = sign(v, 0x20);
    m->emitfac = sign(v, 0x40);
    m->hardfac = sign(v, 0x100);
    m->raymirrfac = sign(v, 0x200);
    m->translfac = sign(v, 0x400);
    m->ambfac = sign(v, 0x800);
    // The bits mean different channels for different owners, so timefac and blendfac both test
    // 0x1. Every factor is filled whatever the owner is.
    m->timefac = sign(v, 0x1);
    m->padensfac = sign(v, 0x4);
    m->lifefac = sign(v, 0x2);
    m->sizefac = sign(v, 0x8);
    m->blendfac = sign(v, 0x1);
    m->densfac = m->alphafac;
    m->scatterfac = m->difffac;
    m->reflfac = m->specfac;
    m->lengthfac = m->difffac;
    m->clumpfac = m->alphafac;
    m->kinkfac = m->hardfac;
    m->roughfac = m->raymirrfac;
    m->ivelfac = m->specfac;
    m->pvelfac = m->emitfac;
    // colfac itself is rewritten last, from the copy taken at the top. Materials and lamps take
    // its sign from bit 0x1, worlds from 0x2, and another owner keeps the unsigned value.
    if (owner == QVO_MAP_MATERIAL || owner == QVO_MAP_LAMP) {
      m->colfac = sign(c, 0x1);
    }
    else if (owner == QVO_MAP_WORLD) {
      m->colfac = sign(c, 0x2);
    }
  }
}

// Scales angles in place, so each constraint list may pass through here once. A kinematic pole
// angle of 180 becomes about 3.1416. The two other angle-bearing types are handed to a hook, and
// stay as they are when no hook is installed.
void qvo_version_constraint_radians(ListBase *constraints)
{
  for (bConstraint *con : qvo_list<bConstraint>(*constraints)) {
    if (con->type == CONSTRAINT_TYPE_KINEMATIC && con->data) {
      static_cast<bKinematicConstraint *>(con->data)->poleangle *= qvo_deg_to_rad;
    }
    else if ((con->type == CONSTRAINT_TYPE_RIGIDBODYJOINT ||
              con->type == CONSTRAINT_TYPE_ROTLIMIT) &&
             QVO_version_hooks.constraint_angles_to_radians)
    {
      QVO_version_hooks.constraint_angles_to_radians(con);
    }
  }
}

// Goes down into nested strips by calling itself on each strip's own list. A scene without editing
// data is left alone.
void qvo_version_strip_names_unique(Scene *scene, ListBase *strips)
{
  if (!scene->ed) {
    return;
  }
  for (Sequence *seq : qvo_list<Sequence>(*strips)) {
    // The list passed is the scene's top-level one at every depth, so a nested strip is not merely
    // compared with its siblings.
    seq_unique_name(&scene->ed->seqbase, seq);
    if (seq->seqbase.first) {
      qvo_version_strip_names_unique(scene, &seq->seqbase);
    }
  }
}

static void qvo_name_node_tree(bNodeTree *ntree, const char *name)
{
  // The first two characters of an ID name hold the type code, so the name proper starts at index
  // 2. A tree that already has a name keeps it, and the copy is bounded by what remains of the
  // array after the code.
  if (ntree && ntree->id.name[2] == '\0') {
    QVI_str_copy_bounded(ntree->id.name + 2, name, sizeof(ntree->id.name) - 2);
  }
}

/* ---------------------------------------------------------------------- */
/* version < 250                                                           */

static void qvo_versions_250_sounds(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  for (bSound *sound : qvo_list<bSound>(main->sounds)) {
    // The pointer is moved, not copied: clearing the source leaves one field referring to the
    // packed data.
    if (sound->newpackedfile) {
      sound->packedfile = sound->newpackedfile;
      sound->newpackedfile = nullptr;
    }
  }
  for (Object *ob : qvo_list<Object>(main->objects)) {
    for (bActuator *act : qvo_list<bActuator>(ob->actuators)) {
      if (act->type != ACT_SOUND || !act->data) {
        continue;
      }
      bSoundActuator *sa = static_cast<bSoundActuator *>(act->data);
      // The stored pointer is resolved just to read the sound's settings; the actuator's own sound
      // field is not changed here.
      const bSound *sound =
          reinterpret_cast<const bSound *>(qvo_version_lookup(vc, sa->sound, ID_SO));
      if (sound) {
        sa->volume = sound->volume;
        sa->pitch = sound->pitch;
        sa->sound3D.min_gain = sound->min_gain;
        sa->sound3D.max_gain = sound->max_gain;
        sa->sound3D.reference_distance = sound->distance;
        sa->sound3D.rolloff_factor = sound->attenuation;
        sa->flag = 1;
      }
      else {
        // Without a sound to copy from, gains and distances get neutral values of 1. Pitch,
        // min_gain and flag keep what they held.
        sa->volume = 1.0f;
        sa->sound3D.max_gain = 1.0f;
        sa->sound3D.reference_distance = 1.0f;
        sa->sound3D.rolloff_factor = 1.0f;
      }
      // Full 360 degree cones remove any directional falloff, and the largest float leaves the
      // distance unlimited.
      sa->sound3D.cone_inner_angle = sa->sound3D.cone_outer_angle = 360.0f;
      sa->sound3D.max_distance = FLT_MAX;
    }
  }
  const char *base = vc->fd ? vc->fd->relabase : "";
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    if (!sce->ed) {
      continue;
    }
    for (Sequence *seq : qvo_list<Sequence>(sce->ed->seqbase)) {
      Strip *strip = seq->strip;
      if (!strip) {
        continue;
      }
      // The file path is built from the strip's directory and the name in its first strip element,
      // then made absolute. The strip gets a sound block for that path; if the join fails,
      // strip->sound is not touched.
      if (seq->type == 5 && strip->stripdata) {
        char path[512];
        if (QVI_path_join_dir_file(path, strip->dir, strip->stripdata->name)) {
          QVI_path_make_absolute(path, base);
          seq->sound = QKE_sound_new_from_file(main, path);
          if (seq->sound) {
            // This block was created during conversion rather than read from the document, so it
            // has to be entered in the map by hand.
            qvo_version_enter_libmap(vc, &seq->sound->id);
          }
        }
      }
      if ((seq->flag & 0x200000) && !(seq->flag & 0x80000) && strip->proxy) {
        // The 16 extra bytes hold the 9 characters of the appended folder and the terminator, so
        // even a full directory name is not cut here. The bounded copy below then cuts the result
        // to the proxy's own field.
        char dir[sizeof(strip->dir) + 16];
        std::snprintf(dir, sizeof(dir), "%s/QV_proxy", strip->dir);
        QVI_str_copy_bounded(strip->proxy->dir, dir, sizeof(strip->proxy->dir));
      }
    }
  }
}

// Node outputs of textures are renumbered in two places in this step, on the material slots and in
// the texture trees, and both must change together.
static void qvo_versions_250_data(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  for (Material *ma : qvo_list<Material>(main->materials)) {
    qvo_name_node_tree(ma->nodetree, "Shader Nodetree");
    for (MTex *mtex : ma->mtex) {
      if (!mtex) {
        continue;
      }
      const Tex *tex = reinterpret_cast<const Tex *>(qvo_version_lookup(vc, mtex->tex, ID_TE));
      if (tex && tex->use_nodes) {
        // Goes up by one to match the output nodes renumbered below: a slot that used output 0 now
        // asks for 1. Slots whose texture does not use nodes keep their number.
        mtex->which_output++;
      }
    }
  }
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    qvo_name_node_tree(sce->nodetree, "Compositing Nodetree");
    // A scene-wide setting becomes one per camera, so it is put on every camera object of the
    // scene. The scene bit is cleared afterwards, leaving the cameras as the one place that holds
    // it.
    if (sce->r.mode & 0x400) {
      for (Base *base : qvo_list<Base>(sce->base)) {
        const Object *ob =
            reinterpret_cast<const Object *>(qvo_version_lookup(vc, base->object, ID_OB));
        // Objects from a library are passed over, so their cameras are not changed through this
        // scene.
        if (!ob || ob->type != OB_CAMERA || ob->id.lib) {
          continue;
        }
        Camera *cam = reinterpret_cast<Camera *>(qvo_version_lookup(vc, ob->data, ID_CA));
        if (cam) {
          cam->flag |= 0x80;
        }
      }
      sce->r.mode &= ~0x400;
    }
  }
  for (Tex *tex : qvo_list<Tex>(main->textures)) {
    if (!tex->nodetree) {
      continue;
    }
    qvo_name_node_tree(tex->nodetree, "Texture Nodetree");
    for (bNode *node : qvo_list<bNode>(tex->nodetree->nodes)) {
      if (node->type == TEX_NODE_OUTPUT) {
        // The counterpart of the which_output increase above; changing one without the other would
        // make slots pick the wrong output.
        node->custom1++;
      }
    }
  }
  for (Mesh *me : qvo_list<Mesh>(main->meshes)) {
    me->drawflag = 67;
  }
  for (ParticleSettings *part : qvo_list<ParticleSettings>(main->particles)) {
    // Splits one setting into a viewport and a render choice. A stored 1 or anything from 5 up
    // moves to ren_as and the viewport gets 10, so 7 gives ren_as 7 and draw_as 10. Values 2 to 4
    // stay in the viewport and render as 1, and 0 changes neither field.
    if (part->draw_as == 1) {
      part->ren_as = 1;
      part->draw_as = 10;
    }
    else if (part->draw_as >= 5) {
      part->ren_as = part->draw_as;
      part->draw_as = 10;
    }
    else if (part->draw_as >= 2) {
      part->ren_as = 1;
    }
    part->clength = part->path_end = 1.0f;
  }
  for (Curve *cu : qvo_list<Curve>(main->curves)) {
    for (Nurb *nu : qvo_list<Nurb>(cu->nurb)) {
      // Bit 8 has to be saved to flag before the mask removes it from type. A type of 12 gives
      // flag bit 8 and type 4.
      nu->flag |= nu->type & 8;
      nu->type &= 7;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* before 250.1 and 250.2                                                  */

static void qvo_version_material_types(QVO_VersionContext *vc, Material *ma)
{
  // When both mode bits are set the second test wins, so the type ends as 1. Each bit is cleared
  // once it has become a type.
  if (ma->mode & 8) {
    ma->material_type = 3;
    ma->mode &= ~8;
  }
  if (ma->mode & 0x20) {
    ma->material_type = 1;
    ma->mode &= ~0x20;
  }
  // Either of bits 0x20000 and 0x40 brings in 0x10000 and keeps what was set, so 0x40 becomes
  // 0x10040. With neither, 0x10000 is dropped and 0x40 set, so 0 becomes 0x40.
  if (ma->mode & 0x20040) {
    ma->mode |= 0x10000;
  }
  else {
    ma->mode = (ma->mode & ~0x10040) | 0x40;
  }
  for (MTex *mtex : ma->mtex) {
    if (!mtex) {
      continue;
    }
    // The lookup is made for the material's own library, since the stored pointer belongs to the
    // file the material came from.
    const Tex *tex = mtex->tex ? reinterpret_cast<const Tex *>(qvo_version_lookup_for(
                                     vc, ma->id.lib, mtex->tex, ID_TE)) :
                                 nullptr;
    // Marks slots that have no texture or one of type 0. A pointer that is set but cannot be
    // resolved leaves the flag alone.
    if (!mtex->tex || (tex && tex->type == 0)) {
      mtex->texflag |= 0x80;
    }
  }
  VolumeSettings &vol = ma->vol;
  // A step size of practically zero means the volume settings were never filled in, so the whole
  // group gets defaults. The new 0.2 lies above the threshold, so the test does not match again.
  if (vol.stepsize < 0.0001f) {
    vol.shadeflag |= 8;
    vol.density = 1.0f;
    vol.scattering = 1.0f;
    vol.emission_col[0] = vol.emission_col[1] = vol.emission_col[2] = 1.0f;
    vol.density_scale = 1.0f;
    vol.stepsize_type = 0;
    vol.shade_type = 1;
    vol.precache_resolution = 50;
    vol.emission = 0.0f;
    vol.depth_cutoff = 0.01f;
    vol.stepsize = 0.2f;
  }
}

// Copies the player settings from the render data, which keeps its values. Everything is assigned
// without a check, so running it on a document that already has its own game data would overwrite
// that data.
static void qvo_version_game_data(Scene *sce)
{
  GameData &gm = sce->gm;
  const RenderData &r = sce->r;
  gm.dome.resbuf = r.domeresbuf;
  gm.dome.mode = r.domemode;
  gm.dome.angle = r.domeangle;
  gm.dome.tilt = r.dometilt;
  gm.dome.res = r.domeres;
  gm.dome.warptext = r.dometext;
  gm.fullscreen = r.fullscreen;
  gm.xplay = r.xplay;
  gm.yplay = r.yplay;
  gm.freqplay = r.freqplay;
  gm.depth = r.depth;
  gm.attrib = r.attrib;
  gm.xsch = r.xsch;
  gm.ysch = r.ysch;
  gm.stereomode = r.stereomode;
  // The old mode held both whether and how stereo is used. Modes 1 and 8 become flags 1 and 3 with
  // the mode reset to 5; every other mode is kept as copied and gets flag 2.
  if (r.stereomode == 1) {
    gm.stereoflag = 1;
    gm.stereomode = 5;
  }
  else if (r.stereomode == 8) {
    gm.stereoflag = 3;
    gm.stereomode = 5;
  }
  else {
    gm.stereoflag = 2;
  }
  gm.framing = sce->framing;
  // These values have no counterpart in the render data, so fixed defaults are written.
  gm.gravity = 9.8f;
  gm.physicsEngine = 5;
  gm.mode = 32;
  gm.occlusionRes = 128;
  gm.ticrate = 60;
  gm.maxlogicstep = 5;
  gm.physubstep = 1;
  gm.maxphystep = 5;
}

// Old multires data, material links and volume settings are brought over per object and material,
// then each scene gets its game data.
static void qvo_versions_250_1(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  for (Object *ob : qvo_list<Object>(main->objects)) {
    if (ob->type == OB_MESH) {
      Mesh *me = reinterpret_cast<Mesh *>(qvo_version_lookup(vc, ob->data, ID_ME));
      // Library meshes are left alone, and a single level holds nothing to load.
      if (me && !me->id.lib && me->mr && me->mr->level_count >= 2) {
        // The object still carries the stored pointer, so the resolved mesh is lent to it for the
        // loader and the stored value put back, as later lookups depend on it.
        void *stored = ob->data;
        ob->data = me;
        QKE_multires_legacy_load(ob, me, main->name);
        ob->data = stored;
      }
    }
    // Spreads the bits of colbits over one byte per slot: totcol 3 with colbits 5 gives 1, 0, 1.
    // An existing array is kept. Slots from the 17th on stay 0 from the zeroed allocation, and a
    // failed allocation skips the loop.
    if (ob->totcol > 0 && !ob->matbits) {
      ob->matbits = static_cast<char *>(MEM_alloc_block_zeroed(size_t(ob->totcol), "ob->matbits"));
      for (int n = 0; ob->matbits && n < ob->totcol && n < 16; n++) {
        ob->matbits[n] = (ob->colbits & (1 << n)) ? 1 : 0;
      }
    }
  }
  for (Tex *tex : qvo_list<Tex>(main->textures)) {
    if (tex->afmax == 0) {
      tex->afmax = 8;
    }
  }
  for (Material *ma : qvo_list<Material>(main->materials)) {
    qvo_version_material_types(vc, ma);
  }
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    ToolSettings *ts = sce->toolsettings;
    // One zero among these three is enough to reset the whole group, so a stored normalsize of 0.5
    // still becomes 0.1 when uv_selectmode is 0.
    if (ts && (ts->normalsize == 0.0f || ts->uv_selectmode == 0 || ts->vgroup_weight == 0.0f)) {
      ts->normalsize = 0.1f;
      ts->selectmode = 1;
      ts->autokey_mode = QKE_userdef.autokey_mode ? QKE_userdef.autokey_mode : 2;
      ts->vgroup_weight = 1.0f;
      ts->uv_selectmode = 1;
    }
    qvo_version_game_data(sce);
  }
}

// Moves flags stored once per file to every scene. With no file data the flags count as 0, and
// scenes get just the fixed 0x20 and matmode 0.
static void qvo_versions_250_2(QVO_VersionContext *vc)
{
  const int flags = vc->fd ? vc->fd->fileflags : 0;
  // Pairs of file flag and game flag. File flags 0x28 match the first and third rows, giving 0x2
  // and 0x8; with the 0x20 added after the loop the scene gains 0x2A.
  static const int bits[][2] = {{0x8, 0x2},         {0x10, 0x4},        {0x20, 0x8},
                                {0x4000, 0x10},     {0x20000, 0x80},    {0x40000, 0x100},
                                {0x80000, 0x200},   {0x100000, 0x400},  {0x200000, 0x800},
                                {0x400000, 0x1000}};
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    for (const auto &b : bits) {
      if (flags & b[0]) {
        sce->gm.flag |= b[1];
      }
    }
    sce->gm.flag |= 0x20;
    // Bit 0x8000 takes precedence when 0x1000 is set as well.
    sce->gm.matmode = (flags & 0x8000) ? 2 : (flags & 0x1000) ? 1 : 0;
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    if (ob->flag & 0x2000) {
      ob->mode |= 64;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* before 250.4 to 250.7                                                   */

static void qvo_versions_250_4(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  // Records whether a scene received default gravity; the effector weights at the end of this step
  // are changed only in that case.
  bool gravity_set = false;
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    if (sce->unit.scale_length == 0.0f) {
      sce->unit.scale_length = 1.0f;
    }
    // The default must be in place before the copy to audio_volume below, or an unset volume of 0
    // would be carried over.
    if (sce->audio.main == 0.0f) {
      sce->audio.main = 1.0f;
    }
    sce->r.ffcodecdata.audio_mixrate = sce->audio.mixrate;
    sce->r.ffcodecdata.audio_volume = sce->audio.main;
    sce->audio.distance_model = 2;
    sce->audio.doppler_factor = 1.0f;
    sce->audio.speed_of_sound = 343.3f;
    PhysicsSettings &ps = sce->physics_settings;
    // Gravity is filled in when its flag is off and the vector is zero. A zero vector with the
    // flag on was chosen, and stays.
    if (!(ps.flag & 1) && ps.gravity[0] == 0.0f && ps.gravity[1] == 0.0f &&
        ps.gravity[2] == 0.0f)
    {
      ps.gravity[0] = ps.gravity[1] = 0.0f;
      ps.gravity[2] = -9.81f;
      ps.flag = 1;
      gravity_set = true;
    }
  }
  for (Object *ob : qvo_list<Object>(main->objects)) {
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type == MODIFIER_TYPE_FLUIDSIM) {
        FluidsimModifierData *fluidmd = reinterpret_cast<FluidsimModifierData *>(md);
        if (fluidmd->fss) {
          // Restores the link from the fluid settings back to the modifier that holds them.
          fluidmd->fss->fmd = fluidmd;
        }
      }
    }
    ob->rotmode = 1;
    if (ob->pd) {
      // The flag tests come later and so override the shape from the field type: forcefield 4 with
      // flag 0x1000 ends with shape 2.
      if (ob->pd->forcefield == 4) {
        ob->pd->shape = 1;
      }
      if (ob->pd->flag & 8) {
        ob->pd->shape = 1;
      }
      else if (ob->pd->flag & 0x1000) {
        ob->pd->shape = 2;
      }
    }
  }
  for (Material *ma : qvo_list<Material>(main->materials)) {
    if (ma->vol.reflection == 0.0f) {
      ma->vol.reflection = 1.0f;
      for (int i = 0; i < 3; i++) {
        ma->vol.transmission_col[i] = ma->vol.reflection_col[i] = 1.0f;
      }
    }
    qvo_version_texture_map_factors(ma->mtex, QVO_MAP_MATERIAL);
  }
  for (Lamp *la : qvo_list<Lamp>(main->lamps)) {
    qvo_version_texture_map_factors(la->mtex, QVO_MAP_LAMP);
  }
  for (World *wrld : qvo_list<World>(main->worlds)) {
    qvo_version_texture_map_factors(wrld->mtex, QVO_MAP_WORLD);
  }
  for (Tex *tex : qvo_list<Tex>(main->textures)) {
    if (tex->vd && tex->vd->extend == 0) {
      tex->vd->extend = 2;
    }
  }
  if (!gravity_set) {
    return;
  }
  for (ParticleSettings *part : qvo_list<ParticleSettings>(main->particles)) {
    if (part->effector_weights) {
      // Turns an absolute acceleration into a weight on the new scene gravity, so that -9.81 gives
      // 1 and -4.905 gives 0.5.
      part->effector_weights->global_gravity = part->acc[2] / -9.81f;
    }
  }
  for (Object *ob : qvo_list<Object>(main->objects)) {
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type != MODIFIER_TYPE_CLOTH) {
        continue;
      }
      ClothModifierData *clmd = reinterpret_cast<ClothModifierData *>(md);
      if (clmd->sim_parms && clmd->sim_parms->effector_weights) {
        clmd->sim_parms->effector_weights->global_gravity = clmd->sim_parms->gravity[2] / -9.81f;
      }
    }
    if (ob->soft && ob->soft->effector_weights) {
      // Soft bodies store gravity as a positive amount, so the divisor is positive too: 9.81 gives
      // a weight of 1, as -9.81 does for cloth.
      ob->soft->effector_weights->global_gravity = ob->soft->grav / 9.81f;
    }
  }
}

// Gives the newer rotation fields usable starting values: a quaternion with w at 1 and a rotation
// axis along Y, since a zero axis describes no rotation. The remaining components are not written.
static void qvo_versions_250_6(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    ob->quat[0] = 1.0f;
    ob->rotAxis[1] = 1.0f;
    if (ob->pose) {
      for (bPoseChannel *pchan : qvo_list<bPoseChannel>(ob->pose->chanbase)) {
        pchan->rotAxis[1] = 1.0f;
      }
    }
  }
  for (Lamp *la : qvo_list<Lamp>(vc->main->lamps)) {
    la->compressthresh = 0.05f;
  }
}

/* The floats of the reference block that the key's element size and count say it holds, cut to
 * its data block. */
static int qvo_refkey_floats(const Key *key, const KeyBlock **r_kb)
{
  // The block is handed out even when the result is 0, so callers may see it null or without data
  // and must go by the count before reading.
  const KeyBlock *kb = key ? key->refkey : nullptr;
  *r_kb = kb;
  if (!kb || !kb->data || kb->totelem <= 0 || key->elemsize <= 0) {
    return 0;
  }
  // Multiplying as size_t keeps large counts from overflowing int. With 8 elements of 12 bytes
  // stated but 60 bytes held, the result is 15 floats instead of 24.
  const size_t stated = size_t(kb->totelem) * size_t(key->elemsize);
  const size_t held = MEM_block_length(kb->data);
  return int((stated < held ? stated : held) / sizeof(float));
}

// Copies the reference shape of each key back into the geometry. Counts stored in the document are
// not relied on alone: each copy is also limited by the real lengths of the source and target
// blocks.
static void qvo_versions_250_7(QVO_VersionContext *vc)
{
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    const Key *key = reinterpret_cast<const Key *>(qvo_version_lookup(vc, me->key, ID_KE));
    const KeyBlock *kb;
    const int floats = qvo_refkey_floats(key, &kb);
    // The smallest of four limits decides. With 8 vertices and 15 usable floats, 5 vertices are
    // copied. A missing key or block gives 0, so the loop never reaches kb->data.
    const int count = me->mvert ? std::min({me->totvert, kb ? kb->totelem : 0, floats / 3,
                                            int(MEM_block_length(me->mvert) / sizeof(MVert))}) :
                                  0;
    for (int i = 0; i < count; i++) {
      std::memcpy(me->mvert[i].co, static_cast<const float *>(kb->data) + 3 * i, sizeof(float) * 3);
    }
  }
  for (Lattice *lt : qvo_list<Lattice>(vc->main->lattices)) {
    const Key *key = reinterpret_cast<const Key *>(qvo_version_lookup(vc, lt->key, ID_KE));
    const KeyBlock *kb;
    const int floats = qvo_refkey_floats(key, &kb);
    const int points = lt->pntsu * lt->pntsv * lt->pntsw;
    // Same limits as for meshes, with the grid's full point count in place of the vertex count.
    const int count = lt->def ? std::min({points, kb ? kb->totelem : 0, floats / 3,
                                          int(MEM_block_length(lt->def) / sizeof(BPoint))}) :
                                0;
    for (int i = 0; i < count; i++) {
      std::memcpy(lt->def[i].vec, static_cast<const float *>(kb->data) + 3 * i, sizeof(float) * 3);
    }
  }
  for (Curve *cu : qvo_list<Curve>(vc->main->curves)) {
    const Key *key = reinterpret_cast<const Key *>(qvo_version_lookup(vc, cu->key, ID_KE));
    const KeyBlock *kb;
    const int floats = qvo_refkey_floats(key, &kb);
    if (floats == 0) {
      continue;
    }
    const float *fp = static_cast<const float *>(kb->data);
    // The key stores all splines of a curve in one run, so this position carries on from one
    // spline to the next and is not reset.
    int used = 0;
    bool full = false;
    for (Nurb *nu : qvo_list<Nurb>(cu->nurb)) {
      if (nu->bezt) {
        const int n = int(MEM_block_length(nu->bezt) / sizeof(BezTriple));
        for (int a = 0; a < nu->pntsu && a < n && !full; a++) {
          // A Bezier point takes 10 floats, nine for its vectors and one for alfa. With 25 floats
          // two points fit; the third would need 30, so copying stops for the whole curve.
          if (used + 10 > floats) {
            full = true;
            break;
          }
          std::memcpy(nu->bezt[a].vec, fp + used, sizeof(float) * 9);
          nu->bezt[a].alfa = fp[used + 9];
          used += 10;
        }
      }
      else if (nu->bp) {
        const int n = int(MEM_block_length(nu->bp) / sizeof(BPoint));
        for (int a = 0; a < nu->pntsu * nu->pntsv && a < n && !full; a++) {
          // Plain points take 4 floats, three for the position and one for alfa.
          if (used + 4 > floats) {
            full = true;
            break;
          }
          std::memcpy(nu->bp[a].vec, fp + used, sizeof(float) * 3);
          nu->bp[a].alfa = fp[used + 3];
          used += 4;
        }
      }
      if (full) {
        break;
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* before 250.8 to 250.10                                                  */

static void qvo_srgb_to_linear(float *rgb)
{
  // The conversion writes to a separate array, so the source is not overwritten while it is being
  // read.
  float out[3];
  QVI_color_srgb_to_linear_v3(out, rgb);
  std::memcpy(rgb, out, sizeof(out));
}

// Converts the colour of each stop and leaves alpha alone. The count is capped at 32 whatever tot
// says, and a missing band is accepted.
static void qvo_colorband_to_linear(ColorBand *coba)
{
  if (!coba) {
    return;
  }
  for (int i = 0; i < coba->tot && i < 32; i++) {
    qvo_srgb_to_linear(&coba->data[i].r);
  }
}

// Runs for documents before 250.8, but the colour conversion at its end applies to a narrower set
// and leaves early for the rest.
static void qvo_versions_250_8(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  bool linear = false;
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    if (sce->r.frame_step == 0) {
      sce->r.frame_step = 1;
    }
    if (sce->r.mblur_samples == 0) {
      sce->r.mblur_samples = sce->r.osa;
    }
    if (sce->ed) {
      qvo_version_strip_names_unique(sce, &sce->ed->seqbase);
    }
    // Materials, textures and worlds are not tied to one scene here, so a single scene with colour
    // management switches the conversion on for all of them.
    linear = linear || (sce->r.color_mgt_flag & 1);
  }
  for (bNodeTree *ntree : qvo_list<bNodeTree>(main->node_groups)) {
    for (bNode *node : qvo_list<bNode>(ntree->nodes)) {
      QVI_list_make_unique_name(&ntree->nodes, node, "Node", '.', offsetof(bNode, name),
                                sizeof(node->name));
    }
  }
  for (Object *ob : qvo_list<Object>(main->objects)) {
    if (ob->dt == 4) {
      ob->dt = 5;
    }
  }
  qvo_version_for_each_space(main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_VIEW3D) {
      View3D *v3d = reinterpret_cast<View3D *>(sl);
      // Views go from 4 to 3 while objects above go from 4 to 5; the two fields use separate
      // numbering.
      if (v3d->drawtype == 4) {
        v3d->drawtype = 3;
      }
    }
  });
  // Documents from before 250 keep their stored colours, even when a scene has the flag set.
  if (main->versionfile != 250 || !linear) {
    return;
  }
  for (Material *ma : qvo_list<Material>(main->materials)) {
    qvo_colorband_to_linear(ma->ramp_col);
    qvo_colorband_to_linear(ma->ramp_spec);
    // The address of the red component stands for three floats, which relies on red, green and
    // blue lying next to each other in the struct.
    qvo_srgb_to_linear(&ma->r);
    qvo_srgb_to_linear(&ma->specr);
    qvo_srgb_to_linear(&ma->mirr);
    qvo_srgb_to_linear(ma->sss_col);
  }
  for (Tex *tex : qvo_list<Tex>(main->textures)) {
    qvo_colorband_to_linear(tex->coba);
  }
  for (World *wrld : qvo_list<World>(main->worlds)) {
    qvo_srgb_to_linear(&wrld->ambr);
    qvo_srgb_to_linear(&wrld->horr);
    qvo_srgb_to_linear(&wrld->zenr);
  }
}

static void qvo_versions_250_9(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    if (sce->toolsettings && sce->toolsettings->particle.selectmode == 0) {
      sce->toolsettings->particle.selectmode = 1;
    }
  }
  // Together with the row's own test this leaves 250.2 to 250.8 for the multires conversion below.
  if (main->versionfile != 250 || main->subversionfile <= 1) {
    return;
  }
  for (Mesh *me : qvo_list<Mesh>(main->meshes)) {
    QKE_multires_legacy_convert_mesh(me);
  }
  for (Object *ob : qvo_list<Object>(main->objects)) {
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type == MODIFIER_TYPE_MULTIRES) {
        MultiresModifierData *mmd = reinterpret_cast<MultiresModifierData *>(md);
        // Levels are counted one lower from here on: totlvl 3 with lvl 2 becomes 2 and 1. The
        // sculpt and render levels copy lvl, so they must be set after it is lowered.
        mmd->totlvl--;
        mmd->lvl--;
        mmd->sculptlvl = mmd->renderlvl = mmd->lvl;
      }
    }
  }
}

static void qvo_versions_250_10(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type != MODIFIER_TYPE_CLOTH) {
        continue;
      }
      ClothModifierData *clmd = reinterpret_cast<ClothModifierData *>(md);
      if (clmd->sim_parms && clmd->sim_parms->velocity_smooth < 0.01f) {
        clmd->sim_parms->velocity_smooth = 0.0f;
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* before 250.12 to 250.17                                                 */

static void qvo_animviz_from_armature(bAnimVizSettings *avs, const bArmature *arm)
{
  // The single old step count serves both before and after the current frame.
  avs->ghost_bc = avs->ghost_ac = arm->ghostep;
  avs->ghost_sf = arm->ghostsf;
  avs->ghost_ef = arm->ghostef;
  // A range of 0 to 0 counts as unset and becomes 1 to 100; the path range further down is treated
  // the same way with 1 to 250.
  if (avs->ghost_sf == 0 && avs->ghost_ef == 0) {
    avs->ghost_sf = 1;
    avs->ghost_ef = 100;
  }
  // The new type keeps 0 for no ghosts, so old types shift up by one when ghosts were on. Old type
  // 0 with a ghostep of 5 becomes 1, and a ghostep of 0 gives 0.
  avs->ghost_type = arm->ghostep ? short(arm->ghosttype + 1) : 0;
  avs->ghost_step = arm->ghostsize ? arm->ghostsize : 1;
  avs->path_bc = arm->pathbc;
  avs->path_ac = arm->pathac;
  if (avs->path_bc == 0 && avs->path_ac == 0) {
    avs->path_bc = avs->path_ac = 10;
  }
  avs->path_sf = arm->pathsf;
  avs->path_ef = arm->pathef;
  if (avs->path_sf == 0 && avs->path_ef == 0) {
    avs->path_sf = 1;
    avs->path_ef = 250;
  }
  // The old path bits are spread over a view flag, a bake flag and a type, mostly under new
  // values: 0x10 becomes view bit 4, and 4 becomes bake bit 2. Bits are added, so those already
  // set in the target remain.
  if (arm->pathflag & 1) {
    avs->path_viewflag |= 1;
  }
  if (arm->pathflag & 2) {
    avs->path_viewflag |= 2;
  }
  if (arm->pathflag & 0x10) {
    avs->path_viewflag |= 4;
  }
  if (arm->pathflag & 4) {
    avs->path_bakeflag |= 2;
  }
  if (arm->pathflag & 8) {
    avs->path_type = 1;
  }
  avs->path_step = arm->pathsize ? arm->pathsize : 1;
}

// Motion-path settings move from the armature to the object's pose, which is why the armature has
// to be looked up for each posed object.
static void qvo_versions_250_12(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  for (Scene *sce : qvo_list<Scene>(main->scenes)) {
    sce->gm.eyeseparation = 0.1f;
  }
  // The hook may be missing; the settings are then left as loaded unless an armature supplies
  // them.
  void (*defaults)(bAnimVizSettings *) = QKE_object_hooks.animviz_settings_init;
  for (Object *ob : qvo_list<Object>(main->objects)) {
    if (defaults) {
      defaults(&ob->avs);
    }
    if (!ob->pose) {
      continue;
    }
    const bArmature *arm =
        ob->data ? reinterpret_cast<const bArmature *>(qvo_version_lookup(vc, ob->data, ID_AR)) :
                   nullptr;
    if (arm) {
      // An armature that resolves provides the pose's settings; otherwise the pose gets the same
      // defaults as the object.
      qvo_animviz_from_armature(&ob->pose->avs, arm);
    }
    else if (defaults) {
      defaults(&ob->pose->avs);
    }
  }
  for (Brush *brush : qvo_list<Brush>(main->brushes)) {
    QKE_mtex_reset_defaults(&brush->mtex);
  }
  for (Material *ma : qvo_list<Material>(main->materials)) {
    if (ma->vol.ms_spread < 0.0001f) {
      ma->vol.ms_spread = 0.2f;
      ma->vol.ms_diff = ma->vol.ms_intensity = 1.0f;
    }
  }
}

// Converts the object's own constraints, then the limits and constraints of each pose channel. A
// limit of -90 becomes about -1.5708, and a second run would shrink it again.
static void qvo_versions_250_13(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    qvo_version_constraint_radians(&ob->constraints);
    if (!ob->pose) {
      continue;
    }
    for (bPoseChannel *pchan : qvo_list<bPoseChannel>(ob->pose->chanbase)) {
      for (int i = 0; i < 3; i++) {
        pchan->limitmin[i] *= qvo_deg_to_rad;
        pchan->limitmax[i] *= qvo_deg_to_rad;
      }
      qvo_version_constraint_radians(&pchan->constraints);
    }
  }
}

static void qvo_versions_250_15(QVO_VersionContext *vc)
{
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    // Offsets the halved world ambient colour below: 0.5 times 0.4 and 1.0 times 0.2 both give
    // 0.2.
    ma->amb *= 2.0f;
  }
  for (World *wrld : qvo_list<World>(vc->main->worlds)) {
    // The old energy must be saved before it is reset to 1.
    wrld->ao_env_energy = wrld->aoenergy;
    wrld->aoenergy = 1.0f;
    // A bounce count above zero used to be what switched the feature on; now a mode bit does, so
    // an unused count can become 1 without enabling it.
    if (wrld->ao_indirect_bounces != 0) {
      wrld->mode |= 0x80;
    }
    else {
      wrld->ao_indirect_bounces = 1;
    }
    // The mixing choice has to be read before it is set to 3 for every world. Mode 1 is expressed
    // as negative energy, so an old energy of 1.0 ends at -0.5 after the halving below.
    if (wrld->aomix == 1) {
      wrld->ao_env_energy = -wrld->ao_env_energy;
    }
    else if (wrld->aomix == 2) {
      wrld->mode |= 64;
    }
    wrld->aomix = 3;
    wrld->ambr *= 0.5f;
    wrld->ambg *= 0.5f;
    wrld->ambb *= 0.5f;
    wrld->ao_env_energy *= 0.5f;
  }
}

static void qvo_versions_250_17(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    rctf &border = sce->r.border;
    // An all-zero border would enclose nothing, so it is widened to the full frame from 0 to 1.
    if (border.xmin == 0.0f && border.xmax == 0.0f && border.ymin == 0.0f &&
        border.ymax == 0.0f)
    {
      border.xmax = border.ymax = 1.0f;
    }
    if (!(sce->r.ffcodecdata.flags & 1)) {
      sce->r.ffcodecdata.audio_codec = 0;
    }
    if (sce->ed) {
      SeqArrayIter iter;
      // The iterator must be closed with seq_iter_end after the loop, also when it found no strip.
      for (seq_iter_begin(sce->ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
        iter.current->volume = 1.0f;
      }
      seq_iter_end(&iter);
    }
  }
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    if (ma->mode & 1) {
      ma->shade_flag |= 4;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* before 252.1 and 252.2                                                  */


/* The colour balance's lift became an offset around 1. */
static void qvo_version_colour_balance_lift(bNodeTree *ntree)
{
  if (!ntree) {
    return;
  }
  for (bNode *node : qvo_list<bNode>(ntree->nodes)) {
    // The storage is read as colour balance data solely for nodes of that type; other nodes keep
    // theirs unread.
    NodeColorBalance *ncb = node->type == CMP_NODE_COLORBALANCE ?
                                qvo_version_record<NodeColorBalance>(node->storage) :
                                nullptr;
    if (!ncb) {
      continue;
    }
    for (float &lift : ncb->lift) {
      // The shift is made in place, so 0 becomes 1 and 0.1 becomes 1.1, and running it again would
      // shift the lift once more.
      lift += 1.0f;
    }
  }
}

// Colour balance nodes can sit in a scene's own tree or in a node group, so both lists are walked.
static void qvo_versions_252_1(QVO_VersionContext *vc)
{
  for (Brush *brush : qvo_list<Brush>(vc->main->brushes)) {
    if (brush->curve) {
      brush->curve->preset = 2;
    }
  }
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    qvo_version_colour_balance_lift(sce->nodetree);
  }
  for (bNodeTree *ntree : qvo_list<bNodeTree>(vc->main->node_groups)) {
    qvo_version_colour_balance_lift(ntree);
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type == MODIFIER_TYPE_FLUIDSIM) {
        FluidsimModifierData *fluidmd = reinterpret_cast<FluidsimModifierData *>(md);
        if (fluidmd->fss) {
          fluidmd->fss->flag |= 6;
        }
      }
    }
  }
}

static void qvo_versions_252_2(QVO_VersionContext *vc)
{
  qvo_version_track_objects_to_constraints(vc->main);
}

/* ---------------------------------------------------------------------- */
/* The steps                                                               */

/* "= 250" inside the before 250.8 row. */
static bool qvo_test_250_before_8(const Main *main)
{
  // The exact version test is needed because the comparison with 250.8 alone would also accept
  // documents older than 250.
  return qvo_version_is(main, 250) && qvo_version_before(main, 250, 8);
}

// Adapts a function that takes the Main to the context signature the table requires.
static void qvo_version_mesh_deform_bind_step(QVO_VersionContext *vc)
{
  qvo_version_mesh_deform_bind(vc->main);
}

// Rows are meant to run from top to bottom. The 250.8 row converts world colours to linear and the
// 250.15 row halves the ambient colour; swapped, a document needing both would get a different
// colour, since the conversion is not linear. New rows belong at their version's place. The last
// two have no version bound, so their steps must tolerate documents that are already converted.
static const QVO_VersionStep qvo_steps_250_252[] = {
    {"version < 250 sounds, actuators, strips", qvo_test_below<250>, qvo_versions_250_sounds},
    {"version < 250 screens", qvo_test_below<250>, qvo_version_layout_regions},
    {"version < 250 materials, scenes, textures, meshes, particles, curves", qvo_test_below<250>,
     qvo_versions_250_data},
    {"before 250.1 objects, textures, materials, scenes", qvo_test_before<250, 1>,
     qvo_versions_250_1},
    {"before 250.2 scenes, objects", qvo_test_before<250, 2>, qvo_versions_250_2},
    {"before 250.4 scenes, objects, materials, lamps, worlds, textures, particles",
     qvo_test_before<250, 4>, qvo_versions_250_4},
    {"before 250.6 objects, lamps", qvo_test_before<250, 6>, qvo_versions_250_6},
    {"before 250.7 meshes, lattices, curves", qvo_test_before<250, 7>, qvo_versions_250_7},
    {"before 250.8 scenes, node groups, objects, spaces", qvo_test_before<250, 8>,
     qvo_versions_250_8},
    {"= 250 screens", qvo_test_250_before_8, qvo_version_layout_remove_temp_screens},
    {"before 250.9 scenes, meshes, objects", qvo_test_before<250, 9>, qvo_versions_250_9},
    {"before 250.10 objects", qvo_test_before<250, 10>, qvo_versions_250_10},
    {"= 250.10 screens", qvo_test_is_sub<250, 10>, qvo_version_layout_remove_stray_previews},
    {"before 250.11 screens", qvo_test_before<250, 11>, qvo_version_layout_sequencer_previews},
    {"before 250.12 scenes, objects, brushes, materials", qvo_test_before<250, 12>,
     qvo_versions_250_12},
    {"before 250.13 objects", qvo_test_before<250, 13>, qvo_versions_250_13},
    {"before 250.14 screens", qvo_test_before<250, 14>, qvo_version_layout_channel_views},
    {"before 250.15 materials, worlds", qvo_test_before<250, 15>, qvo_versions_250_15},
    {"before 250.17 scenes, materials", qvo_test_before<250, 17>, qvo_versions_250_17},
    {"before 250.17 screens", qvo_test_before<250, 17>,
     qvo_version_layout_sequencer_previews_again},
    {"<= 251 screens", qvo_test_at_most<251>, qvo_version_layout_view3d_flag2},
    {"before 252.1 brushes, objects, node trees", qvo_test_before<252, 1>, qvo_versions_252_1},
    {"before 252.2 objects", qvo_test_before<252, 2>, qvo_versions_252_2},
    {"before 252.5 screens", qvo_test_before<252, 5>, qvo_version_layout_image_scopes},
    {"every document screens", qvo_test_every, qvo_version_layout_node_zoom},
    {"every document objects", qvo_test_every, qvo_version_mesh_deform_bind_step},
};

// Hands out the static table itself, so the caller must not free it. The count follows from the
// array's size and needs no upkeep when rows are added; r_count must not be null.
const QVO_VersionStep *qvo_version_steps_250_252(int *r_count)
{
  *r_count = int(sizeof(qvo_steps_250_252) / sizeof(qvo_steps_250_252[0]));
  return qvo_steps_250_252;
}
