/* The script methods of "Object" and the small types of an object. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include "QKE_curve.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_text_layout.h"
#include "QKE_vfont.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "RNA_notifier.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "constraint_types.h"
#include "curve_types.h"
#include "deform_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "vfont_types.h"

#include <cstring>

// Runs object script methods and properties through the RNA layer and checks the outcome three
// ways: returned parameters, the last report, and the object's own fields. A typical test builds a
// bare object, wraps it in a pointer, calls a method by name, copies the result out of the
// parameter list and then releases the list. The scene made in SetUp is shared by the helpers, and
// reports and recorded notifiers accumulate within a test, so some tests compare counts before and
// after a call.
class RNAObjectMethodTest : public RNADataTest {
 protected:
  Scene *scene = nullptr;

  void SetUp() override
  {
    // The base fixture is set up before the scene is added. The notifier record is cleared last,
    // so a test that expects an exact count sees nothing left from this setup.
    RNADataTest::SetUp();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    RNA_notifier_record_clear();
  }

  /* Calls the method with scene as its first parameter; the list is released by the caller. */
  void call_with_scene(PointerRNA *ptr, const char *method, MethodParameterList *list)
  {
    // RNA_parameter_store_by_name takes the address of the value, so a pointer parameter is passed
    // as the address of the pointer, here &scene.
    call(ptr, method, list, [&](MethodParameterList *parms) {
      RNA_parameter_store_by_name(parms, "scene", &scene);
    });
  }

  // Copies sizeof(T) bytes out of the list's own storage, so T must match the parameter's stored
  // type and the call must come before the list is released.
  template <typename T> static T result(MethodParameterList *list, const char *name)
  {
    void *slot = nullptr;
    RNA_parameter_locate_by_name(list, name, &slot);
    T value;
    memcpy(&value, slot, sizeof(T));
    return value;
  }

  // Builds a two by two square in the plane z = 0, centred on the origin, with one four-cornered
  // face. The ray cast and shape key tests depend on these exact coordinates.
  static Mesh *quad_mesh()
  {
    Mesh *me = QKE_mesh_create("Quad");
    // Both totals are set first because they are passed below as the element counts of the new
    // layers.
    me->totvert = 4;
    me->totface = 1;
    MVert *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    const float cos[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    for (int i = 0; i < 4; i++) {
      memcpy(mv[i].co, cos[i], sizeof(cos[i]));
    }
    MFace *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    // The corners follow the vertex order around the border; swapping two neighbours would make
    // the quad cross itself.
    mf[0].v1 = 0;
    mf[0].v2 = 1;
    mf[0].v3 = 2;
    mf[0].v4 = 3;
    // Runs after both layers exist, so the mesh's direct pointers can refer to them.
    QKE_mesh_refresh_layer_pointers(me);
    return me;
  }
};

TEST_F(RNAObjectMethodTest, CreateMeshNeedsGeometry)
{
  // None of these three types carries geometry, so each must give a null mesh together with the
  // report; the type number is printed to tell which pass failed.
  for (int type : {OB_EMPTY, OB_LAMP, OB_CAMERA}) {
    Object *ob = QKE_object_create_bare(type, "NoGeometry");
    PointerRNA ptr = id_pointer(&ob->id);
    MethodParameterList list;
    call_with_scene(&ptr, "create_mesh", &list);
    EXPECT_EQ(result<Mesh *>(&list, "mesh"), nullptr);
    RNA_parameter_list_release(&list);
    EXPECT_EQ(last_report(), "Object does not have geometry data") << type;
  }
}

