/* Data blocks written by the type writers and read back by the reader core with the direct and
 * library linkers: every built type with its sub-data comes back field by field, pointers to
 * other blocks resolve with their users, and the selection rule keeps unused blocks out of files
 * but not out of undo steps. */

#include "datablock_fixture.h"

#include "node_types.h"

#include <filesystem>

using namespace qvo_dbtest;

namespace
{

// Walks both lists in step and recurses into the strips held by each strip, so the members of a
// meta strip are compared too. With the data from make_animdata the first track gives one meta
// strip, then its two members, whose own lists are empty and end the recursion.
void expect_strips_equal(RecordCompare &records, const ListBase &a, const ListBase &b)
{
  const NlaStrip *sa = static_cast<const NlaStrip *>(a.first);
  const NlaStrip *sb = static_cast<const NlaStrip *>(b.first);
  for (; sa && sb; sa = sa->next, sb = sb->next) {
    records.expect_equal("NlaStrip", sa, sb);
    expect_strips_equal(records, sa->strips, sb->strips);
  }
  // The loop stops at the end of the shorter list, so a difference in length shows up here: with
  // two strips against one, sa still points at the second strip while sb is null.
  EXPECT_EQ(sa, nullptr);
  EXPECT_EQ(sb, nullptr);
}

// The argument order matters: a is the source and b the copy that was read, since the active strip
// must be null in b while the source still has it set. The ASSERT checks leave just this helper,
// so a caller goes on with its own checks after a failure.
void expect_animdata_equal(RecordCompare &records, const AnimData *a, const AnimData *b)
{
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The record comparison passes over pointer fields, including those of the list heads nested in
  // the record. Overrides, paths, tracks and strips therefore need the walks below.
  records.expect_equal("AnimData", a, b);
  EXPECT_EQ(b->actstrip, nullptr); /* editing state */
  EXPECT_EQ(QVI_list_count(&a->overrides), QVI_list_count(&b->overrides));
  const AnimOverride *oa = static_cast<const AnimOverride *>(a->overrides.first);
  const AnimOverride *ob = static_cast<const AnimOverride *>(b->overrides.first);
  for (; oa && ob; oa = oa->next, ob = ob->next) {
    records.expect_equal("AnimOverride", oa, ob);
    ASSERT_NE(ob->rna_path, nullptr);
    EXPECT_STREQ(oa->rna_path, ob->rna_path);
  }
  const NlaTrack *ta = static_cast<const NlaTrack *>(a->nla_tracks.first);
  const NlaTrack *tb = static_cast<const NlaTrack *>(b->nla_tracks.first);
  for (; ta && tb; ta = ta->next, tb = tb->next) {
    records.expect_equal("NlaTrack", ta, tb);
    expect_strips_equal(records, ta->strips, tb->strips);
  }
  EXPECT_EQ(ta, nullptr);
  EXPECT_EQ(tb, nullptr);
}

void expect_curvemapping_equal(RecordCompare &records, const CurveMapping *a, const CurveMapping *b)
{
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The flag is compared on its own because it is meant to differ: make_curvemapping sets
  // CUMA_DO_CLIP and CUMA_PREMULLED, and the copy must come back with CUMA_DO_CLIP alone.
  records.expect_equal("CurveMapping", a, b, {"flag"});
  EXPECT_EQ(b->flag, a->flag & ~CUMA_PREMULLED);
  for (int c = 0; c < CM_TOT; c++) {
    // The point counts must agree before the arrays are compared, because the comparison reads the
    // source's number of points from both sides.
    ASSERT_EQ(a->cm[c].totpoint, b->cm[c].totpoint);
    records.expect_equal_array("CurveMapPoint", a->cm[c].curve, b->cm[c].curve, a->cm[c].totpoint);
    // The source curves do carry a table, so a null here shows that the cache was dropped, not
    // that there was nothing to store.
    EXPECT_EQ(b->cm[c].table, nullptr);
    EXPECT_EQ(b->cm[c].premultable, nullptr);
  }
}

// Checks that the same slots are filled on both sides and compares the filled ones. The texture a
// slot names is a pointer, which the record comparison leaves out, so callers check that link
// themselves.
void expect_mtex_slots_equal(RecordCompare &records, MTex *const *a, MTex *const *b)
{
  for (int s = 0; s < MAX_MTEX; s++) {
    SCOPED_TRACE("slot " + std::to_string(s));
    EXPECT_EQ(a[s] == nullptr, b[s] == nullptr);
    if (a[s] && b[s]) {
      records.expect_equal("MTex", a[s], b[s]);
    }
  }
}

/* A property tree with every kind the document stores. */
IDProperty *make_properties()
{
  // One template serves several properties: the member that fits the kind is set just before the
  // IDP_create call that reads it, so the order of these assignments and calls matters.
  IDPropertyTemplate val = {};
  IDProperty *group = IDP_create(IDP_GROUP, val, "root");
  val.i = 42;
  IDP_group_add(group, IDP_create(IDP_INT, val, "answer"));
  val.d = 1.0 / 3.0;
  IDP_group_add(group, IDP_create(IDP_DOUBLE, val, "third"));
  val.str = "hello, document";
  IDP_group_add(group, IDP_create(IDP_STRING, val, "greeting"));

  val.array.type = IDP_FLOAT;
  val.array.len = 5;
  IDProperty *floats = IDP_create(IDP_ARRAY, val, "floats");
  // Gives the five floats the values 0, 0.5, 1, 1.5 and 2, so a shifted or shortened array no
  // longer equals the source.
  for (int i = 0; i < 5; i++) {
    static_cast<float *>(floats->data.pointer)[i] = 0.5f * float(i);
  }
  IDP_group_add(group, floats);

  val.array.type = IDP_GROUP;
  val.array.len = 2;
  IDProperty *groups = IDP_create(IDP_ARRAY, val, "groups");
  // The data of this array is a row of pointers to separately created groups. The first group
  // stays empty and the second holds an integer, so an empty group inside an array is covered as
  // well.
  IDProperty **elements = static_cast<IDProperty **>(groups->data.pointer);
  elements[0] = IDP_create(IDP_GROUP, {}, "element 0");
  elements[1] = IDP_create(IDP_GROUP, {}, "element 1");
  IDPropertyTemplate inner = {};
  inner.i = 7;
  IDP_group_add(elements[1], IDP_create(IDP_INT, inner, "seven"));
  IDP_group_add(group, groups);

  IDProperty *nested = IDP_create(IDP_GROUP, {}, "nested");
  inner.f = 2.5f;
  IDP_group_add(nested, IDP_create(IDP_FLOAT, inner, "f"));
  IDP_group_add(group, nested);

  IDProperty *items = IDP_property_array_create("items");
  IDProperty *item = IDP_create(IDP_STRING, {}, "item");
  IDP_string_assign(item, "first item");
  EXPECT_TRUE(IDP_property_array_append(items, item));
  // Only the outer block is released. Releasing the property's contents here would take away the
  // string that the array still refers to and later frees with the tree.
  MEM_free_block(item); /* its text now belongs to the array's record */
  IDP_group_add(group, items);
  return group;
}

} // namespace

using DatablockRoundTrip = DatablockFixture;

TEST_F(DatablockRoundTrip, CameraWithPropertiesAndAnimationData)
{
  Camera *cam = add<Camera>(ID_CA, "Camera");
  cam->type = CAM_ORTHO;
  cam->flag = CAM_SHOWLIMITS | CAM_SHOWNAME;
  cam->lens = 50.0f;
  cam->clipsta = 0.1f;
  cam->clipend = 100.0f;
  cam->ortho_scale = 7.0f;
  cam->shiftx = -0.25f;
  cam->YF_bkhtype = 3;
  cam->adt = make_animdata();
  cam->id.properties = make_properties();

  Main *read = round_trip();
  Camera *back = nth<Camera>(read, ID_CA);
  ASSERT_NE(back, nullptr);
  // The user count is left out here and in the tests below, because a read counts users anew from
  // what refers to the block and does not have to arrive at the number the source holds.
  records.expect_equal("Camera", cam, back, {"us"});
  expect_animdata_equal(records, cam->adt, back->adt);
  ASSERT_NE(back->id.properties, nullptr);
  // The record comparison does not follow the properties pointer, so the whole tree is compared by
  // value, nested groups and arrays included.
  EXPECT_TRUE(IDP_equals(cam->id.properties, back->id.properties));
  // The mark for blocks that still wait for their pointers to be resolved must be gone once the
  // whole read has ended.
  EXPECT_EQ(back->id.flag & QVO_ID_FLAG_NEED_LINK, 0);
}

