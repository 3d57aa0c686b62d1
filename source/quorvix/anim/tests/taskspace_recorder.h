/* A stand-in Taskspace library for the glue tests: it records what the glue builds and asks, and
 * solves nothing. Frames of segments follow their tip frames, with single-axis joints turned
 * and translation joints moved by their current values. */
#pragma once

#include "QKE_ik_taskspace.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace recorder {

// Gives the glue a table of factories through library() and keeps what it passes to the created
// objects in public members that a test can read. Armature holds a list of segments linked by
// parent name and works out frames by climbing from a segment to "root", using the joint values
// last set. Scene notes each update and then runs an optional hook, through which a test can
// change those values. log() and Scene::prepare_result() are shared by the whole program, so a
// test has to reset what it changed there.
inline KINE::Pose identity_pose()
{
  KINE::Pose p{};
  p.rot[0][0] = p.rot[1][1] = p.rot[2][2] = 1.0;
  return p;
}

struct Segment {
  std::string name, parent;
  KINE::Joint::Kind kind;
  KINE::Pose tip;
  double rest;
  // Index of the joint's first entry in Armature::values, which is the sum of the value counts
  // added before it. After two single-value joints a three-value joint starts at 2, and the one
  // after it at 5.
  int first_value;
};

struct Limit {
  std::string segment;
  unsigned value;
  double min, max;
};

struct Log {
  std::vector<std::string> calls;
};

// One log for the whole program, created on first use. Nothing here empties it, so a test
// comparing calls must clear it beforehand.
inline Log &log()
{
  static Log l;
  return l;
}

struct Armature : Taskspace::Armature {
  std::vector<Segment> segments;
  std::vector<Limit> limits;
  std::vector<std::string> callbacks;
  std::vector<std::string> end_effectors;
  std::vector<double> weights, values;
  // A feedback of -1 shows that set_feedback() has not run. The other three are answers a test can
  // preset for the matching queries.
  double feedback = -1.0, arm = 2.0, joint_change = 0.0, effector_change = 0.0;
  int value_count = 0;

