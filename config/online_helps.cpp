/*
 * Parses the help catalogue and hands out views over the resulting tree. LoadOnLineHelps gives the
 * document to the root, List finds a list element by its tag, and the list answers items that
 * share the same document. Additions and changed texts go into that tree in memory, so later reads
 * through it see them.
 */
#include "config/online_helps.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "frame/exceptions.h"
#include "support/xml.h"

namespace vv {

namespace {

constexpr const char* kItemTag = "Item";

}  // namespace

// --- items -----------------------------------------------------------------------------------

std::string TXMLItemType::ChildText(const char* name) const { return XmlNodeText(FirstChildElement(node_, name)); }

void TXMLItemType::SetChildText(const char* name, const std::string& value) {
  xmlNode* child = FirstChildElement(node_, name);
  if (!child) child = NewXmlChild(node_, name);
  SetXmlNodeText(child, value);
}

// --- lists -----------------------------------------------------------------------------------

xmlNode* TXMLItemListType::ItemNode(int index) const { return items_.At(index); }

int TXMLItemListType::Count() const { return items_.Count(); }

TXMLItemType TXMLItemListType::Get_Item(int index) const {
  xmlNode* item = ItemNode(index);
  if (!item) RaiseListIndexError(index);
  return TXMLItemType(doc_, item);
}

// A view of a missing list has no element until something is added. The item list was built over
// no element, so it is rebuilt here for Count and ItemNode to see the new rows.
xmlNode* TXMLItemListType::ListNode() {
  if (!node_) {
    node_ = NewXmlChild(root_, tag_);
    items_ = XmlChildList(node_, kItemTag);
  }
  return node_;
}

TXMLItemType TXMLItemListType::Add() {
  return TXMLItemType(doc_, NewXmlChild(ListNode(), kItemTag));
}

TXMLItemType TXMLItemListType::Insert(int index) {
  const int count = Count();
  if (index < 0 || index > count) RaiseListIndexError(index);
  // No item stands at the end to insert before, so that case appends: with 3 items, 3 appends and
  // 4 raises. It also lets index 0 work on a missing list.
  if (index == count) return Add();
  return TXMLItemType(doc_, NewXmlChild(ListNode(), kItemTag, ItemNode(index)));
}

// --- the root and loading ----------------------------------------------------------------------

TXMLItemListType TXMLOnLineHelpsType::List(const char* tag) const {
  return TXMLItemListType(doc_, root_, tag, FirstChildElement(root_, tag));
}

TXMLOnLineHelpsType LoadOnLineHelps(const std::string& fileName) {
  XmlDocument doc = ReadXmlFile(fileName);
  // Taken before the move below: within one call the document could be moved away before its root
  // was read.
  xmlNode* root = XmlRootElement(doc);
  return TXMLOnLineHelpsType(std::move(doc), root);
}

}  // namespace vv
