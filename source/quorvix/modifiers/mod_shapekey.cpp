/* "ShapeKey": the virtual first modifier of objects with shape keys; evaluates them into the
 * positions when the active block still matches the vertex count. */
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_key.h"
#include "QVI_math_matrix.h"
#include "key_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <cstring>

static void shapekey_deform(ModifierData *md, Object *ob, DerivedMesh *, float (*positions)[3],
                            int count, int, int)
{
  KeyBlock *kb = QKE_object_active_key_block(ob);
  // The copy below moves count positions, so a key block with another number of elements leaves
  // the input positions as they are.
  if (!kb || kb->totelem != count) {
    return;
  }
  float *cos = do_ob_key(md->scene, ob);
  // The returned array is owned here and freed after the copy; a null one leaves the positions
  // unchanged.
  if (cos) {
    memcpy(positions, cos, sizeof(float[3]) * size_t(count));
    MEM_free_block(cos);
  }
}

static void shapekey_deform_edit(ModifierData *md, Object *ob, EditMesh *, DerivedMesh *dm,
                                 float (*positions)[3], int count)
{
  Key *key = QKE_object_shape_key(ob);
  // In edit mode only relative keys are evaluated; other key types leave the positions alone.
  if (key && key->type == KEY_RELATIVE) {
    shapekey_deform(md, ob, dm, positions, count, 0, 0);
  }
}

static void shapekey_matrices_edit(ModifierData *, Object *ob, EditMesh *, DerivedMesh *,
                                   float (*)[3], float (*matrices)[3][3], int count)
{
  KeyBlock *kb = QKE_object_active_key_block(ob);
  // The matrices are left untouched for the reference block and for a block whose size does not
  // match.
  if (kb && kb->totelem == count && kb != QKE_object_reference_key_block(ob)) {
    float scale[3][3];
    QVI_m3_identity(scale);
    for (int k = 0; k < 3; k++) {
      // Each vertex gets the same uniform scale: a curval of 0.25 puts 0.25 on the diagonal, so a
      // movement passed through the matrix shrinks to a quarter.
      scale[k][k] = kb->curval;
    }
    for (int a = 0; a < count; a++) {
      QVI_m3_copy(matrices[a], scale);
    }
  }
}

const ModifierTypeRecord modifierType_ShapeKey = {
    .name = "ShapeKey",
    .structName = "ShapeKeyModifierData",
    .structSize = int(sizeof(ShapeKeyModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE,
    .deformVerts = shapekey_deform,
    .deformVertsEdit = shapekey_deform_edit,
    .deformMatricesEdit = shapekey_matrices_edit,
};
