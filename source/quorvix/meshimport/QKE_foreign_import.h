/* Reading foreign mesh files (STL, and through hooks Inventor/VRML 1.0 and DXF) into mesh
 * objects of the current main database. Failures are printed as error reports on the
 * console. Main thread. */
#pragma once

struct Mesh;
struct Scene;

/* The readers of the other foreign formats; a null slot means that format is not handled. */
struct QKE_ForeignImportHooks {
  /* Inventor and VRML 1.0 text files: builds their meshes in scene. */
  void (*inventor_read)(Scene *scene, const char *path);
  /* 1 when path is a DXF drawing. */
  int (*dxf_is_dxf)(const char *path);
  void (*dxf_read)(Scene *scene, const char *path);
};

extern QKE_ForeignImportHooks QKE_foreign_import_hooks;

/* Fills the hooks with this module's readers; called once at start-up. */
void QKE_foreign_import_install(void);

/* -1 when path cannot be opened; 0 when it is no foreign mesh file (a document, a path ending
 * in a slash, a binary Inventor file, a format whose reader is not there); 1 when a reader ran,
 * whether or not it built anything. */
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
