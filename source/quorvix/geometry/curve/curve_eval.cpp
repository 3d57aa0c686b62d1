/* Evaluation of curve, surface and text objects: the deform modifiers on the control points,
 * the sweep of the bevel outline along the bevel lists, the fill, path and texture space, the
 * modifiers after tessellation and the orco layer of the resulting derived mesh. */
#include "QKE_curve.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_displist.h"
#include "QKE_key.h"
#include "QKE_mesh_convert.h"
#include "QKE_modifier.h"
#include "QKE_text_layout.h"
#include "curve_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_object_hooks.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "modifier_types.h"
#include "object_types.h"

#include <algorithm>
#include <cstring>

// Turns a curve, surface or text object into display lists, and into a derived mesh once a
// modifier after tessellation needs one. Deform modifiers up to the tessellation point first move
// the control points in place, the lists are built from those points, and the rest of the stack
// then runs on list or mesh vertices. The positions from before the first pass travel to the
// second, which restores them and frees both arrays, so the two passes belong together. The orco
// functions rebuild the geometry without the deform passes and store it in texture space as a
// vertex layer.
static Curve *curve_of(Object *ob)
{
  return static_cast<Curve *>(ob->data);
}

// A render evaluation does not count as edit mode, even while edit splines exist, so its modifiers
// are not asked for the edit-mode bit.
static bool curve_editmode(Curve *cu, int forRender)
{
  return !forRender && cu->editnurb;
}

static int required_mode(int forRender, bool editmode)
{
  int mode = forRender ? MOD_MODE_RENDER : MOD_MODE_REALTIME;
  if (editmode) {
    mode |= MOD_MODE_EDITMODE;
  }
  return mode;
}

// Shared filter of both modifier passes and the orco stack: the type must be known, the modifier
// enabled for the mode bits, and the type's own isDisabled, where there is one, must not turn it
// down. After a true result the type record can be used without a null check.
static bool modifier_takes_part(Scene *scene, ModifierData *md, int mode, int forRender)
{
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
  if (!mti || !QKE_modifier_is_enabled(scene, md, mode)) {
    return false;
  }
  return !(mti->isDisabled && mti->isDisabled(md, forRender));
}

// Finds where the stack splits: deform modifiers up to and including the returned one work on
// control points, later ones on tessellated vertices. The loop runs to the end, so with two hooks
// the second is the split. Null means that the whole stack runs after tessellation.
ModifierData *QKE_curve_tessellate_point(Object *ob, Scene *scene, int forRender, int editmode)
{
  const int mode = required_mode(forRender, editmode);
  ModifierData *point = nullptr;
  for (ModifierData *md = QKE_object_modifiers_with_virtual(ob); md; md = md->next) {
    // isDisabled is not asked here, so a hook that it turns down still marks the split, although
    // the first pass then skips its deformation.
    if (!QKE_modifier_is_enabled(scene, md, mode)) {
      continue;
    }
    if (md->type == MODIFIER_TYPE_HOOK || md->type == MODIFIER_TYPE_SOFTBODY ||
        md->type == MODIFIER_TYPE_MESHDEFORM) {
      point = md;
    }
  }
  return point;
}

// Edit splines win, except for a surface at render, which is built from the stored splines. Both
// modifier passes and the builder must use the same list, because coordinate arrays are matched to
// it by point order.
static ListBase *build_nurbs(Curve *cu, int forRender, bool surface)
{
  if (cu->editnurb && (!surface || !forRender)) {
    return cu->editnurb;
  }
  return &cu->nurb;
}

