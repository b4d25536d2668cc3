/*
 * Exercises vv::TBusinessObject, which reads, writes, clears and copies the properties its
 * descendants publish. A class lists its members in a constexpr kPublished table that starts with
 * its parent's entries, and ClassInfo hands that table to the base class. Access by index uses the
 * object's property list, which may be a shared list supplied at creation, while text access by
 * name searches the class table. Text is converted by the property's declared type, and a refused
 * text leaves the old value in place. The case tables give input and expected result, and a fresh
 * object is made for each case so that none depends on another.
 */
#include "frame/business_object.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "frame/exceptions.h"
#include "frame/text/dates.h"

namespace {

using vv::ComPtr;
using vv::PropValue;

enum class TColour { Red, Green, Blue };
// Listed in the order of the enumerators, since the ordinal picks the name: Blue has ordinal 2 and
// reads as the third entry.
constexpr const char* kColourNames[] = {"Red", "Green", "Blue"};
constexpr vv::EnumTypeInfo kColourType{"TColour", kColourNames};

// Set masks with one bit for each ordinal: Red is ordinal 0, so 1 << 0 = 1, and Blue is ordinal 2,
// so 1 << 2 = 4. Together they make 5, which reads as "Red,Blue".
constexpr uint32_t kRed = 1, kBlue = 4;

struct TPoint {
  int32_t x = 0, y = 0;
};

// Counts destroyed TBaseItem objects, descendants included. It is shared by the tests, so each one
// that checks it sets it to 0 first.
int g_destroyed = 0;

// The smallest published class here: one text and one number. It also serves as parent table, link
// target and copy source for the richer class below.
class TBaseItem : public vv::TBusinessObject {
 public:
  std::string FName;
  int32_t FCount = 0;

  // The order fixes the indexes: Name is 0 and Count is 1, in descendants too. Several tests use
  // these numbers directly.
  static constexpr auto kPublished = vv::Publish<vv::TBusinessObject>(
      "TBaseItem", vv::Field<&TBaseItem::FName>("Name"), vv::Field<&TBaseItem::FCount>("Count"));
  // Virtual, so that the base class's methods see the table of the object's actual class; a
  // descendant with its own table has to override it again.
  vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }

  ~TBaseItem() override { ++g_destroyed; }
};

// One property of every type the rules tell apart.
class TTypesItem : public TBaseItem {
 public:
  // Gives Name a value that only this constructor sets, so tests can tell that it ran, also when
  // the object was created with a foreign property list.
  TTypesItem() { FName = "built"; }

  int64_t FBig = 0;
  bool FFlag = false;
  vv::TriState FState = vv::TriState::No;
  TColour FColour = TColour::Green;
  uint32_t FColours = 0;
  // Five plain doubles that C++ cannot tell apart. The type given in the table decides whether one
  // reads as an amount, a date, a time or both; Ratio names none and reads as an ordinary double.
  double FAmount = 0, FRatio = 0, FDay = 0, FClock = 0, FStamp = 0;
  char FLetter = 'x';
  char16_t FWide = u'y';
  std::string FAnsi, FShort;
  // A bare pointer that holds no reference, unlike FPartner below; whoever sets it must keep the
  // target alive.
  TBaseItem* FLink = nullptr;
  PropValue FAny;
  std::function<void()> FOnChange;
  TPoint FPoint;
  std::array<int32_t, 3> FCells{};
  std::vector<uint8_t> FBytes;
  ComPtr<vv::IBusinessObject> FPartner;
  std::string FAudited;
  // Counts runs of the setter, which shows whether a write went through SetAudited or straight
  // into the field.
  int FAuditCalls = 0;

  // Computed and published without a setter, so it can be read but not written: a Count of 21
  // gives 42.
  int32_t GetTotal() const { return FCount * 2; }
  const std::string& GetAudited() const { return FAudited; }
  void SetAudited(const std::string& v) {
    ++FAuditCalls;
    FAudited = v;
  }

  // Parent entries come first, so Big has index 2. A type argument is given where the C++ type
  // alone does not say how to treat the value, as for currency, dates and string kinds. OnChange,
  // Point, Cells, Bytes and Total are read-only, which makes writes, clearing and copying pass
  // over them.
  static constexpr auto kPublished = vv::Publish<TBaseItem>(
      "TTypesItem",
      vv::Field<&TTypesItem::FBig>("Big"),
      vv::Field<&TTypesItem::FFlag>("Flag"),
      vv::Field<&TTypesItem::FState>("State"),
      vv::Field<&TTypesItem::FColour>("Colour", vv::EnumType(kColourType)),
      vv::Field<&TTypesItem::FColours>("Colours", vv::SetType("TColours", kColourType)),
      vv::Field<&TTypesItem::FAmount>("Amount", vv::kCurrencyType),
      vv::Field<&TTypesItem::FRatio>("Ratio"),
      vv::Field<&TTypesItem::FDay>("Day", vv::kDateType),
      vv::Field<&TTypesItem::FClock>("Clock", vv::kTimeType),
      vv::Field<&TTypesItem::FStamp>("Stamp", vv::kDateTimeType),
      vv::Field<&TTypesItem::FLetter>("Letter"),
      vv::Field<&TTypesItem::FWide>("Wide"),
      vv::Field<&TTypesItem::FAnsi>("Ansi", vv::kAnsiStringType),
      vv::Field<&TTypesItem::FShort>("Short", vv::kShortStringType),
      vv::Field<&TTypesItem::FLink>("Link", vv::ClassType("TBaseItem")),
      vv::Field<&TTypesItem::FAny>("Any"),
      vv::ReadOnly<&TTypesItem::FOnChange>("OnChange", vv::MethodType("TNotifyEvent")),
      vv::ReadOnly<&TTypesItem::FPoint>("Point", vv::RecordType("TPoint")),
      vv::ReadOnly<&TTypesItem::FCells>("Cells", vv::StaticArrayType("TCells")),
      vv::ReadOnly<&TTypesItem::FBytes>("Bytes", vv::DynArrayType("TBytes")),
      vv::Field<&TTypesItem::FPartner>("Partner", vv::InterfaceType("IBusinessObject")),
      vv::ReadOnly<&TTypesItem::GetTotal>("Total"),
      vv::Property<&TTypesItem::GetAudited, &TTypesItem::SetAudited>("Audited"));
  vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }
};

