/* Diagnostics of the solver: fill dumps of the finest grid when a frame is written, the extra
 * display objects, and the printout of one cell's values chosen by "nodeinfo". */
#include "lbm_cell_identifier.h"
#include "lbm_fsgr_solver.h"

#include "bounded_file_name.h"

#include "scene/fluid_messages.h"
#include "scene/iso_surface.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>

/* A fluid cell counts as full whatever its stored fill. */
static float dumpFill(const LevelData &lev, int set, int x, int y, int z)
{
  const CellFlagType flag = lev.flag(set, x, y, z);
  if (flag & cCFFluid) {
    return 1.0f;
  }
  if (flag & cCFInter) {
    // The stored fill, mass over density, can leave the range from 0 to 1, so 1.03 is dumped as 1.
    return std::clamp(lev.cell(set, x, y, z)[valueFill], 0.0f, 1.0f);
  }
  // Obstacles are dumped as empty like gas, whereas neighbour_fill counts them as full for the
  // normals.
  return 0.0f;
}

static void littleEndian32(uint32_t word, unsigned char out[4])
{
  // Shifting gives the same file on any host byte order: 0x01020304 is stored as 04 03 02 01.
  for (int k = 0; k < 4; k++) {
    out[k] = static_cast<unsigned char>(word >> (8 * k));
  }
}

static void floatBytes(float value, unsigned char out[4])
{
  uint32_t word;
  // Copying the bytes reads the bit pattern without breaking the aliasing rules; it relies on a
  // float of 4 bytes.
  std::memcpy(&word, &value, sizeof(word));
  littleEndian32(word, out);
}

/* A dump asked for by the environment that cannot be written is skipped, and said so. */
static void dumpNotOpened(const std::string &path)
{
  // errno still has to be that of the failed open, so call this directly after it.
  std::fprintf(stderr, "Unable to write dump %s: %s\n", path.c_str(), std::strerror(errno));
}

void LbmFsgrSolver::notifySolverOfDump(int /*dumptype*/, int /*frameNr*/, char *frameNrStr,
                                       const std::string &outfilename)
{
  const LevelData &lev = mLevel[mMaxRefine];
  if (!lev.flags[lev.currentSet] || !lev.cells[lev.currentSet]) {
    return;
  }
  const int set = lev.currentSet;
  const char *frame = frameNrStr ? frameNrStr : "";
  char name[lbmFileNameMax];
  // Every dump composes its path into the same buffer, so a name is valid only until the next
  // call. The calls stand last in their conditions, so that no name is built for a dump that is
  // not wanted.
  auto compose = [&](const char *suffix) {
    return lbmComposeFileName(name, "Unable to write dump", {outfilename.c_str(), frame, suffix});
  };

  if (mDumpRawText && compose(".dump")) {
    if (FILE *file = std::fopen(name, "w")) {
      // One text line per row along x and a blank line after each z slice, with the outermost
      // cells included.
      for (int z = 0; z < lev.sizeZ; z++) {
        for (int y = 0; y < lev.sizeY; y++) {
          for (int x = 0; x < lev.sizeX; x++) {
            std::fprintf(file, "%f ", double(dumpFill(lev, set, x, y, z)));
          }
          std::fputs("\n", file);
        }
        std::fputs("\n", file);
      }
      std::fclose(file);
    }
    else {
      dumpNotOpened(name);
    }
  }

  // mSkipBinaryDump replaces the plain binary dump with a compressed one taken from the surface
  // grid. If that grid is not ready, neither of the two is written.
  if (mDumpBinary && mSkipBinaryDump) {
    prepareVisualization();
    if (mpIso && mpIso->isInitialised() && compose(".bdump.gz")) {
      if (gzFile gz = gzopen(name, "wb9")) {
        unsigned char bytes[4];
        // The three sizes come first, 12 bytes in all, so a reader can tell the dimensions; the
        // plain .bdump below has no such header.
        for (int size : {mSizeX, mSizeY, mSizeZ}) {
          littleEndian32(uint32_t(size), bytes);
          gzwrite(gz, bytes, 4);
        }
        for (int z = 0; z < mSizeZ; z++) {
          for (int y = 0; y < mSizeY; y++) {
            for (int x = 0; x < mSizeX; x++) {
              // The surface grid is read one step further along each axis, so its index 0 layers
              // are left out. x runs fastest, as in the other dumps.
              floatBytes(mpIso->valueAt(x + 1, y + 1, z + 1), bytes);
              gzwrite(gz, bytes, 4);
            }
          }
        }
        gzclose(gz);
      }
      else {
        dumpNotOpened(name);
      }
    }
  }
  else if (mDumpBinary && compose(".bdump")) {
    if (FILE *file = std::fopen(name, "wb")) {
      unsigned char bytes[4];
      // Only values are written, 4 bytes per cell, so a reader must know the grid size: 64 cells
      // along each axis make 1048576 bytes.
      for (int z = 0; z < lev.sizeZ; z++) {
        for (int y = 0; y < lev.sizeY; y++) {
          for (int x = 0; x < lev.sizeX; x++) {
            floatBytes(dumpFill(lev, set, x, y, z), bytes);
            std::fwrite(bytes, 1, 4, file);
          }
        }
      }
      std::fclose(file);
    }
    else {
      dumpNotOpened(name);
    }
  }
}

