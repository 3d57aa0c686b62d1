/* The name index of the current main database's lists.
 *
 * A cache beside the data, in guarded blocks of its own tags ("qke_NameIndex" and the "name
 * index ..." tables), so that an index outliving its main database shows as a leak. Per list:
 * every block it holds with the name it had when last seen, the numbers in use per stem (with
 * how many local blocks are named exactly the stem or the stem and the number as naming writes
 * it), the count of every other exact name, and the local blocks in sorted order. Naming a new
 * block touches no table keyed by block or by whole name. The order is only used while the
 * list is sorted up to its first library block (as the kernel keeps it); the sorted place of a
 * block is then the first local block after it in that order. */

#include "id_name_index.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"

#include "QVI_listbase.h"
#include "QVI_string.h"

#include "MEM_Allocator.h"
#include "MEM_guardedalloc.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

struct TablesTag {
  static constexpr const char *name = "name index tables";
};
template <typename T> using Vector = std::vector<T, MEM_Allocator<T, TablesTag>>;
constexpr const char *ENTRIES_TAG = "name index entries";
constexpr const char *ORDER_TAG = "name index order";

/* Name text after the two code bytes, terminator included. */
constexpr size_t NAME_TEXT = MAX_ID_NAME_LEN + 1;
constexpr size_t NAME_FULL = sizeof(ID::name);

/* Zero past the text, so that keys compare whole: strcmp's cost depended on where in its page
 * a key happened to lie. */
struct NameKey {
  char text[NAME_TEXT] = {};
  NameKey() = default;
  explicit NameKey(const char *name) { QVI_str_copy_bounded(text, name, sizeof(text)); }
  bool operator==(const NameKey &other) const
  {
    return std::memcmp(text, other.text, sizeof(text)) == 0;
  }
};

struct NameKeyHash {
  size_t operator()(const NameKey &key) const
  {
    return std::hash<std::string_view>()(std::string_view(key.text));
  }
};

struct PointerHash {
  size_t operator()(const ID *id) const { return size_t(reinterpret_cast<uintptr_t>(id) >> 4); }
};

/* One array probed linearly: a lookup touches one or two cache lines where a node-based map
 * chases a pointer per entry, which decides the speed once the index outgrows the cache.
 * Removal shifts the rest of the run back, so no tombstones build up. */
