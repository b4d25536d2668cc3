/*
 * Gets item lists from the service factory, with the text of IItems' IID as service name.
 */
#include "frame/items.h"

#include "frame/service_frame.h"

namespace vv {

ComPtr<IItems> NewItems() {
  ComPtr<IInterface> obj;
  if (!GetServiceFactory()->CreateService(IItems::kIID.ToString(), IItems::kIID, obj)) return nullptr;
  return QueryAs<IItems>(obj.get());
}

}  // namespace vv
