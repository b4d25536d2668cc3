/* The record through which the library finds its host. The host registers it as
   an application-global class (platform/platform.h) under kVvHostClassName; the
   class's procedure field holds the record's address. The library checks size,
   version and the factory procedure before it calls through the record. */
#ifndef VEVUZODI_FRAME_HOST_HOST_RECORD_H
#define VEVUZODI_FRAME_HOST_HOST_RECORD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VV_HOST_CLASS_NAME "org.vevuzodi.host.service-library"
#define VV_HOST_RECORD_VERSION 1u

typedef struct VvHostRecord {
  uint32_t size;    /* sizeof(VvHostRecord) */
  uint32_t version; /* VV_HOST_RECORD_VERSION */
  /* Stores the host's IServiceFactory in *factory, with a reference the caller owns. */
  void (*factory)(void** factory);
  /* Read at load and held; the library never calls it. */
  void (*final_proc)(void);
} VvHostRecord;

#ifdef __cplusplus
}
#endif

#endif
