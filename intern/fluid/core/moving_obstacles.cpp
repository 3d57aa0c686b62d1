/* Geometry objects in the finest grid: their velocities and slip factors in lattice units, and
 * the rasterisation of their surface points, once for the static objects and once per step for
 * the animated ones. An obstacle cell's flux value holds the target time of the pass that wrote
 * it last, so that the uncovering walk never undoes a cell the object still covers. */
#include "lbm_fsgr_solver.h"

#include "scene/fluid_messages.h"
#include "scene/fluid_utilities.h"
#include "scene/parametrizer.h"

#include <cmath>

/* Bits 24-31 hold the object index; 254 objects and the domain walls fit. */
static constexpr int max_objects = 254;

// Entries 0 to n-1 belong to the geometry objects, entry n to the domain walls, which stand still
// and take mDomainPartSlipValue. A null object list counts as empty.
void LbmFsgrSolver::recalculateObjectSpeeds()
{
  const int n = mpGeoObjects ? int(mpGeoObjects->size()) : 0;
  if (n > max_objects) {
    LBX_FATAL("LbmFsgrSolver::recalculateObjectSpeeds",
              "More than 256 objects currently not supported...");
    return;
  }
  mObjectVelocities.resize(size_t(n) + 1);
  for (int i = 0; i < n; i++) {
    const lbxVec3f world = (*mpGeoObjects)[i]->initialVelocityAt(mSimulationTime);
    mObjectVelocities[i] = lbxVec3f(mpParametrizer->calculateLatticeVelocity(lbxVec3d(world)));
  }
  mObjectVelocities[n] = lbxVec3f();
  mObjectPartslips.resize(size_t(n) + 1);
  const double t = mLevel[mMaxRefine].timeStep;
  for (int i = 0; i <= n; i++) {
    const double s = i < n ? (*mpGeoObjects)[i]->getGeoPartSlipValue() : mDomainPartSlipValue;
    // s applies to a time of 0.01, and the exponent t / 0.01 makes the slip over a given time
    // independent of the step. For s = 0.5 and t = 0.005 the value is 1 - 0.7071 = 0.293, and two
    // such steps leave 0.7071^2 = 0.5 again. The test term in the message inverts the formula and
    // gives s back up to rounding.
    const double its = t / double(0.01f);
    const float value = float(1.0 - std::pow(s, its));
    mObjectPartslips[i] = value;
    LBX_MSG("mObjectPartslips", DM_ERROR, 1,
            "id:" << i << "/" << n << "  ts:" << t << " its:" << its << " set" << s << " nv"
                  << value << " test:" << std::pow(1.0 - value, double(0.01f) / t));
  }
}

/* Lattice velocity of a cell's point above 1.5 |u|^2 = 0.1249 is clamped to +-0.1666 per
 * component, keeping the moving wall below the lattice's speed of sound. */
static void clamp_point_velocity(lbxVec3f &u)
{
  // Every non-zero component takes the size 0.1666, whatever its own. With three of them 1.5 |u|^2
  // is 4.5 * 0.1666^2 = 0.1249, just at the threshold.
  if (1.5 * double(normSquare(u)) > double(0.1249f)) {
    for (int k = 0; k < 3; k++) {
      u[k] = u[k] > 0.0f ? 0.1666f : (u[k] < 0.0f ? -0.1666f : 0.0f);
    }
  }
}

// Translates an object's type into the flag word for its cells; the first matching type wins. Only
// obstacle words carry the index, so index 3 gives 0x03000000 plus the boundary bits. The result 0
// means that the object writes no cells.
static CellFlagType object_word(int type, int index, bool staticInit)
{
  const CellFlagType id = CellFlagType(index) << 24;
  if (type & FGI_BNDNO) {
    return id | cCFBnd | cCFBndNoSlip;
  }
  if (type & FGI_BNDFREE) {
    return id | cCFBnd | cCFBndFreeSlip;
  }
  if (type & FGI_BNDPART) {
    return id | cCFBnd | cCFBndPartSlip;
  }
  if (type & FGI_MBNDINFLOW) {
    return cCFMbndInflow;
  }
  if (type & FGI_MBNDOUTFLOW) {
    return cCFMbndOutflow;
  }
  // Fluid objects fill cells in the static pass only; later they yield 0, which the caller passes
  // over without an error.
  if ((type & FGI_FLUID) && staticInit) {
    return cCFFluid;
  }
  return 0;
}