template <typename K, typename V, typename H> class FlatMap {
 public:
  struct Slot {
    K key{};
    V value{};
    uint32_t hash = 0; /* enough to home and to skip most unequal keys */
    bool used = false;
  };

  size_t size() const { return count_; }

  template <typename F> void for_each(F f) const
  {
    for (const Slot &slot : slots_) {
      if (slot.used) {
        f(slot.key, slot.value);
      }
    }
  }

  void reserve(size_t count)
  {
    size_t capacity = 16;
    while (capacity * 3 < count * 4) {
      capacity *= 2;
    }
    if (capacity > slots_.size()) {
      rehash(capacity);
    }
  }

  Slot *find(const K &key)
  {
    return find_hashed(uint32_t(H()(key)), [&](const K &held) { return held == key; });
  }

  /* The slot of key, made with a default value when missing; second: whether it was made. */
  std::pair<Slot *, bool> find_or_add(const K &key)
  {
    auto found = find_or_add_hashed(uint32_t(H()(key)),
                                    [&](const K &held) { return held == key; });
    if (found.second) {
      found.first->key = key;
    }
    return found;
  }

  /* As find, for a key that stands for what is looked up: same tells whether a held key is
   * the one. */
  template <typename Same> Slot *find_hashed(uint32_t hash, Same same)
  {
    if (count_ == 0) {
      return nullptr;
    }
    for (size_t i = home(hash);; i = (i + 1) & mask_) {
      Slot &slot = slots_[i];
      if (!slot.used) {
        return nullptr;
      }
      if (slot.hash == hash && same(slot.key)) {
        return &slot;
      }
    }
  }

  /* As find_or_add; a made slot's key is left for the caller to set. */
  template <typename Same> std::pair<Slot *, bool> find_or_add_hashed(uint32_t hash, Same same)
  {
    if ((count_ + 1) * 4 > slots_.size() * 3) {
      rehash(slots_.empty() ? 16 : slots_.size() * 2);
    }
    for (size_t i = home(hash);; i = (i + 1) & mask_) {
      Slot &slot = slots_[i];
      if (!slot.used) {
        slot.hash = hash;
        slot.used = true;
        slot.key = K();
        slot.value = V();
        count_++;
        return {&slot, true};
      }
      if (slot.hash == hash && same(slot.key)) {
        return {&slot, false};
      }
    }
  }

  void erase(Slot *slot)
  {
    size_t hole = size_t(slot - slots_.data());
    for (size_t i = (hole + 1) & mask_; slots_[i].used; i = (i + 1) & mask_) {
      /* An entry may fill the hole when the hole lies between its home and where it sits. */
      if (((i - home(slots_[i].hash)) & mask_) >= ((i - hole) & mask_)) {
        slots_[hole] = std::move(slots_[i]);
        hole = i;
      }
    }
    slots_[hole] = Slot();
    count_--;
  }

 private:
  Vector<Slot> slots_;
  size_t count_ = 0;
  size_t mask_ = 0;
  int shift_ = 64;

  /* The top bits of the spread hash: a table twice as large keeps the entries in the same
   * order, so that growing writes it front to back instead of all over. */
  size_t home(uint32_t hash) const
  {
    return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  void rehash(size_t capacity)
  {
    Vector<Slot> old(capacity);
    old.swap(slots_);
    mask_ = capacity - 1;
    shift_ = 64;
    for (size_t bits = capacity; bits > 1; bits >>= 1) {
      shift_--;
    }
    for (Slot &slot : old) {
      if (slot.used) {
        size_t i = home(slot.hash);
        while (slots_[i].used) {
          i = (i + 1) & mask_;
        }
        slots_[i] = std::move(slot);
      }
    }
  }
};

struct Entry {
  ID *id;               /* null: a free place */
  char name[NAME_FULL]; /* the full name, code included, as last seen */
  bool local;
  bool listed; /* counted in the names, stems and order (local blocks, once named) */
};

/* Places in an array that come free when erased and are taken again before the array grows;
 * room for every place to come free is kept, so that releasing one never allocates. */
template <typename T> class Pool {
 public:
  T &operator[](uint32_t place) { return items_[place]; }
  const T &operator[](uint32_t place) const { return items_[place]; }

  void reserve(size_t count) { items_.reserve(count); }

  uint32_t take()
  {
    if (!free_.empty()) {
      const uint32_t place = free_.back();
      free_.pop_back();
      return place;
    }
    if (free_.capacity() <= items_.size()) {
      free_.reserve(std::max<size_t>(16, 2 * items_.size()));
    }
    items_.emplace_back();
    return uint32_t(items_.size() - 1);
  }

  void release(uint32_t place)
  {
    if (place + 1 == items_.size()) {
      items_.pop_back();
    }
    else {
      free_.push_back(place);
    }
  }

 private:
  Vector<T> items_;
  Vector<uint32_t> free_;
};

/* The number of local blocks per exact name. The texts lie side by side in the order they
 * came and the table holds their places, hashes and counts, a quarter of the size of a table
 * holding the texts: the slot a new name needs lies anywhere, its text goes next to the last. */
class NameTable {
  FlatMap<uint32_t, int, std::hash<uint32_t>> slots_;
  Pool<NameKey> texts_;

  static uint32_t hash_of(const NameKey &key) { return uint32_t(NameKeyHash()(key)); }
  auto same_as(const NameKey &key) const
  {
    return [this, &key](uint32_t text) { return texts_[text] == key; };
  }

 public:
  /* key: the place of the text; value: the count. */
  using Slot = FlatMap<uint32_t, int, std::hash<uint32_t>>::Slot;

  size_t size() const { return slots_.size(); }

  void reserve(size_t count)
  {
    slots_.reserve(count);
    texts_.reserve(count);
  }

  Slot *find(const NameKey &key) { return slots_.find_hashed(hash_of(key), same_as(key)); }

  /* The slot of key, made with a count of 0 when missing. */
  std::pair<Slot *, bool> find_or_add(const NameKey &key)
  {
    auto found = slots_.find_or_add_hashed(hash_of(key), same_as(key));
    if (found.second) {
      try {
        found.first->key = texts_.take();
      } catch (...) {
        slots_.erase(found.first);
        throw;
      }
      texts_[found.first->key] = key;
    }
    return found;
  }

  const char *text(const Slot *slot) const { return texts_[slot->key].text; }

  void erase(Slot *slot)
  {
    texts_.release(slot->key);
    slots_.erase(slot);
  }

  template <typename F> void for_each(F f) const
  {
    slots_.for_each([&](uint32_t text, int count) { f(texts_[text], count); });
  }

};

/* An array grown a fixed-size chunk at a time: growing never copies what it holds (which
 * would read and write it all again once it outgrows the cache), and items never move. */
template <typename T> class Chunks {
 public:
  Chunks() = default;
  Chunks(const Chunks &) = delete;
  Chunks &operator=(const Chunks &) = delete;
  ~Chunks()
  {
    for (T *chunk : chunks_) {
      MEM_free_block(chunk);
    }
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T &operator[](size_t i) { return chunks_[i / CHUNK][i % CHUNK]; }
  const T &operator[](size_t i) const { return chunks_[i / CHUNK][i % CHUNK]; }
  T &back() { return (*this)[size_ - 1]; }

  void push_back(const T &item)
  {
    if (size_ == chunks_.size() * CHUNK) {
      /* Left unset: every item is written when it is pushed. */
      T *chunk = static_cast<T *>(MEM_alloc_block(CHUNK * sizeof(T), ENTRIES_TAG));
      if (!chunk) {
        throw std::bad_alloc();
      }
      try {
        chunks_.push_back(chunk);
      } catch (...) {
        MEM_free_block(chunk);
        throw;
      }
    }
    (*this)[size_] = item;
    size_++;
  }

  void pop_back() { size_--; }

 private:
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static constexpr size_t CHUNK = 1024;
  Vector<T *> chunks_;
  size_t size_ = 0;
};

/* The blocks' entries side by side in the order they came. Naming a new block only looks up
 * that block, the last one put in, so the table from block to place (whose slot for a new block
 * lies anywhere) is filled only when another block is looked up: until then making n blocks
 * writes the entries front to back and nothing else. */
class BlockTable {
 public:
  size_t size() const { return count_; }

  void reserve(size_t count) { free_.reserve(count); }

  /* id's entry; null when it has none. */
  Entry *find(ID *id)
  {
    const size_t place = place_of(id);
    return place == NONE ? nullptr : &entries_[place];
  }

  /* An entry for id, which has none (its contents but the block unset). */
  Entry &add(ID *id)
  {
    if (!free_.empty()) {
      const uint32_t place = free_.back();
      if (place < synced_) {
        slots_.find_or_add(id).first->value = place;
      }
      free_.pop_back();
      entries_[place].id = id;
      count_++;
      return entries_[place];
    }
    if (free_.capacity() <= entries_.size()) {
      free_.reserve(std::max<size_t>(16, 2 * entries_.size()));
    }
    Entry entry = {};
    entry.id = id;
    entries_.push_back(entry);
    count_++;
    return entries_.back();
  }

  /* id's entry, made (its contents but the block unset) when missing; second: whether it was
   * made. */
  std::pair<Entry *, bool> find_or_add(ID *id)
  {
    Entry *found = find(id);
    if (found) {
      return {found, false};
    }
    return {&add(id), true};
  }

  void erase(ID *id)
  {
    const size_t place = place_of(id);
    if (place == NONE) {
      return;
    }
    if (place < synced_) {
      slots_.erase(slots_.find(id));
    }
    count_--;
    if (place + 1 == entries_.size()) {
      entries_.pop_back();
      synced_ = std::min(synced_, entries_.size());
      return;
    }
    entries_[place].id = nullptr;
    free_.push_back(place);
  }

  template <typename F> void for_each(F f) const
  {
    for (size_t place = 0; place < entries_.size(); place++) {
      const Entry &entry = entries_[place];
      if (entry.id) {
        f(entry.id, entry);
      }
    }
  }

 private:
  Chunks<Entry> entries_;
  /* Free places (null blocks); room for every entry to come free is kept, so that erasing
   * never allocates. */
  Vector<uint32_t> free_;
  FlatMap<ID *, uint32_t, PointerHash> slots_;
  /* The entries before it are in slots_. */
  size_t synced_ = 0;
  size_t count_ = 0;

  static constexpr size_t NONE = SIZE_MAX;

  size_t place_of(ID *id)
  {
    if (!id) {
      return NONE;
    }
    if (!entries_.empty() && entries_.back().id == id) {
      return entries_.size() - 1;
    }
    if (synced_ < entries_.size()) {
      try {
        sync();
      } catch (const std::bad_alloc &) {
        /* Still answered, by reading every entry. */
        for (size_t place = 0; place < entries_.size(); place++) {
          if (entries_[place].id == id) {
            return place;
          }
        }
        return NONE;
      }
    }
    auto *slot = slots_.find(id);
    return slot ? slot->value : NONE;
  }

  void sync()
  {
    slots_.reserve(count_);
    for (; synced_ < entries_.size(); synced_++) {
      if (ID *id = entries_[synced_].id) {
        slots_.find_or_add(id).first->value = uint32_t(synced_);
      }
    }
  }
};

/* Local blocks sorted case-insensitively by their full names, each held folded once (as
 * QVI_str_compare_nocase_n folds every character it compares) so that the order compares
 * bytes. The folded name is padded with zeros to its full length, so that it compares as whole
 * words: a name's order is then the same whatever its length, where a byte-wise compare costs
 * more with every character and names grow a digit with every tenfold of blocks. */
struct OrderItem {
  char folded[NAME_FULL];
  ID *id;
  OrderItem(const char *name, ID *block) : folded{}, id(block)
  {
    for (size_t i = 0; i + 1 < NAME_FULL && name[i]; i++) {
      const auto c = static_cast<unsigned char>(name[i]);
      /* Digits, punctuation and small letters are no locale's capitals. */
      folded[i] = (c < 'A' || (c > 'Z' && c < 0x80)) ? char(c) : char(std::tolower(c));
    }
  }
};

static_assert(NAME_FULL % sizeof(uint64_t) == 0, "folded names compare as whole words");

/* As strcmp of the folded names: the padding compares below every character. */
int folded_compare(const char *a, const char *b)
{
  for (size_t at = 0; at < NAME_FULL; at += sizeof(uint64_t)) {
    uint64_t x, y;
    std::memcpy(&x, a + at, sizeof(x));
    std::memcpy(&y, b + at, sizeof(y));
    if (x != y) {
      /* The first bytes decide: compared as a number read most significant first. */
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
  }
  return 0;
}

bool order_less(const OrderItem &a, const OrderItem &b)
{
  return folded_compare(a.folded, b.folded) < 0;
}

/* The sorted local blocks in runs of at most RUN items, each run one array whose last name is
 * also kept beside the others: finding a place searches one small array, then one run, where a
 * tree reads a node spread over the heap per step; inserting moves at most one run's items. A
 * run is a plain record owning its array, so that a new run moves those after it as bytes. */
class Order {
 public:
  struct Place {
    size_t run = 0, item = 0;
  };

  Order() = default;
  Order(const Order &) = delete;
  Order &operator=(const Order &) = delete;
  ~Order()
  {
    for (Run &run : runs_) {
      run.release();
    }
  }

  /* The place after every item not greater than key. */
  Place upper_bound(const OrderItem &key) const
  {
    if (runs_.empty()) {
      return {};
    }
    /* Names made one after another ("Cube.041", "Cube.042") mostly go right after the last one
     * put in, or a few items past it where the number gains a digit's place ("Cube.12340" goes
     * after "Cube.1234", which follows "Cube.12339"): tried first, it spares the search and its
     * loads from runs made long ago. */
    if (fits_after(finger_, key)) {
      Place place = finger_;
      for (int step = 0; step < FINGER_STEPS; step++) {
        const OrderItem *at = item_at(place);
        if (!at || order_less(key, *at)) {
          return place;
        }
        place = next_place({place.run, place.item + 1});
      }
    }
    auto run = std::upper_bound(runs_.begin(), runs_.end(), key,
                                [](const OrderItem &k, const Run &r) {
                                  return order_less(k, r.last());
                                });
    if (run == runs_.end()) {
      return {runs_.size() - 1, runs_.back().size};
    }
    auto item = std::upper_bound(run->begin(), run->end(), key, order_less);
    return {size_t(run - runs_.begin()), size_t(item - run->begin())};
  }

  /* Whether the item after place holds the same name as the one at place. */
  bool next_shares_name(const Place &place) const
  {
    if (place.run >= runs_.size() || place.item >= runs_[place.run].size) {
      return false;
    }
    const Run &run = runs_[place.run];
    const OrderItem *next = nullptr;
    if (place.item + 1 < run.size) {
      next = &run.items[place.item + 1];
    } else if (place.run + 1 < runs_.size()) {
      next = &runs_[place.run + 1].items[0];
    }
    return next && folded_compare(next->folded, run.items[place.item].folded) == 0;
  }

  /* The block at place; null past the end. */
  ID *at(const Place &place) const
  {
    const OrderItem *item = item_at(place);
    return item ? item->id : nullptr;
  }

  void insert(const Place &place, const OrderItem &item)
  {
    if (runs_.empty()) {
      Run first = Run::make();
      try {
        runs_.push_back(first);
      } catch (...) {
        first.release();
        throw;
      }
    }
    Run &run = runs_[place.run];
    if (run.size == RUN) {
      /* Full: split first, so that the item always finds room. */
      Run upper = Run::make();
      try {
        runs_.insert(runs_.begin() + std::ptrdiff_t(place.run) + 1, upper);
      } catch (...) {
        upper.release();
        throw;
      }
      Run &lower = runs_[place.run];
      Run &moved = runs_[place.run + 1];
      moved.size = RUN - RUN / 2;
      std::memcpy(moved.items, lower.items + RUN / 2, moved.size * sizeof(OrderItem));
      lower.size = RUN / 2;
      if (place.item > RUN / 2) {
        insert_into({place.run + 1, place.item - RUN / 2}, item);
        return;
      }
    }
    insert_into(place, item);
  }

  void insert(const OrderItem &item) { insert(upper_bound(item), item); }

  template <typename F> void for_each(F f) const
  {
    for (const Run &run : runs_) {
      for (const OrderItem *it = run.begin(); it != run.end(); ++it) {
        f(*it);
      }
    }
  }

  /* Takes out item's block; items of equal names may span runs. */
  void erase(const OrderItem &item)
  {
    auto run = std::lower_bound(runs_.begin(), runs_.end(), item,
                                [](const Run &r, const OrderItem &k) {
                                  return order_less(r.last(), k);
                                });
    for (; run != runs_.end(); ++run) {
      OrderItem *it = std::lower_bound(run->begin(), run->end(), item, order_less);
      for (; it != run->end(); ++it) {
        if (order_less(item, *it)) {
          return;
        }
        if (it->id == item.id) {
          finger_ = {};
          std::memmove(it, it + 1, size_t(run->end() - it - 1) * sizeof(OrderItem));
          run->size--;
          if (run->size == 0) {
            run->release();
            runs_.erase(run);
          }
          return;
        }
      }
    }
  }

 private:
  static constexpr size_t RUN = 128;
  /* Items tried past the finger before searching. */
  static constexpr int FINGER_STEPS = 4;
  /* Without its last name beside it: a split moves the runs after it, and a record of two
   * words keeps that move short once there are thousands of runs. */
  struct Run {
    OrderItem *items;
    size_t size;

    static Run make()
    {
      Run run;
      run.items = static_cast<OrderItem *>(MEM_alloc_block(RUN * sizeof(OrderItem), ORDER_TAG));
      if (!run.items) {
        throw std::bad_alloc();
      }
      run.size = 0;
      return run;
    }
    void release() { MEM_free_block(items); }
    OrderItem *begin() const { return items; }
    OrderItem *end() const { return items + size; }
    const OrderItem &last() const { return items[size - 1]; }
  };
  static_assert(std::is_trivially_copyable_v<OrderItem> && std::is_trivially_copyable_v<Run>);
  Vector<Run> runs_;
  /* The place after the item put in last. */
  Place finger_;

  /* Puts item at place, in a run with room. */
  void insert_into(const Place &place, const OrderItem &item)
  {
    Run &run = runs_[place.run];
    OrderItem *at = run.items + place.item;
    std::memmove(at + 1, at, (run.size - place.item) * sizeof(OrderItem));
    std::memcpy(static_cast<void *>(at), &item, sizeof(OrderItem));
    run.size++;
    finger_ = next_place({place.run, place.item + 1});
  }

  /* A place at the end of a run that another follows is the next run's first. */
  Place next_place(Place place) const
  {
    if (place.run + 1 < runs_.size() && place.item >= runs_[place.run].size) {
      return {place.run + 1, 0};
    }
    return place;
  }

  /* The item at place; null past the end. */
  const OrderItem *item_at(const Place &place) const
  {
    if (place.run < runs_.size() && place.item < runs_[place.run].size) {
      return &runs_[place.run].items[place.item];
    }
    return nullptr;
  }

  /* Whether place is a place of the order (a run's end only for the last run) and the item
   * before it is not greater than key (a missing one at the start passes). */
  bool fits_after(const Place &place, const OrderItem &key) const
  {
    if (place.run >= runs_.size() || place.item > runs_[place.run].size ||
        (place.item == runs_[place.run].size && place.run + 1 < runs_.size())) {
      return false;
    }
    const OrderItem *before = place.item > 0  ? &runs_[place.run].items[place.item - 1]
                              : place.run > 0 ? &runs_[place.run - 1].last()
                                              : nullptr;
    return !before || !order_less(key, *before);
  }
};

/* Counts per number in ascending runs of at most RUN numbers, each run's last number also kept
 * in an array of their own: a new number, mostly the largest so far, goes to the end of the
 * last run, next to the numbers made before it, where a tree allocates a node anywhere in the
 * heap per number and rebalances through nodes made long ago. Per number: the blocks whose
 * name splits into it, and of those the ones named in the form naming writes ("stem.007"). */
class NumberRuns {
 public:
  struct Item {
    int number;
    int count;
    int formed;
    bool operator==(const Item &other) const = default;
  };

  bool empty() const { return runs_.empty(); }

  const Item *find(int number) const
  {
    const size_t run = run_of(number);
    if (run == runs_.size()) {
      return nullptr;
    }
    const Items &items = runs_[run];
    auto it = std::lower_bound(items.begin(), items.end(), Item{number, 0, 0}, number_less);
    return it != items.end() && it->number == number ? &*it : nullptr;
  }

  void add(int number, bool formed)
  {
    const int formed_count = formed ? 1 : 0;
    if (runs_.empty() || number > lasts_.back()) {
      if (runs_.empty() || runs_.back().size() >= RUN) {
        runs_.emplace_back();
        runs_.back().reserve(RUN);
        lasts_.push_back(number);
      }
      runs_.back().push_back({number, 1, formed_count});
      lasts_.back() = number;
      return;
    }
    const size_t run = run_of(number);
    Items &items = runs_[run];
    auto it = std::lower_bound(items.begin(), items.end(), Item{number, 0, 0}, number_less);
    if (it != items.end() && it->number == number) {
      it->count++;
      it->formed += formed_count;
      return;
    }
    items.insert(it, {number, 1, formed_count});
    if (items.size() > 2 * RUN) {
      Items upper(items.begin() + std::ptrdiff_t(RUN), items.end());
      items.resize(RUN);
      lasts_[run] = items.back().number;
      runs_.insert(runs_.begin() + std::ptrdiff_t(run) + 1, std::move(upper));
      lasts_.insert(lasts_.begin() + std::ptrdiff_t(run) + 1, runs_[run + 1].back().number);
    }
  }

  /* False when number has no count. */
  bool remove(int number, bool formed)
  {
    const size_t run = run_of(number);
    if (run == runs_.size()) {
      return false;
    }
    Items &items = runs_[run];
    auto it = std::lower_bound(items.begin(), items.end(), Item{number, 0, 0}, number_less);
    if (it == items.end() || it->number != number) {
      return false;
    }
    if (formed && it->formed > 0) {
      it->formed--;
    }
    if (--it->count > 0) {
      return true;
    }
    items.erase(it);
    if (items.empty()) {
      runs_.erase(runs_.begin() + std::ptrdiff_t(run));
      lasts_.erase(lasts_.begin() + std::ptrdiff_t(run));
    } else {
      lasts_[run] = items.back().number;
    }
    return true;
  }

  /* The largest number whose count, less one for own, stays positive; -1 when none. */
  int largest_counted(int own) const
  {
    for (size_t run = runs_.size(); run-- > 0;) {
      const Items &items = runs_[run];
      for (size_t i = items.size(); i-- > 0;) {
        if (items[i].count - (items[i].number == own ? 1 : 0) > 0) {
          return items[i].number;
        }
      }
    }
    return -1;
  }

  /* f(number, count) for the numbers from first up to before end, ascending. */
  template <typename F> void for_range(int first, int end, F f) const
  {
    for (size_t run = run_of(first); run < runs_.size(); run++) {
      for (const Item &item : runs_[run]) {
        if (item.number >= end) {
          return;
        }
        if (item.number >= first) {
          f(item.number, item.count);
        }
      }
    }
  }

  bool operator==(const NumberRuns &other) const
  {
    Vector<Item> mine, theirs;
    for (const Items &items : runs_) {
      mine.insert(mine.end(), items.begin(), items.end());
    }
    for (const Items &items : other.runs_) {
      theirs.insert(theirs.end(), items.begin(), items.end());
    }
    return mine == theirs;
  }

 private:
  using Items = Vector<Item>;
  /* A run's array is too large for the heap's per-size caches of small freed blocks: held
   * there, one left by the last list's runs splits the freed heap under the next list's
   * records, whose first thousands then come out of the free lists, each by the slow way,
   * instead of off the heap's end. */
  static constexpr size_t RUN = 128;
  static_assert(RUN * sizeof(Item) > 1032, "beyond the heap's small-block caches");
  Vector<Items> runs_;
  Vector<int> lasts_;

  static bool number_less(const Item &a, const Item &b) { return a.number < b.number; }

  /* The first run whose last number is not below number; the run count when none. */
  size_t run_of(int number) const
  {
    return size_t(std::lower_bound(lasts_.begin(), lasts_.end(), number) - lasts_.begin());
  }
};

/* How many local blocks of a stem carry each number, with the small numbers (those naming
 * reuses) in use also as bits, so that naming reads them without looking them up, and how many
 * are named the bare stem. */
struct NumberCounts {
  static constexpr int LOW = 32;
  uint32_t low = 0;
  int bare = 0;
  NumberRuns counts;

  bool empty() const { return counts.empty(); }

  void add(int number, bool formed)
  {
    counts.add(number, formed);
    if (number < LOW) {
      low |= 1u << number;
    }
  }

  void remove(int number, bool formed)
  {
    if (counts.remove(number, formed) && number < LOW && !counts.find(number)) {
      low &= ~(1u << number);
    }
  }

  bool operator==(const NumberCounts &other) const
  {
    return low == other.low && bare == other.bare && counts == other.counts;
  }
};

}  // namespace

struct qke_NameIndex {
  void *first = nullptr, *last = nullptr; /* the list's ends as last seen */
  ID *first_library = nullptr;
  /* Local blocks come before every library block, in sorted order. */
  bool sorted = true;
  BlockTable blocks;
  /* Per stem: the numbers in use and the blocks named the bare stem or "stem.NNN" as naming
   * writes it. */
  FlatMap<NameKey, NumberCounts, NameKeyHash> stems;
  /* The number of local blocks per exact name, for the names spelled otherwise ("Cube.7"). */
  NameTable others;
  Order order;
};

namespace
{

struct IndexTable {
  const Main *main = nullptr;
  qke_NameIndex *lists[QKE_MAIN_LIST_COUNT] = {};
};

IndexTable table;

void index_destroy(qke_NameIndex *index)
{
  if (index) {
    index->~qke_NameIndex();
    MEM_free_block(index);
  }
}

void table_clear()
{
  for (qke_NameIndex *&index : table.lists) {
    index_destroy(index);
    index = nullptr;
  }
  table.main = nullptr;
}

/* The slot of list among main's lists (they lie side by side from scenes to gpencil), or -1. */
int list_slot(const Main *main, const ListBase *list)
{
  if (!main || !list) {
    return -1;
  }
  const ListBase *begin = &main->scenes;
  const ListBase *end = &main->gpencil + 1;
  static_assert(offsetof(Main, gpencil) - offsetof(Main, scenes) ==
                    (QKE_MAIN_LIST_COUNT - 1) * sizeof(ListBase),
                "the lists of Main lie side by side");
  const auto address = reinterpret_cast<uintptr_t>(list);
  if (address < reinterpret_cast<uintptr_t>(begin) || address >= reinterpret_cast<uintptr_t>(end)) {
    return -1;
  }
  const uintptr_t offset = address - reinterpret_cast<uintptr_t>(begin);
  if (offset % sizeof(ListBase) != 0) {
    return -1;
  }
  return int(offset / sizeof(ListBase));
}

/* How a name is counted: as its stem, as the stem and its number written the way naming
 * writes them ("Cube.007", "Cube.1234"), or under its own text ("Cube.7", "Cube.0012"). */
enum class NameForm { bare, formed, other };

struct SplitName {
  char stem[NAME_TEXT];
  int number;
  NameForm form;

  explicit SplitName(const char *name)
  {
    QKE_id_name_split(name, stem, &number);
    const size_t length = strnlen(name, NAME_TEXT - 1);
    const size_t stem_length = std::strlen(stem);
    if (stem_length >= length) {
      form = NameForm::bare;
      return;
    }
    /* Past nine digits the number was cut to the largest. */
    const size_t digits = length - stem_length - 1;
    const bool formed = digits == 3 || (digits > 3 && digits < 10 && name[stem_length + 1] != '0');
    form = formed ? NameForm::formed : NameForm::other;
  }
};

/* How many local blocks are named name. */
int name_count(qke_NameIndex *index, const char *name)
{
  const SplitName split(name);
  if (split.form == NameForm::other) {
    auto *found = index->others.find(NameKey(name));
    return found ? found->value : 0;
  }
  auto *stem = index->stems.find(NameKey(split.stem));
  if (!stem) {
    return 0;
  }
  if (split.form == NameForm::bare) {
    return stem->value.bare;
  }
  const NumberRuns::Item *item = stem->value.counts.find(split.number);
  return item ? item->formed : 0;
}

/* Where in the order a block goes and its item there, when the caller found them. */
struct OrderSpot {
  Order::Place place;
  const OrderItem &item;
};

/* Counts entry (of id) in the names, the stems and the order. */
void entry_list(qke_NameIndex *index, ID *id, const Entry &entry, const OrderSpot *spot)
{
  const SplitName split(entry.name + 2);
  if (split.form == NameForm::other) {
    index->others.find_or_add(NameKey(entry.name + 2)).first->value++;
  }
  NumberCounts &numbers = index->stems.find_or_add(NameKey(split.stem)).first->value;
  numbers.add(split.number, split.form == NameForm::formed);
  if (split.form == NameForm::bare) {
    numbers.bare++;
  }
  if (spot) {
    index->order.insert(spot->place, spot->item);
  }
  else {
    index->order.insert(OrderItem(entry.name, id));
  }
}

void entry_unlist(qke_NameIndex *index, ID *id, const Entry &entry)
{
  const SplitName split(entry.name + 2);
  if (split.form == NameForm::other) {
    auto *name = index->others.find(NameKey(entry.name + 2));
    if (name && --name->value <= 0) {
      index->others.erase(name);
    }
  }
  auto *numbers = index->stems.find(NameKey(split.stem));
  if (numbers) {
    if (split.form == NameForm::bare && numbers->value.bare > 0) {
      numbers->value.bare--;
    }
    numbers->value.remove(split.number, split.form == NameForm::formed);
    if (numbers->value.empty()) {
      index->stems.erase(numbers);
    }
  }
  index->order.erase(OrderItem(entry.name, id));
}

/* Takes id in as it is now, over what the index held of it. listed false: only known (a new
 * block, named and sorted next). fresh: id is a record just made, which no index knows. */
void entry_add(qke_NameIndex *index, ID *id, bool listed = true,
               const OrderSpot *spot = nullptr, bool fresh = false)
{
  Entry entry;
  entry.id = id;
  std::memcpy(entry.name, id->name, NAME_FULL);
  entry.name[NAME_FULL - 1] = '\0';
  entry.local = id->lib == nullptr;
  entry.listed = listed && entry.local;
  Entry *slot;
  if (fresh) {
    slot = &index->blocks.add(id);
  }
  else {
    auto [found, added] = index->blocks.find_or_add(id);
    if (!added && found->listed) {
      entry_unlist(index, id, *found);
    }
    slot = found;
  }
  *slot = entry;
  if (entry.listed) {
    entry_list(index, id, entry, spot);
  }
}

/* Takes id out of the names, the stems and the order, keeping it known. */
void entry_hide(qke_NameIndex *index, ID *id)
{
  auto *found = index->blocks.find(id);
  if (found && found->listed) {
    entry_unlist(index, id, *found);
    found->listed = false;
  }
}

/* Drops what the index holds of id (as it was last seen); false when it holds nothing. */
bool entry_remove(qke_NameIndex *index, ID *id)
{
  auto *found = index->blocks.find(id);
  if (!found) {
    return false;
  }
  if (found->listed) {
    entry_unlist(index, id, *found);
  }
  index->blocks.erase(id);
  return true;
}

void note_ends(qke_NameIndex *index, const ListBase *list)
{
  index->first = list->first;
  index->last = list->last;
}

/* Whether the list holds its local blocks sorted and before its first library block. */
void note_order(qke_NameIndex *index, const ListBase *list)
{
  index->first_library = nullptr;
  index->sorted = true;
  const ID *previous_local = nullptr;
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    if (id->lib) {
      if (!index->first_library) {
        index->first_library = id;
      }
      continue;
    }
    if (index->first_library ||
        (previous_local &&
         QVI_str_compare_nocase_n(previous_local->name, id->name, NAME_FULL) > 0)) {
      index->sorted = false;
      return;
    }
    previous_local = id;
  }
}

qke_NameIndex *index_build(const ListBase *list)
{
  void *block = MEM_alloc_block(sizeof(qke_NameIndex), "qke_NameIndex");
  if (!block) {
    return nullptr;
  }
  qke_NameIndex *index = new (block) qke_NameIndex();
  try {
    size_t count = 0;
    for (Link *link = static_cast<Link *>(list->first); link; link = link->next) {
      count++;
    }
    index->blocks.reserve(count);
    for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
      /* A list holds a block once: none is looked up before it is taken in. */
      entry_add(index, id, true, nullptr, true);
    }
  } catch (const std::bad_alloc &) {
    index_destroy(index);
    return nullptr;
  }
  note_ends(index, list);
  note_order(index, list);
  return index;
}

qke_NameIndex *&table_slot(ListBase *list)
{
  static qke_NameIndex *none = nullptr;
  const int slot = list_slot(QKE_globals.main, list);
  if (slot < 0) {
    none = nullptr;
    return none;
  }
  return table.lists[slot];
}

/* Drops the list's index after a failed update; the next use builds it again. */
void index_drop(ListBase *list)
{
  qke_NameIndex *&index = table_slot(list);
  index_destroy(index);
  index = nullptr;
}

}  // namespace

