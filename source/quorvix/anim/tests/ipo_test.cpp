/* Conversion of legacy IPO curves into animation data. */

#include "anim_fixture.h"

#include "QKE_ipo.h"

#include "ipo_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <string>

// Builds legacy curves, blocks and objects in the fixture's Main, and wraps the path lookup so
// that tests can compare its result as a string.
struct IpoTest : AnimFixture {
  // The user count is not raised here. Tests that attach the block to an owner and convert it
  // raise id.us themselves, which lets them check that the conversion gives the user back.
  Ipo *add_ipo(short blocktype)
  {
    Ipo *ipo = reinterpret_cast<Ipo *>(QKE_id_create_in_list(&bmain()->ipos, ID_IP, "Ipo"));
    ipo->blocktype = blocktype;
    return ipo;
  }
  // Builds one curve with a key per value and appends it to the block's list. The key count is
  // stored in a short, so key_values must stay within that range.
  static IpoCurve *add_curve(Ipo *ipo, short adrcode, const std::vector<float> &key_values,
                             short extrap = 0)
  {
    IpoCurve *icu = MEM_calloc_struct<IpoCurve>("IpoCurve");
    icu->blocktype = ipo->blocktype;
    icu->adrcode = adrcode;
    icu->extrap = extrap;
    icu->ipo = 2;
    icu->totvert = short(key_values.size());
    icu->bezt = MEM_calloc_array<BezTriple>(key_values.size(), "ipo keys");
    for (size_t i = 0; i < key_values.size(); i++) {
      for (int k = 0; k < 3; k++) {
        // Key i sits at time 10 * i with its handles one frame to each side, so key 1 has the
        // times 9, 10 and 11. All three points share the key's value.
        icu->bezt[i].vec[k][0] = float(i * 10) + float(k - 1);
        icu->bezt[i].vec[k][1] = key_values[i];
      }
    }
    QVI_list_push_back(&ipo->curve, icu);
    return icu;
  }
  Object *add_object(const char *name)
  {
    return reinterpret_cast<Object *>(QKE_id_create_in_list(&bmain()->objects, ID_OB, name));
  }
  static std::string path_of(int blocktype, int adrcode, const char *actname = nullptr,
                             const char *constname = nullptr, int *r_index = nullptr)
  {
    int index = -1;
    char *path = ipo_path_for_code(nullptr, &index, blocktype, adrcode, actname, constname);
    if (r_index) {
      *r_index = index;
    }
    std::string text = path ? path : "<none>";
    if (path) {
      MEM_free_block(path);
    }
    return text;
  }
};

TEST_F(IpoTest, ObjectRotationBecomesRadians)
{
  bmain()->versionfile = 249;
  Object *ob = add_object("Ob");
  Ipo *ipo = add_ipo(ID_OB);
  // Code 8 is rotation Y, hence array index 1 below. Legacy rotation is stored in tens of degrees,
  // so 9.0 means 90 degrees, about 1.5708 radians.
  add_curve(ipo, 8, {9.0f});
  ob->ipo = ipo;
  ipo->id.us++;
  do_versions_ipos_to_vevorud(bmain());
  ASSERT_NE(ob->adt, nullptr);
  ASSERT_NE(ob->adt->action, nullptr);
  EXPECT_STREQ(ob->adt->action->id.name, "ACConvData_Action");
  FCurve *fcu = static_cast<FCurve *>(ob->adt->action->curves.first);
  ASSERT_NE(fcu, nullptr);
  EXPECT_STREQ(fcu->rna_path, "rotation_euler");
  EXPECT_EQ(fcu->array_index, 1);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][1], 1.5707965f);
  // The handles must be scaled together with the key, or the curve would change shape.
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[0][1], 1.5707965f);
  // The converted object lets go of its legacy block, and the user added above is gone.
  EXPECT_EQ(ob->ipo, nullptr);
  EXPECT_EQ(ipo->id.us, 0);
}

