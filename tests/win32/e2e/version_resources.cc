// The version resources of both programs, which Explorer shows in a file's properties: the
// version of project(VERSION), the product name and each program's description.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "e2e/driver.h"

namespace tavorin::e2e {
namespace {

// Widens each char by itself, with no decoding, so the text passed in has to be plain ASCII.
std::wstring Wide(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

void CheckVersionResource(const fs::path& exe, const std::wstring& description) {
  const std::wstring name = exe.filename().wstring();
  DWORD ignored = 0;
  std::vector<char> data(::GetFileVersionInfoSizeW(exe.c_str(), &ignored));
  // A file without a version resource gives size 0 and so an empty vector, and the check fails
  // before any load is tried. Everything below reads from data, hence the early return.
  if (!Check(!data.empty() && ::GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(data.size()),
                                                    data.data()),
             name + L" has a version resource")) {
    return;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  if (Check(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) &&
                size >= sizeof *fixed,
            name + L": its fixed part")) {
    // Each DWORD packs two 16-bit numbers: major above minor, then patch above a fourth number
    // that stays 0. Version 1.2.3 gives high 0x00010002 and low 0x00030000.
    const DWORD high = (TAVORIN_VERSION_MAJOR << 16) | TAVORIN_VERSION_MINOR;
    const DWORD low = TAVORIN_VERSION_PATCH << 16;
    Check(fixed->dwFileVersionMS == high && fixed->dwFileVersionLS == low,
          name + L": file version");
    Check(fixed->dwProductVersionMS == high && fixed->dwProductVersionLS == low,
          name + L": product version");
  }
  // The texts of the Chinese (Simplified) block, in UTF-16.
  const auto text = [&](const wchar_t* key) -> std::wstring {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + key;
    wchar_t* value = nullptr;
    if (!::VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &size)) {
      // A missing string becomes a visible text, so the comparison fails with something to show
      // and no null pointer is read.
      return L"<none>";
    }
    return value;
  };
  CheckEq(text(L"ProductName"), L"Tavorin", name + L": ProductName");
  CheckEq(text(L"CompanyName"), Wide(TAVORIN_AUTHORS), name + L": CompanyName");
  CheckEq(text(L"LegalCopyright"), Wide(TAVORIN_COPYRIGHT), name + L": LegalCopyright");
  CheckEq(text(L"ProductVersion"), Wide(TAVORIN_VERSION), name + L": ProductVersion");
  CheckEq(text(L"FileVersion"), Wide(TAVORIN_VERSION), name + L": FileVersion");
  CheckEq(text(L"FileDescription"), description, name + L": FileDescription");
  // The expected value is the file's name on disk, so a renamed program does not pass.
  CheckEq(text(L"OriginalFilename"), name, name + L": OriginalFilename");
}

}  // namespace

void VersionResources(const Paths& paths) {
  BeginScenario(L"version");
  CheckVersionResource(paths.exe, L"变量数据库转换");
  // The command-line program is looked for in the same directory as the first one.
  CheckVersionResource(paths.exe.parent_path() / L"tavorin-cli.exe", L"变量数据库转换（命令行）");
}

}  // namespace tavorin::e2e