  // The pointer is good until the next add_segment(), which may move the vector's storage.
  const Segment *find(const std::string &name) const
  {
    for (const Segment &s : segments) {
      if (s.name == name) {
        return &s;
      }
    }
    return nullptr;
  }
  bool add_segment(const char *name, const char *parent, const KINE::Joint &joint,
                   const KINE::Pose &tip, double rest_value) override
  {
    // Names must be unique, and a parent must be "root" or already present. Parents thus come
    // before their children, which lets the climb in frame_of() end.
    if (find(name) || (std::string(parent) != "root" && !find(parent))) {
      return false;
    }
    segments.push_back({name, parent, joint.kind(), tip, rest_value, value_count});
    value_count += joint.value_count();
    return true;
  }
  int add_limit(const char *segment, unsigned value, double min, double max) override
  {
    if (!find(segment)) {
      return -1;
    }
    limits.push_back({segment, value, min, max});
    return 0;
  }
  // The name is noted before the lookup, so a refused call shows up too. Neither the function nor
  // its data pointer is kept.
  int add_joint_callback(const char *segment, Taskspace::ConstraintCallback, void *) override
  {
    callbacks.push_back(segment);
    return find(segment) ? 0 : -1;
  }
  int add_end_effector(const char *segment) override
  {
    if (!find(segment)) {
      return -1;
    }
    end_effectors.push_back(segment);
    // The handle is the position in end_effectors: 0 for the first one added, 1 for the second.
    return int(end_effectors.size()) - 1;
  }
  void set_joint_weights(const double *w, unsigned count) override { weights.assign(w, w + count); }
  // Copies the caller's array, so that buffer may go away afterwards, and logs the call so a test
  // can count it.
  void set_joint_values(const double *v, unsigned count) override
  {
    values.assign(v, v + count);
    log().calls.push_back("set_joint_values");
  }
  // Points into the vector, so a later set_joint_values() can make the pointer stale. Writes by
  // on_update to values are visible through it.
  const double *joint_values() const override { return values.data(); }
  double max_joint_change() const override { return joint_change; }
  double max_end_effector_change() const override { return effector_change; }
  double arm_length() const override { return arm; }
  unsigned own_constraint_count() const override
  {
    return unsigned(limits.size() + callbacks.size());
  }
  // Reads just the joint's first value. Before set_joint_values(), or when too few values were
  // given, it returns 0, which leaves the joint unturned and unmoved.
  double value_of(const Segment &s) const
  {
    return size_t(s.first_value) < values.size() ? values[size_t(s.first_value)] : 0.0;
  }
  /* The segment's frame in its parent's tail frame. */
  KINE::Pose local(const Segment &s) const
  {
    KINE::Pose joint = identity_pose();
    const double v = value_of(s);
    const double c = std::cos(v), sn = std::sin(v);
    switch (s.kind) {
      case KINE::Joint::TransY:
        joint.pos.v[1] = v;
        break;
      case KINE::Joint::RotX:
        joint.rot[1][1] = c, joint.rot[1][2] = -sn, joint.rot[2][1] = sn, joint.rot[2][2] = c;
        break;
      case KINE::Joint::RotY:
        joint.rot[0][0] = c, joint.rot[0][2] = sn, joint.rot[2][0] = -sn, joint.rot[2][2] = c;
        break;
      case KINE::Joint::RotZ:
        joint.rot[0][0] = c, joint.rot[0][1] = -sn, joint.rot[1][0] = sn, joint.rot[1][1] = c;
        break;
      // Other joint kinds keep the identity, so the tip frame alone counts for them, whatever
      // their values are.
      default:
        break;
    }
    KINE::Pose out;
    // The joint comes before the tip, so the tip's offset turns with the joint. A RotZ joint at 90
    // degrees with its tip at (0, 1, 0) ends at (-1, 0, 0).
    taskspace_pose_mul(out, joint, s.tip);
    return out;
  }
  // Recurses through the parent names until "root", the identity, and multiplies the local frames
  // on the way back. An unknown name anywhere on the way gives false.
  bool frame_of(const std::string &name, KINE::Pose &out) const
  {
    if (name == "root") {
      out = identity_pose();
      return true;
    }
    const Segment *s = find(name);
    if (!s || !frame_of(s->parent, out)) {
      return false;
    }
    // out already holds the parent's frame and is both factor and result, so the multiplication
    // must work in place.
    taskspace_pose_mul(out, out, local(*s));
    return true;
  }
  bool relative_frame(const char *segment, const char *base, KINE::Pose &out) const override
  {
    KINE::Pose b, s;
    if (!frame_of(base, b) || !frame_of(segment, s)) {
      return false;
    }
    /* inverse(b) . s for a rigid b. */
    KINE::Pose inv{};
    // The inverse of a rotation is its transpose, and the inverse position is minus that transpose
    // times b's position. With an unturned b at (0, 2, 0) and s at (0, 5, 0), the result lies at
    // (0, 3, 0).
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) {
        inv.rot[i][j] = b.rot[j][i];
      }
    }
    for (int i = 0; i < 3; i++) {
      inv.pos.v[i] = 0.0;
      for (int k = 0; k < 3; k++) {
        inv.pos.v[i] -= inv.rot[i][k] * b.pos.v[k];
      }
    }
    taskspace_pose_mul(out, inv, s);
    return true;
  }
  // The length is the distance from the joint to the tip. The rest value is reported as it was
  // added and plays no part in the frames.
  bool find_segment(const char *name, Taskspace::SegmentInfo &out) const override
  {
    const Segment *s = find(name);
    if (!s) {
      return false;
    }
    out.joint = s->kind;
    out.length = std::sqrt(s->tip.pos.v[0] * s->tip.pos.v[0] + s->tip.pos.v[1] * s->tip.pos.v[1] +
                           s->tip.pos.v[2] * s->tip.pos.v[2]);
    out.rest_value = s->rest;
    out.value = value_of(*s);
    return true;
  }
  void set_feedback(double f) override { feedback = f; }

  std::vector<std::string> names() const
  {
    std::vector<std::string> out;
    for (const Segment &s : segments) {
      out.push_back(s.name);
    }
    return out;
  }
};

