/* Conversions of documents up to 242 and of 250 to 252: documents written by the project's writer
 * and read back with old version numbers (the old fixed mesh arrays added to them as blocks), or
 * mains patched in memory. */
#include "object_fixture.h"
#include "versioning_fixture.h"

#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_mesh.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "camera_types.h"
#include "constraint_settings_types.h"
#include "image_types.h"
#include "key_types.h"
#include "logic_types.h"
#include "brush_types.h"
#include "colortools_types.h"
#include "material_types.h"
#include "node_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "texture_types.h"
#include "text_types.h"
#include "view3d_types.h"
#include "world_types.h"

#include <array>
#include <cmath>

using namespace qvo_vtest;

namespace
{

/* ---------------------------------------------------------------------- */
/* Stand-ins for the constraints' hooks                                    */

/* The settings a stand-in track-to constraint keeps. */
struct TestTrackTo {
  // Stays null until the target hook runs, since the record is allocated zeroed; a null after
  // patching would mean the conversion set the axes but not the target.
  Object *tar;
  int track, up;
};

// Matches the constraint_add hook. The settings are a TestTrackTo whatever type is asked for,
// which is what lets the two setters below cast con->data without a check. The new constraint goes
// to the tail of the list, so a test finds the latest one at constraints.last. The settings record
// is a separate allocation, released by free_constraints.
bConstraint *test_constraint_add(ListBase *list, int type, const char *name)
{
  bConstraint *con = MEM_calloc_struct<bConstraint>("test constraint");
  con->type = short(type);
  QVI_str_copy_bounded(con->name, name, sizeof(con->name));
  con->data = MEM_calloc_struct<TestTrackTo>("test constraint data");
  QVI_list_push_back(list, con);
  return con;
}
// Expects a constraint made by test_constraint_add: data is cast and written without a null or
// type check, so one carrying another settings struct must not reach it.
void test_track_to_axes(bConstraint *con, int track, int up)
{
  TestTrackTo *data = static_cast<TestTrackTo *>(con->data);
  data->track = track;
  data->up = up;
}
void test_track_to_target(bConstraint *con, Object *target)
{
  static_cast<TestTrackTo *>(con->data)->tar = target;
}

struct ConstraintHooks {
  ConstraintHooks()
  {
    saved = QVO_version_hooks;
    QVO_version_hooks.constraint_add = test_constraint_add;
    QVO_version_hooks.track_to_axes_set = test_track_to_axes;
    QVO_version_hooks.track_to_target_set = test_track_to_target;
  }
  ~ConstraintHooks() { QVO_version_hooks = saved; }
  QVO_VersionHooks saved;
};

// Settings go first, while the constraints that point at them still exist; then the links are
// freed. The object is left with an empty list, so the same object can be patched a second time
// and its constraints counted from zero.
void free_constraints(Object *ob)
{
  for (bConstraint *con : qvo_list<bConstraint>(ob->constraints)) {
    if (con->data) {
      free_block(con->data);
    }
  }
  QVI_list_free_links(&ob->constraints);
}

/* A mesh holding old fixed arrays: faces, per-vertex or per-face colours, old face records. */
Mesh *legacy_mesh(VersioningFixture &fx, int totvert, int totface)
{
  // The arrays hang directly on the mesh and no layer is added to its vertex or face sets, which
  // is the state the conversions have to deal with. The checks find the mesh by the fixed name
  // "Legacy", so a case can build only one. Faces start zeroed, and a case that needs real corners
  // fills them in.
  Mesh *me = fx.add<Mesh>(ID_ME, "Legacy");
  me->totvert = totvert;
  me->totface = totface;
  me->mvert = MEM_calloc_array<MVert>(size_t(totvert), "test mvert");
  me->mface = MEM_calloc_array<MFace>(size_t(totface), "test mface");
  return me;
}

/* ---------------------------------------------------------------------- */
/* Up to 228                                                               */

const std::vector<ConversionCase> &cases_up_to_228()
{
  // Built once, on the first call. The lambdas capture nothing, so a build and its check share
  // state only through the main, and the check looks its blocks up again by name: after UNDO_STEP
  // they are new blocks in another main, and pointers kept from the build would be the wrong ones.
  static const std::vector<ConversionCase> cases = {
      {"= 100: texture extension from the repeats", 100, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         // Three starting points for one rule: a repeat of 2 with no extension gives extension 3,
         // no repeat at all gives extension 1 and repeats of 1, and an extension already set to 2
         // is kept.
         fx.add<Tex>(ID_TE, "Repeat")->xrepeat = 2;
         fx.add<Tex>(ID_TE, "None");
         fx.add<Tex>(ID_TE, "Set")->extend = 2;
       },
       [](Main *m) {
         EXPECT_EQ(block<Tex>(m, ID_TE, "Repeat")->extend, 3);
         EXPECT_EQ(block<Tex>(m, ID_TE, "Repeat")->xrepeat, 2);
         EXPECT_EQ(block<Tex>(m, ID_TE, "None")->extend, 1);
         EXPECT_EQ(block<Tex>(m, ID_TE, "None")->xrepeat, 1);
         EXPECT_EQ(block<Tex>(m, ID_TE, "None")->yrepeat, 1);
         EXPECT_EQ(block<Tex>(m, ID_TE, "Set")->extend, 2);
       }},
      {"<= 106: vertex colours become face corner colours", 106, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         Mesh *me = legacy_mesh(fx, 4, 2);
         me->mface[0] = {0, 1, 2, 3, 0, 0, 0};
         /* Vertex 7 is beyond the colour array: its corner stays zero. */
         me->mface[1] = {3, 2, 7, 0, 0, 0, 0};
         // One colour per vertex here, four for four vertices. The conversion has to replace this
         // with four colours per face, eight for the two faces, so the array the check reads is a
         // different and longer one.
         me->mcol = MEM_calloc_array<MCol>(4, "test mcol");
         for (int v = 0; v < 4; v++) {
           me->mcol[v].r = (unsigned char)(10 * (v + 1));
         }
       },
       [](Main *m) {
         const Mesh *me = block<Mesh>(m, ID_ME, "Legacy");
         ASSERT_NE(me->mcol, nullptr);
         // Each corner takes the colour of its vertex, where vertex v has red 10 * (v + 1). The
         // second face has corners 3, 2, 7, 0, giving 40, 30, 0, 10; its fourth index is 0 and
         // still picks up the colour of vertex 0.
         const int want[8] = {10, 20, 30, 40, 40, 30, 0, 10};
         for (int c = 0; c < 8; c++) {
           EXPECT_EQ(me->mcol[c].r, want[c]) << "corner " << c;
         }
       }},
      {"<= 165: old face colours doubled, alpha untouched", 165, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         Mesh *me = legacy_mesh(fx, 3, 1);
         me->tface = MEM_calloc_array<TFace>(1, "test tface");
         // Written byte by byte and not as one word, so the values land in the same a, r, g, b
         // places on either byte order. Bytes 1 to 3 come back doubled: 126 gives 252, 127 gives
         // the full 255, and 3 gives 6.
         unsigned char *bytes = reinterpret_cast<unsigned char *>(&me->tface[0].col[0]);
         bytes[0] = 100;
         bytes[1] = 126;
         bytes[2] = 127;
         bytes[3] = 3;
         /* A stored count beyond the record array is cut to it. */
         me->totface = 50;
       },
       [](Main *m) {
         /* The ≤ 238 rule has moved the records into the colour layer (bytes a, r, g, b). */
         const Mesh *me = block<Mesh>(m, ID_ME, "Legacy");
         EXPECT_EQ(me->tface, nullptr);
         ASSERT_NE(me->mcol, nullptr);
         EXPECT_EQ(me->mcol[0].r, 252);
         EXPECT_EQ(me->mcol[0].g, 255);
         EXPECT_EQ(me->mcol[0].b, 6);
         /* The ≤ 220 rule sets alpha afterwards. */
         EXPECT_EQ(me->mcol[0].a, 255);
       }},
      {"<= 173: old texture coordinates from fixed point", 173, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         Mesh *me = legacy_mesh(fx, 3, 1);
         me->tface = MEM_calloc_array<TFace>(1, "test tface");
         // A coordinate of 32767 stands for 1.0 in the old fixed-point form. The mode of 0x400 set
         // next to it is expected back as 1. Both are read from mtface, because later rules that
         // also apply to 173 move the face records into layers.
         me->tface[0].uv[1][0] = 32767.0f;
         me->tface[0].mode = 0x400;
       },
       [](Main *m) {
         const Mesh *me = block<Mesh>(m, ID_ME, "Legacy");
         ASSERT_NE(me->mtface, nullptr);
         EXPECT_FLOAT_EQ(me->mtface[0].uv[1][0], 1.0f);
         EXPECT_EQ(me->mtface[0].mode, 1);
       }},
      {"<= 212: old subdivision levels", 212, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         // The flagged mesh loses bit 0x40, gains 0x80 and ends at level 1 whatever it held, here
         // 4. Meshes without the flag go down one level, 3 to 2, but not below 1.
         Mesh *flagged = fx.add<Mesh>(ID_ME, "Flagged");
         flagged->flag = 0x40;
         flagged->subdiv = 4;
         fx.add<Mesh>(ID_ME, "One")->subdiv = 1;
         fx.add<Mesh>(ID_ME, "Three")->subdiv = 3;
       },
       [](Main *m) {
         const Mesh *flagged = block<Mesh>(m, ID_ME, "Flagged");
         EXPECT_EQ(flagged->subdiv, 1);
         EXPECT_EQ(flagged->flag & 0xC0, 0x80);
         EXPECT_EQ(block<Mesh>(m, ID_ME, "One")->subdiv, 1);
         EXPECT_EQ(block<Mesh>(m, ID_ME, "Three")->subdiv, 2);
       }},
      {"<= 223: keypad key codes", 223, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         // Of the three codes only two change: key 161 becomes 150 and qual2 312 becomes 311,
         // while qual 160 passes through. That covers the main key and a qualifier, as well as a
         // code that must be left alone.
         Object *ob = fx.add_object("Ob");
         bSensor *sens = MEM_calloc_struct<bSensor>("test sensor");
         sens->type = SENS_KEYBOARD;
         bKeyboardSensor *ks = MEM_calloc_struct<bKeyboardSensor>("test keyboard");
         ks->key = 161;
         ks->qual = 160;
         ks->qual2 = 312;
         sens->data = ks;
         QVI_list_push_back(&ob->sensors, sens);
       },
       [](Main *m) {
         const bSensor *sens =
             static_cast<const bSensor *>(block<Object>(m, ID_OB, "Ob")->sensors.first);
         const bKeyboardSensor *ks = static_cast<const bKeyboardSensor *>(sens->data);
         EXPECT_EQ(ks->key, 150);
         EXPECT_EQ(ks->qual, 160);
         EXPECT_EQ(ks->qual2, 311);
         EXPECT_EQ(sens->pulse, 0); /* ≤ 205: not an always sensor */
       }},
      {"<= 201: add-object actuators become edit-object actuators", 201, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         // The settings struct itself changes here: the bAddObjectActuator record is replaced by a
         // bEditObjectActuator, so time and the object pointer have to be carried over by field.
         // Both type and otype must name the new kind, or the data would be taken for the wrong
         // struct.
         Object *ob = fx.add_object("Ob");
         Object *other = fx.add_object("Other");
         bActuator *act = MEM_calloc_struct<bActuator>("test actuator");
         act->type = ACT_ADD_OBJECT;
         bAddObjectActuator *aoa = MEM_calloc_struct<bAddObjectActuator>("test add");
         aoa->time = 7;
         aoa->ob = other;
         act->data = aoa;
         QVI_list_push_back(&ob->actuators, act);
       },
       [](Main *m) {
         const bActuator *act =
             static_cast<const bActuator *>(block<Object>(m, ID_OB, "Ob")->actuators.first);
         EXPECT_EQ(act->type, ACT_EDIT_OBJECT);
         EXPECT_EQ(act->otype, ACT_EDIT_OBJECT);
         const bEditObjectActuator *eoa = static_cast<const bEditObjectActuator *>(act->data);
         EXPECT_EQ(eoa->type, 0);
         EXPECT_EQ(eoa->time, 7);
         EXPECT_EQ(eoa->ob, block<Object>(m, ID_OB, "Other"));
       }},
      {"<= 221, <= 222, <= 224: the player window, then the game data from it", 221, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         // The reset has to come before the copy into the game data. Stereo mode 8 is first set
         // back to 1, which then maps to flag 1 and mode 5; copied first, mode 8 would give flag 3
         // and the width would arrive as 1024 instead of 640.
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->r.xplay = 1024;
         sce->r.stereomode = 8;
       },
       [](Main *m) {
         const Scene *sce = block<Scene>(m, ID_SC, "Scene");
         EXPECT_EQ(sce->r.xplay, 640);
         EXPECT_EQ(sce->r.yplay, 480);
         EXPECT_EQ(sce->r.freqplay, 60);
         EXPECT_EQ(sce->r.depth, 32);
         EXPECT_EQ(sce->r.stereomode, 1);
         /* Before 250.1 the game data takes them over. */
         EXPECT_EQ(sce->gm.xplay, 640);
         EXPECT_EQ(sce->gm.depth, 32);
         EXPECT_EQ(sce->gm.stereoflag, 1);
         EXPECT_EQ(sce->gm.stereomode, 5);
       }},
      {"223: the player window stays, the stereo mode is reset", 223, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         // Version 223 lies past the window rules of 221 and 222 but still within the one for 224.
         // So the width of 1024 and depth of 16 survive, while stereo mode 8 goes back to 1.
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->r.xplay = 1024;
         sce->r.depth = 16;
         sce->r.stereomode = 8;
       },
       [](Main *m) {
         const Scene *sce = block<Scene>(m, ID_SC, "Scene");
         EXPECT_EQ(sce->r.xplay, 1024);
         EXPECT_EQ(sce->r.depth, 16);
         EXPECT_EQ(sce->r.stereomode, 1);
       }},
      {"defaults of 101 to 228", 100, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         // Read as version 100, so the steps from there up to the newest run in one go, and the
         // values checked are the end result after later rules have had their turn.
         fx.add<Scene>(ID_SC, "Scene");
         fx.add<Material>(ID_MA, "Mat")->mode = 0x20;
         Object *ob = fx.add_object("Ob");
         ob->transflag = 1;
         ob->inertia = 2.0f;
         fx.add<World>(ID_WO, "World");
       },
       [](Main *m) {
         const Scene *sce = block<Scene>(m, ID_SC, "Scene");
         EXPECT_FLOAT_EQ(sce->r.framelen, 1.0f);
         EXPECT_EQ(sce->r.frs_sec, 25);
         EXPECT_EQ(sce->audio.mixrate, 44100);
         // Both bits of 0x14 must be set; the mask leaves the other mode bits out of the
         // comparison, as other rules may change them.
         EXPECT_EQ(sce->r.mode & 0x14, 0x14);
         const Material *ma = block<Material>(m, ID_MA, "Mat");
         EXPECT_FLOAT_EQ(ma->add, 1.0f);
         EXPECT_FLOAT_EQ(ma->refrac, 4.0f);
         EXPECT_FLOAT_EQ(ma->param[3], 0.05f);
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         EXPECT_EQ(ob->transflag & 1, 0);
         EXPECT_EQ(ob->ipoflag & 0x44, 0x44);
         EXPECT_EQ(ob->dupend, 100);
         EXPECT_EQ(ob->dt, 3);
         /* ≤ 193 resets the inertia before ≤ 220 derives the form factor from it. */
         EXPECT_FLOAT_EQ(ob->formfactor, 0.4f);
         EXPECT_FLOAT_EQ(ob->col[3], 1.0f);
         EXPECT_EQ(block<World>(m, ID_WO, "World")->physicsEngine, 2);
       }},
  };
  return cases;
}

} // namespace

