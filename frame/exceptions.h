// The library's exception classes. Messages are UTF-8. No exception crosses an
// extern "C" function or a destructor: the exports and the managers' public
// operations catch them.
#pragma once

#include <string>

#include "support/exception.h"

namespace vv {

// The run-time errors and conversion failures that the library raises by kind.
#define VV_EXCEPTION_KIND(Name, Parent)             \
  class Name : public Parent {                      \
   public:                                          \
    using Parent::Parent;                           \
  };

VV_EXCEPTION_KIND(EInvalidPointer, Exception)        // an object freed while still referenced
VV_EXCEPTION_KIND(EListError, Exception)             // an index outside a list
VV_EXCEPTION_KIND(EConvertError, Exception)          // text that does not read as the value asked for
VV_EXCEPTION_KIND(EFormatError, EConvertError)       // arguments that do not fit a format
VV_EXCEPTION_KIND(EPropertyConvertError, Exception)  // a value that cannot go into a property
VV_EXCEPTION_KIND(EPropertyError, Exception)         // a property of a type that cannot be read by name
VV_EXCEPTION_KIND(EVariantError, Exception)          // a value with no text form
VV_EXCEPTION_KIND(ERangeError, Exception)            // a number outside its type's bounds
VV_EXCEPTION_KIND(EStreamError, Exception)           // a stream that cannot be read or written
VV_EXCEPTION_KIND(EFileStreamError, EStreamError)    // a file that cannot be created or opened

#undef VV_EXCEPTION_KIND

// The text of the invalid-pointer error, as the library raises it.
inline constexpr const char* kInvalidPointerMessage = "Invalid pointer operation";

// "List index out of bounds (N)" as an EListError.
[[noreturn]] void RaiseListIndexError(int index);

}  // namespace vv
