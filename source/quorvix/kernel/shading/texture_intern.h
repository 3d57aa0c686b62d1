/* Shared by the texture, world and brush files of the kernel only. */
#pragma once

struct ID;

/* A library block becomes local at once: no library, flags 0, a unique name in its list of the
 * current main database. */
void qke_tex_become_local(ID *id);
/* Frees the block's animation data through the animation kernel; nothing without it. */
void qke_tex_animdata_release(ID *id);
/* Installs the world type's operations (world.cpp). */
void QKE_world_idtype_init(void);
