/* The lattice data block and lattice deformation: rest grid, resizing that follows the old
 * deformation, the offset cache, the 4 x 4 x 4 weighted deformation of points, the outside mode
 * and the lattice object's modifier evaluation. */
#include "QKE_lattice.h"

#include "curve_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_displist.h"
#include "QKE_key.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_matrix_invert.h"
#include "QVI_math_vector.h"

#include "key_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstring>

// Deforms points by the distance each lattice point has moved from its rest grid. The order of
// calls is fixed: QKE_lattice_deform_prepare stores those offsets in latticedata,
// QKE_lattice_deform_point reads them for each point, and QKE_lattice_deform_finish frees them.
// Modifier evaluation leaves its result as a DL_VERTS record in the object's list, which the
// prepare step takes in place of the stored points. Resizing runs the same deformation on the new
// grid to carry over the old shape. While an edit lattice exists, deformation works on that one.
static int lattice_point_count(const Lattice *lt)
{
  return lt->pntsu * lt->pntsv * lt->pntsw;
}

// Gives the rest position of the first point on an axis and the distance between points. With
// LT_GRID the spacing is 1 around the centre, so 4 points start at -1.5; otherwise the axis spans
// -1 to 1, so 5 points have step 0.5. One point sits at 0, which also avoids dividing by count - 1
// = 0.
void QKE_lattice_grid_start_step(int flag, int count, float *start, float *step)
{
  if (count == 1) {
    *start = 0.0f;
    *step = 0.0f;
  }
  else if (flag & LT_GRID) {
    *start = -0.5f * float(count - 1);
    *step = 1.0f;
  }
  else {
    *start = -1.0f;
    *step = 2.0f / float(count - 1);
  }
}

Lattice *QKE_lattice_create(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  Lattice *lt = reinterpret_cast<Lattice *>(QKE_id_create_in_list(&main->lattices, ID_LT, name));
  if (!lt) {
    return nullptr;
  }
  // The flag must be set before the resize, which reads it to choose the spacing of the grid.
  lt->flag = LT_GRID;
  lt->typeu = lt->typev = lt->typew = 2;
  lt->def = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint), "lattvert"));
  QKE_lattice_resize(lt, 2, 2, 2, nullptr);
  return lt;
}

