/* A geometry class that produces triangles: what the solver core needs to treat it as fluid,
 * obstacle, inflow, outflow or control volume, with its animated placement, activity and forces.
 * Subclasses supply the triangles (meshes, the fluid surface, particles). */
#pragma once

#include "geometry_class.h"
#include "key_channel.h"
#include "material.h"
#include "vector3.h"

#include "MEM_Allocator.h"

#include <string>
#include <vector>

class lbxSimGlobals;

/* Geometry init types (mGeoInitType), also OR-ed into triangle flags. */
enum {
  FGI_FLUID = 0x10000,
  FGI_BNDNO = 0x40000,
  FGI_BNDFREE = 0x80000,
  FGI_BNDPART = 0x100000,
  FGI_MBNDINFLOW = 0x400000,
  FGI_MBNDOUTFLOW = 0x800000,
  FGI_CONTROL = 0x1000000,
};

/* Triangle flag bits below the volume bits. */
enum {
  TRI_GEOMETRY = 1,
  TRI_CASTSHADOWS = 2,
};

using lbxPointList = std::vector<lbxVec3f, MEM_Allocator<lbxVec3f>>;

struct lbxTriangle {
  int points[3] = {0, 0, 0};
  int bboxId = -1;
  int smooth = 0;
  int objectId = 0;
  lbxVec3f normal;
  int flags = 0;
  int lastRayId = 0;

  lbxTriangle() = default;
  lbxTriangle(const lbxTriangle &o)
      : points{o.points[0], o.points[1], o.points[2]}, smooth(o.smooth), objectId(o.objectId),
        normal(o.normal), flags(o.flags)
  {
  }
  lbxTriangle &operator=(const lbxTriangle &o)
  {
    for (int i = 0; i < 3; i++) {
      points[i] = o.points[i];
    }
    bboxId = -1;
    smooth = o.smooth;
    objectId = o.objectId;
    normal = o.normal;
    flags = o.flags;
    lastRayId = 0;
    return *this;
  }
};
using lbxTriangleList = std::vector<lbxTriangle, MEM_Allocator<lbxTriangle>>;

/* The code of an init-type name ("fluid", "bnd_no" ...), 0 for an unknown one. */
int geoInitTypeFromText(const std::string &text);

class lbxGeometryObject : public lbxGeometryClass {
 public:
  ~lbxGeometryObject() override;

  int getClassKind() override { return 1; }
  /* Once: the material, the settings from the attribute list and the animated flag. */
  virtual void initialize(lbxSimGlobals *globals);
  /* Appends the triangles, their vertices and one normal per vertex, in object coordinates. */
  virtual void getTriangles(double time, lbxTriangleList &triangles, lbxPointList &vertices,
                            lbxPointList &normals, int objectId) = 0;
  virtual void notifyOfDump(int /*dumptype*/, int /*frame*/, char * /*frameText*/,
                            const std::string & /*basename*/, double /*time*/)
  {
  }
  virtual bool hasMeshAnimation() const { return false; }
  virtual int calcTriangleDivs(const lbxPointList &vertices, const lbxTriangleList &triangles,
                               float size);
  /* The surface points the solver moves obstacles with, at that time, spaced by sampling. */
  virtual void initMovingPoints(double time, float sampling);
  virtual void initMovingPointsAnim(double source_time, lbxPointList &source_points,
                                    double target_time, lbxPointList &target_points,
                                    lbxPointList *normals, float sampling,
                                    const lbxVec3f &domain_start, const lbxVec3f &domain_end);

