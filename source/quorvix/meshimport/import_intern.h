/* Helpers shared by the foreign-file readers. */
#pragma once

#include "QVI_string.h"

struct MFace;
struct MVert;
struct Object;
struct Scene;

/* One error report (printed, no report list) of the formatted message. */
void import_report(const char *format, ...) QVI_PRINTF_FORMAT(1, 2);

/* Each read starts by calling this: the objects it adds are then selected as one at a time. */
void import_selection_begin();
/* A new object of type as QKE_object_add_of_type makes it (selected alone and active in a new
 * base of scene, when given), one of the read's row of objects. Null when none can be made. */
Object *import_add_object(Scene *scene, int type);
/* A new mesh object in scene whose mesh holds the arrays, which it takes (zero-filled layers
 * when null); null, with a report, when no object can be added. */
Object *import_add_mesh_object(Scene *scene, int totvert, int totface, MVert *verts, MFace *faces);
/* Vertex normals and edges of a filled mesh; a mesh whose layers are missing is emptied. */
void import_finish_mesh(struct Mesh *me);
/* Gives ob (may be null) and me (may be null) count empty material slots: arrays of count
 * entries, totcol count, actcol 1, the object's link bits 0 (the slots are the data's). False,
 * with neither changed, on no memory. */
bool import_material_slots(Object *ob, struct Mesh *me, int count);
/* A material of the current main database with colour rgb and no first texture slot, given one
 * more user, else a new one of that colour named after it; null on no memory. */
struct Material *import_colour_material(const float rgb[3]);
/* 1 when the first group of path is (0, SECTION) or a comment (999). */
int dxf_test_file(const char *path);
/* Reads the DXF drawing at path into scene (may be null: no bases). */
void dxf_read(Scene *scene, const char *path);
