/*
 * Tests the context lookup, its setters and the getters built on it, using a window, screen, area
 * and region made of plain local records. Three table-driven providers stand at the region, area
 * and screen levels and append to one shared log, so a test can check both the answer and which
 * levels were asked, in what order. The fixture resets the providers before a test, and afterwards
 * clears the hooks and compares the allocator's block count with the one taken at the start. Many
 * objects are just the addresses of local integers cast to the wanted type; they are compared, not
 * read.
 */
#include "QKE_context.h"
#include "QKE_screen.h"

#include "QVI_listbase.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

/* A provider answering from a table; every call is logged as "level:member". */
struct Answer {
  // Returned to the lookup as it stands unless it is 1: -1 means the member is known but has no
  // value here, 0 means it is unknown. Only 1 makes the provider fill in the result.
  int value;
  // Used for a single-pointer answer, so only when value is 1 and items is empty. Null is allowed
  // and gives an answer of 1 that carries no data.
  void *data;
  std::vector<void *> items; /* a collection answer when not empty */
};

// The context callbacks are plain functions without a user argument, so the providers live at file
// scope and each gets its own small forwarding function below.
struct FakeProvider {
  explicit FakeProvider(const char *name) : level(name) {}
  const char *level;
  std::map<std::string, Answer> answers;
  // Name array ended by a null pointer, handed out for a listing request; a provider left at null
  // contributes no names.
  const char *const *dir = nullptr;
  std::function<void(const bContext *)> while_answering; /* runs inside every answer */
};

// One log for all levels, so the order between levels is visible. Any lookup appends to it, so a
// test that checks it clears it first or compares it before making another lookup.
std::vector<std::string> calls;
FakeProvider region_provider("region"), area_provider("area"), screen_provider("screen");

// Logs the request before deciding anything, so a level that does not know the member still shows
// up in the log.
int answer_from(FakeProvider &provider, const bContext *C, const char *member,
                ContextDataResult *result)
{
  calls.push_back(std::string(provider.level) + ":" + member);
  // A listing request is handled before the table is searched; it succeeds even when dir is null.
  if (CTX_member_is_listing_request(member)) {
    result->dir = provider.dir;
    return 1;
  }
  auto found = provider.answers.find(member);
  if (found == provider.answers.end()) {
    return 0;
  }
  // Runs only for members found in the table and before the result is filled. A nested lookup made
  // here may come back into the providers, which is fine because it only reads the tables and
  // extends the log.
  if (provider.while_answering) {
    provider.while_answering(C);
  }
  const Answer &answer = found->second;
  // Returns without touching the result, even if the table entry carries data. That lets a test
  // pair -1 with a real pointer and check that the pointer does not get through.
  if (answer.value != 1) {
    return answer.value;
  }
  if (answer.items.empty()) {
    CTX_result_set_pointer(result, nullptr, nullptr, answer.data);
    return 1;
  }
  // Items are added in table order, and the tests compare them in that order. The links end up
  // with whoever asked for the collection, who has to free them.
  for (void *item : answer.items) {
    CTX_data_list_add(result, nullptr, nullptr, item);
  }
  CTX_result_set_type(result, CTX_RESULT_COLLECTION);
  return 1;
}

// Forwards to the shared implementation; its signature has to match the context callback that
// SetUp stores in the region type.
int region_answer(const bContext *C, const char *member, ContextDataResult *result)
{
  return answer_from(region_provider, C, member, result);
}
int area_answer(const bContext *C, const char *member, ContextDataResult *result)
{
  return answer_from(area_provider, C, member, result);
}
int screen_answer(const bContext *C, const char *member, ContextDataResult *result)
{
  return answer_from(screen_provider, C, member, result);
}

// Copies the names out without changing or freeing the list; each link's data has to be a C
// string.
std::vector<std::string> names_of(const ListBase &list)
{
  std::vector<std::string> names;
  for (const LinkData *link = static_cast<const LinkData *>(list.first); link; link = link->next) {
    names.push_back(static_cast<const char *>(link->data));
  }
  return names;
}

