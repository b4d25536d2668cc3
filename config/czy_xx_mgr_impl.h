// The operator-information manager: the record of the client's one local operator
// (name, telephones, post, address, password, the login switch and a few contact
// fields), kept in the single row of table CZYXXB.
//
// The row is read once, when the manager is made; a failed read leaves the fields
// empty and the reason in LastError. The fields then change only through the
// setters and the two saves. Whether the table holds a row decides between update
// and insert; it starts from the read and turns True after the first insert.
//
// The password never leaves the manager in clear: only its encoded form (made by
// the host platform from the password's GBK bytes) is kept, stored and compared,
// and neither the password nor its forms are traced, logged or put into SQL text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/business_object.h"
#include "frame/class_ref.h"
#include "frame/host/czy_mgr_intf.h"
#include "frame/host/error_info_intf.h"
#include "frame/prop_info.h"
#include "frame/text/dates.h"

namespace vv {

struct IDBParams;

inline constexpr const char* kPasswordRuleMsg = "密码8-20位，由字母、数字和符号中的至少两种组成。";
inline constexpr const char* kWrongPasswordMsg = "密码错误！";
inline constexpr const char* kNoEncodedPasswordMsg = "宿主程序未能生成密码的加密形式，密码未保存。";

class TCZYManager final : public BusinessObjectImpl<ICZYManager> {
  // The record's fields (the published table below names them).
  std::string FXM;
  std::string FSJ;
  std::string FGDDH;
  std::string FGW;  // the post code
  std::string FLXDZ;
  std::string FMM;
  bool FSFQY = false;
  bool FSFJZMM = false;
  ComPtr<IErrorInfo> FErrorInfo;
  std::vector<std::string> FGWNameList;
  std::vector<std::string> FGWCodeList;
  bool FRowExists = false;
  int32_t FGXBZ = 0;
  TDateTime FGXSJ = 0;
  std::string FWYSBH;
  std::string FYHM;
  std::string FQQ;
  std::string FGWZZ;
 public:
  // Fills the post lists, makes the error record and loads the row (InitCZYXX);
  // a failed load leaves the fields empty and its reason in LastError.
  TCZYManager();

  // Reads the first row of CZYXXB into the fields. With no row the fields keep
  // their values and the manager inserts at the next save. 0 on success; -1 with
  // code 1000002 (query failed) or 1000001 (an exception) in the error record.
  int InitCZYXX();

  std::string GetXM() override { return FXM; }
  std::string GetSJ() override { return FSJ; }
  std::string GetGDDH() override { return FGDDH; }
  std::string GetGW() override { return GWCodeToName(FGW); }
  std::string GetLXDZ() override { return FLXDZ; }
  std::string GetMM() override { return FMM; }
  bool GetSFQY() override { return FSFQY; }
  void SetXM(const std::string& value) override { FXM = value; }
  void SetSJ(const std::string& value) override { FSJ = value; }
  void SetGDDH(const std::string& value) override { FGDDH = value; }
  void SetGW(const std::string& name) override { FGW = GWNameToCode(name); }
  void SetLXDZ(const std::string& value) override { FLXDZ = value; }
  void SetSFQY(bool value) override;
  bool GetSFJZMM() override { return FSFJZMM; }
  void SetSFJZMM(bool value) override { FSFJZMM = value; }
  int32_t GetGXBZ() override { return FGXBZ; }
  TDateTime GetGXSJ() override { return FGXSJ; }
  void SetGXBZ(int32_t value) override { FGXBZ = value; }
  void SetGXSJ(TDateTime value) override { FGXSJ = value; }
  ComPtr<IErrorInfo> GetLastError() override { return FErrorInfo; }
  std::string GetGWCodeList() override { return JoinLines(FGWCodeList); }
  std::string GWNameToCode(const std::string& name) override;
  std::string GetGWNameList() override { return JoinLines(FGWNameList); }
  int SavePassword(const std::string& password) override;
  int CheckPasswordRule(const std::string& password) override;
  int SaveUserInfo() override;
  int VerifyUserInfo(std::string& fieldName) override;
  int CheckPassword(const std::string& password) override;
  std::string GetWYSBH() override { return FWYSBH; }
  void SetWYSBH(const std::string& value) override { FWYSBH = value; }
  std::string GetYHM() override { return FYHM; }
  void SetYHM(const std::string& value) override { FYHM = value; }
  int VerifyUserInfoNew(std::string& fieldName) override;
  std::string GetQQ() override { return FQQ; }
  void SetQQ(const std::string& value) override { FQQ = value; }
  std::string GetGWZZ() override { return FGWZZ; }
  void SetGWZZ(const std::string& value) override { FGWZZ = value; }

  // The post name of a code: "办税员" for "02", which the lists do not offer;
  // "" for a code outside the post table.
  std::string GWCodeToName(const std::string& code) const;
  // Whether CZYXXB is known to hold the row.
  bool RowExists() const noexcept { return FRowExists; }

  static constexpr auto kPublished = Publish<TBusinessObject>(
      "TCZYManager",
      Field<&TCZYManager::FXM>("XM"),
      Field<&TCZYManager::FSJ>("SJ"),
      Field<&TCZYManager::FGDDH>("GDDH"),
      Property<&TCZYManager::GetGW, &TCZYManager::SetGW>("GW"),
      Field<&TCZYManager::FLXDZ>("LXDZ"),
      ReadOnly<&TCZYManager::FMM>("MM"),
      Property<&TCZYManager::FSFQY, &TCZYManager::SetSFQY>("SFQY"),
      Field<&TCZYManager::FSFJZMM>("SFJZMM"),
      ReadOnly<&TCZYManager::GetGWNameList>("GWNameList"),
      ReadOnly<&TCZYManager::GetGWCodeList>("GWCodeList"),
      Field<&TCZYManager::FGXBZ>("GXBZ"),
      Field<&TCZYManager::FGXSJ>("GXSJ", kDateTimeType),
      ReadOnly<&TCZYManager::GetLastError>("LastError", InterfaceType("IErrorInfo")),
      Field<&TCZYManager::FWYSBH>("WYSBH"),
      Field<&TCZYManager::FYHM>("YHM"),
      Field<&TCZYManager::FQQ>("QQ"),
      Field<&TCZYManager::FGWZZ>("GWZZ"));
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~TCZYManager() override = default;

  static std::string JoinLines(const std::vector<std::string>& list);
  // Binds the record's fields that both inserts and the record's update write.
  void BindRecord(IDBParams* params);
  // Code 1 and msg in the error record, and -1.
  int Refuse(const std::string& msg);
  static bool SameEncoded(const std::string& stored, const std::string& encoded);
};

// The class reference the registry holds under ICZYManager's identifier.
extern const ClassRef kTCZYManagerClass;

// The register and unregister procedures of the manager's service unit.
void RegisterCZYManager();
void UnRegisterCZYManager();

// The fixed-telephone rule on the text's GBK bytes: "" when it passes, else the
// message of the first part it breaks.
std::string CheckFixedTelephone(const std::string& text);

}  // namespace vv
