/* Particle settings ("PA") in documents: the type writer, direct and library linking and the
 * expansion rule that register_particle_io.cpp installs, and a release of exactly the records a
 * read restores for a particle system, for the kernel's object free while the physics kernel
 * is not there. The particle-system writer, restorer and resolver are declared in session_io.h.
 *
 * Restoring follows datablock_io.h: everything read is untrusted. */
#pragma once

struct FileData;
struct ID;
struct ListBase;
struct Main;
struct Object;
struct ParticleSystem;
struct WriteData;

/* Writes every selected block of list: record, properties, animation data, force fields,
 * effector weights, dupli weights, and the boid or fluid settings of its physics type. */
void qvo_write_particlesettings(WriteData *wd, ListBase *list);
/* Direct linking of one "PA" block; missing effector weights are made anew with the settings'
 * effector group. */
void qvo_restore_particlesettings(FileData *fd, Main *main, ID *id);
/* Library linking of one "PA" block. */
void qvo_resolve_particlesettings(FileData *fd, Main *main, ID *id);
/* Expansion of one "PA" block read from a library: its dupli object and group, effector group,
 * billboard object and animation data. */
void qvo_expand_particlesettings(FileData *fd, Main *main, ID *id);

/* Frees psys (already unlinked from ob's list) with what a read gives it: particles with their
 * hair, keyed keys and boid data, children, targets, hair-dynamics cloth modifier, point caches
 * and random table, dropping its settings' user. ob may be null. */
void qvo_particlesystem_release(Object *ob, ParticleSystem *psys);
