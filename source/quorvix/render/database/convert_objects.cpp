/* The object walk of a database build: which objects and duplicates become render objects,
 * which become instances of an already converted render object, and how pending instances are
 * bound once their render object exists. */

#include "convert.h"

#include "RE_particles.h"
#include "RE_database.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_duplilist.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_modifier_stack.h"
#include "QKE_particle.h"
#include "QKE_particle_render.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_memarena.h"

#include "convert_curves.h"
#include "group_types.h"
#include "material_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "particles.h"
#include "scene_types.h"

/* Object.flag: converted during this build. */
static const short re_ob_done = 0x400;
/* Object.transflag: instances were made through duplication; the render object is still due. */
static const short re_ob_render_dupli = 0x1000;
// Any one of these bits sends an object, unless it is a metaball, through re_dupli_object_convert
// in the base walk.
static const short re_ob_duplikinds =
    OB_DUPLIFRAMES | OB_DUPLIVERTS | OB_DUPLIGROUP | OB_DUPLIFACES | OB_DUPLIPARTS;
/* Object.restrictflag: not rendered. */
static const short re_ob_restrict_render = 4;
/* SceneRenderLayer.passflag: the layer has a vector pass. */
static const int re_pass_vector = 0x200;
/* ObjectRen.flag */
static const int re_obr_instanceable = 0x1;
// Set when the object's layers overlap the vectorlay mask handed to the conversion.
static const int re_obr_vectors = 0x4;
/* DupliObject.type of group duplication. */
static const short re_dupli_group = 256;
/* ParticleSettings.draw: the emitter is rendered too. */
static const short re_part_draw_emitter = 0x08;
/* ParticleSettings.ren_as */
static const short re_part_ren_object = 7;
static const short re_part_ren_group = 8;
/* Material.texco: object coordinates. */
static const int re_texco_object = 0x20;
/* Vertices, edges, faces, UV faces and colours. */
static const CustomDataMask re_emitter_mask = CustomDataMask(121);
/* How deep duplicated groups are followed. */
static const int re_dupli_depth_max = 8;
/* ParticleSystemModifierData.flag: the emitter mesh changed. */
static const short re_psmd_updated = 0x20;

// Stores the view-to-object matrix, the inverse of object placement followed by the view. It goes
// stale as soon as obmat changes.
static void re_object_imat_set(RenderSession *re, Object *ob)
{
  float mat[4][4];
  QVI_m4_mul(mat, ob->obmat, re->view_mat);
  QVI_m4_invert(ob->imat, mat);
}

// Covers the bases of background sets as well as the scene's own. The marks are cleared only at
// the start of a build, since marks left by an earlier build would make objects look already
// converted. The later call has to keep them.
static void re_all_imats_set(RenderSession *re, bool clear_marks)
{
  Scene *sce_iter = re->scene;
  for (Base *base = QKE_scene_next_base_with_sets(&sce_iter, nullptr); base;
       base = QKE_scene_next_base_with_sets(&sce_iter, base)) {
    Object *ob = base->object;
    re_object_imat_set(re, ob);
    if (clear_marks) {
      ob->flag &= ~re_ob_done;
      ob->transflag &= ~re_ob_render_dupli;
    }
  }
}

