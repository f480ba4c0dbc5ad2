// How a command of the program ends, and the dispatch that reports the file error which ends one.
#ifndef TAVORIN_APP_COMMAND_H_
#define TAVORIN_APP_COMMAND_H_

#include <exception>
#include <string_view>

#include "app/user_interface.h"
#include "base/gbk.h"
#include "base/refused_input.h"

namespace tavorin {

enum class Outcome {
  kDone,       // finished; nothing to report
  kWarned,     // finished, and a warning was shown
  kFailed,     // an error was shown
  kDeclined,   // the user answered No; nothing changed
  kCancelled,  // the user stopped it; nothing changed
};

// Thrown by a command that the user stopped, before it changed a file of the project. Whatever
// it had begun (a temporary file) is undone as the exception unwinds.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

// Throws Cancelled when the user asked to stop.
inline void StopIfCancelled(UserInterface& ui) {
  if (ui.CancelRequested()) throw Cancelled();
}

// How a command that did its work ends: kDone, or kWarned once `warning` is shown.
inline Outcome Finished(UserInterface& ui, std::string_view warning) {
  if (warning.empty()) return Outcome::kDone;
  ui.ShowWarning(warning);
  return Outcome::kWarned;
}

// The notice after a cancelled command.
inline constexpr std::string_view kCancelledNotice = "转换已取消，工程中的文件未作任何改动。"_gbk;

// Runs a command body. A FileError that ends it closes the progress window and is shown as the
// file-error message; a refused input file closes it and is shown as an error; a cancelled
// command closes it and says that nothing was changed. Whatever the body had begun (a temporary
// file, a new database) is undone as the exception unwinds.
template <typename Body>
Outcome RunCommand(UserInterface& ui, Body&& body) {
  try {
    return body();
  } catch (const FileError& error) {
    ui.CloseProgress();
    ui.ShowFileError(error);
    return Outcome::kFailed;
  } catch (const RefusedInput& error) {
    ui.CloseProgress();
    ui.ShowError(error.message());
    return Outcome::kFailed;
  } catch (const Cancelled&) {
    ui.CloseProgress();
    ui.ShowNotice(kCancelledNotice);
    return Outcome::kCancelled;
  }
}

}  // namespace tavorin

#endif  // TAVORIN_APP_COMMAND_H_
