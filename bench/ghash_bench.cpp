/* GHash insert + lookup against std::unordered_map and tsl::robin_map using
 * the same hash functions. Every run builds a table from empty, inserts all
 * keys, looks every key up in a shuffled order, and frees the table. The sum of
 * the values found is each side's answer; every side's is compared with
 * std::unordered_map's, worked out once. */
#include "QVI_ghash.h"

#include <benchmark/benchmark.h>
#ifdef QV_HAVE_ROBIN_MAP
#include <tsl/robin_map.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// Each timed iteration makes this many inserts and as many lookups.
constexpr size_t kKeys = 1000000;

/* The callbacks' formulas as inline functors, the strongest form of the same hash. */
struct PtrHash {
  // Keeps only the low 32 bits of the address. The records span 32,000,000 bytes, less than 2^32,
  // so no two of the keys get the same hash value.
  size_t operator()(const void *key) const { return unsigned(uintptr_t(key)); }
};
// Multiplies by 37 and adds each byte: "OB" gives 79 * 37 + 66 = 2989, and an empty string gives
// 0. Unsigned overflow simply wraps, and reading unsigned char keeps bytes above 127 positive.
struct StrHash {
  size_t operator()(const char *key) const
  {
    unsigned int h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; p++) {
      h = h * 37 + *p;
    }
    return h;
  }
};
// Without this the maps would compare the char pointers themselves, and each lookup through a
// separate copy would miss.
struct StrEqual {
  bool operator()(const char *a, const char *b) const { return std::strcmp(a, b) == 0; }
};

/* 1M records of 32 bytes, like the small structs whose addresses key most tables. */
struct Record {
  // The contents are never read; only the address of each record serves as a key.
  char bytes[32];
};

// The records are allocated at full size in the constructor and must never be resized, since both
// orders hold their addresses.
struct PtrKeys {
  std::vector<Record> records;
  std::vector<const void *> insert_order;
  std::vector<const void *> lookup_order;
  PtrKeys() : records(kKeys)
  {
    for (const Record &r : records) {
      insert_order.push_back(&r);
    }
    lookup_order = insert_order;
    // The fixed seed gives the same sequence of lookups to each table. Shuffling keeps lookups
    // from walking the records in memory order.
    std::shuffle(lookup_order.begin(), lookup_order.end(), std::mt19937(1));
  }
};

/* Names like a document's: "OB" prefix, a base word and a number. Lookups use
 * separate copies so no comparison can succeed on pointer identity. */
struct StrKeys {
  // Owns the characters the insert pointers refer to. Both string vectors are complete before any
  // c_str is taken, because a growing vector moves its strings, and short strings carry their
  // characters inside the moved object.
  std::vector<std::string> storage;
  std::vector<std::string> copies;
  std::vector<const char *> insert_order;
  std::vector<const char *> lookup_order;
  StrKeys()
  {
    const char *bases[] = {"Cube", "Sphere", "Lamp", "Camera", "Armature", "Bone", "Material"};
    char name[64];
    // The base word repeats after seven names, but the index keeps each name unique: 1 gives
    // "OBSphere.1" and 8 gives "OBSphere.8". The longest, such as "OBArmature.999999", fits easily
    // in the buffer.
    for (size_t i = 0; i < kKeys; i++) {
      std::snprintf(name, sizeof(name), "OB%s.%zu", bases[i % 7], i);
      storage.emplace_back(name);
    }
    copies = storage;
    // Shuffles indices, not strings, so copies stays in creation order and only the order of the
    // lookup pointers changes.
    std::vector<size_t> order(kKeys);
    for (size_t i = 0; i < kKeys; i++) {
      order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(2));
    for (size_t i = 0; i < kKeys; i++) {
      insert_order.push_back(storage[i].c_str());
      lookup_order.push_back(copies[order[i]].c_str());
    }
  }
};

// Built once on first use. The benchmarks fetch the keys before their timed loop starts, so making
// them is not measured.
const PtrKeys &ptr_keys()
{
  static const PtrKeys keys;
  return keys;
}
const StrKeys &str_keys()
{
  static const StrKeys keys;
  return keys;
}

template <typename Map, typename Key>
uintptr_t insert_and_sum(const std::vector<Key> &insert_order, const std::vector<Key> &lookup_order)
{
  // Starts empty with no reserve, so growing and rehashing are part of the measured time. It is
  // destroyed on return, which puts the freeing in there too.
  Map map;
  for (size_t i = 0; i < insert_order.size(); i++) {
    // Values start at 1, so no stored value is null and a found key always adds something to the
    // sum. With all keys found the sum is 1,000,000 * 1,000,001 / 2 = 500,000,500,000.
    map.emplace(insert_order[i], reinterpret_cast<void *>(i + 1));
  }
  uintptr_t sum = 0;
  for (Key key : lookup_order) {
    auto it = map.find(key);
    // A missing key adds 0, which leaves the sum short and makes check_sum report it.
    sum += (it == map.end()) ? 0 : uintptr_t(it->second);
  }
  return sum;
}

/* std::unordered_map's answer for the pointer keys and for the string keys. */
uintptr_t peer_sum(const void *)
{
  // The parameter only selects the overload by key type; its value is ignored. The static keeps
  // the sum after the first call.
  static const uintptr_t sum = insert_and_sum<std::unordered_map<const void *, void *, PtrHash>>(
      ptr_keys().insert_order, ptr_keys().lookup_order);
  return sum;
}
uintptr_t peer_sum(const char *)
{
  static const uintptr_t sum =
      insert_and_sum<std::unordered_map<const char *, void *, StrHash, StrEqual>>(
          str_keys().insert_order, str_keys().lookup_order);
  return sum;
}

