/* The modifier and constraint headers for a mesh object of the main database: indices behind
 * virtual modifiers, the cage toggle, the buttons each type gets, order and proxy buttons of
 * constraints, the wrong-pointer messages and the handle callback. */
#include "interface_template_fixture.h"

#include "UI_icons.h"
#include "UI_templates.h"

#include "QKE_constraint.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_key.h"
#include "QKE_modifier.h"
#include "QKE_object.h"
#include "WM_notifier_api.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "id_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "pose_types.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

// Fills a zeroed record, so whatever isn't set here stays zero. The struct name follows from the
// type name: "Build" gives "BuildModifierData".
ModifierTypeRecord type_record(const char *name, int size, int kind, int flags)
{
  ModifierTypeRecord r = {};
  snprintf(r.name, sizeof(r.name), "%s", name);
  snprintf(r.structName, sizeof(r.structName), "%sModifierData", name);
  r.structSize = size;
  r.kind = kind;
  r.flags = flags;
  return r;
}

// The edit mode flag decides whether the header gets an edit mode toggle: Subsurf has it, Build
// does not.
constexpr int MESH_EDIT = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_SUPPORTS_EDITMODE;
/* Static: the virtual modifiers remember the record they were made from. */
const ModifierTypeRecord subsurf_type = type_record(
    "Subsurf", sizeof(ModifierData), MODIFIER_KIND_CONSTRUCTIVE,
    MESH_EDIT | MOD_TYPE_SUPPORTS_MAPPING);
// Constructive and without edit mode support, so the tests expect one Apply button for it and no
// edit mode toggle.
const ModifierTypeRecord build_type =
    type_record("Build", sizeof(ModifierData), MODIFIER_KIND_CONSTRUCTIVE, MOD_TYPE_ACCEPTS_MESH);
// Deform-only types keep the topology, which is why the expanded row offers a second button, Apply
// as Shape.
const ModifierTypeRecord armature_type = type_record(
    "Armature", sizeof(ArmatureModifierData), MODIFIER_KIND_DEFORM_ONLY, MESH_EDIT);
const ModifierTypeRecord shapekey_type = type_record(
    "ShapeKey", sizeof(ShapeKeyModifierData), MODIFIER_KIND_DEFORM_ONLY, MESH_EDIT);
// Needs the full struct size, because the tests write psys, which lies behind the common
// ModifierData header.
const ModifierTypeRecord particles_type = type_record(
    "ParticleSystem", sizeof(ParticleSystemModifierData), MODIFIER_KIND_NONCONSTRUCTIVE,
    MOD_TYPE_ACCEPTS_MESH);
// Has the same kind and flags as Softbody below. The different buttons the tests expect for the
// two therefore come from the type number, not from the record.
const ModifierTypeRecord collision_type = type_record(
    "Collision", sizeof(ModifierData), MODIFIER_KIND_DEFORM_ONLY, MOD_TYPE_ACCEPTS_MESH);
const ModifierTypeRecord softbody_type = type_record(
    "Softbody", sizeof(ModifierData), MODIFIER_KIND_DEFORM_ONLY, MOD_TYPE_ACCEPTS_MESH);

// Holds addresses, so the records must live as long as they are registered: from the fixture's
// SetUp to its TearDown.
const std::pair<int, const ModifierTypeRecord *> registered_types[] = {
    {MODIFIER_TYPE_SUBSURF, &subsurf_type},     {MODIFIER_TYPE_BUILD, &build_type},
    {MODIFIER_TYPE_ARMATURE, &armature_type},   {MODIFIER_TYPE_SHAPEKEY, &shapekey_type},
    {MODIFIER_TYPE_PARTICLE_SYSTEM, &particles_type},
    {MODIFIER_TYPE_COLLISION, &collision_type}, {MODIFIER_TYPE_SOFTBODY, &softbody_type},
};

// Being a template over record and bit, this gives a separate plain function for each property,
// which fits the getter slot without any captured state. With ModifierBits and MOD_MODE_RENDER,
// for example, it returns 1 when that bit is set in md.mode and 0 otherwise.
template <typename Record, int Bit> int mode_bit_get(PointerRNA *p)
{
  return (static_cast<Record *>(p->data)->flag_or_mode() & Bit) != 0;
}

// Laid over an existing ModifierData by the getter's cast, so md must stay the first and sole data
// member. The accessor hides that modifiers keep their bits in mode and constraints in flag.
struct ModifierBits {
  ModifierData md;
  int flag_or_mode() const { return md.mode; }
};
// The same overlay for constraints, with the same rule for its layout.
struct ConstraintBits {
  bConstraint con;
  int flag_or_mode() const { return con.flag; }
};

// The value comes from the getter, so the flag for storage in an ID property is taken off again.
// No setter is installed: tests that need another state write the record's bits themselves.
void bit_property(StructRNA *srna, const char *name, PropBooleanGetFunc get)
{
  PropertyRNA *prop = RNA_def_property(srna, name, PROP_BOOLEAN, 0);
  RNA_def_property_remove_flag(prop, PF_ID_PROPERTY_BACKED);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  reinterpret_cast<BooleanPropertyRNA *>(prop)->get = get;
}

