/* Dupli lists: building the temporary instance list of an object (group, frame, vertex, face,
 * particle and text generators) and releasing it. */

#include "QKE_dupli.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_duplilist.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_lattice.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_mesh.h"
#include "QKE_text_layout.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_transform.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "curve_types.h"
#include "group_types.h"
#include "id_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Builds a flat list of instances for an object and takes it down again. QKE_object_make_duplilist
// calls dupli_list_fill, which picks one generator from the object's flags; generators append
// entries and may call dupli_list_fill again for an instanced object that has instances of its
// own. The objects themselves are shared state: generators temporarily change their matrices,
// layers or the scene's frame, and each entry records a matrix and layer for its object.
// QKE_object_release_duplilist copies these back into the objects and frees the list, so call it
// once the instances have been used.
QKE_ParticleServiceHooks QKE_particle_service_hooks = {};
HOOK_TABLE_BEGIN(QKE_ParticleServiceHooks, QKE_particle_service_hooks)
  HOOK_SLOT(system_enabled)
  HOOK_SLOT(group_weights_check)
  HOOK_SLOT(lattice_deform_begin)
  HOOK_SLOT(state_at)
  HOOK_SLOT(dupli_path_matrix)
  HOOK_SLOT(child_size)
  HOOK_SLOT(texture_coords)
  HOOK_SLOT(count_instances)
  HOOK_SLOT(count_group_instances)
HOOK_TABLE_END(QKE_particle_service_hooks)

void QKE_particle_lattice_deform_end(ParticleSystem *psys)
{
  // Clearing the pointer makes a second call do nothing, and also a call for a system whose
  // lattice was never set up.
  if (psys->lattice) {
    QKE_lattice_deform_finish(psys->lattice);
    psys->lattice = nullptr;
  }
}

namespace
{

// Each nesting step raises the level twice, once in dupli_list_fill and once in the nested call.
// Generators therefore run at levels 1, 3, 5 and 7, and 9 is refused, which stops objects that
// instance each other after four generators.
constexpr int DUPLI_LEVEL_MAX = 8;
constexpr int OB_DUPLI_CHILD = 0x400;

bool restricted(const Object *ob)
{
  // Rendering and the viewport have separate hide bits, so the same object may give instances in
  // one and not in the other.
  return QKE_globals_rendering() ? (ob->restrictflag & OB_RESTRICT_RENDER)
                               : (ob->restrictflag & OB_RESTRICT_VIEW);
}

// Appends an entry for ob at mat and saves the object's current matrix and layer in it. A
// generator that has already moved the object must overwrite omat afterwards. Returns null when
// memory runs out, with the object untouched, and the callers then stop adding.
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
  // The animated mark is kept on group entries only, whatever the other generators pass.
  dob->animated = short(type == OB_DUPLIGROUP && animated);
  // The object's layer changes at once, so code that needs the former layer must read origlay.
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
  // The generators read the instancing object's position from obmat, so the child has to stand at
  // its instance matrix while its own instances are built.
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
  // The members are evaluated first because their matrices are read below.
  QKE_group_evaluate_for_parent(scene, ob, group);
  // Once set, the mark holds for the members of this group and for groups nested in them.
  if (QKE_group_is_animated(ob, group)) {
    animated = 1;
  }
  const bool offset =
      group->dupli_ofs[0] != 0.0f || group->dupli_ofs[1] != 0.0f || group->dupli_ofs[2] != 0.0f;
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    Object *member = go->ob;
    // An object that belongs to the group it instances is left out, so it does not instance
    // itself.
    if (!member || member == ob) {
      continue;
    }
    float mat[4][4], own[4][4];
    QVI_m4_copy(own, member->obmat);
    if (offset) {
      // The group's offset is removed in group space, before the instancer's matrix is applied. A
      // member at x = 5 in a group with offset 2, instanced by an unrotated and unscaled object at
      // x = 10, lands at 13.
      QVI_v3_sub(own[3], own[3], group->dupli_ofs);
    }
    QVI_m4_mul(mat, own, ob->obmat);
    DupliObject *dob = dupli_entry_add(list, member, mat, ob->lay, 0, OB_DUPLIGROUP, animated);
    if (!dob) {
      return;
    }
    // Hidden members still get an entry, only marked as not drawn, and may still nest. The layer
    // test uses origlay because member->lay has just been replaced.
    dob->no_draw = short(!(group->layer & dob->origlay) || restricted(member));
    if (member->transflag & OB_DUPLI) {
      // The member stands at its instance matrix during the nested call. It goes back to omat
      // before the next member, which may depend on reading unchanged matrices.
      QVI_m4_copy(member->obmat, dob->mat);
      dupli_list_fill(&group->id, scene, member, list, ob->obmat, level + 1, animated);
      QVI_m4_copy(member->obmat, dob->omat);
    }
  }
}

