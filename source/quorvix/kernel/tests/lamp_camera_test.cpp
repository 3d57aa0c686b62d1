/*
 * Checks how camera and lamp data blocks are created, duplicated and made local. The default tests
 * compare a newly created record field by field. The copy tests fill a lamp's texture slots or
 * give a camera animation data, duplicate it, and check that the copy owns its sub-blocks while
 * the textures stay shared and gain a user. Two fake animation hooks stand in for the animation
 * code and report through a file-level counter. The last tests mark blocks as library data and see
 * whether they turn local in place, stay linked or split in two.
 */
#include "object_fixture.h"

#include "QVI_math_transform.h"

#include "QKE_colortools.h"
#include "colortools_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

struct LampCameraTest : ObjectFixture {
};

TEST_F(LampCameraTest, NewCameraDefaults)
{
  Camera *cam = QKE_camera_create("Camera");
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->id.us, 1);
  EXPECT_EQ(cam->type, CAM_PERSP);
  EXPECT_EQ(cam->lens, 35.0f);
  // 0.1 has no exact float form, so it gets the few-ulp tolerance of EXPECT_FLOAT_EQ; values such
  // as 35 and 0.5 are exact and can use EXPECT_EQ.
  EXPECT_FLOAT_EQ(cam->clipsta, 0.1f);
  EXPECT_EQ(cam->clipend, 100.0f);
  EXPECT_EQ(cam->drawsize, 0.5f);
  EXPECT_EQ(cam->ortho_scale, 6.0f);
  EXPECT_EQ(cam->flag, 0x8) << "title-safe frame shown";
  EXPECT_FLOAT_EQ(cam->passepartalpha, 0.2f);
  EXPECT_EQ(cam->dof_ob, nullptr);
}

TEST_F(LampCameraTest, NewLampDefaults)
{
  Lamp *la = QKE_lamp_create("Lamp");
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(la->type, LA_LOCAL);
  EXPECT_EQ(la->mode, 1);
  EXPECT_EQ(la->energy, 1.0f);
  EXPECT_EQ(la->dist, 25.0f);
  EXPECT_EQ(la->spotsize, 45.0f);
  EXPECT_FLOAT_EQ(la->spotblend, 0.15f);
  EXPECT_EQ(la->bufsize, 512);
  EXPECT_EQ(la->samp, 3);
  EXPECT_EQ(la->buftype, 2);
  EXPECT_EQ(la->ray_samp_method, 1);
  EXPECT_FLOAT_EQ(la->adapt_thresh, 0.001f);
  EXPECT_EQ(la->clipend, 40.0f);
  EXPECT_EQ(la->falloff_type, 2);
  EXPECT_EQ(la->atm_turbidity, 2.0f);
  EXPECT_EQ(la->skyblendtype, 1);
  EXPECT_EQ(la->sky_colorspace, 2);
  EXPECT_EQ(la->area_sizez, 1.0f);
  EXPECT_EQ(la->preview, nullptr);
}

/* Seen as the camera, a lamp's lens follows its cone: 16 cos(s/2) / sin(s/2), 38.63 for the
 * 45 degrees of a new lamp. */
TEST_F(LampCameraTest, NewLampSeenAsCameraHasLensOf38_63)
{
  Object *ob = QKE_object_add_of_type(nullptr, OB_LAMP);
  ASSERT_NE(ob, nullptr);
  const Lamp *la = static_cast<const Lamp *>(ob->data);
  ASSERT_NE(la, nullptr);
  const float pi = 3.14159265358979f;
  // Halves the cone and converts it to radians in one step: 45 degrees gives 0.3927, whose cosine
  // 0.9239 and sine 0.3827 lead to 16 * 0.9239 / 0.3827 = 38.63.
  const float f = std::cos(pi * la->spotsize / 360.0f);
  const float lens = 16.0f * f / std::sin(std::acos(f));
  EXPECT_NEAR(lens, 38.63f, 0.005f);
  // The library function takes the whole cone in radians, 0.7854 here, and has to agree with the
  // formula above.
  EXPECT_NEAR(QVI_angle_to_lens(la->spotsize * pi / 180.0f), 38.63f, 0.005f);
}

TEST_F(LampCameraTest, FalloffCurveRunsFromFullToNone)
{
  Lamp *la = QKE_lamp_create("Lamp");
  ASSERT_NE(la->curfalloff, nullptr);
  /* One curve from (0, 1) to (1, 0): full strength at the lamp, none at its distance. */
  const CurveMap &falloff = la->curfalloff->cm[0];
  // An assertion rather than an expectation, since the lines below index both points.
  ASSERT_EQ(falloff.totpoint, 2);
  EXPECT_EQ(falloff.curve[0].x, 0.0f);
  EXPECT_EQ(falloff.curve[0].y, 1.0f);
  EXPECT_EQ(falloff.curve[1].x, 1.0f);
  EXPECT_EQ(falloff.curve[1].y, 0.0f);
  EXPECT_EQ(la->curfalloff->cm[1].curve, nullptr) << "a single curve";

  Lamp *copy = QKE_lamp_duplicate(la);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->curfalloff, nullptr);
  EXPECT_NE(copy->curfalloff, la->curfalloff);
  EXPECT_NE(copy->curfalloff->cm[0].curve, falloff.curve) << "the copy owns its points";
  EXPECT_EQ(copy->curfalloff->cm[0].curve[1].y, 0.0f);
}

