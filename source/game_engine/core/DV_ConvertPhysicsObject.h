/* Gives a converted game object its collision shape and body, or makes it a child of its
 * parent's compound shape, or leaves it without physics. */
#pragma once

class DV_GameObject;
class DV_Scene;
class RAS_MeshObject;
struct DerivedMesh;
struct DV_PhysicsObjectSettings;
struct PHY_BodySettings;
struct PHY_SurfaceSettings;

/* A body whose mass, size, damping or collision mesh is not finite gets none, with one line on
 * standard error naming the object. */
void DV_ConvertPhysicsObject(DV_GameObject *gameobj, RAS_MeshObject *meshobj, DerivedMesh *dm,
                             DV_Scene *kxscene, PHY_BodySettings *shapeprops,
                             PHY_SurfaceSettings *smmaterial, DV_PhysicsObjectSettings *objprop);

/* Rebuilds a mesh-bound object's shape from the current state of a mesh; false for objects
 * without a mesh-kind shape. */
bool DV_ReinstancePhysicsMesh(DV_GameObject *gameobj, DV_GameObject *from_gameobj, RAS_MeshObject *from_meshobj);
