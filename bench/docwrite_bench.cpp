/* Document writing: saving a document that holds one large array (1M vertex-sized records of
 * 16 bytes), plain and gzip-compressed, against a raw write(2) of the same bytes and against
 * zlib's compress2 and libdeflate on them; and undo pushes of a ~100 MB document in which one
 * small record changed.
 *
 * The array goes through the writer's block API from a stand-in type writer, as the mesh
 * writer will. Saves include what makes them safe: the exclusive temporary file, fsync and the
 * rename; the raw baselines are given with and without fsync. */

#include "QVO_format.h"
#include "QVO_memfile.h"
#include "QVO_writefile.h"
#include "writefile_intern.h"

#include "QKE_global.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr size_t kVertexCount = 1 << 20;

/* A vertex-sized record: position and a packed normal. */
struct Vertex {
  float co[3];
  short no[2];
};
static_assert(sizeof(Vertex) == 16, "16-byte records");

struct BenchBlock {
  ID id;
  void *array;
  size_t array_length;
  int payload[14];
};

std::vector<Vertex> &vertices()
{
  static std::vector<Vertex> verts = [] {
    std::vector<Vertex> v(kVertexCount);
    for (size_t i = 0; i < kVertexCount; i++) {
      const float x = float(i % 1024) * 0.01f;
      const float y = float(i / 1024) * 0.01f;
      v[i].co[0] = x;
      v[i].co[1] = y;
      v[i].co[2] = std::sin(x) * std::cos(y);
      v[i].no[0] = short(std::cos(x) * 32767.0f);
      v[i].no[1] = short(std::sin(y) * 32767.0f);
    }
    return v;
  }();
  return verts;
}

/* Each block's record, then its array, then the buffer is emptied. */
void write_bench_blocks(WriteData *wd, ListBase *list)
{
  for (BenchBlock *b = static_cast<BenchBlock *>(list->first); b;
       b = static_cast<BenchBlock *>(b->id.next)) {
    qvo_write_raw(wd, QVO_idcode_block_code(ID_ME), sizeof(*b), b);
    qvo_write_raw(wd, QVO_CODE_DATA, b->array_length, b->array);
  }
  qvo_write_bytes(wd, nullptr, 0);
}

/* The main database of the benchmarks: block_count blocks of array_length bytes each. */
struct BenchMain {
  std::vector<void *> arrays;

  BenchMain(int block_count, size_t array_length, const void *source)
  {
    QKE_globals_init();
    *qvo_id_writer_slot(ID_ME) = write_bench_blocks;
    for (int i = 0; i < block_count; i++) {
      BenchBlock *b = MEM_calloc_struct<BenchBlock>("bench block");
      std::snprintf(b->id.name, sizeof(b->id.name), "ME%d", i);
      b->id.us = 1;
      b->array = MEM_alloc_block(array_length, "bench array");
      std::memcpy(b->array, source, array_length);
      b->array_length = array_length;
      arrays.push_back(b->array);
      QVI_list_push_back(&QKE_globals.main->meshes, b);
    }
  }
  ~BenchMain()
  {
    for (void *array : arrays) {
      MEM_free_block(array);
    }
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    *qvo_id_writer_slot(ID_ME) = nullptr;
  }
  BenchBlock *block(int index)
  {
    return static_cast<BenchBlock *>(QVI_list_link_at(&QKE_globals.main->meshes, index));
  }
};

std::string bench_path(const char *name)
{
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/qvo_bench_" + std::to_string(getpid()) + "_" + name;
}

void set_bytes(benchmark::State &state, size_t bytes_per_iteration)
{
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes_per_iteration));
}

