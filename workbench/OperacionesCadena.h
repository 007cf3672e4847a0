#pragma once
// Small text routines: a message box, tolerant conversions of text to
// numbers, in-place editing of narrow (8-bit, zero-terminated, ANSI code
// page) text buffers, and TOperacionesCadena, which reads comma-separated
// fields and numbers off the front of a line. Messages go to the user
// through ShowMessage.

#include <cstddef>

#include "rtl/UnicodeString.h"

// Shows text (ANSI) in the simple message box and returns 1; the caption
// and the flags are not shown.
int ApplicationMessageBox(const char* text, const char* caption, int flags);

// text as an integer (surrounding blanks, an optional sign and decimal
// digits within the 32-bit range); 0 when it is anything else.
int DaEntero(const UnicodeString& text);

// text as a real number whichever of "." and "," it uses as its decimal
// sign: backslashes are dropped; when both signs occur, the one that is not
// the decimal separator is taken as a thousands separator and dropped; the
// other becomes the decimal separator. 0.0 when the text is empty or cannot
// be read.
double DaReal(const UnicodeString& text);

// The decimal separator of the number format DaReal uses: the user
// locale's, read on first use. FijaSeparadorDecimal replaces it for the
// whole process, the way a program changes its number format; L'\0' drops
// it, so that the next use reads the user locale's again.
wchar_t SeparadorDecimal();
void FijaSeparadorDecimal(wchar_t separator);

// Tells the user "Error en la aplicación"; the code, the message and the
// name of the reporting routine are not shown.
void errort(int code, const UnicodeString& message, const UnicodeString& routine);

// ---- Narrow text buffers, edited in place. A null text counts as empty.

// 0-based position of the first occurrence of sought in text; -1 when there
// is none (an empty sought text occurs at 0).
int instr(const char* text, const char* sought);

// Cleans text in place and returns it: tabs become spaces, spaces are
// trimmed at both ends, a newline that ends the text is removed (one that
// had spaces after it stays), and with mode 1 double quotes become single
// quotes.
char* limpia(char* text, int mode);

// Replaces the first occurrence of old_text in text by new_text, moving the
// rest of the text, in a buffer of size characters (its terminating zero
// included). Nothing changes, and the result is false, when old_text does
// not occur or is empty, or when the result would not fit in size.
bool c(char* text, std::size_t size, const char* old_text, const char* new_text);

// Removes count characters from position on. A negative position, or an end
// beyond the text, is reported through errort and leaves the text as it
// was; a count of 0 or less removes nothing.
void delete_cadena(char* text, int position, int count);

// Inserts count spaces at position (0 up to the text's length) in a buffer
// of size characters (its terminating zero included). Nothing changes, and
// the result is false, for any other position, a count of 0 or less, or
// when the result would not fit in size.
bool insert(char* text, std::size_t size, int position, int count);

// Reads comma-separated fields and numbers off the front of a line. The
// returned field points into the object and stays valid until its next read.
class TOperacionesCadena {
 public:
  // Room of each field buffer, its terminating zero included.
  static constexpr int LargoMaximo = 3000;

  // Takes the first field off the front of line, which keeps the rest. A
  // field in double quotes may hold commas. A line of LargoMaximo characters
  // or more is reported ("Cadena demasiado larga :" and the line) and still
  // read; a field too long for the buffer is cut to LargoMaximo - 1
  // characters. A field that opens with a double quote and never closes is
  // the rest of the line, and the line is left empty.
  char* LeeCadena(AnsiString& line);
  // The same on a narrow buffer: the field is copied into Resultado and the
  // rest of the line back into line (never longer than the line was).
  char* LeeCadena(char* line);

  // Takes the first comma-separated value off the front of line and reads it
  // with DaReal; the line keeps what follows the comma (with a final newline
  // added when it had none), or nothing when there is no comma.
  double LeeValor(AnsiString& line);
  // The same on a narrow buffer; the rest is copied back into line.
  double LeeValor(char* line);

  // Splits text at its first comma: first is what precedes it (text trimmed
  // of blanks and control characters first), second what follows, without
  // its enclosing double quotes when it begins with one. Without a comma,
  // first is text unchanged and second is empty.
  void Lee2Parametros(const UnicodeString& text, UnicodeString& first, UnicodeString& second);

 private:
  char Resultado[LargoMaximo] = {};  // field of the narrow-buffer LeeCadena
  char Campo[LargoMaximo] = {};      // field of the text-object LeeCadena
};
