#pragma once

/* The session's ray tree, built after the database and freed with it. */

struct ObjectInstanceRen;
struct RayAccelObject;
struct RenderSession;

void ray_scene_build(RenderSession *re);
/* Safe when nothing was built; every pointer it frees is reset. */
void ray_scene_free(RenderSession *re);
/* The instance's object tree (built once), or the instance structure around it when the instance
 * is transformed; null after a cancelled build. */
RayAccelObject *ray_object_tree_get(RenderSession *re, ObjectInstanceRen *obi);
/* An empty structure of the settings' kind for count handles, polling the session's break. */
RayAccelObject *ray_accel_new(RenderSession *re, int kind, int count);
int ray_accel_test_break(void *session);
