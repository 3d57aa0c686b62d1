/* The Taskspace library behind the IK glue's view of it: each glue object wraps the library's
 * own object, the callbacks are translated between the two records of control values, and the
 * rotation helpers come from the kinematics. */
#define QKE_TASKSPACE_GLUE_QUALIFIED
#include "taskspace_library.h"

#include "KINE_pose_helpers.h"
#include "Taskspace_Armature.h"
#include "Taskspace_Scene.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace G = QKE_ts::Taskspace;
namespace GK = QKE_ts::KINE;

namespace {

// Adapts the glue interfaces to a library that has its own types for poses, joints and control
// values. Each wrapper holds its library object as a member or behind a pointer it owns; the scene
// wrapper finds that object with a cast and passes its address on, so wrappers must stay alive and
// in place while the scene uses them. Callbacks run the other way: the library calls a trampoline
// with a link record, which converts the arguments, calls the user's function and copies the
// outcome back. Objects are added by name first, then the constraint sets that name them.
KINE::Pose to_library(const GK::Pose &in)
{
  KINE::Pose out;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      out.M(i, j) = in.rot[i][j];
    }
  }
  out.p = KINE::Vec3{in.pos.v[0], in.pos.v[1], in.pos.v[2]};
  return out;
}

GK::Pose to_glue(const KINE::Pose &in)
{
  GK::Pose out{};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      out.rot[i][j] = in.M(i, j);
    }
  }
  out.pos.v[0] = in.p.x;
  out.pos.v[1] = in.p.y;
  out.pos.v[2] = in.p.z;
  return out;
}

KINE::Rot3 rotation_to_library(const double rot[3][3])
{
  KINE::Rot3 R;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      R(i, j) = rot[i][j];
    }
  }
  return R;
}

G::Timestamp to_glue(const Taskspace::StepStamp &stamp)
{
  return G::Timestamp{stamp.realTime, stamp.timeStep, stamp.flags};
}

// A kind without a case here comes out as KINE::Fixed. glue_kind is the reverse mapping, so a new
// kind needs a case in both, or find_segment reports it as Fixed.
int joint_kind(GK::Joint::Kind kind)
{
  switch (kind) {
    case GK::Joint::RotX:
      return KINE::RotateX;
    case GK::Joint::RotY:
      return KINE::RotateY;
    case GK::Joint::RotZ:
      return KINE::RotateZ;
    case GK::Joint::TransY:
      return KINE::TranslateY;
    case GK::Joint::Sphere:
      return KINE::Spherical;
    case GK::Joint::Swing:
      return KINE::Swing;
    default:
      return KINE::Fixed;
  }
}

GK::Joint::Kind glue_kind(int kind)
{
  switch (kind) {
    case KINE::RotateX:
      return GK::Joint::RotX;
    case KINE::RotateY:
      return GK::Joint::RotY;
    case KINE::RotateZ:
      return GK::Joint::RotZ;
    case KINE::TranslateY:
      return GK::Joint::TransY;
    case KINE::Spherical:
      return GK::Joint::Sphere;
    case KINE::Swing:
      return GK::Joint::Swing;
    default:
      return GK::Joint::Fixed;
  }
}

/* The glue's records of a set of groups, filled from and written back into the library's. The
 * action bits of both are the same values. */
struct GlueValues {
  // Room for three groups of three values. A filled entry of groups points into the values of this
  // same object, so a copy made after fill would still point at the old one; this is why links are
  // copied only while their records are empty.
  G::ConstraintValues groups[3];
  G::ConstraintSingleValue values[3][3];
  unsigned count = 0;

  void fill(const Taskspace::ConstraintValueGroup *in, unsigned n)
  {
    // Groups and values beyond the third are dropped: five groups of four values fill three groups
    // of three. The stored count also limits write_back, so the surplus library groups stay as
    // they were.
    count = n < 3 ? n : 3;
    for (unsigned g = 0; g < count; g++) {
      const Taskspace::ConstraintValueGroup &src = in[g];
      const unsigned nv = src.count < 3 ? src.count : 3;
      for (unsigned v = 0; v < nv; v++) {
        // The action starts at 0, so a bit found there after the callback is one the callback set.
        values[g][v] = G::ConstraintSingleValue{unsigned(src.values[v].id), 0,
                                                src.values[v].current, src.values[v].target};
      }
      groups[g] = G::ConstraintValues{unsigned(src.id), 0, src.weight, src.feedback, nv,
                                      values[g]};
    }
  }

