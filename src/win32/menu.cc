/*
 * Turns two constant tables into the main window's menu bar and accelerator table. BuildMenuBar
 * creates an empty bar and hands it to AppendRows, which walks the flat list of rows once and
 * calls itself for the rows between a kPopup and its kPopupEnd. Both builders return the handle in
 * an owning wrapper.
 */
#include "win32/menu.h"

#include <vector>

#include "base/wide_text.h"
#include "win32/resource.h"
#include "win32/texts.h"

namespace tavorin::win32 {
namespace {

// The rows stand in the order of the bar, and every kPopup needs its kPopupEnd: without one, the
// rows that follow would land inside the pop-up.
constexpr MenuRow kMainMenu[] = {
    {MenuRow::kCommand, ID_SET_DIRECTORY, texts::kMenuSetDirectory},
    {MenuRow::kCommand, ID_BLANK, ""},
    {MenuRow::kPopup, 0, texts::kMenuOptions},
    {MenuRow::kCommand, ID_EXPORT, texts::kMenuExport},
    {MenuRow::kSeparator, 0, ""},
    {MenuRow::kCommand, ID_IMPORT, texts::kMenuImport},
    {MenuRow::kSeparator, 0, ""},
    {MenuRow::kCommand, ID_EXPORT_WORKBOOK, texts::kMenuExportWorkbook},
    {MenuRow::kSeparator, 0, ""},
    {MenuRow::kCommand, ID_IMPORT_WORKBOOK, texts::kMenuImportWorkbook},
    {MenuRow::kSeparator, 0, ""},
    {MenuRow::kCommand, ID_MERGE, texts::kMenuMerge},
    {MenuRow::kCommand, ID_MERGE_WORKBOOK, texts::kMenuMergeWorkbook},
    {MenuRow::kSeparator, 0, ""},
    {MenuRow::kCommand, ID_CHECK, texts::kMenuCheck},
    {MenuRow::kCommand, ID_CHECK_WORKBOOK, texts::kMenuCheckWorkbook},
    {MenuRow::kSeparator, 0, ""},
    {MenuRow::kCommand, ID_RESTORE, texts::kMenuRestore},
    {MenuRow::kPopupEnd, 0, ""},
    {MenuRow::kSeparator, 0, ""},
    {MenuRow::kPopup, 0, texts::kMenuAbout},
    {MenuRow::kCommand, ID_APP_ABOUT, texts::kMenuAboutTavorin},
    {MenuRow::kPopupEnd, 0, ""},
    {MenuRow::kCommand, ID_APP_EXIT, texts::kMenuExit},
};

// With FVIRTKEY the key is a virtual-key code, so a letter must stand as its capital.
constexpr ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},       {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},      {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},       {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},     {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},   {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE}, {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
};

// Appends rows to `menu` up to the end of its level; returns the index after the last one used.
std::size_t AppendRows(HMENU menu, std::span<const MenuRow> rows, std::size_t at) {
  while (at < rows.size()) {
    const MenuRow& row = rows[at++];
    switch (row.kind) {
      case MenuRow::kCommand:
        ::AppendMenuW(menu, MF_STRING, row.id, GbkToWide(row.text).c_str());
        break;
      case MenuRow::kSeparator:
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case MenuRow::kPopup: {
        UniqueMenu popup(::CreatePopupMenu());
        // The recursion runs even when no pop-up could be created, so that its rows are used up
        // and do not land in the parent menu. For the first pop-up of kMainMenu, at index 2, it
        // starts at 3 and returns 19, the index after its kPopupEnd.
        at = AppendRows(popup.get(), rows, at);
        // The bar owns the pop-up once it is appended.
        if (popup && ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup.get()),
                                   GbkToWide(row.text).c_str())) {
          popup.release();
        }
        break;
      }
      case MenuRow::kPopupEnd:
        return at;
    }
  }
  return at;
}

}  // namespace

std::span<const MenuRow> MainMenuRows() { return kMainMenu; }

UniqueMenu BuildMenuBar(std::span<const MenuRow> rows) {
  UniqueMenu bar(::CreateMenu());
  if (bar) AppendRows(bar.get(), rows, 0);
  return bar;
}

UniqueAccel BuildAccelerators() {
  // CreateAcceleratorTableW takes a pointer to non-const entries, hence the copy of the constant
  // table.
  std::vector<ACCEL> table(std::begin(kAccelerators), std::end(kAccelerators));
  return UniqueAccel(::CreateAcceleratorTableW(table.data(), static_cast<int>(table.size())));
}

}  // namespace tavorin::win32