using VersionConversions = VersioningFixture;

TEST_F(VersionConversions, UpTo228)
{
  // Each row starts from a torn down and rebuilt fixture. An ASSERT inside a build or check lambda
  // returns only from that lambda, so the remaining rows still run, and the row's name in the
  // trace tells which one failed.
  run_conversions(*this, cases_up_to_228());
}

TEST_F(VersionConversions, TrackObjectsBecomeAutoTrackConstraints)
{
  // Has to be in place before the first patch and stays for both, since the conversion builds its
  // constraint through these hooks.
  ConstraintHooks hooks;
  Object *target = add_object("Target");
  Object *ob = add_object("Ob");
  ob->track = target;
  ob->trackflag = 2;
  ob->upflag = 1;
  // An existing track-to constraint, present to show that the new one is appended and not swapped
  // in, and to see what happens to its axes.
  bConstraint *old = test_constraint_add(&ob->constraints, CONSTRAINT_TYPE_TRACKTO, "Old");
  patch_in_memory(main, 227, 0);
  EXPECT_EQ(ob->track, nullptr);
  ASSERT_EQ(QVI_list_count(&ob->constraints), 2);
  const bConstraint *con = static_cast<const bConstraint *>(ob->constraints.last);
  EXPECT_STREQ(con->name, "AutoTrack");
  EXPECT_EQ(con->type, CONSTRAINT_TYPE_TRACKTO);
  const TestTrackTo *data = static_cast<const TestTrackTo *>(con->data);
  EXPECT_EQ(data->tar, target);
  EXPECT_EQ(data->track, 2);
  EXPECT_EQ(data->up, 1);
  // The old constraint was created with zeroed settings, so this 2 can only be the object's
  // trackflag: track-to constraints that were already there receive the object's axes too.
  EXPECT_EQ(static_cast<const TestTrackTo *>(old->data)->track, 2);
  // Empties the list so that the second patch, on the same object, is expected to leave exactly
  // one constraint.
  free_constraints(ob);

  /* Before 252.2 the same conversion runs again for documents of 250 and later. */
  ob->track = target;
  patch_in_memory(main, 252, 1);
  EXPECT_EQ(ob->track, nullptr);
  ASSERT_EQ(QVI_list_count(&ob->constraints), 1);
  EXPECT_STREQ(static_cast<const bConstraint *>(ob->constraints.first)->name, "AutoTrack");
  free_constraints(ob);
}

