/* First creation of the members of one ID-property group, each through IDP_group_replace (as
 * scripts and the data-access layer store a new property), at 1,000, 10,000 and 100,000 members;
 * beside the bare list appends without a name check as the floor, a std::map keyed by the names
 * (insert_or_assign), and a RapidJSON object set by name (FindMember, then AddMember). */

#include "QKE_idprop.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "idprop_types.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> member_names(int count)
{
  std::vector<std::string> names;
  names.reserve(size_t(count));
  char name[32];
  for (int i = 0; i < count; i++) {
    std::snprintf(name, sizeof(name), "prop_%d", i);
    names.emplace_back(name);
  }
  return names;
}

IDProperty *new_int(const std::string &name, int i)
{
  IDPropertyTemplate value = {};
  value.i = i;
  return IDP_create(IDP_INT, value, name.c_str());
}

IDProperty *new_group()
{
  IDPropertyTemplate none = {};
  return IDP_create(IDP_GROUP, none, "bench group");
}

/* Makes a group of count members, each placed by add(group, member), and frees it untimed. */
template <typename Add> void make_groups(benchmark::State &state, Add add)
{
  const std::vector<std::string> names = member_names(int(state.range(0)));
  for (auto _ : state) {
    IDProperty *group = new_group();
    for (size_t i = 0; i < names.size(); i++) {
      add(group, new_int(names[i], int(i)));
    }
    benchmark::DoNotOptimize(group->len);
    state.PauseTiming();
    IDP_free_property(group);
    state.ResumeTiming();
  }
}

void bm_idprop_group_replace(benchmark::State &state)
{
  make_groups(state,
              [](IDProperty *group, IDProperty *member) { IDP_group_replace(group, member); });
}

/* The floor: the same members made and appended, nothing searched. */
void bm_idprop_list_append(benchmark::State &state)
{
  make_groups(state, [](IDProperty *group, IDProperty *member) {
    QVI_list_push_back(&group->data.group, member);
    group->len++;
  });
}

void bm_std_map_insert_or_assign(benchmark::State &state)
{
  const std::vector<std::string> names = member_names(int(state.range(0)));
  for (auto _ : state) {
    std::map<std::string, int> group;
    for (size_t i = 0; i < names.size(); i++) {
      group.insert_or_assign(names[i], int(i));
    }
    benchmark::DoNotOptimize(group.size());
    state.PauseTiming();
    group.clear();
    state.ResumeTiming();
  }
}

void bm_rapidjson_set_member(benchmark::State &state)
{
  const std::vector<std::string> names = member_names(int(state.range(0)));
  for (auto _ : state) {
    rapidjson::Document group(rapidjson::kObjectType);
    auto &alloc = group.GetAllocator();
    for (size_t i = 0; i < names.size(); i++) {
      auto found = group.FindMember(names[i].c_str());
      if (found != group.MemberEnd()) {
        found->value.SetInt(int(i));
      } else {
        group.AddMember(rapidjson::Value(names[i].c_str(), alloc), rapidjson::Value(int(i)),
                        alloc);
      }
    }
    benchmark::DoNotOptimize(group.MemberCount());
  }
}

} // namespace

BENCHMARK(bm_idprop_group_replace)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_idprop_list_append)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_std_map_insert_or_assign)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
/* Quadratic (a linear search per name): 100,000 would take minutes. */
BENCHMARK(bm_rapidjson_set_member)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
