/*
 * Holds the lattice's shared tables and turns cell flags into debug text. The numeric tables are
 * zero until they are filled at run time, so they must not be read before that. For the text, a
 * flag word is split into single bits and each bit is named on its own.
 */
#include "lattice.h"

// The order must follow the direction enum, since the direction number is the index.
const char *const dfString[dfCount] = {" C", " N", " S", " E", " W", " T", " B",
                                       "NE", "NW", "SE", "SW", "NT", "NB", "ST",
                                       "SB", "ET", "EB", "WT", "WB"};

LbmFloat restEquilibrium[cellValueCount];
LbmFloat stressWeightDiag[3][dirCount];
LbmFloat stressWeightOffdiag[3][dirCount];

std::string cellFlagName(CellFlagType bit)
{
  switch (bit) {
    case cCFUnused: return "cCFUnused";
    case cCFEmpty: return "cCFEmpty";
    case cCFBnd: return "cCFBnd";
    case cCFMbndInflow: return "cCFMbndInflow";
    case cCFMbndOutflow: return "cCFMbndOutflow";
    case cCFFluid: return "cCFFluid";
    case cCFInter: return "cCFInter";
    case cCFNoBndFluid: return "cCFNoBndFluid";
    case cCFNoDelete: return "cCFNoDelete";
    case cCFBndNoSlip: return "cCFBndNoSlip";
    case cCFBndFreeSlip: return "cCFBndFreeSlip";
    case cCFBndPartSlip: return "cCFBndPartSlip";
    case cCFNoInterpolSrc: return "cCFNoInterpolSrc";
    case cCFNoNbFluid: return "cCFNoNbFluid";
    case cCFNoNbEmpty: return "cCFNoNbEmpty";
    case cCFGrNorm: return "cCFGrNorm";
    case cCFGrCoarseInited: return "cCFGrCoarseInited";
    case cCFGrFromFine: return "cCFGrFromFine";
    case cCFGrFromCoarse: return "cCFGrFromCoarse";
    case cfINVALID: return "cfINVALID";
    default: break;
  }
  int position = 0;
  // The bound comes first, so the shift never reaches 32. A word with several bits ends at its
  // highest one: 0x60 gives 6, and 0 gives 32.
  while (position < 32 && (bit >> position) != 1u) {
    position++;
  }
  // Bit 25, 0x2000000, becomes cfOID_1_TYPE; bit 31 was already matched as cfINVALID.
  if (position >= 24 && position <= 30) {
    return "cfOID_" + std::to_string(position - 24) + "_TYPE";
  }
  return "cfUNKNOWN_" + std::to_string(position) + "_TYPE";
}

std::string cellFlagsToText(CellFlagType flags)
{
  if (flags == 0) {
    return "[emptyCFT]";
  }
  std::string text = "[";
  bool first = true;
  for (int bit = 0; bit < 32; bit++) {
    const CellFlagType value = CellFlagType(1) << bit;
    if (flags & value) {
      if (!first) {
        text += "|";
      }
      text += std::to_string(bit) + "<" + cellFlagName(value);
      first = false;
    }
  }
  return text + "]";
}

std::string cellFlagBits(CellFlagType flag)
{
  std::string text = "(";
  for (int bit = 31; bit >= 0; bit--) {
    text += ((flag >> bit) & 1u) ? '1' : '0';
    // Adds a gap after bits 24, 16 and 8, but none after bit 0.
    if (bit % 8 == 0 && bit > 0) {
      text += ' ';
    }
  }
  return text + ")";
}
