/*
 * Builds textured triangle lists that bend flat rendered views into a dome or panorama picture.
 * Each Build function lays out coarse faces, splits them, pushes the corners onto the unit sphere
 * and then flattens them into the y = 0 plane; DrawFaces sends one finished list to OpenGL.
 * Flattening moves corners only and leaves u and v alone, so splitting has to come first: the
 * finer the triangles, the closer the straight-edged result follows the curved mapping.
 */
#include "DV_DomeMeshes.h"

#include <GL/gl.h>

#include <cmath>

namespace
{

// Position first, then texture coordinates: the face tables below are brace lists that rely on
// this order.
struct Corner {
  double x, y, z, u, v;
};

void add(DomeFaceList &faces, const Corner &a, const Corner &b, const Corner &c)
{
  DomeFace face;
  const Corner *corners[3] = {&a, &b, &c};
  for (int i = 0; i < 3; i++) {
    face.verts[i].setValue(corners[i]->x, corners[i]->y, corners[i]->z);
    face.u[i] = corners[i]->u;
    face.v[i] = corners[i]->v;
  }
  faces.push_back(face);
}

// Each pass multiplies a list by four, so two triangles at resolution 3 become 128. A resolution
// of 0 or less only normalises.
void subdivide_times(DomeFaceList *faces, int count, int resolution)
{
  for (int r = 0; r < resolution; r++) {
    for (int k = 0; k < count; k++) {
      DV_DomeMeshes::Subdivide(faces[k]);
    }
  }
  // Normalising waits until the splitting is done. On the flat faces a midpoint's averaged u and v
  // match its position exactly; on the sphere they would drift apart.
  for (int k = 0; k < count; k++) {
    DV_DomeMeshes::Normalise(faces[k]);
  }
}

} // namespace

