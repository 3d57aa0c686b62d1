/* Modifier-stack evaluation of mesh objects and the caches of its results. The final mesh (what
 * the 3D view, the renderer and the game converter read) and the deform-only mesh (the original
 * topology with the positions of the leading deform-only modifiers) are kept on the object; the
 * cage and final meshes of an object in edit mode on its edit mesh. Consumers never evaluate
 * modifiers themselves: they take these (and give each back with its release operation).
 *
 * Every function returning a "new dm" hands it out with freeOnRelease = 1; the caller releases
 * it. Cached meshes have freeOnRelease = 0, so a consumer's release leaves them alive.
 *
 * Main thread (or the render thread for render evaluation of a scene copy); not re-entrant: the
 * virtual modifiers are shared (QKE_modifier.h). A mask is a CustomDataMask of the layers the
 * caller needs; CDOrigIndex is always added. Objects that are not mesh objects with mesh data get
 * null meshes. */
#pragma once

#include "QKE_customdata.h"

struct ColorBand;
struct DerivedMesh;
struct EditMesh;
struct MCol;
struct Mesh;
struct ModifierData;
struct Object;
struct Scene;

/* Calls into subsystems built separately; an unset slot reads as "nothing there". */
struct QKE_ModifierStackHooks {
  /* Sculpting: frees and clears the hierarchy of ob's sculpt session unless the session keeps
   * it. Unset: nothing is freed. */
  void (*sculpt_session_drop_pbvh)(Object *ob);
  /* Physics: the rest-shape key-block index of a Cloth modifier's simulation settings (0 none).
   * Unset: 0. */
  int (*cloth_rest_shape_index)(ModifierData *md);
};

extern QKE_ModifierStackHooks QKE_modifier_stack_hooks;

/* Evaluation. */

/* Runs ob's stack. input_positions (may be null) replace the mesh's and stay the caller's.
 * deform_r (may be null) receives the deform-only mesh, final_r the final mesh (both new).
 * use_deform: 1 all, 0 no deform-only modifier, -1 no virtual and no time-dependent modifiers.
 * index >= 0 stops after the modifier at that position of ob's list. */
void QKE_mesh_modifiers_evaluate(Scene *scene, Object *ob, float (*input_positions)[3],
                                 DerivedMesh **deform_r, DerivedMesh **final_r,
                                 int use_render_params, int use_deform, int need_mapping,
                                 CustomDataMask mask, int index, int use_cache);
/* Edit-mode evaluation of ob's stack on em: cage_r (may be null) and final_r receive new meshes
 * (the two may be the same). */
void QKE_editmesh_modifiers_evaluate(Scene *scene, Object *ob, EditMesh *em, DerivedMesh **cage_r,
                                     DerivedMesh **final_r, CustomDataMask mask);

/* Caches. */

/* Rebuild ob's derivedDeform and derivedFinal (or em's cage and final) for mask. */
void QKE_mesh_build_derived(Object *ob, Scene *scene, CustomDataMask mask);
void QKE_editmesh_build_derived(Object *ob, Scene *scene, EditMesh *em, CustomDataMask mask);
/* The edit-mesh build when em is given, else the object build. */
void QKE_object_build_derived(Scene *scene, Object *ob, EditMesh *em, CustomDataMask mask);
/* The cached meshes, rebuilt first when absent or built without a bit of mask. */
DerivedMesh *QKE_object_final_derived(Scene *scene, Object *ob, CustomDataMask mask);
DerivedMesh *QKE_object_deform_derived(Scene *scene, Object *ob, CustomDataMask mask);
/* em's cached cage; *final_r receives its cached final mesh. */
DerivedMesh *QKE_editmesh_cage_and_final_derived(Scene *scene, Object *ob, EditMesh *em,
                                                 DerivedMesh **final_r, CustomDataMask mask);
