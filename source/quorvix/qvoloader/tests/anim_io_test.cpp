/* Animation in documents: F-curves with their keys, samples, drivers and modifiers, wherever
 * they are stored (drivers of animation data, an NLA strip's own curves, actions), actions with
 * their groups and markers, and the IPO blocks and action channels of old documents. What is
 * written comes back field by field; damaged counts and references are cut to what the document
 * really holds. */

#include "anim_builders.h"
#include "datablock_fixture.h"
#include "readfile_doc_writer.h"

#include "ipo_types.h"
#include "object_legacy_types.h"

using namespace qvo_dbtest;
using namespace qvo_anim_test;

namespace
{

// Checks that animation survives being written and read, and that damaged documents are cut down
// to what they really hold. Intact data goes through round_trip and is compared by the expect_
// helpers, which follow each pointer from the curves down to drivers, targets and modifier
// settings. For damage, write() parses an undo document into doc, stored() finds the record
// written from a live address so that a test can change it, and read_damaged() reads the changed
// document. write() has to come before the other two, and calling it again discards the changes.
// The other byte order and the old record kinds get documents from writers of their own.
struct AnimIO : DatablockFixture {
  QVO_AnimIOHooks saved_anim_io = {};
  Document doc;

  void SetUp() override
  {
    DatablockFixture::SetUp();
    // Saved after the base set-up, so TearDown puts back whatever that left installed.
    saved_anim_io = QVO_anim_io_hooks;
    QVO_anim_io_hooks.fmodifier_data_struct = fmodifier_struct;
  }

  void TearDown() override
  {
    // The base tears down first, while the test's hook is still installed; only then does the
    // saved set return.
    DatablockFixture::TearDown();
    QVO_anim_io_hooks = saved_anim_io;
  }

  void write() { doc = parse_document(write_undo()); }
  // Serializing leaves doc as it is, so a test can damage it further and read it again.
  Main *read_damaged() { return read(serialize(doc)); }
  template <typename T> T *stored(const void *address)
  {
    // The address is that of the live record the document was written from, since blocks are
    // looked up by the address they were stored under. A pointer from a read main finds nothing
    // meaningful here.
    return record_of<T>(block_of(doc, address));
  }

  bAction *make_action() { return qvo_anim_test::make_action(main); }

  void expect_fcurves_equal(const ListBase &a, const ListBase &b)
  {
    // A failed ASSERT leaves only this helper, and the calling test goes on. Equal counts also
    // mean that the paired loop below cannot end early and hide a missing curve.
    ASSERT_EQ(QVI_list_count(&a), QVI_list_count(&b));
    const FCurve *fa = static_cast<const FCurve *>(a.first);
    const FCurve *fb = static_cast<const FCurve *>(b.first);
    for (; fa && fb; fa = fa->next, fb = fb->next) {
      // Needs a path on every source curve, since a string is built from it.
      SCOPED_TRACE(std::string(fa->rna_path) + "[" + std::to_string(fa->array_index) + "]");
      records.expect_equal("FCurve", fa, fb);
      ASSERT_NE(fb->rna_path, nullptr);
      EXPECT_STREQ(fa->rna_path, fb->rna_path);
      // Compares presence before content; without this, an array lost in reading would merely skip
      // the comparison below.
      EXPECT_EQ(fa->bezt == nullptr, fb->bezt == nullptr);
      if (fa->bezt && fb->bezt) {
        records.expect_equal_array("BezTriple", fa->bezt, fb->bezt, fa->totvert);
      }
      EXPECT_EQ(fa->fpt == nullptr, fb->fpt == nullptr);
      if (fa->fpt && fb->fpt) {
        records.expect_equal_array("FPoint", fa->fpt, fb->fpt, fa->totvert);
      }
      EXPECT_EQ(fa->driver == nullptr, fb->driver == nullptr);
      if (fa->driver && fb->driver) {
        expect_driver_equal(*fa->driver, *fb->driver);
      }
      expect_modifiers_equal(fa->modifiers, fb->modifiers);
    }
  }

