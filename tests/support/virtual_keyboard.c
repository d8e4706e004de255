/* One keyboard of the Wayland compositor's own (zwp_virtual_keyboard_v1)
 * for the whole of a test: a keyboard made anew for each key loses the
 * first key while the compositor takes the new keyboard in.
 *
 *   virtual_keyboard < COMMANDS
 *
 * Each line of the standard input is DELAY KEY...: the keys are typed
 * DELAY milliseconds apart (0: in one burst, as fast as the socket takes
 * them). A KEY is an xkb key name (a, Escape, F1, Tab, Down), with alt+,
 * ctrl+ or shift+ before it for a key typed with that modifier held.
 * "ok" is written to the standard output once the compositor has taken a
 * line's keys. The keymap is xkb's default (us). */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* manager;
static struct xkb_keymap* keymap;
static struct zwp_virtual_keyboard_v1* keyboard;
static struct wl_display* display;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static uint32_t now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static void sleep_ms(long ms) {
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&ts, NULL);
}

/* The evdev code of the key that gives `sym` without a modifier, or -1. */
static int code_of(xkb_keysym_t sym) {
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
       ++code) {
    const xkb_keysym_t* syms;
    if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) > 0 && syms[0] == sym) {
      return (int)code - 8;
    }
  }
  return -1;
}

static void press(int code, int down) {
  zwp_virtual_keyboard_v1_key(
      keyboard, now_ms(), (uint32_t)code,
      down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

static void set_modifiers(uint32_t mask) {
  zwp_virtual_keyboard_v1_modifiers(keyboard, mask, 0, 0, 0);
}

struct modifier {
  const char* prefix;
  const char* key;  /* the xkb name of its left key */
  const char* name; /* its xkb modifier */
};

static const struct modifier modifiers[] = {
    {"alt+", "Alt_L", XKB_MOD_NAME_ALT},
    {"ctrl+", "Control_L", XKB_MOD_NAME_CTRL},
    {"shift+", "Shift_L", XKB_MOD_NAME_SHIFT},
};

static int type_key(const char* name) {
  int held[3];
  int count = 0;
  uint32_t mask = 0;
  for (;;) {
    size_t i;
    for (i = 0; i < sizeof modifiers / sizeof modifiers[0]; ++i) {
      const size_t n = strlen(modifiers[i].prefix);
      if (strncmp(name, modifiers[i].prefix, n) == 0) break;
    }
    if (i == sizeof modifiers / sizeof modifiers[0]) break;
    const int code = code_of(xkb_keysym_from_name(modifiers[i].key, 0));
    if (code < 0 || count == 3) return -1;
    press(code, 1);
    held[count++] = code;
    mask |= 1u << xkb_keymap_mod_get_index(keymap, modifiers[i].name);
    set_modifiers(mask);
    name += strlen(modifiers[i].prefix);
  }
  const int code = code_of(xkb_keysym_from_name(name, XKB_KEYSYM_CASE_INSENSITIVE));
  if (code < 0) return -1;
  press(code, 1);
  press(code, 0);
  while (count > 0) {
    press(held[--count], 0);
    set_modifiers(0);
  }
  return 0;
}

int main(void) {
  display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "virtual_keyboard: no Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!seat || !manager) {
    fprintf(stderr, "virtual_keyboard: the compositor has no seat or no virtual keyboards\n");
    return 1;
  }
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct xkb_rule_names names = {0};
  keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  if (!keymap) {
    fprintf(stderr, "virtual_keyboard: no keymap\n");
    return 1;
  }
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const size_t size = strlen(text) + 1;
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
    fprintf(stderr, "virtual_keyboard: the keymap could not be written\n");
    return 1;
  }
  keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  wl_display_roundtrip(display);

  char line[1024];
  while (fgets(line, sizeof line, stdin)) {
    char* save = NULL;
    const char* delay = strtok_r(line, " \t\n", &save);
    if (!delay) continue;
    const long ms = strtol(delay, NULL, 10);
    int first = 1;
    for (const char* key = strtok_r(NULL, " \t\n", &save); key;
         key = strtok_r(NULL, " \t\n", &save)) {
      if (!first && ms > 0) {
        wl_display_flush(display);
        sleep_ms(ms);
      }
      first = 0;
      if (type_key(key) != 0) {
        fprintf(stderr, "virtual_keyboard: no key %s\n", key);
        return 1;
      }
    }
    if (wl_display_roundtrip(display) < 0) {
      fprintf(stderr, "virtual_keyboard: the compositor went away\n");
      return 1;
    }
    printf("ok\n");
    fflush(stdout);
  }
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_roundtrip(display);
  return 0;
}
