/* Inside the modifier module: the records of the types built here and the guard that every
 * generator runs its result sizes through. */
#pragma once

#include "QKE_modifier.h"

#include <cstdint>

struct DagForest;
struct DagNode;
struct DerivedMesh;
struct ModifierData;

extern const ModifierTypeRecord modifierType_Build;
extern const ModifierTypeRecord modifierType_Mirror;
extern const ModifierTypeRecord modifierType_Array;
extern const ModifierTypeRecord modifierType_EdgeSplit;
extern const ModifierTypeRecord modifierType_Solidify;
extern const ModifierTypeRecord modifierType_Screw;
extern const ModifierTypeRecord modifierType_Mask;
extern const ModifierTypeRecord modifierType_Hook;
extern const ModifierTypeRecord modifierType_SimpleDeform;
extern const ModifierTypeRecord modifierType_Smooth;
extern const ModifierTypeRecord modifierType_Cast;
extern const ModifierTypeRecord modifierType_Displace;
extern const ModifierTypeRecord modifierType_Wave;
extern const ModifierTypeRecord modifierType_MeshDeform;
extern const ModifierTypeRecord modifierType_Armature;
extern const ModifierTypeRecord modifierType_Boolean;
extern const ModifierTypeRecord modifierType_Shrinkwrap;
extern const ModifierTypeRecord modifierType_Multires;
extern const ModifierTypeRecord modifierType_ShapeKey;
extern const ModifierTypeRecord modifierType_UVProject;
extern const ModifierTypeRecord modifierType_Decimate;
extern const ModifierTypeRecord modifierType_Bevel;
extern const ModifierTypeRecord modifierType_Subsurf;
extern const ModifierTypeRecord modifierType_Lattice;
extern const ModifierTypeRecord modifierType_Curve;
extern const ModifierTypeRecord modifierType_Fluidsim;
extern const ModifierTypeRecord modifierType_Explode;
extern const ModifierTypeRecord modifierType_ParticleInstance;

/* The simulation-host types' callbacks (mod_simulation_hosts.cpp). */
void mod_particle_host_init(ModifierData *md);
void mod_particle_host_copy(const ModifierData *source, ModifierData *target);
void mod_particle_host_free(ModifierData *md);
CustomDataMask mod_particle_host_layers(Object *ob, ModifierData *md);
void mod_particle_host_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                              float (*positions)[3], int count, int render, int final);
void mod_collision_host_init(ModifierData *md);
void mod_collision_host_free(ModifierData *md);
void mod_collision_host_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                               float (*positions)[3], int count, int render, int final);
void mod_cloth_host_init(ModifierData *md);
void mod_cloth_host_copy(const ModifierData *source, ModifierData *target);
void mod_cloth_host_free(ModifierData *md);
CustomDataMask mod_cloth_host_layers(Object *ob, ModifierData *md);
DerivedMesh *mod_cloth_host_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int render,
                                  int final);
void mod_cloth_host_relations(ModifierData *md, DagForest *forest, Scene *scene, Object *ob,
                              DagNode *obNode);
void mod_smoke_host_init(ModifierData *md);
void mod_smoke_host_copy(const ModifierData *source, ModifierData *target);
void mod_smoke_host_free(ModifierData *md);
void mod_smoke_host_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                           int count, int render, int final);
void mod_surface_host_init(ModifierData *md);
void mod_surface_host_free(ModifierData *md);
void mod_surface_host_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                             float (*positions)[3], int count, int render, int final);
void mod_softbody_host_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                              float (*positions)[3], int count, int render, int final);

/* Whether copy, made of source, got its element arrays and every layer source passes on: short
 * of memory a copy leaves out what it could not allocate (mod_subsurf.cpp). */
bool mod_copy_complete(DerivedMesh *source, DerivedMesh *copy);

/* The largest element count a derived mesh holds. */
constexpr int64_t MOD_ELEMENTS_MAX = INT32_MAX;

/* A new result mesh with source's layers for the counts, computed by the caller in 64 bits.
 * Counts beyond MOD_ELEMENTS_MAX (or negative) and a failed allocation set md's error text and
 * give null: the caller then passes its input on. */
