// The menu bar and the accelerators of the main window, kept as data tables.
#ifndef TAVORIN_WIN32_MENU_H_
#define TAVORIN_WIN32_MENU_H_

#include <windows.h>

#include <span>
#include <string_view>

#include "win32/window_util.h"

namespace tavorin::win32 {

struct MenuRow {
  enum Kind { kCommand, kSeparator, kPopup, kPopupEnd };
  Kind kind;
  UINT id = 0;            // kCommand
  std::string_view text;  // GBK; kCommand and kPopup
};

// The main window's menu bar, left to right; a kPopup row opens a pop-up whose entries follow up
// to its kPopupEnd.
std::span<const MenuRow> MainMenuRows();

// A menu bar built from rows; an empty menu when the window system refuses one.
UniqueMenu BuildMenuBar(std::span<const MenuRow> rows);

// The standard accelerators: New, Open and Save of the empty document, the edit keys and the
// pane keys. Their commands reach nothing of the conversions.
UniqueAccel BuildAccelerators();

}  // namespace tavorin::win32

#endif  // TAVORIN_WIN32_MENU_H_
