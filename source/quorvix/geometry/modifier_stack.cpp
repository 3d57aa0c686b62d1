/*
 * Evaluates an object's modifier stack into derived meshes and keeps the results cached. Two
 * evaluators do the work, one for the object's mesh and one for an edit mesh; both carry loose
 * vertex positions through deform-only modifiers and build a mesh once another kind of modifier
 * needs one. The build functions clear the old caches, evaluate, and store the results with
 * freeOnRelease at 0, and the getters rebuild when the cache is empty or was made with too few
 * layers. The fresh evaluations skip those caches and hand their result to the caller.
 */
#include "QKE_modifier_stack.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_editderivedmesh.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_paint.h"
#include "QVI_editmesh_types.h"
#include "QVI_linklist.h"
#include "QVI_math_matrix.h"
#include "modifier_intern.h"
#include "object_types.h"
#include "scene_types.h"

#include <cstdio>
#include <cstring>

// Starts with empty slots, so a slot has to be tested before it is called, as
// QKE_mesh_caches_clear does.
QKE_ModifierStackHooks QKE_modifier_stack_hooks = {};
HOOK_TABLE_BEGIN(QKE_ModifierStackHooks, QKE_modifier_stack_hooks)
  HOOK_SLOT(sculpt_session_drop_pbvh)
  HOOK_SLOT(cloth_rest_shape_index)
HOOK_TABLE_END(QKE_modifier_stack_hooks)

static const char *const error_needs_original_data =
    "Modifier requires original data, bad stack position.";

/* Small helpers over the derived-mesh operations. */

static void qke_release(DerivedMesh *dm)
{
  if (dm) {
    dm->release(dm);
  }
}

/* Drops a mesh a cache kept. */
static void qke_release_cached(DerivedMesh *dm)
{
  if (dm) {
    // A cached mesh has freeOnRelease at 0, so that users can release it without destroying it.
    // The flag must be raised again here, or the release below would leave the mesh allocated.
    dm->freeOnRelease = 1;
    dm->release(dm);
  }
}

// Limits which layers later copies of dm take along. It has to be called before a modifier's
// apply, because that is where the layers are carried into the new mesh.
static void qke_set_only_copy(DerivedMesh *dm, CustomDataMask mask)
{
  CustomData_limit_copy_to_mask(&dm->vertData, mask);
  CustomData_limit_copy_to_mask(&dm->edgeData, mask);
  CustomData_limit_copy_to_mask(&dm->faceData, mask);
}

void qke_copy_vert_cos(DerivedMesh *dm, float (*cos)[3])
{
  if (dm->copyVertCos) {
    dm->copyVertCos(dm, cos);
    return;
  }
  // Slower way for meshes without the bulk slot: one call per vertex. With neither slot, cos is
  // not touched, so the caller has to fill it beforehand if it reads it afterwards.
  if (dm->vertCo) {
    const int count = dm->vertCount(dm);
    for (int i = 0; i < count; i++) {
      dm->vertCo(dm, i, cos[i]);
    }
  }
}

/* The positions of dm in a new array ("dfmv") and their count. */
static float (*qke_dm_vert_cos(DerivedMesh *dm, int *count_r))[3]
{
  const int count = dm->vertCount(dm);
  // The count is clamped before it is multiplied, since a negative int turned into size_t would
  // ask for a huge block. The zero fill matters too: a mesh without position slots leaves these
  // entries at the origin rather than undefined.
  float(*cos)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(count > 0 ? count : 0), "dfmv"));
  if (cos && count > 0) {
    qke_copy_vert_cos(dm, cos);
  }
  *count_r = count;
  return cos;
}

/* Sets dm's positions from cos (one per vertex of dm), and recomputes its normals when asked. */
static void qke_apply_positions(DerivedMesh *dm, float (*cos)[3], bool calc_normals)
{
  // Positions go in first because the normals are computed from them.
  CDDM_apply_vert_coords(dm, cos);
  if (calc_normals) {
    CDDM_calc_normals(dm);
  }
}

/* The data API lets a script point a corner at any vertex number; the modifiers, the drawing and
 * the renderer all index the vertices by it. Such corners are mended before the mesh is read,
 * and said so. Only the data API's writes can make them bad, and they mark the mesh: walking
 * every corner at each evaluation would cost a large mesh more than some of its modifiers. */
static void qke_mesh_corners_check(Mesh *me)
{
  if (!(me->flag & ME_CORNERS_UNCHECKED)) {
    return;
  }
  MeshCornerFault first = {};
  const int bad = QKE_mesh_corners_bound(me, &first);
  if (bad == 0) {
    return;
  }
  // The + 2 steps over the first two characters of the ID name, so "MECube" is reported as "Cube".
  std::fprintf(stderr, "Mesh \"%s\": %s %d uses vertex %d, the mesh has %d vertices; ",
               me->id.name + 2, first.element, first.index, first.vertex, me->totvert);
  // With no vertices at all there is no vertex 0 to point the corners at, which is why that case
  // reports removal instead.
  if (me->totvert > 0) {
    std::fprintf(stderr, "the corners of %d of its edges and faces now use vertex 0\n", bad);
  } else {
    std::fprintf(stderr, "its %d edges and faces are removed\n", bad);
  }
}

