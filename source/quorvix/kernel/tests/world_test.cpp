/*
 * Follows a world from its defaults through copying, release and the change from library to local
 * data. What these tests share is the counting of users: a world counts as one user of a texture
 * for each slot that holds it, and each scene showing a world counts as a user of that world.
 * WorldTest adds nothing to TextureFixture but a name for the group.
 */
#include "QKE_world.h"

#include "texture_fixture.h"

#include "QKE_icons.h"

namespace
{

struct WorldTest : TextureFixture {
};

TEST_F(WorldTest, NewWorldHasTheDefaults)
{
  World *wo = QKE_world_create("World");
  ASSERT_NE(wo, nullptr);
  EXPECT_STREQ(wo->id.name, "WOWorld");
  EXPECT_EQ(wo->id.us, 1);
  struct Row {
    const char *name;
    float value, expected;
  };
  const Row rows[] = {
      {"horizon red", wo->horr, 0.25f},
      {"horizon green", wo->horg, 0.25f},
      {"horizon blue", wo->horb, 0.25f},
      {"zenith red", wo->zenr, 0.1f},
      {"zenith green", wo->zeng, 0.1f},
      {"zenith blue", wo->zenb, 0.1f},
      {"aosamp", float(wo->aosamp), 5},
      {"ao_indirect_bounces", float(wo->ao_indirect_bounces), 1},
      {"ao_samp_method", float(wo->ao_samp_method), 2},
      {"stardist", wo->stardist, 15.0f},
      {"starsize", wo->starsize, 2.0f},
      {"exposure", wo->exposure, 1.0f},
      {"range", wo->range, 1.0f},
      {"aodist", wo->aodist, 10.0f},
      {"aoenergy", wo->aoenergy, 1.0f},
      {"aobias", wo->aobias, 0.05f},
      {"ao_env_energy", wo->ao_env_energy, 1.0f},
      {"ao_indirect_energy", wo->ao_indirect_energy, 1.0f},
      {"ao_approx_error", wo->ao_approx_error, 0.25f},
      {"ambient stays black", wo->ambr, 0.0f},
      {"mist stays off", wo->misi, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Exact comparison is fine: the defaults are plain stored values, not results of arithmetic,
    // and the small integers convert to float without loss.
    EXPECT_EQ(row.value, row.expected);
  }
}

TEST_F(WorldTest, CopyOwnsItsSlots)
{
  World *wo = QKE_world_create("World");
  Tex *tex = QKE_texture_add("Sky");
  put_slot(wo->mtex, 0, tex);
  put_slot(wo->mtex, 17, tex);
  wo->mtex[17]->texco = TEXCO_ANGMAP;
  wo->preview = QKE_previewimg_create();
  // One user from creating the texture and one from each of the two slots.
  ASSERT_EQ(tex->id.us, 3);

  World *copy = QKE_world_duplicate(wo);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->id.us, 1);
  ASSERT_NE(copy->mtex[17], nullptr);
  EXPECT_NE(copy->mtex[17], wo->mtex[17]);
  EXPECT_EQ(copy->mtex[17]->texco, TEXCO_ANGMAP);
  EXPECT_EQ(copy->mtex[5], nullptr);
  // The copy's two slots each add a user, 3 + 2 = 5; freeing the copy takes them off again.
  EXPECT_EQ(tex->id.us, 5);
  EXPECT_NE(copy->preview, wo->preview);
  EXPECT_EQ(copy->horr, 0.25f);

  QKE_id_free_from_list(list(ID_WO), &copy->id);
  EXPECT_EQ(tex->id.us, 3) << "a freed world gives its texture users back";
}

TEST_F(WorldTest, FreeClearsSlotsAndIcon)
{
  QKE_icons_init(100);
  World *wo = QKE_world_create("World");
  Tex *tex = QKE_texture_add("Sky");
  put_slot(wo->mtex, 3, tex);
  ASSERT_NE(QKE_icon_getid(&wo->id), 0);
  // Releases what the world holds but not the block itself, so its fields can still be read below.
  QKE_world_release_contents(wo);
  EXPECT_EQ(wo->mtex[3], nullptr);
  EXPECT_EQ(wo->id.icon_id, 0);
  // The slot's user is given back and the texture's own remains.
  EXPECT_EQ(tex->id.us, 1);
  QKE_icons_free();
}

TEST_F(WorldTest, LocalizeByScenes)
{
  struct Row {
    const char *name;
    int local_scenes, library_scenes;
    bool becomes_local, copied;
  };
  const Row rows[] = {
      {"one user becomes local", 1, 0, true, false},
      {"local scenes only", 2, 0, true, false},
      {"library scenes only", 0, 2, false, false},
      {"both: the local scenes get a copy", 2, 1, false, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    World *wo = QKE_world_create("World");
    link(&wo->id);
    // Counted anew from 0, so that the number of users equals the number of scenes made below.
    wo->id.us = 0;
    std::vector<Scene *> local, library;
    for (int a = 0; a < row.local_scenes + row.library_scenes; a++) {
      Scene *scene = reinterpret_cast<Scene *>(add_bare_block(list(ID_SC), ID_SC, "Scene"));
      scene->world = wo;
      wo->id.us++;
      // The first scenes stay local and the rest are linked: 2 and 1 in the last row.
      if (a < row.local_scenes) {
        local.push_back(scene);
      } else {
        link(&scene->id);
        library.push_back(scene);
      }
    }
    QKE_world_localize(wo);
    EXPECT_EQ(wo->id.lib == nullptr, row.becomes_local);
    // Traced for 2 local scenes and 1 library scene: the world starts with 3 users, the copy takes
    // the 2 local scenes, and the linked original keeps 1.
    if (row.copied) {
      World *copy = local[0]->world;
      ASSERT_NE(copy, wo);
      EXPECT_EQ(local[1]->world, copy);
      EXPECT_EQ(copy->id.us, 2);
      EXPECT_EQ(copy->id.lib, nullptr);
      EXPECT_EQ(wo->id.us, 1);
      EXPECT_EQ(library[0]->world, wo);
    }
    for (Scene *scene : local) {
      scene->world = nullptr;
    }
    for (Scene *scene : library) {
      scene->world = nullptr;
    }
    // Each row needs an empty database, because scenes left from an earlier row would be there
    // when the next world is made local.
    QKE_main_destroy(QKE_globals.main);
    QKE_globals_init();
  }
}

} // namespace