TEST_F(DatablockRoundTrip, LampWithSlotsFalloffAndPreview)
{
  Tex *tex = add<Tex>(ID_TE, "Clouds");
  tex->type = TEX_CLOUDS;
  Lamp *la = add<Lamp>(ID_LA, "Spot");
  la->type = LA_SPOT;
  la->energy = 2.5f;
  la->spotsize = 45.0f;
  la->falloff_type = LA_FALLOFF_CURVE;
  la->texact = 5;
  la->mtex[0] = make_mtex(tex, 0.5f);
  // Leaves slots 1 to 4 empty between two filled ones, so a writer or reader that stopped at the
  // first empty slot would lose this one.
  la->mtex[5] = make_mtex(tex, 0.75f);
  la->curfalloff = make_curvemapping(3);
  la->preview = make_preview(4, 8);
  la->adt = make_animdata();

  Main *read = round_trip();
  Lamp *back = nth<Lamp>(read, ID_LA);
  ASSERT_NE(back, nullptr);
  records.expect_equal("Lamp", la, back, {"us"});
  expect_mtex_slots_equal(records, la->mtex, back->mtex);
  expect_curvemapping_equal(records, la->curfalloff, back->curfalloff);
  expect_animdata_equal(records, la->adt, back->adt);

  /* Both slots name the texture, each with a user. */
  Tex *tex_back = nth<Tex>(read, ID_TE);
  ASSERT_NE(tex_back, nullptr);
  EXPECT_EQ(back->mtex[0]->tex, tex_back);
  EXPECT_EQ(back->mtex[5]->tex, tex_back);
  // The source texture was added with one user. The two here come from counting the lamp's slots
  // during the read.
  EXPECT_EQ(tex_back->id.us, 2);

  /* The large picture stays out unless the preferences ask for it; the source keeps it. */
  ASSERT_NE(back->preview, nullptr);
  EXPECT_EQ(back->preview->w[0], 4);
  ASSERT_NE(back->preview->rect[0], nullptr);
  // The picture is 4 by 4 pixels of four bytes, 64 bytes in all. make_preview gives pixel p of the
  // small picture the value p * 7, so a shift by even one pixel is noticed.
  EXPECT_EQ(std::memcmp(back->preview->rect[0], la->preview->rect[0], 4 * 4 * 4), 0);
  EXPECT_EQ(back->preview->w[1], 0);
  EXPECT_EQ(back->preview->rect[1], nullptr);
  EXPECT_EQ(la->preview->w[1], 8);
  EXPECT_NE(la->preview->rect[1], nullptr);
}

TEST_F(DatablockRoundTrip, LargePreviewKeptWhenPreferencesAskForIt)
{
  // SetUp saved the preferences before this change and TearDown puts them back, so the bit does
  // not reach later tests.
  QKE_userdef.flag |= 0x10000;
  World *wrld = add<World>(ID_WO, "World");
  wrld->preview = make_preview(2, 3);
  Main *read = round_trip();
  World *back = nth<World>(read, ID_WO);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->preview, nullptr);
  EXPECT_EQ(back->preview->w[1], 3);
  ASSERT_NE(back->preview->rect[1], nullptr);
  // The large picture is 3 by 3 pixels of four bytes, so 36 bytes must match. Its pixel values are
  // p * 7 + 1, which also tells it apart from the small picture.
  EXPECT_EQ(std::memcmp(back->preview->rect[1], wrld->preview->rect[1], 3 * 3 * 4), 0);
}

TEST_F(DatablockRoundTrip, WorldWithSlotsAndRuntimeTablesCleared)
{
  World *wrld = add<World>(ID_WO, "Sky");
  wrld->horr = 0.1f;
  wrld->zenb = 0.9f;
  wrld->skytype = WO_SKYBLEND | WO_SKYREAL;
  wrld->aodist = 3.0f;
  // A slot without a texture is still a slot: it must come back as a record with a null texture,
  // not as an empty place.
  wrld->mtex[2] = make_mtex(nullptr, 1.0f);
  float tables[4] = {};
  wrld->aosphere = tables; /* run-time caches: never stored */
  wrld->aotables = tables;
  wrld->adt = make_animdata();

  Main *read = round_trip();
  // The tables live on the stack of this test, while main is freed later in TearDown. The pointers
  // are taken out as soon as the document has been written and read, so that they do not outlast
  // the array.
  wrld->aosphere = wrld->aotables = nullptr;
  World *back = nth<World>(read, ID_WO);
  ASSERT_NE(back, nullptr);
  records.expect_equal("World", wrld, back, {"us"});
  expect_mtex_slots_equal(records, wrld->mtex, back->mtex);
  // The record comparison skips pointers, so it would not notice a stale table address. These
  // checks are what shows that the reader cleared both fields.
  EXPECT_EQ(back->aosphere, nullptr);
  EXPECT_EQ(back->aotables, nullptr);
  expect_animdata_equal(records, wrld->adt, back->adt);
}

/* Objects have no type writer yet: for the group's sake their bare records are written. */
static void write_object_records(WriteData *wd, ListBase *list)
{
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    // Writes the fixed-size record alone, with nothing it points to. That is enough for the group
    // test, whose objects are zeroed blocks without sub-data.
    qvo_write_struct(wd, QVO_idcode_block_code(ID_OB), "Object", 1, id);
  }
}

TEST_F(DatablockRoundTrip, GroupMembersResolveAndAreMarked)
{
  QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(ID_OB);
  // The slot is shared by later writes in the process, so the old writer is kept and put back
  // straight after the round trip, ahead of the first ASSERT that could leave the test early.
  const QVO_IDTypeWriteFn saved = *slot;
  *slot = write_object_records;

  Object *a = add<Object>(ID_OB, "A");
  Object *b = add<Object>(ID_OB, "B");
  a->id.us = b->id.us = 1;
  Group *group = add<Group>(ID_GR, "Group");
  group->layer = GROUP_LAYER_ALL;
  group->dupli_ofs[1] = 2.0f;
  for (Object *ob : {a, b}) {
    GroupObject *go = MEM_calloc_struct<GroupObject>("groupobject");
    go->ob = ob;
    go->recalc = 3;
    QVI_list_push_back(&group->gobject, go);
  }

  Main *read = round_trip();
  *slot = saved;
  Group *back = nth<Group>(read, ID_GR);
  ASSERT_NE(back, nullptr);
  records.expect_equal("Group", group, back, {"us"});
  ASSERT_EQ(QVI_list_count(&back->gobject), 2);
  const GroupObject *first = static_cast<const GroupObject *>(back->gobject.first);
  // Compares with the objects of the read database, by position: the members must point at the new
  // records and keep the order A, B in which they were added.
  EXPECT_EQ(first->ob, nth<Object>(read, ID_OB, 0));
  EXPECT_EQ(first->next->ob, nth<Object>(read, ID_OB, 1));
  EXPECT_EQ(first->recalc, 3);
  for (const GroupObject *go = first; go; go = go->next) {
    // The source objects were zeroed when added and never marked, so this flag can only come from
    // linking the group.
    EXPECT_TRUE(go->ob->flag & OB_FROMGROUP);
    EXPECT_EQ(go->ob->id.us, 1); /* kept alive by the group */
  }
  EXPECT_EQ(back->id.us, 1);
}

