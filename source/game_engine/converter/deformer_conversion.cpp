/*
 * Chooses the deformer for a converted mesh object and later connects skin deformers to their
 * armatures. QV_MakeMeshDeformer runs per object and hands its choice to SetDeformer;
 * QV_BindDeformerArmatures goes over the converted objects afterwards, when the armatures can be
 * found through the converter.
 */
#include "QV_DeformerConversion.h"

#include "DV_QuorvixSceneConverter.h"
#include "DV_SoftBodyDeformer.h"
#include "ListValue.h"
#include "QV_ArmatureObject.h"
#include "QV_DeformableGameObject.h"
#include "QV_ModifierDeformer.h"
#include "QV_ShapeDeformer.h"
#include "QV_SkinDeformer.h"

#include "key_types.h"
#include "mesh_types.h"
#include "object_types.h"

namespace
{

constexpr int kGameSoftBody = 0x20000;

// Both halves are needed: weights on the vertices and the groups of the object that they refer to.
bool has_weights(const Object *ob)
{
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  return me != nullptr && me->dvert != nullptr && ob->defbase.first != nullptr;
}

bool armature_parent(const Object *ob)
{
  return ob->parent != nullptr && ob->parent->type == OB_ARMATURE &&
         (ob->partype & PARTYPE) == PARSKEL;
}

} // namespace

// The first match wins: modifiers, relative shape keys, skinning, plain weights, then soft body.
// Without a mesh, or when no case fits, the object gets no deformer.
void QV_MakeMeshDeformer(QV_DeformableGameObject *object, Object *ob, RAS_MeshObject *mesh,
                         Scene *scene)
{
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  if (mesh == nullptr || me == nullptr) {
    return;
  }
  const bool relative_keys = me->key != nullptr && me->key->type == KEY_RELATIVE;
  if (ob->modifiers.first != nullptr && !(ob->gameflag & kGameSoftBody) &&
      QV_ModifierDeformer::HasCompatibleModifier(ob)) {
    QV_ModifierDeformer *modifiers = new QV_ModifierDeformer(object, scene, ob, mesh);
    if (relative_keys && armature_parent(ob) && has_weights(ob)) {
      modifiers->LoadShapeDrivers(ob->parent);
    }
    object->SetDeformer(modifiers);
    return;
  }
  if (relative_keys) {
    QV_ShapeDeformer *shape = new QV_ShapeDeformer(object, ob, mesh);
    if (armature_parent(ob) && has_weights(ob)) {
      shape->LoadShapeDrivers(ob->parent);
    }
    object->SetDeformer(shape);
    return;
  }
  if (has_weights(ob) && armature_parent(ob)) {
    // The armature is left null because the parent may not be converted yet;
    // QV_BindDeformerArmatures fills it in.
    object->SetDeformer(new QV_SkinDeformer(object, ob, mesh, nullptr));
  }
  else if (has_weights(ob) && !(ob->gameflag & kGameSoftBody)) {
    object->SetDeformer(new QV_MeshDeformer(object, ob, mesh));
  }
  else if (ob->parent == nullptr && (ob->gameflag & kGameSoftBody)) {
    object->SetDeformer(new DV_SoftBodyDeformer(mesh, object));
  }
}

void QV_BindDeformerArmatures(CListValue *converted, DV_QuorvixSceneConverter *converter)
{
  for (int i = 0; i < converted->Count(); i++) {
    DV_GameObject *object = static_cast<DV_GameObject *>(converted->ElementAt(i));
    Object *ob = object->GetDocumentObject();
    // Has to test the same conditions as the skinning case above, or deformers would be left
    // unbound.
    if (ob == nullptr || ob->type != OB_MESH || !has_weights(ob) || !armature_parent(ob)) {
      continue;
    }
    auto *skin = dynamic_cast<QV_SkinDeformer *>(object->GetDeformer());
    auto *armature = dynamic_cast<QV_ArmatureObject *>(converter->FindGameObject(ob->parent));
    // A deformer of another class, or a parent with no game armature, is passed over.
    if (skin != nullptr && armature != nullptr) {
      skin->SetArmature(armature);
    }
  }
}
