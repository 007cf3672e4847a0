#pragma once
// A minimal reader of STEP physical files (ISO 10303-21), enough for IFC
// models: the header's schema and every entity instance of the data section
// with its attribute values. Complex instances "#n=(A(...)B(...));" are read
// and kept with their parts.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devhost {

struct StepValue {
  enum class Kind { Null, Derived, Integer, Real, String, Enum, Reference, Binary, List, Typed };
  Kind Type = Kind::Null;
  std::int64_t Integer = 0;             // Integer
  double Real = 0.0;                    // Real (and Integer, converted)
  std::wstring Text;                    // String (decoded)
  std::string Name;                     // Enum (without dots), Typed (upper case), Binary digits
  std::uint64_t Reference = 0;          // Reference: the instance number
  std::vector<StepValue> Items;         // List; Typed: its one argument

  bool IsNull() const { return Type == Kind::Null || Type == Kind::Derived; }
};

struct StepInstance {
  std::uint64_t Id = 0;
  std::string Entity;                   // upper case, e.g. "IFCCOLUMN"; "" for a complex instance
  std::vector<StepValue> Args;          // complex instance: one Typed value per part
  int Line = 0;                         // where "#n" stands
};

struct StepFile {
  std::vector<std::string> Schemas;     // from FILE_SCHEMA, e.g. "IFC2X3"
  std::map<std::uint64_t, StepInstance> Instances;
  std::vector<std::uint64_t> Order;     // instance numbers in file order

  const StepInstance* Find(std::uint64_t id) const;
};

// A file that is no valid STEP file: the message names the line and, inside
// the data section, the instance ("line 12 (#45): ...").
class StepError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the whole text of a file. Throws StepError.
StepFile ParseStepFile(std::string_view text);

// Decodes the body of a STEP string (between the quotes, '' already single
// or not): '' , \\, \X\hh, \X2\hhhh...\X0\, \X4\hhhhhhhh...\X0\, \S\c and
// \P?\. Bytes above 0x7F, which the standard does not allow but some tools
// write, are read as UTF-8 when they form UTF-8, else as ISO 8859-1.
// Throws StepError (without a line) on a malformed escape.
std::wstring DecodeStepString(std::string_view body);

}  // namespace devhost
