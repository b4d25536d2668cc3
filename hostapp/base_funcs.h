// The host's base functions: parameter strings, dates, temporary files, and the
// host's own file cipher and unzipping.
//
// The cipher: AES-256-GCM under the SHA-256 digest of the key text, a mark and a
// random nonce before the cipher text and the tag after it, so that a wrong key or
// a changed byte is always refused. Files of the earlier layout (AES-256-CBC with
// PKCS#7 padding after a random IV, no mark) are still read. EncryptFile is the
// host's tool side (fixtures, upgrade scripts); the library only ever decrypts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/host/base_funcs_intf.h"
#include "frame/scope.h"
#include "hostapp/stand_in.h"

namespace vvhost {

// Enciphers src into dst with key as DecryptFile reads it. False with the reason
// in error; dst then does not exist. An empty key is refused.
bool EncryptFile(const std::string& src, const std::string& dst, const std::string& key, std::string& error);

// Writes a zip archive holding entries (name, content) in order, for fixtures and
// the host's tools. False with the reason in error.
bool ZipEntries(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& entries,
                std::string& error);

// Calls are recorded with their names and keys only: parameter values, cipher
// keys and file contents may be secrets.
class BaseFuncs final : public StandIn<vv::IBaseFuncs> {
 public:
  std::string GetParam(const std::string& params, const std::string& key) override;
  void SetParam(std::string& params, const std::string& key, const std::string& value) override;
  // A key counts where a pair starts, as GetParam finds it.
  bool HasParam(const std::string& params, const std::string& key) override;
  std::string FormatDate(const std::string& fmt, vv::TDateTime date) override;
  // tempDir, made (0700) when missing; without one a fresh folder under the
  // system's temporary folder (mkdtemp), removed with this object. Raises
  // vv::Exception with the reason when the folder cannot be made.
  std::string GetTempDir() override;
  std::string GetTempFileName(const std::string& ext) override;
  // code cut or padded with "0" on the right to length digits (flag not read).
  std::string FormatAreaCode(const std::string& code, int length, int flag) override;
  // A new random GUID's text without braces ("8-4-4-4-12" upper-case hex digits).
  std::string NewGuidName() override;
  // Recorded as "DecryptFile(src, dst, flags)"; False also for an empty key, a
  // file too short for either layout, a wrong key and a changed byte. dst
  // is written 0600; lastError tells a missing src from an unreadable one and an
  // unwritable dst.
  bool DecryptFile(const std::string& src, const std::string& dst, const std::string& key, int flags) override;
  // An entry larger than maxEntryBytes (by its header or by what it unpacks to) is
  // refused with the reason, before more than that is held in memory.
  bool UnzipFile(const std::string& zip, const std::string& destDir, std::string& list) override;
  std::string BoolToText(bool value) override { return value ? "1" : "0"; }
  bool TextToBool(const std::string& text) override { return text == "1"; }
  // "yyyyMM" and "yyyy-MM" each into the other; any other text as it is.
  std::string ConvertMonthText(const std::string& month) override;
  // "yyyyMM", "yyyyQn" (n 1 to 4) or "yyyy"; 0 for any other text.
  vv::TDateTime PeriodStart(const std::string& period) override;
  vv::TDateTime PeriodEnd(const std::string& period) override;

  // The folder GetTempDir answers (with or without a trailing separator).
  std::string tempDir;
  // The largest entry UnzipFile unpacks: far above any rule file or enterprise
  // archive, far below what would exhaust the memory of the machine.
  static constexpr uint64_t kMaxEntryBytes = uint64_t{64} << 20;
  uint64_t maxEntryBytes = kMaxEntryBytes;
  // The reason of the last failed DecryptFile or UnzipFile.
  std::string lastError;
  // Scripted failures, for tests of the callers' failure paths.
  bool decryptFails = false;
  bool unzipFails = false;
  // When set, UnzipFile's list begins with destDir's own "." and ".." entries, as
  // some hosts list them.
  bool listDotEntries = false;

 private:
  int tempCounter_ = 0;
  vv::TempPath madeTempDir_;
};

}  // namespace vvhost
