/* Curve points with their Bezier handles, lattice points, metaball elements and particle keys
 * as transform elements, and the particle keys written back after each step. */
#include "transform.h"

#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "ED_particle.h"

#include "curve_types.h"
#include "lattice_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>

/* Curve.drawflag: handles are not shown. */
constexpr int TRANS_CU_HIDE_HANDLES = 0x1;
/* MetaElem.flag */
constexpr int TRANS_MB_SELECT = 0x1;
// Decides which field the element's value points to in trans_mball_create: rad when the bit is
// set, s when it is clear.
constexpr int TRANS_MB_SCALE_RAD = 0x10;
/* PTCacheEditPoint.flag while a run moves the point. */
constexpr int TRANS_PE_POINT_TRANSFORM = 0x4;
/* The smallest change of a key that counts with proportional editing. */
constexpr float TRANS_PE_KEY_EPSILON = 0.0001f;

/* The edit object's rotation and scale for elements of its data. */
static void trans_edit_space_set(const TransInfo *t, TransData *td)
{
  // Only the 3x3 part of the object matrix is kept, so translation does not enter these
  // conversions.
  QVI_m3_from_m4(td->to_global, t->obedit->obmat);
  // An object scaled to zero on an axis has no inverse. Identity is used then, so from_global no
  // longer undoes to_global for that object.
  if (!QVI_m3_invert(td->from_global, td->to_global)) {
    QVI_m3_identity(td->from_global);
  }
  QVI_m3_identity(td->axes);
}

// Gives null when the allocation fails, and t->elements is then null as well. Callers leave before
// this when nothing is selected, and set t->count only after it succeeds.
static TransData *trans_elements_alloc(TransInfo *t, int count, const char *tag)
{
  t->elements = static_cast<TransData *>(
      MEM_alloc_block_zeroed(sizeof(TransData) * size_t(count), tag));
  return t->elements;
}

/* ---- Curves ---- */

void trans_curve_handle_types_save(TransData *td, BezTriple *bezt)
{
  auto *record = static_cast<TransDataCurveHandleFlags *>(
      MEM_alloc_block_zeroed(sizeof(TransDataCurveHandleFlags), "CuHandle Data"));
  // A failed allocation is tolerated: the element stays without TDF_BEZTRIPLE and without a
  // record, and the transform goes on.
  if (!record) {
    return;
  }
  td->flag |= TDF_BEZTRIPLE;
  record->ih1 = char(bezt->h1);
  record->ih2 = char(bezt->h2);
  // These addresses point into the nurb's own point array, so the record holds only while that
  // array stays where it is. The copies in ih1 and ih2 keep the types as they were at this moment.
  record->h1 = reinterpret_cast<char *>(&bezt->h1);
  record->h2 = reinterpret_cast<char *>(&bezt->h2);
  td->handle_types = record;
}

// Must apply the same conditions as trans_curve_create, because the result sizes the array that
// function fills without a bounds check. Gives 0 when nothing is selected, even with proportional
// editing, where unselected points would otherwise count.
static int trans_curve_count(const TransInfo *t, const ListBase *nurbs, bool handles_hidden)
{
  const bool prop = (t->flag & TF_PROP_EDIT) != 0;
  int count = 0, selected = 0;
  for (const Nurb *nu = static_cast<const Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER) {
      for (int a = 0; a < nu->pntsu; a++) {
        const BezTriple *bezt = &nu->bezt[a];
        if (bezt->hide) {
          continue;
        }
        int taken = 0;
        // With handles hidden, the middle bit decides for all three parts. A point with only f1
        // and f3 set counts 0 here, but 2 when handles are shown.
        if (handles_hidden) {
          taken = (bezt->f2 & 1) ? 3 : 0;
        }
        else {
          taken = (bezt->f1 & 1) + (bezt->f2 & 1) + (bezt->f3 & 1);
        }
        selected += taken;
        count += prop ? 3 : taken;
      }
    }
    else if (nu->bp) {
      for (int a = 0; a < nu->pntsu * nu->pntsv; a++) {
        const BPoint *bp = &nu->bp[a];
        if (bp->hide) {
          continue;
        }
        const int taken = (bp->f1 & 1) ? 1 : 0;
        selected += taken;
        count += prop ? 1 : taken;
      }
    }
  }
  return selected ? count : 0;
}

