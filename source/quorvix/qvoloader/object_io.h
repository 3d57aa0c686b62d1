/* The object data block's reader and writer beyond the shared contract of session_io.h: the
 * per-record restore rules its files share, the records-level releases of the physics records
 * a read creates, and the calls into other subsystems (hook slots, empty when not installed).
 *
 * Restoring follows datablock_io.h: records are claimed through the checked lookups, counts are
 * cut to what was stored, and missing records are never dereferenced. */
#pragma once

#include "datablock_io.h"

#include <climits>
#include <cstdint>

struct EffectorWeights;
struct Object;
struct PartDeflect;
struct PointCache;
struct SculptSession;
struct SoftBody;

/* Calls into subsystems built above the reader; a null hook skips that step. Filled once at
 * start-up, on the main thread. */
struct QVO_ObjectIOHooks {
  /* Sculpting: a new zero-filled session (tag "reload sculpt session") for an object read in
   * sculpt mode. Unset: the object is read without a session. */
  SculptSession *(*sculptsession_new)(void);
};

extern QVO_ObjectIOHooks QVO_object_io_hooks;

/* Cells of a mesh-deform grid of gridsize cells per axis, or -1 when there would be more than
 * a block can hold (INT_MAX); 0 for a size below 1. */
inline int64_t qvo_mdef_grid_cells(int gridsize)
{
  if (gridsize <= 0) {
    return 0;
  }
  const int64_t cells = int64_t(gridsize) * gridsize;
  return cells > INT_MAX / gridsize ? -1 : cells * gridsize;
}

/* ---------------------------------------------------------------------- */
/* Point caches (pointcache_io.cpp)                                        */

/* One cache claimed from the data map: memory frames relinked (none for a disk cache), slot
 * arrays checked against the frame's point count, run-time state cleared. */
void qvo_restore_pointcache(FileData *fd, PointCache *cache);
/* Frees every cache of the list with its memory frames; the list ends empty. */
void qvo_release_pointcaches(ListBase *ptcaches);

/* ---------------------------------------------------------------------- */
/* Physics records (directlink_object.cpp)                                 */

/* The effector weights of old, or new ones with group when they are missing (null only when
 * memory ran out). The group stays a stored address for library linking. */
EffectorWeights *qvo_restore_effector_weights(FileData *fd, const void *old, void *group);

/* ---------------------------------------------------------------------- */
/* Records-level releases (release_object.cpp)                             */

/* A soft body with its point caches, effector weights and legacy baked keys. Null: nothing. */
void qvo_release_softbody(SoftBody *sb);
/* Installs the release above, the vertex-group free and the kernel's and geometry kernel's own
 * frees of modifiers, properties and logic bricks into the kernel's object hooks. */
void qvo_object_install_releases(void);

/* ---------------------------------------------------------------------- */
/* Slots (writefile_object.cpp, directlink_object.cpp, liblink_object.cpp)  */

void qvo_register_object_writer(void);
void qvo_register_object_direct_link(void);
/* The lib-link slot and, after it, the one warning report of a read in which objects lost
 * their data. */
void qvo_register_object_lib_link(void);
