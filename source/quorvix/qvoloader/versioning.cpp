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
 * The ranges up to 242 and most steps of 250 to 252 are not converted yet: each is an empty,
 * named step at its place in the sequence, so filling one in does not move any other. */

#include "versioning.h"

#include "QKE_global.h"
#include "QKE_id.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "id_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <cstdio>

QVO_VersionHooks QVO_version_hooks = {};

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
/* Versions up to 242 (not converted yet)                                  */

/* Conversions of documents up to version 228 will stand here, one step per threshold. */
static void qvo_versions_up_to_228(QVO_VersionContext * /*vc*/) {}
/* Conversions of documents of versions 230 to 242. */
static void qvo_versions_230_242(QVO_VersionContext * /*vc*/) {}

static const QVO_VersionStep qvo_steps_up_to_228[] = {
    {"<= 228 all data", qvo_test_at_most<228>, qvo_versions_up_to_228},
};
static const QVO_VersionStep qvo_steps_230_242[] = {
    {"<= 242 all data", qvo_test_at_most<242>, qvo_versions_230_242},
};

static const QVO_VersionStep *qvo_version_steps_up_to_228(int *r_count)
{
  *r_count = int(sizeof(qvo_steps_up_to_228) / sizeof(qvo_steps_up_to_228[0]));
  return qvo_steps_up_to_228;
}

static const QVO_VersionStep *qvo_version_steps_230_242(int *r_count)
{
  *r_count = int(sizeof(qvo_steps_230_242) / sizeof(qvo_steps_230_242[0]));
  return qvo_steps_230_242;
}

/* ---------------------------------------------------------------------- */
/* Versions 250 to 252                                                     */

/* Outside the window layout the steps of 250 to 252 change nothing: the records they convert are
 * not in the schema. Each empty step names the data it stands for. */

/* version < 250: packed sounds, sound actuators from their sounds, old sound strips. */
static void qvo_versions_250_sounds(QVO_VersionContext * /*vc*/) {}
/* version < 250: node-tree names, texture outputs, camera ortho flag, mesh draw flags,
 * particle render types, curve 2D flag. */
static void qvo_versions_250_data(QVO_VersionContext * /*vc*/) {}
/* before 250.1: legacy multires, material bits, texture filtering, material types and volume
 * settings, tool settings, game data from the render settings. */
static void qvo_versions_250_1(QVO_VersionContext * /*vc*/) {}
/* before 250.2: game flags from the stored file flags; object mode of disabled constraints. */
static void qvo_versions_250_2(QVO_VersionContext * /*vc*/) {}
/* before 250.4: unit scale, fluid modifier links, rotation mode, texture-map factors, audio
 * settings, gravity. */
static void qvo_versions_250_4(QVO_VersionContext * /*vc*/) {}
/* before 250.6: rotation defaults of objects and pose channels; lamp compression threshold. */
static void qvo_versions_250_6(QVO_VersionContext * /*vc*/) {}
/* before 250.7: shape-key reference data written into meshes, lattices and curves. */
static void qvo_versions_250_7(QVO_VersionContext * /*vc*/) {}
/* before 250.8: frame step, motion-blur samples, unique strip and node names, draw types;
 * for version 250 colours to linear. */
static void qvo_versions_250_8(QVO_VersionContext * /*vc*/) {}
/* before 250.9: particle select mode; for 250 with sub-version above 1 multires levels. */
static void qvo_versions_250_9(QVO_VersionContext * /*vc*/) {}
/* before 250.10: cloth velocity smoothing. */
static void qvo_versions_250_10(QVO_VersionContext * /*vc*/) {}
/* before 250.12: eye separation, motion-path settings, brush texture slots, volume scattering. */
static void qvo_versions_250_12(QVO_VersionContext * /*vc*/) {}
/* before 250.13: constraint and pose-channel limits in radians. */
static void qvo_versions_250_13(QVO_VersionContext * /*vc*/) {}
/* before 250.15: material ambient, world ambient occlusion. */
static void qvo_versions_250_15(QVO_VersionContext * /*vc*/) {}
/* before 250.17: render border, audio codec, strip volume, material shadeless flag. */
static void qvo_versions_250_17(QVO_VersionContext * /*vc*/) {}
/* before 252.1: brush curve preset, fluid flags, colour-balance lift. */
static void qvo_versions_252_1(QVO_VersionContext * /*vc*/) {}
/* before 252.2: track objects become "AutoTrack" constraints. */
static void qvo_versions_252_2(QVO_VersionContext * /*vc*/) {}

/* "= 250" inside the before 250.8 row. */
static bool qvo_test_250_before_8(const Main *main)
{
  return qvo_version_is(main, 250) && qvo_version_before(main, 250, 8);
}

static void qvo_version_mesh_deform_bind_step(QVO_VersionContext *vc)
{
  qvo_version_mesh_deform_bind(vc->main);
}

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

const QVO_VersionStep *qvo_version_steps_250_252(int *r_count)
{
  *r_count = int(sizeof(qvo_steps_250_252) / sizeof(qvo_steps_250_252[0]));
  return qvo_steps_250_252;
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
