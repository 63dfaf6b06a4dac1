/*
 * Runs the file functions against real files in the directory that the fixture holds. A typical
 * test writes a file, makes one change or one attempt that must fail, then reads the contents back
 * and compares the full listing of the directory. The listing matters as much as the contents,
 * because a temporary file left behind shows up there as an extra name. Helpers such as readFile
 * and subpathsOfDirectory are themselves under test here, so a fault in one of them can make other
 * tests fail too.
 */
#include "platform/foundation/Files.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/testing/FileSizeLimit.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// GoogleTest builds a new fixture object for each test, so one test's files are not reached
// through another's dir_. entries() calls value() on the listing, so an unreadable directory
// throws instead of passing for an empty one.
class FilesTest : public ::testing::Test {
 protected:
  // Everything in the temporary directory, to check that no temporary file is left behind.
  std::vector<std::string> entries() const { return subpathsOfDirectory(dir_.path()).value(); }

  testing::TemporaryDirectory dir_;
};

// The atomic writers: one that only renames, one that flushes to the disk first.
const struct {
  const char* name;
  // A function pointer carries no default arguments, so writeFileAtomically with its optional mode
  // does not fit this type and is wrapped in a lambda. writeFileDurably fits as it is.
  bool (*write)(const fs::path&, std::string_view);
} kAtomicWriters[] = {
    {"atomically", [](const fs::path& path, std::string_view bytes) { return writeFileAtomically(path, bytes); }},
    {"durably", writeFileDurably},
};

TEST_F(FilesTest, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
  for (const auto& writer : kAtomicWriters) {
    SCOPED_TRACE(writer.name);
    fs::path file = dir_ / "rules.json";
    // The length is given because the bytes include a zero, at which a string made from the
    // literal alone would end after "a". The last byte, 0xff, is not valid UTF-8, so the test also
    // shows that bytes pass through unchanged.
    std::string binary("a\0b\xff", 4);
    ASSERT_TRUE(writer.write(file, "old contents"));
    ASSERT_TRUE(writer.write(file, binary));
    EXPECT_EQ(readFile(file), binary);
    EXPECT_THAT(entries(), ElementsAre("rules.json"));
  }
}

TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFile) {
  for (const auto& writer : kAtomicWriters) {
    SCOPED_TRACE(writer.name);
    fs::path file = dir_ / "rules.json";
    ASSERT_TRUE(writer.write(file, "old contents"));
    {
      // The 100 bytes written below exceed this limit of 4. The inner block ends the limit's
      // lifetime before the checks read the directory.
      testing::FileSizeLimit limit(4);
      EXPECT_FALSE(writer.write(file, std::string(100, 'x')));
    }
    EXPECT_EQ(readFile(file), "old contents");
    EXPECT_THAT(entries(), ElementsAre("rules.json"));
  }
}

// Small pieces are gathered, large ones written straight, and the file goes to the disk as it grows:
// several megabytes of mixed pieces still arrive whole and in order.
TEST_F(FilesTest, AStreamedFileKeepsEveryPieceInOrder) {
  const fs::path file = dir_ / "rules.json";
  ASSERT_TRUE(writeFileAtomically(file, "old contents"));
  Result<std::unique_ptr<AtomicFileWriter>> created = AtomicFileWriter::create(file);
  ASSERT_TRUE(created) << created.error().localizedDescription;
  AtomicFileWriter& writer = *created.value();
  std::string expected;
  // Seven sizes against 26 letters: neighbouring pieces always differ in letter, so a lost or
  // swapped piece changes the result. One round of sizes is 411,239 bytes, and the loop stops
  // after 54 pieces with 3,224,374 bytes, just past the 3 MiB asked for.
  const size_t sizes[] = {1, 700, 40'000, 5'000, 300'000, 65'535, 3};
  for (int piece = 0; expected.size() < (3 << 20); ++piece) {
    const std::string bytes(sizes[piece % std::size(sizes)], static_cast<char>('a' + piece % 26));
    writer.write(bytes);
    expected += bytes;
  }
  // Until commit() the name still leads to the old file, however much has been written to the new
  // one.
  EXPECT_EQ(readFile(file), "old contents");
  ASSERT_TRUE(writer.commit());
  EXPECT_EQ(readFile(file), expected);
  EXPECT_THAT(entries(), ElementsAre("rules.json"));
}

TEST_F(FilesTest, AtomicWriteIntoAReadOnlyDirectoryFailsAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  fs::path file = dir_ / "rules.json";
  ASSERT_TRUE(writeFileAtomically(file, "old contents"));
  // Without write permission no temporary file can be created here, while read and execute still
  // let the old file be reached and listed.
  fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(writeFileAtomically(file, "new contents"));
  // Write permission comes back before the checks, since removing entries from the directory needs
  // it.
  fs::permissions(dir_.path(), fs::perms::owner_all);
  EXPECT_EQ(readFile(file), "old contents");
  EXPECT_THAT(entries(), ElementsAre("rules.json"));
}