DerivedMesh *mod_result_new(ModifierData *md, DerivedMesh *source, int64_t verts, int64_t edges,
                            int64_t faces);

/* A new mesh of source's elements vert_input, edge_input and face_input (in that order), the edge
 * and face corners renumbered by vert_new (input vertex -> result vertex), face corners put in
 * order and normals computed; null (md's error text set) as mod_result_new. */
DerivedMesh *mod_result_subset(ModifierData *md, DerivedMesh *source, const int *vert_input,
                               int verts, const int *vert_new, const int *edge_input, int edges,
                               const int *face_input, int faces);

struct ArrayModifierData;
struct BuildModifierData;
struct EdgeSplitModifierData;
struct MirrorModifierData;
struct Object;
struct Scene;
struct ScrewModifierData;
struct SolidifyModifierData;

/* The generators; each returns dm itself, or a new mesh the caller owns. */
DerivedMesh *mirrorModifier_doAllAxes(MirrorModifierData *mmd, DerivedMesh *dm, Object *ob);
DerivedMesh *arrayModifier_doArray(ArrayModifierData *amd, Scene *scene, Object *ob,
                                   DerivedMesh *dm);
DerivedMesh *edgesplitModifier_doSplit(DerivedMesh *dm, EdgeSplitModifierData *emd);
DerivedMesh *QKE_screw_build(ScrewModifierData *ltmd, Object *ob, DerivedMesh *dm,
                             int use_render_params);
DerivedMesh *QKE_solidify_build(SolidifyModifierData *smd, Object *ob, DerivedMesh *dm);
/* Angle-weighted vertex normals of dm into normals (3 floats per vertex). */
void QKE_solidify_vertex_normals(DerivedMesh *dm, float (*normals)[3]);
struct HookModifierData;
struct MaskModifierData;
struct SimpleDeformModifierData;
struct SmoothModifierData;
DerivedMesh *QKE_mask_build(MaskModifierData *mmd, Object *ob, DerivedMesh *dm);
/* The deformers move positions (count of them) in place; dm may be null. */
void QKE_hook_apply(HookModifierData *hmd, Object *ob, DerivedMesh *dm, float (*positions)[3],
                    int count);
void QKE_simpledeform_apply(SimpleDeformModifierData *smd, Object *ob, DerivedMesh *dm,
                            float (*positions)[3], int count);
/* The shapes, in deformation space; cut (or null) is added back after the shape. */
void QKE_simpledeform_twist(float factor, const float *cut, float co[3]);
void QKE_simpledeform_bend(float factor, const float *cut, float co[3]);
void QKE_simpledeform_taper(float factor, const float *cut, float co[3]);
void QKE_simpledeform_stretch(float factor, const float *cut, float co[3]);
void smoothModifier_do(SmoothModifierData *smd, Object *ob, DerivedMesh *dm,
                       float (*positions)[3], int count);
struct CastModifierData;
void castModifier_sphere(CastModifierData *cmd, Object *ob, DerivedMesh *dm,
                         float (*positions)[3], int count);
void castModifier_cuboid(CastModifierData *cmd, Object *ob, DerivedMesh *dm,
                         float (*positions)[3], int count);
/* Texture-coordinate spaces of Displace and Wave (texmapping). */
#define MOD_TEXMAP_LOCAL 0
#define MOD_TEXMAP_GLOBAL 1
#define MOD_TEXMAP_OBJECT 2
#define MOD_TEXMAP_UV 3

struct DisplaceModifierData;
struct MDeformVert;
struct Tex;
struct WaveModifierData;
/* One texture coordinate per vertex in texco; "OBJECT" stores map_object's inverse world matrix
 * in its imat. In "UV" space vertices no face uses get (-1, -1, 0). */
void mod_texture_coords(int texmapping, Object *map_object, const char *uvlayer_name, Object *ob,
                        DerivedMesh *dm, const float (*positions)[3], float (*texco)[3],
                        int count);
