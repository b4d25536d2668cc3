// Business objects against a plain struct of the same fields: every property set
// from its text (by name, by index), and records copied record to record. The
// struct does the same conversions by the standard library's means: texts taken
// as they are, integers and amounts read with from_chars, date-times read field by
// field with the project's checks and counted in days, flags compared.
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "frame/business_object.h"

namespace {

// 30 texts, 16 integers, 10 amounts, 3 date-times and 2 flags: 61 properties, the
// mix of the agent and company records.
#define VV_TEXTS(X) \
  X(S00) X(S01) X(S02) X(S03) X(S04) X(S05) X(S06) X(S07) X(S08) X(S09) X(S10) X(S11) X(S12) X(S13) X(S14) \
  X(S15) X(S16) X(S17) X(S18) X(S19) X(S20) X(S21) X(S22) X(S23) X(S24) X(S25) X(S26) X(S27) X(S28) X(S29)
#define VV_INTEGERS(X) \
  X(I00) X(I01) X(I02) X(I03) X(I04) X(I05) X(I06) X(I07) X(I08) X(I09) X(I10) X(I11) X(I12) X(I13) X(I14) X(I15)
#define VV_AMOUNTS(X) X(A00) X(A01) X(A02) X(A03) X(A04) X(A05) X(A06) X(A07) X(A08) X(A09)
#define VV_DATES(X) X(D00) X(D01) X(D02)
#define VV_FLAGS(X) X(B00)  // and B01, which ends the published list

class TBenchRecord final : public vv::TBusinessObject {
// The token pasting makes member FS00 out of S00, while the publishing macros below pass the bare
// S00 as the property's name.
#define VV_TEXT_FIELD(n) std::string F##n;
#define VV_INTEGER_FIELD(n) int32_t F##n = 0;
#define VV_FLOAT_FIELD(n) double F##n = 0;
#define VV_FLAG_FIELD(n) bool F##n = false;
// The fields, the same in the business object and the plain struct.
#define VV_RECORD_FIELDS                                                                              \
  VV_TEXTS(VV_TEXT_FIELD)                                                                             \
  VV_INTEGERS(VV_INTEGER_FIELD) VV_AMOUNTS(VV_FLOAT_FIELD) VV_DATES(VV_FLOAT_FIELD) VV_FLAGS(VV_FLAG_FIELD) \
  bool FB01 = false;
  VV_RECORD_FIELDS

 public:
// Each expansion ends in a comma, so the list needs a last entry written by hand without one. That
// is why B01 stands outside VV_FLAGS.
#define VV_PUBLISH(n) vv::Field<&TBenchRecord::F##n>(#n),
// Amounts and date-times are both double members, so the member alone cannot tell them apart; the
// second argument does.
#define VV_PUBLISH_AMOUNT(n) vv::Field<&TBenchRecord::F##n>(#n, vv::kCurrencyType),
#define VV_PUBLISH_DATE(n) vv::Field<&TBenchRecord::F##n>(#n, vv::kDateTimeType),
  static constexpr auto kPublished = vv::Publish<vv::TBusinessObject>(
      "TBenchRecord", VV_TEXTS(VV_PUBLISH) VV_INTEGERS(VV_PUBLISH) VV_AMOUNTS(VV_PUBLISH_AMOUNT)
                          VV_DATES(VV_PUBLISH_DATE) VV_FLAGS(VV_PUBLISH) vv::Field<&TBenchRecord::FB01>("B01"));
  vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }
};

// The same record as a plain struct.
struct PlainRecord {
  VV_RECORD_FIELDS
};

// The texts of one record, in the order of the published list.
struct RecordTexts {
  // Parallel to texts: names[p] and texts[p] belong to the same property, and the same p serves as
  // the index for SetPropText and PlainSet.
  std::vector<std::string> names;
  std::vector<std::string> texts;
};

// Built on the first call and kept for the life of the process. The benchmarks call it ahead of
// their timed loops, so making the texts is not measured.
const RecordTexts& Texts() {
  static const RecordTexts t = [] {
    RecordTexts r;
    for (const vv::PropInfo& p : TBenchRecord::kPublished.props) {
      r.names.emplace_back(p.name);
      const char kind = p.name[0];
      // The name is already appended, so n counts from 1: the first entry gets "1".
      const std::string n = std::to_string(r.names.size());
      // The first letter of the name picks the kind, and flags take the last branch. An integer at
      // position 31 becomes 1000 + 31 * 37 = 2147. The date-times follow 30 texts, 16 integers and
      // 10 amounts, so their n is 57 to 59 and serves as the seconds; more properties ahead of
      // them would push it past 59.
      r.texts.push_back(kind == 'S'   ? "91310000MA1" + n + "北京市朝阳区"
                        : kind == 'I' ? std::to_string(1000 + r.names.size() * 37)
                        : kind == 'A' ? "12345." + n
                        : kind == 'D' ? "2026-12-27 10:11:" + std::string(n.size() < 2 ? "0" : "") + n
                                      : "1");
    }
    return r;
  }();
  return t;
}