/* A new CDDM of the mesh, with positions applied and normals recomputed when there are any. */
static DerivedMesh *qke_dm_from_mesh(Mesh *me, Object *ob, float (*cos)[3])
{
  DerivedMesh *dm = CDDM_from_mesh(me, ob);
  // Without positions the mesh keeps the normals CDDM_from_mesh gave it. Null can come back, and
  // callers that go on to use the mesh have to allow for it.
  if (dm && cos) {
    qke_apply_positions(dm, cos, true);
  }
  return dm;
}

/* Zero-filled original-index layers on all three sets, filled 0, 1, 2 ... */
static void qke_add_identity_orig_index(DerivedMesh *dm)
{
  CustomData *sets[3] = {&dm->vertData, &dm->edgeData, &dm->faceData};
  const int counts[3] = {dm->numVerts, dm->numEdges, dm->numFaces};
  for (int s = 0; s < 3; s++) {
    // The layer is created zeroed, which would make each element claim original 0. The loop then
    // gives element i the index i: with 3 faces the face layer reads 0, 1, 2. This is only right
    // while dm still has the mesh's own elements in their own order.
    int *index = static_cast<int *>(
        CustomData_add_layer_of_type(sets[s], CDOrigIndex, CD_ZEROED, nullptr, counts[s]));
    for (int i = 0; index && i < counts[s]; i++) {
      index[i] = i;
    }
  }
}

/* Evaluation of an object in object mode.
 *
 * 1. The leading deform-only modifiers move a plain position array; no mesh is built.
 * 2. At the first modifier of another kind a CDDM is built from the mesh (with the positions),
 *    and each further modifier either moves positions again or replaces the mesh through apply.
 *    Per-modifier masks limit which layers are carried forward; an orco (and cloth-orco) mesh is
 *    run through the same modifiers beside it when a later modifier or the caller needs it.
 * 3. The positions left over are written into the final mesh once at the end. */

struct StackState {
  Scene *scene;
  Object *ob;
  Mesh *me;
  // The caller's array, remembered so that qke_drop_positions can tell it from one allocated here.
  float (*input)[3];
  float (*positions)[3]; /* deformed positions or null; the caller's input is never freed */
  // Entries in positions. It begins as the mesh's totvert, so a caller's input must have that
  // many, and it is set again whenever positions are read from a mesh.
  int count;
  // Null until the first modifier that is not deform-only. A null value therefore also means that
  // the original data is still at hand, which some modifiers insist on.
  DerivedMesh *dm;
  // Companion meshes for the orco layers. They are created on first need and owned by this state
  // until the evaluation ends.
  DerivedMesh *orco_dm;
  DerivedMesh *cloth_orco_dm;
};

static void qke_drop_positions(StackState &st)
{
  // Clears the pointer in both cases but frees only an array that was allocated during the
  // evaluation. A plain free would take the caller's input away from it.
  if (st.positions && st.positions != st.input) {
    MEM_free_block(st.positions);
  }
  st.positions = nullptr;
}

static void qke_add_weight_colours_if_asked(Object *ob, DerivedMesh *dm, CustomDataMask mask)
{
  if ((mask & CD_MASK_OF(CDWeightMCol)) && (ob->mode & OB_MODE_WEIGHT_PAINT)) {
    QKE_weight_colour_layer_add(ob, dm);
  }
}

/* Runs md on *slot (the orco or cloth-orco mesh, made from the mesh when missing) with the layers
 * of mask but without the layer it stands for. */
static void qke_apply_to_orco(StackState &st, const ModifierTypeRecord *mti, ModifierData *md,
                              DerivedMesh **slot, int layer, CustomDataMask mask,
                              int use_render_params)
{
  if (!*slot) {
    *slot = QKE_orco_dm_create(st.me, nullptr, st.ob, layer);
  }
  if (!*slot) {
    return;
  }
  // The layer mask is narrowed before apply, as for the main mesh. The last argument of apply is
  // 0, so this side run never asks for the cache that the main run may use. A null result keeps
  // the mesh in the slot as it was.
  qke_set_only_copy(*slot, mask & ~CD_MASK_OF(layer));
  DerivedMesh *ndm = mti->apply(md, st.ob, *slot, use_render_params, 0);
  if (ndm) {
    if (ndm != *slot) {
      (*slot)->release(*slot);
    }
    *slot = ndm;
  }
}

