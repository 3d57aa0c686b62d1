/* Helpers the modifier types share: the callback bodies that several type records hold, getting
 * a mesh to work on when the stack hands none, texture intensities, UV layer choice and the
 * hand-over of positions to following multi-input armature modifiers. */
#pragma once

#include "QKE_customdata.h"
#include "QKE_object_hooks.h"

struct CustomData;
struct DagForest;
struct DagNode;
struct DerivedMesh;
struct EditMesh;
struct ID;
struct ModifierData;
struct Object;
struct Scene;
struct Tex;

/* A texture sample as the modifiers read it. */
struct MOD_TexResult {
  float intensity;
  float red, green, blue;
  float alpha;
};

/* Calls into subsystems above this module; an unset slot reads as "nothing there". */
struct MOD_TextureHooks {
  /* Textures: samples tex at co without derivatives into out; returns the result flags (bit 0x1:
   * a colour). Unset: every texture reads as intensity 0, no colour. */
  int (*texture_sample_plain)(Tex *tex, const float co[3], MOD_TexResult *out);
};

extern MOD_TextureHooks MOD_texture_hooks;

/* Result flag of a texture sample: the texture gave a colour. */
#define MOD_TEX_RESULT_COLOUR 0x1

/* Shared callback bodies. */

/* Weights (CDMDeformVert) when the vertex-group name of a Lattice, Curve, Smooth, MeshDeform or
 * SimpleDeform modifier is not empty, else nothing. */
CustomDataMask QKE_modifier_group_mask(Object *ob, ModifierData *md);
/* Always the weights. */
CustomDataMask QKE_modifier_weights_always(Object *ob, ModifierData *md);
/* Walks the object reference that is the first field after the header. */
void QKE_modifier_walk_first_object(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk,
                                    void *user_data);
/* Walks the object reference after two shorts and an int (Mirror's mirror_ob, Armature's object). */
void QKE_modifier_walk_third_object(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk,
                                    void *user_data);
/* Inactive while the first field after the header (an object or texture) is empty. */
int QKE_modifier_no_object(ModifierData *md, int use_render_params);
int QKE_modifier_always_inactive(ModifierData *md, int use_render_params);
int QKE_modifier_time_always(ModifierData *md);
int QKE_modifier_time_never(ModifierData *md);
void QKE_modifier_no_relations(ModifierData *md, DagForest *forest, Scene *scene, Object *ob,
                               DagNode *obNode);
/* Adds the relation from other's node to obNode (bits 0x28) under label; null other: nothing. */
void QKE_modifier_relation_from_object(DagForest *forest, Object *other, DagNode *obNode,
                                       const char *label);

/* Helpers. */

/* dm itself when given; else a new custom-data mesh of ob's edit mesh (em) or mesh with
 * positions (may be null) applied and, with orco, the original coordinates added as a layer; of
 * the display list for curves, surfaces and text; null for other objects. The caller releases a
 * mesh it did not pass in. */
DerivedMesh *QKE_modifier_derived_for(Scene *scene, Object *ob, EditMesh *em, DerivedMesh *dm,
                                      float (*positions)[3], int orco);
/* A custom-data dm unchanged; any other given mesh copied with positions applied; else
 * QKE_modifier_derived_for without orco. A copied or built mesh gets new normals. */
DerivedMesh *QKE_modifier_cddm_for(Scene *scene, Object *ob, EditMesh *em, DerivedMesh *dm,
                                   float (*positions)[3]);
/* Samples tex at co into out and returns the result flags; a colour sets the intensity from it,
 * an intensity alone sets red, green and blue to it. */
int QKE_modifier_texture_value(Tex *tex, const float co[3], MOD_TexResult *out);
/* The wanted UV layer name when fdata has a texture-face layer of that name, else the active
 * texture-face layer's name (empty without one). out holds 32 characters. */
void QKE_modifier_uv_layer_name(CustomData *fdata, const char *wanted, char out[32]);
/* Stores a copy of positions in each following multi-input "Armature" modifier that holds none,
 * up to the first modifier that is not such an armature. */
void QKE_modifier_armature_multi_store(ModifierData *md, const float (*positions)[3], int count);

/* Settings scripts may set up to the float range can carry positions past it. A result of apply
 * with an inf or NaN position is released and is md's error, and input goes on in its place. */
DerivedMesh *QKE_modifier_finite_result(ModifierData *md, DerivedMesh *input, DerivedMesh *result);
/* The same for deforms: a copy of positions taken before (null on no memory: nothing is checked)
 * is put back when the deform left one non-finite, and freed. */
float (*QKE_modifier_positions_keep(const float (*positions)[3], int count))[3];
void QKE_modifier_finite_deform(ModifierData *md, float (*positions)[3], float (*kept)[3],
                                int count);
