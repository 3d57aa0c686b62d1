/* Objects as transform elements: every selected object, and with proportional editing the other
 * visible objects; children of moved parents follow their parent, or with individual-origin
 * rotation turn in place; the temporary base and object flags that make these rules work. */
#include "transform.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_object_bounds.h"
#include "QKE_object_transform.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "constraint_types.h"
#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

/* Temporary base and object flags of a run. */
constexpr int TRANS_BA_WAS_SELECTED = 0x2;
constexpr int TRANS_BA_HAS_RECALC_OB = 0x4;
constexpr int TRANS_BA_UNUSED_20 = 0x20;
// This bit goes into the flag words of both bases and objects, so clearing has to reach both.
constexpr int TRANS_BA_TRANSFORM_CHILD = 0x100;
// Goes on objects, for the ancestors of a selected one. Proportional editing must not take these
// as elements, since moving them would carry the selection along.
constexpr int TRANS_OB_TRANSFORM_PARENT = 0x2000;
/* Object.transflag: evaluate the matrix without the object's constraints. */
constexpr int TRANS_OB_TRANSFLAG_NO_CONSTRAINTS = 0x2000;
/* bRotateLike settings flag: the owner's own rotation is added. */
constexpr int TRANS_ROTLIKE_OFFSET = 0x80;

static bool trans_object_is_local(const Object *ob)
{
  return ob->id.lib == nullptr;
}

// A 3D view brings its own layer mask; otherwise the scene's is used. Without either the mask is 0
// and no base counts as usable.
static int trans_visible_layers(const TransInfo *t)
{
  if (t->spacetype == SPACE_VIEW3D && t->view) {
    return static_cast<const View3D *>(t->view)->lay;
  }
  return t->scene ? t->scene->lay : 0;
}

/* Visible, local and not hidden in the view. */
static bool trans_base_usable(const TransInfo *t, const Base *base)
{
  const Object *ob = base->object;
  return ob && (base->lay & trans_visible_layers(t)) && trans_object_is_local(ob) &&
         !(ob->restrictflag & OB_RESTRICT_VIEW);
}

// In this case children turn about their own origins instead of following a parent, so the flag
// functions below treat the hierarchy differently.
static bool trans_individual_rotation(const TransInfo *t)
{
  return (t->mode == TFM_ROTATION || t->mode == TFM_TRACKBALL) &&
         t->around == TRANS_AROUND_INDIVIDUAL;
}

static Base *trans_first_base(const TransInfo *t)
{
  return t->scene ? static_cast<Base *>(t->scene->base.first) : nullptr;
}

static void trans_base_recalc_bits_set(TransInfo *t)
{
  // recalc is read after the flush, so tags that it adds are seen. Bits are only added here;
  // trans_object_base_flags_clear takes them off again.
  DAG_scene_flush_tags(t->scene, -1, 0);
  for (Base *base = trans_first_base(t); base; base = base->next) {
    if (!base->object) {
      continue;
    }
    if (base->object->recalc & OB_RECALC_OB) {
      base->flag |= TRANS_BA_HAS_RECALC_OB;
    }
    if (base->object->recalc & OB_RECALC_DATA) {
      base->flag |= BA_HAS_RECALC_DATA;
    }
  }
}

// Has to run before the selection is read. A selected child with a selected ancestor loses
// BA_SELECT, since it would otherwise move twice, once by itself and once through the parent. Its
// base remembers the selection until trans_object_base_flags_clear restores it.
void trans_object_base_flags_set(bContext * /*C*/, TransInfo *t)
{
  if (t->mode == TFM_DUMMY || !t->scene) {
    return;
  }
  QKE_scene_push_base_flags_to_objects(t->scene);
  for (Base *base = trans_first_base(t); base; base = base->next) {
    if (base->object && (base->object->recalc & OB_RECALC_ALL)) {
      QKE_object_run_update(t->scene, base->object);
    }
  }
  for (Base *base = trans_first_base(t); base; base = base->next) {
    base->flag &= ~TRANS_BA_WAS_SELECTED;
    if (!(base->flag & BA_SELECT) || !trans_base_usable(t, base)) {
      continue;
    }
    Object *ob = base->object;
    Object *parent = ob->parent;
    // Unselected ancestors are passed over, so a selected grandparent counts too. The test reads
    // object flags, which this loop leaves alone, so deselecting a parent's base earlier does not
    // change the outcome for its children.
    while (parent && !(parent->flag & BA_SELECT)) {
      parent = parent->parent;
    }
    if (parent) {
      if (trans_individual_rotation(t)) {
        base->flag |= TRANS_BA_TRANSFORM_CHILD;
      }
      else {
        base->flag &= ~BA_SELECT;
        base->flag |= TRANS_BA_WAS_SELECTED;
      }
    }
    // Deselected children are tagged as well, because they still move with their parent.
    ob->recalc |= OB_RECALC_OB;
  }
  trans_base_recalc_bits_set(t);
}

