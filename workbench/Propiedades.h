#pragma once
// The property list of one host object: every property of every property
// set, names upper-cased, values as the host gave them.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/HostApi.h"
#include "rtl/UnicodeString.h"

struct TPropiedad {
  UnicodeString NombreConjunto;   // set name, upper-cased
  UnicodeString NombrePropiedad;  // property name, upper-cased
  UnicodeString Valor;            // text value; empty for other value types
  std::uint64_t ValorBruto = 0;   // the host's 8-byte value, never interpreted
  std::int32_t Tipo = 0;          // the host's value type; 0 = text
};

class TTodasLasPropiedades {
 public:
  // Frees every record and empties the list.
  void Nulo() { propiedades_.clear(); }
  // Appends a copy of source and returns the copy (owned by the list).
  TPropiedad* AnadePropiedad(const TPropiedad& source);
  // The first record, in insertion order, whose property name equals name
  // and whose set name equals set (any set when set is empty); both
  // compared upper-cased. Null when none matches.
  TPropiedad* DaPropiedad(UnicodeString set, UnicodeString name) const;
  // The record at index (0 = first added), or null outside the list.
  TPropiedad* DaPropiedadPorPosicion(int index) const;
  int Cuenta() const { return static_cast<int>(propiedades_.size()); }

 private:
  std::vector<std::unique_ptr<TPropiedad>> propiedades_;
};

// Replaces the content of destination with every property of every set of
// object, reading the host count-then-fill. A set or property the host gives
// no name keeps the name read before it (empty until a first one).
void ExtraeInfo(viewer::PluginHandle plugin, viewer::Item object, TTodasLasPropiedades& destination);
