/*
 * Keeps the column settings of a grid: which columns are shown, summed, exported or fixed, in what
 * order and with what sort direction. InitColumnSetItems builds FItems from the grid's own
 * columns, then GetUserConfigColumnPZ lays the user's saved text over them, so that order of calls
 * is required. ApplyColumnSet carries the result back into the grid, and SaveColumnSetItems writes
 * a list out as text. FSetName names both the sum rule and the saved value, so it has to be set
 * before the items are built. FItems is one shared list that is refilled, and hosts are handed
 * that same list.
 */
#include "config/column_set_mgr_impl.h"

#include <charconv>
#include <span>
#include <string_view>
#include <system_error>

#include "frame/accessors.h"
#include "frame/error_info.h"
#include "frame/exceptions.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/required_services.h"
#include "frame/host/sub_app_intf.h"
#include "frame/service_frame.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr char kRecordDelimiter = '|';
constexpr char kFieldDelimiter = ',';
constexpr char kQuote = '"';
// A record's fields: name, XH, IsVisible, IsSum, IsExport, IsFix, then the
// sort direction, which older values lack.
constexpr size_t kRequiredFields = 6;
constexpr size_t kDirectionField = 6;

// The sum flags of IsSum.
constexpr int32_t kNotSummable = -1;
constexpr int32_t kNotSummed = 0;
constexpr int32_t kSummed = 1;

// How a set decides its columns' sum flags.
enum class SumRule {
  kByKind,   // the column's kind decides (2 and 3 are summable)
  kNone,     // nothing is summable
  kAllBut,   // everything is summable except the columns listed
};

constexpr const char* kKXPZNotSummable[] = {"GH", "XM", "ZZLX", "ZZHM", "BZ"};

struct NamedSet {
  const char* name;
  SumRule rule;
  std::span<const char* const> notSummable;
};
constexpr NamedSet kNamedSets[] = {
    {"RYTZ_foreign", SumRule::kNone, {}},
    {"RYTZ_Chinese", SumRule::kNone, {}},
    {"KXPZ", SumRule::kAllBut, kKXPZNotSummable},
};


// The sum flag of a column in the set setName.
int32_t SumFlag(const std::string& setName, const std::string& fieldName, int kind, bool visible) {
  SumRule rule = SumRule::kByKind;
  std::span<const char* const> notSummable;
  for (const NamedSet& set : kNamedSets)
    if (setName == set.name) rule = set.rule, notSummable = set.notSummable;
  bool summable = kind == 2 || kind == 3;
  if (rule == SumRule::kNone) summable = false;
  if (rule == SumRule::kAllBut) {
    summable = true;
    for (const char* name : notSummable)
      if (fieldName == name) summable = false;
  }
  if (!summable) return kNotSummable;
  return visible ? kSummed : kNotSummed;
}

// A decimal integer with an optional sign that fits 32 bits.
bool ParseInt(std::string_view text, int32_t& value) {
  // std::from_chars accepts a minus sign but no plus, so the plus is removed here. The second
  // check keeps "+-5" from being read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
  }
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Both conditions are needed: the error code rejects empty text and numbers beyond 32 bits, and
  // the end check rejects trailing characters such as those in "12x".
  return ec == std::errc() && ptr == end;
}

// A stored ordinal as a direction; what is no number or names no direction is none.
TColSortDirection DirectionOf(std::string_view text) {
  int32_t ordinal = 0;
  // The ordinal is checked against the known directions before the cast, so a damaged setting
  // cannot produce an enumerator that does not exist.
  if (!ParseInt(text, ordinal) || !kColSortDirectionElements.NameOf(ordinal)) return TColSortDirection::sdNull;
  return static_cast<TColSortDirection>(ordinal);
}

}  // namespace

// --- the service unit ------------------------------------------------------------------------

const ClassRef kTColumnSetManagerClass = MakeClassRef<TColumnSetManager>();

