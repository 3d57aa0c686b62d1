/*
 * Holds the projection and modelview matrices of a camera object and answers whether points, boxes
 * and spheres lie in its view. The six clip planes and a sphere around the frustum are worked out
 * only on demand. Setting a matrix marks them stale through m_dirty and m_set_frustum_center, and
 * the tests call the extract methods before they read the cached values. The planes are brought to
 * unit length in a separate step, since only the sphere test and callers asking for it need real
 * distances.
 */
#include "DV_Camera.h"

#include <cmath>

DV_Camera::DV_Camera(void *scene, const SG_CallbackSet &callbacks, const DV_CameraData &data,
                     bool frustum_culling, bool owns_node)
    : DV_GameObject(scene, callbacks), m_camdata(data), m_frustum_culling(frustum_culling),
      m_delete_node(owns_node)
{
  m_name = "cam";
}

DV_Camera::~DV_Camera()
{
  if (m_delete_node && m_node != nullptr) {
    SG_Node *node = m_node;
    // Both links between camera and node are cut before the delete, so neither the node's nor the
    // base class's clean-up can reach the other through them.
    m_node = nullptr;
    node->SetClientObject(nullptr);
    delete node;
  }
}

void DV_Camera::PrepareReplica()
{
  DV_GameObject::PrepareReplica();
  // The copied flag would make both cameras delete a node they do not each own.
  m_delete_node = false;
}

CValue *DV_Camera::MakeReplica()
{
  DV_Camera *replica = new DV_Camera(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  return replica;
}

void DV_Camera::SetModelviewMatrix(const MT_Mat4 &mat)
{
  m_modelview_matrix = mat;
  m_dirty = true;
  m_set_frustum_center = false;
}

void DV_Camera::SetProjectionMatrix(const MT_Mat4 &mat)
{
  m_projection_matrix = mat;
  m_dirty = true;
  m_set_projection_matrix = true;
  m_set_frustum_center = false;
}

// Built from rotation and position only; the object's scale is left out.
MT_Xform DV_Camera::GetCameraToWorld() const
{
  MT_Xform xform;
  xform.set_identity();
  xform.basis() = GetWorldRotationMatrix();
  xform.origin() = GetWorldLocation();
  return xform;
}

MT_Xform DV_Camera::GetWorldToCamera() const
{
  MT_Xform xform = GetCameraToWorld();
  xform.invert(xform);
  return xform;
}

// A point is inside when each clip coordinate lies between -w and w, which gives two planes per
// axis: w + x >= 0 and w - x >= 0. The order is left, right, top, bottom, near, far, with the
// normals pointing inwards. With identity matrices the left plane is (1, 0, 0, 1), and a point at
// x = -2 gives -1, so it is outside.
void DV_Camera::ExtractClipPlanes()
{
  if (!m_dirty) {
    return;
  }
  const MT_Mat4 m = m_projection_matrix * m_modelview_matrix;
  const MT_Vector4 &r0 = m[0], &r1 = m[1], &r2 = m[2], &r3 = m[3];
  for (int i = 0; i < 4; i++) {
    m_planes[0][i] = r3[i] + r0[i];
    m_planes[1][i] = r3[i] - r0[i];
    m_planes[2][i] = r3[i] - r1[i];
    m_planes[3][i] = r3[i] + r1[i];
    m_planes[4][i] = r3[i] + r2[i];
    m_planes[5][i] = r3[i] - r2[i];
  }
  m_dirty = false;
  // Fresh planes have arbitrary length, so they must be normalised again before they are used as
  // distances.
  m_normalized = false;
}

void DV_Camera::NormaliseClipPlanes()
{
  if (m_normalized) {
    return;
  }
  for (MT_Vector4 &plane : m_planes) {
    // Only the normal counts for the length, but the offset is divided too: (0, 0, 2, 4) becomes
    // (0, 0, 1, 2). A plane with almost no normal stays as it is.
    const double len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (!(std::fabs(len) < 1e-10)) {
      for (int i = 0; i < 4; i++) {
        plane[i] /= len;
      }
    }
  }
  m_normalized = true;
}

// The result points into the camera and is rewritten once a matrix has changed. Without the
// argument the planes may still be normalised already, from an earlier call.
const MT_Vector4 *DV_Camera::ClipPlanes(bool normalised)
{
  ExtractClipPlanes();
  if (normalised) {
    NormaliseClipPlanes();
  }
  return m_planes;
}

// Negative means behind the plane. The sign holds for any plane length, the value is a true
// distance only after normalising.
static double plane_distance(const MT_Vector4 &plane, const MT_Point3 &p)
{
  return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

/* A projection whose elimination without row exchanges meets a zero pivot (or that is singular)
 * has no usable inverse: the inversion then leaves the matrix as it was, and the corners it
 * would map are meaningless. */
static bool inverse_is_usable(const MT_Mat4 &m, const MT_Mat4 &inverse)
{
  const MT_Mat4 product = m * inverse;
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      const double expected = r == c ? 1.0 : 0.0;
      if (!std::isfinite(inverse[r][c]) || std::fabs(product[r][c] - expected) > 1e-6) {
        return false;
      }
    }
  }
  return true;
}

