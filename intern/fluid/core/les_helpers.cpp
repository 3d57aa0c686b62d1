/*
 * Splits one cell's distribution values into equilibrium and remainder, takes the remainder's
 * stress norm, and uses the large-eddy relaxation rates which that one norm gives on two levels to
 * scale the remainder alone.
 */
#include "les_helpers.h"

#include "collision.h"

#include <cmath>

LbmFloat lesStressNorm(const LbmFloat *df, const LbmFloat *feq)
{
  LbmFloat o[3] = {0.0f, 0.0f, 0.0f}, p[3] = {0.0f, 0.0f, 0.0f};
  for (int l = 1; l < dfCount; l++) {
    const LbmFloat neq = df[l] - feq[l];
    for (int r = 0; r < 3; r++) {
      o[r] += stressWeightOffdiag[r][l] * neq;
      p[r] += stressWeightDiag[r][l] * neq;
    }
  }
  // The stress tensor is symmetric, so each off-diagonal term stands for two entries and counts
  // twice.
  return std::sqrt(2.0f * (o[0] * o[0] + o[1] * o[1] + o[2] * o[2]) + p[0] * p[0] + p[1] * p[1] +
                   p[2] * p[2]);
}

LbmFloat lesOmega(LbmFloat omega, LbmFloat smagoConst, LbmFloat Q)
{
  const LbmFloat cs2 = smagoConst * smagoConst;
  const LbmFloat nu = (2.0f / omega - 1.0f) / 6.0f;
  const LbmFloat S = std::sqrt(18.0f * cs2 * Q + nu * nu);
  return 1.0f / (3.0f * (nu + cs2 * (S / (6.0f * cs2) - nu)) + 0.5f);
}

void rescaleBetweenLevels(const LbmFloat *g, const LevelData &target, const LevelData &source,
                          LbmFloat *dst)
{
  LbmFloat rho, ux, uy, uz;
  cellMoments(g, rho, ux, uy, uz);
  LbmFloat e[dfCount];
  for (int l = 0; l < dfCount; l++) {
    e[l] = equilibriumDf(l, rho, ux, uy, uz);
  }
  const LbmFloat Q = lesStressNorm(g, e);
  const LbmFloat omegaTarget = lesRelaxation(target.viscosity, target.smagoConstSqr, Q);
  const LbmFloat omegaSource = lesRelaxation(source.viscosity, source.smagoConstSqr, Q);
  // With a time step ratio of 0.5, omegaTarget 0.5 and omegaSource 0.8, s is 0.5 * 1 / 0.25 = 2.
  const LbmFloat s = (target.timeStep / source.timeStep) * (1.0f / omegaTarget - 1.0f) /
                     (1.0f / omegaSource - 1.0f);
  for (int l = 0; l < dfCount; l++) {
    // dst may be g itself: e is complete and each g[l] is read before dst[l] is written.
    dst[l] = e[l] + s * (g[l] - e[l]);
  }
}