TEST_F(RNAObjectMethodTest, CreateMeshOfCurveWithoutSegmentsLeavesNothingBehind)
{
  Object *ob = QKE_object_create_bare(OB_CURVE, "Curve");
  ob->data = QKE_curve_create("Curve", OB_CURVE);
  // Counted after the object and its curve exist, so the comparisons below see only what
  // create_mesh itself changes. A temporary copy left behind in one of these lists would raise its
  // count.
  const int objects = QVI_list_count(&QKE_globals.main->objects);
  const int curves = QVI_list_count(&QKE_globals.main->curves);
  const int meshes = QVI_list_count(&QKE_globals.main->meshes);
  PointerRNA ptr = id_pointer(&ob->id);
  MethodParameterList list;
  call_with_scene(&ptr, "create_mesh", &list);
  EXPECT_EQ(result<Mesh *>(&list, "mesh"), nullptr);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(last_report(), "cant convert curve to mesh. Does the curve have any segments?");
  EXPECT_EQ(QVI_list_count(&QKE_globals.main->objects), objects);
  EXPECT_EQ(QVI_list_count(&QKE_globals.main->curves), curves);
  EXPECT_EQ(QVI_list_count(&QKE_globals.main->meshes), meshes);
  EXPECT_EQ(ob->type, OB_CURVE);
  // The curve was assigned directly, with no user added, so its count must still be 1: any
  // reference taken during the conversion has to be given back.
  EXPECT_EQ(static_cast<ID *>(ob->data)->us, 1);
}

TEST_F(RNAObjectMethodTest, CreateMeshCopiesAMeshWithoutUsers)
{
  Object *ob = QKE_object_create_bare(OB_MESH, "Cube");
  Mesh *own = quad_mesh();
  QKE_object_mesh_assign(ob, own);
  PointerRNA ptr = id_pointer(&ob->id);
  // The object has no modifiers, so both settings must yield the same four vertices and one face.
  for (int apply : {0, 1}) {
    MethodParameterList list;
    call(&ptr, "create_mesh", &list, [&](MethodParameterList *parms) {
      RNA_parameter_store_by_name(parms, "scene", &scene);
      RNA_parameter_store_by_name(parms, "apply_modifiers", &apply);
    });
    // The pointer is copied out before the release; the mesh itself outlives the parameter list.
    Mesh *mesh = result<Mesh *>(&list, "mesh");
    RNA_parameter_list_release(&list);
    ASSERT_NE(mesh, nullptr) << apply;
    EXPECT_NE(mesh, own);
    // A user count of zero means the new mesh is handed over without any reference held on it.
    EXPECT_EQ(mesh->id.us, 0);
    EXPECT_EQ(mesh->totface, 1);
    EXPECT_EQ(mesh->totvert, 4);
  }
  EXPECT_EQ(report_count(), 0);
}

TEST_F(RNAObjectMethodTest, SecondDupliListWarnsAndKeepsOne)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Instancer");
  PointerRNA ptr = id_pointer(&ob->id);
  MethodParameterList list;
  call_with_scene(&ptr, "create_dupli_list", &list);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(last_report(), "Object does not have duplis.");
  EXPECT_EQ(ob->duplilist, nullptr);

  // The flag alone is enough for a list to be made. No group is assigned, so the list exists but
  // is empty, which is why duplilist is non-null while the collection count below is 0.
  ob->transflag |= OB_DUPLIGROUP;
  call_with_scene(&ptr, "create_dupli_list", &list);
  RNA_parameter_list_release(&list);
  ASSERT_NE(ob->duplilist, nullptr);
  // Taken just before the second call, to show that it adds exactly one report.
  const int before = report_count();
  call_with_scene(&ptr, "create_dupli_list", &list);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(report_count(), before + 1);
  EXPECT_EQ(last_report(), "Object.dupli_list has not been freed.");
  EXPECT_NE(ob->duplilist, nullptr);
  EXPECT_EQ(RNA_property_collection_count(&ptr, RNA_struct_lookup_property(&ptr, "dupli_list")),
            0);

  // Frees the list through the script method; duplilist must be null again, the state from which a
  // new list can be made without the warning.
  call(&ptr, "free_dupli_list", &list, [](MethodParameterList *) {});
  RNA_parameter_list_release(&list);
  EXPECT_EQ(ob->duplilist, nullptr);
}