  void write_back(Taskspace::ConstraintValueGroup *out) const
  {
    // Entries are matched by position, not by id, so out must be the array that fill read. A field
    // is copied just when its action bit is set: a weight changed without SET_WEIGHT does not
    // reach the library.
    for (unsigned g = 0; g < count; g++) {
      const G::ConstraintValues &src = groups[g];
      Taskspace::ConstraintValueGroup &dst = out[g];
      dst.action = uint16_t(src.action & (Taskspace::SET_WEIGHT | Taskspace::SET_FEEDBACK));
      if (src.action & Taskspace::SET_WEIGHT) {
        dst.weight = src.weight;
      }
      if (src.action & Taskspace::SET_FEEDBACK) {
        dst.feedback = src.feedback;
      }
      for (unsigned v = 0; v < src.value_count; v++) {
        dst.values[v].action = int(src.values[v].action & Taskspace::SET_TARGET);
        if (src.values[v].action & Taskspace::SET_TARGET) {
          dst.values[v].target = src.values[v].desired;
        }
      }
    }
  }
};

// This is what the library hands back as its opaque data pointer. The library is given its
// address, so a link must not move once it is registered.
struct CallbackLink {
  G::ConstraintCallback callback;
  void *data;
  GlueValues values;
};

// The callback works on copies of the library's groups. When it returns false, the copies are
// dropped with any edits in them and the library's groups stay untouched.
bool constraint_trampoline(const Taskspace::StepStamp &stamp,
                           Taskspace::ConstraintValueGroup *groups, unsigned count, void *data)
{
  auto *link = static_cast<CallbackLink *>(data);
  link->values.fill(groups, count);
  const bool changed = link->callback(to_glue(stamp), link->values.groups, link->values.count,
                                      link->data);
  if (changed) {
    link->values.write_back(groups);
  }
  return changed;
}

class GlueArmature : public G::Armature {
public:
  bool add_segment(const char *name, const char *parent, const GK::Joint &joint,
                   const GK::Pose &tip, double rest_value) override
  {
    const double rest[3] = {rest_value, 0.0, 0.0};
    return arm.addSegment(name, parent, KINE::Joint(joint_kind(joint.kind())), rest,
                          to_library(tip));
  }
  int add_limit(const char *segment, unsigned value_index, double min, double max) override
  {
    return arm.setJointLimit(segment, value_index, min, max);
  }
  int add_joint_callback(const char *segment, G::ConstraintCallback callback,
                         void *data) override
  {
    // Each link has its own heap block because its address goes to the library: the vector may
    // reallocate as callbacks are added without moving the links.
    links.push_back(std::make_unique<CallbackLink>(CallbackLink{callback, data, {}}));
    return arm.addJointConstraint(segment, constraint_trampoline, links.back().get(), false,
                                  false);
  }
  int add_end_effector(const char *segment) override
  {
    const int index = arm.registerEndEffector(segment);
    // Names are stored under the index the library returns. Index 2 registered after index 0 grows
    // the list to three names and leaves the one at 1 empty. An index already in the list keeps
    // its first name, and a negative one is returned without storing anything.
    if (index >= 0 && size_t(index) >= effector_names.size()) {
      effector_names.resize(size_t(index) + 1);
      effector_names[size_t(index)] = segment;
    }
    return index;
  }
  void set_joint_weights(const double *weights, unsigned count) override
  {
    // Before the armature is finalised the call below does nothing, so the weights are kept and
    // GlueScene::add_object applies them once the library scene has accepted the armature.
    pending_weights.assign(weights, weights + count);
    apply_weights();
  }
  void set_joint_values(const double *values, unsigned count) override
  {
    KINE::JointValues q(count);
    for (unsigned i = 0; i < count; i++) {
      q(i) = values[i];
    }
    arm.setJointValues(q);
  }
  const double *joint_values() const override
  {
    // Points straight into the armature's own storage, not at a copy, and is null when there are
    // no joint values.
    return arm.jointValues.size() ? arm.jointValues.address(0) : nullptr;
  }
  double max_joint_change() const override { return arm.getMaxJointChange(); }
  double max_end_effector_change() const override { return arm.getMaxEndEffectorChange(); }
  double arm_length() const override { return arm.armLengthOf(); }
  unsigned own_constraint_count() const override { return arm.constraintRowCount; }
  bool relative_frame(const char *segment, const char *base, GK::Pose &out) const override
  {
    // The result goes to a local pose first, so a failed lookup leaves the caller's pose as it
    // was.
    KINE::Pose pose;
    if (!arm.getRelativeFrame(pose, segment, base)) {
      return false;
    }
    out = to_glue(pose);
    return true;
  }
  bool find_segment(const char *name, G::SegmentInfo &out) const override
  {
    KINE::Joint joint;
    double rest[3] = {0, 0, 0}, values[3] = {0, 0, 0};
    KINE::Pose tip;
    if (!arm.getSegment(name, 3, joint, rest, values, tip)) {
      return false;
    }
    // The length reported is the distance of the tip from the segment's origin: a tip at (0, 3, 4)
    // gives 5. Of the three rest and joint values, the first of each is passed on.
    out = G::SegmentInfo{glue_kind(joint.kind), KINE::norm(tip.p), rest[0], values[0]};
    return true;
  }
  void set_feedback(double feedback) override
  {
    arm.setJointControlValue(-1, 1, Taskspace::SET_FEEDBACK, feedback, 0.0);
  }