TEST_F(DatablockRoundTrip, GroupWhoseObjectsVanishedLosesEntriesAndGainsNoUser)
{
  Object *gone = add<Object>(ID_OB, "Gone");
  Group *group = add<Group>(ID_GR, "Group");
  GroupObject *go = MEM_calloc_struct<GroupObject>("groupobject");
  go->ob = gone;
  QVI_list_push_back(&group->gobject, go);

  /* The object vanishes from the document: its type writes nothing for this save. */
  QVO_IDTypeWriteFn *object_writer = qvo_id_writer_slot(ID_OB);
  // Checked before the slot is changed: leaving the test at this point still leaves the registered
  // writer in place.
  ASSERT_NE(object_writer, nullptr);
  const QVO_IDTypeWriteFn saved = *object_writer;
  *object_writer = nullptr;
  // With no object record in the document, the member's stored address leads to nothing, and the
  // reader has to drop the entry instead of keeping one with a null object.
  Main *read = round_trip();
  *object_writer = saved;
  Group *back = nth<Group>(read, ID_GR);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->gobject.first, nullptr);
  // Both ends of the list must be null. A last pointer left on the removed entry would make the
  // next append write into freed memory.
  EXPECT_EQ(back->gobject.last, nullptr);
  // In the test above, a group with members ends with one user. Here its only member is gone, so
  // that user is not given and the count stays at zero.
  EXPECT_EQ(back->id.us, 0);
}

TEST_F(DatablockRoundTrip, ImageKeepsSettingsAndStartsWithoutBuffers)
{
  Image *ima = add<Image>(ID_IM, "Grid");
  std::strcpy(ima->name, "//textures/grid.png");
  ima->source = IMA_SRC_GENERATED;
  ima->gen_type = IMA_GENTYPE_GRID;
  ima->gen_x = ima->gen_y = 512;
  ima->render_slot = 2;
  ima->last_render_slot = 2;
  ima->ok = IMA_OK;
  ima->aspx = ima->aspy = 1.0f;
  // A large size of zero gives the second picture no pixels, so only the small one, with the pixel
  // values 0, 7, 14 and 21, has content to store.
  ima->preview = make_preview(2, 0);

  Main *read = round_trip();
  Image *back = nth<Image>(read, ID_IM);
  ASSERT_NE(back, nullptr);
  records.expect_equal("Image", ima, back, {"us"});
  EXPECT_EQ(back->ibufs.first, nullptr);
  EXPECT_EQ(back->bindcode, 0);
  ASSERT_NE(back->preview, nullptr);
  EXPECT_EQ(std::memcmp(back->preview->rect[0], ima->preview->rect[0], 2 * 2 * 4), 0);
}

/* The bytes of a packed file as a string, for comparison; empty for none. */
std::string packed_bytes(const PackedFile *pf)
{
  // The size in the record decides how much is compared, not the length of the allocation, which
  // may be larger through padding. Size zero, a negative size or missing data all count as no
  // bytes.
  if (!pf || !pf->data || pf->size <= 0) {
    return {};
  }
  EXPECT_GE(MEM_block_length(pf->data), size_t(pf->size));
  return std::string(static_cast<const char *>(pf->data), size_t(pf->size));
}

TEST_F(DatablockRoundTrip, PackedFilesOfImagesAndFontsComeBackWithTheirBytes)
{
  /* Odd sizes and a zero byte inside: the raw block is padded to 4 and must not be taken for
   * the packed size, and the bytes are no string. */
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  // The length is given because the bytes begin with a zero, at which a plain C string would
  // already end. Thirteen bytes are padded to sixteen in the document, so a reader that took the
  // block length for the size would return three bytes too many.
  const std::string ttf("\0\1\0\0\0\x0a glyphs", 13);
  Image *ima = add<Image>(ID_IM, "Packed");
  std::strcpy(ima->name, "//textures/packed.png");
  ima->source = IMA_SRC_FILE;
  ima->ok = IMA_OK;
  ima->packedfile = make_packedfile(png);
  // A value other than zero, so that the comparison of the PackedFile records below can tell a
  // stored position from a cleared one.
  ima->packedfile->seek = 3;
  ima->preview = make_preview(2, 0);
  VFont *vf = add<VFont>(ID_VF, "Serif");
  std::strcpy(vf->name, "//fonts/serif.ttf");
  vf->id.properties = make_properties();
  vf->packedfile = make_packedfile(ttf);
  VFont *unpacked = add<VFont>(ID_VF, "Builtin");
  std::strcpy(unpacked->name, "<builtin>");

  Main *read = round_trip();
  Image *ima_back = nth<Image>(read, ID_IM);
  ASSERT_NE(ima_back, nullptr);
  records.expect_equal("Image", ima, ima_back, {"us"});
  ASSERT_NE(ima_back->packedfile, nullptr);
  records.expect_equal("PackedFile", ima->packedfile, ima_back->packedfile);
  EXPECT_EQ(packed_bytes(ima_back->packedfile), png);
  ASSERT_NE(ima_back->preview, nullptr); /* written after the packed file */
  EXPECT_EQ(std::memcmp(ima_back->preview->rect[0], ima->preview->rect[0], 2 * 2 * 4), 0);

  VFont *vf_back = nth<VFont>(read, ID_VF);
  ASSERT_NE(vf_back, nullptr);
  records.expect_equal("VFont", vf, vf_back, {"us"});
  EXPECT_EQ(vf_back->data, nullptr);
  ASSERT_NE(vf_back->id.properties, nullptr);
  // Looks up a single property to show that the tree was read in full shape next to the packed
  // file. The comparison of complete trees is left to the camera and material tests.
  const IDProperty *answer = IDP_group_find_by_name(vf_back->id.properties, "answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->data.val, 42);
  ASSERT_NE(vf_back->packedfile, nullptr);
  records.expect_equal("PackedFile", vf->packedfile, vf_back->packedfile);
  EXPECT_EQ(packed_bytes(vf_back->packedfile), ttf);

  // Blocks come back in the order of their list, so the font that was added second is found at
  // index 1.
  VFont *unpacked_back = nth<VFont>(read, ID_VF, 1);
  ASSERT_NE(unpacked_back, nullptr);
  EXPECT_STREQ(unpacked_back->name, "<builtin>");
  EXPECT_EQ(unpacked_back->packedfile, nullptr);
}

TEST_F(DatablockRoundTrip, PackedSizeBeyondItsAllocationIsWrittenWithZeros)
{
  /* A record claiming more bytes than it holds: the writer must not read past the data. */
  VFont *vf = add<VFont>(ID_VF, "Short");
  vf->packedfile = make_packedfile("abcdef");
  // The text above allocates six bytes and the record now claims eleven. The claimed size is kept
  // by the round trip, and the missing bytes 6 to 10 are expected as zeros.
  vf->packedfile->size = 11;

  Main *read = round_trip();
  const VFont *back = nth<VFont>(read, ID_VF);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->packedfile, nullptr);
  EXPECT_EQ(back->packedfile->size, 11);
  // The expected string is built with its length of 11, because without it the string would end
  // after the six letters and the five zeros would not be compared.
  EXPECT_EQ(packed_bytes(back->packedfile), std::string("abcdef\0\0\0\0\0", 11));
}

TEST_F(DatablockRoundTrip, ShapeKeyBlocksDataReferenceAndOwner)
{
  Mesh *me = add<Mesh>(ID_ME, "Mesh");
  Key *key = add<Key>(ID_KE, "Key");
  key->type = KEY_RELATIVE;
  key->elemsize = 12;
  key->elemstr[0] = 3;
  key->elemstr[1] = KEY_ELEM_POINT;
  key->from = &me->id;
  key->adt = make_animdata();
  for (int b = 0; b < 3; b++) {
    KeyBlock *kb = MEM_calloc_struct<KeyBlock>("keyblock");
    std::snprintf(kb->name, sizeof(kb->name), "Key %d", b);
    std::strcpy(kb->vgroup, b == 2 ? "Group" : "");
    kb->curval = 0.5f * float(b);
    kb->relative = 0;
    kb->totelem = 4;
    // Four elements of three floats make the twelve floats here. They match elemsize, 12 bytes an
    // element, and give the 48 bytes compared after the read.
    float *co = MEM_calloc_array<float>(12, "keyblock data");
    for (int i = 0; i < 12; i++) {
      // The values differ from block to block, for example 211 for the last float of the third
      // block, so data attached to the wrong key block is noticed.
      co[i] = float(b * 100 + i);
    }
    kb->data = co;
    QVI_list_push_back(&key->block, kb);
  }
  // The second block is chosen on purpose as the reference: a reader that simply fell back to the
  // first block would pass otherwise.
  key->refkey = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, 1));

  Main *read = round_trip();
  Key *back = nth<Key>(read, ID_KE);
  ASSERT_NE(back, nullptr);
  records.expect_equal("Key", key, back, {"us"});
  ASSERT_EQ(QVI_list_count(&back->block), 3);
  const KeyBlock *ka = static_cast<const KeyBlock *>(key->block.first);
  const KeyBlock *kb = static_cast<const KeyBlock *>(back->block.first);
  for (; ka && kb; ka = ka->next, kb = kb->next) {
    records.expect_equal("KeyBlock", ka, kb);
    ASSERT_NE(kb->data, nullptr);
    EXPECT_EQ(std::memcmp(ka->data, kb->data, 48), 0);
  }
  // The reference must name the block in the list that was read, at the same position as in the
  // source, not the old address that was stored.
  EXPECT_EQ(back->refkey, QVI_list_link_at(&back->block, 1));
  EXPECT_EQ(back->from, &nth<Mesh>(read, ID_ME)->id);
  expect_animdata_equal(records, key->adt, back->adt);
}