// Creates objects without naming their C++ type at the call, either with the class's own list or
// with one that the caller supplies.
constexpr vv::ClassRef kTTypesItemClass = vv::MakeClassRef<TTypesItem>();

// "Count" as text: the source of a copy that cannot convert.
class TTextCount : public vv::TBusinessObject {
 public:
  // Count has the same name as in TBaseItem but is text here. Copying pairs properties by name, so
  // this one has to be converted on the way.
  std::string FName, FCount;
  static constexpr auto kPublished = vv::Publish<vv::TBusinessObject>(
      "TTextCount", vv::Field<&TTextCount::FName>("Name"), vv::Field<&TTextCount::FCount>("Count"));
  vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }
};

// A writable record: a property that has no value form.
class TRecordItem : public vv::TBusinessObject {
 public:
  // Published with write access, unlike Point in TTypesItem, so copying attempts it and meets a
  // type that has no value form.
  TPoint FPoint;
  static constexpr auto kPublished = vv::Publish<vv::TBusinessObject>(
      "TRecordItem", vv::Field<&TRecordItem::FPoint>("Point", vv::RecordType("TPoint")));
  vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }
};

vv::TDateTime March5() { return vv::EncodeDate(2024, 3, 5); }
// Date and time of day add up to one TDateTime, so the expected value is built the same way the
// parsed text is stored.
vv::TDateTime March5At7() { return March5() + vv::EncodeTime(7, 8, 9); }

// The class part is the object's own class even for inherited Count. The text is quoted as it was
// passed in, not as it was parsed: Count given 2147483648 yields
// "给[TTypesItem.Count]属性赋值异常，[2147483648]数据过大或者过小。"
std::string RangeMessage(const std::string& prop, const std::string& text) {
  return "给[TTypesItem." + prop + "]属性赋值异常，[" + text + "]数据过大或者过小。";
}
// The label names the expected kind of data, for example 整型 for an integer or 金额 for an amount.
std::string FormatMessage(const std::string& prop, const std::string& text, const std::string& label) {
  return "给[TTypesItem." + prop + "]属性赋值异常，[" + text + "]不是正确的" + label + "数据格式。";
}

// --- reference counts ------------------------------------------------------------

TEST(BusinessObjectLife, CountIsZeroAfterConstructionAndTheLastReleaseDestroys) {
  g_destroyed = 0;
  // Nobody owns the object yet. The first ComPtr raises the count from 0 to 1, and from then on
  // references alone decide its life.
  TTypesItem* raw = vv::MakeRaw<TTypesItem>();
  EXPECT_EQ(raw->GetRefCount(), 0);
  {
    ComPtr<vv::IBusinessObject> ref(raw);
    EXPECT_EQ(ref->GetRefCount(), 1);
    ComPtr<vv::IBusinessObject> second = ref;
    EXPECT_EQ(raw->GetRefCount(), 2);
  }
  // Leaving the block took the count from 2 to 0 and destroyed the object exactly once; raw must
  // not be used after that.
  EXPECT_EQ(g_destroyed, 1);
}

TEST(BusinessObjectLife, FreeWhileReferencedRaisesAndKeepsTheObject) {
  g_destroyed = 0;
  TTypesItem* raw = vv::MakeRaw<TTypesItem>();
  {
    ComPtr<vv::IBusinessObject> ref(raw);
    // Free destroys only an object with no references. Doing so here would leave ref pointing at a
    // dead object and releasing it a second time.
    EXPECT_THROW(raw->Free(), vv::EInvalidPointer);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(ref->GetPropTextByName("Name"), "built");
  }
  EXPECT_EQ(g_destroyed, 1);
  TTypesItem* unreferenced = vv::MakeRaw<TTypesItem>();
  // With a count of 0 nothing else would ever destroy this object, so Free does it at once.
  unreferenced->Free();
  EXPECT_EQ(g_destroyed, 2);
}

TEST(BusinessObjectLife, TagIsKept) {
  auto obj = vv::Make<TTypesItem>();
  obj->SetTag("标签");
  EXPECT_EQ(obj->GetTag(), "标签");
}

// --- class references and property lists -------------------------------------------

TEST(BusinessObjectClassRef, CreateAnswersTheNewObjectWithOneReference) {
  EXPECT_STREQ(kTTypesItemClass.className, "TTypesItem");
  ComPtr<vv::IInterface> unknown = kTTypesItemClass.create();
  auto obj = unknown.As<vv::IBusinessObject>();
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->GetRefCount(), 2);  // unknown and obj
  EXPECT_EQ(obj->GetPropCount(), static_cast<int32_t>(TTypesItem::kPublished.props.size()));
  // True for an object that uses its class's own list; the next test shows the flag false for a
  // list supplied from outside.
  EXPECT_TRUE(obj->GetObject()->OwnsPropList());
}

