/*
 * Presents a parsed configuration document as a tree of typed nodes. A node object is just a share
 * of the document and a pointer to one element, so getters read and setters write the tree itself.
 * LoadRepFillModeConfig binds the root; from there collections find children by tag and index and
 * bind a new object to the element asked for. Text is handed out raw, and callers turn it into
 * flags or display text with XmlFlag and ConvertRepFileDesc.
 */
#include "config/report_fill_mode_xml.h"

#include <libxml/tree.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "frame/exceptions.h"
#include "frame/text/text.h"

namespace vv {

namespace {

constexpr const char* kConfigTag = "RepFillModeConfig";
constexpr const char* kFillModeTag = "RepFillMode";
constexpr const char* kCategoryTag = "RepCategory";
constexpr const char* kReportTag = "Report";
constexpr const char* kDescTag = "RepFileDesc";
// Removed elements are kept under this element, a sibling after the document
// element, so that a node answered before its removal never points into freed
// memory; the document frees them with itself.
constexpr const char* kRemovedTag = "__removed__";

// The integer an item's text stands for: decimal digits with an optional sign.
int32_t ParseInteger(const std::string& name, const std::string& text) {
  const std::string_view digits = TrimView(text);
  // A sign alone must not pass as a number: for "-" at is 1, which equals the size, so ok starts
  // false, as it does for an empty text.
  size_t at = (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) ? 1 : 0;
  bool ok = at < digits.size();
  for (size_t i = at; ok && i < digits.size(); ++i) ok = IsDigit(digits[i]);
  long long value = 0;
  if (ok) {
    // strtoll reports overflow through errno but never resets it, so a value left by an earlier
    // call would make a good number fail.
    errno = 0;
    value = std::strtoll(std::string(digits).c_str(), nullptr, 10);
    // The digit test sets no limit on length, so range is settled here: "2147483648" converts
    // without error as a long long, yet is one above the int32_t maximum and is refused.
    ok = errno == 0 && value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
  }
  if (!ok) throw EConvertError("'" + text + "' is not a valid integer value (" + name + ")");
  return static_cast<int32_t>(value);
}

// What every node class stands on: the document, kept alive, and its element.
class XmlNodeRef {
 public:
  // node_ is a bare pointer into the tree of doc_. It stays valid because doc_ keeps that tree
  // alive, so the two must always come from the same document.
  XmlNodeRef(XmlDocument doc, xmlNode* node) : doc_(std::move(doc)), node_(node) {}
  virtual ~XmlNodeRef() = default;

  xmlNode* Node() const { return node_; }
  const XmlDocument& Doc() const { return doc_; }

 protected:
  std::string Text(const char* name) const { return XmlAttribute(node_, name); }
  void SetText(const char* name, const std::string& value) { SetXmlAttribute(node_, name, value); }
  int32_t Integer(const char* name) const {
    // Tested first because a missing attribute reads as "", which would otherwise be reported as a
    // malformed number. Both cases raise EConvertError.
    if (!HasXmlAttribute(node_, name)) throw EConvertError(std::string("缺少整数属性") + name);
    return ParseInteger(name, XmlAttribute(node_, name));
  }
  void SetInteger(const char* name, int32_t value) { SetXmlAttribute(node_, name, std::to_string(value)); }

 private:
  XmlDocument doc_;
  xmlNode* node_;
};

// A node class for interface I.
template <class I>
class TXMLNode : public Implements<RefCountedObject, I>, public XmlNodeRef {
 public:
  TXMLNode(XmlDocument doc, xmlNode* node) : XmlNodeRef(std::move(doc), node) {}

  std::string GetNodeName() override { return reinterpret_cast<const char*>(Node()->name); }
  std::string GetText() override { return XmlNodeText(Node()); }
};

// Takes node out of its list without freeing it. parent serves only to reach the document, where
// the holding element is looked up behind the root and made on the first removal.
void Bury(xmlNode* parent, xmlNode* node) {
  xmlNode* root = xmlDocGetRootElement(parent->doc);
  xmlNode* grave = root ? root->next : nullptr;
  while (grave && !IsXmlElement(grave, kRemovedTag)) grave = grave->next;
  if (!grave) {
    grave = xmlNewDocNode(parent->doc, nullptr, BAD_CAST kRemovedTag, nullptr);
    if (!grave) throw Exception("内存不足");
    // The new element goes behind the root, so the root remains the first element of the document,
    // the one xmlDocGetRootElement answers, and later removals find this same holder.
    xmlAddSibling(root, grave);
  }
  MoveXmlNode(node, grave);
}

// A node collection for interface I whose items are children tagged itemTag,
// bound to class Item behind interface ItemI. (The item tag is registered with
// the item class once, here, so every item is made of the right class.)
template <class I, class ItemI, class Item>
class TXMLNodeCollection : public TXMLNode<I> {
 public:
  // itemTag is kept as a pointer, not copied, so it must outlive the collection; the derived
  // classes pass constants.
  TXMLNodeCollection(XmlDocument doc, xmlNode* node, const char* itemTag)
      : TXMLNode<I>(std::move(doc), node), itemTag_(itemTag), items_(node, itemTag) {}

