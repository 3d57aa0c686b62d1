/*
 * Derives 3x3 axis matrices from the current selection, keeps the scene's list of named custom
 * orientations, and fills in the matrix and name a transform run uses. Selection data flows from a
 * per-type helper, which yields a normal, a tangent and a kind, through
 * transform_orientation_selection_normal, which settles the space, to one of two builders that
 * turn the vectors into axes. Custom orientations are picked by position: the view's twmode holds
 * TRANS_ORIENT_CUSTOM plus the list index, so whatever changes the list order must also adjust
 * twmode. The builders return 0 on degenerate vectors, and callers then fall back to identity or
 * report an error.
 */
#include "transform_orientations.h"

#include "transform.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_armature.h"
#include "QKE_context.h"
#include "QKE_editbone.h"
#include "QKE_report.h"
#include "QVI_dynstr.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_object_flags.h"
#include "view3d_types.h"

#include <cstdio>
#include <cstring>

/* Edit bone flags. */
constexpr int EBONE_SELECTED = 0x1;
constexpr int EBONE_HIDDEN = 0x400;
/* Bone flag of the top-most selected bone of a selected branch. */
constexpr int OB_PAINT_MODES = 0x3E;

static ListBase *orientation_list(bContext *C)
{
  // Without a scene the result is null, which callers treat as having no custom orientations.
  Scene *scene = CTX_get_scene(C);
  return scene ? &scene->transform_spaces : nullptr;
}

