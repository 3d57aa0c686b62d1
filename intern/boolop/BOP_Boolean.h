/* One boolean operation: union (0), intersection (1) or difference A minus B (2). */
#pragma once

#include "BOP_Interface.h"

enum BOP_BoolOp { BOP_UNION = 0, BOP_INTERSECTION = 1, BOP_DIFFERENCE = 2 };

/* Cuts, classifies and merges; the merge technique follows debugValue (100: old). */
int BOP_booleanCore(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB, int debugValue);
/* The operation's codes: BOP_FAILED when an input names a vertex it does not have, or when
 * the cuts make far more faces than the inputs can need. */
inline constexpr int BOP_OK = 0, BOP_NO_SOLID = 1, BOP_FAILED = 2;

/* BOP_OK with the new result in result (none when it cannot be exported, nor on failure). */
int BOP_runBoolean(int operation, std::unique_ptr<CSG_ResultMesh> &result,
                   CSG_FaceIteratorDescriptor facesA, CSG_VertexIteratorDescriptor verticesA,
                   CSG_FaceIteratorDescriptor facesB, CSG_VertexIteratorDescriptor verticesB,
                   int debugValue);
