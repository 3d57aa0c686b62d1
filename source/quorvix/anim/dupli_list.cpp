/* Dupli lists: building the temporary instance list of an object and releasing it. */

#include "QKE_dupli.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_duplilist.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_transform.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "group_types.h"
#include "id_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>

QKE_ParticleServiceHooks QKE_particle_service_hooks = {};

namespace
{

constexpr int DUPLI_LEVEL_MAX = 8;
constexpr int OB_RESTRICT_VIEW = 0x1;
constexpr int OB_DUPLI_CHILD = 0x400;

bool restricted(const Object *ob)
{
  return QKE_globals.rendering ? (ob->restrictflag & OB_RESTRICT_RENDER)
                               : (ob->restrictflag & OB_RESTRICT_VIEW);
}

DupliObject *dupli_entry_add(ListBase *list, Object *ob, const float mat[4][4], int lay, int index,
                             int type, int animated)
{
  DupliObject *dob = MEM_calloc_struct<DupliObject>("dupliobject");
  if (!dob) {
    fprintf(stderr, "%s: no memory for a dupli entry\n", ob->id.name + 2);
    return nullptr;
  }
  QVI_list_push_back(list, dob);
  dob->ob = ob;
  QVI_m4_copy(dob->mat, mat);
  QVI_m4_copy(dob->omat, ob->obmat);
  dob->origlay = ob->lay;
  dob->index = index;
  dob->type = short(type);
  dob->animated = short(type == OB_DUPLIGROUP && animated);
  ob->lay = lay;
  return dob;
}

/* Nests into ob's own generators at mat, putting its world matrix back afterwards. */
void nest(ID *id, Scene *scene, Object *ob, ListBase *list, const float mat[4][4],
          const float space[4][4], int level, int animated)
{
  if (!(ob->transflag & OB_DUPLI)) {
    return;
  }
  float saved[4][4];
  QVI_m4_copy(saved, ob->obmat);
  QVI_m4_copy(ob->obmat, mat);
  dupli_list_fill(id, scene, ob, list, space, level + 1, animated);
  QVI_m4_copy(ob->obmat, saved);
}

void group_duplilist(ListBase *list, Scene *scene, Object *ob, int level, int animated)
{
  Group *group = ob->dup_group;
  if (!group || level > DUPLI_LEVEL_MAX) {
    return;
  }
  QKE_group_evaluate_for_parent(scene, ob, group);
  if (QKE_group_is_animated(ob, group)) {
    animated = 1;
  }
  const bool offset =
      group->dupli_ofs[0] != 0.0f || group->dupli_ofs[1] != 0.0f || group->dupli_ofs[2] != 0.0f;
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    Object *member = go->ob;
    if (!member || member == ob) {
      continue;
    }
    float mat[4][4], own[4][4];
    QVI_m4_copy(own, member->obmat);
    if (offset) {
      QVI_v3_sub(own[3], own[3], group->dupli_ofs);
    }
    QVI_m4_mul(mat, own, ob->obmat);
    DupliObject *dob = dupli_entry_add(list, member, mat, ob->lay, 0, OB_DUPLIGROUP, animated);
    if (!dob) {
      return;
    }
    dob->no_draw = short(!(group->layer & dob->origlay) || restricted(member));
    if (member->transflag & OB_DUPLI) {
      QVI_m4_copy(member->obmat, dob->mat);
      dupli_list_fill(&group->id, scene, member, list, ob->obmat, level + 1, animated);
      QVI_m4_copy(member->obmat, dob->omat);
    }
  }
}

void frames_duplilist(ListBase *list, Scene *scene, Object *ob, int level)
{
  if (level > DUPLI_LEVEL_MAX || !scene || (!ob->parent && !ob->constraints.first)) {
    return;
  }
  if (ob->transflag & OB_DUPLINOSPEED) {
    QKE_object_set_curve_speed_switch(0);
  }
  const Object saved = *ob;
  const int cfra = scene->r.cfra;
  const int cycle = ob->dupon + ob->dupoff;
  for (int f = ob->dupsta; f <= ob->dupend; f++) {
    scene->r.cfra = f;
    if (ob->dupoff == 0 || (cycle > 0 && (f - ob->dupsta) % cycle < ob->dupon)) {
      QKE_object_evaluate_transform_at_time(scene, ob,
                                            QKE_scene_frame_to_time(scene, ob, float(f), 0.0f));
      DupliObject *dob = dupli_entry_add(list, ob, ob->obmat, ob->lay, f, OB_DUPLIFRAMES, 0);
      if (!dob) {
        break;
      }
      QVI_m4_copy(dob->omat, saved.obmat);
    }
  }
  *ob = saved;
  scene->r.cfra = cfra;
  QKE_object_set_curve_speed_switch(1);
}

