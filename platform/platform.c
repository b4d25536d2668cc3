#include "platform/platform.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxClasses = 64 };

typedef struct {
  char* name;
  const void* proc;
} ClassEntry;

static ClassEntry g_classes[kMaxClasses];

static ClassEntry* find_class(const char* name) {
  for (int i = 0; i < kMaxClasses; ++i)
    if (g_classes[i].name && strcmp(g_classes[i].name, name) == 0) return &g_classes[i];
  return NULL;
}

int vvp_register_class(const char* name, const void* proc) {
  if (!name || !*name) return 0;
  ClassEntry* e = find_class(name);
  if (e) {
    e->proc = proc;
    return 1;
  }
  for (int i = 0; i < kMaxClasses; ++i) {
    if (!g_classes[i].name) {
      char* copy = strdup(name);
      if (!copy) return 0;
      g_classes[i].name = copy;
      g_classes[i].proc = proc;
      return 1;
    }
  }
  return 0;
}

int vvp_unregister_class(const char* name) {
  if (!name) return 0;
  ClassEntry* e = find_class(name);
  if (!e) return 0;
  free(e->name);
  e->name = NULL;
  e->proc = NULL;
  return 1;
}

int vvp_get_class_info(const char* name, const void** proc) {
  if (!name || !proc) return 0;
  ClassEntry* e = find_class(name);
  if (!e) return 0;
  *proc = e->proc;
  return 1;
}

static vvp_message_hook g_message_hook;
static void* g_message_context;

void vvp_set_message_hook(vvp_message_hook hook, void* context) {
  g_message_hook = hook;
  g_message_context = context;
}

void vvp_process_messages(void) {
  if (g_message_hook) g_message_hook(g_message_context);
}

static void default_end_process(int code, void* context) {
  (void)context;
  _exit(code);
}

static vvp_end_process_hook g_end_hook = default_end_process;
static void* g_end_context;

void vvp_set_end_process_hook(vvp_end_process_hook hook, void* context) {
  g_end_hook = hook ? hook : default_end_process;
  g_end_context = hook ? context : NULL;
}

void vvp_end_process(int code) { g_end_hook(code, g_end_context); }