// Adds one entry per shown frame by evaluating the object itself at that frame. It needs a scene
// and either a parent or a constraint; the early return comes before any shared state is changed.
void frames_duplilist(ListBase *list, Scene *scene, Object *ob, int level)
{
  if (level > DUPLI_LEVEL_MAX || !scene || (!ob->parent && !ob->constraints.first)) {
    return;
  }
  if (ob->transflag & OB_DUPLINOSPEED) {
    QKE_object_set_curve_speed_switch(0);
  }
  // The whole record is saved, since evaluation at another time writes into the object. The
  // record, the scene's frame and the curve speed switch are all put back after the loop, also
  // when memory runs out.
  const Object saved = *ob;
  const int cfra = scene->r.cfra;
  const int cycle = ob->dupon + ob->dupoff;
  for (int f = ob->dupsta; f <= ob->dupend; f++) {
    scene->r.cfra = f;
    // With dupsta 1, dupon 3 and dupoff 2 the cycle is 5: frames 1 to 3 are shown, 4 and 5 are
    // skipped, and 6 starts again. The test of cycle also keeps the modulo away from zero.
    if (ob->dupoff == 0 || (cycle > 0 && (f - ob->dupsta) % cycle < ob->dupon)) {
      QKE_object_evaluate_transform_at_time(scene, ob,
                                            QKE_scene_frame_to_time(scene, ob, float(f), 0.0f));
      DupliObject *dob = dupli_entry_add(list, ob, ob->obmat, ob->lay, f, OB_DUPLIFRAMES, 0);
      if (!dob) {
        break;
      }
      // The entry has saved the matrix of the evaluated frame, so the one from before the loop
      // replaces it.
      QVI_m4_copy(dob->omat, saved.obmat);
    }
  }
  QKE_object_record_restore(ob, &saved);
  scene->r.cfra = cfra;
  QKE_object_set_curve_speed_switch(1);
}

bool has_ancestor(const Object *ob, const Object *parent)
{
  // Counts steps so that a loop in the parent chain ends the search after 1000 of them. The object
  // itself does not count as its own ancestor.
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
  // The ID is either the scene or a group; anything that is not a scene is treated as a group.
  // Indirect descendants count as children too. The object in edit mode is left out in both cases.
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
  // Space is null for the outermost object, whose children are already placed in the world. In a
  // nested call it carries the matrix of the enclosing instance.
  if (space) {
    QVI_m4_mul(out, child->obmat, space);
  } else {
    QVI_m4_copy(out, child->obmat);
  }
}

/* The parent mesh the vertex and face generators walk: in edit mode the edit cage, otherwise
 * the deform-only mesh; while rendering also the undeformed coordinates in texture space. */
struct ParentMesh {
  // Owned, like orco, and released by the destructor. Copying a ParentMesh would release both
  // twice, so it is handed on by reference or pointer.
  DerivedMesh *dm = nullptr;
  // Non-null only while the parent is the object in edit mode; the generators use it to choose how
  // they read the mesh.
  EditMesh *em = nullptr;
  Mesh *me = nullptr;
  float (*orco)[3] = nullptr;

  ParentMesh(Scene *scene, Object *parent)
  {
    me = static_cast<Mesh *>(parent->data);
    if (me && scene && scene->obedit == parent) {
      em = me->edit_mesh;
    }
    dm = em ? QKE_editmesh_cage_derived(scene, parent, em, CD_MASK_BAREMESH)
            : QKE_object_deform_derived(scene, parent, CD_MASK_BAREMESH);
    if (dm && me && QKE_globals_rendering()) {
      orco = QKE_mesh_orco_array(parent);
      if (orco) {
        QKE_mesh_orco_transform(me, orco, me->totvert, 0);
      }
    }
  }
  ~ParentMesh()
  {
    if (orco) {
      MEM_free_block(orco);
    }
    if (dm) {
      dm->release(dm);
    }
  }
  const float *orco_of(int vertex) const
  {
    // Gives null outside rendering and for an index beyond the original mesh, whose vertex count
    // sizes the array.
    return orco && vertex >= 0 && vertex < me->totvert ? orco[vertex] : nullptr;
  }
};

