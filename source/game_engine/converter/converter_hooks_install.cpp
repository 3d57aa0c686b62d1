/*
 * Fills the QGE_deformer_hooks table with functions that build deformers, so that code holding the
 * table can create them without naming the QV_ classes. Each factory narrows the general game
 * object, and the armature where it takes one, to the converter's own types and returns a newly
 * allocated deformer for the caller to take over. The entries are set when
 * QGE_converter_hooks_install runs.
 */
#include "QGE_converter_hooks.h"

#include "HOOK_registry.h"
#include "QGE_deformer_hooks.h"
#include "QV_ArmatureObject.h"
#include "QV_DeformableGameObject.h"
#include "QV_ModifierDeformer.h"

#include "object_types.h"

namespace
{

// Gives null for a null object or one of another class; the factories pass that result on as it
// is.
QV_DeformableGameObject *deformable(DV_GameObject *object)
{
  return dynamic_cast<QV_DeformableGameObject *>(object);
}

QV_ArmatureObject *armature_of(DV_GameObject *armature)
{
  return dynamic_cast<QV_ArmatureObject *>(armature);
}

template<typename Deformer> Deformer *with_drivers(Deformer *deformer, Object *matrix_source,
                                                   DV_GameObject *armature)
{
  // The armature argument only switches this on. The drivers are read from the parent of
  // matrix_source, so that parent has to exist as well.
  if (armature != nullptr && matrix_source->parent != nullptr) {
    deformer->LoadShapeDrivers(matrix_source->parent);
  }
  return deformer;
}

RAS_Deformer *modifier_deformer(DV_GameObject *object, Scene *scene, Object *mesh_owner,
                                Object *matrix_source, RAS_MeshObject *mesh,
                                DV_GameObject *armature)
{
  return with_drivers(new QV_ModifierDeformer(deformable(object), scene, mesh_owner,
                                              matrix_source, mesh, armature != nullptr,
                                              armature_of(armature)),
                      matrix_source, armature);
}

RAS_Deformer *shape_deformer(DV_GameObject *object, Object *mesh_owner, Object *matrix_source,
                             RAS_MeshObject *mesh, DV_GameObject *armature)
{
  return with_drivers(new QV_ShapeDeformer(deformable(object), mesh_owner, matrix_source, mesh,
                                           armature != nullptr, true, armature_of(armature)),
                      matrix_source, armature);
}

// Bypasses with_drivers: a skin deformer receives the armature through its constructor and gets no
// shape drivers.
RAS_Deformer *skin_deformer(DV_GameObject *object, Object *mesh_owner, Object *matrix_source,
                            RAS_MeshObject *mesh, DV_GameObject *armature)
{
  return new QV_SkinDeformer(deformable(object), mesh_owner, matrix_source, mesh,
                             armature != nullptr, true, armature_of(armature));
}

RAS_Deformer *mesh_deformer(DV_GameObject *object, Object *mesh_owner, RAS_MeshObject *mesh)
{
  return new QV_MeshDeformer(deformable(object), mesh_owner, mesh);
}

} // namespace

void QGE_converter_hooks_install(void)
{
  HOOK_SET(QGE_deformer_hooks, has_compatible_modifier, QV_ModifierDeformer::HasCompatibleModifier);
  HOOK_SET(QGE_deformer_hooks, modifier_deformer, modifier_deformer);
  HOOK_SET(QGE_deformer_hooks, shape_deformer, shape_deformer);
  HOOK_SET(QGE_deformer_hooks, skin_deformer, skin_deformer);
  HOOK_SET(QGE_deformer_hooks, mesh_deformer, mesh_deformer);
}