  /* Weights given before the scene finalised the armature wait for it. */
  void apply_weights()
  {
    if (!arm.finalized || pending_weights.empty()) {
      return;
    }
    const int n = int(arm.jointValueCount);
    KINE::Matrix W(n, n);
    // Starting from the identity gives joints without a supplied weight the value 1. With three
    // joints and the weights 0.5 and 0.2 the diagonal is 0.5, 0.2, 1; weights beyond the joint
    // count are ignored.
    W.setIdentity();
    for (int i = 0; i < n && size_t(i) < pending_weights.size(); i++) {
      W(i, i) = pending_weights[size_t(i)];
    }
    arm.setJointWeights(W);
  }

  Taskspace::Armature arm;
  std::vector<std::unique_ptr<CallbackLink>> links;
  std::vector<std::string> effector_names;
  std::vector<double> pending_weights;
};

struct FrameLink {
  G::FrameCallback callback = nullptr;
  void *data = nullptr;
};

// The next pose travels both ways: its present content is offered to the callback, and what the
// callback leaves there is copied back even when the result is false, unlike in
// constraint_trampoline.
bool frame_trampoline(const Taskspace::StepStamp &stamp, const KINE::Pose &current,
                      KINE::Pose &next, void *data)
{
  auto *link = static_cast<FrameLink *>(data);
  GK::Pose glue_next = to_glue(next);
  const bool result = link->callback(to_glue(stamp), to_glue(current), glue_next, link->data);
  next = to_library(glue_next);
  return result;
}

class GlueMovingFrame : public G::MovingFrame {
public:
  explicit GlueMovingFrame(const GK::Pose &initial) : frame(to_library(initial)) {}
  void set_callback(G::FrameCallback callback, void *data) override
  {
    // The link is filled before the library gets its address. A null callback unregisters the
    // trampoline, which calls link->callback without testing it.
    link = FrameLink{callback, data};
    frame.setPoseCallback(callback ? frame_trampoline : nullptr, &link);
  }

  Taskspace::MovingFrame frame;
  FrameLink link;
};

/* The common part of both kinds of set. */
template<class Base, class Set> class GlueSet : public Base {
public:
  // The arguments go unchanged to the library set's constructor; the derived wrappers inherit this
  // one and so accept what their Set accepts.
  template<class... Args> explicit GlueSet(Args... args) : set(args...) {}
  void set_callback(G::ConstraintCallback callback, void *data) override
  {
    link = CallbackLink{callback, data, {}};
    set.setControlCallback(callback ? constraint_trampoline : nullptr, &link);
  }
  unsigned control_values(G::ConstraintValues **values) override
  {
    unsigned count = 0;
    Taskspace::ConstraintValueGroup *groups = set.controlValues(&count);
    // The caller gets a snapshot that the next call overwrites. Edits made to it are not written
    // back to the library.
    reported.fill(groups, count);
    *values = reported.count ? reported.groups : nullptr;
    return reported.count;
  }

  Set set;
  CallbackLink link{};
  GlueValues reported;
};

