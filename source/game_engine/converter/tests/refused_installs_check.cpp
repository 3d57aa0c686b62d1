/* A hook install refused anywhere in the run fails it: a fixture whose installs met what an
 * earlier one left would run its tests without the functions it meant to install. */
#include "HOOK_registry.h"

#include <gtest/gtest.h>

namespace
{

struct RefusedInstallsCheck : testing::Environment {
  void TearDown() override
  {
    EXPECT_EQ(HOOK_conflicts_count(), 0) << "hook installs were refused during the run";
  }
};
testing::Environment *const refused_installs_check =
    testing::AddGlobalTestEnvironment(new RefusedInstallsCheck);

} // namespace