TEST_F(IpoTest, LayerCurveSplitsIntoOneCurvePerBit)
{
  bmain()->versionfile = 249;
  Object *ob = add_object("Ob");
  Ipo *ipo = add_ipo(ID_OB);
  // The layer value is a bit mask: 1 sets bit 0, and 5 sets bits 0 and 2. Each bit gets a curve of
  // its own, with the bit number as array index.
  add_curve(ipo, 19, {1.0f, 5.0f});
  ob->ipo = ipo;
  ipo->id.us++;
  do_versions_ipos_to_vevorud(bmain());
  ListBase *curves = &ob->adt->action->curves;
  ASSERT_EQ(QVI_list_count(curves), 21);
  // Index 2 is the bit worth 4, which is clear in the first key (1) and set in the second (5).
  FCurve *bit4 = QKE_fcurve_lookup(curves, "layer", 2);
  ASSERT_NE(bit4, nullptr);
  EXPECT_FLOAT_EQ(bit4->bezt[0].vec[1][1], 0.0f);
  EXPECT_FLOAT_EQ(bit4->bezt[1].vec[1][1], 1.0f);
  // Bit 0 is set in both keys, so its curve stays at 1. The handles are checked here because they
  // must hold the bit as well, not the old mask value.
  FCurve *bit1 = QKE_fcurve_lookup(curves, "layer", 0);
  EXPECT_FLOAT_EQ(bit1->bezt[0].vec[2][1], 1.0f);
  EXPECT_FLOAT_EQ(bit1->bezt[1].vec[0][1], 1.0f);
  for (FCurve *fcu = static_cast<FCurve *>(curves->first); fcu; fcu = fcu->next) {
    EXPECT_EQ(fcu->flag & 0x1800, 0x1800);
    // A bit has no values between 0 and 1. The source curve carries ipo 2, yet the keys of the
    // split curves must have 0.
    EXPECT_EQ(fcu->bezt[0].ipo, 0);
    EXPECT_EQ(fcu->bezt[1].ipo, 0);
  }
}

TEST_F(IpoTest, TooNewDocumentsAreLeftAlone)
{
  // The other tests convert at 249 and below; 250 is already refused.
  bmain()->versionfile = 250;
  Object *ob = add_object("Ob");
  Ipo *ipo = add_ipo(ID_OB);
  add_curve(ipo, 1, {1.0f});
  ob->ipo = ipo;
  // Both refusals are reported on stdout, so the output is captured and compared as one text, in
  // the order of the two calls.
  testing::internal::CaptureStdout();
  do_versions_ipos_to_vevorud(bmain());
  do_versions_ipos_to_vevorud(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: Animation data too new to convert (Version 250) \n"
            "Argh! Main is NULL in do_versions_ipos_to_vevorud() \n");
  EXPECT_EQ(ob->adt, nullptr);
  EXPECT_EQ(ob->ipo, ipo);
  // The refused conversion left the pointer in place, so the test detaches the block itself.
  ob->ipo = nullptr;
}

TEST_F(IpoTest, CyclicExtrapolationBecomesCycles)
{
  ID *la = &add_lamp("L")->id;
  // ipo_to_animdata is called directly here, so the animation data it fills is created first.
  QKE_animdata_ensure(la);
  for (short extrap : {short(2), short(3)}) {
    Ipo *ipo = add_ipo(ID_LA);
    add_curve(ipo, 1, {1.0f, 2.0f}, extrap);
    ipo_to_animdata(la, ipo, nullptr, nullptr, nullptr);
    // Both passes write into the same lamp's action, so the curve of the current pass is the last
    // one, not the first.
    FCurve *fcu = static_cast<FCurve *>(reinterpret_cast<Lamp *>(la)->adt->action->curves.last);
    ASSERT_NE(fcu->modifiers.first, nullptr);
    const FModifier *fcm = static_cast<const FModifier *>(fcu->modifiers.first);
    ASSERT_EQ(fcm->type, FMODIFIER_TYPE_CYCLES);
    const FMod_Cycles *data = static_cast<const FMod_Cycles *>(fcm->data);
    // Extrapolation 2 must give cycle mode 1 and extrapolation 3 mode 2, the same before the first
    // key and after the last.
    const short mode = extrap == 2 ? 1 : 2;
    EXPECT_EQ(data->before_mode, mode);
    EXPECT_EQ(data->after_mode, mode);
  }
}

