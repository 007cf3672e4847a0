#pragma once
// A database file in a scratch folder of its own under the temporary
// folder, made with the tables the inspection uses (a narrow element
// table), plus raw SQLite access to check what the layer wrote.

#include <sqlite3.h>

#include <string>

#include "rtl/UnicodeString.h"

class ScratchDatabase {
 public:
  ScratchDatabase();  // folder and an empty database file with the schema
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  const UnicodeString& Folder() const { return folder_; }
  const UnicodeString& Path() const { return path_; }

  // Runs sql on a connection of its own (fails the test on error).
  void Exec(const std::string& sql);
  // The first column of the first row as text ("<null>" for null, "<none>"
  // without a row).
  std::string Scalar(const std::string& sql);
  // A raw connection kept open (for locks); closed by the destructor.
  sqlite3* Raw();
  // Closes the raw connection (the next Exec, Scalar or Raw opens it again).
  void CloseRaw();

 private:
  UnicodeString folder_;
  UnicodeString path_;
  sqlite3* raw_ = nullptr;
};

// The schema of the scratch databases.
extern const char* const kInspectionSchema;
