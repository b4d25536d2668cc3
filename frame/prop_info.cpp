/*
 * Throws the errors that the header's property templates raise on class mismatches.
 */
#include "frame/prop_info.h"

#include "frame/exceptions.h"

namespace vv::prop_detail {

void RaiseForeignProperty() {
  throw EPropertyError("Property descriptor does not belong to the object's class");
}

// Reached only for non-null references, since FromValue turns a null one into nullptr.
void RaiseReferenceMismatch() {
  throw EPropertyConvertError("Invalid class or interface for the property");
}

}  // namespace vv::prop_detail