TEST_F(RNAObjectMethodTest, RayCastHitsTheFinalMeshOnly)
{
  Object *ob = QKE_object_create_bare(OB_MESH, "Target");
  QKE_object_mesh_assign(ob, quad_mesh());
  PointerRNA ptr = id_pointer(&ob->id);
  // Location is an array, so it is copied by its full size rather than through result(); both
  // outputs are read before the release.
  auto cast = [&](const float start[3], const float end[3], float location[3], int *index) {
    MethodParameterList list;
    call(&ptr, "ray_cast", &list, [&](MethodParameterList *parms) {
      RNA_parameter_store_by_name(parms, "start", start);
      RNA_parameter_store_by_name(parms, "end", end);
    });
    void *slot = nullptr;
    RNA_parameter_locate_by_name(&list, "location", &slot);
    memcpy(location, slot, sizeof(float[3]));
    *index = result<int>(&list, "index");
    RNA_parameter_list_release(&list);
  };
  // The ray runs straight down at x = 0.2, y = 0.3, inside the square, and crosses z = 0 halfway,
  // so the expected hit is (0.2, 0.3, 0).
  const float above[3] = {0.2f, 0.3f, 1.0f}, below[3] = {0.2f, 0.3f, -1.0f};
  float location[3];
  int index = 0;
  // The object already has its mesh here, but derivedFinal is unset, so the cast must report and
  // return -1. Index starts at 0, the value of a real hit, so a stale value cannot pass.
  cast(above, below, location, &index);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(last_report(), "object \"Target\" has no mesh data to be used for ray casting.");

  ob->derivedFinal = CDDM_from_mesh(static_cast<Mesh *>(ob->data), ob);
  ASSERT_NE(ob->derivedFinal, nullptr);
  cast(above, below, location, &index);
  EXPECT_EQ(index, 0);
  EXPECT_NEAR(location[0], 0.2f, 1e-5f);
  EXPECT_NEAR(location[2], 0.0f, 1e-5f);

  // Start and end coincide, so the ray has no direction: the result is a miss with a zeroed
  // location.
  cast(above, above, location, &index);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(location[0], 0.0f);
  // This ray stops at z = 0.5 while the face lies at z = 0, so the end point limits the cast and
  // is not just a direction.
  const float short_end[3] = {0.2f, 0.3f, 0.5f};
  cast(above, short_end, location, &index);
  EXPECT_EQ(index, -1) << "the face lies beyond the end";

  // The derived mesh was attached by hand, so it is detached and released here; the object is left
  // without a pointer to freed memory.
  DerivedMesh *dm = ob->derivedFinal;
  ob->derivedFinal = nullptr;
  dm->release(dm);
}

TEST_F(RNAObjectMethodTest, FindArmaturePrefersADeformParentThenTheLastModifier)
{
  Object *arm_a = QKE_object_create_bare(OB_ARMATURE, "ArmA");
  Object *arm_b = QKE_object_create_bare(OB_ARMATURE, "ArmB");
  Object *ob = QKE_object_create_bare(OB_MESH, "Body");
  PointerRNA ptr = id_pointer(&ob->id);
  // Captures ptr by reference, so pointing ptr at another object further down changes which object
  // is searched.
  auto find = [&]() {
    MethodParameterList list;
    call(&ptr, "find_armature", &list, [](MethodParameterList *) {});
    Object *found = result<Object *>(&list, "ob_arm");
    RNA_parameter_list_release(&list);
    return found;
  };
  EXPECT_EQ(find(), nullptr);

  // These modifiers live on the stack and are only linked into the object's list, so they must be
  // unlinked before the test returns.
  ArmatureModifierData first = {}, second = {};
  first.modifier.type = 8;
  first.object = arm_a;
  second.modifier.type = 8;
  second.object = arm_b;
  QVI_list_push_back(&ob->modifiers, &first);
  QVI_list_push_back(&ob->modifiers, &second);
  // Both modifiers name an armature; the later one in the list wins.
  EXPECT_EQ(find(), arm_b);

  // A PARSKEL parent takes precedence over the modifiers, so the answer turns from arm_b to arm_a.
  // With PAROBJECT the same parent is ignored and the modifiers decide again.
  ob->parent = arm_a;
  ob->partype = PARSKEL;
  EXPECT_EQ(find(), arm_a);
  ob->partype = PAROBJECT;
  EXPECT_EQ(find(), arm_b);
  ob->parent = nullptr;
  // Empties the list without freeing, since its members are stack variables that object cleanup
  // must not touch.
  ob->modifiers = ListBase{nullptr, nullptr};

  // The same PARSKEL parent on a curve object yields null, so the search applies to the mesh but
  // not to this type.
  Object *curve = QKE_object_create_bare(OB_CURVE, "NotAMesh");
  curve->parent = arm_a;
  curve->partype = PARSKEL;
  ptr = id_pointer(&curve->id);
  EXPECT_EQ(find(), nullptr);
  curve->parent = nullptr;
}