// Reads as an empty string whatever the record is called. The getter and the length callback must
// agree, since a caller may size its buffer by the length: 0 characters here, plus the terminator
// the getter writes.
void name_property(StructRNA *srna)
{
  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, 0);
  RNA_def_property_remove_flag(prop, PF_ID_PROPERTY_BACKED);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  auto *s = reinterpret_cast<StringPropertyRNA *>(prop);
  s->maxlength = 32;
  s->get = [](PointerRNA *, char *value) { value[0] = '\0'; };
  s->length = [](PointerRNA *) { return 0; };
}

}  // namespace

// Gives the stack tests a bare mesh object, a set of registered modifier types and small Modifier
// and Constraint RNA types whose properties read bits of the real records. A test adds records to
// ob, wraps one in a pointer, runs the template and looks for buttons by tip, label, icon or
// property. The object borrows fixture members and test-made blocks, so TearDown cuts those links
// before the base fixture cleans up.
class StackTemplateTest : public TemplateFixture {
 protected:
  Main *main = nullptr;
  Object *ob = nullptr;
  std::vector<Object *> extra_objects;
  // The mesh type's callback before SetUp replaced it. The table is shared beyond this fixture, so
  // TearDown puts it back.
  ID *(*saved_shape_key)(ID *) = nullptr;
  Mesh *mesh = nullptr;
  Key *key = nullptr;
  // This and the next two members are lent to modifiers and to ob by address. They must be
  // detached before anything that might free them.
  ParticleSystem psys = {};
  ParticleSettings part = {};
  PartDeflect deflect = {};

  void SetUp() override
  {
    TemplateFixture::SetUp();
    main = QKE_globals.main;
    CTX_set_main(C, main);
    for (const auto &[type, record] : registered_types) {
      QKE_modifier_type_register(type, record);
    }
    // modifier_pointer() and constraint_pointer() find these types by name, so the names here and
    // there must match.
    StructRNA *modifier = RNA_def_struct(&QUORVIX_RNA, "Modifier", nullptr);
    RNA_def_struct_ui_icon(modifier, ICON_MODIFIER);
    bit_property(modifier, "expanded", mode_bit_get<ModifierBits, MOD_MODE_EXPANDED>);
    bit_property(modifier, "render", mode_bit_get<ModifierBits, MOD_MODE_RENDER>);
    bit_property(modifier, "realtime", mode_bit_get<ModifierBits, MOD_MODE_REALTIME>);
    bit_property(modifier, "editmode", mode_bit_get<ModifierBits, MOD_MODE_EDITMODE>);
    name_property(modifier);
    StructRNA *constraint = RNA_def_struct(&QUORVIX_RNA, "Constraint", nullptr);
    bit_property(constraint, "expanded", mode_bit_get<ConstraintBits, CONSTRAINT_EXPAND>);
    name_property(constraint);

    /* Mesh shape keys as the geometry module reads them. */
    saved_shape_key = QKE_idtype_ops(ID_ME)->shape_key;
    // Gives null for a mesh without a key, so such a mesh adds no shape key modifier.
    QKE_idtype_ops(ID_ME)->shape_key = [](ID *id) {
      Key *k = reinterpret_cast<Mesh *>(id)->key;
      return k ? &k->id : nullptr;
    };
    ob = QKE_object_create_bare(OB_MESH, "Cube");
    // When this fails the test body is skipped but TearDown still runs, which is why objects()
    // leaves out a null ob.
    ASSERT_NE(ob, nullptr);
  }

