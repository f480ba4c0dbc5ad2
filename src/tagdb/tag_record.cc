/*
 * Writes text into a record's fixed-width fields and gives a record its default values.
 * ResetTagRecord goes through the fields by kind, first those that start at zero or empty, then
 * those with other defaults, and last the reserved ones. It writes the defaults out one by one
 * because a record may be a reused buffer that still holds an earlier tag.
 */
#include "tagdb/tag_record.h"

#include <cstring>

#include "base/gbk.h"
#include "base/little_endian.h"

namespace tavorin {

void TagRecord::SetCutText(Field f, std::string_view text) {
  // One byte is kept for the NUL, so a field 32 bytes wide takes at most 31 bytes of text. The
  // width must be at least 1, or the unsigned subtraction wraps around. GBK characters can take
  // two bytes, and a plain byte cut could split one.
  const std::string_view fitted = GbkCutToBytes(text, f.width - 1u);
  std::uint8_t* out = bytes_.data() + f.offset;
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!fitted.empty()) std::memcpy(out, fitted.data(), fitted.size());
  out[fitted.size()] = 0;
}

void ResetTagRecord(TagRecord& r) {
  using namespace field;
  // The id 0 is only provisional: NewDatabase::Append overwrites it, with 101 for the first
  // record.
  for (const Field f : {kId,
                        kType,
                        kInitialDiscrete,
                        kInitialInteger,
                        kAccessMode,
                        kSaveOnExit,
                        kConversionMode,
                        kNameAsItem,
                        kLogMode,
                        kAlarmPriority,
                        kAlarmMode,
                        kDataType,
                        kAlarmEnabled,
                        kHighHighEnabled,
                        kHighEnabled,
                        kLowEnabled,
                        kLowLowEnabled,
                        kMajorDeviationEnabled,
                        kMinorDeviationEnabled,
                        kDeviationTargetEnabled,
                        kDisplayMode,
                        kStartPriority}) {
    r.SetInt(f, 0);
  }
  for (const Field f :
       {kInitialReal, kMinValue, kMinIoValue, kHighHighLimit, kHighLimit, kLowLimit, kLowLowLimit,
        kMajorDeviationLimit, kMinorDeviationLimit, kDeviationTarget, kRateLimit, kMaxPercent}) {
    r.SetReal(f, 0.0f);
  }
  for (const Field f : {kName, kDescription, kInitialMessage, kOnMessage, kOffMessage, kDeviceName,
                        kRegisterName, kAlarmGroup, kPiecewiseText, kLongRegisterName,
                        kAlarmExtension1, kAlarmExtension2, CurveTag(2), CurveTag(3), CurveTag(4),
                        CurveTag(5), CurveTag(6), CurveTag(7), CurveTag(8)}) {
    r.SetText(f, {});
  }
  // The defaults from here on are not zero, so these fields are absent from the lists above.
  r.SetReal(kMaxValue, 100.0f);
  r.SetReal(kMaxIoValue, 100.0f);
  r.SetReal(kLogDeadband, 1.0f);
  r.SetReal(kChangeDeadband, 1.0f);
  r.SetReal(kMinPercent, 100.0f);
  r.SetReal(kReserved596, 1.0f);
  r.SetInt(kReserved308, 1);
  r.SetInt(kWebPublish, 1);
  r.SetInt(kDeviceKind, -1);
  r.SetInt(kScanPeriod, 1000);
  r.SetInt(kRateUnit, 1);
  r.SetInt(kEndPriority, 999);
  r.SetInt(kReserved924, 1000);
  for (const Field f :
       {kReserved500, kReserved572, kReserved592, kReserved888, kReserved908, kReserved932}) {
    r.Zero(f);
  }
}

}  // namespace tavorin
