// The report fill-mode configuration (RepFillMode.dat once deciphered): read and
// every mode, category and report walked.
#include "config/report_fill_mode_xml.h"
#include "frame/exceptions.h"
#include "fuzz/fuzz_support.h"

// A vv::Exception from the load or from a getter ends the walk quietly, as broken input is
// expected; any other exception escapes and stops the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvfuzz::FuzzHost();
  // The loader takes a path, so the bytes go through a file, which each input overwrites.
  const std::string path = vvfuzz::WriteInput("RepFillMode.xml", vvfuzz::AsText(data, size));
  try {
    vv::ComPtr<vv::IXMLRepFillModeConfigType> config = vv::LoadRepFillModeConfig(path);
    (void)config->Get_DefalutMode();
    (void)config->Get_UniqueID();
    for (int m = 0; m < config->GetCount(); ++m) {
      vv::ComPtr<vv::IXMLRepFillModeType> mode = config->Get_RepFillMode(m);
      (void)mode->Get_MODE();
      (void)mode->Get_CAPTION();
      (void)mode->Get_RepFileDesc();
      // Categories come as a list object of their own, whereas modes and reports are reached by
      // index on their parent.
      vv::ComPtr<vv::IXMLRepCategoryTypeList> categories = mode->Get_RepCategory();
      for (int c = 0; c < categories->GetCount(); ++c) {
        vv::ComPtr<vv::IXMLRepCategoryType> category = categories->Get_Item(c);
        (void)category->Get_CODE();
        (void)category->Get_CAPTION();
        for (int r = 0; r < category->GetCount(); ++r) {
          vv::ComPtr<vv::IXMLReportType> report = category->Get_Report(r);
          (void)vv::XmlFlag(report->Get_ENABLE());
          (void)vv::XmlFlag(report->Get_ISMUST());
          (void)(report->Get_CLASS().size() + report->Get_CAPTION().size() + report->Get_NbFuncCode().size());
        }
      }
    }
  } catch (const vv::Exception&) {
  }
  // Outside the try, so the host's lines are dropped after a refused input too.
  vvfuzz::ResetHost();
  return 0;
}