// Carries one child's settings through the mesh callback, which passes on a single untyped
// pointer. The level, list and mesh are the same for all children of one parent.
struct VertexDupliContext {
  ID *id;
  int level;
  int animated;
  ListBase *list;
  float parent_matrix[4][4];
  float child_matrix[4][4];
  Scene *scene;
  Object *child;
  Object *parent;
  const ParentMesh *mesh;
  // The callback has no return value to stop the walk, so after a failed allocation the remaining
  // calls return at once.
  bool failed;
};

void vertex_dupli(VertexDupliContext *vdd, int index, const float co_in[3], const float no[3])
{
  if (vdd->failed) {
    return;
  }
  float co[3], mat[4][4], d[3];
  QVI_m4_transform_point_to(co, vdd->parent_matrix, co_in);
  QVI_m4_copy(mat, vdd->child_matrix);
  QVI_v3_sub(d, co, vdd->parent_matrix[3]);
  // The child keeps its own place relative to the parent's origin and is shifted by the vertex's
  // distance from that origin. With the parent at x = 10, the vertex at 12 in the world and the
  // child at 11, the instance lands at 13.
  QVI_v3_add(mat[3], vdd->child_matrix[3], d);
  if (vdd->parent->transflag & OB_DUPLIROT) {
    float dir[3], q[4], rot[3][3], cmat3[3][3], m3[3][3];
    QVI_v3_scale(dir, no, -1.0f);
    QVI_quat_from_direction(q, dir, vdd->child->trackflag, vdd->child->upflag);
    QVI_quat_to_m3(rot, q);
    QVI_m3_from_m4(cmat3, vdd->child_matrix);
    QVI_m3_mul_chain(m3, rot, cmat3);
    // Only the three axis rows are replaced, so the position worked out above stays.
    for (int r = 0; r < 3; r++) {
      QVI_v3_copy(mat[r], m3[r]);
    }
  }
  DupliObject *dob = dupli_entry_add(vdd->list, vdd->child, mat, vdd->parent->lay, index,
                                     OB_DUPLIVERTS, vdd->animated);
  if (!dob) {
    vdd->failed = true;
    return;
  }
  // Null unless rendering, in which case the entry keeps the zeros it was allocated with.
  if (const float *orco = vdd->mesh->orco_of(index)) {
    QVI_v3_copy(dob->orco, orco);
  }
  // The entry comes first because its matrix serves both as the child's temporary place and as the
  // space for deeper instances.
  nest(vdd->id, vdd->scene, vdd->child, vdd->list, dob->mat, dob->mat, vdd->level,
       vdd->animated);
}

void vertex_dupli_mapped(void *user, int index, const float co[3], const float no_f[3],
                         const short no_s[3])
{
  float no[3] = {0.0f, 0.0f, 0.0f};
  if (no_f) {
    QVI_v3_copy(no, no_f);
  } else if (no_s) {
    for (int k = 0; k < 3; k++) {
      // Short normals map 32767 to 1.0. If the mesh supplies neither kind of normal, the direction
      // stays zero.
      no[k] = float(no_s[k]) / 32767.0f;
    }
  }
  vertex_dupli(static_cast<VertexDupliContext *>(user), index, co, no);
}

