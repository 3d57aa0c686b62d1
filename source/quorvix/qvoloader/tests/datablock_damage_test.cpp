/* Damaged documents: valid undo steps whose blocks are changed on purpose before they are read.
 * Whatever a record claims, reading must yield consistent data blocks: pointers resolve only to
 * records of the right struct, size and owner, lists cannot loop, ID pointers resolve only to
 * blocks of their code, counts fit the arrays read, strings end inside their arrays, and nesting
 * is bounded. ASan and the leak check at exit watch for double frees, overreads and leaks. */

#include "datablock_fixture.h"

#include "QKE_report.h"
#include "report_types.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace qvo_dbtest;

namespace
{

/* A test document: the main the test fills, written, taken apart, changed and read back. */
struct Damage : DatablockFixture {
  // Holds the document between write() and the read. Its blocks are looked up by the address the
  // data had in memory when it was written, so the structures in the main must stay allocated
  // while a test still calls stored() or store_address().
  Document doc;

  // Takes a snapshot of the main as it stands. Later changes to the main do not reach the
  // document, and a second call replaces the document, so pointers obtained from stored() before
  // it must not be used after it.
  void write() { doc = parse_document(write_undo()); }
  // Serializes the document again without changing it, so the same document can be damaged further
  // and read again afterwards.
  Main *read_damaged() { return read(serialize(doc)); }

  // Maps an address in the test's main to the copy of that record in the document. Writing through
  // the result damages only the document; the original stays intact and can serve as the expected
  // value. T must be the struct the block was written as.
  template <typename T> T *stored(const void *address)
  {
    return record_of<T>(block_of(doc, address));
  }
};

// Leaves no terminator at all, not even in the last byte. Taking the array by reference lets N be
// deduced, so passing a plain pointer does not compile.
template <size_t N> void fill_text(char (&text)[N])
{
  std::memset(text, 'x', N);
}

// Searches only the N bytes of the array, so a missing terminator gives false instead of a read
// past the end, as strlen would do.
template <size_t N> bool terminated(const char (&text)[N])
{
  return std::memchr(text, 0, N) != nullptr;
}

// Counts the steps down through first children, so a group without members has depth 0 and a root
// with 300 groups nested below it has depth 300. It loops instead of recursing, so deep input
// costs no stack.
int group_depth(const IDProperty *prop)
{
  int depth = 0;
  while (prop && prop->type == IDP_GROUP && prop->data.group.first) {
    prop = static_cast<const IDProperty *>(prop->data.group.first);
    depth++;
  }
  return depth;
}

// Counts the strip itself, unlike group_depth: null gives 0, a strip without members gives 1, and
// a chain of 300 nested strips gives 300.
int strip_depth(const NlaStrip *strip)
{
  int depth = 0;
  while (strip) {
    strip = static_cast<const NlaStrip *>(strip->strips.first);
    depth++;
  }
  return depth;
}

} // namespace

TEST_F(Damage, TypedFieldsTakeOnlyRecordsOfTheirStruct)
{
  // The two texture slots carry different factors, 1.0 and 0.5, so the check after the read can
  // tell which record came back.
  Lamp *la = add<Lamp>(ID_LA, "Lamp");
  la->mtex[0] = make_mtex(nullptr, 1.0f);
  la->mtex[1] = make_mtex(nullptr, 0.5f);
  la->curfalloff = make_curvemapping(2);
  la->preview = make_preview(2, 0);
  Material *ma = add<Material>(ID_MA, "Material");
  ma->ramp_col = make_colorband(2);
  ma->preview = make_preview(2, 0);
  Camera *cam = add<Camera>(ID_CA, "Camera");
  cam->adt = make_animdata();
  write();

  /* Each field names a record of another struct, which keeps its own owner. */
  store_address(stored<Lamp>(la)->mtex[0], la->curfalloff);
  // The second slot still names this record. Its rightful field must get it even though the
  // preview field, whose type does not match, asks for it too.
  store_address(stored<Lamp>(la)->preview, la->mtex[1]);
  store_address(stored<Material>(ma)->ramp_col, ma->preview);
  // The track is a sub-record of the same animation data, so this covers a pointer that leads into
  // its own owner's data but to the wrong struct.
  store_address(stored<Camera>(cam)->adt, cam->adt->nla_tracks.first);

  Main *read = read_damaged();
  Lamp *la_back = nth<Lamp>(read, ID_LA);
  EXPECT_EQ(la_back->mtex[0], nullptr);
  ASSERT_NE(la_back->curfalloff, nullptr);
  // A rejected claim must not use up the record: the curve mapping named by the texture slot still
  // reaches its real field with both points.
  EXPECT_EQ(la_back->curfalloff->cm[0].totpoint, 2);
  EXPECT_EQ(la_back->preview, nullptr);
  ASSERT_NE(la_back->mtex[1], nullptr);
  // The factor 0.5 shows that this is the second slot's own record.
  EXPECT_EQ(la_back->mtex[1]->colfac, 0.5f);
  Material *ma_back = nth<Material>(read, ID_MA);
  EXPECT_EQ(ma_back->ramp_col, nullptr);
  ASSERT_NE(ma_back->preview, nullptr);
  EXPECT_EQ(nth<Camera>(read, ID_CA)->adt, nullptr);
}

