/* Conversions of documents of versions 243 to 249.
 *
 * Their weight lies in four changes of the data model: constraint spaces and script-constraint
 * targets, point caches for physics, the old particle effect replaced by particle systems with
 * settings data blocks of their own, and the fluid settings moved from the object into a
 * modifier. The steps run in the order of the table at the end; one of them (the skeleton
 * subdivision order of tool settings) runs for every document.
 *
 * Pointers between data blocks still hold stored addresses here: a rule that must inspect a
 * referenced block looks it up (qvo_version_lookup) and skips the element when that fails. */

#include "versioning.h"

#include "datablock_io.h"

#include "QKE_colortools.h"
#include "QKE_deform.h"
#include "QKE_effect.h"
#include "QKE_global.h"
#include "QKE_icons.h"
#include "QKE_modifier.h"
#include "QKE_particle.h"
#include "QKE_pointcache.h"
#include "QKE_seq_iter.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_threads.h"

#include "armature_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "customdata_types.h"
#include "deform_types.h"
#include "idprop_types.h"
#include "image_types.h"
#include "lamp_types.h"
#include "logic_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "node_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "texture_types.h"
#include "world_types.h"
#include "node_type_codes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

/* Custom-data kind of the UV-face layers (MTFace). */
static const int qvo_CD_MTFACE = 5;
/* Node type of the compositor's alpha-over node. */

static void qvo_unit_m4(float m[4][4])
{
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      m[i][j] = i == j ? 1.0f : 0.0f;
    }
  }
}

/* Old image-user bit 0x80 became bit 4 (the image user's and the image's flag words). */
static void qvo_move_image_bit_80_to_4(short *flag)
{
  // The mask drops bit 0x80 together with any bit 4 already there, then sets bit 4 afresh: 0x81
  // becomes 0x05. A word without 0x80 is left as it is, so moving the same flag a second time
  // changes nothing.
  if (*flag & 0x80) {
    *flag = short((*flag & ~0x84) | 4);
  }
}

/* Calls visit on every actuator's settings record of type type, of every object of main. */
template <typename T, typename Visit>
static void qvo_for_each_actuator(Main *main, short type, Visit visit)
{
  // The cast below is unchecked: the caller has to pair the actuator type with the settings struct
  // that belongs to it, as ACT_OBJECT with bObjectActuator. Actuators without a settings record
  // are passed over, so visit may rely on a non-null pointer.
  for (Object *ob : qvo_list<Object>(main->objects)) {
    for (bActuator *act : qvo_list<bActuator>(ob->actuators)) {
      if (act->type == type && act->data) {
        visit(static_cast<T *>(act->data));
      }
    }
  }
}

/* A new modifier of type whose settings record holds at least size bytes; null when the type is
 * not registered (the modifiers subsystem is not there) or its record is smaller. */
static ModifierData *qvo_version_modifier_create(int type, size_t size)
{
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(type);
  // Callers cast the result to the concrete modifier struct and write its fields. A registered
  // record smaller than that struct would let those writes run past its end, so it is refused like
  // an unregistered type.
  if (!mti || size_t(mti->structSize) < size) {
    return nullptr;
  }
  return QKE_modifier_create(type);
}

/* The legacy baked soft-body keys are dropped: point caches replaced them. */
static void qvo_free_softbody_keys(SoftBody *sb)
{
  if (!sb->keys) {
    // Without an array the stored count must not promise keys, so it is zeroed too.
    sb->totkey = 0;
    return;
  }
  // totkey is a number read from the document, while the block length tells how many pointers were
  // really allocated. The loop stops at the smaller of the two: with totkey 10 and room for 4
  // pointers, 4 entries are visited.
  const int held = int(MEM_block_length(sb->keys) / sizeof(SBVertex *));
  for (int k = 0; k < sb->totkey && k < held; k++) {
    if (sb->keys[k]) {
      MEM_free_block(sb->keys[k]);
    }
  }
  // The array goes after its entries, because the loop reads them from it. Clearing the pointer
  // and the count matters as well: the steps for 245.7 and 245.8 both call this function on the
  // same soft body in older documents, and the second call then finds nothing to free.
  MEM_free_block(sb->keys);
  sb->keys = nullptr;
  sb->totkey = 0;
}

/* ---------------------------------------------------------------------- */
/* <= 243                                                                  */

/* Mirror modifiers mirrored across one axis, stored as a number; they now carry a bit per axis
 * and may mirror across several. */
static void qvo_version_mirror_axis(Object *ob)
{
  static const short axis_bits[3] = {MOD_MIR_AXIS_X, MOD_MIR_AXIS_Y, MOD_MIR_AXIS_Z};
  for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
    if (md->type != MODIFIER_TYPE_MIRROR) {
      continue;
    }
    MirrorModifierData *mmd = reinterpret_cast<MirrorModifierData *>(md);
    // An axis number of 1 selects MOD_MIR_AXIS_Y. A number outside 0 to 2 would index past the
    // table, so it adds no bit and the modifier keeps the flags it has.
    if (mmd->axis >= 0 && mmd->axis < 3) {
      mmd->flag |= axis_bits[mmd->axis];
    }
    // The number is spent once its bit is set. Since 0 is also the number of the X axis, a second
    // pass over the same modifier would add the X bit; the version test in the caller prevents
    // that.
    mmd->axis = 0;
  }
}

static void qvo_versions_243(QVO_VersionContext *vc)
{
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    // A zero scale marks a material whose subsurface values were never set, and the whole group is
    // filled in at once. A material with a scale of its own keeps its values.
    if (ma->sss_scale == 0.0f) {
      ma->sss_radius[0] = ma->sss_radius[1] = ma->sss_radius[2] = 1.0f;
      ma->sss_colfac = 1.0f;
      ma->sss_col[0] = ma->sss_col[1] = ma->sss_col[2] = 0.8f;
      ma->sss_error = 0.05f;
      ma->sss_scale = 0.1f;
      ma->sss_ior = 1.3f;
      ma->sss_texfac = 0.0f;
    }
    if (ma->sss_front == 0.0f && ma->sss_back == 0.0f) {
      ma->sss_front = ma->sss_back = 1.0f;
    }
    // Materials that took the defaults above already have a colour of 0.8 by now, so this copy of
    // the base colour reaches those that had a scale but a black subsurface colour. Moved above
    // the first block, it would have its result overwritten by 0.8.
    if (ma->sss_col[0] == 0.0f && ma->sss_col[1] == 0.0f && ma->sss_col[2] == 0.0f) {
      ma->sss_col[0] = ma->r;
      ma->sss_col[1] = ma->g;
      ma->sss_col[2] = ma->b;
    }
  }

  // The step itself runs for every document up to 243, but the axis number was replaced in 243.1.
  // In later 243 documents the flags already hold the axes, and converting the zero left in the
  // number would add an X mirror.
  const bool single_mirror_axis = qvo_version_before(vc->main, 243, 1);
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (bDeformGroup *group : qvo_list<bDeformGroup>(ob->defbase)) {
      // Groups without a name are given one that is unique within the object; groups that have a
      // name are not renamed.
      if (group->name[0] == '\0') {
        QKE_defgroup_name_unique(group, ob);
      }
    }
    if (single_mirror_axis) {
      qvo_version_mirror_axis(ob);
    }
  }

  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    for (int i = 0; i < me->fdata.totlayer; i++) {
      // Each layer's active_rnd starts out equal to its active index, so both select the same
      // layer after loading.
      me->fdata.layers[i].active_rnd = me->fdata.layers[i].active;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* 244                                                                     */

static void qvo_versions_244_2(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    sce->r.mode |= 0x200000;
  }
  // The stored view of each action editor is replaced whatever it was. The total range runs from
  // -1000 up to 0, and the visible part spans 80 units, from -75 to 5, so it begins slightly above
  // the top of the total range.
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype != SPACE_ACTION) {
      return;
    }
    View2D &v2d = reinterpret_cast<SpaceAction *>(sl)->v2d;
    v2d.tot.ymin = -1000.0f;
    v2d.tot.ymax = 0.0f;
    v2d.cur.ymin = -75.0f;
    v2d.cur.ymax = 5.0f;
  });
}