// The conversion can make its constraint only through the hooks. With none installed it must leave
// the track pointer as it was, so the relation between the objects is kept instead of being
// dropped with nothing in its place.
TEST_F(VersionConversions, WithoutConstraintHooksTheTrackObjectStays)
{
  Object *target = add_object("Target");
  Object *ob = add_object("Ob");
  ob->track = target;
  patch_in_memory(main, 227, 0);
  EXPECT_EQ(ob->track, target);
  EXPECT_EQ(ob->constraints.first, nullptr);
  // Drops the link between the two objects before TearDown destroys the main that owns both.
  ob->track = nullptr;
}

/* ---------------------------------------------------------------------- */
/* 230 to 242                                                              */

TEST_F(VersionConversions, BoneRadiiFromTheirLength)
{
  // A plain list on the stack is enough, since the function works on a bone list and needs no
  // main; the bones therefore have to be freed here as well.
  ListBase bones = {nullptr, nullptr};
  Bone *bone = MEM_calloc_struct<Bone>("test bone");
  bone->length = 2.0f;
  bone->dist = 0.3f;
  QVI_list_push_back(&bones, bone);
  Bone *child = MEM_calloc_struct<Bone>("test bone");
  child->length = 1.0f;
  // A bone that already has a radius keeps both as they are: the tail stays 0 and is not filled in
  // with 0.1. The parent has neither, so its length of 2 gives a head of 0.5, a quarter of the
  // length, and a tail of 0.2, a tenth of it.
  child->rad_head = 0.4f;
  QVI_list_push_back(&bone->childbase, child);
  qvo_version_bone_radius(&bones);
  EXPECT_FLOAT_EQ(bone->rad_head, 0.5f);
  EXPECT_FLOAT_EQ(bone->rad_tail, 0.2f);
  EXPECT_FLOAT_EQ(bone->dist, 0.0f);
  EXPECT_FLOAT_EQ(child->rad_head, 0.4f);
  EXPECT_FLOAT_EQ(child->rad_tail, 0.0f);
  // The child list's head lives inside the parent bone, so the children must go before the
  // parent's memory is freed.
  QVI_list_free_links(&bone->childbase);
  QVI_list_free_links(&bones);
}

TEST_F(VersionConversions, ShapeKeysAreSortedInOnePassWithOneWarning)
{
  Key *key = add<Key>(ID_KE, "Key");
  // In the order 3, 1, 2 two blocks stand behind a larger one, so the pass has more than one thing
  // to move and still must print its warning just once.
  for (short code : {3, 1, 2}) {
    KeyBlock *kb = MEM_calloc_struct<KeyBlock>("test keyblock");
    kb->adrcode = code;
    QVI_list_push_back(&key->block, kb);
  }
  testing::internal::CaptureStdout();
  qvo_version_sort_shape_keys(main);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "warning, shape keys were sorted incorrect, fixed it!\n");
  std::vector<int> order;
  for (KeyBlock *kb : qvo_list<KeyBlock>(key->block)) {
    order.push_back(kb->adrcode);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // A second run over the sorted list must stay silent, which shows that the first run finished
  // the job and that the warning depends on an actual move.
  testing::internal::CaptureStdout();
  qvo_version_sort_shape_keys(main);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(VersionConversions, OldMeshArraysBecomeLayers)
{
  Mesh *me = legacy_mesh(*this, 3, 1);
  me->mface[0] = {0, 1, 2, 0, 0, 0, 0};
  me->mvert[2].co[0] = 5.0f;
  me->tface = MEM_calloc_array<TFace>(1, "test tface");
  me->tface[0].uv[2][1] = 0.5f;
  me->tface[0].col[1] = 0x11223344;
  me->tface[0].mode = 9;
  // Called directly and not through patch_in_memory, so no other rule can alter the values before
  // they are checked.
  qvo_version_mesh_custom_data(me);
  EXPECT_EQ(me->tface, nullptr);
  // The mesh's own pointer must be the layer's data and not a second copy; two separate arrays
  // would let edits through one go unseen through the other, and leave it unclear who frees which.
  EXPECT_EQ(CustomData_active_layer_data(&me->vdata, CDMVert), me->mvert);
  EXPECT_FLOAT_EQ(me->mvert[2].co[0], 5.0f);
  ASSERT_NE(me->mtface, nullptr);
  ASSERT_NE(me->mcol, nullptr);
  EXPECT_FLOAT_EQ(me->mtface[0].uv[2][1], 0.5f);
  EXPECT_EQ(me->mtface[0].mode, 9);
  // Compares the colour as the raw 32 bits that were stored. Going through memcpy avoids reading
  // an MCol through a pointer to another type, and the test does not depend on which byte is which
  // channel.
  unsigned int word;
  std::memcpy(&word, &me->mcol[1], sizeof(word));
  EXPECT_EQ(word, 0x11223344u);
  // The index is checked before use because it addresses the layer array; a missing layer must end
  // the test here instead of reading in front of the array.
  const int uv = CustomData_index_of_first_layer(&me->fdata, CDMTFace);
  ASSERT_GE(uv, 0);
  EXPECT_STREQ(me->fdata.layers[uv].name, "UVTex");
  const int col = CustomData_index_of_first_layer(&me->fdata, CDMCol);
  ASSERT_GE(col, 0);
  EXPECT_STREQ(me->fdata.layers[col].name, "Col");
}

/* The fixed arrays a document of the old format stores for one mesh, by element. */
struct FixedArrays {
  // The first deform vertex holds the address of the weights buffer, so one of these may be moved,
  // which keeps a vector's buffer, but not copied: a copy would get a new weights buffer while its
  // deform vertex still named the old one. Nor may the weights grow once that address is stored.
  std::vector<MVert> verts;
  std::vector<MEdge> edges;
  std::vector<MFace> faces;
  std::vector<TFace> tfaces;
  std::vector<MCol> cols;
  std::vector<MSticky> sticky;
  std::vector<MDeformVert> dverts;
  std::vector<MDeformWeight> weights; /* the weights of the first deform vertex */
};

// Gives nearly every element values of its own, so that a record copied to the wrong place shows.
// The vertices are (0,0), (1,0), (0,1), (1,1) with heights 0, 0.25, 0.5, 0.75. Without with_tfaces
// the face records are left empty, which makes the plain colours the only colour source.
FixedArrays square_arrays(bool with_tfaces)
{
  FixedArrays a;
  for (int i = 0; i < 4; i++) {
    MVert v = {};
    v.co[0] = float(i & 1);
    v.co[1] = float(i >> 1);
    v.co[2] = 0.25f * float(i);
    a.verts.push_back(v);
    // Edge i runs to the next vertex and the modulo closes the ring, 3 back to 0. The last value
    // is the edge's index, a flag the reading test can recognise it by.
    a.edges.push_back({i, (i + 1) % 4, 0, 0, short(i)});
    a.sticky.push_back({{0.5f * float(i), 1.0f}});
    a.dverts.push_back({});
  }
  a.faces.push_back({0, 1, 2, 3, 1, 0, 0});
  // A triangle beside the quad above: it shares the edges 2-3 and 3-0 with it and adds 0-2. The
  // fifth values, 1 and 2, tell the two faces apart.
  a.faces.push_back({0, 2, 3, 0, 2, 0, 0});
  for (int f = 0; f < 2; f++) {
    if (with_tfaces) {
      TFace tf = {};
      // The first face gets 0.5, 0x11223344 and mode 9, the second 1.5, 0x11223345 and mode 17;
      // the reading test checks the second, which catches a conversion that repeats the first
      // record.
      tf.uv[2][1] = 0.5f + float(f);
      tf.col[1] = 0x11223344 + f;
      tf.mode = short(9 + 8 * f);
      a.tfaces.push_back(tf);
    }
    // Four corners per face, red 10 * f + c, so entry 7 (second face, last corner) has red 13.
    // These are present even with face records, where the colours of the face records have to win.
    for (int c = 0; c < 4; c++) {
      a.cols.push_back({255, (unsigned char)(10 * f + c), 7, 8});
    }
  }
  a.weights = {{3, 0.75f}, {5, 0.25f}};
  a.dverts[0].totweight = 2;
  // Only the first deform vertex has weights; the others keep a null pointer and a count of 0, and
  // must come back that way.
  store_address(a.dverts[0].dw, a.weights.data());
  return a;
}

/* The blocks of arrays, the mesh record of me pointing at them: the arrays' own addresses stand
 * in for the addresses the old program stored. */
void store_fixed_arrays(Document &doc, const Mesh *me, FixedArrays &a)
{
  using qvo_obtest::struct_block;
  // The record is the mesh as it stands inside the parsed document, not the mesh in memory, which
  // keeps its null array pointers. New blocks are gathered separately and inserted once record is
  // no longer needed, so the insertion cannot disturb this pointer while it is in use.
  Mesh *record = record_of<Mesh>(block_of(doc, me));
  std::vector<Block> blocks;
  auto add = [&](auto &array, auto *&field, const char *struct_name) {
    // An absent array leaves no block and no address in the record, as for a mesh that never had
    // one.
    if (array.empty()) {
      return;
    }
    // The field and the block are given the same address. That match is how reading finds the
    // block again, so the two must be taken from one unchanged buffer.
    store_address(field, array.data());
    blocks.push_back(struct_block(struct_name, array.data(), array.size() * sizeof(array[0]),
                                  array.data(), int(array.size())));
  };
  add(a.verts, record->mvert, "MVert");
  add(a.edges, record->medge, "MEdge");
  add(a.faces, record->mface, "MFace");
  add(a.tfaces, record->tface, "TFace");
  add(a.cols, record->mcol, "MCol");
  add(a.sticky, record->msticky, "MSticky");
  add(a.dverts, record->dvert, "MDeformVert");
  // The mesh record has no field for the weights; they are reached through the address in the
  // first deform vertex, so their block is added without going through the helper above.
  blocks.push_back(struct_block("MDeformWeight", a.weights.data(),
                                a.weights.size() * sizeof(MDeformWeight), a.weights.data(),
                                int(a.weights.size())));
  qvo_obtest::insert_after(doc, me, blocks);
}

/* A document of version holding the meshes "Faces" and "Colours" with the given element counts
 * (vertices, edges, faces) and their fixed arrays, read back. */
Main *read_fixed_arrays(VersioningFixture &fx, FixedArrays &faces, FixedArrays &colours,
                        const std::array<int, 3> &counts, int version)
{
  // The meshes are written with element counts but no arrays. The arrays are added to the document
  // afterwards, so the counts can be set freely, even larger than what the arrays hold.
  for (const char *name : {"Faces", "Colours"}) {
    Mesh *me = fx.add<Mesh>(ID_ME, name);
    me->totvert = counts[0];
    me->totedge = counts[1];
    me->totface = counts[2];
  }
  Document doc = parse_document(fx.write_undo());
  // Looked up in the fixture's own main, because the document's blocks are found by the addresses
  // the meshes had when they were written.
  store_fixed_arrays(doc, block<Mesh>(fx.main, ID_ME, "Faces"), faces);
  store_fixed_arrays(doc, block<Mesh>(fx.main, ID_ME, "Colours"), colours);
  testing::internal::CaptureStdout();
  Main *m = fx.read(with_version(serialize(doc), version, 0));
  testing::internal::GetCapturedStdout();
  return m;
}

// Null when the set has no layer of that type, which the tests use to check that a layer was
// dropped or never made; callers test the result before they index it.
template <typename T> const T *layer(const CustomData &set, int type)
{
  return static_cast<const T *>(CustomData_active_layer_data(&set, type));
}

TEST_F(VersionConversions, OldDocumentMeshArraysSurviveReading)
{
  /* Before 243 the version conversions make the layers; later documents that still hold the
   * arrays get them on reading. */
  for (const int version : {241, 245, 250}) {
    SCOPED_TRACE(version);
    // A loop inside one test gets no fresh fixture from the framework, so it is rebuilt by hand
    // for each version; otherwise a second pair of "Faces" and "Colours" would be added to the
    // main of the previous round.
    TearDown();
    SetUp();
    FixedArrays faces = square_arrays(true), colours = square_arrays(false);
    Main *m = read_fixed_arrays(*this, faces, colours, {4, 4, 2}, version);
    ASSERT_NE(m, nullptr);

    for (const char *name : {"Faces", "Colours"}) {
      SCOPED_TRACE(name);
      const Mesh *me = block<Mesh>(m, ID_ME, name);
      ASSERT_NE(me, nullptr);
      // A block name starts with its two-character code, so index 2 is the first letter of the
      // name given: 'F' for "Faces", 'C' for "Colours".
      const FixedArrays &a = me->id.name[2] == 'F' ? faces : colours;
      EXPECT_EQ(me->totvert, 4);
      EXPECT_EQ(me->totedge, 4);
      EXPECT_EQ(me->totface, 2);
      EXPECT_EQ(me->tface, nullptr);
      const MVert *mvert = layer<MVert>(me->vdata, CDMVert);
      const MEdge *medge = layer<MEdge>(me->edata, CDMEdge);
      const MFace *mface = layer<MFace>(me->fdata, CDMFace);
      const MSticky *sticky = layer<MSticky>(me->vdata, CDMSticky);
      const MDeformVert *dvert = layer<MDeformVert>(me->vdata, CDMDeformVert);
      const MCol *mcol = layer<MCol>(me->fdata, CDMCol);
      ASSERT_TRUE(mvert && medge && mface && sticky && dvert && mcol);
      // After reading, the mesh's direct pointers must have been refreshed to the layers' data;
      // left at the old stored address they would point at no memory of this main.
      EXPECT_EQ(me->mvert, mvert);
      EXPECT_EQ(me->mface, mface);
      EXPECT_EQ(me->dvert, dvert);
      for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(mvert[i].co[2], a.verts[size_t(i)].co[2]) << i;
        EXPECT_EQ(medge[i].v2, a.edges[size_t(i)].v2) << i;
        EXPECT_EQ(medge[i].flag, a.edges[size_t(i)].flag) << i;
        EXPECT_FLOAT_EQ(sticky[i].co[0], a.sticky[size_t(i)].co[0]) << i;
      }
      for (int f = 0; f < 2; f++) {
        EXPECT_EQ(mface[f].v3, a.faces[size_t(f)].v3) << f;
        EXPECT_EQ(mface[f].mat_nr, a.faces[size_t(f)].mat_nr) << f;
      }
      ASSERT_EQ(dvert[0].totweight, 2);
      // The stored weights address must have been resolved to the block that was read. The second
      // entry, group 5 with 0.25, shows that the whole block came in and not just its first
      // record.
      ASSERT_NE(dvert[0].dw, nullptr);
      EXPECT_EQ(dvert[0].dw[1].def_nr, 5);
      EXPECT_FLOAT_EQ(dvert[0].dw[1].weight, 0.25f);
      EXPECT_EQ(dvert[1].dw, nullptr);
      if (a.tfaces.empty()) {
        EXPECT_EQ(layer<MTFace>(me->fdata, CDMTFace), nullptr);
        // Without face records the plain colours are kept in order: entry 7 still has red 13. The
        // UV layer must be absent, since nothing in this mesh could supply it.
        EXPECT_EQ(mcol[7].r, a.cols[7].r);
        EXPECT_EQ(mcol[5].g, 7);
        continue;
      }
      /* Old face records bring the UV layer and the colours. */
      const MTFace *mtface = layer<MTFace>(me->fdata, CDMTFace);
      ASSERT_NE(mtface, nullptr);
      EXPECT_FLOAT_EQ(mtface[1].uv[2][1], 1.5f);
      EXPECT_EQ(mtface[1].mode, 17);
      unsigned int word;
      // Second face, corner 1, at four colours a face. The word is that of the face record, so the
      // plain colour stored for the same corner, with red 11, has been passed over.
      std::memcpy(&word, &mcol[4 + 1], sizeof(word));
      EXPECT_EQ(word, 0x11223345u);
    }
  }
}

