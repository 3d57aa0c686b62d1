/* Particle edit tools that change hairs as a whole: remove doubles, delete, weight set and clear
 * edited, with the removal of tagged points and keys they share with the brushes. */
#include "ED_particle_ops.h"
#include "ED_particle_tool.h"
#include "particle_edit_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_path.h"
#include "QKE_particle.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_state.h"
#include "QKE_particle_system.h"
#include "QKE_report.h"
#include "QVI_kdtree.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {
// Changes hairs as a whole: removes doubles, deletes particles or keys, sets weights, rekeys,
// subdivides and clears the edit. Removal works in two steps, first tagging points or keys and
// then letting pe_remove_tagged_points or pe_remove_tagged_keys rebuild the arrays without them.
// Hair and edit data run in parallel, with particle p matching point p and the edit keys pointing
// into the hair keys, so both are replaced together. The operators then refresh lengths and
// positions where the shape changed and notify the editors.
void edit_done(bContext *C, Object *ob)
{
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_PARTICLE, ob);
}

/* After hairs or keys went away: lengths, world positions and paths of every point anew. */
void refresh_after_removal(Object *ob, PTCacheEdit *edit)
{
  // A removal moves the remaining points to new indices, so all of them are flagged for the update
  // and unflagged again afterwards, not just the hairs that lost keys.
  for (int p = 0; p < edit->point_count; p++) {
    edit->points[p].flag |= EDIT_POINT_RECALC;
  }
  pe_store_lengths(edit);
  pe_update_world_positions(ob, edit);
  for (int p = 0; p < edit->point_count; p++) {
    edit->points[p].flag &= ~EDIT_POINT_RECALC;
  }
  QKE_particle_edit_paths_free(edit);
}

void tag_key(ParticleEditToolData *data, int p, int k)
{
  data->edit->points[p].keys[k].flag |= EDIT_KEY_TAGGED;
}

void tag_point(ParticleEditToolData *data, int p)
{
  data->edit->points[p].flag |= EDIT_POINT_TAGGED;
}

bool mode_poll(bContext *C)
{
  return PE_mode_poll(C) != 0;
}

/* The hair of point p at relative time t in its own space (the particle marked rekeyed). */
void hair_path_position(ParticleEditToolData *data, int p, float t, float co[3])
{
  ParticleSystem *psys = data->edit->system;
  ParticleSimContext sim = {data->scene, data->ob, psys,
                            QKE_particlesystem_modifier(data->ob, psys), nullptr};
  // Time is relative here, with 0 at the root and 1 at the tip. The callers set PARS_REKEY on the
  // particle before asking and clear it once the new hair is in place.
  ParticleKey state = {};
  state.time = t;
  QKE_particle_on_path(&sim, p, &state, 0);
  std::memcpy(co, state.co, sizeof(state.co));
}

/* Gives point p the hair keys (count n) with fresh edit keys pointing at them. */
void replace_hair(PTCacheEdit *edit, int p, HairKey *hair, PTCacheEditKey *keys, int n)
{
  ParticleData &pa = edit->system->particles[p];
  PTCacheEditPoint &point = edit->points[p];
  // The old arrays are freed at this point, so whatever the new ones take from them, path
  // positions included, has to be copied before the call. The new arrays belong to the particle
  // and the point from here on.
  MEM_free_block(pa.hair);
  MEM_free_block(point.keys);
  pa.hair = hair;
  pa.totkey = n;
  point.keys = keys;
  point.key_count = n;
  for (int k = 0; k < n; k++) {
    // Edit keys copied from the old array still point into the freed hair, so each one is aimed at
    // its new hair key.
    keys[k].position = hair[k].co;
    keys[k].time = &hair[k].time;
  }
  point.flag |= EDIT_POINT_RECALC;
}