// Gives the lattice a new grid of u * v * w points. With ltob null the points go to the rest grid;
// with the lattice's object they follow the old deformation, for which lt must be the lattice that
// active_lattice finds for ltob.
void QKE_lattice_resize(Lattice *lt, int u, int v, int w, Object *ltob)
{
  // The weights belong to the old points and are dropped, not remapped. They go first because
  // freeing them needs the old point count.
  if (lt->dvert) {
    QKE_deform_verts_free(lt->dvert, lattice_point_count(lt));
    lt->dvert = nullptr;
  }
  u = std::max(u, 1);
  v = std::max(v, 1);
  w = std::max(w, 1);
  // Takes one point at a time off the longest axis, u before v before w on a tie, so an oversized
  // grid shrinks towards equal sides.
  while (u * v * w > LT_MAX_POINTS) {
    if (u >= v && u >= w) {
      u--;
    }
    else if (v >= w) {
      v--;
    }
    else {
      w--;
    }
  }

  float fu, du, fv, dv, fw, dw;
  QKE_lattice_grid_start_step(lt->flag, u, &fu, &du);
  QKE_lattice_grid_start_step(lt->flag, v, &fv, &dv);
  QKE_lattice_grid_start_step(lt->flag, w, &fw, &dw);
  // Keeps the extent of the old grid under the new count: 3 points with step 1 resized to 5 get 2
  // * 1 / 4 = 0.5. An axis with a single point before or after has no extent to keep and uses the
  // default.
  if (ltob) {
    if (u != 1 && lt->pntsu != 1) {
      fu = lt->fu;
      du = float(lt->pntsu - 1) * lt->du / float(u - 1);
    }
    if (v != 1 && lt->pntsv != 1) {
      fv = lt->fv;
      dv = float(lt->pntsv - 1) * lt->dv / float(v - 1);
    }
    if (w != 1 && lt->pntsw != 1) {
      fw = lt->fw;
      dw = float(lt->pntsw - 1) * lt->dw / float(w - 1);
    }
  }

  const int count = u * v * w;
  float(*positions)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(count), "tmp_vcos"));
  float(*co)[3] = positions;
  for (int c = 0; c < w; c++) {
    for (int b = 0; b < v; b++) {
      for (int a = 0; a < u; a++, co++) {
        (*co)[0] = fu + float(a) * du;
        (*co)[1] = fv + float(b) * dv;
        (*co)[2] = fw + float(c) * dw;
      }
    }
  }

  // The new rest positions are deformed by the old lattice, which is why the old counts, start
  // values, steps and points must stay in place until this is done.
  if (ltob && lt->def && lattice_point_count(lt) > 0) {
    const char typeu = lt->typeu, typev = lt->typev, typew = lt->typew;
    lt->typeu = lt->typev = lt->typew = 0;
    // With the evaluated record gone, the prepare step reads the stored points, so modifier
    // results do not get baked into the new grid.
    QKE_displist_free_list(&ltob->disp);
    float saved[4][4];
    QVI_m4_copy(saved, ltob->obmat);
    // The positions are already in the lattice's own space. With an identity matrix and no target
    // object, latmat becomes identity as well, and the object's real matrix is put back
    // afterwards.
    QVI_m4_identity(ltob->obmat);
    QKE_lattice_deform_verts(ltob, nullptr, nullptr, positions, count, nullptr);
    QVI_m4_copy(ltob->obmat, saved);
    lt->typeu = typeu;
    lt->typev = typev;
    lt->typew = typew;
  }

  lt->fu = fu;
  lt->fv = fv;
  lt->fw = fw;
  lt->du = du;
  lt->dv = dv;
  lt->dw = dw;
  lt->pntsu = short(u);
  lt->pntsv = short(v);
  lt->pntsw = short(w);
  curve_mem_free(lt->def);
  // Only positions are carried over; the other members of each point start at zero.
  lt->def = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * size_t(count), "lattice bp"));
  for (int a = 0; a < count; a++) {
    QVI_v3_copy(lt->def[a].vec, positions[a]);
  }
  curve_mem_free(positions);
}

// Makes a copy with its own points, shape key and weights, or returns null if there is no source
// or the block cannot be copied.
Lattice *QKE_lattice_duplicate(Lattice *lt)
{
  if (!lt) {
    return nullptr;
  }
  Lattice *ltn = reinterpret_cast<Lattice *>(QKE_id_copy_generic(&lt->id));
  if (!ltn) {
    return nullptr;
  }
  ltn->def = static_cast<BPoint *>(MEM_duplicate_block(lt->def));
  ltn->key = QKE_key_duplicate(lt->key);
  if (ltn->key) {
    // The copied key has to name the new lattice as its owner instead of the source.
    ltn->key->from = &ltn->id;
  }
  if (lt->dvert) {
    const int count = lattice_point_count(lt);
    ltn->dvert = static_cast<MDeformVert *>(
        MEM_alloc_block_zeroed(sizeof(MDeformVert) * size_t(count), "Lattice MDeformVert"));
    QKE_deform_verts_copy(ltn->dvert, lt->dvert, count);
  }
  // The edit lattice and offset cache belong to the source. If the copy kept these pointers,
  // releasing both lattices would free the same blocks twice.
  ltn->editlatt = nullptr;
  ltn->latticedata = nullptr;
  return ltn;
}

