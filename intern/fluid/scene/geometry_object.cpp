/*
 * Prepares an object's settings, key channels and surface samples, then places those samples in
 * the world for a given time. Host keys enter through initChannels and attributes through
 * initialize; both end by recomputing the animated flag. initMovingPoints turns the subclass's
 * triangles into a point list in object coordinates and, for an object without motion, a second
 * list already in world space. fetchMovingPoints hands out whichever list applies and
 * applyTransformation moves it, skipping points that are already placed. initMovingPointsAnim
 * samples a mesh at two times instead, keeping both lists matched index by index.
 */
#include "geometry_object.h"

#include "fluid_messages.h"
#include "fluid_utilities.h"
#include "matrix4.h"
#include "sim_globals.h"

#include <algorithm>
#include <cmath>

// Each of the three boundary kinds is accepted under a short and a long spelling that share one
// code. No code is 0, which leaves 0 free to mean an unknown name.
static const struct {
  const char *name;
  int code;
} init_type_names[] = {
    {"fluid", FGI_FLUID},          {"bnd_no", FGI_BNDNO},         {"bnd_noslip", FGI_BNDNO},
    {"bnd_free", FGI_BNDFREE},     {"bnd_freeslip", FGI_BNDFREE}, {"bnd_part", FGI_BNDPART},
    {"bnd_partslip", FGI_BNDPART}, {"inflow", FGI_MBNDINFLOW},    {"outflow", FGI_MBNDOUTFLOW},
    {"control", FGI_CONTROL},
};

int geoInitTypeFromText(const std::string &text)
{
  for (const auto &entry : init_type_names) {
    if (text == entry.name) {
      return entry.code;
    }
  }
  return 0;
}

lbxGeometryObject::~lbxGeometryObject()
{
  // Only the default made by searchMaterial is freed here. mpMaterial may point into the shared
  // material list, so it must not be deleted.
  delete mpOwnMaterial;
}