void BM_RawWrite(benchmark::State &state)
{
  const bool sync = state.range(0) != 0;
  const std::vector<Vertex> &v = vertices();
  const size_t bytes = v.size() * sizeof(Vertex);
  const std::string path = bench_path("raw");
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, v.data(), bytes) != ssize_t(bytes) || (sync && fsync(fd) != 0)) {
      state.SkipWithError("raw write failed");
    }
    close(fd);
  }
  unlink(path.c_str());
  set_bytes(state, bytes);
}
BENCHMARK(BM_RawWrite)
    ->ArgName("fsync")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_DocumentSave(benchmark::State &state)
{
  const int flags = state.range(0) ? QVO_SAVE_COMPRESS : 0;
  const std::vector<Vertex> &v = vertices();
  const size_t bytes = v.size() * sizeof(Vertex);
  BenchMain bench(1, bytes, v.data());
  const std::string path = bench_path("doc.quorv");
  for (auto _ : state) {
    if (!QVO_write_file(QKE_globals.main, path.c_str(), flags, nullptr)) {
      state.SkipWithError("save failed");
    }
  }
  unlink(path.c_str());
  set_bytes(state, bytes);
}
BENCHMARK(BM_DocumentSave)
    ->ArgName("gzip")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ZlibCompress2(benchmark::State &state)
{
  const std::vector<Vertex> &v = vertices();
  const size_t bytes = v.size() * sizeof(Vertex);
  std::vector<Bytef> out(compressBound(uLong(bytes)));
  uLongf out_length = 0;
  for (auto _ : state) {
    out_length = uLongf(out.size());
    if (compress2(out.data(), &out_length, reinterpret_cast<const Bytef *>(v.data()), uLong(bytes),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
      state.SkipWithError("compress2 failed");
    }
  }
  state.counters["ratio"] = double(out_length) / double(bytes);
  set_bytes(state, bytes);
}
BENCHMARK(BM_ZlibCompress2)->Unit(benchmark::kMillisecond);

void BM_LibdeflateGzip(benchmark::State &state)
{
  const std::vector<Vertex> &v = vertices();
  const size_t bytes = v.size() * sizeof(Vertex);
  libdeflate_compressor *compressor = libdeflate_alloc_compressor(6);
  std::vector<uint8_t> out(libdeflate_gzip_compress_bound(compressor, bytes));
  size_t out_length = 0;
  for (auto _ : state) {
    out_length = libdeflate_gzip_compress(compressor, v.data(), bytes, out.data(), out.size());
    if (out_length == 0) {
      state.SkipWithError("libdeflate failed");
    }
  }
  libdeflate_free_compressor(compressor);
  state.counters["ratio"] = double(out_length) / double(bytes);
  set_bytes(state, bytes);
}
BENCHMARK(BM_LibdeflateGzip)->Unit(benchmark::kMillisecond);

/* 100 blocks with 1 MB arrays; every push changes one word of one block's record and writes a
 * step against the previous one, then drops the oldest step as a full undo stack does. */
void BM_UndoPush(benchmark::State &state)
{
  constexpr int kBlocks = 100;
  constexpr size_t kArray = 1 << 20;
  std::vector<uint8_t> source(kArray);
  for (size_t i = 0; i < kArray; i++) {
    source[i] = uint8_t(i * 2654435761u >> 13);
  }
  BenchMain bench(kBlocks, kArray, source.data());

  MemFile steps[2] = {};
  int current = 0;
  QVO_write_undo(QKE_globals.main, nullptr, &steps[current], 0);
  size_t document_bytes = steps[current].size;
  size_t new_bytes = 0;
  int64_t pushes = 0;
  for (auto _ : state) {
    bench.block(kBlocks / 2)->payload[3]++;
    const int next = 1 - current;
    if (!QVO_write_undo(QKE_globals.main, &steps[current], &steps[next], 0)) {
      state.SkipWithError("undo push failed");
    }
    new_bytes += steps[next].size;
    pushes++;
    QVO_memfile_merge(&steps[current], &steps[next]);
    current = next;
  }
  state.counters["document_MB"] = double(document_bytes) / 1e6;
  state.counters["new_bytes_per_push"] = pushes ? double(new_bytes) / double(pushes) : 0.0;
  /* Shared chunks still cost their chunk records. */
  state.counters["chunks_per_step"] = double(QVI_list_count(&steps[current].chunks));
  QVO_memfile_free(&steps[current]);
  set_bytes(state, document_bytes);
}
BENCHMARK(BM_UndoPush)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
