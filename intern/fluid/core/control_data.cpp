/* The control settings read with the solver's attributes, and the sets they describe. */
#include "control_data.h"

#include "scene/attribute_list.h"
#include "scene/fluid_messages.h"

#include <cstdlib>

// The set owns both particle objects, so copying a set by value would delete them twice.
CpControlSet::~CpControlSet()
{
  delete mControlParts;
  delete mMotionParts;
}

// parseAttrList calls this once, right after construction and before either pointer is used. A
// second call would leak the first pair.
bool CpControlSet::makeParticles()
{
  mControlParts = new ControlParticles();
  mMotionParts = new ControlParticles();
  return mControlParts && mMotionParts;
}

LbmControlData::~LbmControlData()
{
  clearSets();
}

// mCons holds owning pointers, so each set is deleted before its entry is removed.
void LbmControlData::clearSets()
{
  while (!mCons.empty()) {
    delete mCons.back();
    mCons.pop_back();
  }
}

// Rebuilds the list of sets from the attributes, so it can be called again. A null list is read as
// an empty one, which leaves the defaults. Most scalar settings pass their present value as the
// fallback and so keep it when the attribute is absent.
void LbmControlData::parseAttrList(const lbxAttrList *attrs)
{
  const lbxAttrList none;
  const lbxAttrList &a = attrs ? *attrs : none;
  const char *cls = "LbmControlData";
  const char *from = "LbmControlData::parseAttrList";
  clearSets();
  mSetForceStrength = float(
      a.readFloat("tforcestrength", mSetForceStrength, cls, "mSetForceStrength", false));
  mCpUpdateInterval = a.readInt("controlparticle_updateinterval", mCpUpdateInterval, cls,
                                "mCpUpdateInterval", false);
  mCpOutfile = a.readString("controlparticle_outfile", mCpOutfile, cls, "mCpOutfile", false);
  // The environment variable takes precedence over the attribute read just before.
  if (const char *env = std::getenv("LBX_CPOUTFILE")) {
    mCpOutfile = env;
    LBX_MSG(from, DM_NOTIFY, 7,
            "Using envvar LBX_CPOUTFILE to set mCpOutfile to " << env << "," << mCpOutfile
                                                               << "\n");
  }

  // Each digit has its own attribute prefixes, such as controlparticle3_file and cpmotion3_file.
  // Every set is built in full first, and whether it is kept is decided at the end of the pass.
  for (int i = 0; i < 10; i++) {
    const std::string d(1, char('0' + i));
    const std::string P = "controlparticle" + d, M = "cpmotion" + d;
    CpControlSet *cset = new CpControlSet();
    if (!cset || !cset->makeParticles()) {
      delete cset;
      break;
    }
    ControlParticles &cp = *cset->mControlParts;
    ControlParticles &mp = *cset->mMotionParts;
    cset->mContrPartFile = a.readString(P + "_file", "", cls, "cset->mContrPartFile", false);
    // Only the first set can take its file from the environment. That file is loaded right here,
    // while a name from the attributes is merely recorded in this method.
    if (i == 0) {
      if (const char *env = std::getenv("LBX_CPINFILE")) {
        cset->mContrPartFile = env;
        LBX_MSG(from, DM_NOTIFY, 7,
                "Using envvar LBX_CPINFILE to set mContrPartFile to "
                    << env << "," << cset->mContrPartFile << "\n");
        /* A file that cannot serve is reported and the run goes on without it. */
        if (cset->mContrPartFile.size() > 1 && !cp.loadParticleFile(cset->mContrPartFile)) {
          // The cleared name makes the test at the end of the pass drop this set.
          cset->mContrPartFile.clear();
        }
      }
    }
    // The channels stay in the set with their whole course over time; the particle object receives
    // their value at time 0 as its starting value.
    cset->mcRadiusAtt = a.readFloatChannel(P + "_radiusatt", 0.0f, cls, "mcRadiusAtt", false);
    cset->mcRadiusVel = a.readFloatChannel(P + "_radiusvel", 0.0f, cls, "mcRadiusVel", false);
    cset->mcForceAtt = a.readFloatChannel(P + "_attraction", 0.0f, cls, "cset->mcForceAtt",
                                          false);
    cp.mAttractInfluence = cset->mcForceAtt.get(0.0);
    cset->mcForceVel = a.readFloatChannel(P + "_velocity", 0.0f, cls, "mcForceVel", false);
    cp.setVelocityInfluence(cset->mcForceVel.get(0.0), 0.01f);
    cset->mcForceMaxd = a.readFloatChannel(P + "_maxdist", 0.0f, cls, "mcForceMaxd", false);
    cp.mMaxdInfluence = cset->mcForceMaxd.get(0.0);
    cp.mVortexInfluence = float(a.readFloat(P + "_vorticity", 0.0, cls, "cpvort", false));
    // The two radius channels fall back to the value they already have at time 0, not to 0 as the
    // channels above do.
    cset->mcRadiusMind = a.readFloatChannel(P + "_radiusmin", cset->mcRadiusMind.get(0.0), cls,
                                            "mcRadiusMind", false);
    cset->mcRadiusMaxd = a.readFloatChannel(P + "_radiusmax", cset->mcRadiusMaxd.get(0.0), cls,
                                            "mcRadiusMaxd", false);
    cp.mMindRadius = cset->mcRadiusMind.get(0.0);
    cp.mMaxdRadius = cset->mcRadiusMaxd.get(0.0);
    cset->mcCpOffset = a.readVectorChannel(P + "_offset", lbxVec3f(0.0f), cls, "mcCpOffset",
                                           false);
    cset->mcCpScale = a.readVectorChannel(P + "_scale", lbxVec3f(1.0f), cls, "mcCpScale",
                                          false);
    const float timeScale = float(a.readFloat(P + "_timescale", 1.0, cls, "cpTimescale", false));
    const std::string mirror = a.readString(P + "_mirror", "", cls, "cpMirroring", false);
    // The fallbacks here are the values the new particle object was constructed with.
    cp.mCPSWidth = float(a.readFloat(P + "_cpswidth", cp.mCPSWidth, cls, "cpsWidth", false));
    cp.mCPSStep = float(a.readFloat(P + "_cpstimestep", cp.mCPSStep, cls, "cpsDt", false));
    cp.mCPSStart = float(a.readFloat(P + "_cpststart", cp.mCPSStart, cls, "cpsTstart", false));
    cp.mCPSEnd = float(a.readFloat(P + "_cpstend", cp.mCPSEnd, cls, "cpsTend", false));
    cp.mMvmWeightFac = float(
        a.readFloat(P + "_cpsmvmfac", cp.mMvmWeightFac, cls, "cpsMvmfac", false));
    cp.mOffset = cset->mcCpOffset.get(0.0);
    cp.mScale = cset->mcCpScale.get(0.0);
    cp.mTimeScale = timeScale;
    cp.setMirror(mirror);
    cp.mDebugInit = a.readInt(P + "_debuginit", 0, cls, "mDebugInit", false);

    cset->mCpmotionFile = a.readString(M + "_file", "", cls, "mCpmotionFile", false);
    mp.mTimeScale = float(a.readFloat(M + "_timescale", 1.0, cls, "mcpTimescale", false));
    mp.setMirror(a.readString(M + "_mirror", "", cls, "mcpMirroring", false));
    // Offset and scale of the motion particles are plain vectors without a course over time, read
    // in double precision and narrowed.
    const lbxVec3d offset = a.readVector(M + "_offset", lbxVec3d(0.0), cls, "cpOffset", false);
    const lbxVec3d scale = a.readVector(M + "_scale", lbxVec3d(1.0), cls, "cpScale", false);
    mp.mOffset = lbxVec3f(float(offset.x), float(offset.y), float(offset.z));
    mp.mScale = lbxVec3f(float(scale.x), float(scale.y), float(scale.z));

    // A name of at most one character counts as no file. Kept sets move up without gaps: with
    // files for digits 2 and 5 only, they become mCons[0] and mCons[1], so an index in mCons is
    // not the digit of the attribute. Ownership passes to mCons here.
    if (cset->mContrPartFile.size() > 1) {
      mCons.push_back(cset);
      LBX_MSG(cls, DM_ERROR, 1,
              "Using control particle set " << i << " file:" << cset->mContrPartFile
                                            << " cpmfile:" << cset->mCpmotionFile << " mirr:'"
                                            << mp.getMirror() << "' " << "\n");
    }
    else {
      delete cset;
    }
  }

  // With no file given, one set with default values is still added, so that mCons[0] exists for
  // the code that follows.
  if (mCons.empty()) {
    CpControlSet *cset = new CpControlSet();
    if (cset && cset->makeParticles()) {
      mCons.push_back(cset);
    }
    else {
      delete cset;
    }
  }

  // The first kept set governs the radii and influences of all later ones, replacing what was read
  // for their particle objects above. Their channels are not changed and still hold their own
  // values.
  if (!mCons.empty()) {
    const ControlParticles &first = *mCons[0]->mControlParts;
    for (size_t i = 1; i < mCons.size(); i++) {
      ControlParticles &cp = *mCons[i]->mControlParts;
      cp.mMindRadius = first.mMindRadius;
      cp.mMaxdRadius = first.mMaxdRadius;
      cp.mAttractInfluence = first.mAttractInfluence;
      cp.mVortexInfluence = first.mVortexInfluence;
      cp.setVelocityInfluence(first.mVelocityInfluence, 0.01f);
      cp.mMaxdInfluence = first.mMaxdInfluence;
    }
  }

  // Stored as the complement of the attribute: 0.25 in the scene becomes 0.75 here.
  mDiffVelCon = 1.0f - float(a.readFloat("cpdiffvelcon", mDiffVelCon, cls, "mDiffVelCon",
                                         false));
  mDebugCpscale = float(a.readFloat("cpdebug_cpscale", mDebugCpscale, cls, "mDebugCpscale",
                                    false));
  mDebugMaxdScale = float(
      a.readFloat("cpdebug_maxdscale", mDebugMaxdScale, cls, "mDebugMaxdScale", false));
  mDebugAttScale = float(
      a.readFloat("cpdebug_attscale", mDebugAttScale, cls, "mDebugAttScale", false));
  mDebugVelScale = float(
      a.readFloat("cpdebug_velscale", mDebugVelScale, cls, "mDebugVelScale", false));
  mDebugCompavScale = float(
      a.readFloat("cpdebug_compavscale", mDebugCompavScale, cls, "mDebugCompavScale", false));
  mDebugAvgVelScale = float(
      a.readFloat("cpdebug_avgvelsc", mDebugAvgVelScale, cls, "mDebugAvgVelScale", false));
}