void lbxGeometryObject::initialize(lbxSimGlobals *globals)
{
  // Makes repeated calls harmless. The flag is set only at the end, so a call that leaves early on
  // an unknown type runs the whole set-up again next time.
  if (mInitDone) {
    return;
  }
  searchMaterial(globals ? globals->mpMaterials : nullptr);
  const lbxAttrList &a = mAttrs;
  const char *src = "lbxGeometryObject";
  mGeoInitId = a.readInt("geoinitid", mGeoInitId, src, "mGeoInitId", false);
  mGeoInitIntersect = a.readBool("geoinit_intersect", mGeoInitIntersect, src, "mGeoInitIntersect",
                                 false);
  const std::string typeText = a.readString("geoinittype", "", src, "mGeoInitType", false);
  // The type is checked and stored only for an object with an id of 0 or more; for others an
  // unknown or absent type name is ignored and mGeoInitType keeps its value.
  if (mGeoInitId >= 0) {
    const int code = geoInitTypeFromText(typeText);
    if (code == 0) {
      LBX_FATAL("lbxGeometryObject::initialize",
                "Obj '" << mName << "', Unkown 'geoinittype' value: '" << typeText << "' ");
      return;
    }
    mGeoInitType = code;
  }
  // Runs after the type check, so an inactive object still needs a valid type name. With the id at
  // -1, addTriangle leaves out the domain and type bits although mGeoInitType stays set.
  if (!a.readBool("geoinitactive", 1, src, "geoActive", false)) {
    mGeoInitId = -1;
  }
  mInitialVelocity = lbxVec3f(
      a.readVector("initial_velocity", lbxVec3d(mInitialVelocity), src, "mInitialVelocity", false));
  // The same rule holds for each channel below: the attribute list replaces a channel only when it
  // names the setting or the channel has no values yet. Keys loaded earlier through initChannels
  // therefore survive an attribute list that is silent about them.
  if (a.exists("initial_velocity") || !mcInitialVelocity.isInited()) {
    mcInitialVelocity = a.readVectorChannel("initial_velocity", mInitialVelocity, "src", "dst",
                                            false);
  }
  // If the attribute read still gave no usable channel, a constant one is built from the plain
  // value, so that valueAt has something to return.
  if (!mcInitialVelocity.isInited()) {
    mcInitialVelocity = lbxChannelVec3f(mInitialVelocity);
  }
  mLocalCoordInivel = a.readBool("geoinit_localinivel", mLocalCoordInivel, src,
                                 "mLocalCoordInivel", false);
  mGeoPartSlipValue = float(
      a.readFloat("geoinit_partslip", mGeoPartSlipValue, src, "mGeoPartSlipValue", false));
  // Sets the mode to 2 first, and the explicit geoinit_volumeinit below takes this as its default,
  // so an explicit value wins over the thin switch. A result outside 1 to 3, such as 0 or 7, falls
  // back to 1.
  if (a.readBool("geoinit_onlythin", 0, src, "mOnlyThinInit", false)) {
    mVolumeInit = 2;
  }
  mVolumeInit = a.readInt("geoinit_volumeinit", mVolumeInit, src, "mVolumeInit", false);
  if (mVolumeInit < 1 || mVolumeInit > 3) {
    mVolumeInit = 1;
  }
  const float impact = float(a.readFloat("impactfactor", 1.0, src, "impactfactor", false));
  if (a.exists("impactfactor") || !mcImpactFactor.isInited()) {
    mcImpactFactor = a.readFloatChannel("impactfactor", impact, "src", "dst", false);
  }
  mVisible = a.readBool("visible", mVisible, src, "mVisible", false);
  mReceiveShadows = a.readBool("recv_shad", mReceiveShadows, src, "mReceiveShadows", false);
  mCastShadows = a.readBool("cast_shad", mCastShadows, src, "mCastShadows", false);
  const lbxVec3f translation(a.readVector("translation", lbxVec3d(0.0), src, "translation", false));
  if (a.exists("translation") || !mcTranslation.isInited()) {
    mcTranslation = a.readVectorChannel("translation", translation, "src", "dst", false);
  }
  const lbxVec3f rotation(a.readVector("rotation", lbxVec3d(0.0), src, "rotation", false));
  if (a.exists("rotation") || !mcRotation.isInited()) {
    mcRotation = a.readVectorChannel("rotation", rotation, "src", "dst", false);
  }
  const lbxVec3f scale(a.readVector("scale", lbxVec3d(1.0), src, "scale", false));
  if (a.exists("scale") || !mcScale.isInited()) {
    mcScale = a.readVectorChannel("scale", scale, "src", "dst", false);
  }
  const float active = float(a.readFloat("geoactive", 1.0, src, "geoactive", false));
  if (a.exists("geoactive") || !mcActive.isInited()) {
    mcActive = a.readFloatChannel("geoactive", active, "src", "dst", false);
  }
  if (!mcActive.isInited()) {
    mcActive = lbxChannelFloat(active);
  }
  // Has to follow both the type and the channel reads, since the flag depends on the key counts
  // and is cleared for fluid.
  updateAnimatedFlag();
  mInitDone = 1;
  LBX_MSG("lbxGeometryObject::initialize", DM_MSG, 10,
          "GeoObj '" << mName << "': visible=" << mVisible << " gid=" << mGeoInitId
                     << " gtype=" << mGeoInitType << "," << typeText
                     << " gvel=" << mInitialVelocity << " gisect=" << mGeoInitIntersect << "\n");
}

