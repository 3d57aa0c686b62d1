/* Expansion: reading from a library document, transitively, every data block that the blocks read
 * from it point to.
 *
 * A block read for expansion carries the test bit. QVO_expand_main passes over the main's lists
 * (last list first) until no block has the bit left: each such block's type rule hands every
 * pointer to another data block (an old address of the library document, since library linking
 * has not run) to qvo_expand_pointer, and the bit is cleared. New blocks come in with the bit set
 * and are handled in the same or the next pass.
 *
 * The rules read only records that direct linking restored (owned sub-records, relinked and
 * checked); pointers to data blocks are compared as keys and never dereferenced. */

#include "readfile_library.h"
#include "HOOK_registry.h"

#include "QVO_readfile.h"
#include "datablock_io.h"
#include "pose_io.h"

#include "QKE_customdata.h"
#include "QKE_effect.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_modifier.h"

#include "MEM_guardedalloc.h"

#include "anim_types.h"
#include "brush_types.h"
#include "camera_types.h"
#include "constraint_types.h"
#include "customdata_types.h"
#include "group_types.h"
#include "id_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "logic_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "sound_types.h"
#include "texture_types.h"
#include "node_types.h"
#include "world_types.h"
#include "node_type_codes.h"

#include <algorithm>

QVO_ExpandHooks QVO_expand_hooks = {};
HOOK_TABLE_BEGIN(QVO_ExpandHooks, QVO_expand_hooks)
  HOOK_SLOT(modifier)
HOOK_TABLE_END(QVO_expand_hooks)

/* ---------------------------------------------------------------------- */
/* Shared rules                                                            */

static void qvo_expand(FileData *fd, Main *main, const void *old)
{
  if (old) {
    qvo_expand_pointer(fd, main, old);
  }
}

static void qvo_expand_fcurves(FileData *fd, Main *main, ListBase *fcurves)
{
  if (fcurves->first) {
    qvo_expand_fcurve_list(fd, main, fcurves);
  }
}

static void qvo_expand_nla_strips(FileData *fd, Main *main, ListBase *strips, int depth)
{
  if (depth >= QVO_MAX_NLA_NESTING) {
    return;
  }
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips->first); strip; strip = strip->next) {
    qvo_expand_nla_strips(fd, main, &strip->strips, depth + 1);
    qvo_expand_fcurves(fd, main, &strip->fcurves);
    if (strip->modifiers.first) {
      qvo_expand_fmodifier_scripts(fd, main, &strip->modifiers);
    }
    qvo_expand(fd, main, strip->act);
  }
}

void qvo_expand_animdata(FileData *fd, Main *main, AnimData *adt)
{
  if (!adt) {
    return;
  }
  qvo_expand(fd, main, adt->action);
  qvo_expand(fd, main, adt->tmpact);
  qvo_expand_fcurves(fd, main, &adt->drivers);
  for (NlaTrack *track = static_cast<NlaTrack *>(adt->nla_tracks.first); track;
       track = track->next) {
    qvo_expand_nla_strips(fd, main, &track->strips, 0);
  }
}

/* The node-tree rule: animation data, grease pencil and the data block of every node except
 * render-layer nodes (type 221), whose scene is the one being read. */
static void qvo_expand_nodetree(FileData *fd, Main *main, bNodeTree *ntree)
{
  if (!ntree) {
    return;
  }
  qvo_expand_animdata(fd, main, ntree->adt);
  qvo_expand(fd, main, ntree->gpd);
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    if (node->type != CMP_NODE_R_LAYERS) {
      qvo_expand(fd, main, node->id);
    }
  }
}

static void qvo_expand_nodetree_block(FileData *fd, Main *main, ID *id)
{
  qvo_expand_nodetree(fd, main, reinterpret_cast<bNodeTree *>(id));
}

