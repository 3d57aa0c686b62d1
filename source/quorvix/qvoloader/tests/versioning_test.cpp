/* Version patching: which steps a document's version numbers select, and what the conversions
 * make of data stored by older versions. Documents are written from a main built by hand and
 * read back as an older version; data whose type the writer does not store yet is patched in
 * memory the way the reader calls the patcher. */

#include "versioning_fixture.h"

#include "screen_io.h"

#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QKE_mesh.h"

#include "QVI_threads.h"

#include "armature_types.h"
#include "curve_types.h"
#include "gpencil_types.h"
#include "deform_types.h"
#include "logic_types.h"
#include "node_types.h"
#include "object_legacy_types.h"
#include "particle_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "lamp_types.h"
#include "meshdata_types.h"
#include "previewimage_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"
#include "outliner_types.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

using namespace qvo_vtest;

namespace
{

/* ---------------------------------------------------------------------- */
/* Thresholds and the sequence                                             */

TEST(VersionThresholds, TestsAsTheConversionsStateThem)
{
  // The test is held as a std::function because each lambda below has its own type, so rows with
  // different thresholds can share one table.
  struct Row {
    const char *name;
    std::function<bool(const Main *)> test;
    int version, subversion;
    bool expected;
  };
  // Each lambda fixes the numbers of one threshold, leaving only the version stored in the Main to
  // vary. A row thus states a document version and whether that threshold selects it.
  auto before_245_7 = [](const Main *m) { return qvo_version_before(m, 245, 7); };
  auto at_most_245 = [](const Main *m) { return qvo_version_at_most(m, 245); };
  auto below_250 = [](const Main *m) { return qvo_version_below(m, 250); };
  auto is_250 = [](const Main *m) { return qvo_version_is(m, 250); };
  auto is_250_10 = [](const Main *m) { return qvo_version_is_sub(m, 250, 10); };
  // The rows sit on both sides of each threshold. A smaller version wins whatever its sub-version,
  // so 244.20 is before 245.7 although 20 is greater than 7. Equality on both numbers is not
  // before, so 245.7 itself is excluded. The sub-version plays no part in the three tests that
  // take only a version.
  const Row rows[] = {
      {"before 245.7, older version with a larger sub-version", before_245_7, 244, 20, true},
      {"before 245.7, same version, smaller sub-version", before_245_7, 245, 6, true},
      {"before 245.7, same version and sub-version", before_245_7, 245, 7, false},
      {"before 245.7, newer version", before_245_7, 246, 0, false},
      {"<= 245 ignores the sub-version", at_most_245, 245, 30, true},
      {"<= 245, newer version", at_most_245, 246, 0, false},
      {"version < 250, 249 with any sub-version", below_250, 249, 99, true},
      {"version < 250 at 250.0", below_250, 250, 0, false},
      {"= 250 with any sub-version", is_250, 250, 3, true},
      {"= 250 at 251", is_250, 251, 0, false},
      {"= 250.10 exactly", is_250_10, 250, 10, true},
      {"= 250.10 at 250.9", is_250_10, 250, 9, false},
      {"= 250.10 at 251.10", is_250_10, 251, 10, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A zeroed Main with its two version fields filled is all the threshold tests are given. It is
    // built anew for each row, so nothing carries over from the row before.
    Main m = {};
    m.versionfile = short(row.version);
    m.subversionfile = short(row.subversion);
    EXPECT_EQ(row.test(&m), row.expected);
  }
}

/* What a step's name says about the versions it runs for, in the notation of the conversions;
 * false in *known for names whose test is spelt out elsewhere. */
bool expected_from_name(const std::string &name, int version, int sub, bool *known)
{
  *known = true;
  // A pattern that matches only in part may still write n before sscanf gives up, so n and m count
  // only after the return value confirms every conversion. Each later pattern writes them again
  // before they are used.
  int n = 0, m = 0;
  if (has_prefix(name, "every document")) {
    return true;
  }
  // This longer form has to be tried before the plain "version < %d" below, which would also match
  // such a name and drop the second condition. For "version < 249 and subversion < 2", version
  // 248.5 is rejected here because 5 is not below 2, while the shorter form would accept it.
  if (std::sscanf(name.c_str(), "version < %d and subversion < %d", &n, &m) == 2) {
    return version < n && sub < m;
  }
  // Both numbers are compared as a pair: for "before 245.7" version 244.20 passes on the first
  // number, 245.6 passes on the second, and 245.7 fails both parts.
  if (std::sscanf(name.c_str(), "before %d.%d", &n, &m) == 2) {
    return version < n || (version == n && sub < m);
  }
  if (std::sscanf(name.c_str(), "version < %d", &n) == 1) {
    return version < n;
  }
  // A name such as "= 250 screens" yields one number here, not two, so it falls through and ends
  // up as not known. That suits it, because SubVersionsOf250 expects that step at 250.0 but not at
  // 250.8 or 250.10, which its name alone does not tell.
  if (std::sscanf(name.c_str(), "= %d.%d", &n, &m) == 2) {
    return version == n && sub == m;
  }
  // Names with a bracketed part, such as "<= 245 (i) ", depend on more than the version they
  // state, so they are kept out of this rule. PartsOfThe245GroupDependOn244_3And245_0 checks them
  // instead. A name like "<= 251 screens" has no bracket and is decided here.
  if (name.find(" (") == std::string::npos && std::sscanf(name.c_str(), "<= %d", &n) == 1) {
    return version <= n;
  }
  *known = false;
  // With *known false the returned value carries no meaning, so callers have to look at *known
  // first.
  return false;
}

// The table of steps is checked against its own names: the name is parsed into a condition and
// compared with what the step's test function answers. A threshold changed in only one of the two
// places shows up here.
TEST(VersionSequence, EveryStepRunsForTheVersionsItsThresholdNames)
{
  // The list brackets many thresholds from both sides, for example 244.2 and 244.3, 245.0 and
  // 245.1, 245.14 and 245.15, 250.8 to 250.11, and 252.4 and 252.5. The very old versions make
  // sure that steps without a lower bound still run far below their threshold. A new threshold is
  // best covered by adding the versions on either side of it.
  const int versions[][2] = {{100, 0}, {228, 0},  {242, 9},  {243, 0},  {243, 1},  {244, 2},
                             {244, 3}, {245, 0},  {245, 1},  {245, 14}, {245, 15}, {247, 9},
                             {248, 5}, {249, 0},  {249, 1},  {249, 2},  {250, 0},  {250, 8},
                             {250, 9}, {250, 10}, {250, 11}, {251, 0},  {252, 4},  {252, 5}};
  for (const auto &v : versions) {
    Main m = {};
    m.versionfile = short(v[0]);
    m.subversionfile = short(v[1]);
    for (int i = 0; i < qvo_version_step_count(); i++) {
      const QVO_VersionStep *step = qvo_version_step_at(i);
      bool known = false;
      const bool expected = expected_from_name(step->name, v[0], v[1], &known);
      // A step whose name expected_from_name cannot read is passed over without a message. A step
      // named in a new notation is therefore covered only once the parser learns that notation.
      if (known) {
        // The expectation sits inside two loops, so the trace names both the step and the version
        // that were being compared when it failed.
        SCOPED_TRACE(std::string(step->name) + " at " + std::to_string(v[0]) + "." +
                     std::to_string(v[1]));
        EXPECT_EQ(step->test(&m), expected);
      }
    }
  }
  // One index below the table and one past its end both give null, so the valid range is 0 to
  // count - 1.
  EXPECT_EQ(qvo_version_step_at(-1), nullptr);
  EXPECT_EQ(qvo_version_step_at(qvo_version_step_count()), nullptr);
}

// A document already at the current version must pass through no conversion that belongs to an
// older one. Only the three steps marked for every document may remain, and their places in the
// order are pinned by EveryDocumentStepsStandAtTheirPlaces. Adding another such step means raising
// the count here.
TEST(VersionSequence, CurrentDocumentRunsOnlyTheEveryDocumentSteps)
{
  const std::vector<std::string> names = steps_applying(QVO_FILE_VERSION, QVO_FILE_SUBVERSION);
  ASSERT_EQ(names.size(), 3u);
  for (const std::string &name : names) {
    EXPECT_TRUE(has_prefix(name, "every document")) << name;
  }
}

TEST(VersionSequence, SubVersionsOf250)
{
  /* 250.10 gets "= 250.10" and every "before 250.M" with M > 10, none with M <= 10; 250.9
   * gets neither "= 250.10" nor "before 250.9" but "before 250.10" and "before 250.11". */
  struct Row {
    // The names in both lists are complete step names, not prefixes. A row need not be exhaustive:
    // steps found in neither list are simply not checked.
    const char *name;
    int sub;
    std::vector<std::string> present, absent;
  };
  // Renaming a step in the table means renaming it here as well. A stale name under present fails
  // at once, whereas a stale name under absent still counts as absent, so the second list needs
  // the closer look.
  const Row rows[] = {
      {"250.10",
       10,
       {"= 250.10 screens", "before 250.11 screens", "before 250.17 screens", "<= 251 screens",
        "before 252.5 screens"},
       {"before 250.10 objects", "before 250.8 scenes, node groups, objects, spaces",
        "= 250 screens", "version < 250 screens",
        "before 250.1 objects, textures, materials, "
        "scenes"}},
      {"250.9",
       9,
       {"before 250.10 objects", "before 250.11 screens"},
       {"= 250.10 screens", "before 250.9 scenes, meshes, objects"}},
      {"250.0", 0, {"= 250 screens", "before 250.1 objects, textures, materials, scenes"}, {}},
      {"250.8", 8, {"before 250.9 scenes, meshes, objects"}, {"= 250 screens"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> names = steps_applying(250, row.sub);
    // Whole names are compared, so "before 250.1 objects, textures, materials, scenes" cannot be
    // mistaken for one of the steps of 250.10, 250.11 or 250.17 that start with the same
    // characters.
    auto has = [&](const std::string &n) {
      return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (const std::string &n : row.present) {
      EXPECT_TRUE(has(n)) << n;
    }
    for (const std::string &n : row.absent) {
      EXPECT_FALSE(has(n)) << n;
    }
  }
}

TEST(VersionSequence, PartsOfThe245GroupDependOn244_3And245_0)
{
  struct Row {
    const char *name;
    int version, sub;
    bool parts[5]; /* (i) .. (v) */
  };
  // Read down the columns, part (i) runs at 244.2 and 245.0 but not at 244.3 or 245.1, and part
  // (ii) runs at both 244 versions but not at 245.0. Part (iv) ends after 245.0, while (iii) and
  // (v) still run at 245.1. The last row shows that the whole group ends with version 245.
  const Row rows[] = {
      {"244.3 skips (i)", 244, 3, {false, true, true, true, true}},
      {"244.2 gets all", 244, 2, {true, true, true, true, true}},
      {"245.0 skips (ii)", 245, 0, {true, false, true, true, true}},
      {"245.1 gets (iii) and (v)", 245, 1, {false, false, true, false, true}},
      {"246.0 gets none", 246, 0, {false, false, false, false, false}},
  };
  // The closing bracket is what keeps "(i)" from matching the names of "(ii)" and "(iii)", so it
  // has to stay in these prefixes.
  const char *prefixes[5] = {"<= 245 (i) ", "<= 245 (ii) ", "<= 245 (iii) ", "<= 245 (iv) ",
                             "<= 245 (v) "};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> names = steps_applying(row.version, row.sub);
    for (int p = 0; p < 5; p++) {
      bool found = false;
      for (const std::string &n : names) {
        // A part may consist of several steps that share the prefix, so finding one of them is
        // enough and later names must not reset the result.
        found |= has_prefix(n, prefixes[p]);
      }
      EXPECT_EQ(found, row.parts[p]) << prefixes[p];
    }
  }
}

// The order of the steps matters because later conversions work on what earlier ones leave behind.
// The two every-document steps for screens and objects close the sequence, while the one for tool
// settings stands in the middle, between the 245 group and the 245.2 steps.
TEST(VersionSequence, EveryDocumentStepsStandAtTheirPlaces)
{
  const int count = qvo_version_step_count();
  ASSERT_GE(count, 3);
  EXPECT_STREQ(qvo_version_step_at(count - 1)->name, "every document objects");
  EXPECT_STREQ(qvo_version_step_at(count - 2)->name, "every document screens");
  // -1 stands for not found. The group index is overwritten on each match and so ends at the last
  // one, while the 245.2 index is guarded and keeps the first. Together they mark the gap in which
  // the tool settings step has to lie.
  int tool_settings = -1, last_245_group = -1, first_245_2 = -1;
  for (int i = 0; i < count; i++) {
    const std::string name = qvo_version_step_at(i)->name;
    if (name == "every document tool settings") {
      tool_settings = i;
    } else if (has_prefix(name, "<= 245 (")) {
      last_245_group = i;
    } else if (has_prefix(name, "before 245.2 ") && first_245_2 < 0) {
      first_245_2 = i;
    }
  }
  // If the tool settings step were missing, its -1 could not be greater than any group index and
  // this check would fail. A missing 245.2 step fails the next one in the same way, because no
  // index is less than -1.
  EXPECT_GT(tool_settings, last_245_group);
  EXPECT_LT(tool_settings, first_245_2);
}

/* ---------------------------------------------------------------------- */
/* The framework on whole reads                                            */

using VersionPatching = VersioningFixture;

TEST_F(VersionPatching, VersionNumbersAreKept)
{
  // One block is enough to make a document. The versions it is written with are the ones read_as
  // is given, and the Main that comes back has to report them unchanged, since the thresholds are
  // decided from these two fields.
  add<Material>(ID_MA, "Mat");
  Main *read = read_as(245, 3);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->versionfile, 245);
  EXPECT_EQ(read->subversionfile, 3);
}

TEST_F(VersionPatching, MainWithoutVersionIsNotPatched)
{
  // The same block is patched twice. At 0.0 the scattering scale stays at zero, which shows that
  // no step ran even though 0.0 lies below every threshold. The second call with 243.0 then fills
  // in 0.1, so the difference comes from the version alone.
  Material *ma = add<Material>(ID_MA, "Mat");
  patch_in_memory(main, 0, 0);
  EXPECT_EQ(ma->sss_scale, 0.0f);
  patch_in_memory(main, 243, 0);
  EXPECT_FLOAT_EQ(ma->sss_scale, 0.1f);
  // Patching converts the data but leaves the stored version as it was; it is not raised to the
  // current one.
  EXPECT_EQ(main->versionfile, 243);
}

TEST_F(VersionPatching, DebugFlagPrintsTheEntryLine)
{
  // The debug flag is global, so it is saved here and put back before the output is checked.
  // Otherwise later tests in the same process would run with debug output.
  const int saved = QKE_globals.flags;
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  patch_in_memory(main, 247, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  QKE_globals.flags = saved;
  EXPECT_NE(out.find("  Version 247 sub 3\n"), std::string::npos) << out;
}

/* ---------------------------------------------------------------------- */
/* Versions 243 to 249                                                     */

MTex *add_slot(MTex **slots, int index, Tex *tex, short mapto)
{
  // The record is allocated on its own and the slot array takes the pointer. The index may leave
  // empty slots before it, and a null tex gives a slot without a texture; the conversions have to
  // cope with both.
  MTex *mtex = MEM_calloc_struct<MTex>("test mtex");
  mtex->tex = tex;
  mtex->mapto = mapto;
  slots[index] = mtex;
  return mtex;
}

/* Faces over four vertices with one UV layer; mat_nr and transp per face. */
Mesh *add_uv_mesh(VersioningFixture &fx, const std::vector<std::pair<int, int>> &faces)
{
  // The sizes are set before any layer is added, because each layer is allocated with the count it
  // is given. mvert, mface and mtface are shortcuts into the layers' own memory and are not
  // separate arrays.
  Mesh *me = fx.add<Mesh>(ID_ME, "Mesh");
  me->totvert = 4;
  me->totface = int(faces.size());
  me->mvert = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
  me->mface = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
  me->mtface = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  for (int f = 0; f < me->totface; f++) {
    // The fifth value is the material index, taken from the first number of the pair. It may lie
    // outside the mesh's material list, even at -1, which the transparency case uses on purpose.
    me->mface[f] = {0, 1, 2, 0, short(faces[size_t(f)].first), 0, 0};
    me->mtface[f].transp = char(faces[size_t(f)].second);
    // Every face starts with both low bits set, so mode is 3. A conversion that clears bit 2
    // leaves 1, and one that keeps it leaves 3, which is how the transparency case tells the two
    // outcomes apart.
    me->mtface[f].mode = 2 | 1;
  }
  return me;
}

ImageUser *make_image_user(short flag)
{
  // It is allocated on the heap because the caller hands it to a node as storage, where it is
  // released together with the tree's contents.
  ImageUser *iuser = MEM_calloc_struct<ImageUser>("test image user");
  iuser->flag = flag;
  return iuser;
}

/* An old multires record of levels; each level gets its own vertex array. */
Multires *make_multires(int levels)
{
  Multires *mr = MEM_calloc_struct<Multires>("test multires");
  for (int l = 0; l < levels; l++) {
    MultiresLevel *lvl = MEM_calloc_struct<MultiresLevel>("test multires level");
    // Each level has four times the vertices of the one before: 4, 16 and 64 for three levels. The
    // distinct sizes let the conversion's result be matched to the top level by its length alone.
    lvl->totvert = 4 << (2 * l);
    lvl->verts = MEM_calloc_array<MVert>(size_t(lvl->totvert), "test level verts");
    QVI_list_push_back(&mr->levels, lvl);
  }
  mr->level_count = static_cast<unsigned char>(levels);
  return mr;
}

// The arrays have to go before the list, since freeing the level records loses the pointers to
// them. After the conversion the levels of an old record hold null, and an empty record has no
// vertex array of its own, so free_block is also handed null pointers here.
void free_multires(Multires *mr)
{
  for (MultiresLevel *lvl : qvo_list<MultiresLevel>(mr->levels)) {
    free_block(lvl->verts);
  }
  QVI_list_free_links(&mr->levels);
  free_block(mr->verts);
  free_block(mr);
}

// Only the counts and resolutions are filled in. No point arrays are allocated, so a caller that
// writes the nurb to a document has to add them, as BlocksWithoutReadersComeBackAsPlainRecords
// does.
Nurb *add_nurb(Curve *cu, short pntsu, short pntsv, short resolu, short resolv)
{
  Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
  nu->pntsu = pntsu;
  nu->pntsv = pntsv;
  nu->resolu = resolu;
  nu->resolv = resolv;
  QVI_list_push_back(&cu->nurb, nu);
  return nu;
}


// Declared ahead of its definition in the window layout part, because the image browser and
// dopesheet cases in the next table already need it.
ScrArea *first_area(Main *m, const char *screen_name);

// Each row gives a name, the version to patch from, the route the data takes, a function that
// builds the old data and one that checks the result. UNDO_STEP and DOCUMENT_FILE rows are written
// and read back, so their check has to look blocks up by name. IN_MEMORY rows patch the built Main
// itself. The table is created on the first call and kept, so returning a reference is fine.
const std::vector<ConversionCase> &cases_243_249()
{
  static const std::vector<ConversionCase> cases = {
      {"<= 243: subsurface scattering defaults", 243, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         // Unset leaves every scattering field at zero and only has a diffuse colour. Set has a
         // scale and a front weight, so each default that is applied to it must have been decided
         // by a condition other than the scale.
         Material *unset = fx.add<Material>(ID_MA, "Unset");
         unset->r = 0.2f, unset->g = 0.4f, unset->b = 0.6f;
         Material *set = fx.add<Material>(ID_MA, "Set");
         set->sss_scale = 0.5f;
         set->sss_front = 0.3f;
         set->r = 0.2f, set->g = 0.4f, set->b = 0.6f;
       },
       [](Main *m) {
         // Two rules follow each other. The scale of zero first brings in scale, radius and a
         // scattering colour of 0.8. The rule that replaces a black scattering colour by the
         // diffuse one then finds 0.8 and does nothing, so 0.2 must not appear. For Set the first
         // rule is skipped, and the second one applies.
         const Material *unset = block<Material>(m, ID_MA, "Unset");
         ASSERT_NE(unset, nullptr);
         EXPECT_FLOAT_EQ(unset->sss_scale, 0.1f);
         EXPECT_FLOAT_EQ(unset->sss_radius[2], 1.0f);
         EXPECT_FLOAT_EQ(unset->sss_col[0], 0.8f); /* set first, so not black any more */
         EXPECT_FLOAT_EQ(unset->sss_error, 0.05f);
         EXPECT_FLOAT_EQ(unset->sss_ior, 1.3f);
         EXPECT_FLOAT_EQ(unset->sss_colfac, 1.0f);
         EXPECT_FLOAT_EQ(unset->sss_front, 1.0f);
         EXPECT_FLOAT_EQ(unset->sss_back, 1.0f);
         const Material *set = block<Material>(m, ID_MA, "Set");
         ASSERT_NE(set, nullptr);
         EXPECT_FLOAT_EQ(set->sss_scale, 0.5f);
         EXPECT_FLOAT_EQ(set->sss_radius[0], 0.0f);
         EXPECT_FLOAT_EQ(set->sss_front, 0.3f); /* only both zero are replaced */
         EXPECT_FLOAT_EQ(set->sss_back, 0.0f);
         EXPECT_FLOAT_EQ(set->sss_col[0], 0.2f); /* black became the diffuse colour */
         EXPECT_FLOAT_EQ(set->sss_col[2], 0.6f);
       }},
      {"244.0 keeps scattering settings", 244, 0, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add<Material>(ID_MA, "Unset"); },
       [](Main *m) { EXPECT_EQ(block<Material>(m, ID_MA, "Unset")->sss_scale, 0.0f); }},
      {"<= 243: empty vertex-group names made unique", 243, 1, UNDO_STEP,
       [](VersioningFixture &fx) {
         // The empty name is given the base name "Group", which the second entry already has, so
         // it becomes "Group.001". The taken name comes later in the list on purpose: uniqueness
         // has to be checked against the whole list, not just the entries already visited.
         Object *ob = fx.add_object("Ob");
         for (const char *name : {"", "Group"}) {
           bDeformGroup *group = MEM_calloc_struct<bDeformGroup>("test group");
           std::strcpy(group->name, name);
           QVI_list_push_back(&ob->defbase, group);
         }
       },
       [](Main *m) {
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         ASSERT_EQ(QVI_list_count(&ob->defbase), 2);
         EXPECT_STREQ(static_cast<bDeformGroup *>(ob->defbase.first)->name, "Group.001");
         EXPECT_STREQ(static_cast<bDeformGroup *>(ob->defbase.last)->name, "Group");
       }},
      {"before 243.1: a mirror modifier's single axis becomes its axis bit", 243, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         // The four rows cover each valid axis and one out of range. Two of them carry another
         // flag, which must survive next to the new axis bit.
         Object *ob = fx.add_object("Ob", OB_MESH);
         /* axis, flag as stored */
         const short stored[][2] = {{0, 0}, {1, MOD_MIR_VGROUP}, {2, MOD_MIR_CLIPPING}, {7, 0}};
         for (const auto &row : stored) {
           MirrorModifierData *mmd = MEM_calloc_struct<MirrorModifierData>("test mirror");
           mmd->modifier.type = MODIFIER_TYPE_MIRROR;
           mmd->axis = row[0];
           mmd->flag = row[1];
           QVI_list_push_back(&ob->modifiers, mmd);
         }
       },
       [](Main *m) {
         const ListBase &modifiers = block<Object>(m, ID_OB, "Ob")->modifiers;
         ASSERT_EQ(QVI_list_count(&modifiers), 4);
         // Axis 0, 1 and 2 become the X, Y and Z bits, added to the flags already stored. Axis 7
         // matches none of them and leaves the flags at 0.
         const short expected[] = {MOD_MIR_AXIS_X, MOD_MIR_AXIS_Y | MOD_MIR_VGROUP,
                                   MOD_MIR_AXIS_Z | MOD_MIR_CLIPPING, 0};
         int i = 0;
         for (const MirrorModifierData *mmd : qvo_list<MirrorModifierData>(modifiers)) {
           EXPECT_EQ(mmd->flag, expected[i]) << "modifier " << i;
           // The old field is cleared, so the flag bits are from then on the only record of the
           // axis.
           EXPECT_EQ(mmd->axis, 0) << "modifier " << i;
           i++;
         }
       }},
      {"243.1 keeps the mirror axis", 243, 1, IN_MEMORY,
       [](VersioningFixture &fx) {
         // One sub-version later the conversion must not run. The axis stays 1 and no bit is set,
         // which marks 243.1 as the first version that stores the flags itself.
         MirrorModifierData *mmd = MEM_calloc_struct<MirrorModifierData>("test mirror");
         mmd->modifier.type = MODIFIER_TYPE_MIRROR;
         mmd->axis = 1;
         QVI_list_push_back(&fx.add_object("Ob", OB_MESH)->modifiers, mmd);
       },
       [](Main *m) {
         const MirrorModifierData *mmd =
             static_cast<MirrorModifierData *>(block<Object>(m, ID_OB, "Ob")->modifiers.first);
         EXPECT_EQ(mmd->axis, 1);
         EXPECT_EQ(mmd->flag, 0);
       }},
      {"<= 243: render layer of face layers follows the active one", 243, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         // The mesh gets a second UV layer, which is then made the active one. Active and render
         // layer differ after that, because the loop below resets the render index of every layer
         // to 0.
         Mesh *me = add_uv_mesh(fx, {{0, 0}});
         CustomData_insert_layer(&me->fdata, CDMTFace, CD_ZEROED, nullptr, 1, "Second");
         CustomData_set_active_index(&me->fdata, CDMTFace, 1);
         for (int i = 0; i < me->fdata.totlayer; i++) {
           me->fdata.layers[i].active_rnd = 0;
         }
         // Adding a layer and changing the active one can leave mtface pointing at the wrong
         // memory, so the shortcuts are looked up again before the mesh is patched.
         QKE_mesh_refresh_layer_pointers(me);
       },
       [](Main *m) {
         const Mesh *me = block<Mesh>(m, ID_ME, "Mesh");
         ASSERT_GE(me->fdata.totlayer, 3);
         // The rule applies to every face layer, not just the UV ones: each render index has to
         // equal the active index of the same layer. The last expectation then asks through the
         // lookup functions and has to find the same UV layer for both.
         for (int i = 0; i < me->fdata.totlayer; i++) {
           EXPECT_EQ(me->fdata.layers[i].active_rnd, me->fdata.layers[i].active) << i;
         }
         EXPECT_EQ(CustomData_index_of_render_layer(&me->fdata, CDMTFace),
                   CustomData_index_of_active_layer(&me->fdata, CDMTFace));
       }},
      {"before 244.3: occlusion and ray sampling methods", 244, 2, UNDO_STEP,
       [](VersioningFixture &fx) {
         // The world with mode bit 0x40 and the one without it must end up with different sampling
         // methods, and so must the area lamp and the sun. Building both of each pair shows that
         // the conversion makes the choice rather than writing one default.
         fx.add<World>(ID_WO, "Approx")->mode = 0x40;
         fx.add<World>(ID_WO, "Raytrace")->ao_samp_method = 1;
         fx.add<Lamp>(ID_LA, "Area")->type = LA_AREA;
         fx.add<Lamp>(ID_LA, "Sun")->type = LA_SUN;
       },
       [](Main *m) {
         EXPECT_EQ(block<World>(m, ID_WO, "Approx")->ao_samp_method, 0);
         // The stored method 1 becomes 2, while the world with bit 0x40 stays at 0. On the lamps
         // the area light keeps 0 and the sun gets 1.
         EXPECT_EQ(block<World>(m, ID_WO, "Raytrace")->ao_samp_method, 2);
         EXPECT_FLOAT_EQ(block<World>(m, ID_WO, "Raytrace")->ao_adapt_thresh, 0.005f);
         EXPECT_EQ(block<Lamp>(m, ID_LA, "Area")->ray_samp_method, 0);
         EXPECT_EQ(block<Lamp>(m, ID_LA, "Sun")->ray_samp_method, 1);
         EXPECT_FLOAT_EQ(block<Lamp>(m, ID_LA, "Sun")->adapt_thresh, 0.001f);
       }},
      {"244.3 keeps sampling methods", 244, 3, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add<World>(ID_WO, "Raytrace")->ao_samp_method = 1; },
       [](Main *m) { EXPECT_EQ(block<World>(m, ID_WO, "Raytrace")->ao_samp_method, 1); }},
      {"<= 244: image previews dropped", 244, 3, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add<Image>(ID_IM, "Img")->preview = make_preview(4, 8); },
       [](Main *m) { EXPECT_EQ(block<Image>(m, ID_IM, "Img")->preview, nullptr); }},
      {"245.0 keeps image previews", 245, 0, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add<Image>(ID_IM, "Img")->preview = make_preview(4, 8); },
       [](Main *m) { EXPECT_NE(block<Image>(m, ID_IM, "Img")->preview, nullptr); }},
      {"<= 244: the old image browser's view, previews and folder", 244, 3, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         // The browser's folder is taken from the user settings and not from the document, so this
         // global has to be set before the read. The stale folder, file and title below must all
         // be replaced.
         std::strcpy(QKE_userdef.textudir, "//textures/");
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 0);
         SpaceImaSel *simasel = VersioningFixture::add_space<SpaceImaSel>(area, SPACE_IMASEL);
         std::strcpy(simasel->dir, "/stale/");
         std::strcpy(simasel->file, "old.png");
         std::strcpy(simasel->title, "Load");
         // Both fields start with values the conversion has to reset. If they started at zero, a
         // conversion that forgot them would still pass.
         simasel->v2d.keeptot = 1;
         simasel->v2d.scroll = 3;
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         /* The window layout then makes it an info space; the record stays. */
         const SpaceImaSel *simasel = static_cast<SpaceImaSel *>(area->spacedata.first);
         const View2D &v2d = simasel->v2d;
         // The total range is the area's size of 300 by 200 with a border of 10 on each side,
         // giving -10 to 310 and -10 to 210. The visible range has no border and runs from 0 to
         // 300 and from 0 to 200.
         EXPECT_FLOAT_EQ(v2d.tot.xmin, -10.0f);
         EXPECT_FLOAT_EQ(v2d.tot.xmax, 310.0f);
         EXPECT_FLOAT_EQ(v2d.tot.ymin, -10.0f);
         EXPECT_FLOAT_EQ(v2d.tot.ymax, 210.0f);
         EXPECT_FLOAT_EQ(v2d.cur.xmin, 0.0f);
         EXPECT_FLOAT_EQ(v2d.cur.xmax, 300.0f);
         EXPECT_FLOAT_EQ(v2d.cur.ymax, 200.0f);
         EXPECT_EQ(v2d.keepzoom, 3);
         EXPECT_EQ(v2d.scroll, 0);
         EXPECT_EQ(v2d.keeptot, 0);
         EXPECT_FLOAT_EQ(v2d.min[1], 1.0f);
         EXPECT_FLOAT_EQ(v2d.max[0], 32000.0f);
         EXPECT_FLOAT_EQ(v2d.minzoom, 0.5f);
         EXPECT_FLOAT_EQ(v2d.maxzoom, 1.21f);
         EXPECT_EQ(simasel->prv_w, 96);
         EXPECT_EQ(simasel->prv_h, 96);
         EXPECT_EQ(simasel->flag, 7);
         EXPECT_STREQ(simasel->dir, "//textures/");
         EXPECT_STREQ(simasel->file, "");
         EXPECT_STREQ(simasel->title, "");
       }},
      {"before 245.1: falloff type and falloff curve", 245, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         // Bit 8 of the mode selects the slider falloff. The second lamp lacks it and falls back
         // to the inverse linear type. It also brings a curve with three points, a count that
         // differs from the two of the default curve, so a replaced curve would be noticed.
         fx.add<Lamp>(ID_LA, "Sliders")->mode = 8;
         fx.add<Lamp>(ID_LA, "Curve")->curfalloff = make_curvemapping(3);
       },
       [](Main *m) {
         const Lamp *sliders = block<Lamp>(m, ID_LA, "Sliders");
         EXPECT_EQ(sliders->falloff_type, LA_FALLOFF_SLIDERS);
         ASSERT_NE(sliders->curfalloff, nullptr);
         /* One falling curve from (0, 1) to (1, 0). */
         const CurveMap &cuma = sliders->curfalloff->cm[0];
         ASSERT_EQ(cuma.totpoint, 2);
         EXPECT_FLOAT_EQ(cuma.curve[0].x, 0.0f);
         EXPECT_FLOAT_EQ(cuma.curve[0].y, 1.0f);
         EXPECT_FLOAT_EQ(cuma.curve[1].x, 1.0f);
         EXPECT_FLOAT_EQ(cuma.curve[1].y, 0.0f);
         // Only the first of the mapping's curves is set up; the others have no points, and code
         // that reads them has to allow for that.
         EXPECT_EQ(sliders->curfalloff->cm[1].totpoint, 0);
         const Lamp *curve = block<Lamp>(m, ID_LA, "Curve");
         EXPECT_EQ(curve->falloff_type, LA_FALLOFF_INVLINEAR);
         ASSERT_NE(curve->curfalloff, nullptr);
         EXPECT_EQ(curve->curfalloff->cm[0].totpoint, 3); /* the stored curve stays */
       }},
      {"245.1 keeps falloff", 245, 1, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add<Lamp>(ID_LA, "Sliders")->mode = 8; },
       [](Main *m) {
         EXPECT_EQ(block<Lamp>(m, ID_LA, "Sliders")->falloff_type, 0);
         EXPECT_EQ(block<Lamp>(m, ID_LA, "Sliders")->curfalloff, nullptr);
       }},
      {"<= 245: glossy defaults, image-user bit moved", 245, 1, UNDO_STEP,
       [](VersioningFixture &fx) {
         fx.add<Material>(ID_MA, "Mat");
         fx.add<World>(ID_WO, "World");
         // The bit is moved, not copied: 0x80 | 0x1 becomes 0x4 | 0x1, so 0x80 has to be gone and
         // the unrelated bit 0x1 has to stay.
         fx.add<Image>(ID_IM, "Old")->flag = 0x80 | 0x1;
         // This image never had the old bit. It gets 0x4 only because a texture that uses it
         // carried 0x80 in its own image user, so the conversion has to follow the texture's
         // pointer to the image.
         Image *plain = fx.add<Image>(ID_IM, "Plain");
         plain->flag = 0x1;
         Tex *tex = fx.add<Tex>(ID_TE, "Tex");
         tex->iuser.flag = 0x80;
         tex->ima = plain;
       },
       [](Main *m) {
         const Material *ma = block<Material>(m, ID_MA, "Mat");
         EXPECT_FLOAT_EQ(ma->gloss_mir, 1.0f);
         EXPECT_FLOAT_EQ(ma->gloss_tra, 1.0f);
         EXPECT_EQ(ma->samp_gloss_mir, 18);
         EXPECT_EQ(ma->samp_gloss_tra, 18);
         EXPECT_FLOAT_EQ(ma->adapt_thresh_tra, 0.005f);
         EXPECT_FLOAT_EQ(ma->strand_min, 1.0f);
         EXPECT_FLOAT_EQ(block<World>(m, ID_WO, "World")->ao_approx_error, 0.25f);
         EXPECT_EQ(block<Image>(m, ID_IM, "Old")->flag, 0x4 | 0x1);
         EXPECT_EQ(block<Tex>(m, ID_TE, "Tex")->iuser.flag, 0x4);
         EXPECT_EQ(block<Image>(m, ID_IM, "Plain")->flag, 0x4 | 0x1); /* through the texture */
       }},
      {"246.0 keeps the image-user bit", 246, 0, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add<Image>(ID_IM, "Old")->flag = 0x80; },
       [](Main *m) { EXPECT_EQ(block<Image>(m, ID_IM, "Old")->flag, 0x80); }},
      {"<= 245: a texture's image that is not found stays unchanged", 245, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         /* An image of a library that failed to load: the texture names an address nothing
          * was read for. */
         static Image outside = {};
         // The image is static because the check function still reads it after the function that
         // built it has returned. The texture's 0x4 would be passed on to an image that is found,
         // so a flag that is still 0x1 shows the address was looked up and not simply followed.
         outside.flag = 0x1;
         Tex *tex = fx.add<Tex>(ID_TE, "Tex");
         tex->iuser.flag = 0x4;
         tex->ima = &outside;
       },
       [](Main *m) {
         EXPECT_EQ(block<Tex>(m, ID_TE, "Tex")->ima->flag, 0x1);
         // The pointer leads to memory that does not belong to the Main, so it is cleared before
         // the fixture takes the Main down.
         block<Tex>(m, ID_TE, "Tex")->ima = nullptr;
       }},
      {"<= 245: simplify and cineon defaults", 245, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         fx.add<Scene>(ID_SC, "Scene");
         // A gamma that is already set counts as a sign that the cineon settings were chosen. All
         // three are then left alone, which is why this scene's black point stays at 0 instead of
         // becoming 95.
         fx.add<Scene>(ID_SC, "Set")->r.cineongamma = 2.2f;
       },
       [](Main *m) {
         const Scene *sce = block<Scene>(m, ID_SC, "Scene");
         EXPECT_EQ(sce->r.simplify_subsurf, 6);
         EXPECT_EQ(sce->r.simplify_shadowsamples, 16);
         EXPECT_FLOAT_EQ(sce->r.simplify_particles, 1.0f);
         EXPECT_FLOAT_EQ(sce->r.cineongamma, 1.7f);
         EXPECT_EQ(sce->r.cineonblack, 95);
         EXPECT_EQ(sce->r.cineonwhite, 685);
         EXPECT_FLOAT_EQ(block<Scene>(m, ID_SC, "Set")->r.cineongamma, 2.2f);
         EXPECT_EQ(block<Scene>(m, ID_SC, "Set")->r.cineonblack, 0);
       }},
      {"<= 245 (v): storage of compositing nodes and their image users", 245, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         // The image already has bit 0x1, so the check can tell an added bit 0x4 from an
         // overwritten flag.
         Image *ima = fx.add<Image>(ID_IM, "Img");
         ima->flag = 0x1;
         Image *other = fx.add<Image>(ID_IM, "Other");
         other->flag = 0x1;
         static Image outside = {}; /* of a library that failed to load */
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->nodetree = MEM_calloc_struct<bNodeTree>("test tree");
         bNodeTree *comp = sce->nodetree;
         comp->type = NTREE_COMPOSIT;
         add_node(comp, 210, 1);
         add_node(comp, 210, 0);
         NodeTwoFloats *kept = MEM_calloc_struct<NodeTwoFloats>("test storage");
         // This node has the same third argument as the first one, which gets x = 1.0 in a new
         // record. Here x has to stay 0 and y has to stay 0.5, which shows that existing storage
         // is neither replaced nor refilled.
         kept->y = 0.5f;
         add_node(comp, 210, 1, kept);
         // The node stores an image user and names the image, so both have to change: the user's
         // 0x80 becomes 0x4 and the image gains 0x4. The node after it names an address that no
         // block has, and its image user stays entirely as it was.
         add_node(comp, 220, 0, make_image_user(0x80 | 0x1), &ima->id);
         add_node(comp, 220, 0, make_image_user(0x80), &outside.id);
         /* Names an image but stores another type's record, smaller than an image user. */
         add_node(comp, 210, 0, nullptr, &other->id);

         // A composite tree can belong to a scene or be a block of its own, and both have to be
         // visited. The shader tree holds the same node type but must be skipped, since the rule
         // goes by the type of the tree.
         bNodeTree *group = fx.add<bNodeTree>(ID_NT, "Group");
         group->type = NTREE_COMPOSIT;
         add_node(group, 210, 1);
         bNodeTree *shader = fx.add<bNodeTree>(ID_NT, "Shader");
         shader->type = NTREE_SHADER;
         add_node(shader, 210, 1);
       },
       [](Main *m) {
         bNodeTree *comp = block<Scene>(m, ID_SC, "Scene")->nodetree;
         ASSERT_EQ(QVI_list_count(&comp->nodes), 6);
         std::vector<bNode *> nodes;
         for (bNode *node : qvo_list<bNode>(comp->nodes)) {
           nodes.push_back(node);
         }
         // The checks below read the storage of these four nodes, so a missing record must stop
         // the case here. Node 5 is among them because it starts without storage and gets a record
         // of its own type, although it also names an image.
         for (int i : {0, 1, 2, 5}) {
           ASSERT_NE(nodes[size_t(i)]->storage, nullptr) << "node " << i;
         }
         EXPECT_FLOAT_EQ(static_cast<NodeTwoFloats *>(nodes[0]->storage)->x, 1.0f);
         EXPECT_FLOAT_EQ(static_cast<NodeTwoFloats *>(nodes[1]->storage)->x, 0.0f);
         EXPECT_FLOAT_EQ(static_cast<NodeTwoFloats *>(nodes[2]->storage)->x, 0.0f); /* kept */
         EXPECT_FLOAT_EQ(static_cast<NodeTwoFloats *>(nodes[2]->storage)->y, 0.5f);
         EXPECT_EQ(static_cast<ImageUser *>(nodes[3]->storage)->flag, 0x4 | 0x1);
         EXPECT_EQ(block<Image>(m, ID_IM, "Img")->flag, 0x4 | 0x1);
         EXPECT_EQ(static_cast<ImageUser *>(nodes[4]->storage)->flag, 0x80); /* not found */
         EXPECT_EQ(block<Image>(m, ID_IM, "Other")->flag, 0x1);
         // The nodes and their storage are released by the test itself; the same is done for the
         // other two trees once they have been checked.
         free_node_tree_contents(comp);

         bNodeTree *group = block<bNodeTree>(m, ID_NT, "Group");
         ASSERT_NE(group, nullptr);
         const bNode *grouped = static_cast<bNode *>(group->nodes.first);
         ASSERT_NE(grouped->storage, nullptr);
         EXPECT_FLOAT_EQ(static_cast<NodeTwoFloats *>(grouped->storage)->x, 1.0f);
         free_node_tree_contents(group);
         bNodeTree *shader = block<bNodeTree>(m, ID_NT, "Shader");
         EXPECT_EQ(static_cast<bNode *>(shader->nodes.first)->storage, nullptr);
         free_node_tree_contents(shader);
       }},
      {"every document: repeated skeleton subdivision order", QVO_FILE_VERSION, QVO_FILE_SUBVERSION,
       UNDO_STEP,
       [](VersioningFixture &fx) {
         Scene *repeated = fx.add<Scene>(ID_SC, "Repeated");
         repeated->toolsettings = MEM_calloc_struct<ToolSettings>("test ts");
         // The order is three small numbers and not a string, and 0 is one of the valid values. It
         // therefore has to be copied and compared by length, since string functions would stop at
         // the zero.
         std::memcpy(repeated->toolsettings->skgen_subdivisions, "\1\0\1", 3);
         Scene *distinct = fx.add<Scene>(ID_SC, "Distinct");
         distinct->toolsettings = MEM_calloc_struct<ToolSettings>("test ts");
         std::memcpy(distinct->toolsettings->skgen_subdivisions, "\0\1\2", 3);
         // A scene without tool settings has to pass through the step without its pointer being
         // followed.
         fx.add<Scene>(ID_SC, "Without");
       },
       [](Main *m) {
         ASSERT_NE(block<Scene>(m, ID_SC, "Repeated")->toolsettings, nullptr);
         ASSERT_NE(block<Scene>(m, ID_SC, "Distinct")->toolsettings, nullptr);
         // The order 1, 0, 1 names one value twice, so it is replaced by 2, 0, 1. The order 0, 1,
         // 2 has no repeats and is kept, although it differs from the default.
         EXPECT_EQ(std::memcmp(block<Scene>(m, ID_SC, "Repeated")->toolsettings->skgen_subdivisions,
                               "\2\0\1", 3),
                   0);
         EXPECT_EQ(std::memcmp(block<Scene>(m, ID_SC, "Distinct")->toolsettings->skgen_subdivisions,
                               "\0\1\2", 3),
                   0);
       }},
      {"before 244.2 and 245.5, 245.6: render flags, stamp colours, frame-rate base", 244, 1,
       UNDO_STEP, [](VersioningFixture &fx) { fx.add<Scene>(ID_SC, "Scene")->r.mode = R_OSA; },
       [](Main *m) {
         // Version 244.1 lies before 244.2, 245.5 and 245.6, so three steps add up here. The
         // render mode keeps the bit it had and gains 0x200000, and the later steps fill in the
         // stamp colours and the frame-rate base.
         const RenderData &r = block<Scene>(m, ID_SC, "Scene")->r;
         EXPECT_EQ(r.mode, R_OSA | 0x200000);
         EXPECT_FLOAT_EQ(r.fg_stamp[0], 0.8f);
         EXPECT_FLOAT_EQ(r.fg_stamp[3], 1.0f);
         EXPECT_FLOAT_EQ(r.bg_stamp[3], 0.25f);
         EXPECT_FLOAT_EQ(r.frs_sec_base, 1.0f);
       }},
      {"before 244.2: the vertical range of dopesheet views", 244, 1, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 200, 100, 0);
         SpaceAction *saction = VersioningFixture::add_space<SpaceAction>(area, SPACE_ACTION);
         // The vertical ranges are symmetric around zero and the horizontal ones are not, so it is
         // easy to see which of them the conversion touched.
         saction->v2d.tot = {-10.0f, 250.0f, -20.0f, 20.0f};
         saction->v2d.cur = {0.0f, 100.0f, -10.0f, 10.0f};
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         // The view is read from the space itself. The layout conversion for versions below 250
         // also gives the area a main region with a view of its own, which the layout cases check.
         const View2D &v2d = static_cast<SpaceAction *>(area->spacedata.first)->v2d;
         EXPECT_FLOAT_EQ(v2d.tot.ymin, -1000.0f);
         EXPECT_FLOAT_EQ(v2d.tot.ymax, 0.0f);
         EXPECT_FLOAT_EQ(v2d.cur.ymin, -75.0f);
         EXPECT_FLOAT_EQ(v2d.cur.ymax, 5.0f);
         EXPECT_FLOAT_EQ(v2d.tot.xmax, 250.0f); /* only the vertical range changes */
         EXPECT_FLOAT_EQ(v2d.cur.xmax, 100.0f);
       }},
      {"244.2 keeps dopesheet views", 244, 2, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 200, 100, 0);
         VersioningFixture::add_space<SpaceAction>(area, SPACE_ACTION)->v2d.tot.ymin = -20.0f;
       },
       [](Main *m) {
         ASSERT_NE(first_area(m, "Screen"), nullptr);
         EXPECT_FLOAT_EQ(
             static_cast<SpaceAction *>(first_area(m, "Screen")->spacedata.first)->v2d.tot.ymin,
             -20.0f);
       }},
      {"245.5 keeps stamp colours", 245, 5, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add<Scene>(ID_SC, "Scene"); },
       [](Main *m) {
         // Version 245.5 lies between two neighbouring steps. The stamp colours belong to "before
         // 245.5" and stay at zero, while the frame-rate base belongs to "before 245.6" and is
         // still filled in.
         const RenderData &r = block<Scene>(m, ID_SC, "Scene")->r;
         EXPECT_EQ(r.fg_stamp[0], 0.0f);
         EXPECT_FLOAT_EQ(r.frs_sec_base, 1.0f);
       }},
      {"<= 245 (i): constraint spaces from the old local flag", 245, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob");
         VersioningFixture::add_constraint(&ob->constraints, CONSTRAINT_TYPE_TRACKTO)->flag = 0x20;
         VersioningFixture::add_constraint(&ob->constraints, CONSTRAINT_TYPE_TRACKTO);
         // An off-diagonal value makes the stored inverse differ from the identity. The check for
         // 0 here and 1 on the diagonal then shows that the whole matrix was reset.
         ob->constinv[0][1] = 3.0f;
         Object *arm = fx.add_object("Arm", OB_ARMATURE);
         arm->pose = MEM_calloc_struct<bPose>("test pose");
         bPoseChannel *pchan = MEM_calloc_struct<bPoseChannel>("test channel");
         QVI_list_push_back(&arm->pose->chanbase, pchan);
         // A bone's constraints hang on its pose channel, not on the object, so they need a visit
         // of their own. The same local bit and a disturbed inverse are used to check that the
         // channels get the same treatment as objects.
         VersioningFixture::add_constraint(&pchan->constraints, CONSTRAINT_TYPE_TRACKTO)->flag =
             0x20;
         pchan->constinv[3][0] = 5.0f;
       },
       [](Main *m) {
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         ASSERT_EQ(QVI_list_count(&ob->constraints), 2);
         const bConstraint *local = static_cast<bConstraint *>(ob->constraints.first);
         EXPECT_EQ(local->ownspace, CONSTRAINT_SPACE_LOCAL);
         EXPECT_EQ(local->tarspace, CONSTRAINT_SPACE_LOCAL);
         EXPECT_EQ(local->next->ownspace, CONSTRAINT_SPACE_WORLD);
         EXPECT_EQ(ob->constinv[0][1], 0.0f);
         EXPECT_EQ(ob->constinv[2][2], 1.0f);
         const bPose *pose = block<Object>(m, ID_OB, "Arm")->pose;
         ASSERT_NE(pose, nullptr);
         ASSERT_EQ(QVI_list_count(&pose->chanbase), 1);
         const bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first);
         ASSERT_EQ(QVI_list_count(&pchan->constraints), 1);
         EXPECT_EQ(static_cast<bConstraint *>(pchan->constraints.first)->tarspace,
                   CONSTRAINT_SPACE_LOCAL);
         EXPECT_EQ(pchan->constinv[3][0], 0.0f);
         EXPECT_EQ(pchan->constinv[3][3], 1.0f);
       }},
      {"<= 245 (i): limit-location owner spaces, action target spaces of bones", 244, 2, IN_MEMORY,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob");
         // The list holds a plain limit, one with flag2 set, an action with its local setting and
         // a limit without data. Only the second may change. The last one has a type but no
         // settings record, so the data pointer has to be tested before it is read.
         VersioningFixture::add_constraint<bLocLimitConstraint>(&ob->constraints,
                                                                CONSTRAINT_TYPE_LOCLIMIT);
         bConstraint *local_limit = VersioningFixture::add_constraint<bLocLimitConstraint>(
             &ob->constraints, CONSTRAINT_TYPE_LOCLIMIT);
         static_cast<bLocLimitConstraint *>(local_limit->data)->flag2 = 2;
         /* The action rule is one of bones. */
         bConstraint *object_action = VersioningFixture::add_constraint<bActionConstraint>(
             &ob->constraints, CONSTRAINT_TYPE_ACTION);
         static_cast<bActionConstraint *>(object_action->data)->local = 1;
         VersioningFixture::add_constraint(&ob->constraints,
                                           CONSTRAINT_TYPE_LOCLIMIT); /* no data */

         Object *arm = fx.add_object("Arm", OB_ARMATURE);
         arm->pose = MEM_calloc_struct<bPose>("test pose");
         bPoseChannel *pchan = MEM_calloc_struct<bPoseChannel>("test channel");
         QVI_list_push_back(&arm->pose->chanbase, pchan);
         bConstraint *action = VersioningFixture::add_constraint<bActionConstraint>(
             &pchan->constraints, CONSTRAINT_TYPE_ACTION);
         static_cast<bActionConstraint *>(action->data)->local = 1;
         VersioningFixture::add_constraint<bActionConstraint>(&pchan->constraints,
                                                              CONSTRAINT_TYPE_ACTION);
         /* And the limit rule one of objects. */
         bConstraint *bone_limit = VersioningFixture::add_constraint<bLocLimitConstraint>(
             &pchan->constraints, CONSTRAINT_TYPE_LOCLIMIT);
         static_cast<bLocLimitConstraint *>(bone_limit->data)->flag2 = 2;
         VersioningFixture::add_constraint(&pchan->constraints, CONSTRAINT_TYPE_ACTION);
       },
       [](Main *m) {
         // Each entry holds the owner space first and then the target space, in the order the
         // constraints were added.
         struct Spaces {
           char own, tar;
         };
         auto expect_spaces = [](const ListBase &constraints, const std::vector<Spaces> &expected) {
           // This stops only the lambda, so a wrong count on the object does not keep the bone's
           // constraints from being checked.
           ASSERT_EQ(QVI_list_count(&constraints), int(expected.size()));
           int i = 0;
           for (const bConstraint *con : qvo_list<bConstraint>(constraints)) {
             EXPECT_EQ(con->ownspace, expected[size_t(i)].own) << "constraint " << i;
             EXPECT_EQ(con->tarspace, expected[size_t(i)].tar) << "constraint " << i;
             i++;
           }
         };
         // Only the limit with flag2 = 2 has its owner space changed to 1. On the bone only the
         // action with local = 1 has its target space changed to 1. The two settings sit on both
         // kinds of list, which shows that neither rule leaks into the other.
         expect_spaces(block<Object>(m, ID_OB, "Ob")->constraints,
                       {{0, 0}, {1, 0}, {0, 0}, {0, 0}});
         const bPose *pose = block<Object>(m, ID_OB, "Arm")->pose;
         ASSERT_NE(pose, nullptr);
         expect_spaces(static_cast<bPoseChannel *>(pose->chanbase.first)->constraints,
                       {{0, 1}, {0, 0}, {0, 0}, {0, 0}});
       }},
      {"244.3 keeps constraint spaces", 244, 3, UNDO_STEP,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob");
         VersioningFixture::add_constraint(&ob->constraints, CONSTRAINT_TYPE_TRACKTO)->flag = 0x20;
       },
       [](Main *m) {
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         ASSERT_EQ(QVI_list_count(&ob->constraints), 1);
         EXPECT_EQ(static_cast<bConstraint *>(ob->constraints.first)->ownspace, 0);
         // The inverse stays all zero here, so the reset to the identity belongs to the same part
         // of the 245 group as the constraint spaces.
         EXPECT_EQ(ob->constinv[0][0], 0.0f);
       }},
      {"before 245.4: armature modifiers deform with the new flag", 245, 3, IN_MEMORY,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob", OB_MESH);
         // The modifier record starts with the general modifier data. This is why the list can
         // hold it directly, and why the check below can read the list entry as a plain modifier
         // and then cast it.
         ArmatureModifierData *amd = MEM_calloc_struct<ArmatureModifierData>("test armature");
         amd->modifier.type = MODIFIER_TYPE_ARMATURE;
         amd->deformflag = 1;
         QVI_list_push_back(&ob->modifiers, amd);
       },
       [](Main *m) {
         const ModifierData *md =
             static_cast<ModifierData *>(block<Object>(m, ID_OB, "Ob")->modifiers.first);
         ASSERT_NE(md, nullptr);
         // The bit is added to what was stored: 1 becomes 9, and the existing setting is not lost.
         EXPECT_EQ(reinterpret_cast<const ArmatureModifierData *>(md)->deformflag, 1 | 8);
       }},
      {"before 245.4: armatures deform B-bones in their rest shape", 245, 3, IN_MEMORY,
       [](VersioningFixture &fx) { fx.add<bArmature>(ID_AR, "Arm")->deformflag = ARM_DEF_VGROUP; },
       [](Main *m) {
         // As with the modifier, the new bit joins the old flags. The next row patches from 245.4
         // and expects the stored flags alone, which fixes the boundary.
         EXPECT_EQ(block<bArmature>(m, ID_AR, "Arm")->deformflag,
                   ARM_DEF_VGROUP | ARM_DEF_B_BONE_REST);
       }},
      {"245.4 keeps the armature deform flags", 245, 4, IN_MEMORY,
       [](VersioningFixture &fx) { fx.add<bArmature>(ID_AR, "Arm")->deformflag = ARM_DEF_VGROUP; },
       [](Main *m) { EXPECT_EQ(block<bArmature>(m, ID_AR, "Arm")->deformflag, ARM_DEF_VGROUP); }},
      {"before 245.7: script-constraint target into its list, copy-location tail", 245, 6,
       IN_MEMORY, /* constraint settings are stored only with the rigging kernel */
       [](VersioningFixture &fx) {
         Object *target = fx.add_object("Target");
         Object *ob = fx.add_object("Ob");
         bConstraint *script = VersioningFixture::add_constraint<bPythonConstraint>(
             &ob->constraints, CONSTRAINT_TYPE_PYTHON);
         // The target space is given a value other than the default, so that the check can see it
         // arrive in the new target record and not just find a zero there.
         script->tarspace = CONSTRAINT_SPACE_POSE;
         bPythonConstraint *data = static_cast<bPythonConstraint *>(script->data);
         data->tar = target;
         std::strcpy(data->subtarget, "Bone");
         // A script constraint without a target must not get an empty entry in its list; its
         // target count stays 0.
         VersioningFixture::add_constraint<bPythonConstraint>(&ob->constraints,
                                                              CONSTRAINT_TYPE_PYTHON);
         bConstraint *loc = VersioningFixture::add_constraint<bLocateLikeConstraint>(
             &ob->constraints, CONSTRAINT_TYPE_LOCLIKE);
         // Flag bit 8 on a copy-location constraint stands for the bone's tail and becomes a
         // head-to-tail value of 1.0.
         static_cast<bLocateLikeConstraint *>(loc->data)->flag = 8;
       },
       [](Main *m) {
         const bConstraint *script =
             static_cast<bConstraint *>(block<Object>(m, ID_OB, "Ob")->constraints.first);
         const bPythonConstraint *data = static_cast<bPythonConstraint *>(script->data);
         // The target is moved into the list, so the old pointer and bone name have to be empty
         // afterwards. Otherwise the same object would be referenced from two places.
         EXPECT_EQ(data->tar, nullptr);
         EXPECT_STREQ(data->subtarget, "");
         EXPECT_EQ(data->tarnum, 1);
         ASSERT_EQ(QVI_list_count(&data->targets), 1);
         const bConstraintTarget *ct = static_cast<bConstraintTarget *>(data->targets.first);
         EXPECT_EQ(ct->tar, block<Object>(m, ID_OB, "Target"));
         EXPECT_STREQ(ct->subtarget, "Bone");
         EXPECT_EQ(ct->space, CONSTRAINT_SPACE_POSE);
         const bPythonConstraint *untargeted = static_cast<bPythonConstraint *>(script->next->data);
         EXPECT_EQ(untargeted->tarnum, 0);
         EXPECT_FLOAT_EQ(script->next->next->headtail, 1.0f);
       }},
      {"before 245.8: particle edit brushes", 245, 7, UNDO_STEP,
       [](VersioningFixture &fx) {
         fx.add<Scene>(ID_SC, "Scene")->toolsettings = MEM_calloc_struct<ToolSettings>("test ts");
         Scene *edited = fx.add<Scene>(ID_SC, "Edited");
         edited->toolsettings = MEM_calloc_struct<ToolSettings>("test ts");
         // One brush with a size is enough to count the settings as already in use. The whole
         // block is then kept, so this scene's flag stays 0 instead of becoming 7.
         edited->toolsettings->particle.brush[0].size = 7;
       },
       [](Main *m) {
         ASSERT_NE(block<Scene>(m, ID_SC, "Scene")->toolsettings, nullptr);
         ASSERT_NE(block<Scene>(m, ID_SC, "Edited")->toolsettings, nullptr);
         // The first six brushes get the common size, step and strength. The cutting brush is the
         // exception with a strength of 100 instead of 50.
         const ParticleEditSettings &pset = block<Scene>(m, ID_SC, "Scene")->toolsettings->particle;
         EXPECT_EQ(pset.flag, 7);
         EXPECT_FLOAT_EQ(pset.emitterdist, 0.25f);
         EXPECT_EQ(pset.totrekey, 5);
         EXPECT_EQ(pset.totaddkey, 5);
         EXPECT_EQ(pset.brushtype, -1);
         EXPECT_EQ(pset.brush[5].size, 50);
         EXPECT_EQ(pset.brush[5].step, 10);
         EXPECT_FLOAT_EQ(pset.brush[0].strength, 50.0f);
         EXPECT_FLOAT_EQ(pset.brush[PE_BRUSH_CUT].strength, 100.0f);
         EXPECT_EQ(pset.brush[6].size, 0); /* the weight brush came later */
         EXPECT_EQ(block<Scene>(m, ID_SC, "Edited")->toolsettings->particle.flag, 0);
       }},
      {"before 245.9: normal-map space of textured slots", 245, 8, UNDO_STEP,
       [](VersioningFixture &fx) {
         // Three conditions have to meet for a slot to change: the material has the mode bit, the
         // slot exists and the slot has a texture. The second slot lacks the texture and the
         // second material lacks the bit, so both keep 0.
         Tex *tex = fx.add<Tex>(ID_TE, "Tex");
         Material *tangent = fx.add<Material>(ID_MA, "Tangent");
         tangent->mode = 0x8000000;
         add_slot(tangent->mtex, 0, tex, 1);
         add_slot(tangent->mtex, 1, nullptr, 1);
         Material *plain = fx.add<Material>(ID_MA, "Plain");
         add_slot(plain->mtex, 0, tex, 1);
       },
       [](Main *m) {
         const Material *tangent = block<Material>(m, ID_MA, "Tangent");
         EXPECT_EQ(tangent->mtex[0]->normapspace, 3);
         EXPECT_EQ(tangent->mtex[1]->normapspace, 0);
         EXPECT_EQ(block<Material>(m, ID_MA, "Plain")->mtex[0]->normapspace, 0);
       }},
      {"before 245.15: ID-property group lengths", 245, 14, IN_MEMORY,
       [](VersioningFixture &fx) {
         Material *ma = fx.add<Material>(ID_MA, "Mat");
         // The second argument asks for the property group to be created if the block has none, as
         // is the case for this new material.
         IDProperty *group = IDP_id_properties_get(&ma->id, 1);
         IDPropertyTemplate value = {};
         IDProperty *inner = IDP_create(IDP_GROUP, value, "inner");
         value.i = 3;
         IDP_group_add(inner, IDP_create(IDP_INT, value, "a"));
         IDP_group_add(group, inner);
         IDP_group_add(group, IDP_create(IDP_INT, value, "b"));
         // The lengths are falsified only after everything has been added, one too high and one
         // too low. The conversion has to count the entries itself: the outer group holds "inner"
         // and "b", which gives 2, and the inner one holds "a", which gives 1. Nested groups have
         // to be visited as well.
         group->len = 5;
         inner->len = 0;
       },
       [](Main *m) {
         const IDProperty *group = block<Material>(m, ID_MA, "Mat")->id.properties;
         EXPECT_EQ(group->len, 2);
         EXPECT_EQ(static_cast<IDProperty *>(group->data.group.first)->len, 1);
       }},
      {"before 246.1: transparency of UV faces from their material", 246, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         // The two materials differ only in a texture slot with mapto 0x80. The slot has no
         // texture and sits at index 2 behind empty ones, so the search has to step over empty
         // slots and go by the mapping alone.
         Material *ztransp = fx.add<Material>(ID_MA, "ZTransp");
         ztransp->mode = 0x40;
         Material *alpha = fx.add<Material>(ID_MA, "Alpha");
         alpha->mode = 0x40;
         add_slot(alpha->mtex, 2, nullptr, 0x80);
         /* face: material index, transparency */
         Mesh *me = add_uv_mesh(fx, {{0, 1}, {0, 0}, {1, 0}, {1, 4}, {2, 2}, {-1, 2}});
         // With two materials the valid indices are 0 and 1. The last two faces use 2 and -1, so
         // they have no material and the array must not be read for them.
         me->totcol = 2;
         me->mat = MEM_calloc_array<Material *>(2, "test mat");
         me->mat[0] = ztransp;
         me->mat[1] = alpha;
       },
       [](Main *m) {
         const Mesh *me = block<Mesh>(m, ID_ME, "Mesh");
         ASSERT_NE(me->mtface, nullptr);
         // Each face starts at 3 and drops to 1 where bit 2 is cleared. Under the first material,
         // transparency 1 keeps the bit and 0 loses it. Under the second one, 0 keeps it and 4
         // loses it. The two faces without a material lose it too.
         const short expected[] = {3, 1, 3, 1, 1, 1};
         for (int f = 0; f < 6; f++) {
           EXPECT_EQ(me->mtface[f].mode, expected[f]) << "face " << f;
         }
       }},
      {"before 247.3: game flags, margin, duplication scale", 247, 1, UNDO_STEP,
       [](VersioningFixture &fx) {
         // Without bit 0x4 the old bits are dropped and only 0x10000 remains. The second object
         // has 0x4, so it keeps its bits and gains 0x10000 on top.
         fx.add_object("Plain")->gameflag = 0x1601;
         fx.add_object("Actor")->gameflag = 0x4 | 0x1;
       },
       [](Main *m) {
         const Object *plain = block<Object>(m, ID_OB, "Plain");
         EXPECT_EQ(plain->gameflag, 0x10000);
         EXPECT_FLOAT_EQ(plain->margin, 0.06f);
         EXPECT_EQ(block<Object>(m, ID_OB, "Actor")->gameflag, 0x10000 | 0x4 | 0x1);
         EXPECT_EQ(plain->dupfacesca, 0.0f); /* before 245.10 only */
       }},
      {"before 245.10: duplication face scale", 245, 9, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add_object("Ob"); },
       [](Main *m) { EXPECT_FLOAT_EQ(block<Object>(m, ID_OB, "Ob")->dupfacesca, 1.0f); }},
      {"before 247.5 to <= 247: sky and atmosphere defaults", 247, 4, UNDO_STEP,
       [](VersioningFixture &fx) {
         fx.add<Lamp>(ID_LA, "Sun");
         // These two values are already set, and each one must stop the conversion from writing
         // its own default over it. The first lamp has nothing set and shows the defaults.
         Lamp *set = fx.add<Lamp>(ID_LA, "Set");
         set->atm_turbidity = 3.0f;
         set->spread = 0.5f;
       },
       [](Main *m) {
         const Lamp *sun = block<Lamp>(m, ID_LA, "Sun");
         EXPECT_FLOAT_EQ(sun->skyblendfac, 1.0f);
         EXPECT_EQ(sun->skyblendtype, 1);
         EXPECT_FLOAT_EQ(sun->sky_exposure, 1.0f);
         EXPECT_FLOAT_EQ(sun->atm_turbidity, 2.0f);
         EXPECT_FLOAT_EQ(sun->sun_intensity, 1.0f);
         EXPECT_FLOAT_EQ(sun->atm_distance_factor, 1.0f);
         const Lamp *set = block<Lamp>(m, ID_LA, "Set");
         EXPECT_FLOAT_EQ(set->atm_turbidity, 3.0f);
         EXPECT_FLOAT_EQ(set->spread, 0.5f);
       }},
      {"248.0 keeps sky settings", 248, 0, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add<Lamp>(ID_LA, "Sun"); },
       [](Main *m) {
         // At 248.0 none of the sky steps may run any more, so the zeros have to stay as they are.
         EXPECT_EQ(block<Lamp>(m, ID_LA, "Sun")->sky_exposure, 0.0f);
         EXPECT_EQ(block<Lamp>(m, ID_LA, "Sun")->atm_turbidity, 0.0f);
       }},
      {"before 248.2: skeleton generation defaults", 248, 1, UNDO_STEP,
       [](VersioningFixture &fx) {
         fx.add<Scene>(ID_SC, "Scene")->toolsettings = MEM_calloc_struct<ToolSettings>("test ts");
       },
       [](Main *m) {
         const ToolSettings *ts = block<Scene>(m, ID_SC, "Scene")->toolsettings;
         ASSERT_NE(ts, nullptr);
         EXPECT_EQ(ts->imapaint.seam_bleed, 2);
         EXPECT_EQ(ts->imapaint.normal_angle, 80);
         EXPECT_EQ(ts->skgen_resolution, 250);
         EXPECT_EQ(ts->skgen_options, 579);
         EXPECT_EQ(ts->skgen_postpro_passes, 3);
         EXPECT_FLOAT_EQ(ts->skgen_correlation_limit, 0.98f);
         // This order has no repeats, so the every-document step for tool settings has nothing to
         // change in it. It is also the order which that step puts in place of a repeated one.
         EXPECT_EQ(std::memcmp(ts->skgen_subdivisions, "\2\0\1", 3), 0);
         EXPECT_FLOAT_EQ(ts->skgen_retarget_angle_weight, 1.0f);
         EXPECT_FLOAT_EQ(ts->skgen_retarget_length_weight, 1.0f);
         EXPECT_FLOAT_EQ(ts->skgen_retarget_distance_weight, 1.0f);
         EXPECT_EQ(ts->skgen_retarget_roll, 1);
       }},
      {"before 248.3: damping", 248, 2, UNDO_STEP,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob");
         // Only a damping of exactly this kind is replaced: 1.0 becomes 0.635. The rotational
         // value of 0.5 is there to show that it is not converted along with it.
         ob->damping = 1.0f;
         ob->rdamping = 0.5f;
       },
       [](Main *m) {
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         EXPECT_FLOAT_EQ(ob->damping, 0.635f);
         EXPECT_FLOAT_EQ(ob->rdamping, 0.5f);
       }},
      {"before 248.5: dynamics of children of a root with ghost collisions", 248, 4, IN_MEMORY,
       [](VersioningFixture &fx) {
         // The flag sits only on the root. Leaf is two levels away, so the conversion has to walk
         // up the whole chain and not just look at the direct parent.
         Object *root = fx.add_object("Root");
         root->gameflag = 2;
         Object *middle = fx.add_object("Middle");
         middle->parent = root;
         fx.add_object("Leaf")->parent = middle;
         /* A parent nothing was read for: a library that failed to load. */
         static Object outside = {};
         outside.gameflag = 2;
         fx.add_object("Orphan")->parent = &outside;
         // Two objects that are each other's parent have no root, so a walk up from either one, or
         // from the object attached to them, has to end by itself. Both have the flag set, so if
         // either were taken for a root, IntoLoop would wrongly get 2. The object that is its own
         // parent is the shortest such loop.
         Object *a = fx.add_object("LoopA");
         Object *b = fx.add_object("LoopB");
         Object *c = fx.add_object("IntoLoop");
         a->parent = b;
         b->parent = a;
         a->gameflag = b->gameflag = 2;
         c->parent = a;
         Object *self = fx.add_object("Self");
         self->parent = self;
         self->gameflag = 0x10000;
         fx.add<World>(ID_WO, "World");
       },
       [](Main *m) {
         EXPECT_EQ(block<Object>(m, ID_OB, "Middle")->gameflag, 2);
         EXPECT_EQ(block<Object>(m, ID_OB, "Leaf")->gameflag, 2);
         // The parent has the flag, but it is not an object of this Main, so nothing may be taken
         // over from it.
         EXPECT_EQ(block<Object>(m, ID_OB, "Orphan")->gameflag, 0);
         EXPECT_EQ(block<Object>(m, ID_OB, "IntoLoop")->gameflag, 0);
         EXPECT_EQ(block<Object>(m, ID_OB, "Self")->gameflag, 0x10000);
         EXPECT_FLOAT_EQ(block<Object>(m, ID_OB, "Leaf")->m_contactProcessingThreshold, 1.0f);
         const World *wrld = block<World>(m, ID_WO, "World");
         EXPECT_EQ(wrld->ticrate, 60);
         EXPECT_EQ(wrld->maxlogicstep, 5);
         EXPECT_EQ(wrld->physubstep, 1);
         EXPECT_EQ(wrld->maxphystep, 5);
         // The parents include loops and an address outside the Main. They are all cleared before
         // the fixture takes the objects down.
         for (Object *ob : qvo_list<Object>(m->objects)) {
           ob->parent = nullptr;
         }
       }},
      {"before 248.4: world occlusion culling", 248, 3, UNDO_STEP,
       [](VersioningFixture &fx) { fx.add<World>(ID_WO, "World")->mode = 1; },
       [](Main *m) {
         // The existing mode bit is kept and 32 is added, which gives 33. The resolution was zero
         // and gets its default.
         EXPECT_EQ(block<World>(m, ID_WO, "World")->mode, 1 | 32);
         EXPECT_EQ(block<World>(m, ID_WO, "World")->occlusionRes, 128);
       }},

      {"before 248.4 and version < 249: dome rendering and the render engine", 248, 3, UNDO_STEP,
       [](VersioningFixture &fx) {
         RenderData &r = fx.add<Scene>(ID_SC, "Scene")->r;
         // The resolution, tilt and engine start with values other than zero, so the check shows
         // that stored settings are overwritten here and not only empty ones filled.
         r.domeres = 7;
         r.dometilt = 15;
         r.renderer = 1;
       },
       [](Main *m) {
         const RenderData &r = block<Scene>(m, ID_SC, "Scene")->r;
         EXPECT_FLOAT_EQ(r.domeresbuf, 1.0f);
         EXPECT_EQ(r.domeangle, 180);
         EXPECT_EQ(r.domemode, 1);
         // The dome values come from the "before 248.4" step and the render engine from "version <
         // 249". The next row patches from 249.0, where both are past, and expects 7 and 1 to
         // stay.
         EXPECT_EQ(r.domeres, 4);
         EXPECT_EQ(r.dometilt, 0);
         EXPECT_EQ(r.renderer, 0);
       }},
      {"249.0 keeps dome settings and the render engine", 249, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         RenderData &r = fx.add<Scene>(ID_SC, "Scene")->r;
         r.domeres = 7;
         r.renderer = 1;
       },
       [](Main *m) {
         const RenderData &r = block<Scene>(m, ID_SC, "Scene")->r;
         EXPECT_EQ(r.domeres, 7);
         EXPECT_EQ(r.renderer, 1);
       }},
      {"before 247.6: curve radius interpolation and surface resolutions per segment", 247, 5,
       IN_MEMORY,
       [](VersioningFixture &fx) {
         Curve *cu = fx.add<Curve>(ID_CU, "Curve");
         add_nurb(cu, 4, 2, 10, 5);   /* 0.5 + 10 / 4 = 3.0 and 0.5 + 5 / 2 = 3.0 */
         add_nurb(cu, 4, 1, 10, 5);   /* a curve, not a surface */
         // Both sides come out below one: 0.5 + 2 / 16 = 0.625 and 0.5 + 1 / 4 = 0.75. Cut to
         // whole numbers both would be 0, so they are raised to 1.
         add_nurb(cu, 16, 4, 2, 1);   /* both below one per segment */
         add_nurb(cu, 0, 4, 10, 11);  /* no points along u */
         add_nurb(cu, 3, 3, -7, 100); /* 0.5 + 100 / 3 = 33.8 */
       },
       [](Main *m) {
         Curve *cu = block<Curve>(m, ID_CU, "Curve");
         ASSERT_NE(cu, nullptr);
         // A nurb with a single row is not a surface, so the second one keeps 10 and 5. The fourth
         // has no points along u, where a division is not possible, so its 10 stays while v gives
         // 0.5 + 11 / 4 = 3.25 and becomes 3. The negative resolution of the last one is raised to
         // 1, and its 33.8 is cut to 33.
         const short expected[][2] = {{3, 3}, {10, 5}, {1, 1}, {10, 3}, {1, 33}};
         int i = 0;
         for (const Nurb *nu : qvo_list<Nurb>(cu->nurb)) {
           // The radius interpolation is set on every nurb, whether it is a surface or not.
           EXPECT_EQ(nu->radius_interp, 3) << "nurb " << i;
           EXPECT_EQ(nu->resolu, expected[i][0]) << "nurb " << i;
           EXPECT_EQ(nu->resolv, expected[i][1]) << "nurb " << i;
           i++;
         }
         EXPECT_EQ(i, 5);
         QVI_list_free_links(&cu->nurb);
       }},
      {"<= 245 (iii): the old multires record keeps only the top level's vertices", 245, 1,
       IN_MEMORY,
       [](VersioningFixture &fx) {
         // Three kinds of record are compared: one with vertices only in its levels, one that
         // already has an array of its own, and one without any levels. The last has no top level
         // to take vertices from.
         fx.add<Mesh>(ID_ME, "Old")->mr = make_multires(3);
         Mesh *converted = fx.add<Mesh>(ID_ME, "Converted");
         converted->mr = make_multires(2);
         converted->mr->verts = MEM_calloc_array<MVert>(16, "test multires verts");
         fx.add<Mesh>(ID_ME, "Empty")->mr = make_multires(0);
       },
       [](Main *m) {
         Multires *old = block<Mesh>(m, ID_ME, "Old")->mr;
         ASSERT_EQ(QVI_list_count(&old->levels), 3);
         const MultiresLevel *top = static_cast<MultiresLevel *>(old->levels.last);
         ASSERT_NE(old->verts, nullptr);
         // The top level of three has 64 vertices, so the record's own array must be exactly that
         // long. The lower levels with 4 and 16 have given up their arrays.
         EXPECT_EQ(MEM_block_length(old->verts), sizeof(MVert) * size_t(top->totvert));
         for (const MultiresLevel *lvl : qvo_list<MultiresLevel>(old->levels)) {
           EXPECT_EQ(lvl->verts, nullptr);
         }
         Multires *converted = block<Mesh>(m, ID_ME, "Converted")->mr;
         for (const MultiresLevel *lvl : qvo_list<MultiresLevel>(converted->levels)) {
           EXPECT_NE(lvl->verts, nullptr); /* a record with its vertices is left alone */
         }
         EXPECT_EQ(block<Mesh>(m, ID_ME, "Empty")->mr->verts, nullptr);
         // The old records were built by this case and are released by it. The pointer is cleared
         // so that the mesh is not left with a freed address when the fixture takes it down.
         for (Mesh *me : qvo_list<Mesh>(m->meshes)) {
           free_multires(me->mr);
           me->mr = nullptr;
         }
       }},
      {"<= 245 (iii): point caches for soft bodies, particle systems and cloth", 245, 1, IN_MEMORY,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob", OB_MESH);
         ob->soft = MEM_calloc_struct<SoftBody>("test soft");
         QVI_list_push_back(&ob->particlesystem, MEM_calloc_struct<ParticleSystem>("psys"));
         // The cloth modifier is made by the modifier code and not by hand, so it has the full
         // record the conversion expects for its type.
         QVI_list_push_back(&ob->modifiers, QKE_modifier_create(MODIFIER_TYPE_CLOTH));
       },
       [](Main *m) {
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         // The three owners keep their cache in different places, but all of them have to receive
         // the same defaults, so the pointers are gathered and checked in one loop.
         const PointCache *caches[3] = {
             ob->soft->pointcache,
             static_cast<ParticleSystem *>(ob->particlesystem.first)->pointcache,
             reinterpret_cast<ClothModifierData *>(ob->modifiers.first)->point_cache};
         for (const PointCache *cache : caches) {
           ASSERT_NE(cache, nullptr);
           EXPECT_EQ(cache->startframe, 1);
           EXPECT_EQ(cache->endframe, 250);
           EXPECT_EQ(cache->step, 10);
           EXPECT_EQ(cache->index, -1);
         }
         // A soft body also keeps a list of caches. The new cache has to be its first entry, so
         // that the pointer and the list name the same record.
         EXPECT_EQ(ob->soft->ptcaches.first, ob->soft->pointcache);
       }},
      {"<= 245 (v): particle children and simplification", 245, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         ParticleSettings *part = fx.add<ParticleSettings>(ID_PA, "Part");
         // Only the child count for the viewport is stored here. The count for rendering is zero,
         // so it takes over the 12, while the second block already has a 3 and keeps it.
         part->child_nbr = 12;
         ParticleSettings *set = fx.add<ParticleSettings>(ID_PA, "Set");
         set->ren_child_nbr = 3;
         // The reference size decides about the whole group: since it is not zero, the rate and
         // the other simplification values are left alone and stay at 0.
         set->simplify_refsize = 640;
       },
       [](Main *m) {
         const ParticleSettings *part = block<ParticleSettings>(m, ID_PA, "Part");
         EXPECT_EQ(part->ren_child_nbr, 12);
         EXPECT_EQ(part->simplify_refsize, 1920);
         EXPECT_FLOAT_EQ(part->simplify_rate, 1.0f);
         EXPECT_FLOAT_EQ(part->simplify_transition, 0.1f);
         EXPECT_FLOAT_EQ(part->simplify_viewport, 0.8f);
         const ParticleSettings *set = block<ParticleSettings>(m, ID_PA, "Set");
         EXPECT_EQ(set->ren_child_nbr, 3);
         EXPECT_EQ(set->simplify_refsize, 640);
         EXPECT_EQ(set->simplify_rate, 0.0f);
       }},
      {"before 245.7: baked soft-body keys dropped", 245, 6, IN_MEMORY,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob", OB_MESH);
         ob->soft = MEM_calloc_struct<SoftBody>("test soft");
         ob->soft->totkey = 5; /* more than the key array holds */
         ob->soft->totpointkey = 3;
         ob->soft->keys = MEM_calloc_array<SBVertex *>(2, "test keys");
         // Only two arrays exist although totkey says 5, so a walk by totkey would run past the
         // end of the pointer array. The conversion has to go by what was really allocated. It
         // also resets the count, so that no later code looks for the dropped keys.
         for (int k = 0; k < 2; k++) {
           ob->soft->keys[k] = MEM_calloc_array<SBVertex>(3, "test key");
         }
       },
       [](Main *m) {
         const SoftBody *sb = block<Object>(m, ID_OB, "Ob")->soft;
         ASSERT_NE(sb, nullptr);
         EXPECT_EQ(sb->keys, nullptr);
         EXPECT_EQ(sb->totkey, 0);
       }},
      {"before 245.8: the first old particle effect becomes a particle system", 245, 7, IN_MEMORY,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Emitter", OB_MESH);
         // The object duplicates its children on its vertices. With particles this turns into
         // particle duplication, so both this flag and the child below are needed for the
         // duplicate object to be set.
         ob->transflag = OB_DUPLIVERTS;
         PartEff *paf = MEM_calloc_struct<PartEff>("test paf");
         paf->type = EFF_PARTICLE;
         // The amount is above what the new settings accept and comes out as 100000, while the
         // other numbers in this block are carried over within their range.
         paf->totpart = 250000;
         paf->sta = 2.0f;
         paf->end = 80.0f;
         paf->lifetime = 50.0f;
         paf->randlife = 0.5f;
         paf->seed = 7;
         paf->totkey = 5;
         paf->mat[0] = 4;
         paf->normfac = 2.0f;
         paf->randfac = 4.0f;
         paf->obfac = 0.25f;
         paf->damp = 0.5f;
         paf->force[2] = -1.0f;
         paf->stype = 1;
         paf->flag = 2 | 4 | 0x100 | 8;
         paf->vertgroup = 2;
         paf->vertgroup_v = 3;
         QVI_list_push_back(&ob->effect, paf);
         PartEff *second = MEM_calloc_struct<PartEff>("test paf");
         // The second effect is of the same type, but only one system and one settings block may
         // come out of the list. The effect list has to be empty in the end, so the second one is
         // dropped and not left behind.
         second->type = EFF_PARTICLE;
         second->totpart = 10;
         QVI_list_push_back(&ob->effect, second);
         Object *child = fx.add_object("Child");
         child->parent = ob;
       },
       [](Main *m) {
         Object *ob = block<Object>(m, ID_OB, "Emitter");
         // The old effects are gone and the object has one system, with one modifier that points
         // back to it. The modifier and the system have to name the same record, because both
         // lists are used to reach it.
         EXPECT_EQ(ob->effect.first, nullptr);
         ASSERT_EQ(QVI_list_count(&ob->particlesystem), 1);
         const ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first);
         const ModifierData *md = static_cast<ModifierData *>(ob->modifiers.last);
         ASSERT_NE(md, nullptr);
         EXPECT_EQ(md->type, MODIFIER_TYPE_PARTICLE_SYSTEM);
         EXPECT_STREQ(md->name, "ParticleSystem 1");
         EXPECT_EQ(reinterpret_cast<const ParticleSystemModifierData *>(md)->psys, psys);
         EXPECT_EQ(psys->flag, 0x11);
         EXPECT_EQ(psys->seed, 7);
         EXPECT_NE(psys->recalc & 8, 0);
         EXPECT_EQ(psys->vgroup[0], 2);
         EXPECT_EQ(psys->vgroup[1], 3);
         EXPECT_EQ(psys->vgroup[2], 3);
         ASSERT_NE(psys->pointcache, nullptr);
         const ParticleSettings *part = psys->part;
         ASSERT_NE(part, nullptr);
         // The settings are a new block, so they have to be found in the Main's own list and not
         // just through the system. The two letters in front of the name are the ID code.
         EXPECT_EQ(QVI_list_index_of(&m->particles, part), 0);
         EXPECT_STREQ(part->id.name, "PAParticleSettings");
         EXPECT_EQ(part->id.us, 0); /* library linking of the system gives it back */
         // The stored 250000 is limited to 100000, while start and end frame are taken over
         // unchanged.
         EXPECT_EQ(part->totpart, 100000);
         EXPECT_FLOAT_EQ(part->sta, 2.0f);
         EXPECT_FLOAT_EQ(part->end, 80.0f);
         EXPECT_EQ(part->omat, 4);
         EXPECT_EQ(part->hair_step, 5);
         EXPECT_EQ(part->type, PART_HAIR);
         /* Hair: velocities over the old lifetime of 50 frames. */
         EXPECT_FLOAT_EQ(part->normfac, 2.0f * 25.0f * 0.5f);
         EXPECT_FLOAT_EQ(part->randfac, 4.0f * 25.0f * 0.5f);
         EXPECT_FLOAT_EQ(part->obfac, 0.25f);
         EXPECT_FLOAT_EQ(part->dampfac, 0.5f);
         EXPECT_FLOAT_EQ(part->acc[2], -1.0f);
         EXPECT_EQ(part->rotmode, 2);
         EXPECT_EQ(part->flag & (0x400 | 0x80), 0x400 | 0x80);
         EXPECT_EQ(part->from & 1, 1);
         /* The vertex-duplicated child is now the particles' duplicate object. */
         EXPECT_EQ(part->dup_ob, block<Object>(m, ID_OB, "Child"));
         /* Drawn as objects; the version < 250 rule then makes that the render type. */
         EXPECT_EQ(part->ren_as, 7);
         EXPECT_EQ(part->draw_as, 10);
         EXPECT_EQ(ob->transflag, OB_DUPLIPARTS);
         // The parent link served only to find the duplicate object. It is removed before the
         // fixture takes the objects down.
         block<Object>(m, ID_OB, "Child")->parent = nullptr;
       }},
      {"before 245.11: NLA strip scale and soft-body push", 245, 10, IN_MEMORY,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob");
         // The strip covers 40 frames on the timeline and plays an action of 10 frames twice, so
         // its scale is 40 / (10 * 2) = 2.
         bActionStrip *strip = MEM_calloc_struct<bActionStrip>("test strip");
         strip->actstart = 1.0f;
         strip->actend = 11.0f;
         strip->repeat = 2.0f;
         strip->start = 1.0f;
         strip->end = 41.0f;
         QVI_list_push_back(&ob->nlastrips, strip);
         bActionStrip *held = MEM_calloc_struct<bActionStrip>("test strip");
         // With this flag the scale is the strip's length over the action's length alone: 1 / 10 =
         // 0.1. Counting the repeat of 4 would give 0.025.
         held->flag = 2; /* the repeat does not count */
         held->actend = 10.0f;
         held->repeat = 4.0f;
         held->start = held->end = 5.0f; /* no length: counts as 1 */
         QVI_list_push_back(&ob->nlastrips, held);
         bActionStrip *empty = MEM_calloc_struct<bActionStrip>("test strip");
         // The action's start and end are both zero, so there is no length to divide by and the
         // scale falls back to 1.
         empty->repeat = 1.0f;
         empty->end = 10.0f; /* an empty action range */
         QVI_list_push_back(&ob->nlastrips, empty);
         ob->soft = MEM_calloc_struct<SoftBody>("test soft");
         // The pull strength is copied to the new push strength, so a soft body that was equally
         // stiff in both directions stays that way.
         ob->soft->inspring = 0.3f;
       },
       [](Main *m) {
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         EXPECT_FLOAT_EQ(static_cast<bActionStrip *>(ob->nlastrips.first)->scale, 2.0f);
         const bActionStrip *held = static_cast<bActionStrip *>(ob->nlastrips.first)->next;
         EXPECT_FLOAT_EQ(held->scale, 0.1f);
         EXPECT_FLOAT_EQ(held->next->scale, 1.0f);
         EXPECT_FLOAT_EQ(ob->soft->inpush, 0.3f);
         EXPECT_FLOAT_EQ(ob->soft->shearstiff, 1.0f);
       }},
      {"before 245.14: strip opacity at every level", 245, 13, UNDO_STEP,
       [](VersioningFixture &fx) {
         Scene *sce = fx.add<Scene>(ID_SC, "Scene");
         sce->ed = MEM_calloc_struct<Editing>("test editing");
         // The editing data needs its current-list pointer set to the top level, as it would be in
         // a scene whose user has not entered a meta strip.
         sce->ed->seqbasep = &sce->ed->seqbase;
         Sequence *meta = MEM_calloc_struct<Sequence>("test seq");
         meta->type = SEQ_TYPE_META;
         meta->blend_mode = 2;
         meta->blend_opacity = 50.0f;
         QVI_list_push_back(&sce->ed->seqbase, meta);
         // The nested strip has neither a blend mode nor an opacity and must get 100. The meta
         // strip around it has both and must keep its 50, which shows that the conversion goes
         // down into meta strips and decides for each strip by itself.
         QVI_list_push_back(&meta->seqbase, MEM_calloc_struct<Sequence>("test seq"));
       },
       [](Main *m) {
         const Editing *ed = block<Scene>(m, ID_SC, "Scene")->ed;
         ASSERT_NE(ed, nullptr);
         const Sequence *meta = static_cast<Sequence *>(ed->seqbase.first);
         ASSERT_NE(meta, nullptr);
         ASSERT_NE(meta->seqbase.first, nullptr);
         EXPECT_FLOAT_EQ(meta->blend_opacity, 50.0f);
         EXPECT_FLOAT_EQ(static_cast<Sequence *>(meta->seqbase.first)->blend_opacity, 100.0f);
       }},
      {"<= 245 and before 247.7, 247.10: actuators", 245, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob");
         // Each call adds one actuator whose record matches its type. The check below goes through
         // them in the same order, so new ones have to be added in both places.
         auto actuator = [&](short type, void *data) {
           bActuator *act = MEM_calloc_struct<bActuator>("test actuator");
           act->type = type;
           act->data = data;
           QVI_list_push_back(&ob->actuators, act);
         };
         bObjectActuator *oa = MEM_calloc_struct<bObjectActuator>("test oa");
         // Two rotation values with different signs are used, so that the check proves a change of
         // sign and not the writing of a fixed value.
         oa->drot[0] = 1.0f;
         oa->drot[2] = -2.0f;
         actuator(ACT_OBJECT, oa);
         bConstraintActuator *coa = MEM_calloc_struct<bConstraintActuator>("test coa");
         coa->type = 1;
         actuator(ACT_CONSTRAINT, coa);
         // Together with the two letters in front this makes 32 characters, which fill the whole
         // field and leave no room for the closing zero.
         const std::string unterminated = "OB" + std::string(30, 'x');
         for (const std::string &name :
              {std::string("OBCube"), std::string("OB"), std::string("OBa"), unterminated}) {
           bMessageActuator *ma = MEM_calloc_struct<bMessageActuator>("test ma");
           // The name is copied without its closing zero. The record was cleared on allocation, so
           // the shorter names are still terminated by the bytes that follow.
           std::memcpy(ma->toPropName, name.data(), name.size());
           actuator(ACT_MESSAGE, ma);
         }
       },
       [](Main *m) {
         const ListBase &actuators = block<Object>(m, ID_OB, "Ob")->actuators;
         ASSERT_EQ(QVI_list_count(&actuators), 6);
         for (const bActuator *a : qvo_list<bActuator>(actuators)) {
           ASSERT_NE(a->data, nullptr);
         }
         const bActuator *act = static_cast<bActuator *>(actuators.first);
         const bObjectActuator *oa = static_cast<bObjectActuator *>(act->data);
         EXPECT_FLOAT_EQ(oa->drot[0], -1.0f);
         EXPECT_FLOAT_EQ(oa->drot[2], 2.0f);
         act = act->next;
         EXPECT_EQ(static_cast<bConstraintActuator *>(act->data)->flag, 0x400);
         /* The reader terminates the full-length name at 31 characters first. */
         const std::string expected[] = {"Cube", "", "a", std::string(29, 'x')};
         for (const std::string &name : expected) {
           act = act->next;
           const char *got = static_cast<bMessageActuator *>(act->data)->toPropName;
           // The length is limited to the size of the field, so that a name without a closing zero
           // cannot be read past its end and simply fails the comparison.
           EXPECT_EQ(std::string(got, strnlen(got, 32)), name);
         }
       }},
      {"before 246.1: object fluid settings move into a modifier", 246, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         // The object already has another modifier, so the check can tell where the new one is
         // placed. The fluid modifier has to come first and the armature modifier stays last.
         Object *ob = fx.add_object("Ob", OB_MESH);
         ob->fluidsimSettings = MEM_calloc_struct<FluidsimSettings>("test fss");
         ob->fluidsimSettings->type = 2;
         ob->fluidsimSettings->realsize = 2.5f;
         ob->fluidsimSettings->flag = 7;
         ArmatureModifierData *amd = MEM_calloc_struct<ArmatureModifierData>("test armature");
         amd->modifier.type = MODIFIER_TYPE_ARMATURE;
         QVI_list_push_back(&ob->modifiers, amd);
         ob->pd = MEM_calloc_struct<PartDeflect>("test pd");
         ob->pd->forcefield = 4;
         ob->pd->f_noise = 3.0f;
       },
       [](Main *m) {
         const Object *ob = block<Object>(m, ID_OB, "Ob");
         // The settings are moved into the modifier and the object's own pointer is cleared, so
         // that only one owner is left.
         EXPECT_EQ(ob->fluidsimSettings, nullptr);
         const FluidsimModifierData *fluidmd =
             static_cast<FluidsimModifierData *>(ob->modifiers.first);
         ASSERT_EQ(fluidmd->modifier.type, MODIFIER_TYPE_FLUIDSIM);
         ASSERT_NE(fluidmd->fss, nullptr);
         EXPECT_EQ(fluidmd->fss->type, 2);
         EXPECT_FLOAT_EQ(fluidmd->fss->realsize, 2.5f);
         /* Bits 0x2 and 0x4 come from the before 252.1 rule. */
         EXPECT_EQ(fluidmd->fss->flag, 6);
         EXPECT_EQ(fluidmd->fss->lastgoodframe, 2147483647);
         EXPECT_EQ(static_cast<ModifierData *>(ob->modifiers.last)->type, MODIFIER_TYPE_ARMATURE);
         // The force field's noise is reset by a step that also applies to 246.0. It has nothing
         // to do with the fluid settings and is only checked along with them.
         EXPECT_EQ(ob->pd->f_noise, 0.0f);
       }},
      {"before 248.3: auto-snap of animation editors", 248, 2, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 200, 100, 1);
         // All three editors share one area, where only the first is the visible one. The spaces
         // behind it have to be converted as well, so the conversion cannot stop at the front of
         // the list.
         VersioningFixture::add_space<SpaceIpo>(area, SPACE_IPO);
         VersioningFixture::add_space<SpaceAction>(area, SPACE_ACTION);
         VersioningFixture::add_space<SpaceNla>(area, SPACE_NLA);
       },
       [](Main *m) {
         ASSERT_NE(block<bScreen>(m, ID_SR, "Screen"), nullptr);
         const ScrArea *area =
             static_cast<ScrArea *>(block<bScreen>(m, ID_SR, "Screen")->areabase.first);
         ASSERT_NE(area, nullptr);
         ASSERT_EQ(QVI_list_count(&area->spacedata), 3);
         const SpaceIpo *sipo = static_cast<SpaceIpo *>(area->spacedata.first);
         // The list links of every space sit at the start of its record, so the next pointer is
         // cast to the type that was added at that place.
         const SpaceAction *saction = reinterpret_cast<SpaceAction *>(sipo->next);
         const SpaceNla *snla = reinterpret_cast<SpaceNla *>(saction->next);
         EXPECT_EQ(sipo->autosnap, 2);
         EXPECT_EQ(saction->autosnap, 2);
         EXPECT_EQ(saction->mode, 3);
         EXPECT_EQ(snla->autosnap, 2);
       }},
      {"version < 249 and subversion < 2: strip proxies of the edited level", 248, 1, UNDO_STEP,
       [](VersioningFixture &fx) {
         for (const char *name : {"Full", "Half"}) {
           Scene *sce = fx.add<Scene>(ID_SC, name);
           // The two scenes differ only in their render size, and the proxy size depends on it:
           // 100 gives 25 and 50 gives 50.
           sce->r.size = short(name[0] == 'F' ? 100 : 50);
           sce->ed = MEM_calloc_struct<Editing>("test editing");
           sce->ed->seqbasep = &sce->ed->seqbase;
           Sequence *seq = MEM_calloc_struct<Sequence>("test seq");
           seq->flag = SEQ_USE_PROXY;
           seq->strip = MEM_calloc_struct<Strip>("test strip");
           seq->strip->us = 1;
           seq->strip->proxy = MEM_calloc_struct<StripProxy>("test proxy");
           QVI_list_push_back(&sce->ed->seqbase, seq);
           /* A strip without media is passed over. */
           QVI_list_push_back(&sce->ed->seqbase, MEM_calloc_struct<Sequence>("test seq"));
         }
       },
       [](Main *m) {
         for (const char *name : {"Full", "Half"}) {
           // The pointers are checked step by step for both scenes before anything is read through
           // them. A failure then points to the place where the chain broke.
           const Editing *ed = block<Scene>(m, ID_SC, name)->ed;
           ASSERT_NE(ed, nullptr);
           ASSERT_NE(ed->seqbase.first, nullptr);
           ASSERT_NE(static_cast<Sequence *>(ed->seqbase.first)->strip, nullptr);
           ASSERT_NE(static_cast<Sequence *>(ed->seqbase.first)->strip->proxy, nullptr);
         }
         const StripProxy *full =
             static_cast<Sequence *>(block<Scene>(m, ID_SC, "Full")->ed->seqbase.first)
                 ->strip->proxy;
         EXPECT_EQ(full->size, 25);
         EXPECT_EQ(full->quality, 90);
         const StripProxy *half =
             static_cast<Sequence *>(block<Scene>(m, ID_SC, "Half")->ed->seqbase.first)
                 ->strip->proxy;
         EXPECT_EQ(half->size, 50);
       }},
      {"249.0 keeps proxies and seeds", 249, 0, UNDO_STEP,
       [](VersioningFixture &fx) {
         Object *ob = fx.add_object("Ob");
         ob->pd = MEM_calloc_struct<PartDeflect>("test pd");
         // The seed has a recognisable value, so a new one taken from the clock would be noticed.
         // ForceFieldSeedComesFromTheClock covers the other side of this boundary.
         ob->pd->seed = 77;
       },
       [](Main *m) {
         ASSERT_NE(block<Object>(m, ID_OB, "Ob")->pd, nullptr);
         EXPECT_EQ(block<Object>(m, ID_OB, "Ob")->pd->seed, 77);
       }},
  };
  return cases;
}

