/* Lamp (code "LA") and camera (code "CA") data blocks: creation with every default, copy,
 * make-local and freeing. Blocks live in the current main database (QKE_globals.main); texture
 * slots, curve mappings and previews are handled through QKE_object_hooks. Main thread only. */
#pragma once

#include "camera_types.h"
#include "lamp_types.h"

/* Installs the lamp and camera free, copy and make-local in the per-type dispatch. */
void QKE_lamp_camera_idtype_init(void);

/* A new camera with the defaults and one user; null without a current main database or on no
 * memory. */
Camera *QKE_camera_create(const char *name);
/* The generic copy (animation data copied); null for null or on failure. */
Camera *QKE_camera_duplicate(Camera *camera);
/* Makes a library camera local, or points its local objects at a local copy when library
 * objects use it too. Local or null: nothing. */
void QKE_camera_localize(Camera *camera);
/* Releases the animation data; the record stays. Null: nothing. */
void QKE_camera_release_contents(Camera *camera);

/* A new point lamp with the defaults, its falloff curve made when the curve-mapping module is
 * there; one user. Null without a current main database or on no memory. */
Lamp *QKE_lamp_create(const char *name);
/* The generic copy with its own texture-slot records (one user more per texture), falloff curve
 * and preview; null for null or on failure. */
Lamp *QKE_lamp_duplicate(Lamp *lamp);
/* As QKE_camera_localize, for lamps. */
void QKE_lamp_localize(Lamp *lamp);
/* Frees the slot records (one user less per texture), the animation data, the falloff curve,
 * the preview and the icon; the record stays. Null: nothing. */
void QKE_lamp_release_contents(Lamp *lamp);
