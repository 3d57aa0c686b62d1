/* The large-eddy quantities of the collision for any cell and rate, for the code that rescales
 * distribution values when relaxation rates change. Pure functions. */
#pragma once

#include "lattice.h"

/* Norm of the non-equilibrium stress of 19 values df against their equilibrium feq. */
LbmFloat lesStressNorm(const LbmFloat *df, const LbmFloat *feq);
/* The relaxation rate omega corrected by the Smagorinsky model for stress norm Q; smagoConst
 * must not be 0. */
LbmFloat lesOmega(LbmFloat omega, LbmFloat smagoConst, LbmFloat Q);
