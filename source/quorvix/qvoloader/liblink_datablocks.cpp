/* Library linking per data-block type: once every block of the read is in memory, pointers from
 * one data block to another (still old addresses) are resolved through the library map and
 * users are counted. A pointer resolves only to a whole data block of the field's own code, and a
 * block from a library only to blocks from libraries; anything else becomes null.
 *
 * The reader runs each rule on the blocks that still need linking, in its fixed type order
 * (meshes last, so images used only by face UV layers have their other users counted first). */

#include "anim_io.h"
#include "datablock_io.h"
#include "session_io.h"

#include "QVO_datablocks.h"
#include "readfile_intern.h"

#include "QKE_customdata.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "anim_types.h"
#include "brush_types.h"
#include "camera_types.h"
#include "customdata_types.h"
#include "group_types.h"
#include "id_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "script_types.h"
#include "text_types.h"
#include "texture_types.h"
#include "world_types.h"

/* ---------------------------------------------------------------------- */
/* Shared rules                                                            */

void qvo_resolve_id(FileData *fd, const ID *owner, void *field, short code, int user)
{
  void **pointer = static_cast<void **>(field);
  ID *found = user ? qvo_new_lib_address_user(fd, owner->lib, *pointer, code)
                   : qvo_new_lib_address(fd, owner->lib, *pointer, code);
  *pointer = found;
}

void qvo_resolve_nla_strips(FileData *fd, const ID *owner, ListBase *strips)
{
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips->first); strip; strip = strip->next) {
    qvo_resolve_nla_strips(fd, owner, &strip->strips);
    qvo_resolve_fcurves(fd, owner, &strip->fcurves);
    /* A strip's own modifiers name scripts too; unresolved, they would keep old addresses. */
    qvo_resolve_fmodifiers(fd, owner, &strip->modifiers);
    qvo_resolve_id(fd, owner, &strip->act, ID_AC, 1);
  }
}

void qvo_resolve_animdata(FileData *fd, const ID *owner, AnimData *adt)
{
  if (!adt) {
    return;
  }
  qvo_resolve_id(fd, owner, &adt->action, ID_AC, 1);
  qvo_resolve_id(fd, owner, &adt->tmpact, ID_AC, 1);
  qvo_resolve_fcurves(fd, owner, &adt->drivers);
  for (NlaTrack *track = static_cast<NlaTrack *>(adt->nla_tracks.first); track;
       track = track->next) {
    qvo_resolve_nla_strips(fd, owner, &track->strips);
  }
}

void qvo_resolve_mtfaces(FileData *fd, const ID *owner, MTFace *faces, int count)
{
  if (!faces) {
    return;
  }
  for (int i = 0; i < count; i++) {
    qvo_resolve_id(fd, owner, &faces[i].tpage, ID_IM, 0);
    ID *image = reinterpret_cast<ID *>(faces[i].tpage);
    if (image && image->us == 0) {
      image->us = 1;
    }
  }
}

void qvo_resolve_customdata_mtfaces(FileData *fd, const ID *owner, CustomData *fdata, int count)
{
  for (int i = 0; i < fdata->totlayer; i++) {
    CustomDataLayer &layer = fdata->layers[i];
    if (layer.type == CDMTFace) {
      qvo_resolve_mtfaces(fd, owner, static_cast<MTFace *>(layer.data), count);
    } else if (layer.type == CDMTexPoly && layer.data) {
      /* Face images of the legacy editing structure's layers follow the same rule. */
      MTexPoly *polys = static_cast<MTexPoly *>(layer.data);
      for (int f = 0; f < count; f++) {
        qvo_resolve_id(fd, owner, &polys[f].tpage, ID_IM, 0);
        ID *image = reinterpret_cast<ID *>(polys[f].tpage);
        if (image && image->us == 0) {
          image->us = 1;
        }
      }
    }
  }
}