TEST_F(DatablockRoundTrip, MaterialWithSlotsRampsAndTexturesCounted)
{
  Tex *tex = add<Tex>(ID_TE, "Wood");
  tex->type = TEX_WOOD;
  tex->coba = make_colorband(4);
  Group *lights = add<Group>(ID_GR, "Lights");
  Material *ma = add<Material>(ID_MA, "Material");
  ma->r = 0.8f;
  ma->spec = 0.5f;
  ma->har = 50;
  ma->mode = MA_SHADOW | MA_RAMP_COL;
  ma->vol.density = 1.0f;
  std::strcpy(ma->strand_uvname, "UVTex");
  ma->mtex[0] = make_mtex(tex, 1.0f);
  // A long run of empty slots lies between this one and slot 0, and both use the same texture,
  // which therefore must end with two users.
  ma->mtex[17] = make_mtex(tex, 0.1f);
  ma->ramp_col = make_colorband(3);
  ma->ramp_spec = make_colorband(2);
  ma->group = lights;
  ma->preview = make_preview(2, 0);
  ma->adt = make_animdata();
  ma->id.properties = make_properties();

  Main *read = round_trip();
  Material *back = nth<Material>(read, ID_MA);
  ASSERT_NE(back, nullptr);
  records.expect_equal("Material", ma, back, {"us"});
  expect_mtex_slots_equal(records, ma->mtex, back->mtex);
  records.expect_equal("ColorBand", ma->ramp_col, back->ramp_col);
  records.expect_equal("ColorBand", ma->ramp_spec, back->ramp_spec);
  expect_animdata_equal(records, ma->adt, back->adt);
  EXPECT_TRUE(IDP_equals(ma->id.properties, back->id.properties));

  Tex *tex_back = nth<Tex>(read, ID_TE);
  EXPECT_EQ(back->mtex[0]->tex, tex_back);
  EXPECT_EQ(back->mtex[17]->tex, tex_back);
  EXPECT_EQ(tex_back->id.us, 2);
  EXPECT_EQ(back->group, nth<Group>(read, ID_GR));
  // The group has no members and so gets no user on its own account, as the test with the vanished
  // object shows. This user is the material's.
  EXPECT_EQ(back->group->id.us, 1);
  // The colour band hangs from the texture, not from the material, so this checks the sub-data of
  // a block that is reached through a slot.
  records.expect_equal("ColorBand", tex->coba, tex_back->coba);
}

TEST_F(DatablockRoundTrip, TextureOwnsWhatItsTypeUses)
{
  struct Row {
    const char *name;
    short type;
  };
  const Row rows[] = {
      {"plug-in", TEX_PLUGIN},
      {"environment map", TEX_ENVMAP},
      {"point density", TEX_POINTDENSITY},
      {"voxel data", TEX_VOXELDATA},
  };
  Image *ima = add<Image>(ID_IM, "Image");
  // Builds one texture for each row. All four share the image and have a colour band and a
  // preview, but each gets only the sub-record that belongs to its type.
  for (const Row &row : rows) {
    Tex *tex = add<Tex>(ID_TE, row.name);
    tex->type = row.type;
    tex->ima = ima;
    tex->noisesize = 0.25f;
    tex->iuser.frames = 10;
    tex->iuser.ok = 1;
    tex->coba = make_colorband(2);
    tex->preview = make_preview(2, 0);
    switch (row.type) {
    case TEX_PLUGIN:
      tex->plugin = MEM_calloc_struct<PluginTex>("plugin");
      std::strcpy(tex->plugin->name, "/plugins/tex.so");
      tex->plugin->vars = 2;
      tex->plugin->data[1] = 4.0f;
      break;
    case TEX_ENVMAP:
      tex->env = MEM_calloc_struct<EnvMap>("envmap");
      tex->env->cuberes = 512;
      tex->env->clipend = 100.0f;
      break;
    case TEX_POINTDENSITY:
      tex->pd = MEM_calloc_struct<PointDensity>("pd");
      tex->pd->radius = 0.3f;
      // A second colour band, owned by the point density record and not by the texture. It lies
      // one level deeper and has five keys where the texture's own has two.
      tex->pd->coba = make_colorband(5);
      break;
    case TEX_VOXELDATA:
      tex->vd = MEM_calloc_struct<VoxelData>("vd");
      tex->vd->resol[0] = 32;
      std::strcpy(tex->vd->source_path, "//smoke.bvox");
      break;
    }
  }

  Main *read = round_trip();
  Image *ima_back = nth<Image>(read, ID_IM);
  // Each of the four textures names the image, and each counts as one user.
  EXPECT_EQ(ima_back->id.us, 4);
  for (int t = 0; t < 4; t++) {
    SCOPED_TRACE(rows[t].name);
    // Source and copy are paired by their position in the texture lists, which follows the order
    // of the rows.
    Tex *tex = nth<Tex>(main, ID_TE, t);
    Tex *back = nth<Tex>(read, ID_TE, t);
    ASSERT_NE(back, nullptr);
    records.expect_equal("Tex", tex, back, {"us"});
    records.expect_equal("ColorBand", tex->coba, back->coba);
    EXPECT_EQ(back->ima, ima_back);
    ASSERT_NE(back->preview, nullptr);
    // These four checks go both ways: the record that fits the type must be there, and the other
    // three must be null. After them the comparisons below can rely on the source having the same
    // record.
    EXPECT_EQ(back->plugin != nullptr, rows[t].type == TEX_PLUGIN);
    EXPECT_EQ(back->env != nullptr, rows[t].type == TEX_ENVMAP);
    EXPECT_EQ(back->pd != nullptr, rows[t].type == TEX_POINTDENSITY);
    EXPECT_EQ(back->vd != nullptr, rows[t].type == TEX_VOXELDATA);
    if (back->plugin) {
      records.expect_equal("PluginTex", tex->plugin, back->plugin);
    }
    if (back->env) {
      records.expect_equal("EnvMap", tex->env, back->env);
    }
    if (back->pd) {
      records.expect_equal("PointDensity", tex->pd, back->pd);
      records.expect_equal("ColorBand", tex->pd->coba, back->pd->coba);
    }
    if (back->vd) {
      records.expect_equal("VoxelData", tex->vd, back->vd);
    }
  }
}

TEST_F(DatablockRoundTrip, BrushFalloffTextureAndCloneImage)
{
  Tex *tex = add<Tex>(ID_TE, "Stencil");
  Image *ima = add<Image>(ID_IM, "Clone");
  Brush *brush = add<Brush>(ID_BR, "Draw");
  brush->size = 35;
  brush->alpha = 0.8f;
  brush->sculpt_tool = SCULPT_TOOL_DRAW;
  brush->flag = BRUSH_SPACE | BRUSH_ALPHA_PRESSURE;
  brush->mtex.tex = tex;
  brush->mtex.size[0] = 2.0f;
  brush->clone.image = ima;
  brush->clone.alpha = 0.5f;
  brush->curve = make_curvemapping(4);

  Main *read = round_trip();
  Brush *back = nth<Brush>(read, ID_BR);
  ASSERT_NE(back, nullptr);
  // The texture slot and the clone settings are structs inside the brush, so their plain fields
  // are covered by this comparison. The texture and image they name are pointers and are checked
  // below.
  records.expect_equal("Brush", brush, back, {"us"});
  expect_curvemapping_equal(records, brush->curve, back->curve);
  EXPECT_EQ(back->mtex.tex, nth<Tex>(read, ID_TE));
  EXPECT_EQ(back->clone.image, nth<Image>(read, ID_IM));
  EXPECT_EQ(nth<Tex>(read, ID_TE)->id.us, 1);
  EXPECT_EQ(nth<Image>(read, ID_IM)->id.us, 1);
}

