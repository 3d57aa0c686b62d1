/* Scene statistics of the info header: counting the edited object's elements, the posed bones or
 * the scene's objects, and formatting the header's line. */

#include "ED_scene_stats.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_displist.h"
#include "QKE_dupli.h"
#include "QKE_global.h"
#include "QKE_editbone.h"
#include "QKE_key.h"
#include "QKE_modifier_stack.h"
#include "QKE_scene.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"

#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "group_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Counts what the info header reports and formats it as one line of text. scene_stats_update picks
// one way of counting from the current mode (edited object, posed armature, painted mesh or all
// visible objects) and stores the result in scene->stats. ED_scene_stats_text counts only when
// that cache is missing, so a change to the scene shows up only after ED_scene_stats_invalidate or
// a direct update. The text lives inside the cached struct and is lost when the cache is freed.
ED_SceneStatsHooks ED_scene_stats_hooks = {};
HOOK_TABLE_BEGIN(ED_SceneStatsHooks, ED_scene_stats_hooks)
  HOOK_SLOT(edit_mesh_selected)
HOOK_TABLE_END(ED_scene_stats_hooks)

namespace
{

constexpr int SELECT = 0x1;
// Tested with a bitwise and, so being in one of these modes is enough.
constexpr int OB_MODE_SCULPT_PAINT =
    OB_MODE_SCULPT | OB_MODE_VERTEX_PAINT | OB_MODE_WEIGHT_PAINT | OB_MODE_TEXTURE_PAINT;
constexpr int EDITBONE_ROOTSEL = 0x2;
constexpr int EDITBONE_TIPSEL = 0x4;
constexpr int EDITBONE_CONNECTED = 0x10;

// The totals come from the list lengths; the selected counts come through the hook and stay zero
// while it is not set.
void stats_edit_mesh(const EditMesh *em, SceneStats *st)
{
  st->vert_total = QVI_list_count(&em->verts);
  st->edge_total = QVI_list_count(&em->edges);
  st->face_total = QVI_list_count(&em->faces);
  if (ED_scene_stats_hooks.edit_mesh_selected) {
    ED_scene_stats_hooks.edit_mesh_selected(em, &st->vert_selected, &st->edge_selected,
                                            &st->face_selected);
  }
}

// Counts joints as vertices: two per bone, less one for each bone connected to a parent. A chain
// of three connected bones gives 2 + 1 + 1 = 4. The connected flag without a parent counts as
// unconnected, which also keeps the parent access below from reading null.
void stats_edit_bones(const ListBase *edbo, SceneStats *st)
{
  for (const EditBone *ebo = static_cast<const EditBone *>(edbo->first); ebo; ebo = ebo->next) {
    st->bone_total++;
    st->vert_total += 2;
    const bool connected = (ebo->flag & EDITBONE_CONNECTED) && ebo->parent;
    if (connected) {
      st->vert_total--;
    }
    if (ebo->flag & EDITBONE_TIPSEL) {
      st->vert_selected++;
    }
    if (ebo->flag & EDITBONE_ROOTSEL) {
      st->vert_selected++;
    }
    if (ebo->flag & SELECT) {
      st->bone_selected++;
    }
    /* The joint a connected child shares with its parent's tip counts once. */
    if (connected && (ebo->flag & EDITBONE_ROOTSEL) && (ebo->parent->flag & EDITBONE_TIPSEL)) {
      st->vert_selected--;
    }
  }
}

void stats_edit_curve(const ListBase *nurbs, SceneStats *st)
{
  for (const Nurb *nu = static_cast<const Nurb *>(nurbs->first); nu; nu = nu->next) {
    if ((nu->type & 7) == CU_BEZIER) {
      // A spline without its point array counts as empty, whatever pntsu says.
      for (int a = 0; nu->bezt && a < nu->pntsu; a++) {
        const BezTriple &bezt = nu->bezt[a];
        st->vert_total += 3;
        // SELECT is bit 0, so each masked flag is 0 or 1 and can be summed directly. Each Bezier
        // point counts as three vertices with separate selection.
        st->vert_selected += (bezt.f1 & SELECT) + (bezt.f2 & SELECT) + (bezt.f3 & SELECT);
      }
    }
    else {
      // Surfaces are grids, so a 4 by 4 patch has 16 points.
      const int count = nu->bp ? nu->pntsu * nu->pntsv : 0;
      for (int a = 0; a < count; a++) {
        st->vert_total++;
        st->vert_selected += nu->bp[a].f1 & SELECT;
      }
    }
  }
}

// Reads each type's edit-mode data and not the stored object data. If that data is absent the
// counts stay at zero.
void stats_edit(Object *obedit, SceneStats *st)
{
  switch (obedit->type) {
    case OB_MESH: {
      const Mesh *me = static_cast<const Mesh *>(obedit->data);
      if (me && me->edit_mesh) {
        stats_edit_mesh(me->edit_mesh, st);
      }
      break;
    }
    case OB_ARMATURE: {
      const bArmature *arm = static_cast<const bArmature *>(obedit->data);
      if (arm && arm->edbo) {
        stats_edit_bones(arm->edbo, st);
      }
      break;
    }
    case OB_CURVE:
    case OB_SURFACE: {
      const Curve *cu = static_cast<const Curve *>(obedit->data);
      if (cu && cu->editnurb) {
        stats_edit_curve(cu->editnurb, st);
      }
      break;
    }
    case OB_META: {
      const MetaBall *mb = static_cast<const MetaBall *>(obedit->data);
      if (mb && mb->editelems) {
        for (const MetaElem *ml = static_cast<const MetaElem *>(mb->editelems->first); ml;
             ml = ml->next) {
          st->vert_total++;
          st->vert_selected += ml->flag & SELECT;
        }
      }
      break;
    }
    case OB_LATTICE: {
      const Lattice *lt = static_cast<const Lattice *>(obedit->data);
      // The points are taken from the lattice's editing copy, whose size may differ from that of
      // the lattice holding it.
      const Lattice *edit = lt ? lt->editlatt : nullptr;
      if (edit && edit->def) {
        const int count = edit->pntsu * edit->pntsv * edit->pntsw;
        for (int a = 0; a < count; a++) {
          st->vert_total++;
          st->vert_selected += edit->def[a].f1 & SELECT;
        }
      }
      break;
    }
    default:
      break;
  }
}

// The total covers every pose channel, but a bone counts as selected only if it also shares a
// layer with the armature, so a selection on a hidden layer is not reported.
void stats_pose(Object *ob, SceneStats *st)
{
  const bArmature *arm = static_cast<const bArmature *>(ob->data);
  if (!arm || !ob->pose) {
    return;
  }
  for (const bPoseChannel *pchan = static_cast<const bPoseChannel *>(ob->pose->chanbase.first);
       pchan; pchan = pchan->next) {
    st->bone_total++;
    if (pchan->bone && (pchan->bone->flag & SELECT) && (pchan->bone->layer & arm->layer)) {
      st->bone_selected++;
    }
  }
}

/* Adds ob's geometry n times. */
void stats_object(Scene *scene, Object *ob, int n, SceneStats *st)
{
  switch (ob->type) {
    case OB_MESH: {
      st->mesh_total += n;
      /* A render's thread steps the particles as it evaluates the scene: evaluated here as well,
       * the emitter would free them under it. Its own mesh is counted instead. */
      if (QKE_globals_rendering() && ob->particlesystem.first) {
        if (const auto *me = static_cast<const Mesh *>(ob->data)) {
          st->vert_total += n * me->totvert;
          st->face_total += n * me->totface;
          st->edge_total += n * me->totedge;
        }
        break;
      }
      // Counts the evaluated mesh, so geometry added by modifiers is included.
      if (DerivedMesh *dm = QKE_object_final_derived(scene, ob, CD_MASK_BAREMESH)) {
        st->vert_total += n * dm->vertCount(dm);
        st->face_total += n * dm->faceCount(dm);
        st->edge_total += n * dm->edgeCount(dm);
      }
      break;
    }
    case OB_CURVE:
    case OB_SURFACE:
    case OB_TEXT:
    case OB_META: {
      // Metaballs share the display-list count with curves but are not added to the curve total.
      if (ob->type != OB_META) {
        st->curve_total += n;
      }
      int verts = 0, faces = 0;
      QKE_displist_count(&ob->disp, &verts, &faces);
      st->vert_total += n * verts;
      st->face_total += n * faces;
      break;
    }
    case OB_LAMP:
      st->lamp_total += n;
      break;
    default:
      break;
  }
}

// Adds the geometry of objects drawn in place of particles. The counting functions come from a
// hook table, and a system is passed over while its hook is unset.
void stats_particle_instances(Scene *scene, Object *ob, SceneStats *st)
{
  const QKE_ParticleServiceHooks &ps = QKE_particle_service_hooks;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    const ParticleSettings *part = psys->part;
    if (!part) {
      continue;
    }
    if (part->draw_as == PART_DRAW_OB && part->dup_ob && ps.count_instances) {
      stats_object(scene, part->dup_ob, ps.count_instances(psys), st);
    }
    else if (part->draw_as == PART_DRAW_GR && part->dup_group && ps.count_group_instances) {
      const int size = QVI_list_count(&part->dup_group->gobject);
      int index = 0;
      // index advances even for an entry without an object, so it stays the position in the list
      // that size was counted from.
      for (GroupObject *go = static_cast<GroupObject *>(part->dup_group->gobject.first); go;
           go = go->next, index++) {
        if (go->ob) {
          stats_object(scene, go->ob, ps.count_group_instances(psys, size, index), st);
        }
      }
    }
  }
}