// Always leaves mpMaterial set: a missing list or unknown name ends in the object's own default.
// That default is created once and reused if the search fails again.
void lbxGeometryObject::searchMaterial(const lbxMaterialList *materials)
{
  if (materials) {
    for (lbxMaterial *material : *materials) {
      if (material && material->mName == mMaterialName) {
        mpMaterial = material;
        return;
      }
    }
  }
  LBX_FATAL("lbxGeometryObject::searchMaterial", "Unknown material '" << mMaterialName << "' ! ");
  if (!mpOwnMaterial) {
    mpOwnMaterial = new lbxMaterial();
  }
  mpMaterial = mpOwnMaterial;
}

void lbxGeometryObject::addTriangle(int p1, int p2, int p3, float nx, float ny, float nz,
                                    int smooth, lbxTriangleList &triangles) const
{
  // The low bits carry visibility and shadow casting; the domain bit and the type code are added
  // on top. A visible, shadow-casting fluid object with id 1 gets 1 | 2 | (1 << 5) | 0x10000 =
  // 0x10023. With volume mode 2 the low mode bit is clear, so the triangle keeps only the first
  // two flags.
  int flags = (mVisible ? TRI_GEOMETRY : 0) | (mCastShadows ? TRI_CASTSHADOWS : 0);
  if (mGeoInitId > 0 && (mVolumeInit & 1)) {
    flags |= (1 << (mGeoInitId + 4)) | mGeoInitType;
  }
  lbxTriangle tri;
  tri.points[0] = p1;
  tri.points[1] = p2;
  tri.points[2] = p3;
  tri.smooth = smooth;
  tri.objectId = mObjectId;
  tri.normal = lbxVec3f(nx, ny, nz);
  tri.flags = flags;
  triangles.push_back(tri);
}

// Stores, per triangle, how many times the two sides leaving the first point are divided. A side
// no longer than size gets 0; a longer one gets the quotient rounded down, so a side of 1.2 with
// size 0.5 gives 2. The third side is not measured.
int lbxGeometryObject::calcTriangleDivs(const lbxPointList &vertices,
                                        const lbxTriangleList &triangles, float size)
{
  const size_t n = triangles.size();
  mTriangleDivs1.resize(n);
  mTriangleDivs2.resize(n);
  mTriangleDivs3.resize(n);
  const double limit = double(size) * double(size);
  for (size_t i = 0; i < n; i++) {
    const lbxTriangle &t = triangles[i];
    const lbxVec3f p0 = vertices[size_t(t.points[0])];
    const lbxVec3f side1 = vertices[size_t(t.points[1])] - p0;
    const lbxVec3f side2 = vertices[size_t(t.points[2])] - p0;
    int d1 = 0, d2 = 0;
    if (double(side1.squaredLength()) > limit) {
      d1 = int(side1.length() / size);
    }
    if (double(side2.squaredLength()) > limit) {
      d2 = int(side2.length() / size);
    }
    mTriangleDivs1[i] = d1;
    mTriangleDivs2[i] = d2;
    mTriangleDivs3[i] = 0.0f;
  }
  return int(n);
}

lbxVec3f largestChannelValue(const lbxChannelVec3f &channel)
{
  lbxVec3f largest;
  float best = 0.0f;
  for (const lbxVec3f &v : channel.values()) {
    // Squared lengths order the keys the same way as lengths and avoid the root. Keys (1,1,1) and
    // (2,0,0) compare as 3 and 4, so the second is returned; on a tie the earlier key stays.
    const float l = v.squaredLength();
    if (l > best) {
      best = l;
      largest = v;
    }
  }
  return largest;
}