  void expect_driver_equal(const ChannelDriver &a, const ChannelDriver &b)
  {
    records.expect_equal("ChannelDriver", &a, &b);
    // add_driver stores the driver's own address here, so null shows that the reader cleared it
    // rather than that it was never set.
    EXPECT_EQ(b.expr_comp, nullptr);
    ASSERT_EQ(QVI_list_count(&a.variables), QVI_list_count(&b.variables));
    const DriverVar *va = static_cast<const DriverVar *>(a.variables.first);
    const DriverVar *vb = static_cast<const DriverVar *>(b.variables.first);
    for (; va && vb; va = va->next, vb = vb->next) {
      records.expect_equal("DriverVar", va, vb);
      // Goes through all eight slots rather than num_targets, so something left in an unused slot
      // fails too.
      for (int t = 0; t < 8; t++) {
        SCOPED_TRACE("target " + std::to_string(t));
        const DriverTarget &ta = va->targets[t];
        const DriverTarget &tb = vb->targets[t];
        EXPECT_EQ(ta.rna_path == nullptr, tb.rna_path == nullptr);
        if (ta.rna_path && tb.rna_path) {
          EXPECT_STREQ(ta.rna_path, tb.rna_path);
        }
        EXPECT_EQ(ta.id == nullptr, tb.id == nullptr);
        if (ta.id && tb.id) {
          // The two blocks live in different mains and cannot share an address, so the name stands
          // for identity.
          EXPECT_STREQ(ta.id->name, tb.id->name);
        }
      }
    }
  }