namespace
{

/* A quad and a triangle over four vertices, with UVs on an image, colours, weights and
 * displacements. */
Mesh *build_mesh(DatablockFixture &fx, Image *ima)
{
  Mesh *me = fx.add<Mesh>(ID_ME, "Mesh");
  me->totvert = 4;
  me->totedge = 5;
  me->totface = 2;
  me->smoothresh = 30;
  me->size[0] = me->size[1] = me->size[2] = 1.0f;
  me->act_face = 1;

  MVert *verts = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
  for (int v = 0; v < 4; v++) {
    // The bits of the index give a unit square: vertex 0 at (0, 0), 1 at (1, 0), 2 at (0, 1) and 3
    // at (1, 1).
    verts[v].co[0] = float(v & 1);
    verts[v].co[1] = float(v >> 1);
    verts[v].no[2] = 32767;
    verts[v].bweight = (unsigned char)(v * 10);
  }
  MDeformVert *dverts = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMDeformVert, CD_ZEROED, nullptr, me->totvert));
  // Vertices 0, 1 and 2 get one, two and three weights, the last being 0.25, 0.5 and 0.75 for
  // groups 0 to 2. Vertex 3 keeps no weights and a null array, which the round trip has to handle
  // too.
  for (int v = 0; v < 3; v++) {
    dverts[v].totweight = v + 1;
    dverts[v].dw = MEM_calloc_array<MDeformWeight>(size_t(v + 1), "dw");
    for (int w = 0; w <= v; w++) {
      dverts[v].dw[w] = {w, 0.25f * float(w + 1)};
    }
  }
  MEdge *edges = static_cast<MEdge *>(
      CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, me->totedge));
  // The first four edges run round the quad 0, 1, 3, 2, and the fifth is the diagonal between
  // vertices 1 and 2. The creases set below run from 0 to 200 and so fit in a byte.
  const int pairs[5][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {1, 2}};
  for (int e = 0; e < 5; e++) {
    edges[e].v1 = pairs[e][0];
    edges[e].v2 = pairs[e][1];
    edges[e].crease = (unsigned char)(e * 50);
  }
  MFace *faces = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
  faces[0] = {0, 1, 3, 2, 1, 0, 0};
  // The triangle uses vertices 1, 3 and 2. The 0 in fourth place stands for no fourth corner.
  faces[1] = {1, 3, 2, 0, 0, 0, 0};
  MTFace *uvs = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  uvs[0].tpage = ima;
  uvs[1].tpage = ima;
  uvs[1].uv[2][1] = 0.5f;
  MCol *cols = static_cast<MCol *>(
      CustomData_add_layer_of_type(&me->fdata, CDMCol, CD_ZEROED, nullptr, me->totface));
  // A face has four corner colours, so two faces fill eight entries although the layer was added
  // with the face count.
  for (int c = 0; c < 8; c++) {
    cols[c] = {255, (unsigned char)(c * 20), 0, 7};
  }
  MDisps *disps = static_cast<MDisps *>(
      CustomData_add_layer_of_type(&me->fdata, CDMDisps, CD_ZEROED, nullptr, me->totface));
  // Only the first face has displacements, four of three floats each. The second keeps a count of
  // zero and a null array.
  disps[0].totdisp = 4;
  disps[0].disps = MEM_calloc_array<float>(12, "disps");
  for (int d = 0; d < 12; d++) {
    disps[0].disps[d] = 0.01f * float(d);
  }
  // The direct pointers name the memory of the layers and own nothing: the fixture frees these
  // arrays through the layer sets.
  me->mvert = verts;
  me->dvert = dverts;
  me->medge = edges;
  me->mface = faces;
  me->mtface = uvs;
  me->mcol = cols;
  return me;
}

// Expects both sets to hold the same layers in the same order, each with count elements. Arrays
// that a layer's records point to, such as weights and displacements, are not followed and need
// checks by the caller.
void expect_layers_equal(RecordCompare &records, const CustomData &a, const CustomData &b,
                         int count)
{
  ASSERT_EQ(a.totlayer, b.totlayer);
  for (int i = 0; i < a.totlayer; i++) {
    const CustomDataLayer &la = a.layers[i];
    const CustomDataLayer &lb = b.layers[i];
    SCOPED_TRACE("layer " + std::to_string(i) + " type " + std::to_string(la.type));
    records.expect_equal("CustomDataLayer", &la, &lb);
    ASSERT_NE(lb.data, nullptr);
    const char *struct_name = nullptr;
    int per_element = 0;
    // The type tells which struct its data is made of and how many records belong to one element.
    // Corner colours have four for a face, so two faces lead to eight compared records.
    CustomData_type_file_info(la.type, &struct_name, &per_element);
    records.expect_equal_array(struct_name, la.data, lb.data, count * per_element);
  }
}

} // namespace

TEST_F(DatablockRoundTrip, MeshLayersMaterialsKeyAndFaceImages)
{
  Image *ima = add<Image>(ID_IM, "UV image");
  ima->id.us = 0; /* used only by the faces */
  Material *red = add<Material>(ID_MA, "Red");
  Material *blue = add<Material>(ID_MA, "Blue");
  Mesh *me = build_mesh(*this, ima);
  Key *key = add<Key>(ID_KE, "Key");
  // Mesh and key refer to each other, so whichever is read first names a block that comes later.
  // Both links must still be resolved at the end.
  key->from = &me->id;
  me->key = key;
  me->totcol = 2;
  me->mat = MEM_calloc_array<Material *>(2, "matar");
  me->mat[0] = red;
  me->mat[1] = blue;
  me->adt = make_animdata();

  Main *read = round_trip();
  Mesh *back = nth<Mesh>(read, ID_ME);
  ASSERT_NE(back, nullptr);
  records.expect_equal("Mesh", me, back, {"us"});
  expect_layers_equal(records, me->vdata, back->vdata, me->totvert);
  expect_layers_equal(records, me->edata, back->edata, me->totedge);
  expect_layers_equal(records, me->fdata, back->fdata, me->totface);
  expect_animdata_equal(records, me->adt, back->adt);

  /* Weights and displacements, which the layers own. */
  for (int v = 0; v < me->totvert; v++) {
    ASSERT_EQ(back->dvert[v].totweight, me->dvert[v].totweight);
    // Vertex 3 has no weights and a null array, which expect_equal_array would reject, so it is
    // passed over.
    if (me->dvert[v].totweight) {
      records.expect_equal_array("MDeformWeight", me->dvert[v].dw, back->dvert[v].dw,
                                 me->dvert[v].totweight);
    }
  }
  const MDisps *disps =
      static_cast<const MDisps *>(CustomData_active_layer_data(&back->fdata, CDMDisps));
  ASSERT_NE(disps, nullptr);
  ASSERT_NE(disps[0].disps, nullptr);
  // The last of the twelve floats, 0.01 times 11, shows that the array came back to its end. The
  // next check shows that the face without displacements was not given any.
  EXPECT_EQ(disps[0].disps[11], 0.11f);
  EXPECT_EQ(disps[1].disps, nullptr);

  /* The direct pointers name the restored layers. */
  EXPECT_EQ(back->mvert, CustomData_active_layer_data(&back->vdata, CDMVert));
  // Comparing addresses shows that the mesh uses the layer's own array. A separate copy with equal
  // contents would fail, as changes to one would not reach the other.
  EXPECT_EQ(back->medge, CustomData_active_layer_data(&back->edata, CDMEdge));
  EXPECT_EQ(back->mface, CustomData_active_layer_data(&back->fdata, CDMFace));
  EXPECT_EQ(back->mtface, CustomData_active_layer_data(&back->fdata, CDMTFace));
  EXPECT_EQ(back->mcol, CustomData_active_layer_data(&back->fdata, CDMCol));
  EXPECT_EQ(back->dvert, CustomData_active_layer_data(&back->vdata, CDMDeformVert));

  ASSERT_EQ(back->totcol, 2);
  EXPECT_EQ(back->mat[0], nth<Material>(read, ID_MA, 0));
  EXPECT_EQ(back->mat[1], nth<Material>(read, ID_MA, 1));
  EXPECT_EQ(back->mat[0]->id.us, 1);
  EXPECT_EQ(back->key, nth<Key>(read, ID_KE));
  // The mesh is the key's only counted user. The key's link back to its mesh adds none to the key.
  EXPECT_EQ(back->key->id.us, 1);

  /* Faces are the image's only users: it ends with one, not one per face. */
  Image *ima_back = nth<Image>(read, ID_IM);
  EXPECT_EQ(back->mtface[0].tpage, ima_back);
  EXPECT_EQ(back->mtface[1].tpage, ima_back);
  EXPECT_EQ(ima_back->id.us, 1);
}