namespace {

/* Half the feature size, shrunk by the object's largest scale so the divisions stay fine in the
 * world; a scale of zero leaves only the vertices. */
float triangleFeatureSize(const lbxChannelVec3f &scale, float size)
{
  // With a largest scale key of (2,1,1) and a size of 0.1 the result is 0.1 * 0.5 / 2 = 0.025.
  // Dividing by the scale is needed because triangles are measured before they are scaled.
  const lbxVec3f m = largestChannelValue(scale);
  const float k = std::max(std::fabs(m.x), std::max(std::fabs(m.y), std::fabs(m.z)));
  return size * 0.5f * (1.0f / k);
}

/* Calls visit(a, b) for the sample barycentres of a triangle with those division counts. */
template <typename Visit> void forEachSample(int d1, int d2, Visit visit)
{
  if (d1 + d2 <= 0) {
    return;
  }
  for (int u = 0; u <= d1; u++) {
    for (int v = 0; v <= d2; v++) {
      // The quarter offset keeps samples off the two sides that meet at the first point. For d1 =
      // d2 = 2, a and b run over 0.125, 0.625 and 1.125, and only (0.125, 0.125), (0.125, 0.625)
      // and (0.625, 0.125) pass the test. If just one count is 0 the division gives infinity, so
      // no sample passes.
      const float a = (float(u) + 0.25f) / float(d1);
      const float b = (float(v) + 0.25f) / float(d2);
      if (!(a + b > 1.0f)) {
        visit(a, b);
      }
    }
  }
}

}  // namespace

void lbxGeometryObject::initMovingPoints(double time, float sampling)
{
  // The negative starting spacing lets the first call through. An object with mesh animation is
  // sampled again on every call, because its triangles depend on the time.
  if (mMovingPointsSpacing == sampling && !hasMeshAnimation()) {
    return;
  }
  lbxTriangleList triangles;
  lbxPointList vertices, normals;
  getTriangles(time, triangles, vertices, normals, 1);
  mMovingPoints.clear();
  mMovingNormals.clear();
  // Leaves before the spacing is stored, so a later call with the same sampling tries again. The
  // index of -1 makes farthestPointDisplacement return zero.
  if (vertices.empty()) {
    mFarthestPoint = -1;
    return;
  }
  const float feature = triangleFeatureSize(mcScale, sampling);
  // Division counts are kept while the number of triangles stays the same, so a deforming mesh
  // yields the same number of samples at each time.
  if (mTriangleDivs1.size() != triangles.size()) {
    calcTriangleDivs(vertices, triangles, feature);
  }
  for (size_t i = 0; i < vertices.size(); i++) {
    mMovingPoints.push_back(vertices[i]);
    mMovingNormals.push_back(i < normals.size() ? normals[i] : lbxVec3f());
  }
  for (size_t i = 0; i < triangles.size(); i++) {
    const lbxTriangle &t = triangles[i];
    const lbxVec3f p0 = vertices[size_t(t.points[0])], p1 = vertices[size_t(t.points[1])],
                   p2 = vertices[size_t(t.points[2])];
    const lbxVec3f n = cross(p1 - p0, p2 - p0).normalized();
    // Each sample becomes two points, a quarter of the spacing to either side of the triangle, and
    // the normal is pushed twice to keep the points and normals at equal indices.
    const lbxVec3f offset = n * (0.25f * sampling);
    forEachSample(mTriangleDivs1[i], mTriangleDivs2[i], [&](float a, float b) {
      const lbxVec3f p = p2 * b + p1 * a + p0 * (1.0f - a - b);
      mMovingPoints.push_back(p + offset);
      mMovingPoints.push_back(p - offset);
      mMovingNormals.push_back(n);
      mMovingNormals.push_back(n);
    });
  }
  // Distance is measured from the object's origin before placement. The list holds at least the
  // vertices here, so index 0 exists.
  mFarthestPoint = 0;
  float farthest = mMovingPoints[0].squaredLength();
  for (size_t i = 1; i < mMovingPoints.size(); i++) {
    const float d = mMovingPoints[i].squaredLength();
    if (d > farthest) {
      farthest = d;
      mFarthestPoint = int(i);
    }
  }
  // With at most one key per placement channel the world position never changes, so it is computed
  // once. The call is forced because a cache flag left from an earlier sampling would make
  // applyTransformation return without moving the new points. mMovingPoints itself stays in object
  // coordinates.
  if (!hasMeshAnimation() && mcTranslation.keyCount() <= 1 && mcRotation.keyCount() <= 1 &&
      mcScale.keyCount() <= 1)
  {
    mCachedPoints = mMovingPoints;
    mCachedNormals = mMovingNormals;
    applyTransformation(time, &mCachedPoints, nullptr, 0, int(mCachedPoints.size()), 1);
    mHaveCachedPoints = 1;
    LBX_MSG("lbxGeometryObject::initMovingPoints", DM_MSG, 7,
            "Object " << mName << " cached points " << "\n");
  }
  mMovingPointsSpacing = sampling;
  LBX_MSG("lbxGeometryObject::initMovingPoints", DM_MSG, 5,
          "Object " << mName << " inited v:" << vertices.size() << "->" << mMovingPoints.size()
                    << "\n");
}