// Returns 1 if ob or an ancestor is selected or already marked, and marks the objects on the way.
// With A selected, B its child and C a child of B, a call on C marks B and then C. A chain without
// such an ancestor stays unmarked and gives 0.
int trans_object_mark_children(Object *ob)
{
  if (ob->flag & (BA_SELECT | TRANS_BA_TRANSFORM_CHILD)) {
    return 1;
  }
  if (ob->parent && trans_object_mark_children(ob->parent)) {
    ob->flag |= TRANS_BA_TRANSFORM_CHILD;
    return 1;
  }
  return 0;
}

// Tested against object flags, not base flags. Counting and filling share this test, so both loops
// pick the same extra objects.
static const int trans_marks = BA_SELECT | TRANS_BA_TRANSFORM_CHILD | TRANS_OB_TRANSFORM_PARENT;

int trans_object_proportional_count(TransInfo *t)
{
  if (!t->scene) {
    return 0;
  }
  // Individual rotation leaves ancestors of the selection unmarked, so they can join as extra
  // elements.
  if (!trans_individual_rotation(t)) {
    for (Base *base = trans_first_base(t); base; base = base->next) {
      if ((base->flag & BA_SELECT) && trans_base_usable(t, base)) {
        for (Object *parent = base->object->parent; parent; parent = parent->parent) {
          parent->flag |= TRANS_OB_TRANSFORM_PARENT;
        }
      }
    }
  }
  for (Base *base = trans_first_base(t); base; base = base->next) {
    Object *ob = base->object;
    if (ob && !(ob->flag & trans_marks) && ob->parent && trans_object_mark_children(ob->parent)) {
      ob->flag |= TRANS_BA_TRANSFORM_CHILD;
      base->flag |= TRANS_BA_TRANSFORM_CHILD;
    }
  }
  int count = 0;
  for (Base *base = trans_first_base(t); base; base = base->next) {
    Object *ob = base->object;
    if (ob && !(ob->flag & trans_marks) && trans_base_usable(t, base)) {
      ob->recalc |= OB_RECALC_OB;
      count++;
    }
  }
  trans_base_recalc_bits_set(t);
  return count;
}

void trans_object_base_flags_clear(TransInfo *t)
{
  const int temporary = TRANS_BA_WAS_SELECTED | TRANS_BA_HAS_RECALC_OB | BA_HAS_RECALC_DATA |
                        TRANS_BA_UNUSED_20 | TRANS_BA_TRANSFORM_CHILD | TRANS_OB_TRANSFORM_PARENT;
  for (Base *base = trans_first_base(t); base; base = base->next) {
    // The selection is restored first, because the mask below also removes the bit that remembers
    // it.
    if (base->flag & TRANS_BA_WAS_SELECTED) {
      base->flag |= BA_SELECT;
    }
    base->flag &= ~temporary;
    /* The kernel reads object bit 0x2000 as "no constraints": the run's marks must not
     * outlive it. */
    if (base->object) {
      base->object->flag &= short(~(TRANS_BA_TRANSFORM_CHILD | TRANS_OB_TRANSFORM_PARENT));
    }
  }
}

