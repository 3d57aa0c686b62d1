/* Metaballs: the data block (code "MB") with its life cycle, the families of metaball objects
 * that share a name stem and are shown as one surface by their basis object, and the
 * polygoniser that turns a family into one indexed quad display list of the basis object.
 * Polygonisation keeps module-wide state: one at a time, on the main thread. */
#pragma once

struct ListBase;
struct MetaBall;
struct MetaElem;
struct Object;
struct Scene;

/* ---- Data block ---- */

/* A new metaball in the current main database: threshold 0.6, cube sizes 0.4 and 0.2. */
MetaBall *QKE_mball_create(const char *name);
/* Each material slot loses its user and is cleared. */
void QKE_mball_unlink(MetaBall *mb);
/* Frees what the record owns, not the record. */
void QKE_mball_free(MetaBall *mb);
MetaBall *QKE_mball_duplicate(MetaBall *mb);
/* A linked metaball becomes local (keeping its name) or its local users get a local copy. */
void QKE_mball_make_local(MetaBall *mb);

/* ---- Families ---- */

/* 1 when the last character of the object's name is not a digit. */
int QKE_mball_is_basis(Object *ob);
/* The member with the lowest name number that is not a duplicate; counts the family's visible
 * elements for the polygoniser. Null when the scene's object walk cannot start. */
Object *QKE_mball_basis_of_family(Scene *scene, Object *ob);
/* Every other member's metaball takes ob's cube sizes, threshold and update mode. */
void QKE_mball_family_copy_properties(Scene *scene, Object *ob);
/* The visible element count of the last basis search. */
int QKE_mball_family_element_count(void);

/* ---- Display list ---- */

/* ob's bound box (allocated when missing) from the vertices of its display lists. */
void QKE_mball_texture_space(Object *ob);
/* 3 floats per vertex of ob's first display list, in the bound box mapped to -1..1; null
 * without vertices. The caller frees it. */
float *QKE_mball_orco(Object *ob);
/* Frees ob's display lists and, for the basis of its family, polygonises the family. */
void QKE_mball_build_displist(Scene *scene, Object *ob);

/* ---- Polygoniser ---- */

/* Rebuilds the basis object's display list from its family (after a basis search). */
void QKE_metaball_polygonize(Scene *scene, Object *basis);
/* One element's field at a basis-space point (an evaluation copy: mat, imat, rad2 set). */
float QKE_metaelem_density(const MetaElem *ml, float x, float y, float z);
/* The family's implicit function during a polygonisation: negative inside. */
float QKE_metaball_field(float x, float y, float z);
/* The corrected threshold of the last polygonisation. */
float QKE_metaball_threshold(void);
/* Releases the cube table, kept from the first polygonisation on (program exit). */
void QKE_cube_table_free(void);

/* Installs the MB type operations and the object, material and dependency hooks. */
void QKE_mball_register_types(void);