qke_NameIndex *qke_name_index_get(ListBase *list, ID *appended, bool fresh)
{
  Main *main = QKE_globals.main;
  if (list_slot(main, list) < 0) {
    return nullptr;
  }
  if (table.main != main) {
    table_clear();
    table.main = main;
  }
  qke_NameIndex *&index = table_slot(list);
  if (index && (index->first != list->first || index->last != list->last)) {
    const bool just_appended = appended && list->last == appended && appended->prev &&
                               appended->prev == index->last && index->first == list->first &&
                               (fresh || !index->blocks.find(appended));
    if (just_appended) {
      try {
        entry_add(index, appended, false, nullptr, fresh);
      } catch (const std::bad_alloc &) {
        index_drop(list);
        return nullptr;
      }
      /* Out of place until the caller sorts it: the order is judged without it. */
      index->last = list->last;
      return index;
    }
    index_destroy(index);
    index = nullptr;
  }
  if (!index) {
    index = index_build(list);
  }
  return index;
}

bool qke_name_index_name_used(qke_NameIndex *index, const ID *id, const char *name)
{
  int count = name_count(index, name);
  if (count > 0 && id) {
    auto *self = index->blocks.find(const_cast<ID *>(id));
    if (self && self->listed && NameKey(self->name + 2) == NameKey(name)) {
      count--;
    }
  }
  return count > 0;
}