static int vector_is_zero(const float v[3])
{
  // This is an exact comparison, so a tiny but nonzero vector still counts as a direction.
  return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// Builds axes around a normal alone; the rotation about that normal is arbitrary but repeatable.
// Returns 0 for a zero-length normal, in which case mat is only partly written and must not be
// used.
int transform_orientation_matrix_from_normal(float mat[3][3], const float normal[3])
{
  QVI_v3_copy(mat[2], normal);
  if (QVI_v3_normalize(mat[2]) == 0.0f) {
    return 0;
  }
  // (y, -x, 0) is perpendicular to the normal (x, y, z) without needing a second vector. For a
  // normal along Z it collapses to zero, so the fallback below uses (0, -z, y) instead: the normal
  // (0, 0, 1) gives (0, -1, 0), and the cross product then makes mat[1] equal to (1, 0, 0).
  mat[0][0] = mat[2][1];
  mat[0][1] = -mat[2][0];
  mat[0][2] = 0.0f;
  if (vector_is_zero(mat[0])) {
    mat[0][1] = -mat[2][2];
    mat[0][2] = mat[2][1];
  }
  QVI_v3_cross(mat[1], mat[2], mat[0]);
  QVI_m3_normalize_axes(mat);
  return 1;
}

// Builds axes whose Z is the normal and whose Y is the reverse of the tangent's part perpendicular
// to that normal. With normal (0, 0, 1) and tangent (1, 0, 0), mat[0] becomes (0, 1, 0) and mat[1]
// becomes (-1, 0, 0). Returns 0 if the normal has no length or the tangent runs parallel to it.
int transform_orientation_matrix_from_normal_tangent(float mat[3][3], const float normal[3],
                                                     const float tangent[3])
{
  QVI_v3_copy(mat[2], normal);
  if (QVI_v3_normalize(mat[2]) == 0.0f) {
    return 0;
  }
  // A zero tangent is replaced by the Z axis, so selections that supply only a normal, such as
  // curves, still get a matrix unless that normal itself lies along Z.
  float tan[3] = {0.0f, 0.0f, 1.0f};
  if (!vector_is_zero(tangent)) {
    QVI_v3_copy(tan, tangent);
  }
  QVI_v3_cross(mat[0], mat[2], tan);
  if (QVI_v3_normalize(mat[0]) == 0.0f) {
    return 0;
  }
  QVI_v3_cross(mat[1], mat[2], mat[0]);
  QVI_m3_normalize_axes(mat);
  return 1;
}

/* ---- The normal and tangent of a selection ---- */

static int mesh_selection_normal(EditMesh *em, const float obmat3[3][3], float normal[3],
                                 float tangent[3], int active_only)
{
  EditMeshSelection active;
  if (active_only && EM_active_element_get(em, &active)) {
    EM_selection_normal(normal, &active);
    EM_selection_plane(tangent, &active);
    if (active.type == EDITVERT) {
      return ORIENTATION_VERT;
    }
    // For an edge the "normal" is a direction along the geometry, so it needs the plain object
    // matrix rather than the inverse transpose the caller applies to positive kinds.
    if (active.type == EDITEDGE) {
      QVI_m3_transform_v3(obmat3, normal);
      QVI_m3_transform_v3(obmat3, tangent);
      return -ORIENTATION_EDGE;
    }
    return ORIENTATION_FACE;
  }

  int faces = 0;
  // Normals and first edges are summed without dividing by the count, since the matrix builders
  // normalize. Faces that point in opposite directions can cancel to a zero normal, which the
  // builders reject.
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    if (efa->select & EM_SELECT) {
      float edge[3];
      QVI_v3_add(normal, normal, efa->n);
      QVI_v3_sub(edge, efa->v2->co, efa->v1->co);
      QVI_v3_add(tangent, tangent, edge);
      faces++;
    }
  }
  if (faces >= 1) {
    return ORIENTATION_FACE;
  }

  int verts = 0;
  // Only the first three selected vertices are remembered, while the count goes on, so that
  // exactly three can be told apart from more.
  EditMeshVert *sel[3] = {nullptr, nullptr, nullptr};
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    if (eve->select & EM_SELECT) {
      if (verts < 3) {
        sel[verts] = eve;
      }
      verts++;
    }
  }
  int edges = 0;
  EditMeshEdge *first_edge = nullptr;
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if (eed->select & EM_SELECT) {
      if (!first_edge) {
        first_edge = eed;
      }
      edges++;
    }
  }

  // Three selected vertices define a plane even when no face is selected. A selected edge takes
  // over as the tangent, so the axes line up with it rather than with the list order of the
  // vertices.
  if (verts == 3) {
    float a[3], b[3];
    QVI_v3_sub(tangent, sel[1]->co, sel[0]->co);
    QVI_v3_sub(a, sel[2]->co, sel[1]->co);
    QVI_v3_copy(b, tangent);
    QVI_v3_cross(normal, a, b);
    if (first_edge) {
      QVI_v3_sub(tangent, first_edge->v2->co, first_edge->v1->co);
    }
    return ORIENTATION_FACE;
  }
  // A lone selected edge wins even when more than three vertices are selected. Two vertices with
  // no single selected edge are treated as if an edge joined them.
  if (edges == 1 || verts == 2) {
    EditMeshVert *v1 = edges == 1 ? first_edge->v1 : sel[0];
    EditMeshVert *v2 = edges == 1 ? first_edge->v2 : sel[1];
    QVI_v3_sub(normal, v2->co, v1->co);
    QVI_v3_add(tangent, v1->no, v2->no);
    QVI_m3_transform_v3(obmat3, normal);
    QVI_m3_transform_v3(obmat3, tangent);
    return -ORIENTATION_EDGE;
  }
  if (verts == 1) {
    QVI_v3_copy(normal, sel[0]->no);
    return ORIENTATION_VERT;
  }
  // Reached with more than three vertices, no selected face and not exactly one selected edge. The
  // summed vertex normals give one average direction, and with no tangent the result is of the
  // vertex kind.
  if (verts > 3) {
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      if (eve->select & EM_SELECT) {
        QVI_v3_add(normal, normal, eve->no);
      }
    }
    QVI_v3_normalize(normal);
    return ORIENTATION_VERT;
  }
  return ORIENTATION_NONE;
}

