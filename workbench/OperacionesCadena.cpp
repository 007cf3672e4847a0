#include "workbench/OperacionesCadena.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <iterator>
#include <string_view>

#include "ui/Dialogs.h"

namespace {

constexpr std::size_t kCampo = TOperacionesCadena::LargoMaximo;

UnicodeString AnsiAUnicode(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  UnicodeString result(static_cast<std::size_t>(std::max(wide, 0)), L'\0');
  if (wide > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), length, result.data(), wide);
  return result;
}

bool EsBlanco(wchar_t ch) { return ch <= L' '; }

std::wstring_view SinBlancos(std::wstring_view text) {
  while (!text.empty() && EsBlanco(text.front())) text.remove_prefix(1);
  while (!text.empty() && EsBlanco(text.back())) text.remove_suffix(1);
  return text;
}

bool EsDigito(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

// Surrounding blanks, an optional sign, decimal digits, within 32 bits.
bool TextoAEntero(std::wstring_view text, int& value) {
  text = SinBlancos(text);
  bool negative = false;
  if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // Leading zeros count for nothing: only the magnitude is bounded.
  long long magnitude = 0;
  for (wchar_t ch : text) {
    if (!EsDigito(ch)) return false;
    magnitude = magnitude * 10 + (ch - L'0');
    if (magnitude > 1LL + INT_MAX) return false;
  }
  const long long signed_value = negative ? -magnitude : magnitude;
  if (signed_value < INT_MIN || signed_value > INT_MAX) return false;
  value = static_cast<int>(signed_value);
  return true;
}

// Surrounding blanks, an optional sign, digits with at most one decimal
// separator (at least one digit in all), an optional exponent. No thousands
// separators, no infinities; a value out of range is not a number.
bool TextoAReal(std::wstring_view text, wchar_t separator, double& value) {
  text = SinBlancos(text);
  std::string number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    if (text[i] == L'-') number += '-';
    ++i;
  }
  int digits = 0;
  for (; i < text.size() && EsDigito(text[i]); ++i, ++digits) number += static_cast<char>(text[i]);
  if (i < text.size() && text[i] == separator) {
    number += '.';
    for (++i; i < text.size() && EsDigito(text[i]); ++i, ++digits) number += static_cast<char>(text[i]);
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    number += 'e';
    ++i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) number += static_cast<char>(text[i++]);
    int exponent = 0;
    for (; i < text.size() && EsDigito(text[i]); ++i, ++exponent) number += static_cast<char>(text[i]);
    if (exponent == 0) return false;
  }
  if (i != text.size()) return false;
  double result = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), result);
  if (error != std::errc() || end != number.data() + number.size()) return false;
  value = result;
  return true;
}

wchar_t& SeparadorFijado() {
  static wchar_t separator = L'\0';  // not read yet
  return separator;
}

// limpia on a text object. Step 4 looks at the text as it ended before the
// trailing spaces went: a newline that had spaces after it stays.
void LimpiaTexto(std::string& text, int mode) {
  std::replace(text.begin(), text.end(), '\t', ' ');
  text.erase(0, text.find_first_not_of(' '));
  const std::size_t before = text.size();
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  if (text.size() == before) {
    const std::size_t newline = text.find('\n');
    if (newline != std::string::npos && newline + 1 == text.size()) text.pop_back();
  }
  if (mode == 1) std::replace(text.begin(), text.end(), '"', '\'');
}