// Frees what the lattice holds but neither lt itself nor its key. The freed pointers are set to
// null, so a second call does not free them again.
void QKE_lattice_release(Lattice *lt)
{
  curve_mem_free(lt->def);
  lt->def = nullptr;
  if (lt->dvert) {
    QKE_deform_verts_free(lt->dvert, lattice_point_count(lt));
    lt->dvert = nullptr;
  }
  if (lt->editlatt) {
    // The edit lattice is a separate lattice with its own points, weights and cache, so these go
    // before the block that holds them.
    Lattice *edit = lt->editlatt;
    curve_mem_free(edit->def);
    if (edit->dvert) {
      QKE_deform_verts_free(edit->dvert, lattice_point_count(edit));
    }
    curve_mem_free(edit->latticedata);
    curve_mem_free(edit);
    lt->editlatt = nullptr;
  }
  curve_mem_free(lt->latticedata);
  lt->latticedata = nullptr;
}

static void lattice_become_local(Lattice *lt)
{
  lt->id.lib = nullptr;
  lt->id.flag = 0;
  QKE_id_assign_unique_name(nullptr, &lt->id, nullptr);
}

// The shared routine gets two lattice callbacks: one turns the block itself local, the other makes
// a duplicate and returns null if that fails.
void QKE_lattice_make_local(Lattice *lt)
{
  static const QKE_ObdataLocalOps ops = {
      -1,
      [](ID *id) { lattice_become_local(reinterpret_cast<Lattice *>(id)); },
      [](ID *id) -> ID * {
        Lattice *copy = QKE_lattice_duplicate(reinterpret_cast<Lattice *>(id));
        return copy ? &copy->id : nullptr;
      },
      nullptr,
  };
  if (lt) {
    QKE_obdata_make_local(&lt->id, &ops);
  }
}

static Lattice *active_lattice(Object *ltob)
{
  Lattice *lt = static_cast<Lattice *>(ltob->data);
  return lt->editlatt ? lt->editlatt : lt;
}

// Builds the transform into lattice space and one offset per lattice point. Any later change to
// the lattice, or to either object's matrix, needs another call, since QKE_lattice_deform_point
// reads only these stored results.
void QKE_lattice_deform_prepare(Object *ltob, Object *ob)
{
  Lattice *lt = active_lattice(ltob);
  const DisplayList *dl = QKE_displist_find_type(&ltob->disp, DL_VERTS);
  const int count = lattice_point_count(lt);
  // Evaluated positions count only if there is one for each lattice point; after a change of size
  // an old record would be read with wrong indices, so the stored points are used.
  const float *dlverts = (dl && dl->verts && dl->points == count) ? dl->verts : nullptr;
  if (!lt->def || count <= 0) {
    return;
  }

  float imat[4][4];
  QVI_m4_invert(imat, ltob->obmat);
  // Points of ob are taken to world space and then into the lattice's space. Without ob they are
  // expected in world space already.
  if (ob) {
    QVI_m4_mul(lt->latmat, ob->obmat, imat);
  }
  else {
    QVI_m4_copy(lt->latmat, imat);
  }
  float back[4][4];
  QVI_m4_invert(back, lt->latmat);

  curve_mem_free(lt->latticedata);
  lt->latticedata = static_cast<float *>(
      MEM_alloc_block(sizeof(float[3]) * size_t(count), "latticedata"));
  float *fp = lt->latticedata;
  int index = 0;
  // The order, with u fastest and w slowest, has to match the index computed in
  // QKE_lattice_deform_point.
  for (int w = 0; w < lt->pntsw; w++) {
    const float fw = lt->fw + float(w) * lt->dw;
    for (int v = 0; v < lt->pntsv; v++) {
      const float fv = lt->fv + float(v) * lt->dv;
      for (int u = 0; u < lt->pntsu; u++, index++, fp += 3) {
        const float fu = lt->fu + float(u) * lt->du;
        const float *co = dlverts ? dlverts + 3 * index : lt->def[index].vec;
        // Stores the distance from rest, so an unmoved point gives zero. With fu = 0.5 and the
        // point at 0.8 the offset is 0.3.
        fp[0] = co[0] - fu;
        fp[1] = co[1] - fv;
        fp[2] = co[2] - fw;
        // Offsets are turned back into the target's space here, once per lattice point, so they
        // can be added directly to each deformed point. As directions they take no translation.
        QVI_m4_transform_direction(back, fp);
      }
    }
  }
}