class GlueCopyPose : public GlueSet<G::CopyPose, Taskspace::CopyPose> {
public:
  using GlueSet::GlueSet;
  void set_position_weight(double weight) override
  {
    set.setControlValue(0, Taskspace::SET_WEIGHT, weight, 0.0);
  }
  void set_rotation_weight(double weight) override
  {
    set.setControlValue(4, Taskspace::SET_WEIGHT, weight, 0.0);
  }
};

class GlueDistance : public GlueSet<G::Distance, Taskspace::Distance> {
public:
  using GlueSet::GlueSet;
  void set_distance(double distance) override
  {
    set.setControlValue(1, Taskspace::SET_TARGET, distance, 0.0);
  }
  void run_every_substep(bool every) override { set.substepCallbacks = every; }
};

// Tries each wrapper type in turn, since the two share no base that exposes the library set. A new
// kind of set needs a case here, or add_constraint_set refuses it.
Taskspace::ConstraintSet *library_set(G::ConstraintSet *set)
{
  if (auto *c = dynamic_cast<GlueCopyPose *>(set)) {
    return &c->set;
  }
  if (auto *d = dynamic_cast<GlueDistance *>(set)) {
    return &d->set;
  }
  return nullptr;
}

Taskspace::Object *library_object(G::SceneObject *object)
{
  if (auto *a = dynamic_cast<GlueArmature *>(object)) {
    return &a->arm;
  }
  if (auto *f = dynamic_cast<GlueMovingFrame *>(object)) {
    return &f->frame;
  }
  return nullptr;
}

class GlueSolver : public G::Solver {
public:
  explicit GlueSolver(G::SolverKind kind)
  {
    // Any kind other than WDLSSolver gives the WSDLS solver, so the pointer is set either way and
    // set_param uses it without a test.
    if (kind == G::WDLSSolver) {
      solver = std::make_unique<Taskspace::WDLSSolver>();
    }
    else {
      solver = std::make_unique<Taskspace::WSDLSSolver>();
    }
  }
  void set_param(int which, double value) override { solver->setParameter(which, value); }

  std::unique_ptr<Taskspace::Solver> solver;
};

// Rounds to the nearest millisecond: 0.0416 s gives trunc(41.6 + 0.5) = 42. The range check keeps
// the cast defined, as 4294967.295 s is the largest time that fits 32 bits of milliseconds;
// negative, larger and NaN times give 0.
uint32_t milliseconds(double seconds)
{
  return seconds >= 0.0 && seconds <= 4294967.295 ? uint32_t(std::trunc(seconds * 1000.0 + 0.5)) :
                                                    0u;
}

class GlueCache : public G::Cache {
public:
  void clear_from(double time) override { cache.clearCacheFrom(nullptr, milliseconds(time)); }
  bool item_preceding(const void *owner, unsigned time_ms, unsigned *item_ms) const override
  {
    // The void pointer must have been made from a G::SceneObject pointer, because the static_cast
    // back from void adjusts nothing. The dynamic_cast then rejects objects that are not
    // armatures.
    const auto *arm = dynamic_cast<const GlueArmature *>(
        static_cast<const G::SceneObject *>(owner));
    if (arm == nullptr || arm->arm.cacheChannel < 0) {
      return false;
    }
    // Goes in as the requested time and comes back as the time of the item found; the caller's
    // item_ms is written on success alone.
    unsigned t = time_ms;
    if (const_cast<Taskspace::Cache &>(cache).getPreviousCacheItem(&arm->arm,
                                                                   arm->arm.cacheChannel, &t) ==
        nullptr)
    {
      return false;
    }
    *item_ms = t;
    return true;
  }

  Taskspace::Cache cache;
};