  /* Key arrays of the host (x-y-z-time quadruples for translation, rotation, scale and initial
   * velocity, value-time pairs for the rest), compacted in place; an absent array or a count of
   * 0 or less keeps its channel. */
  void initChannels(int nTrans, float *trans, int nRot, float *rot, int nScale, float *scale,
                    int nAct, float *act, int nIvel, float *ivel, int nAttrStr, float *attrStr,
                    int nAttrRad, float *attrRad, int nVelStr, float *velStr, int nVelRad,
                    float *velRad);
  /* The first material of that name; an unknown name is fatal and gives a default of its own. */
  void searchMaterial(const lbxMaterialList *materials);
  void addTriangle(int p1, int p2, int p3, float nx, float ny, float nz, int smooth,
                   lbxTriangleList &triangles) const;
  /* Scale, rotation and translation at that time over [first, end); normals are only rotated.
   * A static object whose points were cached in world space is left unless force is set. */
  void applyTransformation(double time, lbxPointList *vertices, lbxPointList *normals, int first,
                           int end, int force);
  void setImpactFactor(float f) { mcImpactFactor = lbxChannelFloat(f); }
  lbxVec3f initialVelocityAt(double time) const;
  float activeValueAt(double time) const { return mcActive.valueAt(time); }
  float impactFactorAt(double time) const { return mcImpactFactor.valueAt(time); }
  void fetchMovingPoints(lbxPointList &points, lbxPointList *normals) const;
  lbxVec3f farthestPointDisplacement(double t1, double t2);
  int updateAnimatedFlag();

  /* What the solver core reads. */
  int getGeoInitType() const { return mGeoInitType; }
  int getGeoInitId() const { return mGeoInitId; }
  bool getIsAnimated() const { return mAnimated != 0; }
  float getGeoPartSlipValue() const { return mGeoPartSlipValue; }
  bool getAccurateInit() const { return mGeoInitIntersect != 0; }
  int getVolumeInit() const { return mVolumeInit; }

  int mInitDone = 0;
  lbxMaterial *mpMaterial = nullptr;
  std::string mMaterialName = "default";
  int mCastShadows = 1;
  int mReceiveShadows = 1;
  int mGeoInitType = 0;
  lbxVec3f mInitialVelocity;
  lbxChannelVec3f mcInitialVelocity = lbxChannelVec3f(lbxVec3f(0.0f));
  int mLocalCoordInivel = 0;
  int mGeoInitIntersect = 0;
  float mGeoPartSlipValue = 0.0f;
  lbxChannelFloat mcImpactFactor = lbxChannelFloat(1.0f);
  int mVolumeInit = 1;
  lbxVec3f mInitialPosition;
  lbxChannelVec3f mcTranslation = lbxChannelVec3f(lbxVec3f(0.0f));
  lbxChannelVec3f mcRotation = lbxChannelVec3f(lbxVec3f(0.0f));
  lbxChannelVec3f mcScale = lbxChannelVec3f(lbxVec3f(1.0f));
  int mAnimated = 0;
  lbxPointList mMovingPoints, mMovingNormals;
  int mHaveCachedPoints = 0;
  lbxPointList mCachedPoints, mCachedNormals;
  std::vector<int, MEM_Allocator<int>> mTriangleDivs1, mTriangleDivs2;
  std::vector<float, MEM_Allocator<float>> mTriangleDivs3;
  float mMovingPointsSpacing = -100.0f;
  int mFarthestPoint = -1;
  lbxChannelFloat mcActive = lbxChannelFloat(1.0f);
  float mCpsTimeStart = 0.0f, mCpsTimeEnd = 1.0f, mCpsQuality = 10.0f;
  lbxChannelFloat mcAttractStrength = lbxChannelFloat(0.0f);
  lbxChannelFloat mcAttractRadius = lbxChannelFloat(0.0f);
  lbxChannelFloat mcVelocityForceStrength = lbxChannelFloat(0.0f);
  lbxChannelFloat mcVelocityForceRadius = lbxChannelFloat(0.0f);

 private:
  /* The default material made for an unknown name, owned by no list. */
  lbxMaterial *mpOwnMaterial = nullptr;
};

/* The key value of largest length; zero when none has a length. */
lbxVec3f largestChannelValue(const lbxChannelVec3f &channel);

using lbxGeometryObjectList = std::vector<lbxGeometryObject *, MEM_Allocator<lbxGeometryObject *>>;