  int GetCount() override { return items_.Count(); }
  ComPtr<IXMLNode> GetNode(int index) override { return ItemAt(index); }
  void Clear() override {
    // Last to first; every removal starts the list afresh, so the items are taken first.
    std::vector<xmlNode*> items;
    for (int i = 0; xmlNode* item = items_.At(i); ++i) items.push_back(item);
    for (auto it = items.rbegin(); it != items.rend(); ++it) Bury(this->Node(), *it);
  }
  // ItemNode raises for an index outside the list before anything is moved, so a failed call
  // leaves the tree as it was.
  void Delete(int index) override { Bury(this->Node(), ItemNode(index)); }
  // Compares elements, not node objects, since two objects may stand for one element. An item
  // already removed no longer sits under this parent and gives -1.
  int Remove(IXMLNode* node) override {
    // IXMLNode does not expose its element, so this casts across to the other base of the node
    // classes. None, or a node implemented elsewhere, yields null.
    auto* ref = dynamic_cast<XmlNodeRef*>(node);
    if (!ref) return -1;
    for (int i = 0; i < GetCount(); ++i)
      if (items_.At(i) == ref->Node()) {
        Delete(i);
        return i;
      }
    return -1;
  }

 protected:
  xmlNode* ItemNode(int index) {
    xmlNode* item = items_.At(index);
    if (!item) RaiseListIndexError(index);
    return item;
  }
  // Makes a new object at every call: asking twice for index 0 gives two objects over one element,
  // and a change through one shows in the other.
  ComPtr<ItemI> Bind(xmlNode* item) { return Make<Item>(this->Doc(), item); }
  ComPtr<ItemI> ItemAt(int index) { return Bind(ItemNode(index)); }
  ComPtr<ItemI> AddItem() { return Bind(NewXmlChild(this->Node(), itemTag_)); }
  // With three items, index 1 puts the new element before the second item, index 3 appends by
  // passing no successor, and 4 raises.
  ComPtr<ItemI> InsertItem(int index) {
    const int count = GetCount();
    if (index < 0 || index > count) RaiseListIndexError(index);
    return Bind(NewXmlChild(this->Node(), itemTag_, index == count ? nullptr : ItemNode(index)));
  }

 private:
  const char* itemTag_;
  XmlChildList items_;
};

// ENABLE and ISMUST pass through as plain text; the setters store whatever they are given, and
// XmlFlag decides later what counts as true.
class TXMLReportType final : public TXMLNode<IXMLReportType> {
 public:
  using TXMLNode::TXMLNode;

  std::string Get_CLASS() override { return Text("CLASS"); }
  std::string Get_CAPTION() override { return Text("CAPTION"); }
  std::string Get_ENABLE() override { return Text("ENABLE"); }
  std::string Get_NbFuncCode() override { return Text("NbFuncCode"); }
  std::string Get_ISMUST() override { return Text("ISMUST"); }
  void Set_CLASS(const std::string& value) override { SetText("CLASS", value); }
  void Set_CAPTION(const std::string& value) override { SetText("CAPTION", value); }
  void Set_ENABLE(const std::string& value) override { SetText("ENABLE", value); }
  void Set_NbFuncCode(const std::string& value) override { SetText("NbFuncCode", value); }
  void Set_ISMUST(const std::string& value) override { SetText("ISMUST", value); }
};

class TXMLRepCategoryType final
    : public TXMLNodeCollection<IXMLRepCategoryType, IXMLReportType, TXMLReportType> {
 public:
  TXMLRepCategoryType(XmlDocument doc, xmlNode* node) : TXMLNodeCollection(std::move(doc), node, kReportTag) {}

  std::string Get_CODE() override { return Text("CODE"); }
  std::string Get_CAPTION() override { return Text("CAPTION"); }
  ComPtr<IXMLReportType> Get_Report(int index) override { return ItemAt(index); }
  void Set_CODE(const std::string& value) override { SetText("CODE", value); }
  void Set_CAPTION(const std::string& value) override { SetText("CAPTION", value); }
  ComPtr<IXMLReportType> Add() override { return AddItem(); }
  ComPtr<IXMLReportType> Insert(int index) override { return InsertItem(index); }
};

// Has no element of its own: it is bound to the RepFillMode element, so GetNodeName answers that
// tag, and Clear removes the RepCategory children but leaves RepFileDesc.
class TXMLRepCategoryTypeList final
    : public TXMLNodeCollection<IXMLRepCategoryTypeList, IXMLRepCategoryType, TXMLRepCategoryType> {
 public:
  TXMLRepCategoryTypeList(XmlDocument doc, xmlNode* node)
      : TXMLNodeCollection(std::move(doc), node, kCategoryTag) {}

  ComPtr<IXMLRepCategoryType> Add() override { return AddItem(); }
  ComPtr<IXMLRepCategoryType> Insert(int index) override { return InsertItem(index); }
  ComPtr<IXMLRepCategoryType> Get_Item(int index) override { return ItemAt(index); }
};

// Get_RepCategory answers the same list object at every call. That list has its own share of the
// document, so it stays usable after this object is released.
class TXMLRepFillModeType final : public TXMLNode<IXMLRepFillModeType> {
 public:
  // The category list is made with the node, over the node's own children.
  TXMLRepFillModeType(XmlDocument doc, xmlNode* node)
      : TXMLNode(doc, node), categories_(Make<TXMLRepCategoryTypeList>(doc, node)) {}