// Takes a direction from the handles of selected bezier points. Each selected point overwrites
// normal, so the last one in list order decides, and the tangent is left for the caller's zero
// value to stand.
static int curve_selection_normal(Curve *cu, float normal[3])
{
  ListBase *nurbs = cu->editnurb;
  if (!nurbs) {
    return ORIENTATION_NONE;
  }
  for (auto *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if ((nu->type & 7) != 1 || !nu->bezt) {
      continue;
    }
    for (int a = 0; a < nu->pntsu; a++) {
      const BezTriple *bezt = &nu->bezt[a];
      // vec[0] and vec[2] are the outer points and vec[1] the middle one. Two or more selected
      // parts use the whole span between the outer points, while one selected outer part uses only
      // its own side.
      const int selected = (bezt->f1 & 1) + (bezt->f2 & 1) + (bezt->f3 & 1);
      if (selected >= 2) {
        QVI_v3_sub(normal, bezt->vec[0], bezt->vec[2]);
        continue;
      }
      if (bezt->f1) {
        QVI_v3_sub(normal, bezt->vec[0], bezt->vec[1]);
      }
      if (bezt->f2) {
        QVI_v3_sub(normal, bezt->vec[0], bezt->vec[2]);
      }
      if (bezt->f3) {
        QVI_v3_sub(normal, bezt->vec[1], bezt->vec[2]);
      }
    }
  }
  return vector_is_zero(normal) ? ORIENTATION_NONE : ORIENTATION_NORMAL;
}

// Sums the directions and roll axes of the selected bones that are visible on the armature's
// layers. The result is moved to world space here, hence the negated kind.
static int armature_selection_normal(bArmature *arm, const float obmat3[3][3], float normal[3],
                                     float tangent[3])
{
  if (!arm->edbo) {
    return ORIENTATION_NONE;
  }
  for (auto *ebone = static_cast<EditBone *>(arm->edbo->first); ebone; ebone = ebone->next) {
    if (!(ebone->layer & arm->layer) || (ebone->flag & EBONE_HIDDEN) ||
        !(ebone->flag & EBONE_SELECTED))
    {
      continue;
    }
    float dir[3], mat[3][3];
    QVI_v3_sub(dir, ebone->tail, ebone->head);
    // Normalizing before the sum gives long and short bones equal weight.
    QVI_v3_normalize(dir);
    QVI_v3_add(normal, normal, dir);
    QKE_bone_axis_roll_to_mat3(dir, ebone->roll, mat);
    QVI_v3_add(tangent, tangent, mat[2]);
  }
  QVI_v3_normalize(normal);
  QVI_v3_normalize(tangent);
  // Covers both an empty selection and roll axes that cancel out; either way there is no usable
  // tangent.
  if (vector_is_zero(tangent)) {
    return ORIENTATION_NONE;
  }
  QVI_m3_transform_v3(obmat3, normal);
  QVI_m3_transform_v3(obmat3, tangent);
  return -ORIENTATION_EDGE;
}

static int bone_visible_selected(const bArmature *arm, const Bone *bone)
{
  return (bone->layer & arm->layer) && !(bone->flag & BONE_HIDDEN_P) &&
         (bone->flag & BONE_SELECTED);
}

