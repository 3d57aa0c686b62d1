/*
 * Checks the point cache on disk: file names and folders, the byte layout of a frame, damaged or
 * unwritable files, and the compressed streams inside a file. DiskCache points the global document
 * path into a temporary folder and puts the globals back afterwards. A test calls particles()
 * first, since that fills the pid on which name(), the reads and the writes depend. The Streams
 * tests go a level lower, writing and reading single streams through a PTCacheFile opened for
 * frame 5.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "ptcache_file.h"
#include "qv_test_file_size_limit.h"

namespace fs = std::filesystem;

namespace {

/* A saved document doc.quorv in a fresh folder, and a disk-cached particle system. */
class DiskCache : public ::testing::Test {
 protected:
  // The folder name carries the process id, so test processes running at the same time do not
  // delete each other's files.
  fs::path root;
  Globals saved_globals;
  Object ob = {};
  ParticleSystem psys = {};
  ParticleSettings part = {};
  PTCacheID pid = {};

  void SetUp() override
  {
    // The document path is process-wide state, so it is saved before save_as() changes it and
    // restored in TearDown() for the tests that follow.
    saved_globals = QKE_globals;
    root = fs::temp_directory_path() / ("qphys_test_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    save_as((root / "doc.quorv").string());
    strcpy(ob.id.name, "OBEmitter");
    part.rotmode = PART_ROT_VEL;
    part.avemode = PART_AVE_SPIN;
    psys.part = &part;
    psys.pointcache = QKE_ptcache_create(&psys.ptcaches);
    psys.pointcache->flag |= PTCACHE_DISK_CACHE;
    QVI_list_push_back(&ob.particlesystem, &psys);
  }
  void TearDown() override
  {
    QKE_ptcache_destroy_list(&psys.ptcaches);
    // Null when a test never called particles().
    if (psys.particles) {
      MEM_free_block(psys.particles);
    }
    QVI_list_free_links(&ob.pc_ids);
    QKE_globals = saved_globals;
    fs::remove_all(root);
  }
  // Sets only the path the cache derives its folder from; no document file is created. A path
  // longer than the buffer would be cut by snprintf.
  void save_as(const std::string &path)
  {
    snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s", path.c_str());
    QKE_globals.relbase_valid = 1;
  }
  // Call it once in a test: a second call would lose the first array. Particle p starts at x = p +
  // 0.5, which tells the particles apart after a read.
  void particles(int n)
  {
    psys.totpart = n;
    psys.particles = MEM_calloc_array<ParticleData>(size_t(n), "test particles");
    for (int p = 0; p < n; p++) {
      psys.particles[p].dietime = 1000.0f;
      psys.particles[p].state.co[0] = float(p) + 0.5f;
      psys.particles[p].state.rot[0] = 1.0f;
    }
    QKE_ptcache_id_for_particles(&pid, &ob, &psys);
  }
  // Gives an empty string when the cache has no file name to offer. With folder false only the
  // bare file name comes back.
  std::string name(int frame, bool folder = true)
  {
    char out[PTCACHE_PATH_MAX];
    QKE_ptcache_file_name(&pid, out, frame, folder, true);
    return out;
  }
  std::vector<std::string> folder_files()
  {
    std::vector<std::string> out;
    if (fs::exists(root / "quorvcache_doc")) {
      for (const auto &e : fs::directory_iterator(root / "quorvcache_doc")) {
        out.push_back(e.path().filename().string());
      }
    }
    // Directory iteration has no fixed order, so the names are sorted to make them comparable with
    // a literal list.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(DiskCache, FramesLieBesideTheDocumentUnderTheirNames)
{
  particles(3);
  // The frame is padded to six digits, and a longer number such as 1234567 is written in full.
  // Without a cache name, the object's name after its first two characters is written as two hex
  // digits per byte, so the single byte 0xC4 becomes C4 and cannot upset a path.
  EXPECT_EQ(name(7), (root / "quorvcache_doc" / "456D6974746572_000007_00.qphys").string());
  EXPECT_EQ(name(1234567, false), "456D6974746572_1234567_00.qphys");
  strcpy(psys.pointcache->name, "Named");
  EXPECT_EQ(name(1, false), "Named_000001_00.qphys");
  // An empty cache name brings the object's name back into use.
  psys.pointcache->name[0] = '\0';
  ob.id.name[2] = char(0xC4);
  ob.id.name[3] = '\0';
  EXPECT_EQ(name(1, false), "C4_000001_00.qphys");
}

// Without a document path there is no name and the write fails, yet a folder path still exists. It
// contains the process id, which keeps unsaved documents of different processes apart.
TEST_F(DiskCache, UnsavedDocumentHasNoFileNames)
{
  particles(3);
  QKE_globals.relbase_valid = 0;
  QKE_globals.document_path[0] = '\0';
  EXPECT_EQ(name(1), "");
  EXPECT_EQ(QKE_ptcache_write_frame(&pid, 1), 0);
  char folder[PTCACHE_PATH_MAX];
  ASSERT_GT(ptcache_folder_path(&pid, folder), 0);
  EXPECT_NE(std::string(folder).find("quorvcache_" + std::to_string(getpid()) + "/"),
            std::string::npos);
}

// A path cut to fit could name some other file, so the name comes back empty and opening gives
// null.
TEST_F(DiskCache, OverlongPathIsRefusedNotCut)
{
  particles(1);
  save_as((root / std::string(230, 'd')).string() + ".quorv");
  EXPECT_EQ(name(1), "");
  EXPECT_EQ(ptcache_disk_open(&pid, PTCACHE_FILE_WRITE, 1), nullptr);
}

TEST_F(DiskCache, HeaderAndRecordsRoundTrip)
{
  particles(3);
  ASSERT_EQ(QKE_ptcache_write_frame(&pid, 1), 1);
  EXPECT_EQ(folder_files(), (std::vector<std::string>{"456D6974746572_000001_00.qphys"}));
  std::ifstream in(name(1), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 8 bytes of mark, 12 of header and 3 records of 28: 8 + 12 + 84 = 104. A record is a 4-byte
  // index and three floats each for position and velocity, matching the mask 0x07.
  ASSERT_EQ(bytes.size(), 104u);
  EXPECT_EQ(std::string(bytes.data(), 8), "QPHYSICS");
  int header[3];
  memcpy(header, bytes.data() + 8, 12);
  EXPECT_EQ(header[0], PTCACHE_TYPE_PARTICLES);
  EXPECT_EQ(header[1], 3);
  EXPECT_EQ(header[2], 0x07);

  // Overwrites the live positions, so that 2.5 below can only come from the file.
  for (int p = 0; p < 3; p++) {
    psys.particles[p].state.co[0] = -1.0f;
  }
  EXPECT_EQ(QKE_ptcache_read_frame(&pid, 1.0f, 25.0f), PTCACHE_READ_EXACT);
  EXPECT_FLOAT_EQ(psys.particles[2].state.co[0], 2.5f);
}

TEST_F(DiskCache, ShortFileIsRefused)
{
  particles(3);
  ASSERT_EQ(QKE_ptcache_write_frame(&pid, 1), 1);
  // Cuts off exactly the last record while the header still promises 3, so the length has to be
  // compared with the count.
  fs::resize_file(name(1), 104 - 28);
  testing::internal::CaptureStderr();
  EXPECT_EQ(QKE_ptcache_read_frame(&pid, 1.0f, 25.0f), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("shorter than its point count"),
            std::string::npos);
}

TEST_F(DiskCache, PointsWithoutIndexStopAtTheOwnersCount)
{
  particles(3);
  fs::create_directories(root / "quorvcache_doc");
  {
    /* A header of a million points whose records hold nothing, not even their index. */
    std::ofstream out(name(1), std::ios::binary);
    // With a mask of 0 a record takes no bytes, so these 20 bytes are long enough for a million
    // points and the length check cannot stop the loop. The particle count has to.
    const int header[3] = {PTCACHE_TYPE_PARTICLES, 1000000, 0};
    out.write("QPHYSICS", 8);
    out.write(reinterpret_cast<const char *>(header), sizeof(header));
  }
  // A lambda converts to a plain function pointer only without captures, so the counter is static.
  // It is zeroed separately because a static keeps its value when the test is repeated in one
  // process.
  static int loaded;
  loaded = 0;
  pid.load_point = [](int, void *, void **, float, float, const float *) { loaded++; };
  QKE_ptcache_read_frame(&pid, 1.0f, 25.0f);
  EXPECT_EQ(loaded, 3);
}

TEST_F(DiskCache, ClearingDeletesOnlyThisCachesFrames)
{
  particles(1);
  for (const int frame : {1, 11, 21}) {
    ASSERT_EQ(QKE_ptcache_write_frame(&pid, frame), 1);
  }
  // Near misses of this cache's names: an extra ending, a longer object name, another number in
  // the last field, and an unrelated file. Matching on a loose prefix would delete some of them.
  const std::vector<std::string> foreign = {"456D6974746572_000002_00.qphys.bak",
                                            "456D6974746572X_000002_00.qphys",
                                            "456D6974746572_000002_01.qphys", "notes.txt"};
  for (const std::string &f : foreign) {
    std::ofstream(root / "quorvcache_doc" / f) << "x";
  }
  // Both partial modes leave the given frame alone: after 11 removes 21, before 11 removes 1, and
  // 11 itself goes only with the full clear.
  QKE_ptcache_clear(&pid, PTCACHE_CLEAR_AFTER, 11);
  EXPECT_FALSE(fs::exists(name(21)));
  EXPECT_TRUE(fs::exists(name(11)));
  QKE_ptcache_clear(&pid, PTCACHE_CLEAR_BEFORE, 11);
  EXPECT_FALSE(fs::exists(name(1)));
  EXPECT_TRUE(fs::exists(name(11)));
  QKE_ptcache_clear(&pid, PTCACHE_CLEAR_ALL, 0);
  std::vector<std::string> expect = foreign;
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(folder_files(), expect);
}

TEST_F(DiskCache, NoTemporaryStaysBehind)
{
  particles(2);
  ASSERT_EQ(QKE_ptcache_write_frame(&pid, 1), 1);
  ASSERT_EQ(QKE_ptcache_write_frame(&pid, 2), 1);
  for (const std::string &f : folder_files()) {
    EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
  }
  EXPECT_STREQ(psys.pointcache->info, "2 frames on disk.");
}

/* A frame that cannot be written (no folder can be made, a file size limit as on a full disk)
 * is counted and said once with the file and the reason, until a frame is written again. */
TEST_F(DiskCache, UnwrittenFramesAreCountedAndSaidOnce)
{
  // 200 particles make a frame of 20 + 200 * 28 = 5620 bytes, well over the 1024-byte limit set
  // further down.
  particles(200);
  // The counter runs for the whole process, so only differences from this value are compared.
  const int before = QKE_ptcache_disk_write_failures();
  // A plain file in the folder's place makes every path below it fail with "Not a directory".
  std::ofstream(root / "quorvcache_doc") << "a file where the folder goes";
  testing::internal::CaptureStderr();
  EXPECT_EQ(QKE_ptcache_write_frame(&pid, 1), 0);
  EXPECT_EQ(QKE_ptcache_write_frame(&pid, 2), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string line = name(1) + ": cannot write the point cache frame: Not a directory\n";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  // Searches only behind the first message, so any later mention of a failed frame is caught.
  EXPECT_EQ(said.find("point cache frame", said.find(line) + line.size()), std::string::npos)
      << "the second frame failing the same way is not said again: " << said;
  EXPECT_EQ(QKE_ptcache_disk_write_failures(), before + 2);

  fs::remove(root / "quorvcache_doc");
  // A successful write ends the run of failures, so the next one is reported again although the
  // last kind was already said.
  ASSERT_EQ(QKE_ptcache_write_frame(&pid, 1), 1);
  testing::internal::CaptureStderr();
  {
    // The limit holds only inside this block, leaving the checks below unrestricted.
    QV_FileSizeLimit limit(1024);
    EXPECT_EQ(QKE_ptcache_write_frame(&pid, 2), 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            name(2) + ": cannot write the point cache frame: File too large\n");
  EXPECT_EQ(QKE_ptcache_disk_write_failures(), before + 3);
  EXPECT_EQ(folder_files(), std::vector<std::string>{"456D6974746572_000001_00.qphys"})
      << "no part of the frame is left";
}

/* Streams: written to one file, read back in order. */
class Streams : public DiskCache {
 protected:
  // The frame is always 5, which is why the tests look at name(5). EXPECT is used because ASSERT
  // cannot leave a function that returns a value.
  PTCacheFile *open(int mode)
  {
    PTCacheFile *pf = ptcache_disk_open(&pid, mode, 5);
    EXPECT_NE(pf, nullptr);
    return pf;
  }
};

TEST_F(Streams, CompressedAndStoredRoundTrip)
{
  particles(1);
  // A fixed seed gives the same bytes on every run. The smooth data has runs of 97 equal bytes, 0
  // for the first 97, then 1 and so on, which compresses well.
  std::mt19937 rng(7);
  std::vector<unsigned char> random(5000), smooth(20000);
  for (auto &b : random) {
    b = static_cast<unsigned char>(rng());
  }
  for (size_t i = 0; i < smooth.size(); i++) {
    smooth[i] = static_cast<unsigned char>((i / 97) & 0xFF);
  }
  // One work buffer serves all three streams, so it is sized for the largest input.
  std::vector<unsigned char> work(ptcache_stream_capacity(smooth.size()));
  PTCacheFile *pf = open(PTCACHE_FILE_WRITE);
  ASSERT_EQ(ptcache_stream_write(pf, random.data(), random.size(), work.data(),
                                 PTCACHE_COMPRESS_LZO), 0);
  const long after_random = ftell(pf->fp);
  ASSERT_EQ(ptcache_stream_write(pf, smooth.data(), smooth.size(), work.data(),
                                 PTCACHE_COMPRESS_LZO), 0);
  ASSERT_EQ(ptcache_stream_write(pf, smooth.data(), smooth.size(), work.data(),
                                 PTCACHE_COMPRESS_LZMA), 0);
  ASSERT_EQ(ptcache_disk_close(pf), 1);

  /* Random bytes do not shrink: a stored stream, byte 0 and no length. */
  EXPECT_EQ(after_random, long(1 + random.size()));
  pf = open(PTCACHE_FILE_READ);
  std::vector<unsigned char> back(smooth.size());
  // Streams are read in the order written and with their original sizes, since a stored stream
  // carries no length of its own.
  ASSERT_EQ(ptcache_stream_read(pf, back.data(), random.size()), 0);
  EXPECT_TRUE(std::equal(random.begin(), random.end(), back.begin()));
  const long lzo_at = ftell(pf->fp);
  ASSERT_EQ(ptcache_stream_read(pf, back.data(), smooth.size()), 0);
  EXPECT_EQ(back, smooth);
  // The buffer already holds the expected bytes from the LZO stream; without this, an LZMA read
  // that wrote nothing would still pass.
  std::fill(back.begin(), back.end(), 0);
  const long lzma_at = ftell(pf->fp);
  ASSERT_EQ(ptcache_stream_read(pf, back.data(), smooth.size()), 0);
  EXPECT_EQ(back, smooth);
  ptcache_disk_close(pf);

  std::ifstream in(name(5), std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes[size_t(lzo_at)], PTCACHE_COMPRESS_LZO);
  EXPECT_EQ(bytes[size_t(lzma_at)], PTCACHE_COMPRESS_LZMA);
  unsigned int props;
  // An LZMA stream ends with a 4-byte property size and the properties themselves, so the size 5
  // sits 4 + 5 = 9 bytes before the end.
  memcpy(&props, &bytes[bytes.size() - 9], 4);
  EXPECT_EQ(props, 5u);
}

TEST_F(Streams, DamagedLengthsAreRefused)
{
  particles(1);
  struct Case {
    const char *what;
    unsigned char mode;
    unsigned int length;
    unsigned int props;
  };
  const size_t expected = 1000;
  // Nothing has been written through the cache here, so the folder has to be made by hand.
  fs::create_directories(root / "quorvcache_doc");
  const Case cases[] = {
      {"length above the worst case", PTCACHE_COMPRESS_LZO,
       unsigned(ptcache_stream_capacity(expected) + 1), 0},
      {"length beyond the file", PTCACHE_COMPRESS_LZO, 900, 0},
      {"property size above 16", PTCACHE_COMPRESS_LZMA, 4, 17},
  };
  for (const Case &c : cases) {
    {
      std::ofstream out(name(5), std::ios::binary | std::ios::trunc);
      out.put(char(c.mode));
      out.write(reinterpret_cast<const char *>(&c.length), 4);
      // The first two rows end after mode and length, 5 bytes in all. The third carries its 4 data
      // bytes and all 17 property bytes, so only the property size can be the reason for refusal.
      if (c.props) {
        out.write("abcd", 4);
        out.write(reinterpret_cast<const char *>(&c.props), 4);
        out.write(std::string(c.props, '\0').data(), c.props);
      }
    }
    PTCacheFile *pf = open(PTCACHE_FILE_READ);
    std::vector<unsigned char> out(expected, 0xAB);
    EXPECT_NE(ptcache_stream_read(pf, out.data(), expected), 0) << c.what;
    ptcache_disk_close(pf);
  }
}

/* In a child, with the address space capped a gigabyte above what the process holds: a stream
 * whose LZMA properties claim a 4 GiB dictionary must still decode. */
static void read_claimed_dictionary_capped(PTCacheFile *pf, const std::vector<unsigned char> &want)
{
  // The first number in statm is the size of the address space in pages. If it cannot be read, the
  // cap is simply one gigabyte.
  long pages = 0;
  if (FILE *statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(statm, "%ld", &pages) != 1) {
      pages = 0;
    }
    fclose(statm);
  }
  const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
  rlimit limit = {cap, cap};
  // Under this limit an attempt to allocate 4 GiB fails. It cannot be undone for the test process,
  // so it belongs in the child.
  setrlimit(RLIMIT_AS, &limit);
  std::vector<unsigned char> back(want.size());
  const bool ok = ptcache_stream_read(pf, back.data(), back.size()) == 0 && back == want;
  std::fprintf(stderr, "%s", ok ? "decoded" : "not decoded");
  // Ends the child at once without running the parent's exit handlers. The text is already out, as
  // stderr is unbuffered.
  _exit(ok ? 0 : 1);
}

TEST_F(Streams, ClaimedDictionaryLargerThanTheStreamIsNotAllocated)
{
#if defined(QV_WITH_SANITIZER)
  GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
#else
  particles(1);
  std::vector<unsigned char> smooth(20000), work(ptcache_stream_capacity(20000));
  for (size_t i = 0; i < smooth.size(); i++) {
    smooth[i] = static_cast<unsigned char>((i / 97) & 0xFF);
  }
  PTCacheFile *pf = open(PTCACHE_FILE_WRITE);
  ASSERT_EQ(ptcache_stream_write(pf, smooth.data(), smooth.size(), work.data(),
                                 PTCACHE_COMPRESS_LZMA), 0);
  ASSERT_EQ(ptcache_disk_close(pf), 1);
  {
    /* The last four bytes are the properties' dictionary size. */
    std::fstream file(name(5), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(-4, std::ios::end);
    file.write("\xFF\xFF\xFF\xFF", 4);
  }
  pf = open(PTCACHE_FILE_READ);
  ASSERT_NE(pf, nullptr);
  // The exit code is what decides, since "not decoded" contains "decoded" as well.
  EXPECT_EXIT(read_claimed_dictionary_capped(pf, smooth), testing::ExitedWithCode(0), "decoded");
  ptcache_disk_close(pf);
#endif
}

}  // namespace