void free_if_set(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

// Checks that a hair can be reshaped: there must be an edit with a particle system, a particle to
// match the point, and at least one key.
int hair_edit_poll(PTCacheEdit *edit, int p)
{
  return edit && edit->system && p < edit->system->totpart && edit->points[p].key_count > 0;
}

int remove_doubles_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  PTCacheEdit *edit = PE_find_edit(scene, ob);
  ParticleSystem *psys = edit ? edit->system : nullptr;
  if (!psys || (psys->flag & PSYS_GLOBAL_HAIR)) {
    return OPERATOR_CANCELLED;
  }
  const float threshold = RNA_float_get(op->ptr, "threshold");
  DerivedMesh *dm = pe_emitter_mesh(ob, psys);
  int total = 0;
  // Passes repeat until one removes nothing, because a query returns at most 10 neighbours and a
  // crowded spot can hide doubles from a single pass. The tree is rebuilt each time, as a removal
  // shifts the indices.
  for (;;) {
    const int count = edit->point_count < psys->totpart ? edit->point_count : psys->totpart;
    KDTree *tree = QVI_kdtree_create(count);
    if (!tree) {
      // Running out of memory ends the search but keeps what earlier passes removed, so total may
      // still be above zero and the refresh below is still needed.
      std::fprintf(stderr, "particle edit: no memory to look for double particles\n");
      break;
    }
    /* The root in object space of a point with a selected key. */
    auto selected_root = [&](int p, float co[3]) {
      if (!pe_point_has_selected_key(&edit->points[p]) || psys->particles[p].totkey <= 0) {
        return false;
      }
      float mat[4][4];
      QKE_particle_hair_to_object_matrix(ob, dm, psys->part->from, &psys->particles[p], mat);
      QVI_m4_transform_point_to(co, mat, psys->particles[p].hair[0].co);
      return true;
    };
    float co[3];
    for (int p = 0; p < count; p++) {
      if (selected_root(p, co)) {
        // Roots are stored under their point index, and points without a selected key are left
        // out, so an unselected hair is neither removed nor a reason to remove another.
        QVI_kdtree_add_point(tree, p, co, nullptr);
      }
    }
    QVI_kdtree_build(tree);
    for (int p = 0; p < count; p++) {
      if (!selected_root(p, co)) {
        continue;
      }
      KDTreeNearestHit hits[10];
      const int found = QVI_kdtree_find_n_nearest(tree, 10, co, nullptr, hits);
      for (int n = 0; n < found; n++) {
        // Only a neighbour with a higher index counts, which rules out the point itself and keeps
        // one of each pair. If 3 and 7 coincide, 3 sees 7 and is tagged, while 7 sees only 3 and
        // stays.
        if (hits[n].index > p && hits[n].dist < threshold) {
          edit->points[p].flag |= EDIT_POINT_TAGGED;
          break;
        }
      }
    }
    QVI_kdtree_delete(tree);
    // Mirror is passed as 0, so just the doubles found are removed and not their mirrored
    // partners.
    const int removed = pe_remove_tagged_points(psys, ob, 0);
    total += removed;
    if (!removed) {
      break;
    }
  }
  if (!total) {
    return OPERATOR_CANCELLED;
  }
  refresh_after_removal(ob, edit);
  QKE_report_list_add_formatted(op->reports, RPT_INFO, "Remove %d double particles.", total);
  edit_done(C, ob);
  return OPERATOR_FINISHED;
}

int delete_exec(bContext *C, wmOperator *op)
{
  ParticleEditToolData data;
  pe_tool_data_init(&data, C);
  PTCacheEdit *edit = data.edit;
  if (!edit || !edit->system) {
    return OPERATOR_CANCELLED;
  }
  // The value 1 is the KEY entry of the enum in PARTICLE_OT_delete, so the two must change
  // together. Key removal looks up the mirror setting itself, while point removal is told.
  if (RNA_enum_get(op->ptr, "type") == 1) {
    pe_foreach_selected_key(&data, tag_key);
    pe_remove_tagged_keys(data.ob, edit->system);
  }
  else {
    pe_foreach_selected_point(&data, tag_point);
    pe_remove_tagged_points(edit->system, data.ob, PE_mesh_mirror_enabled(data.ob));
  }
  refresh_after_removal(data.ob, edit);
  edit_done(C, data.ob);
  return OPERATOR_FINISHED;
}

