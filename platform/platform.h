/* libvevuzodi_platform: the few process-wide pieces that host and library must
   share, one per process. Single-threaded by contract: every call runs on the
   host's user-interface thread. */
#ifndef VEVUZODI_PLATFORM_PLATFORM_H
#define VEVUZODI_PLATFORM_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VVP_EXPORT __attribute__((visibility("default")))

/* Application-global classes: a name with one opaque procedure field. */

/* Registers name with proc; an existing name takes the new proc. Answers 1 on
   success, 0 when name is empty or the table is full. */
VVP_EXPORT int vvp_register_class(const char* name, const void* proc);
/* Removes name; answers 1 when it was registered. */
VVP_EXPORT int vvp_unregister_class(const char* name);
/* Answers 1 and the class's procedure field in *proc when name is registered,
   else 0 and leaves *proc alone. Names compare exactly. */
VVP_EXPORT int vvp_get_class_info(const char* name, const void** proc);

/* The message pump: vvp_process_messages runs the installed hook once, or does
   nothing without one. */
typedef void (*vvp_message_hook)(void* context);
VVP_EXPORT void vvp_set_message_hook(vvp_message_hook hook, void* context);
VVP_EXPORT void vvp_process_messages(void);

/* Ending the own process. The default hook calls _exit(code); a test installs its
   own to observe the request. vvp_end_process returns only when a hook returns. */
typedef void (*vvp_end_process_hook)(int code, void* context);
VVP_EXPORT void vvp_set_end_process_hook(vvp_end_process_hook hook, void* context);
VVP_EXPORT void vvp_end_process(int code);

/* The process's command line, as the client reads its parameters: parameter 0 is
   the program, 1 the first parameter. vvp_command_param answers the parameter at
   index, or NULL outside the line; the text stays valid until the next
   vvp_set_command_line. The line is the process's own (read once, at the first
   call) until vvp_set_command_line replaces it with a copy of argc texts of argv;
   argv NULL puts the process's own line back. */
VVP_EXPORT void vvp_set_command_line(int argc, const char* const* argv);
VVP_EXPORT const char* vvp_command_param(int index);

/* Top-level windows of other programs and their child windows, as the host sees
   them on the desktop: each has a class name, a caption and a parent (0 for a
   top-level window). A handle is never 0 and never handed out twice, so a handle
   of a window that is gone stays unknown. Siblings are kept in the order in which
   they were registered. Names and captions are 8-bit texts compared exactly. */
typedef uintptr_t vvp_window;

/* Registers a window under parent (0: top level) and answers its new handle; 0
   when className or caption is null, parent is not 0 and not registered, or the
   table is full. */
VVP_EXPORT vvp_window vvp_register_window(const char* className, const char* caption, vvp_window parent);
/* Removes window and, as a window's end does, every window below it. Answers 1
   when window was registered. */
VVP_EXPORT int vvp_unregister_window(vvp_window window);
/* Answers 1 while window is registered. */
VVP_EXPORT int vvp_is_window(vvp_window window);
/* The first top-level window of that class name and caption (null matches any),
   or 0. */
VVP_EXPORT vvp_window vvp_find_window(const char* className, const char* caption);
/* The first direct child of parent registered after childAfter (0: from the first
   child) of that class name and caption (null matches any), or 0. An unknown
   parent has no children. */
VVP_EXPORT vvp_window vvp_find_child_window(vvp_window parent, vvp_window childAfter, const char* className,
                                            const char* caption);
/* Copies window's class name into buffer (size bytes with the terminating zero,
   cut when longer) and answers the number of bytes copied without it; 0 with an
   empty buffer for an unknown window or no room. */
VVP_EXPORT int vvp_get_class_name(vvp_window window, char* buffer, int size);
/* Calls visit for every window below parent: children, their children and so on,
   depth first, each window before the windows below it. The windows are those
   registered when the call starts; one removed meanwhile is skipped. visit answers
   non-zero to go on and 0 to stop. Answers 1 when the walk went to its end, 0
   when visit stopped it, parent is unknown or has no windows below it. */
typedef int (*vvp_window_visitor)(vvp_window window, void* context);
VVP_EXPORT int vvp_enum_child_windows(vvp_window parent, vvp_window_visitor visit, void* context);

#ifdef __cplusplus
}
#endif

#endif