TEST_F(RNAObjectMethodTest, VisibilityNeedsASharedLayerAndNoViewRestriction)
{
  struct Case {
    int object_lay, scene_lay;
    short restrict;
    int visible;
  };
  // Layers are compared as bit masks: 3 & 2 is 2, so the third case is visible, while 2 & 1 is 0
  // and the second is not. Restriction bit 0x1 hides the object even on a shared layer; bit 0x4
  // does not.
  const Case cases[] = {{1, 1, 0, 1}, {2, 1, 0, 0}, {3, 2, 0, 1}, {1, 1, 0x1, 0}, {1, 1, 0x4, 1}};
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Seen");
  PointerRNA ptr = id_pointer(&ob->id);
  for (const Case &c : cases) {
    ob->lay = c.object_lay;
    scene->lay = c.scene_lay;
    ob->restrictflag = c.restrict;
    MethodParameterList list;
    call_with_scene(&ptr, "is_visible", &list);
    // Both sides are reduced to true or false, so any non-zero result counts as visible.
    EXPECT_EQ(result<int>(&list, "is_visible") != 0, c.visible != 0)
        << c.object_lay << " " << c.scene_lay << " " << c.restrict;
    RNA_parameter_list_release(&list);
  }
}

/* A text object's display list is laid out again: its outlines are rebuilt from the glyphs. */
TEST_F(RNAObjectMethodTest, MakeDisplayListLaysTextOutAgain)
{
  /* A font whose only outline is 'a': one Bezier point at (0.25, 0.5), every glyph 1 wide. */
  auto font_data = [] {
    VFontData *vfd = MEM_calloc_struct<VFontData>("test vfd");
    // Covers codes 32 to 126, so each letter of the test text has a glyph and an advance width,
    // even those with no outline.
    for (int code = 32; code < 127; code++) {
      VFontChar *che = MEM_calloc_struct<VFontChar>("test char");
      che->index = code;
      che->width = 1.0f;
      if (code == 'a') {
        Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
        nu->type = CU_BEZIER;
        nu->pntsu = 1;
        nu->bezt = MEM_calloc_array<BezTriple>(1, "test bezt");
        // All three points of the Bezier triple share one position, so the outline's place can be
        // read from any of them.
        for (float *v : nu->bezt[0].vec) {
          v[0] = 0.25f;
          v[1] = 0.5f;
        }
        QVI_list_push_back(&che->nurbsbase, nu);
      }
      QVI_list_push_back(&vfd->characters, che);
    }
    return vfd;
  };
  auto set_text = [&](Object *ob, const char *text) {
    Curve *cu = static_cast<Curve *>(ob->data);
    // A fatal assertion in a lambda leaves only the lambda, not the test around it.
    ASSERT_NE(cu->vfont, nullptr);
    // The old font data is freed before the replacement is stored, as are the old string and its
    // character info below.
    QKE_vfont_free_data(cu->vfont);
    cu->vfont->data = font_data();
    MEM_free_block(cu->str);
    MEM_free_block(cu->strinfo);
    const size_t len = strlen(text);
    // The block is zeroed and four bytes longer than the text, so the string stays terminated
    // although memcpy copies only its letters.
    cu->str = static_cast<char *>(MEM_alloc_block_zeroed(len + 4, "str"));
    memcpy(cu->str, text, len);
    cu->len = short(len);
    // One CharInfo per character, sized like the string buffer so that the two can be indexed
    // together.
    cu->strinfo = MEM_calloc_array<CharInfo>(len + 4, "strinfo");
  };

  Object *ob = QKE_object_create_bare(OB_TEXT, "Words");
  ob->data = QKE_curve_create("Words", OB_TEXT);
  set_text(ob, "aba");
  Curve *cu = static_cast<Curve *>(ob->data);
  PointerRNA ptr = id_pointer(&ob->id);
  MethodParameterList list;
  call_with_scene(&ptr, "make_display_list", &list);
  RNA_parameter_list_release(&list);
  // In "aba" the letters at positions 0 and 2 have an outline; 'b' has none but still takes up its
  // width.
  ASSERT_EQ(QVI_list_count(&cu->nurb), 2) << "one outline per 'a'";
  const Nurb *first = static_cast<const Nurb *>(cu->nurb.first);
  EXPECT_EQ(first->charidx, 0);
  EXPECT_EQ(first->next->charidx, 2);
  // Two characters of width 1 come before the second 'a', so its outline sits 2.0 to the right of
  // the first.
  EXPECT_FLOAT_EQ(first->next->bezt[0].vec[1][0], first->bezt[0].vec[1][0] + 2.0f);

  /* A curve object holding the same text is not laid out. */
  Object *curve = QKE_object_create_bare(OB_CURVE, "NotAText");
  // The data is a text curve but the object's type is OB_CURVE, so this shows that the object's
  // type decides whether layout happens.
  curve->data = QKE_curve_create("NotAText", OB_TEXT);
  set_text(curve, "aba");
  PointerRNA curve_ptr = id_pointer(&curve->id);
  call_with_scene(&curve_ptr, "make_display_list", &list);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(QVI_list_count(&static_cast<Curve *>(curve->data)->nurb), 0) << "only text objects";
}