/* Each row on a fresh fixture: built, patched from its source as the row's version, checked. */

TEST_F(VersionPatching, Conversions243To249)
{
  run_conversions(*this, cases_243_249());
}

TEST_F(VersionPatching, ForceFieldSeedComesFromTheClock)
{
  Object *ob = add_object("Ob");
  ob->pd = MEM_calloc_struct<PartDeflect>("test pd");
  ob->pd->seed = 77;
  // The expected seed is worked out from the clock before and after the read, since a second may
  // pass in between and both values are then valid. The mask keeps the seed between 0 and 127: at
  // 1000.2 seconds the sum is 1002, which becomes 106.
  const int before = (int(std::ceil(QVI_time_now_seconds())) + 1) & 0x7F;
  Main *read = read_as(248, 0);
  const int after = (int(std::ceil(QVI_time_now_seconds())) + 1) & 0x7F;
  ASSERT_NE(read, nullptr);
  const PartDeflect *pd = block<Object>(read, ID_OB, "Ob")->pd;
  ASSERT_NE(pd, nullptr);
  EXPECT_TRUE(pd->seed == before || pd->seed == after) << pd->seed;
}

TEST_F(VersionPatching, OldRecordsStayWithoutTheModifierTypesTheyBecome)
{
  // Both conversions replace an old record by a modifier. With the modifier types gone the new
  // records cannot be made, so the old data has to stay where it is instead of being lost. The
  // types have to be removed before patching, as that is when they are looked up.
  unregister_test_modifier_types();
  Object *ob = add_object("Ob", OB_MESH);
  PartEff *paf = MEM_calloc_struct<PartEff>("test paf");
  paf->type = EFF_PARTICLE;
  QVI_list_push_back(&ob->effect, paf);
  ob->fluidsimSettings = MEM_calloc_struct<FluidsimSettings>("test fss");
  // Version 245.7 lies below the thresholds of both the particle step and the fluid step, so it is
  // really the missing types that hold them back.
  patch_in_memory(main, 245, 7);
  EXPECT_EQ(ob->effect.first, paf);
  EXPECT_EQ(ob->particlesystem.first, nullptr);
  EXPECT_EQ(main->particles.first, nullptr);
  EXPECT_NE(ob->fluidsimSettings, nullptr);
  EXPECT_EQ(ob->modifiers.first, nullptr);
}

