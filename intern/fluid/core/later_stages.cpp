/* Fluid control. A domain without control needs none of it, so the step driver and the
 * initialisation call these entries and they leave the solver as it is. */
#include "lbm_fsgr_solver.h"

void LbmFsgrSolver::initCpdata() {}
void LbmFsgrSolver::handleCpdata() {}
