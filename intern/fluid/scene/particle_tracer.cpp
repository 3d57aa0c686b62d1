#include "particle_tracer.h"

static int particle_id_counter = 0;

ParticleObject::ParticleObject(const lbxVec3f &pos) : mId(particle_id_counter++), mPos(pos) {}

void ParticleTracer::updateTrailHistory(float time)
{
  if (mTrailLength < 1 || !(time - mTrailTimeLast > mTrailInterval)) {
    return;
  }
  if (int(mPrevs.size()) < mTrailLength) {
    mPrevs.resize(size_t(mTrailLength));
  }
  for (size_t i = mPrevs.size() - 1; i > 0; i--) {
    mPrevs[i] = mPrevs[i - 1];
  }
  mPrevs[0] = mParts;
  mTrailTimeLast += mTrailInterval;
}