TEST_F(VersionPatching, ConvertedParticleSettingsResolveInLibraryLinking)
{
  Object *ob = add_object("Emitter", OB_MESH);
  PartEff *paf = MEM_calloc_struct<PartEff>("test paf");
  paf->type = EFF_PARTICLE;
  QVI_list_push_back(&ob->effect, paf);
  // The last argument also runs library linking after the patch. That is why the settings end with
  // one user here, while the particle case in the table, patched without it, sees none.
  patch_in_memory(main, 245, 7, nullptr, true);
  const ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first);
  ASSERT_NE(psys, nullptr);
  ASSERT_NE(psys->part, nullptr);
  EXPECT_EQ(psys->part, main->particles.first);
  // Exactly one user is expected. More would mean the reference was counted both by the conversion
  // and by the linking.
  EXPECT_EQ(psys->part->id.us, 1);
}

/* Curves, armatures and node groups have no writers yet; documents of other builds hold them
 * with their sub-records. These stand in for those builds. */
void write_curve_records(WriteData *wd, ListBase *list)
{
  // Each curve is followed at once by the records it owns, since data records belong to the block
  // written before them. A nurb's points are written pntsu at a time, so bezt has to hold at least
  // that many.
  for (Curve *cu : qvo_list<Curve>(*list)) {
    qvo_write_struct(wd, QVO_idcode_block_code(ID_CU), "Curve", 1, cu);
    for (Nurb *nu : qvo_list<Nurb>(cu->nurb)) {
      qvo_write_struct(wd, QVO_CODE_DATA, "Nurb", 1, nu);
      qvo_write_struct(wd, QVO_CODE_DATA, "BezTriple", nu->pntsu, nu->bezt);
    }
  }
}