TEST_F(VersionConversions, OldMeshArraysShorterThanTheirCountsAreCut)
{
  /* Counts beyond every array and side arrays shorter than the elements, through the oldest
   * conversions that touch mesh arrays, the edge building, the layer building and reading. */
  for (const int version : {106, 200, 230, 241, 245}) {
    SCOPED_TRACE(version);
    TearDown();
    SetUp();
    FixedArrays faces = square_arrays(true), colours = square_arrays(false);
    // Erases the tail in place. The size asked for must not exceed the array's, hence the std::min
    // for the face records, which are empty for "Colours". Erasing does not move the buffer, so
    // addresses taken later are still those of the remaining elements.
    auto cut = [](auto &array, size_t size) { array.erase(array.begin() + long(size), array.end()); };
    for (FixedArrays *a : {&faces, &colours}) {
      // The vertices, edges and faces stay complete, while two deform vertices and one sticky
      // record are left for four vertices, three colours for eight corners, and one face record
      // for two faces.
      cut(a->dverts, 2);
      cut(a->sticky, 1);
      cut(a->cols, 3);
      cut(a->tfaces, std::min<size_t>(a->tfaces.size(), 1));
    }
    // Claims 100 vertices, 50 edges and 40 faces where the arrays hold 4, 4 and 2, so any rule
    // that loops over a stored count without cutting it would run off the end of its array.
    Main *m = read_fixed_arrays(*this, faces, colours, {100, 50, 40}, version);
    ASSERT_NE(m, nullptr);

    for (const char *name : {"Faces", "Colours"}) {
      SCOPED_TRACE(name);
      const Mesh *me = block<Mesh>(m, ID_ME, name);
      ASSERT_NE(me, nullptr);
      EXPECT_EQ(me->totvert, 4);
      EXPECT_EQ(me->totface, 2);
      // Four when the stored edges are used; at most five when they are built from the faces,
      // because the quad has four sides and the triangle adds just the diagonal 0-2 to them.
      EXPECT_LE(me->totedge, 5);
      EXPECT_NE(layer<MVert>(me->vdata, CDMVert), nullptr);
      EXPECT_NE(layer<MFace>(me->fdata, CDMFace), nullptr);
      /* Too short for their elements: dropped, the weights with them. */
      EXPECT_EQ(layer<MDeformVert>(me->vdata, CDMDeformVert), nullptr);
      EXPECT_EQ(layer<MSticky>(me->vdata, CDMSticky), nullptr);
      const MTFace *mtface = layer<MTFace>(me->fdata, CDMTFace);
      if (me->id.name[2] == 'F') {
        ASSERT_NE(mtface, nullptr);
        // The second face had no old record, so its UV entry is the zeroed one, not the mode 17
        // that the missing record would have given. The layer is still made for both faces.
        EXPECT_EQ(mtface[1].mode, 0);
      }
      else {
        EXPECT_EQ(mtface, nullptr);
      }
    }
  }
}

