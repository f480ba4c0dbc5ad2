#include "tagdb/new_database.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <string_view>

#include "base/gbk.h"
#include "tagdb/coding.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

struct SystemVariable {
  std::int32_t type;
  std::string_view name;  // the description is the name without its "$"
};

// Slot k (1 to 26) holds the variable kSystemVariableTable[k - 1] with the id k.
constexpr SystemVariable kSystemVariableTable[kSystemVariables] = {
    {kSystemIntegerType, "$访问级别"_gbk},           // 1
    {kSystemDiscreteType, "$配置用户"_gbk},          // 2
    {kSystemMessageType, "$用户名"_gbk},             // 3
    {kSystemDiscreteType, "$用户登录"_gbk},          // 4
    {kSystemDiscreteType, "$密码输入"_gbk},          // 5
    {kSystemDiscreteType, "$改变密码"_gbk},          // 6
    {kSystemIntegerType, "$日期"_gbk},               // 7
    {kSystemMessageType, "$日期信息"_gbk},           // 8
    {kSystemIntegerType, "$年"_gbk},                 // 9
    {kSystemIntegerType, "$月"_gbk},                 // 10
    {kSystemIntegerType, "$日"_gbk},                 // 11
    {kSystemIntegerType, "$时间"_gbk},               // 12
    {kSystemMessageType, "$时间信息"_gbk},           // 13
    {kSystemIntegerType, "$时"_gbk},                 // 14
    {kSystemIntegerType, "$分"_gbk},                 // 15
    {kSystemIntegerType, "$秒"_gbk},                 // 16
    {kSystemIntegerType, "$毫秒"_gbk},               // 17
    {kSystemDiscreteType, "$历史记录"_gbk},          // 18
    {kSystemDiscreteType, "$报警记录"_gbk},          // 19
    {kSystemDiscreteType, "$新报警"_gbk},            // 20
    {kSystemIntegerType, "$垂直坐标"_gbk},           // 21
    {kSystemIntegerType, "$水平坐标"_gbk},           // 22
    {kSystemIntegerType, "$双机热备"_gbk},           // 23
    {kSystemDiscreteType, "$启动高速命令语言"_gbk},  // 24
    {kSystemSpecialType, "$系统"_gbk},               // 25
    {kSystemIntegerType, "$用户菜单"_gbk},           // 26
};

using SlotImage = std::array<std::uint8_t, kSlotSize>;

void PutText(SlotImage& image, Field f, std::string_view text) {
  // The texts are the fixed ones above, each well inside its field.
  assert(text.size() < f.width);
  std::copy(text.begin(), text.end(), image.begin() + f.offset);
}

// A system slot: every byte the arguments do not set is zero, the initial values included.
SlotImage MakeSlotImage(std::int32_t id, std::int32_t type, std::string_view name,
                        std::string_view description, std::int32_t access_mode) {
  SlotImage image{};
  EncodeInt32(image.data() + field::kId.offset, id);
  EncodeInt32(image.data() + field::kType.offset, type);
  PutText(image, field::kName, name);
  PutText(image, field::kDescription, description);
  EncodeInt32(image.data() + field::kAccessMode.offset, access_mode);
  return image;
}

void WriteAt(File& file, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  file.Seek(offset);
  file.Write(data, size);
}

void WriteNextIndex(File& file, std::int32_t next_index) {
  std::uint8_t bytes[4];
  EncodeInt32(bytes, next_index);
  WriteAt(file, kNextIndexOffset, bytes, sizeof bytes);
}

void WriteFreshDatabase(File& file) {
  // The header slot goes first without its signature: until the signature block is written at
  // the very end, the file fails the signature test and a later import starts afresh.
  SlotImage header{};
  EncodeInt32(header.data() + kNextIndexOffset, kFirstUserIndex);
  WriteAt(file, 0, header.data(), header.size());
  for (int slot = 1; slot <= kSystemVariables; ++slot) {
    const SystemVariable& variable = kSystemVariableTable[slot - 1];
    const std::int32_t access_mode = variable.type == kSystemDiscreteType ? 0 : 1;
    const SlotImage image =
        MakeSlotImage(slot, variable.type, variable.name, variable.name.substr(1), access_mode);
    WriteAt(file, static_cast<std::uint64_t>(slot) * kSlotSize, image.data(), image.size());
  }
  const SlotImage free_slot =
      MakeSlotImage(kFreeSlotId, kSystemDiscreteType, "$", "系统保留变量"_gbk, 1);
  for (int slot = kSystemVariables + 1; slot < kSystemSlots; ++slot) {
    WriteAt(file, static_cast<std::uint64_t>(slot) * kSlotSize, free_slot.data(), free_slot.size());
  }
  file.SetLength(kUserAreaOffset);
  const SignatureBlock signature = MakeSignatureBlock();
  WriteAt(file, 0, signature.data(), signature.size());
}

}  // namespace

void InitDatabase(FileSystem& fs, const std::string& path) {
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kKeep);
  if (HasValidSignature(*file)) {
    // The header first: cut or not, the file then counts no user record.
    WriteNextIndex(*file, kFirstUserIndex);
    file->SetLength(kUserAreaOffset);
  } else {
    WriteFreshDatabase(*file);
  }
  file->Close();
}

void AppendRecord(FileSystem& fs, const std::string& path, std::int32_t index, TagRecord& record) {
  assert(index >= kFirstUserIndex);
  // In 64 bits, so that no int32 arithmetic can overflow; the fields keep the low 32 bits.
  const std::int64_t id = std::int64_t{index} - kFirstUserIndex + kFirstUserId;
  record.SetInt(field::kId, static_cast<std::int32_t>(id));
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kKeep);
  WriteAt(*file, UserRecordOffset(index), record.data(), TagRecord::kSize);
  WriteNextIndex(*file, static_cast<std::int32_t>(std::int64_t{index} + 1));
  file->Close();
}

}  // namespace tavorin
