/* What the scene writes into a smoke domain's grids before a step: emission and removal by
 * the particles of flow objects, forces of force fields, obstacle marks of colliders; and the
 * surface samples of colliders. */
#pragma once

struct DerivedMesh;
struct MFace;
struct MVert;
struct Object;
struct Scene;
struct SmokeCollSettings;
struct SmokeModifierData;

/* Divisions of a collider triangle's first and second side; the third word is always 0. */
struct SmokeTriangleDivisions {
  int side1, side2, pad;
};

/* Integer cell of a world-space point: floor((point - p0) / dx) per axis, clamped to the grid
 * when clamp is set (callers without it reject cells outside). */
void smokeModifier_cell_of_point(const float point[3], const float p0[3], const int res[3],
                                 float dx, int clamp, int r_cell[3]);
/* Emission, forces and obstacles of the scene for the domain's next step. */
void smokeModifier_fill_sources(SmokeModifierData *smd, Scene *scene, Object *ob);
/* Fills coll->points with the world-space vertices and two samples around the surface per
 * sub-triangle of roughly 0.01 units. */
void smokeModifier_sample_collider(Object *ob, DerivedMesh *dm, SmokeCollSettings *coll);
/* (Re)allocates *divisions with one record per triangle (quads count twice) and fills it
 * from the world-space sides, each side cut into pieces no longer than half the cell length. */
void smokeModifier_triangle_divisions(Object *ob, const MVert *verts, int numverts,
                                      const MFace *faces, int numfaces, int numtris,
                                      SmokeTriangleDivisions **divisions, float cell_len);
