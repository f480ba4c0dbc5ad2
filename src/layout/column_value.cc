#include "layout/column_value.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/gbk.h"
#include "base/short_text.h"
#include "layout/column_tables.h"
#include "layout/parse.h"

namespace tavorin {
namespace {

constexpr std::string_view kYesNo[] = {"是"_gbk, "否"_gbk};

void AddChoices(const Enumeration& e, std::vector<std::string_view>& words) {
  for (const CodeText& c : e.codes) {
    if (std::find(words.begin(), words.end(), c.text) == words.end()) words.push_back(c.text);
  }
  if (std::find(words.begin(), words.end(), e.other_text) == words.end()) {
    words.push_back(e.other_text);
  }
}

std::int32_t ConversionModeCode(std::string_view text) {
  for (std::int32_t code = 0; code < kPiecewiseLinear; ++code) {
    if (SameText(text, ConversionModeText(code))) return code;
  }
  return 0;
}

std::size_t SetLongText(const Column& column, const Field& f, std::string_view text,
                        TagRecord& record, FillResult& result);

// Stores `text` in the field `f`, and adds to `result` what the field could not keep of it.
// Returns the length of the text that the field holds now (TagRecord::Text).
[[gnu::always_inline]] inline std::size_t SetText(const Column& column, const Field& f,
                                                  std::string_view text, TagRecord& record,
                                                  FillResult& result) {
  // What the field keeps: the text as far as it fits, up to a NUL. A text that fits is checked as
  // stored, behind it its NUL, in whole words where they lie within the record.
  if (text.size() < f.width && f.offset + text.size() + 8 <= TagRecord::kSize) {
    std::uint8_t* const stored = record.data() + f.offset;  // as TagRecord::SetText stores it
    CopyText(stored, text.data(), text.size());
    stored[text.size()] = 0;
    const GbkCheck check = CheckGbkUpToNul(reinterpret_cast<const char*>(stored));
    if (!check.valid) result.not_gbk.Add(column.header);
    if (check.length < text.size()) result.nul_cut.Add(column.header);
    return check.length;
  }
  return SetLongText(column, f, text, record, result);
}

// SetText for a text that does not fit or that lies at the end of the record.
[[gnu::noinline]] std::size_t SetLongText(const Column& column, const Field& f,
                                          std::string_view text, TagRecord& record,
                                          FillResult& result) {
  std::string_view kept = text;
  if (!record.SetText(f, text)) {
    result.cut.Add(column.header);
    kept = GbkCutToBytes(text, f.width - 1u);
  }
  std::size_t length = 0;
  if (!IsGbkUpToNul(kept, length)) result.not_gbk.Add(column.header);
  if (length < kept.size()) result.nul_cut.Add(column.header);
  return length;
}

// An empty text (a blank cell, a column that a short row lacks) gives the column's default
// without a word, as it always has; any other text that the column cannot take is reported.
void Report(FillResult& result, FallbackKind kind, const Column& column, std::string_view text) {
  if (result.fallbacks != nullptr && !text.empty()) result.fallbacks->Take(kind, column, text);
}

// Stores the code of `text` in `e` (as e.CodeOf), reporting a text that is no word of `e`. The
// words are short: compared here without calls.
void StoreCode(const Column& column, Field f, const Enumeration& e, std::string_view text,
               TagRecord& record, FillResult& result) {
  for (const CodeText& c : e.codes) {
    if (SameText(c.text, text)) {
      record.SetInt(f, c.code);
      return;
    }
  }
  record.SetInt(f, e.other_code);
  if (!SameText(text, e.other_text)) Report(result, FallbackKind::kNotChoice, column, text);
}

// Reports a number column's text that the reading did not take whole.
void CheckNumber(const Column& column, std::string_view text, const PrefixRead& read,
                 FillResult& result) {
  if (read.out_of_range) {
    Report(result, FallbackKind::kOutOfRange, column, text);
  } else if (read.end == 0) {
    // The empty text is the number 0, as a blank cell is.
    if (text.find_first_not_of(" \t\n\v\f\r") != std::string_view::npos) {
      Report(result, FallbackKind::kNotNumber, column, text);
    }
  } else if (!ReadWhole(text, read)) {
    Report(result, FallbackKind::kNumberPrefix, column, text);
  }
}

// The fillings of FillColumn, each a function of the same arguments, inlined into the loop of
// FillColumns: a row's columns are filled without a call for each.
using DeviceTableRef = const DeviceTable&;

[[gnu::always_inline]] inline void FillText(const Column& column, std::string_view text,
                                            DeviceTableRef, TagRecord& record, FillResult& result) {
  SetText(column, column.field, text, record, result);
}

[[gnu::always_inline]] inline void FillDeviceName(const Column& column, std::string_view text,
                                                  DeviceTableRef devices, TagRecord& record,
                                                  FillResult& result) {
  SetText(column, column.field, text, record, result);
  if (const auto kind = devices.FindDeviceKind(record.Text(column.field))) {
    record.SetInt(field::kDeviceKind, *kind);
  } else if (!text.empty()) {
    Report(result, FallbackKind::kUnknownDevice, column, text);
  }
}

[[gnu::always_inline]] inline void FillRegisterName(const Column& column, std::string_view text,
                                                    DeviceTableRef, TagRecord& record,
                                                    FillResult& result) {
  SetText(column, RegisterField(record), text, record, result);
}

[[gnu::always_inline]] inline void FillInteger(const Column& column, std::string_view text,
                                               DeviceTableRef, TagRecord& record,
                                               FillResult& result) {
  PrefixRead read;
  record.SetInt(column.field, ParseIntegerPrefix(text, &read));
  if (!ReadWhole(text, read) || read.out_of_range) CheckNumber(column, text, read, result);
}

[[gnu::always_inline]] inline void FillReal(const Column& column, std::string_view text,
                                            DeviceTableRef, TagRecord& record, FillResult& result) {
  PrefixRead read;
  record.SetReal(column.field, ParseRealPrefix(text, &read));
  if (!ReadWhole(text, read) || read.out_of_range) CheckNumber(column, text, read, result);
}

[[gnu::always_inline]] inline void FillInitialNumber(const Column& column, std::string_view text,
                                                     DeviceTableRef, TagRecord& record,
                                                     FillResult& result) {
  PrefixRead integer_read;
  PrefixRead real_read;
  record.SetInt(field::kInitialInteger, ParseIntegerPrefix(text, &integer_read));
  record.SetReal(field::kInitialReal, ParseRealPrefix(text, &real_read));
  if (!ReadWhole(text, integer_read) || integer_read.out_of_range || real_read.out_of_range) {
    // The column shows the integer in integer types and the real in real types.
    const bool real = LayoutOf(static_cast<TagType>(record.Int(field::kType))).real_numbers;
    CheckNumber(column, text, real ? real_read : integer_read, result);
  }
}

// One of two words: the first stores 1, anything else 0, and is reported unless it is the second.
inline void StoreOneOfTwo(const Column& column, std::string_view text, std::string_view one,
                          std::string_view zero, TagRecord& record, FillResult& result) {
  if (SameText(text, one)) {
    record.SetInt(column.field, 1);
  } else {
    record.SetInt(column.field, 0);
    if (!SameText(text, zero)) Report(result, FallbackKind::kNotChoice, column, text);
  }
}

[[gnu::always_inline]] inline void FillYesNo(const Column& column, std::string_view text,
                                             DeviceTableRef, TagRecord& record,
                                             FillResult& result) {
  StoreOneOfTwo(column, text, kYesNo[0], kYesNo[1], record, result);
}

[[gnu::always_inline]] inline void FillOneZero(const Column& column, std::string_view text,
                                               DeviceTableRef, TagRecord& record,
                                               FillResult& result) {
  StoreOneOfTwo(column, text, "1", "0", record, result);
}

[[gnu::always_inline]] inline void FillEnumeration(const Column& column, std::string_view text,
                                                   DeviceTableRef, TagRecord& record,
                                                   FillResult& result) {
  StoreCode(column, column.field, *column.enumeration, text, record, result);
}

[[gnu::always_inline]] inline void FillDataType(const Column& column, std::string_view text,
                                                DeviceTableRef, TagRecord& record,
                                                FillResult& result) {
  StoreCode(column, column.field, enumeration::DataTypeFor(record.Int(field::kDeviceKind)), text,
            record, result);
}

[[gnu::always_inline]] inline void FillConversionMode(const Column& column, std::string_view text,
                                                      DeviceTableRef, TagRecord& record,
                                                      FillResult& result) {
  if (StartsWithText(text, PiecewisePrefix())) {
    record.SetInt(column.field, kPiecewiseLinear);
    SetText(column, field::kPiecewiseText, text.substr(PiecewisePrefix().size()), record, result);
  } else {
    const std::int32_t code = ConversionModeCode(text);
    record.SetInt(column.field, code);
    if (code == 0 && !SameText(text, ConversionModeText(0))) {
      Report(result, FallbackKind::kNotChoice, column, text);
    }
  }
}

}  // namespace

ValueWords::ValueWords() {
  for (int t = 0; t < kUserTagTypes; ++t) Word(TagTypeText(static_cast<TagType>(t)));
  yes_ = Word(kYesNo[0]);
  no_ = Word(kYesNo[1]);
  for (std::int32_t code = 0; code < kPiecewiseLinear; ++code) {
    conversion_words_[code] = Word(ConversionModeText(code));
    conversion_modes_.push_back(ConversionModeText(code));
  }
  conversion_words_[kPiecewiseLinear] = Word(PiecewisePrefix());
  conversion_modes_.push_back(PiecewisePrefix());
  MakeSet(enumeration::kDataTypeKind7);
  MakeSet(enumeration::kDataTypeOther);
  AddChoices(enumeration::kDataTypeKind7, data_types_);
  AddChoices(enumeration::kDataTypeOther, data_types_);
  for (int t = 0; t < kUserTagTypes; ++t) {
    for (const Column& column : LayoutOf(static_cast<TagType>(t)).columns) {
      if (column.enumeration != nullptr && FindSet(*column.enumeration) == nullptr) {
        MakeSet(*column.enumeration);
      }
    }
  }
  // Made once the sets stay where they are.
  for (int t = 0; t < kUserTagTypes; ++t) {
    for (const Column& column : LayoutOf(static_cast<TagType>(t)).columns) {
      column_sets_[t].push_back(column.enumeration != nullptr ? FindSet(*column.enumeration)
                                                              : nullptr);
    }
  }
}

std::uint32_t ValueWords::Word(std::string_view text) {
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (words_[i] == text) return static_cast<std::uint32_t>(i);
  }
  words_.push_back(text);
  return static_cast<std::uint32_t>(words_.size() - 1);
}

