// The host's one reader of whole files: the bytes, or the reason in words.
#include "hostapp/owner_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/temp_dir.h"

namespace {

TEST(OwnerFilesTest, ReadWholeFile_TheBytesOrWhyNot) {
  vvtest::TempDir dir;
  // The explicit length 3 keeps the byte after the NUL; built from the bare literal, the string
  // would end at "a".
  vvtest::WriteFile(dir.Path() / "file", std::string("a\0b", 3));
  std::filesystem::create_directory(dir.Path() / "folder");
  struct Case {
    const char* name;
    std::string path;
    bool read;
    std::string expected;  // the bytes, or the reason
  } cases[] = {
      {"a file, a NUL byte inside", dir.File("file"), true, std::string("a\0b", 3)},
      {"a missing file", dir.File("none"), false, dir.File("none") + " does not exist"},
      {"a folder, which a stream would raise on", dir.File("folder"), false,
       "cannot read " + dir.File("folder") + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from "before" tells bytes left alone from bytes emptied on a failure.
    std::string bytes = "before", error;
    EXPECT_EQ(vvhost::ReadWholeFile(c.path, bytes, error), c.read);
    // One expected column serves both outcomes: the content when the read succeeds, otherwise the
    // whole error text, path included.
    EXPECT_EQ(c.read ? bytes : error, c.expected);
    if (!c.read) {
      EXPECT_EQ(bytes, "before") << "nothing changed on a failure";
    }
  }
}

}  // namespace