TEST_F(DatablockRoundTrip, ImageUsedByMaterialGainsNoUserFromFaces)
{
  Image *ima = add<Image>(ID_IM, "Shared");
  Tex *tex = add<Tex>(ID_TE, "Image texture");
  tex->type = TEX_IMAGE;
  tex->ima = ima;
  Material *ma = add<Material>(ID_MA, "Textured");
  ma->mtex[0] = make_mtex(tex, 1.0f);
  // Both faces show the image, yet it already has a user through the texture. The faces give a
  // user only to an image that would otherwise have none, as in the test above.
  build_mesh(*this, ima);

  Main *read = round_trip();
  EXPECT_EQ(nth<Image>(read, ID_IM)->id.us, 1); /* the texture's */
}

/* The mark the data API leaves on corners it wrote is the session's; the file keeps the other
 * bits. */
TEST_F(DatablockRoundTrip, UncheckedCornersMarkStaysOutOfTheFile)
{
  Mesh *me = build_mesh(*this, nullptr);
  me->flag |= ME_CORNERS_UNCHECKED | ME_TWOSIDED;
  // The stored record is examined directly, because a reader could clear the mark as well and a
  // round trip would not tell which side did it.
  Document doc = parse_document(write_undo());
  EXPECT_EQ(record_of<Mesh>(block_of(doc, me))->flag, me->flag & ~ME_CORNERS_UNCHECKED);
  // The writer clears the mark in what it stores and must leave the mesh in memory as it was.
  EXPECT_NE(me->flag & ME_CORNERS_UNCHECKED, 0);
}

TEST_F(DatablockRoundTrip, PartlyHiddenMeshStoresFullLayers)
{
  Mesh *me = build_mesh(*this, nullptr);
  /* The visible part: 4 of 6 vertices, 5 of 7 edges, 2 of 3 faces. Vertex and face layers are
   * kept at the full counts; the edge array of the visible part has 5 edges. */
  PartialVisibility *pv = MEM_calloc_struct<PartialVisibility>("pv");
  pv->totvert = 6;
  pv->totedge = 7;
  pv->totface = 3;
  pv->vert_map = MEM_calloc_array<int>(6, "vert_map");
  pv->edge_map = MEM_calloc_array<int>(7, "edge_map");
  pv->old_faces = MEM_calloc_array<MFace>(3, "old faces");
  pv->old_edges = MEM_calloc_array<MEdge>(7, "old edges");
  for (int i = 0; i < 6; i++) {
    // Fills the map with 5, 4, 3, 2, 1, 0, so its order matters and a zeroed or shortened map is
    // noticed.
    pv->vert_map[i] = 5 - i;
  }
  // Sets a value in the last of the seven edges, the place that would be lost if the array were
  // stored with the five visible edges.
  pv->old_edges[6].v2 = 5;
  me->pv = pv;
  // Brings the vertex layers from 4 to 6 elements and the face layers from 2 to 3, with zeros in
  // the added places. The edge set is left out since its edge array stays at the visible count.
  for (CustomData *data : {&me->vdata, &me->fdata}) {
    const int from = data == &me->vdata ? 4 : 2;
    const int to = data == &me->vdata ? 6 : 3;
    for (int i = 0; i < data->totlayer; i++) {
      CustomDataLayer &layer = data->layers[i];
      const size_t size = size_t(CustomData_type_size(layer.type));
      void *grown = MEM_alloc_block_zeroed(size * size_t(to), CustomData_type_name(layer.type));
      // The copied records keep their pointers to weights and displacements, so these now belong
      // to the grown array. That is why only the old array itself is freed next, and not what its
      // records point to.
      std::memcpy(grown, layer.data, size * size_t(from));
      MEM_free_block(layer.data);
      layer.data = grown;
    }
  }
  // Added with seven elements, the full count, beside the edge array of five, so the edge set
  // holds layers of two lengths as a partly hidden mesh does.
  float *crease = static_cast<float *>(
      CustomData_add_layer_of_type(&me->edata, CDMFloatProperty, CD_ZEROED, nullptr, 7));
  crease[6] = 6.5f;
  // The vertex array was replaced above, so its address is fetched again. The lookup in the
  // document below finds the block by this address.
  me->mvert = static_cast<MVert *>(CustomData_active_layer_data(&me->vdata, CDMVert));
  me->medge = static_cast<MEdge *>(CustomData_active_layer_data(&me->edata, CDMEdge));

  // The same bytes are first taken apart and then read, so the block counts and the read mesh
  // describe one document.
  const Bytes bytes = write_undo();
  Document doc = parse_document(bytes);
  Block *medge = block_of(doc, me->medge);
  ASSERT_NE(medge, nullptr);
  EXPECT_EQ(medge->head.nr, 5); /* the visible edges */
  Block *floats = block_of(doc, crease);
  ASSERT_NE(floats, nullptr);
  EXPECT_EQ(floats->head.nr, 7); /* every other edge layer: all edges */
  Block *mverts = block_of(doc, me->mvert);
  ASSERT_NE(mverts, nullptr);
  EXPECT_EQ(mverts->head.nr, 6);

  Main *read = this->read(bytes);
  Mesh *back = nth<Mesh>(read, ID_ME);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->pv, nullptr);
  records.expect_equal("PartialVisibility", pv, back->pv);
  EXPECT_EQ(std::memcmp(back->pv->vert_map, pv->vert_map, 6 * sizeof(int)), 0);
  EXPECT_EQ(back->pv->old_edges[6].v2, 5);
  /* Layers hold the full counts (the visible edge array padded to them). */
  EXPECT_GE(MEM_block_length(back->medge), 7 * sizeof(MEdge));
  EXPECT_EQ(static_cast<float *>(CustomData_active_layer_data(&back->edata, CDMFloatProperty))[6],
            6.5f);
  // Vertex 5 is one of the added places and must still be zero. Vertex 3 is a built one, with x =
  // 3 & 1 = 1, so both ends of the grown layer are seen.
  EXPECT_EQ(back->mvert[5].co[0], 0.0f);
  EXPECT_EQ(back->mvert[3].co[0], 1.0f);
}

TEST_F(DatablockRoundTrip, UnusedMaterialLeftOutOfFileButKeptInUndoStep)
{
  Material *used = add<Material>(ID_MA, "Used");
  Material *unused = add<Material>(ID_MA, "Unused");
  unused->id.us = 0;
  unused->r = 0.25f;
  (void)used;

  TempDir dir;
  const std::string path = (dir / "scene.quorv").string();
  ASSERT_EQ(QVO_write_file(main, path.c_str(), 0, nullptr), 1);
  const Document file = parse_document(read_document_file(path));
  EXPECT_EQ(file.count("MA"), 1);
  Main *from_file = read(read_document_file(path));
  ASSERT_EQ(QVI_list_count(&from_file->materials), 1);
  // The name starts with the two letters of the block's type, so a material called Used is stored
  // as MAUsed.
  EXPECT_STREQ(nth<Material>(from_file, ID_MA)->id.name, "MAUsed");

  Main *from_undo = round_trip();
  ASSERT_EQ(QVI_list_count(&from_undo->materials), 2);
  Material *kept = nth<Material>(from_undo, ID_MA, 1);
  EXPECT_STREQ(kept->id.name, "MAUnused");
  EXPECT_EQ(kept->r, 0.25f);
  // The undo step keeps the block with its count of zero, so the next save to a file will again
  // leave it out.
  EXPECT_EQ(kept->id.us, 0);
}

