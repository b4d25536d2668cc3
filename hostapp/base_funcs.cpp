/*
 * Turns parameter strings, period texts, dates and area codes into the forms callers ask for,
 * hands out temporary paths, and seals, opens and unpacks files. On the cipher side a key text
 * becomes a digest, a context is set up from it, and one shared routine runs the bytes through, so
 * writing and both readable layouts end in the same final step that reports failure. Decryption
 * and unpacking hold their result in memory and write it only once it has passed its check. The
 * BaseFuncs methods record their call first; decryption and unpacking also leave the reason of a
 * failure in lastError, which each of their calls clears at its start.
 */
#include "hostapp/base_funcs.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "frame/text/text.h"
#include "frame/exceptions.h"
#include "frame/text/params.h"
#include "hostapp/owner_files.h"

namespace vvhost {

namespace fs = std::filesystem;

namespace {

// A file written now: kSealedMark, a random nonce, the AES-256-GCM cipher text
// and its tag, the mark read as associated data. The tag tells a wrong key or a
// changed byte every time.
constexpr std::string_view kSealedMark("vvseal1\n", 8);
// These two sizes are part of the file layout: Seal writes by them and Open cuts by them, so
// changing either makes existing sealed files unreadable.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// A file of the earlier layout, without the mark: a random IV and AES-256-CBC
// with PKCS#7 padding. Homes made before hold such files, so they are still read;
// their padding is their only check, which a wrong key passes one time in about
// 256, so nothing is written that way any more.
constexpr size_t kIvSize = 16;
// Also the spare room RunCipher gives its output, since a block cipher may put out up to one block
// more than it was given.
constexpr size_t kBlockSize = 16;

// The cipher key: the SHA-256 digest of the key text, wiped when it goes.
class CipherKey {
 public:
  // The constructor cannot report a failed digest, so callers must ask ok() before using bytes();
  // the length check makes sure all 32 key bytes were filled.
  explicit CipherKey(const std::string& text) {
    unsigned int n = 0;
    ok_ = EVP_Digest(text.data(), text.size(), key_, &n, EVP_sha256(), nullptr) == 1 && n == sizeof key_;
  }
  // OPENSSL_cleanse is used because a plain memset just before the object dies may be optimised
  // away.
  ~CipherKey() { OPENSSL_cleanse(key_, sizeof key_); }
  // Not copyable, so no second copy of the digest arises that would have to be wiped as well.
  CipherKey(const CipherKey&) = delete;
  CipherKey& operator=(const CipherKey&) = delete;
  bool ok() const { return ok_; }
  const unsigned char* bytes() const { return key_; }

 private:
  unsigned char key_[32] = {};
  bool ok_ = false;
};

// Frees the context on every return path, the early failures included.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// in through ctx into out, the final block included; out is sized here.
bool RunCipher(EVP_CIPHER_CTX* ctx, std::string_view in, std::string& out) {
  // Sized for the worst case first and cut to the real length at the end: 100 bytes through GCM
  // get room for 116, then n1 = 100 and n2 = 0 leave 100.
  out.resize(in.size() + kBlockSize);
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx, o, &n1, Bytes(in), static_cast<int>(in.size())) != 1) return false;
  // The final call is where decryption is judged: GCM compares the tag here, CBC checks and strips
  // the padding. On False, out may already hold unchecked plain text and must not be used.
  if (EVP_CipherFinal_ex(ctx, o + n1, &n2) != 1) return false;
  out.resize(static_cast<size_t>(n1 + n2));
  return true;
}

// A GCM context for key and nonce, with the mark already read as associated data.
CipherCtx StartSealed(bool encrypt, const CipherKey& key, const unsigned char* nonce) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  // The order matters: the cipher must be chosen before the nonce length can be set, and the
  // length must be set before the nonce is given. The -1 keeps the direction chosen first, and the
  // null output pointer makes the update take the mark as associated data instead of enciphering
  // it.
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.bytes(), nonce, -1) != 1 ||
      EVP_CipherUpdate(ctx.get(), nullptr, &n, Bytes(kSealedMark), static_cast<int>(kSealedMark.size())) != 1)
    return nullptr;
  return ctx;
}

