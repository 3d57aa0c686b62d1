/* Reading foreign mesh files (STL, Inventor/VRML 1.0 and DXF) into mesh
 * objects of the current main database. Failures are printed as error reports on the
 * console. Main thread. */
#pragma once

struct Mesh;
struct Scene;

/* -1 when path cannot be opened; 0 when it is no foreign mesh file (a document, a path ending
 * in a slash, a binary Inventor file); 1 when a reader ran, whether or not it built anything. */
int QKE_read_foreign_file(Scene *scene, const char *path);

/* 1 when the name ends in "stl" in any case. */
int stl_name_has_extension(const char *path);
/* 1 when the first 1000 bytes are 7-bit text starting with "solid" or "SOLID"; 0 for binary,
 * empty or unreadable files. */
int stl_file_is_ascii(const char *path);
/* Each triangle gets three vertices of its own. */
void stl_read_binary(Scene *scene, const char *path);
void stl_read_ascii(Scene *scene, const char *path);

/* Face normals folded into the vertex normals in face order; every face's edcode becomes 3. */
void import_calc_vertex_normals(Mesh *me);
/* A zero vertex normal takes the face normal, else each component becomes
 * (face + 2 * old) / 3. */
void import_mix_vertex_normal(short vertex_no[3], const short face_no[3]);
