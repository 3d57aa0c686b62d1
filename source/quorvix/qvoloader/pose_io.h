/* Poses, constraints and game-logic bricks in documents: the calls the reader and writer make
 * into the rigging kernel and the game logic, and releases of exactly the records a read
 * restores, for the kernel's object free while those subsystems are not there.
 *
 * The writers, restorers and resolvers themselves are declared in session_io.h. A null hook
 * means that step does without the subsystem: a constraint whose type names no settings struct
 * keeps no settings (library linking turns it into no constraint), the ID pointers inside
 * constraint settings are cleared instead of resolved, a pose keeps no IK parameters, bones are
 * never found (so every read pose is marked for rebuilding), and an actuator read without its
 * settings keeps none. Hooks are filled once at start-up, on the main thread. */
#pragma once

struct Bone;
struct FileData;
struct ID;
struct ListBase;
struct bActuator;
struct bConstraint;
struct bMotionPath;
struct bPose;

/* Called for an ID pointer inside a constraint: the address of the field and the ID code of the
 * data blocks it may name (0: any). */
typedef void (*QVO_ConstraintIDFn)(void *user, bConstraint *con, ID **pointer, short code);

struct QVO_RiggingHooks {
  /* The schema struct name of the settings record of con's type; null for a type without one
   * or an unknown type. */
  const char *(*constraint_data_struct)(const bConstraint *con);
  /* Calls fn once for every ID pointer of the settings (script targets included) of every
   * constraint of the list. */
  void (*constraints_foreach_id)(ListBase *constraints, QVO_ConstraintIDFn fn, void *user);
  /* The schema struct name of the pose's IK solver parameters, or null. */
  const char *(*pose_ikparam_struct)(const bPose *pose);
  /* The bone of that name anywhere in the armature's bone hierarchy, or null. */
  Bone *(*armature_bone_lookup)(ID *armature, const char *name);
};

extern QVO_RiggingHooks QVO_rigging_hooks;

/* Releases of what a read restores: the records and everything they own (property values,
 * settings records, link arrays, script targets and properties, spline-IK points, motion
 * paths, channels, bone groups, IK parameters). Lists end empty; null is accepted. They free
 * no run-time caches, which only the owning subsystems create. */
/* A motion path with its points (an object's or a pose channel's); null when missing. */
bMotionPath *qvo_restore_motionpath(FileData *fd, const void *old);
void qvo_release_motionpath(bMotionPath *mpath);
void qvo_release_pose(bPose *pose);
void qvo_release_constraints(ListBase *constraints);
void qvo_release_properties(ListBase *properties);
void qvo_release_sensors(ListBase *sensors);
void qvo_release_controllers(ListBase *controllers);
void qvo_release_actuators(ListBase *actuators);


/* Shared by the pose, constraint and logic-brick files: terminates every character array of
 * one record of program struct struct_name (nothing for an unknown struct); with name_part, only
 * the arrays whose field name contains it (the others may hold bytes that are no text). */
void qvo_terminate_record_strings(FileData *fd, const char *struct_name, void *record,
                                  const char *name_part = nullptr);