constexpr std::uint32_t kMaxDirectCode = 4096;

void ValueWords::MakeSet(const Enumeration& e) {
  Set set{&e, {}, Word(e.other_text), {}, {}};
  for (const CodeText& c : e.codes) set.codes.push_back(Word(c.text));
  AddChoices(e, set.choices);
  // The first listed text of a code is its word.
  for (std::size_t i = e.codes.size(); i-- > 0;) {
    const auto code = static_cast<std::uint32_t>(e.codes[i].code);
    if (code >= kMaxDirectCode) continue;  // found by the search
    if (set.direct.size() <= code) set.direct.resize(code + 1, set.other);
    set.direct[code] = set.codes[i];
  }
  sets_.push_back(std::move(set));
}

const ValueWords::Set* ValueWords::FindSet(const Enumeration& e) const {
  for (const Set& set : sets_) {
    if (set.enumeration == &e) return &set;
  }
  return nullptr;
}

const ValueWords& TheValueWords() {
  static const ValueWords words;
  return words;
}

namespace {

// Makes the ColumnValue of what VisitValue gives, in place.
struct ValueMaker {
  const ValueWords& words;
  ColumnValue& value;

  void Text(std::string_view prefix, std::string_view text) {
    value.prefix = prefix;
    value.text = text;
  }
  void TextField(const TagRecord& record, Field f) { value.text = record.Text(f); }
  void Word(std::uint32_t word) {
    value.kind = ColumnValue::Kind::kWord;
    value.text = words.words()[word];
    value.word = word;
  }
  void Integer(std::int32_t integer) { Number(ColumnValue::Kind::kInteger).integer = integer; }
  void Flag(std::int32_t flag) { Number(ColumnValue::Kind::kFlag).integer = flag; }
  void Real(float real) { Number(ColumnValue::Kind::kReal).real = real; }
  void WholeNumber(float real) { Number(ColumnValue::Kind::kWholeNumber).real = real; }
  ColumnValue& Number(ColumnValue::Kind kind) {
    value.kind = kind;
    return value;
  }
};

}  // namespace