TEST_F(IpoTest, PathsByBlockTypeAndCode)
{
  struct Case {
    int blocktype, adrcode;
    const char *actname, *constname;
    const char *path;
    int index;
  };
  // The same code means different things depending on the names given: object code 2 is location Y
  // alone, but head_tail once a constraint is named. In the lamp rows 0x80 marks a texture channel
  // and the low bits pick its property. Block type -1 with a bone name gives the bare bone path.
  const Case cases[] = {
      {ID_OB, 2, nullptr, nullptr, "location", 1},
      {ID_OB, 23, nullptr, nullptr, "color", 2},
      {ID_AC, 27, "Arm", nullptr, "pose.bones[\"Arm\"].rotation_quaternion", 2},
      {ID_OB, 1, "Arm", "IK", "pose.bones[\"Arm\"].constraints[\"IK\"].influence", 0},
      {ID_OB, 2, nullptr, "Track", "constraints[\"Track\"].data.head_tail", 0},
      {ID_KE, 3, nullptr, nullptr, "keys[3].value", 0},
      {ID_KE, 0, nullptr, nullptr, "speed", 0},
      {ID_LA, 0x80 | 14, nullptr, nullptr, "textures[2].warp_factor", 0},
      {ID_LA, 0x80 | 1, nullptr, nullptr, "<none>", 0},
      {ID_WO, 11, nullptr, nullptr, "mist.height", 0},
      {ID_MA, 6, nullptr, nullptr, "specular_color", 2},
      {ID_TE, 26, nullptr, nullptr, "constrast", 0},
      {ID_CU, 7, nullptr, nullptr, "eval_time", 0},
      {ID_SQ, 3, nullptr, nullptr, "blend_opacity", 0},
      {-1, 5, "Arm", nullptr, "pose.bones[\"Arm\"]", 0},
  };
  for (const Case &c : cases) {
    // Starting at -1 shows that the lookup writes the index itself, even for the row that has no
    // path.
    int index = -1;
    EXPECT_EQ(path_of(c.blocktype, c.adrcode, c.actname, c.constname, &index), c.path)
        << c.blocktype << "/" << c.adrcode;
    EXPECT_EQ(index, c.index) << c.path;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(path_of(ID_GR, 1), "<none>");
  EXPECT_EQ(path_of(ID_AC, 40, "Arm"), "<none>");
  // The block type is printed as a number: ID_GR packs the characters 'G' (71) and 'R' (82) as 71
  // + 82 * 256 = 21063.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "IPO2VEVORUD WARNING: No path for blocktype 21063, adrcode 1 yet \n"
            "ERROR: unmatched PoseChannel setting (code 40) \n");
}

TEST_F(IpoTest, LampTextureChannelWithoutPathIsDisabled)
{
  ID *la = &add_lamp("L")->id;
  QKE_animdata_ensure(la);
  Ipo *ipo = add_ipo(ID_LA);
  // This is the lamp code from the path table that has no path. The curve must be kept, but
  // without a path and flagged as disabled, instead of being dropped.
  add_curve(ipo, 0x80 | 1, {1.0f});
  ipo_to_animdata(la, ipo, nullptr, nullptr, nullptr);
  FCurve *fcu = static_cast<FCurve *>(reinterpret_cast<Lamp *>(la)->adt->action->curves.first);
  EXPECT_EQ(fcu->rna_path, nullptr);
  EXPECT_TRUE(fcu->flag & FCURVE_DISABLED);
}

