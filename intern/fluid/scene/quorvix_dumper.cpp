/*
 * Writes one animation frame of surface meshes to disk. renderScene walks the visible simulation
 * classes, tells every object about the dump, and for those named as final or preview surfaces
 * fetches triangles, moves them by the solver's surface matrix and writes them through GzipOutput.
 * Velocities are sampled before that move, normals are turned by the pure rotation that rotationOf
 * extracts. The global frame counter names the files and advances only when the whole frame
 * succeeded.
 */
#include "quorvix_dumper.h"

#include "fluid_messages.h"
#include "fluid_utilities.h"
#include "geometry_object.h"
#include "geometry_scene.h"
#include "lbm_solver_interface.h"
#include "matrix4.h"
#include "simulation_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <zlib.h>

namespace {

constexpr const char *FROM = "lbxQuorvixDumper::renderScene";

/* Writes little-endian 4-byte values, each in its own write; remembers the first failure. */
struct GzipOutput {
  gzFile file;
  bool ok = true;

  void put(const void *value)
  {
    unsigned char bytes[4];
    // Copies the raw bytes, so int and float go through the same path; the value must be 4 bytes
    // wide.
    std::memcpy(bytes, value, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
#endif
    // After the first failure nothing more is written and ok stays false, so callers can write a
    // whole mesh and test once at close().
    if (ok && gzwrite(file, bytes, 4) != 4) {
      ok = false;
    }
  }
  void putInt(int v) { put(&v); }
  void putVector(const lbxVec3f &v)
  {
    put(&v.x);
    put(&v.y);
    put(&v.z);
  }
  /* False when any write or the close failed; the file is closed either way. */
  bool close() { return gzclose(file) == Z_OK && ok; }
};

/* The rotation of a surface matrix (scale and shear removed), for its normals. */
lbxMatrix4 rotationOf(const lbxMatrix4 &m)
{
  lbxVec3f r0(m.m[0][0], m.m[0][1], m.m[0][2]);
  lbxVec3f r1(m.m[1][0], m.m[1][1], m.m[1][2]);
  lbxVec3f r2(m.m[2][0], m.m[2][1], m.m[2][2]);
  auto dot = [](const lbxVec3f &a, const lbxVec3f &b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  // Orthogonalises the rows one after another: each is freed of its share along the earlier rows
  // and then normalised. The order matters, as r1 must be final before r2 is projected on it.
  r0.normalize();
  r1 -= r0 * dot(r0, r1);
  r1.normalize();
  r2 -= r0 * dot(r0, r2);
  r2 -= r1 * dot(r1, r2);
  r2.normalize();
  const lbxVec3f cross(r1.y * r2.z - r1.z * r2.y, r1.z * r2.x - r1.x * r2.z,
                       r1.x * r2.y - r1.y * r2.x);
  // A negative triple product means the matrix mirrors. Negating three rows flips that sign and
  // leaves a proper rotation: rows (-1,0,0), (0,1,0), (0,0,1) become (1,0,0), (0,-1,0), (0,0,-1),
  // a half turn about x.
  if (dot(r0, cross) < 0.0f) {
    r0 = -r0;
    r1 = -r1;
    r2 = -r2;
  }
  // Rounding can push a normalised component just past 1, where asin would return NaN, hence the
  // clamp.
  const double ry = std::asin(-double(std::fmax(-1.0f, std::fmin(1.0f, r0.z))));
  double rx, rz;
  // Near a y angle of 90 degrees either way the entries used by this branch shrink towards zero
  // and no longer carry the x and z angles. The other branch then fixes z at 0 and reads x from
  // other entries.
  if (std::fabs(std::cos(ry)) > 1e-5) {
    rx = std::atan2(double(r1.z), double(r2.z));
    rz = std::atan2(double(r0.y), double(r0.x));
  }
  else {
    rx = std::atan2(double(r1.x), double(r1.y));
    rz = 0.0;
  }
  constexpr double DEGREES = 57.29577951289617;
  lbxMatrix4 rotation;
  rotation.setRotationXYZ(rx * DEGREES, ry * DEGREES, rz * DEGREES);
  return rotation;
}

/* The solver's velocity at every vertex, before the surface matrix moves them. A file that cannot
 * be opened is skipped; one cut short is removed with a message, so no reader takes it whole. */
void writeVelocities(LbmSolverInterface *solver, const lbxPointList &vertices,
                     const std::string &file_name)
{
  gzFile gz = gzopen(file_name.c_str(), "wb9");
  if (!gz) {
    return;
  }
  GzipOutput out{gz};
  // The count comes first, then three floats per vertex in mesh order: 100 vertices make 1204
  // bytes before compression.
  out.putInt(int(vertices.size()));
  for (const lbxVec3f &v : vertices) {
    out.putVector(solver->getVelocityAt(v));
  }
  if (!out.close()) {
    LBX_MSG(FROM, DM_ERROR, 1, "Unable to write output '" << file_name << "' " << "\n");
    std::remove(file_name.c_str());
  }
}

}  // namespace

lbxQuorvixDumper::~lbxQuorvixDumper()
{
  LBX_MSG("lbxQuorvixDumper", DM_NOTIFY, 10, "lbxQuorvixDumper done" << "\n");
}

int lbxQuorvixDumper::renderScene()
{
  const unsigned int start = currentTimeMs();
  const int frame = mpGlob->mFrameCounter;
  char frame_text[32];
  // Pads to at least four digits: frame 7 gives "0007", frame 12345 keeps all five.
  std::snprintf(frame_text, sizeof(frame_text), "%04d", frame);
  int written = 0;
  int object_number = 0;
  lbxTriangleList triangles;
  lbxPointList vertices, normals;

  lbxGeometryClassList *classes = mpGlob->mpSimulationScene->getGeoClasses();
  for (lbxGeometryClass *cls : *classes) {
    // This bit guards the unchecked static_cast below, so only classes derived from
    // SimulationObject may set it.
    if (!cls->mVisible || !(cls->getClassKind() & 2)) {
      continue;
    }
    SimulationObject *sim = static_cast<SimulationObject *>(cls);
    const std::string prefix = sim->getOutputName().empty() ? mpGlob->outputName :
                                                              sim->getOutputName();
    sim->notifyOfFrameDump(1, frame, frame_text, prefix);
    LbmSolverInterface *solver = sim->getSolver();
    for (auto it = sim->objectsBegin(); it != sim->objectsEnd(); ++it) {
      lbxGeometryObject *obj = *it;
      // Sent before the name test, so objects without a surface file get it too; a ParticleTracer
      // writes its particles from this call.
      obj->notifyOfDump(1, frame, frame_text, prefix, mSimulationTime);
      const std::string name = obj->getName();
      const bool final_surface = name.find("final") != std::string::npos;
      if (!final_surface && name.find("preview") == std::string::npos) {
        continue;
      }
      // The lists are shared by all objects of the frame; emptying them keeps one surface's data
      // out of the next file.
      triangles.clear();
      vertices.clear();
      normals.clear();
      obj->initialize(mpGlob);
      obj->getTriangles(mSimulationTime, triangles, vertices, normals, object_number++);
      const std::string file_base = prefix + "_" + name + "_" + frame_text;
      // Has to stay above the transformation: getVelocityAt is asked at the positions getTriangles
      // delivered. Preview surfaces get no velocity file.
      if (final_surface && solver && solver->mDumpVelocities) {
        writeVelocities(solver, vertices, file_base + ".bvel.gz");
      }

      if (solver && solver->mpSimTrafo) {
        lbxMatrix4 trafo;
        // mpSimTrafo must point to a full matrix in the same element order as lbxMatrix4.
        std::memcpy(trafo.m, solver->mpSimTrafo, sizeof(trafo.m));
        for (lbxVec3f &v : vertices) {
          v = trafo.transformPoint(v);
        }
        const lbxMatrix4 rotation = rotationOf(trafo);
        // Normals get the rotation alone, because the translation and scale in the full matrix
        // would bend them.
        for (lbxVec3f &n : normals) {
          n = rotation.transformPoint(n);
          n.normalize();
        }
      }

      const std::string file_name = file_base + ".bobj.gz";
      /* The file is written all the same, but an unstable run must not pass for a good one. */
      if (std::any_of(vertices.begin(), vertices.end(), [](const lbxVec3f &v) {
            return !(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
          }))
      {
        LBX_FATAL(FROM, "Surface '" << file_name << "' has vertices that are not numbers: the "
                                    << "simulation became unstable");
      }
      gzFile gz = gzopen(file_name.c_str(), "wb1");
      // Gives up the whole frame, including surfaces not yet reached. Files already written stay,
      // and as the counter has not moved, another call uses the same frame number.
      if (!gz) {
        LBX_MSG(FROM, DM_ERROR, 1, "Unable to open output '" << file_name << "' " << "\n");
        return 1;
      }
      GzipOutput out{gz};
      out.putInt(int(vertices.size()));
      for (const lbxVec3f &v : vertices) {
        out.putVector(v);
      }
      // The file holds one normal per vertex, so a list of 90 for 100 vertices is filled up to 100
      // and a longer one is cut.
      if (normals.size() != vertices.size()) {
        LBX_MSG(FROM, DM_ERROR, 1, "Normals have to have same size as vertices!" << "\n");
        normals.resize(vertices.size());
      }
      out.putInt(int(normals.size()));
      for (const lbxVec3f &n : normals) {
        out.putVector(n);
      }
      out.putInt(int(triangles.size()));
      for (const lbxTriangle &t : triangles) {
        for (int c = 0; c < 3; c++) {
          out.putInt(t.points[c]);
        }
      }
      if (!out.close()) {
        /* A short file would load as a broken mesh; the frame counts as not written. */
        LBX_MSG(FROM, DM_ERROR, 1, "Unable to write output '" << file_name << "' " << "\n");
        std::remove(file_name.c_str());
        return 1;
      }
      LBX_MSG(FROM, DM_NOTIFY, 2, " Wrote: '" << file_name << "' " << "\n");
      written++;
    }
  }
  // Counts over all domains, so one written surface anywhere is enough for the frame to pass.
  if (written == 0) {
    LBX_FATAL(FROM, "No objects to dump! Aborting...");
    return 1;
  }
  LBX_MSG(FROM, DM_MSG, 10,
          "Scene #" << frame_text << " dump time: " << formatDuration(currentTimeMs() - start)
                    << " " << "\n");
  mpGlob->mFrameCounter++;
  return 0;
}