/* Closes the run of elements that began at head (with proportional editing). */
static void trans_curve_run_close(const TransInfo *t, TransData *&head, TransData *next)
{
  // The upper bound is inclusive, hence next - 1. The head < next test skips empty runs, such as
  // those between two hidden points in a row.
  if ((t->flag & TF_PROP_EDIT) && head < next) {
    trans_curve_connected_distances(head, next - 1);
  }
  head = next;
}

// The center is passed apart from loc because a Bezier handle takes its knot, vec[1], as center,
// while knots and plain points use their own position. The flag is overwritten here, so further
// flags must be added after this call.
static TransData *trans_curve_point(TransInfo *t, TransData *td, float *loc, const float center[3],
                                    bool selected)
{
  td->loc = loc;
  QVI_v3_copy(td->loc_init, loc);
  QVI_v3_copy(td->center, center);
  td->flag = selected ? TDF_SELECTED : 0;
  td->extension = nullptr;
  td->value = nullptr;
  trans_edit_space_set(t, td);
  return td;
}

void trans_curve_create(bContext * /*C*/, TransInfo *t)
{
  // Cleared first so that each early return leaves the run with no elements.
  t->count = 0;
  auto *cu = static_cast<Curve *>(t->obedit->data);
  if (!cu || !cu->editnurb) {
    return;
  }
  const bool handles_hidden = (cu->drawflag & TRANS_CU_HIDE_HANDLES) != 0;
  const bool prop = (t->flag & TF_PROP_EDIT) != 0;
  const int count = trans_curve_count(t, cu->editnurb, handles_hidden);
  if (count == 0 || !trans_elements_alloc(t, count, "TransObData(Curve EditMode)")) {
    return;
  }
  t->count = count;
  TransData *td = t->elements;
  TransData *head = td;
  for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER) {
      for (int a = 0; a < nu->pntsu; a++) {
        BezTriple *bezt = &nu->bezt[a];
        if (bezt->hide) {
          // A hidden point ends the run, so distances along the curve are not measured across it.
          trans_curve_run_close(t, head, td);
          continue;
        }
        const bool key_selected = (bezt->f2 & 1) != 0;
        // One record is enough for all three parts of a point, as it covers both handle types. It
        // goes to the first handle that becomes an element, or to the knot if neither handle does.
        TransDataCurveHandleFlags *record = nullptr;
        if (prop || (!handles_hidden && (bezt->f1 & 1)) || (handles_hidden && key_selected)) {
          trans_curve_point(t, td, bezt->vec[0], bezt->vec[1],
                            handles_hidden ? key_selected : (bezt->f1 & 1) != 0);
          // Has to follow trans_curve_point, which would wipe TDF_BEZTRIPLE from the flag.
          trans_curve_handle_types_save(td, bezt);
          record = td->handle_types;
          td++;
        }
        if (prop || key_selected) {
          trans_curve_point(t, td, bezt->vec[1], bezt->vec[1], key_selected);
          // In other modes a Bezier knot keeps the null value set by trans_curve_point, unlike the
          // plain points below.
          if (t->mode == TFM_CURVE_SHRINKFATTEN) {
            td->value = &bezt->radius;
            td->value_init = bezt->radius;
          }
          else if (t->mode == TFM_TILT) {
            td->value = &bezt->alfa;
            td->value_init = bezt->alfa;
          }
          // Tells whether a handle of this point is an element too. With only f2 set none is, so
          // the knot takes the record; with f2 and f3 set the knot leaves it to the right handle.
          const bool handle_taken = prop || (handles_hidden && key_selected) ||
                                    (!handles_hidden && ((bezt->f1 & 1) || (bezt->f3 & 1)));
          if (!handle_taken && !record) {
            trans_curve_handle_types_save(td, bezt);
            record = td->handle_types;
          }
          td++;
        }
        if (prop || (!handles_hidden && (bezt->f3 & 1)) || (handles_hidden && key_selected)) {
          trans_curve_point(t, td, bezt->vec[2], bezt->vec[1],
                            handles_hidden ? key_selected : (bezt->f3 & 1) != 0);
          if (!record) {
            trans_curve_handle_types_save(td, bezt);
            record = td->handle_types;
          }
          td++;
        }
      }
      trans_curve_run_close(t, head, td);
      // Runs after the elements of this nurb exist, so the saved handle types are those from
      // before the call. Radius and tilt modes work on the knot's value, and the handle test is
      // left out for them.
      if (t->mode != TFM_CURVE_SHRINKFATTEN && t->mode != TFM_TILT) {
        QKE_nurb_test_handles(nu);
      }
    }
    else if (nu->bp) {
      for (int a = 0; a < nu->pntsu * nu->pntsv; a++) {
        BPoint *bp = &nu->bp[a];
        if (bp->hide) {
          trans_curve_run_close(t, head, td);
          continue;
        }
        if (!prop && !(bp->f1 & 1)) {
          // The run need not be closed at an unselected point: without proportional editing no
          // distances are computed.
          continue;
        }
        trans_curve_point(t, td, bp->vec, bp->vec, (bp->f1 & 1) != 0);
        // Resize uses the radius here as well, which it does not for Bezier knots. Every other
        // mode gets alfa, whether or not it is a tilt.
        if (t->mode == TFM_CURVE_SHRINKFATTEN || t->mode == TFM_RESIZE) {
          td->value = &bp->radius;
          td->value_init = bp->radius;
        }
        else {
          td->value = &bp->alfa;
          td->value_init = bp->alfa;
        }
        td++;
      }
      trans_curve_run_close(t, head, td);
    }
  }
  t->count = int(td - t->elements);
}

