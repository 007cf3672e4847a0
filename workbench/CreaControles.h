#pragma once
// The control-making helpers of the main window's code: the form definition
// and the item panels make their controls through these. Every control is
// owned by owner (the form frees it) and shown inside parent.

#include "rtl/UnicodeString.h"
#include "ui/Classes.h"
#include "ui/Controls.h"

class TButton;
class TDataSource;
class TLabel;

// A new control, named when name is not empty.
template <typename Control>
Control* Crea(TComponent* owner, TWinControl* parent, const UnicodeString& name = {}) {
  auto* control = new Control(owner);
  control->SetName(name);
  control->SetParent(parent);
  return control;
}

// A label with its caption, at (left, top).
TLabel* Rotulo(TComponent* owner, TWinControl* parent, const UnicodeString& name, const UnicodeString& caption,
               int left, int top);

// A data-aware control bound to field of source.
template <typename Control>
Control* Dato(TComponent* owner, TWinControl* parent, const UnicodeString& name, TDataSource* source,
              const UnicodeString& field) {
  auto* control = Crea<Control>(owner, parent, name);
  control->SetDataSource(source);
  control->SetDataField(field);
  return control;
}

// A button with its caption and click handler; the caller places it.
TButton* Boton(TComponent* owner, TWinControl* parent, const UnicodeString& name, const UnicodeString& caption,
               const TNotifyEvent& onClick);
