/* The memory a fluid bake of a domain object would take, as the settings panel shows it. Main
 * thread only. */
#pragma once

struct FluidsimSettings;
struct Object;

/* Empty text unless ob is a mesh. For a mesh: stores the world-space bounding box of its
 * vertices in fss->bbStart and bbSize (both zero without vertices), then has the fluid solver
 * write its estimate for fss->resolutionxyz cells over that size with fss->maxRefine levels,
 * at most 31 characters. */
void QKE_fluidsim_memory_estimate(Object *ob, FluidsimSettings *fss, char r_text[32]);

/* What the estimate needs of the fluid solver scene, which is not built yet. */
struct MOD_FluidSolverHooks {
  /* Writes the estimate for a grid of resolution cells along the longest side of a box of
   * size_x, size_y, size_z with refine coarsened levels as "<number> <unit>" (KB, MB, GB or
   * TB) into at most 32 bytes of r_text, the last one 0, and returns it in bytes. Unset: no
   * estimate, the text stays empty. */
  double (*memory_estimate_text)(int resolution, float size_x, float size_y, float size_z,
                                 int refine, char r_text[32]);
};
extern MOD_FluidSolverHooks MOD_fluid_solver_hooks;
