/* Converting between meshes and curves (shared data, copies, metaball families) and joining
 * curves, with the refusals of join. */

#include "object_relations_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QKE_mball.h"
#include "QKE_mesh.h"
#include "QKE_object_transform.h"

#include "curve_types.h"
#include "metaball_types.h"

namespace
{

// Builds small meshes, curves and metaballs, runs the convert and join operators on the selection
// and checks which objects, data and user counts remain. The mesh and poly_spline helpers supply
// the geometry, convert sets the operator's options, and count_of_type looks at the scene's bases.
// Both operators work on the selected objects with the active one in a special role, so the order
// in which a test adds and activates objects matters.
class ObjectConvert : public ObjectRelationsFixture
{
protected:
  /* A selected mesh named name: a chain of count loose edges, closed into one face when asked. */
  Object *mesh(const char *name, int count, bool face = false)
  {
    // Making a mesh object also makes it active and may change the flags of other bases. They are
    // saved and put back, so that meshes made one after another stay selected together.
    std::vector<std::pair<Base *, int>> kept;
    for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      kept.emplace_back(base, base->flag);
    }
    Object *ob = mesh_object(count, true);
    for (auto &[base, flag] : kept) {
      base->flag = flag;
    }
    QKE_id_rename(&ob->id, name);
    Mesh *me = static_cast<Mesh *>(ob->data);
    // Lifts the last vertex off the line. With 3 vertices the points are (0,0), (1,0) and (2,1),
    // so the face has an area.
    me->mvert[count - 1].co[1] = 1.0f;
    if (face) {
      me->totface = 1;
      me->mface = static_cast<MFace *>(
          CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 1));
      // Uses vertices 0 to 2, so a face needs a count of at least 3. The fourth index stays zero,
      // which marks a triangle.
      me->mface[0].v1 = 0;
      me->mface[0].v2 = 1;
      me->mface[0].v3 = 2;
      // The chain has only the edges 0-1 and 1-2. They are rebuilt from the finished face to gain
      // the closing edge 2-0.
      QKE_mesh_build_edges(me, 0);
    }
    base_of(ob)->flag |= BA_SELECT;
    return ob;
  }
  int convert(int target, bool keep = false)
  {
    wmOperator *o = op("OBJECT_OT_convert");
    RNA_enum_set(o->ptr, "target", target);
    RNA_boolean_set(o->ptr, "keep_original", keep);
    return exec(o);
  }
  int count_of_type(int type)
  {
    int n = 0;
    for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      // Adds 1 for a match. Objects in main without a base in this scene are not counted.
      n += base->object->type == type;
    }
    return n;
  }
  /* A one-spline poly curve of points at x = 0 .. count - 1. */
  static void poly_spline(Curve *cu, int count, float y = 0.0f)
  {
    auto *nu = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "test nurb"));
    nu->pntsu = short(count);
    // One row, so the point array needs just count entries. The curve takes over the spline and
    // its points.
    nu->pntsv = 1;
    nu->orderu = nu->orderv = 1;
    nu->bp = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * size_t(count), "bp"));
    for (int i = 0; i < count; i++) {
      nu->bp[i].vec[0] = float(i);
      nu->bp[i].vec[1] = y;
      // The fourth coordinate is the weight, which zeroed memory would leave at 0.
      nu->bp[i].vec[3] = 1.0f;
    }
    QVI_list_push_back(&cu->nurb, nu);
  }
};

TEST_F(ObjectConvert, MeshesToCurvesByTheirEdges)
{
  Object *loose = mesh("Loose", 3);
  Object *faced = mesh("Faced", 3, true);
  EXPECT_EQ(convert(2 /* CURVE */), OPERATOR_FINISHED);
  EXPECT_EQ(loose->type, OB_CURVE);
  EXPECT_EQ(faced->type, OB_MESH) << "every edge has a face";
  EXPECT_TRUE(selected(faced));
  EXPECT_TRUE(sent(NOTIFY_OBJECT | NDATA_DRAW));
}

TEST_F(ObjectConvert, KeepingTheOriginalSelectsTheCopies)
{
  Object *a = mesh("A", 3);
  Object *b = mesh("B", 3);
  // Makes b the source of the active copy, which is why the name below is expected to be "B.001".
  make_active(b);
  EXPECT_EQ(convert(2, true), OPERATOR_FINISHED);
  EXPECT_EQ(a->type, OB_MESH);
  EXPECT_EQ(b->type, OB_MESH);
  EXPECT_FALSE(selected(a));
  EXPECT_FALSE(selected(b));
  ASSERT_NE(scene->basact, nullptr);
  Object *active_copy = scene->basact->object;
  EXPECT_NE(active_copy, b);
  EXPECT_EQ(active_copy->type, OB_CURVE);
  EXPECT_STREQ(active_copy->id.name + 2, "B.001");
  EXPECT_TRUE(scene->basact->flag & BA_SELECT);
  EXPECT_EQ(count_of_type(OB_CURVE), 2);
  EXPECT_EQ(static_cast<ID *>(b->data)->us, 1) << "the copy let go of the source mesh";
}

