/* Time-stamped history of solver states. Each device (a scene participant, by address) owns
 * named channels; a channel stores opaque items under increasing millisecond time stamps, the
 * item at time stamp 0 being the initial state kept apart. Writing before the last time stamp
 * discards everything after it. Failures are null or -1. */
#pragma once

#include <cstdint>
#include <map>

namespace Taskspace {

struct CacheItem {
  uint16_t timeOffset;
  uint16_t size; /* in 32-bit words, this header included */
};

struct CacheLookup {
  uint16_t time;
  uint16_t offset;
};

struct CacheBlock {
  CacheBlock *next;
  uint32_t firstTime;
  uint32_t lastTime;
  uint32_t lastItemOffset;
  uint32_t endOffset;
  CacheLookup lookup[128];
  /* Item area of the channel's block size in words follows. */
  uint32_t *words() { return reinterpret_cast<uint32_t *>(this + 1); }
};

struct CacheChannel {
  CacheItem *initialItem;
  CacheBlock *firstBlock;
  CacheBlock *currentBlock;
  char name[32];
  uint8_t used;
  uint8_t segmentShift;
  uint16_t segmentMask;
  uint32_t maxItemSize;
  uint32_t blockSize;
  uint32_t segmentSize;
  uint32_t lastTime;
  uint32_t lastItemOffset;
};

struct CacheDevice {
  CacheChannel *channels;
  unsigned slotCount;
};

class Cache {
public:
  Cache() = default;
  Cache(const Cache &) = delete;
  Cache &operator=(const Cache &) = delete;
  ~Cache();

  int addChannel(const void *device, const char *name, unsigned maxItemSize);
  int deleteChannel(const void *device, int id);
  int deleteDevice(const void *device);
  void clearCacheFrom(const void *device, unsigned timeStamp);
  void *addCacheItem(const void *device, int id, unsigned timeStamp, const void *data,
                     unsigned length);
  double *addCacheVectorIfDifferent(const void *device, int id, unsigned timeStamp,
                                    const double *values, unsigned count, double threshold);
  const void *getPreviousCacheItem(const void *device, int id, unsigned *timeStamp);
  const void *getCurrentCacheItem(const void *device, int id, unsigned timeStamp);

private:
  CacheChannel *channel(const void *device, int id);

  std::map<const void *, CacheDevice *> devices_;
};

}  // namespace Taskspace