void vertex_duplilist(ID *id, Scene *scene, Object *parent, ListBase *list, const float space[4][4],
                      int level, int animated)
{
  if (level > DUPLI_LEVEL_MAX) {
    return;
  }
  // Built once and shared by all children. The destructor releases it on each way out of the
  // function.
  const ParentMesh mesh(scene, parent);
  DerivedMesh *dm = mesh.dm;
  if (!dm) {
    return;
  }
  const int count = dm->vertCount(dm);
  // Carries a memory failure from one child to the next, because for_each_child itself goes on
  // calling.
  bool failed = false;
  for_each_child(id, scene, parent, [&](Object *child) {
    if (failed) {
      return;
    }
    if (child->type != OB_META) {
      child->flag |= OB_DUPLI_CHILD;
    }
    VertexDupliContext vdd = {};
    vdd.id = id;
    vdd.level = level;
    vdd.animated = animated;
    vdd.list = list;
    QVI_m4_copy(vdd.parent_matrix, parent->obmat);
    child_matrix(child, space, vdd.child_matrix);
    vdd.scene = scene;
    vdd.child = child;
    vdd.parent = parent;
    vdd.mesh = &mesh;
    // The edit cage reports its vertices through a callback that supplies the index; other meshes
    // are read by number.
    if (mesh.em && dm->forEachMappedVert) {
      dm->forEachMappedVert(dm, vertex_dupli_mapped, &vdd);
    } else {
      for (int i = 0; i < count && !vdd.failed; i++) {
        float co[3], no[3];
        dm->vertCo(dm, i, co);
        dm->vertNormal(dm, i, no);
        vertex_dupli(&vdd, i, co, no);
      }
    }
    failed = vdd.failed;
  });
}

/* The face and vertex arrays of the parent mesh; in edit mode temporary copies. */
struct FaceArrays {
  // Outside edit mode these point into the derived mesh, so a FaceArrays must not outlive its
  // ParentMesh. Declaring it after the mesh ensures that it is destroyed first.
  const MFace *faces = nullptr;
  const MVert *verts = nullptr;
  MFace *owned_faces = nullptr;
  MVert *owned_verts = nullptr;
  int totface = 0, totvert = 0;

  explicit FaceArrays(const ParentMesh &mesh)
  {
    DerivedMesh *dm = mesh.dm;
    totface = dm->faceCount(dm);
    totvert = dm->vertCount(dm);
    if (!mesh.em) {
      faces = dm->faceArray(dm);
      verts = dm->vertArray(dm);
      return;
    }
    owned_faces = totface ? MEM_calloc_array<MFace>(size_t(totface), "mface temp") : nullptr;
    owned_verts = totvert ? MEM_calloc_array<MVert>(size_t(totvert), "mvert temp") : nullptr;
    // Both copies are needed. If one is missing, faces and verts stay null and face_duplilist
    // gives up, while the destructor still frees the copy that was made.
    if (owned_faces && owned_verts) {
      dm->copyFaceArray(dm, owned_faces);
      dm->copyVertArray(dm, owned_verts);
      faces = owned_faces;
      verts = owned_verts;
    }
  }
  ~FaceArrays()
  {
    if (owned_faces) {
      MEM_free_block(owned_faces);
    }
    if (owned_verts) {
      MEM_free_block(owned_verts);
    }
  }
};

void face_duplilist(ID *id, Scene *scene, Object *parent, ListBase *list, const float space[4][4],
                    int level, int animated)
{
  if (level > DUPLI_LEVEL_MAX) {
    return;
  }
  const ParentMesh mesh(scene, parent);
  if (!mesh.dm) {
    return;
  }
  const FaceArrays arrays(mesh);
  const MFace *faces = arrays.faces;
  const MVert *verts = arrays.verts;
  if (!faces || !verts) {
    return;
  }
  const int totface = arrays.totface;
  const int totvert = arrays.totvert;
  const MTFace *mtface = QKE_globals_rendering() && mesh.me ? mesh.me->mtface : nullptr;
  bool failed = false;
  for_each_child(id, scene, parent, [&](Object *child) {
    if (failed) {
      return;
    }
    if (child->type != OB_META) {
      child->flag |= OB_DUPLI_CHILD;
    }
    float cmat[4][4], cmat3[3][3], pinv3[3][3];
    child_matrix(child, space, cmat);
    QVI_m3_from_m4(cmat3, cmat);
    QVI_m3_from_m4(pinv3, child->parentinv);
    for (int a = 0; a < totface; a++) {
      const MFace &mf = faces[a];
      // A fourth index of 0 means a triangle, so the fourth corner is not read in that case.
      const int corners = mf.v4 ? 4 : 3;
      const int vi[4] = {int(mf.v1), int(mf.v2), int(mf.v3), int(mf.v4)};
      bool valid = true;
      for (int c = 0; c < corners; c++) {
        valid = valid && vi[c] >= 0 && vi[c] < totvert;
      }
      // One corner outside the vertex array drops the whole face, but later faces keep their own
      // index.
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
      // The centre is averaged in the parent's own space and then moved to the world, where its
      // distance from the parent's origin shifts the child as in vertex_dupli.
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
        // The square root turns an area into a length: a face of area 4 with dupfacesca 0.5 gives
        // a factor of 1. The area uses untransformed coordinates, so the parent's own scale does
        // not enter it.
        QVI_m3_scale(rot, sqrtf(area) * parent->dupfacesca);
      }
      QVI_m3_mul_chain(m3, rot, pinv3, cmat3);
      for (int r = 0; r < 3; r++) {
        QVI_v3_copy(mat[r], m3[r]);
      }
      DupliObject *dob = dupli_entry_add(list, child, mat, parent->lay, a, OB_DUPLIFACES, animated);
      if (!dob) {
        failed = true;
        return;
      }
      if (QKE_globals_rendering()) {
        // Corners have equal weight, so the entry gets the texture coordinates of the face centre.
        // The sums start from the zeros of a new entry.
        const float w = corners == 4 ? 0.25f : 0.33333334f;
        for (int c = 0; c < corners; c++) {
          if (const float *orco = mesh.orco_of(vi[c])) {
            QVI_v3_madd(dob->orco, dob->orco, orco, w);
          }
          // The texture faces belong to the original mesh while the loop runs over the derived
          // one, so the index is checked against the original count.
          if (mtface && a < mesh.me->totface) {
            dob->uv[0] += w * mtface[a].uv[c][0];
            dob->uv[1] += w * mtface[a].uv[c][1];
          }
        }
      }
      nest(id, scene, child, list, dob->mat, dob->mat, level, animated);
    }
  });
}