// Keeps the callback and its data without calling them, so a test can invoke them itself.
struct Frame : Taskspace::MovingFrame {
  KINE::Pose initial;
  Taskspace::FrameCallback callback = nullptr;
  void *data = nullptr;
  explicit Frame(const KINE::Pose &p) : initial(p) {}
  void set_callback(Taskspace::FrameCallback cb, void *d) override
  {
    callback = cb;
    data = d;
  }
};

/* Two value records of three single values each, as a copy pose of position and rotation. */
struct Values {
  Taskspace::ConstraintSingleValue singles[2][3] = {};
  Taskspace::ConstraintValues records[2] = {};
  // The records point into this same object's singles, so writes through a record land where a
  // test can read them.
  Values()
  {
    for (int r = 0; r < 2; r++) {
      records[r].value_count = 3;
      records[r].values = singles[r];
    }
  }
};

struct CopyPose : Taskspace::CopyPose {
  unsigned control, output;
  double arm_length, accuracy;
  unsigned max_iterations;
  // Minus one marks a weight that the glue has not set.
  double position_weight = -1, rotation_weight = -1;
  Taskspace::ConstraintCallback callback = nullptr;
  void *data = nullptr;
  Values values;
  CopyPose(unsigned c, unsigned o, double l, double a, unsigned m)
      : control(c), output(o), arm_length(l), accuracy(a), max_iterations(m)
  {
  }
  void set_callback(Taskspace::ConstraintCallback cb, void *d) override
  {
    callback = cb;
    data = d;
  }
  unsigned control_values(Taskspace::ConstraintValues **out) override
  {
    *out = values.records;
    // Number of records behind *out: position first, then rotation, with three values each.
    return 2;
  }
  void set_position_weight(double w) override { position_weight = w; }
  void set_rotation_weight(double w) override { rotation_weight = w; }
};

struct Distance : Taskspace::Distance {
  double arm_length, accuracy, distance = -1;
  unsigned max_iterations;
  bool every_substep = false;
  Taskspace::ConstraintCallback callback = nullptr;
  void *data = nullptr;
  Values values;
  Distance(double l, double a, unsigned m) : arm_length(l), accuracy(a), max_iterations(m) {}
  void set_callback(Taskspace::ConstraintCallback cb, void *d) override
  {
    callback = cb;
    data = d;
  }
  unsigned control_values(Taskspace::ConstraintValues **out) override
  {
    *out = values.records;
    // Only the first record is announced, although Values holds two.
    return 1;
  }
  void set_distance(double d) override { distance = d; }
  void run_every_substep(bool every) override { every_substep = every; }
};

struct Solver : Taskspace::Solver {
  Taskspace::SolverKind kind;
  // Keyed by parameter number; setting a parameter again replaces its earlier value.
  std::map<int, double> params;
  explicit Solver(Taskspace::SolverKind k) : kind(k) {}
  void set_param(int which, double value) override { params[which] = value; }
};

struct Cache : Taskspace::Cache {
  std::vector<double> cleared;
  bool has_item = false;
  unsigned item_ms = 0;
  void clear_from(double time) override { cleared.push_back(time); }
  // Writes item_ms even when the answer is false, and ignores which item and time were asked for.
  bool item_preceding(const void *, unsigned, unsigned *ms) const override
  {
    *ms = item_ms;
    return has_item;
  }
};

struct ObjectEntry {
  std::string name, relative_to;
  Taskspace::SceneObject *object;
};

struct SetEntry {
  std::string name, first, second;
  Taskspace::ConstraintSet *set;
  int end_effector;
};

struct Update {
  double timestamp, timestep;
  unsigned substeps;
  bool reiterate, cache, interpolate;
};