  void expect_modifiers_equal(const ListBase &a, const ListBase &b)
  {
    ASSERT_EQ(QVI_list_count(&a), QVI_list_count(&b));
    const FModifier *ma = static_cast<const FModifier *>(a.first);
    const FModifier *mb = static_cast<const FModifier *>(b.first);
    for (; ma && mb; ma = ma->next, mb = mb->next) {
      records.expect_equal("FModifier", ma, mb);
      EXPECT_EQ(mb->edata, nullptr);
      // Null for a type outside the builders' table, so this helper is only for modifiers made by
      // add_modifier with one of its four types.
      const char *struct_name = fmodifier_struct(ma->type);
      ASSERT_NE(mb->data, nullptr) << ma->name;
      records.expect_equal(struct_name, ma->data, mb->data);
      // Comparing the settings record does not reach the arrays and properties it points to, so
      // these types are followed further. Cycles settings point to nothing and need no branch.
      if (ma->type == FMODIFIER_TYPE_GENERATOR) {
        const auto *ga = static_cast<const FMod_Generator *>(ma->data);
        const auto *gb = static_cast<const FMod_Generator *>(mb->data);
        ASSERT_NE(gb->coefficients, nullptr);
        for (int i = 0; i < ga->arraysize; i++) {
          EXPECT_EQ(ga->coefficients[i], gb->coefficients[i]);
        }
      } else if (ma->type == FMODIFIER_TYPE_ENVELOPE) {
        const auto *ea = static_cast<const FMod_Envelope *>(ma->data);
        const auto *eb = static_cast<const FMod_Envelope *>(mb->data);
        ASSERT_NE(eb->data, nullptr);
        records.expect_equal_array("FCM_EnvelopeData", ea->data, eb->data, ea->totvert);
      } else if (ma->type == FMODIFIER_TYPE_PYTHON) {
        const IDProperty *prop = static_cast<const FMod_Python *>(mb->data)->prop;
        ASSERT_NE(prop, nullptr);
        // The lookup takes a non-const group; nothing is changed through it.
        const IDProperty *seven = IDP_group_find_by_name(const_cast<IDProperty *>(prop), "seven");
        ASSERT_NE(seven, nullptr);
        EXPECT_EQ(seven->data.val, 7);
      }
    }
  }
};

/* ---------------------------------------------------------------------- */
/* Documents of the other byte order                                      */

/* An action of one curve with a generator and an envelope, in a document of either byte order
 * by the test writer; envelope points as records or (as this program once wrote them) as plain
 * bytes. */
Bytes modifier_document(bool big_endian, bool points_as_records)
{
  using namespace qvo_test;
  // The addresses used below are invented keys. A pointer field holding 0x1100 refers to the block
  // stored under 0x1100, so each pair has to match.
  DocWriter doc(8, big_endian);
  add_test_structs(doc.schema);
  // These layouts declare only some members of the live structs; the action has no groups or
  // markers, for instance. The reader therefore has to go by the document's schema and not by the
  // size of its own structs.
  doc.schema.add({"bAction", {{"ID", "id"}, {"ListBase", "curves"}}});
  doc.schema.add({"FCurve",
                  {{"FCurve", "*next"}, {"FCurve", "*prev"}, {"ListBase", "modifiers"}}});
  doc.schema.add({"FModifier",
                  {{"FModifier", "*next"},
                   {"FModifier", "*prev"},
                   {"void", "*data"},
                   {"short", "type"},
                   {"short", "flag"},
                   {"float", "influence"}}});
  doc.schema.add({"FMod_Generator",
                  {{"float", "*coefficients"}, {"int", "arraysize"}, {"int", "poly_order"}}});
  // Three floats and two shorts make 16 bytes a point, so the two points below take 32 bytes in
  // either form.
  doc.schema.add({"FCM_EnvelopeData",
                  {{"float", "min"}, {"float", "max"}, {"float", "time"}, {"short", "f1"},
                   {"short", "f2"}}});
  doc.schema.add({"FMod_Envelope",
                  {{"FCM_EnvelopeData", "*data"}, {"int", "totvert"}, {"float", "midval"}}});

  DocRecord fg = doc.record("FileGlobal");
  fg.set_int("minversion", 250);
  doc.struct_block("GLOB", 0x100, fg);
  DocRecord act = datablock(doc, "bAction", "ACact");
  act.set_pointer("curves.first", 0x1100).set_pointer("curves.last", 0x1100);
  doc.struct_block("AC", 0x1000, act);
  DocRecord fcu = doc.record("FCurve");
  // The list runs from 0x1200 to 0x1300; the next and prev fields of the two modifiers below
  // complete the chain.
  fcu.set_pointer("modifiers.first", 0x1200).set_pointer("modifiers.last", 0x1300);
  doc.struct_block("DATA", 0x1100, fcu);

  DocRecord gen_mod = doc.record("FModifier");
  gen_mod.set_pointer("next", 0x1300).set_int("type", FMODIFIER_TYPE_GENERATOR);
  gen_mod.set_pointer("data", 0x1210).set_float("influence", 1.0);
  doc.struct_block("DATA", 0x1200, gen_mod);
  DocRecord gen = doc.record("FMod_Generator");
  gen.set_pointer("coefficients", 0x1220).set_int("arraysize", 3).set_int("poly_order", 2);
  doc.struct_block("DATA", 0x1210, gen);
  Bytes coefficients;
  for (float c : {1.5f, -2.0f, 0.25f}) {
    // Copies the bit pattern so that it can be stored as a four-byte integer in the document's
    // byte order: 1.5 is 0x3FC00000, stored as 3F C0 00 00 in a big-endian document and as 00 00
    // C0 3F in a little-endian one.
    uint32_t bits;
    std::memcpy(&bits, &c, 4);
    doc.schema.put(coefficients, bits, 4);
  }
  // A raw block names no struct, so the reader can swap these values only by knowing that the
  // generator points to floats.
  doc.raw_block("DATA", 0x1220, coefficients);

  DocRecord env_mod = doc.record("FModifier");
  env_mod.set_pointer("prev", 0x1200).set_int("type", FMODIFIER_TYPE_ENVELOPE);
  env_mod.set_pointer("data", 0x1310);
  doc.struct_block("DATA", 0x1300, env_mod);
  DocRecord env = doc.record("FMod_Envelope");
  env.set_pointer("data", 0x1320).set_int("totvert", 2).set_float("midval", 0.5);
  doc.struct_block("DATA", 0x1310, env);
  std::vector<DocRecord> points;
  for (int i = 0; i < 2; i++) {
    DocRecord p = doc.record("FCM_EnvelopeData");
    // Gives point 0 the values -1, 3, 10 and point 1 the values -2, 4, 20.
    p.set_float("min", -1.0 - i).set_float("max", 3.0 + i).set_float("time", 10.0 * (i + 1));
    // 258 is 0x0102, which reads as 513 when its bytes are left unswapped. Two equal bytes would
    // hide that mistake.
    p.set_int("f1", 1 + i).set_int("f2", 258);
    points.push_back(p);
  }
  if (points_as_records) {
    doc.struct_block("DATA", 0x1320, points);
  }
  else {
    Bytes raw;
    // Joins the same bytes that the record form stores, so the two variants differ only in whether
    // the block names its struct.
    for (const DocRecord &p : points) {
      raw.insert(raw.end(), p.bytes().begin(), p.bytes().end());
    }
    doc.raw_block("DATA", 0x1320, raw);
  }
  // The schema is written once all structs have been added, and the end block closes the document
  // before its bytes are taken.
  doc.dna1();
  doc.endb();
  return doc.bytes();
}

TEST_F(AnimIO, ModifierArraysReadTheSameInEitherByteOrder)
{
  // Runs all four combinations and expects identical values, including the one that needs most
  // care: points stored as plain bytes in the byte order that is not the machine's own.
  for (const bool big_endian : {false, true}) {
    for (const bool records : {true, false}) {
      SCOPED_TRACE(testing::Message() << (big_endian ? "big" : "little") << "-endian, points "
                                      << (records ? "as records" : "as bytes"));
      QuorvFileData *qfd = read_memory(modifier_document(big_endian, records));
      ASSERT_NE(qfd, nullptr);
      const bAction *act = static_cast<const bAction *>(qfd->main->actions.first);
      ASSERT_NE(act, nullptr);
      const FCurve *fcu = static_cast<const FCurve *>(act->curves.first);
      ASSERT_NE(fcu, nullptr);
      const FModifier *gen_mod = static_cast<const FModifier *>(fcu->modifiers.first);
      ASSERT_NE(gen_mod, nullptr);
      ASSERT_EQ(gen_mod->type, FMODIFIER_TYPE_GENERATOR);
      EXPECT_EQ(gen_mod->influence, 1.0f);
      const FMod_Generator *gen = static_cast<const FMod_Generator *>(gen_mod->data);
      ASSERT_NE(gen, nullptr);
      ASSERT_EQ(gen->arraysize, 3);
      ASSERT_NE(gen->coefficients, nullptr);
      EXPECT_EQ(gen->coefficients[0], 1.5f);
      EXPECT_EQ(gen->coefficients[1], -2.0f);
      EXPECT_EQ(gen->coefficients[2], 0.25f);
      const FModifier *env_mod = gen_mod->next;
      ASSERT_NE(env_mod, nullptr);
      ASSERT_EQ(env_mod->type, FMODIFIER_TYPE_ENVELOPE);
      const FMod_Envelope *env = static_cast<const FMod_Envelope *>(env_mod->data);
      ASSERT_NE(env, nullptr);
      EXPECT_EQ(env->midval, 0.5f);
      ASSERT_EQ(env->totvert, 2);
      ASSERT_NE(env->data, nullptr);
      for (int i = 0; i < 2; i++) {
        EXPECT_EQ(env->data[i].min, -1.0f - float(i));
        EXPECT_EQ(env->data[i].max, 3.0f + float(i));
        EXPECT_EQ(env->data[i].time, 10.0f * float(i + 1));
        EXPECT_EQ(env->data[i].f1, 1 + i);
        EXPECT_EQ(env->data[i].f2, 258);
      }
      free_result(qfd);
    }
  }
}

} // namespace