TEST_F(VersionConversions, LayerNamesCountNamedLayersToo)
{
  Mesh *me = add<Mesh>(ID_ME, "Mesh");
  me->totface = 1;
  // The face layer comes before the UV layers in the set, so UV layers are addressed from the
  // first index found and not from 0.
  CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 1);
  CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, 1);
  CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, 1);
  CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, 1);
  const int first = CustomData_index_of_first_layer(&me->fdata, CDMTFace);
  QVI_str_copy_bounded(me->fdata.layers[first].name, "Mine", sizeof(me->fdata.layers[first].name));
  /* A mesh whose face set has layers keeps them; its old records are still freed. */
  me->tface = MEM_calloc_array<TFace>(1, "test tface");
  qvo_version_mesh_custom_data(me);
  EXPECT_EQ(me->tface, nullptr);
  EXPECT_STREQ(me->fdata.layers[first].name, "Mine");
  // The number is the layer's position among the UV layers, with the named one counted: the second
  // gets .001 and the third .002. If named layers were skipped, the second would be plain "UVTex"
  // instead.
  EXPECT_STREQ(me->fdata.layers[first + 1].name, "UVTex.001");
  EXPECT_STREQ(me->fdata.layers[first + 2].name, "UVTex.002");
}

namespace
{

const std::vector<ConversionCase> &cases_230_242()
{
  static const std::vector<ConversionCase> cases = {
      {"= 241: the compositor image becomes the viewer image", 241, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         // The block's name and the image's own name both say "Compositor", and both must change:
         // the check finds the block under its new name first. The 240 row pairs with this one,
         // since the rename holds for exactly 241 and must not touch the version before it.
         Image *ima = fx.add<Image>(ID_IM, "Compositor");
         QVI_str_copy_bounded(ima->name, "Compositor", sizeof(ima->name));
       },
       [](Main *m) {
         const Image *ima = block<Image>(m, ID_IM, "Viewer Node");
         ASSERT_NE(ima, nullptr);
         EXPECT_STREQ(ima->name, "Viewer Node");
         /* The ≤ 242 image rule then sees a viewer. */
         EXPECT_EQ(ima->source, 5);
         EXPECT_EQ(ima->type, 5);
       }},
      {"240: the compositor image keeps its name", 240, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         Image *ima = fx.add<Image>(ID_IM, "Compositor");
         QVI_str_copy_bounded(ima->name, "Compositor", sizeof(ima->name));
       },
       [](Main *m) {
         const Image *ima = block<Image>(m, ID_IM, "Compositor");
         ASSERT_NE(ima, nullptr);
         EXPECT_STREQ(ima->name, "Compositor");
         EXPECT_EQ(ima->source, 1);
       }},
      {"<= 231: grid flags, <= 242: grid subdivisions of 3D views", 231, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         // Two views in one area, one with zeroed grid settings and one with its own. The
         // defaults, flags 7 and 10 subdivisions, may go only into the zeroed one.
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 200, 100, 0);
         VersioningFixture::add_space<View3D>(area, SPACE_VIEW3D);
         View3D *set = VersioningFixture::add_space<View3D>(area, SPACE_VIEW3D);
         set->gridflag = 8;
         set->gridsubdiv = 4;
       },
       [](Main *m) {
         const ScrArea *area = static_cast<ScrArea *>(block<bScreen>(m, ID_SR, "Screen")->areabase.first);
         const View3D *unset = static_cast<View3D *>(area->spacedata.first);
         EXPECT_EQ(unset->gridflag, 7);
         EXPECT_EQ(unset->gridsubdiv, 10);
         EXPECT_EQ(unset->next->gridflag, 8);
         EXPECT_EQ(unset->next->gridsubdiv, 4);
       }},
      {"232: grid flags stay", 232, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 200, 100, 0);
         VersioningFixture::add_space<View3D>(area, SPACE_VIEW3D);
       },
       [](Main *m) {
         const ScrArea *area = static_cast<ScrArea *>(block<bScreen>(m, ID_SR, "Screen")->areabase.first);
         // The two grid rules have different limits. At 232 the flag rule no longer applies, so 0
         // stays, while the subdivision rule, good up to 242, still fills in 10.
         EXPECT_EQ(static_cast<View3D *>(area->spacedata.first)->gridflag, 0);
         EXPECT_EQ(static_cast<View3D *>(area->spacedata.first)->gridsubdiv, 10);
       }},
      {"<= 242: copy-rotation constraints without axes take all three", 242, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob");
         VersioningFixture::add_constraint<bRotateLikeConstraint>(&ob->constraints,
                                                                  CONSTRAINT_TYPE_ROTLIKE);
         // One axis chosen already, flag 2, has to survive; only a constraint with no axis at all
         // gets the value 7.
         bConstraint *y_only = VersioningFixture::add_constraint<bRotateLikeConstraint>(
             &ob->constraints, CONSTRAINT_TYPE_ROTLIKE);
         static_cast<bRotateLikeConstraint *>(y_only->data)->flag = 2;
         Object *arm = fx.add_object("Arm", OB_ARMATURE);
         // Constraints also sit on the channels of a pose, in lists of their own, so the rule has
         // to walk these as well as the object's list.
         arm->pose = MEM_calloc_struct<bPose>("test pose");
         bPoseChannel *pchan = MEM_calloc_struct<bPoseChannel>("test channel");
         QVI_list_push_back(&arm->pose->chanbase, pchan);
         VersioningFixture::add_constraint<bRotateLikeConstraint>(&pchan->constraints,
                                                                  CONSTRAINT_TYPE_ROTLIKE);
       },
       [](Main *m) {
         // Fatal assertions cannot be used in a function that returns a value, so a missing
         // constraint or record is reported by EXPECT and returned as -1, which no caller expects
         // and which therefore fails the comparison too.
         auto flag = [](const ListBase &constraints, int n) {
           const bConstraint *con = static_cast<bConstraint *>(QVI_list_link_at(&constraints, n));
           EXPECT_NE(con, nullptr);
           EXPECT_NE(con ? con->data : nullptr, nullptr);
           return con && con->data ? static_cast<bRotateLikeConstraint *>(con->data)->flag : -1;
         };
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         EXPECT_EQ(flag(ob->constraints, 0), 7);
         EXPECT_EQ(flag(ob->constraints, 1), 2);
         const bPose *pose = block<Object>(m, ID_OB, "Arm")->pose;
         ASSERT_NE(pose, nullptr);
         ASSERT_NE(pose->chanbase.first, nullptr);
         EXPECT_EQ(flag(static_cast<bPoseChannel *>(pose->chanbase.first)->constraints, 0), 7);
       }},
      {"<= 241: blur storage from the node settings of compositing trees", 241, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->nodetree = MEM_calloc_struct<bNodeTree>("test tree");
         sce->nodetree->type = NTREE_COMPOSIT;
         // The old settings lie in the node's two custom fields. For type 211 they become sizes 3
         // and 4 with filter type 2, for type 215 they become 32 samples and a maximum speed of 5
         // with factor 1.
         add_node(sce->nodetree, 211, 3)->custom2 = 4;
         add_node(sce->nodetree, 215, 32)->custom2 = 5;
         NodeBlurData *kept = MEM_calloc_struct<NodeBlurData>("test storage");
         kept->sizex = 9;
         // A node that has storage must keep it: size 9 stays, although its custom field says 3
         // and would give 3 if the rule ran on it.
         add_node(sce->nodetree, 211, 3, kept);
         bNodeTree *group = fx.add<bNodeTree>(ID_NT, "Group");
         group->type = NTREE_COMPOSIT;
         add_node(group, 211, 2);
         bNodeTree *shader = fx.add<bNodeTree>(ID_NT, "Shader");
         shader->type = NTREE_SHADER;
         add_node(shader, 211, 2);
       },
       [](Main *m) {
         bNodeTree *comp = block<Scene>(m, ID_SC, "Scene")->nodetree;
         const std::vector<bNode *> nodes = nodes_of(comp);
         ASSERT_EQ(nodes.size(), 3u);
         const NodeBlurData *blur = static_cast<NodeBlurData *>(nodes[0]->storage);
         const NodeBlurData *vecblur = static_cast<NodeBlurData *>(nodes[1]->storage);
         ASSERT_TRUE(blur && vecblur);
         EXPECT_EQ(blur->sizex, 3);
         EXPECT_EQ(blur->sizey, 4);
         EXPECT_EQ(blur->filtertype, 2);
         EXPECT_EQ(vecblur->samples, 32);
         EXPECT_EQ(vecblur->maxspeed, 5);
         EXPECT_FLOAT_EQ(vecblur->fac, 1.0f);
         EXPECT_EQ(vecblur->filtertype, 0);
         EXPECT_EQ(static_cast<NodeBlurData *>(nodes[2]->storage)->sizex, 9);
         // The nodes came from the case and the new storage from the conversion, so the check
         // releases both once it has read what it needs.
         free_node_tree_contents(comp);
         bNodeTree *group = block<bNodeTree>(m, ID_NT, "Group");
         ASSERT_NE(static_cast<bNode *>(group->nodes.first)->storage, nullptr);
         free_node_tree_contents(group);
         bNodeTree *shader = block<bNodeTree>(m, ID_NT, "Shader");
         EXPECT_EQ(static_cast<bNode *>(shader->nodes.first)->storage, nullptr);
         free_node_tree_contents(shader);
       }},
      {"<= 242: hue saturation value and geometry node storage", 242, 3, IN_MEMORY,
       [](VersioningFixture &fx) {
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->nodetree = MEM_calloc_struct<bNodeTree>("test tree");
         sce->nodetree->type = NTREE_COMPOSIT;
         // Only a missing value is filled in: val 0 becomes 1 with the hue of 0.5 untouched, and
         // the second node's val of 0.5 is kept.
         NodeHueSat *dark = MEM_calloc_struct<NodeHueSat>("test storage");
         dark->hue = 0.5f;
         add_node(sce->nodetree, 219, 0, dark);
         NodeHueSat *half = MEM_calloc_struct<NodeHueSat>("test storage");
         half->val = 0.5f;
         add_node(sce->nodetree, 219, 0, half);
         /* A damaged document's smaller record is left alone. */
         add_node(sce->nodetree, 219, 0, MEM_calloc_struct<NodeTwoFloats>("test storage"));
         add_node(sce->nodetree, 108);
         bNodeTree *group = fx.add<bNodeTree>(ID_NT, "Group");
         group->type = NTREE_SHADER;
         add_node(group, 108);
         Material *ma = fx.add<Material>(ID_MA, "Mat");
         // This tree is embedded in its material and is not in the main's list of node trees, so
         // the rule reaches it only by going through the materials.
         ma->nodetree = MEM_calloc_struct<bNodeTree>("test tree");
         add_node(ma->nodetree, 108);
       },
       [](Main *m) {
         bNodeTree *comp = block<Scene>(m, ID_SC, "Scene")->nodetree;
         const std::vector<bNode *> nodes = nodes_of(comp);
         ASSERT_EQ(nodes.size(), 4u);
         EXPECT_FLOAT_EQ(static_cast<NodeHueSat *>(nodes[0]->storage)->val, 1.0f);
         EXPECT_FLOAT_EQ(static_cast<NodeHueSat *>(nodes[0]->storage)->hue, 0.5f);
         EXPECT_FLOAT_EQ(static_cast<NodeHueSat *>(nodes[1]->storage)->val, 0.5f);
         EXPECT_FLOAT_EQ(static_cast<NodeTwoFloats *>(nodes[2]->storage)->y, 0.0f);
         EXPECT_EQ(nodes[3]->storage, nullptr); /* geometry storage is for shader trees */
         free_node_tree_contents(comp);
         for (bNodeTree *shader : {block<bNodeTree>(m, ID_NT, "Group"),
                                   block<Material>(m, ID_MA, "Mat")->nodetree}) {
           const bNode *geometry = static_cast<bNode *>(shader->nodes.first);
           ASSERT_NE(geometry->storage, nullptr);
           // The storage is an untyped pointer, so the block's length is the way to tell that a
           // record of the right struct was allocated.
           EXPECT_EQ(MEM_block_length(geometry->storage), sizeof(NodeGeometry));
           free_node_tree_contents(shader);
         }
       }},
      {"<= 242.2: image users of image and viewer nodes", 242, 2, IN_MEMORY,
       [](VersioningFixture &fx) {
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->nodetree = MEM_calloc_struct<bNodeTree>("test tree");
         sce->nodetree->type = NTREE_COMPOSIT;
         // The old animation record turns into an image user: 10 frames, start frame 3, cyclic on,
         // and offset 3, one less than its nr of 4. The nodes without a record, 201 and 240, get
         // one that starts at frame 1.
         NodeImageAnim *anim = MEM_calloc_struct<NodeImageAnim>("test storage");
         anim->frames = 10;
         anim->sfra = 3;
         anim->nr = 4;
         anim->cyclic = 1;
         add_node(sce->nodetree, 220, 0, anim);
         add_node(sce->nodetree, 201);
         add_node(sce->nodetree, 240);
         add_node(sce->nodetree, 211);
         bNodeTree *shader = fx.add<bNodeTree>(ID_NT, "Shader");
         shader->type = NTREE_SHADER;
         add_node(shader, 201);
       },
       [](Main *m) {
         bNodeTree *comp = block<Scene>(m, ID_SC, "Scene")->nodetree;
         const std::vector<bNode *> nodes = nodes_of(comp);
         ASSERT_EQ(nodes.size(), 4u);
         for (int i = 0; i < 3; i++) {
           ASSERT_NE(nodes[size_t(i)]->storage, nullptr) << i;
           // Matters most for the first node, whose old record has to be replaced by a new block;
           // reusing it would leave the wrong struct behind the cast below.
           ASSERT_EQ(MEM_block_length(nodes[size_t(i)]->storage), sizeof(ImageUser)) << i;
           const ImageUser *iuser = static_cast<ImageUser *>(nodes[size_t(i)]->storage);
           EXPECT_EQ(iuser->fie_ima, 2) << i;
           EXPECT_EQ(iuser->ok, 1) << i;
           EXPECT_EQ(iuser->sfra, i == 0 ? 3 : 1) << i;
         }
         const ImageUser *from_anim = static_cast<ImageUser *>(nodes[0]->storage);
         EXPECT_EQ(from_anim->frames, 10);
         EXPECT_EQ(from_anim->offset, 3);
         EXPECT_EQ(from_anim->cycl, 1);
         // Type 211 takes no image user, and the blur rule that would give it storage ends at 241,
         // so at 242.2 it stays empty.
         EXPECT_EQ(nodes[3]->storage, nullptr);
         free_node_tree_contents(comp);
         bNodeTree *shader = block<bNodeTree>(m, ID_NT, "Shader");
         EXPECT_EQ(static_cast<bNode *>(shader->nodes.first)->storage, nullptr);
         free_node_tree_contents(shader);
       }},
      {"241: a tall border render scales the camera lens", 241, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         Camera *cam = fx.add<Camera>(ID_CA, "Cam");
         cam->lens = 35.0f;
         Object *camob = fx.add_object("CamOb", OB_CAMERA);
         camob->data = cam;
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->camera = camob;
         // Together with the parts this makes the lens change: 4 parts of 100 give a full width of
         // 400, and as the height is twice the width, the lens goes from 35 to 35 * 100 / 200 =
         // 17.5.
         sce->r.mode = 0x400;
         sce->r.xsch = 100;
         sce->r.ysch = 200;
         sce->r.xparts = 4;
         sce->r.yparts = 4;
       },
       [](Main *m) {
         EXPECT_EQ(block<Scene>(m, ID_SC, "Scene")->r.xsch, 400);
         EXPECT_FLOAT_EQ(block<Camera>(m, ID_CA, "Cam")->lens, 17.5f);
       }},
  };
  return cases;
}

} // namespace

