/* Texture influence on particles: the material's particle texture slots sampled at a
 * particle's place on the emitter and folded into its factors. */
#pragma once

struct DerivedMesh;
struct Material;
struct Object;
struct ParticleData;
struct ParticleSystem;
struct ParticleTextureFactors;
struct Scene;

/* Mapping bits of MTex.pmapto and of the caller's mask. */
#define PAMAP_TIME 0x1
#define PAMAP_LIFE 0x2
#define PAMAP_DENS 0x4
#define PAMAP_SIZE 0x8
#define PAMAP_LENGTH 0x10
#define PAMAP_IVEL 0x20
#define PAMAP_PVEL 0x40
#define PAMAP_CLUMP 0x80
#define PAMAP_KINK 0x100
#define PAMAP_ROUGH 0x200

/* 0 without a texture-face layer; else 1 with co the face's texture coordinate in [-1, 1]. */
int QKE_particle_texture_uv(const char *name, float co[3], DerivedMesh *dm, const ParticleData *pa,
                            int face, const float fuv[4]);
/* Folds every enabled slot of ma into ptex for the bits of mask; dm is the emitter mesh the
 * particle's place refers to (may be null). */
void QKE_particle_texture_get_on_dm(DerivedMesh *dm, int from, Material *ma,
                                    const ParticleData *pa, ParticleTextureFactors *ptex,
                                    int mask);
/* Children: the slots sampled at the face's texture coordinate (UV slots, fw given and a
 * texture-face layer present) or at orco, folded in the order time, length, clump, kink,
 * roughness, density. */
void QKE_particle_child_texture_get(DerivedMesh *dm, Material *ma, int face, const float *fw,
                                    const float orco[3], ParticleTextureFactors *ptex, int mask);
void QKE_particle_texture_get(Scene *scene, Object *ob, ParticleSystem *psys, Material *ma,
                              ParticleData *pa, ParticleTextureFactors *ptex, int mask);
