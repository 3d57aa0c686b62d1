/*
 * Sends small, fully known grids through the solver's dump writing and debug printing, then checks
 * the files and captured messages. The dump fixture allocates a grid, marks cells in the current
 * set, sets three switches and calls notifySolverOfDump, which puts its files into a folder that
 * exists only for the test. A derived fixture adds one fluid cell and captures what
 * debugPrintNodeInfo writes about it. The cells must be written after the allocation and before
 * the dump.
 */
#include "fluid_testing.h"
#include "lbm_cell_identifier.h"
#include "scene/iso_surface.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

static std::string readFile(const fs::path &path)
{
  // Binary mode keeps the bytes unchanged, so this serves raw float dumps as well as text. A path
  // that cannot be opened yields an empty string, which then fails the caller's comparison.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/* Dumps go to a folder of their own; the finest grid is gas unless a test places cells. */
struct DebugOutput : FluidSolverTest {
  fs::path folder;
  void SetUp() override
  {
    FluidSolverTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("lbx_dumps_" + std::to_string(getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override
  {
    fs::remove_all(folder);
    FluidSolverTest::TearDown();
  }
  // Both sets are overwritten, so the result does not depend on which one is current. Only the
  // flags change; stored fills stay as they were.
  void gas()
  {
    LevelData &lev = fine();
    for (int i = 0; i < lev.cellCount; i++) {
      lev.flags[0][i] = lev.flags[1][i] = cCFEmpty;
    }
  }
  /* A 2 x 2 x 2 view on the start of a larger allocated grid. */
  void twoByTwo()
  {
    allocate(8, 0);
    gas();
    LevelData &lev = fine();
    // The strides have to follow the reduced sizes: 2 cells per row and 2 x 2 = 4 per layer, so
    // cell (1, 1, 1) is number 1 + 2 + 4 = 7, the last of eight.
    lev.sizeX = lev.sizeY = lev.sizeZ = 2;
    lev.strideY = 2;
    lev.strideZ = 4;
  }
  // The combination decides which files appear: 1, 0, 1 leaves the .dump text without binary
  // files, 1, 1, 0 gives .dump and .bdump, and 0, 1, 1 gives .bdump.gz without the other two.
  void switches(int rawText, int binary, int skipBinary)
  {
    solver->mDumpRawText = rawText;
    solver->mDumpBinary = binary;
    solver->mSkipBinaryDump = skipBinary;
  }
  void dump()
  {
    // The frame text lands between the base name and the suffix, so "out" becomes out_0007.dump;
    // dumped() builds the same name.
    char frame[] = "_0007";
    solver->notifySolverOfDump(1, 7, frame, (folder / "out").string());
  }
  fs::path dumped(const char *suffix) { return folder / (std::string("out_0007") + suffix); }
};

TEST_F(DebugOutput, TextDumpOfTheFinestGrid)
{
  twoByTwo();
  switches(1, 0, 1);
  const int set = fine().currentSet;
  fine().flag(set, 1, 0, 0) = cCFFluid;
  dump();
  // x runs fastest, then y, and an empty line closes each z layer. The fluid cell (1, 0, 0) is
  // therefore the second number of the first row.
  EXPECT_EQ(readFile(dumped(".dump")), "0.000000 1.000000 \n"
                                       "0.000000 0.000000 \n"
                                       "\n"
                                       "0.000000 0.000000 \n"
                                       "0.000000 0.000000 \n"
                                       "\n");
  EXPECT_FALSE(fs::exists(dumped(".bdump")));
  EXPECT_FALSE(fs::exists(dumped(".bdump.gz")));
}

TEST_F(DebugOutput, InterfaceFillsAreClamped)
{
  twoByTwo();
  switches(1, 1, 0);
  const int set = fine().currentSet;
  fine().flag(set, 0, 0, 0) = cCFInter;
  // The stored fills 1.3 and -0.2 lie outside 0 to 1 and must come out as 1 and 0, while 0.25
  // further down passes unchanged.
  fine().cell(set, 0, 0, 0)[valueFill] = 1.3f;
  fine().flag(set, 1, 0, 0) = cCFInter;
  fine().cell(set, 1, 0, 0)[valueFill] = -0.2f;
  fine().flag(set, 0, 1, 0) = cCFInter;
  fine().cell(set, 0, 1, 0)[valueFill] = 0.25f;
  /* fluid wins over the interface rule */
  fine().flag(set, 1, 1, 0) = cCFFluid | cCFInter;
  fine().cell(set, 1, 1, 0)[valueFill] = 0.5f;
  dump();
  // A number takes 8 characters and a space, so a row is 2 x 9 + 1 = 19 characters and the layer z
  // = 0 is the first 38.
  EXPECT_EQ(readFile(dumped(".dump")).substr(0, 38), "1.000000 0.000000 \n"
                                                     "0.250000 1.000000 \n");
  const std::string raw = readFile(dumped(".bdump"));
  // Eight cells of four bytes each: the uncompressed file has no size header, unlike the
  // compressed one.
  ASSERT_EQ(raw.size(), 8u * 4u);
  const unsigned char quarter[4] = {0x00, 0x00, 0x80, 0x3e}; /* 0.25f, little-endian */
  // Byte 8 starts the third float, which is cell (0, 1, 0) with the fill 0.25.
  EXPECT_EQ(std::memcmp(raw.data() + 8, quarter, 4), 0);
  float first;
  std::memcpy(&first, raw.data(), 4);
  EXPECT_EQ(first, 1.0f);
}

TEST_F(DebugOutput, CompressedSurfaceField)
{
  allocate(8, 0);
  gas();
  // Level 0 is the finest level here because the grid was allocated without refinement.
  solver->initEmptyCell(0, 4, 4, 4, cCFFluid, 1.0f, 1.0f);
  switches(0, 1, 1);
  dump();
  gzFile gz = gzopen(dumped(".bdump.gz").string().c_str(), "rb");
  ASSERT_NE(gz, nullptr);
  // The compressed file starts with three 32-bit sizes, followed by one float per cell.
  int32_t sizes[3];
  ASSERT_EQ(gzread(gz, sizes, sizeof(sizes)), int(sizeof(sizes)));
  EXPECT_EQ(sizes[0], solver->mSizeX);
  EXPECT_EQ(sizes[2], solver->mSizeZ);
  const int count = solver->mSizeX * solver->mSizeY * solver->mSizeZ;
  std::vector<float> values(count);
  ASSERT_EQ(gzread(gz, values.data(), count * 4), count * 4);
  char more;
  // A further read that returns 0 bytes proves that the file ends right after the field.
  EXPECT_EQ(gzread(gz, &more, 1), 0);
  gzclose(gz);
  /* the field was prepared for the dump: it shows the fluid cell */
  const int at = 4 + solver->mSizeX * (4 + solver->mSizeY * 4);
  // The surface grid is addressed one step further on each axis, so dump cell (4, 4, 4) matches
  // its point (5, 5, 5).
  EXPECT_EQ(values[at], solver->mpIso->valueAt(5, 5, 5));
  EXPECT_GT(values[at], 0.0f);
  EXPECT_FALSE(fs::exists(dumped(".dump")));
  EXPECT_FALSE(fs::exists(dumped(".bdump")));
}

TEST_F(DebugOutput, UnopenableDumpsAreSkipped)
{
  twoByTwo();
  switches(1, 1, 0);
  char frame[] = "_0001";
  // The folder "missing" is never created, so opening the files fails; the empty test folder
  // afterwards shows that the dump does not create it either.
  const std::string base = (folder / "missing" / "out").string();
  testing::internal::CaptureStderr();
  solver->notifySolverOfDump(1, 1, frame, base);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_NE(said.find("Unable to write dump " + base + "_0001.dump: No such file or directory\n"),
            std::string::npos)
      << said;
}

TEST_F(DebugOutput, NamesTooLongAreRefused)
{
  twoByTwo();
  switches(1, 1, 0);
  /* "./" steps keep the path valid; cut to the buffer it would name "out" without a suffix */
  std::string base = folder.string();
  while (base.size() + 4 < 1023) {
    base += "/.";
  }
  base.resize(1023 - 4);
  if (base.back() == '/') {
    base.back() = '.';
  }
  base += "/out";
  ASSERT_EQ(base.size(), 1023u);
  char frame[] = "_0001";
  testing::internal::CaptureStderr();
  solver->notifySolverOfDump(1, 1, frame, base);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_empty(folder));
  // The base fills 1023 characters; "_0001" and ".dump" add 5 each, which makes 1033. The suffix
  // ".bdump" is one longer, hence 1034 below.
  EXPECT_NE(said.find("name of 1033 characters too long (at most 1023)"), std::string::npos)
      << said;
  EXPECT_NE(said.find("name of 1034 characters too long (at most 1023)"), std::string::npos)
      << said;
}

TEST_F(DebugOutput, DebugObjectsHoldThePreview)
{
  allocate(8, 0);
  EXPECT_TRUE(solver->getDebugObjects().empty());
  // A fresh solver is needed because the preview setting has to be in place before the memory is
  // set up. allocate() parses the attributes and sets up the memory in one go, so its steps are
  // repeated here with the setting in between.
  TearDown();
  SetUp();
  solver->parseStdAttrList();
  solver->mOutputSurfacePreview = 4;
  solver->mSizeX = solver->mSizeY = solver->mSizeZ = 8;
  solver->mGeoStart = lbxVec3f(0.0f);
  solver->mGeoEnd = lbxVec3f(1.0f);
  solver->mMaxRefine = 0;
  ASSERT_TRUE(solver->initializeSolverMemory());
  const lbxGeometryObjectList objects = solver->getDebugObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0], solver->mpPreviewSurface);
}

TEST(CellFlagBits, GroupsOfEight)
{
  EXPECT_EQ(cellFlagBits(0x60), "(00000000 00000000 00000000 01100000)");
  // The highest and lowest bit together show that the text starts with bit 31 and that the top bit
  // is not lost.
  EXPECT_EQ(cellFlagBits(0x80000001u), "(10000000 00000000 00000000 00000001)");
}

struct NodeInfo : DebugOutput {
  UniformFsgrCellIdentifier cell;
  void SetUp() override
  {
    DebugOutput::SetUp();
    allocate(8, 0);
    gas();
    solver->initEmptyCell(0, 1, 2, 3, cCFFluid, 1.0f, 1.0f);
    cell.x = 1;
    cell.y = 2;
    cell.z = 3;
  }
  // The messages object starts the capture and resets the library state and error text, so what a
  // test reads afterwards stems from this call alone. With set -1 the info text decides how many
  // sets are printed.
  std::string print(const char *info, int set = -1)
  {
    solver->mNodeInfoString = info;
    FluidMessages messages(1);
    solver->debugPrintNodeInfo(&cell, set);
    return messages.text();
  }
};

static int occurrences(const std::string &text, const std::string &what)
{
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    count++;
  }
  return count;
}

