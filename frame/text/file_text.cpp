#include "frame/text/file_text.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>

#include "frame/exceptions.h"
#include "frame/text/text.h"

namespace vv {
namespace {

// What stands between a target's name and its writer's process id in the name of
// a temporary: NAME.~PID.N.
constexpr std::string_view kTempMark = ".~";

// Takes the error number by value, so building the message cannot change it before strerror reads
// it.
[[noreturn]] void RaiseFileError(const char* what, const std::string& fileName, int err) {
  throw EFileStreamError(std::string(what) + " \"" + fileName + "\". " + std::strerror(err));
}

// A file descriptor closed on every path.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The temporary file beside the target, removed unless it was renamed into place.
class TempFile {
 public:
  TempFile(const std::string& target, FileAccess access) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      name_ = target + std::string(kTempMark) + std::to_string(::getpid()) + "." + std::to_string(counter++);
      // Shared: 0666 under the umask, the mode any newly created file gets.
      const mode_t mode = access == FileAccess::kOwnerOnly ? 0600 : 0666;
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) RaiseFileError("Cannot create file", target, errno);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(name_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void Write(const std::string& s, const std::string& target) {
    for (size_t done = 0; done < s.size();) {
      // A write may take fewer bytes than asked: if 4 of 10 go out, the next call starts at offset
      // 4 with 6 left.
      ssize_t n = ::write(fd_, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseFileError("Cannot write file", target, errno);
      done += static_cast<size_t>(n);
    }
  }
  void Commit(const std::string& target) {
    // Flushed before the rename, so the target's name does not come to point at data still
    // unwritten.
    if (::fsync(fd_) != 0) RaiseFileError("Cannot write file", target, errno);
    // Given up before close, so the destructor won't close the same number again if close reports
    // an error.
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) RaiseFileError("Cannot write file", target, errno);
    if (::rename(name_.c_str(), target.c_str()) != 0) RaiseFileError("Cannot create file", target, errno);
    // Set last: after any earlier failure the destructor still unlinks the temporary file.
    committed_ = true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool committed_ = false;
};

// The writer's process id in the name of a temporary ("NAME.~PID.N", NAME not
// empty); 0 for any other name.
pid_t WriterOf(std::string_view name) {
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  const std::string_view rest = name.substr(mark + kTempMark.size());
  const size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot > 9 || !IsDigits(rest.substr(0, dot)) || !IsDigits(rest.substr(dot + 1)))
    return 0;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const pid_t writer = WriterOf(it->path().filename().string());
    if (writer <= 0 || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    ::unlink(it->path().c_str());
  }
}

void SaveStringToFile(const std::string& s, const std::string& fileName, FileAccess access) {
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  RemoveStaleTemporaries(folder.empty() ? "." : folder.string());
  TempFile temp(fileName, access);
  temp.Write(s, fileName);
  temp.Commit(fileName);
}

bool IsFileNamed(const std::string& path, std::string_view name) {
  return SameText(std::filesystem::path(path).filename().string(), name);
}

std::string LoadStringFromFile(const std::string& fileName) {
  FileHandle file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) RaiseFileError("Cannot open file", fileName, errno);
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(file.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFileError("Cannot read file", fileName, errno);
    // Zero bytes means end of file, so an empty file gives an empty string.
    if (n == 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}

void WriteStringToStream(const std::string& s, std::ostream& stream) {
  stream.write(s.data(), static_cast<std::streamsize>(s.size()));
  // Also throws if the stream had already failed on entry. Nothing is flushed here.
  if (!stream) throw EStreamError("Stream write error");
}

std::string ReadStringFromStream(std::istream& stream) {
  std::ostringstream rest;
  // An empty rest sets failbit on operator<<; only a bad stream is a failure.
  if (stream.peek() != std::char_traits<char>::eof()) rest << stream.rdbuf();
  if (stream.bad()) throw EStreamError("Stream read error");
  // Drops the marks left by reaching the end, so the caller can go on using the stream.
  stream.clear(stream.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
  return rest.str();
}

}  // namespace vv