// Without a callback the build is never interrupted. Otherwise the callback's own value is passed
// on.
static int re_test_break(RenderSession *re)
{
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

static void re_obr_counts_add(RenderSession *re, const ObjectRen *obr)
{
  re->totvert += obr->totvert;
  re->totface += obr->totface;
  re->tothalo += obr->tothalo;
  re->totstrand += obr->totstrand;
}

/* inverse of (obmat x view) followed by the instance's own placement. */
static void re_instance_rebase(RenderSession *re, ObjectInstanceRen *obi, ObjectRen *obr)
{
  // The mesh data is stored in view space at the placement recorded in obr->obmat, so the instance
  // needs just the difference between that and its own placement. With an identity view, a render
  // object recorded at x = 2 and an instance at x = 5, obi->mat becomes a shift of 3.
  float objview[4][4], inv[4][4];
  QVI_m4_mul(objview, obr->obmat, re->view_mat);
  QVI_m4_invert(inv, objview);
  obi->object_ren = obr;
  QVI_m4_mul(obi->mat, inv, obi->mat);
  float m3[3][3];
  // Normals need the inverse transpose of the 3x3 part, so that they stay perpendicular under
  // uneven scaling.
  QVI_m3_from_m4(m3, obi->mat);
  QVI_m3_invert(obi->normal_matrix, m3);
  QVI_m3_transpose(obi->normal_matrix);
}

// Binds the waiting instances of this object and particle system index, meaning those whose
// object_ren is still null. Requires obr->obmat to be set and the counts to be final, because both
// are read here.
void render_instances_bind_object(RenderSession *re, ObjectRen *obr)
{
  bool first = true;
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.last); obi;
       obi = obi->prev) {
    if (obi->object_ren || obi->object != obr->object || obi->psys_index != obr->psys_index) {
      continue;
    }
    re_instance_rebase(re, obi, obr);
    // render_object_data_init has already counted the geometry once, which covers the first
    // instance. For 100 faces and three instances, 100 come from there and 200 from here.
    if (!first) {
      re_obr_counts_add(re, obr);
    }
    first = false;
  }
}

// Counts are added unconditionally, because the render object found for a group member was already
// counted when it was converted.
void render_dupli_group_bind(RenderSession *re, ObjectInstanceRen *obi, ObjectRen *obr)
{
  re_instance_rebase(re, obi, obr);
  re_obr_counts_add(re, obr);
}

ObjectRen *render_dupli_group_find(Object *ob, int psysindex, RenderSession *re)
{
  // An object whose own render object is still due cannot serve as the source of group instances.
  if (ob->transflag & re_ob_render_dupli) {
    return nullptr;
  }
  for (ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first); obr; obr = obr->next) {
    // The instanceable flag matters beyond the match itself: re_obr_flags_set records obmat along
    // with it, and rebasing an instance depends on that matrix.
    if (obr->object == ob && obr->psys_index == psysindex && (obr->flag & re_obr_instanceable)) {
      return obr;
    }
  }
  return nullptr;
}

/* Which object the texture-space test last looked at and what it found. */
static Object *re_texmat_object = nullptr;
// Duplicates of one object often follow each other in a list, so remembering the last answer
// avoids scanning the same materials for each of them.
static bool re_texmat_needed = false;

static bool re_object_needs_texture_matrix(Object *ob)
{
  Material ***matar = QKE_object_data_material_array(ob);
  short *totcol = QKE_object_data_material_count(ob);
  if (!matar || !*matar || !totcol) {
    return false;
  }
  for (int a = 0; a < *totcol; a++) {
    const Material *ma = (*matar)[a];
    if (ma && (ma->texco & re_texco_object)) {
      return true;
    }
  }
  return false;
}

// Called with a null session, it only resets the remembered object. This happens at the start of
// every build, so an answer from earlier materials, or from a reused address, is not carried over.
void render_dupli_texture_matrix_set(DupliObject *dob, RenderSession *re, ObjectInstanceRen *obi)
{
  if (!re) {
    re_texmat_object = nullptr;
    re_texmat_needed = false;
    return;
  }
  if (dob->ob != re_texmat_object) {
    re_texmat_object = dob->ob;
    re_texmat_needed = re_object_needs_texture_matrix(dob->ob);
  }
  if (!re_texmat_needed || !re->arena) {
    return;
  }
  // The matrix lives in the session's arena, so the instance does not own it. If nothing can be
  // allocated, the instance's field is left as it was.
  float(*texmat)[4] = static_cast<float(*)[4]>(QVI_memarena_take(re->arena, sizeof(float[4][4])));
  if (!texmat) {
    return;
  }
  float imat[4][4];
  QVI_m4_invert(imat, dob->mat);
  // Leads from view space at the duplicate's placement back to view space at the original one.
  // With an identity view, a duplicate at x = 5 and an original at x = 2, the result is a shift of
  // -3.
  QVI_m4_mul_chain(texmat, re->view_mat, dob->omat, imat, re->view_inv);
  obi->dupli_texture_matrix = texmat;
}

