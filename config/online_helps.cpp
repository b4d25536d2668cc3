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
  if (!child) child = xmlNewChild(node_, nullptr, BAD_CAST name, nullptr);
  if (!child) throw Exception("内存不足");
  SetXmlNodeText(child, value);
}

// --- lists -----------------------------------------------------------------------------------

xmlNode* TXMLItemListType::ItemNode(int index) const { return ChildElementAt(node_, kItemTag, index); }

int TXMLItemListType::Count() const { return CountChildElements(node_, kItemTag); }

TXMLItemType TXMLItemListType::Get_Item(int index) const {
  xmlNode* item = ItemNode(index);
  if (!item) RaiseListIndexError(index);
  return TXMLItemType(doc_, item);
}

xmlNode* TXMLItemListType::ListNode() {
  if (!node_) node_ = xmlNewChild(root_, nullptr, BAD_CAST tag_, nullptr);
  if (!node_) throw Exception("内存不足");
  return node_;
}

TXMLItemType TXMLItemListType::Add() {
  xmlNode* item = xmlNewChild(ListNode(), nullptr, BAD_CAST kItemTag, nullptr);
  if (!item) throw Exception("内存不足");
  return TXMLItemType(doc_, item);
}

TXMLItemType TXMLItemListType::Insert(int index) {
  const int count = Count();
  if (index < 0 || index > count) RaiseListIndexError(index);
  if (index == count) return Add();
  xmlNode* item = xmlNewDocNode(doc_.get(), nullptr, BAD_CAST kItemTag, nullptr);
  if (!item) throw Exception("内存不足");
  xmlAddPrevSibling(ItemNode(index), item);
  return TXMLItemType(doc_, item);
}

// --- the root and loading ----------------------------------------------------------------------

TXMLItemListType TXMLOnLineHelpsType::List(const char* tag) const {
  return TXMLItemListType(doc_, root_, tag, FirstChildElement(root_, tag));
}

TXMLOnLineHelpsType LoadOnLineHelps(const std::string& fileName) {
  XmlDocument doc = ReadXmlFile(fileName);
  xmlNode* root = XmlRootElement(doc);
  return TXMLOnLineHelpsType(std::move(doc), root);
}

}  // namespace vv
