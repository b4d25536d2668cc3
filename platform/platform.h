/* libvevuzodi_platform: the few process-wide pieces that host and library must
   share, one per process. Single-threaded by contract: every call runs on the
   host's user-interface thread. */
#ifndef VEVUZODI_PLATFORM_PLATFORM_H
#define VEVUZODI_PLATFORM_PLATFORM_H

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

#ifdef __cplusplus
}
#endif

#endif
