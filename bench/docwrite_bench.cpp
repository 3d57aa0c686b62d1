/* Document writing: saving a document that holds one large array (1M vertex-sized records of
 * 16 bytes), plain and gzip-compressed, against a raw write(2) of the same bytes and against
 * zlib's compress2 and libdeflate on them; undo pushes of a ~100 MB document in which one
 * small record changed; and saving and reading back a real mesh of 1M vertices and ~2M
 * triangles through the mesh type writer and reader, plain and gzip, in bytes of the file,
 * against a raw write of that document's bytes.
 *
 * The array goes through the writer's block API from a stand-in type writer, as the mesh
 * writer will. Saves include what makes them safe: the exclusive temporary file, fsync and the
 * rename; the raw baselines are given with and without fsync. The names say what each side does:
 * the compressors' runs compress in memory only and write no file. */

#include "QVO_datablocks.h"
#include "QVO_format.h"
#include "QVO_memfile.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "readfile_intern.h"
#include "writefile_intern.h"

#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "mesh_types.h"
#include "meshdata_types.h"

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
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr size_t kVertexCount = 1 << 20;

/* The real type slots, once; the stand-in benchmarks put the mesh writer back afterwards. */
void register_types_once()
{
  static const bool done = [] {
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    return true;
  }();
  (void)done;
}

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
  QVO_IDTypeWriteFn saved_writer = nullptr;

  BenchMain(int block_count, size_t array_length, const void *source)
  {
    register_types_once();
    saved_writer = *qvo_id_writer_slot(ID_ME);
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
    /* Freed here: the kernel's mesh free must not see the stand-in records. */
    QVI_list_free_links(&QKE_globals.main->meshes);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    *qvo_id_writer_slot(ID_ME) = saved_writer;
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

void BM_Posix_WriteBufferToFile(benchmark::State &state)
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
BENCHMARK(BM_Posix_WriteBufferToFile)
    ->ArgName("fsync")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Qvo_SaveDocumentTempFileFsyncRename(benchmark::State &state)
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
BENCHMARK(BM_Qvo_SaveDocumentTempFileFsyncRename)
    ->ArgName("gzip")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Zlib_Compress2InMemoryOnly(benchmark::State &state)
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
BENCHMARK(BM_Zlib_Compress2InMemoryOnly)->Unit(benchmark::kMillisecond);

void BM_Libdeflate_GzipInMemoryOnly(benchmark::State &state)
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
BENCHMARK(BM_Libdeflate_GzipInMemoryOnly)->Unit(benchmark::kMillisecond);

/* A main database holding one real mesh: a 1024 x 1024 vertex grid (1M vertices) over a wavy
 * surface, two triangles per grid cell (~2.1M faces), in its vertex and face layers. */
struct MeshMain {
  static constexpr int kSide = 1024;

  MeshMain()
  {
    register_types_once();
    QKE_globals_init();
    Mesh *me = QKE_mesh_create("Grid");
    if (!me) {
      return;
    }
    me->totvert = kSide * kSide;
    me->totface = 2 * (kSide - 1) * (kSide - 1);
    MVert *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    MFace *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    if (!mv || !mf) {
      return;
    }
    for (int i = 0; i < me->totvert; i++) {
      const float x = float(i % kSide) * 0.01f;
      const float y = float(i / kSide) * 0.01f;
      mv[i].co[0] = x;
      mv[i].co[1] = y;
      mv[i].co[2] = std::sin(x) * std::cos(y);
      mv[i].no[2] = 32767;
    }
    int f = 0;
    for (int y = 0; y + 1 < kSide; y++) {
      for (int x = 0; x + 1 < kSide; x++) {
        const int v = y * kSide + x;
        mf[f].v1 = v;
        mf[f].v2 = v + 1;
        mf[f].v3 = v + kSide;
        f++;
        mf[f].v1 = v + 1;
        mf[f].v2 = v + kSide + 1;
        mf[f].v3 = v + kSide;
        f++;
      }
    }
    QKE_mesh_refresh_layer_pointers(me);
    ok = true;
  }
  ~MeshMain()
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
  bool ok = false;
};

size_t file_size(const std::string &path)
{
  struct stat st = {};
  return stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

void BM_Qvo_SaveMeshDocumentTempFileFsyncRename(benchmark::State &state)
{
  const int flags = state.range(0) ? QVO_SAVE_COMPRESS : 0;
  MeshMain bench;
  if (!bench.ok) {
    state.SkipWithError("mesh not built");
    return;
  }
  const std::string path = bench_path("mesh_save.quorv");
  for (auto _ : state) {
    if (!QVO_write_file(QKE_globals.main, path.c_str(), flags, nullptr)) {
      state.SkipWithError("save failed");
      break;
    }
  }
  const size_t bytes = file_size(path);
  unlink(path.c_str());
  state.counters["file_MB"] = double(bytes) / 1e6;
  set_bytes(state, bytes);
}
BENCHMARK(BM_Qvo_SaveMeshDocumentTempFileFsyncRename)
    ->ArgName("gzip")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/* The plain save's baseline: the mesh document's own bytes in one write(2) and an fsync. The
 * 16 MB array of BM_Posix_WriteBufferToFile is a quarter of this size; this writes exactly what the
 * save writes, so the two compare like with like. */
void BM_Posix_WriteMeshDocumentBytesFsync(benchmark::State &state)
{
  const std::string path = bench_path("mesh_raw.quorv");
  std::vector<char> document;
  {
    MeshMain bench;
    if (!bench.ok || !QVO_write_file(QKE_globals.main, path.c_str(), 0, nullptr)) {
      state.SkipWithError("mesh document not saved");
      unlink(path.c_str());
      return;
    }
  }
  document.resize(file_size(path));
  FILE *in = std::fopen(path.c_str(), "rb");
  const bool read_ok = in && std::fread(document.data(), 1, document.size(), in) == document.size();
  if (in) {
    std::fclose(in);
  }
  if (!read_ok) {
    state.SkipWithError("mesh document not read");
    unlink(path.c_str());
    return;
  }
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, document.data(), document.size()) != ssize_t(document.size()) ||
        fsync(fd) != 0) {
      state.SkipWithError("raw write failed");
    }
    close(fd);
  }
  unlink(path.c_str());
  state.counters["file_MB"] = double(document.size()) / 1e6;
  set_bytes(state, document.size());
}
BENCHMARK(BM_Posix_WriteMeshDocumentBytesFsync)->UseRealTime()->Unit(benchmark::kMillisecond);