TEST_F(LampCameraTest, CopyOwnsTextureSlotsAndCountsTextures)
{
  ID *clouds = block(ID_TE, "Clouds");
  ID *wood = block(ID_TE, "Wood");
  Lamp *la = QKE_lamp_create("Spot");
  la->mtex[0] = new_mtex(clouds, nullptr);
  la->mtex[5] = new_mtex(wood, nullptr);

  Lamp *copy = QKE_lamp_duplicate(la);
  ASSERT_NE(copy, nullptr);
  // The first two bytes of a name are the type code. The source lamp still holds "Spot", so the
  // copy gets a numbered name.
  EXPECT_EQ(std::string(copy->id.name + 2), "Spot.001");
  for (int a = 0; a < MAX_MTEX; a++) {
    SCOPED_TRACE(a);
    if (a == 0 || a == 5) {
      ASSERT_NE(copy->mtex[a], nullptr);
      // The slot record is duplicated but the texture behind it is shared, which is why the
      // texture's user count has to rise.
      EXPECT_NE(copy->mtex[a], la->mtex[a]);
      EXPECT_EQ(copy->mtex[a]->tex, la->mtex[a]->tex);
    } else {
      EXPECT_EQ(copy->mtex[a], nullptr);
    }
  }
  EXPECT_EQ(clouds->us, 2);
  EXPECT_EQ(wood->us, 2);

  QKE_id_free_user(list(ID_LA), &copy->id);
  EXPECT_EQ(clouds->us, 1);
  EXPECT_EQ(wood->us, 1);
}

// Kept at file level because the hook receives nothing but the animation data; a test has to reset
// it before counting.
int animdata_copies = 0;

AnimData *fake_animdata_copy(AnimData *adt)
{
  animdata_copies++;
  return static_cast<AnimData *>(MEM_duplicate_block(adt));
}

void fake_animdata_release(ID *id)
{
  // Takes the animation pointer from directly behind the ID header, so this works only for records
  // that keep it as their first field after the ID.
  AnimData **adt = reinterpret_cast<AnimData **>(reinterpret_cast<char *>(id) + sizeof(ID));
  MEM_free_block(*adt);
  *adt = nullptr;
}

TEST_F(LampCameraTest, AnimatedCameraCopyHasOneCopyOfItsAnimation)
{
  QKE_id_hooks.animdata_copy = fake_animdata_copy;
  QKE_scene_hooks.animdata_release = fake_animdata_release;
  animdata_copies = 0;
  Camera *cam = QKE_camera_create("Camera");
  // Sixteen zeroed bytes are enough, because the fakes only duplicate and free the block and never
  // look inside it.
  cam->adt = static_cast<AnimData *>(MEM_alloc_block_zeroed(16, "fake animdata"));
  Camera *copy = QKE_camera_duplicate(cam);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(animdata_copies, 1);
  EXPECT_NE(copy->adt, nullptr);
  EXPECT_NE(copy->adt, cam->adt);
}

// Which objects share a data block, and the outcome: becomes_local means the block itself loses
// its library, copied means the local object moves to a new local block while the original stays
// linked.
struct LocalizeCase {
  const char *name;
  bool local_user, library_user;
  bool becomes_local, copied;
};

const LocalizeCase localize_cases[] = {
    {"only local objects", true, false, true, false},
    {"only library objects", false, true, false, false},
    {"local and library objects", true, true, false, true},
};

TEST_F(LampCameraTest, MakeLocalFollowsTheObjectsUsingIt)
{
  for (const LocalizeCase &row : localize_cases) {
    for (int kind = 0; kind < 2; kind++) {
      SCOPED_TRACE(std::string(row.name) + (kind ? " (camera)" : " (lamp)"));
      ID *data = kind ? &QKE_camera_create("Data")->id : &QKE_lamp_create("Data")->id;
      data->lib = &library;
      // Starts the count from zero, so that it ends as one per object plus the extra use added
      // below.
      data->us = 0;
      Object *local_ob = nullptr, *library_ob = nullptr;
      if (row.local_user) {
        local_ob = object(kind ? OB_CAMERA : OB_LAMP, "Local");
        local_ob->data = data;
        data->us++;
      }
      if (row.library_user) {
        library_ob = object(kind ? OB_CAMERA : OB_LAMP, "Linked");
        library_ob->id.lib = &library;
        library_ob->data = data;
        data->us++;
      }
      data->us++; /* a second use by the same object keeps the count above 1 */
      ASSERT_EQ(QKE_id_make_local(data, 0), 1);
      EXPECT_EQ(data->lib == nullptr, row.becomes_local);
      if (row.copied) {
        ID *copy = static_cast<ID *>(local_ob->data);
        ASSERT_NE(copy, data);
        EXPECT_EQ(copy->lib, nullptr);
        EXPECT_EQ(copy->us, 1);
        EXPECT_EQ(library_ob->data, data);
        // Three users went in with both objects present; one moved to the copy, so two remain on
        // the linked block.
        EXPECT_EQ(data->us, 2);
      } else if (local_ob) {
        EXPECT_EQ(local_ob->data, data);
      }
      if (local_ob) {
        // Detaches the object by hand, without lowering the user count, before the next round
        // builds its own block.
        local_ob->data = nullptr;
      }
      if (library_ob) {
        library_ob->data = nullptr;
        library_ob->id.lib = nullptr;
      }
      data->lib = nullptr;
    }
  }
}

TEST_F(LampCameraTest, SingleUserLibraryLampBecomesLocal)
{
  Lamp *la = QKE_lamp_create("Lamp");
  la->id.lib = &library;
  la->id.flag = ID_FLAG_EXTERN;
  // No object uses this lamp, so there is nobody to redirect: the record itself must lose both its
  // library and its extern flag.
  QKE_lamp_localize(la);
  EXPECT_EQ(la->id.lib, nullptr);
  EXPECT_EQ(la->id.flag, 0);
}

} // namespace
