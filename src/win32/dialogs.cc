#include "win32/dialogs.h"

#include <shlobj.h>

#include <exception>

#include "app/command.h"
#include "app/project.h"
#include "base/paths.h"
#include "base/wide_text.h"
#include "win32/resource.h"
#include "win32/texts.h"
#include "win32/window_ui.h"
#include "win32/window_util.h"

namespace tavorin::win32 {
namespace {

constexpr wchar_t kAboutIconProperty[] = L"Tavorin about icon";

// The dots per inch of the monitor the window is on (Windows 10 1607 and later), else of the
// system.
int WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  const FARPROC found = user32 != nullptr ? ::GetProcAddress(user32, "GetDpiForWindow") : nullptr;
  if (found != nullptr) {
    // Through void (*)(), the type that converts to any other function's without a warning.
    const auto get_dpi =
        reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void (*)()>(found));
    if (const UINT dpi = get_dpi(window); dpi != 0) return static_cast<int>(dpi);
  }
  const HDC dc = ::GetDC(window);
  const int dpi = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSX) : USER_DEFAULT_SCREEN_DPI;
  if (dc != nullptr) ::ReleaseDC(window, dc);
  return dpi;
}

// The application icon at 32 pixels of a display at 100 %, so many more at a higher scaling, and
// its control sized to it.
void SetAboutIcon(HWND dialog) {
  const HWND control = ::GetDlgItem(dialog, IDC_ABOUT_ICON);
  const int size = AboutIconSize(WindowDpi(dialog));
  const auto icon = static_cast<HICON>(
      ::LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
  if (control == nullptr || icon == nullptr) {
    if (icon != nullptr) ::DestroyIcon(icon);
    return;
  }
  // The icon the template loaded is the system's shared one, not to be destroyed; this one is
  // destroyed with the dialog.
  ::SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  ::SetPropW(dialog, kAboutIconProperty, icon);
  ::SetWindowPos(control, nullptr, 0, 0, size, size, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_DESTROY:
      if (const auto icon = static_cast<HICON>(::RemovePropW(dialog, kAboutIconProperty))) {
        ::DestroyIcon(icon);
      }
      return FALSE;
    case WM_INITDIALOG:
      SetAboutIcon(dialog);
      HwndSetText(dialog, texts::kAboutCaption);
      DialogItemSetText(dialog, IDC_ABOUT_TEXT, texts::kAboutText);
      DialogItemSetText(dialog, IDC_ABOUT_VERSION, texts::kAboutVersion);
      DialogItemSetText(dialog, IDOK, texts::kOk);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        ::EndDialog(dialog, LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

struct QuestionState {
  std::string_view text;
  std::string_view option;
  bool checked;
};

INT_PTR CALLBACK QuestionProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      const auto& state = *reinterpret_cast<QuestionState*>(lparam);
      HwndSetText(dialog, texts::kWarningCaption);
      ::SendDlgItemMessageW(dialog, IDC_QUESTION_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_QUESTION)), 0);
      DialogItemSetText(dialog, IDC_QUESTION_TEXT, state.text);
      DialogItemSetText(dialog, IDC_QUESTION_OPTION, state.option);
      ::CheckDlgButton(dialog, IDC_QUESTION_OPTION, state.checked ? BST_CHECKED : BST_UNCHECKED);
      DialogItemSetText(dialog, IDYES, texts::kYes);
      DialogItemSetText(dialog, IDNO, texts::kNo);
      ::SetFocus(::GetDlgItem(dialog, IDNO));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id != IDYES && id != IDNO && id != IDCANCEL) return FALSE;
      auto& state = *reinterpret_cast<QuestionState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
      state.checked = ::IsDlgButtonChecked(dialog, IDC_QUESTION_OPTION) == BST_CHECKED;
      ::EndDialog(dialog, id == IDYES ? IDYES : IDNO);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Shared between RunProjectDirDialog and the dialog procedure. The views and the file system
// reference are borrowed and must outlive the modal call; `accepted` stays empty until OK
// succeeds.
struct ProjectDirState {
  FileSystem& fs;
  std::string_view startup_directory;
  std::string_view directory;
  std::optional<std::string> accepted;
};

// OK: the text must be GBK and fit a path; then the core's checks, and TAVORIN.CFG is saved.
// A refusal leaves the dialog open with the edit's text selected.
void OnProjectDirOk(HWND dialog, ProjectDirState& state) {
  const HWND edit = ::GetDlgItem(dialog, IDC_DIRECTORY);
  // The conversion gives nullopt when the text has no GBK form, which is told apart from a text
  // that is merely too long.
  const std::optional<std::string> text = WideToGbk(HwndGetWideText(edit));
  WindowUi ui(dialog, nullptr);
  if (!text) {
    ui.ShowError(DirectoryCheckMessage(DirectoryCheck::kNotGbk));
    SelectAndFocusEdit(edit);
    return;
  }
  // The edit's limit counts UTF-16 units, not bytes: 200 Chinese characters can be typed but take
  // 400 bytes in GBK.
  if (text->size() > kMaxPathBytes) {
    MsgBox(dialog, texts::kTooManyCharacters, texts::kAppName, MB_ICONEXCLAMATION | MB_OK);
    SelectAndFocusEdit(edit);
    return;
  }
  // Declared outside the lambda because the lambda itself returns just an Outcome; the directory
  // comes out through the captured variable.
  std::optional<std::string> accepted;
  RunCommand(ui, [&] {
    accepted = SetProjectDirectory(state.fs, ui, state.startup_directory, *text);
    return accepted ? Outcome::kDone : Outcome::kFailed;
  });
  // Also reached after a file error that RunCommand has reported, so the user can correct the text
  // and try again.
  if (!accepted) {
    SelectAndFocusEdit(edit);
    return;
  }
  state.accepted = std::move(accepted);
  ::EndDialog(dialog, IDOK);
}

void OnProjectDirBrowse(HWND dialog) {
  const HWND edit = ::GetDlgItem(dialog, IDC_DIRECTORY);
  const std::optional<std::wstring> folder =
      BrowseForFolder(dialog, texts::kBrowseTitle, HwndGetWideText(edit));
  // A cancelled picker leaves the typed text as it was.
  if (!folder) return;
  // The folder is not checked here; it goes through the same checks as typed text when OK is
  // pressed.
  HwndSetWideText(edit, *folder);
  SelectAndFocusEdit(edit);
}

INT_PTR CALLBACK ProjectDirProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer; Windows sends a dialog some messages, such as
  // WM_SETFONT, before that one.
  auto* state = reinterpret_cast<ProjectDirState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      state = reinterpret_cast<ProjectDirState*>(lparam);
      HwndSetText(dialog, texts::kDirectoryCaption);
      DialogItemSetText(dialog, IDC_DIRECTORY_GROUP, texts::kDirectoryGroup);
      DialogItemSetText(dialog, IDC_BROWSE, texts::kBrowse);
      DialogItemSetText(dialog, IDOK, texts::kOk);
      DialogItemSetText(dialog, IDCANCEL, texts::kCancel);
      const HWND edit = ::GetDlgItem(dialog, IDC_DIRECTORY);
      // Typing stops at 255 characters; OK counts the bytes of the GBK text.
      ::SendMessageW(edit, EM_SETLIMITTEXT, kMaxPathBytes, 0);
      HwndSetText(edit, state->directory);
      return TRUE;  // the focus goes to the edit, the first control that takes it
    }
    case WM_COMMAND:
      if (state == nullptr) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          // No exception may cross the window system's frames: one that is not a file error
          // (RunCommand reports those) is reported like a generic file error.
          try {
            OnProjectDirOk(dialog, *state);
          } catch (const std::exception&) {
            WindowUi(dialog, nullptr)
                .ShowFileError(FileError(FileCause::kGeneric, std::string(kConfigFileName)));
          }
          return TRUE;
        case IDCANCEL:
          ::EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_BROWSE:
          if (HIWORD(wparam) == BN_CLICKED) OnProjectDirBrowse(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

int AboutIconSize(int dpi) { return ::MulDiv(32, dpi, USER_DEFAULT_SCREEN_DPI); }

void RunAboutBox(HWND owner) {
  ::DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutProc, 0);
}

