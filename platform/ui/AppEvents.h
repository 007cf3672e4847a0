#pragma once
// A component that receives the application's events (the idle event)
// for as long as it lives.

#include "ui/Application.h"
#include "ui/Classes.h"

class TApplicationEvents : public TComponent {
 public:
  explicit TApplicationEvents(TComponent* owner);
  ~TApplicationEvents() override;

  TIdleEvent OnIdle;
};