static void qvo_versions_244_3(QVO_VersionContext *vc)
{
  for (World *wrld : qvo_list<World>(vc->main->worlds)) {
    // The old choice was a single mode bit: with 0x40 set the method becomes 0, without it 2. The
    // mode bit itself is left in place.
    wrld->ao_samp_method = (wrld->mode & 0x40) ? 0 : 2;
    wrld->ao_adapt_thresh = 0.005f;
  }
  for (Lamp *la : qvo_list<Lamp>(vc->main->lamps)) {
    la->adapt_thresh = 0.001f;
    // Area lamps get method 0 and all other lamp types 1. The adaptive threshold is written for
    // both kinds.
    la->ray_samp_method = la->type != LA_AREA ? 1 : 0;
  }
}

/* ---------------------------------------------------------------------- */
/* The <= 245 group                                                        */

/* <= 245 group (i): version < 244, 244 with a sub-version other than 3, or 245.0. */
static bool qvo_test_245_constraint_spaces(const Main *main)
{
  const int version = main->versionfile, sub = main->subversionfile;
  // The ranges are not contiguous: 243.x, 244.2, 244.4 and 245.0 pass, while 244.3 and 245.1 do
  // not. A plain "before 245.1" test would wrongly take in 244.3 as well.
  return version < 244 || (version == 244 && sub != 3) || (version == 245 && sub == 0);
}

static void qvo_constraint_spaces_from_flag(ListBase *constraints)
{
  for (bConstraint *con : qvo_list<bConstraint>(*constraints)) {
    // One flag bit stood for both spaces, so owner and target are set together. The two
    // type-specific rules further down set just one of them, and since all three rules write the
    // local space and nothing else, their order does not change the result.
    if (con->flag & 0x20) {
      con->ownspace = con->tarspace = CONSTRAINT_SPACE_LOCAL;
    }
  }
}

/* The owner space of limit-location constraints of objects was once a flag of their own. */
static void qvo_limit_location_spaces(ListBase *constraints)
{
  for (bConstraint *con : qvo_list<bConstraint>(*constraints)) {
    if (con->type == CONSTRAINT_TYPE_LOCLIMIT && con->data &&
        static_cast<bLocLimitConstraint *>(con->data)->flag2) {
      con->ownspace = CONSTRAINT_SPACE_LOCAL;
    }
  }
}

/* So was the target space of action constraints of bones. */
static void qvo_action_constraint_spaces(ListBase *constraints)
{
  for (bConstraint *con : qvo_list<bConstraint>(*constraints)) {
    if (con->type == CONSTRAINT_TYPE_ACTION && con->data &&
        static_cast<bActionConstraint *>(con->data)->local) {
      con->tarspace = CONSTRAINT_SPACE_LOCAL;
    }
  }
}

static void qvo_versions_245_constraint_spaces(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    qvo_constraint_spaces_from_flag(&ob->constraints);
    qvo_limit_location_spaces(&ob->constraints);
    // An identity matrix leaves whatever it is multiplied with unchanged. It is written for
    // objects without constraints too, and for each bone of an armature's pose below.
    qvo_unit_m4(ob->constinv);
    // Bones are visited on armature objects alone, and a pose may be absent even there. A pose
    // attached to another object type is left as it is.
    if (ob->type != OB_ARMATURE || !ob->pose) {
      continue;
    }
    for (bPoseChannel *pchan : qvo_list<bPoseChannel>(ob->pose->chanbase)) {
      qvo_constraint_spaces_from_flag(&pchan->constraints);
      // Bones get the action rule where objects got the limit-location rule above; the two lists
      // of constraints are not treated alike.
      qvo_action_constraint_spaces(&pchan->constraints);
      qvo_unit_m4(pchan->constinv);
    }
  }
}

/* <= 245 group (ii): version <= 244. */
static void qvo_versions_245_previews(QVO_VersionContext *vc)
{
  /* Old documents stored no usable preview; the record direct linking kept is freed rather than
   * dropped, so nothing leaks. */
  for (Image *ima : qvo_list<Image>(vc->main->images)) {
    QKE_previewimg_free(&ima->preview);
  }
  qvo_version_for_each_space(vc->main, [](ScrArea *area, SpaceLink *sl) {
    if (sl->spacetype != SPACE_IMASEL) {
      return;
    }
    SpaceImaSel *simasel = reinterpret_cast<SpaceImaSel *>(sl);
    const float winx = area->winx, winy = area->winy;
    simasel->blockscale = 0.7f;
    View2D &v2d = simasel->v2d;
    // The view is derived from the size of the area, with a margin of 10 on every side of the
    // total range. An area of 400 by 300 gets a total of -10 to 410 by -10 to 310, and shows 0 to
    // 400 by 0 to 300.
    v2d.tot = {-10.0f, winx + 10.0f, -10.0f, winy + 10.0f};
    v2d.cur = {0.0f, winx, 0.0f, winy};
    v2d.keepzoom = 3;
    v2d.scroll = 0;
    v2d.keeptot = 0;
    simasel->prv_w = simasel->prv_h = 96;
    v2d.min[0] = v2d.min[1] = 1.0f;
    v2d.max[0] = v2d.max[1] = 32000.0f;
    v2d.minzoom = 0.5f;
    v2d.maxzoom = 1.21f;
    simasel->flag = 7;
    // The browser opens in the user's texture directory, cut to the size of the field if it is
    // longer. File and title are emptied to go with the new directory.
    QVI_str_copy_bounded(simasel->dir, QKE_userdef.textudir, sizeof(simasel->dir));
    simasel->file[0] = '\0';
    simasel->title[0] = '\0';
    // A function address written by another run of the program cannot be called in this one, so it
    // is cleared.
    simasel->returnfunc = nullptr;
  });
}

/* The old multires record kept every level's vertices; only the top level's stay, now in the
 * record itself. */
static void qvo_version_multires_verts(Multires *mr)
{
  MultiresLevel *top = static_cast<MultiresLevel *>(mr->levels.last);
  // Vertices already in the record mean the conversion is done, and a record without levels has
  // nothing to give. In both cases the record stays as it is.
  if (mr->verts || !top) {
    return;
  }
  mr->verts = top->verts;
  // Ownership moves with the pointer. If the top level kept it, the same array would be freed
  // twice, once through the level and once through the record.
  top->verts = nullptr;
  // The walk starts below the top level, whose array is still in use. With three levels, the
  // vertices of the third move to the record and those of the second and first are freed. The
  // levels themselves stay in the list.
  for (MultiresLevel *lvl = top->prev; lvl; lvl = lvl->prev) {
    if (lvl->verts) {
      MEM_free_block(lvl->verts);
      lvl->verts = nullptr;
    }
  }
}

