/*
 * Keeps process-wide state in static variables: a table of class names, two replaceable hooks, the
 * command line and a table of windows. The class calls look names up through find_class and the
 * window calls look handles up through window_index, both plain linear scans. Texts that go into
 * the tables or the command line are copied on entry and freed on removal, while procedure and
 * context pointers are only stored. Nothing here takes a lock.
 */
#include "platform/platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxClasses = 64 };

/* A null name marks a free slot. The entry owns name; proc is kept as given and never followed. */
typedef struct {
  char* name;
  const void* proc;
} ClassEntry;

static ClassEntry g_classes[kMaxClasses];

static ClassEntry* find_class(const char* name) {
  /* Unregistering leaves holes between used slots, so the scan must cover the whole table and
     cannot stop at the first free one. */
  for (int i = 0; i < kMaxClasses; ++i)
    if (g_classes[i].name && strcmp(g_classes[i].name, name) == 0) return &g_classes[i];
  return NULL;
}

int vvp_register_class(const char* name, const void* proc) {
  if (!name || !*name) return 0;
  /* Looking the name up first keeps it in one slot at most, and lets a known name take a new proc
     even when the table is full. */
  ClassEntry* e = find_class(name);
  if (e) {
    e->proc = proc;
    return 1;
  }
  for (int i = 0; i < kMaxClasses; ++i) {
    if (!g_classes[i].name) {
      char* copy = strdup(name);
      if (!copy) return 0;
      /* The slot is taken only once the copy exists, so a failed strdup leaves it free. */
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
  /* Clearing name is what frees the slot; otherwise find_class would compare against freed memory. */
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
  /* The context is handed back to the hook as it came, so it must stay usable for as long as the
     hook is installed. */
  g_message_context = context;
}

void vvp_process_messages(void) {
  if (g_message_hook) g_message_hook(g_message_context);
}

static void default_end_process(int code, void* context) {
  (void)context;
  /* _exit skips atexit handlers and does not flush stdio buffers. */
  _exit(code);
}

/* Never null: it starts with the default and the setter turns null into the default, so
   vvp_end_process calls it unchecked. */
static vvp_end_process_hook g_end_hook = default_end_process;
static void* g_end_context;

void vvp_set_end_process_hook(vvp_end_process_hook hook, void* context) {
  g_end_hook = hook ? hook : default_end_process;
  g_end_context = hook ? context : NULL;
}

void vvp_end_process(int code) { g_end_hook(code, g_end_context); }

/* The command line: g_args holds g_argc texts, each its own allocation. */
static char** g_args;
static int g_argc;
/* Tells a line not yet read from one that is loaded but empty; g_argc being 0 cannot show the
   difference. */
static int g_args_loaded;

static void free_command_line(void) {
  for (int i = 0; i < g_argc; ++i) free(g_args[i]);
  free(g_args);
  g_args = NULL;
  g_argc = 0;
}

/* Appends a copy of len bytes of text; 0 when memory runs out. */
static int append_param(const char* text, size_t len) {
  char** grown = realloc(g_args, sizeof(char*) * (size_t)(g_argc + 1));
  if (!grown) return 0;
  /* Stored before the text is allocated, because realloc may have moved the array. If the next
     malloc fails, the array merely has a spare slot that g_argc does not count. */
  g_args = grown;
  char* copy = malloc(len + 1);
  if (!copy) return 0;
  memcpy(copy, text, len);
  copy[len] = 0;
  g_args[g_argc++] = copy;
  return 1;
}

/* The process's own line: the NUL-separated texts of /proc/self/cmdline. */
static void load_own_command_line(void) {
  FILE* f = fopen("/proc/self/cmdline", "rb");
  if (!f) return;
  char* buf = NULL;
  size_t len = 0, cap = 0;
  for (;;) {
    if (len == cap) {
      /* The length of a /proc file is not known beforehand, so the buffer doubles as it fills:
         4096, 8192, 16384 bytes. */
      size_t ncap = cap ? cap * 2 : 4096;
      char* nbuf = realloc(buf, ncap);
      /* A failed realloc leaves buf valid, and the texts read so far are still split below. */
      if (!nbuf) break;
      buf = nbuf;
      cap = ncap;
    }
    size_t n = fread(buf + len, 1, cap - len, f);
    if (n == 0) break;
    len += n;
  }
  fclose(f);
  for (size_t start = 0, i = 0; i < len; ++i)
    if (buf[i] == 0) {
      /* Each NUL closes one text, so the bytes "a", NUL, NUL, "b", NUL give "a", "" and "b". A
         tail without its NUL is not added. */
      if (!append_param(buf + start, i - start)) break;
      start = i + 1;
    }
  free(buf);
}

void vvp_set_command_line(int argc, const char* const* argv) {
  /* The old texts are freed before argv is copied, so argv must not hold pointers answered by
     vvp_command_param. */
  free_command_line();
  /* With argv null the flag stays 0, which makes the next vvp_command_param read the process's own
     line again. */
  g_args_loaded = 0;
  if (!argv) return;
  g_args_loaded = 1;
  /* A null entry becomes an empty text so that later parameters keep their index; the first failed
     copy ends the line there. */
  for (int i = 0; i < argc; ++i)
    if (!append_param(argv[i] ? argv[i] : "", argv[i] ? strlen(argv[i]) : 0)) break;
}

const char* vvp_command_param(int index) {
  if (!g_args_loaded) {
    /* Set before loading, so a failed read is not tried again at each call. */
    g_args_loaded = 1;
    load_own_command_line();
  }
  return index >= 0 && index < g_argc ? g_args[index] : NULL;
}

/* The window table, in registration order; removal closes the gap so that the
   order of siblings stays the order of registration. */
enum { kMaxWindows = 1024 };

/* Entries 0 to g_window_count - 1 are in use without gaps. className and caption are owned and
   never null there, so they can be compared unchecked. */
typedef struct {
  vvp_window handle;
  vvp_window parent;
  char* className;
  char* caption;
} WindowEntry;

static WindowEntry g_windows[kMaxWindows];
static int g_window_count;
/* Only counts up from 1, which leaves 0 free to mean "no window" or "top level". */
static vvp_window g_next_window = 1;

static int window_index(vvp_window window) {
  if (!window) return -1;
  for (int i = 0; i < g_window_count; ++i)
    if (g_windows[i].handle == window) return i;
  return -1;
}

static int text_matches(const char* want, const char* have) { return !want || strcmp(want, have) == 0; }

vvp_window vvp_register_window(const char* className, const char* caption, vvp_window parent) {
  if (!className || !caption) return 0;
  /* Since a parent must already exist, it stands earlier in the table than its children. That
     rules out cycles, on which the recursion in collect_below relies. */
  if (parent && window_index(parent) < 0) return 0;
  if (g_window_count >= kMaxWindows) return 0;
  char* name = strdup(className);
  char* text = strdup(caption);
  /* Both copies are made before the table changes; free accepts whichever of them is null. */
  if (!name || !text) {
    free(name);
    free(text);
    return 0;
  }
  WindowEntry* e = &g_windows[g_window_count++];
  e->handle = g_next_window++;
  e->parent = parent;
  e->className = name;
  e->caption = text;
  return e->handle;
}

static void remove_window_at(int index) {
  free(g_windows[index].className);
  free(g_windows[index].caption);
  /* With 5 windows and index 1, the 3 entries behind it move down one place; for the last entry
     the size is 0. */
  memmove(&g_windows[index], &g_windows[index + 1], (size_t)(g_window_count - index - 1) * sizeof g_windows[0]);
  --g_window_count;
}

int vvp_unregister_window(vvp_window window) {
  int index = window_index(window);
  if (index < 0) return 0;
  remove_window_at(index);
  /* Windows whose parent is gone go too, until none is left over; a child is
     always registered after its parent, so one pass from the gap on finds every
     orphan of the windows removed before it. */
  for (int i = index; i < g_window_count;) {
    /* After a removal the next entry has slid into place i, so i stays. With A, B under A and C
       under B, removing A makes B an orphan, and removing B then makes C one. */
    vvp_window parent = g_windows[i].parent;
    if (parent && window_index(parent) < 0)
      remove_window_at(i);
    else
      ++i;
  }
  return 1;
}

int vvp_is_window(vvp_window window) { return window_index(window) >= 0; }

vvp_window vvp_find_window(const char* className, const char* caption) {
  return vvp_find_child_window(0, 0, className, caption);
}

vvp_window vvp_find_child_window(vvp_window parent, vvp_window childAfter, const char* className,
                                 const char* caption) {
  if (parent && window_index(parent) < 0) return 0;
  int start = 0;
  if (childAfter) {
    int after = window_index(childAfter);
    /* childAfter must itself be a direct child of parent. Passing each answer back as childAfter
       thus walks all matching siblings. */
    if (after < 0 || g_windows[after].parent != parent) return 0;
    start = after + 1;
  }
  for (int i = start; i < g_window_count; ++i) {
    const WindowEntry* e = &g_windows[i];
    if (e->parent == parent && text_matches(className, e->className) && text_matches(caption, e->caption))
      return e->handle;
  }
  return 0;
}

int vvp_get_class_name(vvp_window window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  /* Emptied before the lookup, so an unknown window leaves a terminated text. */
  buffer[0] = '\0';
  int index = window_index(window);
  if (index < 0) return 0;
  size_t length = strlen(g_windows[index].className);
  /* One byte is kept for the terminator: size 4 turns "Button" into "But" and answers 3. */
  if (length > (size_t)size - 1) length = (size_t)size - 1;
  memcpy(buffer, g_windows[index].className, length);
  buffer[length] = '\0';
  return (int)length;
}

/* Appends the handles below parent to out, depth first, each before its own. */
static void collect_below(vvp_window parent, vvp_window* out, int* count) {
  /* A window has one parent and so is written at most once; out needs room for g_window_count
     handles. If A holds B and C, and B holds D, the order below A is B, D, C. */
  for (int i = 0; i < g_window_count; ++i) {
    if (g_windows[i].parent != parent) continue;
    vvp_window child = g_windows[i].handle;
    out[(*count)++] = child;
    collect_below(child, out, count);
  }
}

int vvp_enum_child_windows(vvp_window parent, vvp_window_visitor visit, void* context) {
  if (!parent || !visit || window_index(parent) < 0) return 0;
  /* A snapshot: the visitor may register, remove or walk windows itself. */
  vvp_window* below = malloc(sizeof(vvp_window) * (size_t)(g_window_count ? g_window_count : 1));
  if (!below) return 0;
  int count = 0;
  collect_below(parent, below, &count);
  int finished = count > 0;
  for (int i = 0; i < count; ++i) {
    /* An earlier visit may have removed this window. As handles are not reused, an old one cannot
       name a newer window. */
    if (!vvp_is_window(below[i])) continue;
    if (!visit(below[i], context)) {
      finished = 0;
      break;
    }
  }
  free(below);
  return finished;
}
