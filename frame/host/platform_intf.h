// The host's client platform: the enterprise portal's companies and current
// company, its tax clerks, menus, product identity and a few services. Every
// getter answers the portal's state at the moment of the call (the library caches
// nothing); a switch or registration answers its result code and never raises.
//
// Lists the library hands over to be filled, and lists the platform makes, are
// vectors of texts. A parameter text is a row of "key=value;" pairs.
#pragma once

#include <string>
#include <vector>

#include "frame/com.h"

namespace vv {

// The product code (IPlatformManager::GetProductCode) of the edition that keeps
// the portal's company records itself; the company manager starts under it with
// STARTTYPE=1.
inline constexpr const char* kVQT2ProductCode = "VQT2";

// A record of the portal's data about one company: text fields by name.
struct IPlatformRecord : IInterface {
  static constexpr Guid kIID = "{4D6D3FE0-54D8-43B4-88B0-10A8430FF846}"_guid;
  using Parent = IInterface;

  // The field's text, empty when the record has no such field; the library
  // always passes 0 as flags.
  virtual std::string GetValue(const std::string& name, int flags) = 0;
  virtual void SetValue(const std::string& name, const std::string& value) = 0;
};

struct IPlatformManager : IInterface {
  static constexpr Guid kIID = "{644D3FE1-3F3E-47E4-A51C-8FC1179C5494}"_guid;
  using Parent = IInterface;

  // --- folders and frame ---
  // The portal program's folder, ending in a path separator.
  virtual std::string GetPortalDir() = 0;
  // The folder of the installed product of that code ("93"), empty when none.
  virtual std::string GetProductDir(const std::string& productCode) = 0;
  // Shows caption in the client's frame; the library always passes index 1.
  virtual void SetFrameCaption(int index, const std::string& caption) = 0;

  // --- portal records ---
  // A new, empty record for WriteRecord.
  virtual ComPtr<IPlatformRecord> NewRecord() = 0;
  // Stores the local-tax record of the company of companyKey; True when written.
  virtual bool WriteRecord(const std::string& companyKey, IPlatformRecord* record) = 0;
  // The portal's listed-company switch.
  virtual bool GetSFSSSwitch() = 0;
  // Stores the basic-information record (as GetCurrentVO gave it, changed) of the
  // company of companyKey; True when written.
  virtual bool WriteVO(const std::string& companyKey, IPlatformRecord* record) = 0;

  // --- the current company (each text empty when there is none) ---
  // The region code of the portal ("31", "3100", "330200", ...).
  virtual std::string GetCurrentXZQHDM() = 0;
  // The current company's tax registration number.
  virtual std::string GetCurrentSWDJZH() = 0;
  // The current company's taxpayer number.
  virtual std::string GetCurrentNSRSBH() = 0;
  // The current company's name.
  virtual std::string GetCurrentQYMC() = 0;
  // The current company's key (its portal company id), as the write operations
  // and DeleteCompany take it.
  virtual std::string GetCompanyKey() = 0;
  // The current company's name as the frame shows it.
  virtual std::string GetCompanyName() = 0;
  // Appends one parameter text per portal company to list, each with key "QYSBH"
  // holding the taxpayer number the company is registered under. False when the
  // portal cannot list its companies.
  virtual bool GetCompanyList(std::vector<std::string>& list) = 0;
  // The current company's basic-information record (field "QYDJXH" its
  // registration serial), or none when there is no current company.
  virtual ComPtr<IPlatformRecord> GetCurrentVO() = 0;
  // True when the portal holds several companies (the multi-company version).
  virtual bool IsMultiCompany() = 0;
  // The portal company id of the company registered under taxNo (exact), empty
  // when the portal does not know the number.
  virtual std::string GetCompanyId(const std::string& taxNo) = 0;