// Sums the axes of the top-most selected bones and returns 0 when no visible bone is selected. It
// also rewrites BONE_TRANSFORM on the pose's bones, so calling it changes armature state.
static int pose_selection_normal(Object *ob, float normal[3], float tangent[3])
{
  bArmature *arm = static_cast<bArmature *>(ob->data);
  if (!ob->pose || !arm) {
    return 0;
  }
  int count = 0;
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next)
  {
    Bone *bone = pchan->bone;
    if (!bone) {
      continue;
    }
    // Clearing the flag first drops marks left by an earlier call; otherwise the second loop would
    // add bones that are no longer selected.
    bone->flag &= ~BONE_TRANSFORM;
    if (!bone_visible_selected(arm, bone)) {
      continue;
    }
    // A bone with a selected, visible ancestor is left out, so a selected chain of three bones
    // contributes only its root. The test reads selection flags and not BONE_TRANSFORM, so it does
    // not depend on the order of the channels.
    int top = 1;
    for (const Bone *parent = bone->parent; parent; parent = parent->parent) {
      if (bone_visible_selected(arm, parent)) {
        top = 0;
        break;
      }
    }
    if (top) {
      bone->flag |= BONE_TRANSFORM;
    }
    count++;
  }
  if (count == 0) {
    return 0;
  }
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next)
  {
    if (pchan->bone && (pchan->bone->flag & BONE_TRANSFORM)) {
      QVI_v3_add(normal, normal, pchan->pose_mat[2]);
      // The Y axis is subtracted because the matrix builder reverses the tangent: for a single
      // bone, passing -Y makes mat[1] point along the bone's own Y.
      QVI_v3_sub(tangent, tangent, pchan->pose_mat[1]);
    }
  }
  return 1;
}

/* The object whose axes an object-mode selection yields. */
static Object *selection_object(Scene *scene)
{
  // A selected active base wins outright; the layer, library and visibility tests apply only to
  // the search through the other bases.
  if (scene->basact && (scene->basact->flag & BA_SELECT)) {
    return scene->basact->object;
  }
  for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if ((base->flag & BA_SELECT) && (base->lay & scene->lay) && ob && !ob->id.lib &&
        !(ob->restrictflag & OB_RESTRICT_VIEW))
    {
      return ob;
    }
  }
  return nullptr;
}

/* The transposed inverse of ob's 3x3 world matrix: what carries normals to world space. */
static void normal_matrix(const Object *ob, float r_mat[3][3])
{
  float m[3][3];
  QVI_m3_from_m4(m, ob->obmat);
  // A matrix with a zero scale axis has no inverse. Identity then leaves the vectors unrotated
  // instead of passing on undefined values.
  if (!QVI_m3_invert(r_mat, m)) {
    QVI_m3_identity(r_mat);
    return;
  }
  QVI_m3_transpose(r_mat);
}

// Fills r_normal and r_tangent and returns the kind of selection they came from. Edit mode is
// tried first, then pose mode, then object mode. The vectors are not guaranteed to have unit
// length, and may be zero even when the kind is not ORIENTATION_NONE.
int transform_orientation_selection_normal(bContext *C, float r_normal[3], float r_tangent[3],
                                           int active_only)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  Object *ob = CTX_get_active_object(C);
  // The helpers add to these vectors or leave them alone, so they have to start at zero.
  QVI_v3_zero(r_normal);
  QVI_v3_zero(r_tangent);

  float nmat[3][3];
  if (ob) {
    normal_matrix(ob, nmat);
  }
  else {
    QVI_m3_identity(nmat);
  }

  if (obedit) {
    float obmat3[3][3];
    QVI_m3_from_m4(obmat3, obedit->obmat);
    int kind = ORIENTATION_NONE;
    switch (obedit->type) {
      case OB_MESH: {
        Mesh *me = static_cast<Mesh *>(obedit->data);
        if (me && me->edit_mesh) {
          kind = mesh_selection_normal(me->edit_mesh, obmat3, r_normal, r_tangent, active_only);
        }
        break;
      }
      case OB_CURVE:
      case OB_SURFACE:
        kind = curve_selection_normal(static_cast<Curve *>(obedit->data), r_normal);
        break;
      case OB_ARMATURE:
        kind = armature_selection_normal(static_cast<bArmature *>(obedit->data), obmat3,
                                         r_normal, r_tangent);
        break;
      default:
        break;
    }
    /* A negative kind is already in world space. */
    if (kind < 0) {
      return -kind;
    }
    QVI_m3_transform_v3(nmat, r_normal);
    QVI_m3_transform_v3(nmat, r_tangent);
    return kind;
  }
  if (ob && (ob->mode & OB_MODE_POSE)) {
    if (!pose_selection_normal(ob, r_normal, r_tangent)) {
      return ORIENTATION_NONE;
    }
    QVI_m3_transform_v3(nmat, r_normal);
    QVI_m3_transform_v3(nmat, r_tangent);
    return ORIENTATION_EDGE;
  }
  // These modes have no selection to take axes from, and the check must come before the
  // object-mode case, which would otherwise hand out an object's axes.
  if (ob && (ob->mode & OB_PAINT_MODES)) {
    return ORIENTATION_NONE;
  }
  if (scene) {
    if (Object *sel = selection_object(scene)) {
      QVI_v3_copy(r_normal, sel->obmat[2]);
      QVI_v3_copy(r_tangent, sel->obmat[1]);
    }
  }
  // Returned even if no object was found. The vectors are then still zero, the builder rejects
  // them and transform_orientation_selection_matrix gives identity.
  return ORIENTATION_NORMAL;
}