// Moves the control points themselves, so whatever is built next sees the deformed shape. Both
// returned arrays are null when neither a shape key nor a modifier supplied positions; otherwise
// they must go to QKE_curve_modifiers_post, which puts the old positions back and frees them.
void QKE_curve_modifiers_pre(Scene *scene, Object *ob, int forRender, float (**undeformed)[3],
                             float (**deformed)[3], int *count)
{
  Curve *cu = curve_of(ob);
  const bool editmode = curve_editmode(cu, forRender);
  ListBase *nurbs = build_nurbs(cu, forRender, ob->type == OB_SURFACE);
  const int mode = required_mode(forRender, editmode);
  ModifierData *point = QKE_curve_tessellate_point(ob, scene, forRender, editmode);
  float(*orig)[3] = nullptr, (*cos)[3] = nullptr;
  int n = 0;
  float *keyed = nullptr;

  // The shape key gives the positions the modifiers start from, so it is evaluated before them. It
  // is skipped while edit splines exist.
  if (!cu->editnurb) {
    keyed = do_ob_key(scene, ob);
    if (keyed) {
      cos = QKE_curve_key_vertex_cos_get(cu, nurbs, keyed);
      n = QKE_nurbs_total_points(nurbs);
      // Copied before a modifier writes to cos. With a key, the positions restored later are
      // therefore the keyed ones.
      orig = static_cast<float(*)[3]>(MEM_duplicate_block(cos));
    }
  }
  if (point) {
    for (ModifierData *md = QKE_object_modifiers_with_virtual(ob); md; md = md->next) {
      md->scene = scene;
      const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
      if (mti && mti->kind == MODIFIER_KIND_DEFORM_ONLY && mti->deformVerts &&
          modifier_takes_part(scene, md, mode, forRender)) {
        // Without a key the positions are read when the first deform modifier needs them, so a
        // stack in which none takes part leaves both arrays null.
        if (!cos) {
          cos = QKE_curve_vertex_cos_get(cu, nurbs, &n);
          orig = static_cast<float(*)[3]>(MEM_duplicate_block(cos));
        }
        mti->deformVerts(md, ob, nullptr, cos, n, forRender, editmode);
      }
      // The split modifier has had its turn by now; those after it belong to the second pass.
      if (md == point) {
        break;
      }
    }
  }
  if (cos) {
    QKE_curve_vertex_cos_apply(cu, nurbs, cos);
  }
  // The position array holds no tilts, so they are applied from the key data, which must live
  // until here.
  if (keyed) {
    QKE_curve_key_tilts_apply(cu, nurbs, keyed);
    curve_mem_free(keyed);
  }
  *undeformed = orig;
  *deformed = cos;
  *count = n;
}

static DerivedMesh *mesh_from_displists(Object *ob, ListBase *list)
{
  DerivedMesh *dm = QKE_cddm_from_curve_displist(ob, list);
  if (dm) {
    CDDM_calc_normals(dm);
  }
  return dm;
}

static void release(DerivedMesh *dm)
{
  if (dm) {
    dm->release(dm);
  }
}

/* A copy of dm with the pending positions, normals recomputed; dm is released. */
static DerivedMesh *mesh_with_positions(DerivedMesh *dm, float (*positions)[3])
{
  DerivedMesh *copy = CDDM_copy(dm);
  // dm is given up even if the copy failed, so the caller must replace its pointer with the result
  // and expect null.
  release(dm);
  if (copy) {
    CDDM_apply_vert_coords(copy, positions);
    CDDM_calc_normals(copy);
  }
  return copy;
}

