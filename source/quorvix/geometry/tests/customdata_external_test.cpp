/* Layers kept in an external file: attach, save, release, load and detach. */

#include "QKE_customdata.h"

#include "tempdir.h"

#include "QKE_global.h"
#include "id_types.h"
#include "meshdata_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

/* A face set with one displacement layer: face i has i + 2 vectors, vector v = (i, v, -v). */
struct ExternalFixture : testing::Test {
  // The temporary folder holds the document path, the library and each layer file, so a test reads
  // and writes only below it.
  TempDir dir;
  CustomData fdata = {};
  const int faces = 2;
  // Copy of the global document path, put back in TearDown so that later tests in the same process
  // do not see the temporary folder.
  char saved_document_path[sizeof(QKE_globals.document_path)] = {};

  void SetUp() override
  {
    ASSERT_FALSE(dir.path.empty());
    std::memcpy(saved_document_path, QKE_globals.document_path, sizeof(saved_document_path));
    // A file name starting with "//" is resolved against the folder of this path, so "//mesh.qcdf"
    // becomes mesh.qcdf inside the temporary folder. Only the path matters: scene.quorv itself is
    // not created.
    QVI_str_copy_bounded(QKE_globals.document_path, dir.file("scene.quorv").c_str(),
                         sizeof(QKE_globals.document_path));
    MDisps *md = static_cast<MDisps *>(
        CustomData_add_layer_of_type(&fdata, CDMDisps, CD_ZEROED, nullptr, faces));
    for (int i = 0; i < faces; i++) {
      // Face 0 gets 2 vectors and face 1 gets 3. The unequal counts make a mix-up between faces
      // show.
      md[i].totdisp = i + 2;
      md[i].disps = static_cast<float *>(
          MEM_alloc_block_zeroed(sizeof(float) * 3 * size_t(md[i].totdisp), "test disps"));
      for (int v = 0; v < md[i].totdisp; v++) {
        md[i].disps[3 * v + 0] = float(i);
        md[i].disps[3 * v + 1] = float(v);
        md[i].disps[3 * v + 2] = float(-v);
      }
    }
  }
  void TearDown() override
  {
    // Each face holds its own block of vectors, so the release needs the face count the layer was
    // made with.
    CustomData_release_set(&fdata, faces);
    std::memcpy(QKE_globals.document_path, saved_document_path, sizeof(saved_document_path));
  }

  MDisps *disps() { return static_cast<MDisps *>(fdata.layers[0].data); }
  int flag() const { return fdata.layers[0].flag; }

  // The ASSERT lines keep the inner loop from reading through a null pointer. They return from
  // this helper only, so the calling test goes on after a failure here.
  void expect_original_vectors()
  {
    for (int i = 0; i < faces; i++) {
      ASSERT_EQ(disps()[i].totdisp, i + 2);
      ASSERT_NE(disps()[i].disps, nullptr);
      for (int v = 0; v < disps()[i].totdisp; v++) {
        EXPECT_EQ(disps()[i].disps[3 * v + 0], float(i));
        EXPECT_EQ(disps()[i].disps[3 * v + 1], float(v));
        EXPECT_EQ(disps()[i].disps[3 * v + 2], float(-v));
      }
    }
  }
};

TEST_F(ExternalFixture, SaveReleaseAndLoadRoundTrip)
{
  CustomData_external_attach(&fdata, nullptr, CDMDisps, faces, "//mesh.qcdf");
  EXPECT_TRUE(CustomData_external_is_set(&fdata, CDMDisps));
  // Attaching sets the external flag but neither moves the vectors nor writes the file, hence both
  // flags are set until a save releases the memory.
  EXPECT_EQ(flag() & (CD_FLAG_EXTERNAL | CD_FLAG_IN_MEMORY), CD_FLAG_EXTERNAL | CD_FLAG_IN_MEMORY);

  // The last argument 1 asks for the vectors to be released once they are written; with 0 they
  // stay in memory.
  CustomData_external_save(&fdata, nullptr, CD_MASK_MESH, faces, 1);
  const std::string path = dir.file("mesh.qcdf");
  /* header 20, mesh header 4, one record 88, (2 + 3) vectors of 12 bytes */
  EXPECT_EQ(read_bytes(path).size(), size_t(20 + 4 + 88 + 5 * 12));
  EXPECT_FALSE(flag() & CD_FLAG_IN_MEMORY);
  EXPECT_EQ(disps()[0].disps, nullptr);
  EXPECT_EQ(disps()[1].totdisp, 3); /* kept, so the vectors can come back */

  CustomData_external_load(&fdata, nullptr, CD_MASK_MESH, faces);
  EXPECT_TRUE(flag() & CD_FLAG_IN_MEMORY);
  expect_original_vectors();

  // The vectors are in memory again at this point, so detaching can make the layer an ordinary
  // one.
  CustomData_external_detach(&fdata, nullptr, CDMDisps, faces);
  EXPECT_FALSE(CustomData_external_is_set(&fdata, CDMDisps));
  ASSERT_NE(fdata.external, nullptr); /* the record and the file stay */
  EXPECT_TRUE(QVI_path_exists(path.c_str()));
}

