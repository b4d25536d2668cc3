// The binding of the fill-mode configuration: the plain XML that the host's
// "RepFillMode.dat" deciphers into.
//
//   <RepFillModeConfig DefalutMode="2" UniqueID="...">
//     <RepFillMode MODE="2" CAPTION="...">
//       <RepFileDesc>text, "\n" a line break, "\b" a blank</RepFileDesc>
//       <RepCategory CODE="..." CAPTION="...">
//         <Report CLASS="{GUID}" CAPTION="..." ENABLE="TRUE" NbFuncCode="..." ISMUST="FALSE"/>
//
// Names are case-sensitive, the root's "DefalutMode" included. Every item is an
// attribute but RepFileDesc, a child element whose text is the value.
//
// The node classes are views over the parsed document: a node answered here
// refers into it and keeps it alive. Lists keep document order. A missing text
// item reads "", a missing or non-decimal integer item raises vv::Exception. An
// index outside a list raises EListError. Nothing is written back to a file; the
// setters and adders change only the document in memory.
#pragma once

#include <cstdint>
#include <string>

#include "frame/com.h"
#include "support/xml.h"

namespace vv {

// One element of the document.
struct IXMLNode : IInterface {
  static constexpr Guid kIID = "{9CF1498C-665A-4B92-8FEB-16C51F3DBF91}"_guid;
  using Parent = IInterface;

  virtual std::string GetNodeName() = 0;
  // The element's own text (its text children, in order).
  virtual std::string GetText() = 0;
};

// An element whose children of one tag form a list.
struct IXMLNodeCollection : IXMLNode {
  static constexpr Guid kIID = "{C66F5FB8-C4CE-44C9-920D-D164238D9582}"_guid;
  using Parent = IXMLNode;

  // How many children of the item tag the element has.
  virtual int GetCount() = 0;
  // The item child at index as a node of its class.
  virtual ComPtr<IXMLNode> GetNode(int index) = 0;
  // Removes every item child.
  virtual void Clear() = 0;
  // Removes the item child at index.
  virtual void Delete(int index) = 0;
  // Removes node when it is one of the item children; its former index, or -1.
  virtual int Remove(IXMLNode* node) = 0;
};

struct IXMLReportType : IXMLNode {
  static constexpr Guid kIID = "{7CE196E7-B529-4C7D-A768-97E536B0A74F}"_guid;
  using Parent = IXMLNode;

  virtual std::string Get_CLASS() = 0;
  virtual std::string Get_CAPTION() = 0;
  virtual std::string Get_ENABLE() = 0;
  virtual std::string Get_NbFuncCode() = 0;
  virtual std::string Get_ISMUST() = 0;
  virtual void Set_CLASS(const std::string& value) = 0;
  virtual void Set_CAPTION(const std::string& value) = 0;
  virtual void Set_ENABLE(const std::string& value) = 0;
  virtual void Set_NbFuncCode(const std::string& value) = 0;
  virtual void Set_ISMUST(const std::string& value) = 0;
};

struct IXMLRepCategoryType : IXMLNodeCollection {
  static constexpr Guid kIID = "{85E35531-F342-4E89-9D25-E7DFB1EB9182}"_guid;
  using Parent = IXMLNodeCollection;

  virtual std::string Get_CODE() = 0;
  virtual std::string Get_CAPTION() = 0;
  virtual ComPtr<IXMLReportType> Get_Report(int index) = 0;
  virtual void Set_CODE(const std::string& value) = 0;
  virtual void Set_CAPTION(const std::string& value) = 0;
  // A new Report appended / put before the report at index (0..Count).
  virtual ComPtr<IXMLReportType> Add() = 0;
  virtual ComPtr<IXMLReportType> Insert(int index) = 0;
};

// The RepCategory children of one RepFillMode.
struct IXMLRepCategoryTypeList : IXMLNodeCollection {
  static constexpr Guid kIID = "{D09E9B5D-0FDB-42A7-B480-8061311BB7C6}"_guid;
  using Parent = IXMLNodeCollection;

  virtual ComPtr<IXMLRepCategoryType> Add() = 0;
  virtual ComPtr<IXMLRepCategoryType> Insert(int index) = 0;
  virtual ComPtr<IXMLRepCategoryType> Get_Item(int index) = 0;
};

struct IXMLRepFillModeType : IXMLNode {
  static constexpr Guid kIID = "{574D623D-C463-4D96-AEC9-F5221CCCB0F9}"_guid;
  using Parent = IXMLNode;

  virtual int32_t Get_MODE() = 0;
  virtual std::string Get_CAPTION() = 0;
  // The text of the RepFileDesc child as it stands ("" without one).
  virtual std::string Get_RepFileDesc() = 0;
  virtual ComPtr<IXMLRepCategoryTypeList> Get_RepCategory() = 0;
  virtual void Set_MODE(int32_t value) = 0;
  virtual void Set_CAPTION(const std::string& value) = 0;
  // Makes the RepFileDesc child when missing and replaces its text.
  virtual void Set_RepFileDesc(const std::string& value) = 0;
};

struct IXMLRepFillModeConfigType : IXMLNodeCollection {
  static constexpr Guid kIID = "{D21A57BF-6A1C-4B58-B96A-D428770D7C9A}"_guid;
  using Parent = IXMLNodeCollection;

  virtual int32_t Get_DefalutMode() = 0;
  virtual std::string Get_UniqueID() = 0;
  virtual ComPtr<IXMLRepFillModeType> Get_RepFillMode(int index) = 0;
  virtual void Set_DefalutMode(int32_t value) = 0;
  virtual void Set_UniqueID(const std::string& value) = 0;
  virtual ComPtr<IXMLRepFillModeType> Add() = 0;
  virtual ComPtr<IXMLRepFillModeType> Insert(int index) = 0;
};

// Reads fileName with network access and entity expansion off, a document type
// declaration refused, and binds its document element. Raises vv::Exception when
// the file cannot be read or is not well-formed, or when its document element is
// not named "RepFillModeConfig".
ComPtr<IXMLRepFillModeConfigType> LoadRepFillModeConfig(const std::string& fileName);

// Text of a Report's ENABLE or ISMUST as a Boolean: "TRUE" in any letter case.
bool XmlFlag(const std::string& text);

// text with each "\n" made a carriage return and line feed, then each "\b" one
// blank (the letter in either case).
std::string ConvertRepFileDesc(const std::string& text);

}  // namespace vv
