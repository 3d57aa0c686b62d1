/* The BGK collision with the Smagorinsky correction that every kernel of the solver shares. */
#pragma once

#include "lattice.h"

#include <cmath>

/* Density and momentum of 19 values; the model is incompressible: u is not divided by rho. */
inline void cellMoments(const LbmFloat *m, LbmFloat &rho, LbmFloat &ux, LbmFloat &uy,
                        LbmFloat &uz)
{
  rho = ux = uy = uz = 0.0f;
  for (int l = 0; l < dfCount; l++) {
    rho += m[l];
    ux += m[l] * dfDvecX[l];
    uy += m[l] * dfDvecY[l];
    uz += m[l] * dfDvecZ[l];
  }
}

/* Relaxation rate corrected by the stress norm Q of the non-equilibrium part; with Q = 0 it is
 * 1 / (3 (nu/6 + nu - cs2 nu) + 0.5), as every kernel and the level rescaling expect. */
inline LbmFloat lesRelaxation(LbmFloat nu, LbmFloat cs2, LbmFloat Q)
{
  const LbmFloat S = std::sqrt(nu * nu + 18.0f * cs2 * Q);
  return 1.0f / (3.0f * (nu + cs2 * (S / (6.0f * cs2) - nu)) + 0.5f);
}

/* Relaxes the pulled values m towards the equilibrium of rho and u into dst. */
inline void collideLes(const LbmFloat *m, LbmFloat rho, LbmFloat ux, LbmFloat uy, LbmFloat uz,
                       LbmFloat nu, LbmFloat cs2, LbmFloat *dst)
{
  LbmFloat feq[dfCount];
  for (int l = 0; l < dfCount; l++) {
    feq[l] = equilibriumDf(l, rho, ux, uy, uz);
  }
  LbmFloat pxx = 0, pyy = 0, pzz = 0, pxy = 0, pxz = 0, pyz = 0;
  for (int l = 1; l < dfCount; l++) {
    const LbmFloat d = m[l] - feq[l];
    pxx += dfDvecX[l] * dfDvecX[l] * d;
    pyy += dfDvecY[l] * dfDvecY[l] * d;
    pzz += dfDvecZ[l] * dfDvecZ[l] * d;
    pxy += dfDvecX[l] * dfDvecY[l] * d;
    pxz += dfDvecX[l] * dfDvecZ[l] * d;
    pyz += dfDvecY[l] * dfDvecZ[l] * d;
  }
  const LbmFloat Q = std::sqrt(pxx * pxx + pyy * pyy + pzz * pzz +
                               2.0f * (pxy * pxy + pxz * pxz + pyz * pyz));
  const LbmFloat omega = lesRelaxation(nu, cs2, Q);
  for (int l = 0; l < dfCount; l++) {
    dst[l] = (1.0f - omega) * m[l] + omega * feq[l];
  }
}