// One object carries both kinds of legacy animation: an action with a bone channel, and its own
// block with driver curves. Both must end up in the same animation data.
TEST_F(IpoTest, DriversAndActionChannels)
{
  bmain()->versionfile = 240;
  Object *rig = add_object("Rig");
  Object *target = add_object("Target");
  bAction *act = QKE_action_create("Old");
  bActionChannel *achan = MEM_calloc_struct<bActionChannel>("bActionChannel");
  QVI_str_copy_bounded(achan->name, "Arm", sizeof(achan->name));
  achan->ipo = add_ipo(ID_AC);
  achan->ipo->id.us++;
  add_curve(achan->ipo, 16, {10.0f});
  QVI_list_push_back(&act->chanbase, achan);
  // The object holds a counted reference to the old action, which the conversion reuses in place
  // instead of making a new one.
  rig->action = act;
  act->id.us++;

  Ipo *ipo = add_ipo(ID_OB);
  IpoCurve *icu = add_curve(ipo, 1, {0.0f, 1.0f});
  icu->driver = MEM_calloc_struct<IpoDriver>("IpoDriver");
  icu->driver->ob = target;
  icu->driver->adrcode = 8; /* rotation Y */
  IpoCurve *orphan = add_curve(ipo, 2, {0.0f});
  // This driver has no object set, so there is nothing for it to read from.
  orphan->driver = MEM_calloc_struct<IpoDriver>("IpoDriver");
  rig->ipo = ipo;
  ipo->id.us++;

  do_versions_ipos_to_vevorud(bmain());
  ASSERT_NE(rig->adt, nullptr);
  EXPECT_EQ(rig->adt->action, act) << "the old action becomes the active one";
  EXPECT_EQ(rig->action, act);
  // The action's channels are emptied: each one's curves move into the action itself, under a
  // group that takes the channel's name.
  EXPECT_EQ(act->chanbase.first, nullptr);
  bActionGroup *grp = static_cast<bActionGroup *>(act->groups.first);
  ASSERT_NE(grp, nullptr);
  EXPECT_STREQ(grp->name, "Arm");
  FCurve *rot = static_cast<FCurve *>(act->curves.first);
  EXPECT_STREQ(rot->rna_path, "pose.bones[\"Arm\"].rotation_euler");
  EXPECT_EQ(rot->grp, grp);
  EXPECT_FLOAT_EQ(rot->bezt[0].vec[1][1], 10.0f * 0.17453294f);

  ASSERT_EQ(QVI_list_count(&rig->adt->drivers), 1) << "a driver without object is dropped";
  FCurve *drv = static_cast<FCurve *>(rig->adt->drivers.first);
  EXPECT_STREQ(drv->rna_path, "location");
  const DriverVar *dvar = static_cast<const DriverVar *>(drv->driver->variables.first);
  EXPECT_EQ(dvar->type, 3);
  EXPECT_EQ(dvar->targets[0].id, &target->id);
  EXPECT_EQ(dvar->targets[0].transChan, 4);
  // Key 1 was built at time 10. On a driver curve that axis is the driver's rotation in degrees,
  // so 10 becomes about 0.1745 radians. Curve values use tens of degrees instead, which is why the
  // bone curve above has a factor ten times larger.
  EXPECT_FLOAT_EQ(drv->bezt[1].vec[1][0], 10.0f * 0.017453292f) << "the driver value is time";
}

TEST_F(IpoTest, ScriptedAndBoneDrivers)
{
  Object *ob = add_object("Ob");
  IpoDriver scripted = {};
  scripted.type = 1;
  // For a scripted driver the name field holds the expression, which must arrive unchanged.
  QVI_str_copy_bounded(scripted.name, "sin(frame)", sizeof(scripted.name));
  ChannelDriver *d1 = ipo_driver_convert(&scripted);
  EXPECT_EQ(d1->type, DRIVER_TYPE_PYTHON);
  EXPECT_STREQ(d1->expression, "sin(frame)");

  IpoDriver bones = {};
  bones.ob = ob;
  bones.blocktype = ID_AR;
  bones.adrcode = 100;
  QVI_str_copy_bounded(bones.name, "Upper", 32);
  // For bone drivers the same field holds two names of up to 32 bytes each, the second starting at
  // byte 32. Code 100 uses both, as the two targets of one variable.
  QVI_str_copy_bounded(bones.name + 32, "Lower", 32);
  ChannelDriver *d2 = ipo_driver_convert(&bones);
  const DriverVar *rot = static_cast<const DriverVar *>(d2->variables.first);
  EXPECT_EQ(rot->type, 1);
  EXPECT_STREQ(rot->targets[0].pchan_name, "Upper");
  EXPECT_STREQ(rot->targets[1].pchan_name, "Lower");

  // The same driver with another code becomes a transform channel read from the target, here a
  // scale.
  bones.adrcode = 14;
  ChannelDriver *d3 = ipo_driver_convert(&bones);
  const DriverVar *scale = static_cast<const DriverVar *>(d3->variables.first);
  EXPECT_EQ(scale->targets[0].transChan, 7);
  EXPECT_TRUE(scale->targets[0].flag & 0x4);
  for (ChannelDriver *d : {d1, d2, d3}) {
    // QKE_driver_destroy works on the curve that owns a driver. The converted drivers belong to
    // the test, so each is hung on a temporary curve to be freed.
    FCurve holder = {};
    holder.driver = d;
    QKE_driver_destroy(&holder);
  }
}