// plain sealed under key: the whole file's bytes in file.
bool Seal(const CipherKey& key, const std::string& plain, std::string& file) {
  // A fresh nonce for each file is essential: GCM loses its protection when a nonce is used twice
  // under one key, so without random bytes nothing is sealed.
  unsigned char nonce[kNonceSize];
  if (RAND_bytes(nonce, sizeof nonce) != 1) return false;
  CipherCtx ctx = StartSealed(true, key, nonce);
  std::string cipher;
  unsigned char tag[kTagSize];
  // The tag exists only after the final step, so it is fetched after RunCipher has succeeded.
  if (!ctx || !RunCipher(ctx.get(), plain, cipher) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1)
    return false;
  // The result is 36 bytes longer than the plain text: 8 for the mark, 12 for the nonce and 16 for
  // the tag, so 100 bytes become 136.
  file.assign(kSealedMark);
  file.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
  file.append(cipher);
  file.append(reinterpret_cast<const char*>(tag), sizeof tag);
  return true;
}

// The plain text of a file's bytes under key, of either layout; False for a
// wrong key, a changed byte (sealed files) or bad padding (earlier files).
bool Open(const CipherKey& key, std::string_view file, std::string& plain) {
  // The mark alone picks the layout; a file that begins with it is never tried as the earlier one.
  if (file.substr(0, kSealedMark.size()) == kSealedMark) {
    file.remove_prefix(kSealedMark.size());
    // Exactly 28 bytes left is valid: that is a sealed empty file, with no cipher text between
    // nonce and tag. The check also keeps the subtractions below from wrapping around.
    if (file.size() < kNonceSize + kTagSize) return false;
    // Copied because the control call takes a pointer to non-const data.
    std::string tag(file.substr(file.size() - kTagSize));
    CipherCtx ctx = StartSealed(false, key, Bytes(file));
    const std::string_view cipher = file.substr(kNonceSize, file.size() - kNonceSize - kTagSize);
    // The tag has to be in the context before RunCipher reaches the final step, which compares
    // against it.
    return ctx && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
           RunCipher(ctx.get(), cipher, plain);
  }
  // PKCS#7 always adds padding, so even an empty plain text takes one whole block after the IV: 32
  // bytes at the least.
  if (file.size() < kIvSize + kBlockSize) return false;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  return ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.bytes(), Bytes(file), 0) == 1 &&
         RunCipher(ctx.get(), file.substr(kIvSize), plain);
}

// True when the archive's entry name stays inside the target folder.
bool SafeEntryName(const std::string& name) {
  // Refusing the empty name also lets UnzipFile look at the entry's last character.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  fs::path p(name);
  // Judged part by part, so "a/../b" is refused while "a..b" passes. A backslash is no separator
  // to fs::path here, so a part holding one is refused outright.
  for (const fs::path& part : p)
    if (part == ".." || part.string().find('\\') != std::string::npos) return false;
  return true;
}

struct UnzClose {
  void operator()(void* z) const { unzClose(z); }
};

}  // namespace

// The plain text is read whole and sealed in memory; dst is written only after the cipher has
// succeeded.
bool EncryptFile(const std::string& src, const std::string& dst, const std::string& key, std::string& error) {
  if (key.empty()) {
    error = "no key";
    return false;
  }
  std::string plain;
  if (!ReadWholeFile(src, plain, error)) return false;
  CipherKey k(key);
  std::string file;
  if (!k.ok() || !Seal(k, plain, file)) {
    error = "cipher failed";
    return false;
  }
  return WriteOwnerFile(dst, file, error);
}