TEST_F(FilesTest, WritesFailWhereNoFileCanBe) {
  ASSERT_TRUE(createDirectory(dir_ / "directory"));
  ASSERT_TRUE(writeFile(dir_ / "directory/inside", "kept"));
  // The first target lacks its parent directory, which a write must not create; the second name
  // belongs to a directory, which a write must neither replace nor empty.
  for (const fs::path& target : {dir_ / "missing/file", dir_ / "directory"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(writeFileAtomically(target, "x"));
    EXPECT_FALSE(writeFile(target, "x"));
  }
  EXPECT_EQ(readFile(dir_ / "directory/inside"), "kept");
  EXPECT_THAT(entries(), ElementsAre("directory", "directory/inside"));
}

TEST_F(FilesTest, NewFileWriteNeverReplacesAFileEvenWhenWritersRace) {
  const fs::path first = dir_ / "first";
  ASSERT_TRUE(writeNewFileAtomically(first, "one").ok());
  Result<void> again = writeNewFileAtomically(first, "two");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, EEXIST);
  EXPECT_EQ(readFile(first), "one");

  const fs::path raced = dir_ / "raced";
  std::atomic<int> written = 0;
  std::vector<std::thread> writers;
  for (char letter = 'a'; letter < 'i'; ++letter) {
    // The letter is captured by value because the loop goes on changing its own. The other
    // variables are captured by reference and outlive the threads, which are joined below.
    writers.emplace_back([&, letter] {
      if (writeNewFileAtomically(raced, std::string(4096, letter)).ok()) ++written;
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(written, 1);
  const std::string contents = readFile(raced).value();
  // Any of the eight writers may win, so the expected text is built from the first letter found. A
  // short file or a mix of two writers' bytes would not match it.
  EXPECT_EQ(contents, std::string(4096, contents.front()));
  EXPECT_THAT(entries(), ElementsAre("first", "raced"));
}

TEST_F(FilesTest, PlainWriteReplacesContents) {
  fs::path file = dir_ / "block_whiteList.json";
  ASSERT_TRUE(writeFile(file, "[1,2,3]"));
  // The second text is shorter on purpose: without truncation the file would hold "[],2,3]".
  ASSERT_TRUE(writeFile(file, "[]"));
  EXPECT_EQ(readFile(file), "[]");
}

TEST_F(FilesTest, ReadGivesNothingForMissingFilesAndDirectories) {
  EXPECT_EQ(readFile(dir_ / "missing"), std::nullopt);
  EXPECT_EQ(readFile(dir_.path()), std::nullopt);
  ASSERT_TRUE(writeFile(dir_ / "empty", ""));
  // An empty file gives an empty string, which differs from the nothing given for a missing one.
  EXPECT_EQ(readFile(dir_ / "empty"), "");
}

TEST_F(FilesTest, SubpathsListTheWholeTreeSortedAndRelative) {
  ASSERT_TRUE(createDirectory(dir_ / "BlockRules/nested/deeper"));
  for (const char* name : {"BlockRules/b.json", "BlockRules/a.json", "BlockRules/nested/deeper/c.json"}) {
    ASSERT_TRUE(writeFile(dir_ / name, "[]"));
  }
  // The link points to a directory above itself, so a listing that followed it would go round in a
  // loop. It must appear once, as a plain name.
  fs::create_symlink(dir_.path(), dir_ / "BlockRules/loop");
  EXPECT_THAT(subpathsOfDirectory(dir_ / "BlockRules").value(),
              ElementsAre("a.json", "b.json", "loop", "nested", "nested/deeper", "nested/deeper/c.json"));
  ASSERT_TRUE(createDirectory(dir_ / "empty"));
  EXPECT_THAT(subpathsOfDirectory(dir_ / "empty").value(), IsEmpty());
  EXPECT_EQ(subpathsOfDirectory(dir_ / "missing"), std::nullopt);
  EXPECT_EQ(subpathsOfDirectory(dir_ / "BlockRules/a.json"), std::nullopt);
}

TEST_F(FilesTest, CreateAndRemoveItems) {
  EXPECT_TRUE(createDirectory(dir_ / "a/b/c"));
  EXPECT_TRUE(createDirectory(dir_ / "a/b/c"));
  ASSERT_TRUE(writeFile(dir_ / "a/b/c/file", "x"));
  // A regular file stands where a parent directory is needed, so the path cannot be made.
  EXPECT_FALSE(createDirectory(dir_ / "a/b/c/file/d"));
  EXPECT_TRUE(fileExists(dir_ / "a/b/c/file"));
  EXPECT_TRUE(removeItem(dir_ / "a"));
  EXPECT_FALSE(fileExists(dir_ / "a"));
  EXPECT_FALSE(removeItem(dir_ / "a"));
}

TEST_F(FilesTest, CopyMakesAFullCopyAndNeverReplaces) {
  ASSERT_TRUE(createDirectory(dir_ / "from/sub"));
  ASSERT_TRUE(writeFile(dir_ / "from/one", "1"));
  ASSERT_TRUE(writeFile(dir_ / "from/sub/two", "2"));
  ASSERT_TRUE(copyItem(dir_ / "from", dir_ / "to"));
  EXPECT_THAT(subpathsOfDirectory(dir_ / "to").value(), ElementsAre("one", "sub", "sub/two"));
  EXPECT_EQ(readFile(dir_ / "to/sub/two"), "2");

  ASSERT_TRUE(copyItem(dir_ / "from/one", dir_ / "single"));
  EXPECT_EQ(readFile(dir_ / "single"), "1");

  ASSERT_TRUE(writeFile(dir_ / "taken", "mine"));
  EXPECT_FALSE(copyItem(dir_ / "from/one", dir_ / "taken"));
  EXPECT_FALSE(copyItem(dir_ / "from", dir_ / "taken"));
  EXPECT_FALSE(copyItem(dir_ / "missing", dir_ / "elsewhere"));
  EXPECT_EQ(readFile(dir_ / "taken"), "mine");
  // The listing shows that the refused copies left neither an "elsewhere" nor a partial copy under
  // another name.
  EXPECT_THAT(entries(), ElementsAre("from", "from/one", "from/sub", "from/sub/two", "single", "taken", "to",
                                     "to/one", "to/sub", "to/sub/two"));
}

}  // namespace
}  // namespace foundation
