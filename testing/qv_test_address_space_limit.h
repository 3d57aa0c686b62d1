/* Running code short of memory: in a forked child, which may limit its own address space without
 * touching the test process, with the subdivision's memory check pointed at system figures that
 * leave the process's own holdings out (a terabyte of memory, no swap), so that it lets any level
 * through and the allocations themselves meet the limit. */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv_test
{

/* Process-wide size of the address space, from proc/self/statm. */
inline size_t address_space_bytes()
{
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

/* Limits the address space to what it is now and `more` bytes; false when refused. Only the soft
 * limit is lowered, so that lift_address_space_limit can take it away again. */
inline bool limit_address_space(size_t more)
{
  rlimit rl;
  getrlimit(RLIMIT_AS, &rl);
  rl.rlim_cur = rlim_t(address_space_bytes() + more);
  return setrlimit(RLIMIT_AS, &rl) == 0;
}

/* Back to the limit the process had: room again for the checks of what a limited call did. */
inline void lift_address_space_limit()
{
  rlimit rl;
  getrlimit(RLIMIT_AS, &rl);
  rl.rlim_cur = rl.rlim_max;
  setrlimit(RLIMIT_AS, &rl);
}

/* Under an address-space limit, takes every free block of the heap that holds 64 KB, so that a
 * larger request has to grow the heap or map memory, which the limit refuses, whatever holes
 * earlier frees left; smaller ones may still be met. With a smaller `smallest`, then the free
 * blocks of half that size and so on down to it: at sizeof(void *) even the record of one
 * element is refused. Gives the blocks back when it goes. Without a limit it takes nothing: it
 * would take the machine's memory. */
class HeapTaken
{
public:
  explicit HeapTaken(size_t smallest = 64 * 1024)
  {
    rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) {
      return;
    }
    for (size_t size = 64 * 1024; size >= smallest && size >= sizeof(void *); size /= 2) {
      for (void *p; (p = malloc(size)) != nullptr;) {
        *(void **)p = first_;
        first_ = p;
      }
    }
  }
  ~HeapTaken()
  {
    while (first_) {
      void *next = *(void **)first_;
      free(first_);
      first_ = next;
    }
  }
  HeapTaken(const HeapTaken &) = delete;
  HeapTaken &operator=(const HeapTaken &) = delete;

private:
  void *first_ = nullptr;
};

/* The heap taken as HeapTaken does, but with `kept` blocks of `block` bytes (64 KiB) left free
 * between taken ones (so they cannot merge): small records still fit, larger arrays do not. The
 * rest is taken down to `smallest` as HeapTaken takes it. Set the address space limit to about
 * four times the room first. */
class HeapTakenSmallRoomKept
{
public:
  static constexpr size_t kBlock = 64 * 1024;
  explicit HeapTakenSmallRoomKept(int kept, size_t block = kBlock, size_t smallest = 64 * 1024)
      : blocks_(2 * size_t(kept), nullptr)
  {
    for (void *&kept_block : blocks_) {
      kept_block = malloc(block);
    }
    taken_.emplace(smallest);
    for (size_t i = 0; i < blocks_.size(); i += 2) {
      free(blocks_[i]);
    }
  }
  ~HeapTakenSmallRoomKept()
  {
    for (size_t i = 1; i < blocks_.size(); i += 2) {
      free(blocks_[i]);
    }
    taken_.reset();
  }
  HeapTakenSmallRoomKept(const HeapTakenSmallRoomKept &) = delete;
  HeapTakenSmallRoomKept &operator=(const HeapTakenSmallRoomKept &) = delete;

private:
  std::vector<void *> blocks_;
  std::optional<HeapTaken> taken_;
};

/* Under an address-space limit: the heap taken as HeapTaken does down to the smallest blocks,
 * then `room` bytes given back, so that what runs runs short once it has used them. Set the
 * address space limit to the room and a MiB first. */
class HeapTakenRoomLeft
{
public:
  explicit HeapTakenRoomLeft(size_t room)
  {
    void *reserve = room ? malloc(room) : nullptr;
    given_ = !room || reserve;
    taken_.emplace(sizeof(void *));
    free(reserve);
  }
  /* False when the room could not be set aside under the limit. */
  bool given() const { return given_; }

private:
  bool given_ = false;
  std::optional<HeapTaken> taken_;
};

/* What a call run short of memory gave back (std::monostate for a call that gives nothing), and
 * what was written on standard error while it ran: the allocator's lines on the requests refused
 * among them. */
template <typename Result> struct ShortOfMemoryRun {
  Result result;
  std::string said;
};

template <typename Call>
using ShortOfMemoryResult = std::conditional_t<std::is_void_v<std::invoke_result_t<Call &>>,
                                               std::monostate, std::invoke_result_t<Call &>>;

/* Runs call() with the address space limited to `more` bytes over what it is now and the heap
 * held by a Taken made of `arg`, standard error captured; the limit is lifted again before it
 * returns, so that the caller's checks have memory. Nothing, with a line on standard error, when
 * the limit or the Taken's room is refused. Only in a child of run_with_limited_address_space. */
template <typename Taken, typename Arg, typename Call>
std::optional<ShortOfMemoryRun<ShortOfMemoryResult<Call>>> run_short_of_memory(size_t more, Arg arg,
                                                                               Call &&call)
{
  using Result = ShortOfMemoryResult<Call>;
  testing::internal::CaptureStderr();
  if (!limit_address_space(more)) {
    testing::internal::GetCapturedStderr();
    fprintf(stderr, "the address space could not be limited\n");
    return std::nullopt;
  }
  bool room_given = true;
  Result result = [&]() -> Result {
    const Taken taken(arg);
    if constexpr (requires(const Taken &t) { t.given(); }) {
      if (!taken.given()) {
        room_given = false;
        return Result();
      }
    }
    if constexpr (std::is_void_v<std::invoke_result_t<Call &>>) {
      call();
      return Result();
    } else {
      return call();
    }
  }();
  lift_address_space_limit();
  std::string said = testing::internal::GetCapturedStderr();
  if (!room_given) {
    fprintf(stderr, "the room under the limit could not be set aside\n");
    return std::nullopt;
  }
  return ShortOfMemoryRun<Result>{std::move(result), std::move(said)};
}

/* call() with the heap's free blocks taken down to `smallest` bytes and no room over the limit:
 * at sizeof(void *) even the record of one element is refused. */
template <typename Call> auto run_with_heap_taken(size_t smallest, Call &&call)
{
  return run_short_of_memory<HeapTaken>(0, smallest, std::forward<Call>(call));
}

/* call() with `kept` blocks of small room kept apart in the heap taken: small records fit,
 * larger arrays do not. */
template <typename Call> auto run_with_small_room_kept(int kept, Call &&call)
{
  return run_short_of_memory<HeapTakenSmallRoomKept>(
      4 * size_t(kept) * HeapTakenSmallRoomKept::kBlock, kept, std::forward<Call>(call));
}

/* call() with the heap taken whole but for `room` bytes: it runs short once it has used them. */
template <typename Call> auto run_with_room_left(size_t room, Call &&call)
{
  return run_short_of_memory<HeapTakenRoomLeft>(room + 1024 * 1024, room, std::forward<Call>(call));
}

/* Runs child(root) in a forked process; root is the folder holding the figures (proc/meminfo).
 * child returns the number of its failures, each told on standard error; the test fails unless
 * it returns 0 and exits normally. name tells the folders of tests running at once apart. */
template <typename Child> void run_with_limited_address_space(const char *name, Child &&child)
{
#ifdef QV_WITH_SANITIZER
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
  const std::filesystem::path base = std::filesystem::path(testing::TempDir()) /
                                     (std::string(name) + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(base / "proc");
  std::ofstream(base / "proc/meminfo") << "MemTotal: 1073741824 kB\nSwapTotal: 0 kB\n";
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string root = base.string();
    _exit(child(root));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::filesystem::remove_all(base);
}

}  // namespace qv_test
