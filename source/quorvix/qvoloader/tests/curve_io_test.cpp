/* Curves and lattices written into a document and read back: Nurbs with their points and knots,
 * text buffers, lattice points and weights come back whole; links to materials, objects, fonts
 * and keys resolve; stored counts and resolutions outside what evaluation handles are brought
 * back into range. */

/* g++ 12 reports a false -Wrestrict inside std::string's operator+ once the record comparison
 * is inlined into this file's loops (a known false positive of that version). */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include "datablock_fixture.h"
#pragma GCC diagnostic pop

#include "QKE_curve.h"
#include "QKE_lattice.h"
#include "lattice_types.h"
#include "vfont_types.h"

#include <initializer_list>

using namespace qvo_dbtest;

namespace
{

// Builds a spline whose points are recognisable: each point's x is its index, so a lost, shifted
// or reordered point shows up in a comparison. Bezier splines get pntsu triples and no knots, and
// pntsv adds no points to them. Other types get pntsu * pntsv points, so 4 by 3 gives 12 with x
// from 0 to 11. The caller owns the result until it is linked into a curve's nurb list.
Nurb *test_nurb(short type, short pntsu, short pntsv)
{
  Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
  nu->type = type;
  nu->pntsu = pntsu;
  nu->pntsv = pntsv;
  nu->orderu = nu->orderv = 3;
  nu->resolu = nu->resolv = 6;
  nu->mat_nr = 1;
  if (type == CU_BEZIER) {
    nu->bezt = MEM_calloc_array<BezTriple>(size_t(pntsu), "test bezt");
    for (int a = 0; a < pntsu; a++) {
      nu->bezt[a].vec[1][0] = float(a);
      nu->bezt[a].h1 = HD_AUTO;
      nu->bezt[a].radius = 1.0f;
    }
  }
  else {
    nu->bp = MEM_calloc_array<BPoint>(size_t(pntsu * pntsv), "test bp");
    for (int a = 0; a < pntsu * pntsv; a++) {
      nu->bp[a].vec[0] = float(a);
      nu->bp[a].vec[3] = 1.0f;
    }
    // Flag, order and point count are all in place before makeknots, since the knot vector is
    // built from them.
    nu->flagu = CU_NURB_ENDPOINT;
    makeknots(nu, 1);
    // A spline with a single row keeps knotsv null; the knot comparison in the first test uses the
    // same condition.
    if (pntsv > 1) {
      nu->flagv = CU_NURB_ENDPOINT;
      makeknots(nu, 2);
    }
  }
  return nu;
}

/* The shared fixture frees records it knows; curves and lattices are freed here first. */
class CurveDocument : public DatablockFixture
{
protected:
  // Takes any Main, so the source document and the ones read back share this code. Only the mat
  // array is freed here; the materials it points to are records of their own. Pointers are nulled
  // after freeing so that nothing run later in the teardown can reach a freed block through them.
  static void free_curve_contents(Main *m)
  {
    for (Curve *cu = static_cast<Curve *>(m->curves.first); cu; cu = static_cast<Curve *>(cu->id.next)) {
      QKE_nurb_list_free(&cu->nurb);
      for (void *block : {static_cast<void *>(cu->mat), static_cast<void *>(cu->str),
                          static_cast<void *>(cu->strinfo), static_cast<void *>(cu->tb)}) {
        free_block(block);
      }
      cu->mat = nullptr;
      cu->str = nullptr;
      cu->strinfo = nullptr;
      cu->tb = nullptr;
    }
    for (Lattice *lt = static_cast<Lattice *>(m->lattices.first); lt;
         lt = static_cast<Lattice *>(lt->id.next)) {
      QKE_lattice_release(lt);
    }
  }