ColumnValue ValueOf(const Column& column, const Layout& layout, const TagRecord& record) {
  static const ValueWords& words = TheValueWords();
  ColumnValue value;
  ValueMaker maker{words, value};
  VisitValue(words, column, nullptr, layout, record, maker);
  return value;
}

namespace {

[[gnu::always_inline]] inline void FillOne(const Column& column, std::string_view text,
                                           const DeviceTable& devices, TagRecord& record,
                                           FillResult& result) {
  switch (column.conversion) {
    case Conversion::kTypeText:
      return;  // the reading of the row has taken it
    case Conversion::kText:
      return FillText(column, text, devices, record, result);
    case Conversion::kDeviceName:
      return FillDeviceName(column, text, devices, record, result);
    case Conversion::kRegisterName:
      return FillRegisterName(column, text, devices, record, result);
    case Conversion::kInteger:
      return FillInteger(column, text, devices, record, result);
    case Conversion::kNumber:
    case Conversion::kFixed:
      return FillReal(column, text, devices, record, result);
    case Conversion::kInitialNumber:
      return FillInitialNumber(column, text, devices, record, result);
    case Conversion::kYesNo:
    case Conversion::kYesIfOne:
      return FillYesNo(column, text, devices, record, result);
    case Conversion::kOneZero:
      return FillOneZero(column, text, devices, record, result);
    case Conversion::kEnumeration:
      return FillEnumeration(column, text, devices, record, result);
    case Conversion::kDataType:
      return FillDataType(column, text, devices, record, result);
    case Conversion::kConversionMode:
      return FillConversionMode(column, text, devices, record, result);
  }
}

}  // namespace