// Entry i of the source and target lists is the same surface point at the two times, and the
// normals belong to the target time. The point lists are cleared but normals is only appended to,
// so it must arrive empty for its indices to match.
void lbxGeometryObject::initMovingPointsAnim(double source_time, lbxPointList &source_points,
                                             double target_time, lbxPointList &target_points,
                                             lbxPointList *normals, float sampling,
                                             const lbxVec3f &lo, const lbxVec3f &hi)
{
  lbxTriangleList t1, t2;
  lbxPointList v1, n1, v2, w2;
  getTriangles(source_time, t1, v1, n1, 1);
  getTriangles(target_time, t2, v2, w2, 1);
  source_points.clear();
  target_points.clear();
  if (v1.empty()) {
    return;
  }
  // Pairing relies on both times having the same topology. When the counts differ, both point
  // lists are left empty.
  if (t1.size() != t2.size() || v1.size() != v2.size()) {
    LBX_MSG("lbxGeometryObject::initMovingPointsAnim", DM_ERROR, 1,
            "Invalid triangle numbers! Aborting..." << "\n");
    return;
  }
  const float feature = triangleFeatureSize(mcScale, sampling);
  if (mTriangleDivs1.size() != t1.size()) {
    calcTriangleDivs(v1, t1, feature);
  }
  for (size_t i = 0; i < v1.size(); i++) {
    source_points.push_back(v1[i]);
    target_points.push_back(v2[i]);
    if (normals) {
      normals->push_back(i < w2.size() ? w2[i] : lbxVec3f());
    }
  }
  // True only when both positions lie beyond the same face of the box. With x limits 0 and 1, a
  // point going from -0.2 to -0.1 is dropped, while one going from -0.2 to 0.3 is kept because it
  // enters.
  auto outside = [&](const lbxVec3f &p, const lbxVec3f &q) {
    for (int c = 0; c < 3; c++) {
      if ((p[c] < lo[c] && q[c] < lo[c]) || (p[c] > hi[c] && q[c] > hi[c])) {
        return true;
      }
    }
    return false;
  };
  for (size_t i = 0; i < t1.size(); i++) {
    const lbxVec3f p0 = v1[size_t(t1[i].points[0])], p1 = v1[size_t(t1[i].points[1])],
                   p2 = v1[size_t(t1[i].points[2])];
    const lbxVec3f q0 = v2[size_t(t2[i].points[0])], q1 = v2[size_t(t2[i].points[1])],
                   q2 = v2[size_t(t2[i].points[2])];
    const lbxVec3f m1 = cross(p1 - p0, p2 - p0).normalized();
    const lbxVec3f m2 = cross(q1 - q0, q2 - q0).normalized();
    const lbxVec3f o1 = m1 * (0.25f * sampling), o2 = m2 * (0.25f * sampling);
    // One pair of weights serves both times, and a rejected sample is skipped in every list at
    // once; either change alone would break the pairing. Vertices were added above without this
    // box test.
    forEachSample(mTriangleDivs1[i], mTriangleDivs2[i], [&](float a, float b) {
      const lbxVec3f p = p2 * b + p1 * a + p0 * (1.0f - a - b);
      const lbxVec3f q = q2 * b + q1 * a + q0 * (1.0f - a - b);
      if (outside(p, q)) {
        return;
      }
      source_points.push_back(p + o1);
      source_points.push_back(p - o1);
      target_points.push_back(q + o2);
      target_points.push_back(q - o2);
      if (normals) {
        normals->push_back(m2);
        normals->push_back(m2);
      }
    });
  }
  LBX_MSG("lbxGeometryObject::initMovingPointsAnim", DM_MSG, 5,
          "Object " << mName << " inited v:" << v1.size() << "->" << source_points.size() << ","
                    << target_points.size() << "\n");
}

