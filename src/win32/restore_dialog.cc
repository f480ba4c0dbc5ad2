/*
 * Lists database generations in a modal dialog and returns the number of the one picked.
 * RunRestoreDialog passes the address of a RestoreState on its stack to the dialog; RestoreProc
 * stores it in DWLP_USER at WM_INITDIALOG and later messages read it from there. RestoreRow
 * formats the rows, and Accept records the choice before it ends the dialog. The number 0 stands
 * for no choice throughout.
 */
#include "win32/restore_dialog.h"

#include <algorithm>
#include <iterator>

#include "base/wide_text.h"
#include "win32/resource.h"
#include "win32/texts.h"
#include "win32/window_util.h"

namespace tavorin::win32 {
namespace {

// The list's tab stops, in dialog units from its left edge: they match the headings above it
// (tavorin.rc).
constexpr int kTabStops[] = {26, 108, 148};

// Holds the vector by reference: the caller's list must stay alive and unchanged while the dialog
// runs, because list positions index into it.
struct RestoreState {
  const std::vector<GenerationInfo>& generations;
  int chosen = 0;
};

// The generation chosen in the list; 0 when none is.
int Chosen(HWND dialog, const RestoreState& state) {
  const auto at = ::SendDlgItemMessageW(dialog, IDC_RESTORE_LIST, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives LB_ERR, which is -1, when no row is selected; it must be caught before the
  // cast makes it a huge unsigned index.
  if (at < 0 || static_cast<std::size_t>(at) >= state.generations.size()) return 0;
  return state.generations[static_cast<std::size_t>(at)].number;
}

void Accept(HWND dialog, RestoreState& state) {
  state.chosen = Chosen(dialog, state);
  // Without a selection the dialog stays open.
  if (state.chosen != 0) ::EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK RestoreProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer; a dialog can receive messages before that.
  auto* state = reinterpret_cast<RestoreState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      state = reinterpret_cast<RestoreState*>(lparam);
      HwndSetText(dialog, texts::kRestoreCaption);
      DialogItemSetText(dialog, IDC_RESTORE_NUMBER, texts::kRestoreNumber);
      DialogItemSetText(dialog, IDC_RESTORE_TIME, texts::kRestoreTime);
      DialogItemSetText(dialog, IDC_RESTORE_TAGS, texts::kRestoreTags);
      DialogItemSetText(dialog, IDC_RESTORE_COMMAND, texts::kRestoreCommand);
      DialogItemSetText(dialog, IDOK, texts::kRestore);
      DialogItemSetText(dialog, IDCANCEL, texts::kCancel);
      const HWND list = ::GetDlgItem(dialog, IDC_RESTORE_LIST);
      INT stops[std::size(kTabStops)];
      std::copy(std::begin(kTabStops), std::end(kTabStops), stops);
      ::SendMessageW(list, LB_SETTABSTOPS, std::size(stops), reinterpret_cast<LPARAM>(stops));
      // Rows go in vector order and Chosen uses a row's position as the vector index, so the list
      // box must not sort them.
      for (const GenerationInfo& generation : state->generations) {
        const std::wstring row = GbkToWide(RestoreRow(generation));
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
      }
      ::SendMessageW(list, LB_SETCURSEL, 0, 0);
      ::SetFocus(list);
      return FALSE;  // the focus is on the list, so that the arrow keys choose
    }
    case WM_COMMAND:
      if (state == nullptr) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          Accept(dialog, *state);
          return TRUE;
        case IDCANCEL:
          ::EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_RESTORE_LIST:
          if (HIWORD(wparam) == LBN_DBLCLK) Accept(dialog, *state);
          // LB_SETCURSEL sends no LBN_SELCHANGE, so this runs for the user's changes and not for
          // the initial selection.
          if (HIWORD(wparam) == LBN_SELCHANGE) {
            ::EnableWindow(::GetDlgItem(dialog, IDOK), Chosen(dialog, *state) != 0);
          }
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

// Generation 3, valid, with 120 tags and no readable time, gives "3", kUnknown, "120" and the
// command text, separated by tabs.
std::string RestoreRow(const GenerationInfo& generation) {
  std::string row = std::to_string(generation.number);
  row += '\t';
  const std::string time = StampTimeText(generation.stamp);
  row += time.empty() ? texts::kUnknown : std::string_view(time);
  row += '\t';
  row += generation.valid ? std::to_string(generation.tags) : std::string(texts::kDamaged);
  row += '\t';
  row += StampCommandText(generation.stamp);
  return row;
}

std::optional<int> RunRestoreDialog(HWND owner, const std::vector<GenerationInfo>& generations) {
  RestoreState state{generations};
  const INT_PTR result = ::DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_RESTORE), owner,
                                           RestoreProc, reinterpret_cast<LPARAM>(&state));
  // DialogBoxParamW returns 0 or -1 when it fails, so a dialog that could not be shown counts as
  // cancelled too.
  if (result != IDOK || state.chosen == 0) return std::nullopt;
  return state.chosen;
}

}  // namespace tavorin::win32