// Tells whether the constraints have to stay in the evaluated matrix and be undone through its
// inverse. The first match decides. Disabled constraints and those with zero influence are passed
// over, and CONSTRAINT_TYPE_ROTLIKE counts only with its offset flag in rotation mode.
int trans_constraints_need_inverse(const TransInfo *t, const ListBase *constraints)
{
  for (const auto *con = static_cast<const bConstraint *>(constraints->first); con;
       con = con->next)
  {
    if ((con->flag & CONSTRAINT_DISABLE) || con->enforce == 0.0f) {
      continue;
    }
    switch (con->type) {
      case CONSTRAINT_TYPE_CHILDOF:
      case CONSTRAINT_TYPE_FOLLOWPATH:
      case CONSTRAINT_TYPE_CLAMPTO:
        return 1;
      case CONSTRAINT_TYPE_ROTLIKE: {
        const auto *data = static_cast<const bLocateLikeConstraint *>(con->data);
        if (data && (data->flag & TRANS_ROTLIKE_OFFSET) && t->mode == TFM_ROTATION) {
          return 1;
        }
        break;
      }
      default:
        break;
    }
  }
  return 0;
}

/* The world matrix with or without the object's constraints. */
static void trans_object_evaluate(TransInfo *t, Object *ob, bool with_constraints)
{
  if (with_constraints) {
    QKE_object_evaluate_transform(t->scene, ob);
    return;
  }
  // Whole words are saved because the no-constraints bit may already be set as a parent mark;
  // simply clearing it afterwards would lose that mark.
  const short flag = ob->flag, transflag = ob->transflag;
  ob->transflag |= TRANS_OB_TRANSFLAG_NO_CONSTRAINTS;
  ob->flag |= OB_NO_CONSTRAINTS; /* where the kernel reads it */
  QKE_object_evaluate_transform(t->scene, ob);
  ob->flag = flag;
  ob->transflag = transflag;
}

// td->flag and td->extension must be set before the call: the active flag is added to what is
// there, and the extension may be null. The axes are read before the evaluation and keep the
// orientation obmat had until then, while the centre and ext->obmat come from the evaluated
// matrix.
void trans_object_element_fill(TransInfo *t, TransData *td, Object *ob)
{
  TransExtension *ext = td->extension;
  QVI_m3_from_m4(td->axes, ob->obmat);
  QVI_m3_normalize_axes(td->axes);
  td->first_constraint = static_cast<bConstraint *>(ob->constraints.first);

  const bool needs_inverse = trans_constraints_need_inverse(t, &ob->constraints) != 0;
  trans_object_evaluate(t, ob, t->mode == TFM_DUMMY || needs_inverse);

  td->object = ob;
  td->loc = ob->loc;
  QVI_v3_copy(td->loc_init, ob->loc);
  if (ext) {
    // Only the pointers for the rotation mode in use are set. trans_object_create hands in zeroed
    // extensions, so the others stay null.
    if (ob->rotmode > 0) {
      ext->rot = ob->rot;
      QVI_v3_copy(ext->rot_init, ob->rot);
      QVI_v3_copy(ext->drot, ob->drot);
    }
    else if (ob->rotmode == ROT_MODE_AXISANGLE) {
      ext->rot_axis = ob->rotAxis;
      ext->rot_angle = &ob->rotAngle;
      QVI_v3_copy(ext->rot_axis_init, ob->rotAxis);
      ext->rot_angle_init = ob->rotAngle;
      ext->drotAngle = ob->drotAngle;
      QVI_v3_copy(ext->drotAxis, ob->drotAxis);
    }
    else {
      ext->quat = ob->quat;
      QVI_v4_copy(ext->quat_init, ob->quat);
      QVI_v4_copy(ext->dquat, ob->dquat);
    }
    ext->size = ob->size;
    QVI_v3_copy(ext->size_init, ob->size);
    QVI_v3_copy(ext->dsize, ob->dsize);
    QVI_m4_copy(ext->obmat, ob->obmat);
  }
  td->rotmode = ob->rotmode;
  QVI_v3_copy(td->center, ob->obmat[3]);

  // Without a parent, loc is already in global space and needs no conversion.
  if (!ob->parent && !needs_inverse) {
    QVI_m3_identity(td->to_global);
    QVI_m3_identity(td->from_global);
  }
  else {
    /* Global vectors into the space the object's own channels act in. */
    float rot_scale[3][3], world[3][3], world_inv[3][3];
    QKE_object_rot_scale_to_mat3(ob, rot_scale);
    QVI_m3_from_m4(world, ob->obmat);
    if (!QVI_m3_invert(world_inv, world)) {
      QVI_m3_identity(world_inv);
    }
    // If a parent doubles the scale, world is twice rot_scale and from_global is half the
    // identity, so a global step of 1 changes loc by 0.5. A matrix that cannot be inverted, as
    // with a scale of zero, is replaced by the identity.
    QVI_m3_mul(td->from_global, rot_scale, world_inv);
    if (!QVI_m3_invert(td->to_global, td->from_global)) {
      QVI_m3_identity(td->to_global);
    }
  }
  if (t->scene && t->scene->basact && t->scene->basact->object == ob) {
    td->flag |= TDF_ACTIVE;
  }
}