void FillColumn(const Column& column, std::string_view text, const DeviceTable& devices,
                TagRecord& record, FillResult& result) {
  FillOne(column, text, devices, record, result);
}

namespace {

// The filling of a whole row is code made for each layout: the columns' conversions, fields and
// the layout's kind of numbers are constants of the column tables, so that each column is filled
// by the one way that it takes, in line, with fast paths for the texts that the export writes.
// Every other text goes the way of FillOne, which the fast paths agree with.

// The words of a column that takes one from a list, as keys in a small table: the code of the
// first listed word that the text is, else `other_code`, reported unless the text is the other
// word. Each word has a slot of its own, found by a multiplicative hash of its key, the multiplier
// chosen so that no two words share one: a text is looked up in one slot, however long the list.
struct Choices {
  static constexpr int kSlotBits = 5;
  struct Slot {
    ShortKey key{0, ~std::uint64_t{0}};  // empty: the key of no text (whose length is at most 15)
    std::int32_t code = 0;
    bool reported = true;  // no word here: the text is reported
  };
  std::array<Slot, std::size_t{1} << kSlotBits> slots{};
  std::uint64_t multiplier = 0;
  std::int32_t other_code = 0;
  // False when a word is too long for a key (or no multiplier fits): every slot is empty, and the
  // column is filled by FillOne.
  bool usable = false;

  Choices() = default;
  Choices(std::span<const CodeText> listed, std::int32_t other_code_, std::string_view other_text)
      : other_code(other_code_) {
    // The words in the order in which they are matched, each text once: a later word of the same
    // text is never found.
    std::vector<std::pair<std::string_view, std::int32_t>> words;
    for (const CodeText& c : listed) words.emplace_back(c.text, c.code);
    words.emplace_back(other_text, other_code);
    for (const auto& [text, code] : words) {
      if (text.size() > kMaxShortKeyBytes) return;
    }
    // Odd multipliers from a fixed sequence until one puts every word in a slot of its own.
    std::uint64_t candidate = 0x9E3779B97F4A7C15u;
    for (int attempt = 0; attempt < 10000 && !usable; ++attempt) {
      candidate = candidate * 6364136223846793005u + 1442695040888963407u;
      multiplier = candidate | 1;
      slots = {};
      usable = true;
      for (const auto& [text, code] : words) {
        const ShortKey key = KeyOfShortText(text);
        Slot& slot = slots[SlotOf(key)];
        if (slot.key == key) continue;  // the same text again
        if (!slot.reported) {
          usable = false;  // two words in one slot
          break;
        }
        slot = {key, code, false};
      }
    }
    if (!usable) slots = {};  // every text misses and takes the general way
  }
  explicit Choices(const Enumeration& e) : Choices(e.codes, e.other_code, e.other_text) {}

