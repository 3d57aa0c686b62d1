/*
 * Keeps the particle records of a run, ages their trail history and writes them out with a frame.
 * Positions and velocities stay in lattice units in mParts; only notifyOfDump converts them,
 * through worldTransform, while writing. Particles are first marked with PART_REMOVED and stay in
 * the list until cleanup drops them, so code that walks mParts has to expect marked entries. The
 * boxes that worldTransform uses must be set before a dump.
 */
#include "particle_tracer.h"

#include "fluid_messages.h"

#include <zlib.h>

#include <cstring>

/* Identifiers count from 1. */
static int particle_id_counter = 1;

// The first particle gets 1, the next 2. Copying a record does not come through here, so copies in
// the trail history keep the id of their original.
ParticleObject::ParticleObject(const lbxVec3f &pos) : mId(particle_id_counter++), mPos(pos) {}

ParticleTracer::ParticleTracer()
{
  mName = "[partTracer]";
  LBX_MSG("ParticleTracer::ParticleTracer", DM_MSG, 10, "inited" << "\n");
}

ParticleTracer::~ParticleTracer()
{
  LBX_MSG("ParticleTracer::~ParticleTracer", DM_MSG, 10, "destroyed" << "\n");
}

void ParticleTracer::readAttributes(const lbxAttrList *attrs)
{
  if (!attrs) {
    return;
  }
  const char *from = "ParticleTracer";
  // The present member value is passed as the fallback, here and for the other numbers, so reading
  // a list that names only some settings leaves the rest alone.
  mNumInitialParts = attrs->readInt("particles", mNumInitialParts, from, "mNumInitialParts", false);
  mPartScale = float(attrs->readFloat("part_scale", mPartScale, from, "mPartScale", false));
  mPartHeadDist = float(attrs->readFloat("part_headdist", mPartHeadDist, from, "mPartHeadDist",
                                         false));
  mPartTailDist = float(attrs->readFloat("part_taildist", mPartTailDist, from, "mPartTailDist",
                                         false));
  mPartSegments = attrs->readInt("part_segments", mPartSegments, from, "mPartSegments", false);
  mValueScale = attrs->readInt("part_valscale", mValueScale, from, "mValueScale", false);
  mValueCutoffTop = float(attrs->readFloat("part_valcutofftop", mValueCutoffTop, from,
                                           "mValueCutoffTop", false));
  mValueCutoffBottom = float(attrs->readFloat("part_valcutoffbottom", mValueCutoffBottom, from,
                                              "mValueCutoffBottom", false));
  mDumpParts = attrs->readInt("part_dump", mDumpParts, from, "mDumpParts", false);
  mShowOnly = attrs->readInt("part_showonly", mShowOnly, from, "mShowOnly", false);
  // Unlike the numbers, the fallback is the fixed text "default", not the name held so far.
  mMaterialName = attrs->readString("material_part", "default", from, "mMaterialName", false);
  mInitStart = float(attrs->readFloat("part_initstart", mInitStart, from, "mInitStart", false));
  mInitEnd = float(attrs->readFloat("part_initend", mInitEnd, from, "mInitEnd", false));
}

int ParticleTracer::scaleVelocities(float factor)
{
  for (ParticleObject &p : mParts) {
    p.mVel = p.mVel * factor;
  }
  return int(mParts.size());
}

void ParticleTracer::updateTrailHistory(float time)
{
  // The interval must be strictly exceeded: with an interval of 0.5 and a last entry at 0, time
  // 0.5 does nothing and time 0.6 stores an entry.
  if (mTrailLength < 1 || !(time - mTrailTimeLast > mTrailInterval)) {
    return;
  }
  // The length is at least 1 here, so after this entry 0 exists and size() - 1 below cannot wrap
  // around.
  if (int(mPrevs.size()) < mTrailLength) {
    mPrevs.resize(size_t(mTrailLength));
  }
  // Runs from the back so that each entry is copied on before it is overwritten; going forwards
  // would spread entry 0 over the whole history.
  for (size_t i = mPrevs.size() - 1; i > 0; i--) {
    mPrevs[i] = mPrevs[i - 1];
  }
  mPrevs[0] = mParts;
  // Advances by the interval rather than to the given time, so entries keep an even spacing. After
  // a long gap each call still adds one entry, until the entry time has caught up.
  mTrailTimeLast += mTrailInterval;
}

lbxMatrix4 ParticleTracer::worldTransform() const
{
  lbxMatrix4 m;
  for (int c = 0; c < 3; c++) {
    // The lattice box needs a non-zero extent on each axis, as it is the divisor. For a world box
    // from 0 to 2 over a lattice box from 0 to 64 the scale is 0.03125, which puts lattice
    // position 32 at 1.
    m.m[c][c] = (mEnd[c] - mStart[c]) / (mLatticeEnd[c] - mLatticeStart[c]);
    m.m[c][3] = mStart[c];
  }
  return m;
}

void ParticleTracer::cleanup()
{
  for (size_t i = 0; i < mParts.size();) {
    if (mParts[i].mStatus & PART_REMOVED) {
      // The last particle fills the gap, which avoids shifting the rest. The index stays put
      // because the particle moved in may be marked as well and has to be tested next.
      mParts[i] = mParts.back();
      mParts.pop_back();
    }
    else {
      i++;
    }
  }
}

void ParticleTracer::notifyOfDump(int dumptype, int frame, char *frameText,
                                  const std::string &basename, double time)
{
  const char *from = "ParticleTracer::notifyOfDump";
  LBX_MSG(from, DM_MSG, 10,
          "obj:" << mName << " frame:" << frameText << " dumpp" << mDumpParts << " t" << time
                 << "\n");
  if (dumptype != 1 || mDumpParts <= 0) {
    return;
  }
  const std::string file_name = basename + "_particles_" + frameText + ".gz";
  LBX_MSG(from, DM_MSG, 7,
          "B-Dumping: " << mName << ", particles:" << mParts.size() << " " << " to " << file_name
                        << " #" << frame << "\n");
  gzFile gz = gzopen(file_name.c_str(), "wb1");
  if (!gz) {
    return;
  }
  // The count stands ahead of the records, so it is taken in a pass of its own. Its test must
  // match the one in the writing loop, or a reader would expect the wrong number of records.
  int count = 0;
  for (const ParticleObject &p : mParts) {
    count += (p.mStatus & PART_REMOVED) ? 0 : 1;
  }
  gzwrite(gz, &count, 4);
  const lbxMatrix4 m = worldTransform();
  for (const ParticleObject &p : mParts) {
    if (p.mStatus & PART_REMOVED) {
      continue;
    }
    const lbxVec3f pos = m.transformPoint(p.mPos);
    // Eight 4-byte values, 32 bytes per particle. The velocity takes only the diagonal scale,
    // since a direction must not be shifted by the world start.
    const float entry[8] = {0.0f, p.mSize, pos.x, pos.y, pos.z, p.mVel.x * m.m[0][0],
                            p.mVel.y * m.m[1][1], p.mVel.z * m.m[2][2]};
    unsigned char bytes[sizeof(entry)];
    std::memcpy(bytes, entry, sizeof(entry));
    // Overwrites the 0.0f placeholder with the status as raw integer bits; converting it to float
    // would change the bit pattern.
    std::memcpy(bytes, &p.mStatus, 4);
    gzwrite(gz, bytes, sizeof(bytes));
  }
  gzclose(gz);
}