// Runs the modifiers after the split. Deform modifiers write to a pending position array, taken
// from the lists at first and from the mesh once there is one; the first modifier of another kind
// turns the lists into a mesh. With derived null no mesh is made, and the deformation ends up in
// the lists.
void QKE_curve_modifiers_post(Scene *scene, Object *ob, ListBase *list, DerivedMesh **derived,
                              int forRender, float (*undeformed)[3], float (*deformed)[3])
{
  Curve *cu = curve_of(ob);
  const bool editmode = curve_editmode(cu, forRender);
  const int mode = required_mode(forRender, editmode);
  ModifierData *point = QKE_curve_tessellate_point(ob, scene, forRender, editmode);
  ModifierData *md = point ? point->next : QKE_object_modifiers_with_virtual(ob);
  ListBase *nurbs = build_nurbs(cu, forRender, ob->type == OB_SURFACE);

  if (derived && *derived) {
    release(*derived);
    *derived = nullptr;
  }
  DerivedMesh *dm = nullptr;
  float(*positions)[3] = nullptr;
  int count = 0;
  for (; md; md = md->next) {
    md->scene = scene;
    if (!modifier_takes_part(scene, md, mode, forRender)) {
      continue;
    }
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    // Kind 4 is handled like a deform-only modifier while there is no mesh; once dm exists it goes
    // on to apply.
    if (mti->kind == MODIFIER_KIND_DEFORM_ONLY || (mti->kind == 4 && !dm)) {
      if (!mti->deformVerts) {
        continue;
      }
      if (dm) {
        // Deform modifiers in a row share one array, so three of them cost one mesh copy and one
        // normal calculation instead of three. The count is read together with the array and stays
        // right, since the array is flushed before an apply can change the number of vertices.
        if (!positions) {
          count = dm->vertCount(dm);
          positions = static_cast<float(*)[3]>(
              MEM_alloc_block(sizeof(float[3]) * size_t(std::max(count, 1)), "dfmv"));
          dm->copyVertCos(dm, positions);
        }
        mti->deformVerts(md, ob, dm, positions, count, forRender, editmode);
      }
      else {
        if (!positions) {
          positions = QKE_displist_all_verts(list, &count);
        }
        if (positions) {
          mti->deformVerts(md, ob, nullptr, positions, count, forRender, editmode);
        }
      }
      continue;
    }
    // Later modifiers would need a mesh that the caller does not want. Positions gathered so far
    // are still written to the lists after the loop.
    if (!derived) {
      break;
    }
    // apply reads the mesh, not the pending array, so the positions must be written into dm first.
    if (dm) {
      if (positions) {
        dm = mesh_with_positions(dm, positions);
        curve_mem_free(positions);
        positions = nullptr;
      }
    }
    else {
      if (positions) {
        QKE_displist_apply_all_verts(list, positions);
        curve_mem_free(positions);
        positions = nullptr;
      }
      // Filling comes after the positions were applied, so that it uses the deformed outline, and
      // before the conversion, so that the mesh contains the filled faces.
      if ((ob->type == OB_CURVE || ob->type == OB_TEXT) && (cu->flag & CU_DEFORM_FILL)) {
        QKE_curve_fill_polys(list, cu);
      }
      dm = mesh_from_displists(ob, list);
    }
    if (!dm || !mti->apply) {
      continue;
    }
    DerivedMesh *result = mti->apply(md, ob, dm, forRender, editmode);
    // A modifier may return null or the mesh it was given; in both cases dm stays current and must
    // not be released.
    if (result && result != dm) {
      release(dm);
      dm = result;
    }
  }
  if (positions) {
    if (dm) {
      dm = mesh_with_positions(dm, positions);
    }
    else {
      QKE_displist_apply_all_verts(list, positions);
    }
    curve_mem_free(positions);
  }
  if (derived) {
    *derived = dm;
  }
  else {
    release(dm);
  }
  // The build is over, so the control points go back to the positions they had before the deform
  // modifiers. This also ends the life of both arrays from the first pass.
  if (deformed) {
    QKE_curve_vertex_cos_apply(cu, nurbs, undeformed);
    curve_mem_free(undeformed);
    curve_mem_free(deformed);
  }
}

static void displist_meta_from_nurb(DisplayList *dl, const Nurb *nu)
{
  dl->material = nu->mat_nr;
  dl->charIndex = nu->charidx;
  dl->renderFlags = short(nu->flag & ~CU_2D);
}