  void TearDown() override
  {
    for (Object *o : objects()) {
      // Modifiers are destroyed while their type records are still registered; the loop that
      // clears the records comes further down for that reason. Taking the head each time avoids
      // stepping on from a freed entry.
      while (auto *md = static_cast<ModifierData *>(o->modifiers.first)) {
        QVI_list_unlink(&o->modifiers, md);
        QKE_modifier_destroy(md);
      }
      QKE_constraint_list_free(&o->constraints);
      // These point to a fixture member or to blocks with a life of their own. Cutting them keeps
      // the later cleanup from following or freeing them through the object.
      o->pd = nullptr;
      o->data = nullptr;
      o->parent = nullptr;
      o->proxy = nullptr;
    }
    if (mesh) {
      mesh->key = nullptr;
    }
    QKE_idtype_ops(ID_ME)->shape_key = saved_shape_key;
    uiBlocksFree(C, &region.uiblocks);
    for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
      QKE_modifier_type_register(type, nullptr);
    }
    TemplateFixture::TearDown();
  }

  // Covers ob and the objects a test made itself. A test that creates another object must add it
  // to extra_objects, or TearDown won't strip it.
  std::vector<Object *> objects() const
  {
    std::vector<Object *> list = extra_objects;
    if (ob) {
      list.push_back(ob);
    }
    return list;
  }

  ModifierData *add_modifier(int type, int mode)
  {
    ModifierData *md = QKE_modifier_create(type);
    // Replaces whatever mode the new modifier came with, so a test has exactly the bits it passed.
    md->mode = mode;
    QVI_list_push_back(&ob->modifiers, md);
    // Done after the push, with the modifier already in the list. Two Subsurf modifiers on one
    // object thus end up with different names.
    QKE_modifier_make_name_unique(&ob->modifiers, md);
    return md;
  }

  /* An armature parent and a shape key: two virtual modifiers before the object's own. */
  void add_two_virtual_modifiers()
  {
    Object *arm = QKE_object_create_bare(OB_ARMATURE, "Rig");
    // Listed so that TearDown strips the rig as well.
    extra_objects.push_back(arm);
    ob->parent = arm;
    // This parent type is what turns the armature parent into a virtual modifier; Make Real later
    // sets it back to PAROBJECT.
    ob->partype = PARSKEL;
    // The way from ID to Mesh goes through void *, which is valid because the ID is the struct's
    // first member.
    mesh = static_cast<Mesh *>(
        static_cast<void *>(QKE_id_create_in_list(QKE_main_list_of_idcode(main, ID_ME), ID_ME,
                                                  "Mesh")));
    key = static_cast<Key *>(static_cast<void *>(
        QKE_id_create_in_list(QKE_main_list_of_idcode(main, ID_KE), ID_KE, "Key")));
    mesh->key = key;
    ob->data = mesh;
  }

  // The owner ID is the object itself, which the template insists on: the same modifier with a
  // lamp as owner is refused. A null md is allowed here and gives the empty pointer for that test.
  PointerRNA modifier_pointer(ModifierData *md)
  {
    PointerRNA p;
    RNA_pointer_make(&ob->id, RNA_struct_find("Modifier"), md, &p);
    return p;
  }

  PointerRNA constraint_pointer(bConstraint *con)
  {
    PointerRNA p;
    RNA_pointer_make(&ob->id, RNA_struct_find("Constraint"), con, &p);
    return p;
  }

  // Returns the first button with exactly this tip, or null. The null check comes first because a
  // std::string can't be built from a null tip.
  uiBut *with_tip(const char *tip) const
  {
    for (uiBut *but : buttons()) {
      if (but->tip && std::string(but->tip) == tip) {
        return but;
      }
    }
    return nullptr;
  }

  // Compares the whole text and returns the first match or null. Operators are not registered in
  // these tests, so their buttons show the operator's name, and that is the label to search for.
  uiBut *with_label(const char *label) const
  {
    for (uiBut *but : buttons()) {
      if (std::string(but->drawtext) == label) {
        return but;
      }
    }
    return nullptr;
  }

  std::vector<int> icons() const
  {
    std::vector<int> list;
    for (uiBut *but : buttons()) {
      list.push_back(but->icon);
    }
    return list;
  }

  bool has_icon(int icon) const
  {
    for (int i : icons()) {
      if (i == icon) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(StackTemplateTest, WrongPointersAreReportedAndAddNothing)
{
  ModifierData *md = add_modifier(MODIFIER_TYPE_SUBSURF, MOD_MODE_REALTIME);
  PointerRNA on_lamp;
  RNA_pointer_make(&lamp->id, RNA_struct_find("Modifier"), md, &on_lamp);
  PointerRNA empty = modifier_pointer(nullptr);
  // For the modifier template, on_lamp is wrong in its owner alone and empty in its data alone.
  // The constraint template must refuse all three as well, so each pass prints both messages in
  // call order.
  for (PointerRNA *p : {&ptr, &on_lamp, &empty}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(uiTemplateModifier(panel_layout(), C, p, 0), nullptr);
    EXPECT_EQ(uiTemplateConstraint(panel_layout(), p), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "uiTemplateModifier: expected modifier on object.\n"
              "uiTemplateConstraint: expected constraint on object.\n");
  }
  EXPECT_TRUE(buttons().empty());
}

/* The cage toggle shows whether the index counts the virtual modifiers: shown up to the last
 * possible cage index of the object's own list, disabled before the cage index. */
TEST_F(StackTemplateTest, IndexSkipsVirtualModifiersForTheCageToggle)
{
  add_two_virtual_modifiers();
  // Both bits are needed for a modifier to count as a possible cage, so the two Subsurfs are
  // candidates and the second is also switched on.
  const int cageable = MOD_MODE_REALTIME | MOD_MODE_EDITMODE;
  ModifierData *first = add_modifier(MODIFIER_TYPE_SUBSURF, cageable);
  ModifierData *second = add_modifier(MODIFIER_TYPE_SUBSURF, cageable | MOD_MODE_ON_CAGE);
  ModifierData *virt = QKE_object_modifiers_with_virtual(ob);
  ASSERT_TRUE(virt && virt->mode & MOD_MODE_VIRTUAL);
  ASSERT_TRUE(virt->next && virt->next->mode & MOD_MODE_VIRTUAL);
  // The virtual modifiers are chained in front of the object's own list. Counted from the virtual
  // head, first would be 2 and second 3; in the own list they are 0 and 1. With the cage at 1, a
  // count that included the virtual ones would put first behind the cage, and its toggle would not
  // come out disabled.
  ASSERT_EQ(virt->next->next, first);

  struct Case {
    ModifierData *md;
    bool toggle_disabled;
  };
  /* cage index 1, last possible 1: index 0 is before the cage, index 1 is the cage. */
  for (const Case &c : {Case{first, true}, Case{second, false}}) {
    fresh_block();
    PointerRNA p = modifier_pointer(c.md);
    uiTemplateModifier(panel_layout(), C, &p, 0);
    uiBut *cage = with_tip("Apply modifier to editing cage during Editmode");
    ASSERT_NE(cage, nullptr) << c.md->name;
    EXPECT_EQ(cage->icon, ICON_MESH_DATA);
    EXPECT_EQ(int(cage->x2 - cage->x1) > 0, true);
    EXPECT_EQ((cage->flag & BUT_DISABLED) != 0, c.toggle_disabled) << c.md->name;
  }
}

TEST_F(StackTemplateTest, CageToggleStaysOnlyAtOrAfterTheCage)
{
  const int cageable = MOD_MODE_REALTIME | MOD_MODE_EDITMODE;
  // The modes describe the state just after the click, with the bit already flipped, because that
  // is when the button's callback runs.
  struct Case {
    int first_mode, second_mode;
    int toggled; /* 0 or 1 */
    bool stays;
  };
  const Case cases[] = {
      /* turning the cage on at the first: the cage index becomes 0, it stays */
      {cageable | MOD_MODE_ON_CAGE, cageable, 0, true},
      /* turning it on at the second while the first is the cage: the cage is 1, it stays */
      {cageable | MOD_MODE_ON_CAGE, cageable | MOD_MODE_ON_CAGE, 1, true},
      /* turning it off at the first while the second is the cage: 0 is before 1, undone */
      {cageable, cageable | MOD_MODE_ON_CAGE, 0, false},
  };
  for (const Case &c : cases) {
    // Each case starts from an empty list, so that the pair added below has the indices 0 and 1.
    while (auto *md = static_cast<ModifierData *>(ob->modifiers.first)) {
      QVI_list_unlink(&ob->modifiers, md);
      QKE_modifier_destroy(md);
    }
    ModifierData *mds[2] = {add_modifier(MODIFIER_TYPE_SUBSURF, c.first_mode),
                            add_modifier(MODIFIER_TYPE_SUBSURF, c.second_mode)};
    fresh_block();
    PointerRNA p = modifier_pointer(mds[c.toggled]);
    uiTemplateModifier(panel_layout(), C, &p, 0);
    uiBut *cage = with_tip("Apply modifier to editing cage during Editmode");
    ASSERT_NE(cage, nullptr);
    const int after_click = mds[c.toggled]->mode;
    // Called with the button's own arguments, as after a real click. An undone toggle flips the
    // bit back, so a changed mode means it was refused. In the third case the cage is at 1 and the
    // toggled index is 0, so the mode must change.
    cage->callback(C, cage->callback_arg1, cage->callback_arg2);
    EXPECT_EQ(mds[c.toggled]->mode == after_click, c.stays) << c.toggled;
  }
}

TEST_F(StackTemplateTest, VirtualModifierShowsOnlyItsLabelAndMakeReal)
{
  add_two_virtual_modifiers();
  ModifierData *own = add_modifier(MODIFIER_TYPE_BUILD, MOD_MODE_REALTIME);
  ModifierData *virt = QKE_object_modifiers_with_virtual(ob);
  // Of the two virtual modifiers the shape key comes first, and it is the one converted below.
  ASSERT_EQ(virt->type, MODIFIER_TYPE_SHAPEKEY);
  PointerRNA p = modifier_pointer(virt);
  // A virtual modifier has no settings column, so the template returns null.
  EXPECT_EQ(uiTemplateModifier(panel_layout(), C, &p, 0), nullptr);
  std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 3u); /* the box, the label, the button */
  uiBut *label = with_tip("Modifier name");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::string(label->drawtext), std::string(virt->name) + " parent deform");
  uiBut *make_real = with_tip("Convert virtual modifier to a real modifier");
  ASSERT_NE(make_real, nullptr);
  EXPECT_STREQ(make_real->drawtext, "Make Real");

  // Inserts one real modifier at the head, although two virtual ones exist: head->next is already
  // own. The virtual bit must be gone, or the new entry would still be taken for a virtual one,
  // and its name must not clash with own's.
  make_real->callback(C, make_real->callback_arg1, make_real->callback_arg2);
  auto *head = static_cast<ModifierData *>(ob->modifiers.first);
  ASSERT_NE(head, own);
  EXPECT_EQ(head->type, MODIFIER_TYPE_SHAPEKEY);
  EXPECT_EQ(head->mode & MOD_MODE_VIRTUAL, 0);
  EXPECT_EQ(head->next, own);
  EXPECT_EQ(ob->partype, PAROBJECT);
  EXPECT_NE(std::string(head->name), std::string(own->name));
}