static MT_Point3 device_to_camera(const MT_Mat4 &inverse, double x, double y, double z)
{
  const MT_Vector4 q = inverse * MT_Vector4(x, y, z, 1.0);
  return MT_Point3(q[0] / q[3], q[1] / q[3], q[2] / q[3]);
}

static double length_xy(double x, double y)
{
  return std::sqrt(x * x + y * y);
}

// Works out a sphere around the frustum in camera space and moves its centre to the world. The
// result stays cached until a matrix is set, so moving the camera object alone does not refresh
// it.
void DV_Camera::ExtractFrustumSphere()
{
  if (m_set_frustum_center) {
    return;
  }
  MT_Mat4 inverse = m_projection_matrix;
  inverse.invert();
  if (!inverse_is_usable(m_projection_matrix, inverse)) {
    /* Keeps the last sphere until a usable projection comes. */
    m_set_frustum_center = true;
    return;
  }
  MT_Point3 centre;
  double radius;
  // A perspective projection has zero in this element, an orthographic one does not.
  if (m_projection_matrix[3][3] == 0.0) {
    MT_Vector3 farcentre(0.0, 0.0, 0.0);
    MT_Point3 farpoint(0.0, 0.0, 0.0);
    double nx = 1.0, ny = 1.0, keep_x = 1.0, keep_y = 1.0;
    double far2 = -1.0;
    // Turning (nx, ny) by a quarter visits the four far corners (1, 1), (-1, 1), (-1, -1) and (1,
    // -1). The farthest one is kept, as an off-centre frustum has unequal corners.
    for (int i = 0; i < 4; i++) {
      const MT_Point3 p = device_to_camera(inverse, nx, ny, 1.0);
      farcentre += p;
      const double d2 = p.length2();
      if (d2 > far2) {
        far2 = d2;
        farpoint = p;
        keep_x = nx;
        keep_y = ny;
      }
      const double turned = nx;
      nx = -ny;
      ny = turned;
    }
    farcentre *= 0.25;
    // The near corner diagonally opposite the farthest far corner.
    const MT_Point3 nearpoint = device_to_camera(inverse, -keep_x, -keep_y, -1.0);
    const double near2 = nearpoint.length2();
    const double e = farpoint[2], s = nearpoint[2];
    const double f = length_xy(farpoint[0], farpoint[1]);
    const double n = f * s / e - length_xy(nearpoint[0] - farpoint[0] * (s / e),
                                           nearpoint[1] - farpoint[1] * (s / e));
    const double c = length_xy(farcentre[0], farcentre[1]) / e;
    // Picks the depth at which the centre is equally far from both corners, on the line from the
    // camera through the middle of the far plane. For a symmetric view with corners (1.5, 1.5, -3)
    // and (-0.5, -0.5, -1), c is 0 and z = (13.5 - 1.5) / (2 * -2) = -3; both corners are then
    // about 2.12 away.
    const double z = (far2 - near2) / (2.0 * (e - s + c * (f - n)));
    centre = MT_Point3(farcentre[0] * z / e, farcentre[1] * z / e, z);
    radius = (farpoint - centre).length();
  }
  else {
    // An orthographic view is a box, so the midpoint of two opposite corners is its centre.
    const MT_Point3 nearpoint = device_to_camera(inverse, 1.0, 1.0, 1.0);
    const MT_Point3 farpoint = device_to_camera(inverse, -1.0, -1.0, -1.0);
    centre = MT_Point3((nearpoint[0] + farpoint[0]) * 0.5, (nearpoint[1] + farpoint[1]) * 0.5,
                       (nearpoint[2] + farpoint[2]) * 0.5);
    radius = (farpoint - centre).length();
  }
  const MT_Xform to_world = GetCameraToWorld();
  m_frustum_center = MT_Point3(to_world.basis() * centre + to_world.origin());
  const MT_Vector3 scaling = GetWorldScaling();
  int k = 0;
  for (int i = 1; i < 3; i++) {
    if (std::fabs(scaling[i]) > std::fabs(scaling[k])) {
      k = i;
    }
  }
  m_frustum_radius = radius / std::fabs(scaling[k]);
  m_set_frustum_center = true;
}

