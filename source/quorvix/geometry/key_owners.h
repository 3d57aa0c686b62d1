/* What shape keys read of their lattice and curve owners, whose records the curve and lattice
 * files lay out. */
#pragma once

#include "QKE_key.h"

struct ID;
struct ListBase;
struct MDeformVert;

/* Lattice: the first point's x, y, z, the point count (pntsu * pntsv * pntsw) and the stride in
 * bytes (null without points); the deform weights (or null); the lattice flag; the inner points
 * recomputed from the outer ones. */
float *key_lattice_points(ID *lattice, int *r_count, int *r_stride);
MDeformVert *key_lattice_deform_vertices(ID *lattice);
int key_lattice_flag(ID *lattice);
void key_lattice_outside_update(ID *lattice);
/* Curve: its spline list (nurb), and the description of one spline record. */
ListBase *key_curve_splines(ID *curve);
void key_curve_spline_view(void *nurb, QKE_KeySpline *r_spline);