void QKE_mesh_modifiers_evaluate(Scene *scene, Object *ob, float (*input_positions)[3],
                                 DerivedMesh **deform_r, DerivedMesh **final_r,
                                 int use_render_params, int use_deform, int need_mapping,
                                 CustomDataMask mask, int index, int use_cache)
{
  if (deform_r) {
    *deform_r = nullptr;
  }
  if (!final_r) {
    return;
  }
  *final_r = nullptr;
  Mesh *me = QKE_object_mesh_data(ob);
  if (!me) {
    return;
  }
  qke_mesh_corners_check(me);

  StackState st = {scene, ob, me, input_positions, nullptr, me->totvert, nullptr, nullptr, nullptr};
  // use_deform has three meanings. Above 0 the whole stack runs, virtual modifiers included; 0
  // skips deform-only modifiers; below 0 starts at the object's own list and leaves out
  // time-dependent modifiers.
  ModifierData *first = use_deform < 0 ? static_cast<ModifierData *>(ob->modifiers.first)
                                       : QKE_object_modifiers_with_virtual(ob);
  QKE_modifiers_clear_errors(ob);
  const int required_mode = use_render_params ? MOD_MODE_RENDER : MOD_MODE_REALTIME;
  // Original indices are always requested on top of what the caller asked for.
  mask |= CD_MASK_OF(CDOrigIndex);
  // One list entry per modifier, beginning at first. md and curr must advance together, also past
  // skipped modifiers, or a modifier would be run with the mask of another one.
  LinkNode *masks = QKE_modifiers_layer_masks(scene, ob, first, mask, required_mode);
  LinkNode *curr = masks;
  ModifierData *md = first;
  bool stopped = false;

  if (use_deform) {
    // The caller's array is used directly, not copied, so deform modifiers change its contents in
    // place.
    st.positions = input_positions;
    for (; md; md = md->next, curr = curr->next) {
      const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
      if (!QKE_modifier_is_enabled(scene, md, required_mode)) {
        continue;
      }
      if (use_deform < 0 && QKE_modifier_depends_on_time(md)) {
        continue;
      }
      if (mti->kind != MODIFIER_KIND_DEFORM_ONLY) {
        // Leaves without advancing md or curr, so the next loop resumes at this very modifier with
        // its own mask.
        break;
      }
      if (!st.positions) {
        st.positions = QKE_mesh_vert_cos(me, &st.count);
      }
      if (mti->deformVerts && st.positions) {
        mti->deformVerts(md, ob, nullptr, st.positions, st.count, use_render_params, use_deform);
      }
      // The limit is inclusive: with index 2 the modifier at 2 still runs and then evaluation
      // ends. An index of -1 sets no limit. The stopped flag keeps the second loop from starting.
      if (index >= 0 && QKE_modifier_index(ob, md) >= index) {
        stopped = true;
        break;
      }
    }
    // The deform result is fixed here, after the leading deformers and before any modifier that
    // may change topology, so it still matches the mesh vertex for vertex. The positions are kept,
    // as the next phase continues from them.
    if (deform_r) {
      *deform_r = qke_dm_from_mesh(me, ob, st.positions);
    }
  } else {
    // With deformation off the starting positions are the caller's or a copy of the mesh's own, so
    // a non-null array goes into the mesh and normals are recomputed when it is built.
    st.positions = input_positions ? input_positions : QKE_mesh_vert_cos(me, &st.count);
  }

  for (md = stopped ? nullptr : md; md; md = md->next, curr = curr->next) {
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    if (!QKE_modifier_is_enabled(scene, md, required_mode)) {
      continue;
    }
    if (mti->kind == MODIFIER_KIND_DEFORM_ONLY && !use_deform) {
      continue;
    }
    // Such a modifier can only run while no mesh has been built. Once st.dm exists it gets an
    // error for the user and is passed over, and the stack goes on.
    if ((mti->flags & MOD_TYPE_NEEDS_ORIGINAL_DATA) && st.dm) {
      QKE_modifier_set_error(md, "%s", error_needs_original_data);
      continue;
    }
    if (need_mapping && !QKE_modifier_supports_mapping(md)) {
      continue;
    }
    if (use_deform < 0 && QKE_modifier_depends_on_time(md)) {
      continue;
    }
    // The orco coordinates are put on the mesh just before the modifier that reads them, taken
    // from the companion mesh that went through the earlier modifiers.
    if (st.dm && mti->requiredLayers && (mti->requiredLayers(ob, md) & CD_MASK_OF(CDOrco))) {
      QKE_orco_layer_add(st.orco_dm, st.dm, ob, nullptr, CDOrco);
    }

    if (mti->kind == MODIFIER_KIND_DEFORM_ONLY) {
      if (!st.positions) {
        // Positions are read from the current mesh, not from the original, once there is one: its
        // vertex count may differ, and st.count is updated with it.
        st.positions = st.dm ? qke_dm_vert_cos(st.dm, &st.count) : QKE_mesh_vert_cos(me, &st.count);
      }
      if (mti->deformVerts && st.positions) {
        mti->deformVerts(md, ob, st.dm, st.positions, st.count, use_render_params, use_deform);
      }
    } else {
      // What has to survive this modifier: the mask of the next one, or the caller's mask after
      // the last. It decides whether the orco meshes go through this modifier too.
      const CustomDataMask next_mask = curr->next ? QKE_modifier_mask_of(curr->next) : mask;
      if (st.dm) {
        if (st.positions) {
          // The current mesh came from some modifier and need not be a CDDM, while applying
          // positions uses CDDM calls, so a CDDM copy takes its place first.
          DerivedMesh *copy = CDDM_copy(st.dm);
          st.dm->release(st.dm);
          st.dm = copy;
          qke_apply_positions(st.dm, st.positions, true);
        }
      } else {
        st.dm = qke_dm_from_mesh(me, ob, st.positions);
        if (!st.dm) {
          continue;
        }
        qke_add_weight_colours_if_asked(ob, st.dm, mask);
        /* A particle system further down finds its faces through the original indices: left to
         * the modifiers to make, they would all say 0 and its particles would have no place. */
        if (need_mapping || (QKE_modifier_mask_of(curr) & CD_MASK_OF(CDOrigSpace))) {
          qke_add_identity_orig_index(st.dm);
        }
      }

      const CustomDataMask this_mask = QKE_modifier_mask_of(curr);
      // The limit applies to what apply copies out of st.dm, so it must be set before the call.
      qke_set_only_copy(st.dm, this_mask);
      if (this_mask & CD_MASK_OF(CDClothOrco)) {
        QKE_orco_layer_add(st.cloth_orco_dm, st.dm, ob, nullptr, CDClothOrco);
      }
      if ((this_mask & CD_MASK_OF(CDOrigSpace)) &&
          !CustomData_has_layer_type(&st.dm->faceData, CDOrigSpace)) {
        DM_face_layer_add(st.dm, CDOrigSpace, CD_DEFAULT, nullptr);
      }

      DerivedMesh *ndm =
          mti->apply ? mti->apply(md, ob, st.dm, use_render_params, use_cache) : nullptr;
      // A null result means the modifier left the mesh alone, and st.dm stays current. A modifier
      // may also return its input, which must not be released since it is still in use.
      if (ndm) {
        if (ndm != st.dm) {
          st.dm->release(st.dm);
        }
        st.dm = ndm;
        // These positions are already part of the mesh that was given to apply. Kept any longer,
        // they would overwrite the modifier's result, and after a topology change their count
        // would no longer fit.
        qke_drop_positions(st);
      }

      if (mti->apply && (next_mask & CD_MASK_OF(CDOrco))) {
        qke_apply_to_orco(st, mti, md, &st.orco_dm, CDOrco, next_mask, use_render_params);
      }
      if (mti->apply && (next_mask & CD_MASK_OF(CDClothOrco))) {
        qke_apply_to_orco(st, mti, md, &st.cloth_orco_dm, CDClothOrco, next_mask,
                          use_render_params);
      }
    }

    if (index >= 0 && QKE_modifier_index(ob, md) >= index) {
      break;
    }
    // In sculpt mode with a session, an evaluation that is not for render ends after the first
    // modifier run by this loop. The leading deformers have run by then.
    if (!use_render_params && (ob->mode & OB_MODE_SCULPT) && ob->sculpt) {
      break;
    }
  }

  // Walks the whole list from first, so modifiers that were skipped or never reached are visited
  // as well.
  for (ModifierData *t = first; t; t = t->next) {
    QKE_modifier_free_temporary_data(t);
  }

  DerivedMesh *final_dm = nullptr;
  // Positions that outlived the loop belong to deformers after the last new mesh. They are written
  // once here, into a CDDM copy, so a run of several deformers costs one normal computation
  // instead of one each.
  if (st.dm && st.positions) {
    final_dm = CDDM_copy(st.dm);
    st.dm->release(st.dm);
    qke_apply_positions(final_dm, st.positions, true);
    qke_add_weight_colours_if_asked(ob, final_dm, mask);
  } else if (st.dm) {
    final_dm = st.dm;
  } else {
    final_dm = qke_dm_from_mesh(me, ob, st.positions);
    qke_add_weight_colours_if_asked(ob, final_dm, mask);
  }

  if (mask & CD_MASK_OF(CDOrco)) {
    QKE_orco_layer_add(st.orco_dm, final_dm, ob, nullptr, CDOrco);
    if (deform_r && *deform_r) {
      // The deform mesh passed through no modifier that changes topology, so it needs no companion
      // mesh and null is given.
      QKE_orco_layer_add(nullptr, *deform_r, ob, nullptr, CDOrco);
    }
  }

  *final_r = final_dm;
  qke_release(st.orco_dm);
  qke_release(st.cloth_orco_dm);
  qke_drop_positions(st);
  QVI_linknode_free_all(masks, nullptr);
}

