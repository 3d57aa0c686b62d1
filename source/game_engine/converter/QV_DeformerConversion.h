/* Which deformer a converted mesh object gets, and the armatures of the skinned ones once all
 * objects of the scene exist. */
#pragma once

class CListValue;
class DV_QuorvixSceneConverter;
class QV_DeformableGameObject;
class RAS_MeshObject;
struct Object;
struct Scene;

/* A modifier deformer for objects whose modifiers change the mesh apart from time, a shape
 * deformer for relative keys, a skin deformer for meshes weighted to an armature parent, a plain
 * one for other meshes with vertex groups, a soft-body one for soft bodies without a parent,
 * else none. */
void QV_MakeMeshDeformer(QV_DeformableGameObject *object, Object *ob, RAS_MeshObject *mesh,
                         Scene *scene);
/* Gives every skinned deformer of the converted objects its parent's armature game object. */
void QV_BindDeformerArmatures(CListValue *converted, DV_QuorvixSceneConverter *converter);