void stats_base(Scene *scene, Base *base, SceneStats *st)
{
  Object *ob = base->object;
  if (base->flag & SELECT) {
    // Adds one however many duplicates the object has, whereas object_total grows by n.
    st->object_selected++;
  }
  // n is how often the object appears. The branches exclude each other and the first match wins.
  // With n at 8, a mesh of 6 faces adds 48 faces and 8 objects. For particle instances n stays 1:
  // their geometry is added separately and only the emitter counts as an object.
  int n = 1;
  if (ob->transflag & OB_DUPLIPARTS) {
    stats_particle_instances(scene, ob, st);
  }
  else if (ob->parent && (ob->parent->transflag & (OB_DUPLIVERTS | OB_DUPLIFACES))) {
    n = QKE_object_dupli_count(ob->parent);
  }
  else if ((ob->transflag & OB_DUPLIFRAMES) ||
           ((ob->transflag & OB_DUPLIGROUP) && ob->dup_group)) {
    n = QKE_object_dupli_count(ob);
  }
  st->object_total += n;
  stats_object(scene, ob, n, st);
}

Object *active_object(const Scene *scene)
{
  return scene->basact ? scene->basact->object : nullptr;
}

// Stops at the first tagged object, as one is enough to call for an update.
bool any_object_tagged(const Scene *scene)
{
  for (const Base *base = static_cast<const Base *>(scene->base.first); base; base = base->next) {
    if (base->object && (base->object->recalc & OB_RECALC_ALL)) {
      return true;
    }
  }
  return false;
}

} // namespace