bool ZipEntries(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& entries,
                std::string& error) {
  zipFile z = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
  if (!z) {
    error = "cannot create " + zip;
    return false;
  }
  bool ok = true;
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    // The chain stops at the first step that fails, so no content is written to an entry that was
    // not opened.
    ok = zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                               Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
         zipWriteInFileInZip(z, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK &&
         zipCloseFileInZip(z) == ZIP_OK;
    if (!ok) {
      error = "cannot write entry " + name;
      break;
    }
  }
  // zipClose runs after a failed entry too, since it releases the archive, but its own failure is
  // reported only when no earlier reason is in error.
  if (zipClose(z, nullptr) != ZIP_OK && ok) {
    error = "cannot close " + zip;
    ok = false;
  }
  return ok;
}

// Uses the library's own lookup, so host and library read the same value from a string.
std::string BaseFuncs::GetParam(const std::string& params, const std::string& key) {
  Note("GetParam", {key});
  return vv::GetParamValue(params, key);
}

bool BaseFuncs::HasParam(const std::string& params, const std::string& key) {
  Note("HasParam", {key});
  if (key.empty()) return false;
  const std::string head = key + "=";
  // A hit counts only at the start or right after ";": for key "a" in "xa=1;a=2" the hit at 1
  // follows "x" and is passed over, the one at 5 counts.
  for (size_t at = params.find(head); at != std::string::npos; at = params.find(head, at + 1))
    if (at == 0 || params[at - 1] == ';') return true;
  return false;
}

void BaseFuncs::SetParam(std::string& params, const std::string& key, const std::string& value) {
  Note("SetParam", {key});
  const std::string head = key + "=";
  // Walks pair by pair and replaces the value of the first pair with this key: "a=1;b=2" with a
  // set to 10 becomes "a=10;b=2". Later pairs with the same key stay as they are.
  for (size_t start = 0; !key.empty() && start < params.size();) {
    size_t end = params.find(';', start);
    if (end == std::string::npos) end = params.size();
    // The second condition keeps the match inside this pair; a key that itself holds ";" could
    // otherwise match across the separator and make the length below wrap around.
    if (params.compare(start, head.size(), head) == 0 && start + head.size() <= end) {
      params.replace(start + head.size(), end - start - head.size(), value);
      return;
    }
    start = end + 1;
  }
  // A missing separator is added before the new pair, so "a=1" with b set to 2 becomes "a=1;b=2;".
  if (!params.empty() && params.back() != ';') params += ';';
  params += head + value + ";";
}

std::string BaseFuncs::ConvertMonthText(const std::string& month) {
  Note("ConvertMonthText", {month});
  const std::string_view m(month);
  // Only the shape is tested, not the month's range: "202403" gives "2024-03", and "202413" gives
  // "2024-13".
  if (m.size() == 6 && vv::IsDigits(m)) return month.substr(0, 4) + "-" + month.substr(4);
  if (m.size() == 7 && m[4] == '-' && vv::IsDigits(m.substr(0, 4)) && vv::IsDigits(m.substr(5)))
    return month.substr(0, 4) + month.substr(5);
  return month;
}

namespace {

// The year and the first and last month of a period text; False for no period.
bool PeriodMonths(std::string_view period, int& year, int& first, int& last) {
  if (period.size() < 4 || !vv::IsDigits(period.substr(0, 4))) return false;
  year = vv::IntOfText(period.substr(0, 4));
  const std::string_view rest = period.substr(4);
  if (rest.empty()) {
    first = 1, last = 12;
  } else if (rest.size() == 2 && vv::IsDigits(rest)) {
    first = last = vv::IntOfText(rest);
  } else if (rest.size() == 2 && (rest[0] == 'Q' || rest[0] == 'q') && rest[1] >= '1' && rest[1] <= '4') {
    // Quarter 3 gives last = 9 and first = 7.
    last = (rest[1] - '0') * 3, first = last - 2;
  } else {
    return false;
  }
  // Catches what the digit tests let through, such as month 00, month 13 or year 0000.
  return year >= 1 && first >= 1 && last <= 12;
}

}  // namespace