// Decides whether a duplicate may share geometry through an instance. A single halo material, or a
// particle system drawn in a way outside the accepted range, forces a conversion of its own.
int render_dupli_instance_allowed(Object *obd, DupliObject *dob)
{
  short *datacount = QKE_object_data_material_count(obd);
  // The count on the object data takes precedence; the object's own count serves types that have
  // none.
  const int totcol = datacount ? *datacount : obd->totcol;
  for (int a = 1; a <= totcol; a++) {
    const Material *ma = QKE_object_material_get(obd, a);
    if (ma && ma->material_type == MA_TYPE_HALO) {
      return 0;
    }
  }
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(obd->particlesystem.first); psys;
       psys = psys->next) {
    // Values 5 to 9 are accepted, which includes object (7) and group (8) rendering. Systems
    // without settings do not count against the object.
    if (psys->part && (psys->part->ren_as < 5 || psys->part->ren_as > 9)) {
      return 0;
    }
  }
  // Relies on the geometry types being numbered contiguously from OB_MESH to OB_META.
  if (obd->type < OB_MESH || obd->type > OB_META) {
    return 0;
  }
  // An animated group member can differ from one duplicate to the next, so it is not shared.
  return !(dob->type == re_dupli_group && dob->animated);
}

// The resulting mesh is released at once; the evaluation is made for its effect on the object and
// its modifiers, with render settings.
static void re_emitter_evaluate(RenderSession *re, Object *ob)
{
  if (ob->type != OB_MESH) {
    return;
  }
  DerivedMesh *dm = QKE_mesh_render_derived(re->scene, ob, re_emitter_mask);
  if (dm) {
    dm->release(dm);
  }
}

static void re_particles_render_begin(RenderSession *re, Object *ob, ParticleSystem *psys,
                                      int timeoffset)
{
  if (RE_particle_hooks.particlesystem_render_begin) {
    RE_particle_hooks.particlesystem_render_begin(ob, psys, re->view_mat, re->win_mat,
                                                  re->win_width, re->win_height, timeoffset);
  }
}

static void re_particles_render_end(Object *ob, ParticleSystem *psys)
{
  QKE_particle_render_restore(ob, psys);
}

// Must be called in pairs, first with enable set and then without, around making the duplicate
// list, so that the list sees render settings and the systems are restored afterwards.
void render_dupli_particles_set(RenderSession *re, Object *ob, int timeoffset, int level,
                                int enable)
{
  // Levels 0 to 7 are handled, which also ends the recursion when groups contain each other.
  if (level >= re_dupli_depth_max) {
    return;
  }
  if (ob->transflag & OB_DUPLIPARTS) {
    for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next) {
      if (!psys->part ||
          (psys->part->ren_as != re_part_ren_object && psys->part->ren_as != re_part_ren_group)) {
        continue;
      }
      if (enable) {
        re_particles_render_begin(re, ob, psys, timeoffset);
      } else {
        re_particles_render_end(ob, psys);
      }
    }
    // Only the duplicator itself is evaluated, and only after all its systems have been switched
    // to render settings.
    if (level == 0 && enable) {
      re_emitter_evaluate(re, ob);
      for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
           psys = psys->next) {
        ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
        if (psmd) {
          // Cleared so that the evaluation just made is not taken for a change of the emitter mesh
          // later on.
          psmd->flag &= ~re_psmd_updated;
        }
      }
    }
  }
  if (!ob->dup_group) {
    return;
  }
  for (GroupObject *go = static_cast<GroupObject *>(ob->dup_group->gobject.first); go;
       go = go->next) {
    if (go->ob) {
      render_dupli_particles_set(re, go->ob, timeoffset, level + 1, enable);
    }
  }
}