TEST(BusinessObjectClassRef, SharedListIsUsedAfterConstructionAndOutlivesItsObjects) {
  // The host's list: Count and Name in its own order, shared by two objects.
  auto* shared = new std::vector<vv::PropInfo>{TTypesItem::kPublished.props[1], TTypesItem::kPublished.props[0]};
  g_destroyed = 0;
  {
    // Covers both ways of passing a list: a through the class reference, b through the template.
    auto a = kTTypesItemClass.createWithPropList(2, shared->data()).As<vv::IBusinessObject>();
    auto b = vv::CreateWithPropList<TTypesItem>(2, shared->data());
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->GetObject()->OwnsPropList());
    EXPECT_EQ(a->GetPropCount(), 2);
    EXPECT_EQ(a->GetPropName(0), "Count");
    EXPECT_EQ(a->GetPropText(1), "built");  // the descendant's construction ran
    // Index 0 is Count in this list, whereas the class table has Name there. The objects share the
    // descriptors but not the values, so a still reads 0.
    b->SetPropText(0, "7");
    EXPECT_EQ(b->FCount, 7);
    EXPECT_EQ(a->GetPropTextByName("Count"), "0");
  }
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_STREQ((*shared)[1].name, "Name");  // still whole: the objects never owned it
  // The test allocated the list and frees it, after both objects that refer to it are gone.
  delete shared;
}

TEST(BusinessObjectClassRef, NoListKeepsTheClassList) {
  // The count of 5 is ignored when no list comes with it, so the object falls back to its class's
  // list.
  auto obj = vv::CreateWithPropList<TTypesItem>(5, nullptr);
  EXPECT_TRUE(obj->OwnsPropList());
  EXPECT_EQ(obj->GetPropCount(), static_cast<int32_t>(TTypesItem::kPublished.props.size()));
}

TEST(BusinessObjectClassRef, DescriptorOfAnotherClassIsRefused) {
  // The descriptor is for a text named Count in an unrelated class. TBaseItem has a Count as well,
  // but following this descriptor would treat the object as a TTextCount, so the class is checked
  // and not the name.
  const vv::PropInfo foreign[] = {TTextCount::kPublished.props[1]};
  auto obj = vv::CreateWithPropList<TBaseItem>(1, foreign);
  EXPECT_THROW(obj->GetPropText(0), vv::EPropertyError);
  EXPECT_THROW(obj->SetPropText(0, "x"), vv::EPropertyError);
}

// --- lookups -----------------------------------------------------------------------

TEST(BusinessObjectLookup, NamesMatchInAnyLetterCase) {
  auto obj = vv::Make<TTypesItem>();
  EXPECT_EQ(obj->IndexOfProp("cOUNT"), 1);
  // 6 is the code for a date with time; the table further down lists the codes by property.
  EXPECT_EQ(obj->GetPropDataTypeByName("STAMP"), 6);
  EXPECT_TRUE(obj->HasProp("colours"));
  obj->SetPropTextByName("name", "甲");
  EXPECT_EQ(obj->GetPropTextByName("NAME"), "甲");
}

TEST(BusinessObjectLookup, AbsentNamesAnswerNothingAndChangeNothing) {
  // By name, a missing property is no error: reading gives an empty text, the index and type code
  // are -1, and writing does nothing.
  auto obj = vv::Make<TTypesItem>();
  EXPECT_EQ(obj->IndexOfProp("Nothing"), -1);
  EXPECT_EQ(obj->GetPropDataTypeByName("Nothing"), -1);
  EXPECT_FALSE(obj->HasProp("Nothing"));
  EXPECT_FALSE(obj->HasProp(""));
  EXPECT_EQ(obj->GetPropTextByName("Nothing"), "");
  EXPECT_NO_THROW(obj->SetPropTextByName("Nothing", "1"));
  EXPECT_EQ(obj->GetPropTextByName("Name"), "built");
}

TEST(BusinessObjectLookup, ListLookupsSearchTheListAndClassLookupsTheClass) {
  // A list of one entry separates the two kinds of lookup. IndexOfProp and GetPropDataTypeByName
  // search the list and miss Name, while HasProp and text access by name search the class and find
  // it.
  const vv::PropInfo onlyCount[] = {TTypesItem::kPublished.props[1]};
  auto obj = vv::CreateWithPropList<TTypesItem>(1, onlyCount);
  EXPECT_EQ(obj->IndexOfProp("Count"), 0);
  EXPECT_EQ(obj->IndexOfProp("Name"), -1);            // not in the list
  EXPECT_EQ(obj->GetPropDataTypeByName("Name"), -1);
  EXPECT_TRUE(obj->HasProp("Name"));                  // but published by the class
  EXPECT_EQ(obj->GetPropTextByName("Name"), "built");
  obj->SetPropTextByName("Name", "乙");
  EXPECT_EQ(obj->FName, "乙");
}

TEST(BusinessObjectLookup, IndexesOutsideTheListReadAsNothingAndRefuseWrites) {
  auto obj = vv::Make<TTypesItem>();
  const int32_t past = obj->GetPropCount();
  // Tries the positions just before and just after the list. Reads give -1 or an empty text, but a
  // write raises, unlike a write to an unknown name, which is ignored.
  for (int32_t index : {-1, past}) {
    EXPECT_EQ(obj->GetPropDataType(index), -1);
    EXPECT_EQ(obj->GetPropName(index), "");
    EXPECT_EQ(obj->GetPropText(index), "");
    EXPECT_THROW(obj->SetPropText(index, "1"), vv::EListError);
  }
}

