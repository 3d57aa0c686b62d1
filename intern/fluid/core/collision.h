/* The BGK collision with the Smagorinsky correction that every kernel of the solver shares. */
#pragma once

#include "lattice.h"

#include <cmath>
#include <utility>

/* The sums over the 19 directions are unrolled at compile time: a zero component of a
 * direction adds -0.0f, which the compiler drops (x + -0.0f is x for every x), so each sum
 * holds only the terms a direction contributes. */
template <int C> inline LbmFloat signedTerm(LbmFloat v)
{
  if constexpr (C > 0) {
    return v;
  }
  else if constexpr (C < 0) {
    return -v;
  }
  else {
    return -0.0f;
  }
}

template <int L> inline void addMoment(const LbmFloat *m, LbmFloat &rho, LbmFloat &ux,
                                       LbmFloat &uy, LbmFloat &uz)
{
  rho += m[L];
  ux += signedTerm<dfVecX[L]>(m[L]);
  uy += signedTerm<dfVecY[L]>(m[L]);
  uz += signedTerm<dfVecZ[L]>(m[L]);
}

/* The equilibria of a direction and its opposite share all but the odd term 3 w (c.u). */
template <int L> inline void equilibriumPair(LbmFloat rho, LbmFloat ux, LbmFloat uy, LbmFloat uz,
                                             LbmFloat usq15, LbmFloat *feq)
{
  const LbmFloat cu = signedTerm<dfVecX[L]>(ux) + signedTerm<dfVecY[L]>(uy) +
                      signedTerm<dfVecZ[L]>(uz);
  const LbmFloat even = dfLength[L] * (rho - usq15 + 4.5f * cu * cu);
  const LbmFloat odd = dfLength[L] * 3.0f * cu;
  feq[L] = even + odd;
  feq[dfInverse[L]] = even - odd;
}

struct StressSums {
  LbmFloat xx = -0.0f, yy = -0.0f, zz = -0.0f, xy = -0.0f, xz = -0.0f, yz = -0.0f;
};

template <int L> inline void addStress(LbmFloat v, StressSums &p)
{
  p.xx += signedTerm<dfVecX[L] * dfVecX[L]>(v);
  p.yy += signedTerm<dfVecY[L] * dfVecY[L]>(v);
  p.zz += signedTerm<dfVecZ[L] * dfVecZ[L]>(v);
  p.xy += signedTerm<dfVecX[L] * dfVecY[L]>(v);
  p.xz += signedTerm<dfVecX[L] * dfVecZ[L]>(v);
  p.yz += signedTerm<dfVecY[L] * dfVecZ[L]>(v);
}

template <int... L>
inline void cellMomentsOver(const LbmFloat *m, LbmFloat &rho, LbmFloat &ux, LbmFloat &uy,
                            LbmFloat &uz, std::integer_sequence<int, L...>)
{
  rho = ux = uy = uz = -0.0f;
  (addMoment<L>(m, rho, ux, uy, uz), ...);
}

/* Density and momentum of 19 values; the model is incompressible: u is not divided by rho. */
inline void cellMoments(const LbmFloat *m, LbmFloat &rho, LbmFloat &ux, LbmFloat &uy,
                        LbmFloat &uz)
{
  cellMomentsOver(m, rho, ux, uy, uz, std::make_integer_sequence<int, dfCount>());
}

/* Relaxation rate corrected by the stress norm Q of the non-equilibrium part:
 * 1 / (3 (nu + cs2 (S / (6 cs2) - nu)) + 0.5) with S = sqrt(nu^2 + 18 cs2 Q), so that with Q = 0
 * it is 1 / (3 (nu/6 + nu - cs2 nu) + 0.5), as every kernel and the level rescaling expect. The
 * product cs2 * S / (6 cs2) is S / 6, which leaves one division per cell. */
inline LbmFloat lesRelaxation(LbmFloat nu, LbmFloat cs2, LbmFloat Q)
{
  const LbmFloat S = std::sqrt(nu * nu + 18.0f * cs2 * Q);
  return 1.0f / (3.0f * nu * (1.0f - cs2) + 0.5f + 0.5f * S);
}

template <int... L>
inline void collideLesOver(const LbmFloat *m, LbmFloat rho, LbmFloat ux, LbmFloat uy,
                           LbmFloat uz, LbmFloat nu, LbmFloat cs2, LbmFloat *dst,
                           LbmFloat *r_Q, std::integer_sequence<int, L...>)
{
  const LbmFloat usq15 = 1.5f * (ux * ux + uy * uy + uz * uz);
  LbmFloat feq[dfCount];
  feq[dC] = dfLength[dC] * (rho - usq15);
  equilibriumPair<dN>(rho, ux, uy, uz, usq15, feq);
  equilibriumPair<dE>(rho, ux, uy, uz, usq15, feq);
  equilibriumPair<dT>(rho, ux, uy, uz, usq15, feq);
  equilibriumPair<dNE>(rho, ux, uy, uz, usq15, feq);
  equilibriumPair<dNW>(rho, ux, uy, uz, usq15, feq);
  equilibriumPair<dNT>(rho, ux, uy, uz, usq15, feq);
  equilibriumPair<dNB>(rho, ux, uy, uz, usq15, feq);
  equilibriumPair<dET>(rho, ux, uy, uz, usq15, feq);
  equilibriumPair<dEB>(rho, ux, uy, uz, usq15, feq);
  /* The stress of the equilibrium is rho/3 on the diagonal plus u_a u_b (the D3Q19 moments of
   * the weights), so only that of the pulled values is summed. */
  StressSums p;
  (addStress<L>(m[L], p), ...);
  const LbmFloat third = rho * (1.0f / 3.0f);
  p.xx -= third + ux * ux;
  p.yy -= third + uy * uy;
  p.zz -= third + uz * uz;
  p.xy -= ux * uy;
  p.xz -= ux * uz;
  p.yz -= uy * uz;
  const LbmFloat Q = std::sqrt(p.xx * p.xx + p.yy * p.yy + p.zz * p.zz +
                               2.0f * (p.xy * p.xy + p.xz * p.xz + p.yz * p.yz));
  if (r_Q) {
    *r_Q = Q;
  }
  const LbmFloat omega = lesRelaxation(nu, cs2, Q);
  ((dst[L] = m[L] + omega * (feq[L] - m[L])), ...);
}

/* Relaxes the pulled values m towards the equilibrium of rho and u into dst; r_Q, when given,
 * receives the stress norm. */
inline void collideLes(const LbmFloat *m, LbmFloat rho, LbmFloat ux, LbmFloat uy, LbmFloat uz,
                       LbmFloat nu, LbmFloat cs2, LbmFloat *dst, LbmFloat *r_Q = nullptr)
{
  collideLesOver(m, rho, ux, uy, uz, nu, cs2, dst, r_Q,
                 std::make_integer_sequence<int, dfCount>());
}
