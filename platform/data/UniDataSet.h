#pragma once
// The common part of tables and queries: a dataset on a connection whose
// fields are typed from the declared column types and the field-name type
// rules (the dataset's own, then the connection's), applied when it opens.

#include "data/DataSet.h"
#include "data/DataTypeMap.h"
#include "data/UniConnection.h"

class TUniDataSet : public TDataSet {
 public:
  ~TUniDataSet() override;

  TUniConnection* Connection() const { return connection_; }
  // Closes the dataset when it changes.
  void SetConnection(TUniConnection* connection);

  // Rules of this dataset alone; they win over the connection's.
  TDataTypeMap DataTypeMap;

  // The type that a column gets from its declared SQL type: INT -> ftInteger,
  // CHAR/CLOB/TEXT -> ftString when a length is given (that length as Size),
  // else ftMemo; REAL/FLOA/DOUB/NUMERIC/DECIMAL -> ftFloat; DATETIME/
  // TIMESTAMP -> ftDateTime; DATE -> ftDate; BOOL -> ftBoolean; BLOB or
  // nothing -> ftBlob (ftUnknown when nothing is declared: the value decides).
  static TFieldDef DeclaredFieldDef(const UnicodeString& name, const char* declaredType);

 protected:
  TUniDataSet() = default;
  // A prepared statement for sql on the connection (connecting first when
  // needed); see data/detail/PreparedStatement.h. Raises EUniError.
  TPreparedStatement Prepare(const UnicodeString& sql);
  // Runs stmt (parameters bound) and reads layout and rows. With
  // firstColumnIsRowId, column 0 is the rowid and not a field.
  void FetchAll(TPreparedStatement& stmt, bool firstColumnIsRowId, std::vector<TFieldDef>& defs,
                std::vector<TRecordBuffer>& records);
  TUniConnection& CheckedConnection() const;
  void InternalClose() override;

 private:
  friend class TUniConnection;
  void ConnectionClosing();
  void ConnectionDestroyed();
  void ReadLayout(const TPreparedStatement& stmt, int firstColumn, const std::vector<TRecordBuffer>& records,
                  std::vector<TFieldDef>& defs);

  TUniConnection* connection_ = nullptr;
  // The layout last read, kept while statement, schema and rules are the same.
  struct LayoutKey {
    std::uint64_t Serial = 0;
    int Reprepares = -1;
    unsigned ConnectionRules = 0, OwnRules = 0;
    bool Untyped = false;  // some column took its type from a value
  } layoutKey_;
  std::vector<TFieldDef> layout_;

 protected:
  // The layout last read (empty before the first open).
  const std::vector<TFieldDef>& LastLayout() const { return layout_; }
};