TEST_F(Damage, OwningPointerClaimsItsRecordOnce)
{
  Material *ma = add<Material>(ID_MA, "Material");
  // The ramps differ in length, 3 and 2, so the surviving one can be recognised by its count.
  ma->ramp_col = make_colorband(3);
  ma->ramp_spec = make_colorband(2);
  ma->mtex[0] = make_mtex(nullptr, 1.0f);
  ma->mtex[1] = make_mtex(nullptr, 0.5f);
  Key *key = add<Key>(ID_KE, "Key");
  // 12 bytes per element is three floats, which matches the one element and three floats given to
  // each block below.
  key->elemsize = 12;
  for (int b = 0; b < 2; b++) {
    KeyBlock *kb = MEM_calloc_struct<KeyBlock>("keyblock");
    kb->totelem = 1;
    kb->data = MEM_calloc_array<float>(3, "key data");
    QVI_list_push_back(&key->block, kb);
  }
  KeyBlock *kb0 = static_cast<KeyBlock *>(key->block.first);
  write();

  // From here on two owning pointers name one record. If both resolved, freeing the material would
  // free the ramp twice. The same holds for the texture slots and the key data below.
  store_address(stored<Material>(ma)->ramp_spec, ma->ramp_col);
  store_address(stored<Material>(ma)->mtex[1], ma->mtex[0]);
  store_address(stored<KeyBlock>(kb0->next)->data, kb0->data);

  Main *read = read_damaged();
  Material *back = nth<Material>(read, ID_MA);
  ASSERT_NE(back->ramp_col, nullptr);
  // Three colour stops identify the record as the first ramp's; the field that comes second gets
  // null instead of a shared pointer.
  EXPECT_EQ(back->ramp_col->tot, 3);
  EXPECT_EQ(back->ramp_spec, nullptr);
  ASSERT_NE(back->mtex[0], nullptr);
  EXPECT_EQ(back->mtex[1], nullptr);
  const KeyBlock *first = static_cast<const KeyBlock *>(nth<Key>(read, ID_KE)->block.first);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_NE(first->data, nullptr);
  EXPECT_EQ(first->next->data, nullptr);
  // The count goes to 0 together with the data, so code that loops over the elements does not
  // index a null array.
  EXPECT_EQ(first->next->totelem, 0);
}

TEST_F(Damage, ListRelinkingStopsAtNodeAlreadyUsed)
{
  Group *group = add<Group>(ID_GR, "Group");
  for (int i = 0; i < 3; i++) {
    QVI_list_push_back(&group->gobject, MEM_calloc_struct<GroupObject>("groupobject"));
  }
  Key *key = add<Key>(ID_KE, "Key");
  for (int i = 0; i < 3; i++) {
    QVI_list_push_back(&key->block, MEM_calloc_struct<KeyBlock>("keyblock"));
  }
  Camera *cam = add<Camera>(ID_CA, "Camera");
  cam->adt = make_animdata();
  NlaTrack *track = static_cast<NlaTrack *>(cam->adt->nla_tracks.first);
  // The first strip of the animation data made by the fixture serves as the meta strip here.
  NlaStrip *meta = static_cast<NlaStrip *>(track->strips.first);
  write();

  /* The last group entry leads back to the first, the second key block to itself, and a meta
   * strip's member list to the meta strip. */
  store_address(stored<GroupObject>(group->gobject.last)->next, group->gobject.first);
  KeyBlock *second = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, 1));
  // With its next pointer leading to itself, the second block no longer leads to the third, which
  // therefore becomes unreachable.
  store_address(stored<KeyBlock>(second)->next, second);
  store_address(stored<NlaStrip>(meta)->strips.first, meta);

  Main *read = read_damaged();
  Group *group_back = nth<Group>(read, ID_GR);
  ASSERT_NE(group_back, nullptr);
  /* Entries without objects are then removed; what matters is that the walk ended. */
  EXPECT_EQ(group_back->gobject.first, nullptr);
  Key *key_back = nth<Key>(read, ID_KE);
  // The first and second blocks remain. The walk ends when the second is met again, and the third
  // is lost because only the second led to it.
  ASSERT_EQ(QVI_list_count(&key_back->block), 2);
  EXPECT_EQ(static_cast<KeyBlock *>(key_back->block.last)->next, nullptr);
  const NlaTrack *track_back =
      static_cast<const NlaTrack *>(nth<Camera>(read, ID_CA)->adt->nla_tracks.first);
  const NlaStrip *meta_back = static_cast<const NlaStrip *>(track_back->strips.first);
  ASSERT_NE(meta_back, nullptr);
  // The meta strip was already taken as a member of the track, so its own member list has to come
  // back empty. Otherwise a recursive walk or free would not end.
  EXPECT_EQ(meta_back->strips.first, nullptr);
}

TEST_F(Damage, StripEvaluationGuardIsClearedOnRead)
{
  Camera *cam = add<Camera>(ID_CA, "Camera");
  cam->adt = make_animdata();
  NlaStrip *meta =
      static_cast<NlaStrip *>(static_cast<NlaTrack *>(cam->adt->nla_tracks.first)->strips.first);
  write();
  NlaStrip *stored_meta = stored<NlaStrip>(meta);
  // The top bit is the guard, and 0x2 stands for an ordinary flag that must survive. The
  // arithmetic is done unsigned because 0x80000000 does not fit a signed 32-bit int.
  stored_meta->flag = int(unsigned(stored_meta->flag) | 0x80000000u | 0x2u);

  Main *read = read_damaged();
  const NlaTrack *track_back =
      static_cast<const NlaTrack *>(nth<Camera>(read, ID_CA)->adt->nla_tracks.first);
  const NlaStrip *meta_back = static_cast<const NlaStrip *>(track_back->strips.first);
  ASSERT_NE(meta_back, nullptr);
  EXPECT_EQ(unsigned(meta_back->flag) & 0x80000000u, 0u);
  // Fails if the reader clears the whole flag word instead of just the guard bit.
  EXPECT_TRUE(meta_back->flag & 0x2);
}

