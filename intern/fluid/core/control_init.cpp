/* The control sets of a run, made from the scene's control objects once the lattice exists:
 * their particles sampled from the objects' meshes, the names of a staged control run, and one
 * force record per cell and level. */
#include "lbm_fsgr_solver.h"

#include "bounded_file_name.h"
#include "control_data.h"

#include "scene/fluid_messages.h"
#include "scene/parametrizer.h"
#include "scene/particle_tracer.h"

#include <cstdint>
#include <cstdio>

/* "_d3cppf<stage>" */
static std::string stageSuffix(int stage)
{
  char text[100];
  std::snprintf(text, sizeof(text), "_d%dcppf%d", 3, stage);
  return text;
}

// Rebuilds the sets from scratch, so sets made earlier, including those from parseAttrList, are
// deleted. The levels must already have their sizes, flags and cell widths, which are read below.
void LbmFsgrSolver::initCpdata()
{
  if (!mpControl) {
    return;
  }
  LbmControlData &control = *mpControl;
  mControlStrength = 1.0f;
  control.mSetForceStrength = 1.0f;
  control.clearSets();

  if (mpGeoObjects) {
    for (lbxGeometryObject *obj : *mpGeoObjects) {
      if (!(obj->getGeoInitType() & 0x1000000)) {
        continue;
      }
      CpControlSet *cset = new CpControlSet();
      // When memory runs out this object is skipped and the remaining ones are still tried.
      if (!cset || !cset->makeParticles()) {
        delete cset;
        continue;
      }
      cset->mContrPartFile = "";
      // Nothing is copied into the maximum-distance, scale and offset channels, so they keep their
      // defaults: no maximum-distance force, scale 1 and offset 0.
      cset->mcForceAtt = obj->mcAttractStrength;
      cset->mcRadiusAtt = obj->mcAttractRadius;
      cset->mcForceVel = obj->mcVelocityForceStrength;
      cset->mcRadiusVel = obj->mcVelocityForceRadius;
      ControlParticles &cp = *cset->mControlParts;
      cp.mCPSStart = obj->mCpsTimeStart;
      cp.mCPSEnd = obj->mCpsTimeEnd;
      // A higher quality means closer sampling: quality 4 gives a width of 0.25. Near zero the
      // default width stays, which avoids the division.
      if (obj->mCpsQuality > 1e-5f) {
        cp.mCPSWidth = 1.0f / obj->mCpsQuality;
      }
      cp.mMvmWeightFac = 0.5f;
      // From here on the control data owns the set, and clearSets deletes it.
      control.mCons.push_back(cset);
      cp.initFromMVMCMesh(obj);
    }
  }

  // A stage above 1 reads what the stage before it wrote. With the base name "cpout", stage 2
  // reads "cpout_d3cppf1.cpart2" and writes under "cpout_d3cppf2"; stage 1 has no input.
  if (mCppfStage >= 1) {
    if (control.mCpOutfile.empty()) {
      control.mCpOutfile = "cpout";
    }
    char name[lbmFileNameMax];
    if (!control.mCons.empty()) {
      std::string &in = control.mCons[0]->mContrPartFile;
      in.clear();
      if (mCppfStage != 1) {
        const std::string suffix = stageSuffix(mCppfStage - 1);
        if (lbmComposeFileName(name, "Control particle file",
                               {control.mCpOutfile.c_str(), suffix.c_str(), ".cpart2"})) {
          in = name;
        }
      }
    }
    const std::string suffix = stageSuffix(mCppfStage);
    // Must come after the input name, which is built from the same base name that is replaced
    // here. A name that cannot be composed leaves the output empty, and the tracer setup below is
    // then skipped.
    control.mCpOutfile = lbmComposeFileName(name, "Control output",
                                            {control.mCpOutfile.c_str(), suffix.c_str()}) ?
                             std::string(name) :
                             std::string();
  }

  const LevelData &fine = mLevel[mMaxRefine];
  for (size_t c = 0; c < control.mCons.size(); c++) {
    CpControlSet &cset = *control.mCons[c];
    ControlParticles &cp = *cset.mControlParts;
    cp.setVelocityInfluence(cset.mcForceVel.get(0.0), fine.timeStep);
    cp.mCellLength[0] = fine.cellWidth;
    cp.mCellLength[1] = 1.0f / fine.cellWidth;
    LBX_MSG("LbmControlData", DM_ERROR, 1,
            "CppfStage " << mCppfStage << " in:" << cset.mContrPartFile
                         << " out:" << control.mCpOutfile << " cl:" << cp.mCellLength[0]
                         << "\n");
    if (!cset.mCpmotionFile.empty()) {
      cset.mMotionParts->loadParticleFile(cset.mCpmotionFile);
    }
    if (c == 0 && mpParticleTracer && !control.mCpOutfile.empty()) {
      // A tracer count is chosen just when none above 1 was set: one tracer per eight fluid cells
      // of the finest level, so 8000 cells give 1000.
      if (mpParticleTracer->mNumInitialParts <= 1 && mpParticleTracer->particleCount() <= 1) {
        int fluid = 0;
        for (int i = 0; i < fine.cellCount; i++) {
          if (fine.flags[fine.currentSet][i] & cCFFluid) {
            fluid++;
          }
        }
        mpParticleTracer->mNumInitialParts = fluid / 8;
        LBX_MSG("LbmFsgrSolver::initCpdata", DM_MSG, 10,
                "ControlParticles - set tracers #" << fluid / 8 << ", actual #"
                                                   << mpParticleTracer->particleCount()
                                                   << "\n");
      }
      mpParticleTracer->mDumpParts = 1;
    }
    if (!cset.mContrPartFile.empty()) {
      cp.loadParticleFile(cset.mContrPartFile);
    }
    cp.mKernelSpacing = fine.cellWidth;
    cp.calculateKernelWeight();
    LBX_MSG("LbmFsgrSolver::initCpdata", DM_MSG, 10,
            "ControlParticles mCons" << c << " - inited, parts:" << cp.totalParticleCount()
                                     << "," << cp.mCurrentParts.size() << " dt:"
                                     << mpParametrizer->getTimestep() << " control time:"
                                     << cp.firstSliceTime() << " to " << cp.lastSliceTime()
                                     << "\n");
  }

  // handleCpdata and controlRecords do nothing unless this is positive.
  mControlStrength = control.mSetForceStrength;

  if (mControlStrength > 0.0f) {
    control.mCpForces.clear();
    control.mCpForces.resize(size_t(mMaxRefine + 1));
    for (int L = 0; L <= mMaxRefine; L++) {
      const LevelData &lev = mLevel[L];
      // 64 bits, because the product of the three sizes can exceed an int: 2000 cells per axis
      // make 8 billion.
      const int64_t n = int64_t(lev.sizeX) * lev.sizeY * lev.sizeZ;
      LBX_MSG("LbmFsgrSolver::initControl", DM_MSG, 9,
              "mCpForces init, lev=" << L << " rcs:" << (n + 4) << ","
                                     << (n * 64 / 1048576) << "\n");
      // Fresh records hold zero weights and cpNoDistance, so applyControlForces changes nothing
      // until the first full update. At 64 bytes a record, a level of 256 cells per axis takes
      // about 1 GB.
      control.mCpForces[size_t(L)].assign(size_t(n + 4), CpCellForces());
    }
  }
  LBX_MSG("LbmFsgrSolver::initCpdata", DM_MSG, 6,
          "ControlParticles #mCons " << control.mCons.size() << " done" << "\n");
}