int weight_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  PTCacheEdit *edit = PE_find_edit(scene, ob);
  const ParticleEditSettings *pset = PE_scene_settings(scene);
  ParticleSystem *psys = edit ? edit->system : nullptr;
  /* Without an active brush there is no strength to set. */
  if (!psys || !pset || pset->brushtype < 0 || pset->brushtype >= PE_TOT_BRUSH) {
    return OPERATOR_CANCELLED;
  }
  const float strength = pset->brush[pset->brushtype].strength;
  const float f = RNA_float_get(op->ptr, "factor");
  // Both counts bound the loop, because the selection is read from the edit points and the weight
  // written to the particles' hair.
  for (int p = 0; p < edit->point_count && p < psys->totpart; p++) {
    const PTCacheEditPoint &point = edit->points[p];
    if (point.flag & EDIT_POINT_HIDDEN) {
      continue;
    }
    ParticleData &pa = psys->particles[p];
    for (int k = 0; k < point.key_count && k < pa.totkey; k++) {
      const short flag = point.keys[k].flag;
      if ((flag & EDIT_KEY_SELECTED) && !(flag & EDIT_KEY_HIDDEN)) {
        // Blends from the old weight towards the brush strength. With weight 0.2, strength 0.8 and
        // factor 0.5 the result is 0.1 + 0.4 = 0.5; factor 1 sets the strength itself and factor 0
        // changes nothing.
        pa.hair[k].weight = (1.0f - f) * pa.hair[k].weight + f * strength;
      }
    }
  }
  edit_done(C, ob);
  return OPERATOR_FINISHED;
}

int edited_clear_exec(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_active_object(C);
  ParticleSystem *psys = QKE_particlesystem_current(ob);
  if (psys && psys->edit) {
    PE_free_edit_data(psys->edit);
    // Both pointers are cleared straight after the free, before the reset and the depsgraph tag,
    // so nothing that runs later finds the freed edit.
    psys->edit = nullptr;
    psys->free_edit = nullptr;
    psys->recalc |= PSYS_RECALC_RESET;
    // Once the edit is gone the system no longer counts as edited, and its hair no longer counts
    // as global.
    psys->flag &= ~(PSYS_EDITED | PSYS_GLOBAL_HAIR);
    QKE_particlesystem_reset(psys, PSYS_RESET_DEPSGRAPH);
    edit_done(C, ob);
  }
  return OPERATOR_FINISHED;
}

void resample_callback(ParticleEditToolData *data, int p)
{
  pe_resample_hair(data, p);
}

void subdivide_callback(ParticleEditToolData *data, int p)
{
  pe_subdivide_hair(data, p);
}

/* Runs fn over the points of a hair edit, then lengths, update pass and notifier. */
int reshape_exec(bContext *C, int totrekey, void (*foreach)(ParticleEditToolData *, PEPointFn),
                 PEPointFn fn)
{
  ParticleEditToolData data;
  pe_tool_data_init(&data, C);
  if (!data.edit) {
    return OPERATOR_CANCELLED;
  }
  // An edit without a particle system has no hair to reshape; it skips to the notifier and still
  // reports finished.
  if (data.edit->system) {
    // The count is handed over in the record, since the point callback takes only the record and
    // an index.
    data.totrekey = totrekey;
    foreach(&data, fn);
    pe_store_lengths(data.edit);
    PE_update_after_edit(data.scene, data.ob, 1);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_PARTICLE, data.ob);
  return OPERATOR_FINISHED;
}

int rekey_exec(bContext *C, wmOperator *op)
{
  return reshape_exec(C, RNA_int_get(op->ptr, "keys"), pe_foreach_selected_point,
                      resample_callback);
}

int subdivide_exec(bContext *C, wmOperator *)
{
  // Visits all points, not just selected ones, because pe_subdivide_hair itself skips hairs
  // without two neighbouring selected keys. The 0 is a filler, as subdividing does not read
  // totrekey.
  return reshape_exec(C, 0, pe_foreach_point, subdivide_callback);
}