static void trans_object_element_start(TransInfo *t, TransData *td, TransExtension *ext,
                                       Object *ob, int flag)
{
  td->flag = flag;
  td->protectflag = ob->protectflag;
  td->rotmode = ob->rotmode;
  td->extension = ext;
  trans_object_element_fill(t, td, ob);
  td->value = nullptr;
}

void trans_object_create(bContext *C, TransInfo *t)
{
  // The flags come first because they change which objects count as selected. They stay on after
  // success; the exits for an empty selection and for no memory clear them here.
  trans_object_base_flags_set(C, t);

  ListBase objects = {nullptr, nullptr};
  CTX_get_selected_objects(C, &objects);
  t->count = QVI_list_count(&objects);
  QVI_list_free_links(&objects);
  if (t->count == 0) {
    trans_object_base_flags_clear(t);
    return;
  }
  if (t->flag & TF_PROP_EDIT) {
    t->count += trans_object_proportional_count(t);
  }
  t->elements = static_cast<TransData *>(
      MEM_alloc_block_zeroed(sizeof(TransData) * size_t(t->count), "TransOb"));
  t->extensions = static_cast<TransExtension *>(
      MEM_alloc_block_zeroed(sizeof(TransExtension) * size_t(t->count), "TransObExtension"));
  if (!t->elements || !t->extensions) {
    MEM_free_block(t->elements);
    MEM_free_block(t->extensions);
    t->elements = nullptr;
    t->extensions = nullptr;
    t->count = 0;
    trans_object_base_flags_clear(t);
    return;
  }

  int filled = 0;
  ListBase bases = {nullptr, nullptr};
  CTX_get_selected_bases(C, &bases);
  for (auto *item = static_cast<ContextCollectionItem *>(bases.first);
       item && filled < t->count; item = item->next)
  {
    Base *base = static_cast<Base *>(item->ptr.data);
    Object *ob = base ? base->object : nullptr;
    if (!ob) {
      continue;
    }
    int flag = TDF_SELECTED;
    // Such a child turns with the run but keeps its location and has no say in the common centre.
    if (base->flag & TRANS_BA_TRANSFORM_CHILD) {
      flag |= TDF_NOCENTER | TDF_NO_LOC;
    }
    // Linked objects still take up an element, but one marked to be skipped.
    if (!trans_object_is_local(ob)) {
      flag |= TDF_SKIP;
    }
    trans_object_element_start(t, &t->elements[filled], &t->extensions[filled], ob, flag);
    filled++;
  }
  QVI_list_free_links(&bases);

  if (t->flag & TF_PROP_EDIT) {
    for (Base *base = trans_first_base(t); base && filled < t->count; base = base->next) {
      Object *ob = base->object;
      if (ob && !(ob->flag & trans_marks) && trans_base_usable(t, base)) {
        trans_object_element_start(t, &t->elements[filled], &t->extensions[filled], ob, 0);
        filled++;
      }
    }
  }
  // Bases without an object are passed over, so fewer elements may be filled than allocated. The
  // count is cut to match and leaves the zeroed rest out.
  t->count = filled;
}