vv::TDateTime BaseFuncs::PeriodStart(const std::string& period) {
  Note("PeriodStart", {period});
  int year = 0, first = 0, last = 0;
  vv::TDateTime date = 0;
  return PeriodMonths(period, year, first, last) && vv::TryEncodeDate(year, first, 1, date) ? date : 0;
}

vv::TDateTime BaseFuncs::PeriodEnd(const std::string& period) {
  Note("PeriodEnd", {period});
  int year = 0, first = 0, last = 0;
  vv::TDateTime date = 0;
  if (!PeriodMonths(period, year, first, last)) return 0;
  // The day before the first day of the month after the period.
  const bool december = last == 12;
  // For "202402" this is 1 March 2024 less one day, 29 February, so leap years need no case of
  // their own; for "2024" it is 1 January 2025 less one day.
  return vv::TryEncodeDate(december ? year + 1 : year, december ? 1 : last + 1, 1, date) ? date - 1 : 0;
}

std::string BaseFuncs::FormatDate(const std::string& fmt, vv::TDateTime date) {
  Note("FormatDate", {fmt});
  return vv::FormatDateTime(fmt, date, vv::ModuleFormatSettings());
}

std::string BaseFuncs::GetTempDir() {
  Note("GetTempDir");
  std::string error;
  if (tempDir.empty()) {
    // A name nobody can have taken first; removed with the host.
    tempDir = MakeTempFolder("vvhost-", error);
    if (tempDir.empty()) throw vv::Exception(error);
    // Only a folder made here is registered for removal; one set from outside in tempDir is left
    // in place.
    madeTempDir_.Add(tempDir);
  }
  // Runs on each call, not just the first, so a folder deleted in between is made again.
  if (!MakeOwnerFolders(tempDir, error)) throw vv::Exception(error);
  return WithSeparator(tempDir);
}

std::string BaseFuncs::GetTempFileName(const std::string& ext) {
  Note("GetTempFileName", {ext});
  const std::string dir = GetTempDir();
  // The counter grows with each try, so names differ within the process even when no random bytes
  // can be had. Only the name is chosen; the caller creates the file.
  for (;;) {
    unsigned char r[4];
    if (RAND_bytes(r, sizeof r) != 1) r[0] = r[1] = r[2] = r[3] = 0;
    char name[64];
    std::snprintf(name, sizeof name, "vv%d_%d_%02x%02x%02x%02x", static_cast<int>(getpid()), ++tempCounter_, r[0],
                  r[1], r[2], r[3]);
    std::string path = dir + name + ext;
    std::error_code ec;
    if (!fs::exists(path, ec)) return path;
  }
}

std::string BaseFuncs::FormatAreaCode(const std::string& code, int length, int flag) {
  Note("FormatAreaCode", {code, std::to_string(length), std::to_string(flag)});
  // With length 4, "44" becomes "4400" and "440305" becomes "4403"; a negative length counts as 0
  // and gives an empty text.
  std::string shaped = code.substr(0, static_cast<size_t>(std::max(length, 0)));
  shaped.resize(static_cast<size_t>(std::max(length, 0)), '0');
  return shaped;
}

