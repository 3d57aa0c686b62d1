/* Data access: a property found by identifier, and a three-step data path resolved, side by
 * side with RTTR's type::get_property and RapidJSON's Pointer::Get over the same shapes. */
#include "RNA_access.h"
#include "rna_internal.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rttr/registration>

namespace
{

/* A record with as many named members as the looked-up data-access type has. */
struct Shape {
  int array_length = 0, precision = 3;
  // "default" is a C++ keyword, so this member is default_value here and takes the name "default"
  // only when registered below.
  float default_value = 0, hard_min = 0, hard_max = 1, soft_min = 0, soft_max = 1, step = 10;
  int identifier = 0, name = 0, description = 0, type = 0, subtype = 0, unit = 0;
};

} // namespace

// Runs during static initialisation, so the properties exist before any benchmark asks for one.
// Lookup goes by these strings, not the member names: without "precision" here,
// BM_RTTR_GetProperty would time a failed search and still report a result.
RTTR_REGISTRATION
{
  rttr::registration::class_<Shape>("Shape")
      .property("array_length", &Shape::array_length)
      .property("default", &Shape::default_value)
      .property("hard_min", &Shape::hard_min)
      .property("hard_max", &Shape::hard_max)
      .property("soft_min", &Shape::soft_min)
      .property("soft_max", &Shape::soft_max)
      .property("step", &Shape::step)
      .property("precision", &Shape::precision)
      .property("identifier", &Shape::identifier)
      .property("name", &Shape::name)
      .property("description", &Shape::description)
      .property("type", &Shape::type)
      .property("subtype", &Shape::subtype)
      .property("unit", &Shape::unit);
}

static void BM_RNA_LookupByIdentifier(benchmark::State &state)
{
  RNA_init();
  // The type searched is the one describing float properties, and the data pointer is the first
  // entry of that type's own property list.
  PointerRNA ptr = {nullptr, &RNA_FloatProperty, RNA_FloatProperty.cont.properties.first};
  for (auto _ : state) {
    benchmark::DoNotOptimize(RNA_struct_lookup_property(&ptr, "precision"));
  }
  RNA_shutdown();
}
BENCHMARK(BM_RNA_LookupByIdentifier);

static void BM_RTTR_GetProperty(benchmark::State &state)
{
  // The type handle is fetched once, leaving only the search by name in the timed loop.
  rttr::type type = rttr::type::get<Shape>();
  for (auto _ : state) {
    rttr::property prop = type.get_property("precision");
    benchmark::DoNotOptimize(prop);
  }
}
BENCHMARK(BM_RTTR_GetProperty);

static void BM_RNA_ResolvePath3(benchmark::State &state)
{
  RNA_init();
  // RNA_IntProperty, itself a type description, is the data here, read as an RNA_Struct. The path
  // can therefore step from it to its base, then to that base's name_property, then to identifier.
  PointerRNA ptr = {nullptr, &RNA_Struct, &RNA_IntProperty};
  for (auto _ : state) {
    PointerRNA r_ptr;
    PropertyRNA *r_prop;
    benchmark::DoNotOptimize(
        RNA_path_resolve_to_property(&ptr, "base.name_property.identifier", &r_ptr, &r_prop));
    benchmark::DoNotOptimize(r_prop);
  }
  RNA_shutdown();
}
BENCHMARK(BM_RNA_ResolvePath3);

static rapidjson::Document rapidjson_shape()
{
  rapidjson::Document doc;
  // The adjacent raw strings join into one JSON text, nested to mirror the path in
  // BM_RNA_ResolvePath3: base, name_property, identifier.
  doc.Parse(R"({"identifier":"IntProperty","name":"Int Definition",)"
            R"("base":{"identifier":"Property","name":"Property Definition",)"
            R"("name_property":{"identifier":"identifier","name":"Identifier"}}})");
  return doc;
}

static void BM_RapidJSON_PointerGet3(benchmark::State &state)
{
  rapidjson::Document doc = rapidjson_shape();
  // The path is split into tokens here, outside the loop, so each iteration only walks the tree.
  rapidjson::Pointer pointer("/base/name_property/identifier");
  for (auto _ : state) {
    benchmark::DoNotOptimize(pointer.Get(doc));
  }
}
BENCHMARK(BM_RapidJSON_PointerGet3);

/* The same with the pointer text parsed every time, as a data path is. */
static void BM_RapidJSON_PointerParseAndGet3(benchmark::State &state)
{
  rapidjson::Document doc = rapidjson_shape();
  for (auto _ : state) {
    // The temporary pointer is built and destroyed in each iteration, but the result points into
    // doc and outlives it.
    benchmark::DoNotOptimize(rapidjson::Pointer("/base/name_property/identifier").Get(doc));
  }
}
BENCHMARK(BM_RapidJSON_PointerParseAndGet3);

BENCHMARK_MAIN();
