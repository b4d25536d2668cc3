// The XML bindings against libxml2 itself: the help catalogue (four lists of
// items with child elements) and the fill-mode configuration (one category of
// reports with attributes). Both sides parse the same file through the same
// reader (the file handed to libxml2 block by block, with the same options and
// checks) and read every text the binding's caller reads into a std::string; the
// raw side walks libxml2's tree by hand.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <string>

#include "bench/bench_common.h"
#include "config/online_helps.h"
#include "config/report_fill_mode_xml.h"
#include "support/xml.h"

namespace {

// HelpFile writes these element names and HelpRaw searches for them, so the one table keeps file
// and raw reader in step. xmlStrEqual compares case as well, so the odd capitals in the second
// name matter.
constexpr const char* kLists[] = {"OLYWZYList", "OLCJWTLIst", "OLHelpList", "KeyValueList"};
// HelpFile spells these tags out by hand instead of using this table. A name changed in only one
// place makes RawChild return null, and the raw side then counts zero bytes for it without any
// error.
constexpr const char* kItemFields[] = {"Display", "Key", "Value", "Remark"};
// The same tie holds here with the attributes written out in FillModeFile: a name that does not
// match reads as an empty string.
constexpr const char* kReportAttributes[] = {"CLASS", "CAPTION", "ENABLE", "NbFuncCode", "ISMUST"};

// The folder is created on first use and lives until the process ends, so the paths cached by the
// two generators below stay usable for every run.
vvbench::TempFolder& Folder() {
  static vvbench::TempFolder folder;
  return folder;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The catalogue with entries items in each of its four lists.
const std::string& HelpFile(int64_t entries) {
  // One path per size: the file is built on the first call for that size and reused afterwards.
  // Map nodes do not move when other sizes are added, so the returned reference stays valid.
  static std::map<int64_t, std::string> files;
  auto [it, fresh] = files.try_emplace(entries);
  if (fresh) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OnLineHelps>\n";
    for (const char* list : kLists) {
      xml += std::string("  <") + list + ">\n";
      // With entries = 100 each list gets 100 items and the file 400, which is why both help
      // benchmarks multiply their item count by four.
      for (int64_t i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        xml += "    <Item><Display>帮助条目" + n + "</Display><Key>KEY" + n + "</Key><Value>http://help/" + n +
               ".html?a=1|b=2</Value><Remark>说明" + n + "</Remark></Item>\n";
      }
      xml += std::string("  </") + list + ">\n";
    }
    xml += "</OnLineHelps>\n";
    // The size is part of the name, so catalogues of different sizes lie side by side in the one
    // folder.
    it->second = Folder().File("OnLineHelps" + std::to_string(entries) + ".xml");
    Write(it->second, xml);
  }
  return it->second;
}

// The fill-mode configuration: one mode, one category of reports reports.
const std::string& FillModeFile(int64_t reports) {
  static std::map<int64_t, std::string> files;
  auto [it, fresh] = files.try_emplace(reports);
  if (fresh) {
    // The doubled backslash in the description puts a backslash and the letter n into the file,
    // not a line break.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RepFillModeConfig DefalutMode=\"2\" UniqueID=\"U1\">\n"
        "  <RepFillMode MODE=\"2\" CAPTION=\"按报表填写\">\n    <RepFileDesc>说明\\n第二行</RepFileDesc>\n"
        "    <RepCategory CODE=\"01\" CAPTION=\"综合所得\">\n";
    for (int64_t i = 0; i < reports; ++i) {
      char guid[48];
      // The index becomes at least eight hex digits, so report 255 starts with {000000FF. The
      // usual result is 38 characters, and even a 16-digit index needs only 46 plus the
      // terminator, which fits the buffer.
      std::snprintf(guid, sizeof guid, "{%08llX-1234-5678-9ABC-DEF012345678}", static_cast<unsigned long long>(i));
      xml += std::string("      <Report CLASS=\"") + guid + "\" CAPTION=\"报表" + std::to_string(i) +
             "\" ENABLE=\"TRUE\" NbFuncCode=\"F" + std::to_string(i) + "\" ISMUST=\"FALSE\"/>\n";
    }
    xml += "    </RepCategory>\n  </RepFillMode>\n</RepFillModeConfig>\n";
    it->second = Folder().File("RepFillMode" + std::to_string(reports) + ".xml");
    Write(it->second, xml);
  }
  return it->second;
}

// Joins the direct text and CDATA children only and does not descend into nested elements. A null
// node gives an empty string, so the result of RawChild can be passed in unchecked.
std::string RawText(xmlNode* node) {
  std::string text;
  for (xmlNode* part = node ? node->children : nullptr; part; part = part->next)
    if ((part->type == XML_TEXT_NODE || part->type == XML_CDATA_SECTION_NODE) && part->content)
      text += reinterpret_cast<const char*>(part->content);
  return text;
}

// Returns the first match only. The type test is needed because the indentation between elements
// is kept as text nodes. The parent must not be null.
xmlNode* RawChild(xmlNode* parent, const char* name) {
  for (xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name)) return c;
  return nullptr;
}