TEST_F(AnimIO, CurvesDriversModifiersAndActionsComeBackWhole)
{
  Camera *cam = add<Camera>(ID_CA, "Camera");
  Lamp *la = add<Lamp>(ID_LA, "Lamp");
  bAction *act = make_action();
  la->adt = make_animdata();
  la->adt->action = act;
  // The animation data holds a user of its action, and qvo_release_animdata gives one back, so the
  // link made by hand has to be counted by hand.
  act->id.us++;
  // The two drivers name camera and lamp in opposite order, so a reader that mixed up targets
  // would be noticed. The second curve has no keys, which covers a curve with a driver alone.
  add_driver(add_fcurve(&la->adt->drivers, "energy", 0, 2), &cam->id, &la->id);
  add_driver(add_fcurve(&la->adt->drivers, "color", 2, 0), &la->id, &cam->id);
  NlaStrip *strip = static_cast<NlaStrip *>(
      static_cast<NlaTrack *>(la->adt->nla_tracks.last)->strips.first);
  add_fcurve(&strip->fcurves, "influence", 0, 2);
  add_fcurve(&strip->fcurves, "strip_time", 0, 3);
  add_modifier(&strip->modifiers, FMODIFIER_TYPE_GENERATOR);
  Text *text = add<Text>(ID_TX, "Script");
  FModifier *script = add_modifier(&strip->modifiers, FMODIFIER_TYPE_PYTHON);
  // A reference from modifier settings to another data block; it has to lead to the text of the
  // read main afterwards.
  static_cast<FMod_Python *>(script->data)->script = &text->id;

  Main *m = round_trip();
  ASSERT_NE(m, nullptr);
  Lamp *la_back = nth<Lamp>(m, ID_LA);
  bAction *act_back = nth<bAction>(m, ID_AC);
  ASSERT_NE(la_back->adt, nullptr);
  ASSERT_NE(act_back, nullptr);
  EXPECT_EQ(la_back->adt->action, act_back);
  EXPECT_EQ(act_back->id.us, 1);
  {
    SCOPED_TRACE("drivers");
    expect_fcurves_equal(la->adt->drivers, la_back->adt->drivers);
    const FCurve *driven = static_cast<const FCurve *>(la_back->adt->drivers.first);
    const DriverVar *dvar = static_cast<const DriverVar *>(driven->driver->variables.first);
    // Compared by address within the read main: a target still pointing at the source block would
    // have the right name but fail here.
    EXPECT_EQ(dvar->targets[0].id, &nth<Camera>(m, ID_CA)->id);
    EXPECT_EQ(dvar->targets[1].id, &la_back->id);
  }
  {
    SCOPED_TRACE("strip");
    const NlaStrip *strip_back = static_cast<const NlaStrip *>(
        static_cast<NlaTrack *>(la_back->adt->nla_tracks.last)->strips.first);
    expect_fcurves_equal(strip->fcurves, strip_back->fcurves);
    expect_modifiers_equal(strip->modifiers, strip_back->modifiers);
    const FModifier *script_back = static_cast<const FModifier *>(strip_back->modifiers.last);
    EXPECT_EQ(static_cast<const FMod_Python *>(script_back->data)->script,
              &nth<Text>(m, ID_TX)->id);
  }
  {
    SCOPED_TRACE("action");
    // The user count is left out of the comparison because it is checked by itself above.
    records.expect_equal("bAction", act, act_back, {"us"});
    expect_fcurves_equal(act->curves, act_back->curves);
    ASSERT_EQ(QVI_list_count(&act_back->groups), 2);
    // Groups are checked by address against the curves in the action's own list, since a group
    // must refer to those very records and not to copies of them.
    const FCurve *curves[3];
    for (int i = 0; i < 3; i++) {
      curves[i] = static_cast<const FCurve *>(QVI_list_link_at(&act_back->curves, i));
    }
    const bActionGroup *g0 = static_cast<const bActionGroup *>(act_back->groups.first);
    const bActionGroup *g1 = g0->next;
    records.expect_equal("bActionGroup", act->groups.first, g0);
    EXPECT_EQ(curves[0]->grp, g0);
    // The builder leaves the middle curve without a group, and reading must not put it into a
    // neighbour's.
    EXPECT_EQ(curves[1]->grp, nullptr);
    EXPECT_EQ(curves[2]->grp, g1);
    EXPECT_EQ(g0->channels.first, curves[0]);
    EXPECT_EQ(g1->channels.last, curves[2]);
    ASSERT_EQ(QVI_list_count(&act_back->markers), 2);
    records.expect_equal("TimeMarker", act->markers.last, act_back->markers.last);
  }
}