// Copies text, cut to what fits, into a field buffer of kCampo characters.
void CopiaCampo(char (&field)[kCampo], std::string_view text) {
  const std::size_t n = std::min(text.size(), kCampo - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Writes text back into a caller's buffer that held room characters (plus
// the terminating zero); never more than that.
void DevuelveTexto(char* buffer, std::size_t room, std::string_view text) {
  const std::size_t n = std::min(text.size(), room);
  std::memmove(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

int ApplicationMessageBox(const char* text, const char* /*caption*/, int /*flags*/) {
  ShowMessage(AnsiAUnicode(text ? text : ""));
  return 1;
}

int DaEntero(const UnicodeString& text) {
  int value = 0;
  return TextoAEntero(text, value) ? value : 0;
}

wchar_t SeparadorDecimal() {
  wchar_t& separator = SeparadorFijado();
  if (separator == L'\0') {
    wchar_t buffer[8] = {};
    separator = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1 ? buffer[0] : L'.';
  }
  return separator;
}

void FijaSeparadorDecimal(wchar_t separator) { SeparadorFijado() = separator; }

double DaReal(const UnicodeString& text) {
  UnicodeString number;
  std::copy_if(text.begin(), text.end(), std::back_inserter(number), [](wchar_t ch) { return ch != L'\\'; });
  const wchar_t separator = SeparadorDecimal();
  const auto drop = [&](wchar_t sign) { std::erase(number, sign); };
  if (number.find(L'.') != UnicodeString::npos && number.find(L',') != UnicodeString::npos) {
    if (separator == L'.') drop(L',');
    if (separator == L',') drop(L'.');
  }
  if (separator == L',') std::replace(number.begin(), number.end(), L'.', L',');
  if (separator == L'.') std::replace(number.begin(), number.end(), L',', L'.');
  if (number.empty()) return 0.0;
  double value = 0.0;
  return TextoAReal(number, separator, value) ? value : 0.0;
}

// The text goes to the box as it is: through the ANSI code page its accent
// would be lost where that page lacks it.
void errort(int /*code*/, const UnicodeString& /*message*/, const UnicodeString& /*routine*/) {
  ShowMessage(L"Error en la aplicación");
}

int instr(const char* text, const char* sought) {
  const std::size_t at = std::string_view(text ? text : "").find(sought ? sought : "");
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

char* limpia(char* text, int mode) {
  if (!text) return text;
  std::string cleaned(text);
  LimpiaTexto(cleaned, mode);
  std::memcpy(text, cleaned.c_str(), cleaned.size() + 1);  // never longer
  return text;
}

bool c(char* text, std::size_t size, const char* old_text, const char* new_text) {
  if (!text || !old_text || !*old_text) return false;
  char* const at = std::strstr(text, old_text);
  if (!at) return false;
  const std::size_t length = std::strlen(text);
  const std::size_t old_length = std::strlen(old_text);
  const std::size_t new_length = new_text ? std::strlen(new_text) : 0;
  if (length - old_length + new_length + 1 > size) return false;
  const std::size_t tail = std::strlen(at + old_length);
  std::memmove(at + new_length, at + old_length, tail + 1);
  if (new_length > 0) std::memcpy(at, new_text, new_length);
  return true;
}

void delete_cadena(char* text, int position, int count) {
  const long long length = text ? static_cast<long long>(std::strlen(text)) : 0;
  if (position < 0) {
    errort(0, L"Puntero indefinido", L"Delete_Cadena");
    return;
  }
  if (static_cast<long long>(position) + count > length) {
    errort(0, L"Indice fuera de rango", L"Delete_Cadena");
    return;
  }
  if (count <= 0) return;
  std::memmove(text + position, text + position + count, static_cast<std::size_t>(length - position - count) + 1);
}

bool insert(char* text, std::size_t size, int position, int count) {
  if (!text || count <= 0 || position < 0) return false;
  const std::size_t length = std::strlen(text);
  if (static_cast<std::size_t>(position) > length) return false;
  if (static_cast<std::size_t>(count) > size || length + 1 > size - static_cast<std::size_t>(count)) return false;
  char* const at = text + position;
  std::memmove(at + count, at, length - static_cast<std::size_t>(position) + 1);
  std::memset(at, ' ', static_cast<std::size_t>(count));
  return true;
}

char* TOperacionesCadena::LeeCadena(AnsiString& line) {
  if (line.size() >= kCampo) ShowMessage(L"Cadena demasiado larga :" + AnsiAUnicode(line));

  std::string copy = line;
  LimpiaTexto(copy, 0);
  std::string field;
  if (!copy.empty() && copy.front() == '"') {
    copy.erase(0, 1);
    const std::size_t close = copy.find('"');
    if (close == std::string::npos) {
      // Never closed: the rest is the field, and the line is consumed, so
      // that a loop reading until the line is empty ends.
      field = copy;
      copy.clear();
    } else {
      field = copy.substr(0, close);
      copy.erase(0, close + 1);
      LimpiaTexto(copy, 0);
      if (!copy.empty() && copy.front() == ',') copy.erase(0, 1);
    }
  } else {
    std::size_t close = copy.find(',');
    if (close == std::string::npos) {
      copy += ',';
      close = copy.size() - 1;
    }
    // Only the comma that follows a closing quote is dropped: here the
    // closing comma is gone already, and a comma now in front ends an empty
    // field, which the next read gives.
    field = copy.substr(0, close);
    copy.erase(0, close + 1);
    LimpiaTexto(copy, 0);
  }
  line = copy;

  if (const std::size_t quote = field.find('"'); quote != std::string::npos) field.erase(0, quote + 1);
  if (const std::size_t quote = field.find('"'); quote != std::string::npos) field.erase(quote);
  if (const std::size_t newline = field.find('\n'); newline != std::string::npos) field.erase(newline);
  CopiaCampo(Campo, field);
  return Campo;
}

char* TOperacionesCadena::LeeCadena(char* line) {
  AnsiString text = line ? line : "";
  const std::size_t room = text.size();
  CopiaCampo(Resultado, LeeCadena(text));
  if (line) DevuelveTexto(line, room, text);
  return Resultado;
}

double TOperacionesCadena::LeeValor(AnsiString& line) {
  if (line.find('\n') == std::string::npos) line += '\n';
  const std::size_t comma = line.find(',');
  std::string value;
  if (comma == std::string::npos) {
    value = line.substr(0, line.size() - 1);
    line.clear();
  } else {
    value = line.substr(0, comma);
    line.erase(0, comma + 1);
  }
  return DaReal(AnsiAUnicode(value));
}

double TOperacionesCadena::LeeValor(char* line) {
  AnsiString text = line ? line : "";
  const std::size_t room = text.size();
  const double value = LeeValor(text);
  if (line) DevuelveTexto(line, room, text);
  return value;
}

void TOperacionesCadena::Lee2Parametros(const UnicodeString& text, UnicodeString& first, UnicodeString& second) {
  const UnicodeString original = text;  // first or second may be text itself
  const UnicodeString trimmed(SinBlancos(original));
  const std::size_t comma = trimmed.find(L',');
  if (comma == UnicodeString::npos) {
    first = original;
    second.clear();
    return;
  }
  second = trimmed.substr(comma + 1);
  first = trimmed.substr(0, comma);
  if (!second.empty() && second.front() == L'"')
    second = second.size() >= 2 ? second.substr(1, second.size() - 2) : UnicodeString();
}
