#include "win32/report_dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "base/file_replacement.h"
#include "base/wide_text.h"
#include "win32/resource.h"
#include "win32/texts.h"
#include "win32/window_util.h"

namespace tavorin::win32 {
namespace {

// Margins, the buttons' size and the gap between them, in dialog units.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
// The smallest the dialog may be made, in dialog units.
constexpr int kMinWidth = 160;
constexpr int kMinHeight = 90;

struct ReportState {
  std::string_view caption;
  std::string text;  // with CR LF line ends, as the edit shows it and the file gets it
  FileSystem& fs;
  std::string_view file_name;
  SIZE min_track{};  // in pixels, the frame included
};

// A rectangle of dialog units in pixels of this dialog.
RECT Units(HWND dialog, int left, int top, int right, int bottom) {
  RECT rect{left, top, right, bottom};
  ::MapDialogRect(dialog, &rect);
  return rect;
}

// The edit fills the dialog above the row of buttons at its bottom right.
void LayOut(HWND dialog) {
  RECT client{};
  ::GetClientRect(dialog, &client);
  // Dialog units across (left, right) and down (top, bottom) map by different factors.
  const RECT unit = Units(dialog, kMargin, kMargin, kButtonWidth, kButtonHeight);
  const int margin_x = unit.left;
  const int margin_y = unit.top;
  const int button_width = unit.right;
  const int button_height = unit.bottom;
  const int gap = Units(dialog, kButtonGap, 0, 0, 0).left;
  const int buttons_top = client.bottom - margin_y - button_height;
  HDWP defer = ::BeginDeferWindowPos(3);
  const auto place = [&](int id, int x, int y, int cx, int cy) {
    if (defer != nullptr) {
      defer = ::DeferWindowPos(defer, ::GetDlgItem(dialog, id), nullptr, x, y, std::max(cx, 0),
                               std::max(cy, 0), SWP_NOZORDER | SWP_NOACTIVATE);
    }
  };
  place(IDC_REPORT_TEXT, margin_x, margin_y, client.right - 2 * margin_x,
        buttons_top - 2 * margin_y);
  place(IDOK, client.right - margin_x - button_width, buttons_top, button_width, button_height);
  place(IDC_REPORT_SAVE, client.right - margin_x - 2 * button_width - gap, buttons_top,
        button_width, button_height);
  if (defer != nullptr) ::EndDeferWindowPos(defer);
}

// The work area of the monitor that `hwnd` (or, without one, the primary monitor) is on.
RECT WorkArea(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR monitor = ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
  if (monitor != nullptr && ::GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// Makes the dialog as tall as its text needs, within the work area, and centres it over its
// owner; every edge stays inside the work area.
void SizeToText(HWND dialog) {
  const HWND owner = ::GetWindow(dialog, GW_OWNER);
  const RECT area = WorkArea(owner != nullptr ? owner : dialog);
  const int area_width = area.right - area.left;
  const int area_height = area.bottom - area.top;

  RECT window{};
  ::GetWindowRect(dialog, &window);
  int width = std::min<int>(window.right - window.left, area_width);
  int height = window.bottom - window.top;

  // The height the text needs at the edit's width, as its own wrapping counts the lines.
  const HWND edit = ::GetDlgItem(dialog, IDC_REPORT_TEXT);
  RECT edit_rect{};
  ::GetWindowRect(edit, &edit_rect);
  const auto lines = static_cast<int>(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
  TEXTMETRICW metrics{};
  const HDC dc = ::GetDC(edit);
  const HGDIOBJ old =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0)));
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(edit, dc);
  RECT format{};
  ::SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const int needed = lines * metrics.tmHeight +
                     ((edit_rect.bottom - edit_rect.top) - (format.bottom - format.top));
  const int edit_height = edit_rect.bottom - edit_rect.top;
  if (needed > edit_height) height += needed - edit_height;
  height = std::min(height, area_height);

  RECT centre = area;
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &centre);
  }
  int x = (centre.left + centre.right - width) / 2;
  int y = (centre.top + centre.bottom - height) / 2;
  x = std::clamp<int>(x, area.left, area.right - width);
  y = std::clamp<int>(y, area.top, area.bottom - height);
  ::SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<std::wstring> AskSaveName(HWND dialog, std::string_view gbk_file_name) {
  wchar_t path[MAX_PATH] = {};
  const std::wstring initial = GbkToWide(gbk_file_name);
  initial.copy(path, std::min<std::size_t>(initial.size(), MAX_PATH - 1));
  // Two filters, each "name\0pattern\0", and the list's closing "\0".
  std::wstring filter = GbkToWide(texts::kTextFilesFilter);
  filter += L'\0';
  filter += L"*.txt";
  filter += L'\0';
  filter += GbkToWide(texts::kAllFilesFilter);
  filter += L'\0';
  filter += L"*.*";
  filter += L'\0';
  OPENFILENAMEW save{};
  save.lStructSize = sizeof save;
  save.hwndOwner = dialog;
  save.lpstrFilter = filter.c_str();
  save.lpstrFile = path;
  save.nMaxFile = MAX_PATH;
  save.lpstrDefExt = L"txt";
  save.Flags =
      OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!::GetSaveFileNameW(&save)) return std::nullopt;
  return std::wstring(path);
}

