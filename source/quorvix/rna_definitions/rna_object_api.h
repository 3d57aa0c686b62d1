/* The script methods of "Object", defined with the object's other small types and called from
 * the object's generated records. */
#pragma once

#include "RNA_types.h"

struct Mesh;
struct Object;
struct ReportList;
struct Scene;
struct bContext;
struct bDeformGroup;

Mesh *rna_Object_create_mesh(Object *ob, ReportList *reports, Scene *scene, int apply_modifiers,
                             int settings);
void rna_Object_create_dupli_list(Object *ob, ReportList *reports, Scene *scene);
void rna_Object_free_dupli_list(Object *ob, ReportList *reports);
bDeformGroup *rna_Object_add_vertex_group(Object *ob, const char *name);
void rna_Object_add_vertex_to_group(Object *ob, int vertex_index, bDeformGroup *group,
                                    float weight, int type);
Object *rna_Object_find_armature(Object *ob);
PointerRNA rna_Object_add_shape_key(Object *ob, bContext *C, ReportList *reports,
                                    const char *name, int from_mix);
void rna_Object_ray_cast(Object *ob, ReportList *reports, float *start, float *end,
                         float *location, float *normal, int *index);
void rna_Object_make_display_list(Object *ob, Scene *scene);
int rna_Object_is_visible(Object *ob, Scene *scene);
