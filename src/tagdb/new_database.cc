#include "tagdb/new_database.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/gbk.h"
#include "base/little_endian.h"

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

// Copies the text without a NUL; the zero bytes that MakeSlotImage starts from end it.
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

// The fresh system area: the header with nextIndex 26 and its signature, the 26 system variables
// and the 22 free slots.
void FreshSystemArea(std::uint8_t* area) {
  // The signature block fills the start of the place that slot 0 would have, which is why the
  // slots below count from 1 and slot k starts at k * kSlotSize.
  const SignatureBlock signature = MakeSignatureBlock();
  std::copy(signature.begin(), signature.end(), area);
  for (int slot = 1; slot <= kSystemVariables; ++slot) {
    const SystemVariable& variable = kSystemVariableTable[slot - 1];
    // Discrete variables get access mode 0 and the integer, message and special ones 1: slot 2
    // gets 0, slot 1 gets 1.
    const std::int32_t access_mode = variable.type == kSystemDiscreteType ? 0 : 1;
    // The "$" is a single byte in GBK, so substr(1) cuts on a character boundary.
    const SlotImage image =
        MakeSlotImage(slot, variable.type, variable.name, variable.name.substr(1), access_mode);
    std::copy(image.begin(), image.end(), area + slot * kSlotSize);
  }
  // All free slots share one image, so they also share the id kFreeSlotId; their slot number is
  // not stored in them.
  const SlotImage free_slot =
      MakeSlotImage(kFreeSlotId, kSystemDiscreteType, "$", "系统保留变量"_gbk, 1);
  for (int slot = kSystemVariables + 1; slot < kSystemSlots; ++slot) {
    std::copy(free_slot.begin(), free_slot.end(), area + slot * kSlotSize);
  }
}

}  // namespace

bool IsSystemVariableName(std::string_view name) {
  for (const SystemVariable& variable : kSystemVariableTable) {
    if (variable.name == name) return true;
  }
  return false;
}

NewDatabase::NewDatabase(File& out, File* previous)
    : out_(out), gathered_(new TagRecord[kChunkRecords]) {
  std::vector<std::uint8_t> area(kUserAreaOffset, 0);
  if (previous != nullptr && HasValidSignature(*previous)) {
    previous->Seek(0);
    previous->Read(area.data(), area.size());  // a shorter file leaves zero bytes behind it
  } else {
    FreshSystemArea(area.data());
  }
  EncodeInt32(area.data() + kNextIndexOffset, kFirstUserIndex);
  out_.Seek(0);
  out_.Write(area.data(), area.size());
}

void NewDatabase::Append(TagRecord& record) {
  // The id, and the next index after this record, stay within 32 bits.
  assert(next_index_ < std::numeric_limits<std::int32_t>::max() - (kFirstUserId - kFirstUserIndex));
  record.SetInt(field::kId, next_index_ - kFirstUserIndex + kFirstUserId);
  TagRecord& gathered = gathered_[gathered_count_];
  if (&record != &gathered) gathered = record;
  ++gathered_count_;
  ++next_index_;
  if (gathered_count_ == kChunkRecords) WriteGathered();
}

void NewDatabase::WriteGathered() {
  if (gathered_count_ == 0) return;
  // The records lie one behind the other, each its kSize bytes and nothing else.
  static_assert(sizeof(TagRecord) == TagRecord::kSize);
  static_assert(std::is_trivially_copyable_v<TagRecord>);
  out_.Write(gathered_.get(), gathered_count_ * sizeof(TagRecord));
  gathered_count_ = 0;
}

void NewDatabase::Finish() {
  // Must come before the Seek below, because the gathered records go to the current file position,
  // right behind those already written. After three records the index stored is 26 + 3 = 29.
  WriteGathered();
  std::uint8_t bytes[4];
  EncodeInt32(bytes, next_index_);
  out_.Seek(kNextIndexOffset);
  out_.Write(bytes, sizeof bytes);
}

}  // namespace tavorin