  [[gnu::always_inline]] std::size_t SlotOf(const ShortKey& key) const {
    return static_cast<std::size_t>(((key.low ^ key.high) * multiplier) >> (64 - kSlotBits));
  }
};

constexpr std::size_t LongestLayout() {
  std::size_t longest = 0;
  for (const Layout& layout : column_tables::kLayouts) {
    longest = std::max(longest, layout.columns.size());
  }
  return longest;
}

class ChoiceTables {
 public:
  ChoiceTables() {
    constexpr CodeText kYes[] = {{1, kYesNo[0]}};
    constexpr CodeText kOne[] = {{1, "1"}};
    CodeText modes[kPiecewiseLinear];
    for (std::int32_t code = 0; code < kPiecewiseLinear; ++code) {
      modes[code] = {code, ConversionModeText(code)};
    }
    // StoreOneOfTwo: the first word stores 1, any other text 0, reported unless it is the second.
    yes_no = Choices(kYes, 0, kYesNo[1]);
    one_zero = Choices(kOne, 0, "0");
    // ConversionModeCode: the code of the word, 0 for any other text, which is reported unless it
    // is the word of 0.
    conversion_modes = Choices(modes, 0, ConversionModeText(0));
    data_types[0] = Choices(enumeration::kDataTypeKind7);
    data_types[1] = Choices(enumeration::kDataTypeOther);
    // The words of each enumeration once, and for each column of a layout the words it takes.
    std::vector<const Enumeration*> made;
    for (int t = 0; t < kUserTagTypes; ++t) {
      const std::span<const Column> columns = column_tables::kLayouts[t].columns;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const Enumeration* e = columns[i].enumeration;
        if (columns[i].conversion != Conversion::kEnumeration) continue;
        std::size_t set = 0;
        while (set < made.size() && made[set] != e) ++set;
        if (set == made.size()) {
          made.push_back(e);
          enumerations.push_back(Choices(*e));
        }
        of_column[t][i] = set;
      }
    }
  }

  // The words of the enumeration of column `index` of the layout of `type`.
  const Choices& EnumerationOf(TagType type, std::size_t index) const {
    return enumerations[of_column[static_cast<int>(type)][index]];
  }

  // The data types of the device kind that the record holds (enumeration::DataTypeFor).
  const Choices& DataTypes(const TagRecord& record) const {
    return data_types[record.Int(field::kDeviceKind) == kLongRegisterDeviceKind ? 0 : 1];
  }

  Choices yes_no;
  Choices one_zero;
  Choices conversion_modes;
  std::array<Choices, 2> data_types;
  std::vector<Choices> enumerations;
  static constexpr std::size_t kMaxColumns = 40;
  static_assert(LongestLayout() <= kMaxColumns);
  std::array<std::array<std::size_t, kMaxColumns>, kUserTagTypes> of_column{};
};

const ChoiceTables& TheChoiceTables() {
  static const ChoiceTables tables;
  return tables;
}

// The way of FillOne, out of the code of the layouts: the texts that take it are rare.
[[gnu::noinline]] void FillInGeneral(const Column& column, std::string_view text,
                                     const DeviceTable& devices, TagRecord& record,
                                     FillResult& result) {
  FillOne(column, text, devices, record, result);
}

// Stores the code of the word that `text` is, as StoreCode and StoreOneOfTwo do.
[[gnu::always_inline]] inline void StoreChoice(const Column& column, Field f,
                                               const Choices& choices, std::string_view text,
                                               const DeviceTable& devices, TagRecord& record,
                                               FillResult& result) {
  // A text too long for a key is none of the words.
  if (text.size() <= kMaxShortKeyBytes) {
    const ShortKey key = KeyOfShortText(text);
    const Choices::Slot& slot = choices.slots[choices.SlotOf(key)];
    if (slot.key == key) return record.SetInt(f, slot.code);
  }
  // The words of a list that has no table are in no slot: their texts come here too.
  if (!choices.usable) return FillInGeneral(column, text, devices, record, result);
  record.SetInt(f, choices.other_code);
  Report(result, FallbackKind::kNotChoice, column, text);
}