TEST_F(DatablockRoundTrip, LocalMaterialResolvesLinkedTexture)
{
  /* The texture comes from a library and is already in memory: an undo read finds it there
   * rather than in the document. */
  Library *lib = add<Library>(ID_LI, "lib.quorv");
  std::strcpy(lib->name, "//lib.quorv");
  Tex *linked = add<Tex>(ID_TE, "Linked");
  linked->id.lib = lib;
  linked->id.flag = ID_FLAG_EXTERN;
  Material *ma = add<Material>(ID_MA, "Local");
  ma->mtex[0] = make_mtex(linked, 1.0f);

  MemFile mf = {};
  ASSERT_EQ(QVO_write_undo(main, nullptr, &mf, 0), 1);

  ListBase mainlist = {};
  // Takes the blocks of the library out of the local list into an entry of their own, which the
  // prefill below works from. qvo_join_main has to follow, or main would be incomplete when
  // TearDown frees it.
  ASSERT_EQ(qvo_split_main(&mainlist, main), 1);
  FileData *fd = qvo_open_memfile(&mf, nullptr);
  ASSERT_NE(fd, nullptr);
  // Must come before the read: it tells the reader where the library's blocks are in memory, and
  // without it the material's texture address would lead to nothing.
  qvo_undo_prefill_libmap(fd, &mainlist);
  QuorvFileData *qfd = qvo_read_document(fd, "");
  // The file data reads from the memory file, so it is closed first. The memory file is freed two
  // steps later, once nothing uses it.
  qvo_filedata_free(fd);
  qvo_join_main(&mainlist);
  QVO_memfile_free(&mf);
  ASSERT_NE(qfd, nullptr);
  reads.push_back(qfd);

  Material *back = nth<Material>(qfd->main, ID_MA);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->mtex[0], nullptr);
  // The slot must point at the very texture in main, not at a copy. The read result then refers to
  // a block it does not own; freeing it releases the slot and leaves the texture alone.
  EXPECT_EQ(back->mtex[0]->tex, linked);
  // One user comes from adding the texture and the second from the material that was just read, so
  // an undo read changes the count of library blocks that stay in memory.
  EXPECT_EQ(linked->id.us, 2);
  EXPECT_EQ(qfd->main->textures.first, nullptr); /* linked data is not read again */
}

/* A tree the test builds and frees itself (node trees belong to the node module). */
bNodeTree *tree_new()
{
  bNodeTree *ntree = MEM_calloc_struct<bNodeTree>("test node tree");
  ntree->type = NTREE_SHADER;
  std::strcpy(ntree->id.name, "NTShader Nodetree");
  return ntree;
}

bNodeSocket *socket_add(ListBase *list, const char *name)
{
  bNodeSocket *sock = MEM_calloc_struct<bNodeSocket>("test socket");
  std::strcpy(sock->name, name);
  QVI_list_push_back(list, sock);
  return sock;
}

// Frees from the inside out: the sockets hang from the nodes, so they go before the node list. The
// fixture does not free a material's node tree, so a test has to detach the tree and release it
// here.
void tree_free(bNodeTree *ntree)
{
  if (!ntree) {
    return;
  }
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    QVI_list_free_links(&node->inputs);
    QVI_list_free_links(&node->outputs);
  }
  QVI_list_free_links(&ntree->nodes);
  QVI_list_free_links(&ntree->links);
  MEM_free_block(ntree);
}

/* Links that lose their node are dropped on reading. Their node and socket fields had been
 * given to the data map, which nulls the unclaimed ones once the block is read: that must not
 * write into the freed links (a document with a few zeroed bytes did). */
TEST_F(DatablockRoundTrip, NodeLinksToALostNodeAreDroppedSafely)
{
  Material *ma = add<Material>(ID_MA, "Nodes");
  bNodeTree *ntree = tree_new();
  bNode *from = MEM_calloc_struct<bNode>("test node");
  bNode *to = MEM_calloc_struct<bNode>("test node");
  std::strcpy(from->name, "From");
  std::strcpy(to->name, "To");
  QVI_list_push_back(&ntree->nodes, from);
  QVI_list_push_back(&ntree->nodes, to);
  bNodeSocket *from_out = socket_add(&from->outputs, "Out");
  bNodeSocket *to_in = socket_add(&to->inputs, "In");
  bNodeLink *link = MEM_calloc_struct<bNodeLink>("test link");
  *link = {nullptr, nullptr, from, to, from_out, to_in, 0, 0};
  QVI_list_push_back(&ntree->links, link);
  // The input socket points back at its link, so the link's address is stored in two kinds of
  // record.
  to_in->link = link;
  ma->nodetree = ntree;
  Bytes bytes = write_undo();
  // Detached before the tree is freed, so the material left in main does not keep a pointer to it.
  ma->nodetree = nullptr;
  tree_free(ntree);

  /* Cut the node list after the first node: the second stays in the document, unclaimed. */
  const uint64_t from_address = uint64_t(uintptr_t(from));
  bool cut = false;
  // Looks for the first node's block at each byte offset. A block header is 24 bytes: its code at
  // 0 and the old address at 8, followed by the data, which begins with the next pointer. For a
  // block at 100, the address is read at 108 and bytes 124 to 131 are zeroed. The bound keeps the
  // furthest access inside the document.
  for (size_t at = 0; at + 24 + 8 <= bytes.size() && !cut; at++) {
    uint64_t old = 0;
    std::memcpy(&old, &bytes[at + 8], 8);
    if (std::memcmp(&bytes[at], "DATA", 4) == 0 && old == from_address) {
      std::memset(&bytes[at + 24], 0, 8); /* the node's next */
      cut = true;
    }
  }
  // Without this check the test could pass on an unchanged document and would prove nothing about
  // lost nodes.
  ASSERT_TRUE(cut);

  Main *read = this->read(bytes);
  ASSERT_NE(read, nullptr);
  Material *back = nth<Material>(read, ID_MA);
  ASSERT_NE(back, nullptr);
  bNodeTree *back_tree = back->nodetree;
  // Taken off the material ahead of the checks, so that the read result the fixture frees no
  // longer refers to a tree this test releases itself.
  back->nodetree = nullptr;
  ASSERT_NE(back_tree, nullptr);
  EXPECT_EQ(QVI_list_count(&back_tree->nodes), 1);
  // The link still had its first node, but its second could not be found. One missing end is
  // enough for the link to go.
  EXPECT_EQ(QVI_list_count(&back_tree->links), 0);
  tree_free(back_tree);
}

TEST_F(DatablockRoundTrip, TextLinesMarkersAndCursor)
{
  Text *text = add<Text>(ID_TX, "notes.txt");
  text->id.us = 0; /* texts are stored whatever their users */
  const char *path = "//notes.txt";
  text->name = static_cast<char *>(MEM_alloc_block_zeroed(std::strlen(path) + 1, "text_name"));
  std::strcpy(text->name, path);
  text->flags = TXT_TABSTOSPACES;
  fill_text_lines(text, {"first line", "", "third, the longest of them"});
  // The cursor is on the third line and the selection on the first, so the two pointers must be
  // resolved separately.
  text->curl = static_cast<TextLine *>(QVI_list_link_at(&text->lines, 2));
  text->curc = 5;
  text->sell = static_cast<TextLine *>(text->lines.first);
  text->selc = 3;
  TextMarker *marker = MEM_calloc_struct<TextMarker>("text_marker");
  marker->lineno = 2;
  marker->start = 1;
  marker->end = 4;
  marker->color[0] = char(200);
  QVI_list_push_back(&text->markers, marker);
  text->undo_pos = 7; /* editing history stays behind */
  text->mtime = 1234.5;

  TempDir dir;
  const std::string file = (dir / "text.quorv").string();
  // Saved to a file and not to an undo step, because an undo step keeps unused blocks anyway and
  // would not show that texts are exempt from that selection.
  ASSERT_EQ(QVO_write_file(main, file.c_str(), 0, nullptr), 1);
  Main *read = this->read(read_document_file(file));
  Text *back = nth<Text>(read, ID_TX);
  ASSERT_NE(back, nullptr);
  // The skipped fields are meant to change: the users go from 0 to 1, the undo position from 7 to
  // -1 and the undo length from 0 to 1024, as checked below.
  records.expect_equal("Text", text, back, {"us", "undo_pos", "undo_len"});
  EXPECT_STREQ(back->name, path);
  ASSERT_EQ(QVI_list_count(&back->lines), 3);
  const TextLine *la = static_cast<const TextLine *>(text->lines.first);
  const TextLine *lb = static_cast<const TextLine *>(back->lines.first);
  for (; la && lb; la = la->next, lb = lb->next) {
    EXPECT_STREQ(la->line, lb->line);
    EXPECT_EQ(la->len, lb->len);
  }
  EXPECT_EQ(back->curl, QVI_list_link_at(&back->lines, 2));
  EXPECT_EQ(back->sell, back->lines.first);
  ASSERT_EQ(QVI_list_count(&back->markers), 1);
  records.expect_equal("TextMarker", marker, back->markers.first);
  EXPECT_EQ(back->undo_pos, -1);
  EXPECT_EQ(back->undo_len, 1024);
  // The reader has to supply a fresh undo buffer, since none was stored and later editing writes
  // into it.
  ASSERT_NE(back->undo_buf, nullptr);
  EXPECT_EQ(back->id.us, 1);
}

