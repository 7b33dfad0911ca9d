// The node build's answer to "is this descriptor a terminal": node's own. emscripten answers yes
// for the standard streams whatever they lead to, so the bot's progress bar (shown only on a
// terminal) went into pipes and log files.
#include <emscripten.h>

EM_JS(int, huddle_node_isatty, (int fd), {
  try {
    return require('tty').isatty(fd) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

extern "C" int isatty(int fd) {
    return huddle_node_isatty(fd);
}
