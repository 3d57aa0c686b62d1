/* Start-up registration of curves and lattices with the core kernel: type dispatch, object
 * hooks, object-evaluation hooks, material slots and the shape-key owner hooks. */
#include "QKE_curve.h"
#include "HOOK_registry.h"
#include "curve_intern.h"

#include "QKE_displist.h"
#include "QKE_key.h"
#include "QKE_lattice.h"
#include "QKE_text_layout.h"

#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_material_hooks.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"

#include "key_types.h"
#include "object_types.h"

#include <cstddef>
#include <initializer_list>

// Connects curves and lattices to the core kernel by filling its tables of function pointers, so
// that the core can free, copy, create and query them through generic calls.
// QKE_curve_register_types does the wiring; the other functions are thin adapters that take an ID,
// object or list and pass it on to the curve, lattice or display list code. The only state kept
// here is the earlier texture-space function, which still serves data that is not a curve.
static Curve *as_curve(ID *id)
{
  return reinterpret_cast<Curve *>(id);
}

// Nothing is checked here, and the cast relies on the ID sitting at the start of Lattice, so the
// caller must already know the type.
static Lattice *as_lattice(ID *id)
{
  return reinterpret_cast<Lattice *>(id);
}

static void curve_free_id(ID *id)
{
  QKE_curve_free(as_curve(id));
}

static ID *curve_copy_id(ID *id)
{
  Curve *copy = QKE_curve_duplicate(as_curve(id));
  // A failed copy is passed on as null, since the address of a member must not be taken through a
  // null pointer.
  return copy ? &copy->id : nullptr;
}

static void curve_make_local_id(ID *id)
{
  QKE_curve_make_local(as_curve(id));
}

static ID *curve_shape_key_id(ID *id)
{
  Key *key = as_curve(id)->key;
  return key ? &key->id : nullptr;
}

static void lattice_free_id(ID *id)
{
  QKE_lattice_release(as_lattice(id));
}

static ID *lattice_copy_id(ID *id)
{
  Lattice *copy = QKE_lattice_duplicate(as_lattice(id));
  return copy ? &copy->id : nullptr;
}

static void lattice_make_local_id(ID *id)
{
  QKE_lattice_make_local(as_lattice(id));
}

static ID *lattice_shape_key_id(ID *id)
{
  Key *key = as_lattice(id)->key;
  return key ? &key->id : nullptr;
}

static ID *curve_create_id(const char *name, int curve_type)
{
  Curve *cu = QKE_curve_create(name, curve_type);
  return cu ? &cu->id : nullptr;
}

static ID *lattice_create_id(const char *name)
{
  Lattice *lt = QKE_lattice_create(name);
  return lt ? &lt->id : nullptr;
}

static void curve_unlink_id(ID *id)
{
  QKE_curve_unlink(as_curve(id));
}

// Returns the stored box without calculating it, so null can mean other data or a curve that has
// no box yet.
static BoundBox *curve_bound_box(ID *id)
{
  return (id && QKE_id_code(id) == ID_CU) ? as_curve(id)->bb : nullptr;
}

static void curve_texture_space_update(ID *id)
{
  if (id && QKE_id_code(id) == ID_CU) {
    QKE_curve_texture_space(as_curve(id));
  }
}

// Returns how many references were cleared, with 0 for data that is not a curve. An object used
// for both bevel and taper gives 2.
static int curve_clear_object_refs(ID *id, Object *ob)
{
  if (!id || QKE_id_code(id) != ID_CU) {
    return 0;
  }
  Curve *cu = as_curve(id);
  int cleared = 0;
  for (Object **ref : {&cu->bevobj, &cu->taperobj, &cu->textoncurve}) {
    if (*ref == ob) {
      *ref = nullptr;
      cleared++;
    }
  }
  return cleared;
}

/* The texture-space slot is shared with meshes and metaballs: other data goes on to the
 * function that held the slot before. */
static int (*previous_texture_space)(ID *data, short **texflag, float **loc, float **size,
                                     float **rot) = nullptr;

