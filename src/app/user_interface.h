// The user-interface seam: what the commands show and ask. The Windows program implements it with
// message boxes and the progress window, the console program with stderr lines and a terminal
// prompt, the tests with a recorder. Every text is GBK.
#ifndef TAVORIN_APP_USER_INTERFACE_H_
#define TAVORIN_APP_USER_INTERFACE_H_

#include <cstdint>
#include <string_view>

#include "base/file_services.h"

namespace tavorin {

// How far a conversion has come; total 0 when it is not known.
struct ProgressCount {
  std::int64_t done = 0;
  std::int64_t total = 0;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // An error: caption "错误信息", exclamation icon, OK.
  virtual void ShowError(std::string_view text) = 0;
  // A warning at the end of a command: caption "警告", exclamation icon, OK.
  virtual void ShowWarning(std::string_view text) = 0;
  // The same for a warning that is the report of a command: a front end that offers to save a
  // long one proposes `file_path` (GBK) for it.
  virtual void ShowReport(std::string_view text, std::string_view file_path) {
    (void)file_path;
    ShowWarning(text);
  }
  // The question before a database is overwritten: caption "警告", question icon, Yes and No.
  // True for Yes.
  virtual bool AskYesNo(std::string_view text) = 0;
  // The same question with a check box below it, captioned `option`; `checked` is its state,
  // unchecked when the question opens, and holds it as the user left it. A front end without
  // one asks AskYesNo and leaves `checked` as it is (the console takes the choice from its
  // options instead).
  virtual bool AskYesNoWithOption(std::string_view text, std::string_view option, bool& checked) {
    (void)option;
    (void)checked;
    return AskYesNo(text);
  }
  // A file error that ended a command: stop icon, OK, the message of the error.
  virtual void ShowFileError(const FileError& error) = 0;
  // Shows the four-line progress window, or updates its lines in place when it is open. An empty
  // text is an empty line. The count is for front ends that show one (the console).
  virtual void ShowProgress(std::string_view line1, std::string_view line2, std::string_view line3,
                            std::string_view line4, ProgressCount count) = 0;
  // False when a ShowProgress with `count` would show nothing now (a console whose stderr is no
  // terminal, or an update sooner than the screen shows one), so that a conversion need not build
  // the texts of its lines; a conversion may then leave the call out. A front end that takes
  // every update (the progress window keeps the texts of those it does not show) says true.
  virtual bool ProgressShows(ProgressCount count) {
    (void)count;
    return true;
  }
  // Closes the progress window if it is open.
  virtual void CloseProgress() = 0;
  // A notice that needs no answer, such as the one after a cancelled command: caption
  // "Tavorin", information icon, OK.
  virtual void ShowNotice(std::string_view text) = 0;
  // True once the user asked to stop the running command (the progress window's Cancel, Ctrl+C
  // at the console). The conversions ask between rows and before they put a file in place; a
  // front end that offers no way to ask says false.
  virtual bool CancelRequested() { return false; }
};

}  // namespace tavorin

#endif  // TAVORIN_APP_USER_INTERFACE_H_
