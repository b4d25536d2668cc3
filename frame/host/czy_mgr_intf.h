// The operator-information manager, the library's own service, as the rest of the
// library and the host's operator views reach it through the host's factory.
//
// The manager keeps the record of the client's one local operator (the single row
// of table CZYXXB) in memory: it is loaded when the manager is made, changed only
// through the setters, and written back by SavePassword and SaveUserInfo. The
// check operations report a failed rule with code 1 and its message in the error
// record and change no field. Texts are UTF-8; what the rules count in bytes is
// counted on the text's GBK form.
#pragma once

#include <string>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/text/dates.h"

namespace vv {

struct ICZYManager : IBusinessObject {
  static constexpr Guid kIID = "{847FD422-DE46-450E-AED2-368BF7E2837E}"_guid;
  using Parent = IBusinessObject;

  // Operator name, mobile and fixed telephone.
  virtual std::string GetXM() = 0;
  virtual std::string GetSJ() = 0;
  virtual std::string GetGDDH() = 0;
  // The post name of the stored post code ("" for a code outside the post table).
  virtual std::string GetGW() = 0;
  // Contact address.
  virtual std::string GetLXDZ() = 0;
  // The password in the encoded form the host platform made; never the password.
  virtual std::string GetMM() = 0;
  // Whether the operator login is on.
  virtual bool GetSFQY() = 0;
  virtual void SetXM(const std::string& value) = 0;
  virtual void SetSJ(const std::string& value) = 0;
  virtual void SetGDDH(const std::string& value) = 0;
  // Stores the code of the post name (empty for a name outside the post table).
  virtual void SetGW(const std::string& name) = 0;
  virtual void SetLXDZ(const std::string& value) = 0;
  // Turning the login on also turns "remember the password" off.
  virtual void SetSFQY(bool value) = 0;
  // Whether the password is remembered.
  virtual bool GetSFJZMM() = 0;
  virtual void SetSFJZMM(bool value) = 0;
  // Update flag and update time, stored as the host sets them.
  virtual int32_t GetGXBZ() = 0;
  virtual TDateTime GetGXSJ() = 0;
  virtual void SetGXBZ(int32_t value) = 0;
  virtual void SetGXSJ(TDateTime value) = 0;
  // The manager's error record: the reason of the last failed operation.
  virtual ComPtr<IErrorInfo> GetLastError() = 0;
  // The post codes offered for choice, each followed by CR LF.
  virtual std::string GetGWCodeList() = 0;
  // The code of a post name; "" for a name outside the post table.
  virtual std::string GWNameToCode(const std::string& name) = 0;
  // The post names offered for choice, each followed by CR LF.
  virtual std::string GetGWNameList() = 0;
  // Stores the password's encoded form, updating the row or inserting it with the
  // record's fields. 0 on success (MM then holds the new form); -1 with the reason
  // in the error record and nothing in memory changed.
  virtual int SavePassword(const std::string& password) = 0;
  // 0 when the password is 8 to 20 bytes long and mixes at least two of letters,
  // digits and symbols; else -1 with code 1 and the rule's message.
  virtual int CheckPasswordRule(const std::string& password) = 0;
  // Writes the whole record except MM (update or insert) with the update time set
  // to now. 0 on success; -1 with the reason in the error record.
  virtual int SaveUserInfo() = 0;
  // Checks name, mobile, fixed telephone and post in that order; at the first
  // failure answers -1 with the column's name in fieldName and the message (code
  // 1) in the error record. 0 with fieldName untouched when all pass.
  virtual int VerifyUserInfo(std::string& fieldName) = 0;
  // 0 when password is the stored one; -1 with code 1 "密码错误！" otherwise. An
  // empty stored password matches nothing.
  virtual int CheckPassword(const std::string& password) = 0;
  virtual std::string GetWYSBH() = 0;
  virtual void SetWYSBH(const std::string& value) = 0;
  // A user name kept in memory only.
  virtual std::string GetYHM() = 0;
  virtual void SetYHM(const std::string& value) = 0;
  // As VerifyUserInfo, with name, mobile, QQ and post duty.
  virtual int VerifyUserInfoNew(std::string& fieldName) = 0;
  virtual std::string GetQQ() = 0;
  virtual void SetQQ(const std::string& value) = 0;
  // The post duty.
  virtual std::string GetGWZZ() = 0;
  virtual void SetGWZZ(const std::string& value) = 0;

 protected:
  ~ICZYManager() = default;
};

// The operator-information manager; none after one log line when the factory cannot make it.
ComPtr<ICZYManager> CZYManager();

}  // namespace vv