// Makes one display list for each spline that is used: a spline with a single row of points gives
// a line or polygon, a net gives a grid of parts by points. With forOrco neither modifier pass
// runs, so there is nothing to restore.
void QKE_surface_build_displist(Scene *scene, Object *ob, ListBase *out, DerivedMesh **derived,
                                int forRender, int forOrco)
{
  Curve *cu = curve_of(ob);
  ListBase *nurbs = build_nurbs(cu, forRender, true);
  float(*undeformed)[3] = nullptr, (*deformed)[3] = nullptr;
  int count = 0;
  if (!forOrco) {
    QKE_curve_modifiers_pre(scene, ob, forRender, &undeformed, &deformed, &count);
  }
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    // Hidden splines are left out of the viewport only; a render build includes them.
    if (!forRender && nu->hide) {
      continue;
    }
    if (nu->pntsv == 1) {
      const int n = nu->resolu * SEGMENTSU(nu);
      if (n <= 0 || !curve_eval_count_fits(cu, n)) {
        continue;
      }
      DisplayList *dl = QKE_displist_new((nu->flagu & CU_NURB_CYCLIC) ? DL_POLYGON : DL_SEGMENT);
      dl->parts = 1;
      dl->points = n;
      displist_meta_from_nurb(dl, nu);
      dl->verts = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(n), "dlverts"));
      if (!dl->verts) {
        QKE_displist_free(dl);
        continue;
      }
      makeNurbcurve(nu, dl->verts, nullptr, nullptr, nullptr, nu->resolu, int(sizeof(float[3])));
      QVI_list_push_back(out, dl);
    }
    else {
      // A net of 4 by 5 points with resolu 3 and resolv 2 gives 12 parts of 10 points, so 120
      // vertices. Empty grids and those past the evaluation limit are skipped without ending the
      // loop.
      const int parts = nu->pntsu * nu->resolu, points = nu->pntsv * nu->resolv;
      if (parts <= 0 || points <= 0 || !curve_eval_count_fits(cu, (long long)parts * points)) {
        continue;
      }
      DisplayList *dl = QKE_displist_new(DL_SURFACE);
      dl->parts = parts;
      dl->points = points;
      // The directions cross over here: a part runs along v, so a spline cyclic in v closes each
      // part (DL_CYCLIC_U), while one cyclic in u joins the last part to the first (DL_CYCLIC_V).
      if (nu->flagv & CU_NURB_CYCLIC) {
        dl->flag |= DL_CYCLIC_U;
      }
      if (nu->flagu & CU_NURB_CYCLIC) {
        dl->flag |= DL_CYCLIC_V;
      }
      displist_meta_from_nurb(dl, nu);
      dl->verts = static_cast<float *>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(parts) * size_t(points), "dlverts"));
      if (!dl->verts) {
        QKE_displist_free(dl);
        continue;
      }
      makeNurbfaces(nu, dl->verts, 0);
      QKE_displist_surface_indices(dl);
      QVI_list_push_back(out, dl);
    }
  }
  if (!forRender) {
    QKE_curve_texture_space(cu);
  }
  if (!forOrco) {
    QKE_curve_modifiers_post(scene, ob, out, derived, forRender, undeformed, deformed);
  }
}

// A taper object overrides the point radius. Without one, the radius counts if there is a bevel
// object or neither CU_FRONT nor CU_BACK is set; with CU_FRONT alone and no bevel object the scale
// is 1.
static float sweep_scale(Scene *scene, Curve *cu, const CurveBevelPoint *p, int a, int count)
{
  if (cu->taperobj) {
    return QKE_curve_taper_factor(scene, cu->taperobj, a, count);
  }
  if (cu->bevobj || !(cu->flag & (CU_FRONT | CU_BACK))) {
    return p->radius;
  }
  return 1.0f;
}