TEST_F(StackTemplateTest, ButtonsFollowTheModifierType)
{
  // Non-null during a particle pass and null otherwise; the end of the loop uses this to know
  // whether psys must be detached.
  ParticleSystemModifierData *particles = nullptr;
  struct Case {
    int type;
    bool collider;
    int part_type;
    bool visibility; /* render and realtime */
    bool editmode;
    bool remove;
  };
  // Collision and a softbody on a collider get neither render nor realtime. A softbody without a
  // collider gets both. A fluid particle system keeps both but has no remove button.
  const Case cases[] = {
      {MODIFIER_TYPE_BUILD, false, 0, true, false, true},
      {MODIFIER_TYPE_SUBSURF, false, 0, true, true, true},
      {MODIFIER_TYPE_COLLISION, true, 0, false, false, true},
      {MODIFIER_TYPE_SOFTBODY, true, 0, false, false, true},
      {MODIFIER_TYPE_SOFTBODY, false, 0, true, false, true},
      {MODIFIER_TYPE_PARTICLE_SYSTEM, false, PART_FLUID, true, false, false},
      {MODIFIER_TYPE_PARTICLE_SYSTEM, false, 0, true, false, true},
  };
  for (const Case &c : cases) {
    ModifierData *md = add_modifier(c.type, MOD_MODE_REALTIME);
    if (c.type == MODIFIER_TYPE_PARTICLE_SYSTEM) {
      particles = reinterpret_cast<ParticleSystemModifierData *>(md);
      // Set before the template runs, since the particle type is reached through psys and part.
      part.type = short(c.part_type);
      psys.part = &part;
      particles->psys = &psys;
    }
    // ob->pd is set in all cases, so the header has to go by the deflect value and not by the
    // pointer. The second Softbody case depends on this: pd is there, deflect is 0, and the
    // toggles appear.
    deflect.deflect = c.collider ? 1 : 0;
    ob->pd = &deflect;
    fresh_block();
    testing::internal::CaptureStdout();
    PointerRNA p = modifier_pointer(md);
    uiTemplateModifier(panel_layout(), C, &p, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(with_label("OBJECT_OT_modifier_remove") != nullptr, c.remove) << c.type;
    // A lookup of a property the test type lacks would be reported on stdout. Without this check,
    // a missing render toggle could pass for a hidden one.
    EXPECT_EQ(out.find("property not found: render") == std::string::npos, true);
    /* The test type's properties have no label text: count its toggles by property. */
    int visibility = 0;
    for (uiBut *but : buttons()) {
      if (but->prop_ref && (std::string(RNA_property_identifier_get(but->prop_ref)) == "render" ||
                            std::string(RNA_property_identifier_get(but->prop_ref)) ==
                                "realtime")) {
        visibility++;
      }
    }
    // The two toggles come and go together, so the count is 2 or 0 and 1 is a failure.
    EXPECT_EQ(visibility, c.visibility ? 2 : 0) << c.type << " " << c.collider;
    EXPECT_EQ(has_property("editmode"), c.editmode) << c.type;
    if (particles) {
      // psys is a fixture member and must be unhooked before the modifier is destroyed.
      particles->psys = nullptr;
      particles = nullptr;
    }
    QVI_list_unlink(&ob->modifiers, md);
    QKE_modifier_destroy(md);
  }
}

/* What the expanded header offers to apply, convert or copy, by type. */
TEST_F(StackTemplateTest, ExpandedRowOffersTheTypesActions)
{
  // Its address makes pathcache non-null, with one null entry and no path behind it.
  ParticleCacheKey *cache_key = nullptr;
  struct Case {
    int type;
    short ren_as;
    bool particle_edit;
    int applies; /* "Apply", and "Apply as Shape" for a type that keeps the topology */
    const char *convert;
    bool copy;
  };
  // The two deform-only types Armature and Softbody give 2 applies, constructive Build gives 1.
  // Collision is deform-only too but gives 0. For particles the render setting picks the
  // conversion: paths are converted to an object, groups are made real.
  const Case cases[] = {
      {MODIFIER_TYPE_BUILD, 0, false, 1, nullptr, true},
      {MODIFIER_TYPE_ARMATURE, 0, false, 2, nullptr, true},
      {MODIFIER_TYPE_SOFTBODY, 0, false, 2, nullptr, false},
      {MODIFIER_TYPE_COLLISION, 0, false, 0, nullptr, false},
      {MODIFIER_TYPE_PARTICLE_SYSTEM, PART_DRAW_PATH, false, 0, "OBJECT_OT_modifier_convert",
       false},
      {MODIFIER_TYPE_PARTICLE_SYSTEM, PART_DRAW_GR, false, 0, "OBJECT_OT_duplicates_make_real",
       false},
      {MODIFIER_TYPE_PARTICLE_SYSTEM, PART_DRAW_PATH, true, 0, nullptr, false},
  };
  for (const Case &c : cases) {
    ModifierData *md = add_modifier(c.type, MOD_MODE_REALTIME | MOD_MODE_EXPANDED);
    if (c.type == MODIFIER_TYPE_PARTICLE_SYSTEM) {
      // Reset as a whole, so that ren_as and the cache of an earlier pass don't carry over.
      part = {};
      part.ren_as = c.ren_as;
      psys = {};
      psys.part = &part;
      psys.pathcache = &cache_key;
      reinterpret_cast<ParticleSystemModifierData *>(md)->psys = &psys;
    }
    // The last case equals the first particle case except for this mode, which alone takes the
    // conversion away.
    ob->mode = c.particle_edit ? 0x20 : 0;
    fresh_block();
    PointerRNA p = modifier_pointer(md);
    EXPECT_NE(uiTemplateModifier(panel_layout(), C, &p, 0), nullptr);
    int applies = 0;
    for (uiBut *but : buttons()) {
      // Both apply buttons show the same operator name, so they can be counted but not told apart.
      // The comparison adds 1 for a match and 0 otherwise.
      applies += std::string(but->drawtext) == "OBJECT_OT_modifier_apply";
    }
    EXPECT_EQ(applies, c.applies) << c.type;
    // Both operators are checked in each case, so an unexpected one fails as well as a missing
    // one. A null convert expects neither.
    for (const char *convert : {"OBJECT_OT_modifier_convert", "OBJECT_OT_duplicates_make_real"}) {
      EXPECT_EQ(with_label(convert) != nullptr, c.convert && std::string(c.convert) == convert)
          << c.type << " " << c.ren_as;
    }
    EXPECT_EQ(with_label("OBJECT_OT_modifier_copy") != nullptr, c.copy) << c.type;
    if (c.type == MODIFIER_TYPE_PARTICLE_SYSTEM) {
      reinterpret_cast<ParticleSystemModifierData *>(md)->psys = nullptr;
    }
    QVI_list_unlink(&ob->modifiers, md);
    QKE_modifier_destroy(md);
  }
  ob->mode = 0;
}

TEST_F(StackTemplateTest, HeadersGiveTheirButtonsTheirRecordAsContext)
{
  ModifierData *md = add_modifier(MODIFIER_TYPE_BUILD, MOD_MODE_REALTIME);
  bConstraint *con = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  PointerRNA mp = modifier_pointer(md), cp = constraint_pointer(con);
  // Both headers go into one layout, so the test also shows that one header's context doesn't
  // spill into the other's buttons.
  uiLayout *layout = panel_layout();
  uiTemplateModifier(layout, C, &mp, 0);
  uiTemplateConstraint(layout, &cp);
  uiBut *name = nullptr, *delete_con = with_tip("Delete constraint");
  for (uiBut *but : buttons()) {
    // Any property button of the modifier will do; the loop keeps the last one it meets.
    if (but->prop_ref && but->prop_owner.data == md) {
      name = but;
    }
  }
  ASSERT_NE(name, nullptr);
  ASSERT_NE(delete_con, nullptr);
  // The casts to void * give both tuples the same type, which the braced list needs.
  for (auto [but, member, data] : {std::tuple{name, "modifier", static_cast<void *>(md)},
                                   std::tuple{delete_con, "constraint", static_cast<void *>(con)}}) {
    // Installs the context stored with the button, as it would apply when the button is used; the
    // lookup by member name must then lead to the button's own record.
    CTX_set_store(C, but->context);
    EXPECT_EQ(CTX_get_pointer(C, member).data, data) << member;
  }
  // The store belongs to a button's context, so it must not stay installed beyond the test.
  CTX_set_store(C, nullptr);
}

TEST_F(StackTemplateTest, UnknownOperatorsGiveDisabledItems)
{
  // Expanded, because the apply and copy buttons belong to the expanded row.
  ModifierData *md = add_modifier(MODIFIER_TYPE_BUILD, MOD_MODE_REALTIME | MOD_MODE_EXPANDED);
  PointerRNA p = modifier_pointer(md);
  // Operators that can't be found must not cost the caller its settings column.
  uiLayout *settings = uiTemplateModifier(panel_layout(), C, &p, 0);
  EXPECT_NE(settings, nullptr);
  for (const char *op : {"OBJECT_OT_modifier_remove", "OBJECT_OT_modifier_move_up",
                         "OBJECT_OT_modifier_move_down", "OBJECT_OT_modifier_apply",
                         "OBJECT_OT_modifier_copy"}) {
    uiBut *but = with_label(op);
    ASSERT_NE(but, nullptr) << op;
    // The items stay in the layout with the operator's name as text, but can't be pressed.
    EXPECT_TRUE(but->flag & BUT_DISABLED) << op;
  }
}

TEST_F(StackTemplateTest, ExpandedModifierGivesASettingsColumnAndErrorsABox)
{
  struct Case {
    int mode;
    const char *error;
    bool settings;
  };
  // The last case is collapsed and has an error: the error must show even though no settings
  // column is returned.
  const Case cases[] = {
      {MOD_MODE_REALTIME, nullptr, false},
      {MOD_MODE_REALTIME | MOD_MODE_EXPANDED, nullptr, true},
      {MOD_MODE_REALTIME, "Not enough faces", false},
  };
  for (const Case &c : cases) {
    ModifierData *md = add_modifier(MODIFIER_TYPE_BUILD, c.mode);
    if (c.error) {
      QKE_modifier_set_error(md, "%s", c.error);
    }
    fresh_block();
    PointerRNA p = modifier_pointer(md);
    EXPECT_EQ(uiTemplateModifier(panel_layout(), C, &p, 1) != nullptr, c.settings);
    uiBut *error = c.error ? with_label(c.error) : nullptr;
    EXPECT_EQ(error != nullptr, c.error != nullptr);
    if (error) {
      EXPECT_EQ(error->icon, ICON_ERROR);
    }
    QVI_list_unlink(&ob->modifiers, md);
    QKE_modifier_destroy(md);
  }
}

TEST_F(StackTemplateTest, LibraryObjectLocksTheHeader)
{
  Library *lib = MEM_calloc_struct<Library>("test library");
  ob->id.lib = lib;
  ModifierData *md = add_modifier(MODIFIER_TYPE_BUILD, MOD_MODE_REALTIME);
  PointerRNA p = modifier_pointer(md);
  uiTemplateModifier(panel_layout(), C, &p, 0);
  // The lock is still on after the template returns, so it also reaches buttons added to this
  // block later. The proxy constraint header below, in contrast, releases its lock at the end.
  EXPECT_TRUE(block->lock);
  EXPECT_STREQ(block->lock_message, "Can't edit external libdata");
  // Detached before the library is freed, so the object never points to freed memory, not even
  // during TearDown.
  ob->id.lib = nullptr;
  MEM_free_block(lib);
}

/* Constraints. */

TEST_F(StackTemplateTest, ConstraintOrderButtonsFollowThePosition)
{
  bConstraint *cons[3];
  // Iterates by reference to the pointers, so the assignment fills the array itself.
  for (bConstraint *&con : cons) {
    con = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
    ASSERT_NE(con, nullptr);
  }
  struct Case {
    int index;
    bool up, down;
  };
  // Three constraints cover the first, middle and last positions: index 0 has nothing above it,
  // index 2 nothing below it, and index 1 has both buttons.
  for (const Case &c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
    fresh_block();
    PointerRNA p = constraint_pointer(cons[c.index]);
    uiTemplateConstraint(panel_layout(), &p);
    EXPECT_EQ(with_tip("Move constraint up in constraint stack") != nullptr, c.up) << c.index;
    EXPECT_EQ(with_tip("Move constraint down in constraint stack") != nullptr, c.down)
        << c.index;
    EXPECT_NE(with_tip("Delete constraint"), nullptr);
    uiBut *toggle = with_tip("enable/disable constraint");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->type, BTYPE_ICONTOGGLE_N);
    EXPECT_EQ(toggle->icon, ICON_CHECKBOX_DEHLT);
    EXPECT_FALSE(has_icon(ICON_GHOST));
    EXPECT_NE(with_label("Copy Location"), nullptr) << "the type's name";
  }
}