// "0" and "0.0000", which most limits and deadbands are, as the readings read them.
[[gnu::always_inline]] inline bool IsZeroText(std::string_view text) {
  if (text.size() == 1) return text[0] == '0';
  return text.size() == 6 && SameText(text, "0.0000");
}

// The number of the limit flag (column_tables::kLimitFlags) of the limit in `f`, or the number of
// flags for a field that is no limit.
constexpr std::size_t LimitFlagOf(const Field& f) {
  std::size_t i = 0;
  while (i < std::size(column_tables::kLimitFlags) &&
         column_tables::kLimitFlags[i].limit.offset != f.offset) {
    ++i;
  }
  return i;
}

// Column kIndex of the layout of kType; in the layouts with limit flags, a limit column sets its
// flag as SetLimitFlags does.
template <TagType kType, std::size_t kIndex>
[[gnu::always_inline]] inline void FillColumnAt(std::string_view text, bool real_numbers,
                                                const ChoiceTables& choices,
                                                const DeviceTable& devices, TagRecord& record,
                                                FillResult& result) {
  static constexpr const Layout& layout = column_tables::kLayouts[static_cast<int>(kType)];
  static constexpr const Column& column = layout.columns[kIndex];
  static constexpr const Field& f = column.field;
  if constexpr (column.conversion == Conversion::kTypeText) {
    return;  // the reading of the row has taken it
  } else if constexpr (column.conversion == Conversion::kText) {
    SetText(column, column.field, text, record, result);
  } else if constexpr (column.conversion == Conversion::kDeviceName) {
    const std::size_t length = SetText(column, column.field, text, record, result);
    const auto* stored = reinterpret_cast<const char*>(record.data()) + f.offset;
    if (const auto kind = devices.FindDeviceKind({stored, length})) {
      record.SetInt(field::kDeviceKind, *kind);
    } else if (!text.empty()) {
      Report(result, FallbackKind::kUnknownDevice, column, text);
    }
  } else if constexpr (column.conversion == Conversion::kRegisterName) {
    SetText(column, RegisterField(record), text, record, result);
  } else if constexpr (column.conversion == Conversion::kInteger) {
    ShortDecimal number;
    if (!ReadShortDecimal(text, number) || number.point) {
      return FillInGeneral(column, text, devices, record, result);
    }
    record.SetInt(f, number.Integer());
  } else if constexpr (column.conversion == Conversion::kNumber ||
                       column.conversion == Conversion::kFixed) {
    if (IsZeroText(text)) return record.SetReal(f, 0.0f);  // which sets no limit flag
    if (ShortDecimal number; ReadShortDecimal(text, number)) {
      record.SetReal(f, number.Real());
    } else {
      FillInGeneral(column, text, devices, record, result);
    }
    // SetLimitFlags for the limit of this column, as stored.
    if constexpr (layout.has_limit_flags) {
      constexpr std::size_t kFlag = LimitFlagOf(f);
      if constexpr (kFlag < std::size(column_tables::kLimitFlags)) {
        if (record.Real(f) != 0.0f) record.SetInt(column_tables::kLimitFlags[kFlag].flag, 1);
      }
    }
  } else if constexpr (column.conversion == Conversion::kInitialNumber) {
    // Both readings take the text whole, but the integer's stops at a point, which the column
    // reports in the integer types.
    ShortDecimal number;
    if (!ReadShortDecimal(text, number) || (number.point && !real_numbers)) {
      return FillInGeneral(column, text, devices, record, result);
    }
    record.SetInt(field::kInitialInteger, number.Integer());
    record.SetReal(field::kInitialReal, number.Real());
  } else if constexpr (column.conversion == Conversion::kYesNo ||
                       column.conversion == Conversion::kYesIfOne) {
    StoreChoice(column, f, choices.yes_no, text, devices, record, result);
  } else if constexpr (column.conversion == Conversion::kOneZero) {
    StoreChoice(column, f, choices.one_zero, text, devices, record, result);
  } else if constexpr (column.conversion == Conversion::kEnumeration) {
    StoreChoice(column, f, choices.EnumerationOf(kType, kIndex), text, devices, record, result);
  } else if constexpr (column.conversion == Conversion::kDataType) {
    StoreChoice(column, f, choices.DataTypes(record), text, devices, record, result);
  } else if constexpr (column.conversion == Conversion::kConversionMode) {
    if (StartsWithText(text, PiecewisePrefix())) {
      return FillInGeneral(column, text, devices, record, result);
    }
    StoreChoice(column, f, choices.conversion_modes, text, devices, record, result);
  } else {
    FillInGeneral(column, text, devices, record, result);
  }
}

