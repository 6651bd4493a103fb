#include "terminal/terminal_keys.h"

#include <curses.h>

#include "console/console.h"

namespace kestrel {

namespace {

struct KeySequence {
  const char* bytes;
  int code;
};

// VT220, xterm (normal and application cursor mode) and rxvt forms.
constexpr KeySequence kEditingKeySequences[] = {
    {"\033[D", KEY_LEFT},  {"\033OD", KEY_LEFT},  {"\033[C", KEY_RIGHT}, {"\033OC", KEY_RIGHT},
    {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME},  {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},   {"\033OF", KEY_END},   {"\033[4~", KEY_END},  {"\033[8~", KEY_END},
    {"\033[3~", KEY_DC},   {"\033[2~", KEY_IC},
};

}  // namespace

int decodeKey(int code) {
  switch (code) {
    case '\r':
    case '\n':
    case KEY_ENTER:
      return kKeyEnter;
    case 8:
    case 127:
    case KEY_BACKSPACE:
      return kKeyBackspace;
    case KEY_LEFT: return kKeyLeft;
    case KEY_RIGHT: return kKeyRight;
    case KEY_HOME:
    case KEY_FIND:  // the VT220 key where PCs have Home
    case KEY_A1:    // keypad 7
      return kKeyHome;
    case KEY_END:
    case KEY_SELECT:  // the VT220 key where PCs have End
    case KEY_C1:      // keypad 1
      return kKeyEnd;
    case KEY_DC: return kKeyDelete;
    case KEY_IC: return kKeyInsert;
    default:
      return code >= 0 && code <= 255 ? code : kKeyUnnamed;
  }
}

void addMissingKeySequences() {
  for (const KeySequence& sequence : kEditingKeySequences) {
    if (key_defined(sequence.bytes) == 0) define_key(sequence.bytes, sequence.code);
  }
}

}  // namespace kestrel