void render_object_data_init(RenderSession *re, ObjectRen *obr, int timeoffset)
{
  Object *ob = obr->object;
  if (obr->psys_index) {
    // If the previous render object belongs to the same object, the emitter has been dealt with
    // already, either by its own conversion or for an earlier particle system.
    if (ob->type == OB_MESH && (!obr->prev || obr->prev->object != ob)) {
      re_emitter_evaluate(re, ob);
    }
    // psys_index counts from 1 because 0 stands for the object itself, so index 1 is the list's
    // link 0.
    ParticleSystem *psys =
        static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem, obr->psys_index - 1));
    if (psys) {
      render_particles_init(re, obr, psys, timeoffset);
    }
  } else {
    switch (ob->type) {
    case OB_MESH:
      render_mesh_init(re, obr, timeoffset);
      break;
    case OB_CURVE:
    case OB_TEXT:
      render_curve_init(re, obr, timeoffset);
      break;
    case OB_SURFACE:
      render_surface_init(re, obr, timeoffset);
      break;
    case OB_META:
      render_mball_init(re, obr);
      break;
    default:
      break;
    }
  }
  render_object_finalise(re, obr, timeoffset);
  // Added after finalising, so that the session totals use the counts the render object ends up
  // with.
  re_obr_counts_add(re, obr);
}

static void re_obr_flags_set(ObjectRen *obr, Object *ob, DupliObject *dob, int vectorlay)
{
  // Either the duplicate is static and can be reused, or instances are already waiting. In both
  // cases obmat must be kept as the reference that re_instance_rebase works from.
  if ((dob && !dob->animated) || (ob->transflag & re_ob_render_dupli)) {
    obr->flag |= re_obr_instanceable;
    QVI_m4_copy(obr->obmat, ob->obmat);
  }
  if (obr->lay & unsigned(vectorlay)) {
    obr->flag |= re_obr_vectors;
  }
}

static void re_obr_instance_add(RenderSession *re, ObjectRen *obr, Object *ob, Object *par,
                                DupliObject *dob, int index, int psysindex)
{
  // Waiting instances already carry the placements, so they are bound and no additional instance
  // is made at the object's own position.
  if (ob->transflag & re_ob_render_dupli) {
    render_instances_bind_object(re, obr);
    return;
  }
  ObjectInstanceRen *obi = rdb_new_instance(re, obr, ob, par, index, psysindex, nullptr, ob->lay);
  if (dob && obi) {
    render_dupli_texture_matrix_set(dob, re, obi);
  }
}

void render_object_add(RenderSession *re, Object *ob, Object *par, DupliObject *dob, int timeoffset,
                       int vectorlay)
{
  const int index = dob ? dob->index : 0;
  bool allow_render = true;
  // An emitter is drawn only if at least one of its systems asks for it. With two systems and the
  // flag on one, the emitter is rendered; an object without systems always is.
  if (ob->particlesystem.first) {
    allow_render = false;
    for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next) {
      if (psys->part && (psys->part->draw & re_part_draw_emitter)) {
        allow_render = true;
      }
      re_particles_render_begin(re, ob, psys, timeoffset);
    }
  }

  if (allow_render) {
    ObjectRen *obr = rdb_new_object(re, ob, par, index, 0, ob->lay);
    // The order matters: flags and obmat first, then the geometry with its counts, then the
    // instances, which use both.
    re_obr_flags_set(obr, ob, dob, vectorlay);
    render_object_data_init(re, obr, timeoffset);
    re_obr_instance_add(re, obr, ob, par, dob, index, 0);
    for (int a = 1; a <= ob->totcol; a++) {
      Material *ma = render_material_get(re, ob, a);
      if (ma->material_type == MA_TYPE_VOLUME) {
        // One entry is made per volume slot, so a material used in two slots gives two entries for
        // the same render object.
        VolumeObject *vo = MEM_calloc_struct<VolumeObject>("volume object");
        if (vo) {
          vo->ma = ma;
          vo->obr = obr;
          QVI_list_push_back(&re->volumes, vo);
        }
      }
    }
  }

  int psysindex = 1;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next, psysindex++) {
    ObjectRen *obr = rdb_new_object(re, ob, par, index, psysindex, ob->lay);
    re_obr_flags_set(obr, ob, dob, vectorlay);
    render_object_data_init(re, obr, timeoffset);
    // Every system was switched to render settings at the top; each is restored once its own
    // geometry exists.
    re_particles_render_end(ob, psys);
    re_obr_instance_add(re, obr, ob, par, dob, index, psysindex);
  }
}