void scene_stats_update(Scene *scene)
{
  if (!scene) {
    return;
  }
  // Counting goes into a local struct that is copied over the cache at the end, so the old figures
  // stay in place until the new ones are complete.
  SceneStats st = {};
  Object *ob = active_object(scene);
  if (scene->obedit) {
    stats_edit(scene->obedit, &st);
  }
  else if (ob && (ob->mode & OB_MODE_POSE) && ob->type == OB_ARMATURE) {
    stats_pose(ob, &st);
  }
  else if (ob && (ob->mode & OB_MODE_SCULPT_PAINT)) {
    // Painting and sculpting report the mesh's own size, without evaluating modifiers.
    if (ob->type == OB_MESH && ob->data) {
      const Mesh *me = static_cast<const Mesh *>(ob->data);
      st.vert_total = me->totvert;
      st.face_total = me->totface;
    }
  }
  else {
    /* A tagged object evaluated for the counts alone stays tagged, and the next update would
     * evaluate it again unchanged: the update runs first, as it would before the scene is next
     * shown. Not under a render's thread, which evaluates the scene itself. */
    if (!QKE_globals_rendering() && any_object_tagged(scene)) {
      QKE_scene_update_tagged(scene);
    }
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      // Only objects sharing a layer with the scene are counted.
      if (base->object && (base->lay & scene->lay)) {
        stats_base(scene, base, &st);
      }
    }
  }
  if (!scene->stats) {
    scene->stats = MEM_calloc_struct<SceneStats>("SceneStats");
    // Without memory the cache stays null; ED_scene_stats_text then returns an empty string, and
    // its next call tries again.
    if (!scene->stats) {
      fprintf(stderr, "no memory for the scene statistics\n");
      return;
    }
  }
  *scene->stats = st;
}