/* Evaluation in edit mode: the same phases on the edit mesh, with the cage taken at the cage
 * index. The cage is never changed by a later modifier: the stack continues on a copy. */

static int qke_editmesh_modifier_enabled(Scene *scene, ModifierData *md, DerivedMesh *dm)
{
  // Both bits are required: a modifier shown in the viewport but not in edit mode is skipped.
  const int required_mode = MOD_MODE_REALTIME | MOD_MODE_EDITMODE;
  if (!QKE_modifier_is_enabled(scene, md, required_mode)) {
    return 0;
  }
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
  if ((mti->flags & MOD_TYPE_NEEDS_ORIGINAL_DATA) && dm) {
    QKE_modifier_set_error(md, "%s", error_needs_original_data);
    return 0;
  }
  return 1;
}

static DerivedMesh *qke_apply_edit(const ModifierTypeRecord *mti, ModifierData *md, Object *ob,
                                   EditMesh *em, DerivedMesh *dm)
{
  // The edit-mode callback is preferred. The fallback to apply is called with neither render
  // parameters nor cache, and null means no change, as in object mode.
  if (mti->applyEdit) {
    return mti->applyEdit(md, ob, em, dm);
  }
  return mti->apply ? mti->apply(md, ob, dm, 0, 0) : nullptr;
}