template <typename Key> void check_sum(benchmark::State &state, uintptr_t sum)
{
  // Key() is a null pointer of the key type. It picks the void or char overload of peer_sum and is
  // never read through.
  if (sum != peer_sum(Key())) {
    state.SkipWithError("the lookups found other values than std::unordered_map's");
  }
}

template <typename Key>
void run_ghash(benchmark::State &state, const std::vector<Key> &insert_order,
               const std::vector<Key> &lookup_order, GHashHashFP hashfp, GHashCmpFP cmpfp)
{
  // Declared outside the loop so that the last iteration's sum is still there for the check.
  uintptr_t sum = 0;
  for (auto _ : state) {
    GHash *gh = QVI_ghash_create(hashfp, cmpfp, "bench ghash");
    for (size_t i = 0; i < insert_order.size(); i++) {
      // The table takes plain void pointers, so const is cast away to pass the key.
      QVI_ghash_insert(gh, const_cast<void *>(static_cast<const void *>(insert_order[i])),
                       reinterpret_cast<void *>(i + 1));
    }
    // Starts again from zero in each iteration; otherwise the sums of several runs would add up
    // and fail the check.
    sum = 0;
    for (Key key : lookup_order) {
      sum += uintptr_t(QVI_ghash_lookup(gh, key));
    }
    benchmark::DoNotOptimize(sum);
    // No free callbacks are given: the keys belong to PtrKeys or StrKeys and are used again, and
    // the values are numbers stored as pointers.
    QVI_ghash_delete(gh, nullptr, nullptr);
  }
  // After the timed loop, because the first call for a key type has to build the reference map.
  check_sum<Key>(state, sum);
  // Counts an insert and a lookup for each key, so 2,000,000 items per iteration.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(2 * insert_order.size()));
}

// Callers name Map and let Key be deduced from the order vectors. Building, filling, reading and
// freeing the map all happen inside insert_and_sum.
template <typename Map, typename Key>
void run_map(benchmark::State &state, const std::vector<Key> &insert_order,
             const std::vector<Key> &lookup_order)
{
  uintptr_t sum = 0;
  for (auto _ : state) {
    sum = insert_and_sum<Map>(insert_order, lookup_order);
    benchmark::DoNotOptimize(sum);
  }
  check_sum<Key>(state, sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(2 * insert_order.size()));
}

void BM_PtrKeys_GHash(benchmark::State &state)
{
  const PtrKeys &k = ptr_keys();
  // The hash and compare callbacks must suit the key type: addresses here, string contents in the
  // StrKeys benchmark.
  run_ghash(state, k.insert_order, k.lookup_order, QVI_ghash_ptr_hash, QVI_ghash_ptr_compare);
}
void BM_PtrKeys_StdUnorderedMap(benchmark::State &state)
{
  const PtrKeys &k = ptr_keys();
  // The default equality compares addresses, which is right here because both orders hold the same
  // pointers.
  run_map<std::unordered_map<const void *, void *, PtrHash>>(state, k.insert_order, k.lookup_order);
}
#ifdef QV_HAVE_ROBIN_MAP
void BM_PtrKeys_TslRobinMap(benchmark::State &state)
{
  const PtrKeys &k = ptr_keys();
  run_map<tsl::robin_map<const void *, void *, PtrHash>>(state, k.insert_order, k.lookup_order);
}
/* Power-of-two masks see only the low bits, which record addresses share;
 * the prime policy indexes by modulo as GHash does. */
void BM_PtrKeys_TslRobinMapPrime(benchmark::State &state)
{
  const PtrKeys &k = ptr_keys();
  run_map<tsl::robin_map<const void *, void *, PtrHash, std::equal_to<const void *>,
                         std::allocator<std::pair<const void *, void *>>, false,
                         tsl::rh::prime_growth_policy>>(state, k.insert_order, k.lookup_order);
}
#endif

void BM_StrKeys_GHash(benchmark::State &state)
{
  const StrKeys &k = str_keys();
  run_ghash(state, k.insert_order, k.lookup_order, QVI_ghash_str_hash, QVI_ghash_str_compare);
}
void BM_StrKeys_StdUnorderedMap(benchmark::State &state)
{
  const StrKeys &k = str_keys();
  // Needs both functors, since the lookup strings are copies at other addresses.
  run_map<std::unordered_map<const char *, void *, StrHash, StrEqual>>(state, k.insert_order,
                                                                       k.lookup_order);
}
#ifdef QV_HAVE_ROBIN_MAP
void BM_StrKeys_TslRobinMap(benchmark::State &state)
{
  const StrKeys &k = str_keys();
  run_map<tsl::robin_map<const char *, void *, StrHash, StrEqual>>(state, k.insert_order,
                                                                   k.lookup_order);
}
void BM_StrKeys_TslRobinMapPrime(benchmark::State &state)
{
  const StrKeys &k = str_keys();
  run_map<tsl::robin_map<const char *, void *, StrHash, StrEqual,
                         std::allocator<std::pair<const char *, void *>>, false,
                         tsl::rh::prime_growth_policy>>(state, k.insert_order, k.lookup_order);
}
#endif

} // namespace

BENCHMARK(BM_PtrKeys_GHash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PtrKeys_StdUnorderedMap)->Unit(benchmark::kMillisecond);
#ifdef QV_HAVE_ROBIN_MAP
// Registered under the same condition that compiles the functions, so a build without the robin
// map refers to none of them.
BENCHMARK(BM_PtrKeys_TslRobinMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PtrKeys_TslRobinMapPrime)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_StrKeys_GHash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrKeys_StdUnorderedMap)->Unit(benchmark::kMillisecond);
#ifdef QV_HAVE_ROBIN_MAP
BENCHMARK(BM_StrKeys_TslRobinMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrKeys_TslRobinMapPrime)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
