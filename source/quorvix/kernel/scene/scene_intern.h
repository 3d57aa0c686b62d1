/* Shared by the scene and dependency-graph files of the kernel only. */
#pragma once

struct Scene;

/* Walks a set chain safely: the scene after scene in the chain, or null at its end and once
 * *hops exceeds the number of scenes of the current main database (a set cycle, which
 * QKE_scene_check_set_cycle breaks when the scene is made current). Start with *hops = 0. */
Scene *qke_scene_next_set(Scene *scene, int *hops);
