/*
 * Stores time-stamped items per device and channel, so that a state can be looked up by time. A
 * channel has one initial item for time 0 and a linked list of blocks with later items packed in
 * rising time order. Writing at an earlier time discards what was stored from that time on, so the
 * history has a single line. Searches pick the block by its time range, narrow it to a segment
 * through the lookup table and then walk the items. The block's and channel's last-item fields
 * must be kept in step with each change.
 */
#include <cstring>

#include "MEM_guardedalloc.h"
#include "Taskspace_Cache.h"

namespace Taskspace {

namespace {

// Largest payload whose size in words still fits the 16-bit size field: 262128 bytes make 1 +
// 65532 = 65533 words.
constexpr unsigned MaxItemBytes = 0x3FFF0;

struct ItemRef {
  CacheBlock *block; /* null for the initial item */
  CacheItem *item;
};

CacheItem *itemAt(CacheBlock *block, uint32_t offset)
{
  return reinterpret_cast<CacheItem *>(block->words() + offset);
}

// Items store their time as an offset from the first time of their block; the initial item has no
// block and stands for time 0.
uint32_t itemTime(const CacheBlock *block, const CacheItem *item)
{
  return block == nullptr ? 0 : block->firstTime + item->timeOffset;
}

void *dataOf(CacheItem *item) { return item + 1; }

// One header word plus the payload rounded up to whole words: 10 bytes take 1 + 3 = 4 words.
unsigned itemWords(unsigned bytes) { return 1 + (bytes + 3) / 4; }

CacheBlock *newBlock(const CacheChannel &ch)
{
  auto *block = static_cast<CacheBlock *>(
      MEM_alloc_block(sizeof(CacheBlock) + size_t(ch.blockSize) * 4, "Taskspace::CacheBlock"));
  if (block != nullptr) {
    // Clearing the header is enough: endOffset 0 marks the block as empty, and the item area is
    // not read beyond it.
    std::memset(block, 0, sizeof(CacheBlock));
  }
  return block;
}

void freeBlocksFrom(CacheBlock *block)
{
  while (block != nullptr) {
    CacheBlock *next = block->next;
    MEM_free_block(block);
    block = next;
  }
}

// Drops the contents but keeps name and sizes, so the channel can be written again at once.
void clearChannel(CacheChannel &ch)
{
  freeBlocksFrom(ch.firstBlock);
  ch.firstBlock = ch.currentBlock = nullptr;
  if (ch.initialItem != nullptr) {
    MEM_free_block(ch.initialItem);
    ch.initialItem = nullptr;
  }
  ch.lastTime = 0;
  ch.lastItemOffset = 0;
}

/* Last item starting in segment lo (its word offset) and the bound segment hi. */
void searchSegment(const CacheChannel &ch, const CacheBlock *block, uint32_t t, uint32_t &itemOffset,
                   uint32_t &hi)
{
  if (t <= block->lookup[0].time) {
    itemOffset = 0;
    hi = 0;
    return;
  }
  const uint32_t n = block->lastItemOffset >> ch.segmentShift;
  const uint32_t span = block->lastTime - block->firstTime;
  // First guess assuming evenly spaced times: with n = 10, span = 1000 and t = 305, g is 3 and the
  // search starts around segments 2 to 4. The product is taken in 64 bits because it can exceed
  // 32.
  uint32_t g = span == 0 ? n : uint32_t(uint64_t(t) * n / span);
  if (g > n) {
    g = n;
  }
  uint32_t lo = g == 0 ? 0 : g - 1;
  if (t <= block->lookup[lo].time) {
    hi = lo;
    lo = 0;
  }
  else {
    if (g < n) {
      g++;
    }
    hi = t <= block->lookup[g].time ? g : n;
  }
  uint32_t mid = (lo + hi) / 2;
  // Bisection keeps lookup[lo].time < t <= lookup[hi].time and ends when the two are neighbours.
  while (mid != lo) {
    if (t <= block->lookup[mid].time) {
      hi = mid;
    }
    else {
      lo = mid;
    }
    mid = (lo + hi) / 2;
  }
  itemOffset = (lo << ch.segmentShift) + block->lookup[lo].offset;
}

// Finds the first item with a time of t or later; time 0 yields the initial item if there is one.
bool findItemOrLater(const CacheChannel &ch, uint32_t t, ItemRef &out)
{
  if (t == 0 && ch.initialItem != nullptr) {
    out = {nullptr, ch.initialItem};
    return true;
  }
  for (CacheBlock *block = ch.firstBlock; block != nullptr; block = block->next) {
    if (block->endOffset == 0) {
      return false;
    }
    // t falls in the gap before this block, so its first item is the next one in time.
    if (t < block->firstTime) {
      out = {block, itemAt(block, 0)};
      return true;
    }
    if (t <= block->lastTime) {
      uint32_t offset, hi;
      searchSegment(ch, block, t - block->firstTime, offset, hi);
      for (;;) {
        CacheItem *item = itemAt(block, offset);
        if (itemTime(block, item) >= t) {
          out = {block, item};
          return true;
        }
        offset += item->size;
        if (offset > block->lastItemOffset || (offset >> ch.segmentShift) > hi) {
          break;
        }
      }
    }
  }
  return false;
}

CacheItem *lastItemOf(CacheBlock *block) { return itemAt(block, block->lastItemOffset); }

// Finds the last item strictly before t. Nothing precedes time 0; for a t before or at the first
// block's start the initial item is the answer, if present.
bool findItemEarlier(const CacheChannel &ch, uint32_t t, ItemRef &out)
{
  if (t == 0) {
    return false;
  }
  CacheBlock *previous = nullptr;
  for (CacheBlock *block = ch.firstBlock; block != nullptr; block = block->next) {
    if (block->endOffset == 0) {
      return false;
    }
    if (t <= block->firstTime) {
      if (previous != nullptr) {
        out = {previous, lastItemOf(previous)};
        return true;
      }
      out = {nullptr, ch.initialItem};
      return ch.initialItem != nullptr;
    }
    if (t <= block->lastTime) {
      uint32_t offset, hi;
      searchSegment(ch, block, t - block->firstTime, offset, hi);
      for (;;) {
        // Step on only while the following item is still earlier than t.
        const uint32_t next = offset + itemAt(block, offset)->size;
        if (next > block->lastItemOffset || itemTime(block, itemAt(block, next)) >= t) {
          break;
        }
        offset = next;
      }
      out = {block, itemAt(block, offset)};
      return true;
    }
    previous = block;
  }
  // t lies beyond the stored times, so the newest item is the one wanted.
  if (previous != nullptr) {
    out = {previous, lastItemOf(previous)};
    return true;
  }
  out = {nullptr, ch.initialItem};
  return ch.initialItem != nullptr;
}

/* Drops the items of block from word offset k (k > 0) on. */
void cutBlock(const CacheChannel &ch, CacheBlock *block, uint32_t k)
{
  const uint32_t seg = k >> ch.segmentShift;
  // k must be the start of an item. The entry of k's own segment may point past k, so the walk to
  // the item just before k starts from the segment before it.
  uint32_t offset = seg == 0 ? 0 : ((seg - 1) << ch.segmentShift) + block->lookup[seg - 1].offset;
  while (offset + itemAt(block, offset)->size < k) {
    offset += itemAt(block, offset)->size;
  }
  CacheItem *item = itemAt(block, offset);
  block->lastItemOffset = offset;
  block->endOffset = k;
  block->lastTime = itemTime(block, item);
  // This entry may still name a dropped item and has to be moved back to the new last one.
  block->lookup[offset >> ch.segmentShift] = {item->timeOffset,
                                              uint16_t(offset & ch.segmentMask)};
}

void freeBlocksAfter(CacheBlock *block)
{
  freeBlocksFrom(block->next);
  block->next = nullptr;
}

void takeLastFromCurrent(CacheChannel &ch)
{
  if (ch.currentBlock != nullptr) {
    ch.lastTime = ch.currentBlock->lastTime;
    ch.lastItemOffset = ch.currentBlock->lastItemOffset;
  }
  else {
    ch.lastTime = 0;
    ch.lastItemOffset = 0;
  }
}

void clearChannelFrom(CacheChannel &ch, uint32_t t)
{
  ItemRef ref;
  if (!findItemOrLater(ch, t, ref)) {
    return;
  }
  if (ref.block == nullptr) {
    clearChannel(ch);
    return;
  }
  CacheBlock *block = ref.block;
  freeBlocksAfter(block);
  // Word offset of the first item to drop; 0 means the whole block goes.
  const uint32_t k = uint32_t(reinterpret_cast<uint32_t *>(ref.item) - block->words());
  if (k != 0) {
    cutBlock(ch, block, k);
    ch.currentBlock = block;
  }
  else {
    CacheBlock *previous = nullptr;
    // The list is singly linked, so the predecessor has to be searched from the front.
    for (CacheBlock *b = ch.firstBlock; b != block; b = b->next) {
      previous = b;
    }
    if (previous != nullptr) {
      previous->next = nullptr;
    }
    else {
      ch.firstBlock = nullptr;
    }
    MEM_free_block(block);
    ch.currentBlock = previous;
  }
  takeLastFromCurrent(ch);
}

void freeDevice(CacheDevice *device)
{
  for (unsigned i = 0; i < device->slotCount; i++) {
    if (device->channels[i].used) {
      clearChannel(device->channels[i]);
    }
  }
  if (device->channels != nullptr) {
    MEM_free_block(device->channels);
  }
  MEM_free_block(device);
}

unsigned nextPowerOfTwo(unsigned v)
{
  unsigned p = 1;
  while (p < v) {
    p <<= 1;
  }
  return p;
}

}  // namespace

Cache::~Cache()
{
  for (auto &entry : devices_) {
    freeDevice(entry.second);
  }
}

// Returns null for an unknown device, an id out of range or a deleted channel. The pointer goes
// stale when addChannel enlarges the array; the id does not.
CacheChannel *Cache::channel(const void *device, int id)
{
  auto it = devices_.find(device);
  if (it == devices_.end() || id < 0 || unsigned(id) >= it->second->slotCount) {
    return nullptr;
  }
  CacheChannel *ch = &it->second->channels[id];
  return ch->used ? ch : nullptr;
}

int Cache::addChannel(const void *device, const char *name, unsigned maxItemSize)
{
  if (maxItemSize > MaxItemBytes || name == nullptr) {
    return -1;
  }
  CacheDevice *record;
  auto it = devices_.find(device);
  if (it == devices_.end()) {
    record = MEM_calloc_struct<CacheDevice>("Taskspace::CacheDevice");
    if (record == nullptr) {
      return -1;
    }
    devices_.emplace(device, record);
  }
  else {
    record = it->second;
  }
  // A channel of the same name is replaced, and its stored items are lost.
  for (unsigned i = 0; i < record->slotCount; i++) {
    CacheChannel &ch = record->channels[i];
    if (ch.used && std::strncmp(ch.name, name, sizeof(ch.name)) == 0) {
      deleteChannel(device, int(i));
    }
  }
  unsigned slot = 0;
  while (slot < record->slotCount && record->channels[slot].used) {
    slot++;
  }
  if (slot == record->slotCount) {
    auto *grown = MEM_calloc_array<CacheChannel>(record->slotCount + 10, "Taskspace::CacheChannel");
    if (grown == nullptr) {
      return -1;
    }
    if (record->channels != nullptr) {
      // Channels move as plain bytes; their blocks stay where they are, and the slot numbers
      // handed out as ids remain valid.
      std::memcpy(grown, record->channels, sizeof(CacheChannel) * record->slotCount);
      MEM_free_block(record->channels);
    }
    record->channels = grown;
    record->slotCount += 10;
  }
  CacheChannel &ch = record->channels[slot];
  std::memset(&ch, 0, sizeof(ch));
  // Room for 1630 full items, capped at 32768 bytes but at least one item. For 56-byte items, 60 *
  // 1630 = 97800 is capped to 32768, or 8192 words.
  unsigned blockBytes = (maxItemSize + 4) * 1630;
  if (blockBytes > 32768) {
    blockBytes = 32768;
  }
  if (blockBytes < maxItemSize + 16) {
    blockBytes = maxItemSize + 16;
  }
  blockBytes = (blockBytes + 3) & ~3u;
  unsigned segmentBytes = blockBytes / 128;
  // A segment must be larger than the largest item, so that an item starts in each segment and no
  // lookup entry is left unset. In the 56-byte case 32768 / 128 = 256 bytes is enough; 1000-byte
  // items raise it to 1012, rounded up to 1024.
  if (segmentBytes < maxItemSize + 12) {
    segmentBytes = maxItemSize + 12;
  }
  segmentBytes = nextPowerOfTwo(segmentBytes);
  ch.maxItemSize = maxItemSize;
  ch.blockSize = blockBytes / 4;
  ch.segmentSize = segmentBytes / 4;
  ch.segmentMask = uint16_t(ch.segmentSize - 1);
  uint8_t shift = 0;
  // The shift replaces a division by the segment size: 64 words give shift 6 and mask 63.
  while ((1u << shift) < ch.segmentSize) {
    shift++;
  }
  ch.segmentShift = shift;
  std::strncpy(ch.name, name, sizeof(ch.name) - 1);
  ch.name[sizeof(ch.name) - 1] = '\0';
  ch.used = 1;
  return int(slot);
}

int Cache::deleteChannel(const void *device, int id)
{
  CacheChannel *ch = channel(device, id);
  if (ch == nullptr) {
    return -1;
  }
  clearChannel(*ch);
  ch->used = 0;
  return 0;
}

int Cache::deleteDevice(const void *device)
{
  auto it = devices_.find(device);
  if (it == devices_.end()) {
    return -1;
  }
  freeDevice(it->second);
  devices_.erase(it);
  return 0;
}

// A null device clears the channels of every device from timeStamp on.
void Cache::clearCacheFrom(const void *device, unsigned timeStamp)
{
  for (auto &entry : devices_) {
    if (device != nullptr && entry.first != device) {
      continue;
    }
    CacheDevice *record = entry.second;
    for (unsigned i = 0; i < record->slotCount; i++) {
      if (record->channels[i].used) {
        clearChannelFrom(record->channels[i], timeStamp);
      }
    }
  }
}

// Returns the item's storage, or null on failure. Null data only reserves the item, which the
// caller can fill through the pointer.
void *Cache::addCacheItem(const void *device, int id, unsigned t, const void *data,
                          unsigned length)
{
  CacheChannel *ch = channel(device, id);
  if (ch == nullptr || length > ch->maxItemSize) {
    return nullptr;
  }
  const unsigned s = itemWords(length);
  CacheItem *item;
  // Time 0 restarts the channel: the whole history goes before the new initial item is stored.
  if (t == 0) {
    clearChannel(*ch);
    item = static_cast<CacheItem *>(MEM_alloc_block_zeroed(size_t(s) * 4, "Taskspace::CacheItem"));
    if (item == nullptr) {
      return nullptr;
    }
    item->size = uint16_t(s);
    ch->initialItem = item;
  }
  else {
    CacheBlock *block;
    uint32_t pos;
    if (ch->currentBlock == nullptr) {
      if (ch->firstBlock == nullptr) {
        ch->firstBlock = newBlock(*ch);
        if (ch->firstBlock == nullptr) {
          return nullptr;
        }
      }
      block = ch->firstBlock;
      pos = 0;
    }
    else if (t > ch->lastTime) {
      block = ch->currentBlock;
      pos = block->endOffset;
    }
    else if (t == ch->lastTime) {
      block = ch->currentBlock;
      pos = ch->lastItemOffset;
    }
    else {
      // Writing into the past: the first item at or after t and whatever follows it are given up.
      ItemRef ref;
      if (!findItemOrLater(*ch, t, ref) || ref.block == nullptr) {
        return nullptr;
      }
      block = ref.block;
      freeBlocksAfter(block);
      pos = uint32_t(reinterpret_cast<uint32_t *>(ref.item) - block->words());
      /* Keep the channel consistent should a later allocation fail. */
      if (pos != 0) {
        cutBlock(*ch, block, pos);
      }
      ch->currentBlock = block;
      takeLastFromCurrent(*ch);
    }
    // A new block is needed when the item does not fit or its offset would exceed 16 bits: in a
    // block starting at 1000, time 66535 still fits and 66536 does not. At position 0 neither
    // applies, as the block holds at least one full item and takes t as its first time.
    if (pos + s > ch->blockSize || (pos != 0 && uint64_t(t) >= uint64_t(block->firstTime) + 65536)) {
      // The item at pos was to be overwritten but its replacement goes to the next block, so the
      // old one must be removed here.
      if (pos != block->endOffset) {
        cutBlock(*ch, block, pos);
        ch->currentBlock = block;
        takeLastFromCurrent(*ch);
      }
      CacheBlock *fresh = newBlock(*ch);
      if (fresh == nullptr) {
        return nullptr;
      }
      freeBlocksAfter(block);
      block->next = fresh;
      block = fresh;
      pos = 0;
    }
    item = itemAt(block, pos);
    item->size = uint16_t(s);
    if (pos == 0) {
      item->timeOffset = 0;
      block->firstTime = t;
    }
    else {
      item->timeOffset = uint16_t(t - block->firstTime);
    }
    block->lastItemOffset = pos;
    // Ending the block right after this item also drops older items that lay behind it.
    block->endOffset = pos + s;
    block->lastTime = t;
    block->lookup[pos >> ch->segmentShift] = {item->timeOffset, uint16_t(pos & ch->segmentMask)};
    ch->lastTime = t;
    ch->currentBlock = block;
    ch->lastItemOffset = pos;
  }
  if (data != nullptr && length > 0) {
    std::memcpy(dataOf(item), data, length);
  }
  return dataOf(item);
}

// Values that all lie within threshold are updated in place, which keeps later items alive;
// otherwise addCacheItem rewrites the item and discards those after it.
double *Cache::addCacheVectorIfDifferent(const void *device, int id, unsigned timeStamp,
                                         const double *values, unsigned count, double threshold)
{
  CacheChannel *ch = channel(device, id);
  if (ch == nullptr) {
    return nullptr;
  }
  ItemRef ref;
  bool found = false;
  if (timeStamp == 0) {
    found = ch->initialItem != nullptr;
    ref = {nullptr, ch->initialItem};
  }
  else if (findItemOrLater(*ch, timeStamp, ref) && itemTime(ref.block, ref.item) == timeStamp) {
    found = true;
  }
  // A stored item of another length cannot be compared: count doubles take 2 * count words plus
  // the header.
  if (found && ref.item->size == 2 * count + 1) {
    /* Items are packed at 4-byte granularity, so the doubles may sit unaligned. */
    auto *stored = static_cast<unsigned char *>(dataOf(ref.item));
    unsigned i = 0;
    for (; i < count; i++) {
      double old;
      std::memcpy(&old, stored + 8 * i, 8);
      const double d = values[i] - old;
      // Written as a negation so that a NaN difference counts as a change.
      if (!(d <= threshold && -d <= threshold)) {
        break;
      }
      std::memcpy(stored + 8 * i, &values[i], 8);
    }
    if (i == count) {
      return reinterpret_cast<double *>(stored);
    }
  }
  return static_cast<double *>(addCacheItem(device, id, timeStamp, values, 8 * count));
}

// The time passed in is replaced by that of the item found, which is strictly earlier; on failure
// it keeps its value.
const void *Cache::getPreviousCacheItem(const void *device, int id, unsigned *timeStamp)
{
  CacheChannel *ch = channel(device, id);
  ItemRef ref;
  if (ch == nullptr || timeStamp == nullptr || !findItemEarlier(*ch, *timeStamp, ref)) {
    return nullptr;
  }
  *timeStamp = itemTime(ref.block, ref.item);
  return dataOf(ref.item);
}

// Needs an exact time match; a neighbouring item is not returned.
const void *Cache::getCurrentCacheItem(const void *device, int id, unsigned timeStamp)
{
  CacheChannel *ch = channel(device, id);
  if (ch == nullptr) {
    return nullptr;
  }
  if (timeStamp == 0) {
    return ch->initialItem == nullptr ? nullptr : dataOf(ch->initialItem);
  }
  ItemRef ref;
  if (findItemOrLater(*ch, timeStamp, ref) && itemTime(ref.block, ref.item) == timeStamp) {
    return dataOf(ref.item);
  }
  return nullptr;
}

}  // namespace Taskspace
