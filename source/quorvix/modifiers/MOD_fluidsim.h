/* The "Fluidsim" modifier's settings and the loading of the surfaces a fluid bake wrote: the
 * domain object shows the baked surface of the current frame (falling back to older frames),
 * with per-vertex velocities for final quality. Also the bounding box and memory estimate the
 * bake and the settings panel use. Main thread only. */
#pragma once

#include <cstdint>

struct DerivedMesh;
struct FluidsimModifierData;
struct FluidsimSettings;
struct MVert;
struct Object;
struct Scene;
struct gzFile_s;

/* FluidsimSettings.type: the object's role. Only a domain loads surfaces. */
#define MOD_FLUIDSIM_TYPE_DOMAIN 2
/* FluidsimSettings.flag: play the baked frames backwards ("reverse_frames"). */
#define MOD_FLUIDSIM_REVERSE 0x1

/* New settings with their defaults into fmd->fss (tag "fluidsimsettings"); nothing for null or
 * when memory runs out (fss stays null). */
void QKE_fluidsim_settings_init(FluidsimModifierData *fmd);
/* Frees the loaded velocities and the settings. */
void QKE_fluidsim_settings_free(FluidsimModifierData *fmd);

/* The domain's baked surface for the scene's frame (or an older one), a copy of dm when none
 * loads, or dm itself for objects that are no domain (or when even the copy fails). */
DerivedMesh *QKE_fluidsim_surface_for_frame(FluidsimModifierData *fmd, Scene *scene, Object *ob,
                                            DerivedMesh *dm, int use_render, int is_final);
/* The surface file of frame in the display mode of the render or viewport setting, with
 * velocities in final mode; null for mode 1 (geometry), a missing or faulty file or a file name
 * that would not fit. */
DerivedMesh *QKE_fluidsim_load_surface(FluidsimModifierData *fmd, DerivedMesh *dm, int frame,
                                       int use_render);
/* A gzip surface file (".bobj.gz") as a mesh of triangles; null when it is missing, empty,
 * truncated, has negative counts, a normal count other than its vertex count or a face index
 * outside its vertices. */
DerivedMesh *QKE_fluidsim_read_bobj(const char *filename);
/* Reads past bytes of an open fluid file (surface, velocity or particle file); false when the
 * file ends first. The readers check a count against the file this way before sizing anything
 * by it. */
bool QKE_fluidsim_skip_bytes(struct gzFile_s *gz, int64_t bytes);
/* Replaces fss's velocities by those of the ".bvel.gz" beside filename (a surface file name):
 * none when generation is off, the file is missing or its count is not surface's vertex count. */
void QKE_fluidsim_read_velocities(FluidsimModifierData *fmd, DerivedMesh *surface,
                                  const char *filename);
/* The box of the count vertices transformed by mat: start = minimum, size = maximum - minimum;
 * zero for no vertices. Either output may be null. */
void QKE_fluidsim_world_bounds(const MVert *verts, int count, const float mat[4][4],
                               float r_start[3], float r_size[3]);

/* Empty text unless ob is a mesh. For a mesh: stores the world-space bounding box of its
 * vertices in fss->bbStart and bbSize (both zero without vertices), then writes the fluid
 * solver's estimate for fss->resolutionxyz cells over that size with fss->maxRefine levels
 * (negative: none), at most 31 characters. */
void QKE_fluidsim_memory_estimate(Object *ob, FluidsimSettings *fss, char r_text[32]);