// Writes the text beside the chosen file and puts it in its place in one step.
void SaveReport(HWND dialog, const ReportState& state) {
  const std::optional<std::wstring> chosen = AskSaveName(dialog, state.file_name);
  if (!chosen) return;
  const std::optional<std::string> path = WideToGbk(*chosen);
  if (!path) {
    ErrorBox(dialog, texts::kPathNotGbk);
    return;
  }
  try {
    FileReplacement replacement(state.fs, *path + ".tmp", *path);
    replacement.file().Write(state.text);
    replacement.Commit();
  } catch (const FileError& error) {
    FileErrorBox(dialog, error.message());
  }
}

INT_PTR CALLBACK ReportProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<ReportState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      state = reinterpret_cast<ReportState*>(lparam);
      HwndSetText(dialog, state->caption);
      DialogItemSetText(dialog, IDC_REPORT_SAVE, texts::kSaveReport);
      DialogItemSetText(dialog, IDOK, texts::kOk);
      const HWND edit = ::GetDlgItem(dialog, IDC_REPORT_TEXT);
      ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
      HwndSetText(edit, state->text);
      RECT window{};
      ::GetWindowRect(dialog, &window);
      RECT client{};
      ::GetClientRect(dialog, &client);
      const RECT min = Units(dialog, 0, 0, kMinWidth, kMinHeight);
      state->min_track = {min.right + (window.right - window.left) - client.right,
                          min.bottom + (window.bottom - window.top) - client.bottom};
      SizeToText(dialog);
      LayOut(dialog);
      ::SetFocus(::GetDlgItem(dialog, IDOK));
      return FALSE;  // the focus is set: on OK, so that Enter closes and the text is not selected
    }
    case WM_SIZE:
      LayOut(dialog);
      return TRUE;
    case WM_GETMINMAXINFO:
      if (state != nullptr) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = {state->min_track.cx, state->min_track.cy};
      }
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
          ::EndDialog(dialog, IDOK);
          return TRUE;
        case IDC_REPORT_SAVE:
          if (state == nullptr || HIWORD(wparam) != BN_CLICKED) return FALSE;
          // No exception may cross the window system's frames.
          try {
            SaveReport(dialog, *state);
          } catch (const std::exception&) {
            FileErrorBox(dialog,
                         FileError(FileCause::kGeneric, std::string(state->file_name)).message());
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

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

void RunReportDialog(HWND owner, std::string_view gbk_caption, std::string_view gbk_text,
                     FileSystem& fs, std::string_view gbk_file_name) {
  ReportState state{gbk_caption, WithCrLf(gbk_text), fs, gbk_file_name};
  ::DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_REPORT), owner, ReportProc,
                    reinterpret_cast<LPARAM>(&state));
}

}  // namespace tavorin::win32
