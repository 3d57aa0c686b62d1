/* The smoke domain's shadow volume: the fraction of a point lamp's light reaching each cell
 * through the smoke. */
#pragma once

struct Scene;

/* 1 with the location of the first point lamp among the scene's bases, else 0. */
int smokeModifier_find_point_lamp(Scene *scene, float r_location[3]);

/* Per-cell step of a walk: returns the transmittance after the cell. */
using SmokeShadowCellFn = float (*)(float *shadow, const float *density, const int res[3],
                                    const int cell[3], float *transmittance, float factor);

/* Transmittance exp(density * factor) times *transmittance, stored back; a cell not yet set
 * (negative shadow) takes it. */
float smokeModifier_attenuate_cell(float *shadow, const float *density, const int res[3],
                                   const int cell[3], float *transmittance, float factor);
/* Walks the integer line from start to end (Bresenham in 3-D), calling fn at every cell and
 * once more at the last one reached; stops early once the transmittance reaches 0. */
void smokeModifier_walk_line(const int start[3], const int end[3], float *transmittance,
                             SmokeShadowCellFn fn, float *shadow, const float *density,
                             const int res[3], float factor);
/* Fills shadow (res cells, values 0..1) by walking from where the lamp's light enters the box
 * p0..p1 to every cell not already crossed by an earlier walk. */
void smokeModifier_compute_shadow(const int res[3], float *shadow, const float *density,
                                  const float p0[3], const float p1[3], float dx,
                                  const float lamp[3], SmokeShadowCellFn fn, float factor);