// Takes each object's surface points at the current time ts and the target time tt. An obstacle
// first claims the cells under its points at tt, then releases those it left since ts; the other
// types use the points at tt alone. staticInit selects the objects that are not animated,
// otherwise the animated ones are handled.
void LbmFsgrSolver::initMovingObstacles(bool staticInit)
{
  const char *from = "LbmFsgrSolver::initMovingObstacles";
  const int level = mMaxRefine;
  LevelData &lev = mLevel[level];
  const int set = lev.currentSet, other = lev.otherSet;
  const float w = lev.cellWidth;
  const lbxVec3f o = mGeoStart;
  const double dt = mpParametrizer->getTimestep();
  const float ts = mSimulationTime;
  // Rounded to float once, because this value is stamped into cells and later compared with ==.
  const float tt = float(double(ts) + dt);
  // A second call at the same simulation time is refused, whichever value staticInit has, so
  // mSimulationTime must advance between passes.
  if (tt == mLastMovingObstacleTime) {
    LBX_MSG(from, DM_WARNING, 1, "Called for same time! (t=" << ts << " , targett=" << tt << ")");
    return;
  }
  const unsigned int start = currentTimeMs();
  const int count = mpGeoObjects ? int(mpGeoObjects->size()) : 0;
  // The list only grows, so the mass changes summed up in earlier passes survive.
  if (int(mObjectMassChange.size()) < count) {
    mObjectMassChange.resize(size_t(count), 0.0f);
  }
  if (int(mObjectVelocities.size()) < count + 1) {
    mObjectVelocities.resize(size_t(count) + 1);
  }
  int points = 0, hits = 0, obstInits = 0, fillInits = 0;

  /* The cell of a point, inner cells only. */
  auto cell_of = [&](const lbxVec3f &p, int &x, int &y, int &z) {
    // The cast rounds towards zero, so a point half a cell outside the origin gives -0.5 and lands
    // in cell 0, which the test below rejects along with the rest of the border layer. Leaving
    // that layer out also keeps every neighbour access at +-1 inside the grid.
    x = int((p.x - o.x) / w);
    y = int((p.y - o.y) / w);
    z = int((p.z - o.z) / w);
    return x > 0 && x < lev.sizeX - 1 && y > 0 && y < lev.sizeY - 1 && z > 0 &&
           z < lev.sizeZ - 1;
  };
  // Keeps the largest 1.5 |u|^2 seen so far together with its velocity.
  auto track_speed = [&](const lbxVec3f &u) {
    const float q = 1.5f * normSquare(u);
    if (q > mMaxUsqr) {
      mMaxUsqr = q;
      mMxv = u;
    }
  };

  for (int i = 0; i < count && i < max_objects; i++) {
    lbxGeometryObject *obj = (*mpGeoObjects)[i];
    if (obj->getGeoInitId() != mGeoInitId || obj->getIsAnimated() == staticInit) {
      continue;
    }
    LBX_MSG(from, DM_MSG, 10,
            " obj " << obj->getName() << " skip:" << 0 << ", static:" << staticInit
                    << " anim:" << obj->getIsAnimated() << " gid:" << obj->getGeoInitId()
                    << " simgid:" << mGeoInitId << "\n");
    const int type = obj->getGeoInitType();
    // R is the word written for the target time, S the word that the previous pass should have
    // left in the object's cells. They start equal and can differ only in cCFBndInMotion.
    CellFlagType R = object_word(type, i, staticInit);
    CellFlagType S = R;
    if (R == 0) {
      if (!(type & FGI_FLUID)) {
        LBX_MSG(from, DM_ERROR, 1, "Invalid obj type " << type);
      }
      continue;
    }
    const bool activeSource = obj->activeValueAt(ts) > 0.0f;
    const bool activeTarget = obj->activeValueAt(tt) > 0.0f;
    // Only inflows and outflows drop out here. An obstacle that has just been switched off must go
    // on, so that the cells it held are released below.
    if ((R & (cCFMbndInflow | cCFMbndOutflow)) && !activeTarget) {
      continue;
    }

    const lbxVec3f world = obj->initialVelocityAt(mSimulationTime);
    mObjectVelocities[i] = lbxVec3f(mpParametrizer->calculateLatticeVelocity(lbxVec3d(world)));
    LBX_MSG(from, DM_MSG, 10,
            "id" << i << " " << obj->getName() << " inivel set to "
                 << vectorText(mObjectVelocities[i].x, mObjectVelocities[i].y,
                               mObjectVelocities[i].z)
                 << ", unscaled:" << vectorText(world.x, world.y, world.z));

    mMovingPointsNew.clear();
    mMovingPointsOld.clear();
    mMovingNormals.clear();
    const bool wantNormals = (R & (cCFBndFreeSlip | cCFBndPartSlip)) != 0;
    lbmVec3fList *normals = wantNormals ? &mMovingNormals : nullptr;
    if (obj->hasMeshAnimation()) {
      obj->initMovingPointsAnim(ts, mMovingPointsOld, tt, mMovingPointsNew, normals, w,
                                mGeoStart, mGeoEnd);
      obj->applyTransformation(ts, &mMovingPointsOld, normals, 0, int(mMovingPointsOld.size()), 0);
      obj->applyTransformation(tt, &mMovingPointsNew, nullptr, 0, int(mMovingPointsNew.size()), 0);
    }
    else {
      obj->fetchMovingPoints(mMovingPointsNew, normals);
      // The copy has to precede both transforms: the two lists then start from the same points,
      // and equal indices name one surface point at ts and at tt.
      mMovingPointsOld = mMovingPointsNew;
      obj->applyTransformation(tt, &mMovingPointsNew, normals, 0, int(mMovingPointsNew.size()), 0);
      obj->applyTransformation(ts, &mMovingPointsOld, nullptr, 0, int(mMovingPointsOld.size()), 0);
    }
    points += int(mMovingPointsNew.size());

    if (R & cCFBnd) {
      if (obj->getIsAnimated()) {
        // d1 covers the coming step and sets the flag in R; d0 covers the step before and sets it
        // in S. For an object that has just stopped, d0 is non-zero and d1 zero: its old cells
        // still match S with the motion bit, while new ones are written without it.
        const lbxVec3f d1 = obj->farthestPointDisplacement(ts, tt);
        const lbxVec3f d0 = obj->farthestPointDisplacement(double(ts) - dt, ts);
        if (normSquare(d1) > 0.0f) {
          R |= cCFBndInMotion;
        }
        if (normSquare(d0) > 0.0f) {
          S |= cCFBndInMotion;
        }
      }
      if (obj->hasMeshAnimation()) {
        R |= cCFBndInMotion;
        S |= cCFBndInMotion;
      }
      const float k = obj->impactFactorAt(tt);
      float massChange = 0.0f;
      const bool drained = mObjectMassChange[i] <= -1.0f;
      int massReinits = 0;
      const float p = mObjectPartslips.size() > size_t(i) ? mObjectPartslips[i] : 0.0f;

      if (activeTarget) {
        for (size_t pi = 0; pi < mMovingPointsNew.size(); pi++) {
          int x, y, z;
          if (!cell_of(mMovingPointsNew[pi], x, y, z)) {
            continue;
          }
          LbmFloat *cell = lev.cell(set, x, y, z);
          // Several points can fall into one cell. The stamp makes the first one count and also
          // keeps a later obstacle of this pass from taking the cell over.
          if (cell[valueFlux] == tt) {
            continue;
          }
          hits++;
          CellFlagType &word = lev.flag(set, x, y, z);
          // The mass lost under the obstacle must be read before the word is replaced: a fluid
          // cell holds it as the sum of its distribution values, an interface cell in valueMass.
          if (word & cCFFluid) {
            for (int l = 0; l < dfCount; l++) {
              massChange -= cell[l];
            }
            massReinits++;
          }
          else if (word & cCFInter) {
            massChange -= cell[valueMass];
            massReinits++;
          }
          word = R;
          bool open[dfCount] = {};
          for (int l = 1; l < dfCount; l++) {
            CellFlagType &nb = lev.flag(set, x + dfVecX[l], y + dfVecY[l], z + dfVecZ[l]);
            if (nb & (cCFFluid | cCFInter)) {
              // The neighbour now touches a wall and loses its mark as plain fluid; open remembers
              // the directions that need a wall term.
              nb &= ~cCFNoBndFluid;
              open[l] = true;
            }
          }
          cell[0] = 0.0f;
          if (R & cCFBndInMotion) {
            lbxVec3f u = (mMovingPointsNew[pi] - mMovingPointsOld[pi]) / w;
            // Tracked before the clamp, so that the recorded maximum is the real speed in cells
            // per step.
            track_speed(u);
            clamp_point_velocity(u);
            if (wantNormals && pi < mMovingNormals.size()) {
              const lbxVec3f &n = mMovingNormals[pi];
              const lbxVec3f normalPart = n * dot(n, u);
              // Keeps the normal motion whole and scales the tangential part by p. With n = (0, 0,
              // 1), u = (0.1, 0, 0.05) and p = 0.3 this gives (0.03, 0, 0.05); free slip keeps the
              // normal part alone.
              u = (R & cCFBndPartSlip) ? u * p + normalPart * (1.0f - p) : normalPart;
            }
            const float wallFactor = (R & (cCFBndFreeSlip | cCFBndPartSlip)) ? 2.0f : 1.2f;
            for (int l = 1; l < dfCount; l++) {
              if (open[l]) {
                const float eu = dfDvecX[l] * u.x + dfDvecY[l] * u.y + dfDvecZ[l] * u.z;
                // An obstacle cell's slots hold the wall's momentum term per direction instead of
                // distribution values. Closed directions get zero, so no old value stays behind.
                cell[l] = 6.0f * dfLength[l] * eu * wallFactor * k;
                massChange += cell[l];
              }
              else {
                cell[l] = 0.0f;
              }
            }
          }
          else {
            for (int l = 1; l < dfCount; l++) {
              cell[l] = 0.0f;
            }
          }
          cell[valueFlux] = tt;
          obstInits++;
        }
      }
      if (activeSource) {
        for (size_t pi = 0; pi < mMovingPointsOld.size(); pi++) {
          int x, y, z;
          if (!cell_of(mMovingPointsOld[pi], x, y, z)) {
            continue;
          }
          LbmFloat *cell = lev.cell(set, x, y, z);
          // Releases a cell only if it still carries exactly this object's word, index included,
          // and was not claimed for tt. This relies on the covering loop having run first; for an
          // object at rest every cell is stamped and nothing is released.
          if (lev.flag(set, x, y, z) != S || cell[valueFlux] == tt) {
            continue;
          }
          CellFlagType nbUnion = 0;
          for (int l = 1; l < dfCount; l++) {
            // The neighbours come from the other flag set, which the covering loop did not write.
            nbUnion |= lev.flag(other, x + dfVecX[l], y + dfVecY[l], z + dfVecZ[l]);
          }
          if (nbUnion & cCFFluid) {
            // A released cell next to fluid becomes an interface cell if an empty cell is near
            // too, since fluid must not border on empty cells directly. Without an empty neighbour
            // it becomes full fluid of mass 1, and without a fluid neighbour it becomes empty.
            CellFlagType F = cCFInter | cCFNoInterpolSrc;
            float m = drained ? 1.5f : 0.0f;
            if (!(nbUnion & cCFEmpty)) {
              F = cCFFluid | cCFNoInterpolSrc;
              m = 1.0f;
            }
            track_speed((mMovingPointsNew[pi] - mMovingPointsOld[pi]) / w);
            LbmFloat rho;
            lbxVec3f vel;
            // Density and velocity are gathered before initVelocityCell sets up the cell with
            // them.
            interpolateCellValues(level, x, y, z, set, rho, vel);
            initVelocityCell(level, x, y, z, F, rho, m, vel);
            massChange += m;
          }
          else {
            initEmptyCell(level, x, y, z, cCFEmpty, 1.0f, 0.0f);
          }
          fillInits++;
          massReinits++;
        }
      }
      // Changes made while the scene is first set up do not count towards the object's balance.
      if (mInitialised) {
        LBX_MSG("initMov", DM_ERROR, 1,
                "dccd\n\nMassd test " << obj->getName() << " dccd massCheck=" << massChange
                                      << " massReinits" << massReinits << " fillCells" << fillInits
                                      << " massmovbnd:" << mObjectMassChange[i]
                                      << " inim:" << mInitialMass << "\n");
        mObjectMassChange[i] += massChange;
      }
    }
    else if (R & cCFMbndInflow) {
      const lbxVec3f u = mObjectVelocities[i];
      track_speed(u);
      for (const lbxVec3f &point : mMovingPointsNew) {
        int x, y, z;
        if (!cell_of(point, x, y, z)) {
          continue;
        }
        CellFlagType &word = lev.flag(set, x, y, z);
        // Demands the bare empty word, so cells with further bits stay as they are. Once filled,
        // the cell is an interface cell, and another point in it takes the branch below instead of
        // adding its mass twice.
        if (word == cCFEmpty) {
          LbmFloat *cell = lev.cell(set, x, y, z);
          for (int l = 0; l < dfCount; l++) {
            cell[l] = equilibriumDf(l, 1.0f, u.x, u.y, u.z);
          }
          cell[valueFill] = 1.0f;
          cell[valueMass] = 1.0f;
          cell[valueFlux] = 9.5f;
          changeFlag(level, x, y, z, set, cCFInter);
          // The new cell brings in mass 1, so the reference mass rises with it.
          mInitialMass += 1.0f;
          fillInits++;
        }
        else if (word & cCFInter) {
          word &= ~cCFNoBndFluid;
        }
      }
    }
    else if (R & cCFMbndOutflow) {
      for (const lbxVec3f &point : mMovingPointsNew) {
        int x, y, z;
        if (!cell_of(point, x, y, z)) {
          continue;
        }
        CellFlagType &word = lev.flag(set, x, y, z);
        if (word & (cCFFluid | cCFInter)) {
          LbmFloat *cell = lev.cell(set, x, y, z);
          for (int l = 0; l < dfCount; l++) {
            mInitialMass -= cell[l];
          }
          cell[valueFill] = 0.0f;
          cell[valueMass] = 0.0f;
          cell[valueFlux] = 9.5f;
          changeFlag(level, x, y, z, set, cCFInter);
          mListEmpty.push_back({x, y, z, 0});
          fillInits++;
        }
        else if (staticInit && word == cCFEmpty) {
          word = cCFMbndOutflow;
        }
      }
    }
    else if (R & cCFFluid) {
      for (const lbxVec3f &point : mMovingPointsNew) {
        int x, y, z;
        if (!cell_of(point, x, y, z)) {
          continue;
        }
        const CellFlagType word = lev.flag(set, x, y, z);
        // Obstacle cells lack the empty bit, so fluid fills only the space that objects earlier in
        // the list have left free.
        if (!(word & (cCFMbndInflow | cCFMbndOutflow)) && (word & cCFEmpty)) {
          initVelocityCell(level, x, y, z, cCFFluid, 1.0f, 1.0f, mObjectVelocities[i]);
        }
      }
    }

    /* Static inflows and outflows also keep their object index in the cells they touch. */
    if (staticInit && (R & (cCFMbndInflow | cCFMbndOutflow))) {
      const CellFlagType L = (CellFlagType(i) << 24) | (R & (cCFMbndInflow | cCFMbndOutflow));
      for (const lbxVec3f &point : mMovingPointsNew) {
        int x, y, z;
        if (!cell_of(point, x, y, z)) {
          continue;
        }
        CellFlagType &word = lev.flag(set, x, y, z);
        // Where several such objects overlap, the first mark stays.
        if (word & (cCFMbndInflow | cCFMbndOutflow)) {
          continue;
        }
        if (word & cCFEmpty) {
          word = L;
        }
        else if (word & (cCFFluid | cCFInter)) {
          // The mask clears the index in bits 24-31 and also bits 3 and 4, then L adds its own
          // index and type; the remaining bits keep the cell fluid or interface.
          word = (word & 0x00FFFFE7) | L;
        }
      }
    }
  }

  const unsigned int took = currentTimeMs() - start;
  if (took != 0) {
    LBX_MSG(from, DM_MSG, 7,
            "Total: " << points << " Points :" << hits << " ObstInits:" << obstInits
                      << " FlInits:" << fillInits << " Trafos:" << points << ", took "
                      << formatDuration(took));
  }
  // Arms the check at the top against a repeated call, even if no object matched this pass.
  mLastMovingObstacleTime = tt;
}