// Every column of the layout of kType, in order, from a row that has them all. The arguments are
// the function's own, apart from the record: the stores into it leave them in registers.
template <TagType kType, std::size_t... kIndex>
void FillColumnsOf(std::index_sequence<kIndex...>, const TextRow::Fields fields, bool real_numbers,
                   const DeviceTable& devices, TagRecord& record, FillResult& result) {
  const ChoiceTables& choices = TheChoiceTables();
  (FillColumnAt<kType, kIndex>(fields.Within(kIndex), real_numbers, choices, devices, record,
                               result),
   ...);
}

// The layouts of an integer type and its real type have the same columns, which fill alike but for
// the initial value (`real_numbers`): one code for both.
template <TagType kType>
void FillLayout(const TextRow::Fields& fields, bool real_numbers, const DeviceTable& devices,
                TagRecord& record, FillResult& result) {
  constexpr std::size_t kColumns = column_tables::kLayouts[static_cast<int>(kType)].columns.size();
  FillColumnsOf<kType>(std::make_index_sequence<kColumns>(), fields, real_numbers, devices, record,
                       result);
}

using LayoutFill = void (*)(const TextRow::Fields&, bool, const DeviceTable&, TagRecord&,
                            FillResult&);

// True when the two layouts have the same columns, compared by their values (a column of an
// enumeration is known by its header).
constexpr bool SameColumns(const Layout& a, const Layout& b) {
  if (a.columns.size() != b.columns.size() || a.has_limit_flags != b.has_limit_flags ||
      a.display_object != b.display_object) {
    return false;
  }
  for (std::size_t i = 0; i < a.columns.size(); ++i) {
    const Column& x = a.columns[i];
    const Column& y = b.columns[i];
    if (x.header != y.header || x.conversion != y.conversion || x.field.offset != y.field.offset ||
        x.field.width != y.field.width || x.field.kind != y.field.kind) {
      return false;
    }
  }
  return true;
}

// The first type whose layout has the columns of the layout of `type`.
constexpr int FirstWithColumns(int type) {
  int first = 0;
  while (!SameColumns(column_tables::kLayouts[first], column_tables::kLayouts[type])) ++first;
  return first;
}

template <std::size_t... kType>
constexpr std::array<LayoutFill, sizeof...(kType)> MakeLayoutFills(std::index_sequence<kType...>) {
  return {&FillLayout<static_cast<TagType>(FirstWithColumns(static_cast<int>(kType)))>...};
}

// In the order of TagType.
constexpr std::array<LayoutFill, kUserTagTypes> kLayoutFills =
    MakeLayoutFills(std::make_index_sequence<kUserTagTypes>());

}  // namespace

void FillColumns(TagType type, const TextRow& row, const DeviceTable& devices, TagRecord& record,
                 FillResult& result) {
  const TextRow::Fields fields = row.fields();
  const std::span<const Column> columns = column_tables::kLayouts[static_cast<int>(type)].columns;
  if (fields.size() >= columns.size()) {
    return kLayoutFills[static_cast<std::size_t>(type)](
        fields, column_tables::kLayouts[static_cast<int>(type)].real_numbers, devices, record,
        result);
  }
  // A row shorter than its layout (rarely one): the columns that it lacks take the empty text.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    FillColumn(columns[i], fields[i], devices, record, result);
  }
  if (column_tables::kLayouts[static_cast<int>(type)].has_limit_flags) SetLimitFlags(record);
}

ColumnChoices ChoicesOf(const Column& column) {
  switch (column.conversion) {
    case Conversion::kYesNo:
    case Conversion::kYesIfOne:
      return {kYesNo};
    case Conversion::kEnumeration:
      return {TheValueWords().SetOf(*column.enumeration).choices};
    case Conversion::kDataType:
      return {TheValueWords().data_types()};
    case Conversion::kConversionMode:
      return {TheValueWords().conversion_modes(), false};
    default:
      return {};
  }
}