std::optional<std::string> RunProjectDirDialog(HWND owner, FileSystem& fs,
                                               std::string_view startup_directory,
                                               std::string_view directory) {
  ProjectDirState state{fs, startup_directory, directory, std::nullopt};
  // The address of `state` stays valid because DialogBoxParamW returns only once the dialog has
  // ended.
  const INT_PTR result = ::DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_PROJECT_DIR),
                                           owner, ProjectDirProc, reinterpret_cast<LPARAM>(&state));
  // Covers cancelling and also a dialog that could not be created, for which the call returns 0 or
  // -1.
  if (result != IDOK) return std::nullopt;
  return std::move(state.accepted);
}

// Walks up from `path` until a directory exists, and gives an empty string when none does. With
// nothing but the root present, "D:\proj\old" becomes "D:\proj", then "D:\", which is returned. A
// path that names a file leads to the directory holding it.
std::wstring NearestExistingDirectory(std::wstring path) {
  const auto is_separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  const auto is_drive_root = [](const std::wstring& p) { return p.size() == 3 && p[1] == L':'; };
  for (;;) {
    // Without trailing separators, but for a root's own ("C:\", "\").
    while (path.size() > 1 && is_separator(path.back()) && !is_drive_root(path)) path.pop_back();
    if (path.empty()) return path;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return path;
    }
    const std::size_t cut = path.find_last_of(L"\\/");
    // A single relative name that does not exist has no parent to try.
    if (cut == std::wstring::npos) return std::wstring();
    std::wstring parent = path.substr(0, cut);
    // A bare "D:" means the current directory of that drive, not its root, so the separator is put
    // back. A path such as "\data" likewise goes up to "\".
    if (parent.empty() || (parent.size() == 2 && parent[1] == L':')) parent += L'\\';
    // Without this test the loop would not end: the parent of "D:\" is cut to "D:" and completed
    // to "D:\" again.
    if (parent == path) return std::wstring();  // a root that does not exist
    path = std::move(parent);
  }
}

