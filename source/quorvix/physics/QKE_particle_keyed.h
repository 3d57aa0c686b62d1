/* Keyed particles: each particle travels through the same-numbered particles of a list of target
 * systems, one key per target, in the list's order and looping over it. */
#pragma once

struct ParticleSimContext;

/* Sets the system's keys per particle (totkeyed) and the targets' valid flags. */
void QKE_particle_keyed_targets_count(ParticleSimContext *sim);
/* Fills every particle's keys from the targets' states now; sets the keyed flag when keys exist,
 * clears it (and frees the keys) when there are none. */
void QKE_particle_keyed_keys_set(ParticleSimContext *sim);
