/* Keying-set kinds from script classes: registration through the type's callback (with a stand-in
 * for the scripting layer's class check and method call), the animation editors' list of kinds
 * stood in for by the test, and a keying set finding the kind that made it. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include "RNA_armature_services.h"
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

/* The animation editors' list of kinds. */
ListBase g_kinds = {};
KeyingSetInfo *kinds_lookup(const char *idname)
{
  for (auto *ksi = static_cast<KeyingSetInfo *>(g_kinds.first); ksi; ksi = ksi->next) {
    if (idname[0] && std::strcmp(ksi->idname, idname) == 0) {
      return ksi;
    }
  }
  return nullptr;
}
void kinds_add(bContext *, KeyingSetInfo *ksi)
{
  QVI_list_push_back(&g_kinds, ksi);
}
void kinds_remove(bContext *, KeyingSetInfo *ksi)
{
  QVI_list_unlink(&g_kinds, ksi);
  MEM_free_block(ksi);
}

class RNAKeyingSetInfoTest : public RNADataTest
{
protected:
  RNA_KeyingSetInfoHooks saved = {};
  void SetUp() override
  {
    RNADataTest::SetUp();
    saved = RNA_keyingset_info_hooks;
    RNA_keyingset_info_hooks.typeinfo_lookup = kinds_lookup;
    RNA_keyingset_info_hooks.typeinfo_add = kinds_add;
    RNA_keyingset_info_hooks.typeinfo_remove = kinds_remove;
  }
  void TearDown() override
  {
    while (auto *ksi = static_cast<KeyingSetInfo *>(g_kinds.first)) {
      RNA_struct_unregister_callback(rna_struct("KeyingSetInfo"))(QKE_globals.main, ksi->ext.srna);
    }
    RNA_keyingset_info_hooks = saved;
    RNADataTest::TearDown();
  }
  StructRNA *register_class(FakeClass *cls, const char *identifier)
  {
    StructRegisterFunc reg = RNA_struct_register_callback(rna_struct("KeyingSetInfo"));
    return reg ? reg(QKE_globals.main, &reports, cls, identifier, fake_validate, fake_call,
                     fake_free)
               : nullptr;
  }
};

TEST_F(RNAKeyingSetInfoTest, IdentifiersOf64BytesAreRefused)
{
  FakeClass cls = {"Whole", "KS_whole", false, {0, 0, 0}, 1, {}, 0};
  const std::string fits(63, 'k'), too_long(64, 'k');
  EXPECT_EQ(register_class(&cls, too_long.c_str()), nullptr);
  EXPECT_EQ(last_report(),
            "registering keying set info class: '" + too_long +
                "' is too long, maximum length is 64.");
  EXPECT_EQ(g_kinds.first, nullptr);
  EXPECT_NE(register_class(&cls, fits.c_str()), nullptr);
}

/* A registered kind has its own struct type over KeyingSetInfo and is in the editors' list;
 * only the methods the class has are called through, poll answering with "ok". */
TEST_F(RNAKeyingSetInfoTest, RegisteredKindCallsTheClassMethodsItHas)
{
  FakeClass cls = {"Location Only", "KS_location", true, {1, 0, 1}, 0, {}, 0};
  StructRNA *type = register_class(&cls, "KS_location");
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(RNA_struct_identifier_get(type), "KS_location");
  EXPECT_EQ(RNA_struct_base_get(type), rna_struct("KeyingSetInfo"));
  auto *ksi = static_cast<KeyingSetInfo *>(g_kinds.first);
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
  FakeClass first = {"First", "KS_same", false, {0, 0, 0}, 1, {}, 0};
  FakeClass second = {"Second", "KS_same", false, {0, 0, 0}, 1, {}, 0};
  ASSERT_NE(register_class(&first, "KS_same"), nullptr);
  ASSERT_NE(register_class(&second, "KS_same"), nullptr);
  EXPECT_EQ(first.freed, 1);
  ASSERT_EQ(QVI_list_count(&g_kinds), 1);
  EXPECT_STREQ(static_cast<KeyingSetInfo *>(g_kinds.first)->name, "Second");
  RNA_struct_unregister_callback(rna_struct("KeyingSetInfo"))(
      QKE_globals.main, static_cast<KeyingSetInfo *>(g_kinds.first)->ext.srna);
  EXPECT_EQ(second.freed, 1);
  EXPECT_EQ(g_kinds.first, nullptr);
  EXPECT_EQ(RNA_struct_find("KS_same"), nullptr);
}

/* A set finds the kind named by its typeinfo; an absolute set, an empty name or an unknown one
 * finds none. */
TEST_F(RNAKeyingSetInfoTest, KeyingSetFindsTheKindThatMadeIt)
{
  FakeClass cls = {"Rotation", "KS_rotation", false, {0, 0, 0}, 1, {}, 0};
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
    EXPECT_EQ(info.data == g_kinds.first && info.data, c.found) << c.typeinfo << c.flag;
    if (c.found) {
      EXPECT_STREQ(RNA_struct_identifier_get(info.type), "KS_rotation");
    }
  }
  QKE_keyingsets_release(&sets);
}

}  // namespace
