// The report fill-mode manager: the service behind IReportFillModeManager. It
// reads the host's enciphered "RepFillMode.dat" (deciphered into a temporary file
// that is removed as soon as it has been read, whatever happens), builds the fill
// modes, leaves out the reports the host's report services, region and switches
// do not offer, and marks each report of fill mode 2 enabled from the current
// agent's enabled list. Settings live in the user settings store, section
// "RepFillMode_<KJYWRID>":
//   "MODE"         written by SetFillMode, read by nothing;
//   "EnabledSDXM"  the enabled list, "NULL" or empty while there is none;
//   "SDXMInited"   "0" until the first load has seeded the list from SBCB, then "1".
//
// Every failure is logged ("[TReportFillModeManager.<step>]message"); none reaches
// the host. A failed load leaves the service without a current fill mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/host/report_fill_mode_intf.h"
#include "frame/business_object.h"
#include "frame/class_ref.h"

namespace vv {

struct IXMLReportType;

inline constexpr const char* kRepFillModeFile = "RepFillMode.dat";
inline constexpr const char* kModeIdent = "MODE";
inline constexpr const char* kSDXMInitedIdent = "SDXMInited";
inline constexpr const char* kDecryptFailedMsg = "系统异常，解密失败！";
inline constexpr const char* kNoFillModeMsg = "填写模式[%d]不存在！";

class TReportFillModeManager final : public BusinessObjectImpl<IReportFillModeManager> {
 public:
  // Builds the section of the current agent, then LoadModeFromINI and
  // LoadItemFromXML. Without a current agent both steps log the reason.
  TReportFillModeManager();

  std::string GetUniqueID() override { return FUniqueID; }
  int32_t GetMode() override { return FMode; }
  void GetCategories(ComPtr<IRFModeCategoryItems>& items) override;
  void GetNameByCode(const std::string& code, std::string& name) override;
  void GetItems(ComPtr<IRepFillModeItems>& items) override { items = FFillModes; }
  void SetFillMode(int32_t mode) override;
  void SetUniqueID(const std::string& value) override { FUniqueID = value; }
  void Reload() override;
  void NewCategoryItems(ComPtr<IRFModeCategoryItems>& items) override;

  // Mode 2, and the enabled list from the settings when they hold one.
  void LoadModeFromINI();
  // Builds the fill modes from the file; False (logged) when it fails part-way,
  // the lists then keeping what was built.
  bool LoadItemFromXML();
  // First-use seeding: enables report when the agent has SBCB rows of its item
  // with people in any declared month.
  void LoadItemFromDKDJData(IRFModeReportItem* report);
  // SetFillMode(2).
  void CheckFillMode();

  // The section in use and the enabled list as the manager holds it.
  const std::string& Section() const noexcept { return FSection; }
  const std::vector<std::string>& EnabledList() const noexcept { return FEnabledList; }

  static constexpr auto kPublished = Publish<TBusinessObject>("TReportFillModeManager");
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~TReportFillModeManager() override;

  // The section of the current agent, or "" (logged under step) without one.
  void BuildSection(const char* step);
  const std::string& RequireSection() const;
  bool InEnabledList(const std::string& code) const;
  void AppendEnabled(const std::string& code);
  // Whether the host does not offer manager's report for the current agent.
  bool LeftOut(ITaxItemManager* manager);
  // Adds the report the file names to reports, unless it is left out.
  void AddReport(IXMLReportType& source, int32_t fillMode, IRFModeReportItems& reports);
  // The first fill mode of Mode 2, the one whose reports are offered; raises
  // kNoFillModeMsg without one.
  ComPtr<IRepFillModeItem> OfferedFillMode();

  std::string FUniqueID;
  int32_t FMode = -1;
  bool FEnabledLoaded = false;
  std::string FSection;
  std::vector<std::string> FEnabledList;
  ComPtr<IRepFillModeItems> FFillModes;
  ComPtr<IRepFillModeItem> FCurrent;
};

// The class reference the registry holds under IReportFillModeManager's identifier.
extern const ClassRef kTReportFillModeManagerClass;

void RegisterReportFillModeManager();
void UnRegisterReportFillModeManager();

}  // namespace vv