void QKE_editmesh_modifiers_evaluate(Scene *scene, Object *ob, EditMesh *em, DerivedMesh **cage_r,
                                     DerivedMesh **final_r, CustomDataMask mask)
{
  if (cage_r) {
    *cage_r = nullptr;
  }
  if (!final_r) {
    return;
  }
  *final_r = nullptr;
  Mesh *me = QKE_object_mesh_data(ob);
  if (!me || !em) {
    return;
  }

  const int cage_index = QKE_modifiers_cage_index(scene, ob, nullptr, 1);
  QKE_modifiers_clear_errors(ob);
  // An index of -1 means no modifier affects the cage, so it is the bare edit mesh. The loop
  // counts from 0 and so never replaces it.
  if (cage_r && cage_index == -1) {
    *cage_r = QKE_editmesh_derived_create(em, nullptr);
  }

  ModifierData *md = QKE_object_modifiers_with_virtual(ob);
  mask |= CD_MASK_OF(CDOrigIndex);
  LinkNode *masks =
      QKE_modifiers_layer_masks(scene, ob, md, mask, MOD_MODE_REALTIME | MOD_MODE_EDITMODE);
  LinkNode *curr = masks;
  float(*positions)[3] = nullptr;
  int count = 0;
  DerivedMesh *dm = nullptr, *orco_dm = nullptr;
  // Tells whether a mesh has already been given out as the cage. From then on the caller holds it,
  // so it must be neither released nor modified here.
  auto is_cage = [&](DerivedMesh *d) { return cage_r && d && d == *cage_r; };

  for (int i = 0; md; i++, md = md->next, curr = curr->next) {
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    if (!qke_editmesh_modifier_enabled(scene, md, dm)) {
      continue;
    }
    if (dm && mti->requiredLayers && (mti->requiredLayers(ob, md) & CD_MASK_OF(CDOrco))) {
      QKE_orco_layer_add(orco_dm, dm, ob, em, CDOrco);
    }

    if (mti->kind == MODIFIER_KIND_DEFORM_ONLY) {
      if (!positions) {
        positions = dm ? qke_dm_vert_cos(dm, &count) : QKE_editmesh_vert_cos(em, &count);
      }
      if (positions) {
        if (mti->deformVertsEdit) {
          mti->deformVertsEdit(md, ob, em, dm, positions, count);
        } else if (mti->deformVerts) {
          mti->deformVerts(md, ob, dm, positions, count, 0, 0);
        }
      }
    } else {
      if (dm) {
        if (positions) {
          DerivedMesh *copy = CDDM_copy(dm);
          // The cage still belongs to the caller, so only a mesh that is not the cage is released
          // once the copy has replaced it.
          if (!is_cage(dm)) {
            dm->release(dm);
          }
          dm = copy;
          qke_apply_positions(dm, positions, true);
        } else if (is_cage(dm)) {
          // Even without new positions a copy is needed, because apply could otherwise alter or
          // replace the cage itself.
          dm = CDDM_copy(dm);
        }
      } else {
        dm = CDDM_from_editmesh(em, me);
        if (!dm) {
          continue;
        }
        if (positions) {
          qke_apply_positions(dm, positions, true);
        }
      }

      const CustomDataMask this_mask = QKE_modifier_mask_of(curr);
      if (this_mask & CD_MASK_OF(CDOrco)) {
        if (!orco_dm) {
          // The orco mesh is created from the edit mesh on first need and then passes through the
          // same apply route as dm, limited to the same layers except orco itself.
          orco_dm = QKE_orco_dm_create(me, em, ob, CDOrco);
        }
        if (orco_dm) {
          qke_set_only_copy(orco_dm, this_mask & ~CD_MASK_OF(CDOrco));
          DerivedMesh *ndm = qke_apply_edit(mti, md, ob, em, orco_dm);
          if (ndm) {
            if (ndm != orco_dm) {
              orco_dm->release(orco_dm);
            }
            orco_dm = ndm;
          }
        }
      }

      qke_set_only_copy(dm, this_mask);
      if ((this_mask & CD_MASK_OF(CDOrigSpace)) &&
          !CustomData_has_layer_type(&dm->faceData, CDOrigSpace)) {
        DM_face_layer_add(dm, CDOrigSpace, CD_DEFAULT, nullptr);
      }
      DerivedMesh *ndm = qke_apply_edit(mti, md, ob, em, dm);
      if (ndm) {
        // The branches above made sure dm is not the cage at this point, so it can be released
        // once the modifier has returned a different mesh.
        if (ndm != dm) {
          dm->release(dm);
        }
        dm = ndm;
        if (positions) {
          MEM_free_block(positions);
          positions = nullptr;
        }
      }
    }

    // Reached only by modifiers that ran, as a skipped one has already gone on to the next. The
    // cage reflects the stack up to and including this modifier.
    if (cage_r && i == cage_index) {
      if (dm && positions) {
        *cage_r = CDDM_copy(dm);
        // Normals are not recomputed for the cage here, unlike for the final mesh.
        qke_apply_positions(*cage_r, positions, false);
      } else if (dm) {
        *cage_r = dm;
      } else {
        // The new edit mesh view takes over the array it is given. Later deformers keep writing to
        // positions, so the cage gets its own duplicate; null stays null and means undeformed.
        float(*own)[3] =
            positions ? static_cast<float(*)[3]>(MEM_duplicate_block(positions)) : nullptr;
        *cage_r = QKE_editmesh_derived_create(em, own);
      }
    }
  }

  if (dm && positions) {
    *final_r = CDDM_copy(dm);
    // When dm is also the cage, the final mesh is a separate copy with the later positions, and
    // the cage stays as it was.
    if (!is_cage(dm)) {
      dm->release(dm);
    }
    qke_apply_positions(*final_r, positions, true);
  } else if (dm) {
    *final_r = dm;
  } else if (!positions && cage_r && *cage_r) {
    *final_r = *cage_r;
  } else {
    *final_r = QKE_editmesh_derived_create(em, positions);
    // The array now belongs to the final mesh, and clearing the pointer keeps the cleanup below
    // from freeing it a second time.
    positions = nullptr;
  }
  /* A cage index on a modifier that was then skipped leaves no cage: the final mesh stands in. */
  if (cage_r && !*cage_r) {
    *cage_r = *final_r;
  }

  if (mask & CD_MASK_OF(CDOrco)) {
    QKE_orco_layer_add(orco_dm, *final_r, ob, em, CDOrco);
  }
  qke_release(orco_dm);
  if (positions) {
    MEM_free_block(positions);
  }
  QVI_linknode_free_all(masks, nullptr);
}

