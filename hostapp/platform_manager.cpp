#include "hostapp/platform_manager.h"

#include "frame/text/comma_text.h"
#include "hostapp/password_encoder.h"
#include "hostapp/stand_in.h"

namespace vvhost {

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

// Where the value of key stands in a parameter text of "key=value;" pairs.
bool FindParam(const std::string& params, const std::string& key, size_t& begin, size_t& end) {
  // For "a=1;b=22;" and the key "b", the first piece spans 0 to 3 and does not match; the second
  // starts at 4, and the value is found from 6 up to 8.
  size_t pos = 0;
  while (pos < params.size()) {
    end = params.find(';', pos);
    // A last pair without its closing ';' still counts.
    if (end == std::string::npos) end = params.size();
    size_t eq = params.find('=', pos);
    // Requiring eq < end keeps a piece without '=' from borrowing the '=' of the next pair, as in
    // "x;b=1". The whole key must match, case included.
    if (eq != std::string::npos && eq < end && params.compare(pos, eq - pos, key) == 0) {
      begin = eq + 1;
      return true;
    }
    pos = end + 1;
  }
  return false;
}

}  // namespace

// --- records -------------------------------------------------------------------------

std::string PlatformRecord::GetValue(const std::string& name, int) {
  // find is used rather than operator[], so asking for an unknown name adds no empty field to the
  // record.
  auto it = fields_.find(name);
  return it == fields_.end() ? std::string() : it->second;
}

void PlatformRecord::SetValue(const std::string& name, const std::string& value) { fields_[name] = value; }

std::string PlatformCall::Text() const { return CallText(name, args); }

// Each manager starts with its own random key, so two managers encode the same password
// differently.
PlatformManager::PlatformManager() : passwordKey_(NewPasswordKey()) {}

// --- the script's side -------------------------------------------------------------------

void PlatformManager::Record(const char* name, std::vector<std::string> args) {
  calls_.push_back(PlatformCall{name, std::move(args)});
}

// Tells "nothing forced" apart from a forced 0. Callers use this in different ways: Write returns
// any forced value as its answer, the company and clerk operations stop only on a non-zero one and
// otherwise do their work, and the calls that keep no state replace a missing one with a default.
std::optional<int> PlatformManager::Forced(const std::string& operation) const {
  auto it = results_.find(operation);
  if (it == results_.end()) return std::nullopt;
  return it->second;
}

// The pointer leads into companies_ and is valid only until a company is added or removed.
PortalCompany* PlatformManager::FindByTaxNo(const std::string& taxNo) {
  for (PortalCompany& c : companies_)
    if (c.nsrsbh == taxNo) return &c;
  return nullptr;
}

// An empty number clears the current company and succeeds; an unknown one fails and leaves it
// unchanged.
bool PlatformManager::SetCurrent(const std::string& nsrsbh) {
  if (nsrsbh.empty()) {
    current_ = -1;
    return true;
  }
  PortalCompany* c = FindByTaxNo(nsrsbh);
  if (!c) return false;
  // The position is kept instead of the pointer because a growing vector may move its elements.
  current_ = static_cast<int>(c - companies_.data());
  return true;
}

const PortalCompany* PlatformManager::Current() const {
  return current_ >= 0 ? &companies_[static_cast<size_t>(current_)] : nullptr;
}

void PlatformManager::SetFuncAnswer(const std::string& group, const std::string& funcCode, std::string params) {
  // CallFunc must build its lookup key in exactly this form, group first and then '|'.
  funcAnswers_[group + "|" + funcCode] = std::move(params);
}