/* ---- Lattices ---- */

void trans_lattice_create(bContext * /*C*/, TransInfo *t)
{
  t->count = 0;
  auto *lt = static_cast<Lattice *>(t->obedit->data);
  // The points come from the edit copy, editlatt, not from the lattice that owns it.
  Lattice *edit = lt ? lt->editlatt : nullptr;
  if (!edit || !edit->def) {
    return;
  }
  const bool prop = (t->flag & TF_PROP_EDIT) != 0;
  const int total = edit->pntsu * edit->pntsv * edit->pntsw;
  int count = 0, selected = 0;
  for (int a = 0; a < total; a++) {
    const BPoint *bp = &edit->def[a];
    if (bp->hide) {
      continue;
    }
    selected += (bp->f1 & 1) ? 1 : 0;
    count += (prop || (bp->f1 & 1)) ? 1 : 0;
  }
  // Proportional editing alone is not enough: without a selected point there is nothing to follow,
  // so no elements are made.
  if (selected == 0 || !trans_elements_alloc(t, count, "TransObData(Lattice EditMode)")) {
    return;
  }
  TransData *td = t->elements;
  for (int a = 0; a < total; a++) {
    BPoint *bp = &edit->def[a];
    if (bp->hide || (!prop && !(bp->f1 & 1))) {
      continue;
    }
    trans_curve_point(t, td, bp->vec, bp->vec, (bp->f1 & 1) != 0);
    td++;
  }
  t->count = int(td - t->elements);
}

/* ---- Metaballs ---- */