namespace {

// Called by the shell while the picker is open; it sets the starting folder and keeps the status
// line in step with the selection.
int CALLBACK BrowseCallback(HWND picker, UINT message, LPARAM lparam, LPARAM data) {
  switch (message) {
    case BFFM_INITIALIZED: {
      // `data` is the directory to start at.
      const auto* start = reinterpret_cast<const std::wstring*>(data);
      // With no starting directory the picker keeps its own initial selection. The TRUE below
      // tells it that the selection is given as a path string, not as an item list.
      if (!start->empty()) {
        ::SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->c_str()));
        ::SendMessageW(picker, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(start->c_str()));
      }
      break;
    }
    case BFFM_SELCHANGED: {
      // The selected folder's path below the tree.
      wchar_t path[MAX_PATH] = {};
      // An item without a file system path clears the status line, so the path of an earlier
      // selection does not stay there.
      if (!::SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lparam), path)) path[0] = 0;
      ::SendMessageW(picker, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
      break;
    }
    default:
      break;
  }
  return 0;
}

// `path` in its full form, without the "." and ".." that a name typed into a picker may leave
// (wine's gives D:\proj\. for "." typed there); `path` itself when that fails.
std::wstring FullPath(const wchar_t* path) {
  const DWORD size = ::GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD got = ::GetFullPathNameW(path, size, full.data(), nullptr);
  if (got == 0 || got >= size) return path;
  full.resize(got);
  return full;
}

// Releases a COM interface.
template <typename Interface>
struct ComPtr {
  Interface* p = nullptr;
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p != nullptr) p->Release();
  }
};

// The folder picker of Windows Vista and later. nullopt in `chosen` when the user cancelled;
// false when that picker is not there (or fails before it is shown).
bool PickFolder(HWND owner, const std::wstring& title, const std::wstring& start,
                std::optional<std::wstring>& chosen) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.p)))) {
    return false;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog.p->GetOptions(&options)) ||
      FAILED(dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                                  FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR))) {
    return false;
  }
  dialog.p->SetTitle(title.c_str());
  if (!start.empty()) {
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(::SHCreateItemFromParsingName(start.c_str(), nullptr, IID_PPV_ARGS(&folder.p)))) {
      dialog.p->SetFolder(folder.p);
    }
  }
  // OK without a choice picks the folder shown, the one it opened at.
  const HRESULT shown = dialog.p->Show(owner);
  chosen.reset();
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return true;
  if (FAILED(shown)) return false;
  ComPtr<IShellItem> result;
  if (FAILED(dialog.p->GetResult(&result.p))) return true;
  PWSTR path = nullptr;
  if (SUCCEEDED(result.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
    chosen = FullPath(path);
  }
  ::CoTaskMemFree(path);
  return true;
}

}  // namespace

bool RunQuestionWithOption(HWND owner, std::string_view gbk_text, std::string_view gbk_option,
                           bool& checked) {
  QuestionState state{gbk_text, gbk_option, checked};
  const INT_PTR result = ::DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_QUESTION), owner,
                                           QuestionProc, reinterpret_cast<LPARAM>(&state));
  if (result != IDYES && result != IDNO) {
    // The dialog could not be made: the plain question, the box left as it was.
    return MsgBox(owner, gbk_text, texts::kWarningCaption, MB_ICONQUESTION | MB_YESNO) == IDYES;
  }
  checked = state.checked;
  return result == IDYES;
}

std::optional<std::wstring> BrowseForFolder(HWND owner, std::string_view gbk_title,
                                            const std::wstring& start) {
  const std::wstring title = GbkToWide(gbk_title);
  const std::wstring start_directory = NearestExistingDirectory(start);
  if (std::optional<std::wstring> chosen; PickFolder(owner, title, start_directory, chosen)) {
    return chosen;
  }
  // Where that picker is missing, the older one, with the tree.
  wchar_t display_name[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;  // the desktop
  info.pszDisplayName = display_name;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_STATUSTEXT;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&start_directory);
  PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
  if (chosen == nullptr) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const BOOL has_path = ::SHGetPathFromIDListW(chosen, path);
  ::CoTaskMemFree(chosen);
  if (!has_path) return std::nullopt;
  return std::wstring(path);
}

}  // namespace tavorin::win32
