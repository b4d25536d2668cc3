#include "company/company_ini.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "frame/clock.h"
#include "frame/exceptions.h"
#include "frame/host/required_services.h"
#include "frame/text/dates.h"
#include "frame/text/file_text.h"
#include "frame/text/format.h"
#include "frame/trace.h"
#include "support/gbk.h"
#include "support/ini.h"

namespace vv {

namespace {

constexpr const char* kTraceName = "TDKDJCompanyManager.WriteQYXXToCommonFile";
constexpr const char* kVQTNationalSection = "VQT_GS";
constexpr const char* kVQTLocalSection = "VQT_DS";
constexpr const char* kNationalIndexSection = "EPPortalPath_GS";
constexpr const char* kLocalIndexSection = "EPPortalPath_DS";
constexpr int kNationalTaxBureau = 1;

std::string WithSeparator(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The file as it stands (its bytes), empty when there is none. A symbolic link
// in its place is refused: the shared file is written only where it lies.
std::string ReadCommonFile(const std::string& path) {
  // lstat looks at the link itself; stat would follow it, and the symbolic link test below could
  // never be true.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    // Only a missing file counts as empty. Going on after another error would let the later save
    // replace existing entries with a nearly empty text.
    if (errno == ENOENT) return "";
    throw Exception("无法读取" + path + "：" + std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) throw Exception(path + "是符号链接，不写入。");
  if (!S_ISREG(st.st_mode)) throw Exception(path + "不是普通文件，不写入。");
  return LoadStringFromFile(path);
}

// text in the file's GBK; raises when GBK cannot hold it. A character turned into
// "?" would never match again: every login would add another key and section, and
// two installations could come to share one.
std::string GbkOf(const std::string& text, const std::string& section, const std::string& key) {
  std::string gbk = ToGbk(text).bytes;
  if (FromGbk(gbk) != text) throw Exception(Format("共享企业文件的条目含有GBK不能表示的字符：[%s] %s", {section, key}));
  return gbk;
}

// Writes section/key = value into ini after checking that each can stand there.
void WriteEntry(IniText& ini, const std::string& section, const std::string& key, const std::string& value) {
  const std::string gbkSection = GbkOf(section, section, key);
  const std::string gbkKey = GbkOf(key, section, key);
  const std::string gbkValue = GbkOf(value, section, key);
  if (!IniText::IsValidSection(gbkSection) || !IniText::IsValidEntry(gbkKey, gbkValue))
    throw Exception(Format("不能写入共享企业文件的条目：[%s] %s", {section, key}));
  ini.Write(gbkSection, gbkKey, gbkValue);
}

}  // namespace

std::string FindInstallPathKey(IniText& ini, const std::string& indexSection, const std::string& clientDir) {
  const std::string installDir = WithSeparator(clientDir);
  const std::vector<std::string> names = ini.KeyNames(ToGbk(indexSection).bytes);
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::string folder = FromGbk(ini.Read(ToGbk(indexSection).bytes, name).value_or(""));
    if (WithSeparator(folder) == installDir) return FromGbk(name);
  }
  // A file edited by hand may have gaps: the new key never takes one that stands.
  size_t number = names.size() + 1;
  while (ini.Read(ToGbk(indexSection).bytes, ToGbk(indexSection + std::to_string(number)).bytes)) ++number;
  const std::string key = indexSection + std::to_string(number);
  WriteEntry(ini, indexSection, key, clientDir);
  return key;
}

bool WriteQYXXToCommonFile(IKjywrInfo* company) {
  return RunGuarded(kTraceName, nullptr, false, [&] {
    if (!company) throw Exception("没有要记录的企业。");
    ComPtr<ISubAppInfo> subApp = RequireSubAppInfo();
    const std::string commonDir = subApp->GetCommonDir();
    std::error_code ec;
    if (commonDir.empty() || !std::filesystem::is_directory(commonDir, ec))
      throw Exception("共享文件夹" + commonDir + "不存在，企业信息未写入。");
    const std::string path = WithSeparator(commonDir) + kCommonCompanyFile;
    IniText ini(ReadCommonFile(path));

    const std::string value =
        Format("DJXH=%s;TIME=%s", {company->GetDJXH(), FormatDateTime(kStoredDateTimeFormat, Now())});
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const bool national = platform->GetTaxBureau() == kNationalTaxBureau;
    if (platform->IsVQT() || platform->IsVQT2()) {
      WriteEntry(ini, national ? kVQTNationalSection : kVQTLocalSection, company->GetKJYWRBM(), value);
    } else {
      const std::string section =
          FindInstallPathKey(ini, national ? kNationalIndexSection : kLocalIndexSection, subApp->GetClientDir());
      WriteEntry(ini, section, company->GetKJYWRBM(), value);
    }
    SaveStringToFile(ini.Text(), path);
    return true;
  });
}

}  // namespace vv
