#include "support/xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <fstream>

#include "support/exception.h"

namespace vv {

namespace {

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

// A file the parser reads through ReadBlock; failed once a read went wrong.
struct FileSource {
  std::ifstream in;
  bool failed = false;
};

int ReadBlock(void* context, char* buffer, int len) {
  auto* source = static_cast<FileSource*>(context);
  source->in.read(buffer, len);
  if (source->in.bad()) {
    source->failed = true;
    return -1;
  }
  return static_cast<int>(source->in.gcount());
}

// The document's count of changes made through this layer, kept in the
// document's own application slot (libxml2 never touches it).
uintptr_t Generation(const xmlDoc* doc) { return doc ? reinterpret_cast<uintptr_t>(doc->_private) : 0; }

void Changed(xmlDoc* doc) {
  if (doc) doc->_private = reinterpret_cast<void*>(Generation(doc) + 1);
}

}  // namespace

XmlDocument ReadXmlFile(const std::string& fileName) {
  // The file is read here and handed to the parser block by block, so that the
  // parser reaches nothing outside this one text, and no copy of the whole file
  // is held beside the tree it becomes.
  FileSource source;
  source.in.open(fileName, std::ios::binary);
  if (!source.in.is_open()) throw Exception("无法读取文件" + fileName);

  std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw Exception("内存不足");
  ParseGuard guard;
  ctxt->_private = &guard;
  ctxt->sax->internalSubset = &RefuseDoctype;
  // No network, no entity substitution, no DTD loading; messages stay with the
  // context instead of going to standard error.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  XmlDocument doc(
      xmlCtxtReadIO(ctxt.get(), &ReadBlock, nullptr, &source, nullptr, nullptr, options), &xmlFreeDoc);
  if (source.failed) throw Exception("无法读取文件" + fileName);
  if (guard.doctype || (doc && (doc->intSubset || doc->extSubset)))
    throw Exception("文件" + fileName + "含有文档类型定义（DTD），不予读取");
  if (!doc || !ctxt->wellFormed) throw Exception(ParseFailure(fileName, ctxt.get()));
  if (!xmlDocGetRootElement(doc.get())) throw Exception(ParseFailure(fileName, ctxt.get()));
  return doc;
}

xmlNode* XmlRootElement(const XmlDocument& doc) { return doc ? xmlDocGetRootElement(doc.get()) : nullptr; }

bool IsXmlElement(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

xmlNode* FirstChildElement(xmlNode* parent, const char* name) { return ChildElementAt(parent, name, 0); }

xmlNode* ChildElementAt(xmlNode* parent, const char* name, int index) {
  if (!parent || index < 0) return nullptr;
  int at = 0;
  for (xmlNode* child = parent->children; child; child = child->next) {
    if (!IsXmlElement(child, name)) continue;
    if (at++ == index) return child;
  }
  return nullptr;
}

int CountChildElements(xmlNode* parent, const char* name) {
  int count = 0;
  if (parent)
    for (xmlNode* child = parent->children; child; child = child->next)
      if (IsXmlElement(child, name)) ++count;
  return count;
}

void XmlChildList::Sync() const {
  const uintptr_t now = Generation(parent_->doc);
  if (now == generation_) return;
  generation_ = now;
  at_ = -1;
  node_ = nullptr;
  count_ = -1;
}

xmlNode* XmlChildList::At(int index) const {
  if (!parent_ || index < 0) return nullptr;
  Sync();
  if (index == at_) return node_;
  int at = at_;
  xmlNode* node = node_;
  // From the kept child when the index lies ahead of it or nearer to it than to
  // the first child; else from the first child.
  if (at < 0 || (index < at && index < at - index)) {
    at = -1;
    node = nullptr;
  }
  if (index >= at) {
    xmlNode* child = node ? node->next : parent_->children;
    for (; child; child = child->next) {
      if (!IsXmlElement(child, name_)) continue;
      if (++at == index) break;
    }
    node = child;
  } else {
    xmlNode* child = node->prev;
    for (; child; child = child->prev) {
      if (!IsXmlElement(child, name_)) continue;
      if (--at == index) break;
    }
    node = child;
  }
  if (!node) return nullptr;
  at_ = index;
  node_ = node;
  return node;
}

int XmlChildList::Count() const {
  if (!parent_) return 0;
  Sync();
  if (count_ < 0) count_ = CountChildElements(parent_, name_);
  return count_;
}

std::string XmlNodeText(xmlNode* node) {
  std::string text;
  if (!node) return text;
  for (xmlNode* part = node->children; part; part = part->next)
    if ((part->type == XML_TEXT_NODE || part->type == XML_CDATA_SECTION_NODE) && part->content)
      text += reinterpret_cast<const char*>(part->content);
  return text;
}

void SetXmlNodeText(xmlNode* node, const std::string& value) {
  Changed(node->doc);  // the children go, elements among them
  xmlNodeSetContent(node, nullptr);
  // Raw text: "&" and "<" are characters here, not markup.
  xmlNodeAddContent(node, BAD_CAST value.c_str());
}

bool HasXmlAttribute(xmlNode* node, const char* name) {
  return node && xmlHasProp(node, BAD_CAST name) != nullptr;
}

std::string XmlAttribute(xmlNode* node, const char* name) {
  if (!node) return "";
  xmlChar* value = xmlGetNoNsProp(node, BAD_CAST name);
  if (!value) return "";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

void SetXmlAttribute(xmlNode* node, const char* name, const std::string& value) {
  // xmlSetProp escapes the value when the document is written.
  if (!xmlSetProp(node, BAD_CAST name, BAD_CAST value.c_str())) throw Exception("内存不足");
}

xmlNode* NewXmlChild(xmlNode* parent, const char* name, xmlNode* before) {
  xmlNode* node = xmlNewDocNode(parent->doc, nullptr, BAD_CAST name, nullptr);
  if (!node) throw Exception("内存不足");
  Changed(parent->doc);
  if (before) xmlAddPrevSibling(before, node);
  else xmlAddChild(parent, node);
  return node;
}

void MoveXmlNode(xmlNode* node, xmlNode* newParent) {
  Changed(node->doc);
  xmlUnlinkNode(node);
  xmlAddChild(newParent, node);
}

}  // namespace vv