TEST_F(IpoTest, LegacyStripsBecomeNlaStrips)
{
  bmain()->versionfile = 245;
  Object *ob = add_object("Ob");
  bAction *act = QKE_action_create("Walk");
  QVI_list_push_back(&act->curves, make_fcurve("location", 0, {{1, 0}, {21, 4}}));
  // The strips cover frames 0 to 20 and 10 to 30. They overlap by ten frames, and strips within
  // one track may not overlap, so two tracks are needed.
  for (float start : {0.0f, 10.0f}) {
    bActionStrip *as = MEM_calloc_struct<bActionStrip>("bActionStrip");
    as->act = act;
    // Each strip counts as a user of the action they share.
    act->id.us++;
    as->start = start;
    as->end = start + 20.0f;
    // The action range 1 to 21 is 20 frames long, which at scale 1 and one repeat fills the strip
    // exactly.
    as->actstart = 1.0f;
    as->actend = 21.0f;
    as->repeat = as->scale = 1.0f;
    as->mode = 1;
    as->flag = 0x8 | 0x80 | 0x10;
    QVI_list_push_back(&ob->nlastrips, as);
  }
  do_versions_ipos_to_vevorud(bmain());
  EXPECT_EQ(ob->nlastrips.first, nullptr);
  ASSERT_NE(ob->adt, nullptr);
  ASSERT_EQ(QVI_list_count(&ob->adt->nla_tracks), 2) << "overlapping strips need a track each";
  // The first track holds the first strip, the one from frame 0 to 20, which gives the end of 20
  // checked below.
  NlaStrip *strip = static_cast<NlaStrip *>(
      static_cast<NlaTrack *>(ob->adt->nla_tracks.first)->strips.first);
  EXPECT_EQ(strip->act, act);
  EXPECT_EQ(strip->blendmode, NLASTRIP_MODE_ADD);
  // The whole flag is compared, not single bits, so any extra bit carried over from the old strip
  // fails the test.
  EXPECT_EQ(strip->flag, 0x800 | 0x1);
  EXPECT_EQ(strip->extendmode, NLASTRIP_EXTEND_HOLD);
  EXPECT_FLOAT_EQ(strip->end, 20.0f);
}

TEST_F(IpoTest, RemainingIposBecomeActions)
{
  bmain()->versionfile = 249;
  Ipo *ipo = add_ipo(ID_MA);
  add_curve(ipo, 11, {0.5f});
  // No data block uses this one; a fake user alone keeps it. It must still be converted, into an
  // action of its own.
  ipo->id.flag |= ID_FLAG_FAKEUSER;
  do_versions_ipos_to_vevorud(bmain());
  bAction *act = static_cast<bAction *>(bmain()->actions.first);
  ASSERT_NE(act, nullptr);
  EXPECT_STREQ(act->id.name, "ACConvIPO_Action");
  EXPECT_STREQ(static_cast<FCurve *>(act->curves.first)->rna_path, "alpha");
  // The fake user must be dropped too, or the converted block would be kept although nothing needs
  // it any more.
  EXPECT_EQ(ipo->id.us, 0);
  EXPECT_EQ(ipo->id.flag & ID_FLAG_FAKEUSER, 0);
}