/* <= 245 group (iii): every version <= 245. */
static void qvo_versions_245_point_caches(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    // A cache is made just where none exists, so one that came with the document is kept. The same
    // test guards particle systems and cloth modifiers. Particle systems that the 245.8 step makes
    // from old effects do not exist yet at this point, which is why that step creates their cache
    // itself.
    if (ob->soft && !ob->soft->pointcache) {
      ob->soft->pointcache = QKE_ptcache_create(&ob->soft->ptcaches);
    }
    for (ParticleSystem *psys : qvo_list<ParticleSystem>(ob->particlesystem)) {
      if (!psys->pointcache) {
        psys->pointcache = QKE_ptcache_create(&psys->ptcaches);
      }
    }
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type == MODIFIER_TYPE_CLOTH) {
        ClothModifierData *clmd = reinterpret_cast<ClothModifierData *>(md);
        if (!clmd->point_cache) {
          clmd->point_cache = QKE_ptcache_create(&clmd->ptcaches);
        }
      }
    }
  }
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    if (me->mr) {
      qvo_version_multires_verts(me->mr);
    }
  }
}

/* <= 245 group (iv): before 245.1. */
static void qvo_versions_245_falloff(QVO_VersionContext *vc)
{
  for (Lamp *la : qvo_list<Lamp>(vc->main->lamps)) {
    // Mode bit 8 decides between the two falloff kinds, and the type is overwritten in every case.
    // The curve is made even though neither kind is the curve one, so that each lamp has a curve
    // to point to.
    la->falloff_type = (la->mode & 8) ? LA_FALLOFF_SLIDERS : LA_FALLOFF_INVLINEAR;
    if (!la->curfalloff) {
      la->curfalloff = QKE_curvemapping_new(1, 0.0f, 1.0f, 1.0f, 0.0f);
      QKE_curvemapping_initialize(la->curfalloff);
    }
  }
}

/* Compositing trees: the alpha-over node got a storage record, and image nodes' image-user bit
 * 0x80 became bit 4 as it did for textures (moving the image's bit along). */
static void qvo_version_node_storage_245(QVO_VersionContext *vc, bNodeTree *ntree)
{
  if (ntree->type != NTREE_COMPOSIT) {
    return;
  }
  for (bNode *node : qvo_list<bNode>(ntree->nodes)) {
    if (node->type == CMP_NODE_ALPHAOVER && !node->storage) {
      NodeTwoFloats *ntf = MEM_calloc_struct<NodeTwoFloats>("NodeTwoFloats");
      // The old integer switch becomes a number: any non-zero custom1 gives 1.0 and zero gives
      // 0.0. custom1 itself is not changed. Nodes that already have a storage record are skipped
      // by the condition above, so their values survive.
      ntf->x = node->custom1 ? 1.0f : 0.0f;
      node->storage = ntf;
    }
    // The node's id is a stored address and may belong to something other than an image. The
    // lookup asks for ID_IM, and a failed lookup skips the node before its storage is read as an
    // image user.
    Image *ima = reinterpret_cast<Image *>(qvo_version_lookup(vc, node->id, ID_IM));
    /* A node that names an image but stores another type's record has no image user. */
    if (!ima || !node->storage || MEM_block_length(node->storage) < sizeof(ImageUser)) {
      continue;
    }
    ImageUser *iuser = static_cast<ImageUser *>(node->storage);
    qvo_move_image_bit_80_to_4(&iuser->flag);
    // This holds when the bit has just been moved and also when the image user had bit 4 from the
    // start. In both cases the image must carry the bit too, and its old 0x80 is dropped.
    if (iuser->flag & 4) {
      ima->flag = short((ima->flag & ~0x80) | 4);
    }
  }
}

/* <= 245 group (v): version <= 245. */
static void qvo_versions_245_defaults(QVO_VersionContext *vc)
{
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    // A sample count of zero marks a material from before glossy rays, and the count set here
    // makes the test fail from then on. strand_min is tested separately below, because it may be
    // unset on its own.
    if (ma->samp_gloss_mir == 0) {
      ma->gloss_mir = ma->gloss_tra = 1.0f;
      ma->samp_gloss_mir = ma->samp_gloss_tra = 18;
      ma->aniso_gloss_mir = 1.0f;
      ma->adapt_thresh_mir = ma->adapt_thresh_tra = 0.005f;
      ma->dist_mir = 0.0f;
      ma->fadeto_mir = 0;
    }
    if (ma->strand_min == 0.0f) {
      ma->strand_min = 1.0f;
    }
  }
  for (ParticleSettings *part : qvo_list<ParticleSettings>(vc->main->particles)) {
    // The render count of children starts from the existing child count, so rendering shows the
    // same number as before. A zero in both stays zero.
    if (part->ren_child_nbr == 0) {
      part->ren_child_nbr = part->child_nbr;
    }
    // The reference size serves as the marker for the whole simplify group: if it is set, the
    // other three values are taken as the user's own, zeros included.
    if (part->simplify_refsize == 0) {
      part->simplify_rate = 1.0f;
      part->simplify_refsize = 1920;
      part->simplify_transition = 0.1f;
      part->simplify_viewport = 0.8f;
    }
  }
  for (World *wrld : qvo_list<World>(vc->main->worlds)) {
    if (wrld->ao_approx_error == 0.0f) {
      wrld->ao_approx_error = 0.25f;
    }
  }
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    // A scene holds its compositing tree directly, outside the node-group list of main, so the
    // same conversion is called once here and again for the groups below.
    if (sce->nodetree) {
      qvo_version_node_storage_245(vc, sce->nodetree);
    }
    RenderData &r = sce->r;
    // Zero shadow samples mark unset simplify values in the same way. The numbers filled in are
    // upper limits, so they have to be generous or old scenes would lose detail.
    if (r.simplify_shadowsamples == 0) {
      r.simplify_particles = r.simplify_aosss = 1.0f;
      r.simplify_subsurf = 6;
      r.simplify_shadowsamples = 16;
    }
    if (r.cineongamma == 0.0f) {
      r.cineongamma = 1.7f;
      r.cineonblack = 95;
      r.cineonwhite = 685;
    }
  }
  for (bNodeTree *ntree : qvo_list<bNodeTree>(vc->main->node_groups)) {
    qvo_version_node_storage_245(vc, ntree);
  }
  // Images that a node has already switched to bit 4 lost their 0x80 there, so this pass leaves
  // them unchanged. The pass covers the images that no node or texture refers to.
  for (Image *ima : qvo_list<Image>(vc->main->images)) {
    qvo_move_image_bit_80_to_4(&ima->flag);
  }
  for (Tex *tex : qvo_list<Tex>(vc->main->textures)) {
    qvo_move_image_bit_80_to_4(&tex->iuser.flag);
    // The image user is converted first and its result is then passed on, so a texture that
    // already had bit 4 also sets it on its image. A texture whose image cannot be found still has
    // its own flag converted.
    if (!(tex->iuser.flag & 4)) {
      continue;
    }
    if (Image *ima = reinterpret_cast<Image *>(qvo_version_lookup(vc, tex->ima, ID_IM))) {
      ima->flag = short((ima->flag & ~0x84) | 4);
    }
  }
}