// Steps through bevel lists and splines together to take material and flags from the spline, so it
// relies on one bevel list per spline in the same order. Empty lists are skipped but still use up
// their spline.
static void sweep(Scene *scene, Curve *cu, ListBase *outline, ListBase *out, ListBase *nurbs)
{
  // Width 1 means no offset; a width of 1.2 shifts the result by 0.2 along the direction given by
  // sinAngle and cosAngle.
  const float widfac = cu->width - 1.0f;
  CurveBevelList *bl = static_cast<CurveBevelList *>(cu->bev.first);
  Nurb *nu = static_cast<Nurb *>(nurbs->first);
  for (; bl && nu; bl = bl->next, nu = nu->next) {
    if (bl->count == 0) {
      continue;
    }
    const CurveBevelPoint *pts = QKE_bevel_points(bl);
    // Without an outline there is nothing to sweep, so the path itself is emitted, shifted by the
    // width. A polyIndex of -1 marks an open path, which becomes a segment.
    if (!outline->first) {
      DisplayList *dl = QKE_displist_new(bl->polyIndex == -1 ? DL_SEGMENT : DL_POLYGON);
      if (bl->polyIndex == -1) {
        dl->flag = DL_FRONT_PART | DL_BACK_PART;
      }
      dl->parts = 1;
      dl->points = bl->count;
      displist_meta_from_nurb(dl, nu);
      dl->verts = static_cast<float *>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(bl->count), "makeDispListbev"));
      if (!dl->verts) {
        QKE_displist_free(dl);
        continue;
      }
      for (int a = 0; a < bl->count; a++) {
        dl->verts[3 * a] = pts[a].co[0] + widfac * pts[a].sinAngle;
        dl->verts[3 * a + 1] = pts[a].co[1] + widfac * pts[a].cosAngle;
        dl->verts[3 * a + 2] = pts[a].co[2];
      }
      QVI_list_push_back(out, dl);
      continue;
    }
    for (DisplayList *o = static_cast<DisplayList *>(outline->first); o; o = o->next) {
      if (!curve_eval_count_fits(cu, (long long)bl->count * o->points)) {
        continue;
      }
      DisplayList *dl = QKE_displist_new(DL_SURFACE);
      dl->flag = short(o->flag & (DL_FRONT_PART | DL_BACK_PART));
      // A part is one copy of the outline at one path point. A closed outline therefore closes
      // each part (U), and a closed path joins the last part to the first (V).
      if (o->type == DL_POLYGON) {
        dl->flag |= DL_CYCLIC_U;
      }
      if (bl->polyIndex >= 0) {
        dl->flag |= DL_CYCLIC_V;
      }
      dl->parts = bl->count;
      dl->points = o->points;
      displist_meta_from_nurb(dl, nu);
      dl->verts = static_cast<float *>(MEM_alloc_block_zeroed(
          sizeof(float[3]) * size_t(dl->parts) * size_t(std::max(dl->points, 1)), "makeDispListbev1"));
      if (!dl->verts) {
        QKE_displist_free(dl);
        continue;
      }
      // One bit per path point, rounded up to whole words: 33 points take 2 words, and point 32 is
      // bit 0 of word 1.
      dl->splitFlags = static_cast<unsigned int *>(MEM_alloc_block_zeroed(
          sizeof(unsigned int) * size_t((bl->count + 31) / 32), "makeDispListbev2"));
      float *data = dl->verts;
      for (int a = 0; a < bl->count; a++) {
        const CurveBevelPoint *p = &pts[a];
        if (p->splitTag) {
          dl->splitFlags[a / 32] |= 1u << (a % 32);
        }
        const float fac = sweep_scale(scene, cu, p, a, bl->count);
        for (int b = 0; b < o->points; b++, data += 3) {
          // The outline is read from its y and z. For a 3D curve these become the x and y of a
          // local frame that the point's quaternion turns; otherwise y goes sideways in the curve
          // plane and z is added straight to the height.
          const float oy = o->verts[3 * b + 1], oz = o->verts[3 * b + 2];
          if (cu->flag & CU_3D) {
            float vec[3] = {oy + widfac, oz, 0.0f};
            QVI_quat_rotate_v3(p->orientation, vec);
            for (int k = 0; k < 3; k++) {
              data[k] = p->co[k] + fac * vec[k];
            }
          }
          else {
            data[0] = p->co[0] + fac * (widfac + oy) * p->sinAngle;
            data[1] = p->co[1] + fac * (widfac + oy) * p->cosAngle;
            data[2] = p->co[2] + fac * oz;
          }
        }
      }
      QKE_displist_surface_indices(dl);
      QVI_list_push_back(out, dl);
    }
  }
}

static void curve_path_free(Curve *cu)
{
  // Without a hook to free it the path stays where it is, so the pointer is not lost.
  if (cu->path && QKE_object_hooks.path_free) {
    QKE_object_hooks.path_free(cu->path);
    cu->path = nullptr;
  }
}

