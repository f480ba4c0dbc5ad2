#include "import/previous_records.h"

#include <bit>

#include "base/word_differences.h"

namespace tavorin {
namespace {

constexpr std::size_t kBlocks = DifferingWords::kBlocks;

// The bytes that the columns of a type carry: kFixed for a field that a column fills whole,
// the number of a text field + 1 for the bytes of a text, which a column carries up to the
// longer of its two texts with the NUL behind it (the bytes after both NULs are shown by none).
constexpr std::uint8_t kNotCarried = 0;
constexpr std::uint8_t kFixed = 0xFF;
struct Carried {
  std::array<std::uint8_t, TagRecord::kSize> byte{};
  // The bytes that are kFixed, as DifferingWords::bytes: a differing block is looked at only in
  // its other bytes; and those of the texts.
  std::array<std::uint64_t, kBlocks> fixed{};
  std::array<std::uint64_t, kBlocks> text{};
  std::vector<Field> texts;
  bool register_name = false;  // the register fields: the one that the device kind selects
};

void Mark(Field f, std::uint8_t value, Carried& c) {
  std::fill_n(c.byte.begin() + f.offset, f.width, value);
}

void MarkText(Field f, Carried& c) {
  c.texts.push_back(f);
  Mark(f, static_cast<std::uint8_t>(c.texts.size()), c);
}

Carried MakeCarried(const Layout& layout) {
  Carried c;
  Mark(field::kId, kFixed, c);
  Mark(field::kType, kFixed, c);
  for (const Column& column : layout.columns) {
    switch (column.conversion) {
      case Conversion::kTypeText:
        break;
      case Conversion::kText:
        MarkText(column.field, c);
        break;
      case Conversion::kDeviceName:  // and the device kind that the name gives
        MarkText(column.field, c);
        Mark(field::kDeviceKind, kFixed, c);
        break;
      case Conversion::kRegisterName:
        MarkText(field::kRegisterName, c);
        MarkText(field::kLongRegisterName, c);
        c.register_name = true;
        break;
      case Conversion::kInitialNumber:  // which fills both from its text
        Mark(field::kInitialInteger, kFixed, c);
        Mark(field::kInitialReal, kFixed, c);
        break;
      case Conversion::kConversionMode:
        // The point list is shown with the mode, or the mode's change is.
        Mark(column.field, kFixed, c);
        MarkText(field::kPiecewiseText, c);
        break;
      default:
        Mark(column.field, kFixed, c);
        break;
    }
  }
  if (layout.has_limit_flags) {
    for (const LimitFlag& flag : LimitFlags()) Mark(flag.flag, kFixed, c);
  }
  for (std::size_t b = 0; b < TagRecord::kSize; ++b) {
    if (c.byte[b] == kFixed) c.fixed[b / 64] |= std::uint64_t{1} << (b % 64);
    if (c.byte[b] != kFixed && c.byte[b] != kNotCarried)
      c.text[b / 64] |= std::uint64_t{1} << (b % 64);
  }
  return c;
}

const Carried& CarriedOf(std::int32_t type) {
  static const std::array<Carried, kUserTagTypes> carried = [] {
    std::array<Carried, kUserTagTypes> all;
    for (int t = 0; t < kUserTagTypes; ++t) all[t] = MakeCarried(LayoutOf(static_cast<TagType>(t)));
    return all;
  }();
  return carried[static_cast<std::size_t>(type)];  // the import makes user types only
}

// The end of the carried bytes of the text that byte `b` (not kFixed) lies in: `b` is carried
// when it lies before; 0 for a byte of no text that the type's columns show.
std::size_t CarriedTextEnd(const Carried& c, std::size_t b, const TagRecord& old_record,
                           const TagRecord& new_record) {
  const std::uint8_t value = c.byte[b];
  if (value == kNotCarried) return 0;
  const Field f = c.texts[value - 1u];
  if (c.register_name &&
      (f.offset == field::kRegisterName.offset || f.offset == field::kLongRegisterName.offset)) {
    const Field used = new_record.Int(field::kDeviceKind) == kLongRegisterDeviceKind
                           ? field::kLongRegisterName
                           : field::kRegisterName;
    if (f.offset != used.offset) return 0;
  }
  const std::size_t length = std::max(old_record.Text(f).size(), new_record.Text(f).size()) + 1;
  return f.offset + std::min<std::size_t>(length, f.width);
}

// For each type, the column of its layout that holds each byte: the first one in the layout's
// order whose field holds it (the initial value's column also holds the real behind the
// integer), as its number + 1; 0 where none does.
struct Holders {
  std::array<std::array<std::uint8_t, TagRecord::kSize>, kUserTagTypes> column{};
};

const Holders& TheHolders() {
  static const Holders holders = [] {
    Holders h;
    for (int t = 0; t < kUserTagTypes; ++t) {
      const Layout& layout = LayoutOf(static_cast<TagType>(t));
      auto& column = h.column[static_cast<std::size_t>(t)];
      const auto hold = [&](Field f, std::size_t number) {
        for (std::size_t b = f.offset; b < std::size_t{f.offset} + f.width; ++b) {
          if (column[b] == 0) column[b] = static_cast<std::uint8_t>(number + 1);
        }
      };
      for (std::size_t i = 0; i < layout.columns.size(); ++i) {
        const Column& c = layout.columns[i];
        if (c.conversion != Conversion::kTypeText) hold(c.field, i);
        if (c.conversion == Conversion::kInitialNumber) hold(field::kInitialReal, i);
      }
    }
    return h;
  }();
  return holders;
}

// The column that holds byte `at`: of the old type's layout first, then of the first type whose
// layout holds it; nullptr when none does.
const Column* Holding(std::size_t at, std::int32_t old_type) {
  const Holders& h = TheHolders();
  if (old_type >= 0 && old_type < kUserTagTypes) {
    const auto t = static_cast<std::size_t>(old_type);
    if (const std::uint8_t n = h.column[t][at]; n != 0) {
      return &LayoutOf(static_cast<TagType>(old_type)).columns[n - 1u];
    }
  }
  for (std::size_t t = 0; t < h.column.size(); ++t) {
    if (const std::uint8_t n = h.column[t][at]; n != 0) {
      return &LayoutOf(static_cast<TagType>(t)).columns[n - 1u];
    }
  }
  return nullptr;
}

}  // namespace

ResetBytes::Named ResetBytes::NameOf(std::size_t b, std::int32_t old_type) {
  if (const Column* column = Holding(b, old_type)) {
    std::size_t end = std::size_t{column->field.offset} + column->field.width;
    if (end <= b) end = std::size_t{field::kInitialReal.offset} + field::kInitialReal.width;
    return {std::string(column->header), end};
  }
  for (const LimitFlag& flag : LimitFlags()) {
    if (b >= flag.flag.offset && b < std::size_t{flag.flag.offset} + flag.flag.width) {
      // The header of the flag's limit.
      const Column* limit = Holding(flag.limit.offset, old_type);
      std::string name(limit != nullptr ? limit->header : std::string_view());
      name += "(启用)"_gbk;
      return {name, std::size_t{flag.flag.offset} + flag.flag.width};
    }
  }
  std::size_t end = b + 1;
  while (end < TagRecord::kSize && Holding(end, -1) == nullptr) ++end;
  // The runs are named by their 4-byte words, as the fields lie.
  const std::size_t first = b / 4 * 4;
  const std::size_t last = (end + 3) / 4 * 4 - 1;
  return {Message("字节%1–%2"_gbk, {std::to_string(first), std::to_string(last)}), end};
}

const ResetBytes::Place& ResetBytes::Make(std::size_t slot, std::size_t b, std::int32_t old_type) {
  Place& place = places_[slot * TagRecord::kSize + b];
  const std::int32_t type = slot < kUserTagTypes ? old_type : -1;
  Named named = NameOf(b, type);
  const auto at = std::find(names_.begin(), names_.end(), named.name);
  place.name = static_cast<std::uint16_t>(at - names_.begin() + 1);
  if (at == names_.end()) names_.push_back(std::move(named.name));
  place.end = static_cast<std::uint16_t>(named.end);
  // The words up to the end that have this name: those of a field, the first one of a run.
  for (std::size_t w = b / 4 * 4; w < named.end; w += 4) {
    if (w > b && NameOf(w, type).name != names_[place.name - 1u]) break;
    named_[slot * kBlocks + w / 64] |= std::uint64_t{0xF} << (w % 64);
  }
  return place;
}

const TagRecord* DatabaseMatcher::MatchByName(std::string_view name) {
  if (!indexed_) Index();
  const std::uint32_t tag = tags_.Match(name);
  if (tag == kNoPreviousRecord) return nullptr;
  if (!fetcher_->Fetch(tags_.tags()[tag].index, fetched_)) {
    throw FileError(FileCause::kEndOfFile, database_.path());  // shortened since it was read
  }
  return &fetched_;
}

DifferingWords WordsThatDiffer(const TagRecord& a, const TagRecord& b) {
  DifferingWords words;
  static_assert(field::kId.offset == 0 && field::kId.width == 4);
  words.blocks = MarkDifferingBytes(a.data(), b.data(), TagRecord::kSize, words.bytes.data());
  // The first block holds the id.
  words.bytes[0] &= ~std::uint64_t{0xF};
  if (words.bytes[0] == 0) words.blocks &= ~std::uint64_t{1};
  return words;
}

void ResetBytes::Compare(const TagRecord& old_record, const TagRecord& new_record,
                         const DifferingWords& words) {
  // A record that the import made from the same row differs in its id alone.
  if (words.none()) return;
  const Carried& carried = CarriedOf(new_record.Int(field::kType));
  const std::int32_t old_type = old_record.Int(field::kType);
  const std::size_t slot = old_type >= 0 && old_type < kUserTagTypes
                               ? static_cast<std::size_t>(old_type)
                               : std::size_t{kUserTagTypes};
  if (places_.empty()) {
    places_.resize((kUserTagTypes + 1) * TagRecord::kSize);
    named_.resize((kUserTagTypes + 1) * kBlocks);
  }
  // Most records differ in fields named before, and not in texts, whose carried bytes depend on
  // their lengths: then the record counts when it differs outside the fixed fields at all.
  std::uint64_t outside = 0;  // the differing bytes that no field of the type fills whole
  std::uint64_t look = 0;     // of them, those of texts or of no name found yet
  for (std::uint64_t left = words.blocks; left != 0; left &= left - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(left));
    const std::uint64_t differ = words.bytes[k] & ~carried.fixed[k];
    outside |= differ;
    look |= differ & (carried.text[k] | ~named_[slot * kBlocks + k]);
  }
  if (look == 0) {
    if (outside != 0) ++tags_;
    return;
  }
  bool any = false;
  // The differing bytes that no field of the type fills whole, in their order: one field, or one
  // run of bytes of no field, at a time; the bytes before `next` belong to one named already.
  std::size_t next = 0;
  // The bytes of the block at `base` from byte `from` on, `from` within the block or behind it.
  const auto from = [](std::size_t base, std::size_t from) -> std::uint64_t {
    return from < base + 64 ? ~std::uint64_t{0} << (from - base) : 0;
  };
  for (std::uint64_t left = words.blocks; left != 0; left &= left - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(left));
    const std::size_t base = k * 64;
    if (next >= base + 64) continue;
    std::uint64_t differ = words.bytes[k] & ~carried.fixed[k];
    if (next > base) differ &= from(base, next);
    while (differ != 0) {
      const std::size_t b = base + static_cast<std::size_t>(std::countr_zero(differ));
      // A byte of a text that a column shows passes the rest of that text over with it.
      std::size_t end = CarriedTextEnd(carried, b, old_record, new_record);
      if (b >= end) {
        any = true;
        const Place& place = places_[slot * TagRecord::kSize + b];
        end = place.name != 0 ? place.end : Make(slot, b, old_type).end;
      }
      next = end;
      differ &= from(base, end);
    }
  }
  if (any) ++tags_;
}

std::string ResetBytes::Fields() const {
  std::string out;
  for (std::size_t i = 0; i < names_.size() && i < kMaxNames; ++i) {
    if (i > 0) out += "、"_gbk;
    out += names_[i];
  }
  if (names_.size() > kMaxNames) AppendMessage(out, "等%1处"_gbk, {names_.size()});
  return out;
}

void AddResetBytesFinding(ReportList& findings, const ResetBytes& reset) {
  if (reset.tags() == 0) return;
  findings.Add("有%1个变量含有CSV各列之外的数据（%2），导入将把它们重置为默认值。"_gbk,
               {reset.tags(), reset.Fields()});
}

}  // namespace tavorin