static int curve_texture_space(ID *data, short **r_texflag, float **r_loc, float **r_size,
                               float **r_rot)
{
  // Data of another type goes to the earlier function; without one the answer is 0 and the outputs
  // stay untouched.
  if (!data || QKE_id_code(data) != ID_CU) {
    return previous_texture_space ? previous_texture_space(data, r_texflag, r_loc, r_size, r_rot)
                                  : 0;
  }
  Curve *cu = as_curve(data);
  // A missing box is the sign that the texture space has yet to be calculated, so it is done now,
  // before pointers to it are given out.
  if (!cu->bb) {
    QKE_curve_texture_space(cu);
  }
  // Each output is optional. The pointers lead into the curve itself, so writing through them
  // changes the curve, and they last only as long as it does.
  if (r_texflag) {
    *r_texflag = &cu->texflag;
  }
  if (r_loc) {
    *r_loc = cu->loc;
  }
  if (r_size) {
    *r_size = cu->size;
  }
  if (r_rot) {
    *r_rot = cu->rot;
  }
  return 1;
}

// Returns 0 and leaves info untouched for a null object, missing data or another object type.
static int curve_path_info(Object *ob, QKE_CurvePathInfo *info)
{
  if (!ob || !ob->data || (ob->type != OB_CURVE && ob->type != OB_SURFACE && ob->type != OB_TEXT)) {
    return 0;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  info->flag = cu->flag;
  info->ctime = cu->ctime;
  info->pathlen = float(cu->pathlen);
  info->has_path = cu->path != nullptr;
  info->path_has_points = 0;
  info->path_totdist = 0.0f;
  // The two measured values were set to zero above and stay so when there is no path or no hook to
  // measure it; has_path can then still be true.
  if (cu->path && QKE_curve_data_hooks.path_measure) {
    int len = 0;
    float totdist = 0.0f;
    QKE_curve_data_hooks.path_measure(cu->path, &len, &totdist);
    info->path_has_points = len > 0;
    info->path_totdist = totdist;
  }
  return 1;
}

static int dag_curve_info(Object *ob, QKE_DagCurveInfo *info)
{
  if (!ob || !ob->data || (ob->type != OB_CURVE && ob->type != OB_SURFACE && ob->type != OB_TEXT)) {
    return 0;
  }
  const Curve *cu = static_cast<const Curve *>(ob->data);
  info->flag = cu->flag;
  info->has_splines = cu->nurb.first != nullptr;
  info->has_text = cu->str != nullptr;
  info->has_font = cu->vfont != nullptr;
  info->bevobj = cu->bevobj;
  info->taperobj = cu->taperobj;
  info->textoncurve = cu->textoncurve;
  return 1;
}

// The render argument is ignored: this hook builds the viewport lists stored on the curve, with
// modifiers.
static void curve_build_displists_hook(Scene *scene, Object *ob, int /*for_render*/)
{
  if (ob && (ob->type == OB_CURVE || ob->type == OB_SURFACE || ob->type == OB_TEXT)) {
    QKE_curve_build_displists(scene, ob, 0);
  }
}

// Numbers the control points in one run across all splines, taking the edit splines if they exist.
// A Bezier spline of 3 points followed by a net of 4 by 2 gives indices 0 to 2 and then 3 to 10. A
// spline without point data uses up no index.
static int curve_points(Object *ob, QKE_ParentPointFn fn, void *user)
{
  if (!ob || !ob->data || (ob->type != OB_CURVE && ob->type != OB_SURFACE)) {
    return 0;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  ListBase *nurbs = cu->editnurb ? cu->editnurb : &cu->nurb;
  int index = 0;
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      for (int a = 0; a < nu->pntsu; a++) {
        // Only the middle vector of a Bezier point is reported, so its handles get no index of
        // their own.
        fn(user, index++, nu->bezt[a].vec[1]);
      }
    }
    else if (nu->bp) {
      for (int a = 0; a < nu->pntsu * nu->pntsv; a++) {
        fn(user, index++, nu->bp[a].vec);
      }
    }
  }
  return 1;
}

