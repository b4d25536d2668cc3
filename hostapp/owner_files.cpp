#include "hostapp/owner_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vvhost {

namespace fs = std::filesystem;

namespace {

std::string Failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

// Writes all of bytes to fd; False with errno set on a failure.
bool WriteAll(int fd, const std::string& bytes) {
  // write may take only part of the data: if 4 of 10 bytes go out, the next round sends 6 from
  // offset 4.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool MakeOwnerFolders(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "no folder named";
    return false;
  }
  // Made from the top down, so that each new level is 0700 whatever the umask.
  fs::path made;
  // "/a/b" is walked as "/", "/a", "/a/b"; the root and the empty part after a trailing slash are
  // skipped.
  for (const fs::path& part : fs::path(dir)) {
    made /= part;
    if (part.empty() || made == made.root_path()) continue;
    if (::mkdir(made.c_str(), S_IRWXU) == 0) continue;
    const int failure = errno;
    struct stat st {};
    if (failure == EEXIST && ::stat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // EEXIST for something that is no folder is reported as ENOTDIR, which tells the user more.
    error = Failure("cannot make the folder", made.string(), failure == EEXIST ? ENOTDIR : failure);
    return false;
  }
  return true;
}

bool CreateOwnerFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    error = Failure("cannot create", path, errno);
    return false;
  }
  ::close(fd);
  return true;
}

bool WriteOwnerFile(const std::string& path, const std::string& bytes, std::string& error) {
  // mkstemp opens O_CREAT|O_EXCL with mode 0600 under a name nobody chose before.
  std::string part = path + ".XXXXXX";
  // mkstemp writes the chosen name into part. Staying in path's own folder keeps the later rename
  // within one file system.
  const int fd = ::mkstemp(part.data());
  if (fd < 0) {
    error = Failure("cannot write", path, errno);
    return false;
  }
  // The data is flushed before the rename, so that a crash should not leave path naming a file
  // whose contents never reached the disk.
  bool done = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int failure = errno;
  // close runs in either case, but its error counts only when nothing failed earlier, so the first
  // failure is the one reported.
  if (::close(fd) != 0 && done) done = false, failure = errno;
  if (done && ::rename(part.c_str(), path.c_str()) != 0) done = false, failure = errno;
  if (!done) {
    ::unlink(part.c_str());
    error = Failure("cannot write", path, failure);
  }
  return done;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? path + " does not exist" : Failure("cannot read", path, errno);
    return false;
  }
  std::string read;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Failure("cannot read", path, errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    read.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  bytes = std::move(read);
  return true;
}

std::string MakeTempFolder(const std::string& prefix, std::string& error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    const char* named = std::getenv("TMPDIR");
    error = "no temporary folder" + (named && *named ? std::string(" ") + named + " (TMPDIR)" : std::string()) +
            ": " + ec.message();
    return "";
  }
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    error = Failure("cannot make a temporary folder in", base.string(), errno);
    return "";
  }
  return pattern;
}

std::string WithSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace vvhost