DerivedMesh *QKE_editmesh_cage_derived(Scene *scene, Object *ob, EditMesh *em, CustomDataMask mask);
/* Drops every cached derived datum of ob: bound boxes, display lists, meshes, sculpt hierarchy. */
void QKE_mesh_caches_clear(Object *ob);

/* Fresh evaluations (new dm). */

/* A new edit-mesh derived mesh over em without positions of its own. */
DerivedMesh *QKE_editmesh_base_derived(Object *ob, EditMesh *em);
DerivedMesh *QKE_mesh_view_derived(Scene *scene, Object *ob, CustomDataMask mask);
DerivedMesh *QKE_mesh_render_derived(Scene *scene, Object *ob, CustomDataMask mask);
DerivedMesh *QKE_mesh_render_derived_upto(Scene *scene, Object *ob, CustomDataMask mask, int index);
DerivedMesh *QKE_mesh_derived_without_deform(Scene *scene, Object *ob, float (*input_positions)[3],
                                             CustomDataMask mask);
DerivedMesh *QKE_mesh_derived_without_virtual(Scene *scene, Object *ob, float (*input_positions)[3],
                                              CustomDataMask mask);
/* md applied alone to the plain mesh; null when md is off in the viewport or disabled. */
DerivedMesh *QKE_mesh_derived_for_modifier(Scene *scene, Object *ob, ModifierData *md);

/* Per original vertex 6 floats: position and normal from the cached final mesh (the normal
 * unscaled int16 values when the mesh gives no float normal). Caller frees; null without
 * vertices. */
float *QKE_mesh_mapped_vert_cos_nos(Scene *scene, Object *ob);
/* Deformation matrices (one 3x3 per edit vertex) and positions of the leading deform-only
 * modifiers up to the cage, for edit-mode transform; both null (nothing to correct) or both new
 * (caller frees). Returns the count of Armature and ShapeKey modifiers left before the cage. */
int QKE_editmesh_first_deform_matrices(Scene *scene, Object *ob, EditMesh *em,
                                       float (**matrices_r)[3][3], float (**positions_r)[3]);

/* Original coordinates. */

/* A new dm of the mesh (or em) whose positions are the source positions of layer (CDOrco or
 * CDClothOrco), normals recomputed. */
DerivedMesh *QKE_orco_dm_create(Mesh *me, EditMesh *em, Object *ob, int layer);
/* Fills dm's vertex layer of kind layer (added when missing) from orco_dm's positions (dm's own
 * when the counts differ) or, without orco_dm, from QKE_orco_coords_for; CDOrco positions go
 * into the mesh's texture space. Vertices past a shorter source stay zero. */
void QKE_orco_layer_add(DerivedMesh *orco_dm, DerivedMesh *dm, Object *ob, EditMesh *em, int layer);
/* Source positions of a layer, or null; *must_free tells whether the caller frees them. */
float (*QKE_orco_coords_for(int *must_free, int layer, EditMesh *em, Object *ob))[3];
/* Edit vertex positions in list order (caller frees; null for an empty edit mesh). */
float (*QKE_editmesh_orco_cos(EditMesh *em))[3];
float (*QKE_editmesh_vert_cos(EditMesh *em, int *count_r))[3];

/* Weight-paint colours. */

/* The colour band weight colours use instead of the default ramp (null: the ramp); module-wide. */
void QKE_weight_paint_colour_band_set(ColorBand *coba);
ColorBand *QKE_weight_paint_colour_band_get(void);
/* The colour of the active group's weight at vertex of ob's mesh. */
void QKE_weight_paint_colour(int vertex, Object *ob, ColorBand *coba, MCol *col);
/* Adds a CDWeightMCol face layer to dm, one colour per corner of each mesh face; nothing when dm's
 * face count is not the mesh's. */
void QKE_weight_colour_layer_add(Object *ob, DerivedMesh *dm);
/* The default ramp: blue, cyan, green, yellow, red for weights 0 to 1; above 1 nothing is
 * written. */
void QKE_weight_ramp_color(float weight, float *r, float *g, float *b);
