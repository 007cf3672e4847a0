/*
 * Checks the material and element-family sets: each value sets the bit of its own number in one
 * byte, bits that stand for no value are dropped when a byte is read back, and membership and
 * equality follow that byte.
 */
#include <gtest/gtest.h>

#include "workbench/TiposMaterial.h"

namespace {

using M = TTipoMateriales;
using F = TTipoElementos;

// Each value v gives bit v: Hormigon gives 2 (bit 1), Mamposteria 16 (bit 4), and Metalico with
// Madera give 4+8=12; all materials give 30 (bits 1 to 4) and all families give 126 (bits 1 to 6).
TEST(TiposMaterial, SetBytesFollowTheBitOfEachValue) {
  struct Caso {
    std::uint8_t obtenido, esperado;
  };
  const Caso casos[] = {
      {TConjuntoMateriales{}.Byte(), 0},
      {TConjuntoMateriales{M::Hormigon}.Byte(), 2},
      {TConjuntoMateriales{M::Mamposteria}.Byte(), 16},
      {TConjuntoMateriales{M::Metalico, M::Madera}.Byte(), 12},
      {TConjuntoMateriales::Todos().Byte(), 30},
      {TConjuntoElementos{F::EstructuraMuro}.Byte(), 8},
      {TConjuntoElementos{F::Fachada}.Byte(), 64},
      {TConjuntoElementos::Todos().Byte(), 126},
      {MaterialesMetalicaMadera().Byte(), 12},
      {MaterialesMadera().Byte(), 8},
  };
  for (const Caso& c : casos) EXPECT_EQ(c.obtenido, c.esperado);
}

TEST(TiposMaterial, ValuesOutsideTheTypeAreNeverMembers) {
  const auto materiales = TConjuntoMateriales::DeByte(0xFF);
  const auto familias = TConjuntoElementos::DeByte(0xFF);
  EXPECT_EQ(materiales.Byte(), 30) << "bit 0 and bits above 4 are dropped";
  EXPECT_EQ(familias.Byte(), 126) << "bit 0 and bit 7 are dropped";
  // Membership checks the whole int, so 257 is not a member even though its low byte, 1, would be.
  for (int valor : {-1, 0, 5, 7, 255, 256 + 1}) EXPECT_FALSE(materiales.Contiene(valor)) << valor;
  for (int valor : {-1, 0, 7, 8, 14, 256 + 3}) EXPECT_FALSE(familias.Contiene(valor)) << valor;
  for (int valor = 1; valor <= 4; ++valor) EXPECT_TRUE(materiales.Contiene(valor));
  for (int valor = 1; valor <= 6; ++valor) EXPECT_TRUE(familias.Contiene(valor));

  // Adding 5 and 0, which have no bit, leaves the byte that Madera alone gives, 8; Incluye can be
  // chained.
  TConjuntoMateriales otro{M::Madera};
  otro.Incluye(static_cast<M>(5)).Incluye(static_cast<M>(0));
  EXPECT_EQ(otro.Byte(), 8) << "material 5 \"Otro\" has no bit";
}

TEST(TiposMaterial, MembershipTellsTheValuesApart) {
  const TConjuntoMateriales metalicaMadera = MaterialesMetalicaMadera();
  EXPECT_FALSE(metalicaMadera.Contiene(M::Hormigon));
  EXPECT_TRUE(metalicaMadera.Contiene(M::Metalico));
  EXPECT_TRUE(metalicaMadera.Contiene(M::Madera));
  EXPECT_FALSE(metalicaMadera.Contiene(M::Mamposteria));
  EXPECT_TRUE(TConjuntoMateriales{}.Vacio());
  // Equality compares sets by their byte, so the helper's set equals DeByte(12), Metalico plus
  // Madera.
  EXPECT_EQ(metalicaMadera, TConjuntoMateriales::DeByte(12));
  EXPECT_FALSE(metalicaMadera == MaterialesMadera());
}

}  // namespace