int qke_name_index_stem_numbers(qke_NameIndex *index, const ID *id, const char *stem,
                                bool *in_use, int count)
{
  auto *found = index->stems.find(NameKey(stem));
  if (!found) {
    return -1;
  }
  const NumberCounts &numbers = found->value;
  /* id's own number does not count. */
  int own = -1;
  if (id) {
    auto *self = index->blocks.find(const_cast<ID *>(id));
    if (self && self->listed) {
      const SplitName own_split(self->name + 2);
      if (std::strcmp(own_split.stem, stem) == 0) {
        own = own_split.number;
      }
    }
  }
  const int low_count = std::min(count, NumberCounts::LOW);
  for (int number = 0; number < low_count; number++) {
    if (numbers.low & (1u << number)) {
      in_use[number] = true;
    }
  }
  if (own >= 0 && own < low_count) {
    const NumberRuns::Item *mine = numbers.counts.find(own);
    if (mine && mine->count == 1) {
      in_use[own] = false;
    }
  }
  if (count > NumberCounts::LOW) {
    numbers.counts.for_range(NumberCounts::LOW, count, [&](int number, int held) {
      if (held - (number == own ? 1 : 0) > 0) {
        in_use[number] = true;
      }
    });
  }
  return numbers.counts.largest_counted(own);
}