TEST_F(StackTemplateTest, ProtectedProxyConstraintShowsGhostAndLock)
{
  Object *source = QKE_object_create_bare(OB_MESH, "Source");
  extra_objects.push_back(source);
  // Set before the constraints are added, since that is what makes them count as local to the
  // proxy.
  ob->proxy = source;
  bConstraint *local = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  bConstraint *locked = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  bConstraint *after = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  /* Constraints added to a proxy are its own (local) ones; the locked one came from the source. */
  ASSERT_TRUE(local->flag & after->flag & CONSTRAINT_PROXY_LOCAL);
  // Without the local bit the constraint counts as taken over from the source and is protected.
  // The expand bit is added so that the template returns a settings column.
  locked->flag = (locked->flag & ~CONSTRAINT_PROXY_LOCAL) | CONSTRAINT_EXPAND;

  PointerRNA p = constraint_pointer(locked);
  uiLayout *settings = uiTemplateConstraint(panel_layout(), &p);
  EXPECT_NE(settings, nullptr);
  EXPECT_TRUE(has_icon(ICON_GHOST));
  EXPECT_TRUE(has_icon(ICON_LOCKED));
  EXPECT_EQ(with_tip("Move constraint up in constraint stack"), nullptr);
  EXPECT_EQ(with_tip("Move constraint down in constraint stack"), nullptr);
  EXPECT_EQ(with_tip("Delete constraint"), nullptr);
  EXPECT_NE(with_label(locked->name), nullptr) << "the name as a label";
  EXPECT_FALSE(block->lock) << "the settings drawn afterwards are not locked";

  /* A local constraint after a protected one cannot move up past it. */
  fresh_block();
  // This one is last of three, so its position alone would allow moving up. The missing button
  // comes from the protected neighbour above it.
  p = constraint_pointer(after);
  uiTemplateConstraint(panel_layout(), &p);
  EXPECT_FALSE(has_icon(ICON_GHOST));
  EXPECT_EQ(with_tip("Move constraint up in constraint stack"), nullptr);
  EXPECT_NE(with_tip("Delete constraint"), nullptr);
}