TEST_F(AnimIO, ActionsWithoutUsersStayOutOfFilesOnly)
{
  bAction *act = make_action();
  // With no user the action is left out of a file, while an undo step has to keep it, as otherwise
  // undoing would lose it.
  act->id.us = 0;
  TempDir dir;
  const std::string path = (dir.path / "anim.quorv").string();
  ASSERT_EQ(QVO_write_file(main, path.c_str(), 0, nullptr), 1);
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  ASSERT_NE(qfd, nullptr);
  reads.push_back(qfd);
  EXPECT_EQ(nth<bAction>(qfd->main, ID_AC), nullptr);
  // round_trip goes through the undo writer, so the same action that the file lacked comes back.
  EXPECT_NE(nth<bAction>(round_trip(), ID_AC), nullptr);
}

/* The mark that a curve's handles are settled is the session's: the file keeps the curve's other
 * bits, and a mark a file carries anyway is dropped on reading. */
TEST_F(AnimIO, SettledHandlesMarkStaysOutOfTheFile)
{
  bAction *act = make_action();
  FCurve *keyed = static_cast<FCurve *>(act->curves.first);
  // The muted bit is set as well to show that only the one mark is removed and the other bits
  // stay.
  keyed->flag |= FCURVE_HANDLES_SETTLED | FCURVE_MUTED;
  write();
  EXPECT_EQ(stored<FCurve>(keyed)->flag, keyed->flag & ~FCURVE_HANDLES_SETTLED);
  // The writer must strip the mark from what it stores, not from the curve the session is still
  // using.
  EXPECT_NE(keyed->flag & FCURVE_HANDLES_SETTLED, 0);
  // Puts the mark into the parsed document by hand, since the writer no longer does; from here on
  // the reader alone is tested.
  stored<FCurve>(keyed)->flag |= FCURVE_HANDLES_SETTLED;

  Main *m = read_damaged();
  bAction *back = nth<bAction>(m, ID_AC);
  ASSERT_NE(back, nullptr);
  const FCurve *keyed_back = static_cast<const FCurve *>(back->curves.first);
  ASSERT_NE(keyed_back, nullptr);
  EXPECT_EQ(keyed_back->flag, keyed->flag & ~FCURVE_HANDLES_SETTLED);
}