TEST_F(ObjectConvert, TwoObjectsSharingATextCurveConvertItOnce)
{
  Object *a = add(OB_TEXT, "TextA", true);
  Object *b = add(OB_TEXT, "TextB", true);
  // The user counts are moved by hand to match the pointer change: b's own curve loses a user and
  // a's gains one.
  QKE_id_user_decrement(static_cast<ID *>(b->data));
  QKE_id_user_increment(static_cast<ID *>(a->data));
  b->data = a->data;
  // Taken after the sharing is set up. An equal count afterwards means the shared curve was
  // converted in place, not copied for either object.
  const int curves = QVI_list_count(&QKE_globals.main->curves);
  EXPECT_EQ(convert(2), OPERATOR_FINISHED);
  EXPECT_EQ(a->type, OB_CURVE);
  EXPECT_EQ(b->type, OB_CURVE);
  EXPECT_EQ(a->data, b->data);
  EXPECT_EQ(QVI_list_count(&QKE_globals.main->curves), curves);
}

TEST_F(ObjectConvert, AFamilyOfMetaballsBecomesOneMesh)
{
  // The names differ only in the number after the dot, which is what makes the three one family.
  for (const char *name : {"Meta", "Meta.001", "Meta.002"}) {
    Object *ob = add(OB_META, name, true);
    auto *ml = static_cast<MetaElem *>(MEM_alloc_block_zeroed(sizeof(MetaElem), "metaelem"));
    ml->rad = 2.0f;
    ml->s = 2.0f;
    ml->quat[0] = 1.0f;
    ml->expx = ml->expy = ml->expz = 1.0f;
    // 0 while the scene holds a single base, otherwise 1. With a radius of 2 the elements overlap
    // and melt into one surface.
    ml->x = float(scene->base.first == scene->base.last ? 0 : 1);
    QVI_list_push_back(&static_cast<MetaBall *>(ob->data)->elems, ml);
  }
  EXPECT_EQ(convert(1 /* MESH */), OPERATOR_FINISHED);
  EXPECT_EQ(count_of_type(OB_META), 0);
  ASSERT_EQ(count_of_type(OB_MESH), 1);
  Object *made = scene->basact->object;
  EXPECT_EQ(made->type, OB_MESH);
  EXPECT_GT(static_cast<Mesh *>(made->data)->totvert, 0);
  EXPECT_STREQ(static_cast<ID *>(made->data)->name + 2, "Mesh");
  QKE_cube_table_free(); /* the polygoniser's table lives until exit */
}

TEST_F(ObjectConvert, JoiningCurvesTakesOnlyTheSameType)
{
  Object *empty = add(OB_CURVE, "Empty", true);
  Object *surface = add(OB_SURFACE, "Surface", true);
  Object *other = add(OB_CURVE, "Other", true);
  poly_spline(static_cast<Curve *>(other->data), 3, 1.0f);
  poly_spline(static_cast<Curve *>(surface->data), 2);
  Object *act = add(OB_CURVE, "Active", true);
  poly_spline(static_cast<Curve *>(act->data), 2);
  act->loc[1] = 1.0f;
  // Setting loc does not change the object matrix. Joining needs current matrices to move points
  // between objects, so they are evaluated first.
  for (Object *ob : {empty, surface, other, act}) {
    QKE_object_evaluate_transform(scene, ob);
  }
  EXPECT_EQ(exec(op("OBJECT_OT_join")), OPERATOR_FINISHED);
  EXPECT_EQ(base_of(empty), nullptr) << "an object without splines is still removed";
  EXPECT_EQ(base_of(other), nullptr);
  ASSERT_NE(base_of(surface), nullptr) << "surfaces do not join curves";
  EXPECT_EQ(QVI_list_count(&static_cast<Curve *>(surface->data)->nurb), 1);
  auto *cu = static_cast<Curve *>(act->data);
  // The active curve's own spline and the one from other; empty adds none.
  ASSERT_EQ(QVI_list_count(&cu->nurb), 2);
  auto *moved = static_cast<Nurb *>(cu->nurb.last);
  // The last point of other is (2, 1) and the active curve sits at y = 1, so in its space the
  // point becomes (2, 0).
  EXPECT_FLOAT_EQ(moved->bp[2].vec[0], 2.0f);
  EXPECT_FLOAT_EQ(moved->bp[2].vec[1], 0.0f) << "in the active curve's space";
}

TEST_F(ObjectConvert, JoinRefusals)
{
  Object *ob = add(OB_MESH, "A", true);
  struct Case {
    const char *message;
    void (*arrange)(Scene *, Object *);
    void (*restore)(Scene *, Object *);
  };
  // Static, because the lambdas below must capture nothing to convert to function pointers.
  static Library library{};
  const Case cases[] = {
      {"This data does not support joining in editmode.",
       [](Scene *s, Object *o) { s->obedit = o; }, [](Scene *s, Object *) { s->obedit = nullptr; }},
      {"Can't edit external libdata.", [](Scene *, Object *o) { o->id.lib = &library; },
       [](Scene *, Object *o) { o->id.lib = nullptr; }}};
  for (const Case &c : cases) {
    for (const char *idname : {"OBJECT_OT_join", "OBJECT_OT_join_shapes"}) {
      QKE_report_list_clear(&reports);
      c.arrange(scene, ob);
      EXPECT_EQ(exec(op(idname)), OPERATOR_CANCELLED);
      // Restored before the texts are compared, so neither the next case nor the tear-down meets
      // the edit object or the library pointer.
      c.restore(scene, ob);
      EXPECT_EQ(report_texts(), std::vector<std::string>{c.message}) << idname;
    }
  }
}

} // namespace
