/* What the Taskspace IK glue uses of the Taskspace solver library: kinematic segments and joints,
 * the armature, moving frames, constraint sets, solvers, caches and the scene that integrates
 * them. The library itself is built separately; it registers its constructors in
 * QKE_taskspace_library, and until it does every scene conversion fails and no Taskspace scene
 * is made. Frames are double precision with the rotation stored row by row. The glue's view of
 * the library lives in its own namespace, since the library has classes of the same names; glue
 * code sees it under the short names. */
#pragma once

namespace QKE_ts {

namespace KINE {

struct Vec3 {
  double v[3];
};

/* A rigid frame: position plus rotation (rows of the solver's matrix). */
struct Pose {
  double rot[3][3];
  Vec3 pos;
};

class Joint {
public:
  enum Kind { RotX, RotY, RotZ, TransY, Sphere, Swing, Fixed };
  explicit Joint(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  int value_count() const
  {
    switch (kind_) {
      case Sphere:
        return 3;
      case Swing:
        return 2;
      case Fixed:
        return 0;
      default:
        return 1;
    }
  }

private:
  Kind kind_;
};

}  // namespace KINE

namespace Taskspace {

/* Action bits of control values. */
enum {
  ACT_VALUE = 0x1,
  ACT_FEEDBACK = 0x8,
  ACT_WEIGHT = 0x10,
};

/* Flag bits of a time step. */
enum {
  TIMESTEP_SUBSTEP = 0x100,
  TIMESTEP_UPDATE = 0x800,
};

struct Timestamp {
  double realTimestamp;
  double timestep;
  unsigned flag;
};

struct ConstraintSingleValue {
  unsigned id;
  unsigned action;
  double current;
  double desired;
};

struct ConstraintValues {
  unsigned id;
  unsigned action;
  double weight;
  double feedback;
  unsigned value_count;
  ConstraintSingleValue *values;
};

/* Fills the control values of a constraint set or joint reference; false on failure. */
using ConstraintCallback = bool (*)(const Timestamp &timestamp, ConstraintValues *values,
                                    unsigned count, void *data);
/* Moves a frame: next receives the frame at the step's end. */
using FrameCallback = bool (*)(const Timestamp &timestamp, const KINE::Pose &current,
                               KINE::Pose &next, void *data);

class SceneObject {
public:
  virtual ~SceneObject() = default;
};

/* Joint kind, length and values of a named segment. */
struct SegmentInfo {
  KINE::Joint::Kind joint;
  double length;
  double rest_value; /* translation joints */
  double value;      /* first joint value */
};

class Armature : public SceneObject {
public:
  virtual bool add_segment(const char *name, const char *parent, const KINE::Joint &joint,
                           const KINE::Pose &tip, double rest_value) = 0;
  /* Negative on failure. */
  virtual int add_limit(const char *segment, unsigned value_index, double min, double max) = 0;
  virtual int add_joint_callback(const char *segment, ConstraintCallback callback,
                                 void *data) = 0;
  /* End-effector identifier, or -1. */
  virtual int add_end_effector(const char *segment) = 0;
  virtual void set_joint_weights(const double *weights, unsigned count) = 0;
  virtual void set_joint_values(const double *values, unsigned count) = 0;
  virtual const double *joint_values() const = 0;
  virtual double max_joint_change() const = 0;
  virtual double max_end_effector_change() const = 0;
  virtual double arm_length() const = 0;
  /* The armature's own constraints (limits and joint callbacks). */
  virtual unsigned own_constraint_count() const = 0;
  /* Frame of segment relative to base; false when either is missing. */
  virtual bool relative_frame(const char *segment, const char *base, KINE::Pose &out) const = 0;
  virtual bool find_segment(const char *name, SegmentInfo &out) const = 0;
  virtual void set_feedback(double feedback) = 0;
};

class MovingFrame : public SceneObject {
public:
  virtual void set_callback(FrameCallback callback, void *data) = 0;
};

class ConstraintSet {
public:
  virtual ~ConstraintSet() = default;
  virtual void set_callback(ConstraintCallback callback, void *data) = 0;
  /* The values of the last step; their count. */
  virtual unsigned control_values(ConstraintValues **values) = 0;
};

class CopyPose : public ConstraintSet {
public:
  virtual void set_position_weight(double weight) = 0;
  virtual void set_rotation_weight(double weight) = 0;
};

class Distance : public ConstraintSet {
public:
  virtual void set_distance(double distance) = 0;
  virtual void run_every_substep(bool every) = 0;
};

/* Parameters: 0 maximum joint velocity, 1 maximum damping, 2 damping epsilon. */
class Solver {
public:
  virtual ~Solver() = default;
  virtual void set_param(int which, double value) = 0;
};

class Cache {
public:
  virtual ~Cache() = default;
  virtual void clear_from(double time) = 0;
  /* The item of owner preceding time_ms: true with its time when there is one. */
  virtual bool item_preceding(const void *owner, unsigned time_ms, unsigned *item_ms) const = 0;
};

class Scene {
public:
  virtual ~Scene() = default;
  /* relative_to null: the world. */
  virtual bool add_object(const char *name, SceneObject *object, const char *relative_to) = 0;
  virtual bool add_constraint_set(const char *name, ConstraintSet *set, const char *first,
                                  const char *second, int end_effector) = 0;
  virtual bool add_cache(Cache *cache) = 0;
  virtual bool add_solver(Solver *solver) = 0;
  virtual bool prepare() = 0;
  virtual bool update(double timestamp, double timestep, unsigned substeps, bool reiterate,
                      bool cache, bool interpolate) = 0;
  virtual void set_step_sizes(double min_step, double max_step) = 0;
};

enum SolverKind { WSDLSSolver = 0, WDLSSolver = 1 };

}  // namespace Taskspace

}  // namespace QKE_ts

/* The library's own headers use these names: a file that includes them names the glue's view
 * QKE_ts:: instead. */
#ifndef QKE_TASKSPACE_GLUE_QUALIFIED
namespace KINE = QKE_ts::KINE;
namespace Taskspace = QKE_ts::Taskspace;
#endif

/* Constructors and rotation helpers of the Taskspace library; a null slot makes the conversion
 * that needs it fail. */
struct QKE_TaskspaceLibrary {
  QKE_ts::Taskspace::Armature *(*armature_new)();
  QKE_ts::Taskspace::Scene *(*scene_new)();
  QKE_ts::Taskspace::MovingFrame *(*moving_frame_new)(const QKE_ts::KINE::Pose &initial);
  QKE_ts::Taskspace::CopyPose *(*copy_pose_new)(unsigned control, unsigned output,
                                                double arm_length, double accuracy,
                                                unsigned max_iterations);
  QKE_ts::Taskspace::Distance *(*distance_new)(double arm_length, double accuracy,
                                               unsigned max_iterations);
  QKE_ts::Taskspace::Solver *(*solver_new)(QKE_ts::Taskspace::SolverKind kind);
  QKE_ts::Taskspace::Cache *(*cache_new)();
  /* Angle of a rotation; its rotation vector (axis times angle); its swing decomposition into
   * the X and Z swing values. */
  double (*rotation_angle)(const double rot[3][3]);
  void (*rotation_vector)(const double rot[3][3], double out[3]);
  void (*swing_decomposition)(const double rot[3][3], double out[2]);
};
extern QKE_TaskspaceLibrary QKE_taskspace_library;