/* Particle instances: an object or a group member per visible particle, at the particle's state
 * (or hair path) at the scene's time. */
void particle_duplilist(ListBase *list, Scene *scene, Object *par, const float space[4][4],
                        ParticleSystem *psys, int level, int animated)
{
  const QKE_ParticleServiceHooks &ps = QKE_particle_service_hooks;
  ParticleSettings *part = psys->part;
  if (level > DUPLI_LEVEL_MAX || !scene || !part || !ps.system_enabled ||
      !ps.system_enabled(par, psys)) {
    return;
  }
  const float ctime = QKE_scene_frame_to_time(scene, par, float(scene->r.cfra), 0.0f);
  // Seeding on each build makes the random group picks below repeat from one list to the next, as
  // long as the same particles are shown.
  QVI_rand_global_seed(unsigned(psys->seed + 31415926));
  // Outside a render, instances appear only if the viewport is set to draw what will be rendered.
  if (!psys->renderdata && part->draw_as != PART_DRAW_REN) {
    return;
  }
  Group *group = part->ren_as == PART_DRAW_GR ? part->dup_group : nullptr;
  const bool as_group = group && group->gobject.first;
  const bool as_object = part->ren_as == PART_DRAW_OB && part->dup_ob;
  if (!as_group && !as_object) {
    return;
  }
  if (ps.group_weights_check) {
    ps.group_weights_check(part);
  }
  const bool hair = part->type == PART_HAIR;
  int totpart = psys->totpart, totchild = psys->totchild;
  if (hair) {
    // Hair is placed along cached paths, so the caches must exist before any instance can be made.
    if (!(psys->flag & PSYS_HAIR_DONE) || !psys->pathcache || (totchild && !psys->childcache) ||
        !ps.dupli_path_matrix) {
      return;
    }
    // Limited to the paths really cached: with 100 particles and 80 cached paths, 80 are used.
    totpart = std::min(psys->totcached, psys->totpart);
    totchild = std::min(psys->totchildcache, psys->totchild);
  } else if (!ps.state_at) {
    return;
  }
  // Without the arrays the counts drop to zero, which keeps the loop from indexing a null pointer.
  if (!psys->particles) {
    totpart = 0;
  }
  if (!psys->child) {
    totchild = 0;
  }
  // Paired with QKE_particle_lattice_deform_end at the bottom. The code from here on has no
  // return, and one added later would have to run that call and the restoring of objects as well.
  if (ps.lattice_deform_begin) {
    ps.lattice_deform_begin(scene, par, psys);
  }

  /* The objects instanced, each with its record saved to be put back. */
  int count = 0;
  // For a group this is an allocated array; for a single object it points at the field in the
  // settings. That is why it is freed only in the group case.
  Object **oblist = nullptr;
  Object *copies = nullptr;
  if (as_group) {
    QKE_group_evaluate_for_parent(scene, par, group);
    const bool by_weights = (part->draw & PART_DRAW_COUNT_GR) != 0;
    if (by_weights) {
      for (auto *dw = static_cast<ParticleDupliWeight *>(part->dupliweights.first); dw;
           dw = dw->next) {
        // An object with weight 2 followed by one with weight 1 gives the list A, A, B, so picking
        // by remainder takes A twice as often. Negative weights count as 0.
        count += dw->ob ? std::max(0, int(dw->count)) : 0;
      }
    } else {
      for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
        count += go->ob ? 1 : 0;
      }
    }
    oblist = count ? MEM_calloc_array<Object *>(size_t(count), "dupgroup object list") : nullptr;
    copies = count ? MEM_calloc_array<Object>(size_t(count), "dupgroup copy list") : nullptr;
    // A failed allocation sets the count to zero: no instances are made, but the clean-up below
    // still runs.
    if (!oblist || !copies) {
      count = 0;
    } else {
      int k = 0;
      if (by_weights) {
        for (auto *dw = static_cast<ParticleDupliWeight *>(part->dupliweights.first); dw;
             dw = dw->next) {
          for (int c = 0; dw->ob && c < dw->count; c++) {
            oblist[k++] = dw->ob;
          }
        }
      } else {
        for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go;
             go = go->next) {
          if (go->ob) {
            oblist[k++] = go->ob;
          }
        }
      }
      for (k = 0; k < count; k++) {
        // Whole records are saved before anything is evaluated. An object listed twice has two
        // equal copies, so the order of putting them back does not matter.
        copies[k] = *oblist[k];
      }
    }
  } else {
    count = 1;
    oblist = &part->dup_ob;
    copies = MEM_calloc_struct<Object>("dupgroup copy list");
    if (copies) {
      copies[0] = *part->dup_ob;
    } else {
      count = 0;
    }
  }

  // When there are children, the parents are shown only on request. With 10 parents and 50
  // children the loop starts at 10, and index still counts from 0 to 49.
  const int first = (totchild == 0 || (part->draw & PART_DRAW_PARENT)) ? 0 : totpart;
  for (int a = first; count > 0 && a < totpart + totchild; a++) {
    const int index = a - first;
    float pa_time, size;
    int num;
    if (a < totpart) {
      const ParticleData &pa = psys->particles[a];
      if (pa.flag & (PARS_UNEXIST | PARS_NO_DISP)) {
        continue;
      }
      pa_time = pa.time;
      num = pa.num;
      size = pa.size;
    } else {
      const ChildParticle &cpa = psys->child[a - totpart];
      // The child takes its birth time from its parent, so the parent index is checked against the
      // full particle count and not the one limited to cached hair.
      if (!ps.child_size || cpa.parent < 0 || cpa.parent >= psys->totpart || !psys->particles) {
        continue;
      }
      pa_time = psys->particles[cpa.parent].time;
      num = a;
      size = ps.child_size(psys, a - totpart, ctime);
    }

    int pick = 0;
    if (as_group) {
      const int b = (part->draw & PART_DRAW_RAND_GR) ? QVI_rand_global_int()
                    : part->from == PART_FROM_PARTICLE ? num
                                                        : a;
      // The remainder of a negative number is negative in C++, so count is added: for b = -7 and
      // count = 3, -1 + 3 gives 2.
      pick = ((b % count) + count) % count;
    }

    float pamat[4][4], scale = 1.0f;
    if (hair) {
      // The path supplies both the matrix and an extra scale, which is multiplied with the
      // particle's size. Other particles keep a scale of 1.
      if (!ps.dupli_path_matrix(scene, par, psys, a, pamat, &scale)) {
        continue;
      }
    } else {
      ParticleKey state = {};
      state.time = ctime;
      if (!ps.state_at(scene, par, psys, a, &state)) {
        continue;
      }
      QVI_quat_to_m4(pamat, state.rot);
      QVI_v3_copy(pamat[3], state.co);
    }

    // Here one particle shows the group's members together, each with its own position kept,
    // instead of one picked object.
    if (as_group && (part->draw & PART_DRAW_WHOLE_GR)) {
      int k = 0;
      for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go && k < count;
           go = go->next, k++) {
        if (!go->ob) {
          continue;
        }
        float tmat[4][4], mat[4][4];
        QVI_m4_mul(tmat, oblist[k]->obmat, pamat);
        QVI_m4_scale_axes(tmat, size * scale);
        if (space) {
          QVI_m4_mul(mat, tmat, space);
        } else {
          QVI_m4_copy(mat, tmat);
        }
        DupliObject *dob =
            dupli_entry_add(list, go->ob, mat, par->lay, index, OB_DUPLIPARTS, animated);
        if (!dob) {
          break;
        }
        QVI_m4_copy(dob->omat, copies[k].obmat);
        if (QKE_globals_rendering() && ps.texture_coords) {
          ps.texture_coords(par, psys, a, dob->uv, dob->orco);
        }
      }
      continue;
    }

    Object *ob = oblist[pick];
    // The object's animation runs from the particle's birth: at time 25, a particle born at 10
    // shows the object as it is at 15. This overwrites the object, which the saved copies undo.
    QKE_object_evaluate_transform_at_time(scene, ob, ctime - pa_time);
    float obmat[4][4], tmat[4][4], mat[4][4];
    QVI_m4_copy(obmat, ob->obmat);
    // The object's location is dropped so that the particle alone decides the place. With
    // PART_DRAW_GLOBAL_OB it is added back after rotation and size: an object at x = 3 on a
    // particle at 10 then lands at 13.
    QVI_v3_zero(obmat[3]);
    QVI_m4_mul(tmat, obmat, pamat);
    QVI_m4_scale_axes(tmat, size * scale);
    if (part->draw & PART_DRAW_GLOBAL_OB) {
      QVI_v3_add(tmat[3], tmat[3], ob->obmat[3]);
    }
    if (space) {
      QVI_m4_mul(mat, tmat, space);
    } else {
      QVI_m4_copy(mat, tmat);
    }
    DupliObject *dob = dupli_entry_add(list, ob, mat, ob->lay, index, OB_DUPLIPARTS, animated);
    if (!dob) {
      break;
    }
    // The entry saved the matrix just evaluated for this particle, so the one from the saved copy
    // replaces it.
    QVI_m4_copy(dob->omat, copies[pick].obmat);
    if (QKE_globals_rendering() && ps.texture_coords) {
      ps.texture_coords(par, psys, a, dob->uv, dob->orco);
    }
  }

  // Runs after a failed entry too, and needs both arrays, so it comes before they are freed.
  for (int k = 0; k < count; k++) {
    *oblist[k] = copies[k];
  }
  if (copies) {
    MEM_free_block(copies);
  }
  if (as_group && oblist) {
    MEM_free_block(oblist);
  }
  QKE_particle_lattice_deform_end(psys);
}

