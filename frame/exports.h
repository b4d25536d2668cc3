/* The five exports of libvevuzodi.so. Texts are UTF-8. None lets an exception out. */
#ifndef VEVUZODI_FRAME_EXPORTS_H
#define VEVUZODI_FRAME_EXPORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define VV_NOEXCEPT noexcept
#else
#define VV_NOEXCEPT
#endif

#define VV_EXPORT __attribute__((visibility("default")))

/* The class registered under name (an opaque const vv::ClassRef*), or NULL. errMsg
   may be NULL; otherwise the library frees the text in *errMsg and stores a new
   malloc'ed one, NULL for the empty text, which the caller frees. */
VV_EXPORT const void* GetServiceClass_50F165E61988(const char* name, char** errMsg) VV_NOEXCEPT;
/* Runs the unregister procedures from last to first. */
VV_EXPORT void ServicesFinal_50F165E61988(void) VV_NOEXCEPT;
/* Runs the register procedures in order; params is the host's parameter string. */
VV_EXPORT void ServicesInit_50F165E61988(const char* params) VV_NOEXCEPT;
/* Does nothing: the factory comes from the host record only. */
VV_EXPORT void SetServiceFactory_50F165E61988(void* factory) VV_NOEXCEPT;
/* Saves the application object's handle, then installs handle. */
VV_EXPORT void SetAppHandle_50F165E61988(uintptr_t handle) VV_NOEXCEPT;

typedef const void* (*VvGetServiceClassFn)(const char*, char**);
typedef void (*VvServicesFinalFn)(void);
typedef void (*VvServicesInitFn)(const char*);
typedef void (*VvSetServiceFactoryFn)(void*);
typedef void (*VvSetAppHandleFn)(uintptr_t);

#ifdef __cplusplus
}
#endif

#endif