// Only the block's own record is written. The list can be walked as plain IDs, because the struct
// name passed along decides which type is stored.
void write_armature_records(WriteData *wd, ListBase *list)
{
  for (ID *id : qvo_list<ID>(*list)) {
    qvo_write_struct(wd, QVO_idcode_block_code(ID_AR), "bArmature", 1, id);
  }
}

// Every node's storage is written as a NodeTwoFloats record. A tree passed through here may
// therefore hold only nodes with storage of that type.
void write_node_tree_records(WriteData *wd, ListBase *list)
{
  for (bNodeTree *ntree : qvo_list<bNodeTree>(*list)) {
    qvo_write_struct(wd, QVO_idcode_block_code(ID_NT), "bNodeTree", 1, ntree);
    for (bNode *node : qvo_list<bNode>(ntree->nodes)) {
      qvo_write_struct(wd, QVO_CODE_DATA, "bNode", 1, node);
      qvo_write_struct(wd, QVO_CODE_DATA, "NodeTwoFloats", 1, node->storage);
    }
  }
}

/* Armatures have no reader yet: their records come back as plain values, their sub-records are
 * dropped, and the conversions and the frees of the main meet only what is left. The curve and
 * the node tree beside them are read whole by their own readers. */
TEST_F(VersionPatching, BlocksWithoutReadersComeBackAsPlainRecords)
{
  // The three arrays run in parallel: the same index gives a block type, its writer and the entry
  // saved for it. Keep their order the same when changing one.
  const short codes[] = {ID_CU, ID_AR, ID_NT};
  const QVO_IDTypeWriteFn writers[] = {write_curve_records, write_armature_records,
                                       write_node_tree_records};
  QVO_IDTypeWriteFn saved[3];
  for (int i = 0; i < 3; i++) {
    // The slot is a pointer into the global table of writers. The old entry is saved before it is
    // replaced, so that it can be put back after the read.
    QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(codes[i]);
    ASSERT_NE(slot, nullptr);
    saved[i] = *slot;
    *slot = writers[i];
  }

  Curve *cu = add<Curve>(ID_CU, "Curve");
  cu->resolu = 12;
  Nurb *nu = add_nurb(cu, 2, 1, 12, 12);
  nu->type = 1; /* Bezier: its points are the BezTriple records written */
  // The two points match the count of 2 given to the nurb above, which is how many the writer will
  // store.
  nu->bezt = MEM_calloc_array<BezTriple>(2, "test bezt");
  bArmature *arm = add<bArmature>(ID_AR, "Arm");
  arm->deformflag = ARM_DEF_VGROUP;
  bNodeTree *group = add<bNodeTree>(ID_NT, "Group");
  group->type = NTREE_COMPOSIT;
  add_node(group, 210, 1, MEM_calloc_struct<NodeTwoFloats>("test storage"));

  // Whatever the read prints about these blocks is caught and thrown away, as this test makes no
  // statement about it.
  testing::internal::CaptureStdout();
  Main *read = read_as(245, 0);
  testing::internal::GetCapturedStdout();
  // The writers are put back before the first check that can end the test. Otherwise a failed read
  // would leave the replaced entries in place for all later tests.
  for (int i = 0; i < 3; i++) {
    *qvo_id_writer_slot(codes[i]) = saved[i];
  }
  // By now the document has been written and read back, so the records built above are no longer
  // needed. The nurb's points have to be freed first, because freeing the list loses the pointer
  // to them.
  free_block(nu->bezt);
  QVI_list_free_links(&cu->nurb);
  free_node_tree_contents(group);
  ASSERT_NE(read, nullptr);

  const Curve *read_cu = block<Curve>(read, ID_CU, "Curve");
  ASSERT_NE(read_cu, nullptr);
  EXPECT_EQ(read_cu->resolu, 12);
  /* Curves have their reader now: the Nurb and its Bezier points come back through it. */
  ASSERT_NE(read_cu->nurb.first, nullptr);
  // First and last being the same entry means that exactly one nurb came back.
  EXPECT_EQ(read_cu->nurb.first, read_cu->nurb.last);
  EXPECT_EQ(static_cast<const Nurb *>(read_cu->nurb.first)->pntsu, 2);
  const bArmature *read_arm = block<bArmature>(read, ID_AR, "Arm");
  ASSERT_NE(read_arm, nullptr);
  EXPECT_EQ(read_arm->deformflag, ARM_DEF_VGROUP | ARM_DEF_B_BONE_REST); /* before 245.4 */
  const bNodeTree *read_group = block<bNodeTree>(read, ID_NT, "Group");
  ASSERT_NE(read_group, nullptr);
  EXPECT_EQ(read_group->type, NTREE_COMPOSIT);
  /* The node and its settings record come back; the node library is not here to free them. */
  ASSERT_NE(read_group->nodes.first, nullptr);
  const bNode *read_node = static_cast<const bNode *>(read_group->nodes.first);
  EXPECT_EQ(read_node->type, 210);
  EXPECT_NE(read_node->storage, nullptr);
  // The tree that was read has nodes and storage of its own, separate from those freed earlier.
  free_node_tree_contents(const_cast<bNodeTree *>(read_group));
}