lbxGeometryObjectList LbmFsgrSolver::getDebugObjects()
{
  lbxGeometryObjectList objects;
  if (mOutputSurfacePreview && mpPreviewSurface) {
    objects.push_back(mpPreviewSurface);
  }
  return objects;
}

void LbmFsgrSolver::debugPrintNodeInfo(CellIdentifierInterface *cell, int forceSet)
{
  bool showDfs = false, showFlags = false, showGeom = false, showMass = false,
       showRho = false, showBothSets = false, showVel = false;
  // The letters act from left to right, and + or - sets all switches at once. So "-v" shows the
  // velocity alone, while "v-" clears it again.
  for (const char c : mNodeInfoString) {
    switch (c) {
      case '+':
      case '-':
        showDfs = showFlags = showGeom = showMass = showRho = showBothSets = showVel = c == '+';
        break;
      case 'd': showDfs = true; break;
      case 'f': showFlags = true; break;
      case 'g': showGeom = true; break;
      case 'm': showMass = true; break;
      case 'r': showRho = true; break;
      case 's': showBothSets = true; break;
      case 'v': showVel = true; break;
      default:
        // The whole string is parsed before anything is printed, so one unknown letter sets the
        // error state and suppresses the entire printout.
        setLibraryState(-3);
        messageOutputFunc("debugPrintNodeInfo", DM_FATAL,
                          std::string("Invalid node info id ") + c, 0);
        return;
    }
  }

  const lbxVec3f origin = getCellOrigin(cell);
  const lbxVec3f halfSize = getCellSize(cell);
  const int currentSet = getCellSet(cell);
  const char *from = "debugPrintNodeInfo";
  LBX_MSG(from, DM_NOTIFY, 1,
          "Printing cell info '" << mNodeInfoString << "' for node: " << cell->getAsString()
                                 << " from " << mName << " currSet:" << currentSet);
  if (showGeom) {
    LBX_MSG(from, DM_NOTIFY, 1, "Org:" << origin << " Halfsize:" << halfSize);
  }

  // The exclusive or with 1 names the other of the two sets: 0 gives 1 and 1 gives 0.
  int sets[2] = {currentSet, currentSet ^ 1};
  int setCount = showBothSets ? 2 : 1;
  // A set given by the caller wins over the letter s, and only that one is printed. Negative
  // values mean no choice.
  if (forceSet >= 0) {
    sets[0] = forceSet;
    setCount = 1;
  }
  const char *blanks = "                  ";
  for (int s = 0; s < setCount; s++) {
    const int set = sets[s];
    LBX_MSG(blanks, DM_MSG, 1, "Printing set:" << set << " orgSet:" << currentSet);
    if (showDfs) {
      for (int l = 0; l < dfCount; l++) {
        LBX_MSG(blanks, DM_MSG, 1, "  Df" << l << ": " << getCellDf(cell, set, l));
      }
    }
    if (showRho) {
      LBX_MSG(blanks, DM_MSG, 1, "  Rho: " << getCellDensity(cell, set));
    }
    if (showVel) {
      LBX_MSG(blanks, DM_MSG, 1, "  Vel: " << getCellVelocity(cell, set));
    }
    if (showFlags) {
      const CellFlagType flag = getCellFlag(cell, set);
      // The flags appear three ways: as a number, as bits and as names.
      LBX_MSG(blanks, DM_MSG, 1,
              "  Flg: " << flag << " " << cellFlagBits(flag) << " " << cellFlagsToText(flag));
    }
    if (showMass) {
      LBX_MSG(blanks, DM_MSG, 1, "  Mss: " << getCellMass(cell, set));
    }
    // The flux has no letter of its own and is printed for every set shown, even after "-". It is
    // fetched through getCellDf with valueFlux in place of a direction.
    LBX_MSG(blanks, DM_MSG, 1, "  Flx: " << getCellDf(cell, set, valueFlux));
  }
}