TEST_F(RNAObjectMethodTest, ConstraintsAreAddedAndRemovedWithTheirNotifiers)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Constrained");
  PointerRNA ob_ptr = id_pointer(&ob->id);
  PointerRNA ptr;
  // The collection pointer has the object itself as its data, with the object's ID as owner; "new"
  // and "remove" are called on it.
  RNA_pointer_make(&ob->id, rna_struct("ObjectConstraints"), ob, &ptr);
  MethodParameterList list;
  call(&ptr, "new", &list, [](MethodParameterList *parms) {
    int type = 9; /* COPY_LOCATION */
    RNA_parameter_store_by_name(parms, "type", &type);
  });
  bConstraint *con = result<bConstraint *>(&list, "constraint");
  RNA_parameter_list_release(&list);
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(con->type, 9);
  EXPECT_EQ(ob->constraints.first, con);
  ASSERT_GE(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05180003u);
  // A newly added constraint also becomes the active one.
  EXPECT_EQ(RNA_pointer_get(&ptr, "active").data, con);
  (void)ob_ptr;

  // Cleared so that the counts below belong to the removals alone.
  RNA_notifier_record_clear();
  call(&ptr, "remove", &list, [](MethodParameterList *parms) {
    // Only one constraint exists, so index 3 is out of range: the call must return 0 and send no
    // notifier.
    int index = 3;
    RNA_parameter_store_by_name(parms, "index", &index);
  });
  EXPECT_EQ(result<int>(&list, "success"), 0);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(RNA_notifier_record_count(), 0);

  // No index is stored, so the parameter's default applies, and it selects the single constraint.
  call(&ptr, "remove", &list, [](MethodParameterList *) {});
  EXPECT_NE(result<int>(&list, "success"), 0);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(ob->constraints.first, nullptr);
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05180000u);
}

