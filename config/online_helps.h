// The binding of the help catalogue "OnLineHelps.xml": a plain XML file whose root
// holds up to four lists (OLYWZYList, OLCJWTLIst, OLHelpList, KeyValueList), each
// a row of <Item> elements with the child elements Display, Key, Value and Remark.
// Only child elements are read, never attributes.
//
// The binding is a view over the parsed document: a list or an item answered here
// refers into the document and keeps it alive. A list element the file lacks is an
// empty list and a child element an item lacks an empty text; Add on a missing
// list makes its element. Nothing is written back to the file.
#pragma once

#include <memory>
#include <string>

#include "support/xml.h"

namespace vv {

// One <Item>: the text of each child element of that name.
class TXMLItemType {
 public:
  TXMLItemType(std::shared_ptr<_xmlDoc> doc, _xmlNode* node) : doc_(std::move(doc)), node_(node) {}

  std::string Get_Display() const { return ChildText("Display"); }
  std::string Get_Key() const { return ChildText("Key"); }
  std::string Get_Value() const { return ChildText("Value"); }
  std::string Get_Remark() const { return ChildText("Remark"); }
  // Each makes the child element when the item lacks it and replaces its text.
  void Set_Display(const std::string& value) { SetChildText("Display", value); }
  void Set_Key(const std::string& value) { SetChildText("Key", value); }
  void Set_Value(const std::string& value) { SetChildText("Value", value); }
  void Set_Remark(const std::string& value) { SetChildText("Remark", value); }

 private:
  // The text of the first child element named name (the texts of everything in
  // it, entity references left unexpanded); "" without one.
  std::string ChildText(const char* name) const;
  void SetChildText(const char* name, const std::string& value);

  std::shared_ptr<_xmlDoc> doc_;
  _xmlNode* node_;
};

// A list element of the catalogue: its <Item> children in file order; other
// children are not entries.
class TXMLItemListType {
 public:
  // The list element tag of the root, which may lack it (node none).
  TXMLItemListType(std::shared_ptr<_xmlDoc> doc, _xmlNode* root, const char* tag, _xmlNode* node)
      : doc_(std::move(doc)), root_(root), tag_(tag), node_(node), items_(node, "Item") {}

  int Count() const;
  // Item index; an index outside the list raises EListError.
  TXMLItemType Get_Item(int index) const;
  // A new empty <Item> at the end.
  TXMLItemType Add();
  // A new empty <Item> before item index (at the end for index Count()); an index
  // outside 0..Count() raises EListError.
  TXMLItemType Insert(int index);

 private:
  _xmlNode* ItemNode(int index) const;
  _xmlNode* ListNode();

  std::shared_ptr<_xmlDoc> doc_;
  _xmlNode* root_;
  const char* tag_;
  _xmlNode* node_;
  XmlChildList items_;  // node_'s <Item> children
};

// The four lists have one shape; their names say which element each stands for.
using TXMLOLYWZYListType = TXMLItemListType;
using TXMLOLCJWTLIstType = TXMLItemListType;
using TXMLOLHelpListType = TXMLItemListType;
using TXMLKeyValueListType = TXMLItemListType;

// The root element of the catalogue.
class TXMLOnLineHelpsType {
 public:
  TXMLOnLineHelpsType(std::shared_ptr<_xmlDoc> doc, _xmlNode* root) : doc_(std::move(doc)), root_(root) {}

  // Business guide (业务指引).
  TXMLOLYWZYListType Get_OLYWZYList() const { return List("OLYWZYList"); }
  // Frequent questions (常见问题); the element's name is spelled "OLCJWTLIst".
  TXMLOLCJWTLIstType Get_OLCJWTLIst() const { return List("OLCJWTLIst"); }
  // Online help.
  TXMLOLHelpListType Get_OLHelpList() const { return List("OLHelpList"); }
  // Key values of the learning centre.
  TXMLKeyValueListType Get_KeyValueList() const { return List("KeyValueList"); }

 private:
  TXMLItemListType List(const char* tag) const;

  std::shared_ptr<_xmlDoc> doc_;
  _xmlNode* root_;
};

// Reads the catalogue file fileName (UTF-8 path) and answers its root element,
// whatever its name. The file is read with network access and entity expansion
// off; a document type declaration is refused. Raises vv::Exception naming the
// file and the reason when the file cannot be read, is not well-formed XML or
// holds a document type declaration.
TXMLOnLineHelpsType LoadOnLineHelps(const std::string& fileName);

}  // namespace vv
