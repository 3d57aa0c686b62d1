/* The meshes the dome draws its face textures with: each face's part of a cube around the
 * camera, with texture coordinates where that face's camera sees each vertex, subdivided,
 * pushed onto the unit sphere and flattened into a fisheye circle or a full-sphere panorama. */
#pragma once

#include "MT_Vector3.h"

#include <vector>

/* One triangle: texture coordinates along the width (u) and height (v) and the position of
 * each vertex. */
struct DomeFace {
  double u[3], v[3];
  MT_Vector3 verts[3];
};
using DomeFaceList = std::vector<DomeFace>;

namespace DV_DomeMeshes
{

/* The cube parts before subdivision. usize: the share of each texture that holds the face
 * rendering. The dome builders give the angle in radians they flatten with. */
void InitialFourFaces(float usize, int angle, DomeFaceList faces[4], float &radangle);
void InitialFiveFaces(float usize, int angle, DomeFaceList faces[5], float &radangle);
void InitialPanoramaFaces(float usize, DomeFaceList faces[6]);

/* Every triangle becomes four, in place: the first keeps its index, the others go behind. */
void Subdivide(DomeFaceList &faces);
void Normalise(DomeFaceList &faces);
void FlattenFisheye(DomeFaceList &faces, float radangle);
void FlattenPanorama(DomeFaceList &faces);

/* Initial faces, resolution subdivisions, onto the sphere, flattened. */
void BuildFourFaceDome(float usize, int angle, int resolution, DomeFaceList faces[4],
                       float &radangle);
void BuildFiveFaceDome(float usize, int angle, int resolution, DomeFaceList faces[5],
                       float &radangle);
void BuildPanorama(float usize, int resolution, DomeFaceList faces[6]);

/* One GL triangle batch: per vertex its texture coordinate, then its position. */
void DrawFaces(const DomeFaceList &faces);

} // namespace DV_DomeMeshes