// The order of steps matters: text is laid out before its splines are used, the first modifier
// pass moves the control points before the bevel lists are made from them, and the second pass
// runs on finished display lists. The stored bevel lists and path are replaced by each curve or
// text build, orco builds included.
void QKE_curve_types_build_displist(Scene *scene, Object *ob, ListBase *out,
                                    DerivedMesh **derived, int forRender, int forOrco)
{
  if (ob->type == OB_SURFACE) {
    QKE_surface_build_displist(scene, ob, out, derived, forRender, forOrco);
    return;
  }
  if (ob->type != OB_CURVE && ob->type != OB_TEXT) {
    return;
  }
  Curve *cu = curve_of(ob);
  // The reference is cleared in the curve data itself, so an object of another type is dropped for
  // good, not just for this build.
  if (cu->bevobj && cu->bevobj->type != OB_CURVE) {
    cu->bevobj = nullptr;
  }
  if (cu->taperobj && cu->taperobj->type != OB_CURVE) {
    cu->taperobj = nullptr;
  }
  // This is the address of a list head, so it stays valid if the text layout below refills the
  // list.
  ListBase *nurbs = cu->editnurb ? cu->editnurb : &cu->nurb;
  QKE_curve_bevel_lists_free(&cu->bev);
  curve_path_free(cu);
  if (ob->type == OB_TEXT) {
    QKE_text_object_layout(scene, ob, FO_EDIT);
  }
  float(*undeformed)[3] = nullptr, (*deformed)[3] = nullptr;
  int count = 0;
  if (!forOrco) {
    QKE_curve_modifiers_pre(scene, ob, forRender, &undeformed, &deformed, &count);
  }
  makeBevelList(ob);
  ListBase outline = {nullptr, nullptr};
  makebevelcurve(scene, ob, &outline, forRender);
  if (outline.first || cu->width != 1.0f) {
    sweep(scene, cu, &outline, out, nurbs);
  }
  else {
    QKE_curve_nurbs_to_displist(cu, nurbs, out);
  }
  QKE_displist_free_list(&outline);

  // Filling here lets the second modifier pass deform the filled faces along with the outline.
  // With CU_DEFORM_FILL the fill waits until the outline has been deformed, and 3D curves get
  // none.
  if (!(cu->flag & CU_DEFORM_FILL) && !(cu->flag & CU_3D)) {
    QKE_curve_fill_polys(out, cu);
  }
  // The path is built while the control points still hold the result of the first pass; the second
  // pass puts the old positions back.
  if ((cu->flag & CU_PATH) && QKE_curve_data_hooks.curve_path_build) {
    QKE_curve_data_hooks.curve_path_build(ob);
  }
  if (!forRender) {
    QKE_curve_texture_space(cu);
  }
  if (!forOrco) {
    QKE_curve_modifiers_post(scene, ob, out, derived, forRender, undeformed, deformed);
  }
  if ((cu->flag & CU_DEFORM_FILL) && !ob->derivedFinal && !(cu->flag & CU_3D)) {
    QKE_curve_fill_polys(out, cu);
  }
}

// Rebuilds the viewport lists stored on the curve. The old derived mesh is not released here but
// in the second modifier pass, so with forOrco it stays. The bounding box follows the mesh if
// there is one, else the display lists.
void QKE_curve_build_displists(Scene *scene, Object *ob, int forOrco)
{
  if (!ob || !ob->data) {
    return;
  }
  Curve *cu = curve_of(ob);
  QKE_displist_free_list(&ob->disp);
  QKE_displist_free_list(&cu->disp);
  QKE_curve_types_build_displist(scene, ob, &cu->disp, &ob->derivedFinal, 0, forOrco);
  if (ob->derivedFinal) {
    DM_object_bound_box_set(ob, ob->derivedFinal);
  }
  else {
    QKE_object_displist_bound_box(ob);
  }
}

// New lists are appended to out, which is not emptied first and remains the caller's to free.
void QKE_curve_build_displists_render(Scene *scene, Object *ob, ListBase *out,
                                      DerivedMesh **derived, int forOrco)
{
  QKE_curve_types_build_displist(scene, ob, out, derived, 1, forOrco);
}

