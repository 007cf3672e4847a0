/*
 * Each instance adds itself to the application's idle list on construction and removes itself on
 * destruction.
 */
#include "ui/AppEvents.h"

#include <algorithm>

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) {
  Application->events_.push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
  auto& list = Application->events_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}