TEST_F(Damage, IdPointersResolveOnlyToBlocksOfTheirCode)
{
  Image *ima = add<Image>(ID_IM, "Image");
  Tex *tex = add<Tex>(ID_TE, "Texture");
  Material *ma = add<Material>(ID_MA, "Material");
  // The main starts with valid links between blocks of the right codes; the damage below then
  // redirects each to a block that exists but has another code.
  ma->mtex[0] = make_mtex(tex, 1.0f);
  ma->group = nullptr;
  Mesh *me = add<Mesh>(ID_ME, "Mesh");
  me->totcol = 1;
  me->mat = MEM_calloc_array<Material *>(1, "matar");
  me->mat[0] = ma;
  Key *key = add<Key>(ID_KE, "Key");
  key->from = &me->id;
  Brush *brush = add<Brush>(ID_BR, "Brush");
  brush->clone.image = ima;
  write();

  // The image is a real block in the document, so looking up the address succeeds and only the
  // check of its code can reject it.
  store_address(stored<MTex>(ma->mtex[0])->tex, ima);
  store_address(stored<Material>(ma)->group, tex);
  /* The material array is raw: its one entry is the material's address. */
  Block *matar = block_of(doc, me->mat);
  ASSERT_NE(matar, nullptr);
  // Widened to 64 bits because the array entry is overwritten as eight raw bytes. There is no
  // typed field here to pass to store_address.
  const uint64_t tex_address = uint64_t(uintptr_t(tex));
  std::memcpy(matar->data.data(), &tex_address, sizeof(tex_address));
  store_address(stored<Key>(key)->from, tex);
  store_address(stored<Brush>(brush)->clone.image, tex);

  Main *read = read_damaged();
  Material *ma_back = nth<Material>(read, ID_MA);
  ASSERT_NE(ma_back->mtex[0], nullptr);
  EXPECT_EQ(ma_back->mtex[0]->tex, nullptr);
  EXPECT_EQ(ma_back->group, nullptr);
  Mesh *me_back = nth<Mesh>(read, ID_ME);
  ASSERT_NE(me_back->mat, nullptr);
  // Only the entry is cleared. The array itself stays, so the slot count of the mesh still matches
  // it.
  EXPECT_EQ(me_back->mat[0], nullptr);
  EXPECT_EQ(nth<Key>(read, ID_KE)->from, nullptr);
  EXPECT_EQ(nth<Brush>(read, ID_BR)->clone.image, nullptr);
  /* Rejected pointers add no users. */
  EXPECT_EQ(nth<Image>(read, ID_IM)->id.us, 0);
  // The texture's one valid user, the texture slot, was redirected to the image, and the pointers
  // redirected to the texture are rejected, so nothing may count as a user of it.
  EXPECT_EQ(nth<Tex>(read, ID_TE)->id.us, 0);
}

TEST_F(Damage, KeyOwnerMustBeAShapeKeyHolder)
{
  Tex *tex = add<Tex>(ID_TE, "Texture");
  Key *key = add<Key>(ID_KE, "Key");
  // The field is a generic ID pointer, so the compiler accepts a texture and the document needs no
  // damage after writing. The reader has to judge the owner by its code.
  key->from = &tex->id; /* a block of a code no key can belong to */
  Main *read = round_trip();
  EXPECT_EQ(nth<Key>(read, ID_KE)->from, nullptr);
}

TEST_F(Damage, CountsAreCutToTheArraysRead)
{
  Lamp *la = add<Lamp>(ID_LA, "Lamp");
  la->curfalloff = make_curvemapping(3);
  la->preview = make_preview(4, 0);
  Material *ma = add<Material>(ID_MA, "Material");
  ma->ramp_col = make_colorband(2);
  Key *key = add<Key>(ID_KE, "Key");
  // Four elements of 12 bytes are 48 bytes, which are the 12 floats allocated below. The reader
  // can recompute the count from these numbers.
  key->elemsize = 12;
  KeyBlock *kb = MEM_calloc_struct<KeyBlock>("keyblock");
  kb->totelem = 4;
  kb->data = MEM_calloc_array<float>(12, "key data");
  QVI_list_push_back(&key->block, kb);
  Mesh *me = add<Mesh>(ID_ME, "Mesh");
  me->totvert = 4;
  me->totcol = 2;
  me->mat = MEM_calloc_array<Material *>(2, "matar");
  CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 4);
  // The returned pointer is the layer's array, and so also the address under which its records are
  // found in the document later.
  MDeformVert *dvert = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMDeformVert, CD_ZEROED, nullptr, 4));
  dvert[0].totweight = 1;
  dvert[0].dw = MEM_calloc_array<MDeformWeight>(1, "dw");
  me->totface = 1;
  MDisps *disps = static_cast<MDisps *>(
      CustomData_add_layer_of_type(&me->fdata, CDMDisps, CD_ZEROED, nullptr, 1));
  disps[0].totdisp = 4;
  // Twelve floats are four displacements of three floats each.
  disps[0].disps = MEM_calloc_array<float>(12, "disps");
  CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 1);
  write();

  // The damage below mixes three kinds of value: indices out of range, counts larger than their
  // array, and counts larger than the fixed array inside the struct. The reader treats each kind
  // differently.
  stored<Lamp>(la)->texact = 50;
  stored<CurveMapping>(la->curfalloff)->cm[1].totpoint = 100;
  stored<CurveMapping>(la->curfalloff)->cur = -3;
  // The preview claims to be 100 wide while its stored pixels are for the size made above, 4.
  stored<PreviewImage>(la->preview)->w[0] = 100;
  stored<ColorBand>(ma->ramp_col)->tot = 100;
  stored<KeyBlock>(kb)->totelem = 1000;
  Mesh *me_rec = stored<Mesh>(me);
  me_rec->totcol = 7;
  // Unlike the other counts, this one is not cut: 10 is small enough that the reader keeps it and
  // pads the vertex arrays, as checked below.
  me_rec->totvert = 10; /* only 4 vertices stored */
  me_rec->act_face = 99;
  me_rec->vdata.totlayer = 40; /* maxlayer records stored, 2 of them in use */
  me_rec->vdata.maxlayer = 40;
  stored<MDeformVert>(dvert)->totweight = 50;
  stored<MDisps>(disps)->totdisp = 100;

  Main *read = read_damaged();
  Lamp *la_back = nth<Lamp>(read, ID_LA);
  // An index out of range falls back to 0, the first texture slot; the negative curve index does
  // the same below.
  EXPECT_EQ(la_back->texact, 0);
  EXPECT_EQ(la_back->curfalloff->cm[1].totpoint, 3);
  EXPECT_EQ(la_back->curfalloff->cur, 0);
  ASSERT_NE(la_back->preview, nullptr);
  // Pixels that do not match their claimed size are dropped and the width is zeroed with them, but
  // the preview record itself is kept.
  EXPECT_EQ(la_back->preview->w[0], 0);
  EXPECT_EQ(la_back->preview->rect[0], nullptr);
  // The stops live in a fixed array inside the struct, so the claimed 100 is cut to that array's
  // capacity and not to the 2 stops originally set.
  EXPECT_EQ(nth<Material>(read, ID_MA)->ramp_col->tot, MAXCOLORBAND);
  // The stored 48 bytes divided by 12 per element give 4, whatever the record claims.
  EXPECT_EQ(static_cast<KeyBlock *>(nth<Key>(read, ID_KE)->block.first)->totelem, 4);

  Mesh *back = nth<Mesh>(read, ID_ME);
  EXPECT_EQ(back->totcol, 2);
  // Index 99 does not exist in a mesh with one face. This field falls back to -1 and not to 0,
  // since 0 would name a real face.
  EXPECT_EQ(back->act_face, -1);
  // The damage went into the document only, so the original mesh still tells how many layer
  // records were really written.
  const int stored_layers = me->vdata.maxlayer;
  EXPECT_LE(back->vdata.maxlayer, stored_layers);
  EXPECT_LE(back->vdata.totlayer, back->vdata.maxlayer);
  // The capacity must agree with the allocation, because adding a layer later relies on it to
  // decide whether there is room.
  EXPECT_GE(MEM_block_length(back->vdata.layers),
            size_t(back->vdata.maxlayer) * sizeof(CustomDataLayer));
  for (int i = 0; i < back->vdata.totlayer; i++) {
    const CustomDataLayer &layer = back->vdata.layers[i];
    EXPECT_GE(MEM_block_length(layer.data), 10 * size_t(CustomData_type_size(layer.type)));
  }
  /* Short arrays are padded to the element count, so users may index all of them. */
  ASSERT_NE(back->mvert, nullptr);
  EXPECT_GE(MEM_block_length(back->mvert), 10 * sizeof(MVert));
  ASSERT_NE(back->dvert, nullptr);
  EXPECT_GE(MEM_block_length(back->dvert), 10 * sizeof(MDeformVert));
  // One weight is stored for this vertex, so the claimed 50 is cut to 1.
  EXPECT_EQ(back->dvert[0].totweight, 1);
  // Vertex 9 lies in the padding, where no record was read. Its weight pointer must be null, or
  // freeing the mesh would follow a meaningless address.
  EXPECT_EQ(back->dvert[9].dw, nullptr);
  const MDisps *disps_back =
      static_cast<const MDisps *>(CustomData_active_layer_data(&back->fdata, CDMDisps));
  ASSERT_NE(disps_back, nullptr);
  // The 48 stored bytes hold four displacements of 12 bytes, so the claimed 100 goes back to 4.
  EXPECT_EQ(disps_back[0].totdisp, 4);
}

