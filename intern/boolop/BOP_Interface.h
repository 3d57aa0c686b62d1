/* Loading the two inputs into the working mesh and exporting what survives. */
#pragma once

#include "BOP_Mesh.h"
#include "BOP_ResultMesh.h"
#include "CSG_BooleanOps.h"

#include <memory>
#include <vector>

using BOP_Faces = std::vector<BOP_Face *>;

/* Appends one input; quads become two triangles sharing their first-to-third diagonal. False
 * when a face names a vertex the input does not have. */
bool BOP_loadInput(BOP_Mesh &mesh, BOP_Faces &faces, CSG_FaceIteratorDescriptor &faceIt,
                   CSG_VertexIteratorDescriptor &vertexIt, bool invert);
/* Every face not DISCARDED, inverted when asked. None when the result would need a vertex
 * index beyond 24 bits. */
std::unique_ptr<CSG_ResultMesh> BOP_exportResult(BOP_Mesh &mesh, bool invert);