std::string BaseFuncs::NewGuidName() {
  Note("NewGuidName");
  unsigned char b[16];
  // Raises instead of falling back to zeros as GetTempFileName does, because nothing here checks
  // whether the name is already in use.
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random bytes for a unique name");
  // Marks the GUID as version 4 (random) with the standard variant: the third group starts with 4,
  // the fourth with 8, 9, A or B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[40];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

bool BaseFuncs::DecryptFile(const std::string& src, const std::string& dst, const std::string& key, int flags) {
  Note("DecryptFile", {src, dst, std::to_string(flags)});
  lastError.clear();
  std::error_code ec;
  // Removed before any check, so that after a failure no output of an earlier call can be taken
  // for this one's. src and dst must therefore be different files.
  fs::remove(dst, ec);
  if (decryptFails) return (lastError = "decryption refused"), false;
  if (key.empty()) return (lastError = "no key"), false;
  std::string data;
  if (!ReadWholeFile(src, data, lastError)) return false;
  // 32 bytes is the smaller minimum of the two layouts; a marked file of 32 to 35 bytes gets past
  // here and is refused by Open.
  if (data.size() < kIvSize + kBlockSize) return (lastError = "not an enciphered file"), false;
  CipherKey k(key);
  std::string plain;
  if (!k.ok() || !Open(k, data, plain)) return (lastError = "wrong key or damaged file"), false;
  return WriteOwnerFile(dst, plain, lastError);
}

// Entries are handled one at a time, so a failure partway leaves those before it on disk and in
// list. The list names files, one full path per line; folder entries are created but not listed.
bool BaseFuncs::UnzipFile(const std::string& zip, const std::string& destDir, std::string& list) {
  Note("UnzipFile", {zip, destDir});
  lastError.clear();
  list.clear();
  if (unzipFails) return (lastError = "unzipping refused"), false;
  std::unique_ptr<void, UnzClose> z(unzOpen64(zip.c_str()));
  if (!z) return (lastError = "not a zip archive: " + zip), false;
  const std::string dir = WithSeparator(destDir);
  if (!MakeOwnerFolders(dir, lastError)) return false;
  if (listDotEntries) list = dir + ".\n" + dir + "..\n";

  for (int rc = unzGoToFirstFile(z.get()); rc == UNZ_OK; rc = unzGoToNextFile(z.get())) {
    unz_file_info64 info{};
    // minizip copies a name that does not fit without its terminator: look at the length first.
    char name[1024];
    if (unzGetCurrentFileInfo64(z.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return (lastError = "damaged archive"), false;
    // A name of 1023 bytes is the longest accepted, which leaves room for the terminator.
    if (info.size_filename >= sizeof name) return (lastError = "entry name too long"), false;
    if (unzGetCurrentFileInfo64(z.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return (lastError = "damaged archive"), false;
    const std::string entry(name, info.size_filename);
    // System calls would stop at an embedded NUL, so the file created would have another name than
    // the one checked and listed.
    if (entry.find('\0') != std::string::npos) return (lastError = "damaged archive"), false;
    if (!SafeEntryName(entry)) return (lastError = "entry leaves the folder: " + entry), false;
    const std::string target = dir + entry;
    if (entry.back() == '/') {
      if (!MakeOwnerFolders(target, lastError)) return false;
      continue;
    }
    // An archive need not hold entries for its folders, so the parent is made for each file.
    if (!MakeOwnerFolders(fs::path(target).parent_path().string(), lastError)) return false;
    const std::string tooLarge =
        "entry " + entry + " is larger than the " + std::to_string(maxEntryBytes) + " bytes the host unpacks";
    if (info.uncompressed_size > maxEntryBytes) return (lastError = tooLarge), false;
    if (unzOpenCurrentFile(z.get()) != UNZ_OK) return (lastError = "cannot read entry " + entry), false;
    std::string bytes;
    char buf[16384];
    int n = 0;
    // The header's size is the archive's word only: what the entry unpacks to is held to the bound too.
    while ((n = unzReadCurrentFile(z.get(), buf, sizeof buf)) > 0) {
      // Tested before appending, so bytes never grows past maxEntryBytes.
      if (bytes.size() + static_cast<size_t>(n) > maxEntryBytes) {
        unzCloseCurrentFile(z.get());
        return (lastError = tooLarge), false;
      }
      bytes.append(buf, static_cast<size_t>(n));
    }
    // minizip reports a checksum mismatch only when the entry is closed, so closing comes before
    // the content is written out.
    const bool crcOk = unzCloseCurrentFile(z.get()) == UNZ_OK;
    if (n < 0 || !crcOk) return (lastError = "damaged entry " + entry), false;
    if (!WriteOwnerFile(target, bytes, lastError)) return false;
    list += target + "\n";
  }
  return true;
}

}  // namespace vvhost