TEST_F(NodeInfo, SectionsChosenByTheInfoText)
{
  const int cur = fine().currentSet;
  struct Row {
    const char *name;
    const char *info;
    int set;
    // Expected number of occurrences per section. Two sets of 19 distributions give 38, while a
    // single set gives 19.
    int sets, dfs, rho, vel, flg, mss, org;
  } rows[] = {
      {"everything, both sets", "+", -1, 2, 38, 2, 2, 2, 2, 1},
      {"nothing but the frame", "-", -1, 1, 0, 0, 0, 0, 0, 0},
      {"distributions and velocity", "dv", -1, 1, 19, 0, 1, 0, 0, 0},
      {"a given set only", "+", cur ^ 1, 1, 19, 1, 1, 1, 1, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = print(row.info, row.set);
    EXPECT_EQ(occurrences(text, "Printing cell info '" + std::string(row.info) +
                                    "' for node: { i1,j2,k3 } from lbm_default currSet:" +
                                    std::to_string(cur)),
              1);
    EXPECT_EQ(occurrences(text, "Printing set:"), row.sets);
    EXPECT_EQ(occurrences(text, "  Df"), row.dfs);
    EXPECT_EQ(occurrences(text, "  Rho: "), row.rho);
    EXPECT_EQ(occurrences(text, "  Vel: "), row.vel);
    EXPECT_EQ(occurrences(text, "  Flg: "), row.flg);
    EXPECT_EQ(occurrences(text, "  Mss: "), row.mss);
    EXPECT_EQ(occurrences(text, "Org:"), row.org);
    // This line appears once for each printed set whatever letters are chosen, so it is compared
    // with the set count.
    EXPECT_EQ(occurrences(text, "  Flx: "), row.sets);
  }
  const std::string text = print("f");
  EXPECT_NE(text.find("  Flg: 32 (00000000 00000000 00000000 00100000) [5<cCFFluid]"),
            std::string::npos);
  // Printing the other set must still name the current one as orgSet.
  EXPECT_NE(print("-", cur ^ 1).find("Printing set:" + std::to_string(cur ^ 1) + " orgSet:" +
                                     std::to_string(cur)),
            std::string::npos);
}

TEST_F(NodeInfo, UnknownLetterIsFatal)
{
  const std::string text = print("+x");
  EXPECT_EQ(getLibraryState(), -3);
  EXPECT_EQ(fatalText(), "Invalid node info id x");
  // The valid "+" comes before the unknown letter, yet nothing may be printed: the whole info text
  // is checked before the output starts.
  EXPECT_EQ(text.find("Printing"), std::string::npos);
  EXPECT_EQ(text.find("Df0"), std::string::npos);
}
