// The library's process state. Everything the library keeps for the life of the
// process lives in the frame's state, which is made on first use and destroyed at
// unload: nothing of it outlives an unload, and a library loaded again starts
// afresh. No unit keeps an object with a destructor in static or thread storage
// of its own (glibc keeps a library with live thread-local destructors mapped
// after dlclose, and statics of an image that stays mapped survive into the next
// load); a unit that needs process state asks for it here.
//
//   struct SearchState { std::set<int> visited; };
//   SearchState& search = FrameOwned<SearchState>();
#pragma once

namespace vv {

namespace frame_state_detail {

// The object kept under tag, made by make when there is none yet. It lives until
// the frame's state ends; destroy ends it then, after the unload hooks, the
// objects in the reverse order of their making. Safe from any thread.
void* Slot(const void* tag, void* (*make)(), void (*destroy)(void*));

template <class T>
constinit inline char kTag = 0;

}  // namespace frame_state_detail

// The one T of the frame's state, value-initialised on first use; the reference
// holds until the library unloads (FrameUnload).
template <class T>
T& FrameOwned() {
  return *static_cast<T*>(frame_state_detail::Slot(
      &frame_state_detail::kTag<T>, []() -> void* { return new T(); },
      [](void* object) { delete static_cast<T*>(object); }));
}

}  // namespace vv