void QKE_curve_build_displists_orco(Scene *scene, Object *ob, ListBase *out)
{
  QKE_curve_types_build_displist(scene, ob, out, nullptr, 1, 1);
}

// Returns an array the caller must free. The lists are walked twice, first to count and then to
// fill, and both walks must use the same size rules or the writes run past the array. Lists other
// than triangles and surfaces add nothing.
float (*QKE_curve_orco(Scene *scene, Object *ob))[3]
{
  Curve *cu = curve_of(ob);
  ListBase list = {nullptr, nullptr};
  QKE_curve_build_displists_orco(scene, ob, &list);
  int total = 0;
  for (DisplayList *dl = static_cast<DisplayList *>(list.first); dl; dl = dl->next) {
    if (dl->type == DL_TRIANGLES) {
      total += dl->points;
    }
    else if (dl->type == DL_SURFACE) {
      // A closed part repeats its first point at the end, and a surface closed both ways also
      // repeats its first part. With 8 points and 5 parts, U alone gives 9 * 5 = 45 entries, and U
      // with V gives 9 * 6 = 54.
      const int sizeu = dl->points + ((dl->flag & DL_CYCLIC_U) ? 1 : 0);
      const int sizev = dl->parts + ((dl->flag & DL_CYCLIC_U) && (dl->flag & DL_CYCLIC_V) ? 1 : 0);
      total += sizeu * sizev;
    }
  }
  float(*orco)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(std::max(total, 1)), "cu_orco"));
  float *fp = orco[0];
  const bool uv = cu->flag & CU_UV_ORCO;
  // Texture space is centred on loc and scaled by size: a coordinate of loc + size becomes 1, and
  // loc - size becomes -1.
  auto texspace = [&](float *out, const float *co) {
    for (int k = 0; k < 3; k++) {
      out[k] = (co[k] - cu->loc[k]) / cu->size[k];
    }
  };
  for (DisplayList *dl = static_cast<DisplayList *>(list.first); dl; dl = dl->next) {
    if (dl->type == DL_TRIANGLES) {
      for (int i = 0; i < dl->points; i++, fp += 3) {
        if (uv) {
          // Spreads the points evenly from -1 to 1: five points get -1, -0.5, 0, 0.5 and 1. A
          // single point gets 0, which avoids dividing by zero.
          fp[0] = dl->points > 1 ? 2.0f * float(i) / float(dl->points - 1) - 1.0f : 0.0f;
          fp[1] = fp[2] = 0.0f;
        }
        else {
          texspace(fp, dl->verts + 3 * i);
        }
      }
    }
    else if (dl->type == DL_SURFACE) {
      const int sizeu = dl->points + ((dl->flag & DL_CYCLIC_U) ? 1 : 0);
      const int sizev = dl->parts + ((dl->flag & DL_CYCLIC_U) && (dl->flag & DL_CYCLIC_V) ? 1 : 0);
      for (int u = 0; u < sizev; u++) {
        for (int v = 0; v < sizeu; v++, fp += 3) {
          if (uv) {
            fp[0] = dl->parts > 1 ? 2.0f * float(u) / float(dl->parts - 1) - 1.0f : 0.0f;
            fp[1] = dl->points > 1 ? 2.0f * float(v) / float(dl->points - 1) - 1.0f : 0.0f;
            fp[2] = 0.0f;
          }
          else {
            // The modulo sends the repeated entries back to the start: with 8 points, v = 8 reads
            // point 0 again.
            const int index = (u % dl->parts) * dl->points + (v % dl->points);
            texspace(fp, dl->verts + 3 * index);
          }
        }
      }
    }
  }
  QKE_displist_free_list(&list);
  return orco;
}

DerivedMesh *QKE_curve_orco_derived_mesh(Object *ob, Scene *scene)
{
  ListBase list = {nullptr, nullptr};
  QKE_curve_build_displists_orco(scene, ob, &list);
  DerivedMesh *dm = QKE_cddm_from_curve_displist(ob, &list);
  QKE_displist_free_list(&list);
  return dm;
}

