/*
 * Deletes an object explicitly, provided its reference count is zero.
 */
#include "frame/com.h"

namespace vv {

void RefCountedObject::Free() {
  if (refCount_.load() != 0) throw EInvalidPointer(kInvalidPointerMessage);
  delete this;
}

}  // namespace vv
