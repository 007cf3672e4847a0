#include "data/Field.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>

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

UnicodeString TField::AsString() const {
  const TFieldValue& value = Value();
  switch (value.index()) {
    case 1: {
      const std::int64_t number = std::get<std::int64_t>(value);
      if (IsDateType(type_)) return type_ == ftDate ? DateToIsoText(number) : DateTimeToIsoText(number);
      return std::to_wstring(number);
    }
    case 2: {
      const double number = std::get<double>(value);
      if (IsDateType(type_)) return type_ == ftDate ? DateToIsoText(number) : DateTimeToIsoText(number);
      return RealText(number);
    }
    case 3: {
      const UnicodeString& text = std::get<UnicodeString>(value);
      // A date stored in the other ISO form reads in this field's form.
      TDateTime date = 0;
      if (IsDateType(type_) && TryIsoTextToDateTime(text, date))
        return type_ == ftDate ? DateToIsoText(date) : DateTimeToIsoText(date);
      return text;
    }
    case 4: return BytesText(std::get<TBytes>(value));
    default: break;
  }
  return {};
}

std::int64_t TField::AsLargeInt() const {
  const TFieldValue& value = Value();
  switch (value.index()) {
    case 1: return std::get<std::int64_t>(value);
    case 2: {
      const double number = std::get<double>(value);
      if (std::fabs(number) < 9.2e18) return std::llround(number);
      if (ignoreErrors_) return 0;
      ConversionError(RealText(number), L"integer");
    }
    case 3: {
      const UnicodeString& text = std::get<UnicodeString>(value);
      std::int64_t number = 0;
      double real = 0;
      if (ParseInteger(text, number)) return number;
      if (ParseReal(text, real) && std::fabs(real) < 9.2e18) return std::llround(real);
      if (ignoreErrors_ || Trimmed(text).empty()) return 0;
      ConversionError(text, L"integer");
    }
    case 4:
      if (ignoreErrors_) return 0;
      ConversionError(L"(blob)", L"integer");
    default: break;
  }
  return 0;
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
  const TFieldValue& value = Value();
  switch (value.index()) {
    case 1: return static_cast<double>(std::get<std::int64_t>(value));
    case 2: return std::get<double>(value);
    case 3: {
      const UnicodeString& text = std::get<UnicodeString>(value);
      double number = 0;
      if (ParseReal(text, number)) return number;
      TDateTime date = 0;
      if (IsDateType(type_) && TryIsoTextToDateTime(text, date)) return date;
      if (ignoreErrors_ || Trimmed(text).empty()) return 0;
      ConversionError(text, L"floating point");
    }
    case 4:
      if (ignoreErrors_) return 0;
      ConversionError(L"(blob)", L"floating point");
    default: break;
  }
  return 0;
}

bool TField::AsBoolean() const {
  const TFieldValue& value = Value();
  if (const auto* text = std::get_if<UnicodeString>(&value)) {
    const UnicodeString lower = LowerCase(Trimmed(*text));
    if (lower == L"true") return true;
    if (lower == L"false" || lower.empty()) return false;
  }
  return AsLargeInt() != 0;
}

TDateTime TField::AsDateTime() const {
  const TFieldValue& value = Value();
  switch (value.index()) {
    case 1: return static_cast<double>(std::get<std::int64_t>(value));
    case 2: return std::get<double>(value);
    case 3: {
      const UnicodeString& text = std::get<UnicodeString>(value);
      TDateTime date = 0;
      if (TryIsoTextToDateTime(text, date)) return date;
      if (ParseReal(text, date)) return date;
      if (ignoreErrors_ || Trimmed(text).empty()) return 0;
      ConversionError(text, L"date and time");
    }
    case 4:
      if (ignoreErrors_) return 0;
      ConversionError(L"(blob)", L"date and time");
    default: break;
  }
  return 0;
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
    case ftMemo: {
      if (std::holds_alternative<UnicodeString>(value)) return value;
      if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_wstring(*n);
      if (const auto* r = std::get_if<double>(&value)) return RealText(*r);
      return BytesText(std::get<TBytes>(value));
    }
    case ftInteger:
    case ftLargeint:
    case ftBoolean: {
      if (std::holds_alternative<std::int64_t>(value)) {
        if (type_ == ftBoolean) return std::int64_t{std::get<std::int64_t>(value) != 0};
        return value;
      }
      if (const auto* r = std::get_if<double>(&value)) {
        if (std::fabs(*r) >= 9.2e18) ConversionError(RealText(*r), L"integer");
        return std::int64_t{std::llround(*r)};
      }
      if (const auto* text = std::get_if<UnicodeString>(&value)) {
        if (Trimmed(*text).empty()) return TFieldValue{};
        if (type_ == ftBoolean) {
          const UnicodeString lower = LowerCase(Trimmed(*text));
          if (lower == L"true") return std::int64_t{1};
          if (lower == L"false") return std::int64_t{0};
        }
        std::int64_t number = 0;
        if (!ParseInteger(*text, number)) ConversionError(*text, L"integer");
        return type_ == ftBoolean ? std::int64_t{number != 0} : number;
      }
      ConversionError(L"(blob)", L"integer");
    }
    case ftFloat: {
      if (const auto* n = std::get_if<std::int64_t>(&value)) return static_cast<double>(*n);
      if (std::holds_alternative<double>(value)) return value;
      if (const auto* text = std::get_if<UnicodeString>(&value)) {
        if (Trimmed(*text).empty()) return TFieldValue{};
        double number = 0;
        if (!ParseReal(*text, number)) ConversionError(*text, L"floating point");
        return number;
      }
      ConversionError(L"(blob)", L"floating point");
    }
    case ftDate:
    case ftDateTime: {
      TDateTime date = 0;
      if (const auto* n = std::get_if<std::int64_t>(&value)) {
        date = static_cast<double>(*n);
      } else if (const auto* r = std::get_if<double>(&value)) {
        date = *r;
      } else if (const auto* text = std::get_if<UnicodeString>(&value)) {
        if (Trimmed(*text).empty()) return TFieldValue{};
        if (!TryIsoTextToDateTime(*text, date)) ConversionError(*text, L"date and time");
      } else {
        ConversionError(L"(blob)", L"date and time");
      }
      return type_ == ftDate ? DateToIsoText(date) : DateTimeToIsoText(date);
    }
    case ftBlob: {
      if (std::holds_alternative<TBytes>(value)) return value;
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