bool qke_name_index_sort(qke_NameIndex *index, ListBase *list, ID *id)
{
  if (id->lib || !index->sorted) {
    return false;
  }
  try {
    entry_hide(index, id);
    /* A block made local where it lay among the library blocks. */
    if (index->first_library == id) {
      index->first_library = static_cast<ID *>(id->next);
    }
    QVI_list_unlink(list, id);
    const OrderItem item(id->name, id);
    auto after = index->order.upper_bound(item);
    ID *before = index->order.at(after);
    if (before) {
      /* Equal names may sit in the list in another order than here: take the first. A name
       * held once has no others before it. */
      while (before->prev && index->order.next_shares_name(after)) {
        ID *previous = static_cast<ID *>(before->prev);
        if (previous->lib || QVI_str_compare_nocase_n(previous->name, id->name, NAME_FULL) <= 0) {
          break;
        }
        before = previous;
      }
    } else {
      before = index->first_library;
    }
    if (before) {
      QVI_list_insert_before(list, before, id);
    } else {
      QVI_list_push_back(list, id);
    }
    /* The item as entry_add would fold it from the entry's copy of the name. */
    const OrderSpot spot = {after, item};
    entry_add(index, id, true, &spot);
    note_ends(index, list);
    return true;
  } catch (const std::bad_alloc &) {
    /* Only taking id in again allocates, and id is in its place by then. */
    index_drop(list);
    return true;
  }
}