TEST(BusinessObjectLookup, TypeCodesFollowKindAndTypeName) {
  struct Case {
    const char* prop;
    int32_t code;
  };
  // Strings and characters share code 1, and Boolean, three-state and enumeration share 8. The
  // doubles are told apart by the declared type name: Ratio is 2, Amount 3, Day 4, Clock 5 and
  // Stamp 6.
  const Case cases[] = {
      {"Count", 0},   {"Name", 1},    {"Letter", 1},  {"Wide", 1},     {"Ansi", 1},     {"Short", 1},
      {"Ratio", 2},   {"Amount", 3},  {"Day", 4},     {"Clock", 5},    {"Stamp", 6},    {"Flag", 8},
      {"State", 8},   {"Colour", 8},  {"Colours", 9}, {"Link", 10},    {"OnChange", 11}, {"Cells", 12},
      {"Any", 13},    {"Point", 14},  {"Partner", 15}, {"Big", 16},    {"Bytes", 17},
  };
  auto obj = vv::Make<TTypesItem>();
  for (const Case& c : cases) {
    EXPECT_EQ(obj->GetPropDataTypeByName(c.prop), c.code) << c.prop;
    EXPECT_EQ(obj->GetPropDataType(obj->IndexOfProp(c.prop)), c.code) << c.prop;
  }
}

// --- reading as text ------------------------------------------------------------------

TEST(BusinessObjectText, EachTypeReadsInItsForm) {
  struct Case {
    const char* name;
    std::function<void(TTypesItem&)> set;
    const char* prop;
    std::string text;
  };
  // Kept alive for the whole test, because the cases store only its bare address.
  auto linked = vv::Make<TBaseItem>();
  TBaseItem* const link = linked.get();
  // Some values guard against shortcuts. 9007199254740993 is 2^53 + 1, which a double cannot hold.
  // The double nearest 2.675 lies just below it, so 2.68 needs rounding on the decimal digits.
  // -0.001 must lose its minus sign once it rounds to zero, and 1e20 must not appear with an
  // exponent. An object reference reads as its TBusinessObject address in decimal.
  const Case cases[] = {
      {"negative integer", [](TTypesItem& o) { o.FCount = -5; }, "Count", "-5"},
      {"int64 past 2^53", [](TTypesItem& o) { o.FBig = 9007199254740993; }, "Big", "9007199254740993"},
      {"Boolean true", [](TTypesItem& o) { o.FFlag = true; }, "Flag", "1"},
      {"Boolean false", [](TTypesItem& o) { o.FFlag = false; }, "Flag", "0"},
      {"three-state by name", [](TTypesItem& o) { o.FState = vv::TriState::All; }, "State", "All"},
      {"enumeration by name", [](TTypesItem& o) { o.FColour = TColour::Blue; }, "Colour", "Blue"},
      {"set without brackets", [](TTypesItem& o) { o.FColours = kRed | kBlue; }, "Colours", "Red,Blue"},
      {"empty set", [](TTypesItem& o) { o.FColours = 0; }, "Colours", ""},
      {"currency two decimals", [](TTypesItem& o) { o.FAmount = 1234.5; }, "Amount", "1234.50"},
      {"double two decimals", [](TTypesItem& o) { o.FRatio = 1234.5; }, "Ratio", "1234.50"},
      {"double rounded on its decimal digits", [](TTypesItem& o) { o.FRatio = 2.675; }, "Ratio", "2.68"},
      {"negative amount", [](TTypesItem& o) { o.FAmount = -1234.567; }, "Amount", "-1234.57"},
      {"tiny negative is zero", [](TTypesItem& o) { o.FRatio = -0.001; }, "Ratio", "0.00"},
      {"no thousands separator", [](TTypesItem& o) { o.FRatio = 1e20; }, "Ratio", "100000000000000000000.00"},
      {"date", [](TTypesItem& o) { o.FDay = March5(); }, "Day", "2024-03-05"},
      {"time", [](TTypesItem& o) { o.FClock = vv::EncodeTime(7, 8, 9); }, "Clock", "07:08:09"},
      {"date and time", [](TTypesItem& o) { o.FStamp = March5At7(); }, "Stamp", "2024-03-05 07:08:09"},
      {"character", [](TTypesItem& o) { o.FLetter = 'A'; }, "Letter", "A"},
      {"character code 0", [](TTypesItem& o) { o.FLetter = '\0'; }, "Letter", ""},
      {"wide character", [](TTypesItem& o) { o.FWide = u'中'; }, "Wide", "中"},
      {"variant text", [](TTypesItem& o) { o.FAny = PropValue::Text("文"); }, "Any", "文"},
      {"variant number", [](TTypesItem& o) { o.FAny = PropValue::Integer(42); }, "Any", "42"},
      {"method by type name", [](TTypesItem&) {}, "OnChange", "TNotifyEvent"},
      {"no object reference", [](TTypesItem& o) { o.FLink = nullptr; }, "Link", "0"},
      {"object reference", [link](TTypesItem& o) { o.FLink = link; }, "Link",
       std::to_string(reinterpret_cast<uintptr_t>(static_cast<vv::TBusinessObject*>(link)))},
      {"read-only getter", [](TTypesItem& o) { o.FCount = 21; }, "Total", "42"},
  };
  for (const Case& c : cases) {
    auto obj = vv::Make<TTypesItem>();
    c.set(*obj);
    EXPECT_EQ(obj->GetPropTextByName(c.prop), c.text) << c.name;
    // Index and name take different lookups but must give the same text.
    EXPECT_EQ(obj->GetPropText(obj->IndexOfProp(c.prop)), c.text) << c.name;
  }
}