// Turns the selection into a matrix that can be used in every case, with identity standing in for
// an empty or degenerate selection.
void transform_orientation_selection_matrix(bContext *C, float r_mat[3][3], int active_only)
{
  float normal[3], tangent[3];
  const int kind = transform_orientation_selection_normal(C, normal, tangent, active_only);
  int ok = 0;
  // The vertex kind has no dependable tangent, so it uses the builder that picks its own second
  // axis.
  if (kind == ORIENTATION_VERT) {
    ok = transform_orientation_matrix_from_normal(r_mat, normal);
  }
  else if (kind != ORIENTATION_NONE) {
    ok = transform_orientation_matrix_from_normal_tangent(r_mat, normal, tangent);
  }
  // A builder that fails may already have written some rows, so the whole matrix is reset.
  if (!ok) {
    QVI_m3_identity(r_mat);
  }
}

/* ---- Custom orientations ---- */

TransformOrientation *transform_orientation_find_by_name(bContext *C, const char *name)
{
  // Names are compared over at most TRANS_ORIENT_NAME_MAX characters, the length that can be
  // stored, and the first match in list order is returned.
  ListBase *list = orientation_list(C);
  if (!list) {
    return nullptr;
  }
  for (auto *ts = static_cast<TransformOrientation *>(list->first); ts; ts = ts->next) {
    if (strncmp(ts->name, name, TRANS_ORIENT_NAME_MAX) == 0) {
      return ts;
    }
  }
  return nullptr;
}

// Edits name in place, so the buffer must hold TRANS_ORIENT_NAME_MAX + 1 bytes. A name not yet in
// the list is left as it is, and so is one for which all 999 numbered forms are taken.
void transform_orientation_name_make_unique(bContext *C, char *name)
{
  if (!transform_orientation_find_by_name(C, name)) {
    return;
  }
  char base[TRANS_ORIENT_NAME_MAX + 1];
  QVI_str_copy_bounded(base, name, sizeof(base));
  const size_t len = strlen(base);
  char *dot = strrchr(base, '.');
  // Dropping the old number keeps suffixes from piling up: when "Face.004" is taken, the search
  // restarts from "Face" and tries "Face.001" first, not "Face.004.001".
  if (len > 0 && base[len - 1] >= '0' && base[len - 1] <= '9' && dot) {
    *dot = '\0';
  }
  /* Room for ".%03d" within the stored length, so a long name keeps its number. */
  base[TRANS_ORIENT_NAME_MAX - 4] = '\0';
  for (int i = 1; i <= 999; i++) {
    char candidate[TRANS_ORIENT_NAME_MAX + 1];
    snprintf(candidate, sizeof(candidate), "%s.%03d", base, i);
    if (!transform_orientation_find_by_name(C, candidate)) {
      QVI_str_copy_bounded(name, candidate, TRANS_ORIENT_NAME_MAX + 1);
      return;
    }
  }
}