/* Every document: the skeleton subdivision order once stored with repeated entries. */
static void qvo_version_skgen_subdivisions(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    ToolSettings *ts = sce->toolsettings;
    if (!ts) {
      continue;
    }
    char *order = ts->skgen_subdivisions;
    // A valid order is a permutation of three different entries. Any two equal ones make it
    // unusable, and three zeros, as in cleared memory, count as that: 0 0 0 becomes 2 0 1, while 1
    // 2 0 stays. As this runs for every document, a valid order must pass through untouched.
    if (order[0] == order[1] || order[1] == order[2] || order[0] == order[2]) {
      order[0] = 2;
      order[1] = 0;
      order[2] = 1;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* 245.2 to 245.15                                                         */

static void qvo_versions_245_2(QVO_VersionContext *vc)
{
  for (Image *ima : qvo_list<Image>(vc->main->images)) {
    ima->aspx = ima->aspy = 1.0f;
  }
}

/* B-bones deform in their rest shape. */
static void qvo_versions_245_4(QVO_VersionContext *vc)
{
  for (bArmature *arm : qvo_list<bArmature>(vc->main->armatures)) {
    arm->deformflag |= ARM_DEF_B_BONE_REST;
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type == MODIFIER_TYPE_ARMATURE) {
        // The modifier has deform flags of its own beside those of the armature, so setting the
        // armature's flag alone would not reach it.
        reinterpret_cast<ArmatureModifierData *>(md)->deformflag |= 8;
      }
    }
  }
}

static void qvo_versions_245_5(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    // The stamp's foreground becomes an opaque light grey. Of the background just the alpha is
    // set, so its stored colour stays.
    sce->r.fg_stamp[0] = sce->r.fg_stamp[1] = sce->r.fg_stamp[2] = 0.8f;
    sce->r.fg_stamp[3] = 1.0f;
    sce->r.bg_stamp[3] = 0.25f;
  }
}

static void qvo_versions_245_6(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    // Zero stands for a base that was never stored. A base of 1.0 leaves the frame rate as it was,
    // and a base already present is kept.
    if (sce->r.frs_sec_base == 0.0f) {
      sce->r.frs_sec_base = 1.0f;
    }
  }
}

/* A script constraint's single legacy target becomes the first of its target list. */
static void qvo_version_constraint_targets(ListBase *constraints)
{
  for (bConstraint *con : qvo_list<bConstraint>(*constraints)) {
    if (!con->data) {
      continue;
    }
    if (con->type == CONSTRAINT_TYPE_PYTHON) {
      bPythonConstraint *data = static_cast<bPythonConstraint *>(con->data);
      // Without an old target there is nothing to move, and adding an empty entry would give the
      // script a target it never had.
      if (!data->tar) {
        continue;
      }
      bConstraintTarget *ct = MEM_calloc_struct<bConstraintTarget>("PyConTarget");
      ct->tar = data->tar;
      QVI_str_copy_bounded(ct->subtarget, data->subtarget, sizeof(ct->subtarget));
      // The new entry takes the constraint's target space, which the constraint-space step has
      // already brought up to date for older documents. If this step ran before that one, the
      // entry would keep the outdated space.
      ct->space = con->tarspace;
      QVI_list_push_back(&data->targets, ct);
      data->tarnum++;
      // The address was copied as stored, without a lookup, and now lives in the list entry.
      // Clearing the old fields keeps the target from being held twice and makes a second pass do
      // nothing.
      data->tar = nullptr;
      data->subtarget[0] = '\0';
    } else if (con->type == CONSTRAINT_TYPE_LOCLIKE) {
      // The old flag bit stood for the tail of the target bone, which headtail now expresses as a
      // position: 1.0 is the far end. The flag bit stays set.
      if (static_cast<bLocateLikeConstraint *>(con->data)->flag & 8) {
        con->headtail = 1.0f;
      }
    }
  }
}

static void qvo_versions_245_7(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    if (ob->pose) {
      for (bPoseChannel *pchan : qvo_list<bPoseChannel>(ob->pose->chanbase)) {
        qvo_version_constraint_targets(&pchan->constraints);
      }
    }
    qvo_version_constraint_targets(&ob->constraints);
    if (ob->soft) {
      qvo_free_softbody_keys(ob->soft);
    }
  }
}

/* The old particle effect paf of ob becomes a particle system with settings of its own. The
 * particle-system modifier is made first: without that type nothing is converted and the
 * effect stays. */