TEST_F(StackTemplateTest, TypeNamesAndTemporaryIK)
{
  bConstraint *ik = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_KINEMATIC);
  ASSERT_NE(ik, nullptr);
  ASSERT_NE(ik->data, nullptr);
  // With this bit set on the IK data the template adds no button at all and returns null, as
  // opposed to a header without settings.
  static_cast<bKinematicConstraint *>(ik->data)->flag |= 0x8;
  PointerRNA p = constraint_pointer(ik);
  EXPECT_EQ(uiTemplateConstraint(panel_layout(), &p), nullptr);
  EXPECT_TRUE(buttons().empty());

  // Allocated zeroed and by hand, so the type is 0, which the header names "Null". The list takes
  // ownership: TearDown frees both entries with the object's constraints.
  auto *null_con = MEM_calloc_struct<bConstraint>("bConstraint");
  QVI_list_push_back(&ob->constraints, null_con);
  auto *odd = MEM_calloc_struct<bConstraint>("bConstraint");
  // A number with no type behind it, to show that the header falls back to "Unknown" and still
  // draws.
  odd->type = 99;
  QVI_list_push_back(&ob->constraints, odd);
  for (auto [con, name] : {std::pair{null_con, "Null"}, std::pair{odd, "Unknown"}}) {
    fresh_block();
    testing::internal::CaptureStdout();
    p = constraint_pointer(con);
    uiTemplateConstraint(panel_layout(), &p);
    // An odd type is not a wrong pointer, so the message about an expected constraint must not
    // appear.
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("constraint"), std::string::npos);
    EXPECT_NE(with_label(name), nullptr) << name;
  }
}