class GlueScene : public G::Scene {
public:
  bool add_object(const char *name, G::SceneObject *object, const char *relative_to) override
  {
    Taskspace::Object *o = object ? library_object(object) : nullptr;
    // Without relative_to the object hangs off the world. A named base must have been added
    // earlier, and an unknown name fails before the library is called.
    Taskspace::Object *base = &Taskspace::World;
    if (relative_to != nullptr) {
      auto found = objects.find(relative_to);
      if (found == objects.end()) {
        return false;
      }
      base = found->second.object;
    }
    if (o == nullptr || !scene.addObject(name, o, base)) {
      return false;
    }
    // This has to follow addObject, as apply_weights does nothing until the armature is finalised.
    // For a moving frame the cast gives null and the entry records no armature.
    auto *arm = dynamic_cast<GlueArmature *>(object);
    if (arm != nullptr) {
      arm->apply_weights();
    }
    objects[name] = Entry{o, arm};
    return true;
  }
  bool add_constraint_set(const char *name, G::ConstraintSet *set, const char *first,
                          const char *second, int end_effector) override
  {
    Taskspace::ConstraintSet *s = set ? library_set(set) : nullptr;
    // Both sides must already be in the map, which has no entry for the world. The one
    // end_effector index serves both sides.
    auto a = objects.find(first), b = objects.find(second);
    if (s == nullptr || a == objects.end() || b == objects.end()) {
      return false;
    }
    return scene.addConstraintSet(name, s, first, second, effector_name(a->second, end_effector),
                                  effector_name(b->second, end_effector));
  }
  bool add_cache(G::Cache *cache) override
  {
    auto *c = dynamic_cast<GlueCache *>(cache);
    return c != nullptr && scene.setCache(&c->cache);
  }
  bool add_solver(G::Solver *solver) override
  {
    auto *s = dynamic_cast<GlueSolver *>(solver);
    return s != nullptr && scene.setSolver(s->solver.get());
  }
  bool prepare() override { return scene.initialize(); }
  bool update(double timestamp, double timestep, unsigned substeps, bool reiterate, bool cache,
              bool interpolate) override
  {
    return scene.update(timestamp, timestep, substeps, reiterate, cache, interpolate);
  }
  void set_step_sizes(double min_step, double max_step) override
  {
    scene.setParam(0, min_step);
    scene.setParam(1, max_step);
  }

private:
  struct Entry {
    // Points to the library part, while armature points to the glue object itself and is null for
    // other kinds. The map owns neither.
    Taskspace::Object *object;
    GlueArmature *armature;
  };

  /* An armature's effector by its index; other objects have the one frame. */
  static std::string effector_name(const Entry &e, int index)
  {
    // An index outside the list gives an empty name, not a failure: with two effectors, 1 gives
    // the second name, while 2 and -1 give an empty one.
    if (e.armature == nullptr || index < 0 || size_t(index) >= e.armature->effector_names.size())
    {
      return "";
    }
    return e.armature->effector_names[size_t(index)];
  }

  Taskspace::Scene scene;
  std::map<std::string, Entry> objects;
};

double rotation_angle(const double rot[3][3])
{
  // A rotation vector lies along the axis and its length is the angle, so a quarter turn about any
  // axis gives pi/2.
  return KINE::norm(KINE::getRotationVector(rotation_to_library(rot)));
}

void rotation_vector(const double rot[3][3], double out[3])
{
  const KINE::Vec3 v = KINE::getRotationVector(rotation_to_library(rot));
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

void swing_decomposition(const double rot[3][3], double out[2])
{
  KINE::getXZRotation(rotation_to_library(rot), out[0], out[1]);
}

}  // namespace

// The table is filled by position, so entries must keep the order in which QKE_TaskspaceLibrary
// declares its members. The factories return objects made with new and keep no pointer to them,
// which leaves deletion to the caller.
QKE_TaskspaceLibrary QKE_taskspace_library = {
    []() -> G::Armature * { return new GlueArmature(); },
    []() -> G::Scene * { return new GlueScene(); },
    [](const GK::Pose &initial) -> G::MovingFrame * { return new GlueMovingFrame(initial); },
    [](unsigned control, unsigned output, double arm_length, double accuracy,
       unsigned max_iterations) -> G::CopyPose * {
      return new GlueCopyPose(control, output, arm_length, accuracy, max_iterations);
    },
    [](double arm_length, double accuracy, unsigned max_iterations) -> G::Distance * {
      return new GlueDistance(arm_length, accuracy, max_iterations);
    },
    [](G::SolverKind kind) -> G::Solver * { return new GlueSolver(kind); },
    []() -> G::Cache * { return new GlueCache(); },
    rotation_angle,
    rotation_vector,
    swing_decomposition,
};
