/* Point caches: runtime identifiers binding a cache to its simulation, memory frames, reading
 * (fractional) frames with interpolation, writing with thinning, clearing, resets and the status
 * text. Frame files are in ptcache_file.h.
 *
 * A cache is used only by the thread that evaluates the scene; nothing here locks. */
#pragma once

#include "listbase_types.h"

struct ClothModifierData;
struct FLUID_3D;
struct Object;
struct ParticleKey;
struct ParticleSystem;
struct PointCache;
struct PTCacheFile;
struct PTCacheMem;
struct Scene;
struct SmokeModifierData;
struct SoftBody;
struct WTURBULENCE;

/* Cache types, stored in every frame file header. */
#define PTCACHE_TYPE_SOFTBODY 0
#define PTCACHE_TYPE_PARTICLES 1
#define PTCACHE_TYPE_CLOTH 2
#define PTCACHE_TYPE_SMOKE_DOMAIN 3
#define PTCACHE_TYPE_SMOKE_HIGHRES 4

/* Data slots of a cached point. */
#define PTCACHE_DATA_INDEX 0
#define PTCACHE_DATA_LOCATION 1
#define PTCACHE_DATA_VELOCITY 2
#define PTCACHE_DATA_ROTATION 3
#define PTCACHE_DATA_AVELOCITY 4
#define PTCACHE_DATA_SIZE 5
#define PTCACHE_DATA_TIMES 6
#define PTCACHE_DATA_BOIDS 7

/* QKE_ptcache_clear modes. */
#define PTCACHE_CLEAR_ALL 0
#define PTCACHE_CLEAR_FRAME 1
#define PTCACHE_CLEAR_BEFORE 2
#define PTCACHE_CLEAR_AFTER 3

/* QKE_ptcache_reset modes. */
#define PTCACHE_RESET_DEPSGRAPH 0
#define PTCACHE_RESET_BAKED 1
#define PTCACHE_RESET_OUTDATED 2

/* QKE_ptcache_read_frame results. */
#define PTCACHE_READ_EXACT 1
#define PTCACHE_READ_INTERPOLATED 2
#define PTCACHE_READ_OLD 3

/* PTCacheID.flag */
#define PTCACHE_VEL_PER_SEC 0x1

/* Bytes of each slot, by slot number. */
extern const int QKE_ptcache_data_size[8];

struct PTCacheID {
  PTCacheID *next, *prev;
  Object *owner;
  void *owner_data;
  int type;
  int stack_index;
  int flag;
  unsigned int data_types, info_types;

  int (*store_point)(int index, void *owner_data, void **cells, int frame);
  int (*store_stream)(PTCacheFile *file, void *owner_data);
  void (*load_point)(int index, void *owner_data, void **cells, float fps, float frame,
                     const float *legacy);
  void (*load_stream)(PTCacheFile *file, void *owner_data);
  void (*interp_point)(int index, void *owner_data, void **cells, float fps, float frame,
                       float frame_older, float frame_newer, const float *legacy);
  int (*count_points)(void *owner_data, int frame);
  int (*count_stored)(void *owner_data, int frame);
  int (*header_write)(PTCacheFile *file);
  int (*header_read)(PTCacheFile *file);
  /* Set by an owner whose store_point stores every point it is asked for, each in its own place,
   * and may run on any thread: a frame in memory is then stored in ranges of store_grain points
   * on up to store_threads threads, the same bytes as point after point. 0: on the caller. */
  int store_threads, store_grain;

  PointCache *cache;
  PointCache **cache_slot;
  ListBase *cache_list;
};

/* Caches and lists. */
void QKE_ptcache_destroy(PointCache *cache);
void QKE_ptcache_destroy_list(ListBase *ptcaches);
void QKE_ptcache_free_frames(ListBase *mem_cache);
PointCache *QKE_ptcache_duplicate_list(ListBase *new_list, const ListBase *old_list);
void QKE_ptcache_mark_valid(PointCache *cache, int frame);
void QKE_ptcache_mark_invalid(PointCache *cache);
int QKE_ptcache_continue_physics(void);

/* Identifiers. */
void QKE_ptcache_id_for_particles(PTCacheID *pid, Object *ob, ParticleSystem *psys);
void QKE_ptcache_id_for_softbody(PTCacheID *pid, Object *ob, SoftBody *sb);
void QKE_ptcache_id_for_cloth(PTCacheID *pid, Object *ob, ClothModifierData *clmd);
/* The domain cache and the high-resolution cache of a smoke domain (smd->domain set). */
void QKE_ptcache_id_for_smoke(PTCacheID *pid, Object *ob, SmokeModifierData *smd);
void QKE_ptcache_id_for_smoke_turbulence(PTCacheID *pid, Object *ob, SmokeModifierData *smd);
/* The slot mask particles of these settings cache (0x07, 0x9F for boids, plus rotations). */
unsigned int QKE_ptcache_particle_data_types(const ParticleSystem *psys);
/* A freshly allocated identifier per cache of ob: soft body, particle systems, then cloth and
 * smoke-domain modifiers in stack order; duplicates are followed depth levels when a scene is
 * given. Free with QKE_ptcache_free_ids. */
void QKE_ptcache_collect_ids(ListBase *list, Object *ob, Scene *scene, int depth);
void QKE_ptcache_free_ids(ListBase *list);

/* Memory frames. */
void QKE_ptcache_mem_bind(PTCacheMem *pm);
void QKE_ptcache_mem_advance(PTCacheMem *pm);
int QKE_ptcache_mem_seek(PTCacheMem *pm, int point);
/* Zero-filled arrays for each present slot; 0 on no memory (nothing stays allocated). */
int QKE_ptcache_mem_alloc(PTCacheMem *pm);
void QKE_ptcache_mem_build_index(PTCacheMem *pm, int count_points);
void QKE_ptcache_key_from_slots(ParticleKey *key, int index, void **cells, float time);

/* Frames. */
int QKE_ptcache_frame_exists(PTCacheID *pid, int frame);
/* timescale: the scene time one frame lasts for the owner (never negative); start and end
 * (both asked): the cache's range moved by the owner's time offset unless it is a slow
 * parent. Any output may be null. */
void QKE_ptcache_frame_range(PTCacheID *pid, Scene *scene, float frame, int *startp, int *endp,
                             float *timescale);
int QKE_ptcache_read_frame(PTCacheID *pid, float frame, float fps);
int QKE_ptcache_write_frame(PTCacheID *pid, int frame);
/* How many frames could not be written to a disk cache since the program started (each said
 * once on standard error with the file and the reason): a bake compares it before and after. */
int QKE_ptcache_disk_write_failures(void);
void QKE_ptcache_clear(PTCacheID *pid, int mode, int frame);
int QKE_ptcache_reset(Scene *scene, PTCacheID *pid, int mode);
int QKE_ptcache_reset_all_of_object(Scene *scene, Object *ob, int mode);
/* Marks every cache of ob but the particle caches outdated, then resets them all as outdated
 * (an edit of the object's data). 1 when anything was reset. */
int QKE_ptcache_object_outdate_and_reset(Scene *scene, Object *ob);
void QKE_ptcache_refresh_info(PTCacheID *pid);

/* Fills the physics slots of the kernel's tables. Call once at start-up. */
void QKE_physics_hooks_install(void);
/* The part of it the "Explode" and "ParticleInstance" modifiers read (MOD_particle_hooks). */
void QKE_particle_modifier_hooks_install(void);
/* The object copy, free and unlink steps of soft bodies and particle systems; part of the
 * above. */
void QKE_physics_object_hooks_install(void);