void trans_mball_create(bContext * /*C*/, TransInfo *t)
{
  t->count = 0;
  auto *mb = static_cast<MetaBall *>(t->obedit->data);
  if (!mb || !mb->editelems) {
    return;
  }
  const bool prop = (t->flag & TF_PROP_EDIT) != 0;
  int count = 0, selected = 0;
  for (MetaElem *ml = static_cast<MetaElem *>(mb->editelems->first); ml; ml = ml->next) {
    selected += (ml->flag & TRANS_MB_SELECT) ? 1 : 0;
    count++;
  }
  // Proportional editing takes every element, otherwise only the selected ones. With 5 elements of
  // which 2 are selected, count is 5 or 2.
  if (!prop) {
    count = selected;
  }
  if (selected == 0 || !trans_elements_alloc(t, count, "TransObData(MBall EditMode)")) {
    return;
  }
  t->extensions = static_cast<TransExtension *>(MEM_alloc_block_zeroed(
      sizeof(TransExtension) * size_t(count), "MetaElement_TransExtension"));
  // Elements without their extensions are of no use here, so both arrays are given up and t->count
  // stays 0.
  if (!t->extensions) {
    MEM_free_block(t->elements);
    t->elements = nullptr;
    return;
  }
  int filled = 0;
  for (MetaElem *ml = static_cast<MetaElem *>(mb->editelems->first); ml && filled < count;
       ml = ml->next)
  {
    const bool sel = (ml->flag & TRANS_MB_SELECT) != 0;
    if (!prop && !sel) {
      continue;
    }
    TransData *td = &t->elements[filled];
    TransExtension *ext = &t->extensions[filled];
    filled++;
    // Writes to loc[1] and loc[2] land in y and z, so the three floats must stay next to each
    // other in MetaElem. The same holds for expx, expy and expz below.
    td->loc = &ml->x; /* with y and z */
    QVI_v3_copy(td->loc_init, td->loc);
    QVI_v3_copy(td->center, td->loc);
    td->flag = sel ? (TDF_SELECTED | TDF_USEQUAT | TDF_SINGLESIZE) : TDF_USEQUAT;
    td->value = (ml->flag & TRANS_MB_SCALE_RAD) ? &ml->rad : &ml->s;
    td->value_init = *td->value;
    trans_edit_space_set(t, td);
    td->extension = ext;
    ext->size = &ml->expx; /* with expy and expz */
    QVI_v3_copy(ext->size_init, ext->size);
    ext->quat = ml->quat;
    QVI_v4_copy(ext->quat_init, ml->quat);
    ext->rot = nullptr;
  }
  t->count = filled;
}

/* ---- Particle keys ---- */

static Object *trans_particle_object(const TransInfo *t)
{
  // Particle elements belong to the active object of the scene, not to t->obedit as in the other
  // functions here.
  return (t->scene && t->scene->basact) ? t->scene->basact->object : nullptr;
}

static PTCacheEdit *trans_particle_edit_of(Scene *scene, Object *ob)
{
  if (!ob || !scene) {
    return nullptr;
  }
  return PE_find_edit(scene, ob);
}

static PTCacheEdit *trans_particle_edit(const TransInfo *t, Object *ob)
{
  return trans_particle_edit_of(t->scene, ob);
}

int trans_particle_edit_exists(TransInfo *t, Object *ob)
{
  return ob && (ob->mode & OB_MODE_PARTICLE_EDIT) && trans_particle_edit(t, ob) ? 1 : 0;
}

// Adds each visible selected key to the manipulator's statistics and returns how many were added.
// Keys flagged EDIT_KEY_WORLD are given by world_position, which has to be up to date by then.
int trans_particle_edit_points_add(Scene *scene, Object *ob)
{
  const PTCacheEdit *edit = trans_particle_edit_of(scene, ob);
  if (!edit || !edit->points) {
    return 0;
  }
  int count = 0;
  for (int p = 0; p < edit->point_count; p++) {
    const PTCacheEditPoint *point = &edit->points[p];
    if (point->flag & EDIT_POINT_HIDDEN) {
      continue;
    }
    for (int k = 0; k < point->key_count; k++) {
      const PTCacheEditKey *key = &point->keys[k];
      if ((key->flag & EDIT_KEY_SELECTED) && !(key->flag & EDIT_KEY_HIDDEN)) {
        manip_stats_add_point(scene,
                              (key->flag & EDIT_KEY_WORLD) ? key->world_position : key->position);
        count++;
      }
    }
  }
  return count;
}

/* Hair keys of a system without global hair live in each hair's own space. */
static bool trans_particle_hair_local(const PTCacheEdit *edit)
{
  // An edit without a particle system counts as not local, which also keeps edit->system from
  // being read when it is null.
  return edit->system && !(edit->system->flag & PSYS_GLOBAL_HAIR);
}