TEST_F(VersionConversions, From230To242)
{
  run_conversions(*this, cases_230_242());
}

TEST_F(VersionConversions, SubVersionRowsOf242)
{
  // For a sub-version, whether each of three defaults is still applied. Going up from 2, one
  // default drops out at each step, which pins the limits to 242.3, 242.4 and 242.5.
  struct Row {
    int sub;
    bool image, bake, joint;
  };
  const Row rows[] = {{2, true, true, true}, {3, false, true, true}, {4, false, false, true},
                      {5, false, false, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.sub);
    TearDown();
    SetUp();
    Scene *sce = add<Scene>(ID_SC, "Scene");
    // Allocated by hand, because the joint limit is stored in it and the last check reads it on
    // every row, including those where no rule would have written there.
    sce->toolsettings = MEM_calloc_struct<ToolSettings>("test tool settings");
    Image *ima = add<Image>(ID_IM, "Image");
    patch_in_memory(main, 242, row.sub);
    // Compares the outcome with the expected yes or no, so a row fails both when its default is
    // missing and when it is applied one sub-version too late.
    EXPECT_EQ(ima->gen_x == 256, row.image);
    EXPECT_EQ(sce->r.bake_osa == 5, row.bake);
    EXPECT_EQ(sce->toolsettings->jointrilimit == 0.8f, row.joint);
  }
}

/* ---------------------------------------------------------------------- */
/* 250 to 252                                                              */

TEST_F(VersionConversions, MaterialBitsFromTheOldSlotBits)
{
  Object *ob = add_object("Ob");
  ob->totcol = 12;
  // In binary 1010 0000 0101, bits 0, 2, 9 and 11. The conversion spreads them over an array with
  // one entry per slot, and two of them lie above bit 7 so that a loss of the high byte would
  // show. With 12 slots the highest is the last valid index.
  ob->colbits = 0x0A05;
  patch_in_memory(main, 249, 0);
  ASSERT_NE(ob->matbits, nullptr);
  for (int n = 0; n < 12; n++) {
    const bool set = n == 0 || n == 2 || n == 9 || n == 11;
    EXPECT_EQ(ob->matbits[n] != 0, set) << "slot " << n;
  }
}

