// The XML layer over libxml2: a file from outside is parsed so that it reaches
// nothing beyond its own text (no document type declaration, no entity expanded,
// no network), failures name the file and the reason, and the tree walks and
// edits keep text as text.
#include "support/xml.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <fstream>
#include <string>

#include "support/exception.h"
#include "tests/common/temp_dir.h"

namespace {

// depth elements, each inside the one before: "<a><a></a></a>".
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Gives each test a directory of its own, where Write puts input files and Refusal turns the
// outcome of a read into a string that can be compared.
class XmlFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_.File(name);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // path is returned. Binary mode keeps GBK bytes and line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The message ReadXmlFile raises for the text, or "<read>" when it reads.
  std::string Refusal(const std::string& text) {
    // Every text goes to the same in.xml, replacing the one before, so the expected messages can
    // name that path in advance.
    const std::string path = Write("in.xml", text);
    try {
      vv::ReadXmlFile(path);
      return "<read>";
    } catch (const vv::Exception& e) {
      return e.Message();
    }
  }

  vvtest::TempDir dir_;
};

TEST_F(XmlFileTest, ReadXmlFile_RefusesWhatCouldReachBeyondTheText) {
  const std::string secret = Write("secret.txt", "the secret");
  struct Case {
    const char* name;
    std::string text;
    std::string messageStart;  // of the refusal
  } cases[] = {
      {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>",
       "文件" + dir_.File("in.xml") + "含有文档类型定义（DTD），不予读取"},
      {"entity expansion", "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><r>&b;</r>",
       "文件" + dir_.File("in.xml") + "含有文档类型定义（DTD），不予读取"},
      {"external DTD", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/r.dtd\"><r/>",
       "文件" + dir_.File("in.xml") + "含有文档类型定义（DTD），不予读取"},
      {"not well-formed", "<r><a></r>", "文件" + dir_.File("in.xml") + "格式错误："},
      {"no document element", "<?xml version=\"1.0\"?>", "文件" + dir_.File("in.xml") + "格式错误："},
      {"empty file", "", "文件" + dir_.File("in.xml") + "格式错误："},
      // libxml2 bounds the depth it builds a tree to; a file of 100,000 nested
      // elements (some 600 kB) is refused, not followed down the stack.
      {"nested 100,000 deep", Nested(100000), "文件" + dir_.File("in.xml") + "格式错误："},
      {"nested 200 deep", Nested(200), "<read>"},
  };
  for (const Case& c : cases) {
    const std::string message = Refusal(c.text);
    EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << c.name << ": " << message;
    EXPECT_EQ(message.find("the secret"), std::string::npos) << c.name;
  }
  EXPECT_THROW(vv::ReadXmlFile(dir_.File("missing.xml")), vv::Exception);
}

TEST_F(XmlFileTest, ReadXmlFile_GbkDeclaredFile_ReadsAsUtf8) {
  // "甲" is the two GBK bytes 0xBC 0xD7.
  const vv::XmlDocument doc =
      vv::ReadXmlFile(Write("gbk.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><r n=\"\xBC\xD7\">\xBC\xD7</r>"));
  xmlNode* root = vv::XmlRootElement(doc);
  EXPECT_EQ(vv::XmlAttribute(root, "n"), "甲");
  EXPECT_EQ(vv::XmlNodeText(root), "甲");
}

TEST_F(XmlFileTest, Walks_ChildrenByNameTextAndAttributes) {
  const vv::XmlDocument doc = vv::ReadXmlFile(
      Write("t.xml", "<r><a k=\"1\">x<![CDATA[<y>]]>z<!-- no -->&amp;</a><b/><a k=\"2\"/><a/></r>"));
  xmlNode* root = vv::XmlRootElement(doc);
  ASSERT_TRUE(vv::IsXmlElement(root, "r"));
  EXPECT_FALSE(vv::IsXmlElement(root, "R"));  // names compare exactly
  EXPECT_EQ(vv::CountChildElements(root, "a"), 3);
  EXPECT_EQ(vv::CountChildElements(nullptr, "a"), 0);
  xmlNode* first = vv::FirstChildElement(root, "a");
  // Text, CDATA and the resolved &amp; are joined in document order, and the comment adds nothing:
  // x, <y>, z and & make x<y>z&.
  EXPECT_EQ(vv::XmlNodeText(first), "x<y>z&");
  EXPECT_EQ(vv::XmlAttribute(vv::ChildElementAt(root, "a", 1), "k"), "2");
  // The index counts only the a elements, from 0, and passes over b, so 3 is one past the last.
  EXPECT_EQ(vv::ChildElementAt(root, "a", 3), nullptr);
  EXPECT_EQ(vv::ChildElementAt(root, "a", -1), nullptr);
  EXPECT_TRUE(vv::HasXmlAttribute(first, "k"));
  EXPECT_FALSE(vv::HasXmlAttribute(vv::ChildElementAt(root, "a", 2), "k"));
  // A missing attribute reads as "", so only HasXmlAttribute can tell it from an empty one.
  EXPECT_EQ(vv::XmlAttribute(vv::ChildElementAt(root, "a", 2), "k"), "");
  EXPECT_EQ(vv::XmlNodeText(nullptr), "");
}

TEST_F(XmlFileTest, Edits_KeepTextAsTextAndPutNewChildrenInPlace) {
  const vv::XmlDocument doc = vv::ReadXmlFile(Write("t.xml", "<r><a>old<b/></a><c/></r>"));
  xmlNode* root = vv::XmlRootElement(doc);
  xmlNode* a = vv::FirstChildElement(root, "a");
  vv::SetXmlNodeText(a, "1 < 2 & <b/>");
  EXPECT_EQ(vv::XmlNodeText(a), "1 < 2 & <b/>");
  EXPECT_EQ(vv::CountChildElements(a, "b"), 0);  // the old children went, no markup came
  vv::SetXmlAttribute(a, "k", "\"q\" & <t>");
  EXPECT_EQ(vv::XmlAttribute(a, "k"), "\"q\" & <t>");

  // Without a sibling the new child is appended; with one it goes in front of it. Starting from a
  // and c, d is added at the end and e lands before c, which gives a, e, c, d.
  xmlNode* last = vv::NewXmlChild(root, "d");
  xmlNode* before = vv::NewXmlChild(root, "e", vv::FirstChildElement(root, "c"));
  std::string order;
  for (xmlNode* n = root->children; n; n = n->next) order += reinterpret_cast<const char*>(n->name);
  EXPECT_EQ(order, "aecd");
  EXPECT_TRUE(vv::IsXmlElement(last, "d"));
  EXPECT_TRUE(vv::IsXmlElement(before, "e"));
}

}  // namespace
