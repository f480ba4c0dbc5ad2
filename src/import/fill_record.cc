/*
 * Converts the fields of one row into the values of a tag record. FillRecord walks the columns of
 * the type's layout in order and hands each one, with the field at the same position, to a Filler,
 * which picks the conversion by the column's kind and writes into the record. The device kind kept
 * in the record carries state from one column to later ones, so the column order matters. Flaws in
 * stored texts are gathered on the way and returned at the end.
 */
#include "import/fill_record.h"

#include "base/gbk.h"
#include "import/parse.h"
#include "layout/column_layout.h"

namespace tavorin {
namespace {

// Tries the codes below kPiecewiseLinear in turn; a text that matches none of them gives 0.
std::int32_t ConversionModeCode(std::string_view text) {
  for (std::int32_t code = 0; code < kPiecewiseLinear; ++code) {
    if (text == ConversionModeText(code)) return code;
  }
  return 0;
}

class Filler {
 public:
  Filler(const DeviceTable& devices, TagRecord& record) : devices_(devices), record_(record) {}

  void Column(const tavorin::Column& column, std::string_view text) {
    header_ = column.header;
    // Read afresh for each column, so that a kind stored by the device name column reaches the
    // register name and data type columns after it.
    const std::int32_t device_kind = record_.Int(field::kDeviceKind);
    switch (column.conversion) {
      case Conversion::kTypeText:
        return;
      case Conversion::kText:
        SetText(column.field, text);
        return;
      case Conversion::kDeviceName:
        SetText(column.field, text);
        // The lookup takes the text as the record holds it, not as the row gave it; an unknown
        // device leaves the kind as it was.
        if (const auto kind = devices_.FindDeviceKind(record_.Text(column.field))) {
          record_.SetInt(field::kDeviceKind, *kind);
        }
        return;
      case Conversion::kRegisterName:
        SetText(device_kind == kLongRegisterDeviceKind ? field::kLongRegisterName
                                                       : field::kRegisterName,
                text);
        return;
      case Conversion::kInteger:
        record_.SetInt(column.field, ParseIntegerPrefix(text));
        return;
      case Conversion::kNumber:
      case Conversion::kFixed:
        record_.SetReal(column.field, ParseRealPrefix(text));
        return;
      case Conversion::kInitialNumber:
        // One text fills both fields: "12.7" gives the integer 12 and the real 12.7.
        record_.SetInt(field::kInitialInteger, ParseIntegerPrefix(text));
        record_.SetReal(field::kInitialReal, ParseRealPrefix(text));
        return;
      case Conversion::kYesNo:
      case Conversion::kYesIfOne:
        record_.SetInt(column.field, text == "是"_gbk ? 1 : 0);
        return;
      case Conversion::kOneZero:
        record_.SetInt(column.field, text == "1" ? 1 : 0);
        return;
      case Conversion::kEnumeration:
        record_.SetInt(column.field, column.enumeration->CodeOf(text));
        return;
      case Conversion::kDataType:
        record_.SetInt(column.field, enumeration::DataTypeFor(device_kind).CodeOf(text));
        return;
      case Conversion::kConversionMode:
        // The rest after the prefix goes to a field of its own; a flaw in it is reported under
        // this column's header.
        if (text.starts_with(PiecewisePrefix())) {
          record_.SetInt(column.field, kPiecewiseLinear);
          SetText(field::kPiecewiseText, text.substr(PiecewisePrefix().size()));
        } else {
          record_.SetInt(column.field, ConversionModeCode(text));
        }
        return;
    }
  }

  const FillResult& result() const { return result_; }

 private:
  void SetText(Field f, std::string_view text) {
    if (!record_.SetText(f, text)) result_.cut.Add(header_);
    // What the field keeps: the text as far as it fits, up to a NUL.
    const std::string_view kept = GbkCutToBytes(text, f.width - 1u);
    std::size_t length = 0;
    if (!IsGbkUpToNul(kept, length)) result_.not_gbk.Add(header_);
    // Only the kept part is examined, so a NUL beyond the cut is not counted.
    if (length < kept.size()) result_.nul_cut.Add(header_);
  }

  const DeviceTable& devices_;
  TagRecord& record_;
  std::string_view header_;
  FillResult result_;
};

}  // namespace

FillResult FillRecord(TagType type, const CsvRow& row, const DeviceTable& devices,
                      TagRecord& record) {
  const Layout& layout = LayoutOf(type);
  Filler filler(devices, record);
  // Advances for a kTypeText column too, though that stores nothing, so fields and columns stay
  // aligned.
  int n = 1;
  for (const Column& column : layout.columns) filler.Column(column, row.Field(n++));
  if (layout.has_limit_flags) SetLimitFlags(record);
  // Done after the loop, so these zeros replace whatever the columns stored.
  if (layout.display_object) {
    record.SetInt(field::kWebPublish, 0);
    record.SetInt(field::kSaveOnExit, 0);
  }
  return filler.result();
}

}  // namespace tavorin
