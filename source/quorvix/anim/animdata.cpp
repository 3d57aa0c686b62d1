/* Animation data records of data blocks: creation, release, copies, the walk over a main
 * database, localising actions and renaming the data paths that name something renamed. */

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QKE_nla.h"
#include "QKE_nla_strips.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"

#include "action_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "node_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "QKE_driver_targets.h"

#include <cstring>

// Manages the AnimData record that certain ID types carry: finding, creating, releasing and
// copying it, visiting all records of a main database, and rewriting data paths after a rename.
// Access to the record goes through a type test and then animdata_slot, which relies on the
// pointer lying directly behind the ID header. A record owns its tracks, drivers and overrides,
// but only counts as a user of its actions. Renaming goes from the database walk to each record,
// then to its curves, drivers and strips, and ends in rename_path, which replaces one path string
// at a time.
int QKE_id_type_has_animdata(const ID *id)
{
  if (!id) {
    return 0;
  }
  switch (QKE_id_code(id)) {
    // Every code listed here promises that its struct has the AnimData pointer right behind the
    // ID. Adding a type with another layout would make animdata_slot treat some other field as
    // that pointer.
    case ID_OB:
    case ID_ME:
    case ID_CU:
    case ID_MB:
    case ID_MA:
    case ID_TE:
    case ID_LA:
    case ID_CA:
    case ID_WO:
    case ID_SC:
    case ID_PA:
    case ID_KE:
    case ID_AR:
    case ID_NT:
      return 1;
    default:
      return 0;
  }
}

/* The adt field right behind the ID header. */
static AnimData **animdata_slot(ID *id)
{
  return reinterpret_cast<AnimData **>(reinterpret_cast<char *>(id) + sizeof(ID));
}

AnimData *QKE_animdata_of_id(ID *id)
{
  // The type test has to come first: for other types the bytes behind the header are not an
  // AnimData pointer.
  return QKE_id_type_has_animdata(id) ? *animdata_slot(id) : nullptr;
}

AnimData *QKE_animdata_ensure(ID *id)
{
  if (!QKE_id_type_has_animdata(id)) {
    return nullptr;
  }
  AnimData **slot = animdata_slot(id);
  if (!*slot) {
    AnimData *adt = MEM_calloc_struct<AnimData>("AnimData");
    // The one field that must not start at the zero the allocation gives it.
    adt->act_influence = 1.0f;
    *slot = adt;
  }
  return *slot;
}

void QKE_animdata_release(ID *id)
{
  if (!QKE_id_type_has_animdata(id)) {
    return;
  }
  AnimData **slot = animdata_slot(id);
  AnimData *adt = *slot;
  if (!adt) {
    return;
  }
  // Actions are data blocks that other users may share, so only their counts drop; the tracks and
  // drivers belong to this record and are freed with it.
  if (adt->action) {
    adt->action->id.us--;
  }
  if (adt->tmpact) {
    adt->tmpact->id.us--;
  }
  QKE_nlatrack_list_free(&adt->nla_tracks);
  QKE_fcurve_list_destroy(&adt->drivers);
  /* Overrides go with the record; nothing else owns them, so keeping them would leak. */
  for (AnimOverride *aor = static_cast<AnimOverride *>(adt->overrides.first); aor;
       aor = aor->next) {
    if (aor->rna_path) {
      MEM_free_block(aor->rna_path);
    }
  }
  // The links go after the loop, which still reads aor->next while it frees the paths.
  QVI_list_free_links(&adt->overrides);
  /* A script may still hold the record (id.animation_data). */
  QKE_id_data_block_freed(id, adt);
  MEM_free_block(adt);
  *slot = nullptr;
}

AnimData *QKE_animdata_duplicate(AnimData *adt)
{
  if (!adt) {
    return nullptr;
  }
  // The block copy carries over the source's pointers. Each one that stands for owned data must be
  // replaced below, or both records would free the same memory.
  AnimData *dadt = static_cast<AnimData *>(MEM_duplicate_block(adt));
  dadt->action = QKE_action_duplicate(adt->action);
  dadt->tmpact = QKE_action_duplicate(adt->tmpact);
  QKE_nlatrack_list_copy(&dadt->nla_tracks, &adt->nla_tracks);
  QKE_fcurve_list_duplicate(&dadt->drivers, &adt->drivers);
  // The copied pointer would still name a strip in the source's tracks.
  dadt->actstrip = nullptr;
  // Overrides are not copied; keeping the list heads would leave two records owning the same
  // links.
  dadt->overrides.first = dadt->overrides.last = nullptr;
  return dadt;
}

