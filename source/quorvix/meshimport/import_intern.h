/* Helpers shared by the foreign-file readers. */
#pragma once

#include "QVI_string.h"

struct MFace;
struct MVert;
struct Object;
struct Scene;

/* One error report (printed, no report list) of the formatted message. */
void import_report(const char *format, ...) QVI_PRINTF_FORMAT(1, 2);

/* A new mesh object in scene whose mesh holds the arrays, which it takes (zero-filled layers
 * when null); null, with a report, when no object can be added. */
Object *import_add_mesh_object(Scene *scene, int totvert, int totface, MVert *verts, MFace *faces);
/* Vertex normals and edges of a filled mesh; a mesh whose layers are missing is emptied. */
void import_finish_mesh(struct Mesh *me);
