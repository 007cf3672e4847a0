#pragma once
// A minimal reader of STEP physical files (ISO 10303-21), enough for IFC
// models: the header's schema and every entity instance of the data section
// with its attribute values. Complex instances "#n=(A(...)B(...));" are read
// and kept with their parts.
//
// Reading checks the syntax of the whole file once and keeps, per instance,
// only where its text lies; an instance's values are read from the text when
// asked for. So a model takes little more memory than its file, and a caller
// that needs a few entities never pays for the rest. Nesting is limited to
// kStepMaxDepth levels of parentheses, so that no input can exhaust the stack.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devhost {

constexpr int kStepMaxDepth = 100;

struct StepValue {
  enum class Kind { Null, Derived, Integer, Real, String, Enum, Reference, Binary, List, Typed };
  Kind Type = Kind::Null;
  std::int64_t Integer = 0;             // Integer
  double Real = 0.0;                    // Real (and Integer, converted)
  std::wstring Text;                    // String (decoded)
  std::string Name;                     // Enum (without dots), Typed (upper case), Binary digits
  std::uint64_t Reference = 0;          // Reference: the instance number
  std::vector<StepValue> Items;         // List; Typed: its one argument

  // $ (unset) and * (derived, or unset as some exporters write it).
  bool IsNull() const { return Type == Kind::Null || Type == Kind::Derived; }
};

struct StepInstance {
  std::uint64_t Id = 0;
  std::string Entity;                   // upper case, e.g. "IFCCOLUMN"; "" for a complex instance
  std::vector<StepValue> Args;          // complex instance: one Typed value per part
  int Line = 0;                         // where "#n" stands
};

// Where one instance stands in the file's text.
struct StepRecord {
  std::uint64_t Id = 0;
  std::uint32_t Entity = 0;             // index of its entity name in the file
  std::uint32_t Line = 0;               // where "#n" stands
  std::uint32_t Begin = 0;              // the text after '='
  std::uint32_t End = 0;                // the ';' that ends it
};

class StepFile {
 public:
  std::vector<std::string> Schemas;     // from FILE_SCHEMA, e.g. "IFC2X3"

  // Every instance, in file order.
  const std::vector<StepRecord>& Records() const { return records_; }
  // The upper-case entity name of a record ("" for a complex instance).
  const std::string& EntityOf(const StepRecord& record) const { return entities_[record.Entity]; }
  const StepRecord* FindRecord(std::uint64_t id) const;
  // The instance with its values; nullopt when the file has no instance id.
  std::optional<StepInstance> Find(std::uint64_t id) const;
  // The values of record, read from the text (which the reading checked).
  StepInstance Read(const StepRecord& record) const;

 private:
  friend class StepParser;
  friend StepFile ParseStepFile(std::string text);
  std::string text_;
  std::vector<std::string> entities_;
  std::vector<StepRecord> records_;
  std::vector<std::uint32_t> byId_;     // record indices by id; empty when records_ is in id order
};

// A file that is no valid STEP file: the message names the line and, inside
// the data section, the instance ("line 12 (#45): ...").
class StepError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the whole text of a file (a UTF-8 byte-order mark before it is
// skipped); the file keeps the text. Throws StepError.
StepFile ParseStepFile(std::string text);

// Decodes the body of a STEP string (between the quotes, '' already single
// or not): '' , \\, \X\hh, \X2\hhhh...\X0\, \X4\hhhhhhhh...\X0\, \S\c (with
// c a doubled quote too) and \P?\. A backslash that starts none of these is
// an ordinary character (exporters write Windows paths so). Bytes above
// 0x7F, which the standard does not allow but some tools write, are read as
// UTF-8 when they form UTF-8, else as ISO 8859-1.
// Throws StepError (without a line) on a malformed \X escape.
std::wstring DecodeStepString(std::string_view body);

}  // namespace devhost
