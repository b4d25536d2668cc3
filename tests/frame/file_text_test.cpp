/*
 * Checks the text file and stream helpers by what they leave behind as well as by what they
 * return. The FileTextTest cases work in a real folder that is emptied before a test and removed
 * after it, so counting its entries exposes a leftover temporary or a half-made target. The
 * StreamText cases run on in-memory streams and follow the read position from call to call, and
 * the last test compares path strings without touching the disk.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "frame/exceptions.h"
#include "frame/text/file_text.h"

namespace fs = std::filesystem;

namespace {

class FileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps simultaneous runs apart and the test name keeps the tests of one run
    // apart, so FileCount sees only what its own test made.
    dir_ = fs::temp_directory_path() / ("vv_file_text_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that died before TearDown may have left a folder of this
    // very name; without the removal its files would be counted.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Counts direct entries only, folders included: a folder counts as 1 whatever it holds.
  size_t FileCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(FileTextTest, SavedBytes_LoadBackUnchanged) {
  struct Case {
    const char* name;
    std::string bytes;
  } const cases[] = {
      {"empty", ""},
      {"text", "KJYWRBM=91;\r\n"},
      {"gbk bytes and a nul", std::string("\xC4\xEA\0\xFF", 4)},
      {"large", std::string(200000, 'x')},
  };
  for (const Case& c : cases) {
    // All four cases write the same name, so later saves replace earlier ones and the count after
    // the loop is 1, not 4.
    std::string file = PathOf("a.txt");
    vv::SaveStringToFile(c.bytes, file);
    // The size on disk is compared too, because a line end translated on writing and back on
    // reading would cancel out: "KJYWRBM=91;\r\n" must take 13 bytes.
    EXPECT_EQ(fs::file_size(file), c.bytes.size()) << c.name;
    EXPECT_EQ(vv::LoadStringFromFile(file), c.bytes) << c.name;
  }
  EXPECT_EQ(FileCount(), 1u);  // no temporary file left behind
}

TEST_F(FileTextTest, SaveOverExistingFile_ReplacesItWhole) {
  std::string file = PathOf("a.txt");
  // The old text has to be the longer one: writing in place without truncating would give "newuch
  // longer old content".
  vv::SaveStringToFile("a much longer old content", file);
  vv::SaveStringToFile("new", file);
  EXPECT_EQ(vv::LoadStringFromFile(file), "new");
}

TEST_F(FileTextTest, SaveIntoMissingFolder_RaisesAndLeavesNothing) {
  EXPECT_THROW(vv::SaveStringToFile("x", PathOf("missing/a.txt")), vv::EFileStreamError);
  EXPECT_EQ(FileCount(), 0u);
}

TEST_F(FileTextTest, SaveOverFolder_RaisesAndKeepsTheFolder) {
  fs::create_directories(dir_ / "target");
  EXPECT_THROW(vv::SaveStringToFile("x", PathOf("target")), vv::EFileStreamError);
  EXPECT_TRUE(fs::is_directory(dir_ / "target"));
  // The one entry is the folder itself, so the failed save also took its temporary away.
  EXPECT_EQ(FileCount(), 1u);
}

// A writer killed between creating its temporary and renaming it leaves
// "NAME.~PID.N" beside the target (a request file of the tax bureau, named anew
// by each run, the shared company file): the next write into that folder
// removes those of ended writers, whatever file they were for, and nothing else.
TEST_F(FileTextTest, Save_RemovesTheTemporariesEndedWritersLeftInItsFolder) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  // _exit skips the exit handlers and stream buffers the child inherited from the test program,
  // which would otherwise run or print twice.
  if (ended == 0) _exit(0);
  // Until it is waited for, the ended child is a zombie that still holds its process id; reaping
  // it makes the number that of an ended writer.
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string dead = std::to_string(ended), alive = std::to_string(getpid());
  struct Case {
    const char* name;
    std::string file;
    bool removed;
  } const cases[] = {
      {"ended writer", "6002.xml.~" + dead + ".0", true},
      {"ended writer, later number", "6002.xml.~" + dead + ".17", true},
      {"ended writer of another file", "6002_A_4F1C.xml.~" + dead + ".3", true},
      {"ended writer of a name holding the mark", "a.~b.xml.~" + dead + ".0", true},
      {"running writer", "6002.xml.~" + alive + ".0", false},
      {"not a number", "6002.xml.~" + dead + ".x", false},
      {"no number", "6002.xml.~" + dead + ".", false},
      {"no name", ".~" + dead + ".0", false},
      {"a backup of another program", "Unit1.~pas", false},
      {"a copy kept by hand", "6002.xml.bak", false},
  };
  // The files all exist before the single save, which must sort them out in one pass.
  for (const Case& c : cases) {
    std::FILE* file = std::fopen(PathOf(c.file).c_str(), "w");
    ASSERT_TRUE(file) << c.name;
    std::fclose(file);
  }
  vv::SaveStringToFile("<request/>", PathOf("6002.xml"));
  EXPECT_EQ(vv::LoadStringFromFile(PathOf("6002.xml")), "<request/>");
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ / c.file), !c.removed) << c.name;
}

TEST_F(FileTextTest, RemoveStaleTemporaries_OfAMissingFolder_DoesNothing) {
  EXPECT_NO_THROW(vv::RemoveStaleTemporaries(PathOf("missing")));
  EXPECT_EQ(FileCount(), 0u);
}

TEST_F(FileTextTest, LoadOfMissingFile_RaisesFileStreamError) {
  EXPECT_THROW(vv::LoadStringFromFile(PathOf("none.txt")), vv::EFileStreamError);
}

TEST(StreamText, WritesAtAndReadsFromTheCurrentPosition) {
  std::stringstream stream;
  stream << "head:";
  // The explicit length carries the zero byte: 4 + 1 + 3 = 8 bytes, which after the 5 of "head:"
  // make 13.
  vv::WriteStringToStream(std::string("body\0end", 8), stream);
  EXPECT_EQ(stream.str(), std::string("head:body\0end", 13));

  stream.seekg(5);
  EXPECT_EQ(vv::ReadStringFromStream(stream), std::string("body\0end", 8));
  EXPECT_EQ(vv::ReadStringFromStream(stream), "");  // at the end: nothing more, no failure
  // seekg does nothing on a stream whose failbit is set, so getting all 13 bytes again proves that
  // the empty read set none.
  stream.seekg(0);
  EXPECT_EQ(vv::ReadStringFromStream(stream).size(), 13u);  // the stream stays usable
}

TEST(StreamText, BadStream_RaisesStreamError) {
  std::stringstream stream;
  stream.setstate(std::ios::badbit);
  EXPECT_THROW(vv::WriteStringToStream("x", stream), vv::EStreamError);
  EXPECT_THROW(vv::ReadStringFromStream(stream), vv::EStreamError);
}

TEST(IsFileNamedTest, ComparesTheLastSegmentWithLetterCaseIgnored) {
  struct Case {
    const char* name;
    const char* path;
    bool named;
  } cases[] = {
      {"the name alone", "qyjbxx.zip", true},
      {"in a folder", "/tmp/a/qyjbxx.zip", true},
      {"other letter case", "/tmp/a/QYJBXX.ZIP", true},
      {"a folder of that name", "/tmp/qyjbxx.zip/x.xml", false},
      {"a longer name", "/tmp/a/qyjbxx.zip.bak", false},
      {"a name ending in it", "/tmp/a/xqyjbxx.zip", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::IsFileNamed(c.path, "qyjbxx.zip"), c.named) << c.name;
}

}  // namespace