  // --- menus and functions ---
  // Every menu code of the platform, a new list the caller owns.
  virtual std::vector<std::string> GetAllMenus() = 0;
  // Shows (True) or hides (False) the menus of the comma-separated codes.
  virtual void SetMenusVisible(const std::string& codes, bool visible) = 0;
  // Appends the codes of the installed sub-applications to codes.
  virtual void GetSubAppCodes(std::vector<std::string>& codes) = 0;
  // The state text of a function group, empty when the group is not available.
  virtual std::string GetFuncState(const std::string& group) = 0;
  // Calls a function of a group; the function answers into params. 0 when called.
  virtual int CallFunc(const std::string& group, const std::string& funcCode, std::string& params) = 0;

  // --- switching ---
  // Makes the company of companyId current in the platform; subAppCode may be empty.
  virtual void SetCurrentCompany(int companyId, const std::string& subAppCode) = 0;
  // Makes the company registered under taxNo the portal's current one; 0 when
  // switched, else the portal's failure code with nothing changed.
  virtual int SwitchCompanyContext(const std::string& taxNo) = 0;
  // Tells the portal that the agent's taxpayer number changed; message receives
  // the portal's text. 0 when taken.
  virtual int TaxNoChanged(const std::string& newTaxNo, const std::string& oldTaxNo, std::string& message) = 0;

  // --- portal companies and clerks ---
  // The current company's tax clerk: 0 with clerkId set when it has one, non-zero
  // when it has none yet. text1 to text3 receive the platform's further values.
  virtual int GetBsyUser(std::string& clerkId, std::string& text1, std::string& text2, std::string& text3,
                         std::string& params) = 0;
  // Adds a tax clerk (mobile number, a text, display name, code, a text) to the
  // company of companyId; 0 with clerkId set when added.
  virtual int AddBsyUser(const std::string& mobile, const std::string& text1, const std::string& displayName,
                         const std::string& code, const std::string& text2, const std::string& companyId,
                         std::string& clerkId, std::string& params) = 0;
  // Adds a company under taxNo with the clerk; 0 with companyId set when added.
  virtual int AddCompany(const std::string& text, const std::string& clerkId, const std::string& taxNo,
                         const std::string& companyName, const std::string& six, std::string& companyId,
                         std::string& params) = 0;
  // Removes the company of companyId; 0 when removed.
  virtual int DeleteCompany(const std::string& companyId, const std::string& text, const std::string& clerkId,
                            std::string& params) = 0;
  // Registers the declaration account of the company of companyId under taxNo.
  virtual int RegisterDeclareAccount(const std::string& companyId, const std::string& taxNo,
                                     const std::string& six, std::string& params, int flag) = 0;

  // --- product ---
  // The product code ("93", "97", "13", "VQT2", ...).
  virtual std::string GetProductCode() = 0;
  // Either one means the new-declaration edition.
  virtual bool IsVQT() = 0;
  virtual bool IsVQT2() = 0;
  // 1 the national tax bureau, anything else a local one.
  virtual int GetTaxBureau() = 0;

  // --- other services ---
  // The platform's encoded form of a password (8-bit text); the library stores and
  // compares it and never decodes it.
  virtual std::string EncodePassword(const std::string& password) = 0;
  // Opens the online-help entry target; True when shown.
  virtual bool ShowOnlineHelps(const std::string& target, int arg) = 0;
  // Sets key to value in params in the platform's own way.
  virtual void SetParam(std::string& params, const std::string& key, const std::string& value) = 0;
  // The value of a start parameter of the client ("ticket", "nsrsbh"), empty when none.
  virtual std::string GetStartParam(const std::string& key) = 0;
  // Starts the portal's tool that moves a company from oldTaxNo to newTaxNo.
  virtual int RunChangeTool(const std::string& oldTaxNo, const std::string& newTaxNo, std::string& params) = 0;
  // Non-zero with the platform's text when an upgrade failure is pending.
  virtual int GetUpgradeError(std::string& text) = 0;
};

}  // namespace vv