TEST(BusinessObjectText, TypesWithoutTextAreEmptyByIndexAndRefusedByName) {
  auto obj = vv::Make<TTypesItem>();
  // These have no text form. Access by index answers an empty text, while access by name raises.
  for (const char* prop : {"Point", "Cells", "Partner"}) {
    EXPECT_EQ(obj->GetPropText(obj->IndexOfProp(prop)), "") << prop;
    EXPECT_THROW(obj->GetPropTextByName(prop), vv::EPropertyError) << prop;
  }
  // The dynamic array differs from the three above: it raises whether it is reached by index or by
  // name, and with another exception type.
  EXPECT_THROW(obj->GetPropText(obj->IndexOfProp("Bytes")), vv::EVariantError);
  EXPECT_THROW(obj->GetPropTextByName("Bytes"), vv::EVariantError);
}

// --- writing from text -------------------------------------------------------------------

enum class Outcome { kStored, kRange, kFormat };

// A write has three outcomes: the value is stored, the text is a number beyond the type's range,
// or the text has the wrong form. The two faults have their own exception types and messages.
TEST(BusinessObjectText, EachTypeConvertsItsTextOrNamesTheFault) {
  struct Case {
    const char* name;
    const char* prop;
    const char* text;
    Outcome outcome;
    const char* readBack;  // kStored: the text read back; kFormat: the label
  };
  // Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14. The range is checked after
  // rounding, so 2147483647.5 becomes 2147483648 and is refused. An integer refuses an empty text,
  // while an amount takes it as 0. Enumerations and characters expect a number: "2" stores Blue
  // but "Blue" is refused, and "65" stores A. The three-state type takes its names in any case, or
  // -1 for All.
  const Case cases[] = {
      {"Boolean 1", "Flag", "1", Outcome::kStored, "1"},
      {"Boolean TRUE", "Flag", "TRUE", Outcome::kStored, "1"},
      {"Boolean true in any case", "Flag", "true", Outcome::kStored, "1"},
      {"Boolean false", "Flag", "False", Outcome::kStored, "0"},
      {"Boolean 0", "Flag", "0", Outcome::kStored, "0"},
      {"Boolean 2 is out of range", "Flag", "2", Outcome::kRange, nullptr},
      {"Boolean yes is no Boolean", "Flag", "yes", Outcome::kFormat, "布尔"},
      {"integer rounds half down to even", "Count", "12.5", Outcome::kStored, "12"},
      {"integer rounds half up to even", "Count", "13.5", Outcome::kStored, "14"},
      {"integer negative half to even", "Count", "-2.5", Outcome::kStored, "-2"},
      {"integer above a half", "Count", "12.51", Outcome::kStored, "13"},
      {"integer with exponent", "Count", "1e3", Outcome::kStored, "1000"},
      {"integer with blanks", "Count", " 42 ", Outcome::kStored, "42"},
      {"integer upper bound", "Count", "2147483647", Outcome::kStored, "2147483647"},
      {"integer lower bound", "Count", "-2147483648", Outcome::kStored, "-2147483648"},
      {"integer past upper bound", "Count", "2147483648", Outcome::kRange, nullptr},
      {"integer past lower bound", "Count", "-2147483649", Outcome::kRange, nullptr},
      {"integer rounding past the bound", "Count", "2147483647.5", Outcome::kRange, nullptr},
      {"integer from letters", "Count", "abc", Outcome::kFormat, "整型"},
      {"integer from nothing", "Count", "", Outcome::kFormat, "整型"},
      {"int64 past 2^53 exactly", "Big", "9007199254740993", Outcome::kStored, "9007199254740993"},
      {"int64 upper bound", "Big", "9223372036854775807", Outcome::kStored, "9223372036854775807"},
      {"int64 lower bound", "Big", "-9223372036854775808", Outcome::kStored, "-9223372036854775808"},
      {"int64 past upper bound", "Big", "9223372036854775808", Outcome::kRange, nullptr},
      {"int64 huge exponent", "Big", "1e400", Outcome::kRange, nullptr},
      {"int64 with fraction", "Big", "9007199254740993.5", Outcome::kStored, "9007199254740994"},
      {"currency with yuan sign and separators", "Amount", "￥1,234.5", Outcome::kStored, "1234.50"},
      {"currency from nothing", "Amount", "", Outcome::kStored, "0.00"},
      {"currency from blanks", "Amount", "  ", Outcome::kStored, "0.00"},
      {"currency from letters", "Amount", "abc", Outcome::kFormat, "金额"},
      {"currency past its range", "Amount", "1e15", Outcome::kRange, nullptr},
      {"double as amount", "Ratio", "-12.345", Outcome::kStored, "-12.35"},
      {"double from letters", "Ratio", "1.2.3", Outcome::kFormat, "金额"},
      {"date", "Day", "2024-03-05", Outcome::kStored, "2024-03-05"},
      {"date from letters", "Day", "abc", Outcome::kFormat, "日期"},
      {"time", "Clock", "07:08:09", Outcome::kStored, "07:08:09"},
      {"time from letters", "Clock", "abc", Outcome::kFormat, "时间"},
      {"date and time", "Stamp", "2024-03-05 07:08:09", Outcome::kStored, "2024-03-05 07:08:09"},
      {"date and time from letters", "Stamp", "abc", Outcome::kFormat, "日期/时间"},
      {"three-state YES", "State", "yes", Outcome::kStored, "Yes"},
      {"three-state ALL", "State", "ALL", Outcome::kStored, "All"},
      {"three-state NO", "State", "No", Outcome::kStored, "No"},
      {"three-state by number", "State", "-1", Outcome::kStored, "All"},
      {"three-state out of range", "State", "2", Outcome::kRange, nullptr},
      {"three-state from other word", "State", "maybe", Outcome::kFormat, "三态"},
      {"enumeration by ordinal", "Colour", "2", Outcome::kStored, "Blue"},
      {"enumeration by name is refused", "Colour", "Blue", Outcome::kFormat, "枚举"},
      {"enumeration out of range", "Colour", "3", Outcome::kRange, nullptr},
      {"enumeration negative", "Colour", "-1", Outcome::kRange, nullptr},
      {"character by code", "Letter", "65", Outcome::kStored, "A"},
      {"character code past 255", "Letter", "256", Outcome::kRange, nullptr},
      {"character from a letter", "Letter", "x", Outcome::kFormat, "文本"},
      {"wide character by code", "Wide", "20013", Outcome::kStored, "中"},
      {"wide character past 65535", "Wide", "65536", Outcome::kRange, nullptr},
      {"wide string", "Name", "任意 text", Outcome::kStored, "任意 text"},
      {"long string", "Ansi", "甲乙", Outcome::kStored, "甲乙"},
      {"short string", "Short", "", Outcome::kStored, ""},
      {"setter runs", "Audited", "seen", Outcome::kStored, "seen"},
  };
  for (const Case& c : cases) {
    auto obj = vv::Make<TTypesItem>();
    // Remembered so that a refused text can be shown to leave the property as it was.
    const std::string before = obj->GetPropTextByName(c.prop);
    try {
      obj->SetPropTextByName(c.prop, c.text);
      EXPECT_EQ(c.outcome, Outcome::kStored) << c.name << ": stored";
      // Cases for a range fault carry a null readBack; the check keeps it from being compared as a
      // string.
      if (c.outcome == Outcome::kStored) {
        EXPECT_EQ(obj->GetPropTextByName(c.prop), c.readBack) << c.name;
      }
    } catch (const vv::ERangeError& e) {
      EXPECT_EQ(c.outcome, Outcome::kRange) << c.name << ": " << e.what();
      // An exact match, so both the property name and the quoted input must come through
      // unchanged.
      EXPECT_EQ(e.Message(), RangeMessage(c.prop, c.text)) << c.name;
    } catch (const vv::EConvertError& e) {
      EXPECT_EQ(c.outcome, Outcome::kFormat) << c.name << ": " << e.what();
      // readBack holds a label only in format cases. Building the message from the null of a range
      // case would be undefined.
      if (c.outcome == Outcome::kFormat) {
        EXPECT_EQ(e.Message(), FormatMessage(c.prop, c.text, c.readBack)) << c.name;
      }
    }
    if (c.outcome != Outcome::kStored) {
      // Conversion has to finish before anything is assigned; a partly applied write would show
      // here.
      EXPECT_EQ(obj->GetPropTextByName(c.prop), before) << c.name;
    }
  }
}