// Takes the positions of orcodm if its vertex count matches dm, else those of dm itself, and
// converts them to texture space. QKE_curve_orco has already done that conversion, so the branch
// without orcodm leaves it out.
void QKE_curve_add_orco_layer(DerivedMesh *orcodm, Scene *scene, Object *ob, DerivedMesh *dm)
{
  Curve *cu = curve_of(ob);
  const int n = dm->vertCount(dm);
  float(*orco)[3];
  if (orcodm) {
    orco = static_cast<float(*)[3]>(
        MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(std::max(n, 1)), "dm orco"));
    if (orcodm->vertCount(orcodm) == n) {
      orcodm->copyVertCos(orcodm, orco);
    }
    else {
      dm->copyVertCos(dm, orco);
    }
    for (int a = 0; a < n; a++) {
      for (int k = 0; k < 3; k++) {
        orco[a][k] = (orco[a][k] - cu->loc[k]) / cu->size[k];
      }
    }
  }
  else {
    orco = QKE_curve_orco(scene, ob);
  }
  float *layer = static_cast<float *>(dm->vertLayerArray(dm, CDOrco));
  // An existing layer receives a copy and the array is freed. Otherwise CD_ASSIGN hands the array
  // itself to dm, so it must not be freed here.
  if (layer) {
    std::memcpy(layer, orco, sizeof(float[3]) * size_t(n));
    curve_mem_free(orco);
  }
  else {
    DM_vert_layer_add(dm, CDOrco, CD_ASSIGN, orco);
  }
}

// Repeats only the constructive modifiers, on a mesh built without deformation, so that the
// coordinates can match the vertices of the final mesh but ignore the deform modifiers.
void QKE_curve_orco_calc(Scene *scene, Object *ob, DerivedMesh *dm, int forRender)
{
  Curve *cu = curve_of(ob);
  const bool editmode = curve_editmode(cu, forRender);
  const int mode = required_mode(forRender, editmode);
  ModifierData *point = QKE_curve_tessellate_point(ob, scene, forRender, editmode);
  ModifierData *md = point ? point->next : QKE_object_modifiers_with_virtual(ob);
  DerivedMesh *orcodm = nullptr;
  for (; md; md = md->next) {
    md->scene = scene;
    if (!modifier_takes_part(scene, md, mode, forRender)) {
      continue;
    }
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    if (mti->kind != MODIFIER_KIND_CONSTRUCTIVE || !mti->apply) {
      continue;
    }
    // The mesh is made when the first constructive modifier needs it. With none in the stack
    // orcodm stays null, and the layer is filled from the display lists instead.
    if (!orcodm) {
      orcodm = QKE_curve_orco_derived_mesh(ob, scene);
      if (!orcodm) {
        break;
      }
    }
    DerivedMesh *result = mti->apply(md, ob, orcodm, forRender, 0);
    if (result && result != orcodm) {
      release(orcodm);
      orcodm = result;
    }
  }
  QKE_curve_add_orco_layer(orcodm, scene, ob, dm);
  release(orcodm);
}

// Returns a copy that the caller must free, or null without a mesh or layer. The layer stays on
// the mesh, so a later call for the same mesh skips the calculation.
float (*QKE_curve_orco_array(Scene *scene, Object *ob, DerivedMesh *dm, int forRender))[3]
{
  if (!dm) {
    dm = ob->derivedFinal;
  }
  if (!dm) {
    return nullptr;
  }
  if (!dm->vertLayerArray(dm, CDOrco)) {
    QKE_curve_orco_calc(scene, ob, dm, forRender);
  }
  const float *layer = static_cast<const float *>(dm->vertLayerArray(dm, CDOrco));
  if (!layer) {
    return nullptr;
  }
  const int n = dm->vertCount(dm);
  float(*copy)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(std::max(n, 1)), "orco mesh"));
  std::memcpy(copy, layer, sizeof(float[3]) * size_t(n));
  return copy;
}