int QKE_animdata_copy_between_ids(ID *to, ID *from)
{
  if (to && from && QKE_id_code(to) != QKE_id_code(from)) {
    return 0;
  }
  // The old record of the destination goes even when the source has none, so a result of 1 can
  // also mean that the destination now has no animation data. Blocks of different types return 0
  // before anything is changed.
  if (QKE_animdata_of_id(to)) {
    QKE_animdata_release(to);
  }
  AnimData *adt = QKE_animdata_of_id(from);
  if (adt && QKE_id_type_has_animdata(to)) {
    *animdata_slot(to) = QKE_animdata_duplicate(adt);
  }
  return 1;
}

static void localize_action(bAction *act)
{
  if (act) {
    QKE_id_localize_single_user(&act->id);
  }
}

static void localize_strips(ListBase *strips)
{
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips->first); strip; strip = strip->next) {
    localize_action(strip->act);
    // Reaches the strips nested inside a meta strip, to any depth; a strip without children ends
    // the recursion.
    localize_strips(&strip->strips);
  }
}

void QKE_animdata_localize_actions(AnimData *adt)
{
  if (!adt) {
    return;
  }
  localize_action(adt->action);
  localize_action(adt->tmpact);
  /* The remapping record has no layout yet: its target stays as it is. */
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
    localize_strips(&nlt->strips);
  }
}

/* ---------------------------------------------------------------------- */
/* Walking a main database                                                 */

static void foreach_in_list(ListBase *list, QKE_AnimDataVisitor visitor, void *user_data)
{
  // The next link is read after the visitor returns, so a visitor may change the record but must
  // not free or unlink the block.
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    AnimData *adt = QKE_animdata_of_id(id);
    if (adt) {
      visitor(id, adt, user_data);
    }
  }
}

