/* The sub-writers and linkers that the object, particle, scene and screen data blocks share
 * with each other, and the registration of those types. Each group lives in its own file
 * (writefile_object.cpp, directlink_object.cpp ... named after the data they handle); this header
 * is the contract between them.
 *
 * Restoring follows the rules of datablock_io.h: everything read is untrusted, owned pointers
 * are claimed through the reader's checked lookups and missing records are never dereferenced. */
#pragma once

#include "datablock_io.h"

struct Object;
struct PointCache;
struct Scene;
struct bPose;

/* ---------------------------------------------------------------------- */
/* Writers                                                                 */

/* Modifiers of an object; stops at the first one whose type the registry does not know. */
void qvo_write_modifiers(WriteData *wd, ListBase *modifiers);
/* Point caches of a list (each with its memory frames). */
void qvo_write_pointcaches(WriteData *wd, ListBase *ptcaches);
/* Pose channels, action groups, IK parameters and the pose record. */
void qvo_write_pose(WriteData *wd, Object *ob, bPose *pose);
/* A constraint list with each constraint's data and targets. */
void qvo_write_constraints(WriteData *wd, ListBase *constraints);
/* Game properties, sensors, controllers and actuators of an object. */
void qvo_write_logic_bricks(WriteData *wd, Object *ob);
/* Particle systems of an object. */
void qvo_write_particle_systems(WriteData *wd, ListBase *particles);

/* ---------------------------------------------------------------------- */
/* Direct linking                                                          */

void qvo_restore_modifiers(FileData *fd, Object *ob, ListBase *modifiers);
/* Relinks the list ptcaches and sets *ptcache to the active cache of it (or the first). */
void qvo_restore_pointcache_list(FileData *fd, ListBase *ptcaches, PointCache **ptcache);
/* Null pose: nothing. */
void qvo_restore_pose(FileData *fd, bPose *pose);
void qvo_restore_constraints(FileData *fd, ListBase *constraints);
/* Game properties, sensors, controllers (through the global map) and actuators. */
void qvo_restore_logic_bricks(FileData *fd, Object *ob);
void qvo_restore_particlesystems(FileData *fd, ListBase *particles);

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

void qvo_resolve_pose(FileData *fd, Object *ob, bPose *pose);
void qvo_resolve_constraints(FileData *fd, ID *owner, ListBase *constraints);
void qvo_resolve_logic_bricks(FileData *fd, Object *ob);
void qvo_resolve_particlesystems(FileData *fd, Object *ob, ListBase *particles);

/* ---------------------------------------------------------------------- */
/* Registration, one per group; QVO_register_datablock_types calls them.   */

void qvo_register_object_io(void);   /* "OB" */
void qvo_register_particle_io(void); /* "PA" */
void qvo_register_scene_io(void);    /* "SC" */
void qvo_register_screen_io(void);   /* "WM", "SR" */
void qvo_register_sound_io(void);    /* "SO" */
void qvo_register_metaball_io(void); /* "MB" */
void qvo_register_armature_io(void); /* "AR" */
void qvo_register_gpencil_io(void);  /* "GD" */
void qvo_register_nodetree_io(void); /* "NT" */
/* Relinks a grease-pencil record's layers, frames and strokes: a data block's, or one that an
 * editor space of an older document holds as its own. */
void qvo_restore_gpencil_record(FileData *fd, struct bGPdata *gpd);
void qvo_register_library_io(void);  /* "LI", library reading, expansion */
void qvo_register_curve_io(void);    /* "CU", "LT" */