TEST(BusinessObjectText, AmountsKeepFourDecimalsRoundedHalfToEven) {
  struct Case {
    const char* prop;
    const char* text;
    double value;
  };
  // Rounding is on decimal digits: 1.00005 lies halfway and goes to 1.0000, 1.00015 goes to
  // 1.0002, and 1.23456 is past the half and gives 1.2346. The yuan sign and the separators are
  // dropped first.
  const Case cases[] = {
      {"Amount", "￥1,234.5", 1234.5}, {"Amount", "1.23456", 1.2346}, {"Ratio", "1.00005", 1.0},
      {"Ratio", "1.00015", 1.0002},    {"Amount", "-0.00005", 0.0},  {"Ratio", "1,000,000", 1000000.0},
  };
  for (const Case& c : cases) {
    auto obj = vv::Make<TTypesItem>();
    obj->SetPropTextByName(c.prop, c.text);
    // Compares the fields, since reading as text would show two decimals and hide the other two.
    // The std::string makes the name comparison go by content and not by address.
    EXPECT_DOUBLE_EQ(c.prop == std::string("Amount") ? obj->FAmount : obj->FRatio, c.value) << c.text;
  }
}

TEST(BusinessObjectText, DatesKeepTheirWholeValue) {
  auto obj = vv::Make<TTypesItem>();
  obj->SetPropTextByName("Stamp", "2024-03-05 07:08:09");
  // The field holds the day and the time of day together, so losing either part would show.
  EXPECT_DOUBLE_EQ(obj->FStamp, March5At7());
}