/* A count whose padded arrays would be larger than the whole document was never saved: it is cut
 * to the longest array stored instead of making the reader allocate gigabytes. */
TEST_F(Damage, CountsBeyondTheDocumentAreCutToTheArraysStored)
{
  const struct {
    const char *name;
    // A pointer to member lets one loop damage and check a different count of the mesh in each
    // row.
    int Mesh::*count;
    int stored;
  } rows[] = {
      {"vertices", &Mesh::totvert, 4},
      {"edges", &Mesh::totedge, 2},
      {"faces", &Mesh::totface, 1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Mesh *me = add<Mesh>(ID_ME, row.name);
    me->totvert = 4;
    me->totedge = 2;
    me->totface = 1;
    CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 4);
    CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, 2);
    CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 1);
    // The main gathers one mesh per row and is written afresh each time, so only the current row's
    // mesh is damaged in the document.
    write();
    // 1 << 26 is 67,108,864 elements, far beyond the few that are stored.
    stored<Mesh>(me)->*row.count = 1 << 26;

    Main *read = read_damaged();
    ASSERT_NE(read, nullptr);
    const Mesh *back = nullptr;
    for (const Mesh *m = static_cast<const Mesh *>(read->meshes.first); m;
         m = static_cast<const Mesh *>(m->id.next)) {
      // The first two characters of an ID name are its block code, so they are skipped to compare
      // the bare name. Meshes of earlier rows are in the list too, hence the search.
      back = std::strcmp(m->id.name + 2, row.name) == 0 ? m : back;
    }
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->*row.count, row.stored);
    for (const CustomData *set : {&back->vdata, &back->edata, &back->fdata}) {
      ASSERT_EQ(set->totlayer, 1);
      // An array of at most four elements stays far below 1 MiB, whereas one padded to 67 million
      // elements could not.
      EXPECT_LT(MEM_block_length(set->layers[0].data), size_t(1) << 20);
    }
  }
}

/* Edges and faces that name vertices the mesh lacks would lead every reader of the mesh past
 * its vertices: their corners fall back to vertex 0 and the read says so; a mesh left without
 * vertices keeps no edges or faces. */
