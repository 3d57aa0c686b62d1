/* The D3Q19 lattice every part of the free-surface solver shares: directions and their tables,
 * the 22 values of a cell, the cell flag bits, the per-level record and the equilibrium. */
#pragma once

#include <string>

typedef float LbmFloat;
typedef unsigned int CellFlagType;

inline constexpr int dfCount = 19;  /* distribution values per cell */
inline constexpr int dirCount = 27; /* directions with the eight corners */
inline constexpr int cellValueCount = 22;
inline constexpr int valueFill = 19;
inline constexpr int valueMass = 20;
inline constexpr int valueFlux = 21;

enum {
  dC = 0, dN, dS, dE, dW, dT, dB, dNE, dNW, dSE, dSW, dNT, dNB, dST, dSB, dET, dEB, dWT, dWB,
};

inline constexpr int dfVecX[dirCount] = {0, 0, 0, 1, -1, 0, 0, 1, -1, 1, -1, 0, 0, 0,
                                         0, 1, 1, -1, -1, 1, -1, 1, -1, 1, -1, 1, -1};
inline constexpr int dfVecY[dirCount] = {0, 1, -1, 0, 0, 0, 0, 1, 1, -1, -1, 1, 1, -1,
                                         -1, 0, 0, 0, 0, 1, 1, -1, -1, 1, 1, -1, -1};
inline constexpr int dfVecZ[dirCount] = {0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, 1, -1, 1,
                                         -1, 1, -1, 1, -1, 1, 1, 1, 1, -1, -1, -1, -1};
inline constexpr LbmFloat dfDvecX[dirCount] = {0, 0, 0, 1, -1, 0, 0, 1, -1, 1, -1, 0, 0, 0,
                                               0, 1, 1, -1, -1, 1, -1, 1, -1, 1, -1, 1, -1};
inline constexpr LbmFloat dfDvecY[dirCount] = {0, 1, -1, 0, 0, 0, 0, 1, 1, -1, -1, 1, 1, -1,
                                               -1, 0, 0, 0, 0, 1, 1, -1, -1, 1, 1, -1, -1};
inline constexpr LbmFloat dfDvecZ[dirCount] = {0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, 1, -1, 1,
                                               -1, 1, -1, 1, -1, 1, 1, 1, 1, -1, -1, -1, -1};
inline constexpr int dfInverse[dfCount] = {0, 2, 1, 4, 3, 6, 5, 10, 9, 8, 7,
                                           14, 13, 12, 11, 18, 17, 16, 15};
inline constexpr LbmFloat dfLength[dfCount] = {
    1.0f / 3.0f,  1.0f / 18.0f, 1.0f / 18.0f, 1.0f / 18.0f, 1.0f / 18.0f,
    1.0f / 18.0f, 1.0f / 18.0f, 1.0f / 36.0f, 1.0f / 36.0f, 1.0f / 36.0f,
    1.0f / 36.0f, 1.0f / 36.0f, 1.0f / 36.0f, 1.0f / 36.0f, 1.0f / 36.0f,
    1.0f / 36.0f, 1.0f / 36.0f, 1.0f / 36.0f, 1.0f / 36.0f};
/* Diagonals keeping their x (y, z) component with the other one negated, for slip walls. */
inline constexpr int mirrorKeepX[dfCount] = {0, 0, 0, 0, 0, 0, 0, 9, 10, 7,
                                             8, 0, 0, 0, 0, 16, 15, 18, 17};
inline constexpr int mirrorKeepY[dfCount] = {0, 0, 0, 0, 0, 0, 0, 8, 7, 10,
                                             9, 12, 11, 14, 13, 0, 0, 0, 0};
inline constexpr int mirrorKeepZ[dfCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0, 13, 14, 11, 12, 17, 18, 15, 16};

/* Debug names of the directions. */
extern const char *const dfString[dfCount];

