#include "data/Field.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <optional>

#include "data/DataErrors.h"
#include "data/DataSet.h"

namespace {

const TFieldValue kNull;

UnicodeString Trimmed(const UnicodeString& text) {
  const size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == UnicodeString::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// Whole text as a decimal integer.
bool ParseInteger(const UnicodeString& input, std::int64_t& value) {
  const UnicodeString text = Trimmed(input);
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  const long long parsed = std::wcstoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  value = parsed;
  return true;
}

// Whole text as a real; a comma stands for the decimal point when the text
// has no point (input typed under a comma locale).
bool ParseReal(const UnicodeString& input, double& value) {
  UnicodeString text = Trimmed(input);
  if (text.empty()) return false;
  if (text.find(L'.') == UnicodeString::npos) {
    const size_t comma = text.find(L',');
    if (comma != UnicodeString::npos && text.find(L',', comma + 1) == UnicodeString::npos)
      text[comma] = L'.';
  }
  wchar_t* end = nullptr;
  const double parsed = std::wcstod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// The shortest text that reads back as the same double.
UnicodeString RealText(double value) {
  wchar_t text[64];
  for (int precision = 15; precision <= 17; ++precision) {
    std::swprintf(text, 64, L"%.*g", precision, value);
    if (std::wcstod(text, nullptr) == value) break;
  }
  return text;
}

UnicodeString BytesText(const TBytes& bytes) {
  return Utf8ToUnicode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool IsDateType(TFieldType type) { return type == ftDate || type == ftDateTime; }

bool IsBlankText(const TFieldValue& value) {
  const auto* text = std::get_if<UnicodeString>(&value);
  return text && Trimmed(*text).empty();
}

// "true" or "false" in any case, blanks around allowed.
std::optional<bool> BooleanText(const UnicodeString& text) {
  const UnicodeString lower = LowerCase(Trimmed(text));
  if (lower == L"true") return true;
  if (lower == L"false") return false;
  return std::nullopt;
}

// A value as a field of the type shows it: integers in decimal, reals in
// their shortest form, dates (on date fields) in the field's ISO form,
// bytes as UTF-8 text; "" for null.
UnicodeString TextOf(const TFieldValue& value, TFieldType type) {
  switch (value.index()) {
    case 1: {
      const std::int64_t number = std::get<std::int64_t>(value);
      if (IsDateType(type)) return type == ftDate ? DateToIsoText(number) : DateTimeToIsoText(number);
      return std::to_wstring(number);
    }
    case 2: {
      const double number = std::get<double>(value);
      if (IsDateType(type)) return type == ftDate ? DateToIsoText(number) : DateTimeToIsoText(number);
      return RealText(number);
    }
    case 3: {
      const UnicodeString& text = std::get<UnicodeString>(value);
      // A date stored in the other ISO form reads in this field's form.
      TDateTime date = 0;
      if (IsDateType(type) && TryIsoTextToDateTime(text, date))
        return type == ftDate ? DateToIsoText(date) : DateTimeToIsoText(date);
      return text;
    }
    case 4: return BytesText(std::get<TBytes>(value));
    default: break;
  }
  return {};
}

// How a value that does not convert is named in the error.
UnicodeString ShownInError(const TFieldValue& value) {
  if (const auto* r = std::get_if<double>(&value)) return RealText(*r);
  if (const auto* text = std::get_if<UnicodeString>(&value)) return *text;
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_wstring(*n);
  return L"(blob)";
}

std::optional<std::int64_t> RoundedReal(double real) {
  if (std::fabs(real) < 9.2e18) return std::llround(real);
  return std::nullopt;
}

// A whole number from a value that is not null; nullopt when it does not
// convert. lenient: text may also hold a real (rounded).
std::optional<std::int64_t> ToInteger(const TFieldValue& value, bool lenient) {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
  if (const auto* r = std::get_if<double>(&value)) return RoundedReal(*r);
  if (const auto* text = std::get_if<UnicodeString>(&value)) {
    std::int64_t number = 0;
    double real = 0;
    if (ParseInteger(*text, number)) return number;
    if (lenient && ParseReal(*text, real)) return RoundedReal(real);
  }
  return std::nullopt;
}

// Reads a text as a real or a date; false when the text is not one.
using TTextReader = bool (*)(const UnicodeString& text, double& value);

// A real or a date (a day count) from a value that is not null: numbers as
// they are, text by the first reader that takes it (a null reader takes
// nothing); nullopt when it does not convert.
std::optional<double> ToDouble(const TFieldValue& value, TTextReader first, TTextReader second) {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return static_cast<double>(*n);
  if (const auto* r = std::get_if<double>(&value)) return *r;
  const auto* text = std::get_if<UnicodeString>(&value);
  double number = 0;
  if (text && (first(*text, number) || (second && second(*text, number)))) return number;
  return std::nullopt;
}

}  // namespace

TField::TField(TDataSet& dataSet, int index, UnicodeString name, TFieldType type, int size,
               bool ignoreErrors)
    : dataSet_(dataSet),
      index_(index),
      name_(std::move(name)),
      type_(type),
      size_(size),
      ignoreErrors_(ignoreErrors) {}

const TFieldValue& TField::Value() const {
  const TRecordBuffer* buffer = dataSet_.ActiveBuffer();
  if (!buffer || index_ >= static_cast<int>(buffer->Values.size())) return kNull;
  return buffer->Values[index_];
}

const TFieldValue& TField::ValueAt(int recNo) const { return dataSet_.RecordValue(recNo, index_); }

bool TField::IsNull() const { return IsNullValue(Value()); }

void TField::ConversionError(const UnicodeString& text, const wchar_t* target) const {
  throw EDatabaseError(L"'" + text + L"' is not a valid " + target + L" value for field '" + name_ +
                       L"'");
}

TFieldValue TField::ConvertTo(const TFieldValue& value, TNumberKind kind, bool reading) const {
  if (IsNullValue(value) || IsBlankText(value)) return TFieldValue{};
  const wchar_t* target = L"";
  switch (kind) {
    case TNumberKind::Integer:
      if (const auto number = ToInteger(value, reading)) return *number;
      target = L"integer";
      break;
    case TNumberKind::Real:
      // Date fields also read their ISO text as a real (its day count).
      if (const auto number = ToDouble(value, ParseReal, IsDateType(type_) ? TryIsoTextToDateTime : nullptr))
        return *number;
      target = L"floating point";
      break;
    case TNumberKind::DateTime:
      if (const auto date = ToDouble(value, TryIsoTextToDateTime, reading ? ParseReal : nullptr)) return *date;
      target = L"date and time";
      break;
  }
  if (reading && ignoreErrors_) return TFieldValue{};
  ConversionError(ShownInError(value), target);
}

UnicodeString TField::AsString() const { return TextOf(Value(), type_); }

std::int64_t TField::AsLargeInt() const {
  const TFieldValue number = ConvertTo(Value(), TNumberKind::Integer, true);
  return IsNullValue(number) ? 0 : std::get<std::int64_t>(number);
}

int TField::AsInteger() const {
  const std::int64_t value = AsLargeInt();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    if (ignoreErrors_) return 0;
    ConversionError(std::to_wstring(value), L"integer");
  }
  return static_cast<int>(value);
}

double TField::AsFloat() const {
  const TFieldValue number = ConvertTo(Value(), TNumberKind::Real, true);
  return IsNullValue(number) ? 0 : std::get<double>(number);
}

bool TField::AsBoolean() const {
  if (const auto* text = std::get_if<UnicodeString>(&Value()))
    if (const std::optional<bool> truth = BooleanText(*text)) return *truth;
  return AsLargeInt() != 0;
}

TDateTime TField::AsDateTime() const {
  const TFieldValue date = ConvertTo(Value(), TNumberKind::DateTime, true);
  return IsNullValue(date) ? 0 : std::get<double>(date);
}

TBytes TField::AsBytes() const {
  const TFieldValue& value = Value();
  if (const auto* bytes = std::get_if<TBytes>(&value)) return *bytes;
  if (IsNullValue(value)) return {};
  const std::string utf8 = UnicodeToUtf8(AsString());
  return TBytes(utf8.begin(), utf8.end());
}

TFieldValue TField::Convert(const TFieldValue& value) const {
  if (IsNullValue(value)) return value;
  switch (type_) {
    case ftString:
    case ftMemo: return TextOf(value, type_);
    case ftInteger:
    case ftLargeint: return ConvertTo(value, TNumberKind::Integer, false);
    case ftBoolean: {
      if (const auto* text = std::get_if<UnicodeString>(&value))
        if (const std::optional<bool> truth = BooleanText(*text)) return std::int64_t{*truth};
      const TFieldValue number = ConvertTo(value, TNumberKind::Integer, false);
      // Whole numbers and their text are stored as 0 or 1; a real is stored
      // rounded as it is.
      if (IsNullValue(number) || std::holds_alternative<double>(value)) return number;
      return std::int64_t{std::get<std::int64_t>(number) != 0};
    }
    case ftFloat: return ConvertTo(value, TNumberKind::Real, false);
    case ftDate:
    case ftDateTime: {
      const TFieldValue date = ConvertTo(value, TNumberKind::DateTime, false);
      if (IsNullValue(date)) return date;
      return type_ == ftDate ? DateToIsoText(std::get<double>(date)) : DateTimeToIsoText(std::get<double>(date));
    }
    case ftBlob: {
      if (const auto* text = std::get_if<UnicodeString>(&value)) {
        const std::string utf8 = UnicodeToUtf8(*text);
        return TBytes(utf8.begin(), utf8.end());
      }
      return value;
    }
    case ftUnknown: break;
  }
  return value;
}

void TField::SetValue(const TFieldValue& value) { dataSet_.SetFieldValue(*this, Convert(value)); }

void TField::SetAsString(const UnicodeString& text) { SetValue(text); }

void TField::SetAsLargeInt(std::int64_t value) { SetValue(value); }

void TField::SetAsFloat(double value) { SetValue(value); }

void TField::SetAsBoolean(bool value) {
  if (type_ == ftString || type_ == ftMemo)
    SetValue(UnicodeString(value ? L"True" : L"False"));
  else
    SetValue(std::int64_t{value ? 1 : 0});
}

void TField::SetAsDateTime(TDateTime value) {
  switch (type_) {
    case ftDate: SetValue(DateToIsoText(value)); break;
    case ftFloat: SetValue(value); break;
    case ftInteger:
    case ftLargeint: SetValue(std::int64_t{std::llround(value)}); break;
    default: SetValue(DateTimeToIsoText(value)); break;
  }
}

void TField::SetAsBytes(const TBytes& bytes) { SetValue(bytes); }

void TField::Clear() { SetValue(TFieldValue{}); }