TEST_F(Damage, ElementCornersStayInsideTheVertices)
{
  const struct {
    const char *name;
    // The edge and face pointers address the first stored record of their arrays; the following
    // records lie directly behind, so e[1] is the second edge.
    std::function<void(Mesh *, MEdge *, MFace *)> damage;
    // The expected results: vertices left, index of the edge and of the face that get reset (-1
    // for none), and how many elements the report counts. Without vertices both edges and both
    // faces are bad, which gives 4.
    int totvert, bad_edge, bad_face, damaged;
  } rows[] = {
      {"edge past the end", [](Mesh *, MEdge *e, MFace *) { e[1].v2 = 4; }, 4, 1, -1, 1},
      {"negative corner", [](Mesh *, MEdge *, MFace *f) { f[0].v3 = -1; }, 4, -1, 0, 1},
      {"fourth corner past", [](Mesh *, MEdge *, MFace *f) { f[1].v4 = 9; }, 4, -1, 1, 1},
      {"no vertices", [](Mesh *me, MEdge *, MFace *) { me->totvert = 0; }, 0, -1, -1, 4},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Mesh *me = add<Mesh>(ID_ME, row.name);
    me->totvert = 4;
    me->totedge = 2;
    me->totface = 2;
    CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 4);
    MEdge *edges = static_cast<MEdge *>(
        CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, 2));
    MFace *faces = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 2));
    // This layer runs parallel to the faces. It must disappear with them when the mesh has no
    // vertices, which is checked below.
    CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, 2);
    edges[0] = {0, 1, 0, 0, 0};
    edges[1] = {1, 2, 0, 0, 0};
    // The first face is a triangle, with 0 as its fourth corner; the second is a quad using the
    // vertices 0 to 3.
    faces[0] = {0, 1, 2, 0, 0, 0, 0};
    faces[1] = {0, 1, 2, 3, 0, 0, 0};
    write();
    row.damage(stored<Mesh>(me), stored<MEdge>(edges), stored<MFace>(faces));

    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    // Calls read_memory directly because the reports are needed, which read_damaged does not hand
    // out.
    QuorvFileData *qfd = read_memory(serialize(doc), &reports);
    ASSERT_NE(qfd, nullptr);
    // Done before the next assertion, since a failing ASSERT leaves the function and the pointer
    // would otherwise be lost.
    reads.push_back(qfd);
    const Report *report = static_cast<const Report *>(reports.list.first);
    ASSERT_NE(report, nullptr);
    // The number counts elements and not corners: in the row without vertices it is 4, although
    // two edges alone already have four corners.
    EXPECT_EQ(std::string(report->message),
              "document in memory: mesh \"" + std::string(row.name) +
                  "\": " + std::to_string(row.damaged) +
                  " of its edges and faces named vertices it does not have");
    // Frees the stored reports, so the report pointer is no longer valid from here on.
    QKE_report_list_clear(&reports);

    const Mesh *back = nullptr;
    for (const Mesh *m = static_cast<const Mesh *>(qfd->main->meshes.first); m;
         m = static_cast<const Mesh *>(m->id.next)) {
      back = std::strcmp(m->id.name + 2, row.name) == 0 ? m : back;
    }
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->totvert, row.totvert);
    if (row.totvert == 0) {
      EXPECT_EQ(back->totedge, 0);
      EXPECT_EQ(back->totface, 0);
      EXPECT_EQ(back->medge, nullptr);
      EXPECT_EQ(back->mface, nullptr);
      EXPECT_EQ(back->mtface, nullptr);
      continue;
    }
    ASSERT_EQ(back->totedge, 2);
    ASSERT_EQ(back->totface, 2);
    for (int i = 0; i < 2; i++) {
      const MEdge &e = back->medge[i];
      // One bad corner resets the whole edge: {1, 2} with its second corner changed to 4 comes
      // back as {0, 0} and not {1, 0}. Undamaged edges are compared with the originals in memory.
      const MEdge want = i == row.bad_edge ? MEdge{0, 0, 0, 0, 0} : edges[i];
      EXPECT_EQ(e.v1, want.v1) << "edge " << i;
      EXPECT_EQ(e.v2, want.v2) << "edge " << i;
      const MFace &f = back->mface[i];
      // Faces follow the same rule: the quad {0, 1, 2, 3} with a fourth corner of 9 comes back
      // with four zeros.
      const MFace wf = i == row.bad_face ? MFace{0, 0, 0, 0, 0, 0, 0} : faces[i];
      EXPECT_EQ(std::vector<int>({f.v1, f.v2, f.v3, f.v4}),
                std::vector<int>({wf.v1, wf.v2, wf.v3, wf.v4}))
          << "face " << i;
    }
  }
}

TEST_F(Damage, KeyWithoutElementSizeDropsBlockData)
{
  Key *key = add<Key>(ID_KE, "Key");
  key->elemsize = 12;
  KeyBlock *kb = MEM_calloc_struct<KeyBlock>("keyblock");
  kb->totelem = 2;
  kb->data = MEM_calloc_array<float>(6, "key data");
  QVI_list_push_back(&key->block, kb);
  write();
  // With a size of 0 the reader cannot derive a count from the stored 24 bytes, so it has nothing
  // to check the claimed 2 elements against.
  stored<Key>(key)->elemsize = 0;
  Main *read = read_damaged();
  const KeyBlock *back = static_cast<const KeyBlock *>(nth<Key>(read, ID_KE)->block.first);
  // The key block stays in the list; only its data and count are given up.
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->data, nullptr);
  EXPECT_EQ(back->totelem, 0);
}