  int32_t Get_MODE() override { return Integer("MODE"); }
  std::string Get_CAPTION() override { return Text("CAPTION"); }
  // The escapes are still in this text; ConvertRepFileDesc resolves them.
  std::string Get_RepFileDesc() override { return XmlNodeText(FirstChildElement(Node(), kDescTag)); }
  ComPtr<IXMLRepCategoryTypeList> Get_RepCategory() override { return categories_; }
  void Set_MODE(int32_t value) override { SetInteger("MODE", value); }
  void Set_CAPTION(const std::string& value) override { SetText("CAPTION", value); }
  void Set_RepFileDesc(const std::string& value) override {
    xmlNode* desc = FirstChildElement(Node(), kDescTag);
    // Made only when absent, because the getter reads the first such child and would not see a
    // second.
    if (!desc) desc = NewXmlChild(Node(), kDescTag);
    SetXmlNodeText(desc, value);
  }

 private:
  ComPtr<IXMLRepCategoryTypeList> categories_;
};

class TXMLRepFillModeConfigType final
    : public TXMLNodeCollection<IXMLRepFillModeConfigType, IXMLRepFillModeType, TXMLRepFillModeType> {
 public:
  TXMLRepFillModeConfigType(XmlDocument doc, xmlNode* node)
      : TXMLNodeCollection(std::move(doc), node, kFillModeTag) {}

  // The spelling must match the attribute in the file; with any other name the getter would raise
  // for a missing attribute.
  int32_t Get_DefalutMode() override { return Integer("DefalutMode"); }
  std::string Get_UniqueID() override { return Text("UniqueID"); }
  ComPtr<IXMLRepFillModeType> Get_RepFillMode(int index) override { return ItemAt(index); }
  void Set_DefalutMode(int32_t value) override { SetInteger("DefalutMode", value); }
  void Set_UniqueID(const std::string& value) override { SetText("UniqueID", value); }
  ComPtr<IXMLRepFillModeType> Add() override { return AddItem(); }
  ComPtr<IXMLRepFillModeType> Insert(int index) override { return InsertItem(index); }
};

// Replaces every two-character sequence "\" + letter (either case) with to.
std::string ReplaceEscape(const std::string& text, char letter, const char* to) {
  std::string out;
  out.reserve(text.size());
  // Relies on letter being a lowercase ASCII letter: 'n' - 'a' + 'A' is 'N'.
  const char upper = static_cast<char>(letter - 'a' + 'A');
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text, or stands before another character, is copied unchanged. A
    // doubled backslash is no escape: in "\\n" the first is copied and the second still joins the
    // n.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == letter || text[i + 1] == upper)) {
      out += to;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Only the root's name is checked here. A missing or malformed MODE or DefalutMode raises later,
// when its getter is called.
ComPtr<IXMLRepFillModeConfigType> LoadRepFillModeConfig(const std::string& fileName) {
  XmlDocument doc = ReadXmlFile(fileName);
  xmlNode* root = XmlRootElement(doc);
  if (!IsXmlElement(root, kConfigTag))
    throw Exception("文件" + fileName + "的根元素不是" + kConfigTag);
  return Make<TXMLRepFillModeConfigType>(std::move(doc), root);
}

// Everything else is false, including "", which a missing attribute reads as, and "1".
bool XmlFlag(const std::string& text) { return SameText(text, "TRUE"); }

// Neither replacement contains a backslash, so the first pass creates no escape for the second.
// "A\bB\nC" becomes "A B", a line break, then "C".
std::string ConvertRepFileDesc(const std::string& text) {
  return ReplaceEscape(ReplaceEscape(text, 'n', "\r\n"), 'b', " ");
}

}  // namespace vv