std::span<const std::string_view> FixedWords() { return TheValueWords().words(); }

bool SameValue(const ColumnValue& a, const ColumnValue& b) {
  return a.kind == b.kind && a.prefix == b.prefix && a.text == b.text && a.word == b.word &&
         a.integer == b.integer &&
         std::bit_cast<std::uint32_t>(a.real) == std::bit_cast<std::uint32_t>(b.real);
}

bool IsNumber(const ColumnValue& value) {
  return value.kind == ColumnValue::Kind::kInteger || value.kind == ColumnValue::Kind::kReal ||
         value.kind == ColumnValue::Kind::kWholeNumber;
}

void AppendValueText(const ColumnValue& value, std::string& out) {
  switch (value.kind) {
    case ColumnValue::Kind::kText:
      out += value.prefix;
      out += value.text;
      return;
    case ColumnValue::Kind::kWord:
      out += value.text;
      return;
    case ColumnValue::Kind::kInteger:
    case ColumnValue::Kind::kFlag:
      AppendInteger(value.integer, out);
      return;
    case ColumnValue::Kind::kReal:
      AppendFixed(value.real, out);
      return;
    case ColumnValue::Kind::kWholeNumber:
      AppendWholeNumber(value.real, out);
      return;
  }
}

void AppendInteger(std::int32_t value, std::string& out) {
  char text[kMaxNumberBytes];
  out.append(text, static_cast<std::size_t>(PutInteger(value, text) - text));
}

void AppendWholeNumber(float value, std::string& out) {
  char text[kMaxNumberBytes];
  out.append(text, static_cast<std::size_t>(PutWholeNumber(value, text) - text));
}

void AppendFixed(float value, std::string& out) {
  char text[kMaxNumberBytes];
  out.append(text, static_cast<std::size_t>(PutFixed(value, text) - text));
}

char* PutLongDecimal(std::uint64_t value, char* out) {
  if (value >= 100000000) return std::to_chars(out, out + kMaxNumberBytes, value).ptr;
  // Five to eight digits: the first ones, then the last four in pairs.
  out = PutDecimal(value / 10000, out);
  const auto last = static_cast<unsigned>(value % 10000);
  std::memcpy(out, kDigitPairs + 2 * (last / 100), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (last % 100), 2);
  return out + 4;
}

char* PutLargeWholeNumber(float value, char* out) {
  const std::int64_t whole = WholeNumberOf(value);
  if (whole < 0) *out++ = '-';
  return PutDecimal(
      whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole), out);
}

char* PutFractionFixed(float value, char* out) {
  // The common case in integer arithmetic, which is several times faster than the general
  // formatting: a float has 24 significant bits and 10^4 = 2^4 * 625 adds 10, so the product is
  // exact in a double, and rounding it to a whole number, ties to even, rounds the float's exact
  // decimal value to four places as "%0.4f" does. That rounding is symmetric, so the magnitude
  // is rounded and the sign written apart (also for values that round to zero: "-0.0000").
  const double scaled = std::fabs(static_cast<double>(value) * 10000.0);
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53: every whole number below is exact
  if (scaled < kExactLimit) {
    auto units = static_cast<std::uint64_t>(scaled);              // cut toward zero: the floor
    const double fraction = scaled - static_cast<double>(units);  // exact
    if (fraction > 0.5 || (fraction == 0.5 && units % 2 != 0)) ++units;
    // A sign, at most 12 whole digits below 2^53 / 10^4, the point and 4 decimals.
    if (std::signbit(value)) *out++ = '-';
    out = PutDecimal(units / 10000, out);
    const auto decimals = static_cast<unsigned>(units % 10000);
    *out++ = '.';
    std::memcpy(out, kDigitPairs + 2 * (decimals / 100), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (decimals % 100), 2);
    return out + 4;
  }
  // The longest float32 in this form takes 46 characters with its sign.
  return std::to_chars(out, out + kMaxNumberBytes, static_cast<double>(value),
                       std::chars_format::fixed, 4)
      .ptr;
}

}  // namespace tavorin
