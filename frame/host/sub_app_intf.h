// The sub-application as the host runs it: its codes, folders and settings
// (ISubAppInfo), the host's read-only switches (ISysConfig) and the user settings
// store (IUserConfig).
#pragma once

#include <string>

#include "frame/com.h"

namespace vv {

// Folders answered here exist and end in a path separator.
struct ISubAppInfo : IInterface {
  static constexpr Guid kIID = "{0AD1D266-D159-4A54-8F8B-16B1E7AE7805}"_guid;
  using Parent = IInterface;

  // The application's folder: what the sub-application ships (AppComs/...).
  virtual std::string GetAppDir() = 0;
  // The sub-application's working folder: files it writes for the tax bureau.
  virtual std::string GetWorkDir() = 0;
  // The folder of the enciphered database-upgrade scripts.
  virtual std::string GetUpgradeDir() = 0;
  // The sub-application's version, code and name texts.
  virtual std::string GetVersion() = 0;
  virtual std::string GetCode() = 0;
  virtual std::string GetName() = 0;
  // The sub-application's data folder: the files it reads as shipped (the help
  // catalogue "OnLineHelps.xml").
  virtual std::string GetDataDir() = 0;
  // True while the sub-application runs in tax-management mode (its settings
  // then live apart from those of the withholding mode).
  virtual bool IsNSGL() = 0;
  // The user's stored value of section and ident, def when there is none.
  virtual std::string ReadUserValue(const std::string& section, const std::string& ident,
                                    const std::string& def) = 0;
  // The sub-application code that begins its menu codes ("93"); asked anew
  // whenever a menu code is built.
  virtual std::string GetSubAppCode() = 0;
  // The folder this installation of the client runs from, as the host keeps it
  // (a trailing separator is not promised): installations sharing one computer
  // tell each other apart by it.
  virtual std::string GetClientDir() = 0;
  // The folder shared by every installation of the client on this computer, where
  // the shared company file lies. Unlike the folders above it may not exist: the
  // host does not create it.
  virtual std::string GetCommonDir() = 0;
  // --- settings and the sub-application's own folder ---
  // The installation's stored value of section and ident, def when there is none.
  virtual std::string ReadSysValue(const std::string& section, const std::string& ident,
                                   const std::string& def) = 0;
  // Stores the user's value of section and ident, replacing what was there.
  // Raises vv::Exception with the reason when the value could not be kept.
  virtual void WriteUserValue(const std::string& section, const std::string& ident, const std::string& value) = 0;
  // The sub-application's own folder, where it leaves files for the platform
  // (its to-do list).
  virtual std::string GetSubAppDir() = 0;
};

// The host's read-only switches, one operation each.
struct ISysConfig : IInterface {
  static constexpr Guid kIID = "{B7520267-4E79-41D2-963C-46C2D995A875}"_guid;
  using Parent = IInterface;

  // True in the KORT edition: a month's declarations are handled as one (all
  // three forms cancelled and deleted together), and agents are not refreshed one
  // by one.
  virtual bool IsKORT() = 0;
  // On: a company's declaration password is checked with the tax bureau
  // (transaction 6028) while the company is registered.
  virtual bool IsSBMMCheckOn() = 0;
  // True when the client runs inside the enterprise portal's environment.
  virtual bool IsEpportalEnv() = 0;
  // On: at start-up the user may choose among several registered companies.
  virtual bool CanSelectCompany() = 0;
  // On: a media registration file must hold the agent's enterprise information.
  virtual bool IsKjywrFileRequired() = 0;
  // The name of the media registration file in the application folder.
  virtual std::string GetMediaFileName() = 0;

  // --- menus ---
  // Which set of the withholding menus the client offers: 1, 2 or 3.
  virtual int MenuVariant() = 0;
  // 0 hides the menu of the 220 group.
  virtual int SwitchMenu220() = 0;
  // 1 restricts the menus to submission while the portal's tax-management view
  // is open.
  virtual int NSGLMenuLimit() = 0;
  // On: the menu of that code is offered.
  virtual bool SwitchMenu104_02() = 0;
  virtual bool SwitchMenu104_05() = 0;
  virtual bool SwitchMenu101_02_03() = 0;
  virtual bool SwitchMenu101_02_02() = 0;
  virtual bool SwitchMenu105_06() = 0;
  virtual bool SwitchMenu117_01_01() = 0;
  virtual bool SwitchMenu101_02_01_17() = 0;
  virtual bool SwitchMenu101_02_06() = 0;
  // On: the menu of that code is hidden.
  virtual bool SwitchHideMenu101_02_01_16() = 0;
  virtual bool SwitchHideMenu101_02_06_01() = 0;
  // On: the report of the switched tax-item manager is offered.
  virtual bool SwitchTaxItemReport() = 0;
};

// The user settings store, addressed by section and ident (letter case ignored).
struct IUserConfig : IInterface {
  static constexpr Guid kIID = "{BC61CFF3-50B0-4918-8250-D0321D813215}"_guid;
  using Parent = IInterface;

  // The stored text, or def when there is none or the store cannot be read.
  virtual std::string ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) = 0;
  // Stores value, replacing what was there; raises vv::Exception with the reason
  // when the value cannot be kept.
  virtual void WriteString(const std::string& section, const std::string& ident, const std::string& value) = 0;
  // The menus the user hid, as comma text (empty when none).
  virtual std::string GetHiddenMenus() = 0;
};

}  // namespace vv