// Adds an orientation to the end of the list, or with overwrite replaces the matrix of one with
// the same name. A replaced entry keeps its position, so a twmode that points to it stays valid.
// Without overwrite, name may come back changed.
TransformOrientation *transform_orientation_add_matrix(bContext *C, const float mat[3][3],
                                                       char *name, int overwrite)
{
  ListBase *list = orientation_list(C);
  if (!list) {
    return nullptr;
  }
  TransformOrientation *ts = nullptr;
  if (overwrite) {
    ts = transform_orientation_find_by_name(C, name);
  }
  else {
    transform_orientation_name_make_unique(C, name);
  }
  // Also reached with overwrite set when nothing has that name, in which case a new entry is made
  // under the name exactly as given.
  if (!ts) {
    ts = static_cast<TransformOrientation *>(
        MEM_alloc_block_zeroed(sizeof(TransformOrientation), "UserTransSpace from matrix"));
    QVI_list_push_back(list, ts);
    QVI_str_copy_bounded(ts->name, name, TRANS_ORIENT_NAME_MAX + 1);
  }
  QVI_m3_copy(ts->mat, mat);
  return ts;
}

// Makes an orientation from the selection in mesh edit, armature edit or pose mode, and from the
// active base otherwise. name is both input and output: when empty it receives a default, and it
// can gain a number, so it needs TRANS_ORIENT_NAME_MAX + 1 writable bytes.
void transform_orientation_create(bContext *C, ReportList *reports, char *name, int use,
                                  int overwrite)
{
  Object *obedit = CTX_get_edit_object(C);
  Object *ob = CTX_get_active_object(C);
  float mat[3][3];
  const char *default_name = nullptr;

  if (obedit && obedit->type == OB_MESH) {
    float normal[3], tangent[3];
    const int kind = transform_orientation_selection_normal(C, normal, tangent, 0);
    int ok;
    const char *error;
    if (kind == ORIENTATION_VERT) {
      ok = transform_orientation_matrix_from_normal(mat, normal);
      error = "Cannot use vertex with zero-length normal";
      default_name = "Vertex";
    }
    else if (kind == ORIENTATION_EDGE) {
      ok = transform_orientation_matrix_from_normal_tangent(mat, normal, tangent);
      error = "Cannot use zero-length edge";
      default_name = "Edge";
    }
    else if (kind == ORIENTATION_FACE) {
      ok = transform_orientation_matrix_from_normal_tangent(mat, normal, tangent);
      error = "Cannot use zero-area face";
      default_name = "Face";
    }
    else {
      // Nothing is selected, so no orientation is made and no error is reported.
      return;
    }
    if (!ok) {
      QKE_report_list_add(reports, RPT_ERROR, error);
      return;
    }
  }
  else if ((obedit && obedit->type == OB_ARMATURE) ||
           (!obedit && ob && (ob->mode & OB_MODE_POSE)))
  {
    float normal[3], tangent[3];
    // The kind can be ignored here: an empty selection leaves the normal at zero, the builder
    // returns 0 and the error below is reported.
    transform_orientation_selection_normal(C, normal, tangent, 0);
    if (!transform_orientation_matrix_from_normal_tangent(mat, normal, tangent)) {
      QKE_report_list_add(reports, RPT_ERROR, "Cannot use zero-length bone");
      return;
    }
    default_name = "Bone";
  }
  else if (obedit) {
    // Other edit-mode types stop here rather than falling through to the object's own axes.
    return;
  }
  else {
    Base *base = CTX_get_active_base(C);
    if (!base || !base->object) {
      return;
    }
    QVI_m3_from_m4(mat, base->object->obmat);
    // Removes the object's scale so that only its rotation is stored.
    QVI_m3_normalize_axes(mat);
    // The first two characters of an ID name are its type code, as in "OBCube", so the default
    // becomes "Cube".
    default_name = base->object->id.name + 2;
  }

  if (name[0] == '\0') {
    QVI_str_copy_bounded(name, default_name, TRANS_ORIENT_NAME_MAX + 1);
  }
  TransformOrientation *ts = transform_orientation_add_matrix(C, mat, name, overwrite);
  if (use && ts) {
    transform_orientation_select(C, ts);
  }
}