// Finds the lattice cell a coordinate falls in and the weights of the four points from index - 1
// to index + 2. With start -1 and step 0.5, p = -0.3 gives s = 1.4, hence index 1 and fraction
// 0.4.
static void axis_weights(float p, float start, float step, int points, int type, int *index,
                         float weights[4])
{
  if (points > 1 && step != 0.0f) {
    float s = (p - start) / step;
    if (std::isnan(s)) {
      /* No place in the lattice (an object at the end of its range): the point stays. */
      *index = 0;
      weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
      return;
    }
    /* Two steps outside the hull every weight falls on its end points; an infinite position
     * is brought there too, so that its fraction is a number. */
    s = std::clamp(s, -2.0f, float(points + 1));
    const float i = std::floor(s);
    *index = int(i);
    QKE_key_interp_weights(s - i, weights, type);
  }
  else {
    *index = 0;
    weights[0] = weights[2] = weights[3] = 0.0f;
    // On an axis without extent the whole weight goes to the slot that stands for index itself, so
    // its one point acts in full wherever p lies.
    weights[1] = 1.0f;
  }
}

// Moves co in place by the weighted offsets of up to 4 * 4 * 4 lattice points, scaled by weight.
// Without a cache from the prepare step co stays as it is.
void QKE_lattice_deform_point(Object *ltob, float co[3], float weight)
{
  Lattice *lt = active_lattice(ltob);
  if (!lt->latticedata) {
    return;
  }
  int defgroup = -1;
  float remembered[3];
  const MDeformVert *dvert = lt->dvert;
  // The lattice may name a vertex group over its own points. The original position is kept for the
  // blend at the end; if the group is not found, the deformation applies in full.
  if (lt->vgroup[0] && dvert) {
    defgroup = QKE_defgroup_index_of_name(ltob, lt->vgroup);
    QVI_v3_copy(remembered, co);
  }

  float p[3];
  // The lattice position is taken before the loops, because co changes with every offset added and
  // the weights must refer to where the point started.
  QVI_m4_transform_point_to(p, lt->latmat, co);
  int ui, vi, wi;
  float tu[4], tv[4], tw[4];
  axis_weights(p[0], lt->fu, lt->du, lt->pntsu, lt->typeu, &ui, tu);
  axis_weights(p[1], lt->fv, lt->dv, lt->pntsv, lt->typev, &vi, tv);
  axis_weights(p[2], lt->fw, lt->dw, lt->pntsw, lt->typew, &wi, tw);

  float sum = 0.0f;
  for (int ww = wi - 1; ww <= wi + 2; ww++) {
    const float wfac = weight * tw[ww - wi + 1];
    if (wfac == 0.0f) {
      continue;
    }
    // Neighbours beyond the border fall back on the border point, so points outside the lattice
    // follow its nearest side. With wi = 0 the first neighbour, -1, reads layer 0.
    const int w = std::clamp(ww, 0, lt->pntsw - 1);
    for (int vv = vi - 1; vv <= vi + 2; vv++) {
      const float vfac = wfac * tv[vv - vi + 1];
      if (vfac == 0.0f) {
        continue;
      }
      const int v = std::clamp(vv, 0, lt->pntsv - 1);
      for (int uu = ui - 1; uu <= ui + 2; uu++) {
        const float ufac = vfac * tu[uu - ui + 1];
        if (ufac == 0.0f) {
          continue;
        }
        const int u = std::clamp(uu, 0, lt->pntsu - 1);
        // With 3 points in u and 4 in v, the point u = 1, v = 2, w = 1 has index (1 * 4 + 2) * 3 +
        // 1 = 19.
        const int index = (w * lt->pntsv + v) * lt->pntsu + u;
        QVI_v3_madd(co, co, lt->latticedata + 3 * index, ufac);
        if (defgroup >= 0) {
          sum += QKE_defvert_weight_of_group(&dvert[index], defgroup) * ufac;
        }
      }
    }
  }
  // The summed group weight sets how much of the move remains: a sum of 0.25 leaves a quarter of
  // the way from the original position.
  if (defgroup >= 0) {
    for (int k = 0; k < 3; k++) {
      co[k] = remembered[k] + sum * (co[k] - remembered[k]);
    }
  }
}