// Picks up objects that have waiting instances but were not converted in the base walk, such as
// group members that are not in the scene. Nested groups are followed only through members handled
// here.
void render_group_duplis_add(RenderSession *re, Group *group, int nolamps, int onlyselected,
                             Object *actob, int timeoffset, int renderlay, int level)
{
  if (level > re_dupli_depth_max) {
    return;
  }
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    Object *ob = go->ob;
    if (!ob || !(ob->flag & re_ob_done) || !(ob->transflag & re_ob_render_dupli) ||
        !render_object_allowed(ob, re, nolamps, onlyselected, actob)) {
      continue;
    }
    ob->transflag &= ~re_ob_render_dupli;
    render_object_init(re, ob, nullptr, nullptr, timeoffset, renderlay);
    if (ob->dup_group) {
      render_group_duplis_add(re, ob->dup_group, nolamps, onlyselected, actob, timeoffset,
                              renderlay, level + 1);
    }
  }
}

/* Until the animation kernel makes dupli lists, an object has none. */
static ListBase *re_duplilist_make(Scene *scene, Object *ob)
{
  return QKE_scene_hooks.object_make_duplilist ? QKE_scene_hooks.object_make_duplilist(scene, ob)
                                               : nullptr;
}

static void re_dupli_instance_add(RenderSession *re, Object *ob, Object *obd, DupliObject *dob,
                                  int psysindex, ObjectRen *group_obr)
{
  float mat[4][4];
  // The placement includes the view, as re_instance_rebase expects when the instance is bound.
  QVI_m4_mul(mat, dob->mat, re->view_mat);
  ObjectInstanceRen *obi =
      rdb_new_instance(re, nullptr, obd, ob, dob->index, psysindex, mat, obd->lay);
  if (!obi) {
    return;
  }
  render_dupli_texture_matrix_set(dob, re, obi);
  if (!group_obr) {
    // Without a render object yet, the instance keeps its generated and UV coordinates and waits
    // for render_instances_bind_object.
    QVI_v3_copy(obi->dupli_orco, dob->orco);
    QVI_v2_copy(obi->dupli_uv, dob->uv);
    return;
  }
  render_dupli_group_bind(re, obi, group_obr);
  if (obd->transflag & re_ob_render_dupli) {
    render_instances_bind_object(re, group_obr);
  }
}

/* Steps: particle systems to render settings around making the list; per duplicate either
 * instances of one render object made later (or of a group member's render object), or a
 * conversion of its own; the list released; then the duplicator itself when allowed. */
static void re_dupli_object_convert(RenderSession *re, Object *ob, int nolamps, int onlyselected,
                                    Object *actob, int timeoffset, int vectorlay)
{
  render_dupli_particles_set(re, ob, timeoffset, 0, 1);
  ListBase *lb = re_duplilist_make(re->scene, ob);
  render_dupli_particles_set(re, ob, timeoffset, 0, 0);

  for (DupliObject *dob = lb ? static_cast<DupliObject *>(lb->first) : nullptr; dob;
       dob = dob->next) {
    Object *obd = dob->ob;
    // Copied before any conversion, which then uses the duplicate's placement in place of the
    // object's own.
    QVI_m4_copy(obd->obmat, dob->mat);

    // An undrawn duplicate is still processed if its object has instances waiting.
    if ((!(obd->transflag & re_ob_render_dupli) && dob->no_draw) ||
        (obd->restrictflag & re_ob_restrict_render)) {
      continue;
    }
    if (obd->type == OB_META || !render_object_allowed(obd, re, nolamps, onlyselected, actob)) {
      continue;
    }

    if (render_dupli_instance_allowed(obd, dob)) {
      const bool group = dob->type == re_dupli_group;
      // The first static member of a group finds nothing and is converted; that render object can
      // then be found for later duplicates of the same member.
      ObjectRen *obr = group ? render_dupli_group_find(obd, 0, re) : nullptr;
      if (!group || obr) {
        re_dupli_instance_add(re, ob, obd, dob, 0, obr);
      } else {
        render_object_init(re, obd, ob, dob, timeoffset, vectorlay);
      }

      int psysindex = 1;
      for (ParticleSystem *psys = static_cast<ParticleSystem *>(obd->particlesystem.first); psys;
           psys = psys->next, psysindex++) {
        if (!group) {
          re_dupli_instance_add(re, ob, obd, dob, psysindex, nullptr);
          continue;
        }
        ObjectRen *psys_obr = render_dupli_group_find(ob, psysindex, re);
        if (psys_obr) {
          re_dupli_instance_add(re, ob, obd, dob, psysindex, psys_obr);
        }
      }

      if (!group) {
        // The two marks together tell the base walk that instances exist and the render object is
        // still to be made.
        obd->flag |= re_ob_done;
        obd->transflag |= re_ob_render_dupli;
      }
    } else {
      render_object_init(re, obd, ob, dob, timeoffset, vectorlay);
    }

    if (re_test_break(re)) {
      break;
    }
  }

  if (lb && QKE_scene_hooks.object_release_duplilist) {
    QKE_scene_hooks.object_release_duplilist(lb);
  }
  if (render_object_allowed(ob, re, nolamps, onlyselected, actob)) {
    render_object_init(re, ob, nullptr, nullptr, timeoffset, vectorlay);
  }
}