/* The modifiers subsystem's compaction, as far as the test sees it: one call per modifier, after
 * the old coordinates moved. */
std::vector<MeshDeformModifierData *> compacted;
// The hook is a plain function pointer and cannot carry any data, so the calls are recorded in a
// variable outside the test. The old pointer must already be null at this moment, which fixes the
// order: move first, then compact.
void record_compaction(ModifierData *md)
{
  MeshDeformModifierData *mmd = reinterpret_cast<MeshDeformModifierData *>(md);
  EXPECT_EQ(mmd->bindcos, nullptr);
  compacted.push_back(mmd);
}

TEST_F(VersionPatching, MeshDeformBindCoordinatesOfEveryDocument)
{
  Object *ob = add_object("Ob", OB_MESH);
  // One modifier still has its coordinates in the old field and the other already has them in the
  // new one. Only the first may be changed, even though the step runs for every document.
  MeshDeformModifierData *old_bind =
      reinterpret_cast<MeshDeformModifierData *>(QKE_modifier_create(MODIFIER_TYPE_MESHDEFORM));
  ASSERT_NE(old_bind, nullptr);
  float *bindcos = MEM_calloc_array<float>(9, "test bindcos");
  old_bind->bindcos = bindcos;
  QVI_list_push_back(&ob->modifiers, old_bind);
  MeshDeformModifierData *current =
      reinterpret_cast<MeshDeformModifierData *>(QKE_modifier_create(MODIFIER_TYPE_MESHDEFORM));
  float *cage = MEM_calloc_array<float>(9, "test bindcagecos");
  current->bindcagecos = cage;
  QVI_list_push_back(&ob->modifiers, current);

  /* Without the modifiers' compaction nothing changes. */
  patch_in_memory(main, QVO_FILE_VERSION, QVO_FILE_SUBVERSION);
  // The move and the compaction belong together. Without the hook the data would end up in the new
  // field in a form that was not compacted, so nothing may be moved at all.
  EXPECT_EQ(old_bind->bindcos, bindcos);
  EXPECT_EQ(old_bind->bindcagecos, nullptr);

  // The hook is global and is reset right after patching, so that the other tests run without it.
  // The list is cleared first, since it keeps its entries between calls.
  QVO_version_hooks.mesh_deform_compact_bind = record_compaction;
  compacted.clear();
  patch_in_memory(main, QVO_FILE_VERSION, QVO_FILE_SUBVERSION);
  QVO_version_hooks.mesh_deform_compact_bind = nullptr;
  // The same array is expected in the new field: ownership passes on and nothing is copied. The
  // recorded list then shows that the hook ran once, and only for the converted modifier.
  EXPECT_EQ(old_bind->bindcagecos, bindcos);
  EXPECT_EQ(old_bind->bindcos, nullptr);
  EXPECT_EQ(current->bindcagecos, cage);
  EXPECT_EQ(compacted, std::vector<MeshDeformModifierData *>{old_bind});
}