static void qvo_expand_mtex_slots(FileData *fd, Main *main, MTex *const *slots)
{
  for (int a = 0; a < MAX_MTEX; a++) {
    if (slots[a]) {
      qvo_expand(fd, main, slots[a]->tex);
      qvo_expand(fd, main, slots[a]->object);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Types                                                                   */

static void qvo_expand_brush(FileData *fd, Main *main, ID *id)
{
  Brush *brush = reinterpret_cast<Brush *>(id);
  qvo_expand(fd, main, brush->mtex.tex);
  qvo_expand(fd, main, brush->clone.image);
}

static void qvo_expand_camera(FileData *fd, Main *main, ID *id)
{
  Camera *cam = reinterpret_cast<Camera *>(id);
  qvo_expand(fd, main, cam->ipo);
  qvo_expand_animdata(fd, main, cam->adt);
}

static void qvo_expand_group(FileData *fd, Main *main, ID *id)
{
  Group *group = reinterpret_cast<Group *>(id);
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    qvo_expand(fd, main, go->ob);
  }
}

static void qvo_expand_key(FileData *fd, Main *main, ID *id)
{
  Key *key = reinterpret_cast<Key *>(id);
  qvo_expand(fd, main, key->ipo);
  qvo_expand_animdata(fd, main, key->adt);
}

static void qvo_expand_lamp(FileData *fd, Main *main, ID *id)
{
  Lamp *la = reinterpret_cast<Lamp *>(id);
  qvo_expand_mtex_slots(fd, main, la->mtex);
  qvo_expand(fd, main, la->ipo);
  qvo_expand_animdata(fd, main, la->adt);
}

static void qvo_expand_material(FileData *fd, Main *main, ID *id)
{
  Material *ma = reinterpret_cast<Material *>(id);
  qvo_expand_mtex_slots(fd, main, ma->mtex);
  qvo_expand(fd, main, ma->ipo);
  qvo_expand_animdata(fd, main, ma->adt);
  qvo_expand_nodetree(fd, main, ma->nodetree);
}

/* The face images of count faces of every face UV layer; a layer's array is taken for no more
 * faces than it holds. */
static void qvo_expand_face_images(FileData *fd, Main *main, const CustomData *fdata, int count)
{
  for (int i = 0; i < fdata->totlayer; i++) {
    const CustomDataLayer &layer = fdata->layers[i];
    if (layer.type != CDMTFace || !layer.data) {
      continue;
    }
    const MTFace *faces = static_cast<const MTFace *>(layer.data);
    const int held = int(std::min<size_t>(MEM_block_length(layer.data) / sizeof(MTFace),
                                          size_t(std::max(count, 0))));
    for (int f = 0; f < held; f++) {
      qvo_expand(fd, main, faces[f].tpage);
    }
  }
}

static void qvo_expand_mesh(FileData *fd, Main *main, ID *id)
{
  Mesh *me = reinterpret_cast<Mesh *>(id);
  if (me->mat) {
    for (int a = 0; a < me->totcol; a++) {
      qvo_expand(fd, main, me->mat[a]);
    }
  }
  qvo_expand(fd, main, me->key);
  qvo_expand(fd, main, me->texcomesh);
  /* Legacy face records (tface) are not restored, so their images are not expanded. */
  const int totface = me->pv ? me->pv->totface : me->totface;
  qvo_expand_face_images(fd, main, &me->fdata, totface);
  qvo_expand_animdata(fd, main, me->adt);
}

static void qvo_expand_texture(FileData *fd, Main *main, ID *id)
{
  Tex *tex = reinterpret_cast<Tex *>(id);
  qvo_expand(fd, main, tex->ima);
  qvo_expand(fd, main, tex->ipo);
  qvo_expand_animdata(fd, main, tex->adt);
  qvo_expand_nodetree(fd, main, tex->nodetree);
}

static void qvo_expand_world(FileData *fd, Main *main, ID *id)
{
  World *wrld = reinterpret_cast<World *>(id);
  qvo_expand_mtex_slots(fd, main, wrld->mtex);
  qvo_expand(fd, main, wrld->ipo);
  qvo_expand_animdata(fd, main, wrld->adt);
}

/* ---------------------------------------------------------------------- */
/* Objects                                                                 */

struct qvo_ExpandContext {
  FileData *fd;
  Main *main;
};

static void qvo_expand_constraint_id(void *user, bConstraint * /*con*/, ID **pointer,
                                     short /*code*/)
{
  const qvo_ExpandContext *ctx = static_cast<const qvo_ExpandContext *>(user);
  qvo_expand(ctx->fd, ctx->main, *pointer);
}

/* The data blocks a constraint's settings name come from the rigging kernel's walk over them;
 * the legacy curve link is the constraint's own. */
static void qvo_expand_constraints(FileData *fd, Main *main, ListBase *constraints)
{
  if (QVO_rigging_hooks.constraints_foreach_id && constraints->first) {
    qvo_ExpandContext ctx = {fd, main};
    QVO_rigging_hooks.constraints_foreach_id(constraints, qvo_expand_constraint_id, &ctx);
  }
  for (bConstraint *con = static_cast<bConstraint *>(constraints->first); con; con = con->next) {
    qvo_expand(fd, main, con->ipo);
  }
}

/* Direct linking keeps a modifier only with the settings record of its type (anything else is
 * a plain "None" modifier), so the record can be taken as that type's. */
static void qvo_expand_modifiers(FileData *fd, Main *main, ListBase *modifiers)
{
  for (ModifierData *md = static_cast<ModifierData *>(modifiers->first); md; md = md->next) {
    switch (md->type) {
    case MODIFIER_TYPE_LATTICE:
      qvo_expand(fd, main, reinterpret_cast<LatticeModifierData *>(md)->object);
      break;
    case MODIFIER_TYPE_CURVE:
      qvo_expand(fd, main, reinterpret_cast<CurveModifierData *>(md)->object);
      break;
    case MODIFIER_TYPE_SMOKE: {
      const SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
      if (smd->type == MOD_SMOKE_TYPE_DOMAIN && smd->domain) {
        qvo_expand(fd, main, smd->domain->coll_group);
        qvo_expand(fd, main, smd->domain->fluid_group);
        qvo_expand(fd, main, smd->domain->eff_group);
      }
      break;
    }
    case MODIFIER_TYPE_MIRROR:
    case MODIFIER_TYPE_ARRAY:
    case MODIFIER_TYPE_DISPLACE:
      if (QVO_expand_hooks.modifier) {
        QVO_expand_hooks.modifier(fd, main, md);
      }
      break;
    default:
      break;
    }
  }
}

static void qvo_expand_sensors(FileData *fd, Main *main, ListBase *sensors)
{
  for (bSensor *sens = static_cast<bSensor *>(sensors->first); sens; sens = sens->next) {
    if (!sens->data) {
      continue;
    }
    if (sens->type == SENS_TOUCH) {
      qvo_expand(fd, main, static_cast<bTouchSensor *>(sens->data)->ma);
    } else if (sens->type == SENS_MESSAGE) {
      qvo_expand(fd, main, static_cast<bMessageSensor *>(sens->data)->fromObject);
    }
  }
}

static void qvo_expand_controllers(FileData *fd, Main *main, ListBase *controllers)
{
  for (bController *cont = static_cast<bController *>(controllers->first); cont;
       cont = cont->next) {
    if (cont->data && cont->type == CONT_PYTHON) {
      qvo_expand(fd, main, static_cast<bPythonCont *>(cont->data)->text);
    }
  }
}

/* Brick settings are restored only as the struct of their brick's type. */
static void qvo_expand_actuators(FileData *fd, Main *main, ListBase *actuators)
{
  for (bActuator *act = static_cast<bActuator *>(actuators->first); act; act = act->next) {
    void *data = act->data;
    if (!data) {
      continue;
    }
    switch (act->type) {
    case ACT_OBJECT:
      qvo_expand(fd, main, static_cast<bObjectActuator *>(data)->reference);
      break;
    case ACT_CAMERA:
      qvo_expand(fd, main, static_cast<bCameraActuator *>(data)->ob);
      break;
    case ACT_ACTION:
    case ACT_SHAPEACTION:
      qvo_expand(fd, main, static_cast<bActionActuator *>(data)->act);
      break;
    case ACT_SOUND:
      qvo_expand(fd, main, static_cast<bSoundActuator *>(data)->sound);
      break;
    case ACT_PROPERTY:
      qvo_expand(fd, main, static_cast<bPropertyActuator *>(data)->ob);
      break;
    case ACT_ARMATURE:
      qvo_expand(fd, main, static_cast<bArmatureActuator *>(data)->target);
      break;
    case ACT_ADD_OBJECT:
      qvo_expand(fd, main, static_cast<bAddObjectActuator *>(data)->ob);
      break;
    case ACT_PARENT:
      qvo_expand(fd, main, static_cast<bParentActuator *>(data)->ob);
      break;
    case ACT_EDIT_OBJECT: {
      const bEditObjectActuator *eoa = static_cast<bEditObjectActuator *>(data);
      qvo_expand(fd, main, eoa->ob);
      qvo_expand(fd, main, eoa->me);
      break;
    }
    case ACT_SCENE: {
      const bSceneActuator *sa = static_cast<bSceneActuator *>(data);
      qvo_expand(fd, main, sa->camera);
      qvo_expand(fd, main, sa->scene);
      break;
    }
    case ACT_MESSAGE:
      qvo_expand(fd, main, static_cast<bMessageActuator *>(data)->toObject);
      break;
    case ACT_2DFILTER:
      qvo_expand(fd, main, static_cast<bTwoDFilterActuator *>(data)->text);
      break;
    default:
      break;
    }
  }
}

static void qvo_expand_object(FileData *fd, Main *main, ID *id)
{
  Object *ob = reinterpret_cast<Object *>(id);
  qvo_expand(fd, main, ob->data);
  /* Unread, the parent of a linked object resolves to nothing: the child lost its place and a
   * save after making it local lost the parenting for good. */
  qvo_expand(fd, main, ob->parent);
  qvo_expand_modifiers(fd, main, &ob->modifiers);
  /* And every block a modifier works with (an armature, a hook, a boolean operand, a texture):
   * unread, it too resolved to nothing and the modifier lost it. */
  struct Expansion {
    FileData *fd;
    Main *main;
  } expansion = {fd, main};
  QKE_modifiers_for_each_data_block(
      ob,
      [](void *user_data, Object * /*owner*/, ID **pointer) {
        const Expansion *e = static_cast<const Expansion *>(user_data);
        qvo_expand(e->fd, e->main, *pointer);
      },
      &expansion);
  if (ob->pose) {
    for (bPoseChannel *chan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); chan;
         chan = chan->next) {
      qvo_expand_constraints(fd, main, &chan->constraints);
      qvo_expand(fd, main, chan->custom);
    }
  }
  qvo_expand(fd, main, ob->poselib);
  qvo_expand_constraints(fd, main, &ob->constraints);
  qvo_expand(fd, main, ob->gpd);
  qvo_expand(fd, main, ob->ipo);
  qvo_expand(fd, main, ob->action);
  for (bConstraintChannel *chan = static_cast<bConstraintChannel *>(ob->constraintChannels.first);
       chan; chan = chan->next) {
    qvo_expand(fd, main, chan->ipo);
  }
  for (bActionStrip *strip = static_cast<bActionStrip *>(ob->nlastrips.first); strip;
       strip = strip->next) {
    qvo_expand(fd, main, strip->object);
    qvo_expand(fd, main, strip->act);
    qvo_expand(fd, main, strip->ipo);
  }
  qvo_expand_animdata(fd, main, ob->adt);
  if (ob->mat) {
    const int held = int(std::min<size_t>(MEM_block_length(ob->mat) / sizeof(void *),
                                          size_t(std::max(ob->totcol, 0))));
    for (int a = 0; a < held; a++) {
      qvo_expand(fd, main, ob->mat[a]);
    }
  }
  if (const PartEff *paf = QKE_object_first_particle_effect(ob)) {
    qvo_expand(fd, main, paf->group);
  }
  qvo_expand(fd, main, ob->dup_group);
  qvo_expand(fd, main, ob->proxy);
  qvo_expand(fd, main, ob->proxy_group);
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    qvo_expand(fd, main, psys->part);
  }
  qvo_expand_sensors(fd, main, &ob->sensors);
  qvo_expand_controllers(fd, main, &ob->controllers);
  qvo_expand_actuators(fd, main, &ob->actuators);
  if (ob->pd) {
    qvo_expand(fd, main, ob->pd->tex);
  }
}

