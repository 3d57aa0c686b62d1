/* A document mesh as a game mesh: one polygon per face with per-corner position, normal, UVs
 * and colour, each in the bucket of its material. Faces get texture-face materials from their
 * texture data, or converter materials from a description of their document material when the
 * converter makes multitexture or GLSL materials. */
#pragma once

class DV_QuorvixSceneConverter;
class DV_Scene;
class RAS_MeshObject;
struct Mesh;
struct Object;

/* Converted once per scene conversion: a mesh already converted is returned again. ob may be
 * null (its layers and material slots then come from the mesh). */
RAS_MeshObject *QV_BuildGameMesh(Mesh *me, Object *ob, DV_Scene *scene,
                                 DV_QuorvixSceneConverter *converter);
/* The four corner colours of a face (packed as the rasterizer reads them): source 0 the face's
 * stored colours (white without), 1 the material's colour (white without material). */
void QV_FaceCornerColours(const unsigned int *face_colours, int source, bool quad,
                          const struct Material *ma, unsigned int r_colours[4]);