// Text that does not start with a number leaves v at 0, and characters after the number are
// ignored.
int32_t PlainInteger(const std::string& s) {
  int32_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

double PlainAmount(const std::string& s) {
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// A date-time as the record's reader takes it; one that does not read raises, as
// the business object's setter does.
double PlainDateTime(const std::string& s) {
  double days = 0;
  if (!vvbench::PlainDateTime(s, days)) throw std::invalid_argument(s + " is not a date-time");
  return days;
}

// Walks the fields in published order, with i counting up at each comparison until it meets index,
// so later fields cost more comparisons. The macros cover 0 to 59; what is left, 60 for B01, falls
// through to the last line.
void PlainSet(PlainRecord& r, size_t index, const std::string& text) {
  size_t i = 0;
// The cast to void lets the assignment stand in the return statement of a void function.
#define VV_SET_TEXT(n) \
  if (index == i++) return void(r.F##n = text);
#define VV_SET_INTEGER(n) \
  if (index == i++) return void(r.F##n = PlainInteger(text));
#define VV_SET_AMOUNT(n) \
  if (index == i++) return void(r.F##n = PlainAmount(text));
#define VV_SET_DATE(n) \
  if (index == i++) return void(r.F##n = PlainDateTime(text));
#define VV_SET_FLAG(n) \
  if (index == i++) return void(r.F##n = text == "1");
  VV_TEXTS(VV_SET_TEXT)
  VV_INTEGERS(VV_SET_INTEGER)
  VV_AMOUNTS(VV_SET_AMOUNT)
  VV_DATES(VV_SET_DATE)
  VV_FLAGS(VV_SET_FLAG)
  r.FB01 = text == "1";
}

// Makes each record as an object of its own. Callers do this before timing, so construction stays
// out of the result.
std::vector<vv::ComPtr<TBenchRecord>> Records(int64_t count) {
  std::vector<vv::ComPtr<TBenchRecord>> records;
  for (int64_t i = 0; i < count; ++i) records.push_back(vv::Make<TBenchRecord>());
  return records;
}

void ByName(benchmark::State& state, int64_t count) {
  const RecordTexts& t = Texts();
  auto records = Records(count);
  for (auto _ : state)
    for (auto& record : records)
      for (size_t p = 0; p < t.names.size(); ++p) record->SetPropTextByName(t.names[p], t.texts[p]);
  // An item is one whole record, not one property.
  state.SetItemsProcessed(state.iterations() * count);
}

void ByIndex(benchmark::State& state, int64_t count) {
  const RecordTexts& t = Texts();
  auto records = Records(count);
  for (auto _ : state)
    for (auto& record : records)
      for (size_t p = 0; p < t.texts.size(); ++p) record->SetPropText(static_cast<int32_t>(p), t.texts[p]);
  state.SetItemsProcessed(state.iterations() * count);
}

void Plain(benchmark::State& state, int64_t count) {
  const RecordTexts& t = Texts();
  std::vector<PlainRecord> records(static_cast<size_t>(count));
  for (auto _ : state) {
    for (auto& record : records)
      for (size_t p = 0; p < t.texts.size(); ++p) PlainSet(record, p, t.texts[p]);
    // Makes the compiler treat the stored fields as read, so that it cannot drop the stores as
    // unused.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void AssignProject(benchmark::State& state, int64_t count) {
  const RecordTexts& t = Texts();
  auto sources = Records(count), targets = Records(count);
  // The sources are filled before the timed loop, which leaves only the copying to be measured.
  for (auto& s : sources)
    for (size_t p = 0; p < t.texts.size(); ++p) s->SetPropText(static_cast<int32_t>(p), t.texts[p]);
  for (auto _ : state)
    for (size_t i = 0; i < targets.size(); ++i) targets[i]->AssignProps(sources[i].get());
  state.SetItemsProcessed(state.iterations() * count);
}

void AssignPlain(benchmark::State& state, int64_t count) {
  const RecordTexts& t = Texts();
  std::vector<PlainRecord> sources(static_cast<size_t>(count)), targets(static_cast<size_t>(count));
  for (auto& s : sources)
    for (size_t p = 0; p < t.texts.size(); ++p) PlainSet(s, p, t.texts[p]);
  for (auto _ : state) {
    for (size_t i = 0; i < targets.size(); ++i) targets[i] = sources[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The initializer runs before main, so the pairs are already registered when vvbench::Main looks
// for benchmarks to run.
const bool kRegistered = [] {
  // The measure is 100,000 records; ×1 is 1,000.
  vvbench::RegisterPair("props_by_name_vs_index", 1000, ByName, ByIndex);
  // ByIndex is the raw side of the pair above and the project side here: the first ratio shows
  // what finding a property by name adds, the second what the published index road costs over
  // plain assignments.
  vvbench::RegisterPair("props_by_index_vs_plain", 1000, ByIndex, Plain);
  vvbench::RegisterPair("assign_props", 1000, AssignProject, AssignPlain);
  return true;
}();

}  // namespace

VV_BENCH_MAIN()