static void qvo_version_particle_effect(QVO_VersionContext *vc, Object *ob, PartEff *paf)
{
  // Asking for the size of the full struct makes sure that psys can be written into the modifier
  // further down.
  ModifierData *md = qvo_version_modifier_create(MODIFIER_TYPE_PARTICLE_SYSTEM,
                                                 sizeof(ParticleSystemModifierData));
  if (!md) {
    return;
  }
  ParticleSettings *part = QKE_particlesettings_create("ParticleSettings", vc->main);
  ParticleSystem *psys = MEM_calloc_struct<ParticleSystem>("particle_system");
  if (!part || !psys) {
    // Nothing has been attached to the object yet, so the unused modifier can be destroyed and the
    // old effect remains in place.
    QKE_modifier_destroy(md);
    if (psys) {
      MEM_free_block(psys);
    }
    return;
  }
  psys->pointcache = QKE_ptcache_create(&psys->ptcaches);
  psys->part = part;
  /* Library linking resolves psys->part again and gives back the user taken here. */
  qvo_version_enter_libmap(vc, &part->id);
  part->id.us--;
  // The settings follow the object they were made for: they belong to the same library and inherit
  // its need-link mark, so that they are linked along with it.
  part->id.lib = ob->id.lib;
  part->id.flag |= ob->id.flag & QVO_ID_FLAG_NEED_LINK;

  psys->totpart = 0;
  psys->flag = 0x11;
  QVI_list_push_back(&ob->particlesystem, psys);

  // The system is already in the list when it is counted, so numbering starts at 1: the first is
  // "ParticleSystem 1". Formatting before the push would start at 0.
  QVI_str_format_bounded(md->name, sizeof(md->name), "ParticleSystem %i",
                         QVI_list_count(&ob->particlesystem));
  reinterpret_cast<ParticleSystemModifierData *>(md)->psys = psys;
  // The modifier goes to the end of the stack, so particles are emitted from the result of the
  // modifiers already there. It merely refers to the system, which the object's own list holds.
  QVI_list_push_back(&ob->modifiers, md);

  // The count is capped: an effect with 250000 particles becomes one with 100000.
  part->totpart = std::min(paf->totpart, 100000);
  part->sta = paf->sta;
  part->end = paf->end;
  part->lifetime = paf->lifetime;
  part->randlife = paf->randlife;
  // The seed goes to the system and not to the settings, since settings may be shared by several
  // systems.
  psys->seed = paf->seed;
  part->disp = paf->disp;
  part->omat = paf->mat[0];
  part->hair_step = short(paf->totkey);
  part->eff_group = paf->group;
  part->draw_step = part->ren_step = 0;
  // The old speed factors used another scale and are multiplied by 25, so 0.02 becomes 0.5. The
  // object factor and the damping keep their numbers.
  part->normfac = paf->normfac * 25.0f;
  part->obfac = paf->obfac;
  part->randfac = paf->randfac * 25.0f;
  part->dampfac = paf->damp;
  std::memcpy(part->acc, paf->force, sizeof(part->acc));

  if (paf->stype & 1) {
    if (paf->flag & 4) {
      part->draw_as = 6;
      part->type = PART_HAIR;
      psys->recalc |= 8;
      // For hair the speeds also depend on the lifetime. This scales the values assigned above, so
      // it has to follow them: an old factor of 0.02 with a lifetime of 50 gives 0.02 * 25 * 0.5 =
      // 0.25.
      part->normfac *= paf->lifetime / 100.0f;
      part->randfac *= paf->lifetime / 100.0f;
    } else {
      part->draw_line[1] = 0.04f;
      part->draw |= 0x1000;
      part->draw_as = 5;
    }
  }
  part->rotmode = 2;

  // Each old bit maps to one new bit, and the result is added to the flags the new settings came
  // with. An effect with 0x102 gains 0x400 and 0x80. Bits 8 and 0x80 are handled after the loop
  // because they land in other fields.
  const struct {
    short paf_bit;
    int part_bit;
  } flag_map[] = {{2, 0x400}, {0x100, 0x80}, {0x200, 0x100}, {0x20, 0x20}, {0x800, 0x40}};
  for (const auto &bits : flag_map) {
    if (paf->flag & bits.paf_bit) {
      part->flag |= bits.part_bit;
    }
  }
  if (paf->flag & 8) {
    part->from |= 1;
  }
  if (paf->flag & 0x80) {
    part->draw |= 8;
  }
  psys->vgroup[0] = paf->vertgroup;
  // The old effect had one such group, so it fills two slots of the new array. Further slots keep
  // the zero from the cleared allocation.
  psys->vgroup[1] = psys->vgroup[2] = paf->vertgroup_v;

  if (ob->transflag & OB_DUPLIVERTS) {
    for (Object *child : qvo_list<Object>(vc->main->objects)) {
      // The child's parent is still a stored address and cannot be compared with ob directly. The
      // lookup turns it into a block first, and objects without a matching parent are skipped.
      if (qvo_version_lookup(vc, child->parent, ID_OB) != &ob->id) {
        continue;
      }
      // This is the child's current address, unlike the stored ones around it, so the child is
      // entered in the map below for linking to resolve it. If several children match, the last
      // one in the list is kept. The duplication flag changes in this loop too, so an object
      // without children keeps its old one.
      part->dup_ob = child;
      ob->transflag = short((ob->transflag & ~OB_DUPLIVERTS) | OB_DUPLIPARTS);
      part->draw_as = 7;
      qvo_version_enter_libmap(vc, &child->id);
    }
  }
  if (FluidsimModifierData *fluidmd = reinterpret_cast<FluidsimModifierData *>(
          QKE_modifier_find_of_type(ob, MODIFIER_TYPE_FLUIDSIM))) {
    if (fluidmd->fss && fluidmd->fss->type == 64) {
      part->type = PART_FLUID;
    }
  }
  // paf lies in this list, so every value must have been read from it before this call. The whole
  // effect list goes, not just the converted effect.
  QKE_object_free_effects(&ob->effect);
  std::printf("Old particle system converted to new system.\n");
}

static void qvo_versions_245_8(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    if (ob->soft) {
      qvo_free_softbody_keys(ob->soft);
    }
    // Just the first particle effect is converted, as the conversion frees the list it was found
    // in.
    if (PartEff *paf = QKE_object_first_particle_effect(ob)) {
      qvo_version_particle_effect(vc, ob, paf);
    }
  }

  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    ToolSettings *ts = sce->toolsettings;
    // A first brush of size zero marks edit settings that were never filled in. Otherwise the
    // user's values are kept.
    if (!ts || ts->particle.brush[0].size != 0) {
      continue;
    }
    ParticleEditSettings &pset = ts->particle;
    pset.flag = 7;
    pset.emitterdist = 0.25f;
    pset.totrekey = 5;
    pset.totaddkey = 5;
    pset.brushtype = -1;
    for (int a = 0; a < 6; a++) {
      pset.brush[a].size = 50;
      pset.brush[a].strength = 50.0f;
      pset.brush[a].step = 10;
    }
    // The cut brush gets full strength. This has to come after the loop, which gives every brush
    // 50.
    pset.brush[PE_BRUSH_CUT].strength = 100.0f;
  }
}

static void qvo_versions_245_9(QVO_VersionContext *vc)
{
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    if (!(ma->mode & 0x8000000)) {
      continue;
    }
    for (MTex *mtex : ma->mtex) {
      // Slots may be empty, and a slot may exist without a texture. The texture pointer is just
      // tested here and not followed, so a stored address does no harm.
      if (mtex && mtex->tex) {
        mtex->normapspace = 3;
      }
    }
  }
}

static void qvo_versions_245_10(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    ob->dupfacesca = 1.0f;
  }
}

static void qvo_versions_245_11(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (bActionStrip *strip : qvo_list<bActionStrip>(ob->nlastrips)) {
      // With flag bit 2 the repeat count is ignored and taken as 1.
      const float repeat = (strip->flag & 2) ? 1.0f : strip->repeat;
      float length = strip->end - strip->start;
      if (length == 0.0f) {
        length = 1.0f;
      }
      /* An empty action range or no repeats would give an infinite scale: taken as 1 too. */
      const float divisor = (strip->actend - strip->actstart) * repeat;
      // The scale is the strip's length per unit of repeated action. A strip from 1 to 101 playing
      // frames 1 to 26 twice gives 100 / (25 * 2) = 2. The zero produced for an empty divisor is
      // caught by the next test and becomes 1, as does a result that is not finite.
      strip->scale = divisor != 0.0f ? length / divisor : 0.0f;
      if (strip->scale == 0.0f || !std::isfinite(strip->scale)) {
        strip->scale = 1.0f;
      }
    }
    if (ob->soft) {
      // One value used to serve for both push and pull, so the push side starts as a copy of
      // inspring and the behaviour stays the same.
      ob->soft->inpush = ob->soft->inspring;
      ob->soft->shearstiff = 1.0f;
    }
  }
}

static void qvo_versions_245_14(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    SeqArrayIter iter;
    for (seq_iter_begin(sce->ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
      // Strips with a blend mode of 0 get full opacity; those that already have a mode keep the
      // opacity they were stored with.
      if (iter.current->blend_mode == 0) {
        iter.current->blend_opacity = 100.0f;
      }
    }
    seq_iter_end(&iter);
  }
}

/* ID-property groups whose stored member count disagrees with their members. Groups nest no
 * deeper than the reader restored them; the depth bound only guards the stack. */
static void qvo_version_idprop_group_length(IDProperty *group, int depth)
{
  int count = 0;
  for (IDProperty *prop : qvo_list<IDProperty>(group->data.group)) {
    // Inner groups are corrected before the count of the outer one is compared. At the depth bound
    // a group is still counted as a member but no longer entered.
    if (prop->type == IDP_GROUP && depth < QVO_MAX_NESTING) {
      qvo_version_idprop_group_length(prop, depth + 1);
    }
    count++;
  }
  // The count covers direct members, with a nested group as one. A group storing 5 with 3 members
  // in its list is set to 3; a matching count is not written and prints nothing.
  if (count != group->len) {
    std::printf("Found and fixed bad id property group length.\n");
    group->len = count;
  }
}