TEST_F(Damage, CharacterArraysAreTerminated)
{
  Key *key = add<Key>(ID_KE, "Key");
  KeyBlock *kb = MEM_calloc_struct<KeyBlock>("keyblock");
  QVI_list_push_back(&key->block, kb);
  Image *ima = add<Image>(ID_IM, "Image");
  Material *ma = add<Material>(ID_MA, "Material");
  ma->mtex[0] = make_mtex(nullptr, 1.0f);
  Camera *cam = add<Camera>(ID_CA, "Camera");
  cam->adt = make_animdata();
  NlaTrack *track = static_cast<NlaTrack *>(cam->adt->nla_tracks.first);
  Tex *tex = add<Tex>(ID_TE, "Texture");
  tex->type = TEX_VOXELDATA;
  tex->vd = MEM_calloc_struct<VoxelData>("vd");
  Mesh *me = add<Mesh>(ID_ME, "Mesh");
  me->totvert = 1;
  CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 1);
  write();

  // The arrays sit in different kinds of records: ID blocks, list nodes, plain sub-records and a
  // layer description. Each kind has to terminate its own text when read.
  fill_text(stored<KeyBlock>(kb)->name);
  fill_text(stored<KeyBlock>(kb)->vgroup);
  fill_text(stored<Key>(key)->elemstr);
  fill_text(stored<Image>(ima)->name);
  fill_text(stored<Material>(ma)->strand_uvname);
  fill_text(stored<MTex>(ma->mtex[0])->uvname);
  fill_text(stored<NlaTrack>(track)->name);
  fill_text(stored<NlaStrip>(track->strips.first)->name);
  fill_text(stored<VoxelData>(tex->vd)->source_path);
  fill_text(stored<CustomDataLayer>(me->vdata.layers)->name);

  Main *read = read_damaged();
  Key *key_back = nth<Key>(read, ID_KE);
  const KeyBlock *kb_back = static_cast<const KeyBlock *>(key_back->block.first);
  // Requires a zero somewhere inside the array but does not say where the text is cut.
  EXPECT_TRUE(terminated(kb_back->name));
  EXPECT_TRUE(terminated(kb_back->vgroup));
  EXPECT_TRUE(terminated(key_back->elemstr));
  EXPECT_TRUE(terminated(nth<Image>(read, ID_IM)->name));
  Material *ma_back = nth<Material>(read, ID_MA);
  EXPECT_TRUE(terminated(ma_back->strand_uvname));
  EXPECT_TRUE(terminated(ma_back->mtex[0]->uvname));
  const NlaTrack *track_back =
      static_cast<const NlaTrack *>(nth<Camera>(read, ID_CA)->adt->nla_tracks.first);
  EXPECT_TRUE(terminated(track_back->name));
  EXPECT_TRUE(terminated(static_cast<const NlaStrip *>(track_back->strips.first)->name));
  EXPECT_TRUE(terminated(nth<Tex>(read, ID_TE)->vd->source_path));
  EXPECT_TRUE(terminated(nth<Mesh>(read, ID_ME)->vdata.layers[0].name));
}

TEST_F(Damage, NestingIsBounded)
{
  /* Deeper than anything the program makes; the writer follows it, the reader cuts it off. */
  const int depth = 300;
  IDProperty *root = IDP_create(IDP_GROUP, {}, "root");
  IDProperty *level = root;
  for (int d = 0; d < depth; d++) {
    IDProperty *inner = IDP_create(IDP_GROUP, {}, "inner");
    IDP_group_add(level, inner);
    level = inner;
  }
  Camera *cam = add<Camera>(ID_CA, "Camera");
  cam->id.properties = root;
  cam->adt = MEM_calloc_struct<AnimData>("test AnimData");
  NlaTrack *track = MEM_calloc_struct<NlaTrack>("test NlaTrack");
  QVI_list_push_back(&cam->adt->nla_tracks, track);
  // Points to the list that receives the next strip. Each round moves it into the strip just
  // added, so the strips nest in one chain instead of lying side by side.
  ListBase *members = &track->strips;
  for (int d = 0; d < depth; d++) {
    NlaStrip *meta = MEM_calloc_struct<NlaStrip>("test NlaStrip");
    meta->type = NLASTRIP_TYPE_META;
    QVI_list_push_back(members, meta);
    members = &meta->strips;
  }
  // Confirms that the input really is 300 levels deep, without which the upper limits below would
  // prove nothing.
  ASSERT_EQ(group_depth(root), depth);

  Main *read = round_trip();
  Camera *back = nth<Camera>(read, ID_CA);
  ASSERT_NE(back->id.properties, nullptr);
  const int props_read = group_depth(back->id.properties);
  // For properties only a range is fixed, at least 16 levels and fewer than 300, so the reader's
  // exact limit may change within it.
  EXPECT_LT(props_read, depth);
  EXPECT_GE(props_read, 16); /* the levels a document really uses come back */
  ASSERT_NE(back->adt, nullptr);
  const NlaTrack *track_back = static_cast<const NlaTrack *>(back->adt->nla_tracks.first);
  ASSERT_NE(track_back, nullptr);
  const int strips_read = strip_depth(static_cast<const NlaStrip *>(track_back->strips.first));
  EXPECT_LT(strips_read, depth);
  // The limit for strips is exact: of the 300 written levels, the outermost 256 are kept.
  EXPECT_EQ(strips_read, 256) << "meta strips keep 256 levels";
}

TEST_F(Damage, PluginFunctionsNeverComeFromTheDocument)
{
  Tex *tex = add<Tex>(ID_TE, "Plugin");
  tex->type = TEX_PLUGIN;
  tex->plugin = MEM_calloc_struct<PluginTex>("plugin");
  std::strcpy(tex->plugin->name, "/plugins/tex.so");
  tex->plugin->data[0] = 1.5f;
  write();

  PluginTex *rec = stored<PluginTex>(tex->plugin);
  // Fills the pointer with a non-null pattern that belongs to no record. If it came back as it is,
  // the program could later call or free an address chosen by the document.
  std::memset(&rec->doit, 0x41, sizeof(rec->doit));
  std::memset(&rec->instance_init, 0x41, sizeof(rec->instance_init));
  std::memset(&rec->callback, 0x41, sizeof(rec->callback));
  std::memset(&rec->handle, 0x41, sizeof(rec->handle));
  std::memset(&rec->result, 0x41, sizeof(rec->result));
  rec->vars = 1000;

  Main *read = read_damaged();
  const PluginTex *back = nth<Tex>(read, ID_TE)->plugin;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->doit, nullptr);
  EXPECT_EQ(back->instance_init, nullptr);
  EXPECT_EQ(back->callback, nullptr);
  EXPECT_EQ(back->handle, nullptr);
  EXPECT_EQ(back->result, nullptr);
  // The claimed 1000 variables are cut to the most a plugin may have, so loops over them stay
  // inside the data array.
  EXPECT_EQ(back->vars, PLUGIN_TEX_MAX_VARS);
  // The name and the settings survive, so the reader clears the runtime pointers without
  // discarding the record.
  EXPECT_STREQ(back->name, "/plugins/tex.so");
  EXPECT_EQ(back->data[0], 1.5f);
}

