/* Speed vectors: the image-space motion of every vertex towards the previous and the next
 * frame, found by comparing the current database with reduced builds of its neighbours. */
#pragma once

struct ListBase;
struct ObjectInstanceRen;
struct RenderSession;
struct Scene;
struct StrandSurface;

/* The full build of the current frame with speed vectors. */
void render_db_build_with_vectors(RenderSession *re, Scene *scene, unsigned int lay);
/* With re: sets the process-wide projection state from re. Without: the image position of the
 * view-space point co whose homogeneous projection is ho. */
void speed_vector_project(const RenderSession *re, float out[2], const float co[3],
                          const float ho[4]);
/* Stores into speed (4 floats) the half of step (0 previous, 1 next) from the point (co, ho)
 * towards the other frame's image position other, limited to length winroot (winsq its square). */
void speed_vector_compute(float speed[4], const float other[2], int step, float winsq,
                          float winroot, const float co[3], const float ho[4]);
/* Appends to table a copy of each of re's instances with its vertices' image positions. */
void speed_positions_store(RenderSession *re, ListBase *table);
/* The speeds of obi's vertices and strands against the positions of entry of the other frame. */
void speed_vectors_compute(RenderSession *re, ObjectInstanceRen *obi,
                           const ObjectInstanceRen *entry, int step);
/* 4 floats per surface vertex: both speed halves from its previous and next positions; owned by
 * the caller ("StrandSurfWin"). Null when the surface has no such positions. */
float *speed_strand_surface_windows(const StrandSurface *surface, const float mat[4][4],
                                    float winsq, float winroot);
/* The fluid simulation's velocities as vertex speeds of obi; at step 1 nothing to do. 1 on
 * success, 0 when the object holds no usable velocities. */
int speed_fluid_vectors_load(RenderSession *re, ObjectInstanceRen *obi, int step);
/* Matches re's instances with table (filled at the other frame, step 0 previous, 1 next) and
 * gives the instances that need vectors their speeds. */
void speed_tables_apply(RenderSession *re, const ListBase *table, int step);
/* Frees the tables that speed_positions_store filled. */
void speed_table_free(ListBase *table);