// A text the caller gives up: a text property takes it whole (through its setter
// where it has one); every other property converts it as SetPropTextByInfo does.
TEST(BusinessObjectText, TakenTextsLandAsSetTextsDo) {
  struct Case {
    const char* prop;
    const char* text;
    const char* readBack;
  };
  const Case cases[] = {
      {"Name", "上海市某某科技有限公司的一个很长的名称", "上海市某某科技有限公司的一个很长的名称"},
      {"Ansi", "", ""},
      {"Audited", "审计", "审计"},
      {"Count", " 42 ", "42"},
      {"Stamp", "2024-03-05 12:00:00", "2024-03-05 12:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prop);
    // Two equal objects receive the same text by the two routes, so the taking one can be compared
    // with the ordinary one.
    auto taken = vv::Make<TTypesItem>(), set = vv::Make<TTypesItem>();
    const vv::PropInfo* info = taken->FindClassProp(c.prop);
    ASSERT_TRUE(info);
    taken->TakePropTextByInfo(*info, std::string(c.text));
    set->SetPropTextByInfo(*info, c.text);
    EXPECT_EQ(taken->GetPropTextByName(c.prop), c.readBack);
    EXPECT_EQ(taken->GetPropTextByName(c.prop), set->GetPropTextByName(c.prop));
  }
  auto obj = vv::Make<TTypesItem>();
  obj->FCount = 7;
  // Giving up the text does not loosen the conversion: a bad one still raises and Count keeps its
  // 7.
  EXPECT_THROW(obj->TakePropTextByInfo(*obj->FindClassProp("Count"), "abc"), vv::EConvertError);
  EXPECT_EQ(obj->FCount, 7);
}

TEST(BusinessObjectText, UnwritableTypesAndReadOnlyPropertiesAreLeftAlone) {
  auto obj = vv::Make<TTypesItem>();
  obj->FColours = kRed;
  obj->FAny = PropValue::Integer(3);
  obj->FCount = 2;
  // Writing is skipped silently for types that have no conversion from text and for read-only
  // properties. Colours, Link, Any and Partner are writable, so it is their type that stops the
  // text.
  for (const char* prop : {"Colours", "Link", "Any", "Partner", "OnChange", "Point", "Cells", "Bytes", "Total"})
    EXPECT_NO_THROW(obj->SetPropTextByName(prop, "1")) << prop;
  EXPECT_EQ(obj->FColours, kRed);
  EXPECT_EQ(obj->FAny, PropValue::Integer(3));
  EXPECT_EQ(obj->FLink, nullptr);
  EXPECT_EQ(obj->GetTotal(), 4);
}

// --- clearing ------------------------------------------------------------------------------

TEST(BusinessObjectClear, WritablePropertiesTakeTheirEmptyValues) {
  auto obj = vv::Make<TTypesItem>();
  auto link = vv::Make<TBaseItem>();
  // Values are set to something other than the empty one, so that clearing has a visible effect.
  obj->FCount = 3;
  obj->FBig = 4;
  obj->FFlag = true;
  obj->FState = vv::TriState::Yes;
  obj->FColour = TColour::Blue;
  obj->FColours = kRed | kBlue;
  obj->FAmount = obj->FRatio = 9.5;
  obj->FDay = obj->FClock = obj->FStamp = March5At7();
  obj->FLetter = 'q';
  obj->FWide = u'中';
  obj->FAnsi = obj->FShort = "s";
  obj->FLink = link.get();
  obj->FAny = PropValue::Integer(1);
  obj->FPartner = link.get();
  obj->ClearProps();

  // Was "built" from the constructor, so the empty text comes from the clearing.
  EXPECT_EQ(obj->FName, "");
  EXPECT_EQ(obj->FCount, 0);
  EXPECT_EQ(obj->FBig, 0);
  EXPECT_FALSE(obj->FFlag);
  // The empty three-state value is All, neither No nor the value a new object starts with.
  EXPECT_EQ(obj->FState, vv::TriState::All);
  EXPECT_EQ(obj->FColour, TColour::Blue);  // other enumerations stay
  EXPECT_EQ(obj->FColours, 0u);
  EXPECT_EQ(obj->FAmount, 0);
  EXPECT_EQ(obj->FRatio, 0);
  // An empty date is the earliest representable one and not 0, and it reads as the year 100. Code
  // that tests for an empty date has to compare with kMinDateTime.
  EXPECT_EQ(obj->FDay, vv::kMinDateTime);
  EXPECT_EQ(obj->GetPropTextByName("Day"), "0100-01-01");
  EXPECT_EQ(obj->FClock, vv::kMinDateTime);
  EXPECT_EQ(obj->FStamp, vv::kMinDateTime);
  EXPECT_EQ(obj->FLetter, '\0');
  EXPECT_EQ(obj->FWide, u'\0');
  EXPECT_EQ(obj->FAnsi, "");
  EXPECT_EQ(obj->FShort, "");
  EXPECT_EQ(obj->FLink, link.get());  // references and variants stay
  EXPECT_EQ(obj->FAny, PropValue::Integer(1));
  EXPECT_EQ(obj->FPartner.get(), link.get());
  EXPECT_EQ(obj->FAudited, "");
}

// --- copying ---------------------------------------------------------------------------------

TEST(BusinessObjectAssign, CopiesEveryReadableCounterpartThroughSetters) {
  auto source = vv::Make<TTypesItem>();
  auto partner = vv::Make<TBaseItem>();
  source->FName = "源";
  source->FCount = -3;
  source->FBig = 9007199254740993;
  source->FFlag = true;
  source->FState = vv::TriState::All;
  source->FColour = TColour::Blue;
  source->FColours = kRed | kBlue;
  // Has more decimals than the text form shows. A copy made through text would arrive as 1.23, so
  // this value shows that properties are copied by value.
  source->FAmount = 1.2345;
  source->FStamp = March5At7();
  source->FLetter = 'Z';
  source->FAny = PropValue::Text("v");
  source->FLink = partner.get();
  source->FPartner = partner.get();
  // Written straight to the field, so the setter has not run on the source; the only setter call
  // expected is on the target.
  source->FAudited = "a";

  auto target = vv::Make<TTypesItem>();
  target->AssignProps(source.get());
  EXPECT_EQ(target->FName, "源");
  EXPECT_EQ(target->FCount, -3);
  EXPECT_EQ(target->FBig, 9007199254740993);
  EXPECT_TRUE(target->FFlag);
  EXPECT_EQ(target->FState, vv::TriState::All);
  EXPECT_EQ(target->FColour, TColour::Blue);
  EXPECT_EQ(target->FColours, kRed | kBlue);
  EXPECT_EQ(target->FAmount, 1.2345);
  EXPECT_EQ(target->FStamp, March5At7());
  EXPECT_EQ(target->FLetter, 'Z');
  EXPECT_EQ(target->FAny, PropValue::Text("v"));
  // References are copied as they stand: both objects point to the same partner, and no copy of it
  // is made.
  EXPECT_EQ(target->FLink, partner.get());
  EXPECT_EQ(target->FPartner.get(), partner.get());
  // The copy went through SetAudited exactly once and did not bypass it by writing the field.
  EXPECT_EQ(target->FAuditCalls, 1);
  EXPECT_EQ(target->FAudited, "a");
  EXPECT_EQ(source->GetRefCount(), 1);  // held only for the call
  // The source keeps what it had: its texts are copied, never moved out of it.
  EXPECT_EQ(source->FName, "源");
  EXPECT_EQ(source->FAudited, "a");
  EXPECT_EQ(source->FAny, PropValue::Text("v"));
}

TEST(BusinessObjectAssign, FromItself_KeepsEveryValue) {
  auto item = vv::Make<TTypesItem>();
  item->FName = std::string(40, 'n');  // beyond any text kept in place
  item->FAudited = std::string(40, 'a');
  item->FAnsi = "ansi";
  item->FAny = PropValue::Text(std::string(40, 'v'));
  // Source and target are one object here, so moving a text out of the source would empty the
  // value about to be written.
  item->AssignProps(item.get());
  EXPECT_EQ(item->FName, std::string(40, 'n'));
  EXPECT_EQ(item->FAudited, std::string(40, 'a'));
  EXPECT_EQ(item->FAnsi, "ansi");
  EXPECT_EQ(item->FAny, PropValue::Text(std::string(40, 'v')));
}

TEST(BusinessObjectAssign, PropertiesWithoutCounterpartStay) {
  auto source = vv::Make<TBaseItem>();
  source->FName = "只有名称";
  auto target = vv::Make<TTypesItem>();
  // The source's class has no Big, so the copy has to leave this value alone instead of clearing
  // it.
  target->FBig = 5;
  target->AssignProps(source.get());
  EXPECT_EQ(target->FName, "只有名称");
  EXPECT_EQ(target->FBig, 5);
}

TEST(BusinessObjectAssign, FailedConversionStopsTheCopyAndKeepsWhatWasCopied) {
  auto source = vv::Make<TTextCount>();
  source->FName = "先复制";
  source->FCount = "abc";
  auto target = vv::Make<TBaseItem>();
  // Name precedes Count in the table and is already copied when "abc" fails to convert. There is
  // no rollback, so a caller that catches the exception holds a partly updated target.
  EXPECT_THROW(target->AssignProps(source.get()), vv::EConvertError);
  EXPECT_EQ(target->FName, "先复制");
  EXPECT_EQ(target->FCount, 0);

  // With a readable text the same pair of properties converts: "12" arrives as the number 12.
  source->FCount = "12";
  target->AssignProps(source.get());
  EXPECT_EQ(target->FCount, 12);
}

// Between objects of one class values pass as they stand only where the variant
// rules would give them back unchanged: an ordinal without an element still
// fails, and set bits beyond the elements still go.
TEST(BusinessObjectAssign, OneClass_ValuesOutsideTheirTypeFollowTheVariantRules) {
  auto source = vv::Make<TTypesItem>();
  // Bit 7 belongs to no element, since the three colours use bits 0 to 2. The mask 129 therefore
  // arrives as 1, just Red.
  source->FColours = kRed | (1u << 7);
  auto target = vv::Make<TTypesItem>();
  target->AssignProps(source.get());
  EXPECT_EQ(target->FColours, kRed);

  // Blue, with ordinal 2, is the last element, so 7 has no name. An enumeration is refused where a
  // set is trimmed, even though source and target share one class.
  source->FColour = static_cast<TColour>(7);
  EXPECT_THROW(target->AssignProps(source.get()), vv::EPropertyConvertError);
}

// Every published name is found through the class's name index in either letter
// case, and only published names are.
TEST(BusinessObjectLookup, EveryPublishedNameIsFoundInEitherCase) {
  auto item = vv::Make<TTypesItem>();
  const auto props = item->PropList();
  for (size_t i = 0; i < props.size(); ++i) {
    std::string upper = props[i].name, lower = props[i].name;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& name : {upper, lower}) {
      SCOPED_TRACE(name);
      // Compares addresses: the lookup must return the very entry of the object's list, which
      // works because the object uses its class's own list.
      EXPECT_EQ(item->FindClassProp(name), &props[i]);
      EXPECT_EQ(item->IndexOfProp(name), static_cast<int32_t>(i));
    }
  }
  // Near misses that a loose match would accept: an empty name, one letter short, one letter more,
  // a trailing blank and a zero in place of an o.
  for (const char* absent : {"", "Nam", "Names", "Colour ", "C0lour"}) EXPECT_EQ(item->FindClassProp(absent), nullptr);
}

TEST(BusinessObjectAssign, TypesWithoutValueFormRaise) {
  // Source and target have the same class, yet the record is refused: a type without a value form
  // raises and is not quietly left out.
  auto source = vv::Make<TRecordItem>();
  auto target = vv::Make<TRecordItem>();
  EXPECT_THROW(target->AssignProps(source.get()), vv::EPropertyError);
}

TEST(BusinessObjectAssign, NoSourceRaises) {
  auto target = vv::Make<TTypesItem>();
  try {
    // A missing source is reported by a message of its own instead of being treated as a source
    // without properties.
    target->AssignProps(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const vv::Exception& e) {
    EXPECT_EQ(e.Message(), "复制属性失败：没有来源对象。");
  }
}

}  // namespace