/* Each read is the whole document read from the file (gzip or plain), its main then freed. */
void BM_MeshDocumentRead(benchmark::State &state)
{
  const int flags = state.range(0) ? QVO_SAVE_COMPRESS : 0;
  const std::string path = bench_path("mesh_read.quorv");
  {
    MeshMain bench;
    if (!bench.ok || !QVO_write_file(QKE_globals.main, path.c_str(), flags, nullptr)) {
      state.SkipWithError("mesh document not saved");
      unlink(path.c_str());
      return;
    }
  }
  const size_t bytes = file_size(path);
  const size_t blocks_before = MEM_blocks_in_use();
  int read_vertices = 0;
  for (auto _ : state) {
    FileData *fd = qvo_open_file(path.c_str(), nullptr);
    if (!fd) {
      state.SkipWithError("open failed");
      break;
    }
    QuorvFileData *qfd = qvo_read_document(fd, path.c_str());
    qvo_filedata_free(fd);
    if (!qfd) {
      state.SkipWithError("read failed");
      break;
    }
    const Mesh *me = qfd->main ? static_cast<const Mesh *>(qfd->main->meshes.first) : nullptr;
    read_vertices = me ? me->totvert : 0;
    QKE_main_destroy(qfd->main);
    if (qfd->user) {
      MEM_free_block(qfd->user);
    }
    MEM_free_block(qfd);
    if (read_vertices != MeshMain::kSide * MeshMain::kSide) {
      state.SkipWithError("mesh did not come back whole");
      break;
    }
  }
  unlink(path.c_str());
  /* Every read frees all it made: anything left here is a leak of the reader or the mesh free. */
  state.counters["leaked_blocks"] = double(MEM_blocks_in_use() - blocks_before);
  state.counters["file_MB"] = double(bytes) / 1e6;
  set_bytes(state, bytes);
}
BENCHMARK(BM_MeshDocumentRead)
    ->ArgName("gzip")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