/* Cell flag bits. */
inline constexpr CellFlagType cCFUnused = 0x1;
inline constexpr CellFlagType cCFEmpty = 0x2;
inline constexpr CellFlagType cCFBnd = 0x4;
inline constexpr CellFlagType cCFMbndInflow = 0x8;
inline constexpr CellFlagType cCFMbndOutflow = 0x10;
inline constexpr CellFlagType cCFFluid = 0x20;
inline constexpr CellFlagType cCFInter = 0x40;
inline constexpr CellFlagType cCFNoBndFluid = 0x80;
inline constexpr CellFlagType cCFNoDelete = 0x100;
inline constexpr CellFlagType cCFBndNoSlip = 0x200;
inline constexpr CellFlagType cCFBndFreeSlip = 0x400;
inline constexpr CellFlagType cCFBndPartSlip = 0x800;
inline constexpr CellFlagType cCFBndInMotion = 0x1000;
inline constexpr CellFlagType cCFNoInterpolSrc = 0x2000;
inline constexpr CellFlagType cCFNoNbFluid = 0x4000;
inline constexpr CellFlagType cCFNoNbEmpty = 0x8000;
inline constexpr CellFlagType cCFGrNorm = 0x10000;
inline constexpr CellFlagType cCFGrCoarseInited = 0x20000;
inline constexpr CellFlagType cCFGrFromFine = 0x40000;
inline constexpr CellFlagType cCFGrFineSource = 0x80000;
inline constexpr CellFlagType cCFGrFromCoarse = 0x100000;
inline constexpr CellFlagType cfINVALID = 0x80000000;
/* The object index and the inflow/outflow bits survive changeFlag. */
inline constexpr CellFlagType persistentFlagMask = 0xFF000018;

inline int objectIndexOf(CellFlagType flag)
{
  return int(flag >> 24);
}

inline constexpr double LBM_EPSILON = 1e-05;
inline constexpr int FSGR_STRICT_DEBUG = 0;
inline constexpr int OPT3D = 1;
inline constexpr int COMPRESSGRIDS = 1;
inline constexpr float MASS_INVALID = -1000.0f;
inline constexpr int FSGR_LISTTRICK = 1;
inline constexpr float FSGR_LISTTTHRESHEMPTY = 0.1f;
inline constexpr float FSGR_LISTTTHRESHFULL = 0.9f;
inline constexpr float FSGR_MAGICNR = 0.025f;
inline constexpr int USE_LES = 1;

inline constexpr int MAX_LEV = 5;

struct LevelData {
  int id = 0;
  LbmFloat cellWidth = 0, cellSizeParam = 0;
  LbmFloat omega = 0, timeStep = 1;
  int stepCount = 0;
  LbmFloat gravity[3] = {0, 0, 0};
  LbmFloat *cells[2] = {nullptr, nullptr};
  CellFlagType *flags[2] = {nullptr, nullptr};
  LbmFloat smagoConst = 0, smagoConstSqr = 0;
  LbmFloat viscosity = 0;
  int currentSet = 0, otherSet = 1;
  LbmFloat mass = 0, volume = 0;
  LbmFloat volumeFactor = 1;
  int sizeX = 0, sizeY = 0, sizeZ = 0;
  int strideY = 0, strideZ = 0, cellCount = 0;

  int index(int x, int y, int z) const { return x + y * strideY + z * strideZ; }
  LbmFloat *cell(int set, int x, int y, int z) const
  {
    return cells[set] + size_t(cellValueCount) * size_t(index(x, y, z));
  }
  CellFlagType &flag(int set, int x, int y, int z) const { return flags[set][index(x, y, z)]; }
};

/* w_l (rho - 1.5 |u|^2 + 3 c_l.u + 4.5 (c_l.u)^2). */
inline LbmFloat equilibriumDf(int l, LbmFloat rho, LbmFloat ux, LbmFloat uy, LbmFloat uz)
{
  const LbmFloat cu = dfDvecX[l] * ux + dfDvecY[l] * uy + dfDvecZ[l] * uz;
  return dfLength[l] * (rho - LbmFloat(1.5) * (ux * ux + uy * uy + uz * uz) +
                        LbmFloat(3.0) * cu + LbmFloat(4.5) * cu * cu);
}

/* The density 1, velocity 0 equilibrium with fill 1, mass 1 and flux 9.5; filled by the
 * solver's constructor. */
extern LbmFloat restEquilibrium[cellValueCount];
/* Large-eddy stress weights: rows x, y, z of c_a c_a, and (y,x), (z,x), (z,y) of c_a c_b. */
extern LbmFloat stressWeightDiag[3][dirCount];
extern LbmFloat stressWeightOffdiag[3][dirCount];

/* Name of one flag bit: "cfUNKNOWN_<bit>_TYPE" for unnamed bits below 24, "cfOID_<n>_TYPE"
 * with n the bit's position above 24 for object bits. */
std::string cellFlagName(CellFlagType bit);
/* "[5<cCFFluid|16<cCFGrNorm]"; "[emptyCFT]" for 0. */
std::string cellFlagsToText(CellFlagType flags);
/* The 32 bits of a flag word, highest first, in groups of eight: "(00000000 ... 01100000)". */
std::string cellFlagBits(CellFlagType flags);