static int lattice_points(Object *ob, QKE_ParentPointFn fn, void *user)
{
  if (!ob || !ob->data || ob->type != OB_LATTICE) {
    return 0;
  }
  Lattice *lt = as_lattice(static_cast<ID *>(ob->data));
  // While the lattice is being edited, its edit copy supplies both the size and the points.
  if (lt->editlatt) {
    lt = lt->editlatt;
  }
  // A lattice of 2 by 3 by 4 gives 24 calls. Without a point array the loop makes none, yet the
  // result is still 1.
  const int count = lt->pntsu * lt->pntsv * lt->pntsw;
  for (int a = 0; a < count && lt->def; a++) {
    fn(user, a, lt->def[a].vec);
  }
  return 1;
}

// Gives out the vertices of the object's DL_VERTS list, which still owns them. When there is no
// such list the result is null and count is not written.
static const float *displist_deformed_verts(Object *ob, int *count)
{
  DisplayList *dl = ob ? QKE_displist_find_type(&ob->disp, DL_VERTS) : nullptr;
  if (!dl) {
    return nullptr;
  }
  *count = dl->points;
  return dl->verts;
}

// Returns the address of the field, not the array, so that the caller can put another array in its
// place.
static Material ***curve_material_array(ID *data)
{
  return &as_curve(data)->mat;
}

static short *curve_material_count(ID *data)
{
  return &as_curve(data)->totcol;
}

static void curve_material_index_removed(ID *data, int index, int object_type)
{
  for (Nurb *nu = static_cast<Nurb *>(as_curve(data)->nurb.first); nu; nu = nu->next) {
    // Higher material numbers move down by one: when index 2 is removed, 3 becomes 2 and 2 becomes
    // 1, while 1 stays. Number 0 is left alone, so it cannot turn negative.
    if (nu->mat_nr && nu->mat_nr >= index) {
      nu->mat_nr--;
      if (object_type == OB_CURVE) {
        nu->charidx--;
      }
    }
  }
}


static void displist_free_list_hook(ListBase *list)
{
  QKE_displist_free_list(list);
}

// Must run before the core uses these tables for curves or lattices. The dispatch entries and the
// material callbacks are set only if the core returns a record for the type.
void QKE_curve_register_types(void)
{
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_CU)) {
    ops->free = curve_free_id;
    ops->copy = curve_copy_id;
    ops->make_local = curve_make_local_id;
    ops->shape_key = curve_shape_key_id;
  }
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_LT)) {
    ops->free = lattice_free_id;
    ops->copy = lattice_copy_id;
    ops->make_local = lattice_make_local_id;
    ops->shape_key = lattice_shape_key_id;
  }

  QKE_ObjectHooks &hooks = QKE_object_hooks;
  HOOK_SET(hooks, curve_create, curve_create_id);
  HOOK_SET(hooks, lattice_create, lattice_create_id);
  HOOK_SET(hooks, curve_unlink_data, curve_unlink_id);
  HOOK_SET(hooks, curve_bound_box, curve_bound_box);
  HOOK_SET(hooks, curve_texture_space_update, curve_texture_space_update);
  HOOK_SET(hooks, curve_clear_object_refs, curve_clear_object_refs);
  HOOK_SET(hooks, displist_free_list, displist_free_list_hook);
  // The check makes a second registration harmless to the chain. Without it curve_texture_space
  // would be saved as its own predecessor and would call itself without end for data that is not a
  // curve.
  if (hooks.obdata_texture_space != curve_texture_space) {
    previous_texture_space = hooks.obdata_texture_space;
    HOOK_REPLACE(QKE_object_hooks, obdata_texture_space, curve_texture_space);
  }

  QKE_ObjectEvalHooks &eval = QKE_object_eval_hooks;
  HOOK_SET(eval, curve_path_info, curve_path_info);
  HOOK_SET(eval, curve_build_displists, curve_build_displists_hook);
  HOOK_SET(eval, curve_points, curve_points);
  HOOK_SET(eval, lattice_points, lattice_points);
  HOOK_SET(eval, displist_deformed_verts, displist_deformed_verts);
  HOOK_SET(eval, lattice_eval_modifiers, QKE_lattice_eval_modifiers);

  HOOK_SET(QKE_dag_hooks, curve_info, dag_curve_info);

  if (QKE_MaterialDataType *type = QKE_material_data_type(ID_CU)) {
    HOOK_SET(*type, material_array, curve_material_array);
    HOOK_SET(*type, material_count, curve_material_count);
    HOOK_SET(*type, material_index_removed, curve_material_index_removed);
  }

}