// Collects the data pointers in list order; the list still belongs to the caller and must be freed
// there.
std::vector<void *> data_of(const ListBase &list)
{
  std::vector<void *> data;
  for (const ContextCollectionItem *item = static_cast<const ContextCollectionItem *>(list.first);
       item; item = item->next) {
    data.push_back(item->ptr.data);
  }
  return data;
}

// Everything except type and mode is zero. The object lives as long as the returned pointer, so a
// provider table that holds its raw address must not be used after that.
std::unique_ptr<Object> new_object(short type, int mode)
{
  auto ob = std::make_unique<Object>();
  std::memset(ob.get(), 0, sizeof(Object));
  ob->type = type;
  ob->mode = mode;
  return ob;
}

/* A context inside a window with screen, area and region, each with its provider. */
struct ContextTest : testing::Test {
  bContext *C = nullptr;
  Scene scene_record = {};
  bScreen screen = {};
  wmWindow window = {};
  ScrArea area = {};
  ARegion region = {};
  SpaceType area_type = {};
  ARegionType region_type = {};
  // Owns the stores made by push_store_entry and by the store tests; TearDown frees them before
  // counting blocks.
  ListBase stores = {};
  int space = 0; /* the area's active space */
  size_t blocks_before = 0;

  void SetUp() override
  {
    // Taken before the context is created, so the context's own memory is part of the leak check.
    blocks_before = MEM_blocks_in_use();
    calls.clear();
    // The providers outlive a single test; without this reset, answers and callbacks from the
    // previous test, which point to its dead locals, would still be there.
    for (FakeProvider *provider : {&region_provider, &area_provider, &screen_provider}) {
      provider->answers.clear();
      provider->dir = nullptr;
      provider->while_answering = nullptr;
    }
    screen.scene = &scene_record;
    // The screen holds its callback as an untyped pointer, hence the cast; area and region reach
    // theirs through their type records.
    screen.context = reinterpret_cast<void *>(screen_answer);
    window.screen = &screen;
    area.spacetype = CTX_SPACE_VIEW3D;
    area_type.context = area_answer;
    area.type = &area_type;
    // First and last both point at the one fake space, making a list of one whose first element is
    // the active space. Only its address matters.
    area.spacedata = {&space, &space};
    region_type.context = region_answer;
    region.type = &region_type;

    C = CTX_create();
    ASSERT_NE(C, nullptr);
    // Outermost first: setting the window clears area and region, and setting the area clears the
    // region. The window also brings its screen and that screen's scene.
    CTX_set_window(C, &window);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    CTX_store_free_list(&stores);
    CTX_free(C);
    // The hooks are global, so one left set would change the lookups of the next test.
    CTX_hooks = {};
    QKE_rna_hooks = {};
    // Has to come last, after the stores and the context are freed. A list that a test forgets to
    // free shows up here.
    EXPECT_EQ(MEM_blocks_in_use(), blocks_before) << "leaked blocks";
  }
  void push_store_entry(const char *name, void *data)
  {
    const PointerRNA ptr = {nullptr, nullptr, data};
    // Adding may return a new store instead of the previous one, so the context is pointed at the
    // returned store after each entry.
    CTX_set_store(C, CTX_store_add(&stores, name, &ptr));
  }
};

/* -------------------------------------------------------------------- */
/* Lookup */

TEST_F(ContextTest, LastStoreEntryOfANameWins)
{
  int first = 0, second = 0, from_region = 0;
  push_store_entry("active_object", &first);
  push_store_entry("edit_object", &first);
  push_store_entry("active_object", &second);
  region_provider.answers["active_object"] = {1, &from_region, {}};

  // The store holds first, then second, under the same name, and the region offers a third
  // address; only the last store entry may come back.
  EXPECT_EQ(CTX_get_active_object(C), reinterpret_cast<Object *>(&second));
  EXPECT_TRUE(calls.empty()) << "a store answer ends the lookup";
}