void lbxGeometryObject::applyTransformation(double time, lbxPointList *vertices,
                                            lbxPointList *normals, int first, int end, int force)
{
  // Lets a caller pass on what fetchMovingPoints returned without asking which list it was: cached
  // points are already in world space, and a second placement would move them twice.
  if (mcTranslation.keyCount() <= 1 && mcRotation.keyCount() <= 1 && mcScale.keyCount() <= 1 &&
      !force && mHaveCachedPoints) {
    LBX_MSG("lbxGeometryObject::applyTransformation", DM_ERROR, 1,
            "Object " << mName << " used cached points "
                      << "\n");
    return;
  }
  const lbxVec3f position = mcTranslation.valueAt(time) + mInitialPosition;
  const lbxVec3f scale = mcScale.valueAt(time);
  const lbxVec3f rotation = mcRotation.valueAt(time);
  lbxMatrix4 m;
  m.setRotationXYZ(rotation.x, rotation.y, rotation.z);
  LBX_MSG("lbxGeometryObject::applyTransformation", DM_ERROR, 1,
          "obj=" << mName << " t" << position << " r" << rotation << " s" << scale << "\n");
  if (vertices) {
    for (int i = first; i < end; i++) {
      lbxVec3f &v = (*vertices)[size_t(i)];
      // Scaling comes first, then rotation about the object's origin, then the move, so the
      // translation is neither scaled nor turned. With scale 2, no rotation and position (1,0,0),
      // the point (1,0,0) ends at (3,0,0).
      v = m.transformPoint(v * scale) + position;
    }
  }
  if (normals) {
    for (int i = first; i < end; i++) {
      lbxVec3f &n = (*normals)[size_t(i)];
      n = m.transformPoint(n);
    }
  }
}

lbxVec3f lbxGeometryObject::initialVelocityAt(double time) const
{
  const lbxVec3f v = mcInitialVelocity.valueAt(time);
  if (!mLocalCoordInivel) {
    return v;
  }
  // A velocity given in local coordinates turns with the object, using the rotation at the same
  // time; scale and translation have no effect on it.
  const lbxVec3f r = mcRotation.valueAt(time);
  lbxMatrix4 m;
  m.setRotationXYZ(r.x, r.y, r.z);
  return m.transformPoint(v);
}

void lbxGeometryObject::fetchMovingPoints(lbxPointList &points, lbxPointList *normals) const
{
  // Cached points are in world space and moving points in object space, so the result should go
  // through applyTransformation without force.
  points = mHaveCachedPoints ? mCachedPoints : mMovingPoints;
  if (normals) {
    *normals = mHaveCachedPoints ? mCachedNormals : mMovingNormals;
  }
}

lbxVec3f lbxGeometryObject::farthestPointDisplacement(double t1, double t2)
{
  if (mFarthestPoint < 0 || size_t(mFarthestPoint) >= mMovingPoints.size()) {
    return lbxVec3f();
  }
  // Both copies start from the same object-space point, so the difference is the motion from
  // placement alone, not from mesh deformation. Forcing the transformation makes it apply to these
  // copies even when a world-space cache exists.
  lbxPointList p1(1, mMovingPoints[size_t(mFarthestPoint)]);
  lbxPointList p2 = p1;
  applyTransformation(t1, &p1, nullptr, 0, 1, 1);
  applyTransformation(t2, &p2, nullptr, 0, 1, 1);
  return p2[0] - p1[0];
}