TEST_F(VersionConversions, TextureMapFactorsPerChannel)
{
  // The function takes a whole slot array, so seventeen of the entries are null and have to be
  // skipped. The texture itself is on the stack and is changed in place.
  MTex *slots[18] = {};
  MTex mtex = {};
  // One old negate bit turns into a sign on each factor it stood for: for a material, bit 0x1
  // negates the colour, colour emission, time and blend factors. Other factors take the same size
  // but stay positive, such as colspecfac at 0.7.
  mtex.maptoneg = 0x1;
  mtex.colfac = 0.7f;
  mtex.varfac = 0.3f;
  slots[0] = &mtex;
  qvo_version_texture_map_factors(slots, QVO_MAP_MATERIAL);
  EXPECT_FLOAT_EQ(mtex.colfac, -0.7f);
  EXPECT_FLOAT_EQ(mtex.colemitfac, -0.7f);
  EXPECT_FLOAT_EQ(mtex.timefac, -0.3f);
  EXPECT_FLOAT_EQ(mtex.blendfac, -0.3f);
  EXPECT_FLOAT_EQ(mtex.colspecfac, 0.7f);
  EXPECT_FLOAT_EQ(mtex.alphafac, 0.3f);

  MTex world = {};
  world.maptoneg = 0x1;
  world.colfac = 0.7f;
  world.varfac = 0.3f;
  slots[0] = &world;
  // The same bit means something else for a world, so the kind passed in decides which factors are
  // negated, and colfac stays positive here.
  qvo_version_texture_map_factors(slots, QVO_MAP_WORLD);
  EXPECT_FLOAT_EQ(world.colfac, 0.7f);
}

TEST_F(VersionConversions, PoleAnglesInRadians)
{
  Object *ob = add_object("Ob");
  bConstraint *con = add_constraint<bKinematicConstraint>(&ob->constraints,
                                                          CONSTRAINT_TYPE_KINEMATIC);
  bKinematicConstraint *ik = static_cast<bKinematicConstraint *>(con->data);
  ik->poleangle = 90.0f;
  patch_in_memory(main, 249, 0);
  EXPECT_NEAR(ik->poleangle, 1.5708f, 1e-4f);
  /* A 250.13 document is already in radians. */
  patch_in_memory(main, 250, 13);
  EXPECT_NEAR(ik->poleangle, 1.5708f, 1e-4f);
}

TEST_F(VersionConversions, GravityBecomesASceneSetting)
{
  add<Scene>(ID_SC, "Scene");
  ParticleSettings *part = add<ParticleSettings>(ID_PA, "Part");
  // The particles' own downward acceleration becomes the scene's gravity. The settings then follow
  // it through a global gravity weight of 1, which is why they need an effector weights record for
  // the conversion to write into.
  part->acc[2] = -9.81f;
  part->effector_weights = MEM_calloc_struct<EffectorWeights>("test weights");
  patch_in_memory(main, 249, 0);
  const Scene *sce = block<Scene>(main, ID_SC, "Scene");
  EXPECT_FLOAT_EQ(sce->physics_settings.gravity[2], -9.81f);
  EXPECT_EQ(sce->physics_settings.flag, 1);
  EXPECT_FLOAT_EQ(part->effector_weights->global_gravity, 1.0f);
}