void transform_orientation_remove_index(bContext *C, int index)
{
  ListBase *list = orientation_list(C);
  if (!list || index < 0) {
    return;
  }
  auto *ts = static_cast<TransformOrientation *>(QVI_list_link_at(list, index));
  if (!ts) {
    return;
  }
  // twmode has to be corrected because removal shifts later entries down by one. With entry 3 in
  // use, removing entry 1 lowers twmode so that it still means the same orientation, now entry 2;
  // removing entry 3 itself returns the view to global, and removing entry 4 changes nothing.
  if (View3D *v3d = CTX_get_view3d_space(C)) {
    const int selected = v3d->twmode - TRANS_ORIENT_CUSTOM;
    if (selected == index) {
      v3d->twmode = TRANS_ORIENT_GLOBAL;
    }
    else if (index < selected) {
      v3d->twmode--;
    }
  }
  QVI_list_unlink(list, ts);
  MEM_free_block(ts);
}

void transform_orientation_clear_all(bContext *C)
{
  ListBase *list = orientation_list(C);
  if (!list) {
    return;
  }
  QVI_list_free_links(list);
  View3D *v3d = CTX_get_view3d_space(C);
  // With the list empty no custom index can be valid, while a built-in mode is kept.
  if (v3d && v3d->twmode >= TRANS_ORIENT_CUSTOM) {
    v3d->twmode = TRANS_ORIENT_GLOBAL;
  }
}

int transform_orientation_count(bContext *C)
{
  ListBase *list = orientation_list(C);
  return list ? QVI_list_count(list) : 0;
}

void transform_orientation_select(bContext *C, TransformOrientation *ts)
{
  ListBase *list = orientation_list(C);
  View3D *v3d = CTX_get_view3d_space(C);
  // An orientation that is not in the list gives a negative index and leaves the view's choice
  // alone.
  const int index = list ? QVI_list_index_of(list, ts) : -1;
  if (v3d && index >= 0) {
    v3d->twmode = short(TRANS_ORIENT_CUSTOM + index);
  }
}

// Takes a raw twmode value, the same numbering that transform_orientation_menu_string puts after
// each %x.
void transform_orientation_select_value(bContext *C, int value)
{
  if (View3D *v3d = CTX_get_view3d_space(C)) {
    v3d->twmode = short(value);
  }
}

// Copies out the matrix of the custom orientation chosen in the view, and its name if r_name is
// given, which must then hold TRANS_ORIENT_NAME_MAX + 1 bytes. Returns 0 and writes nothing when
// there is no view or list, or when twmode is a built-in mode or lies past the end of the list.
int transform_orientation_apply(bContext *C, float r_mat[3][3], char *r_name)
{
  View3D *v3d = CTX_get_view3d_space(C);
  ListBase *list = orientation_list(C);
  if (!v3d || !list) {
    return 0;
  }
  const int index = v3d->twmode - TRANS_ORIENT_CUSTOM;
  auto *ts = index >= 0 ? static_cast<TransformOrientation *>(QVI_list_link_at(list, index))
                        : nullptr;
  if (!ts) {
    return 0;
  }
  QVI_m3_copy(r_mat, ts->mat);
  if (r_name) {
    QVI_str_copy_bounded(r_name, ts->name, TRANS_ORIENT_NAME_MAX + 1);
  }
  return 1;
}

// Builds the menu text, in which the number after each %x is the value an entry yields. Nothing
// here frees the returned string, so that falls to the caller.
char *transform_orientation_menu_string(bContext *C, const char *title)
{
  DynStr *ds = QVI_dynstr_create();
  QVI_dynstr_append(ds, title);
  QVI_dynstr_append(ds, "%t|Global%x0|Local%x1|Gimbal%x4|Normal%x2|View%x3");
  if (ListBase *list = orientation_list(C)) {
    // Counting from TRANS_ORIENT_CUSTOM in list order makes each entry's value equal to the twmode
    // that selects it.
    int i = TRANS_ORIENT_CUSTOM;
    for (auto *ts = static_cast<TransformOrientation *>(list->first); ts; ts = ts->next, i++) {
      QVI_dynstr_appendf(ds, "|%s%%x%d", ts->name, i);
    }
  }
  char *str = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  return str;
}