void QKE_lattice_deform_finish(Object *ltob)
{
  Lattice *lt = active_lattice(ltob);
  curve_mem_free(lt->latticedata);
  lt->latticedata = nullptr;
}

/* The deform weights of a mesh object's vertices when vertex groups may weight a deformation
 * (the mesh's, or the derived mesh's layer); null when groups are not used. */
const MDeformVert *QKE_deform_target_weights(Object *ob, DerivedMesh *dm, bool *use_groups)
{
  *use_groups = false;
  if (!ob || ob->type != OB_MESH) {
    return nullptr;
  }
  if (dm) {
    const MDeformVert *layer =
        static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
    // A derived mesh without a weight layer turns groups off, so the caller deforms all points in
    // full.
    if (!layer) {
      return nullptr;
    }
    *use_groups = true;
    return layer;
  }
  *use_groups = true;
  Mesh *me = static_cast<Mesh *>(ob->data);
  // A mesh without weights returns null while use_groups stays true. A caller with a group name
  // then moves nothing, as no vertex belongs to the group.
  return me ? me->dvert : nullptr;
}

// Runs the whole sequence on an array of positions in ob's space. With a usable vertex group only
// its members move, each by its own weight, and an unknown group moves nothing. For targets other
// than meshes the group name is ignored and all points move.
void QKE_lattice_deform_verts(Object *ltob, Object *ob, DerivedMesh *dm, float (*positions)[3],
                              int count, const char *vgroup)
{
  if (!ltob || ltob->type != OB_LATTICE || !ltob->data) {
    return;
  }
  QKE_lattice_deform_prepare(ltob, ob);
  bool use_groups;
  const MDeformVert *dverts = QKE_deform_target_weights(ob, dm, &use_groups);
  if (vgroup && vgroup[0] && use_groups) {
    const int index = QKE_defgroup_index_of_name(ob, vgroup);
    if (index >= 0 && dverts) {
      for (int a = 0; a < count; a++) {
        for (int j = 0; j < dverts[a].totweight; j++) {
          if (dverts[a].dw[j].def_nr == index) {
            QKE_lattice_deform_point(ltob, positions[a], dverts[a].dw[j].weight);
          }
        }
      }
    }
  }
  else {
    for (int a = 0; a < count; a++) {
      QKE_lattice_deform_point(ltob, positions[a], 1.0f);
    }
  }
  QKE_lattice_deform_finish(ltob);
}

MDeformVert *QKE_lattice_object_deform_weights(Object *ob)
{
  if (!ob || ob->type != OB_LATTICE || !ob->data) {
    return nullptr;
  }
  return active_lattice(ob)->dvert;
}

// Copies the stored points into a block the caller owns. At least one position is allocated, so a
// lattice with no points still yields a block.
float (*QKE_lattice_vertex_positions(Object *ob, int *count))[3]
{
  Lattice *lt = active_lattice(ob);
  const int n = lattice_point_count(lt);
  *count = n;
  float(*positions)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(std::max(n, 1)), "lt_vcos"));
  for (int a = 0; a < n && lt->def; a++) {
    QVI_v3_copy(positions[a], lt->def[a].vec);
  }
  return positions;
}