// xmlGetNoNsProp hands back an allocated copy, or null when the attribute is absent. The text is
// therefore copied into the string before the copy is freed, and an absent attribute reads as
// empty.
std::string RawAttribute(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetNoNsProp(node, BAD_CAST name);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

void HelpProject(benchmark::State& state, int64_t entries) {
  const std::string& file = HelpFile(entries);
  for (auto _ : state) {
    // Loading sits inside the timed loop, so an iteration covers the parse as well as the reads,
    // just as xmlReadFile does on the raw side.
    vv::TXMLOnLineHelpsType helps = vv::LoadOnLineHelps(file);
    size_t bytes = 0;
    for (const vv::TXMLItemListType& list :
         {helps.Get_OLYWZYList(), helps.Get_OLCJWTLIst(), helps.Get_OLHelpList(), helps.Get_KeyValueList()})
      for (int i = 0; i < list.Count(); ++i) {
        const vv::TXMLItemType item = list.Get_Item(i);
        bytes += item.Get_Display().size() + item.Get_Key().size() + item.Get_Value().size() +
                 item.Get_Remark().size();
      }
    // The byte total exists to give the reads a visible result; without this use the compiler
    // could drop work whose outcome nobody needs.
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * entries * 4);
}

void HelpRaw(benchmark::State& state, int64_t entries) {
  const std::string& file = HelpFile(entries);
  for (auto _ : state) {
    const vv::XmlDocument doc = vv::ReadXmlFile(file);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    size_t bytes = 0;
    for (const char* name : kLists) {
      xmlNode* list = RawChild(root, name);
      for (xmlNode* item = list ? list->children : nullptr; item; item = item->next) {
        if (item->type != XML_ELEMENT_NODE || !xmlStrEqual(item->name, BAD_CAST "Item")) continue;
        for (const char* field : kItemFields) bytes += RawText(RawChild(item, field)).size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * entries * 4);
}

void FillModeProject(benchmark::State& state, int64_t reports) {
  const std::string& file = FillModeFile(reports);
  for (auto _ : state) {
    vv::ComPtr<vv::IXMLRepFillModeConfigType> config = vv::LoadRepFillModeConfig(file);
    // The sum starts with the root attribute and then gathers mode, category and report texts
    // level by level. FillModeRaw must read the same set, or the two timings no longer compare
    // equal work.
    size_t bytes = config->Get_UniqueID().size();
    for (int m = 0; m < config->GetCount(); ++m) {
      vv::ComPtr<vv::IXMLRepFillModeType> mode = config->Get_RepFillMode(m);
      bytes += mode->Get_CAPTION().size() + mode->Get_RepFileDesc().size();
      vv::ComPtr<vv::IXMLRepCategoryTypeList> categories = mode->Get_RepCategory();
      for (int c = 0; c < categories->GetCount(); ++c) {
        vv::ComPtr<vv::IXMLRepCategoryType> category = categories->Get_Item(c);
        bytes += category->Get_CODE().size() + category->Get_CAPTION().size();
        for (int r = 0; r < category->GetCount(); ++r) {
          vv::ComPtr<vv::IXMLReportType> report = category->Get_Report(r);
          bytes += report->Get_CLASS().size() + report->Get_CAPTION().size() + report->Get_ENABLE().size() +
                   report->Get_NbFuncCode().size() + report->Get_ISMUST().size();
        }
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  // Only reports count as items; the single mode and category are a fixed cost that weighs less as
  // the number of reports grows.
  state.SetItemsProcessed(state.iterations() * reports);
}

void FillModeRaw(benchmark::State& state, int64_t reports) {
  const std::string& file = FillModeFile(reports);
  auto elements = [](xmlNode* parent, const char* name, auto&& each) {
    for (xmlNode* c = parent->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name)) each(c);
  };
  for (auto _ : state) {
    const vv::XmlDocument doc = vv::ReadXmlFile(file);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    size_t bytes = RawAttribute(root, "UniqueID").size();
    elements(root, "RepFillMode", [&](xmlNode* mode) {
      bytes += RawAttribute(mode, "CAPTION").size() + RawText(RawChild(mode, "RepFileDesc")).size();
      elements(mode, "RepCategory", [&](xmlNode* category) {
        bytes += RawAttribute(category, "CODE").size() + RawAttribute(category, "CAPTION").size();
        elements(category, "Report", [&](xmlNode* report) {
          for (const char* a : kReportAttributes) bytes += RawAttribute(report, a).size();
        });
      });
    });
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * reports);
}

// The constant exists so that its initialiser runs during static initialisation, which puts both
// pairs in place before the benchmarks start.
const bool kRegistered = [] {
  vvbench::RegisterPair("help_catalogue", 100, HelpProject, HelpRaw);
  vvbench::RegisterPair("fill_modes", 100, FillModeProject, FillModeRaw);
  return true;
}();

}  // namespace

VV_BENCH_MAIN()