TEST_F(StackTemplateTest, ConstraintButtonsMakeItActiveAndTheHandlerNotifies)
{
  bConstraint *a = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  bConstraint *b = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  // b is made active first; otherwise a might already be active and the callback's effect would
  // not show.
  QKE_constraint_make_active(&ob->constraints, b);
  PointerRNA p = constraint_pointer(a);
  uiTemplateConstraint(panel_layout(), &p);
  ASSERT_NE(block->callback, nullptr);
  // The callback belongs to the block, not to one button, and its arguments carry the constraint
  // to activate.
  block->callback(C, block->callback_arg1, block->callback_arg2);
  EXPECT_EQ(QKE_constraint_active_get(&ob->constraints), a);

  ASSERT_EQ(block->after_handle, ui_template_constraint_event);
  wmWindowManager wm = {};
  CTX_set_window_manager(C, &wm);
  ListBase stores = {};
  PointerRNA obptr;
  RNA_pointer_make_for_id(&ob->id, &obptr);
  // The handler gets its object from the context, so the store must be in place before
  // after_handle is called.
  CTX_set_store(C, CTX_store_add(&stores, "active_object", &obptr));
  block->after_handle(C, block->after_handle_arg, UI_CONSTRAINT_EVENT_TEST);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x05180000u, ob));
  // Emptied so that the check after the target change can't be met by this first notification.
  wm_notifier_queue_free(&wm);
  wm_notifier_queue_free(&wm);

  /* A changed target also rebuilds the pose. */
  bPose *pose = MEM_calloc_struct<bPose>("test pose");
  // The pose is the test's own allocation, lent to the object for the next calls and taken back
  // before it is freed.
  ob->pose = pose;
  block->after_handle(C, block->after_handle_arg, UI_CONSTRAINT_EVENT_TARGET_CHANGED);
  EXPECT_TRUE(pose->flag & POSE_RECALC);
  /* The re-sort keeps the graph on the scene: the kernel frees it with a scene it owns. */
  if (scene.theDag) {
    dag_forest_free(scene.theDag);
    MEM_free_block(scene.theDag);
    scene.theDag = nullptr;
  }
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x05180000u, ob));
  // Run again once the graph is gone and scene.theDag is null: a plain event must cope with that
  // state.
  block->after_handle(C, block->after_handle_arg, UI_CONSTRAINT_EVENT_TEST);
  ob->pose = nullptr;
  MEM_free_block(pose);
  wm_notifier_queue_free(&wm);
  // The context drops the store first, then the list that owns it is freed.
  CTX_set_store(C, nullptr);
  CTX_store_free_list(&stores);
  CTX_set_window_manager(C, nullptr);
}