// The calls are copied out, so the result stays valid while further calls are logged.
std::vector<PlatformCall> PlatformManager::CallsOf(const std::string& name) const {
  std::vector<PlatformCall> out;
  for (const PlatformCall& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

std::vector<std::string> PlatformManager::CallNames() const {
  std::vector<std::string> names;
  for (const PlatformCall& c : calls_) names.push_back(c.name);
  return names;
}

// Gives the position of the first call of that name, or -1. Comparing two positions shows which
// operation was first called earlier.
int PlatformManager::CallIndex(const std::string& name) const {
  for (size_t i = 0; i < calls_.size(); ++i)
    if (calls_[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string PlatformManager::FrameCaption(int index) const {
  auto it = captions_.find(index);
  return it == captions_.end() ? std::string() : it->second;
}

bool PlatformManager::MenuVisible(const std::string& code) const {
  auto it = menuVisible_.find(code);
  // A menu counts as visible until SetMenusVisible has hidden it.
  return it == menuVisible_.end() || it->second;
}

// --- folders and frame ------------------------------------------------------------------

std::string PlatformManager::GetPortalDir() {
  Record("GetPortalDir", {});
  return portalDir_;
}

std::string PlatformManager::GetProductDir(const std::string& productCode) {
  Record("GetProductDir", {productCode});
  auto it = productDirs_.find(productCode);
  // An unknown product code gives an empty folder name rather than an error.
  return it == productDirs_.end() ? std::string() : it->second;
}

void PlatformManager::SetFrameCaption(int index, const std::string& caption) {
  Record("SetFrameCaption", {std::to_string(index), caption});
  captions_[index] = caption;
}

// --- portal records ----------------------------------------------------------------------

ComPtr<vv::IPlatformRecord> PlatformManager::NewRecord() {
  Record("NewRecord", {});
  return vv::Make<PlatformRecord>();
}

// Does the work of WriteRecord and WriteVO, which differ only in the operation name used for the
// log, the forced result and the stored entry.
bool PlatformManager::Write(const char* operation, const std::string& companyKey, vv::IPlatformRecord* record) {
  Record(operation, {companyKey});
  // A forced result returns before the record is looked at, so a forced success adds nothing to
  // written_.
  if (auto forced = Forced(operation)) return *forced != 0;
  // Only records the portal made can go back into it.
  auto* own = dynamic_cast<PlatformRecord*>(record);
  // The cast also yields null for a null record, so that is refused in the same way as a foreign
  // one.
  if (!own) return false;
  // The company key must match a registered companyId; the tax number is not accepted in its
  // place.
  bool known = false;
  for (const PortalCompany& c : companies_) known = known || c.companyId == companyKey;
  if (!known) return false;
  written_.push_back(WrittenRecord{operation, companyKey, own->Fields()});
  return true;
}

bool PlatformManager::WriteRecord(const std::string& companyKey, vv::IPlatformRecord* record) {
  return Write("WriteRecord", companyKey, record);
}

bool PlatformManager::GetSFSSSwitch() {
  Record("GetSFSSSwitch", {});
  return sfssSwitch_;
}

bool PlatformManager::WriteVO(const std::string& companyKey, vv::IPlatformRecord* record) {
  return Write("WriteVO", companyKey, record);
}

// --- the current company ------------------------------------------------------------------

std::string PlatformManager::GetCurrentXZQHDM() {
  Record("GetCurrentXZQHDM", {});
  return region_;
}

std::string PlatformManager::GetCurrentSWDJZH() {
  Record("GetCurrentSWDJZH", {});
  const PortalCompany* c = Current();
  // Without a current company the answer is empty; with one whose swdjzh is empty, nsrsbh takes
  // its place.
  return !c ? std::string() : c->swdjzh.empty() ? c->nsrsbh : c->swdjzh;
}

std::string PlatformManager::GetCurrentNSRSBH() {
  Record("GetCurrentNSRSBH", {});
  return Current() ? Current()->nsrsbh : std::string();
}

std::string PlatformManager::GetCurrentQYMC() {
  Record("GetCurrentQYMC", {});
  return Current() ? Current()->qymc : std::string();
}

std::string PlatformManager::GetCompanyKey() {
  Record("GetCompanyKey", {});
  return Current() ? Current()->companyId : std::string();
}

std::string PlatformManager::GetCompanyName() {
  Record("GetCompanyName", {});
  // Gives the same value as GetCurrentQYMC, but the call is logged under its own name.
  return Current() ? Current()->qymc : std::string();
}

// Entries are appended, so whatever the caller already had in list stays in front. When the list
// is not readable, it is left untouched. Each company becomes one text of "key=value;" pairs, with
// nsrsbh under QYSBH.
bool PlatformManager::GetCompanyList(std::vector<std::string>& list) {
  Record("GetCompanyList", {});
  if (!companyListReadable_) return false;
  for (const PortalCompany& c : companies_)
    list.push_back("QYSBH=" + c.nsrsbh + ";QYMC=" + c.qymc + ";COMPANYID=" + c.companyId + ";");
  return true;
}

ComPtr<vv::IPlatformRecord> PlatformManager::GetCurrentVO() {
  Record("GetCurrentVO", {});
  const PortalCompany* c = Current();
  if (!c) return nullptr;
  // The record is newly made and holds copies, so changing it does not change the company. Being a
  // PlatformRecord, it can be passed back to WriteRecord or WriteVO.
  return vv::Make<PlatformRecord>(std::map<std::string, std::string>{
      {"QYDJXH", c->djxh}, {"NSRSBH", c->nsrsbh}, {"QYMC", c->qymc}, {"COMPANYID", c->companyId}});
}

bool PlatformManager::IsMultiCompany() {
  Record("IsMultiCompany", {});
  return multiCompany_;
}

std::string PlatformManager::GetCompanyId(const std::string& taxNo) {
  Record("GetCompanyId", {taxNo});
  const PortalCompany* c = FindByTaxNo(taxNo);
  return c ? c->companyId : std::string();
}

// --- menus and functions -------------------------------------------------------------------

std::vector<std::string> PlatformManager::GetAllMenus() {
  Record("GetAllMenus", {});
  return menus_;
}

void PlatformManager::SetMenusVisible(const std::string& codes, bool visible) {
  Record("SetMenusVisible", {codes, BoolText(visible)});
  // Codes are not checked against menus_; an unknown one is simply remembered with its visibility.
  for (const std::string& code : vv::SplitCommaText(codes)) menuVisible_[code] = visible;
}

void PlatformManager::GetSubAppCodes(std::vector<std::string>& codes) {
  Record("GetSubAppCodes", {});
  // The codes are added after those already in the caller's vector.
  codes.insert(codes.end(), subAppCodes_.begin(), subAppCodes_.end());
}

std::string PlatformManager::GetFuncState(const std::string& group) {
  Record("GetFuncState", {group});
  auto it = funcStates_.find(group);
  return it == funcStates_.end() ? std::string() : it->second;
}

int PlatformManager::CallFunc(const std::string& group, const std::string& funcCode, std::string& params) {
  // The log takes params as it came in, before an answer overwrites it.
  Record("CallFunc", {group, funcCode, params});
  auto it = funcAnswers_.find(group + "|" + funcCode);
  // Without a prepared answer the result is -1 and params stays as it was.
  if (it == funcAnswers_.end()) return -1;
  params = it->second;
  return 0;
}

// --- switching ----------------------------------------------------------------------------

void PlatformManager::SetCurrentCompany(int companyId, const std::string& subAppCode) {
  Record("SetCurrentCompany", {std::to_string(companyId), subAppCode});
  // Company ids are kept as text, so the number is compared in its decimal form: 7 matches "7" but
  // not "07". An unknown id leaves the current company in place, and nothing tells the caller.
  const std::string id = std::to_string(companyId);
  for (size_t i = 0; i < companies_.size(); ++i)
    if (companies_[i].companyId == id) current_ = static_cast<int>(i);
}

int PlatformManager::SwitchCompanyContext(const std::string& taxNo) {
  Record("SwitchCompanyContext", {taxNo});
  // A forced 0 does not skip the switch; only a non-zero value replaces it.
  if (auto forced = Forced("SwitchCompanyContext"); forced && *forced != 0) return *forced;
  // A number the portal does not know leaves the current company as it was.
  return !taxNo.empty() && SetCurrent(taxNo) ? 0 : 1;
}

int PlatformManager::TaxNoChanged(const std::string& newTaxNo, const std::string& oldTaxNo, std::string& message) {
  Record("TaxNoChanged", {newTaxNo, oldTaxNo, message});
  // Nothing is changed here, and message goes back as it came; the answer is 0 unless another is
  // forced.
  return Forced("TaxNoChanged").value_or(0);
}

// --- portal companies and clerks -------------------------------------------------------------

int PlatformManager::GetBsyUser(std::string& clerkId, std::string& text1, std::string& text2, std::string& text3,
                                std::string& params) {
  Record("GetBsyUser", {params});
  // The three texts are cleared whatever the outcome, so the caller never reads old contents from
  // them.
  text1.clear(), text2.clear(), text3.clear();
  const PortalCompany* c = Current();
  // No current company and a company without a clerk are answered alike, with 1 and an empty
  // clerkId.
  if (!c || c->clerkId.empty()) {
    clerkId.clear();
    return 1;
  }
  clerkId = c->clerkId;
  return 0;
}

// Makes a new clerk id and, when companyId names a registered company, stores it there in place of
// any earlier clerk. An unknown companyId is no error: the clerk id is still handed out with 0.
int PlatformManager::AddBsyUser(const std::string& mobile, const std::string& text1, const std::string& displayName,
                                const std::string& code, const std::string& text2, const std::string& companyId,
                                std::string& clerkId, std::string& params) {
  Record("AddBsyUser", {mobile, text1, displayName, code, text2, companyId, clerkId, params});
  // A forced failure returns before the counter moves, so no clerk number is used up.
  if (auto forced = Forced("AddBsyUser"); forced && *forced != 0) return *forced;
  clerkId = "clerk" + std::to_string(nextClerkId_++);
  // A clerk added before its company (no company id yet) joins the company
  // when AddCompany names it.
  for (PortalCompany& c : companies_)
    if (!companyId.empty() && c.companyId == companyId) c.clerkId = clerkId;
  return 0;
}

// Registers a company under a number taken from the counter and ties it to the clerk given, which
// completes a clerk added earlier by AddBsyUser. The new company does not become the current one.
int PlatformManager::AddCompany(const std::string& text, const std::string& clerkId, const std::string& taxNo,
                                const std::string& companyName, const std::string& six, std::string& companyId,
                                std::string& params) {
  Record("AddCompany", {text, clerkId, taxNo, companyName, six, companyId, params});
  if (auto forced = Forced("AddCompany"); forced && *forced != 0) return *forced;
  if (taxNo.empty() || FindByTaxNo(taxNo)) return 2;  // no number, or one registered already
  PortalCompany c;
  // DeleteCompany does not turn the counter back, so the number of a deleted company is not handed
  // out again by it.
  c.companyId = std::to_string(nextCompanyId_++);
  c.nsrsbh = taxNo;
  c.qymc = companyName;
  c.clerkId = clerkId;
  companies_.push_back(c);
  // Set only after the checks have passed; on a failure companyId keeps the caller's value.
  companyId = c.companyId;
  return 0;
}

int PlatformManager::DeleteCompany(const std::string& companyId, const std::string& text, const std::string& clerkId,
                                   std::string& params) {
  Record("DeleteCompany", {companyId, text, clerkId, params});
  if (auto forced = Forced("DeleteCompany"); forced && *forced != 0) return *forced;
  for (size_t i = 0; i < companies_.size(); ++i) {
    if (companies_[i].companyId != companyId) continue;
    const int index = static_cast<int>(i);
    companies_.erase(companies_.begin() + index);
    // Keeps current_ on the same company after the erase: with current_ at 2, deleting 0 makes it
    // 1, deleting 2 makes it -1, and deleting 3 leaves it alone.
    if (current_ == index)
      current_ = -1;
    else if (current_ > index)
      --current_;
    return 0;
  }
  // No company has this id; nothing was removed.
  return 1;
}

int PlatformManager::RegisterDeclareAccount(const std::string& companyId, const std::string& taxNo,
                                            const std::string& six, std::string& params, int flag) {
  Record("RegisterDeclareAccount", {companyId, taxNo, six, params, std::to_string(flag)});
  // The account is not stored anywhere but in the call log, and the answer is 0 unless another is
  // forced.
  return Forced("RegisterDeclareAccount").value_or(0);
}

// --- product -------------------------------------------------------------------------------

std::string PlatformManager::GetProductCode() {
  Record("GetProductCode", {});
  return productCode_;
}

bool PlatformManager::IsVQT() {
  Record("IsVQT", {});
  return vqt_;
}

bool PlatformManager::IsVQT2() {
  Record("IsVQT2", {});
  return vqt2_;
}

int PlatformManager::GetTaxBureau() {
  Record("GetTaxBureau", {});
  return taxBureau_;
}

// --- other services --------------------------------------------------------------------------

std::string PlatformManager::EncodePassword(const std::string& password) {
  // A password is never recorded in clear, not even in the call list.
  Record("EncodePassword", {"***"});
  // The same password gives the same form as long as the key and the count stay the same, so forms
  // can be compared. An empty key gives an empty form.
  return EncodePasswordBytes(passwordKey_, password, passwordIterations_);
}

bool PlatformManager::ShowOnlineHelps(const std::string& target, int arg) {
  Record("ShowOnlineHelps", {target, std::to_string(arg)});
  // Succeeds unless the result is forced to 0.
  return Forced("ShowOnlineHelps").value_or(1) != 0;
}

// With "A=1;B=2;", setting A to 9 gives "A=9;B=2;" and setting C to 3 gives "A=1;B=2;C=3;". The
// log holds params as it was before the change.
void PlatformManager::SetParam(std::string& params, const std::string& key, const std::string& value) {
  Record("SetParam", {params, key, value});
  // The platform keeps one value per key: an existing pair is replaced in place.
  size_t begin = 0, end = 0;
  if (FindParam(params, key, begin, end))
    params.replace(begin, end - begin, value);
  else
    params += key + "=" + value + ";";
}

std::string PlatformManager::GetStartParam(const std::string& key) {
  Record("GetStartParam", {key});
  auto it = startParams_.find(key);
  // A parameter that was not given reads as empty, the same as one given without a value.
  return it == startParams_.end() ? std::string() : it->second;
}

int PlatformManager::RunChangeTool(const std::string& oldTaxNo, const std::string& newTaxNo, std::string& params) {
  Record("RunChangeTool", {oldTaxNo, newTaxNo, params});
  // Neither the companies nor params are changed; only the call is logged and a forced result, or
  // 0, returned.
  return Forced("RunChangeTool").value_or(0);
}

// The code is the result and the text goes out through the parameter, replacing what the caller
// had there even when the stored text is empty.
int PlatformManager::GetUpgradeError(std::string& text) {
  Record("GetUpgradeError", {});
  text = upgradeErrorText_;
  return upgradeErrorCode_;
}

}  // namespace vvhost