TEST_F(AnimIO, StoredCountsAreCutToTheArraysRead)
{
  bAction *act = make_action();
  FCurve *keyed = static_cast<FCurve *>(act->curves.first);
  FCurve *sampled = static_cast<FCurve *>(act->curves.last);
  FModifier *generator = static_cast<FModifier *>(QVI_list_link_at(&keyed->modifiers, 1));
  FModifier *envelope = static_cast<FModifier *>(keyed->modifiers.last);
  write();
  // Three keys are stored, so a count of 1000 has to come back as 3.
  stored<FCurve>(keyed)->totvert = 1000;
  /* The sample array is shortened to two samples while four keys stay. */
  Block *samples = block_of(doc, sampled->fpt);
  // Block data and record count are shortened together, so the block itself stays consistent and
  // only the curve's totvert of 4 is wrong.
  samples->data.resize(2 * sizeof(FPoint));
  samples->head.nr = 2;
  stored<FMod_Generator>(generator->data)->arraysize = 1 << 20;
  // A negative count becomes 0, even though the two points are still in the document.
  stored<FMod_Envelope>(envelope->data)->totvert = -5;

  Main *m = read_damaged();
  bAction *back = nth<bAction>(m, ID_AC);
  ASSERT_NE(back, nullptr);
  const FCurve *keyed_back = static_cast<const FCurve *>(back->curves.first);
  const FCurve *sampled_back = static_cast<const FCurve *>(back->curves.last);
  EXPECT_EQ(keyed_back->totvert, 3);
  // One count serves both arrays, so the shorter one decides: four keys and two samples give 2.
  // Both arrays stay, as the next two checks show.
  EXPECT_EQ(sampled_back->totvert, 2);
  ASSERT_NE(sampled_back->bezt, nullptr);
  ASSERT_NE(sampled_back->fpt, nullptr);
  const FModifier *gen_back = static_cast<const FModifier *>(
      QVI_list_link_at(const_cast<ListBase *>(&keyed_back->modifiers), 1));
  EXPECT_EQ(static_cast<const FMod_Generator *>(gen_back->data)->arraysize, 3);
  const FModifier *env_back = static_cast<const FModifier *>(keyed_back->modifiers.last);
  EXPECT_EQ(static_cast<const FMod_Envelope *>(env_back->data)->totvert, 0);
}

TEST_F(AnimIO, DriverTargetsBeyondTheirCountAreCleared)
{
  Camera *cam = add<Camera>(ID_CA, "Camera");
  // A bare record without tracks or action is enough here, as only the driver list is used.
  cam->adt = MEM_calloc_struct<AnimData>("test AnimData");
  FCurve *fcu = add_fcurve(&cam->adt->drivers, "lens", 0, 0);
  add_driver(fcu, &cam->id, &cam->id);
  DriverVar *two = static_cast<DriverVar *>(fcu->driver->variables.first);
  DriverVar *one = two->next;
  write();
  /* Whatever the file holds past the count is dropped; counts outside 0..8 are cut. */
  const struct {
    // The first variable really has two filled targets; each case stores another count for it and
    // names the one expected after reading.
    short stored_count;
    int kept;
  } cases[] = {{1, 1}, {-3, 0}, {40, 8}};
  for (const auto &c : cases) {
    SCOPED_TRACE("num_targets " + std::to_string(c.stored_count));
    // The document is reused, so each pass overwrites the damage of the pass before.
    stored<DriverVar>(two)->num_targets = c.stored_count;
    stored<DriverVar>(one)->num_targets = 1;
    Main *m = read_damaged();
    Camera *back = nth<Camera>(m, ID_CA);
    ASSERT_NE(back->adt, nullptr);
    const FCurve *driven = static_cast<const FCurve *>(back->adt->drivers.first);
    ASSERT_NE(driven, nullptr);
    ASSERT_NE(driven->driver, nullptr);
    const DriverVar *dvar = static_cast<const DriverVar *>(driven->driver->variables.first);
    EXPECT_EQ(dvar->num_targets, c.kept);
    for (int t = 0; t < 8; t++) {
      SCOPED_TRACE("target " + std::to_string(t));
      // A slot is filled only if it lies below the kept count and was written at all. For 40 the
      // count is cut to 8, but min(8, 2) leaves just slots 0 and 1 filled; for -3 no slot keeps
      // its path or block, although both were stored.
      const bool stored_path = t < std::min(c.kept, 2);
      EXPECT_EQ(dvar->targets[t].rna_path != nullptr, stored_path);
      EXPECT_EQ(dvar->targets[t].id != nullptr, stored_path);
    }
  }
}