/* The first object of the document named the family text followed by c, remembered per byte. */
Object *family_object(Object *cache[256], bool looked[256], const char *family, unsigned char c)
{
  // Looked is kept apart from cache so that a character without an object is remembered as well,
  // and the object list is searched once per byte value.
  if (looked[c]) {
    return cache[c];
  }
  looked[c] = true;
  // The length is capped because the family text may fill its field without a terminator.
  const size_t len = strnlen(family, 24);
  Main *bmain = QKE_globals.main;
  for (Object *ob = bmain ? static_cast<Object *>(bmain->objects.first) : nullptr; ob;
       ob = static_cast<Object *>(ob->id.next)) {
    // The first two characters of an ID name are its type code. For the family "Font" and the
    // character a, both "Fonta" and "Fonta.001" match, and the first in the list wins.
    const char *name = ob->id.name + 2;
    if (strncmp(name, family, len) == 0 && static_cast<unsigned char>(name[len]) == c) {
      cache[c] = ob;
      break;
    }
  }
  return cache[c];
}

/* Text instances: the family object of each character at its laid-out place. */
void font_duplilist(ListBase *list, Scene *scene, Object *par, int level, int animated)
{
  if (level > DUPLI_LEVEL_MAX) {
    return;
  }
  Curve *cu = static_cast<Curve *>(par->data);
  if (!cu || !cu->str) {
    return;
  }
  CharTrans *chartrans = QKE_text_object_layout(scene, par, FO_DUPLI);
  if (!chartrans) {
    return;
  }
  /* One layout record per decoded character, and one more: bytes of multi-byte characters
   * would index past them. */
  const int bytes = int(strlen(cu->str));
  int records = 1;
  for (int i = 0; i < bytes; i++) {
    // Continuation bytes of UTF-8 have 10 as their top bits and are not counted. A two-byte
    // character therefore adds one record.
    records += (static_cast<unsigned char>(cu->str[i]) & 0xC0) != 0x80;
  }
  Object *cache[256] = {};
  bool looked[256] = {};
  for (int a = 0; a < bytes && a < records; a++) {
    Object *ob = family_object(cache, looked, cu->family, static_cast<unsigned char>(cu->str[a]));
    if (!ob) {
      continue;
    }
    // The text's own offset is taken out before scaling: a record at 3.5 with offset 0.5 and size
    // 2 gives 6, still in the text object's space.
    float vec[3] = {cu->fsize * (chartrans[a].xof - cu->xof),
                    cu->fsize * (chartrans[a].yof - cu->yof), 0.0f};
    QVI_m4_transform_point(par->obmat, vec);
    float obmat[4][4];
    QVI_m4_copy(obmat, par->obmat);
    // Replaces only the position, so each character keeps the rotation and scale of the text
    // object.
    QVI_v3_copy(obmat[3], vec);
    if (!dupli_entry_add(list, ob, obmat, par->lay, a, OB_DUPLIVERTS, animated)) {
      break;
    }
  }
  MEM_free_block(chartrans);
}

} // namespace