// Accepts whatever is added and keeps the bare pointers without freeing them. For caches and
// solvers the last one added wins.
struct Scene : Taskspace::Scene {
  std::vector<ObjectEntry> objects;
  std::vector<SetEntry> sets;
  std::vector<Update> updates;
  Taskspace::Cache *cache = nullptr;
  Taskspace::Solver *solver = nullptr;
  double min_step = -1, max_step = -1;
  /* Stands in for the integration: may change the armature's joint values. */
  std::function<void()> on_update;
  // Static, so a test can choose the outcome before the glue has created its scene. A false stays
  // in force for later scenes until it is set back.
  static bool &prepare_result()
  {
    static bool ok = true;
    return ok;
  }
  bool add_object(const char *name, Taskspace::SceneObject *object,
                  const char *relative_to) override
  {
    objects.push_back({name, relative_to ? relative_to : "", object});
    return true;
  }
  bool add_constraint_set(const char *name, Taskspace::ConstraintSet *set, const char *first,
                          const char *second, int end_effector) override
  {
    sets.push_back({name, first, second, set, end_effector});
    return true;
  }
  bool add_cache(Taskspace::Cache *c) override
  {
    cache = c;
    return true;
  }
  bool add_solver(Taskspace::Solver *s) override
  {
    solver = s;
    return true;
  }
  bool prepare() override { return prepare_result(); }
  bool update(double timestamp, double timestep, unsigned substeps, bool reiterate, bool use_cache,
              bool interpolate) override
  {
    // Noted before the hook runs, so on_update can already look at the step it stands in for.
    updates.push_back({timestamp, timestep, substeps, reiterate, use_cache, interpolate});
    if (on_update) {
      on_update();
    }
    return true;
  }
  void set_step_sizes(double mn, double mx) override
  {
    min_step = mn;
    max_step = mx;
  }
};

// A rotation's trace is 1 + 2 cos(angle). A quarter turn about Z has trace 1, so c is 0 and the
// angle is pi/2. Clamping keeps rounding from pushing c outside the range of acos, which would
// give NaN.
inline double rotation_angle(const double R[3][3])
{
  const double c = (R[0][0] + R[1][1] + R[2][2] - 1.0) * 0.5;
  return std::acos(c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c));
}

// The differences across the diagonal equal the axis times 2 sin(angle), so the factor rescales
// them to axis times angle. A quarter turn about Z has a difference of 2 and a factor of pi/4,
// giving (0, 0, pi/2). A sine near zero yields the zero vector instead of a division by zero.
inline void rotation_vector(const double R[3][3], double out[3])
{
  const double angle = rotation_angle(R);
  const double s = std::sin(angle);
  const double f = std::fabs(s) < 1e-12 ? 0.0 : angle / (2.0 * s);
  out[0] = (R[2][1] - R[1][2]) * f;
  out[1] = (R[0][2] - R[2][0]) * f;
  out[2] = (R[1][0] - R[0][1]) * f;
}

// Keeps the X and Z parts of the rotation vector and drops Y, so a turn purely about Y gives (0,
// 0).
inline void swing_decomposition(const double R[3][3], double out[2])
{
  double v[3];
  rotation_vector(R, v);
  out[0] = v[0];
  out[1] = v[2];
}

// The objects are allocated with new and handed out as base pointers; a test casts them back to
// the recorder types to read what they hold.
inline QKE_TaskspaceLibrary library()
{
  QKE_TaskspaceLibrary lib{};
  lib.armature_new = []() -> Taskspace::Armature * { return new Armature(); };
  lib.scene_new = []() -> Taskspace::Scene * { return new Scene(); };
  lib.moving_frame_new = [](const KINE::Pose &p) -> Taskspace::MovingFrame * {
    return new Frame(p);
  };
  lib.copy_pose_new = [](unsigned c, unsigned o, double l, double a,
                         unsigned m) -> Taskspace::CopyPose * { return new CopyPose(c, o, l, a, m); };
  lib.distance_new = [](double l, double a, unsigned m) -> Taskspace::Distance * {
    return new Distance(l, a, m);
  };
  lib.solver_new = [](Taskspace::SolverKind k) -> Taskspace::Solver * { return new Solver(k); };
  lib.cache_new = []() -> Taskspace::Cache * { return new Cache(); };
  lib.rotation_angle = rotation_angle;
  lib.rotation_vector = rotation_vector;
  lib.swing_decomposition = swing_decomposition;
  return lib;
}

}  // namespace recorder