static bool trans_particle_hair_matrix(TransInfo *t, Object *ob, PTCacheEdit *edit, int point,
                                       float r_mat[4][4])
{
  // When the hook is not set, r_mat is left untouched, so callers must check the result or fill
  // the matrix beforehand.
  if (!TRANS_service_hooks.particle_hair_to_global_matrix) {
    return false;
  }
  TRANS_service_hooks.particle_hair_to_global_matrix(t->scene, ob, edit->system, point, r_mat);
  return true;
}

void trans_particles_create(bContext * /*C*/, TransInfo *t)
{
  t->count = 0;
  Object *ob = trans_particle_object(t);
  PTCacheEdit *edit = trans_particle_edit(t, ob);
  ParticleEditSettings *pset = PE_scene_settings(t->scene);
  if (!edit || !edit->points || (pset && pset->selectmode == PE_SELECT_PATH)) {
    return;
  }
  const bool hair_local = trans_particle_hair_local(edit);
  // Checked before anything is flagged or marked as edited, so leaving here changes no data. It
  // also guarantees the hook for the matrix call further down, whose result is not tested.
  if (hair_local && !TRANS_service_hooks.particle_hair_to_global_matrix) {
    std::fprintf(stderr, "%s: hair space of particle system \"%s\" is not available\n",
                 ob->id.name + 2, edit->system->name);
    return;
  }
  // The active base is known to exist here: without it the object, and so the edit, would be null.
  t->scene->basact->flag |= BA_HAS_RECALC_DATA;
  PE_mark_edited(edit);
  const bool prop = (t->flag & TF_PROP_EDIT) != 0;
  int count = 0, selected = 0;
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint *point = &edit->points[p];
    // Cleared on hidden points too, so a mark left by an earlier run cannot bring a point into
    // this one or into trans_particles_flush.
    point->flag &= short(~TRANS_PE_POINT_TRANSFORM);
    if (point->flag & EDIT_POINT_HIDDEN) {
      continue;
    }
    bool taken = false;
    for (int k = 0; k < point->key_count; k++) {
      const PTCacheEditKey *key = &point->keys[k];
      if (key->flag & EDIT_KEY_HIDDEN) {
        continue;
      }
      if (key->flag & EDIT_KEY_SELECTED) {
        taken = true;
        selected++;
      }
      else if (prop) {
        taken = true;
      }
    }
    if (taken) {
      point->flag |= TRANS_PE_POINT_TRANSFORM;
      // One taken key brings in all keys of its point, hidden ones included, and the fill loop
      // below does the same. A hair of 5 keys with 1 selected makes 5 elements.
      count += point->key_count;
    }
  }
  if (selected == 0 || !trans_elements_alloc(t, count, "TransObData(Particle Mode)")) {
    return;
  }
  const bool bake_time = t->mode == TFM_BAKE_TIME;
  if (bake_time) {
    t->extensions = static_cast<TransExtension *>(MEM_alloc_block_zeroed(
        sizeof(TransExtension) * size_t(count), "Particle_TransExtension"));
    if (!t->extensions) {
      MEM_free_block(t->elements);
      t->elements = nullptr;
      return;
    }
  }
  // Holds the first key of each hair in place, and only for hair kept in its own space.
  const bool lock_root = pset && (pset->flag & PE_KEEP_ROOT) && hair_local;
  int filled = 0;
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint *point = &edit->points[p];
    if (!(point->flag & TRANS_PE_POINT_TRANSFORM)) {
      continue;
    }
    float hair_mat[4][4];
    QVI_m4_identity(hair_mat);
    if (hair_local) {
      trans_particle_hair_matrix(t, ob, edit, p, hair_mat);
    }
    TransData *first = &t->elements[filled];
    for (int k = 0; k < point->key_count; k++) {
      PTCacheEditKey *key = &point->keys[k];
      TransData *td = &t->elements[filled];
      // Such a key is moved through world_position, computed afresh from position. The flush later
      // carries the result back into position; other keys are edited in place.
      if (key->flag & EDIT_KEY_WORLD) {
        QVI_v3_copy(key->world_position, key->position);
        QVI_m4_transform_point(hair_mat, key->world_position);
        td->loc = key->world_position;
      }
      else {
        td->loc = key->position;
      }
      QVI_v3_copy(td->loc_init, td->loc);
      QVI_v3_copy(td->center, td->loc);
      if (key->flag & EDIT_KEY_SELECTED) {
        td->flag |= TDF_SELECTED;
      }
      else if (!prop) {
        // Keys that are there only because their point was taken are marked to be left alone. With
        // proportional editing they stay unmarked so that they can follow.
        td->flag |= TDF_SKIP;
      }
      // No object matrix is used as for curves: local hair keys flagged EDIT_KEY_WORLD have
      // already been brought to global space by hair_mat.
      QVI_m3_identity(td->to_global);
      QVI_m3_identity(td->from_global);
      QVI_m3_identity(td->axes);
      if (k == 0 && lock_root) {
        td->protectflag = TD_LOCK_LOC_X | TD_LOCK_LOC_Y | TD_LOCK_LOC_Z;
      }
      td->object = ob;
      if (bake_time && key->time) {
        TransExtension *ext = &t->extensions[filled];
        td->extension = ext;
        td->value = key->time;
        td->value_init = *key->time;
        // In this mode the size and quat pointers hold the addresses of neighbouring times, not a
        // scale or a rotation, and this flag marks the extension accordingly.
        td->flag |= TDF_NO_EXT;
        /* The mode keeps each key's time between its neighbours'. */
        ext->size = k > 0 ? point->keys[k - 1].time : nullptr;
        // Null marks an end of the hair. With 3 keys, the first has no lower neighbour, the middle
        // one has both, and the last has no upper one.
        ext->quat = k + 1 < point->key_count ? point->keys[k + 1].time : nullptr;
      }
      filled++;
    }
    // Each hair is a run of its own, so distances do not reach from one hair to the next.
    if (prop && filled > 0) {
      trans_curve_connected_distances(first, &t->elements[filled - 1]);
    }
  }
  t->count = filled;
}