void define(wmOperatorType *ot, const char *ui_name, const char *idname,
            int (*exec)(bContext *, wmOperator *), bool (*poll)(bContext *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->on_exec = exec;
  ot->on_poll = poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

}  // namespace

void pe_resample_hair(ParticleEditToolData *data, int p)
{
  PTCacheEdit *edit = data->edit;
  const int c = data->totrekey;
  // Fewer than 2 keys cannot hold both a root and a tip, and c - 1 is a divisor below.
  if (!hair_edit_poll(edit, p) || c < 2) {
    return;
  }
  ParticleSystem *psys = edit->system;
  ParticleData &pa = psys->particles[p];
  const int n = pa.totkey;
  // Both arrays are obtained before the hair is touched, so a failed allocation leaves it as it
  // was.
  HairKey *hair = MEM_calloc_array<HairKey>(size_t(c), "Hair re-key keys");
  PTCacheEditKey *keys = MEM_calloc_array<PTCacheEditKey>(size_t(c), "Hair re-key edit keys");
  if (!hair || !keys) {
    std::fprintf(stderr, "particle edit: no memory to rekey a hair of \"%s\"\n", psys->name);
    free_if_set(hair);
    free_if_set(keys);
    return;
  }
  pa.flag |= PARS_REKEY;
  // Root and tip are copied whole and stay exactly where they were; only the keys between them are
  // sampled anew.
  hair[0] = pa.hair[0];
  hair[c - 1] = pa.hair[n - 1];
  const float step = (hair[c - 1].time - hair[0].time) / float(c - 1);
  for (int k = 1; k < c - 1; k++) {
    // The old hair must still be in place here, as the new keys are read off its path at even
    // steps. With c = 5 they sit at 0.25, 0.5 and 0.75, and with times from 0 to 100 they get 25,
    // 50 and 75.
    hair_path_position(data, p, float(k) / float(c - 1), hair[k].co);
    hair[k].time = hair[0].time + float(k) * step;
  }
  replace_hair(edit, p, hair, keys, c);
  const short world = (psys->flag & PSYS_GLOBAL_HAIR) ? 0 : EDIT_KEY_WORLD;
  for (int k = 0; k < c; k++) {
    // The flags start afresh, so the selection of the old keys is not carried over. Global hair
    // goes without the world bit, which makes pe_key_position read the hair coordinates directly.
    keys[k].flag = world;
  }
  pa.flag &= ~PARS_REKEY;
}

// Puts a new key in the middle of each pair of neighbouring selected keys. Returns the hair's key
// count afterwards, which is the old count if there was no such pair or no memory, and 0 if the
// hair cannot be edited.
int pe_subdivide_hair(ParticleEditToolData *data, int p)
{
  PTCacheEdit *edit = data->edit;
  if (!hair_edit_poll(edit, p)) {
    return 0;
  }
  ParticleSystem *psys = edit->system;
  ParticleData &pa = psys->particles[p];
  PTCacheEditPoint &point = edit->points[p];
  const int n = point.key_count < pa.totkey ? point.key_count : pa.totkey;
  auto pair_selected = [&](int k) {
    return (point.keys[k].flag & EDIT_KEY_SELECTED) && (point.keys[k + 1].flag & EDIT_KEY_SELECTED);
  };
  int pairs = 0;
  // Counting the pairs first gives the exact array size: 4 keys with the last 3 selected have 2
  // pairs and need 6 places.
  for (int k = 0; k + 1 < n; k++) {
    pairs += pair_selected(k) ? 1 : 0;
  }
  if (n < 2 || !pairs) {
    return n;
  }
  HairKey *hair = MEM_calloc_array<HairKey>(size_t(n + pairs), "Hair subdivide keys");
  PTCacheEditKey *keys =
      MEM_calloc_array<PTCacheEditKey>(size_t(n + pairs), "Hair subdivide edit keys");
  if (!hair || !keys) {
    std::fprintf(stderr, "particle edit: no memory to subdivide a hair of \"%s\"\n",
                 psys->name);
    free_if_set(hair);
    free_if_set(keys);
    return n;
  }
  pa.flag |= PARS_REKEY;
  const float last_time = pa.hair[n - 1].time;
  const short world = (psys->flag & PSYS_GLOBAL_HAIR) ? 0 : EDIT_KEY_WORLD;
  int out = 0;
  for (int k = 0; k + 1 < n; k++) {
    hair[out] = pa.hair[k];
    keys[out++] = point.keys[k];
    if (pair_selected(k)) {
      HairKey &mid = hair[out];
      mid.time = (pa.hair[k].time + pa.hair[k + 1].time) * 0.5f;
      // The path wants relative time, so the middle time is divided by that of the last key:
      // between 0 and 50 with a last time of 100 it is 25, or 0.25. A last time of 0 would divide
      // by zero and falls back to the root.
      hair_path_position(data, p, last_time != 0.0f ? mid.time / last_time : 0.0f, mid.co);
      mid.weight = 0.0f;
      // New keys start out selected, so subdividing again splits the same stretch further.
      keys[out++].flag = short(EDIT_KEY_SELECTED | world);
    }
  }
  // The loop copies the first key of each pair, so the last key has to be added by itself.
  hair[out] = pa.hair[n - 1];
  keys[out++] = point.keys[n - 1];
  replace_hair(edit, p, hair, keys, out);
  pa.flag &= ~PARS_REKEY;
  return out;
}

// Rebuilds the particle and point arrays without the tagged points and returns how many went. A
// return of 0 means there was no edit, nothing was tagged or memory ran out; the arrays are then
// unchanged.
int pe_remove_tagged_points(ParticleSystem *psys, Object *ob, int mirror)
{
  PTCacheEdit *edit = psys ? psys->edit : nullptr;
  if (!edit) {
    return 0;
  }
  const int count = edit->point_count < psys->totpart ? edit->point_count : psys->totpart;
  // Mirroring comes before the count below, so points that get tagged during it are included in
  // the array sizes.
  if (mirror) {
    DerivedMesh *dm = pe_emitter_mesh(ob, psys);
    for (int p = 0; p < count; p++) {
      if (edit->points[p].flag & EDIT_POINT_TAGGED) {
        pe_mirror_hair(nullptr, ob, dm, psys, &psys->particles[p]);
      }
    }
  }
  int removed = 0;
  for (int p = 0; p < count; p++) {
    removed += (edit->points[p].flag & EDIT_POINT_TAGGED) ? 1 : 0;
  }
  if (!removed) {
    return 0;
  }
  const int kept = count - removed;
  ParticleData *particles = nullptr;
  PTCacheEditPoint *points = nullptr;
  // When no hair is left both arrays stay null and the counts become 0, without an allocation of
  // size zero.
  if (kept > 0) {
    particles = MEM_calloc_array<ParticleData>(size_t(kept), "ParticleData array");
    points = MEM_calloc_array<PTCacheEditPoint>(size_t(kept), "PTCacheEditKey array");
    if (!particles || !points) {
      std::fprintf(stderr, "particle edit: no memory to remove %d particles of \"%s\"\n",
                   removed, psys->name);
      if (particles) {
        MEM_free_block(particles);
      }
      if (points) {
        MEM_free_block(points);
      }
      for (int p = 0; p < count; p++) {
        // The tags are withdrawn on failure, so a later removal does not delete hairs nobody asked
        // for at that time.
        edit->points[p].flag &= ~EDIT_POINT_TAGGED;
      }
      return 0;
    }
  }
  for (int p = 0, n = 0; p < count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    if (point.flag & EDIT_POINT_TAGGED) {
      if (psys->particles[p].hair) {
        MEM_free_block(psys->particles[p].hair);
      }
      if (point.keys) {
        MEM_free_block(point.keys);
      }
      continue;
    }
    // The struct copy hands the hair and key blocks over to the new arrays, so only the old outer
    // arrays are freed below. The edit keys' pointers stay valid because the hair blocks do not
    // move.
    particles[n] = psys->particles[p];
    points[n] = point;
    n++;
  }
  MEM_free_block(psys->particles);
  MEM_free_block(edit->points);
  // The partner table was made for the old set of points, and the indices have shifted, so it is
  // dropped here.
  if (edit->mirror_partners) {
    MEM_free_block(edit->mirror_partners);
    edit->mirror_partners = nullptr;
  }
  // Children belong to the old set of parents too, so they are freed and their count is set to 0
  // with them.
  if (psys->child) {
    MEM_free_block(psys->child);
    psys->child = nullptr;
  }
  psys->totchild = 0;
  psys->particles = particles;
  psys->totpart = kept;
  edit->points = points;
  edit->point_count = kept;
  return removed;
}

void pe_remove_tagged_keys(Object *ob, ParticleSystem *psys)
{
  PTCacheEdit *edit = psys ? psys->edit : nullptr;
  if (!edit) {
    return;
  }
  const int mirror = PE_mesh_mirror_enabled(ob);
  const int count = edit->point_count < psys->totpart ? edit->point_count : psys->totpart;
  auto tagged_keys = [&](const PTCacheEditPoint &point) {
    int n = 0;
    for (int k = 0; k < point.key_count; k++) {
      n += (point.keys[k].flag & EDIT_KEY_TAGGED) ? 1 : 0;
    }
    return n;
  };
  // Mirroring comes first, so keys that get tagged on the other side are counted when deciding
  // which hairs are left too short.
  if (mirror) {
    DerivedMesh *dm = pe_emitter_mesh(ob, psys);
    for (int p = 0; p < count; p++) {
      if (tagged_keys(edit->points[p])) {
        pe_mirror_hair(nullptr, ob, dm, psys, &psys->particles[p]);
      }
    }
  }
  for (int p = 0; p < count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    // A hair needs two keys to remain a hair, so one left with fewer goes entirely: of 3 keys with
    // 2 tagged one would be left and the point is tagged, while 4 keys with 2 tagged keep two and
    // stay.
    if (point.key_count - tagged_keys(point) < 2) {
      point.flag |= EDIT_POINT_TAGGED;
    }
  }
  // Short hairs leave before the keys are rebuilt. The call may replace both arrays and their
  // counts, which is why the loop below reads them again and does not use count.
  pe_remove_tagged_points(psys, ob, mirror);

  const short world = (psys->flag & PSYS_GLOBAL_HAIR) ? 0 : EDIT_KEY_WORLD;
  for (int p = 0; p < edit->point_count && p < psys->totpart; p++) {
    PTCacheEditPoint &point = edit->points[p];
    ParticleData &pa = psys->particles[p];
    const int removed = tagged_keys(point);
    if (!removed) {
      continue;
    }
    const int kept = point.key_count - removed;
    HairKey *hair = MEM_calloc_array<HairKey>(size_t(kept), "HairKeys");
    PTCacheEditKey *keys = MEM_calloc_array<PTCacheEditKey>(size_t(kept), "particle edit keys");
    if (!hair || !keys) {
      std::fprintf(stderr, "particle edit: no memory to remove keys of \"%s\"\n", psys->name);
      if (hair) {
        MEM_free_block(hair);
      }
      if (keys) {
        MEM_free_block(keys);
      }
      continue;
    }
    for (int k = 0, n = 0; k < point.key_count && k < pa.totkey; k++) {
      if (point.keys[k].flag & EDIT_KEY_TAGGED) {
        continue;
      }
      hair[n] = pa.hair[k];
      // The kept keys now live in a new block, so position and time must point there before the
      // old hair is freed.
      keys[n].position = hair[n].co;
      keys[n].time = &hair[n].time;
      keys[n].flag = world;
      n++;
    }
    MEM_free_block(pa.hair);
    MEM_free_block(point.keys);
    pa.hair = hair;
    pa.totkey = kept;
    point.keys = keys;
    point.key_count = kept;
  }
}

void PARTICLE_OT_remove_doubles(wmOperatorType *ot)
{
  define(ot, "Remove Doubles", "PARTICLE_OT_remove_doubles", remove_doubles_exec, mode_poll);
  RNA_def_float_prop(ot->props_struct, "threshold", 0.0002f, 0.0f, FLT_MAX, "Threshold",
                     "Threshold distance withing which particles are removed", 0.00001f, 0.1f);
}

void PARTICLE_OT_delete(wmOperatorType *ot)
{
  // The numbers are what delete_exec compares against. The entry with a null identifier ends the
  // list.
  static const EnumPropertyItem types[] = {{0, "PARTICLE", 0, "Particle", ""},
                                           {1, "KEY", 0, "Key", ""},
                                           {0, nullptr, 0, nullptr, nullptr}};
  define(ot, "Delete", "PARTICLE_OT_delete", delete_exec,
         [](bContext *C) { return pe_hair_mode_poll(C) != 0; });
  // Invoking opens a menu built from menu_prop, so the user picks particle or key before
  // delete_exec runs.
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", types, 0, "Type",
                               "Delete a full particle or only keys.");
}

