/*
 * Fixed material sets, built through the set's initializer-list constructor.
 */
#include "workbench/TiposMaterial.h"

TConjuntoMateriales MaterialesMetalicaMadera() {
  return {TTipoMateriales::Metalico, TTipoMateriales::Madera};
}

TConjuntoMateriales MaterialesMadera() { return {TTipoMateriales::Madera}; }
