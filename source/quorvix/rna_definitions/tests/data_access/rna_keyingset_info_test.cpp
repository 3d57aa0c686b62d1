/* Keying-set kinds from script classes: registration through the type's callback (with a stand-in
 * for the scripting layer's class check and method call), the animation editors' list of kinds,
 * and a keying set finding the kind that made it. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include "ED_keyframing.h"
#include "RNA_keyingset_info.h"

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "anim_types.h"
#include "object_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

/* What a class gives: its label, idname and which of poll, iterator and generate it has. */
/* A test's classes are static: the kinds stay registered until the fixture's tear-down, which
 * frees them after the test body has returned. */
struct FakeClass {
  const char *label, *idname;
  bool needed;
  int methods[3];
  int poll_answer;
  std::vector<std::string> calls;
  int freed;
};

int fake_validate(PointerRNA *dummy, void *data, int *have_function)
{
  auto *cls = static_cast<FakeClass *>(data);
  RNA_string_set(dummy, "qv_label", cls->label);
  RNA_string_set(dummy, "qv_idname", cls->idname);
  RNA_boolean_set(dummy, "insertkey_needed", cls->needed);
  std::memcpy(have_function, cls->methods, sizeof(cls->methods));
  return 0;
}

int fake_call(PointerRNA *ptr, MethodRNA *method, MethodParameterList *parms)
{
  auto *ksi = static_cast<KeyingSetInfo *>(ptr->data);
  auto *cls = static_cast<FakeClass *>(ksi->ext.data);
  cls->calls.push_back(RNA_struct_identifier_get(ptr->type) + std::string(".") +
                       RNA_method_identifier_get(method));
  void *ok = nullptr;
  RNA_parameter_locate_by_name(parms, "ok", &ok);
  if (ok) {
    *static_cast<int *>(ok) = cls->poll_answer;
  }
  return 0;
}

void fake_free(void *data)
{
  static_cast<FakeClass *>(data)->freed++;
}

class RNAKeyingSetInfoTest : public RNADataTest
{
protected:
  std::vector<std::string> registered;
  void TearDown() override
  {
    /* The animation editors keep the kinds for the whole process. */
    for (const std::string &idname : registered) {
      if (KeyingSetInfo *ksi = ANIM_keyingset_kind_lookup(idname.c_str())) {
        RNA_struct_unregister_callback(rna_struct("KeyingSetInfo"))(QKE_globals.main,
                                                                   ksi->ext.srna);
      }
    }
    RNADataTest::TearDown();
  }
  StructRNA *register_class(FakeClass *cls, const char *identifier)
  {
    registered.push_back(cls->idname);
    StructRegisterFunc reg = RNA_struct_register_callback(rna_struct("KeyingSetInfo"));
    return reg ? reg(QKE_globals.main, &reports, cls, identifier, fake_validate, fake_call,
                     fake_free)
               : nullptr;
  }
};

TEST_F(RNAKeyingSetInfoTest, IdentifiersOf64BytesAreRefused)
{
  static FakeClass cls = {"Whole", "KS_whole", false, {0, 0, 0}, 1, {}, 0};
  const std::string fits(63, 'k'), too_long(64, 'k');
  EXPECT_EQ(register_class(&cls, too_long.c_str()), nullptr);
  EXPECT_EQ(last_report(),
            "registering keying set info class: '" + too_long +
                "' is too long, maximum length is 64.");
  EXPECT_EQ(ANIM_keyingset_kind_lookup(too_long.c_str()), nullptr);
  EXPECT_NE(register_class(&cls, fits.c_str()), nullptr);
}

/* A registered kind has its own struct type over KeyingSetInfo and is in the editors' list;
 * only the methods the class has are called through, poll answering with "ok". */
