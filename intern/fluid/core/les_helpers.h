/* The large-eddy quantities of the collision for any cell and rate, for the code that rescales
 * distribution values when relaxation rates change. Pure functions. */
#pragma once

#include "lattice.h"

/* Norm of the non-equilibrium stress of 19 values df against their equilibrium feq. */
LbmFloat lesStressNorm(const LbmFloat *df, const LbmFloat *feq);
/* The relaxation rate omega corrected by the Smagorinsky model for stress norm Q; smagoConst
 * must not be 0. */
LbmFloat lesOmega(LbmFloat omega, LbmFloat smagoConst, LbmFloat Q);
/* The 19 values g moved from level source to level target: their equilibrium plus the
 * non-equilibrium part scaled by the ratio of the two levels' time steps and large-eddy
 * relaxation times, written to dst. */
void rescaleBetweenLevels(const LbmFloat *g, const LevelData &target, const LevelData &source,
                          LbmFloat *dst);