namespace
{

const std::vector<ConversionCase> &cases_defaults()
{
  static const std::vector<ConversionCase> cases = {
      {"230 to 242: defaults", 230, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         fx.add<Material>(ID_MA, "Mat")->mode = 1;
         Lamp *la = fx.add<Lamp>(ID_LA, "Lamp");
         // One side is set and the other is zero, so the check can tell filling in from
         // overwriting: area_size becomes 1 while this one stays 3.
         la->area_sizey = 3.0f;
         World *wrld = fx.add<World>(ID_WO, "World");
         // An exposure of 2 is expected back as a range of 0.5. The ambient occlusion colour set
         // below is reset to 0.
         wrld->exposure = 2.0f;
         wrld->aomode = 1;
         wrld->aocolor = 2;
         Camera *cam = fx.add<Camera>(ID_CA, "Cam");
         cam->lens = 32.0f;
         fx.add<Scene>(ID_SC, "Scene")->r.mode = 0x20000;
         fx.add<Group>(ID_GR, "Group");
       },
       [](Main *m) {
         const Material *ma = block<Material>(m, ID_MA, "Mat");
         EXPECT_FLOAT_EQ(ma->fresnel_tra_i, 1.25f);
         EXPECT_EQ(ma->ray_depth, 2);
         EXPECT_EQ(ma->pr_lamp, 3);
         EXPECT_FLOAT_EQ(ma->darkness, 1.0f);
         EXPECT_EQ(ma->mode & 0x3000000, 0x3000000);
         EXPECT_FLOAT_EQ(ma->shad_alpha, 1.0f);
         const Lamp *la = block<Lamp>(m, ID_LA, "Lamp");
         EXPECT_FLOAT_EQ(la->area_size, 1.0f);
         EXPECT_FLOAT_EQ(la->area_sizey, 3.0f);
         EXPECT_EQ(la->ray_samp, 1);
         EXPECT_EQ(la->buffers, 1);
         const World *wrld = block<World>(m, ID_WO, "World");
         EXPECT_FLOAT_EQ(wrld->range, 0.5f);
         EXPECT_FLOAT_EQ(wrld->aodist, 10.0f);
         // The case that starts from version 100 ends on engine 2, because a rule between the two
         // versions sets it; a document of 230 is past that rule and gets 5.
         EXPECT_EQ(wrld->physicsEngine, 5);
         EXPECT_EQ(wrld->aocolor, 0);
         const Camera *cam = block<Camera>(m, ID_CA, "Cam");
         EXPECT_FLOAT_EQ(cam->ortho_scale, 8.0f);
         EXPECT_EQ(cam->flag & 8, 8);
         EXPECT_FLOAT_EQ(cam->passepartalpha, 0.2f);
         const Scene *sce = block<Scene>(m, ID_SC, "Scene");
         // The case gives the scene no tool settings, so the conversions must have created them,
         // and the fields below can be read only if they did.
         ASSERT_NE(sce->toolsettings, nullptr);
         EXPECT_EQ(sce->toolsettings->cornertype, 1); /* set by ≤ 238, changed by ≤ 239 */
         EXPECT_EQ(sce->toolsettings->segments, 32);
         EXPECT_EQ(sce->r.filtertype, 5);
         EXPECT_EQ(sce->r.mode & 0x20000, 0);
         EXPECT_EQ(sce->r.xparts, 4);
         EXPECT_NE(sce->r.layers.first, nullptr);
         EXPECT_EQ(sce->r.threads, 1);
         // The low twenty bits, so a group that had no layers of its own is on twenty of them.
         EXPECT_EQ(block<Group>(m, ID_GR, "Group")->layer, 0xFFFFF);
       }},
      {"version < 250 to 252: defaults", 249, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         Material *ma = fx.add<Material>(ID_MA, "Mat");
         ma->mode = 0x28;
         ma->amb = 0.5f;
         fx.add<Mesh>(ID_ME, "Mesh");
         ParticleSettings *part = fx.add<ParticleSettings>(ID_PA, "Part");
         part->draw_as = 3;
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         // Three render and audio values that must turn up elsewhere: the dome resolution 6 in the
         // game data, the 8 samples as motion blur samples, and the volume 0.5 with the codec
         // settings.
         sce->r.domeres = 6;
         sce->r.osa = 8;
         sce->audio.main = 0.5f;
         World *wrld = fx.add<World>(ID_WO, "World");
         // The energy of 2 is halved to 1, and ao_env_energy gets the same size with a minus sign
         // for this mix type. The mix type itself becomes 3, and the ambient red of 1 is halved to
         // 0.5.
         wrld->aoenergy = 2.0f;
         wrld->aomix = 1;
         wrld->ambr = 1.0f;
         Object *ob = fx.add_object("Ob");
         ob->flag = 0x2000;
       },
       [](Main *m) {
         const Material *ma = block<Material>(m, ID_MA, "Mat");
         /* Halo (bit 0x20) wins over wire (bit 8); both bits are cleared. */
         EXPECT_EQ(ma->material_type, 1);
         EXPECT_EQ(ma->mode & 0x28, 0);
         EXPECT_FLOAT_EQ(ma->vol.stepsize, 0.2f);
         EXPECT_FLOAT_EQ(ma->vol.reflection, 1.0f);
         EXPECT_FLOAT_EQ(ma->vol.ms_spread, 0.2f);
         EXPECT_FLOAT_EQ(ma->amb, 1.0f);
         EXPECT_EQ(block<Mesh>(m, ID_ME, "Mesh")->drawflag, 67);
         const ParticleSettings *part = block<ParticleSettings>(m, ID_PA, "Part");
         // The render setting starts out from a default of its own, 1, and is not copied from
         // draw_as, which stays at 3.
         EXPECT_EQ(part->ren_as, 1);
         EXPECT_EQ(part->draw_as, 3);
         EXPECT_FLOAT_EQ(part->clength, 1.0f);
         const Scene *sce = block<Scene>(m, ID_SC, "Scene");
         EXPECT_EQ(sce->gm.dome.res, 6);
         EXPECT_EQ(sce->gm.ticrate, 60);
         EXPECT_EQ(sce->gm.flag & 0x20, 0x20);
         EXPECT_FLOAT_EQ(sce->unit.scale_length, 1.0f);
         EXPECT_FLOAT_EQ(sce->audio.speed_of_sound, 343.3f);
         EXPECT_FLOAT_EQ(sce->r.ffcodecdata.audio_volume, 0.5f);
         EXPECT_EQ(sce->r.frame_step, 1);
         EXPECT_EQ(sce->r.mblur_samples, 8);
         EXPECT_FLOAT_EQ(sce->r.border.xmax, 1.0f);
         EXPECT_FLOAT_EQ(sce->gm.eyeseparation, 0.1f);
         const World *wrld = block<World>(m, ID_WO, "World");
         EXPECT_FLOAT_EQ(wrld->ao_env_energy, -1.0f);
         EXPECT_FLOAT_EQ(wrld->aoenergy, 1.0f);
         EXPECT_EQ(wrld->aomix, 3);
         EXPECT_FLOAT_EQ(wrld->ambr, 0.5f);
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         // The old object flag 0x2000 has moved to bit 64 of mode; the mask leaves other mode bits
         // free.
         EXPECT_EQ(ob->mode & 64, 64);
         EXPECT_EQ(ob->rotmode, 1);
         // With the first component at 1 and the rest zero, the quaternion is the identity
         // rotation; left all zero it would be no rotation at all.
         EXPECT_FLOAT_EQ(ob->quat[0], 1.0f);
       }},
      {"before 250.1: the game data from the render settings and the old framing", 249, 0,
       UNDO_STEP,
       [](VersioningFixture &fx) {
         Text *text = fx.add<Text>(ID_TX, "Warp");
         /* Stereo modes 1 and 8 become flag and mode pairs, any other keeps its mode. */
         const short modes[] = {1, 8, 3};
         for (int i = 0; i < 3; i++) {
           const std::string name = "Scene" + std::to_string(i);
           Scene *sce = fx.add<Scene>(ID_SC, name.c_str());
           sce->r.stereomode = modes[i];
           sce->r.xplay = 800;
           sce->r.yplay = 600;
           sce->r.freqplay = 50;
           sce->r.depth = 24;
           sce->r.attrib = 2;
           sce->r.fullscreen = 1;
           sce->r.xsch = 320;
           sce->r.ysch = 240;
           // One text for all three scenes. After a read this is an address from the old main when
           // the conversion copies it into the game data, so the copy has to be resolved
           // afterwards like the original field.
           sce->r.dometext = text;
           sce->framing.type = 2;
           sce->framing.col[1] = 0.25f;
         }
       },
       [](Main *m) {
         // Pairs of flag and mode for the three stereo modes in order: 1 gives flag 1 with mode 5,
         // 8 gives flag 3 with mode 5, and 3 gives flag 2 and keeps 3 as its mode.
         const short flags[][2] = {{1, 5}, {3, 5}, {2, 3}};
         for (int i = 0; i < 3; i++) {
           SCOPED_TRACE(i);
           const std::string name = "Scene" + std::to_string(i);
           const GameData &gm = block<Scene>(m, ID_SC, name.c_str())->gm;
           EXPECT_EQ(gm.stereoflag, flags[i][0]);
           EXPECT_EQ(gm.stereomode, flags[i][1]);
           EXPECT_EQ(gm.xplay, 800);
           EXPECT_EQ(gm.yplay, 600);
           EXPECT_EQ(gm.freqplay, 50);
           EXPECT_EQ(gm.depth, 24);
           EXPECT_EQ(gm.attrib, 2);
           EXPECT_EQ(gm.fullscreen, 1);
           EXPECT_EQ(gm.xsch, 320);
           EXPECT_EQ(gm.ysch, 240);
           EXPECT_EQ(gm.framing.type, 2);
           EXPECT_FLOAT_EQ(gm.framing.col[1], 0.25f);
           /* Library linking resolves the copied text like every stored pointer. */
           EXPECT_EQ(gm.dome.warptext, block<Text>(m, ID_TX, "Warp"));
         }
       }},
      {"before 252.1: brush curve presets, colour balance lift", 252, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         fx.add<Brush>(ID_BR, "Curved")->curve = make_curvemapping(2);
         fx.add<Brush>(ID_BR, "Plain");
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->nodetree = MEM_calloc_struct<bNodeTree>("test tree");
         sce->nodetree->type = NTREE_COMPOSIT;
         NodeColorBalance *ncb = MEM_calloc_struct<NodeColorBalance>("test storage");
         // Lift is moved up by 1, from 0.25 to 1.25 and from 0 to 1, while gain must come through
         // unchanged.
         ncb->lift[0] = 0.25f;
         ncb->gain[0] = 0.5f;
         add_node(sce->nodetree, 260, 0, ncb);
         // A record too small for the node's type. It must be recognised by its length and
         // skipped, as writing a colour balance into it would run past its end.
         add_node(sce->nodetree, 260, 0, MEM_calloc_struct<NodeTwoFloats>("test storage"));
         bNodeTree *group = fx.add<bNodeTree>(ID_NT, "Group");
         group->type = NTREE_COMPOSIT;
         add_node(group, 260, 0, MEM_calloc_struct<NodeColorBalance>("test storage"));
       },
       [](Main *m) {
         EXPECT_EQ(block<Brush>(m, ID_BR, "Curved")->curve->preset, 2);
         EXPECT_EQ(block<Brush>(m, ID_BR, "Plain")->curve, nullptr);
         bNodeTree *comp = block<Scene>(m, ID_SC, "Scene")->nodetree;
         const std::vector<bNode *> nodes = nodes_of(comp);
         ASSERT_EQ(nodes.size(), 2u);
         const NodeColorBalance *ncb = static_cast<NodeColorBalance *>(nodes[0]->storage);
         EXPECT_FLOAT_EQ(ncb->lift[0], 1.25f);
         EXPECT_FLOAT_EQ(ncb->lift[2], 1.0f);
         EXPECT_FLOAT_EQ(ncb->gain[0], 0.5f);
         EXPECT_FLOAT_EQ(static_cast<NodeTwoFloats *>(nodes[1]->storage)->y, 0.0f);
         free_node_tree_contents(comp);
         bNodeTree *group = block<bNodeTree>(m, ID_NT, "Group");
         EXPECT_FLOAT_EQ(
             static_cast<NodeColorBalance *>(static_cast<bNode *>(group->nodes.first)->storage)
                 ->lift[1],
             1.0f);
         free_node_tree_contents(group);
       }},
      {"252.1 keeps the lift", 252, 1, IN_MEMORY,
       [](VersioningFixture &fx) {
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->nodetree = MEM_calloc_struct<bNodeTree>("test tree");
         sce->nodetree->type = NTREE_COMPOSIT;
         // A zero lift is a real setting from 252.1 on, so here it must not be raised to 1.
         add_node(sce->nodetree, 260, 0, MEM_calloc_struct<NodeColorBalance>("test storage"));
       },
       [](Main *m) {
         bNodeTree *comp = block<Scene>(m, ID_SC, "Scene")->nodetree;
         EXPECT_FLOAT_EQ(
             static_cast<NodeColorBalance *>(static_cast<bNode *>(comp->nodes.first)->storage)
                 ->lift[0],
             0.0f);
         free_node_tree_contents(comp);
       }},
  };
  return cases;
}

} // namespace

TEST_F(VersionConversions, DefaultsOfTheVersionRanges)
{
  run_conversions(*this, cases_defaults());
}

TEST_F(VersionConversions, ShapeKeyReferenceDataGoesIntoTheMesh)
{
  Mesh *me = add<Mesh>(ID_ME, "Mesh");
  me->totvert = 2;
  CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 2);
  // Adding the layer does not by itself guarantee that the mesh's vertex pointer is set; this
  // makes me->mvert usable for the checks.
  QKE_mesh_refresh_layer_pointers(me);
  Key *key = add<Key>(ID_KE, "Key");
  // Bytes per element, three floats. The data below is four floats, 16 bytes, and so holds a
  // single whole element of 12, fewer than both the block and the mesh count.
  key->elemsize = 12;
  KeyBlock *kb = MEM_calloc_struct<KeyBlock>("test keyblock");
  /* The block claims 3 elements but holds only 1.5: only the first whole one is copied. */
  kb->totelem = 3;
  kb->data = MEM_calloc_array<float>(4, "test key data");
  static_cast<float *>(kb->data)[0] = 7.0f;
  // The first float after the whole element. If the copy trusted the counts, this 9 would end up
  // as the second vertex's x, which therefore has to stay 0.
  static_cast<float *>(kb->data)[3] = 9.0f;
  QVI_list_push_back(&key->block, kb);
  key->refkey = kb;
  me->key = key;
  patch_in_memory(main, 250, 6);
  EXPECT_FLOAT_EQ(me->mvert[0].co[0], 7.0f);
  EXPECT_FLOAT_EQ(me->mvert[1].co[0], 0.0f);
}
