// What every conversion does first, before it touches a file of the project.
#ifndef TAVORIN_APP_CONVERSION_H_
#define TAVORIN_APP_CONVERSION_H_

#include "app/project.h"
#include "tagdb/device_table.h"

namespace tavorin {

// The project directory must exist (else 请先选择应用程序目录!) and leave room for the file names
// of the project (else 应用程序目录路径过长!); then DEVICE.DRV is loaded into `devices`, empty when
// the project has none. False when an error was shown. Throws FileError.
bool BeginConversion(Workspace& workspace, DeviceTable& devices);

}  // namespace tavorin

#endif  // TAVORIN_APP_CONVERSION_H_