void qke_name_index_resync(qke_NameIndex *index, ListBase *list, ID *id)
{
  try {
    entry_add(index, id);
  } catch (const std::bad_alloc &) {
    index_drop(list);
    return;
  }
  note_ends(index, list);
  note_order(index, list);
}

void qke_name_index_forget_block(ListBase *list, ID *id)
{
  if (list_slot(QKE_globals.main, list) < 0 || table.main != QKE_globals.main) {
    return;
  }
  qke_NameIndex *&index = table_slot(list);
  if (!index) {
    return;
  }
  const bool current = index->first == list->first && index->last == list->last &&
                       index->blocks.find(id);
  if (!current) {
    index_drop(list);
    return;
  }
  entry_remove(index, id);
  if (index->first_library == id) {
    index->first_library = static_cast<ID *>(id->next);
  }
  /* The ends once id is unlinked. */
  index->first = list->first == id ? id->next : list->first;
  index->last = list->last == id ? id->prev : list->last;
  if (index->blocks.size() == 0) {
    index_drop(list);
  }
}

void qke_name_index_forget_main(const Main *main)
{
  if (main && table.main == main) {
    table_clear();
  }
}

namespace
{

/* Whether index holds what a fresh build of list holds. */
bool index_agrees(qke_NameIndex *index, const ListBase *list)
{
  qke_NameIndex *fresh = index_build(list);
  if (!fresh) {
    return false;
  }
  bool same = index->blocks.size() == fresh->blocks.size() &&
              index->others.size() == fresh->others.size() &&
              index->stems.size() == fresh->stems.size() &&
              /* Held as unsorted only costs a scan; held as sorted must be true. */
              (!index->sorted || (fresh->sorted && index->first_library == fresh->first_library));
  fresh->blocks.for_each([&](ID *id, const Entry &entry) {
    auto *held = index->blocks.find(id);
    /* A library block's name is not looked at while it stays one. */
    same = same && held && held->local == entry.local && held->listed == entry.listed &&
           (!entry.listed || std::strcmp(held->name, entry.name) == 0);
  });
  fresh->others.for_each([&](const NameKey &name, int count) {
    auto *held = index->others.find(name);
    same = same && held && held->value == count;
  });
  fresh->stems.for_each([&](const NameKey &stem, const NumberCounts &numbers) {
    auto *held = index->stems.find(stem);
    same = same && held && held->value == numbers;
  });
  /* Blocks of equal names may be held in another order than a build finds them in. */
  Vector<std::pair<std::string_view, ID *>> order, fresh_order;
  index->order.for_each([&](const OrderItem &item) { order.emplace_back(item.folded, item.id); });
  fresh->order.for_each(
      [&](const OrderItem &item) { fresh_order.emplace_back(item.folded, item.id); });
  std::stable_sort(order.begin(), order.end());
  std::stable_sort(fresh_order.begin(), fresh_order.end());
  same = same && order == fresh_order;
  index_destroy(fresh);
  return same;
}

}  // namespace

bool QKE_id_name_index_agrees(void)
{
  Main *main = QKE_globals.main;
  if (!main || table.main != main) {
    return true;
  }
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  QKE_main_list_array(main, lists);
  for (int a = 0; a < QKE_MAIN_LIST_COUNT; a++) {
    ListBase *list = lists[a];
    const int slot = list_slot(main, list);
    qke_NameIndex *index = slot < 0 ? nullptr : table.lists[slot];
    /* An index whose ends no longer match is built again before it is used. */
    if (!index || index->first != list->first || index->last != list->last) {
      continue;
    }
    if (!index_agrees(index, list)) {
      return false;
    }
  }
  return true;
}

void QKE_id_name_index_clear(void)
{
  table_clear();
}