// Runs the deforming modifiers and leaves the result in ob->disp. The old record is freed first,
// and a new one is added even if no modifier ran, so users of the list find positions either way.
void QKE_lattice_eval_modifiers(Scene *scene, Object *ob)
{
  if (!ob || ob->type != OB_LATTICE || !ob->data) {
    return;
  }
  Lattice *lt = static_cast<Lattice *>(ob->data);
  const bool editmode = lt->editlatt != nullptr;
  QKE_displist_free_list(&ob->disp);
  float(*positions)[3] = nullptr;
  int count = 0;
  for (ModifierData *md = QKE_object_modifiers_with_virtual(ob); md; md = md->next) {
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    md->scene = scene;
    if (!mti || mti->kind != MODIFIER_KIND_DEFORM_ONLY || !mti->deformVerts) {
      continue;
    }
    // A modifier needs the realtime bit, and with an edit lattice the edit mode bit too.
    if (!(md->mode & MOD_MODE_REALTIME) || (editmode && !(md->mode & MOD_MODE_EDITMODE))) {
      continue;
    }
    if (mti->isDisabled && mti->isDisabled(md, 0)) {
      continue;
    }
    // The positions are fetched once and the same array goes through all modifiers, so each one
    // works on the result of those before it.
    if (!positions) {
      positions = QKE_lattice_vertex_positions(ob, &count);
    }
    mti->deformVerts(md, ob, nullptr, positions, count, 0, 0);
  }
  if (!positions) {
    positions = QKE_lattice_vertex_positions(ob, &count);
  }
  DisplayList *dl = QKE_displist_new(DL_VERTS);
  dl->parts = 1;
  dl->points = count;
  // The record takes over the array, which is then freed with ob->disp and not here.
  dl->verts = positions[0];
  QVI_list_push_back(&ob->disp, dl);
}

// With LT_OUTSIDE set, interior points are hidden and placed from the border; without it all
// points are shown again. Interior positions overwritten earlier are not restored.
void QKE_lattice_update_outside(Lattice *lt)
{
  if (!lt->def) {
    return;
  }
  const int nu = lt->pntsu, nv = lt->pntsv, nw = lt->pntsw;
  auto at = [&](int u, int v, int w) -> BPoint & { return lt->def[(w * nv + v) * nu + u]; };
  if (!(lt->flag & LT_OUTSIDE)) {
    for (int a = 0; a < nu * nv * nw; a++) {
      lt->def[a].hide = 0;
    }
    return;
  }
  auto frac = [](int i, int n) { return n > 1 ? float(i) / float(n - 1) : 0.0f; };
  for (int w = 0; w < nw; w++) {
    for (int v = 0; v < nv; v++) {
      for (int u = 0; u < nu; u++) {
        // Border points are skipped and keep their positions. Interior points read only border
        // points, so the order of the loops does not affect the result.
        if (u == 0 || v == 0 || w == 0 || u == nu - 1 || v == nv - 1 || w == nw - 1) {
          continue;
        }
        BPoint &bp = at(u, v, w);
        bp.hide = 1;
        bp.f1 &= ~1;
        float sum[3] = {0.0f, 0.0f, 0.0f};
        const float fu = frac(u, nu), fv = frac(v, nv), fw = frac(w, nw);
        // Each axis interpolates between the two border points in line with this one, and the
        // three results are averaged. With 4 points in u, u = 1 takes two thirds from the first
        // and one third from the last.
        for (int k = 0; k < 3; k++) {
          sum[k] += (1.0f - fu) * at(0, v, w).vec[k] + fu * at(nu - 1, v, w).vec[k];
          sum[k] += (1.0f - fv) * at(u, 0, w).vec[k] + fv * at(u, nv - 1, w).vec[k];
          sum[k] += (1.0f - fw) * at(u, v, 0).vec[k] + fw * at(u, v, nw - 1).vec[k];
          bp.vec[k] = sum[k] / 3.0f;
        }
      }
    }
  }
}

