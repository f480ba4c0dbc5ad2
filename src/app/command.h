// How a command of the program ends, and the dispatch that reports the file error which ends one.
#ifndef TAVORIN_APP_COMMAND_H_
#define TAVORIN_APP_COMMAND_H_

#include "app/user_interface.h"

namespace tavorin {

enum class Outcome {
  kDone,      // finished; nothing to report
  kWarned,    // finished, and a warning was shown
  kFailed,    // an error was shown
  kDeclined,  // the user answered No; nothing changed
};

// Runs a command body. A FileError that ends it closes the progress window and is shown as the
// file-error message.
template <typename Body>
Outcome RunCommand(UserInterface& ui, Body&& body) {
  try {
    return body();
  } catch (const FileError& error) {
    ui.CloseProgress();
    ui.ShowFileError(error);
    return Outcome::kFailed;
  }
}

}  // namespace tavorin

#endif  // TAVORIN_APP_COMMAND_H_