TEST_F(RNAObjectMethodTest, MaterialSlotLinkWritesItsByteAndColourBit)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Slots");
  ob->totcol = 3;
  // The pointer array and the byte array run in parallel, each with totcol entries, so slot i uses
  // mat[i] and matbits[i].
  ob->mat = static_cast<Material **>(MEM_alloc_block_zeroed(sizeof(Material *) * 3, "matarray"));
  ob->matbits = static_cast<char *>(MEM_alloc_block_zeroed(3, "matbits"));
  PointerRNA ptr = id_pointer(&ob->id);
  PropertyRNA *slots = RNA_struct_lookup_property(&ptr, "material_slots");
  EXPECT_EQ(RNA_property_collection_count(&ptr, slots), 3);
  PointerRNA slot;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, slots, 2, &slot));
  // The slot's data is the address of the array element, not the material in it, so an empty slot
  // still has valid data and its position in the array can be worked out.
  EXPECT_EQ(slot.data, &ob->mat[2]);
  RNA_enum_set(&slot, "link", 1);
  EXPECT_EQ(ob->matbits[2], 1);
  // The link is kept twice: as byte 2 of matbits and as bit 2 of colbits, 1 << 2 = 0x4. Both must
  // change together, also when the link is set back to 0.
  EXPECT_EQ(ob->colbits, 0x4);
  EXPECT_EQ(RNA_enum_get(&slot, "link"), 1);
  RNA_enum_set(&slot, "link", 0);
  EXPECT_EQ(ob->matbits[2], 0);
  EXPECT_EQ(ob->colbits, 0);
  char name[64];
  // No material is assigned to the slot, so its name reads as an empty string.
  RNA_string_get(&slot, "name", name);
  EXPECT_STREQ(name, "");
}

TEST_F(RNAObjectMethodTest, VertexGroupIndexIsItsPositionInTheOwner)
{
  Object *ob = QKE_object_create_bare(OB_MESH, "Owner");
  Object *other = QKE_object_create_bare(OB_MESH, "Other");
  bDeformGroup *a = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
  bDeformGroup *b = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
  strcpy(a->name, "A");
  strcpy(b->name, "B");
  QVI_list_push_back(&ob->defbase, a);
  QVI_list_push_back(&ob->defbase, b);
  PointerRNA ptr;
  // The index is found by searching the owner's list: b is second in ob, giving 1. With other as
  // owner the same group is not in the list, giving -1.
  RNA_pointer_make(&ob->id, rna_struct("VertexGroup"), b, &ptr);
  EXPECT_EQ(RNA_int_get(&ptr, "index"), 1);
  RNA_pointer_make(&other->id, rna_struct("VertexGroup"), b, &ptr);
  EXPECT_EQ(RNA_int_get(&ptr, "index"), -1);

  PointerRNA ob_ptr = id_pointer(&ob->id);
  // actdef counts from 1, so 2 selects b, while the script property counts from 0 and reads 1.
  ob->actdef = 2;
  EXPECT_EQ(RNA_pointer_get(&ob_ptr, "active_vertex_group").data, b);
  EXPECT_EQ(RNA_int_get(&ob_ptr, "active_vertex_group_index"), 1);
  // Starts at -1 so that the 0 expected for the unknown name "C" must have been written. Found
  // names give a position counted from 1, hence 2 for "B".
  short index = -1;
  rna_object_deform_group_index_from_name(&ob_ptr, "B", &index);
  EXPECT_EQ(index, 2);
  rna_object_deform_group_index_from_name(&ob_ptr, "C", &index);
  EXPECT_EQ(index, 0);
  char name[32];
  // A name that matches no group is replaced by an empty string.
  rna_object_deform_group_name_validate(&ob_ptr, "C", name, sizeof(name));
  EXPECT_STREQ(name, "");
  // This index also counts from 1, so 1 gives the first group, "A".
  rna_object_deform_group_name_from_index(&ob_ptr, name, 1);
  EXPECT_STREQ(name, "A");
  /* Vertex groups are freed through the object editing hook, which these tests lack. */
  QVI_list_free_links(&ob->defbase);
}

