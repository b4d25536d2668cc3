/*
 * Checks the property tables that classes publish as compile-time constants, using two small
 * classes, one derived from the other. The derived class passes its parent to Publish, so the
 * parent's entries come first in its table and keep their indexes. The tests rely on that order:
 * they read entries by index to check names, types and access, then call the accessors on a live
 * object.
 */
#include "frame/prop_info.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/business_object.h"

namespace {

class TParent : public vv::TBusinessObject {
 public:
  std::string FCode;
  int32_t FLevel = 0;
  int32_t GetLevel() const { return FLevel; }
  void SetLevel(int32_t v) { FLevel = v; }

  // The base class publishes no entries, so Code has index 0 and Level index 1, both here and in
  // the table of TChild.
  static constexpr auto kPublished = vv::Publish<vv::TBusinessObject>(
      "TParent", vv::Field<&TParent::FCode>("Code"),
      vv::Property<&TParent::GetLevel, &TParent::SetLevel>("Level"));
  vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }
};

class TChild : public TParent {
 public:
  double FWhen = 0;
  int32_t GetDepth() const { return 3; }

  // The field is a plain double; the type passed with it makes the entry report "TDateTime" while
  // its kind stays kFloat. ReadOnly takes no setter, so that entry's set pointer is null.
  static constexpr auto kPublished = vv::Publish<TParent>(
      "TChild", vv::Field<&TChild::FWhen>("When", vv::kDateTimeType), vv::ReadOnly<&TChild::GetDepth>("Depth"));
  vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }
};

TEST(PublishedProps, DescendantTableStartsWithItsAncestors) {
  const auto& props = TChild::kPublished.props;
  ASSERT_EQ(props.size(), 4u);
  const char* names[] = {"Code", "Level", "When", "Depth"};
  for (size_t i = 0; i < props.size(); ++i) EXPECT_STREQ(props[i].name, names[i]);
  EXPECT_STREQ(TChild::kPublished.className, "TChild");
  EXPECT_EQ(vv::TBusinessObject::kPublished.props.size(), 0u);
}

TEST(PublishedProps, BuildersGiveTypeAndAccess) {
  struct Case {
    const vv::PropInfo& info;
    vv::TypeKind kind;
    const char* typeName;
    bool readable, writable;
  };
  const auto& p = TChild::kPublished.props;
  const Case cases[] = {
      {p[0], vv::TypeKind::kWString, "WideString", true, true},
      {p[1], vv::TypeKind::kInteger, "Integer", true, true},
      {p[2], vv::TypeKind::kFloat, "TDateTime", true, true},
      {p[3], vv::TypeKind::kInteger, "Integer", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.info.type.kind, c.kind) << c.info.name;
    EXPECT_STREQ(c.info.type.name, c.typeName) << c.info.name;
    EXPECT_EQ(c.info.get != nullptr, c.readable) << c.info.name;
    EXPECT_EQ(c.info.set != nullptr, c.writable) << c.info.name;
  }
}

TEST(PublishedProps, AccessorsReachMembersOfTheDescendant) {
  auto child = vv::Make<TChild>();
  const auto& p = TChild::kPublished.props;
  // Entry 1 was published by TParent but is called with a TChild, so the accessor must work on
  // objects of a descendant class.
  p[1].set(*child, vv::PropValue::Integer(9));
  EXPECT_EQ(child->FLevel, 9);
  EXPECT_EQ(p[1].get(*child), vv::PropValue::Integer(9));
  p[0].set(*child, vv::PropValue::Text("c"));
  EXPECT_EQ(child->FCode, "c");
  EXPECT_EQ(p[3].get(*child), vv::PropValue::Integer(3));
}

TEST(PublishedProps, EnumerationElementsByOrdinalAndName) {
  // Ordinals may be negative here; one outside the range, such as 2, gives null instead of a name.
  EXPECT_STREQ(vv::kTriStateElements.NameOf(-1), "All");
  EXPECT_EQ(vv::kTriStateElements.NameOf(2), nullptr);
  // Starts at 7 so that the 1 expected below can only have been written by Find.
  int32_t ordinal = 7;
  EXPECT_TRUE(vv::kBooleanElements.Find("TRUE", ordinal));
  EXPECT_EQ(ordinal, 1);
  EXPECT_FALSE(vv::kBooleanElements.Find("yes", ordinal));
  EXPECT_TRUE(vv::SameName("kjywrBM", "KJYWRbm"));
  EXPECT_FALSE(vv::SameName("Name", "Names"));
}

}  // namespace