static void qvo_resolve_mtex_slots(FileData *fd, const ID *owner, MTex **slots)
{
  for (int a = 0; a < MAX_MTEX; a++) {
    if (slots[a]) {
      qvo_resolve_id(fd, owner, &slots[a]->tex, ID_TE, 1);
      qvo_resolve_id(fd, owner, &slots[a]->object, ID_OB, 0);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Types                                                                   */

static void qvo_resolve_camera(FileData *fd, Main * /*main*/, ID *id)
{
  Camera *cam = reinterpret_cast<Camera *>(id);
  qvo_resolve_animdata(fd, id, cam->adt);
  qvo_resolve_id(fd, id, &cam->ipo, ID_IP, 1);
  qvo_resolve_id(fd, id, &cam->dof_ob, ID_OB, 1);
}

static void qvo_resolve_lamp(FileData *fd, Main * /*main*/, ID *id)
{
  Lamp *la = reinterpret_cast<Lamp *>(id);
  qvo_resolve_animdata(fd, id, la->adt);
  qvo_resolve_mtex_slots(fd, id, la->mtex);
  qvo_resolve_id(fd, id, &la->ipo, ID_IP, 1);
}

static void qvo_resolve_world(FileData *fd, Main * /*main*/, ID *id)
{
  World *wrld = reinterpret_cast<World *>(id);
  qvo_resolve_animdata(fd, id, wrld->adt);
  qvo_resolve_id(fd, id, &wrld->ipo, ID_IP, 1);
  qvo_resolve_mtex_slots(fd, id, wrld->mtex);
}

/* Entries whose object did not resolve are dropped; a group with at least one member found
 * gains a user, each member object is marked as in a group and kept alive. */
static void qvo_resolve_group(FileData *fd, Main * /*main*/, ID *id)
{
  Group *group = reinterpret_cast<Group *>(id);
  int found = 0;
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    qvo_resolve_id(fd, id, &go->ob, ID_OB, 0);
    if (go->ob) {
      go->ob->flag |= OB_FROMGROUP;
      if (go->ob->id.us == 0) {
        go->ob->id.us = 1;
      }
      found++;
    }
  }
  if (found > 0) {
    group->id.us++;
  }
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go;) {
    GroupObject *next = go->next;
    if (!go->ob) {
      QVI_list_unlink_free(&group->gobject, go);
    }
    go = next;
  }
}

static void qvo_resolve_key(FileData *fd, Main * /*main*/, ID *id)
{
  Key *key = reinterpret_cast<Key *>(id);
  qvo_resolve_animdata(fd, id, key->adt);
  qvo_resolve_id(fd, id, &key->ipo, ID_IP, 1);
  /* The owner is a mesh, a curve or a lattice; nothing else can hold shape keys. */
  qvo_resolve_id(fd, id, &key->from, 0, 0);
  if (key->from) {
    const short code = ID_CODE(key->from->name[0], key->from->name[1]);
    if (code != ID_ME && code != ID_CU && code != ID_LT) {
      key->from = nullptr;
    }
  }
}

static void qvo_resolve_material(FileData *fd, Main * /*main*/, ID *id)
{
  Material *ma = reinterpret_cast<Material *>(id);
  qvo_resolve_animdata(fd, id, ma->adt);
  qvo_resolve_id(fd, id, &ma->ipo, ID_IP, 1);
  qvo_resolve_id(fd, id, &ma->group, ID_GR, 1);
  qvo_resolve_mtex_slots(fd, id, ma->mtex);
  qvo_resolve_nodetree(fd, id, ma->nodetree);
}

static void qvo_resolve_texture(FileData *fd, Main * /*main*/, ID *id)
{
  Tex *tex = reinterpret_cast<Tex *>(id);
  qvo_resolve_animdata(fd, id, tex->adt);
  qvo_resolve_id(fd, id, &tex->ima, ID_IM, 1);
  qvo_resolve_id(fd, id, &tex->ipo, ID_IP, 1);
  if (tex->env) {
    qvo_resolve_id(fd, id, &tex->env->object, ID_OB, 0);
  }
  if (tex->pd) {
    qvo_resolve_id(fd, id, &tex->pd->object, ID_OB, 0);
  }
  if (tex->vd) {
    qvo_resolve_id(fd, id, &tex->vd->object, ID_OB, 0);
  }
  qvo_resolve_nodetree(fd, id, tex->nodetree);
}

static void qvo_resolve_brush(FileData *fd, Main * /*main*/, ID *id)
{
  Brush *brush = reinterpret_cast<Brush *>(id);
  qvo_resolve_id(fd, id, &brush->mtex.tex, ID_TE, 1);
  qvo_resolve_id(fd, id, &brush->mtex.object, ID_OB, 0);
  qvo_resolve_id(fd, id, &brush->clone.image, ID_IM, 1);
}

void qvo_script_runtime_clear(Script *script)
{
  script->py_draw = script->py_event = script->py_button = nullptr;
  script->py_browsercallback = script->py_globaldict = nullptr;
  script->flags = 0;
}

static void qvo_resolve_script(FileData * /*fd*/, Main * /*main*/, ID *id)
{
  Script *script = reinterpret_cast<Script *>(id);
  id->us = 1;
  qvo_script_runtime_clear(script);
  script->scriptname[sizeof(script->scriptname) - 1] = '\0';
  script->scriptarg[sizeof(script->scriptarg) - 1] = '\0';
}

static void qvo_resolve_mesh(FileData *fd, Main * /*main*/, ID *id)
{
  Mesh *me = reinterpret_cast<Mesh *>(id);
  qvo_resolve_animdata(fd, id, me->adt);
  if (me->mat) {
    for (int a = 0; a < me->totcol; a++) {
      qvo_resolve_id(fd, id, &me->mat[a], ID_MA, 1);
    }
  } else {
    me->totcol = 0;
  }
  qvo_resolve_id(fd, id, &me->ipo, ID_IP, 1);
  qvo_resolve_id(fd, id, &me->key, ID_KE, 1);
  qvo_resolve_id(fd, id, &me->texcomesh, ID_ME, 1);
  /* A partly hidden mesh holds face layers for all its faces, hidden ones too. */
  const int totface = me->pv ? me->pv->totface : me->totface;
  qvo_resolve_customdata_mtfaces(fd, id, &me->fdata, totface);
}

/* The cursor and selection ends of a text name its lines and columns inside them; an end whose
 * line was lost in reading goes to the start of the first line. */
static void qvo_fix_text_cursor(Text *text, TextLine **line, int *column)
{
  if (!*line) {
    *line = static_cast<TextLine *>(text->lines.first);
    *column = 0;
  }
  if (*column < 0 || !*line || *column > (*line)->len) {
    *column = 0;
  }
}

static void qvo_resolve_text(FileData * /*fd*/, Main * /*main*/, ID *id)
{
  Text *text = reinterpret_cast<Text *>(id);
  qvo_fix_text_cursor(text, &text->curl, &text->curc);
  qvo_fix_text_cursor(text, &text->sell, &text->selc);
}

/* ---------------------------------------------------------------------- */
/* Registration                                                            */

void qvo_register_lib_linkers(void)
{
  const struct {
    short code;
    QVO_LibLinkFn link;
  } rules[] = {
      {ID_CA, qvo_resolve_camera},  {ID_LA, qvo_resolve_lamp},  {ID_WO, qvo_resolve_world},
      {ID_GR, qvo_resolve_group},   {ID_KE, qvo_resolve_key},   {ID_MA, qvo_resolve_material},
      {ID_TE, qvo_resolve_texture}, {ID_BR, qvo_resolve_brush}, {ID_ME, qvo_resolve_mesh},
      {ID_TX, qvo_resolve_text},    {ID_PY, qvo_resolve_script},
  };
  for (const auto &row : rules) {
    if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(row.code)) {
      slots->lib_link = row.link;
    }
  }
}

void QVO_register_datablock_types(void)
{
  qvo_register_type_writers();
  qvo_register_direct_linkers();
  qvo_register_lib_linkers();
  qvo_register_object_io();
  qvo_register_particle_io();
  qvo_register_scene_io();
  qvo_register_screen_io();
  qvo_register_sound_io();
  qvo_register_metaball_io();
  qvo_register_armature_io();
  qvo_register_gpencil_io();
  qvo_register_nodetree_io();
  qvo_register_library_io();
  qvo_register_curve_io();
  qvo_register_anim_io();
}