static void qvo_version_idprop_list(const ListBase &list)
{
  // The lists hold different types, but each data block begins with its ID, so they can all be
  // walked as ID.
  for (ID *id : qvo_list<ID>(list)) {
    if (id->properties) {
      qvo_version_idprop_group_length(id->properties, 0);
    }
  }
}

static void qvo_versions_245_15(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  // The lists are named one by one, so a kind of data block that is not in this array keeps its
  // member counts unchecked.
  const ListBase *lists[] = {
      &main->scenes,    &main->libraries, &main->objects,   &main->meshes,  &main->curves,
      &main->metaballs, &main->materials, &main->textures,  &main->images,  &main->waves,
      &main->lattices,  &main->lamps,     &main->cameras,   &main->ipos,    &main->keys,
      &main->worlds,    &main->screens,   &main->scripts,   &main->fonts,   &main->texts,
      &main->sounds,    &main->groups,    &main->armatures, &main->actions, &main->node_groups,
      &main->brushes,   &main->particles,
  };
  for (const ListBase *list : lists) {
    qvo_version_idprop_list(*list);
  }
}

static void qvo_versions_245_object_actuators(QVO_VersionContext *vc)
{
  qvo_for_each_actuator<bObjectActuator>(vc->main, ACT_OBJECT, [](bObjectActuator *oa) {
    // Rotation changed its sense, so each component is negated: 0.1 becomes -0.1. Running this
    // twice would restore the old sign, which is why it depends on the version test alone to run
    // once.
    for (float &component : oa->drot) {
      component = -component;
    }
  });
}

/* ---------------------------------------------------------------------- */
/* 246 and 247                                                             */

/* Faces drawn with alpha: with a material whose mode has bit 0x40, a face's UV-face records
 * get mode bit 2 from the face's transparency setting or an alpha texture. */
static void qvo_version_uv_face_transparency(QVO_VersionContext *vc, Mesh *me)
{
  CustomData &fdata = me->fdata;
  bool has_uv_faces = false;
  for (int i = 0; i < fdata.totlayer; i++) {
    has_uv_faces |= fdata.layers[i].type == qvo_CD_MTFACE;
  }
  // Meshes without UV-face layers or without faces leave here, before any material is looked up.
  if (!has_uv_faces || !me->mface) {
    return;
  }
  for (int f = 0; f < me->totface; f++) {
    const int mat_nr = me->mface[f].mat_nr;
    Material *ma = nullptr;
    // The index comes from the document, so it is checked against the number of slots before it is
    // used. A face with a bad index is treated as having no material.
    if (me->mat && mat_nr >= 0 && mat_nr < me->totcol) {
      ma = reinterpret_cast<Material *>(qvo_version_lookup(vc, me->mat[mat_nr], ID_MA));
      // A material that belongs to a library is dropped as well. Its faces then lose bit 2 below
      // and cannot get it back.
      if (ma && ma->id.lib) {
        ma = nullptr;
      }
    }
    bool alpha_texture = false;
    if (ma) {
      for (const MTex *mtex : ma->mtex) {
        alpha_texture |= mtex && (mtex->mapto & 0x80);
      }
    }
    for (int i = 0; i < fdata.totlayer; i++) {
      CustomDataLayer &layer = fdata.layers[i];
      if (layer.type != qvo_CD_MTFACE || !layer.data) {
        continue;
      }
      MTFace &tf = static_cast<MTFace *>(layer.data)[f];
      // The bit is cleared on every UV-face record first, so the result follows from the material
      // and the transparency setting and not from what was stored.
      tf.mode &= short(~2);
      if (ma && (ma->mode & 0x40)) {
        // Settings 1 and 2 are enough by themselves, 4 rules the bit out, and any other value
        // needs a texture mapped to alpha. A face with setting 0 thus gets the bit with such a
        // texture and stays without it otherwise.
        if (tf.transp == 2 || tf.transp == 1 || (alpha_texture && tf.transp != 4)) {
          tf.mode |= 2;
        }
      }
    }
  }
}

/* The fluid settings of an object move into a fluid-simulation modifier at the head of its
 * stack. Without that modifier type the settings stay on the object. The settings' curve stays a
 * stored address: library linking of the modifier resolves it in the object's library and
 * counts its user, as the conversion would. */
static void qvo_version_fluidsim_settings(Object *ob)
{
  // The modifier is made before the settings are touched, so that a missing type leaves the object
  // exactly as it was.
  ModifierData *md =
      qvo_version_modifier_create(MODIFIER_TYPE_FLUIDSIM, sizeof(FluidsimModifierData));
  if (!md) {
    return;
  }
  FluidsimSettings *fss =
      static_cast<FluidsimSettings *>(MEM_duplicate_block(ob->fluidsimSettings));
  // The original is still on the object at this point, so a failed copy loses nothing once the
  // unused modifier is destroyed.
  if (!fss) {
    QKE_modifier_destroy(md);
    return;
  }
  FluidsimModifierData *fluidmd = reinterpret_cast<FluidsimModifierData *>(md);
  // Creating the modifier may already have given it a settings record. It would leak if the
  // pointer were simply overwritten.
  if (fluidmd->fss) {
    MEM_free_block(fluidmd->fss);
  }
  fluidmd->fss = fss;
  QVI_list_push_front(&ob->modifiers, md);
  MEM_free_block(ob->fluidsimSettings);
  ob->fluidsimSettings = nullptr;
  // The remaining values are set on the copy, as the original is gone. The largest integer as last
  // good frame puts no frame beyond it, and the normals pointer is dropped because it is a
  // leftover of the copied record.
  fss->lastgoodframe = INT_MAX;
  fss->flag = 0;
  fss->meshSurfNormals = nullptr;
}

static void qvo_versions_246_1(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    if (ob->fluidsimSettings) {
      qvo_version_fluidsim_settings(ob);
    }
  }
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    qvo_version_uv_face_transparency(vc, me);
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    if (ob->pd && ob->pd->forcefield == 4) {
      ob->pd->f_noise = 0.0f;
    }
  }
}

static void qvo_versions_247_2(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    ob->gameflag |= 0x10000;
    ob->margin = 0.06f;
  }
}

static void qvo_versions_247_3(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    if (!(ob->gameflag & 4)) {
      // Objects without bit 4 lose the bits 0x20000, 0x1000, 0x400, 0x200 and 1. Bit 0x10000,
      // which the 247.2 step has just set, is not among them and survives.
      ob->gameflag &= ~0x21601;
    }
  }
}

static void qvo_versions_247_5(QVO_VersionContext *vc)
{
  for (Lamp *la : qvo_list<Lamp>(vc->main->lamps)) {
    la->skyblendfac = 1.0f;
    la->skyblendtype = 1;
  }
}