TEST_F(Damage, LoadedLayersOwnTheirArrays)
{
  Mesh *me = add<Mesh>(ID_ME, "Mesh");
  me->totvert = 2;
  CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 2);
  write();
  /* A referenced array in memory is never one after a read: the set must free it. */
  stored<CustomDataLayer>(me->vdata.layers)->flag |= CD_FLAG_NOFREE;
  Main *read = read_damaged();
  const Mesh *back = nth<Mesh>(read, ID_ME);
  ASSERT_EQ(back->vdata.totlayer, 1);
  EXPECT_EQ(back->vdata.layers[0].flag & CD_FLAG_NOFREE, 0);
}

/* A record is put back by reading the vertices its map names and installing its hidden edges and
 * faces: one naming elements past its arrays is dropped with its hidden elements, and the read
 * says so. */
TEST_F(Damage, VisibilityRecordThatDoesNotFitTheMeshIsDropped)
{
  struct Row {
    const char *name;
    // Receives the stored visibility record, the first entry of its vertex map and the first of
    // its old faces.
    std::function<void(PartialVisibility *, int *, MFace *)> damage;
    const char *report; /* null: not checked */
  };
  const Row rows[] = {
      {"fewer vertices than the visible part",
       [](PartialVisibility *pv, int *, MFace *) { pv->totvert = 1; }, nullptr},
      {"map shorter than its count", [](PartialVisibility *pv, int *, MFace *) { pv->totvert = 50; },
       nullptr},
      {"old faces missing", [](PartialVisibility *pv, int *, MFace *) { pv->old_faces = nullptr; },
       nullptr},
      {"map past the vertices", [](PartialVisibility *, int *map, MFace *) { map[2] = 3; },
       "vertex map entry outside the vertex array"},
      {"negative map entry", [](PartialVisibility *, int *map, MFace *) { map[0] = -1; },
       "vertex map entry outside the vertex array"},
      {"hidden face past all",
       [](PartialVisibility *, int *, MFace *faces) { faces[1].v3 = 7; },
       "hidden face using a vertex outside the full mesh"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Mesh *me = add<Mesh>(ID_ME, row.name);
    // The mesh counts cover the visible part, 2 vertices and 1 face, while the layers below hold
    // the full mesh of 3 vertices and 2 faces with the hidden elements at the end.
    me->totvert = 2;
    me->totface = 1;
    CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 3);
    MDeformVert *dvert = static_cast<MDeformVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMDeformVert, CD_ZEROED, nullptr, 3));
    /* The hidden vertex owns weights, which a dropped record must free. */
    dvert[2].totweight = 1;
    dvert[2].dw = MEM_calloc_array<MDeformWeight>(1, "deform weight");
    CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 2);
    PartialVisibility *pv = MEM_calloc_struct<PartialVisibility>("pv");
    pv->totvert = 3;
    pv->totface = 2;
    pv->vert_map = MEM_calloc_array<int>(3, "vert_map");
    pv->old_faces = MEM_calloc_array<MFace>(2, "old faces");
    // The hidden face uses the hidden vertex 2, which is valid because its corners count against
    // the full 3 vertices. The row that changes a corner to 7 goes past those.
    pv->old_faces[1] = {0, 1, 2, 0, 0, 0, 0};
    me->pv = pv;
    write();
    // The map and the old faces are separate blocks, so each is looked up by its own address.
    row.damage(stored<PartialVisibility>(pv), stored<int>(pv->vert_map),
               stored<MFace>(pv->old_faces));

    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    QuorvFileData *qfd = read_memory(serialize(doc), &reports);
    ASSERT_NE(qfd, nullptr);
    reads.push_back(qfd);
    if (row.report) {
      const Report *report = static_cast<const Report *>(reports.list.first);
      ASSERT_NE(report, nullptr);
      EXPECT_EQ(std::string(report->message), "document in memory: mesh \"" +
                                                   std::string(row.name) +
                                                   "\": hidden part discarded (" + row.report + ")");
    }
    QKE_report_list_clear(&reports);

    // The mesh of the current row was added last, so it is expected at the end of the list.
    Mesh *back = static_cast<Mesh *>(qfd->main->meshes.last);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pv, nullptr);
    // Dropping the record leaves the visible part as the whole mesh; the third vertex does not
    // come back.
    EXPECT_EQ(back->totvert, 2);
    ASSERT_NE(back->mvert, nullptr);
    EXPECT_GE(MEM_block_length(back->mvert), 2 * sizeof(MVert));
  }
}

TEST_F(Damage, TextLinesKeepTheLengthOfTheirText)
{
  Text *text = add<Text>(ID_TX, "Text");
  fill_text_lines(text, {"twelve chars", "lost", "end"});
  TextLine *first = static_cast<TextLine *>(text->lines.first);
  TextLine *second = first->next;
  text->curl = second;
  text->curc = 2;
  write();
  // The text "twelve chars" has 12 characters, so the reader must measure it instead of keeping
  // 500.
  stored<TextLine>(first)->len = 500;
  store_address(stored<TextLine>(second)->line, nullptr);
  /* The cursor names a line record no list holds: a copy of one, under an address of its own,
   * among the text's sub-blocks. */
  Block *orphan = block_of(doc, second);
  Block copy = *orphan;
  // Eight bytes into the original allocation, no other block can begin, so the new address cannot
  // clash with one already in the document.
  copy.head.old += 8;
  // Inserting may move the blocks in memory, so orphan is invalid afterwards and the text's record
  // is looked up only after this step.
  doc.blocks.insert(doc.blocks.begin() + (orphan - doc.blocks.data()) + 1, copy);
  store_address(stored<Text>(text)->curl, reinterpret_cast<const void *>(uintptr_t(copy.head.old)));

  // The mismatch is printed to standard output and not put into a report list, so it has to be
  // captured around the read.
  testing::internal::CaptureStdout();
  Main *read = read_damaged();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Error loading text, line lengths differ\n"), std::string::npos);
  Text *back = nth<Text>(read, ID_TX);
  const TextLine *line = static_cast<const TextLine *>(back->lines.first);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->len, 12);
  ASSERT_NE(line->next, nullptr);
  // A line that lost its text gets an empty one instead of null, so editing code can use the
  // pointer without a check.
  ASSERT_NE(line->next->line, nullptr);
  EXPECT_EQ(line->next->len, 0);
  // The cursor's line is in no list, so the cursor falls back to the first line. The column goes
  // back to 0 with it, since 2 belonged to another line.
  EXPECT_EQ(back->curl, back->lines.first);
  EXPECT_EQ(back->curc, 0);
}