TEST_F(DatablockRoundTrip, ExternalTextStoresNoLines)
{
  struct Row {
    const char *name;
    int flags;
    int expected_stored_lines;
  };
  const Row rows[] = {
      {"in the document", 0, 2},
      {"external", 0x8, 0},
      /* held in memory only: it cannot be external, so its lines are kept */
      {"memory and external", TXT_ISMEM | 0x8, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Text *text = add<Text>(ID_TX, row.name);
    text->flags = row.flags;
    fill_text_lines(text, {"a", "b"});
    // Main collects one more text with each row, so stored lines are counted by the addresses of
    // this text's own lines. Lines of the earlier texts do not enter the count.
    Document doc = parse_document(write_undo());
    int stored = 0;
    for (const TextLine *line = static_cast<const TextLine *>(text->lines.first); line;
         line = line->next) {
      stored += block_of(doc, line) ? 1 : 0;
    }
    EXPECT_EQ(stored, row.expected_stored_lines);
    Main *read = round_trip();
    // The text of this row was appended last, so it is also the last one in the read list.
    Text *back = static_cast<Text *>(read->texts.last);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->flags & 0x8, 0);
    /* Every read text has lines to edit. */
    ASSERT_NE(back->lines.first, nullptr);
    EXPECT_NE(static_cast<TextLine *>(back->lines.first)->line, nullptr);
    // Holds for the external text too: none of its lines were stored, so the reader gives it a
    // line and sets the cursor there.
    EXPECT_EQ(back->curl, back->lines.first);
  }
}

/* A script block keeps its file and argument; what its file installed in the saving session
 * (callbacks, namespace, flags) is cleared on reading and the block has one user. */
TEST_F(DatablockRoundTrip, ScriptKeepsItsFileAndLosesItsCallbacks)
{
  Script *script = add<Script>(ID_PY, "Tool");
  script->id.us = 3;
  std::strcpy(script->scriptname, "/scripts/tool.py");
  std::strcpy(script->scriptarg, "-x");
  script->flags = 5;
  // Any address other than null will do for the callbacks. The variable is static, so the pointers
  // stay valid until TearDown, which does not free them.
  static int marker;
  script->py_draw = script->py_event = script->py_button = &marker;
  script->py_browsercallback = script->py_globaldict = &marker;
  Main *read = round_trip();
  Script *back = nth<Script>(read, ID_PY);
  ASSERT_NE(back, nullptr);
  // The first two characters are the type code, so the comparison starts at the third.
  EXPECT_STREQ(back->id.name + 2, "Tool");
  EXPECT_STREQ(back->scriptname, "/scripts/tool.py");
  EXPECT_STREQ(back->scriptarg, "-x");
  EXPECT_EQ(back->id.us, 1);
  EXPECT_EQ(back->flags, 0);
  for (void *ref : {back->py_draw, back->py_event, back->py_button, back->py_browsercallback,
                    back->py_globaldict}) {
    EXPECT_EQ(ref, nullptr);
  }
}

TEST_F(DatablockRoundTrip, BrushReadWithoutFalloffGetsTheDefaultCurve)
{
  add<Brush>(ID_BR, "No curve");
  Main *read = round_trip();
  Brush *back = nth<Brush>(read, ID_BR);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->curve, nullptr);
  // The source brush was added without a curve, so the points found here were made by the reader.
  EXPECT_GT(back->curve->cm[0].totpoint, 0);
}

TEST_F(DatablockRoundTrip, MetaballElementsMaterialsAndRuntimeFieldsCleared)
{
  Material *ma = add<Material>(ID_MA, "Material");
  MetaBall *mb = add<MetaBall>(ID_MB, "Meta");
  mb->thresh = 0.45f;
  mb->wiresize = 0.3f;
  mb->flag = MB_UPDATE_HALFRES;
  mb->adt = make_animdata();
  // Two slots with only the second filled: the array must keep its empty first place, or the
  // material would move to slot 0.
  mb->totcol = 2;
  mb->mat = static_cast<Material **>(MEM_alloc_block_zeroed(2 * sizeof(Material *), "matar"));
  mb->mat[1] = ma;
  for (int a = 0; a < 3; a++) {
    MetaElem *ml = MEM_calloc_struct<MetaElem>("metaelem");
    ml->type = short(a == 2 ? MB_CUBE : MB_BALL);
    ml->flag = short(a == 1 ? MB_NEGATIVE : 0);
    ml->x = float(a);
    ml->rad = 2.0f;
    ml->s = 2.0f;
    ml->quat[0] = 1.0f;
    ml->expx = 0.5f;
    QVI_list_push_back(&mb->elems, ml);
  }
  /* Runtime data the reader must not trust. */
  MetaElem *first = static_cast<MetaElem *>(mb->elems.first);
  // These local values stand in for data of a running session. Their addresses go into the
  // document as plain pointer fields, and the reader has to null them because nothing stored
  // belongs to them.
  float matrix[16] = {};
  BoundBox box = {};
  first->mat = first->imat = matrix;
  first->bb = &box;
  mb->lastelem = first;
  ListBase edit = {first, first};
  mb->editelems = &edit;

  Main *read = round_trip();
  // The local values end with this test while main is freed later, so the pointers are removed
  // straight after the round trip.
  first->mat = first->imat = nullptr;
  first->bb = nullptr;
  mb->lastelem = nullptr;
  mb->editelems = nullptr;
  ASSERT_NE(read, nullptr);
  MetaBall *back = nth<MetaBall>(read, ID_MB);
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->thresh, 0.45f);
  EXPECT_FLOAT_EQ(back->wiresize, 0.3f);
  EXPECT_EQ(back->flag, MB_UPDATE_HALFRES);
  expect_animdata_equal(records, mb->adt, back->adt);
  ASSERT_EQ(back->totcol, 2);
  EXPECT_EQ(back->mat[0], nullptr);
  EXPECT_EQ(back->mat[1], nth<Material>(read, ID_MA));
  // The material was added with one user of its own, but the read counts again and finds the one
  // filled slot.
  EXPECT_EQ(back->mat[1]->id.us, 1) << "the slot holds the only user";
  ASSERT_EQ(QVI_list_count(&back->elems), 3);
  const MetaElem *ml = static_cast<const MetaElem *>(back->elems.first);
  // The count checked just before guarantees three elements, so the loop can follow next without
  // testing for null.
  for (int a = 0; a < 3; a++, ml = ml->next) {
    SCOPED_TRACE(a);
    EXPECT_EQ(ml->x, float(a));
    EXPECT_EQ(ml->rad, 2.0f);
    EXPECT_EQ(ml->mat, nullptr);
    EXPECT_EQ(ml->imat, nullptr);
    EXPECT_EQ(ml->bb, nullptr);
  }
  EXPECT_EQ(static_cast<const MetaElem *>(back->elems.first)->next->flag, MB_NEGATIVE);
  EXPECT_EQ(static_cast<const MetaElem *>(back->elems.last)->type, MB_CUBE);
  EXPECT_EQ(back->lastelem, nullptr);
  EXPECT_EQ(back->editelems, nullptr);
  EXPECT_EQ(back->disp.first, nullptr);
}
