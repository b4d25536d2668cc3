// vvencrypt: enciphers files with the host's file cipher, as the build ships the
// sample host's upgrade scripts.
//
//   vvencrypt KEYFILE PLAIN ENCIPHERED [PLAIN ENCIPHERED ...]
//   vvencrypt --media KEYFILE OUT ENTRY...   (a media file, see hostapp/media_file.h)
//
// The key is the first line of KEYFILE. When KEYFILE does not exist, a new random
// key is written there first (readable by its owner only), so that one build tree
// keeps one key. Exit codes: 0 done, 1 a file could not be enciphered, 64 a wrong
// command line.
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hostapp/base_funcs.h"
#include "hostapp/media_file.h"

namespace {

// The key in path, made at random when the file is missing; empty on failure.
std::string KeyOf(const std::string& path) {
  std::ifstream in(path);
  std::string key;
  if (in) {
    std::getline(in, key);
    return key;
  }
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char b : bytes) key += {kHex[b >> 4], kHex[b & 15]};
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
  if (fd < 0) return "";
  const std::string line = key + "\n";
  bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  if (!written) {
    unlink(path.c_str());
    return "";
  }
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--media") {
    const std::string key = KeyOf(argv[2]);
    std::string error;
    if (key.empty() || !vvhost::MakeMediaFile(argv[3], std::vector<std::string>(argv + 4, argv + argc), key, error)) {
      std::fprintf(stderr, "vvencrypt: %s\n", key.empty() ? "no key" : error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: vvencrypt KEYFILE PLAIN ENCIPHERED [PLAIN ENCIPHERED ...]\n");
    return 64;
  }
  const std::string key = KeyOf(argv[1]);
  if (key.empty()) {
    std::fprintf(stderr, "vvencrypt: no key in %s\n", argv[1]);
    return 1;
  }
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string error;
    if (!vvhost::EncryptFile(argv[i], argv[i + 1], key, error)) {
      std::fprintf(stderr, "vvencrypt: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