/* A resolution of a surface once counted for the whole patch; it now counts per segment. */
static short qvo_resolution_per_segment(short resolution, short points)
{
  // Adding 0.5 before truncating rounds to the nearest whole number: 10 over 4 points gives 2.5
  // and becomes 3. A resolution of 1 over 8 points would round to 0, which the clamp raises to 1.
  // The upper bound keeps the value within a short. points must not be zero; the caller checks
  // both counts.
  const double per_segment = std::trunc(0.5 + double(resolution) / double(points));
  return short(std::clamp(per_segment, 1.0, double(SHRT_MAX)));
}

static void qvo_versions_247_6(QVO_VersionContext *vc)
{
  for (Curve *cu : qvo_list<Curve>(vc->main->curves)) {
    for (Nurb *nu : qvo_list<Nurb>(cu->nurb)) {
      nu->radius_interp = 3;
      // Fewer than two points along v means a curve and not a surface, and its resolution already
      // counts per segment. The radius interpolation above is set for both.
      if (nu->pntsv < 2) {
        continue;
      }
      /* A surface without points along u has no segments to divide among. */
      if (nu->pntsu > 0) {
        nu->resolu = qvo_resolution_per_segment(nu->resolu, nu->pntsu);
      }
      nu->resolv = qvo_resolution_per_segment(nu->resolv, nu->pntsv);
    }
  }
}

static void qvo_versions_247_7(QVO_VersionContext *vc)
{
  qvo_for_each_actuator<bConstraintActuator>(vc->main, ACT_CONSTRAINT,
                                             [](bConstraintActuator *coa) {
                                               if (coa->type == 1) {
                                                 coa->flag |= 0x400;
                                               }
                                             });
}

/* Message targets were stored with the object's two-letter code in front ("OBCube"). */
static void qvo_versions_247_10(QVO_VersionContext *vc)
{
  qvo_for_each_actuator<bMessageActuator>(vc->main, ACT_MESSAGE, [](bMessageActuator *ma) {
    char *name = ma->toPropName;
    const size_t capacity = sizeof(ma->toPropName);
    // With fewer than three characters there is no name behind the two-letter code, so the field
    // is emptied.
    if (strnlen(name, capacity) < 3) {
      std::memset(name, 0, capacity);
      return;
    }
    // Source and target overlap, so memmove is required. The two letters are dropped without being
    // compared with "OB", so a second run would turn "Cube" into "be"; the version test keeps this
    // to one run.
    std::memmove(name, name + 2, capacity - 2);
    // The move leaves the last two bytes as they were. Zeroing them also ends a name that filled
    // the field without a terminator.
    name[capacity - 2] = name[capacity - 1] = '\0';
  });
}

static void qvo_versions_247_9(QVO_VersionContext *vc)
{
  for (Lamp *la : qvo_list<Lamp>(vc->main->lamps)) {
    la->sky_exposure = 1.0f;
  }
}

static void qvo_versions_247(QVO_VersionContext *vc)
{
  for (Lamp *la : qvo_list<Lamp>(vc->main->lamps)) {
    // A turbidity of zero marks a lamp without sun and sky values. The last assignment below makes
    // it 2.0, so the group is filled in once; sky_exposure and the blend values come from steps of
    // their own.
    if (la->atm_turbidity != 0.0f) {
      continue;
    }
    la->sun_effect_type = 0;
    la->horizon_brightness = 1.0f;
    la->spread = 1.0f;
    la->sun_brightness = 1.0f;
    la->sun_size = 1.0f;
    la->backscattered_light = 1.0f;
    la->sun_intensity = 1.0f;
    la->atm_inscattering_factor = 1.0f;
    la->atm_extinction_factor = 1.0f;
    la->atm_distance_factor = 1.0f;
    la->atm_turbidity = 2.0f;
  }
}

/* ---------------------------------------------------------------------- */
/* 248 and 249                                                             */

static void qvo_versions_248_2(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    ToolSettings *ts = sce->toolsettings;
    // Tool settings can be missing from a scene. Where they exist, the values below replace the
    // stored ones without a test.
    if (!ts) {
      continue;
    }
    ts->imapaint.seam_bleed = 2;
    ts->imapaint.normal_angle = 80;
    ts->skgen_resolution = 250;
    ts->skgen_threshold_internal = 0.1f;
    ts->skgen_threshold_external = 0.1f;
    ts->skgen_angle_limit = 30.0f;
    ts->skgen_length_ratio = 1.3f;
    ts->skgen_length_limit = 1.5f;
    ts->skgen_correlation_limit = 0.98f;
    ts->skgen_symmetry_limit = 0.1f;
    ts->skgen_postpro = 0;
    ts->skgen_postpro_passes = 3;
    ts->skgen_options = 579;
    // This is the same order that the step for every document falls back to, so both steps agree.
    ts->skgen_subdivisions[0] = 2;
    ts->skgen_subdivisions[1] = 0;
    ts->skgen_subdivisions[2] = 1;
    ts->skgen_retarget_angle_weight = 1.0f;
    ts->skgen_retarget_length_weight = 1.0f;
    ts->skgen_retarget_distance_weight = 1.0f;
    ts->bone_sketching = 0;
    ts->skgen_retarget_roll = 1;
  }
}

static void qvo_versions_248_3_spaces(QVO_VersionContext *vc)
{
  // Three editors gain snapping, and the action editor is also put into mode 3. Other spaces are
  // left alone.
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    switch (sl->spacetype) {
    case SPACE_IPO:
      reinterpret_cast<SpaceIpo *>(sl)->autosnap = 2;
      break;
    case SPACE_ACTION:
      reinterpret_cast<SpaceAction *>(sl)->mode = 3;
      reinterpret_cast<SpaceAction *>(sl)->autosnap = 2;
      break;
    case SPACE_NLA:
      reinterpret_cast<SpaceNla *>(sl)->autosnap = 2;
      break;
    default:
      break;
    }
  });
}

static void qvo_versions_248_3_objects(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    // Both dampings are rescaled from their old values, so running this twice would distort them.
    // A damping of 0.5 becomes 0.3175. The rotation damping is squeezed from 0 to 1 into 0.1 to
    // 0.9, with 0.5 staying at 0.5.
    ob->damping *= 0.635f;
    ob->rdamping = 0.1f + 0.8f * ob->rdamping;
  }
}

static void qvo_versions_248_4(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    RenderData &r = sce->r;
    r.domeresbuf = 1.0f;
    r.domeangle = 180;
    r.domemode = 1;
    r.domeres = 4;
    r.dometilt = 0;
  }
  for (World *wrld : qvo_list<World>(vc->main->worlds)) {
    // The bit is added to the world's mode and the other mode bits stay, while the resolution is
    // overwritten.
    wrld->mode |= 32;
    wrld->occlusionRes = 128;
  }
}

/* The root of ob's parent chain, or null when a lookup fails or the chain comes back to ob or
 * loops elsewhere (no chain is longer than the number of objects). */
static Object *qvo_version_parent_root(QVO_VersionContext *vc, Object *ob, int object_count)
{
  Object *current = ob;
  // With n objects a chain without loops needs at most n - 1 moves, so the bound cannot cut a
  // valid one short. It ends a loop that does not contain ob: from A to B, then B to C and back to
  // B, the test against ob would never apply.
  for (int steps = 0; steps <= object_count; steps++) {
    if (!current->parent) {
      return current;
    }
    Object *parent = reinterpret_cast<Object *>(qvo_version_lookup(vc, current->parent, ID_OB));
    // current is a real block, but its parent field is still a stored address, so every link needs
    // a lookup of its own. A broken link gives null and not the last object reached, which is not
    // the true root.
    if (!parent || parent == ob) {
      return nullptr;
    }
    current = parent;
  }
  return nullptr;
}