// This also ends the life of the string returned by ED_scene_stats_text, so callers must not hold
// on to that pointer.
void ED_scene_stats_invalidate(Scene *scene)
{
  if (scene && scene->stats) {
    MEM_free_block(scene->stats);
    scene->stats = nullptr;
  }
}

/* The statistics line, cut at the end of its field. */
struct StatsText {
  char *s;
  size_t size;
  // Characters written so far, without the terminator; it stays below size.
  size_t len = 0;
};

[[gnu::format(printf, 2, 3)]] static void stats_append(StatsText &text, const char *fmt, ...)
{
  // Both values are unsigned, so without this test the remaining size below could wrap to a huge
  // number.
  if (text.len >= text.size) {
    return;
  }
  va_list args;
  va_start(args, fmt);
  const int n = vsnprintf(text.s + text.len, text.size - text.len, fmt, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, not what was written. With size 100
  // and len 90, a piece of 30 gives 120, which is cut to 99; later calls then have room for the
  // terminator only. An error or an empty piece leaves len unchanged.
  text.len = n > 0 ? std::min(text.size - 1, text.len + size_t(n)) : text.len;
}

// Returns null without a scene and otherwise a string that must not be freed. The counts may come
// from the cache, but memory use and the object name are formatted anew on each call.
const char *ED_scene_stats_text(Scene *scene)
{
  if (!scene) {
    return nullptr;
  }
  if (!scene->stats) {
    scene_stats_update(scene);
    if (!scene->stats) {
      return "";
    }
  }
  SceneStats *st = scene->stats;
  const size_t mapped = MEM_mapped_bytes_in_use();
  const size_t in_use = MEM_bytes_in_use();
  char mem[64];
  // The shift turns bytes into whole kilobytes and the division into megabytes: 3145728 bytes
  // become 3072 and print as 3.00M. Mapped memory is taken out here and shown in brackets when
  // there is some.
  int used = snprintf(mem, sizeof(mem), " | Mem:%.2fM", double((in_use - mapped) >> 10) / 1024.0);
  if (mapped) {
    snprintf(mem + used, sizeof(mem) - size_t(used), " (%.2fM)", double(mapped >> 10) / 1024.0);
  }

  StatsText text{st->info_text, sizeof(st->info_text)};
  Object *ob = active_object(scene);
  if (Object *obedit = scene->obedit) {
    if (QKE_object_active_key_block(obedit)) {
      stats_append(text, "(Key) ");
    }
    if (obedit->type == OB_MESH) {
      // Without tool settings the vertex mode is assumed.
      const int mode = scene->toolsettings ? scene->toolsettings->selectmode : 0x1;
      // Several mode bits can be set at once, and the lowest one decides: vertex mode shows all
      // three pairs, edge mode drops the vertices and face mode shows faces alone.
      if (mode & 0x1) {
        stats_append(text, "Ve:%d-%d | Ed:%d-%d | Fa:%d-%d", st->vert_selected, st->vert_total,
                     st->edge_selected, st->edge_total, st->face_selected, st->face_total);
      }
      else if (mode & 0x2) {
        stats_append(text, "Ed:%d-%d | Fa:%d-%d", st->edge_selected, st->edge_total,
                     st->face_selected, st->face_total);
      }
      else {
        stats_append(text, "Fa:%d-%d", st->face_selected, st->face_total);
      }
    }
    else if (obedit->type == OB_ARMATURE) {
      stats_append(text, "Ve:%d-%d | Bo:%d-%d", st->vert_selected, st->vert_total,
                   st->bone_selected, st->bone_total);
    }
    else {
      stats_append(text, "Ve:%d-%d", st->vert_selected, st->vert_total);
    }
    // mem is passed as an argument and not as the format, so its content is never read as format
    // codes.
    stats_append(text, "%s", mem);
  }
  else if (ob && (ob->mode & OB_MODE_POSE) && ob->type == OB_ARMATURE) {
    stats_append(text, "Bo:%d-%d %s", st->bone_selected, st->bone_total, mem);
  }
  else {
    stats_append(text, "Ve:%d | Fa:%d | Ob:%d-%d | La:%d%s", st->vert_total, st->face_total,
                 st->object_selected, st->object_total, st->lamp_total, mem);
  }
  if (ob) {
    // The first two characters of the stored name are skipped, so "OBCube" would show as "Cube".
    stats_append(text, " | %s", ob->id.name + 2);
  }
  return st->info_text;
}