void dupli_list_fill(ID *id, Scene *scene, Object *ob, ListBase *list, const float space[4][4],
                     int level, int animated)
{
  // A hidden instancer produces nothing, and neither does anything nested in it, as the nested
  // calls pass through here too.
  if (!ob || !(ob->transflag & OB_DUPLI) || restricted(ob)) {
    return;
  }
  const int next = level + 1;
  // The order of these tests is a precedence, from particles down to groups. Each branch returns,
  // so an object with several flags set uses only the first.
  if (ob->transflag & OB_DUPLIPARTS) {
    for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next) {
      particle_duplilist(list, scene, ob, space, psys, next, animated);
    }
    return;
  }
  if (ob->transflag & OB_DUPLIVERTS) {
    if (ob->type == OB_MESH) {
      vertex_duplilist(id, scene, ob, list, space, next, animated);
    } else if (ob->type == OB_TEXT && id && QKE_id_code(id) == ID_SC) {
      font_duplilist(list, scene, ob, next, animated);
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
    // Waits until the outermost list is complete, because entries save their object's matrix when
    // they are added and must find it unmoved. An object with several group entries ends up at the
    // matrix of the last one.
    if (level == 0) {
      for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
        if (dob->type == OB_DUPLIGROUP) {
          QVI_m4_copy(dob->ob->obmat, dob->mat);
        }
      }
    }
  }
}