void QKE_animdata_main_foreach(Main *main, QKE_AnimDataVisitor visitor, void *user_data)
{
  if (!main || !visitor) {
    return;
  }
  ListBase *lists[] = {&main->node_groups, &main->textures,  &main->lamps,     &main->materials,
                       &main->cameras,     &main->keys,      &main->metaballs, &main->curves,
                       &main->armatures,   &main->meshes,    &main->particles, &main->objects,
                       &main->worlds};
  for (ListBase *list : lists) {
    foreach_in_list(list, visitor, user_data);
  }
  for (Scene *scene = static_cast<Scene *>(main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    // A scene's node tree is reached through its scene and not through node_groups, and is visited
    // ahead of the scene's own record.
    if (scene->nodetree && scene->nodetree->adt) {
      visitor(&scene->nodetree->id, scene->nodetree->adt, user_data);
    }
    if (scene->adt) {
      visitor(&scene->id, scene->adt, user_data);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Renaming paths                                                          */

static bool path_resolves(ID *owner, const char *path)
{
  if (!owner || !path) {
    return false;
  }
  PointerRNA id_ptr, ptr;
  PropertyRNA *prop;
  // Paths are relative to the block that owns them, so the same text can resolve for one owner and
  // fail for another.
  RNA_pointer_make_for_id(owner, &id_ptr);
  return RNA_path_resolve_to_property(&id_ptr, path, &ptr, &prop);
}

/* The path with old_key (right after prefix) replaced by new_key, or the old path. */
static char *rename_path(ID *owner, const char *prefix, const char *old_key, const char *new_key,
                         char *path, int verify)
{
  if (!path) {
    return path;
  }
  const char *prefix_at = std::strstr(path, prefix);
  const char *key_at = std::strstr(path, old_key);
  // The old key must start exactly where the prefix ends. Both searches take the first occurrence,
  // so a path with the key elsewhere is left alone.
  if (!prefix_at || !key_at || prefix_at + std::strlen(prefix) != key_at) {
    return path;
  }
  // With verify, a path that still resolves names something that exists and is kept. The item
  // itself must therefore be renamed before its paths.
  if (verify && path_resolves(owner, path)) {
    return path;
  }
  const size_t before = size_t(prefix_at - path) + std::strlen(prefix);
  const char *after = key_at + std::strlen(old_key);
  // For pose.bones["Arm"].location with prefix pose.bones and new key ["Hand"], before is 10, the
  // key 8 and the rest 9: 27 characters, 28 bytes with the terminator.
  const size_t length = before + std::strlen(new_key) + std::strlen(after);
  char *result = static_cast<char *>(MEM_alloc_block(length + 1, "animdata rename path"));
  std::memcpy(result, path, before);
  std::strcpy(result + before, new_key);
  std::strcat(result, after);
  // Exactly one of the two strings is freed, so the caller must store the returned pointer and
  // drop the one it passed in.
  if (!verify || path_resolves(owner, result)) {
    MEM_free_block(path);
    return result;
  }
  MEM_free_block(result);
  return path;
}

static void rename_curves(ID *owner, ListBase *curves, const char *prefix, const char *old_key,
                          const char *new_key, int verify)
{
  for (FCurve *fcu = static_cast<FCurve *>(curves->first); fcu; fcu = fcu->next) {
    fcu->rna_path = rename_path(owner, prefix, old_key, new_key, fcu->rna_path, verify);
  }
}

static void rename_strips(ID *owner, ListBase *strips, const char *prefix, const char *old_key,
                          const char *new_key, int verify)
{
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips->first); strip; strip = strip->next) {
    if (strip->act) {
      rename_curves(owner, &strip->act->curves, prefix, old_key, new_key, verify);
    }
    // Children of a meta strip have actions of their own, whose curves need the same change.
    rename_strips(owner, &strip->strips, prefix, old_key, new_key, verify);
  }
}

void QKE_animdata_rename_paths(ID *owner, AnimData *adt, const char *prefix, const char *old_name,
                               const char *new_name, int old_index, int new_index, int verify)
{
  if (!owner || !adt || !prefix) {
    return;
  }
  char *old_key, *new_key;
  // Names give a quoted key such as ["Arm"], indices a bare one such as [3]. The indices are used
  // as soon as either name is null.
  if (old_name && new_name) {
    old_key = QVI_str_format_alloc("[\"%s\"]", old_name);
    new_key = QVI_str_format_alloc("[\"%s\"]", new_name);
  }
  else {
    old_key = QVI_str_format_alloc("[%d]", old_index);
    new_key = QVI_str_format_alloc("[%d]", new_index);
  }
  if (adt->action) {
    rename_curves(owner, &adt->action->curves, prefix, old_key, new_key, verify);
  }
  if (adt->tmpact) {
    rename_curves(owner, &adt->tmpact->curves, prefix, old_key, new_key, verify);
  }
  for (FCurve *fcu = static_cast<FCurve *>(adt->drivers.first); fcu; fcu = fcu->next) {
    fcu->rna_path = rename_path(owner, prefix, old_key, new_key, fcu->rna_path, verify);
    if (!fcu->driver) {
      continue;
    }
    // A driver holds paths on two sides: the curve's own path resolves against owner, while each
    // variable target resolves against the block it reads.
    QKE_driver_targets_foreach(fcu->driver, [&](DriverTarget &dtar) {
      dtar.rna_path = rename_path(dtar.id, prefix, old_key, new_key, dtar.rna_path, verify);
      // A target can also name its bone outside the path, in pchan_name. That copy is changed by
      // plain comparison, without the verify test, and only for object targets.
      if (std::strstr(prefix, "bones") && old_name && new_name && dtar.id &&
          QKE_id_code(dtar.id) == ID_OB && std::strcmp(dtar.pchan_name, old_name) == 0) {
        QVI_str_copy_bounded(dtar.pchan_name, new_name, sizeof(dtar.pchan_name));
      }
    });
  }
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
    rename_strips(owner, &nlt->strips, prefix, old_key, new_key, verify);
  }
  MEM_free_block(old_key);
  MEM_free_block(new_key);
}

struct RenameAllData {
  // Borrowed strings; they need to live only as long as the walk.
  const char *prefix, *old_name, *new_name;
};

static void rename_all_visitor(ID *owner, AnimData *adt, void *user_data)
{
  const RenameAllData *data = static_cast<const RenameAllData *>(user_data);
  // Verification is on because the walk also meets unrelated blocks with an equally named item:
  // their paths still resolve and stay unchanged. The zero indices play no part while both names
  // are given.
  QKE_animdata_rename_paths(owner, adt, data->prefix, data->old_name, data->new_name, 0, 0, 1);
}

void QKE_animdata_rename_paths_all(const char *prefix, const char *old_name, const char *new_name)
{
  RenameAllData data = {prefix, old_name, new_name};
  QKE_animdata_main_foreach(QKE_globals.main, rename_all_visitor, &data);
}