void RegisterColumnSetManager() {
  RegisterServiceClassByGUID(IColumnSetManager::kIID, &kTColumnSetManagerClass);
}
void UnRegisterColumnSetManager() { UnRegisterServiceClassByGUID(IColumnSetManager::kIID); }

// --- delimited text ------------------------------------------------------------------------------

std::vector<std::string> SplitDelimited(std::string_view text, char delimiter) {
  std::vector<std::string> entries;
  size_t p = 0;
  const size_t n = text.size();
  auto skipBlanks = [&] {
    while (p < n && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string entry;
    if (text[p] == kQuote) {
      // Up to the closing quote, a doubled quote standing for one; an unclosed
      // quote takes the rest.
      for (++p; p < n; ++p) {
        if (text[p] != kQuote) {
          entry += text[p];
        } else if (p + 1 < n && text[p + 1] == kQuote) {
          entry += kQuote;
          ++p;
        } else {
          ++p;
          break;
        }
      }
    } else {
      const size_t start = p;
      while (p < n && !IsBlank(text[p]) && text[p] != delimiter) ++p;
      entry.assign(text.substr(start, p - start));
    }
    entries.push_back(std::move(entry));
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      // A delimiter that ends the text stands before one more, empty entry. The loop would stop
      // without adding it, so "a," would give one entry instead of two.
      if (p + 1 == n) entries.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return entries;
}

// The counterpart of SplitDelimited: an entry is quoted when it holds a blank, a quote or the
// delimiter, which would otherwise split it or be lost on reading. With a comma, a"b becomes
// "a""b".
std::string QuoteDelimited(const std::string& entry, char delimiter) {
  bool plain = true;
  for (char c : entry)
    if (IsBlank(c) || c == kQuote || c == delimiter) plain = false;
  if (plain) return entry;
  std::string quoted(1, kQuote);
  for (char c : entry) {
    if (c == kQuote) quoted += kQuote;
    quoted += c;
  }
  return quoted + kQuote;
}

std::string ColumnSetItemsToStr(IColumnSetItems* items) {
  if (!items) throw Exception(kColumnSetNoItemsMsg);
  ComPtr<IBaseFuncs> base = RequireBaseFuncs();
  std::string value;
  for (int i = 0; i < items->GetCount(); ++i) {
    ComPtr<IColumnSetItem> item = items->GetColumnSetItem(i);
    if (!item) throw Exception(Format(kColumnSetNotItemMsg, {i}));
    const std::string fields[] = {
        QuoteDelimited(item->GetFieldName(), kFieldDelimiter),
        std::to_string(item->GetXH()),
        base->BoolToText(item->GetIsVisible()),
        std::to_string(item->GetIsSum()),
        base->BoolToText(item->GetIsExport()),
        base->BoolToText(item->GetIsFix()),
        std::to_string(static_cast<int32_t>(item->GetSortDirection())),
    };
    std::string record;
    for (const std::string& field : fields) record += (record.empty() ? "" : ",") + field;
    // A record is quoted a second time as a whole, to match the two levels of splitting in
    // ConvertStrToItems. GH,0,1,-1,1,0,0 stays as it is, because commas are harmless at this
    // level. A name with a blank is already quoted, so its quotes are doubled here.
    value += (i ? "|" : "") + QuoteDelimited(record, kRecordDelimiter);
  }
  return value;
}

// --- the list -----------------------------------------------------------------------------------

ComPtr<IColumnSetItem> TColumnSetItems::FindColumnSetItem(const std::string& fieldName) {
  // Names are compared exactly, letter case included, and the first match wins. Where two columns
  // share a field name, saved settings therefore reach the first of them.
  for (int i = 0; i < Count(); ++i) {
    ComPtr<IColumnSetItem> item = GetColumnSetItem(i);
    if (item && item->GetFieldName() == fieldName) return item;
  }
  return nullptr;
}

void TColumnSetItems::ClearSortDirection() {
  for (int i = 0; i < Count(); ++i)
    if (ComPtr<IColumnSetItem> item = GetColumnSetItem(i)) item->SetSortDirection(TColSortDirection::sdNull);
}

// --- the manager ---------------------------------------------------------------------------------

TColumnSetManager::TColumnSetManager() : FItems(Make<TColumnSetItems>()), FErrorInfo(NewErrorInfo()) {}

ComPtr<IColumnSetItem> TColumnSetManager::NewColumnSetItem() { return Make<TColumnSetItem>(); }

ComPtr<IColumnSetItems> TColumnSetManager::NewColumnSetItems() { return Make<TColumnSetItems>(); }

std::string TColumnSetManager::SettingsSection() {
  const bool nsgl = RequireSubAppInfo()->IsNSGL();
  ComPtr<IKjywrInfo> agent = RequireCurrentKjywrInfo();
  // The section depends on the mode and the current company, so the same set can be saved
  // differently for each: company 12 uses NSGL12 or DKDJ12.
  return (nsgl ? "NSGL" : "DKDJ") + std::to_string(agent->GetKJYWRID());
}

void TColumnSetManager::InitColumnSetItems(IColumnInfoList* columns) {
  FItems->Clear();
  for (int i = 0; columns && i < columns->GetCount(); ++i) {
    ComPtr<IColumnInfo> column = columns->Get(i);
    if (!column) continue;
    const std::string fieldName = column->GetFieldName();
    if (fieldName.empty()) continue;
    ComPtr<TColumnSetItem> item = Make<TColumnSetItem>();
    item->SetFieldName(fieldName);
    item->SetCaption(column->GetCaption());
    // The index in the grid's list is the default order. Skipped columns leave gaps in the
    // numbers, which do no harm because SortItemsByXH just compares them.
    item->SetXH(i);
    item->SetIsVisible(column->GetVisible());
    item->SetIsExport(column->GetExport());
    item->SetIsFix(column->GetFixed());
    item->SetbMust(column->GetMust());
    // Visibility has to be set on the item before this line, since SumFlag tells a summed column
    // from a merely summable one by it.
    item->SetIsSum(SumFlag(FSetName, fieldName, column->GetKind(), item->GetIsVisible()));
    FItems->Add(static_cast<IColumnSetItem*>(item.get()));
  }
}

void TColumnSetManager::GetUserConfigColumnPZ() {
  RunGuarded("TColumnSetManager.GetUserConfigColumnPZ", FErrorInfo, [&] {
    const std::string value =
        RequireUserConfig()->ReadString(SettingsSection(), FSetName, "");
    // An empty value means nothing was saved, and the items keep the grid's defaults.
    if (!value.empty()) ConvertStrToItems(value);
  });
}

void TColumnSetManager::ConvertStrToItems(const std::string& value) {
  RunGuarded("TColumnSetManager.ConvertStrToItems", FErrorInfo, [&] {
    // Records are applied one after another. When a bad one raises, those before it have already
    // taken effect, and the items after it keep their defaults.
    for (const std::string& record : SplitDelimited(value, kRecordDelimiter)) {
      const std::vector<std::string> f = SplitDelimited(record, kFieldDelimiter);
      // Settings of fields the grid no longer has are left alone.
      if (f.empty() || f[0].empty()) continue;
      ComPtr<IColumnSetItem> item = FItems->FindColumnSetItem(f[0]);
      if (!item) continue;
      // The record is checked whole before the item takes any of it.
      if (f.size() < kRequiredFields) throw Exception(Format(kColumnSetTooFewFieldsMsg, {record}));
      int32_t xh = 0, isSum = 0;
      // The position in the message counts from 1, so f[1] is reported as field 2.
      if (!ParseInt(f[1], xh)) throw Exception(Format(kColumnSetNotIntegerMsg, {record, 2, f[1]}));
      if (!ParseInt(f[3], isSum)) throw Exception(Format(kColumnSetNotIntegerMsg, {record, 4, f[3]}));
      item->SetXH(xh);
      item->SetIsVisible(f[2] == "1");
      // The saved flag replaces the one from SumFlag and is not worked out again from the saved
      // visibility.
      item->SetIsSum(isSum);
      item->SetIsExport(f[4] == "1");
      item->SetIsFix(f[5] == "1");
      if (f.size() > kDirectionField) item->SetSortDirection(DirectionOf(f[kDirectionField]));
    }
  });
}

// An insertion sort by neighbouring exchanges: XH values 2, 0, 1 become 0, 2, 1 and then 0, 1, 2.
// Items are dereferenced unchecked, which relies on InitColumnSetItems having just filled the
// list.
void TColumnSetManager::SortItemsByXH() {
  for (int i = 1; i < FItems->GetCount(); ++i)
    for (int j = i; j > 0 && FItems->GetColumnSetItem(j)->GetXH() <= FItems->GetColumnSetItem(j - 1)->GetXH(); --j)
      FItems->Exchange(j, j - 1);
}

ComPtr<IColumnSetItems> TColumnSetManager::GetColumnSetItems(const std::string& setName,
                                                             IColumnInfoList* columns) {
  // The name is stored first because both calls below read it: one for the sum rule, the other for
  // the key of the saved value.
  FSetName = setName;
  InitColumnSetItems(columns);
  GetUserConfigColumnPZ();
  return FItems;
}

// Gives the grid's defaults without the saved settings. FSetName is left as it was, so the sum
// flags follow the set named last.
ComPtr<IColumnSetItems> TColumnSetManager::ColumnsToColumnSetItems(IColumnInfoList* columns) {
  InitColumnSetItems(columns);
  return FItems;
}

void TColumnSetManager::ApplyColumnSet(const std::string& setName, IColumnInfoList* columns) {
  // The items of the grid with the saved settings.
  FSetName = setName;
  InitColumnSetItems(columns);
  GetUserConfigColumnPZ();
  if (!columns) return;
  SortItemsByXH();
  // The copy is made before the grid's list is touched, so that a host that
  // cannot make it keeps its columns.
  ComPtr<IColumnInfoList> copy = QueryAs<IColumnInfoList>(NewItems().get());
  if (!copy) throw Exception(kColumnSetNoListMsg);
  // Assign has to come before Clear, because the loop below takes the columns back from this copy.
  copy->Assign(columns);
  columns->Clear();
  // Each column is taken out of the copy when it is put back, so that columns
  // sharing a field name come back once each.
  for (int i = 0; i < FItems->GetCount(); ++i) {
    ComPtr<IColumnSetItem> item = FItems->GetColumnSetItem(i);
    const int index = copy->IndexOf(item->GetFieldName());
    ComPtr<IColumnInfo> column = copy->Get(index);
    if (!column) continue;
    column->SetVisible(item->GetIsVisible());
    column->SetSum(std::to_string(item->GetIsSum()));
    columns->Add(column.get());
    copy->Delete(index);
  }
}

int32_t TColumnSetManager::SaveColumnSetItems(const std::string& setName, IColumnSetItems* items) {
  return RunGuarded("TColumnSetManager.SaveColumnSetItems", FErrorInfo, kResultFail, [&] {
    // The whole value is built before anything is written.
    const std::string value = ColumnSetItemsToStr(items);
    // Saving leaves FSetName and FItems alone. An empty list is stored as empty text, which
    // GetUserConfigColumnPZ treats as no settings, so the grid returns to its defaults.
    RequireUserConfig()->WriteString(SettingsSection(), setName, value);
    return kResultOk;
  });
}

// The first item with a direction decides, in list order. When there is none, fieldName keeps what
// the caller put in it, so the returned direction has to be checked before the name is used.
TColSortDirection TColumnSetManager::GetSortColumn(std::string& fieldName) {
  for (int i = 0; i < FItems->GetCount(); ++i) {
    // The host may have put none into the list it was handed.
    ComPtr<IColumnSetItem> item = FItems->GetColumnSetItem(i);
    if (!item || item->GetSortDirection() == TColSortDirection::sdNull) continue;
    fieldName = item->GetFieldName();
    return item->GetSortDirection();
  }
  return TColSortDirection::sdNull;
}

}  // namespace vv