TEST_F(AnimIO, ReferencesAndSettingsOfTheWrongRecordAreDropped)
{
  bAction *act = make_action();
  FCurve *first = static_cast<FCurve *>(act->curves.first);
  FCurve *second = first->next;
  bActionGroup *grp = static_cast<bActionGroup *>(act->groups.first);
  FModifier *cycles = static_cast<FModifier *>(first->modifiers.first);
  FModifier *generator = cycles->next;
  FModifier *script = static_cast<FModifier *>(second->modifiers.first);
  write();
  // Each change points at a record that exists in the document but is of another kind, so finding
  // the address is not enough: the reader has to check what it found.
  store_address(stored<FCurve>(second)->grp, cycles);    /* a modifier, not a group */
  store_address(stored<bActionGroup>(grp)->channels.last, grp); /* a group, not a curve */
  store_address(stored<FModifier>(generator)->data, cycles->data); /* cycles settings */
  stored<FModifier>(script)->type = 42;                  /* no such type */

  Main *m = read_damaged();
  bAction *back = nth<bAction>(m, ID_AC);
  const FCurve *first_back = static_cast<const FCurve *>(back->curves.first);
  const FCurve *second_back = first_back->next;
  const bActionGroup *grp_back = static_cast<const bActionGroup *>(back->groups.first);
  EXPECT_EQ(second_back->grp, nullptr);
  // The damage stays local: the first curve keeps its group, and the group keeps the valid end of
  // its channel range.
  EXPECT_EQ(first_back->grp, grp_back);
  EXPECT_EQ(grp_back->channels.first, first_back);
  EXPECT_EQ(grp_back->channels.last, nullptr);
  const FModifier *cycles_back = static_cast<const FModifier *>(first_back->modifiers.first);
  // The cycles modifier keeps its settings, while the generator that was pointed at them gets
  // null. Were both to hold the record, it would be freed twice.
  ASSERT_NE(cycles_back->data, nullptr);
  EXPECT_EQ(cycles_back->next->data, nullptr);
  const FModifier *script_back = static_cast<const FModifier *>(second_back->modifiers.first);
  // The unknown type number itself is preserved; only the settings, which cannot be interpreted
  // without it, are dropped.
  EXPECT_EQ(script_back->type, 42);
  EXPECT_EQ(script_back->data, nullptr);
}

TEST_F(AnimIO, StripGuardBitIsNeitherWrittenNorRead)
{
  Camera *cam = add<Camera>(ID_CA, "Camera");
  cam->adt = make_animdata();
  NlaStrip *strip = static_cast<NlaStrip *>(
      static_cast<NlaTrack *>(cam->adt->nla_tracks.last)->strips.first);
  // Sets the top bit together with an ordinary one, which has to reach the document.
  strip->flag = int(0x80000000u | 0x2u);
  write();
  EXPECT_EQ(unsigned(stored<NlaStrip>(strip)->flag), 0x2u);
  // Another low bit is used this time, so the final check can only pass with the value stored here
  // and not with the one written before.
  stored<NlaStrip>(strip)->flag = int(0x80000000u | 0x4u);
  Camera *back = nth<Camera>(read_damaged(), ID_CA);
  const NlaStrip *strip_back = static_cast<const NlaStrip *>(
      static_cast<NlaTrack *>(back->adt->nla_tracks.last)->strips.first);
  EXPECT_EQ(unsigned(strip_back->flag), 0x4u);
}

/* Old documents store IPO blocks and action channels, which nothing writes any more: a test
 * writer in the actions' slot stores them as such a document did. */
static ListBase *old_ipos = nullptr;

// Each block record is followed at once by the data it owns, before the next block starts, because
// the reader takes the data records after a block as belonging to it.
static void write_old_ipos(WriteData *wd, ListBase *list)
{
  for (Ipo *ipo = static_cast<Ipo *>(list->first); ipo; ipo = static_cast<Ipo *>(ipo->id.next)) {
    qvo_write_struct(wd, QVO_idcode_block_code(ID_IP), "Ipo", 1, ipo);
    for (IpoCurve *icu = static_cast<IpoCurve *>(ipo->curve.first); icu; icu = icu->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "IpoCurve", 1, icu);
      qvo_write_struct(wd, QVO_CODE_DATA, "BezTriple", icu->totvert, icu->bezt);
      qvo_write_struct(wd, QVO_CODE_DATA, "IpoDriver", 1, icu->driver);
    }
  }
}

