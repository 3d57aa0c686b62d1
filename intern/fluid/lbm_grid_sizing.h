/* How large the finest fluid grid is for a requested resolution over a world box, and how much
 * memory a solver of that size needs. Plain functions without state; safe from any thread. */
#pragma once

#include "scene/vector3.h"

#include <cstdint>
#include <string>

/* Cubic cells: the cell size is the largest box extent over the largest size; every size is made
 * at least 4 << maxRefine and a multiple of 2^maxRefine (2^(maxRefine + 2) in mode 1), and
 * geoEnd moves so that the box holds whole cells. A negative maxRefine counts as 0; a box of no
 * extent keeps the requested sizes. */
void initGridSizes(int &sizeX, int &sizeY, int &sizeZ, const lbxVec3f &geoStart, lbxVec3f &geoEnd,
                   int maxRefine, int mode);

/* Bytes of all grid arrays of such a solver, with refine coarser levels (negative counts as 0).
 * r_total (may be null) gets the value in the unit of the text, r_finest (may be null) the bytes
 * of the finest level's cell array, r_text e.g. "118 KB". Returns the bytes. */
double calculateMemreqEstimate(int resX, int resY, int resZ, int refine, float farField,
                               double *r_total, double *r_finest, std::string *r_text);
