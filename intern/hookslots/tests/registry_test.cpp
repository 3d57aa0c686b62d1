/*
 * Tests of the hook registry, run against two tables that register themselves from static objects
 * here: one the tests fill, spoil and empty, and one filled by its own initialiser. The pointers,
 * the installer records and the refused-install counter are shared by the whole process. Emptying
 * a table resets only its pointers, so the tests clear the records themselves or compare counts
 * with a baseline taken first. Report text is captured through temporary files and compared by its
 * exact wording. The link map test stands apart: it hands a small written map straight to
 * hook_link_map_places and uses neither table.
 */
#include "HOOK_registry.h"
#include "link_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace {

// One member for each kind of slot: plain, waiting, array, data pointer, interactive only, and a
// value that is no pointer. Installer records are indexed by member offset divided by pointer
// size, so each array element has a record of its own.
struct SampleHooks {
  int (*first)(int);
  void (*second)();
  void (*many[3])();
  void *data;
  void (*window)();
  int length;
};

// Assigning {} here nulls the pointers but leaves the table's installer records as they were.
SampleHooks sample_hooks = {};

struct PresetHooks {
  void (*preset)();
};

// Declared ahead of its definition because the initialiser below needs its address.
void nothing();
/* Filled where it is defined: a call within the module, not a slot. */
PresetHooks preset_hooks = {nothing};

// Differs from thrice in its result, so a call shows which of the two a slot holds.
int twice(int v)
{
  return 2 * v;
}
int thrice(int v)
{
  return 3 * v;
}
void nothing() {}

/* Installs as a module above the registry's own would: the fill reaches up. */
constexpr const char *from_kernel = "../../source/quorvix/kernel/objects/object.cpp";

}  // namespace

// Six slots, in member order. The value counts as a slot too, but with a count of 0, which makes
// the empty check and the fill report pass over it.
HOOK_TABLE_BEGIN(SampleHooks, sample_hooks)
HOOK_SLOT(first)
HOOK_WAITS(second, HOOK_SUB_FLUID)
HOOK_SLOT(many)
HOOK_SLOT(data)
HOOK_WINDOW(window)
HOOK_VALUE(length)
HOOK_TABLE_END(sample_hooks)

HOOK_TABLE_BEGIN(PresetHooks, preset_hooks)
HOOK_SLOT(preset)
HOOK_TABLE_END(preset_hooks)