/* Caches. */

void QKE_mesh_caches_clear(Object *ob)
{
  if (!ob) {
    return;
  }
  if (ob->bb) {
    MEM_free_block(ob->bb);
    ob->bb = nullptr;
  }
  /* So that the texture space is recomputed. */
  Mesh *me = QKE_object_mesh_data(ob);
  if (me && me->bb) {
    MEM_free_block(me->bb);
    me->bb = nullptr;
  }
  if (QKE_object_hooks.displist_free_list) {
    QKE_object_hooks.displist_free_list(&ob->disp);
  }
  // The pointers are cleared straight after the release, so the getters see an empty cache and
  // rebuild.
  qke_release_cached(ob->derivedFinal);
  ob->derivedFinal = nullptr;
  qke_release_cached(ob->derivedDeform);
  ob->derivedDeform = nullptr;
  if (ob->sculpt && QKE_modifier_stack_hooks.sculpt_session_drop_pbvh) {
    QKE_modifier_stack_hooks.sculpt_session_drop_pbvh(ob);
  }
}

void QKE_mesh_build_derived(Object *ob, Scene *scene, CustomDataMask mask)
{
  if (!ob) {
    return;
  }
  Object *active = (scene && scene->basact) ? scene->basact->object : nullptr;
  // Mapping back to the original elements is only asked for on the active object, and there only
  // with the face mask on or in vertex or weight paint. With it on, modifiers that cannot supply a
  // mapping are skipped.
  const int face_mask = QKE_paint_face_mask_enabled(ob);
  const int need_mapping =
      ob == active && (face_mask || (ob->mode & (OB_MODE_VERTEX_PAINT | OB_MODE_WEIGHT_PAINT)));

  // Must come before the evaluation, which sets both result pointers to null without releasing
  // what they held.
  QKE_mesh_caches_clear(ob);
  QKE_mesh_modifiers_evaluate(scene, ob, nullptr, &ob->derivedDeform, &ob->derivedFinal, 0, 1,
                              need_mapping, mask, -1, 1);
  if (!ob->derivedFinal) {
    return;
  }
  DM_object_bound_box_set(ob, ob->derivedFinal);
  // From here the object owns the meshes, and a release by a user leaves them in place until
  // QKE_mesh_caches_clear.
  ob->derivedFinal->freeOnRelease = 0;
  if (ob->derivedDeform) {
    ob->derivedDeform->freeOnRelease = 0;
  }
  // Recorded only after a successful build. After a failure the null final mesh alone makes the
  // next request try again.
  ob->lastDataMask = int(mask);
}

void QKE_editmesh_build_derived(Object *ob, Scene *scene, EditMesh *em, CustomDataMask mask)
{
  if (!ob || !em) {
    return;
  }
  // The object-mode caches go as well, so an object being edited does not keep meshes from before.
  QKE_mesh_caches_clear(ob);
  if (em->derived_final) {
    // Final and cage can be the same mesh, as the evaluator shares them when nothing separates
    // them. It must then be released once only, through the cage.
    if (em->derived_final != em->derived_cage) {
      qke_release_cached(em->derived_final);
    }
    em->derived_final = nullptr;
  }
  if (em->derived_cage) {
    qke_release_cached(em->derived_cage);
    em->derived_cage = nullptr;
  }

  QKE_editmesh_modifiers_evaluate(scene, ob, em, &em->derived_cage, &em->derived_final, mask);
  if (!em->derived_final) {
    return;
  }
  DM_object_bound_box_set(ob, em->derived_final);
  em->last_data_mask = mask;
  em->derived_final->freeOnRelease = 0;
  if (em->derived_cage) {
    em->derived_cage->freeOnRelease = 0;
  }
}

void QKE_object_build_derived(Scene *scene, Object *ob, EditMesh *em, CustomDataMask mask)
{
  if (em) {
    QKE_editmesh_build_derived(ob, scene, em, mask);
  } else {
    QKE_mesh_build_derived(ob, scene, mask);
  }
}

static bool qke_object_cache_lacks(Object *ob, DerivedMesh *cached, CustomDataMask mask)
{
  if (!cached) {
    return true;
  }
  // True when a requested layer was not part of the last build. With a last mask of binary 0011, a
  // request for 0001 gives 0 and the cache serves; 0101 leaves 0100 and forces a rebuild. The mask
  // then becomes 0101, so a later request for 0011 rebuilds again.
  return (mask & ~CustomDataMask(ob->lastDataMask)) != 0;
}

DerivedMesh *QKE_object_final_derived(Scene *scene, Object *ob, CustomDataMask mask)
{
  if (!ob) {
    return nullptr;
  }
  // The returned mesh stays the object's property and is only valid until the caches are next
  // cleared or rebuilt.
  if (qke_object_cache_lacks(ob, ob->derivedFinal, mask)) {
    QKE_mesh_build_derived(ob, scene, mask);
  }
  return ob->derivedFinal;
}

DerivedMesh *QKE_object_deform_derived(Scene *scene, Object *ob, CustomDataMask mask)
{
  if (!ob) {
    return nullptr;
  }
  // The same build fills both caches, so asking for the deform mesh can also replace the final
  // one.
  if (qke_object_cache_lacks(ob, ob->derivedDeform, mask)) {
    QKE_mesh_build_derived(ob, scene, mask);
  }
  return ob->derivedDeform;
}

