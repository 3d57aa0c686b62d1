/* Curve, text, surface and metaball objects in the render database, from display lists built
 * with render settings for the conversion. Building thread only. */
#pragma once

struct DerivedMesh;
struct DisplayList;
struct ListBase;
struct Material;
struct ObjectRen;
struct RenderSession;

void render_curve_init(RenderSession *re, ObjectRen *obr, int timeoffset);
void render_surface_init(RenderSession *re, ObjectRen *obr, int timeoffset);
void render_mball_init(RenderSession *re, ObjectRen *obr);
/* A surface grid (with its cyclic seams) into obr; returns the original-coordinate triples
 * taken from orco (null: none). */
int render_surface_grid_add(ObjectRen *obr, const DisplayList *dl, Material **table, float *orco,
                            const float mat[4][4]);
/* The derived mesh of a curve, text or surface: its vertices (transformed by mat, taking orco
 * triples when given), and without a time offset its faces slot by slot and vertex normals. */
void render_derived_mesh_init(ObjectRen *obr, DerivedMesh *dm, RenderSession *re, int timeoffset,
                              float *orco, const float mat[4][4]);
/* Gives row's faces (starting at first_face) their own vertices along the row's edge. */
void render_curve_bevel_split(ObjectRen *obr, int first_face, int points, int row, int cyclic);
/* The display lists of a curve or text: filled triangles, cyclic grids and bevel strips. */
void render_curve_displists_add(ObjectRen *obr, const ListBase *disp, Material **table,
                                float *orco, const float mat[4][4], int timeoffset);
/* A metaball's polygonised list (4 indices a face, the fourth 0 or equal to the third for a
 * triangle); imat turns the list's normals, mirrored flips the winding. */
void render_mball_displist_add(ObjectRen *obr, const DisplayList *dl, Material *ma, float *orco,
                               const float mat[4][4], const float imat[3][3], bool mirrored);