namespace DV_DomeMeshes
{

// No corner has a negative y, so these faces reach at most 90 degrees from the +y axis. The angle,
// in degrees, does not shape them; it is only handed back in radians for the flattening.
void InitialFourFaces(float usize, int angle, DomeFaceList faces[4], float &radangle)
{
  const double U = usize;
  const double H = float(std::sqrt(2.0) / 2.0);
  radangle = float(angle * M_PI / 180.0);
  for (int k = 0; k < 4; k++) {
    faces[k].clear();
  }
  add(faces[0], {-H, 0, 0.5, 0, U}, {0, H, 0.5, 0, 0}, {H, 0, 0.5, U, 0});
  add(faces[1], {-H, 0, -0.5, U, 0}, {H, 0, -0.5, 0, U}, {0, H, -0.5, 0, 0});
  add(faces[2], {-H, 0, -0.5, 0, 0}, {0, H, -0.5, U, 0}, {-H, 0, 0.5, 0, U});
  add(faces[2], {-H, 0, 0.5, 0, U}, {0, H, -0.5, U, 0}, {0, H, 0.5, U, U});
  add(faces[3], {0, H, -0.5, 0, 0}, {H, 0, -0.5, U, 0}, {H, 0, 0.5, U, U});
  add(faces[3], {0, H, -0.5, 0, 0}, {H, 0, 0.5, U, U}, {0, H, 0.5, 0, U});
}

void InitialFiveFaces(float usize, int angle, DomeFaceList faces[5], float &radangle)
{
  const double U = usize;
  radangle = float(angle * M_PI / 180.0);
  // The side faces run from y = 1 down to y = -D, which puts their lower corners at half the dome
  // angle from +y. At 180 degrees D is 0 and Kp is U / 2, so half of each side view is used; at
  // 250 degrees D is about 0.99 and nearly the whole view is.
  const double D = float(std::sqrt(2.0) * std::tan(radangle / 2.0 - M_PI / 2.0));
  const double Kp = U * (1.0 + D) / 2.0, Km = U * (1.0 - D) / 2.0;
  for (int k = 0; k < 5; k++) {
    faces[k].clear();
  }
  add(faces[0], {-1, 1, 1, 0, 0}, {1, -D, 1, U, Kp}, {-1, -D, 1, 0, Kp});
  add(faces[0], {1, -D, 1, U, Kp}, {-1, 1, 1, 0, 0}, {1, 1, 1, U, 0});
  add(faces[1], {-1, -D, -1, 0, Km}, {1, 1, -1, U, U}, {-1, 1, -1, 0, U});
  add(faces[1], {1, 1, -1, U, U}, {-1, -D, -1, 0, Km}, {1, -D, -1, U, Km});
  add(faces[2], {-1, 1, -1, U, 0}, {-1, -D, 1, Km, U}, {-1, -D, -1, Km, 0});
  add(faces[2], {-1, -D, 1, Km, U}, {-1, 1, -1, U, 0}, {-1, 1, 1, U, U});
  add(faces[3], {1, 1, 1, 0, U}, {1, -D, -1, Kp, 0}, {1, -D, 1, Kp, U});
  add(faces[3], {1, -D, -1, Kp, 0}, {1, 1, 1, 0, U}, {1, 1, -1, 0, 0});
  add(faces[4], {-1, 1, -1, 0, 0}, {1, 1, 1, U, U}, {-1, 1, 1, 0, U});
  add(faces[4], {1, 1, 1, U, U}, {-1, 1, -1, 0, 0}, {1, 1, -1, U, 0});
}

// A closed cube turned 45 degrees about z, so that a vertical edge lies at x = -R, y = 0. The
// panorama's left and right ends meet there, and side triangles touch that seam without crossing
// it.
void InitialPanoramaFaces(float usize, DomeFaceList faces[6])
{
  const double U = usize;
  const double R = float(std::sqrt(2.0));
  for (int k = 0; k < 6; k++) {
    faces[k].clear();
  }
  add(faces[0], {-R, 0, 1, 0, U}, {0, R, 1, 0, 0}, {R, 0, 1, U, 0});
  add(faces[0], {R, 0, 1, U, 0}, {0, -R, 1, U, U}, {-R, 0, 1, 0, U});
  add(faces[1], {-R, 0, -1, U, 0}, {R, 0, -1, 0, U}, {0, R, -1, 0, 0});
  add(faces[1], {R, 0, -1, 0, U}, {-R, 0, -1, U, 0}, {0, -R, -1, U, U});
  add(faces[2], {-R, 0, -1, 0, 0}, {0, R, -1, U, 0}, {-R, 0, 1, 0, U});
  add(faces[2], {-R, 0, 1, 0, U}, {0, R, -1, U, 0}, {0, R, 1, U, U});
  add(faces[3], {0, R, -1, 0, 0}, {R, 0, -1, U, 0}, {R, 0, 1, U, U});
  add(faces[3], {0, R, -1, 0, 0}, {R, 0, 1, U, U}, {0, R, 1, 0, U});
  add(faces[4], {0, -R, -1, 0, 0}, {-R, 0, -1, U, 0}, {0, -R, 1, 0, U});
  add(faces[4], {0, -R, 1, 0, U}, {-R, 0, -1, U, 0}, {-R, 0, 1, U, U});
  add(faces[5], {R, 0, -1, 0, 0}, {0, -R, -1, U, 0}, {0, -R, 1, U, U});
  add(faces[5], {R, 0, -1, 0, 0}, {0, -R, 1, U, U}, {R, 0, 1, 0, U});
}

// Splits at the edge midpoints and keeps the winding. A midpoint depends only on its edge's two
// ends, so neighbouring triangles stay joined.
void Subdivide(DomeFaceList &faces)
{
  const size_t n = faces.size();
  faces.resize(4 * n);
  for (size_t i = 0; i < n; i++) {
    const DomeFace t = faces[i];
    auto mid = [&](int a, int b) {
      Corner m;
      const MT_Vector3 p = (t.verts[a] + t.verts[b]) * 0.5;
      m.x = p[0];
      m.y = p[1];
      m.z = p[2];
      m.u = (t.u[a] + t.u[b]) / 2.0;
      m.v = (t.v[a] + t.v[b]) / 2.0;
      return m;
    };
    auto corner = [&](int a) {
      return Corner{t.verts[a][0], t.verts[a][1], t.verts[a][2], t.u[a], t.v[a]};
    };
    const Corner m01 = mid(0, 1), m12 = mid(1, 2), m20 = mid(2, 0);
    const Corner p0 = corner(0), p1 = corner(1), p2 = corner(2);
    DomeFaceList four;
    add(four, p0, m01, m20);
    add(four, m01, p1, m12);
    add(four, m12, p2, m20);
    add(four, m01, m12, m20);
    // The first quarter replaces its source and the other three go past the original n, so sources
    // still to be read are not overwritten. With n = 2, triangle 1 fills slots 1, 5, 6 and 7.
    faces[i] = four[0];
    faces[n + 3 * i] = four[1];
    faces[n + 3 * i + 1] = four[2];
    faces[n + 3 * i + 2] = four[3];
  }
}

void Normalise(DomeFaceList &faces)
{
  for (DomeFace &face : faces) {
    for (MT_Vector3 &vert : face.verts) {
      const double length = vert.length();
      if (length > 0.0) {
        vert /= length;
      }
    }
  }
}

// The distance from the centre grows linearly with the angle from +y and reaches 1 at half of
// radangle. For a radangle of pi, a direction 45 degrees off +y lands at radius 0.5. Only
// directions matter here, not lengths.
void FlattenFisheye(DomeFaceList &faces, float radangle)
{
  for (DomeFace &face : faces) {
    for (MT_Vector3 &vert : face.verts) {
      const double x = vert[0], y = vert[1], z = vert[2];
      const double theta = std::atan2(std::sqrt(x * x + z * z), y);
      const double r = theta / (radangle / 2.0);
      const double phi = std::atan2(z, x);
      // Corners beyond the dome angle are held on the unit circle but dropped to y = -3, so they
      // do not widen the disc.
      if (r > 1.0) {
        vert.setValue(std::cos(phi), -3.0, std::sin(phi));
      }
      else {
        vert.setValue(r * std::cos(phi), 0.0, r * std::sin(phi));
      }
    }
  }
}

// Longitude becomes x from -1 to 1 and height becomes z. Height is read straight from the z
// component, so the corners must already be normalised; z then stays within -0.5 and 0.5.
void FlattenPanorama(DomeFaceList &faces)
{
  for (DomeFace &face : faces) {
    bool seam = false;
    for (MT_Vector3 &vert : face.verts) {
      const double h = -std::atan2(vert[1], vert[0]);
      // The exact comparison works because seam corners keep y at exactly 0 through splitting and
      // normalising, and atan2 then returns pi for a negative x.
      if (h == -M_PI) {
        seam = true;
      }
      vert.setValue(h / M_PI, 0.0, std::atan2(vert[2], 1.0) / (M_PI / 2.0));
    }
    if (!seam) {
      continue;
    }
    bool right_half = false;
    for (const MT_Vector3 &vert : face.verts) {
      // Zero for -1, 0 and 1, so only a corner strictly inside the right half counts.
      const double rest = std::fmod(vert[0], 1.0);
      if (rest > 0.0) {
        right_half = true;
        break;
      }
    }
    // A seam corner always comes out at -1, even in a triangle at the right end. Corners at -1,
    // 0.9 and 0.9 would stretch across the picture; flipping the sign gives 1, 0.9 and 0.9.
    if (right_half) {
      for (MT_Vector3 &vert : face.verts) {
        if (vert[0] < 0.0) {
          vert[0] = -vert[0];
        }
      }
    }
  }
}

void BuildFourFaceDome(float usize, int angle, int resolution, DomeFaceList faces[4],
                       float &radangle)
{
  InitialFourFaces(usize, angle, faces, radangle);
  subdivide_times(faces, 4, resolution);
  for (int k = 0; k < 4; k++) {
    FlattenFisheye(faces[k], radangle);
  }
}

void BuildFiveFaceDome(float usize, int angle, int resolution, DomeFaceList faces[5],
                       float &radangle)
{
  InitialFiveFaces(usize, angle, faces, radangle);
  subdivide_times(faces, 5, resolution);
  for (int k = 0; k < 5; k++) {
    FlattenFisheye(faces[k], radangle);
  }
}

void BuildPanorama(float usize, int resolution, DomeFaceList faces[6])
{
  InitialPanoramaFaces(usize, faces);
  subdivide_times(faces, 6, resolution);
  for (int k = 0; k < 6; k++) {
    FlattenPanorama(faces[k]);
  }
}

// Uses whatever texture and matrices are current, and must not be called between another glBegin
// and glEnd.
void DrawFaces(const DomeFaceList &faces)
{
  glBegin(GL_TRIANGLES);
  for (const DomeFace &face : faces) {
    for (int i = 0; i < 3; i++) {
      glTexCoord2f(float(face.u[i]), float(face.v[i]));
      glVertex3f(float(face.verts[i][0]), float(face.verts[i][1]), float(face.verts[i][2]));
    }
  }
  glEnd();
}

} // namespace DV_DomeMeshes
