/* The per-render caches of voxel-data and point-density textures: loaded or built once in the
 * database build, read by any render thread, freed when the database is freed. The smoke grids
 * and particle points come from the physics kernel through RE_physics_texture_hooks; a null slot
 * gives nothing (no grid, no points). */
#pragma once

#include <cstdio>

struct Object;
struct PointDensity;
struct RenderSession;
struct Tex;
struct TextureSampleResult;
struct VoxelData;

/* A smoke domain's grids as the simulation holds them; every grid is the simulation's own. */
struct RE_SmokeGrids {
  const float *density; /* the high-resolution grid when the domain asks for it */
  int density_res[3];
  const float *heat;
  const float *velocity[3]; /* x, y and z components */
  int res[3];               /* of heat and velocity */
};

/* One particle or child particle of a point-density source. */
struct RE_ParticlePoint {
  float co[3]; /* world space */
  float velocity[3];
  float age; /* (time - birth) / lifetime, or a child's relative time */
};

struct RE_PhysicsTextureHooks {
  /* 1 with the grids of ob's first smoke modifier that has a domain and a simulation, else 0. */
  int (*smoke_grids)(Object *ob, RE_SmokeGrids *out);
  /* Calls add for every particle of ob's 1-based particle system psys whose state at the
   * scene's current time can be computed, with the system in its render state (add null: none
   * are reported); returns the number of points the system has room for (particles plus
   * children), 0 when the system is missing or not enabled for rendering. */
  int (*particle_points)(RenderSession *re, Object *ob, int psys,
                         void (*add)(void *user, int index, const RE_ParticlePoint *point),
                         void *user);
};

extern RE_PhysicsTextureHooks RE_physics_texture_hooks;

/* Loads the grid of every VOXEL_DATA texture with users, with the session's info text. */
void voxel_data_load_all(RenderSession *re);
void voxel_data_load(RenderSession *re, Tex *tex);
/* Frees the grids this renderer owns; a smoke density grid is only forgotten. */
void voxel_data_free_all(RenderSession *re);
/* Reads frame (1-based) of a raw voxel file of vd's format from file into vd->dataset (and, for
 * the headed format, vd->resol); 0 with no grid when the file's header or size cannot hold the
 * grid. Frames beyond the end of the file read as zero. */
int voxel_data_read_file(VoxelData *vd, FILE *file, int frame);
/* The VOXEL_DATA evaluator: intensity from the grid, no colour flag. */
int voxel_data_lookup(const Tex *tex, const float co[3], TextureSampleResult *res);

/* Builds the point tree of every POINT_DENSITY texture with users (not in preview renders). */
void point_densities_cache(RenderSession *re);
void point_density_cache(RenderSession *re, Tex *tex);
void point_densities_free(RenderSession *re);
/* Frees pd's tree and point data. */
void point_density_free(PointDensity *pd);
/* The POINT_DENSITY evaluator; TEX_SAMPLE_COLOUR when coloured by age, speed or velocity. */
int point_density_lookup(const Tex *tex, const float co[3], TextureSampleResult *res);