TEST_F(Damage, PackedFileMustFitItsBytes)
{
  /* Ten bytes are stored in a raw block of twelve (padded to 4). */
  struct Row {
    const char *name;
    // The second argument is the original record in memory; only the last row uses it, for its
    // address.
    std::function<void(PackedFile *, const PackedFile *)> damage;
    // If false, the packed file must be dropped with a message and size and seek are not compared.
    bool kept;
    int size;
    int seek;
  };
  // The limit is the block of 12 bytes and not the 10 bytes packed, so a size of 12 is kept and 13
  // is refused. The seek position is held between 0 and the size: 4 becomes 3 when the size
  // shrinks to 3, and -5 becomes 0.
  const Row rows[] = {
      {"intact", [](PackedFile *, const PackedFile *) {}, true, 10, 4},
      {"size within the padding", [](PackedFile *pf, const PackedFile *) { pf->size = 12; }, true,
       12, 4},
      {"smaller size keeps the leading bytes",
       [](PackedFile *pf, const PackedFile *) { pf->size = 3; }, true, 3, 3},
      {"size past the block", [](PackedFile *pf, const PackedFile *) { pf->size = 13; }, false, 0,
       0},
      {"huge size", [](PackedFile *pf, const PackedFile *) { pf->size = 0x7fffffff; }, false, 0, 0},
      {"negative size", [](PackedFile *pf, const PackedFile *) { pf->size = -1; }, false, 0, 0},
      {"negative seek", [](PackedFile *pf, const PackedFile *) { pf->seek = -5; }, true, 10, 0},
      {"bytes missing", [](PackedFile *pf, const PackedFile *) { pf->data = nullptr; }, false, 0,
       0},
      {"bytes are its own record",
       [](PackedFile *pf, const PackedFile *original) { store_address(pf->data, original); }, false,
       0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    VFont *vf = add<VFont>(ID_VF, row.name);
    PackedFile *pf = make_packedfile("0123456789");
    pf->seek = 4;
    vf->packedfile = pf;
    write();
    row.damage(stored<PackedFile>(pf), pf);

    testing::internal::CaptureStdout();
    Main *read = read_damaged();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The fonts of earlier rows are still in the main, undamaged in this document; the current one
    // is the last.
    const VFont *back = static_cast<const VFont *>(read->fonts.last);
    ASSERT_NE(back, nullptr);
    if (!row.kept) {
      EXPECT_EQ(back->packedfile, nullptr);
      EXPECT_NE(printed.find("Packed file dropped"), std::string::npos) << printed;
      continue;
    }
    ASSERT_NE(back->packedfile, nullptr);
    EXPECT_EQ(back->packedfile->size, row.size);
    EXPECT_EQ(back->packedfile->seek, row.seek);
    ASSERT_GE(MEM_block_length(back->packedfile->data), size_t(row.size));
    // With a size of 12 the last two bytes are padding whose content is not fixed, so at most the
    // ten real bytes are compared.
    EXPECT_EQ(std::memcmp(back->packedfile->data, "0123456789", size_t(std::min(row.size, 10))), 0);
  }
}

/* An ID-property array whose record claims more elements than its block holds keeps the elements
 * there and the read reports the damage; it used to come back as an empty array, silently. */
TEST_F(Damage, PropertyArrayLongerThanItsBlockIsReported)
{
  const struct {
    const char *name;
    int claimed;
  } rows[] = {{"2^24 elements", 1 << 24}, {"one more", 5}};
  IDPropertyTemplate val = {};
  IDProperty *root = IDP_create(IDP_GROUP, val, "root");
  val.array.type = IDP_FLOAT;
  // Four floats are written, so a claim of 5 is the smallest that goes past the block.
  val.array.len = 4;
  IDProperty *weights = IDP_create(IDP_ARRAY, val, "weights");
  for (int i = 0; i < 4; i++) {
    // The values are 0.25, 0.5, 0.75 and 1.0, so the last element can be told from the others and
    // from zero.
    static_cast<float *>(weights->data.pointer)[i] = 0.25f * float(i + 1);
  }
  IDP_group_add(root, weights);
  add<Camera>(ID_CA, "Camera")->id.properties = root;
  // One write serves both rows, as each of them overwrites the same length field and the read
  // leaves the document as it is.
  write();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    stored<IDProperty>(weights)->len = row.claimed;
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    QuorvFileData *qfd = read_memory(serialize(doc), &reports);
    ASSERT_NE(qfd, nullptr);
    reads.push_back(qfd);
    const Report *report = static_cast<const Report *>(reports.list.first);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(std::string(report->message),
              "document in memory: the ID property \"weights\" claims " +
                  std::to_string(row.claimed) + " elements, its block holds 4; the rest were "
                                                "dropped");
    // The damage is reported once for the array and not once per missing element.
    EXPECT_EQ(report->next, nullptr);
    QKE_report_list_clear(&reports);
    const IDProperty *back = IDP_group_find_by_name(nth<Camera>(qfd->main, ID_CA)->id.properties,
                                                    "weights");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->len, 4);
    // The fourth value, 0.25 * 4, shows that the array is kept up to its last stored element.
    EXPECT_EQ(static_cast<const float *>(back->data.pointer)[3], 1.0f);
  }
}