  // The base teardown has to run last: the loops here walk the record lists of main and of each
  // read document, which must still exist.
  void TearDown() override
  {
    free_curve_contents(main);
    for (QuorvFileData *qfd : reads) {
      free_curve_contents(qfd->main);
    }
    DatablockFixture::TearDown();
  }
};

// Covers three shapes: a Bezier curve, a NURBS curve with knots in one direction and a NURBS
// surface with knots in both. The source stays in memory after the round trip, so it serves as the
// expected value.
TEST_F(CurveDocument, NurbsPointsKnotsAndLinksComeBack)
{
  Material *ma = add<Material>(ID_MA, "Material");
  Object *bevel = add<Object>(ID_OB, "Bevel");
  Curve *cu = add<Curve>(ID_CU, "Curve");
  cu->resolu = cu->resolv = 12;
  cu->ext2 = 0.5f;
  cu->bevresol = 3;
  cu->totcol = 1;
  cu->mat = MEM_calloc_array<Material *>(1, "test mat");
  cu->mat[0] = ma;
  cu->bevobj = bevel;
  QVI_list_push_back(&cu->nurb, test_nurb(CU_BEZIER, 3, 1));
  QVI_list_push_back(&cu->nurb, test_nurb(CU_NURBS, 4, 1));
  QVI_list_push_back(&cu->nurb, test_nurb(CU_NURBS, 4, 3));

  Main *read = round_trip();
  Curve *back = nth<Curve>(read, ID_CU);
  ASSERT_NE(back, nullptr);
  records.expect_equal("Curve", cu, back, {"us"});
  ASSERT_EQ(QVI_list_count(&back->nurb), 3);
  const Nurb *a = static_cast<const Nurb *>(cu->nurb.first);
  const Nurb *b = static_cast<const Nurb *>(back->nurb.first);
  // The loop ends at the shorter list, so the count check above is what catches a missing spline.
  for (; a && b; a = a->next, b = b->next) {
    // charidx is not expected to match its source: test_nurb leaves it at 0, while the copy read
    // back must hold the material number, here 1.
    const std::set<std::string> skip = {"charidx"};
    records.expect_equal("Nurb", a, b, skip);
    EXPECT_EQ(b->charidx, b->mat_nr);
    if (a->type == CU_BEZIER) {
      records.expect_equal_array("BezTriple", a->bezt, b->bezt, a->pntsu);
      EXPECT_EQ(b->knotsu, nullptr);
      continue;
    }
    records.expect_equal_array("BPoint", a->bp, b->bp, a->pntsu * a->pntsv);
    ASSERT_NE(b->knotsu, nullptr);
    // Compared bit for bit, without tolerance. A direction that is not cyclic has points plus
    // order knots: 4 + 3 = 7 floats here.
    EXPECT_EQ(std::memcmp(a->knotsu, b->knotsu, sizeof(float) * size_t(KNOTSU(a))), 0);
    if (a->pntsv > 1) {
      ASSERT_NE(b->knotsv, nullptr);
      EXPECT_EQ(std::memcmp(a->knotsv, b->knotsv, sizeof(float) * size_t(KNOTSV(a))), 0);
    }
  }
  ASSERT_NE(back->mat, nullptr);
  // Links must lead to the records of the document read back, not to ma and bevel in the source.
  EXPECT_EQ(back->mat[0], nth<Material>(read, ID_MA));
  EXPECT_EQ(back->bevobj, nth<Object>(read, ID_OB));
  EXPECT_EQ(back->disp.first, nullptr);
  EXPECT_EQ(back->bb, nullptr);
}

/* A spline's type set through the data API leaves the points it had: they are stored and read
 * back by the array the spline holds, not dropped because the type names the other kind. */
TEST_F(CurveDocument, PointsOfTheOtherKindThanTheTypeComeBack)
{
  const struct {
    const char *name;
    // made_as decides which point array test_nurb allocates; type is what the spline claims to be
    // afterwards.
    short made_as, type;
  } rows[] = {
      {"Bezier points on a poly line", CU_BEZIER, CU_POLY},
      {"Bezier points on a cardinal spline", CU_BEZIER, CU_CARDINAL},
      {"Bezier points on a NURBS curve", CU_BEZIER, CU_NURBS},
      {"NURBS points on a Bezier curve", CU_NURBS, CU_BEZIER},
  };
  Curve *cu = add<Curve>(ID_CU, "Curve");
  for (const auto &row : rows) {
    Nurb *nu = test_nurb(row.made_as, 4, 1);
    // Changed only after building, so the array in use and the type disagree.
    nu->type = row.type;
    QVI_list_push_back(&cu->nurb, nu);
  }
  Curve *back = nth<Curve>(round_trip(), ID_CU);
  ASSERT_NE(back, nullptr);
  // The loop below steps a and b without null checks and relies on this count.
  ASSERT_EQ(QVI_list_count(&back->nurb), int(std::size(rows)));
  const Nurb *a = static_cast<const Nurb *>(cu->nurb.first);
  const Nurb *b = static_cast<const Nurb *>(back->nurb.first);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(b->type, row.type);
    ASSERT_EQ(b->pntsu, 4);
    if (row.made_as == CU_BEZIER) {
      ASSERT_NE(b->bezt, nullptr);
      records.expect_equal_array("BezTriple", a->bezt, b->bezt, 4);
    }
    else {
      ASSERT_NE(b->bp, nullptr);
      records.expect_equal_array("BPoint", a->bp, b->bp, 4);
    }
    a = a->next;
    b = b->next;
  }
}