TEST_F(RNAObjectMethodTest, BaseLayersFollowToTheObject)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Based");
  ob->lay = 1;
  Base *base = QKE_scene_add_base(scene, ob);
  ASSERT_NE(base, nullptr);
  base->lay = 1;
  PointerRNA ptr;
  RNA_pointer_make(&scene->id, rna_struct("ObjectBase"), base, &ptr);
  // All twenty layers are off. The base must stay on at least one layer, so this write leaves its
  // mask at 1.
  int layers[20] = {};
  RNA_boolean_set_array(&ptr, "layers", layers);
  EXPECT_EQ(base->lay, 1);
  // Layer 4 alone gives the mask 1 << 4 = 0x10, replacing the former layer 1 bit.
  layers[4] = 1;
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "layers");
  RNA_property_boolean_write_array(&ptr, prop, layers);
  // The update step follows the write, and afterwards the object must have the same layer mask as
  // its base.
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  EXPECT_EQ(base->lay, 0x10);
  EXPECT_EQ(ob->lay, 0x10);

  // Cleared first, so the selection bit checked below can only come from the base.
  ob->flag = 0;
  RNA_boolean_set(&ptr, "selected", 1);
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr,
                                RNA_struct_lookup_property(&ptr, "selected"));
  EXPECT_TRUE(ob->flag & BA_SELECT) << "the base flags are written to the object";
}

TEST_F(RNAObjectMethodTest, ShapeKeysAreRefusedWithoutDataThatHoldsThem)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Plain");
  PointerRNA ptr = id_pointer(&ob->id);
  MethodParameterList list;
  call(&ptr, "add_shape_key", &list, [](MethodParameterList *) {});
  // The key is returned as a whole PointerRNA by value, so a refusal shows as null data inside it
  // rather than as a null result.
  PointerRNA key = result<PointerRNA>(&list, "key");
  RNA_parameter_list_release(&list);
  EXPECT_EQ(key.data, nullptr);
  EXPECT_EQ(last_report(), "Object \"Plain\"does not support shapes.");
}

/* The start-up's geometry kernel adds the blocks: the first makes a relative key holding the
 * mesh as it is, a later one from the mix keeps the mix (here the basis). A curve gets one too. */
TEST_F(RNAObjectMethodTest, ShapeKeysAreAddedToMeshesAndCurves)
{
  Object *ob = QKE_object_create_bare(OB_MESH, "Cube");
  Mesh *me = quad_mesh();
  QKE_object_mesh_assign(ob, me);
  PointerRNA ptr = id_pointer(&ob->id);
  for (const char *name : {"Basis", "Smile"}) {
    SCOPED_TRACE(name);
    MethodParameterList list;
    call(&ptr, "add_shape_key", &list, [&](MethodParameterList *parms) {
      // The parameter is a string pointer, so the address of name is passed, not the text itself.
      RNA_parameter_store_by_name(parms, "name", &name);
    });
    PointerRNA key = result<PointerRNA>(&list, "key");
    RNA_parameter_list_release(&list);
    ASSERT_NE(key.data, nullptr) << last_report();
    const KeyBlock *kb = static_cast<const KeyBlock *>(key.data);
    EXPECT_STREQ(kb->name, name);
    ASSERT_EQ(kb->totelem, 4);
    // Each element holds three floats, so 3 * 2 + 1 is the y of vertex 2, which is (1, 1, 0) in
    // the quad. Both keys must hold it: the first copies the mesh, the second the mix.
    EXPECT_FLOAT_EQ(static_cast<const float *>(kb->data)[3 * 2 + 1], 1.0f);
  }
  ASSERT_NE(me->key, nullptr);
  EXPECT_EQ(me->key->type, KEY_RELATIVE);
  EXPECT_EQ(QVI_list_count(&me->key->block), 2);

  Object *curve = QKE_object_create_bare(OB_CURVE, "Curve");
  curve->data = QKE_curve_create("Curve", OB_CURVE);
  PointerRNA curve_ptr = id_pointer(&curve->id);
  MethodParameterList list;
  // No name is stored and the curve has no segments, yet a key block must still be made and its
  // key linked to the curve data.
  call(&curve_ptr, "add_shape_key", &list, [](MethodParameterList *) {});
  PointerRNA key = result<PointerRNA>(&list, "key");
  RNA_parameter_list_release(&list);
  EXPECT_NE(key.data, nullptr) << last_report();
  EXPECT_NE(static_cast<Curve *>(curve->data)->key, nullptr);
}
