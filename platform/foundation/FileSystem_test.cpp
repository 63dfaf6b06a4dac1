/*
 * Runs the helpers of Files.h and the FileSystem layer beneath them on a real directory, looking
 * at what is left on disk and in the log. Some tests make the layer fail or stop at a numbered
 * step. There the fault-injecting object lives in an inner block around the call under test, since
 * the checks and the cleaning up that follow need a layer that works. Other tests put links, pipes
 * and directories where a file is expected.
 */
#include "platform/foundation/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/testing/FaultInjectingFileSystem.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::FaultInjectingFileSystem;
using Fault = FaultInjectingFileSystem::Fault;

class FileSystemTest : public ::testing::Test {
 protected:
  // The paths come sorted, so the tests can compare them in a fixed order.
  std::vector<std::string> entries() const { return subpathsOfDirectory(dir_.path()).value(); }
  mode_t modeOf(const fs::path& path) const {
    struct stat status;
    ::lstat(path.c_str(), &status);
    // Drops the file type and keeps the permission bits with set-user-ID, set-group-ID and sticky.
    return status.st_mode & 07777;
  }

  testing::TemporaryDirectory dir_;
  // Built from dir_, so it has to be declared after it.
  fs::path decoy_ = dir_ / "decoy";
};

// Failed or cut off at any step, an atomic write leaves the old contents or the new ones. A failed
// step cleans up after itself; a stopped process leaves a temporary file that the next launch
// removes.
TEST_F(FileSystemTest, AtomicWriteLeavesTheOldOrTheNewFileAtEveryStep) {
  const fs::path file = dir_ / "store";
  // Differing letters and lengths make a cut-off or mixed file equal to neither string.
  const std::string before(3000, 'o'), after(5000, 'n');
  for (Fault fault : {Fault::fail, Fault::stop}) {
    // Moves the fault one step later each round until the write finishes without meeting it, so
    // the number of steps need not be known here.
    for (size_t step = 1;; ++step) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at step " + std::to_string(step));
      // The round before may have left the new contents, so the old ones are put back first.
      ASSERT_TRUE(writeFileAtomically(file, before));
      bool triggered;
      {
        FaultInjectingFileSystem files(fault, step);
        writeFileAtomically(file, after);
        triggered = files.triggered();
      }
      std::string contents = readFile(file).value_or("");
      EXPECT_TRUE(contents == before || contents == after);
      // A layer that has stopped cannot remove the temporary file either, so the directory must be
      // tidy at this point just for a failed step.
      if (fault == Fault::fail) {
        EXPECT_THAT(entries(), ElementsAre("store"));
      }
      removeTemporaryFiles(dir_.path());
      EXPECT_THAT(entries(), ElementsAre("store"));
      // The fault lay beyond the last step, so the write was complete and nothing but the new
      // contents will do.
      if (!triggered) {
        EXPECT_EQ(contents, after);
        break;
      }
    }
  }
}

// A temporary file that cannot be removed is never left silently; a failed write is the caller's
// to report.
TEST_F(FileSystemTest, ATemporaryFileLeftBehindIsLogged) {
  const fs::path file = dir_ / "store";
  // Ends inside the quoted name, because a varying suffix follows.
  const std::string cannotRemove = "cannot remove the temporary file '" + (dir_ / ".store.tmp-").string();
  const struct {
    const char* name;
    Fault fault;
    // The step at which the fault strikes. For a new file the steps are open, write, link and
    // remove, so a stop at 4 comes after the link: the write succeeds and the temporary name stays
    // behind.
    size_t at;
    bool newFile;
    std::vector<std::string> lines;
  } cases[] = {
      {"creating the temporary file fails", Fault::fail, 1, false, {}},
      {"writing it fails", Fault::fail, 2, false, {}},
      {"renaming it fails", Fault::fail, 3, false, {}},
      {"stopped at the rename", Fault::stop, 3, false, {cannotRemove}},
      {"a new file stopped once linked", Fault::stop, 4, true, {cannotRemove}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Clears the path for each case, since writeNewFileAtomically fails when the file already
    // exists.
    fs::remove(file, ignored);
    ::testing::internal::CaptureStderr();
    {
      FaultInjectingFileSystem files(c.fault, c.at);
      if (c.newFile) {
        EXPECT_TRUE(writeNewFileAtomically(file, "new").ok());
      } else {
        EXPECT_FALSE(writeFileAtomically(file, "new"));
      }
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(log.substr(start, end - start));
    }
    // Stops the test on a differing count, which keeps the indexing below within both lists.
    ASSERT_EQ(lines.size(), c.lines.size()) << log;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_THAT(lines[i], ::testing::AllOf(::testing::StartsWith(c.lines[i]),
                                             ::testing::EndsWith("injected fault: " + std::string(std::strerror(EIO)))));
    }
    removeTemporaryFiles(dir_.path());
  }
}

