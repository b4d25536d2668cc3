// The help catalogue (OnLineHelps.xml): read and every entry of its four lists walked.
#include "config/online_helps.h"
#include "frame/exceptions.h"
#include "fuzz/fuzz_support.h"

// A catalogue refused with a vv::Exception is a normal outcome; any other exception ends the
// process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvfuzz::FuzzHost();
  const std::string path = vvfuzz::WriteInput("OnLineHelps.xml", vvfuzz::AsText(data, size));
  try {
    const vv::TXMLOnLineHelpsType root = vv::LoadOnLineHelps(path);
    // The four lists share one type, so a single loop walks them all; the braces hold the list
    // objects until it ends.
    for (const vv::TXMLItemListType& list :
         {root.Get_OLYWZYList(), root.Get_OLCJWTLIst(), root.Get_OLHelpList(), root.Get_KeyValueList()}) {
      for (int i = 0; i < list.Count(); ++i) {
        // Adding up the sizes makes each of the four texts be read.
        const vv::TXMLItemType item = list.Get_Item(i);
        (void)(item.Get_Display().size() + item.Get_Key().size() + item.Get_Value().size() +
               item.Get_Remark().size());
      }
    }
  } catch (const vv::Exception&) {
  }
  vvfuzz::ResetHost();
  return 0;
}
