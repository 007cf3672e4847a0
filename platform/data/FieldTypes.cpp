/*
 * Gives each field type a readable name for messages; ftUnknown and any value outside the
 * enumeration fall through to "Unknown".
 */
#include "data/FieldTypes.h"

const wchar_t* FieldTypeName(TFieldType type) {
  switch (type) {
    case ftString: return L"String";
    case ftMemo: return L"Memo";
    case ftInteger: return L"Integer";
    case ftLargeint: return L"Largeint";
    case ftFloat: return L"Float";
    case ftBoolean: return L"Boolean";
    case ftDate: return L"Date";
    case ftDateTime: return L"DateTime";
    case ftBlob: return L"Blob";
    case ftUnknown: break;
  }
  return L"Unknown";
}