TEST_F(CurveDocument, TextCurveKeepsItsBuffersAndGetsAllTextBoxes)
{
  VFont *font = add<VFont>(ID_VF, "Font");
  Curve *cu = add<Curve>(ID_CU, "Text");
  cu->vfont = font;
  // Five letters and the terminator take 6 of the 8 bytes.
  cu->str = static_cast<char *>(MEM_alloc_block_zeroed(8, "test str"));
  std::strcpy(cu->str, "Hello");
  cu->len = 5;
  cu->strinfo = MEM_calloc_array<CharInfo>(6, "test strinfo");
  cu->strinfo[2].mat_nr = 3;
  cu->totbox = 2;
  cu->actbox = 2;
  cu->tb = MEM_calloc_array<TextBox>(2, "test tb");
  cu->tb[1].w = 7.0f;
  // A stored word spacing of 0 is expected to come back as 1.
  cu->wordspace = 0.0f;
  QVI_list_push_back(&cu->nurb, test_nurb(CU_POLY, 2, 1)); /* text curves store no Nurbs */

  Main *read = round_trip();
  Curve *back = nth<Curve>(read, ID_CU);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nurb.first, nullptr);
  ASSERT_NE(back->str, nullptr);
  EXPECT_STREQ(back->str, "Hello");
  EXPECT_EQ(back->len, 5);
  ASSERT_NE(back->strinfo, nullptr);
  EXPECT_EQ(back->strinfo[2].mat_nr, 3);
  ASSERT_NE(back->tb, nullptr);
  // Two boxes are stored, but the array read back must have room for at least 256. totbox stays 2,
  // and the second box's width shows that stored boxes survive the enlargement.
  EXPECT_GE(MEM_block_length(back->tb), 256 * sizeof(TextBox));
  EXPECT_EQ(back->totbox, 2);
  EXPECT_FLOAT_EQ(back->tb[1].w, 7.0f);
  EXPECT_FLOAT_EQ(back->wordspace, 1.0f);
  EXPECT_EQ(back->vfont, nth<VFont>(read, ID_VF));
  QKE_nurb_list_free(&cu->nurb);
}

/* Saved while typing: more characters counted than formats stored. */
TEST_F(CurveDocument, TextFormatsFewerThanItsLengthAreWrittenAsStored)
{
  Curve *cu = add<Curve>(ID_CU, "Text");
  cu->vfont = add<VFont>(ID_VF, "Font");
  cu->str = static_cast<char *>(MEM_alloc_block_zeroed(8, "test str"));
  std::strcpy(cu->str, "Hello");
  cu->len = 5;
  // Index 2 is the last format that exists. Sizing the write by len instead of by the array would
  // read past this block.
  cu->strinfo = MEM_calloc_array<CharInfo>(3, "test strinfo");
  cu->strinfo[2].mat_nr = 3;

  Curve *back = nth<Curve>(round_trip(), ID_CU);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->strinfo, nullptr);
  EXPECT_EQ(MEM_block_length(back->strinfo), 3 * sizeof(CharInfo));
  EXPECT_EQ(back->strinfo[2].mat_nr, 3);
}

