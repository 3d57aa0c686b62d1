/* Multiresolution displacements: per face corner, a grid of displacement vectors over the
 * subdivided base mesh, kept in the mesh's CDMDisps face layer and expressed in the tangent frame
 * of the undisplaced subdivision. Evaluation adds them to the grids of a subsurf derived mesh;
 * the release of a modified result writes grid edits back, across levels. Levels 0..13. */
#pragma once

#include "QKE_DerivedMesh.h"

struct MDisps;
struct Mesh;
struct Multires;
struct ModifierData;
struct MultiresModifierData;
struct Object;

/* Points along a grid side at level l (0 at level 0). */
int QKE_multires_side(int level);

MultiresModifierData *QKE_multires_modifier_of(Object *ob);
/* Render: renderlvl; sculpt mode: sculptlvl; else lvl; levels from documents are clamped first. */
int QKE_multires_level_for_use(Object *ob, MultiresModifierData *mmd, int render);
void QKE_multires_set_total_level(Object *ob, MultiresModifierData *mmd, int level);
void QKE_multires_mark_modified(Object *ob);
/* Releases the object's final derived mesh and its sculpt hierarchy. */
void QKE_multires_force_update(Object *ob);
void QKE_multires_force_update_in_sculpt(Object *ob);
void QKE_multires_stitch_grids(Object *ob);

/* dm itself at level 0, else a new subsurf derived mesh with the displacements applied. */
DerivedMesh *QKE_multires_make_result(MultiresModifierData *mmd, int local, DerivedMesh *dm,
                                      Object *ob, int render, int isFinal);
DerivedMesh *QKE_multires_make_subsurf_dm(Object *ob, DerivedMesh *dm, int level, int simple,
                                          int optimal);
DerivedMesh *QKE_multires_make_local_dm(Object *ob, DerivedMesh *dm, int level, int totlvl,
                                        int simple);
/* invert 0: grids = base + displacement; invert 1: displacements from the grids (add: the grids
 * hold differences that are added). baseGrids null: dm's own grids. 0 when memory ran short:
 * no displacement has changed then (at most a missing or wrongly sized array became zeroes),
 * though with invert 0 the grids may be left unstitched. */
int QKE_multires_apply_displacements(DerivedMesh *dm, Mesh *me, int invert, int add,
                                     DMGridPoint **baseGrids, int totlvl);
void QKE_multires_subdivide(MultiresModifierData *mmd, Object *ob, int updateOnly, int simple);
void QKE_multires_delete_higher_levels(MultiresModifierData *mmd, Object *ob, int direction);
DerivedMesh *QKE_multires_result_of_object(Object *ob);
/* 1 when the result's top level now equals source's vertices; 0 (nothing changed) when the
 * vertex counts differ or there is no result. */
int QKE_multires_reshape_from_mesh(Object *ob, DerivedMesh *source);
int QKE_multires_reshape_from_object(Object *ob, Object *source);
int QKE_multires_reshape_from_deform(Object *ob, ModifierData *deformModifier);
void QKE_multires_fill_displacement_counts(Mesh *me, int level);
/* Zeroed arrays of the level for every face; 0 with the old ones kept when memory ran short. */
int QKE_multires_reallocate_displacements(Mesh *me, MDisps *mdisps, int level);
/* 0 when memory ran short for carrying the positions into the grids. */
int QKE_multires_positions_to_kernel(DerivedMesh *dm, MVert *mvert);
/* Copies positions between grids of sides a (destination) and b (source) by level sampling. */
void QKE_multires_copy_grid(float (*dst)[3], const float (*src)[3], int a, int b);
void QKE_multires_copy_dm_grid(DMGridPoint *dst, const DMGridPoint *src, int a, int b);
/* The older form of one whole-face grid per element, converted to per-corner grids. */
void QKE_multires_legacy_convert_mesh(Mesh *me);
/* The oldest record (me->mr) as a multires modifier of ob inserted before the first modifier
 * that is not deform-only, with displacements reproducing the record's top level; the record is
 * released and me->mr cleared. An inconsistent record, or one that memory is short for, is
 * dropped with the mesh as it was and a line on stderr naming filepath, the document read. */
void QKE_multires_legacy_load(Object *ob, Mesh *me, const char *filepath);
/* Frees the record and everything it owns. Null: nothing. */
void QKE_multires_legacy_release(Multires *mr);