bool has_ancestor(const Object *ob, const Object *parent)
{
  int guard = 0;
  for (const Object *p = ob->parent; p && guard < 1000; p = p->parent, guard++) {
    if (p == parent) {
      return true;
    }
  }
  return false;
}

/* Calls fn for each object the parent instances at its vertices or faces. */
template <typename Fn> void for_each_child(ID *id, Scene *scene, Object *parent, Fn fn)
{
  if (QKE_id_code(id) == ID_SC) {
    Scene *sce = reinterpret_cast<Scene *>(id);
    for (Base *base = static_cast<Base *>(sce->base.first); base; base = base->next) {
      Object *ob = base->object;
      if (ob && (base->lay & sce->lay) && ob != sce->obedit && has_ancestor(ob, parent)) {
        fn(ob);
      }
    }
    return;
  }
  Group *group = reinterpret_cast<Group *>(id);
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    Object *ob = go->ob;
    if (ob && (ob->lay & group->layer) && (!scene || ob != scene->obedit) &&
        has_ancestor(ob, parent)) {
      fn(ob);
    }
  }
}

void child_matrix(const Object *child, const float space[4][4], float out[4][4])
{
  if (space) {
    QVI_m4_mul(out, child->obmat, space);
  } else {
    QVI_m4_copy(out, child->obmat);
  }
}

void vertex_duplilist(ID *id, Scene *scene, Object *parent, ListBase *list, const float space[4][4],
                      int level, int animated)
{
  if (level > DUPLI_LEVEL_MAX) {
    return;
  }
  DerivedMesh *dm = QKE_object_deform_derived(scene, parent, 0x19);
  if (!dm) {
    return;
  }
  const int count = dm->vertCount(dm);
  for_each_child(id, scene, parent, [&](Object *child) {
    if (child->type != OB_META) {
      child->flag |= OB_DUPLI_CHILD;
    }
    float cmat[4][4];
    child_matrix(child, space, cmat);
    for (int i = 0; i < count; i++) {
      float co[3], mat[4][4];
      dm->vertCo(dm, i, co);
      QVI_m4_transform_point(parent->obmat, co);
      QVI_m4_copy(mat, cmat);
      float d[3];
      QVI_v3_sub(d, co, parent->obmat[3]);
      QVI_v3_add(mat[3], cmat[3], d);
      if (parent->transflag & OB_DUPLIROT) {
        float no[3], q[4], rot[3][3], cmat3[3][3], m3[3][3];
        dm->vertNormal(dm, i, no);
        QVI_v3_scale(no, no, -1.0f);
        QVI_quat_from_direction(q, no, child->trackflag, child->upflag);
        QVI_quat_to_m3(rot, q);
        QVI_m3_from_m4(cmat3, cmat);
        QVI_m3_mul_chain(m3, rot, cmat3);
        for (int r = 0; r < 3; r++) {
          QVI_v3_copy(mat[r], m3[r]);
        }
      }
      DupliObject *dob = dupli_entry_add(list, child, mat, parent->lay, i, OB_DUPLIVERTS, animated);
      if (!dob) {
        return;
      }
      nest(id, scene, child, list, dob->mat, dob->mat, level, animated);
    }
  });
  dm->release(dm);
}