const MT_Point3 &DV_Camera::FrustumCentre()
{
  ExtractFrustumSphere();
  return m_frustum_center;
}

double DV_Camera::FrustumRadius()
{
  ExtractFrustumSphere();
  return m_frustum_radius;
}

// A point exactly on a plane counts as inside.
bool DV_Camera::PointInsideFrustum(const MT_Point3 &point)
{
  ExtractClipPlanes();
  for (const MT_Vector4 &plane : m_planes) {
    if (plane_distance(plane, point) < 0.0) {
      return false;
    }
  }
  return true;
}

// Only signs are needed, so the planes are not normalised. OUTSIDE requires all eight corners
// behind one and the same plane; a box that is behind different planes with different corners is
// reported as INTERSECT, even if it just passes by an edge of the view.
int DV_Camera::BoxInsideFrustum(const MT_Point3 corners[8])
{
  ExtractClipPlanes();
  int planes_without_corner_behind = 0;
  for (const MT_Vector4 &plane : m_planes) {
    int behind = 0;
    for (int i = 0; i < 8; i++) {
      if (plane_distance(plane, corners[i]) < 0.0) {
        behind++;
      }
    }
    if (behind == 8) {
      return OUTSIDE;
    }
    if (behind == 0) {
      planes_without_corner_behind++;
    }
  }
  return planes_without_corner_behind == 6 ? INSIDE : INTERSECT;
}

int DV_Camera::SphereInsideFrustum(const MT_Point3 &centre, double radius)
{
  ExtractFrustumSphere();
  const double reach = m_frustum_radius + radius;
  // A cheap first rejection: spheres farther apart than their radii together cannot touch. Squares
  // are compared to avoid the root.
  if ((centre - m_frustum_center).length2() > reach * reach) {
    return OUTSIDE;
  }
  ExtractClipPlanes();
  NormaliseClipPlanes();
  bool intersect = false;
  for (const MT_Vector4 &plane : m_planes) {
    const double dist = plane_distance(plane, centre);
    if (std::fabs(dist) <= radius) {
      // The loop goes on, because a later plane can still prove the sphere outside: with radius 1,
      // a distance of 0.5 only crosses, while -2 rejects.
      intersect = true;
    }
    else if (dist < -radius) {
      return OUTSIDE;
    }
  }
  return intersect ? INTERSECT : INSIDE;
}