TEST_F(CurveDocument, StoredValuesOutsideTheirRangesAreClampedAndTheRestKept)
{
  Curve *cu = add<Curve>(ID_CU, "Curve");
  cu->resolu = 0;
  cu->resolv = 30000;
  cu->bevresol = 500;
  Nurb *nu = test_nurb(CU_NURBS, 4, 1);
  // With no knots in the source, those found after reading can only have been rebuilt.
  MEM_free_block(nu->knotsu);
  nu->knotsu = nullptr;
  nu->orderu = 9; /* more than its points */
  nu->resolu = -3;
  nu->resolv = 30000; /* as the data access layer may write it */
  QVI_list_push_back(&cu->nurb, nu);

  Main *read = round_trip();
  Curve *back = nth<Curve>(read, ID_CU);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->resolu, 1);
  EXPECT_EQ(back->resolv, 30000);
  EXPECT_EQ(back->bevresol, 32);
  const Nurb *b = static_cast<const Nurb *>(back->nurb.first);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->orderu, 4);
  EXPECT_EQ(b->resolu, 1);
  EXPECT_EQ(b->resolv, 30000);
  ASSERT_NE(b->knotsu, nullptr); /* rebuilt for the clamped order */
  // Order 9 is cut to the 4 points, giving 4 + 4 = 8 knots. With endpoint knots that leaves a
  // single span, 0 0 0 0 1 1 1 1, so the last is 1; an order of 3 would end at 2.
  EXPECT_EQ(b->knotsu[KNOTSU(b) - 1], 1.0f);
}

TEST_F(CurveDocument, LatticePointsWeightsAndKey)
{
  Key *key = add<Key>(ID_KE, "Key");
  Lattice *lt = add<Lattice>(ID_LT, "Lattice");
  lt->pntsu = 2;
  lt->pntsv = 2;
  lt->pntsw = 1;
  lt->flag = LT_GRID;
  lt->typeu = lt->typev = lt->typew = 2;
  // Two points per direction, starting at -0.5 and 1.0 apart, lie at -0.5 and 0.5.
  lt->fu = lt->fv = -0.5f;
  lt->du = lt->dv = 1.0f;
  lt->def = MEM_calloc_array<BPoint>(4, "test def");
  for (int a = 0; a < 4; a++) {
    lt->def[a].vec[0] = float(a);
  }
  // One entry per lattice point, 2 * 2 * 1 = 4. Only the second has weights, in a block of its
  // own, so entries with and without weights are stored side by side.
  lt->dvert = MEM_calloc_array<MDeformVert>(4, "test dvert");
  lt->dvert[1].totweight = 1;
  lt->dvert[1].dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
  lt->dvert[1].dw[0].weight = 0.5f;
  lt->key = key;
  std::strcpy(lt->vgroup, "Group");

  Main *read = round_trip();
  Lattice *back = nth<Lattice>(read, ID_LT);
  ASSERT_NE(back, nullptr);
  records.expect_equal("Lattice", lt, back, {"us"});
  records.expect_equal_array("BPoint", lt->def, back->def, 4);
  ASSERT_NE(back->dvert, nullptr);
  // Stops the test before dw is dereferenced if the weight count was lost.
  ASSERT_EQ(back->dvert[1].totweight, 1);
  EXPECT_FLOAT_EQ(back->dvert[1].dw[0].weight, 0.5f);
  EXPECT_EQ(back->key, nth<Key>(read, ID_KE));
  EXPECT_EQ(back->editlatt, nullptr);
}

}  // namespace