/* ---------------------------------------------------------------------- */
/* Scenes                                                                  */

static void qvo_expand_strips(FileData *fd, Main *main, ListBase *strips, int depth)
{
  if (depth >= QVO_MAX_NESTING) {
    return;
  }
  for (Sequence *seq = static_cast<Sequence *>(strips->first); seq; seq = seq->next) {
    qvo_expand(fd, main, seq->scene);
    qvo_expand(fd, main, seq->scene_camera);
    qvo_expand(fd, main, seq->sound);
    qvo_expand_strips(fd, main, &seq->seqbase, depth + 1);
  }
}

static void qvo_expand_scene(FileData *fd, Main *main, ID *id)
{
  Scene *sce = reinterpret_cast<Scene *>(id);
  for (Base *base = static_cast<Base *>(sce->base.first); base; base = base->next) {
    qvo_expand(fd, main, base->object);
  }
  qvo_expand(fd, main, sce->camera);
  qvo_expand(fd, main, sce->world);
  qvo_expand_animdata(fd, main, sce->adt);
  for (KeyingSet *ks = static_cast<KeyingSet *>(sce->keyingsets.first); ks; ks = ks->next) {
    for (KS_Path *ksp = static_cast<KS_Path *>(ks->paths.first); ksp; ksp = ksp->next) {
      qvo_expand(fd, main, ksp->id);
    }
  }
  qvo_expand(fd, main, sce->set);
  qvo_expand_nodetree(fd, main, sce->nodetree);
  for (SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(sce->r.layers.first); srl;
       srl = srl->next) {
    qvo_expand(fd, main, srl->mat_override);
    qvo_expand(fd, main, srl->light_override);
  }
  qvo_expand(fd, main, sce->gm.dome.warptext);
  qvo_expand(fd, main, sce->gpd);
  if (sce->ed) {
    qvo_expand_strips(fd, main, &sce->ed->seqbase, 0);
  }
  for (TimeMarker *marker = static_cast<TimeMarker *>(sce->markers.first); marker;
       marker = marker->next) {
    qvo_expand(fd, main, marker->camera);
  }
}