// The caller owns the list and gives it back through QKE_object_release_duplilist. An object
// without instances gives an empty list; null means that memory ran out.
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
  // Reads the object of each entry, so the objects must still exist when the list is released, and
  // the links are freed only afterwards.
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
    dob->ob->lay = dob->origlay;
    QVI_m4_copy(dob->ob->obmat, dob->omat);
  }
  QVI_list_free_links(list);
  MEM_free_block(list);
}

// Estimates the number of instances without building the list. Face and group instancers fall
// through to 1, as do plain objects.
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
      // Particles take priority over vertices; the mesh's vertex count is used when the systems
      // hold no particles.
      if (total == 0 && ob->data) {
        total = static_cast<const Mesh *>(ob->data)->totvert;
      }
      return total;
    }
  } else if (ob->transflag & OB_DUPLIFRAMES) {
    const int cycle = ob->dupon + ob->dupoff;
    // Keeps the division below away from zero and counts the range with both ends: 1 to 10 gives
    // 10.
    if (cycle == 0) {
      return ob->dupend >= ob->dupsta ? ob->dupend - ob->dupsta + 1 : 0;
    }
    // Integer division counts whole cycles: for frames 1 to 100 with dupon 3 and dupoff 2, 99 / 5
    // is 19, and 19 * 3 gives 57.
    return ((ob->dupend - ob->dupsta) / cycle) * ob->dupon;
  }
  return 1;
}