TEST_F(ExternalFixture, SavingWithoutReleaseKeepsTheVectors)
{
  CustomData_external_attach(&fdata, nullptr, CDMDisps, faces, "//keep.qcdf");
  CustomData_external_save(&fdata, nullptr, CD_MASK_MESH, faces, 0);
  EXPECT_TRUE(flag() & CD_FLAG_IN_MEMORY);
  expect_original_vectors();
  EXPECT_TRUE(QVI_path_exists(dir.file("keep.qcdf").c_str()));

  /* Outside the mask nothing is written. */
  ASSERT_EQ(QVI_file_delete(dir.file("keep.qcdf").c_str(), 0, 0), 0);
  // The file was deleted just before, so its absence afterwards shows that this call wrote
  // nothing.
  CustomData_external_save(&fdata, nullptr, CD_MASK_OF(CDMCol), faces, 0);
  EXPECT_FALSE(QVI_path_exists(dir.file("keep.qcdf").c_str()));
}

TEST_F(ExternalFixture, UnreadableFileIsReportedOnceAndLeavesTheLayerOut)
{
  CustomData_external_attach(&fdata, nullptr, CDMDisps, faces, "//missing.qcdf");
  // The vectors remain allocated and only the flag says otherwise, which makes the load go to a
  // file nobody has written.
  fdata.layers[0].flag &= ~CD_FLAG_IN_MEMORY; /* as read from a document */

  testing::internal::CaptureStderr();
  CustomData_external_load(&fdata, nullptr, CD_MASK_MESH, faces);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, "Failed to read CDMDisps layer from " + dir.file("missing.qcdf") +
                         ": No such file or directory.\n");
  EXPECT_FALSE(flag() & CD_FLAG_IN_MEMORY);

  /* Detaching cannot load it either: the layer stays external rather than losing its vectors. */
  testing::internal::CaptureStderr();
  CustomData_external_detach(&fdata, nullptr, CDMDisps, faces);
  // The text is dropped here, but the capture must still be ended: gtest allows one stderr capture
  // at a time.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(CustomData_external_is_set(&fdata, CDMDisps));

  /* Saving needs every external layer in memory: nothing is written. */
  CustomData_external_save(&fdata, nullptr, CD_MASK_MESH, faces, 0);
  EXPECT_FALSE(QVI_path_exists(dir.file("missing.qcdf").c_str()));
}

TEST_F(ExternalFixture, SaveNeverOverwritesAnotherFile)
{
  const std::string path = dir.file("notes.txt");
  const std::vector<unsigned char> text = {'n', 'o', 't', 'e', 's'};
  write_bytes(path, text);
  CustomData_external_attach(&fdata, nullptr, CDMDisps, faces, "//notes.txt");

  testing::internal::CaptureStderr();
  // Release is asked for, yet a failed save must keep the vectors, since memory holds their only
  // copy.
  CustomData_external_save(&fdata, nullptr, CD_MASK_MESH, faces, 1);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, "Failed to open " + path + " for writing: File exists.\n");
  EXPECT_EQ(read_bytes(path), text);
  EXPECT_TRUE(flag() & CD_FLAG_IN_MEMORY);
  expect_original_vectors();
}

TEST_F(ExternalFixture, LibraryMeshesResolveAgainstTheirLibrary)
{
  Library lib = {};
  QVI_str_copy_bounded(lib.filename, dir.file("lib.quorv").c_str(), sizeof(lib.filename));
  ID mesh = {};
  mesh.lib = &lib;
  ASSERT_TRUE(QVI_dir_create_recursive(dir.file("libdir").c_str()));
  // The library lies one folder below the document, so the two possible bases for "//" give
  // different paths and the checks at the end can tell them apart.
  QVI_str_copy_bounded(lib.filename, dir.file("libdir/lib.quorv").c_str(), sizeof(lib.filename));

  CustomData_external_attach(&fdata, &mesh, CDMDisps, faces, "//linked.qcdf");
  CustomData_external_save(&fdata, &mesh, CD_MASK_MESH, faces, 0);
  EXPECT_TRUE(QVI_path_exists(dir.file("libdir/linked.qcdf").c_str()));
  EXPECT_FALSE(QVI_path_exists(dir.file("linked.qcdf").c_str()));
}

TEST_F(ExternalFixture, ShortDisplacementDataFailsTheLoad)
{
  CustomData_external_attach(&fdata, nullptr, CDMDisps, faces, "//mesh.qcdf");
  CustomData_external_save(&fdata, nullptr, CD_MASK_MESH, faces, 1);
  // Face 1 now asks for 9 * 12 = 108 bytes where 36 are left after face 0, so the read fails on
  // index 1 of 2, as the message says.
  disps()[1].totdisp = 9; /* the document says more vectors than the file holds */

  testing::internal::CaptureStdout();
  CustomData_external_load(&fdata, nullptr, CD_MASK_MESH, faces);
  const std::string message = testing::internal::GetCapturedStdout();
  EXPECT_EQ(message, "failed to read multires displacement 1/2 9\n");
  // The layer does not count as loaded even though the vectors of face 0 were there to read.
  EXPECT_FALSE(flag() & CD_FLAG_IN_MEMORY);
  // Put back before TearDown, so the release sees the count the layer was built with.
  disps()[1].totdisp = 3;
}

} // namespace
