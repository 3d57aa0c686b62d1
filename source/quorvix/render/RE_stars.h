/* The star field around the camera, for rendering (a session, no callbacks) and for the 3D view
 * (no session, the scene and three drawing callbacks, receiving every second star). Uses the
 * program-wide random generator: one caller at a time. */
#pragma once

struct RenderSession;
struct Scene;

/* The seed of the grid cell (x, y, z) from the hash permutation of its coordinates. */
unsigned int star_cell_seed(int x, int y, int z);
void render_stars_make(RenderSession *re, Scene *scene, void (*start)(void),
                       void (*point)(const float co[4]), void (*end)(void));