// Brings moved keys back into hair space and flags the changed points. It relies on the point
// marks and world positions left by trans_particles_create.
void trans_particles_flush(TransInfo *t)
{
  Object *ob = trans_particle_object(t);
  PTCacheEdit *edit = trans_particle_edit(t, ob);
  if (!edit || !edit->points) {
    return;
  }
  const bool hair_local = trans_particle_hair_local(edit);
  const bool prop = (t->flag & TF_PROP_EDIT) != 0;
  for (int p = 0; p < edit->point_count; p++) {
    PTCacheEditPoint *point = &edit->points[p];
    if (!(point->flag & TRANS_PE_POINT_TRANSFORM)) {
      continue;
    }
    // Without a local hair space no key is converted, and the point is flagged whether or not it
    // moved.
    if (!hair_local) {
      point->flag |= EDIT_POINT_RECALC;
      continue;
    }
    float hair_mat[4][4], hair_inv[4][4];
    // Without an invertible hair matrix the keys cannot be brought back, so they keep their
    // positions and the point is not flagged.
    if (!trans_particle_hair_matrix(t, ob, edit, p, hair_mat) ||
        !QVI_m4_invert(hair_inv, hair_mat))
    {
      continue;
    }
    for (int k = 0; k < point->key_count; k++) {
      PTCacheEditKey *key = &point->keys[k];
      if (!(key->flag & EDIT_KEY_WORLD)) {
        continue;
      }
      float co[3];
      QVI_m4_transform_point_to(co, hair_inv, key->world_position);
      // Must come before the copy below, since key->position still holds the previous value. With
      // proportional editing, a key that moved 0.00005 on each axis does not flag its point, while
      // 0.0002 on one axis does. Without it, any key handled here flags the point.
      if (!prop || std::fabs(co[0] - key->position[0]) >= TRANS_PE_KEY_EPSILON ||
          std::fabs(co[1] - key->position[1]) >= TRANS_PE_KEY_EPSILON ||
          std::fabs(co[2] - key->position[2]) >= TRANS_PE_KEY_EPSILON)
      {
        point->flag |= EDIT_POINT_RECALC;
      }
      // Stored even when the change was too small to flag the point.
      QVI_v3_copy(key->position, co);
    }
  }
  // Called once after the loop, when all positions and recalculation flags are in place.
  PE_update_after_edit(t->scene, ob, 1);
}
