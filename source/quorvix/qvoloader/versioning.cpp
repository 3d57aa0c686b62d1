/* The version-patching sequence and its entry.
 *
 * The sequence is the concatenation of one step table per version range, in ascending order of
 * threshold: up to 228, 230 to 242, 243 to 249, 250 to 252. A table lists its steps in the order
 * their conversions must run; steps of one threshold that only set defaults are independent,
 * but where a later step reads what an earlier one set the order is binding. Three steps run for
 * every document: the skeleton-subdivision fix of tool settings (among the steps of 243 to 249),
 * the node editors' zoom limits after the last versioned step, and the mesh-deform bind
 * conversion last of all.
 *
 * Steps whose records are not in the schema stay empty, named at their place in the sequence, so
 * filling one in does not move any other. */

#include "versioning.h"
#include "HOOK_registry.h"

#include "QKE_global.h"
#include "QKE_id.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "id_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <cstdio>

QVO_VersionHooks QVO_version_hooks = {};
HOOK_TABLE_BEGIN(QVO_VersionHooks, QVO_version_hooks)
  HOOK_SLOT(mesh_deform_compact_bind)
  HOOK_SLOT(constraint_add)
  HOOK_SLOT(track_to_axes_set)
  HOOK_SLOT(track_to_target_set)
  HOOK_SLOT(armature_rest_matrices)
  HOOK_SLOT(constraint_angles_to_radians)
HOOK_TABLE_END(QVO_version_hooks)

/* ---------------------------------------------------------------------- */
/* Services for conversions                                                */

ID *qvo_version_lookup(const QVO_VersionContext *vc, const void *old, short code)
{
  return qvo_version_lookup_for(vc, vc->lib, old, code);
}

ID *qvo_version_lookup_for(const QVO_VersionContext *vc, const Library *lib, const void *old,
                           short code)
{
  if (!vc->fd || !old) {
    return nullptr;
  }
  return qvo_map_lookup_lib(vc->fd->libmap, old, lib, code);
}

void qvo_version_enter_libmap(const QVO_VersionContext *vc, ID *id)
{
  if (!vc->fd || !id) {
    return;
  }
  qvo_map_insert(vc->fd->libmap, id, id, QKE_id_code(id));
}

int qvo_version_debug(void)
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) ? 1 : 0;
}
/* ---------------------------------------------------------------------- */
/* Every document, last: mesh-deform bind data                             */

/* Without the modifiers' compaction the old form stays as it is: cage coordinates without
 * compact influences would be a half-converted binding. */
void qvo_version_mesh_deform_bind(Main *main)
{
  if (!QVO_version_hooks.mesh_deform_compact_bind) {
    return;
  }
  for (Object *ob : qvo_list<Object>(main->objects)) {
    for (ModifierData *md : qvo_list<ModifierData>(ob->modifiers)) {
      if (md->type != MODIFIER_TYPE_MESHDEFORM) {
        continue;
      }
      MeshDeformModifierData *mmd = reinterpret_cast<MeshDeformModifierData *>(md);
      if (!mmd->bindcos) {
        continue;
      }
      if (mmd->bindcagecos) {
        MEM_free_block(mmd->bindcagecos);
      }
      mmd->bindcagecos = mmd->bindcos;
      mmd->bindcos = nullptr;
      QVO_version_hooks.mesh_deform_compact_bind(md);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* The sequence                                                            */

typedef const QVO_VersionStep *(*qvo_StepTableFn)(int *r_count);

static const qvo_StepTableFn qvo_version_ranges[] = {
    qvo_version_steps_up_to_228,
    qvo_version_steps_230_242,
    qvo_version_steps_243_249,
    qvo_version_steps_250_252,
};

int qvo_version_step_count(void)
{
  int total = 0;
  for (qvo_StepTableFn range : qvo_version_ranges) {
    int count = 0;
    range(&count);
    total += count;
  }
  return total;
}

const QVO_VersionStep *qvo_version_step_at(int index)
{
  if (index < 0) {
    return nullptr;
  }
  for (qvo_StepTableFn range : qvo_version_ranges) {
    int count = 0;
    const QVO_VersionStep *steps = range(&count);
    if (index < count) {
      return &steps[index];
    }
    index -= count;
  }
  return nullptr;
}

void qvo_do_versions(Library *lib, Main *main, FileData *fd)
{
  /* Library mains whose document was never read carry no version: nothing in them to patch. */
  if (!main || main->versionfile == 0) {
    return;
  }
  if (qvo_version_debug()) {
    std::printf("read file %s\n  Version %d sub %d\n", fd ? fd->relabase : "",
                int(main->versionfile), int(main->subversionfile));
  }
  QVO_VersionContext vc = {lib, main, fd};
  for (qvo_StepTableFn range : qvo_version_ranges) {
    int count = 0;
    const QVO_VersionStep *steps = range(&count);
    for (int i = 0; i < count; i++) {
      if (steps[i].test(main)) {
        steps[i].convert(&vc);
      }
    }
  }
}
