/*
 * Renders the message of a FileError once, at its construction, from a fixed text per cause, and
 * copies between open files through the File interface alone, so both work with any FileSystem.
 */
#include "base/file_services.h"

#include <vector>

#include "base/gbk.h"
#include "base/message.h"

namespace tavorin {

std::string_view FileCauseText(FileCause cause) {
  switch (cause) {
    case FileCause::kGeneric:
      return "在对 %1 进行访问时发生了一个不明错误。"_gbk;
    case FileCause::kNotFound:
      return "没有找到 %1。"_gbk;
    case FileCause::kBadPath:
      return "%1 中包含无效的路径。"_gbk;
    case FileCause::kTooManyOpenFiles:
      return "无法打开 %1 因为太多文件已被打开。"_gbk;
    case FileCause::kAccessDenied:
      return "对 %1 的存取被拒绝。"_gbk;
    case FileCause::kInvalidHandle:
      return "一个无效的文件柄与 %1 相关联。"_gbk;
    case FileCause::kDirectoryFull:
      return "该目录已满，无法创建 %1。"_gbk;
    case FileCause::kBadSeek:
      return "对 %1 进行查找失败。"_gbk;
    case FileCause::kHardwareIo:
      return "在存取 %1 时一个硬件输入/输出错误被报告。"_gbk;
    case FileCause::kSharingViolation:
      return "在存取 %1 时发生共享违例。"_gbk;
    case FileCause::kLockViolation:
      return "在存取 %1 时发生锁违例。"_gbk;
    case FileCause::kDiskFull:
      return "在存取 %1 时磁盘已满。"_gbk;
    case FileCause::kEndOfFile:
      return "试图越过其尾端对 %1 进行读写。"_gbk;
  }
  // Reached only by a value outside the enumerators; the call recurses once, since kGeneric
  // returns above.
  return FileCauseText(FileCause::kGeneric);
}

std::uint64_t CopyRest(File& in, File& out) {
  std::vector<char> chunk(256 * 1024);
  std::uint64_t copied = 0;
  // A read of 0 bytes ends the loop: 600 KiB goes over as 256, 256 and 88 KiB. Nothing is flushed
  // here; WriteFileFrom does that afterwards.
  while (const std::size_t n = in.Read(chunk.data(), chunk.size())) {
    out.Write(chunk.data(), n);
    copied += n;
  }
  return copied;
}

FileError::FileError(FileCause cause, std::string path) : cause_(cause), path_(std::move(path)) {
  // Uses path_, because the parameter has been moved from by now.
  message_ = Message(FileCauseText(cause), {path_});
}

}  // namespace tavorin
