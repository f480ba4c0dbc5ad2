// Generated projects for the benchmark: a TAGNAME.DB of n tags and a DEVICE.DRV, as a plant's
// engineers would have them.
#ifndef TAVORIN_BENCH_BENCH_PROJECT_H_
#define TAVORIN_BENCH_BENCH_PROJECT_H_

#include <cstdint>
#include <string>

#include "base/file_services.h"

namespace tavorin::bench {

// Writes DEVICE.DRV (devices of kind 7 and of other kinds, Chinese names) and TAGNAME.DB with
// `tags` user records into `directory`, replacing what is there. The records come in runs of one
// type, all ten user types in turn, with Chinese names and descriptions, I/O tags on the devices
// of the table, some piecewise-linear conversions and some texts that the CSV has to quote. The
// record ids count from 101 and skip the free-slot id, so any number of tags can be written, also
// more than an import can make. The database is written directly, through one buffer, and is the
// same for the same `tags`. Throws FileError.
void WriteProject(FileSystem& fs, const std::string& directory, std::int64_t tags);

}  // namespace tavorin::bench

#endif  // TAVORIN_BENCH_BENCH_PROJECT_H_
