#include "QKE_kernel.h"

#include "main_fixture.h"

#include "QKE_group.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "object_types.h"
#include "scene_types.h"

namespace {

struct KernelInit : MainFixture {};

TEST_F(KernelInit, InstallsTheKernelTypes)
{
  QKE_kernel_init();
  for (short code : {ID_OB, ID_LA, ID_CA, ID_SC, ID_GR}) {
    SCOPED_TRACE(code_text(code));
    EXPECT_NE(QKE_idtype_ops(code)->free, nullptr);
  }
}

/* A scene holding an object that is also in a group: freeing the whole main
 * must go through every type's own free without leaking or touching freed
 * records (the sanitizer build checks the latter). */
TEST_F(KernelInit, WholeMainFreesCleanly)
{
  QKE_kernel_init();
  const size_t blocks = MEM_blocks_in_use();
  Scene *scene = QKE_scene_add("Scene");
  ASSERT_NE(scene, nullptr);
  Object *ob = QKE_object_add_of_type(scene, OB_CAMERA);
  ASSERT_NE(ob, nullptr);
  Group *group = QKE_group_add("Group");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(QKE_group_add_object(group, ob, scene, nullptr), 1);
  EXPECT_GT(MEM_blocks_in_use(), blocks);

  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 1) << "only the main record itself is gone too";
}

} // namespace