void PARTICLE_OT_weight_set(wmOperatorType *ot)
{
  define(ot, "Weight Set", "PARTICLE_OT_weight_set", weight_set_exec, mode_poll);
  RNA_def_float_prop(ot->props_struct, "factor", 1.0f, 0.0f, 1.0f, "Factor", "", 0.0f, 1.0f);
}

void PARTICLE_OT_edited_clear(wmOperatorType *ot)
{
  define(ot, "Clear Edited", "PARTICLE_OT_edited_clear", edited_clear_exec,
         [](bContext *C) { return pe_physics_poll(C) != 0; });
}

void PARTICLE_OT_rekey(wmOperatorType *ot)
{
  define(ot, "Rekey", "PARTICLE_OT_rekey", rekey_exec, mode_poll);
  ot->on_invoke = [](bContext *C, wmOperator *op, const wmEvent *) {
    return WM_operator_exec_with_redo_popup(C, op);
  };
  // The minimum of 2 matches the limit in pe_resample_hair, which leaves the hair unchanged for
  // anything lower.
  RNA_def_int_prop(ot->props_struct, "keys", 2, 2, INT_MAX, "Number of Keys", "", 2, 100);
}

void PARTICLE_OT_subdivide(wmOperatorType *ot)
{
  define(ot, "Subdivide", "PARTICLE_OT_subdivide", subdivide_exec, mode_poll);
}