// A link where a file should be is never written or read through; renaming over it replaces the
// link itself.
TEST_F(FileSystemTest, LinksInAFilesPlaceAreNeverFollowed) {
  ASSERT_TRUE(writeFile(decoy_, "decoy"));
  const fs::path link = dir_ / "stored";
  fs::create_symlink(decoy_, link);

  EXPECT_FALSE(writeFile(link, "through"));
  Result<std::string> read = readStoredFile(link);
  ASSERT_FALSE(read.ok());
  // ELOOP is what open gives for a link when told not to follow it, so the refusal came from the
  // link and not from its target.
  EXPECT_EQ(read.error().code, ELOOP);
  EXPECT_EQ(readFile(decoy_), "decoy");

  ASSERT_TRUE(writeFileAtomically(link, "replaced"));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(readStoredFile(link).value(), "replaced");
  EXPECT_EQ(readFile(decoy_), "decoy");

  ASSERT_TRUE(createDirectory(dir_ / "tree/sub"));
  ASSERT_TRUE(createDirectory(dir_ / "elsewhere"));
  ASSERT_TRUE(writeFile(dir_ / "elsewhere/kept", "kept"));
  // removeItem must unlink this link and not descend into "elsewhere", whose file has to survive.
  fs::create_symlink(dir_ / "elsewhere", dir_ / "tree/sub/link");
  EXPECT_TRUE(removeItem(dir_ / "tree"));
  EXPECT_EQ(readFile(dir_ / "elsewhere/kept"), "kept");
}

TEST_F(FileSystemTest, StoredFilesMustBeRegularFiles) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0644), 0);
  // Both can be opened for reading and are refused by the check for a regular file, hence EINVAL.
  // For writing, the open itself already fails.
  for (const fs::path& path : {dir_ / "pipe", dir_.path()}) {
    SCOPED_TRACE(path);
    Result<std::string> read = readStoredFile(path);  // never waits for a writer
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, EINVAL);
    EXPECT_FALSE(writeFile(path, "x"));
  }
  // A missing file keeps its own code, so a caller can tell it from one that is there but
  // unusable.
  EXPECT_EQ(readStoredFile(dir_ / "missing").error().code, ENOENT);
}

TEST_F(FileSystemTest, AtomicWriteKeepsTheModeOfTheFileItReplaces) {
  ASSERT_TRUE(writeFileAtomically(dir_ / "new", "x"));
  EXPECT_EQ(modeOf(dir_ / "new"), 0644u);
  ASSERT_TRUE(writeFile(dir_ / "private", "x"));
  ::chmod((dir_ / "private").c_str(), 0600);
  // The rename brings in another file with a mode of its own, so 0600 has to be carried over from
  // the old one.
  ASSERT_TRUE(writeFileAtomically(dir_ / "private", "y"));
  EXPECT_EQ(modeOf(dir_ / "private"), 0600u);
}

TEST_F(FileSystemTest, RemovesOnlyTheTemporaryFilesOfAtomicWrites) {
  // The first two names must go. The others each depart from the pattern in some way, such as a
  // suffix of five characters, an underscore in it or no leading dot.
  for (const char* name : {".store.tmp-Ab3xY9", ".quellaryExt.json.tmp-000000", "store", ".store.stamp",
                           ".store.tmp-short", "store.tmp-Ab3xY9", ".store.tmp-Ab3x_9"}) {
    ASSERT_TRUE(writeFile(dir_ / name, "x"));
  }
  ASSERT_TRUE(createDirectory(dir_ / "sub"));
  // Has a matching name but lies one level down, where the cleaning does not reach.
  ASSERT_TRUE(writeFile(dir_ / "sub/.deeper.tmp-Ab3xY9", "x"));
  removeTemporaryFiles(dir_.path());
  EXPECT_THAT(entries(), ElementsAre(".store.stamp", ".store.tmp-Ab3x_9", ".store.tmp-short", "store",
                                     "store.tmp-Ab3xY9", "sub", "sub/.deeper.tmp-Ab3xY9"));
}

}  // namespace
}  // namespace foundation