TEST_F(ContextTest, ProviderAnswersCombine)
{
  int from_region = 0, from_area = 0, from_screen = 0;
  struct Row {
    const char *name;
    int region, area, screen; /* 0: the member is unknown there */
    int expected;
    void *data;
    std::vector<std::string> calls;
  };
  // 1 ends the walk, while 0 and -1 both pass the request on to the next level. If nobody answers
  // 1, a single -1 is enough to make the total -1, whatever its position: -1, 0, 0 and 0, 0, -1
  // both give -1, but 0, 0, 0 gives 0.
  const Row rows[] = {
      {"region -1, area 1", -1, 1, 0, 1, &from_area, {"region:m", "area:m"}},
      {"region -1 and nobody else", -1, 0, 0, -1, nullptr, {"region:m", "area:m", "screen:m"}},
      {"unknown everywhere", 0, 0, 0, 0, nullptr, {"region:m", "area:m", "screen:m"}},
      {"region 1 ends the walk", 1, 1, 1, 1, &from_region, {"region:m"}},
      {"screen 1 after two -1", -1, -1, 1, 1, &from_screen, {"region:m", "area:m", "screen:m"}},
      {"-1 after 0", 0, 0, -1, -1, nullptr, {"region:m", "area:m", "screen:m"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    calls.clear();
    region_provider.answers.clear();
    area_provider.answers.clear();
    screen_provider.answers.clear();
    // A zero leaves the table without an entry, which is how the fake provider reports an unknown
    // member.
    if (row.region) {
      region_provider.answers["m"] = {row.region, &from_region, {}};
    }
    if (row.area) {
      area_provider.answers["m"] = {row.area, &from_area, {}};
    }
    if (row.screen) {
      screen_provider.answers["m"] = {row.screen, &from_screen, {}};
    }
    ContextDataResult result;
    EXPECT_EQ(CTX_lookup_member(C, "m", &result), row.expected);
    // Compared before the next line, because CTX_get_pointer does a lookup of its own and would
    // add more entries to the log.
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(CTX_get_pointer(C, "m").data, row.data);
  }
}

TEST_F(ContextTest, KnownMemberWithoutValueGivesNoObject)
{
  int from_region = 0;
  // The entry carries a real address on purpose: the getter must still return null because the
  // level answered -1.
  region_provider.answers["active_object"] = {-1, &from_region, {}};
  ContextDataResult result;
  EXPECT_EQ(CTX_lookup_member(C, "active_object", &result), -1);
  EXPECT_EQ(CTX_get_active_object(C), nullptr);
}

TEST_F(ContextTest, ProviderAskingTheContextSkipsItsOwnLevel)
{
  int ob = 0, other_scene = 0;
  area_provider.answers["active_object"] = {1, &ob, {}};
  // Region and area both offer a different scene, so a nested lookup that started too low would
  // return other_scene instead of the context's own scene.
  region_provider.answers["scene"] = {1, &other_scene, {}};
  area_provider.answers["scene"] = {1, &other_scene, {}};
  Scene *seen = nullptr;
  area_provider.while_answering = [&](const bContext *ctx) { seen = CTX_get_scene(ctx); };

  EXPECT_EQ(CTX_get_active_object(C), reinterpret_cast<Object *>(&ob));
  EXPECT_EQ(calls, (std::vector<std::string>{"region:active_object", "area:active_object",
                                             "screen:scene"}))
      << "the nested lookup starts above the area";
  EXPECT_EQ(seen, &scene_record) << "the screen does not know it: the field";

  calls.clear();
  // Asked outside the callback, the same getter begins at the region again and stops there, since
  // the region answers 1.
  EXPECT_EQ(CTX_get_scene(C), reinterpret_cast<Scene *>(&other_scene));
  EXPECT_EQ(calls, (std::vector<std::string>{"region:scene"})) << "the level was restored";
}

TEST_F(ContextTest, ScriptContextAnswersAlone)
{
  int from_region = 0, from_script = 0;
  int dictionary = 0;
  // The region table and the store could both answer; neither may be used while a script context
  // is set.
  region_provider.answers["active_object"] = {1, &from_region, {}};
  push_store_entry("active_object", &from_region);
  CTX_set_script_context(C, &dictionary);

  ContextDataResult result;
  EXPECT_EQ(CTX_lookup_member(C, "active_object", &result), 0)
      << "without the scripting layer the dictionary cannot answer";
  EXPECT_EQ(CTX_get_active_object(C), nullptr);
  // The scene getter falls back to the context's own field when the lookup finds nothing, while
  // the active object has no such fallback.
  EXPECT_EQ(CTX_get_scene(C), &scene_record);
  EXPECT_TRUE(calls.empty());

  // The hook is a plain function pointer, so its lambda cannot capture; a static carries the
  // address in and is set again on every run.
  static void *script_answer;
  script_answer = &from_script;
  CTX_hooks.script_member_get = [](const bContext *ctx, const char *member, ContextDataResult *r) {
    EXPECT_NE(CTX_get_script_context(ctx), nullptr);
    if (std::strcmp(member, "active_object") != 0) {
      return 0;
    }
    r->ptr.data = script_answer;
    return 1;
  };
  EXPECT_EQ(CTX_get_active_object(C), reinterpret_cast<Object *>(&from_script));
  EXPECT_EQ(CTX_get_edit_object(C), nullptr);
  EXPECT_TRUE(calls.empty());

  // Clearing the script context brings the store and the providers back into play; both hold the
  // address of from_region.
  CTX_set_script_context(C, nullptr);
  EXPECT_EQ(CTX_get_active_object(C), reinterpret_cast<Object *>(&from_region));
}

TEST_F(ContextTest, NullContextAndMissingPartsGiveNothing)
{
  EXPECT_EQ(CTX_get_main(nullptr), nullptr);
  EXPECT_EQ(CTX_get_scene(nullptr), nullptr);
  EXPECT_EQ(CTX_get_active_object(nullptr), nullptr);
  EXPECT_EQ(CTX_get_space_data(nullptr), nullptr);
  EXPECT_EQ(CTX_get_mode(nullptr), CTX_MODE_OBJECT);
  EXPECT_STREQ(CTX_get_mode_name(nullptr), "objectmode");
  // Starts with non-null ends pointing at itself, so a null first afterwards proves that the call
  // resets the list even without a context.
  ListBase list = {&list, &list};
  EXPECT_EQ(CTX_get_selected_objects(nullptr, &list), 0);
  EXPECT_EQ(list.first, nullptr);

  // No window, screen or store is set, so each getter has to cope with its missing parent.
  // TearDown frees only the fixture's context, so this one is freed here.
  bContext *bare = CTX_create();
  EXPECT_EQ(CTX_get_scene(bare), nullptr);
  EXPECT_EQ(CTX_get_wm_reports(bare), nullptr);
  EXPECT_EQ(CTX_get_view3d_space(bare), nullptr);
  EXPECT_EQ(CTX_get_tool_settings(bare), nullptr);
  ContextDataResult result;
  EXPECT_EQ(CTX_lookup_member(bare, "active_object", &result), 0);
  EXPECT_EQ(CTX_count_collection_items(bare, CTX_get_selected_objects), 0);
  CTX_free(bare);
}

/* -------------------------------------------------------------------- */
/* Collections and pointers */

TEST_F(ContextTest, CollectionsBelongToTheCaller)
{
  int a = 0, b = 0;
  area_provider.answers["selected_objects"] = {1, nullptr, {&a, &b}};

  ListBase list;
  // The list is not initialized here; the getter fills it. ASSERT stops the test before the list
  // is walked if the call does not return 1.
  ASSERT_EQ(CTX_get_selected_objects(C, &list), 1);
  EXPECT_EQ(data_of(list), (std::vector<void *>{&a, &b}));
  QVI_list_free_links(&list);

  // Counting returns a number and no list, so it has to free its temporary collection itself; the
  // leak check in TearDown covers that.
  EXPECT_EQ(CTX_count_collection_items(C, CTX_get_selected_objects), 2);
  EXPECT_EQ(CTX_count_collection_items(C, CTX_get_visible_bases), 0);
  EXPECT_EQ(CTX_get_selected_bases(C, &list), 0);
  EXPECT_EQ(list.first, nullptr);

  ListBase by_name = CTX_get_collection(C, "selected_objects");
  EXPECT_EQ(data_of(by_name), (std::vector<void *>{&a, &b}));
  QVI_list_free_links(&by_name);

  PointerRNA ptr = {nullptr, nullptr, &a};
  short type = -1;
  ASSERT_EQ(CTX_get_member(C, "selected_objects", &ptr, &list, &type), 1);
  EXPECT_EQ(type, CTX_RESULT_COLLECTION);
  EXPECT_EQ(QVI_list_count(&list), 2);
  QVI_list_free_links(&list);
  // A miss also writes all three outputs: null data, an empty list and type 0, so nothing from the
  // successful call above survives.
  EXPECT_EQ(CTX_get_member(C, "unknown", &ptr, &list, &type), 0);
  EXPECT_EQ(ptr.data, nullptr);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(type, 0);
}

TEST_F(ContextTest, PointerOfTypeChecksTheStructType)
{
  /* Addresses stand in for the data-access layer's struct descriptions. */
  static int object_type, mesh_object_type, scene_type;
  static int ob;
  region_provider.answers["active_object"] = {1, &ob, {}};
  // Gives every pointer the mesh object type, whatever type was passed in; the fake providers pass
  // null. The type addresses are static because this lambda cannot capture.
  QKE_rna_hooks.pointer_make = [](ID *owner, StructRNA *, void *data, PointerRNA *out) {
    *out = {owner, reinterpret_cast<StructRNA *>(&mesh_object_type), data};
  };
  StructRNA *object = reinterpret_cast<StructRNA *>(&object_type);
  StructRNA *mesh_object = reinterpret_cast<StructRNA *>(&mesh_object_type);
  StructRNA *scene = reinterpret_cast<StructRNA *>(&scene_type);

  EXPECT_EQ(CTX_get_pointer_of_type(C, "active_object", mesh_object).data, &ob);
  EXPECT_EQ(CTX_get_pointer_of_type(C, "active_object", object).data, nullptr)
      << "without the data-access layer a type derives only from itself";

  // Knows one derivation besides identity: mesh object from object. Asking for an object therefore
  // now succeeds, and asking for a scene still fails.
  QKE_rna_hooks.struct_derives_from = [](const StructRNA *type, const StructRNA *base) {
    return int(base == type || (type == reinterpret_cast<StructRNA *>(&mesh_object_type) &&
                                base == reinterpret_cast<StructRNA *>(&object_type)));
  };
  EXPECT_EQ(CTX_get_pointer_of_type(C, "active_object", object).data, &ob);
  EXPECT_EQ(CTX_get_pointer_of_type(C, "active_object", scene).data, nullptr);

  // The provider still answers 1 and the requested type is the one the hook assigns, so only the
  // null data can make the result empty.
  region_provider.answers["active_object"] = {1, nullptr, {}};
  EXPECT_EQ(CTX_get_pointer_of_type(C, "active_object", mesh_object).data, nullptr)
      << "no data, no answer";
}

TEST_F(ContextTest, ResultPointersWithoutTheDataAccessLayer)
{
  ID id = {};
  int data = 0;
  // Zeroed because the list add further down appends to result.list, which has to start out empty.
  ContextDataResult result = {};
  CTX_result_set_id_pointer(&result, &id);
  EXPECT_EQ(result.ptr.owner_id, &id);
  EXPECT_EQ(result.ptr.data, &id);
  EXPECT_EQ(result.ptr.type, nullptr) << "only the data-access layer types a block";

  StructRNA *type = reinterpret_cast<StructRNA *>(&data);
  CTX_result_set_pointer(&result, &id, type, &data);
  EXPECT_EQ(result.ptr.owner_id, &id);
  EXPECT_EQ(result.ptr.type, type);
  EXPECT_EQ(result.ptr.data, &data);

  CTX_data_id_list_add(&result, &id);
  ASSERT_NE(result.list.first, nullptr);
  // Each item is a single guarded block of exactly this size, so freeing the links releases it
  // completely.
  EXPECT_EQ(MEM_block_length(result.list.first), sizeof(ContextCollectionItem));
  EXPECT_EQ(static_cast<ContextCollectionItem *>(result.list.first)->ptr.data, &id);
  QVI_list_free_links(&result.list);

  EXPECT_EQ(strings_equal("scene", "scene"), 1);
  EXPECT_EQ(strings_equal("scene", "scenes"), 0);
  EXPECT_EQ(strings_equal(nullptr, "scene"), 0);
  EXPECT_EQ(CTX_member_is_listing_request(""), 1);
  EXPECT_EQ(CTX_member_is_listing_request("a"), 0);
}

TEST_F(ContextTest, MemberNamesSkipSceneAndRepeats)
{
  static const char *const region_names[] = {"selected_objects", "active_object", nullptr};
  static const char *const area_names[] = {"scene", "edit_object", "selected_objects", nullptr};
  region_provider.dir = region_names;
  area_provider.dir = area_names;
  push_store_entry("active_object", nullptr);
  push_store_entry("scene", nullptr);

  // The store comes first and gives active_object, its scene being skipped. The region adds
  // selected_objects, as active_object is a repeat. The area adds edit_object, as scene is skipped
  // and selected_objects is a repeat. The screen has no names to add.
  ListBase names = CTX_get_member_names(C);
  EXPECT_EQ(names_of(names),
            (std::vector<std::string>{"active_object", "selected_objects", "edit_object"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"region:", "area:", "screen:"}));
  QVI_list_free_links(&names);
}

/* -------------------------------------------------------------------- */
/* Store stack */

TEST_F(ContextTest, StoreAddCopiesAUsedStore)
{
  int a = 0, b = 0;
  const PointerRNA ptr_a = {nullptr, nullptr, &a}, ptr_b = {nullptr, nullptr, &b};
  bContextStore *first = CTX_store_add(&stores, "a", &ptr_a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CTX_store_add(&stores, "b", &ptr_b), first) << "an unused store takes more entries";
  EXPECT_EQ(QVI_list_count(&first->entries), 2);

  // Set by hand to mark the store as taken. The next add must then build a new store holding
  // copies of a and b followed by c, and leave this one with its two entries.
  first->used = 1;
  bContextStore *second = CTX_store_add(&stores, "c", &ptr_a);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(stores.last, second);
  EXPECT_EQ(QVI_list_count(&first->entries), 2) << "the used store is left as it was";
  ListBase entry_names = {};
  for (bContextStoreEntry *entry = static_cast<bContextStoreEntry *>(second->entries.first); entry;
       entry = entry->next) {
    // The temporary link only points at the name inside the entry, so the names are compared
    // before anything frees the stores.
    QVI_list_push_back(&entry_names, QVI_genericNodeN(entry->name));
  }
  EXPECT_EQ(names_of(entry_names), (std::vector<std::string>{"a", "b", "c"}));
  QVI_list_free_links(&entry_names);
  EXPECT_NE(second->entries.first, first->entries.first) << "entries are copies";

  // An overlong name is cut, not refused: 200 characters go in and 127 are kept.
  const std::string long_name(200, 'n');
  bContextStore *store = CTX_store_add(&stores, long_name.c_str(), &ptr_a);
  const bContextStoreEntry *entry = static_cast<const bContextStoreEntry *>(store->entries.last);
  EXPECT_EQ(std::string(entry->name), std::string(127, 'n'));
}

/* -------------------------------------------------------------------- */
/* Fields and derived getters */

TEST_F(ContextTest, SettersClearWhatLiesBelow)
{
  bScreen sceneless = {};
  wmWindow other = {};
  other.screen = &sceneless;
  // SetUp has already set area and region, so the nulls below come from this call and not from an
  // untouched context.
  CTX_set_window(C, &other);
  EXPECT_EQ(CTX_get_screen(C), &sceneless);
  EXPECT_EQ(CTX_get_scene(C), nullptr) << "a screen without scene leaves the scene unset";
  EXPECT_EQ(CTX_get_area(C), nullptr);
  EXPECT_EQ(CTX_get_region(C), nullptr);

  CTX_set_window(C, &window);
  EXPECT_EQ(CTX_get_scene(C), &scene_record);
  CTX_set_window(C, nullptr);
  EXPECT_EQ(CTX_get_screen(C), nullptr);
  EXPECT_EQ(CTX_get_scene(C), nullptr);

  CTX_set_screen(C, &screen);
  EXPECT_EQ(CTX_get_scene(C), &scene_record);
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);
  CTX_set_menu_region(C, &region);
  // Setting the area that is already current still clears the region; there is no shortcut for an
  // equal area, unlike for an equal window manager.
  CTX_set_area(C, &area);
  EXPECT_EQ(CTX_get_region(C), nullptr);
  EXPECT_EQ(CTX_get_menu_region(C), &region) << "only its own setter changes it";

  wmWindowManager wm = {};
  CTX_set_window(C, &window);
  // The context had no manager before, so this counts as a change and drops the window just set,
  // along with its screen.
  CTX_set_window_manager(C, &wm);
  EXPECT_EQ(CTX_get_window(C), nullptr);
  EXPECT_EQ(CTX_get_screen(C), nullptr);
  // The getter returns the address of the manager's own report list, not a copy.
  EXPECT_EQ(CTX_get_wm_reports(C), &wm.reports);
  CTX_set_window(C, &window);
  CTX_set_area(C, &area);
  CTX_set_window_manager(C, &wm);
  EXPECT_EQ(CTX_get_window(C), &window) << "the same manager keeps its window";
  EXPECT_EQ(CTX_get_area(C), &area);
  wmWindowManager other_wm = {};
  CTX_set_window_manager(C, &other_wm);
  EXPECT_EQ(CTX_get_window(C), nullptr);
  EXPECT_EQ(CTX_get_area(C), nullptr);

  int main_record = 0;
  CTX_set_main(C, reinterpret_cast<Main *>(&main_record));
  EXPECT_EQ(CTX_get_main(C), reinterpret_cast<Main *>(&main_record));
  CTX_set_script_started(C, 1);
  EXPECT_EQ(CTX_get_script_started(C), 1);
}

TEST_F(ContextTest, SpaceGettersMatchTheAreaType)
{
  struct Row {
    const char *name;
    int spacetype;
    void *(*getter)(const bContext *);
  };
// Stringizes the getter for the trace and wraps it in a lambda returning void pointer, since the
// getters return different pointer types and the table needs one signature.
#define SPACE_ROW(getter, type)                                                                    \
  {                                                                                                \
#getter, type, [](const bContext *c) -> void * { return getter(c); }                           \
  }
  const Row rows[] = {
      SPACE_ROW(CTX_get_view3d_space, 1),     SPACE_ROW(CTX_get_graph_space, 2),
      SPACE_ROW(CTX_get_outliner_space, 3),   SPACE_ROW(CTX_get_properties_space, 4),
      SPACE_ROW(CTX_get_file_space, 5),       SPACE_ROW(CTX_get_image_space, 6),
      SPACE_ROW(CTX_get_sequencer_space, 8),  SPACE_ROW(CTX_get_text_space, 9),
      SPACE_ROW(CTX_get_dopesheet_space, 12), SPACE_ROW(CTX_get_nla_space, 13),
      SPACE_ROW(CTX_get_timeline_space, 15),  SPACE_ROW(CTX_get_node_space, 16),
      SPACE_ROW(CTX_get_logic_space, 17),     SPACE_ROW(CTX_get_console_space, 18),
  };
#undef SPACE_ROW
  // Crosses every area type with every getter, 14 by 14. The types are distinct, so in each round
  // exactly one getter may return the space and the other 13 must return null.
  for (const Row &area_row : rows) {
    SCOPED_TRACE(area_row.name);
    area.spacetype = char(area_row.spacetype);
    for (const Row &getter_row : rows) {
      void *expected = (getter_row.spacetype == area_row.spacetype) ? &space : nullptr;
      EXPECT_EQ(getter_row.getter(C), expected) << getter_row.name;
    }
  }
  area.spacetype = 7; /* the info window has no getter */
  EXPECT_EQ(CTX_get_space_data(C), &space);
}

TEST_F(ContextTest, RegionDataAndToolSettings)
{
  int view3d_data = 0, tool_settings = 0;
  region.regiondata = &view3d_data;
  EXPECT_EQ(CTX_get_region_data(C), &view3d_data);
  EXPECT_EQ(CTX_get_view3d_region_data(C), reinterpret_cast<RegionView3D *>(&view3d_data));
  // The 3D view getter checks the area's type and refuses, though the region data is unchanged;
  // the general getter does not look at the type.
  area.spacetype = CTX_SPACE_IMAGE;
  EXPECT_EQ(CTX_get_view3d_region_data(C), nullptr);
  EXPECT_EQ(CTX_get_region_data(C), &view3d_data);

  scene_record.toolsettings = reinterpret_cast<ToolSettings *>(&tool_settings);
  EXPECT_EQ(CTX_get_tool_settings(C), scene_record.toolsettings);
  // Its tool settings are null. The region's answer outranks the context's own scene, so the
  // settings set just above must no longer be returned.
  Scene provided = {};
  region_provider.answers["scene"] = {1, &provided, {}};
  EXPECT_EQ(CTX_get_tool_settings(C), nullptr) << "the settings of the scene the lookup finds";
}

/* -------------------------------------------------------------------- */
/* Mode */

TEST_F(ContextTest, ModeFromEditObjectOrActiveObject)
{
  struct Row {
    const char *name;
    int edit_type;   /* -1: no edit object */
    int active_mode; /* -1: no active object */
    int expected;
    const char *expected_name;
  };
  // An edit object decides alone by its type; an empty one gives 13 although the active object has
  // the pose bit 0x40. Otherwise the active object's mode bits are tested in a fixed order: 0x40
  // with 0x02 gives 7, and 0x08 with 0x04 gives 9. Bits without a mode, such as 0x01 with 0x80,
  // give 13.
  const Row rows[] = {
      {"mesh edit", OB_MESH, -1, 0, "mesh_edit"},
      {"curve edit", OB_CURVE, -1, 1, "curve_edit"},
      {"surface edit", OB_SURFACE, -1, 2, "surface_edit"},
      {"text edit", OB_TEXT, -1, 3, "text_edit"},
      {"armature edit", OB_ARMATURE, -1, 4, "armature_edit"},
      {"metaball edit", OB_META, -1, 5, "mball_edit"},
      {"lattice edit", OB_LATTICE, -1, 6, "lattice_edit"},
      {"empty edit object ignores the active object", OB_EMPTY, 0x40, 13, "objectmode"},
      {"pose beats sculpt", -1, 0x40 | 0x02, 7, "posemode"},
      {"sculpt", -1, 0x02, 8, "sculpt_mode"},
      {"weight paint beats vertex paint", -1, 0x08 | 0x04, 9, "weightpaint"},
      {"vertex paint", -1, 0x04, 10, "vertexpaint"},
      {"texture paint", -1, 0x10, 11, "texturepaint"},
      {"particle edit", -1, 0x20, 12, "particlemode"},
      {"object mode", -1, 0, 13, "objectmode"},
      {"other bits", -1, 0x01 | 0x80, 13, "objectmode"},
      {"nothing active", -1, -1, 13, "objectmode"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    region_provider.answers.clear();
    calls.clear();
    // Both objects are made in every round, even from a -1, but one is put in the table only when
    // its column is not -1. They live until the round ends, and the table is cleared before the
    // next one uses it.
    std::unique_ptr<Object> edit = new_object(short(row.edit_type), 0);
    std::unique_ptr<Object> active = new_object(OB_MESH, row.active_mode);
    if (row.edit_type >= 0) {
      region_provider.answers["edit_object"] = {1, edit.get(), {}};
    }
    if (row.active_mode >= 0) {
      region_provider.answers["active_object"] = {1, active.get(), {}};
    }
    EXPECT_EQ(CTX_get_mode(C), row.expected);
    EXPECT_STREQ(CTX_get_mode_name(C), row.expected_name);
    // The fake region logs a request even for a member it does not know, so a count of zero proves
    // that the active object was not looked up at all.
    if (row.edit_type >= 0) {
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "region:active_object"), 0);
    }
  }
}

} // namespace