// Layers 0x1 and 0x4, both with a vector pass, give the mask 0x5.
static int re_vector_layers(Scene *sce)
{
  int lay = 0;
  for (SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(sce->r.layers.first); srl;
       srl = srl->next) {
    if (srl->passflag & re_pass_vector) {
      lay |= srl->lay;
    }
  }
  return lay;
}

int render_db_init_objects(RenderSession *re, unsigned int renderlay, int nolamps, int onlyselected,
                           Object *actob, int timeoffset)
{
  render_dupli_texture_matrix_set(nullptr, nullptr, nullptr);
  re_all_imats_set(re, true);

  bool dupli_done = false;
  Scene *sce_iter = re->scene;
  for (Base *base = QKE_scene_next_base_with_sets(&sce_iter, nullptr); base;
       base = QKE_scene_next_base_with_sets(&sce_iter, base)) {
    Object *ob = base->object;
    const int vectorlay = re_vector_layers(sce_iter);
    // At a time offset only layers with a vector pass matter: renderlay 0x3 with vectorlay 0x2
    // leaves 0x2. Lamps on the session's layers are taken regardless.
    const unsigned int lay = timeoffset ? renderlay & unsigned(vectorlay) : renderlay;

    if (ob->restrictflag & re_ob_restrict_render) {
      continue;
    }
    if (ob->flag & re_ob_done) {
      if ((ob->transflag & re_ob_render_dupli) &&
          render_object_allowed(ob, re, nolamps, onlyselected, actob)) {
        render_object_init(re, ob, nullptr, nullptr, timeoffset, vectorlay);
        // Cleared after the conversion, because re_obr_flags_set and re_obr_instance_add read the
        // mark to bind the waiting instances.
        ob->transflag &= ~re_ob_render_dupli;
      }
    } else if ((unsigned(base->lay) & lay) ||
               (ob->type == OB_LAMP && (unsigned(base->lay) & re->lay))) {
      if ((ob->transflag & re_ob_duplikinds) && ob->type != OB_META) {
        dupli_done = true;
        re_dupli_object_convert(re, ob, nolamps, onlyselected, actob, timeoffset, vectorlay);
      } else if (render_object_allowed(ob, re, nolamps, onlyselected, actob)) {
        render_object_init(re, ob, nullptr, nullptr, timeoffset, vectorlay);
      }
    }

    if (re_test_break(re)) {
      break;
    }
  }

  if (Main *main = re->main) {
    // Runs after the base walk, when all duplicators reached have left their marks.
    for (Group *group = static_cast<Group *>(main->groups.first); group;
         group = reinterpret_cast<Group *>(group->id.next)) {
      render_group_duplis_add(re, group, nolamps, onlyselected, actob, timeoffset, int(renderlay),
                              0);
    }
  }

  if (dupli_done) {
    // Walking the duplicates overwrote object matrices, so the inverses are computed again, this
    // time leaving the marks alone.
    re_all_imats_set(re, false);
  }

  // An interrupted build returns the callback's value and its instances are not packed; 0 means
  // the build completed.
  if (int brk = re_test_break(re)) {
    return brk;
  }
  rdb_pack_instances(re);
  return 0;
}