/* 1 and the weight in *weight when dvert has one for group, else 0. */
int mod_vertex_group_weight(const MDeformVert *dvert, int group, float *weight);
/* A plug-in texture or an image sequence or movie changes with time. */
int mod_texture_time_dependent(const Tex *tex);
void displaceModifier_do(DisplaceModifierData *dmd, Object *ob, DerivedMesh *dm,
                         float (*positions)[3], int count);
/* The wave's amplitude at ctime after its lifetime and damping. */
float mod_wave_height(const WaveModifierData *wmd, float ctime);
void waveModifier_do(WaveModifierData *wmd, Scene *scene, Object *ob, DerivedMesh *dm,
                     float (*positions)[3], int count);
#include "MOD_meshdeform.h"
/* 1 when every stored index and run lies inside its array (data read from a document). */
int QKE_meshdeform_bind_valid(const MeshDeformModifierData *mmd);
/* Samples the dynamic grid at vec (overwritten by the weighted displacement); the total weight. */
float QKE_meshdeform_dynamic_sample(const MeshDeformModifierData *mmd, const float (*dco)[3],
                                    float vec[3]);
void QKE_meshdeform_apply(MeshDeformModifierData *mmd, Object *ob, DerivedMesh *dm,
                          float (*positions)[3], int count);
struct BooleanModifierData;
/* dm itself (the operand is missing or too small, or the boolean failed: then with the error
 * text "Can't execute boolean operation.") or the boolean's new mesh. */
DerivedMesh *QKE_boolean_apply(BooleanModifierData *bmd, Object *ob, DerivedMesh *dm);
struct UVProjectModifierData;
/* Writes the UV layer of dm's faces in place and returns dm. */
DerivedMesh *uvprojectModifier_do(UVProjectModifierData *umd, Object *ob, DerivedMesh *dm);
DerivedMesh *buildModifier_apply(BuildModifierData *bmd, Object *ob, DerivedMesh *dm);
struct BevelModifierData;
struct DecimateModifierData;
/* The decimated mesh, or null (error text set) to keep dm. */
DerivedMesh *decimateModifier_apply(DecimateModifierData *dmd, Object *ob, DerivedMesh *dm);
/* The bevelled mesh, or null (error text set) to keep dm. */
DerivedMesh *bevelModifier_apply(BevelModifierData *bmd, Object *ob, DerivedMesh *dm);
/* The option bits handed to the bevel: the union of the four option sets. */
int QKE_bevel_options(const BevelModifierData *bmd);

struct ExplodeModifierData;
struct ParticleSystemModifierData;
/* "Explode": dm itself (no particle system above, or no result) or the exploded mesh. */
DerivedMesh *QKE_explode_build(ExplodeModifierData *emd, Object *ob, DerivedMesh *dm);
/* emd->facepa: the particle of every face of dm (the particle count for none). */
void QKE_explode_assign_faces(DerivedMesh *dm, ExplodeModifierData *emd,
                              ParticleSystemModifierData *psmd);
/* dm with its quads cut where their corners follow different particles, emd->facepa replaced
 * by the cut mesh's assignment (the caller keeps the old one); null when too large. */
DerivedMesh *QKE_explode_cut_edges(DerivedMesh *dm, ExplodeModifierData *emd);
/* The pieces moved with their particles at the scene's frame; null when too large. */
DerivedMesh *QKE_explode_mesh(ExplodeModifierData *emd, ParticleSystemModifierData *psmd,
                              Scene *scene, Object *ob, DerivedMesh *dm);

struct ParticleInstanceModifierData;
/* "ParticleInstance": dm itself (no system, no instances, too large) or the instances. */
DerivedMesh *QKE_particleinstance_build(ParticleInstanceModifierData *pimd, Object *ob,
                                        DerivedMesh *dm);

/* The second pass of QKE_fluidsim_read_bobj given the first pass's counts. */
DerivedMesh *mod_fluidsim_read_bobj_counted(const char *filename, int verts, int faces);

/* Frees a guarded block; null is allowed. */
void mod_free(void *block);

/* Releases of the arrays and records a settings record owns. */
void mod_free_hook(ModifierData *md);
void mod_free_meshdeform(ModifierData *md);
void mod_free_cloth(ModifierData *md);
void mod_free_smoke(ModifierData *md);
