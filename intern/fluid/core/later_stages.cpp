/* Grid refinement, the adaptive time step and particles. A single-level domain with a fixed
 * time step needs none of them, so the step driver and the initialisation call these entries
 * and they leave the solver as it is. */
#include "lbm_fsgr_solver.h"

void LbmFsgrSolver::performRefinement(int /*level*/) {}
void LbmFsgrSolver::coarseRestrictFromFine(int /*level*/) {}
void LbmFsgrSolver::coarseAdvance(int /*level*/) {}
void LbmFsgrSolver::adaptTimestep() {}
void LbmFsgrSolver::initParticles() {}
void LbmFsgrSolver::advanceParticles() {}