void face_duplilist(ID *id, Scene *scene, Object *parent, ListBase *list, const float space[4][4],
                    int level, int animated)
{
  if (level > DUPLI_LEVEL_MAX) {
    return;
  }
  DerivedMesh *dm = QKE_object_deform_derived(scene, parent, 0x19);
  if (!dm) {
    return;
  }
  const int totface = dm->faceCount(dm);
  const int totvert = dm->vertCount(dm);
  const MFace *faces = dm->faceArray(dm);
  const MVert *verts = dm->vertArray(dm);
  if (!faces || !verts) {
    dm->release(dm);
    return;
  }
  for_each_child(id, scene, parent, [&](Object *child) {
    if (child->type != OB_META) {
      child->flag |= OB_DUPLI_CHILD;
    }
    float cmat[4][4], cmat3[3][3], pinv3[3][3];
    child_matrix(child, space, cmat);
    QVI_m3_from_m4(cmat3, cmat);
    QVI_m3_from_m4(pinv3, child->parentinv);
    for (int a = 0; a < totface; a++) {
      const MFace &mf = faces[a];
      const int corners = mf.v4 ? 4 : 3;
      const int vi[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
      bool valid = true;
      for (int c = 0; c < corners; c++) {
        valid = valid && vi[c] >= 0 && vi[c] < totvert;
      }
      if (!valid) {
        continue;
      }
      const float *v1 = verts[vi[0]].co, *v2 = verts[vi[1]].co, *v3 = verts[vi[2]].co;
      const float *v4 = corners == 4 ? verts[vi[3]].co : nullptr;
      float cent[3];
      QVI_v3_add(cent, v1, v2);
      QVI_v3_add(cent, cent, v3);
      if (v4) {
        QVI_v3_add(cent, cent, v4);
      }
      QVI_v3_scale(cent, cent, 1.0f / float(corners));
      QVI_m4_transform_point(parent->obmat, cent);

      float mat[4][4];
      QVI_m4_copy(mat, cmat);
      float d[3];
      QVI_v3_sub(d, cent, parent->obmat[3]);
      QVI_v3_add(mat[3], cmat[3], d);

      float q[4], rot[3][3], m3[3][3];
      QVI_quat_from_triangle(q, v1, v2, v3);
      QVI_quat_to_m3(rot, q);
      if (parent->transflag & OB_DUPLIFACES_SCALE) {
        const float area = v4 ? QVI_v3_quad_area(v1, v2, v3, v4) : QVI_v3_tri_area(v1, v2, v3);
        QVI_m3_scale(rot, sqrtf(area) * parent->dupfacesca);
      }
      QVI_m3_mul_chain(m3, rot, pinv3, cmat3);
      for (int r = 0; r < 3; r++) {
        QVI_v3_copy(mat[r], m3[r]);
      }
      DupliObject *dob = dupli_entry_add(list, child, mat, parent->lay, a, OB_DUPLIFACES, animated);
      if (!dob) {
        return;
      }
      nest(id, scene, child, list, dob->mat, dob->mat, level, animated);
    }
  });
  dm->release(dm);
}

} // namespace

void dupli_list_fill(ID *id, Scene *scene, Object *ob, ListBase *list, const float space[4][4],
                     int level, int animated)
{
  if (!ob || !(ob->transflag & OB_DUPLI) || restricted(ob)) {
    return;
  }
  const int next = level + 1;
  if (ob->transflag & OB_DUPLIPARTS) {
    /* Particle instances need the particle systems' states. */
    return;
  }
  if (ob->transflag & OB_DUPLIVERTS) {
    if (ob->type == OB_MESH) {
      vertex_duplilist(id, scene, ob, list, space, next, animated);
    }
    return;
  }
  if (ob->transflag & OB_DUPLIFACES) {
    if (ob->type == OB_MESH) {
      face_duplilist(id, scene, ob, list, space, next, animated);
    }
    return;
  }
  if (ob->transflag & OB_DUPLIFRAMES) {
    if (id && QKE_id_code(id) == ID_SC) {
      frames_duplilist(list, scene, ob, next);
    }
    return;
  }
  if (ob->transflag & OB_DUPLIGROUP) {
    group_duplilist(list, scene, ob, next, animated);
    if (level == 0) {
      for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
        if (dob->type == OB_DUPLIGROUP) {
          QVI_m4_copy(dob->ob->obmat, dob->mat);
        }
      }
    }
  }
}

ListBase *QKE_object_make_duplilist(Scene *scene, Object *ob)
{
  ListBase *list = MEM_calloc_struct<ListBase>("duplilist");
  if (!list) {
    fprintf(stderr, "no memory for a dupli list\n");
    return nullptr;
  }
  dupli_list_fill(scene ? &scene->id : nullptr, scene, ob, list, nullptr, 0, 0);
  return list;
}

void QKE_object_release_duplilist(ListBase *list)
{
  if (!list) {
    return;
  }
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
    dob->ob->lay = dob->origlay;
    QVI_m4_copy(dob->ob->obmat, dob->omat);
  }
  QVI_list_free_links(list);
  MEM_free_block(list);
}

int QKE_object_dupli_count(Object *ob)
{
  if (!ob || !(ob->transflag & OB_DUPLI)) {
    return 1;
  }
  if (ob->transflag & OB_DUPLIVERTS) {
    if (ob->type == OB_MESH) {
      int total = 0;
      for (const ParticleSystem *psys =
               static_cast<const ParticleSystem *>(ob->particlesystem.first);
           psys; psys = psys->next) {
        total += psys->totpart;
      }
      if (total == 0 && ob->data) {
        total = static_cast<const Mesh *>(ob->data)->totvert;
      }
      return total;
    }
  } else if (ob->transflag & OB_DUPLIFRAMES) {
    const int cycle = ob->dupon + ob->dupoff;
    if (cycle == 0) {
      return ob->dupend >= ob->dupsta ? ob->dupend - ob->dupsta + 1 : 0;
    }
    return ((ob->dupend - ob->dupsta) / cycle) * ob->dupon;
  }
  return 1;
}
