// The XML layer's child lists: by index in any order, and after the document
// changes through the layer.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

#include "support/xml.h"

namespace {

using vv::XmlChildList;

// A document of a list element holding items and other children in between.
class XmlChildListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xml = "<L><I n='0'/>text<X/><I n='1'/><!-- c --><I n='2'/><X/><I n='3'/><I n='4'/></L>";
    doc_.reset(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0), &xmlFreeDoc);
    ASSERT_TRUE(doc_);
    list_ = xmlDocGetRootElement(doc_.get());
  }
  static std::string N(xmlNode* node) { return node ? vv::XmlAttribute(node, "n") : "none"; }

  vv::XmlDocument doc_;
  xmlNode* list_ = nullptr;
};

TEST_F(XmlChildListTest, At_AnyOrderOfIndexes_AnswersTheSameAsCountingFromTheFirst) {
  XmlChildList items(list_, "I");
  EXPECT_EQ(items.Count(), 5);
  // Forward, backward near and far, repeated, and outside the list.
  for (int index : {0, 1, 2, 4, 3, 3, 0, 4, 1, 5, -1, 2, 100, 4}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(N(items.At(index)), N(vv::ChildElementAt(list_, "I", index)));
  }
}

TEST_F(XmlChildListTest, ChangesThroughTheLayer_StartTheListAfresh) {
  XmlChildList items(list_, "I");
  ASSERT_EQ(N(items.At(3)), "3");
  // A new item in front of item 1, seen by a list made before the change.
  vv::SetXmlAttribute(vv::NewXmlChild(list_, "I", items.At(1)), "n", "new");
  EXPECT_EQ(items.Count(), 6);
  EXPECT_EQ(N(items.At(3)), "2");
  EXPECT_EQ(N(items.At(1)), "new");
  // An item moved elsewhere leaves the list.
  xmlNode* elsewhere = vv::FirstChildElement(list_, "X");
  vv::MoveXmlNode(items.At(0), elsewhere);
  EXPECT_EQ(items.Count(), 5);
  EXPECT_EQ(N(items.At(0)), "new");
  // Text written over the list element takes every item with it.
  vv::SetXmlNodeText(list_, "plain");
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(items.At(0), nullptr);
}

TEST(XmlChildList, NoParent_IsAnEmptyList) {
  XmlChildList items(nullptr, "I");
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(items.At(0), nullptr);
}

}  // namespace
