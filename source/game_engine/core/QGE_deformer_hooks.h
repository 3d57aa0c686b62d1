/* The converter's deformers, among which the scene chooses when an object's mesh is exchanged:
 * the choice is the scene's, the classes are the converter's. */
#pragma once

class DV_GameObject;
class RAS_Deformer;
class RAS_MeshObject;
struct Object;
struct Scene;

/* Each deformer moves the vertices of mesh, the game mesh of mesh_owner's data, for the object;
 * the skinning ones take the object matrix of matrix_source. A non-null armature is the object's
 * armature parent: the deformer keeps the reference handed over and loads the shape drivers of
 * matrix_source's parent. */
struct QGE_DeformerHooks {
  /* Whether a modifier of the object changes its mesh apart from time. */
  bool (*has_compatible_modifier)(Object *ob);
  RAS_Deformer *(*modifier_deformer)(DV_GameObject *object, Scene *scene, Object *mesh_owner,
                                     Object *matrix_source, RAS_MeshObject *mesh,
                                     DV_GameObject *armature);
  RAS_Deformer *(*shape_deformer)(DV_GameObject *object, Object *mesh_owner,
                                  Object *matrix_source, RAS_MeshObject *mesh,
                                  DV_GameObject *armature);
  RAS_Deformer *(*skin_deformer)(DV_GameObject *object, Object *mesh_owner,
                                 Object *matrix_source, RAS_MeshObject *mesh,
                                 DV_GameObject *armature);
  RAS_Deformer *(*mesh_deformer)(DV_GameObject *object, Object *mesh_owner, RAS_MeshObject *mesh);
};
extern QGE_DeformerHooks QGE_deformer_hooks;