static void qvo_expand_sound(FileData *fd, Main *main, ID *id)
{
  qvo_expand(fd, main, reinterpret_cast<bSound *>(id)->ipo);
}

/* ---------------------------------------------------------------------- */
/* Rule table and the passes                                               */

struct qvo_ExpandRow {
  short code;
  QVO_ExpandFn rule;
};

/* One row per list of Main. An empty rule is a type whose records are not in the schema yet
 * (their module fills the slot), or one with nothing to expand (fonts, texts, images ...). */
static qvo_ExpandRow qvo_expand_rows[] = {
    {ID_SC, nullptr}, {ID_LI, nullptr}, {ID_OB, nullptr}, {ID_ME, nullptr}, {ID_CU, nullptr},
    {ID_MB, nullptr}, {ID_MA, nullptr}, {ID_TE, nullptr}, {ID_IM, nullptr}, {ID_WV, nullptr},
    {ID_LT, nullptr}, {ID_LA, nullptr}, {ID_CA, nullptr}, {ID_IP, nullptr}, {ID_KE, nullptr},
    {ID_WO, nullptr}, {ID_SR, nullptr}, {ID_PY, nullptr}, {ID_VF, nullptr}, {ID_TX, nullptr},
    {ID_SO, nullptr}, {ID_GR, nullptr}, {ID_AR, nullptr}, {ID_AC, nullptr}, {ID_NT, nullptr},
    {ID_BR, nullptr}, {ID_PA, nullptr}, {ID_WM, nullptr}, {ID_GD, nullptr},
};