/* What was written to a temporary file, which is closed. */
static std::string written(FILE *f)
{
  // The stream still stands at the end of what was written, so its position is the length; this
  // has to be read before the rewind.
  std::string text(std::size_t(std::ftell(f)), '\0');
  std::rewind(f);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

// Takes HOOK_check_empty or HOOK_report, which share a signature; what the function returns goes
// to r_count, what it prints is returned.
static std::string captured(int (*fn)(FILE *, bool), bool background, int *r_count)
{
  FILE *f = std::tmpfile();
  *r_count = fn(f, background);
  return written(f);
}

/* Every pointer filled from the kernel, so only what a case spoils is reported. */
static void fill_from_kernel()
{
  // Emptied first, since an install over a different function is refused and would raise the
  // conflict count. The waiting slot stays empty on purpose.
  sample_hooks = {};
  HOOK_slot_install("sample_hooks", "first", sample_hooks.first, from_kernel, twice);
  HOOK_slot_install("sample_hooks", "data", sample_hooks.data, from_kernel, &sample_hooks);
  HOOK_slot_install("sample_hooks", "window", sample_hooks.window, from_kernel, nothing);
  for (auto &fn : sample_hooks.many) {
    HOOK_slot_install("sample_hooks", "many", fn, from_kernel, nothing);
  }
}

TEST(HookRegistry, TableIsListedWithItsSlotsAndModule)
{
  const HOOK_Table *t = HOOK_table_find("sample_hooks");
  ASSERT_NE(t, nullptr);
  char module[256];
  EXPECT_GE(HOOK_module_of(t->file, module, sizeof(module)), 0);
  // The table's file lies in a tests sub-folder, but a module is the longest listed folder that
  // contains the path.
  EXPECT_STREQ(module, "intern/hookslots");
  EXPECT_EQ(t->slots_num, 6);
  const HOOK_Slot *many = HOOK_slot_find(t, "many");
  ASSERT_NE(many, nullptr);
  EXPECT_EQ(many->count, 3);
  EXPECT_EQ(HOOK_slot_find(t, "length")->count, 0);
  EXPECT_STREQ(HOOK_slot_find(t, "second")->waits_for, "intern/fluid");
  EXPECT_EQ(HOOK_slot_find(t, "absent"), nullptr);
}

TEST(HookRegistry, ModuleOfAFileFollowsTheStack)
{
  struct Case {
    const char *name, *file, *module;
  };
  // The folder may start the path or follow any slash in it, which is why absolute, relative and
  // generated paths all resolve.
  const Case cases[] = {
      {"absolute", "/work/tree/intern/guardedalloc/mallocn.cpp", "intern/guardedalloc"},
      {"relative to a build folder", "../../source/quorvix/editors/screen/area.cpp",
       "source/quorvix/editors/screen"},
      {"a module's part folder", "source/quorvix/kernel/objects/object.cpp",
       "source/quorvix/kernel"},
      {"generated in a build folder", "/b/build/release/source/quorvix/rna/gen/rna_x.cc",
       "source/quorvix/rna"},
      {"one folder of a wildcard line", "/t/source/quorvix/editors/outliner/outliner.cpp",
       "source/quorvix/editors/outliner"},
      {"outside every module", "/usr/include/stdio.h", "?"},
  };
  char editors[256], outliner[256], properties[256], kernel[256];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char module[256];
    const int rank = HOOK_module_of(c.file, module, sizeof(module));
    EXPECT_STREQ(module, c.module);
    EXPECT_EQ(rank < 0, std::string(c.module) == "?");
  }
  const int screen = HOOK_module_of("source/quorvix/editors/screen/a.cpp", editors, 256);
  const int low = HOOK_module_of("source/quorvix/kernel/a.cpp", kernel, 256);
  const int a = HOOK_module_of("source/quorvix/editors/outliner/a.cpp", outliner, 256);
  const int b = HOOK_module_of("source/quorvix/editors/properties/a.cpp", properties, 256);
  // A rank is an index into the module order, lower meaning further down the stack. The screen
  // folder has a line of its own, below the wildcard line.
  EXPECT_LT(low, screen);
  EXPECT_LT(screen, a);
  // Both folders match one wildcard line and so share a rank; only the folder text tells them
  // apart, which is why the report compares both.
  EXPECT_EQ(a, b);
}

TEST(HookRegistry, InstallFillsOnceRecordsItsModuleAndRefusesAnotherFunction)
{
  sample_hooks = {};
  const HOOK_Table *t = HOOK_table_find("sample_hooks");
  // The counter is never reset, so only its growth can be tested.
  const int conflicts = HOOK_conflicts_count();
  EXPECT_TRUE(HOOK_SET(sample_hooks, first, twice));
  // Installing the function a slot already holds succeeds and is no conflict.
  EXPECT_TRUE(HOOK_SET(sample_hooks, first, twice));
  EXPECT_EQ(HOOK_conflicts_count(), conflicts);
  EXPECT_STREQ(HOOK_slot_installer(t, HOOK_slot_find(t, "first")), __FILE__);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(HOOK_SET(sample_hooks, first, thrice));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "hook slot sample_hooks.first: already holds another function, install refused\n");
  EXPECT_EQ(sample_hooks.first, &twice);
  EXPECT_EQ(HOOK_conflicts_count(), conflicts + 1);
  // Unlike HOOK_SET, this puts a new function over a filled slot: the call below gives 3 * 2 = 6,
  // where twice would give 4.
  HOOK_REPLACE(sample_hooks, first, thrice);
  EXPECT_EQ(sample_hooks.first(2), 6);
  EXPECT_TRUE(HOOK_SET(sample_hooks, many[1], nothing));
  // Read from the records directly, because HOOK_slot_installer looks only at a slot's first
  // pointer. With 8-byte pointers many[1] lies at offset 24, so its index is 3.
  EXPECT_STREQ(t->installers[offsetof(SampleHooks, many[1]) / sizeof(void *)], __FILE__);
  sample_hooks = {};
}