TEST_F(RNAKeyingSetInfoTest, RegisteredKindCallsTheClassMethodsItHas)
{
  static FakeClass cls = {"Location Only", "KS_location", true, {1, 0, 1}, 0, {}, 0};
  StructRNA *type = register_class(&cls, "KS_location");
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(RNA_struct_identifier_get(type), "KS_location");
  EXPECT_EQ(RNA_struct_base_get(type), rna_struct("KeyingSetInfo"));
  KeyingSetInfo *ksi = ANIM_keyingset_kind_lookup("KS_location");
  ASSERT_NE(ksi, nullptr);
  EXPECT_STREQ(ksi->name, "Location Only");
  EXPECT_EQ(ksi->keyingflag, 0x1);
  ASSERT_NE(ksi->poll, nullptr);
  EXPECT_EQ(ksi->iter, nullptr);
  ASSERT_NE(ksi->generate, nullptr);
  EXPECT_EQ(ksi->poll(ksi, nullptr), 0);
  Object *target = QKE_object_create_bare(OB_EMPTY, "Target");
  PointerRNA data = id_pointer(&target->id);
  ksi->generate(ksi, nullptr, nullptr, &data);
  EXPECT_EQ(cls.calls, (std::vector<std::string>{"KS_location.poll", "KS_location.generate"}));

  PointerRNA ptr;
  RNA_pointer_make(nullptr, rna_struct("KeyingSetInfo"), ksi, &ptr);
  EXPECT_EQ(ptr.type, type);
  char label[64];
  RNA_string_get(&ptr, "qv_label", label);
  EXPECT_STREQ(label, "Location Only");
}

/* The same idname again replaces the old kind, whose class is released. */
TEST_F(RNAKeyingSetInfoTest, SameIdnameReplacesTheOldKind)
{
  static FakeClass first = {"First", "KS_same", false, {0, 0, 0}, 1, {}, 0};
  static FakeClass second = {"Second", "KS_same", false, {0, 0, 0}, 1, {}, 0};
  ASSERT_NE(register_class(&first, "KS_same"), nullptr);
  ASSERT_NE(register_class(&second, "KS_same"), nullptr);
  EXPECT_EQ(first.freed, 1);
  KeyingSetInfo *kind = ANIM_keyingset_kind_lookup("KS_same");
  ASSERT_NE(kind, nullptr);
  EXPECT_STREQ(kind->name, "Second");
  /* One built-in keying set stands for the kind, under its new name. */
  int sets = 0;
  for (auto *ks = static_cast<KeyingSet *>(ANIM_builtin_keyingsets()->first); ks; ks = ks->next) {
    sets += std::strcmp(ks->typeinfo, "KS_same") == 0;
  }
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(ANIM_builtin_keyingset_by_name(nullptr, "First"), nullptr);
  RNA_struct_unregister_callback(rna_struct("KeyingSetInfo"))(QKE_globals.main, kind->ext.srna);
  EXPECT_EQ(second.freed, 1);
  EXPECT_EQ(ANIM_keyingset_kind_lookup("KS_same"), nullptr);
  EXPECT_EQ(RNA_struct_find("KS_same"), nullptr);
}

/* A set finds the kind named by its typeinfo; an absolute set, an empty name or an unknown one
 * finds none. */
TEST_F(RNAKeyingSetInfoTest, KeyingSetFindsTheKindThatMadeIt)
{
  static FakeClass cls = {"Rotation", "KS_rotation", false, {0, 0, 0}, 1, {}, 0};
  ASSERT_NE(register_class(&cls, "KS_rotation"), nullptr);
  ListBase sets = {};
  KeyingSet *ks = QKE_keyingset_create(&sets, "Set", 0x1, 0);
  PointerRNA set;
  RNA_pointer_make(nullptr, rna_struct("KeyingSet"), ks, &set);
  const struct {
    const char *typeinfo;
    short flag;
    bool found;
  } cases[] = {{"KS_rotation", 0x1, true},
               {"KS_rotation", 0x2, false},
               {"", 0x1, false},
               {"KS_other", 0x1, false}};
  for (const auto &c : cases) {
    QVI_str_copy_bounded(ks->typeinfo, c.typeinfo, sizeof(ks->typeinfo));
    ks->flag = c.flag;
    PointerRNA info = RNA_pointer_get(&set, "type_info");
    EXPECT_EQ(info.data == ANIM_keyingset_kind_lookup("KS_rotation") && info.data, c.found)
        << c.typeinfo << c.flag;
    if (c.found) {
      EXPECT_STREQ(RNA_struct_identifier_get(info.type), "KS_rotation");
    }
  }
  QKE_keyingsets_release(&sets);
}

}  // namespace
