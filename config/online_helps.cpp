#include "config/online_helps.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "frame/exceptions.h"

namespace vv {

namespace {

constexpr const char* kItemTag = "Item";

bool IsElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

xmlNode* FirstChildElement(xmlNode* parent, const char* name) {
  if (!parent) return nullptr;
  for (xmlNode* child = parent->children; child; child = child->next)
    if (IsElement(child, name)) return child;
  return nullptr;
}

// Whether the parser met a document type declaration; it is stopped there, before
// any declaration inside it is read.
struct ParseGuard {
  bool doctype = false;
};

void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  static_cast<ParseGuard*>(ctxt->_private)->doctype = true;
  xmlStopParser(ctxt);
}

struct ParserCtxtDeleter {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

std::string ParseFailure(const std::string& fileName, xmlParserCtxt* ctxt) {
  std::string reason = "不是正确的XML文件";
  if (const xmlError* e = xmlCtxtGetLastError(ctxt); e && e->message) {
    reason = e->message;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    if (e->line > 0) reason += "（第" + std::to_string(e->line) + "行）";
  }
  return "文件" + fileName + "格式错误：" + reason;
}

}  // namespace

// --- items -----------------------------------------------------------------------------------

std::string TXMLItemType::ChildText(const char* name) const {
  std::string text;
  xmlNode* child = FirstChildElement(node_, name);
  if (!child) return text;
  for (xmlNode* part = child->children; part; part = part->next)
    if ((part->type == XML_TEXT_NODE || part->type == XML_CDATA_SECTION_NODE) && part->content)
      text += reinterpret_cast<const char*>(part->content);
  return text;
}

void TXMLItemType::SetChildText(const char* name, const std::string& value) {
  xmlNode* child = FirstChildElement(node_, name);
  if (!child) child = xmlNewChild(node_, nullptr, BAD_CAST name, nullptr);
  if (!child) throw Exception("内存不足");
  xmlNodeSetContent(child, nullptr);
  // Raw text: "&" and "<" are characters here, not markup.
  xmlNodeAddContent(child, BAD_CAST value.c_str());
}

// --- lists -----------------------------------------------------------------------------------

xmlNode* TXMLItemListType::ItemNode(int index) const {
  if (!node_ || index < 0) return nullptr;
  int at = 0;
  for (xmlNode* child = node_->children; child; child = child->next) {
    if (!IsElement(child, kItemTag)) continue;
    if (at++ == index) return child;
  }
  return nullptr;
}

int TXMLItemListType::Count() const {
  int count = 0;
  if (node_)
    for (xmlNode* child = node_->children; child; child = child->next)
      if (IsElement(child, kItemTag)) ++count;
  return count;
}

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
  // The file is read here rather than by the parser, so that the parser reaches
  // nothing outside this one text.
  std::ifstream in(fileName, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw Exception("无法读取文件" + fileName);
  if (content.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    throw Exception("文件" + fileName + "过大");

  std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw Exception("内存不足");
  ParseGuard guard;
  ctxt->_private = &guard;
  ctxt->sax->internalSubset = &RefuseDoctype;
  // No network, no entity substitution, no DTD loading; messages stay with the
  // context instead of going to standard error.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::shared_ptr<xmlDoc> doc(
      xmlCtxtReadMemory(ctxt.get(), content.data(), static_cast<int>(content.size()), nullptr, nullptr, options),
      &xmlFreeDoc);
  if (guard.doctype || (doc && (doc->intSubset || doc->extSubset)))
    throw Exception("文件" + fileName + "含有文档类型定义（DTD），不予读取");
  if (!doc || !ctxt->wellFormed) throw Exception(ParseFailure(fileName, ctxt.get()));
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) throw Exception(ParseFailure(fileName, ctxt.get()));
  return TXMLOnLineHelpsType(std::move(doc), root);
}

}  // namespace vv