/* ---------------------------------------------------------------------- */
/* Window layout                                                           */

struct RegionShape {
  // Type and alignment together are enough to describe a layout, since the order of the regions is
  // given by their place in the list.
  short regiontype, alignment;
};

void expect_regions(const ListBase &regions, const std::vector<RegionShape> &expected)
{
  std::vector<RegionShape> got;
  for (const ARegion *region : qvo_list<ARegion>(regions)) {
    got.push_back({region->regiontype, region->alignment});
  }
  // A wrong number ends only this helper, not the case that called it. Callers that go on to use a
  // certain region have to check for it themselves.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].regiontype, expected[i].regiontype) << "region " << i;
    EXPECT_EQ(got[i].alignment, expected[i].alignment) << "region " << i;
  }
}

// Null is returned both when there is no such screen and when the screen has no areas, so callers
// check the result before using it.
ScrArea *first_area(Main *m, const char *screen_name)
{
  const bScreen *screen = block<bScreen>(m, ID_SR, screen_name);
  return screen ? static_cast<ScrArea *>(screen->areabase.first) : nullptr;
}

ARegion *region_of_type(const ListBase &regions, short regiontype, int nth = 0)
{
  for (ARegion *region : qvo_list<ARegion>(regions)) {
    // The counter goes down only for regions of the right type, because the second condition is
    // not evaluated for the others. With nth at 0 the first match is returned, with 1 the second.
    if (region->regiontype == regiontype && nth-- == 0) {
      return region;
    }
  }
  return nullptr;
}

