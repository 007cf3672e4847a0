/*
 * Label and button makers built on Crea, so both are owned by owner and shown in parent; the label
 * also gets its position, the button only its caption and click handler.
 */
#include "workbench/CreaControles.h"

#include "ui/Button.h"
#include "ui/Label.h"

TLabel* Rotulo(TComponent* owner, TWinControl* parent, const UnicodeString& name, const UnicodeString& caption,
               int left, int top) {
  auto* label = Crea<TLabel>(owner, parent, name);
  label->SetCaption(caption);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

TButton* Boton(TComponent* owner, TWinControl* parent, const UnicodeString& name, const UnicodeString& caption,
               const TNotifyEvent& onClick) {
  auto* button = Crea<TButton>(owner, parent, name);
  button->SetCaption(caption);
  button->OnClick = onClick;
  return button;
}