TEST(HookRegistry, StartUpCheckNamesEveryEmptySlotThatDoesNotWait)
{
  sample_hooks = {};
  int count = 0;
  std::string text = captured(HOOK_check_empty, false, &count);
  EXPECT_NE(text.find("hook slot sample_hooks.first is empty\n"), std::string::npos);
  EXPECT_NE(text.find("hook slot sample_hooks.many is empty\n"), std::string::npos);
  EXPECT_NE(text.find("hook slot sample_hooks.window is empty\n"), std::string::npos);
  EXPECT_EQ(text.find("sample_hooks.length"), std::string::npos);
  EXPECT_EQ(text.find("sample_hooks.second"), std::string::npos);
  // The four are first, many, data and window; second waits for its module and length has no
  // pointers.
  EXPECT_EQ(count, 4);

  /* A background start-up never fills the slots of the interactive one. */
  captured(HOOK_check_empty, true, &count);
  EXPECT_EQ(count, 3);

  /* An array slot counts as filled only with every entry set. */
  fill_from_kernel();
  sample_hooks.many[2] = nullptr;
  text = captured(HOOK_check_empty, false, &count);
  // The whole text is compared, so an empty slot in any other registered table would fail this
  // too.
  EXPECT_EQ(text, "hook slot sample_hooks.many is empty\n");
  EXPECT_EQ(count, 1);
  fill_from_kernel();
  text = captured(HOOK_check_empty, false, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(text, "");
  sample_hooks = {};
}

TEST(HookRegistry, ReportNamesFillsThatDoNotReachUpAndListsWaitingSlots)
{
  struct Case {
    const char *name;
    void (*spoil)();
    const char *line;
  };
  const Case cases[] = {
      {"filled from the table's own module",
       [] {
         // Emptied so that HOOK_SET makes a fresh fill and records this file, whose rank and
         // folder equal the table's own.
         sample_hooks.first = nullptr;
         HOOK_SET(sample_hooks, first, twice);
       },
       "hook slot sample_hooks.first of intern/hookslots is filled from intern/hookslots, at or "
       "below it\n"},
      {"one pointer of an array filled from below",
       [] {
         // Only this element changes its installer; the other two still come from the kernel, so
         // the slot yields one line.
         sample_hooks.many[1] = nullptr;
         HOOK_slot_install("sample_hooks", "many", sample_hooks.many[1],
                           "/t/intern/guardedalloc/a.cpp", nothing);
       },
       "hook slot sample_hooks.many of intern/hookslots is filled from intern/guardedalloc, at or "
       "below it\n"},
      {"assigned without the install rule",
       [] {
         sample_hooks.data = nullptr;
         const HOOK_Table *t = HOOK_table_find("sample_hooks");
         // A plain assignment leaves the records alone, so the one fill_from_kernel made must be
         // cleared for the fill to look unrecorded.
         t->installers[offsetof(SampleHooks, data) / sizeof(void *)] = nullptr;
         sample_hooks.data = &sample_hooks;
       },
       "hook slot sample_hooks.data of intern/hookslots is filled without HOOK_SET\n"},
      {"filled while marked waiting",
       [] { HOOK_slot_install("sample_hooks", "second", sample_hooks.second, from_kernel, nothing); },
       "hook slot sample_hooks.second is filled but still marked waiting for intern/fluid\n"},
  };
  const HOOK_Table *t = HOOK_table_find("sample_hooks");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One record for each pointer-sized word of the table. They are cleared before the fill, which
    // writes them anew, so nothing carries over from the case before.
    for (int i = 0; i < int(t->size / sizeof(void *)); i++) {
      t->installers[i] = nullptr;
    }
    fill_from_kernel();
    int count = 0;
    std::string text = captured(HOOK_report, false, &count);
    // The waiting slot is still listed, but on an indented line without this prefix.
    EXPECT_EQ(text.find("hook slot sample_hooks."), std::string::npos) << text;
    EXPECT_NE(text.find("hook slots waiting for intern/fluid:\n  sample_hooks.second\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with(" waiting for modules not built yet\n")) << text;
    // Not 0: the preset table's own fill is a fault in every report, and installs refused earlier
    // in the process are added to the result.
    const int clean = count;
    c.spoil();
    text = captured(HOOK_report, false, &count);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    // Each spoiled table adds exactly one fault, and none of the installs is refused, so the
    // conflict part stays the same.
    EXPECT_EQ(count, clean + 1);
  }
  sample_hooks = {};
}

// Nothing installs this slot. Registration found the pointer already set and recorded the table's
// own file as its installer, which puts the fill at the table's own rank and folder.
TEST(HookRegistry, ATableFilledByItsDefinitionIsFilledFromItsOwnModule)
{
  int count = 0;
  const std::string text = captured(HOOK_report, false, &count);
  EXPECT_NE(text.find("hook slot preset_hooks.preset of intern/hookslots is filled from "
                      "intern/hookslots, at or below it\n"),
            std::string::npos)
      << text;
}

/* The map as GNU ld writes it: the sections it dropped first, then the layout, where a long
 * section name stands alone and its address, size and object follow on the next line. */
static const char *const sample_link_map =
    "Discarded input sections\n"
    "\n"
    " .text._Z4dropv\n"
    "                0x0000000000000000       0x40 source/quorvix/kernel/libqkernel.a(drop.cpp.o)\n"
    "\n"
    "Linker script and memory map\n"
    "\n"
    ".text           0x0000000000001000     0x3000\n"
    " *(.text .text.*)\n"
    " .text          0x0000000000001000      0x100 "
    "source/quorvix/kernel/libqkernel.a(object.cpp.o)\n"
    "                0x0000000000001010                QKE_object_add(int)\n"
    " .text._ZN12_GLOBAL__N_19long_nameEv\n"
    "                0x0000000000001100       0x80 "
    "source/quorvix/editors/space_node/libqednode.a(node_draw.cpp.o)\n"
    " .eh_frame      0x0000000000002000      0x100 source/quorvix/qvilib/libqvilib.a(path.cpp.o)\n"
    " .rodata.str1.1\n"
    "                0x0000000000003000       0x20 "
    "source/creator/CMakeFiles/quorvix.dir/creator_main.cpp.o\n";

TEST(HookRegistry, LinkMapPlacesAnAddressInTheModuleOfItsObject)
{
  const std::string path = testing::TempDir() + "hook_sample.map";
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(sample_link_map, f);
  std::fclose(f);

  // The addresses probe the edges. 0x1100 is the first byte after the kernel's section and belongs
  // to the next one; 0x301f is the last byte of 0x3000 + 0x20; 0x1180 is one past 0x1100 + 0x80.
  // 0x0010 would fall in the dropped section if the discarded list were read as layout.
  const struct {
    const char *name;
    std::uintptr_t address;
    const char *folder;
  } rows[] = {
      {"code of a library", 0x10f0, "source/quorvix/kernel"},
      {"a long section name on its own line", 0x1100, "source/quorvix/editors/space_node"},
      {"data of the program's own object", 0x301f, "source/creator"},
      {"a dropped section", 0x0010, "?"},
      {"a section that defines nothing", 0x2010, "?"},
      {"past the end of a section", 0x1180, "?"},
  };
  HookFunctionPlace places[std::size(rows)] = {};
  for (std::size_t i = 0; i < std::size(rows); i++) {
    // Only the address is input; rank and folder are filled in by the call, at the same index.
    places[i].address = rows[i].address;
  }
  FILE *err = std::tmpfile();
  EXPECT_TRUE(hook_link_map_places(path.c_str(), places, int(std::size(places)), err));
  EXPECT_EQ(written(err), "");
  for (std::size_t i = 0; i < std::size(rows); i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(places[i].folder, rows[i].folder);
    EXPECT_EQ(places[i].rank < 0, std::string(rows[i].folder) == "?");
  }
  // Removed so that the second call meets a missing file, which must return false and name the
  // path and the system's reason.
  std::remove(path.c_str());

  err = std::tmpfile();
  EXPECT_FALSE(hook_link_map_places(path.c_str(), places, 1, err));
  EXPECT_EQ(written(err), path + ": cannot read the link map: No such file or directory\n");
}
