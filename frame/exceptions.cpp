/*
 * Raises the list-index error; index -1 ends its text with "(-1)".
 */
#include "frame/exceptions.h"

#include <string>

namespace vv {

void RaiseListIndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace vv