DerivedMesh *QKE_editmesh_cage_and_final_derived(Scene *scene, Object *ob, EditMesh *em,
                                                 DerivedMesh **final_r, CustomDataMask mask)
{
  if (final_r) {
    *final_r = nullptr;
  }
  if (!em) {
    return nullptr;
  }
  // Cage and final mesh are built together with one mask, so testing the cage covers both.
  if (!em->derived_cage || (mask & ~em->last_data_mask)) {
    QKE_editmesh_build_derived(ob, scene, em, mask);
  }
  if (final_r) {
    *final_r = em->derived_final;
  }
  return em->derived_cage;
}

DerivedMesh *QKE_editmesh_cage_derived(Scene *scene, Object *ob, EditMesh *em, CustomDataMask mask)
{
  return QKE_editmesh_cage_and_final_derived(scene, ob, em, nullptr, mask);
}

/* Fresh evaluations. */

DerivedMesh *QKE_editmesh_base_derived(Object *, EditMesh *em)
{
  return em ? QKE_editmesh_derived_create(em, nullptr) : nullptr;
}

static DerivedMesh *qke_evaluate_final(Scene *scene, Object *ob, float (*positions)[3],
                                       int use_render_params, int use_deform, CustomDataMask mask,
                                       int index)
{
  DerivedMesh *final_dm = nullptr;
  // No deform result, no mapping and no cache use. The mesh is not stored on the object and
  // freeOnRelease is left alone, so the caller owns it and has to release it.
  QKE_mesh_modifiers_evaluate(scene, ob, positions, nullptr, &final_dm, use_render_params,
                              use_deform, 0, mask, index, 0);
  return final_dm;
}

DerivedMesh *QKE_mesh_view_derived(Scene *scene, Object *ob, CustomDataMask mask)
{
  return qke_evaluate_final(scene, ob, nullptr, 0, 1, mask, -1);
}

DerivedMesh *QKE_mesh_render_derived(Scene *scene, Object *ob, CustomDataMask mask)
{
  return qke_evaluate_final(scene, ob, nullptr, 1, 1, mask, -1);
}

DerivedMesh *QKE_mesh_render_derived_upto(Scene *scene, Object *ob, CustomDataMask mask, int index)
{
  return qke_evaluate_final(scene, ob, nullptr, 1, 1, mask, index);
}

DerivedMesh *QKE_mesh_derived_without_deform(Scene *scene, Object *ob, float (*input_positions)[3],
                                             CustomDataMask mask)
{
  return qke_evaluate_final(scene, ob, input_positions, 0, 0, mask, -1);
}

DerivedMesh *QKE_mesh_derived_without_virtual(Scene *scene, Object *ob, float (*input_positions)[3],
                                              CustomDataMask mask)
{
  // With -1 the virtual and the time-dependent modifiers are left out, but other deform-only ones
  // still run and write into input_positions when it is given.
  return qke_evaluate_final(scene, ob, input_positions, 0, -1, mask, -1);
}

DerivedMesh *QKE_mesh_derived_for_modifier(Scene *scene, Object *ob, ModifierData *md)
{
  // Runs one modifier alone on the plain mesh, ignoring the rest of the stack. The caller owns the
  // result, and null means the modifier could not be applied.
  Mesh *me = QKE_object_mesh_data(ob);
  const ModifierTypeRecord *mti = md ? QKE_modifier_typeinfo_get(md->type) : nullptr;
  if (!me || !mti) {
    return nullptr;
  }
  // Set here because isDisabled is called directly below, without QKE_modifier_is_enabled, which
  // is handed the scene.
  md->scene = scene;
  if (!(md->mode & MOD_MODE_REALTIME)) {
    return nullptr;
  }
  if (mti->isDisabled && mti->isDisabled(md, 0)) {
    return nullptr;
  }
  qke_mesh_corners_check(me);

  if (mti->kind == MODIFIER_KIND_DEFORM_ONLY) {
    int count = 0;
    float(*positions)[3] = QKE_mesh_vert_cos(me, &count);
    if (positions && mti->deformVerts) {
      mti->deformVerts(md, ob, nullptr, positions, count, 0, 0);
    }
    DerivedMesh *dm = qke_dm_from_mesh(me, ob, positions);
    if (positions) {
      MEM_free_block(positions);
    }
    return dm;
  }

  DerivedMesh *input = CDDM_from_mesh(me, ob);
  if (!input) {
    return nullptr;
  }
  CDDM_calc_normals(input);
  DerivedMesh *dm = mti->apply ? mti->apply(md, ob, input, 0, 0) : nullptr;
  // Covers three outcomes: a new mesh or null both release the input, while a modifier that
  // returned its input keeps it alive as the result.
  if (dm != input) {
    input->release(input);
  }
  return dm;
}

/* Mapped positions and normals. */

struct MappedCosNos {
  float *array; /* 6 floats per original vertex */
  int count;
};

static void qke_mapped_vert(void *user, int index, const float co[3], const float no_f[3],
                            const short no_s[3])
{
  MappedCosNos *map = static_cast<MappedCosNos *>(user);
  // Vertices without an original, or with one beyond the array, are dropped; the index is used for
  // addressing just below.
  if (index < 0 || index >= map->count) {
    return;
  }
  float *entry = map->array + size_t(index) * 6;
  /* The first mapped vertex of an original wins. */
  if (entry[3] != 0.0f || entry[4] != 0.0f || entry[5] != 0.0f) {
    return;
  }
  entry[0] = co[0];
  entry[1] = co[1];
  entry[2] = co[2];
  for (int k = 0; k < 3; k++) {
    // Float normals are preferred. Short ones are converted without scaling, so the length of the
    // stored normal depends on which kind the mesh supplies.
    entry[3 + k] = no_f ? no_f[k] : (no_s ? float(no_s[k]) : 0.0f);
  }
}

