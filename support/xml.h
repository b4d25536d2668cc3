// Our layer over libxml2 for the XML files the library reads from outside (the
// help catalogue, the fill-mode configuration): one safe way to parse a file, and
// the few tree walks the bindings share.
//
// A file is parsed with network access and entity substitution off, and a
// document type declaration is refused before anything inside it is read, so a
// file can reach nothing beyond its own text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct _xmlDoc;
struct _xmlNode;

namespace vv {

// A parsed document, freed with its last holder. Node pointers into it stay valid
// as long as a holder lives.
using XmlDocument = std::shared_ptr<_xmlDoc>;

// Reads and parses fileName (UTF-8 path). Raises vv::Exception naming the file
// and the reason when it cannot be read, is not well-formed XML, has no document
// element or holds a document type declaration. Never answers none.
XmlDocument ReadXmlFile(const std::string& fileName);

// The document element of doc (never none for a document ReadXmlFile answered).
_xmlNode* XmlRootElement(const XmlDocument& doc);

// Whether node is an element named name (exactly).
bool IsXmlElement(const _xmlNode* node, const char* name);

// The first child element of parent named name, or none (also for a none parent).
_xmlNode* FirstChildElement(_xmlNode* parent, const char* name);

// The child element index (from 0) among parent's children named name, or none.
// Walks from the first child: a loop over a list uses XmlChildList.
_xmlNode* ChildElementAt(_xmlNode* parent, const char* name, int index);

// How many child elements of parent are named name.
int CountChildElements(_xmlNode* parent, const char* name);

// The child elements of parent named name, reached by index. An index near the
// one answered last is found by stepping from that child, and the count is
// counted once, so a loop over the list is linear. Any change made to the
// document through this layer (NewXmlChild, MoveXmlNode, SetXmlNodeText) makes
// every list of that document start afresh; changes made around this layer are
// not seen. A none parent is an empty list.
class XmlChildList {
 public:
  XmlChildList(_xmlNode* parent, const char* name) : parent_(parent), name_(name) {}

  // The child at index (from 0), or none outside the list.
  _xmlNode* At(int index) const;
  int Count() const;

 private:
  void Sync() const;

  _xmlNode* parent_;
  const char* name_;
  mutable uintptr_t generation_ = 0;
  mutable int at_ = -1;  // the index of node_; -1 when none is kept
  mutable _xmlNode* node_ = nullptr;
  mutable int count_ = -1;  // -1 until counted
};

// The texts of node's text and CDATA children, in order ("" for none); entity
// references are left out, never expanded.
std::string XmlNodeText(_xmlNode* node);

// Replaces node's content with value as plain text ("&" and "<" are characters).
void SetXmlNodeText(_xmlNode* node, const std::string& value);

// Whether element node has the attribute name; its value, "" when it has none.
bool HasXmlAttribute(_xmlNode* node, const char* name);
std::string XmlAttribute(_xmlNode* node, const char* name);
void SetXmlAttribute(_xmlNode* node, const char* name, const std::string& value);

// A new element name, appended to parent's children or, when before is given,
// put in front of it. Raises vv::Exception when memory runs out.
_xmlNode* NewXmlChild(_xmlNode* parent, const char* name, _xmlNode* before = nullptr);

// Takes node out of its place and appends it to newParent's children (of the same
// document).
void MoveXmlNode(_xmlNode* node, _xmlNode* newParent);

}  // namespace vv