// Deforms the vertices in ob->disp in place when the parent is a lattice and the low four bits of
// partype equal PARSKEL. Returns 1 if the deformation ran, otherwise 0.
int QKE_metaball_lattice_deform(Object *ob)
{
  Object *parent = ob ? ob->parent : nullptr;
  if (!parent || parent->type != OB_LATTICE || (ob->partype & 0xF) != PARSKEL) {
    return 0;
  }
  QKE_lattice_deform_prepare(parent, ob);
  for (DisplayList *dl = static_cast<DisplayList *>(ob->disp.first); dl; dl = dl->next) {
    const int n = QKE_displist_vertex_count(dl);
    for (int a = 0; a < n && dl->verts; a++) {
      QKE_lattice_deform_point(parent, dl->verts + 3 * a, 1.0f);
    }
  }
  QKE_lattice_deform_finish(parent);
  return 1;
}

// Brings a stored lattice into the ranges the other functions rely on and returns 1 if anything
// had to change. Counts come first, then steps, then points, since each stage uses the values
// settled before it.
int QKE_lattice_validate_stored(Lattice *lt)
{
  int changed = 0;
  for (short *n : {&lt->pntsu, &lt->pntsv, &lt->pntsw}) {
    if (*n < 1) {
      *n = 1;
      changed = 1;
    }
  }
  int u = lt->pntsu, v = lt->pntsv, w = lt->pntsw;
  while (u * v * w > LT_MAX_POINTS) {
    if (u >= v && u >= w) {
      u--;
    }
    else if (v >= w) {
      v--;
    }
    else {
      w--;
    }
    changed = 1;
  }
  lt->pntsu = short(u);
  lt->pntsv = short(v);
  lt->pntsw = short(w);
  for (char *type : {&lt->typeu, &lt->typev, &lt->typew}) {
    if (*type < 0 || *type > 2) {
      *type = 2;
      changed = 1;
    }
  }
  struct Axis {
    short count;
    float *start, *step;
  } axes[3] = {{lt->pntsu, &lt->fu, &lt->du}, {lt->pntsv, &lt->fv, &lt->dv}, {lt->pntsw, &lt->fw, &lt->dw}};
  for (Axis &axis : axes) {
    // A zero or non-finite step on an axis with several points is replaced together with its
    // start, because the two describe one grid. An axis with one point keeps its values.
    if (axis.count > 1 && (*axis.step == 0.0f || !std::isfinite(*axis.step))) {
      QKE_lattice_grid_start_step(lt->flag, axis.count, axis.start, axis.step);
      changed = 1;
    }
  }
  const int count = u * v * w;
  // The block's real length is compared with the count, as the loops elsewhere index by count
  // alone. A missing or short array is replaced by points at rest, which leaves the lattice
  // undeformed.
  if (!lt->def || MEM_block_length(lt->def) < sizeof(BPoint) * size_t(count)) {
    curve_mem_free(lt->def);
    lt->def = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * size_t(count), "lattice bp"));
    int a = 0;
    for (int c = 0; c < w; c++) {
      for (int b = 0; b < v; b++) {
        for (int i = 0; i < u; i++, a++) {
          lt->def[a].vec[0] = lt->fu + float(i) * lt->du;
          lt->def[a].vec[1] = lt->fv + float(b) * lt->dv;
          lt->def[a].vec[2] = lt->fw + float(c) * lt->dw;
        }
      }
    }
    changed = 1;
  }
  // Weights are looked up by point index, so an array with fewer entries than points is dropped,
  // and the lattice goes on without them.
  if (lt->dvert && MEM_block_length(lt->dvert) < sizeof(MDeformVert) * size_t(count)) {
    curve_mem_free(lt->dvert);
    lt->dvert = nullptr;
    changed = 1;
  }
  return changed;
}
