/* The pose solver reaches the IK solvers only through these entry points, which forward to the
 * solver the pose names. */
#include "QKE_ik.h"
#include "HOOK_registry.h"

#include "QKE_anim.h"
#include "QKE_ik_taskspace.h"

#include "object_types.h"
#include "pose_types.h"

static void taskspace_nothing_to_release(Scene * /*scene*/, Object * /*ob*/, float /*ctime*/) {}
static void taskspace_nothing_to_test(Object * /*ob*/, bConstraint * /*con*/) {}

static const IKSolverPlugin ik_solver_plugins[] = {
    {legacy_ik_initialize, legacy_ik_execute, nullptr, nullptr, nullptr, nullptr, nullptr},
    {taskspace_initialize, taskspace_execute, taskspace_nothing_to_release,
     taskspace_remove_pose_data, taskspace_clear_cache, taskspace_update_parameters,
     taskspace_nothing_to_test},
};

static const IKSolverPlugin *ik_plugin_of(const bPose *pose)
{
  if (!pose || pose->iksolver < 0 ||
      pose->iksolver >= int(sizeof(ik_solver_plugins) / sizeof(ik_solver_plugins[0]))) {
    return nullptr;
  }
  return &ik_solver_plugins[pose->iksolver];
}

static const IKSolverPlugin *ik_plugin_of(const Object *ob)
{
  return ob ? ik_plugin_of(ob->pose) : nullptr;
}

void QKE_ik_initialize_trees(Scene *scene, Object *ob, float ctime)
{
  const IKSolverPlugin *plugin = ik_plugin_of(ob);
  if (plugin && plugin->initialize_tree) {
    plugin->initialize_tree(scene, ob, ctime);
  }
}

void QKE_ik_execute_tree(Scene *scene, Object *ob, bPoseChannel *root, float ctime)
{
  const IKSolverPlugin *plugin = ik_plugin_of(ob);
  if (plugin && plugin->execute_tree) {
    plugin->execute_tree(scene, ob, root, ctime);
  }
}

void QKE_ik_release_trees(Scene *scene, Object *ob, float ctime)
{
  const IKSolverPlugin *plugin = ik_plugin_of(ob);
  if (plugin && plugin->release_tree) {
    plugin->release_tree(scene, ob, ctime);
  }
}

void QKE_ik_remove_pose_data(bPose *pose)
{
  const IKSolverPlugin *plugin = ik_plugin_of(pose);
  if (plugin && plugin->remove_pose_data) {
    plugin->remove_pose_data(pose);
  }
}

void QKE_ik_clear_cache(bPose *pose)
{
  const IKSolverPlugin *plugin = ik_plugin_of(pose);
  if (plugin && plugin->clear_cache) {
    plugin->clear_cache(pose);
  }
}

void QKE_ik_update_parameters(bPose *pose)
{
  const IKSolverPlugin *plugin = ik_plugin_of(pose);
  if (plugin && plugin->update_parameters) {
    plugin->update_parameters(pose);
  }
}

void QKE_ik_test_constraint(Object *ob, bConstraint *con)
{
  const IKSolverPlugin *plugin = ik_plugin_of(ob);
  if (plugin && plugin->test_constraint) {
    plugin->test_constraint(ob, con);
  }
}