/* ---- The orientation of a run ---- */

static void run_orientation_local(bContext *C, TransInfo *t)
{
  QVI_str_copy_bounded(t->orient_name, "local", sizeof(t->orient_name));
  Object *ob = CTX_get_active_object(C);
  if (ob) {
    QVI_m3_from_m4(t->orient_matrix, ob->obmat);
    QVI_m3_normalize_axes(t->orient_matrix);
  }
  else {
    QVI_m3_identity(t->orient_matrix);
  }
}

// Uses the selection only in edit or pose mode. Elsewhere it gives the local axes, and the run is
// then named "local" too. Pivoting around the active element makes a mesh take its axes from that
// element alone.
static void run_orientation_normal(bContext *C, TransInfo *t)
{
  Object *ob = CTX_get_active_object(C);
  if (CTX_get_edit_object(C) || (ob && (ob->mode & OB_MODE_POSE))) {
    QVI_str_copy_bounded(t->orient_name, "normal", sizeof(t->orient_name));
    transform_orientation_selection_matrix(C, t->orient_matrix,
                                           t->around == TRANS_AROUND_ACTIVE);
    return;
  }
  run_orientation_local(C, t);
}

// Sets the run's orient_matrix and orient_name from t->orientation, whose value must be decided
// beforehand.
void trans_orientation_init(bContext *C, TransInfo *t)
{
  switch (t->orientation) {
    case TRANS_ORIENT_GLOBAL:
      QVI_m3_identity(t->orient_matrix);
      QVI_str_copy_bounded(t->orient_name, "global", sizeof(t->orient_name));
      break;
    case TRANS_ORIENT_VIEW:
      // Only the main window region of a 3D view is read as RegionView3D, since regiondata is
      // untyped and the cast depends on these checks. Elsewhere the view axes are identity.
      if (t->spacetype == SPACE_VIEW3D && t->region &&
          t->region->regiontype == RGN_TYPE_WINDOW && t->region->regiondata)
      {
        const auto *rv3d = static_cast<const RegionView3D *>(t->region->regiondata);
        QVI_m3_from_m4(t->orient_matrix, rv3d->viewinv);
        QVI_m3_normalize_axes(t->orient_matrix);
      }
      else {
        QVI_m3_identity(t->orient_matrix);
      }
      QVI_str_copy_bounded(t->orient_name, "view", sizeof(t->orient_name));
      break;
    case TRANS_ORIENT_GIMBAL: {
      QVI_m3_identity(t->orient_matrix);
      Object *ob = CTX_get_active_object(C);
      // When there are no gimbal axes the run falls back to normal orientation, which overwrites
      // the matrix and sets its own name.
      if (ob && manip_gimbal_axes(ob, t->orient_matrix)) {
        QVI_str_copy_bounded(t->orient_name, "gimbal", sizeof(t->orient_name));
        break;
      }
      run_orientation_normal(C, t);
      break;
    }
    case TRANS_ORIENT_NORMAL:
      run_orientation_normal(C, t);
      break;
    case TRANS_ORIENT_LOCAL:
      run_orientation_local(C, t);
      break;
    default: {
      // The name goes through a local buffer of the size transform_orientation_apply expects, then
      // is cut to fit orient_name.
      char name[TRANS_ORIENT_NAME_MAX + 1];
      if (t->orientation >= TRANS_ORIENT_CUSTOM &&
          transform_orientation_apply(C, t->orient_matrix, name))
      {
        QVI_str_copy_bounded(t->orient_name, name, sizeof(t->orient_name));
      }
      break;
    }
  }
}
