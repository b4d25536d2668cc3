// The host's helper functions: parameter strings, temporary files, dates,
// decryption and unzipping (IBaseFuncs), request files and the parameter table
// (IBusinFuncs).
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/text/dates.h"

namespace vv {

struct IBaseFuncs : IInterface {
  static constexpr Guid kIID = "{D8794A99-DD94-4EBD-9AD1-971071DA26DF}"_guid;
  using Parent = IInterface;

  // The value of key in the parameter string params ("key=value;" pairs): what
  // follows "key=" up to the next ";"; the empty text when the key is absent.
  virtual std::string GetParam(const std::string& params, const std::string& key) = 0;
  // Sets key to value in params: the first pair of key takes the new value, else
  // the pair key "=" value ";" is appended.
  virtual void SetParam(std::string& params, const std::string& key, const std::string& value) = 0;
  // True when params holds a pair of key (its value may be empty).
  virtual bool HasParam(const std::string& params, const std::string& key) = 0;
  // date written in the platform's date-time format fmt ("yyyy年MM月"), with the
  // host's fixed settings, never the process locale.
  virtual std::string FormatDate(const std::string& fmt, TDateTime date) = 0;
  // The host's folder for temporary files, existing, ending in a path separator.
  virtual std::string GetTempDir() = 0;
  // A new path in GetTempDir ending in ext (".zip", or "" for none) that names
  // nothing yet; never the same path twice. The caller creates (a file or a
  // folder) and removes what it puts there.
  virtual std::string GetTempFileName(const std::string& ext) = 0;
  // The region code code in the host's form of length digits; flag as the
  // library passes it (1).
  virtual std::string FormatAreaCode(const std::string& code, int length, int flag) = 0;
  // A new unique text that may stand in a file name (letters, digits and "-"
  // only); never the same twice.
  virtual std::string NewGuidName() = 0;
  // Deciphers the file src into dst with the key text key (the library passes
  // GetFileKey and 0 as flags). True when dst holds the plain content; on False
  // dst does not exist. Never raises.
  virtual bool DecryptFile(const std::string& src, const std::string& dst, const std::string& key,
                           int flags) = 0;
  // Unpacks the zip archive zip into destDir (made when missing). True when every
  // entry was written; list then names each unpacked file with its full path, one
  // per line. An entry whose name would leave destDir is refused (False). Never
  // raises.
  virtual bool UnzipFile(const std::string& zip, const std::string& destDir, std::string& list) = 0;
  // "1" for True, "0" for False.
  virtual std::string BoolToText(bool value) = 0;
  // True exactly for "1"; the library reads the texts BoolToText writes.
  virtual bool TextToBool(const std::string& text) = 0;
  // The month text month in the host's other month form (the agent edition asks
  // for both forms of the income and the issue month); the library passes it on.
  virtual std::string ConvertMonthText(const std::string& month) = 0;
  // --- tax periods ---
  // The first and the last day of the tax period text period: a month "yyyyMM",
  // a quarter "yyyyQn" or a year "yyyy"; 0 for a text that is no period.
  virtual TDateTime PeriodStart(const std::string& period) = 0;
  virtual TDateTime PeriodEnd(const std::string& period) = 0;
};

struct IBusinFuncs : IInterface {
  static constexpr Guid kIID = "{FCA5C80E-2DB8-463B-9B1C-B75363F005B3}"_guid;
  using Parent = IInterface;

  // Makes value the one row of the parameter table CSB under the type cslx (CSZ),
  // with the sub-application code and description beside it; rows of that type
  // that stood before are replaced, all in one transaction. True when the row was
  // written; on False the table is as it was. Never raises.
  virtual bool WriteParam(const std::string& cslx, const std::string& code,
                          const std::string& value, const std::string& description) = 0;
  // A new path for the request file of transaction code with extension ext
  // (".xml") in the host's request folder, which exists; it names nothing yet and
  // is never the same twice. The file stays the host's to keep or remove.
  virtual std::string NewRequestFile(const std::string& code, const std::string& ext) = 0;
};

}  // namespace vv