/* A stored region of the current layout. */
ARegion *add_region(ListBase *regions, short regiontype, short alignment)
{
  ARegion *region = MEM_calloc_struct<ARegion>("test region");
  region->regiontype = regiontype;
  region->alignment = alignment;
  QVI_list_push_back(regions, region);
  return region;
}

// The rows below 250 start with areas that have no regions and check which ones are created. The
// later rows add regions by hand and check which are kept, added or removed. The region list is
// compared in full each time, so order and number both count.
const std::vector<ConversionCase> &cases_layout()
{
  static const std::vector<ConversionCase> cases = {
      {"249: a 3D view with a header gets header, tools, tool properties, buttons, main", 249, 0,
       DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 1);
         View3D *v3d = VersioningFixture::add_space<View3D>(area, SPACE_VIEW3D);
         const float quat[4] = {0.5f, 0.5f, 0.5f, 0.5f};
         // Four equal values form a valid rotation that differs from zero in every place. The view
         // settings have to move from the space into the data of the main region.
         std::memcpy(v3d->viewquat, quat, sizeof(quat));
         v3d->dist = 7.5f;
         v3d->persp = 1;
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         expect_regions(area->regionbase, {{1, 2}, {5, 3}, {6, 34}, {4, 4}, {0, 0}});
         const ARegion *main_region = region_of_type(area->regionbase, 0);
         ASSERT_NE(main_region, nullptr);
         // The area is 300 by 200, and its rectangle counts from 0, so the last pixels are 299 and
         // 199.
         EXPECT_EQ(main_region->winrct.xmax, 299);
         EXPECT_EQ(main_region->winrct.ymax, 199);
         const RegionView3D *rv3d = static_cast<RegionView3D *>(main_region->regiondata);
         ASSERT_NE(rv3d, nullptr);
         EXPECT_FLOAT_EQ(rv3d->viewquat[3], 0.5f);
         EXPECT_FLOAT_EQ(rv3d->dist, 7.5f);
         EXPECT_EQ(rv3d->persp, 1);
         const ARegion *header = static_cast<ARegion *>(area->regionbase.first);
         EXPECT_EQ(header->v2d.keepzoom, 0x303);
         EXPECT_EQ(header->v2d.align, 10);
         EXPECT_EQ(header->v2d.flag, 12);
         EXPECT_EQ(region_of_type(area->regionbase, 5)->flag, 1);
       }},
      {"249: a sequencer with a header gets header, preview, preview, main", 249, 0, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 2);
         // The space's view has one range value and one scroll bit set, which lets the check
         // follow it into the main region.
         SpaceSeq *sseq = VersioningFixture::add_space<SpaceSeq>(area, SPACE_SEQ);
         sseq->v2d.cur.xmax = 77.0f;
         sseq->v2d.scroll = 0x2;
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         // A header type of 2 gives an alignment of 1, where type 1 in the other rows gives 2. Two
         // previews come out because two steps each insert one: the layout for versions below 250,
         // and the later step that also runs in the 250.10 case.
         expect_regions(area->regionbase, {{1, 1}, {7, 1}, {7, 1}, {0, 0}});
         const ARegion *first_preview = region_of_type(area->regionbase, 7);
         EXPECT_FLOAT_EQ(first_preview->v2d.tot.xmin, -960.0f);
         EXPECT_FLOAT_EQ(first_preview->v2d.cur.ymax, 540.0f);
         EXPECT_FLOAT_EQ(first_preview->v2d.max[0], 12000.0f);
         EXPECT_EQ(first_preview->v2d.keepzoom, 6);
         EXPECT_EQ(first_preview->flag & 1, 1);
         const ARegion *main_region = region_of_type(area->regionbase, 0);
         EXPECT_FLOAT_EQ(main_region->v2d.cur.xmax, 77.0f); /* copied from the space */
         // The stored bit is kept and the new ones are added, so 0x2 and 0x69 give 0x6B.
         EXPECT_EQ(main_region->v2d.scroll, 0x2 | 0x69);
         EXPECT_EQ(main_region->v2d.flag & 0x400, 0x400);
         EXPECT_EQ(main_region->v2d.align, 8);
         const SpaceSeq *sseq = static_cast<SpaceSeq *>(area->spacedata.first);
         EXPECT_EQ(sseq->view, 1);
         EXPECT_EQ(sseq->mainb, 1);
       }},
      {"250.10: a sequencer keeps its regions and gets one preview before its main region", 250, 10,
       DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 1);
         SpaceSeq *sseq = VersioningFixture::add_space<SpaceSeq>(area, SPACE_SEQ);
         // The view mode is set to 2, since the 249 case ends with 1. It has to stay 2 here, which
         // shows that the full layout conversion did not run again.
         sseq->view = 2;
         add_region(&area->regionbase, 1, 2);
         add_region(&area->regionbase, 0, 0);
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         // The preview goes in front of the main region and not at the end of the list, so the
         // main region stays last.
         expect_regions(area->regionbase, {{1, 2}, {7, 1}, {0, 0}});
         EXPECT_EQ(static_cast<SpaceSeq *>(area->spacedata.first)->view, 2);
       }},
      {"= 250.10: a stray preview region of another editor is removed", 250, 10, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 1);
         VersioningFixture::add_space<SpaceNode>(area, SPACE_NODE);
         add_region(&area->regionbase, 1, 2);
         // This type of region belongs to the sequencer but sits in a node editor here, and 250.10
         // is the one version for which it is taken out. The next row has the same region at
         // 250.11, where it has to stay.
         add_region(&area->regionbase, 7, 1);
         add_region(&area->regionbase, 0, 0);
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         expect_regions(area->regionbase, {{1, 2}, {0, 0}});
       }},
      {"250.11 keeps a preview region of another editor", 250, 11, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 1);
         VersioningFixture::add_space<SpaceNode>(area, SPACE_NODE);
         add_region(&area->regionbase, 7, 1);
         add_region(&area->regionbase, 0, 0);
       },
       [](Main *m) {
         ASSERT_NE(first_area(m, "Screen"), nullptr);
         expect_regions(first_area(m, "Screen")->regionbase, {{7, 1}, {0, 0}});
       }},
      {"244: an old image browser gets a bare main region and becomes an info space", 244, 0,
       DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 0);
         // No window layout of its own exists for this editor, so its area gets only a main region
         // without scroll settings. Type 0 for the header means that none is created.
         VersioningFixture::add_space<SpaceImaSel>(area, SPACE_IMASEL);
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         expect_regions(area->regionbase, {{0, 0}});
         const ARegion *main_region = static_cast<ARegion *>(area->regionbase.first);
         EXPECT_EQ(main_region->v2d.scroll, 0);
         EXPECT_EQ(main_region->winrct.xmax, 299);
         const SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first);
         // Both the space and its area store the type, and the two have to change together.
         EXPECT_EQ(sl->spacetype, SPACE_INFO);
         EXPECT_EQ(area->spacetype, SPACE_INFO);
         EXPECT_FLOAT_EQ(sl->blockscale, 0.7f);
       }},
      {"249: dopesheet views from the area's size", 249, 0, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         bScreen *screen = fx.add<bScreen>(ID_SR, "Screen");
         // The two areas differ only in width, 80 and 300, to show the lower limit: the total
         // range of the first ends at 120 and that of the second at its own 300.
         VersioningFixture::add_space<SpaceAction>(fx.add_area(screen, 80, 90, 0), SPACE_ACTION);
         VersioningFixture::add_space<SpaceAction>(fx.add_area(screen, 300, 90, 0), SPACE_ACTION);
       },
       [](Main *m) {
         const ScrArea *narrow = first_area(m, "Screen");
         ASSERT_NE(narrow, nullptr);
         ASSERT_NE(narrow->next, nullptr);
         expect_regions(narrow->regionbase, {{2, 3}, {0, 0}});
         const ARegion *channels = static_cast<ARegion *>(narrow->regionbase.first);
         EXPECT_EQ(channels->v2d.scroll, 8);
         EXPECT_EQ(channels->v2d.flag, 2);
         const View2D &v2d = region_of_type(narrow->regionbase, 0)->v2d;
         EXPECT_FLOAT_EQ(v2d.tot.xmin, -20.0f);
         EXPECT_FLOAT_EQ(v2d.tot.xmax, 120.0f);
         // The lower end of the range follows from the area's height of 90, which gives -30 for
         // both the total and the visible range.
         EXPECT_FLOAT_EQ(v2d.tot.ymin, -30.0f);
         EXPECT_FLOAT_EQ(v2d.cur.ymin, -30.0f);
         EXPECT_FLOAT_EQ(v2d.tot.ymax, 0.0f);
         EXPECT_FLOAT_EQ(v2d.max[1], FLT_MAX);
         EXPECT_FLOAT_EQ(v2d.minzoom, 0.01f);
         EXPECT_FLOAT_EQ(v2d.maxzoom, 50.0f);
         EXPECT_EQ(v2d.scroll, 0x4A);
         EXPECT_EQ(v2d.keepzoom, 0x200);
         EXPECT_EQ(v2d.align, 4);
         const ScrArea *wide = narrow->next;
         EXPECT_FLOAT_EQ(region_of_type(wide->regionbase, 0)->v2d.tot.xmax, 300.0f);
       }},
      {"249: graph editor regions and the main view from the space's", 249, 0, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 0);
         SpaceIpo *sipo = VersioningFixture::add_space<SpaceIpo>(area, SPACE_IPO);
         sipo->v2d.cur.xmax = 50.0f;
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         expect_regions(area->regionbase, {{2, 3}, {4, 4}, {0, 0}});
         const View2D &v2d = region_of_type(area->regionbase, 0)->v2d;
         // The visible range is taken over from the space, while limits and scroll settings are
         // written anew.
         EXPECT_FLOAT_EQ(v2d.cur.xmax, 50.0f);
         EXPECT_EQ(v2d.min[0], FLT_MIN);
         EXPECT_FLOAT_EQ(v2d.max[0], 300000.0f);
         EXPECT_EQ(v2d.scroll, 0x69);
         EXPECT_EQ(region_of_type(area->regionbase, 4)->v2d.flag, 1);
       }},
      {"249: an inactive space gets regions of its own", 249, 0, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 1);
         // The first space is the visible one, so its regions end up on the area. The second is
         // hidden behind it and has to get regions in its own list, ready for when it is brought
         // to the front.
         VersioningFixture::add_space<SpaceOops>(area, SPACE_OUTLINER);
         VersioningFixture::add_space<SpaceText>(area, SPACE_TEXT);
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         expect_regions(area->regionbase, {{1, 2}, {0, 0}});
         const View2D &v2d = region_of_type(area->regionbase, 0)->v2d;
         EXPECT_EQ(v2d.scroll, 0x12);
         EXPECT_EQ(v2d.keepzoom, 0x302);
         EXPECT_EQ(v2d.align, 6);
         EXPECT_FLOAT_EQ(v2d.maxzoom, 1.0f);
         const SpaceText *st =
             reinterpret_cast<SpaceText *>(static_cast<SpaceLink *>(area->spacedata.first)->next);
         ASSERT_NE(st, nullptr);
         expect_regions(st->regionbase, {{1, 2}, {0, 0}});
         EXPECT_EQ(st->flags & 0x20, 0x20);
       }},
      {"249: an area without spaces gets a header and a bare main region", 249, 0, IN_MEMORY,
       [](VersioningFixture &fx) { fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 300, 200, 1); },
       [](Main *m) {
         // With no space to go by, the area still has to be usable: it gets a header because its
         // type asks for one, and a main region that fills it.
         const ScrArea *area = first_area(m, "Screen");
         expect_regions(area->regionbase, {{1, 2}, {0, 0}});
         EXPECT_EQ(static_cast<ARegion *>(area->regionbase.last)->winrct.xmax, 299);
       }},
      {"249: grease pencil of old spaces becomes data blocks", 249, 0, IN_MEMORY,
       [](VersioningFixture &fx) {
         bScreen *screen = fx.add<bScreen>(ID_SR, "Screen");
         // Two views with a drawing each are needed so that the second block has to receive a
         // different name from the first.
         for (int i = 0; i < 2; i++) {
           View3D *v3d =
               VersioningFixture::add_space<View3D>(fx.add_area(screen, 100, 100, 0), SPACE_VIEW3D);
           v3d->gpd = MEM_calloc_struct<bGPdata>("test gpd");
         }
         SpaceNode *snode =
             VersioningFixture::add_space<SpaceNode>(fx.add_area(screen, 100, 100, 0), SPACE_NODE);
         snode->gpd = MEM_calloc_struct<bGPdata>("test gpd");
         /* An image editor's pointer is a stored address, not a record. */
         static ID stored_address = {};
         SpaceImage *sima = VersioningFixture::add_space<SpaceImage>(
             fx.add_area(screen, 100, 100, 0), SPACE_IMAGE);
         sima->gpd = reinterpret_cast<bGPdata *>(&stored_address);
       },
       [](Main *m) {
         ASSERT_EQ(QVI_list_count(&m->gpencil), 3);
         // The names are compared as a set, because the order of the blocks in the Main is not
         // part of what this case states. The letters GD in front are the ID code, and the second
         // view's block gets the suffix .001.
         std::set<std::string> names;
         for (const ID *id : qvo_list<ID>(m->gpencil)) {
           names.insert(id->name);
           EXPECT_EQ(id->us, 1);
           EXPECT_EQ(id->flag, 0x200);
         }
         EXPECT_EQ(names, (std::set<std::string>{"GDGPencil View3D", "GDGPencil View3D.001",
                                                 "GDGPencil Node"}));
         for (ScrArea *area : qvo_list<ScrArea>(block<bScreen>(m, ID_SR, "Screen")->areabase)) {
           SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first);
           if (sl->spacetype == SPACE_VIEW3D) {
             // The record was moved into the Main, so the space may no longer point to it. The
             // image editor keeps its pointer, since that address was never a record to convert.
             EXPECT_EQ(reinterpret_cast<View3D *>(sl)->gpd, nullptr);
           } else if (sl->spacetype == SPACE_NODE) {
             EXPECT_EQ(reinterpret_cast<SpaceNode *>(sl)->gpd, nullptr);
           } else if (sl->spacetype == SPACE_IMAGE) {
             EXPECT_NE(reinterpret_cast<SpaceImage *>(sl)->gpd, nullptr);
             // The pointer leads to a static variable of this case, so it is cleared before the
             // fixture takes the screen down.
             reinterpret_cast<SpaceImage *>(sl)->gpd = nullptr;
           }
         }
       }},
      {"= 250: screens of the old temporary full state are removed with their windows", 250, 3,
       DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         bScreen *temp = fx.add<bScreen>(ID_SR, "Temp");
         temp->full = 3;
         bScreen *kept = fx.add<bScreen>(ID_SR, "Kept");
         wmWindowManager *wm = fx.add<wmWindowManager>(ID_WM, "WM");
         for (bScreen *screen : {temp, kept}) {
           wmWindow *win = MEM_calloc_struct<wmWindow>("window");
           win->screen = screen;
           // The number is taken from the list before the window is added, so the windows are
           // numbered 1 and 2.
           win->winid = QVI_list_count(&wm->windows) + 1;
           QVI_list_push_back(&wm->windows, win);
         }
       },
       [](Main *m) {
         EXPECT_EQ(block<bScreen>(m, ID_SR, "Temp"), nullptr);
         ASSERT_NE(block<bScreen>(m, ID_SR, "Kept"), nullptr);
         const wmWindowManager *wm = block<wmWindowManager>(m, ID_WM, "WM");
         ASSERT_NE(wm, nullptr);
         // Only the window that showed the removed screen goes with it. The other one stays and
         // still points to its own screen as it was read back.
         ASSERT_EQ(QVI_list_count(&wm->windows), 1);
         EXPECT_EQ(static_cast<wmWindow *>(wm->windows.first)->screen,
                   block<bScreen>(m, ID_SR, "Kept"));
       }},
      {"250.8 keeps screens of the old full state", 250, 8, DOCUMENT_FILE,
       [](VersioningFixture &fx) { fx.add<bScreen>(ID_SR, "Temp")->full = 3; },
       [](Main *m) { EXPECT_NE(block<bScreen>(m, ID_SR, "Temp"), nullptr); }},
      {"<= 251: 3D-view flag2 bit 4 cleared", 251, 0, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 100, 100, 0);
         VersioningFixture::add_space<View3D>(area, SPACE_VIEW3D)->flag2 = 4 | 1;
       },
       [](Main *m) {
         ASSERT_NE(first_area(m, "Screen"), nullptr);
         // Only bit 4 is taken away, so 5 becomes 1 and the other bit is kept.
         EXPECT_EQ(static_cast<View3D *>(first_area(m, "Screen")->spacedata.first)->flag2, 1);
       }},
      {"252.0 keeps flag2 and gets image scopes", 252, 0, DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         ScrArea *area = fx.add_area(fx.add<bScreen>(ID_SR, "Screen"), 100, 100, 0);
         VersioningFixture::add_space<View3D>(area, SPACE_VIEW3D)->flag2 = 4 | 1;
         // The image editor is added behind the 3D view, so its scope settings have to be filled
         // in although it is not the visible space.
         VersioningFixture::add_space<SpaceImage>(area, SPACE_IMAGE);
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         const View3D *v3d = static_cast<View3D *>(area->spacedata.first);
         EXPECT_EQ(v3d->flag2, 4 | 1);
         const SpaceImage *sima = reinterpret_cast<SpaceImage *>(v3d->next);
         ASSERT_NE(sima, nullptr);
         EXPECT_FLOAT_EQ(sima->scopes.accuracy, 30.0f);
         EXPECT_FLOAT_EQ(sima->scopes.wavefrm_alpha, 0.3f);
         EXPECT_FLOAT_EQ(sima->scopes.vecscope_alpha, 0.3f);
         EXPECT_EQ(sima->scopes.wavefrm_height, 100);
         EXPECT_EQ(sima->scopes.hist.height, 100);
         EXPECT_EQ(sima->scopes.hist.mode, 1);
       }},
      {"every document: node editor zoom limits", QVO_FILE_VERSION, QVO_FILE_SUBVERSION,
       DOCUMENT_FILE,
       [](VersioningFixture &fx) {
         bScreen *screen = fx.add<bScreen>(ID_SR, "Screen");
         // The first pair is narrower than the required limits and the second is already wider on
         // both ends. The conversion may only widen: 0.5 and 2.0 become 0.09 and 2.31, while 0.05
         // and 4.0 stay.
         const float limits[2][2] = {{0.5f, 2.0f}, {0.05f, 4.0f}};
         for (const auto &limit : limits) {
           SpaceNode *snode = VersioningFixture::add_space<SpaceNode>(
               fx.add_area(screen, 100, 100, 0), SPACE_NODE);
           snode->v2d.minzoom = limit[0];
           snode->v2d.maxzoom = limit[1];
         }
       },
       [](Main *m) {
         const ScrArea *area = first_area(m, "Screen");
         ASSERT_NE(area, nullptr);
         ASSERT_NE(area->next, nullptr);
         const View2D &clamped = static_cast<SpaceNode *>(area->spacedata.first)->v2d;
         EXPECT_FLOAT_EQ(clamped.minzoom, 0.09f);
         EXPECT_FLOAT_EQ(clamped.maxzoom, 2.31f);
         const View2D &kept = static_cast<SpaceNode *>(area->next->spacedata.first)->v2d;
         EXPECT_FLOAT_EQ(kept.minzoom, 0.05f);
         EXPECT_FLOAT_EQ(kept.maxzoom, 4.0f);
       }},
  };
  return cases;
}

TEST_F(VersionPatching, RemovedScreenIsNoCurrentScreen)
{
  // The only screen is one that gets removed, so nothing is left that could take its place as the
  // current screen.
  bScreen *temp = add<bScreen>(ID_SR, "Temp");
  temp->full = 3;
  wmWindowManager *wm = add<wmWindowManager>(ID_WM, "WM");
  wmWindow *win = MEM_calloc_struct<wmWindow>("window");
  win->screen = temp;
  win->winid = 1;
  QVI_list_push_back(&wm->windows, win);
  Main *read = read_file_as(250, 0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->screens.first, nullptr);
  // The read result remembers the screen that was current when the document was written. Since
  // that screen was freed during patching, the pointer has to be null and not still lead to it.
  EXPECT_EQ(reads.back()->curscreen, nullptr);
}

TEST_F(VersionPatching, WindowLayout)
{
  // The rows run through the same driver as the conversions of 243 to 249, so a layout case needs
  // no setup beyond its own two functions.
  run_conversions(*this, cases_layout());
}

} // namespace