QVO_ExpandFn *qvo_expand_rule_slot(short code)
{
  for (qvo_ExpandRow &row : qvo_expand_rows) {
    if (row.code == code) {
      return &row.rule;
    }
  }
  return nullptr;
}

void qvo_register_expand_rules(void)
{
  const qvo_ExpandRow rules[] = {
      {ID_BR, qvo_expand_brush},  {ID_CA, qvo_expand_camera},  {ID_GR, qvo_expand_group},
      {ID_KE, qvo_expand_key},    {ID_LA, qvo_expand_lamp},    {ID_MA, qvo_expand_material},
      {ID_ME, qvo_expand_mesh},   {ID_TE, qvo_expand_texture}, {ID_WO, qvo_expand_world},
      {ID_OB, qvo_expand_object}, {ID_SC, qvo_expand_scene},   {ID_SO, qvo_expand_sound},
      {ID_NT, qvo_expand_nodetree_block},
  };
  for (const qvo_ExpandRow &row : rules) {
    if (QVO_ExpandFn *slot = qvo_expand_rule_slot(row.code)) {
      *slot = row.rule;
    }
  }
}

void QVO_expand_main(QVO_DocumentHandle *fd, Main *main)
{
  if (!fd || !main) {
    return;
  }
  /* Each pointer looks its block up by name: through an index, not a walk of the list. */
  qvo_id_names_use(fd, true);
  bool found = true;
  while (found) {
    found = false;
    ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
    int a = QKE_main_list_array(main, lists);
    while (a--) {
      for (ID *id = static_cast<ID *>(lists[a]->first); id; id = static_cast<ID *>(id->next)) {
        if (!(id->flag & QVO_ID_FLAG_TEST)) {
          continue;
        }
        const QVO_ExpandFn *rule = qvo_expand_rule_slot(QKE_id_code(id));
        if (rule && *rule) {
          (*rule)(fd, main, id);
        }
        id->flag &= short(~QVO_ID_FLAG_TEST);
        found = true;
      }
    }
  }
  qvo_id_names_use(fd, false);
}
