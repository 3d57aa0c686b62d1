#include "iso_surface.h"

#include "fluid_messages.h"

#include "MEM_guardedalloc.h"

IsoSurface::~IsoSurface()
{
  if (mpData) {
    MEM_free_block(mpData);
  }
}

void IsoSurface::setSubdivs(int subdivs)
{
  if (isInitialised()) {
    LBX_FATAL("IsoSurface::setSubdivs", "Changing subdivs after init!");
  }
  mSubdivs = subdivs < 1 ? 1 : (subdivs > 10 ? 10 : subdivs);
}

void IsoSurface::setUseFulledgeArrays(bool use)
{
  if (isInitialised()) {
    LBX_FATAL("IsoSurface::setUseFulledgeArrays", "Changing usefulledge after init!");
  }
  mUseFullEdgeArrays = use;
}

bool IsoSurface::initializeIsosurface(int x, int y, int z, const lbxVec3f &extent)
{
  if (mpData) {
    MEM_free_block(mpData);
    mpData = nullptr;
  }
  mSizeX = x;
  mSizeY = y;
  mSizeZ = z;
  mDomainExtent = extent;
  mpData = MEM_calloc_array<float>(size_t(x) * size_t(y) * size_t(z), "IsoSurface field");
  return mpData != nullptr;
}
