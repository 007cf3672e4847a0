#pragma once
// Materials and element families an inspection item applies to, and their
// one-byte sets: value n is a member when bit n (1 << n) of the byte is set.
// Bit 0 and the bits above a type's last value are always clear, so values
// outside the type (material 5 "Otro", families 7 and above) belong to no set.

#include <cstdint>
#include <initializer_list>

// Keys 1 to 4 of the material lookup.
enum class TTipoMateriales : std::uint8_t {
  Hormigon = 1,
  Metalico = 2,
  Madera = 3,
  Mamposteria = 4,
};

// Keys 1 to 6 of the element family lookup.
enum class TTipoElementos : std::uint8_t {
  EstructuraPilar = 1,
  EstructuraViga = 2,
  EstructuraMuro = 3,
  EstructuraForjado = 4,
  EstructuraVigueta = 5,
  Fachada = 6,
};

// A set of values 1 to Ultimo of the enumeration E, held in one byte.
template <typename E, int Ultimo>
class TConjuntoByte {
 public:
  constexpr TConjuntoByte() = default;
  constexpr TConjuntoByte(std::initializer_list<E> valores) {
    for (E valor : valores) Incluye(valor);
  }

  // The set whose byte is b; bits that stand for no value are dropped.
  static constexpr TConjuntoByte DeByte(std::uint8_t b) {
    TConjuntoByte conjunto;
    conjunto.byte_ = static_cast<std::uint8_t>(b & MascaraValida());
    return conjunto;
  }

  // Every value of the type.
  static constexpr TConjuntoByte Todos() { return DeByte(MascaraValida()); }

  constexpr std::uint8_t Byte() const { return byte_; }
  constexpr bool Vacio() const { return byte_ == 0; }

  // Membership of any integer: values outside 1 to Ultimo are never members.
  constexpr bool Contiene(int valor) const {
    return valor >= 1 && valor <= Ultimo && (byte_ & (1u << valor)) != 0;
  }
  constexpr bool Contiene(E valor) const { return Contiene(static_cast<int>(valor)); }

  // Adds a value of the type; a value outside 1 to Ultimo is ignored.
  constexpr TConjuntoByte& Incluye(E valor) {
    const int n = static_cast<int>(valor);
    if (n >= 1 && n <= Ultimo) byte_ = static_cast<std::uint8_t>(byte_ | (1u << n));
    return *this;
  }

  friend constexpr bool operator==(TConjuntoByte a, TConjuntoByte b) { return a.byte_ == b.byte_; }

 private:
  static constexpr std::uint8_t MascaraValida() {
    return static_cast<std::uint8_t>(((1u << (Ultimo + 1)) - 1) & ~1u);
  }

  std::uint8_t byte_ = 0;
};

using TConjuntoMateriales = TConjuntoByte<TTipoMateriales, 4>;
using TConjuntoElementos = TConjuntoByte<TTipoElementos, 6>;

static_assert(sizeof(TConjuntoMateriales) == 1 && sizeof(TConjuntoElementos) == 1);

// "Metálico" and "Madera" (byte 12).
TConjuntoMateriales MaterialesMetalicaMadera();
// "Madera" alone (byte 8).
TConjuntoMateriales MaterialesMadera();