static void write_old_actions(WriteData *wd, ListBase *list)
{
  // A writer slot receives only its own type's list, so the curves' list comes in through
  // old_ipos, which has to be set before this runs.
  write_old_ipos(wd, old_ipos);
  for (bAction *act = static_cast<bAction *>(list->first); act;
       act = static_cast<bAction *>(act->id.next)) {
    qvo_write_struct(wd, QVO_idcode_block_code(ID_AC), "bAction", 1, act);
    for (bActionChannel *chan = static_cast<bActionChannel *>(act->chanbase.first); chan;
         chan = chan->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "bActionChannel", 1, chan);
      for (bConstraintChannel *con =
               static_cast<bConstraintChannel *>(chan->constraintChannels.first);
           con; con = con->next) {
        qvo_write_struct(wd, QVO_CODE_DATA, "bConstraintChannel", 1, con);
      }
    }
  }
}

TEST_F(AnimIO, OldIposAndActionChannelsAreRead)
{
  Object *ob = add<Object>(ID_OB, "Driver");
  Ipo *ipo = add<Ipo>(ID_IP, "ObIpo");
  ipo->blocktype = ID_OB;
  for (int c = 0; c < 2; c++) {
    IpoCurve *icu = MEM_calloc_struct<IpoCurve>("test IpoCurve");
    icu->blocktype = ID_OB;
    icu->adrcode = short(c + 1);
    // The curves get two and three keys, so key 1, marked below with 5, exists in both.
    icu->totvert = short(2 + c);
    icu->bezt = MEM_calloc_array<BezTriple>(size_t(icu->totvert), "test keys");
    icu->bezt[1].vec[1][0] = 5.0f;
    if (c == 1) {
      icu->driver = MEM_calloc_struct<IpoDriver>("test IpoDriver");
      icu->driver->ob = ob;
      icu->driver->blocktype = ID_OB;
      // Fills the name to its last byte without a terminator, so the check for a closing zero
      // further down can only pass if the reader adds it.
      std::memset(icu->driver->name, 'x', sizeof(icu->driver->name));
    }
    QVI_list_push_back(&ipo->curve, icu);
  }
  bAction *act = add<bAction>(ID_AC, "OldAction");
  bActionChannel *chan = MEM_calloc_struct<bActionChannel>("test channel");
  std::snprintf(chan->name, sizeof(chan->name), "Bone");
  // The channel and its constraint channel both refer to the same block, which accounts for the
  // two users expected at the end.
  chan->ipo = ipo;
  bConstraintChannel *con = MEM_calloc_struct<bConstraintChannel>("test constraint channel");
  con->ipo = ipo;
  QVI_list_push_back(&chan->constraintChannels, con);
  QVI_list_push_back(&act->chanbase, chan);

  QVO_IDTypeWriteFn *action_slot = qvo_id_writer_slot(ID_AC);
  // The slot outlives this test, so the regular writer is kept and put back right after the one
  // write that needs the replacement.
  const QVO_IDTypeWriteFn saved_action = *action_slot;
  old_ipos = &main->ipos;
  *action_slot = write_old_actions;
  const Bytes bytes = write_undo();
  *action_slot = saved_action;

  /* The test main frees what it built itself: its channels are not a read's. */
  Main *m = read(bytes);
  Ipo *ipo_back = nth<Ipo>(m, ID_IP);
  ASSERT_NE(ipo_back, nullptr);
  ASSERT_EQ(QVI_list_count(&ipo_back->curve), 2);
  const IpoCurve *last = static_cast<const IpoCurve *>(ipo_back->curve.last);
  EXPECT_EQ(last->totvert, 3);
  ASSERT_NE(last->bezt, nullptr);
  EXPECT_EQ(last->bezt[1].vec[1][0], 5.0f);
  ASSERT_NE(last->driver, nullptr);
  // The old driver's object has to be the one in the read main, which shows that its stored
  // address was resolved.
  EXPECT_EQ(last->driver->ob, nth<Object>(m, ID_OB));
  EXPECT_EQ(last->driver->name[sizeof(last->driver->name) - 1], '\0');
  bAction *act_back = nth<bAction>(m, ID_AC);
  const bActionChannel *chan_back = static_cast<const bActionChannel *>(act_back->chanbase.first);
  ASSERT_NE(chan_back, nullptr);
  EXPECT_EQ(chan_back->ipo, ipo_back);
  const bConstraintChannel *con_back =
      static_cast<const bConstraintChannel *>(chan_back->constraintChannels.first);
  ASSERT_NE(con_back, nullptr);
  EXPECT_EQ(con_back->ipo, ipo_back);
  // One user for the channel and one for the constraint channel; the references in the source main
  // were set without counting.
  EXPECT_EQ(ipo_back->id.us, 2);
}