static void vector_channel(int count, float *keys, lbxChannelVec3f &channel)
{
  if (!keys || count <= 0) {
    return;
  }
  // Compaction may shorten the array, so it has to come before the loop that reads count. Only the
  // local count changes, not the caller's. Key 1 then takes its vector from floats 4 to 6 and its
  // time from float 7.
  compactVectorKeyChannel(keys, &count);
  lbxChannelVec3f::ValueList values;
  lbxChannelVec3f::TimeList times;
  for (int i = 0; i < count; i++) {
    values.push_back(lbxVec3f(keys[4 * i], keys[4 * i + 1], keys[4 * i + 2]));
    times.push_back(double(keys[4 * i + 3]));
  }
  channel = lbxChannelVec3f(values, times);
}

static void scalar_channel(int count, float *keys, lbxChannelFloat &channel)
{
  if (!keys || count <= 0) {
    return;
  }
  compactKeyChannel(keys, &count);
  lbxChannelFloat::ValueList values;
  lbxChannelFloat::TimeList times;
  for (int i = 0; i < count; i++) {
    // Keys are value then time, so key 1 is the value in float 2 at the time in float 3.
    values.push_back(keys[2 * i]);
    times.push_back(double(keys[2 * i + 1]));
  }
  channel = lbxChannelFloat(values, times);
}

void lbxGeometryObject::initChannels(int nTrans, float *trans, int nRot, float *rot, int nScale,
                                     float *scale, int nAct, float *act, int nIvel, float *ivel,
                                     int nAttrStr, float *attrStr, int nAttrRad, float *attrRad,
                                     int nVelStr, float *velStr, int nVelRad, float *velRad)
{
  const char *from = "lbxGeometryObject::initChannels";
  LBX_MSG(from, DM_MSG, 10, "nt:" << nTrans << " nr:" << nRot << " ns:" << nScale << "\n");
  LBX_MSG(from, DM_MSG, 10, "na:" << nAct << " niv:" << nIvel << " " << "\n");
  vector_channel(nTrans, trans, mcTranslation);
  vector_channel(nRot, rot, mcRotation);
  vector_channel(nScale, scale, mcScale);
  scalar_channel(nAct, act, mcActive);
  vector_channel(nIvel, ivel, mcInitialVelocity);
  scalar_channel(nAttrStr, attrStr, mcAttractStrength);
  scalar_channel(nAttrRad, attrRad, mcAttractRadius);
  scalar_channel(nVelStr, velStr, mcVelocityForceStrength);
  scalar_channel(nVelRad, velRad, mcVelocityForceRadius);
  // The object type may not be known yet at this point; initialize repeats the update after
  // reading it.
  updateAnimatedFlag();
  LBX_MSG(from, DM_MSG, 10,
          mName << " nt:" << mcTranslation.keyCount() << " nr:" << mcRotation.keyCount()
                << " ns:" << mcScale.keyCount() << " isAnim:" << mAnimated << "\n");
}

// Attraction and velocity-force keys do not count as animation. A flag that is already 1 stays set
// unless the object is fluid.
int lbxGeometryObject::updateAnimatedFlag()
{
  if (mcTranslation.keyCount() > 1 || mcRotation.keyCount() > 1 || mcScale.keyCount() > 1 ||
      mcActive.keyCount() > 1 || mcInitialVelocity.keyCount() > 1) {
    mAnimated = 1;
  }
  // Comes last so that it overrides the key test: a fluid object with five translation keys still
  // reports 0.
  if (mGeoInitType == FGI_FLUID) {
    mAnimated = 0;
  }
  return mAnimated;
}
