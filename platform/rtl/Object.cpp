/*
 * Frees an object by running BeforeDestruction before deleting it.
 */
#include "rtl/Object.h"

void TObject::Free() {
  BeforeDestruction();
  delete this;
}
