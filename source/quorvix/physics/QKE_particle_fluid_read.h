/* Particles of a fluid-solver particle system (type 3), read at every update from the particle
 * file the fluid solver wrote for the current frame next to its surface meshes. */
#pragma once

struct ParticleSimContext;

/* Replaces the system's particles by those of the current frame's file (scene frame - 1) under
 * the object's "Fluidsim" modifier output prefix, keeping the records whose type is in the
 * settings' type mask, packed in file order. Any failure leaves the system without particles;
 * a bad count or a truncated file also says so on stderr. */
void readFsPartData(ParticleSimContext *sim);