static void qvo_versions_248_5(QVO_VersionContext *vc)
{
  const int object_count = QVI_list_count(&vc->main->objects);
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    ob->m_contactProcessingThreshold = 1.0f;
    if (!ob->parent) {
      continue;
    }
    const Object *root = qvo_version_parent_root(vc, ob, object_count);
    // The flag is taken from the top of the chain and not from the direct parent. Roots have no
    // parent and are skipped by the loop, so their flags do not change during it and the order of
    // the objects does not matter.
    if (root && (root->gameflag & 2)) {
      ob->gameflag |= 2;
    }
  }
  for (World *wrld : qvo_list<World>(vc->main->worlds)) {
    wrld->ticrate = 60;
    wrld->maxlogicstep = 5;
    wrld->physubstep = 1;
    wrld->maxphystep = 5;
  }
}

/* Force fields of old documents all had the same noise; each gets a seed from the clock. */
static void qvo_versions_249_seeds(QVO_VersionContext *vc)
{
  const int seconds = int(std::ceil(QVI_time_now_seconds()));
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    if (ob->pd) {
      // The mask keeps the seed within 0 to 127: at 300 seconds it is 301 & 127 = 45.
      ob->pd->seed = (seconds + 1) & 0x7F;
    }
  }
}

static void qvo_versions_249_proxies(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    if (!sce->ed) {
      continue;
    }
    SeqArrayIter iter;
    for (seq_iter_begin(sce->ed, &iter, 1); iter.valid; seq_iter_next(&iter)) {
      Strip *strip = iter.current->strip;
      if (strip && strip->proxy) {
        // Full render size becomes a quarter-size proxy, since a proxy at 100 percent would save
        // nothing. Any other size is taken over as it is, so 50 stays 50.
        strip->proxy->size = sce->r.size == 100 ? 25 : sce->r.size;
        strip->proxy->quality = 90;
      }
    }
    seq_iter_end(&iter);
  }
}

static void qvo_versions_249_renderer(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    sce->r.renderer = 0;
  }
}

/* Both parts must hold: the two tests of 249 that are not thresholds. */
static bool qvo_test_249_sub_1(const Main *main)
{
  // The sub-version is compared on its own, whatever the version. 248.0 and 245.0 pass, but 245.9
  // does not although it is older than 248.1. The next test differs just in letting sub-version 1
  // through, so 248.1 passes that one and not this.
  return main->versionfile < 249 && main->subversionfile < 1;
}
static bool qvo_test_249_sub_2(const Main *main)
{
  return main->versionfile < 249 && main->subversionfile < 2;
}

/* ---------------------------------------------------------------------- */
/* The steps                                                               */

static const QVO_VersionStep qvo_steps_243_249[] = {
    {"<= 243 materials, objects, meshes", qvo_test_at_most<243>, qvo_versions_243},
    {"before 244.2 scenes, dopesheet spaces", qvo_test_before<244, 2>, qvo_versions_244_2},
    {"before 244.3 worlds, lamps", qvo_test_before<244, 3>, qvo_versions_244_3},
    {"<= 245 (i) constraint spaces", qvo_test_245_constraint_spaces,
     qvo_versions_245_constraint_spaces},
    {"<= 245 (ii) images, image browsers", qvo_test_at_most<244>, qvo_versions_245_previews},
    {"<= 245 (iii) point caches, old multires", qvo_test_at_most<245>,
     qvo_versions_245_point_caches},
    {"<= 245 (iv) lamps", qvo_test_before<245, 1>, qvo_versions_245_falloff},
    {"<= 245 (v) materials, particles, worlds, scenes, node groups, images, textures",
     qvo_test_at_most<245>, qvo_versions_245_defaults},
    {"every document tool settings", qvo_test_every, qvo_version_skgen_subdivisions},
    {"before 245.2 images", qvo_test_before<245, 2>, qvo_versions_245_2},
    {"before 245.4 armatures, objects", qvo_test_before<245, 4>, qvo_versions_245_4},
    {"before 245.5 scenes", qvo_test_before<245, 5>, qvo_versions_245_5},
    {"before 245.6 scenes", qvo_test_before<245, 6>, qvo_versions_245_6},
    {"before 245.7 objects", qvo_test_before<245, 7>, qvo_versions_245_7},
    {"before 245.8 objects, scenes", qvo_test_before<245, 8>, qvo_versions_245_8},
    {"before 245.9 materials", qvo_test_before<245, 9>, qvo_versions_245_9},
    {"before 245.10 objects", qvo_test_before<245, 10>, qvo_versions_245_10},
    {"before 245.11 objects", qvo_test_before<245, 11>, qvo_versions_245_11},
    {"before 245.14 scenes", qvo_test_before<245, 14>, qvo_versions_245_14},
    {"before 245.15 all data-block lists", qvo_test_before<245, 15>, qvo_versions_245_15},
    {"<= 245 object actuators", qvo_test_at_most<245>, qvo_versions_245_object_actuators},
    {"before 246.1 objects, meshes", qvo_test_before<246, 1>, qvo_versions_246_1},
    {"before 247.2 objects", qvo_test_before<247, 2>, qvo_versions_247_2},
    {"before 247.3 objects", qvo_test_before<247, 3>, qvo_versions_247_3},
    {"before 247.5 lamps", qvo_test_before<247, 5>, qvo_versions_247_5},
    {"before 247.6 curves", qvo_test_before<247, 6>, qvo_versions_247_6},
    {"before 247.7 constraint actuators", qvo_test_before<247, 7>, qvo_versions_247_7},
    {"before 247.9 lamps", qvo_test_before<247, 9>, qvo_versions_247_9},
    {"before 247.10 message actuators", qvo_test_before<247, 10>, qvo_versions_247_10},
    {"<= 247 lamps", qvo_test_at_most<247>, qvo_versions_247},
    {"before 248.2 tool settings", qvo_test_before<248, 2>, qvo_versions_248_2},
    {"before 248.3 spaces", qvo_test_before<248, 3>, qvo_versions_248_3_spaces},
    {"before 248.3 objects", qvo_test_before<248, 3>, qvo_versions_248_3_objects},
    {"before 248.4 scenes, worlds", qvo_test_before<248, 4>, qvo_versions_248_4},
    {"before 248.5 objects, worlds", qvo_test_before<248, 5>, qvo_versions_248_5},
    {"version < 249 scenes", qvo_test_below<249>, qvo_versions_249_renderer},
    {"version < 249 and subversion < 1 objects", qvo_test_249_sub_1, qvo_versions_249_seeds},
    {"version < 249 and subversion < 2 scenes", qvo_test_249_sub_2, qvo_versions_249_proxies},
};

// The table is static, so the caller must not free it, and r_count has to point to a valid
// integer. The count comes from the array itself, so a new row needs no change here, but its place
// in the table decides when it runs.
const QVO_VersionStep *qvo_version_steps_243_249(int *r_count)
{
  *r_count = int(sizeof(qvo_steps_243_249) / sizeof(qvo_steps_243_249[0]));
  return qvo_steps_243_249;
}