float *QKE_mesh_mapped_vert_cos_nos(Scene *scene, Object *ob)
{
  Mesh *me = QKE_object_mesh_data(ob);
  if (!me || me->totvert <= 0) {
    return nullptr;
  }
  DerivedMesh *dm = QKE_object_final_derived(scene, ob, CD_MASK_BAREMESH);
  if (!dm) {
    return nullptr;
  }
  MappedCosNos map = {static_cast<float *>(MEM_alloc_block_zeroed(
                          sizeof(float) * 6 * size_t(me->totvert), "vertexcosnos map")),
                      me->totvert};
  if (map.array) {
    if (dm->forEachMappedVert) {
      dm->forEachMappedVert(dm, qke_mapped_vert, &map);
    } else if (dm->vertCo && dm->vertNormal) {
      // Without a mapping function, vertex i is taken to be original i, and the smaller count
      // keeps both the mesh and the array in range. Vertex 2 fills floats 12 to 14 with its
      // position and 15 to 17 with its normal. Entries not reached stay zero.
      const int count = dm->vertCount(dm) < me->totvert ? dm->vertCount(dm) : me->totvert;
      for (int i = 0; i < count; i++) {
        dm->vertCo(dm, i, map.array + size_t(i) * 6);
        dm->vertNormal(dm, i, map.array + size_t(i) * 6 + 3);
      }
    }
  }
  // The mesh is the object's cached one, so this release does not free it. The returned array
  // belongs to the caller.
  dm->release(dm);
  return map.array;
}

/* First deformation matrices. */

int QKE_editmesh_first_deform_matrices(Scene *scene, Object *ob, EditMesh *em,
                                       float (**matrices_r)[3][3], float (**positions_r)[3])
{
  *matrices_r = nullptr;
  *positions_r = nullptr;
  if (!ob || !em) {
    return 0;
  }
  const int cage_index = QKE_modifiers_cage_index(scene, ob, nullptr, 1);
  QKE_modifiers_clear_errors(ob);
  float(*matrices)[3][3] = nullptr;
  float(*positions)[3] = nullptr;
  DerivedMesh *dm = nullptr;
  int count = 0;
  int i = 0;
  ModifierData *md = QKE_object_modifiers_with_virtual(ob);
  // Collects matrices from the unbroken run of leading deformers that can supply them, up to the
  // cage index. A cage index of -1 runs nothing, and both results stay null. Disabled modifiers do
  // not end the run.
  for (; md && i <= cage_index; i++, md = md->next) {
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    if (!qke_editmesh_modifier_enabled(scene, md, dm)) {
      continue;
    }
    if (mti->kind != MODIFIER_KIND_DEFORM_ONLY || !mti->deformMatricesEdit) {
      break;
    }
    if (!matrices) {
      // Created at the first usable modifier only, so a stack without one allocates nothing.
      dm = QKE_editmesh_derived_create(em, nullptr);
      positions = QKE_editmesh_vert_cos(em, &count);
      matrices = static_cast<float(*)[3][3]>(
          MEM_alloc_block_zeroed(sizeof(float[3][3]) * size_t(count > 0 ? count : 0), "defmats"));
      for (int a = 0; matrices && a < count; a++) {
        // Identity is the neutral start: a vertex that no modifier touches ends up with no
        // deformation.
        QVI_m3_identity(matrices[a]);
      }
    }
    if (matrices && positions) {
      mti->deformMatricesEdit(md, ob, em, dm, positions, matrices, count);
    }
  }

  int left = 0;
  // Continues from the modifier that ended the first loop and counts the correctable deformers the
  // matrices do not include. With a cage index of 3, matrices from 0 and 1, a subdivision at 2 and
  // a correctable deformer at 3, the result is 1; 0 means none are left over.
  for (; md && i <= cage_index; md = md->next, i++) {
    if (qke_editmesh_modifier_enabled(scene, md, dm) && QKE_modifier_is_correctable_deform(md)) {
      left++;
    }
  }
  // The mesh was only needed as input for the callbacks, while both arrays pass to the caller, who
  // has to free them.
  qke_release(dm);
  *matrices_r = matrices;
  *positions_r = positions;
  return left;
}

/* Core kernel slots. */

static void qke_hook_mesh_make_derived(Scene *scene, Object *ob, EditMesh *em, int mask)
{
  // The kernel slots carry the layer mask as a plain int, so these two wrappers convert it before
  // calling the real functions.
  QKE_object_build_derived(scene, ob, em, CustomDataMask(mask));
}

static DerivedMesh *qke_hook_mesh_render_derived(Scene *scene, Object *ob, int mask)
{
  return QKE_mesh_render_derived(scene, ob, CustomDataMask(mask));
}

void qke_modifier_stack_register_kernel_hooks(void)
{
  HOOK_SET(QKE_object_eval_hooks, mesh_make_derived, qke_hook_mesh_make_derived);
  HOOK_SET(QKE_object_eval_hooks, mesh_render_derived, qke_hook_mesh_render_derived);
}
