/* Filling a game mesh from an evaluated document mesh (a derived mesh): one polygon per face,
 * corners in order, with the face texture layer's UVs and modes and the face colour layer. */
#pragma once

class RAS_MaterialBucket;
class RAS_MeshObject;
struct DerivedMesh;

/* The bucket that draws faces of material slot matnr (a face's mat_nr); null skips them. */
typedef RAS_MaterialBucket *(*RAS_BucketForMaterialFn)(void *user, int matnr);

/* Sizes the mesh's shared-vertex map to dm's vertex count and adds every face. A face naming a
 * vertex outside dm (a damaged document) is skipped; one console line per call says how many
 * were. Invisible faces (TF_INVISIBLE) keep their vertices but draw nothing. The number of
 * faces added. */
int RAS_MeshAddDerivedMesh(RAS_MeshObject *mesh, DerivedMesh *dm,
                           RAS_BucketForMaterialFn bucket_for, void *user);
