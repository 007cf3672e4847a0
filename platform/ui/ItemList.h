#pragma once
// The item list of list-like controls (combo boxes): texts, each with an
// integer object (a lookup id, say), in order. Changes are passed to the
// control that shows the list.

#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/StringList.h"
#include "rtl/UnicodeString.h"

class TItemList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Raise Exception when index is outside 0..Count()-1.
  const UnicodeString& Strings(int index) const;
  std::intptr_t Objects(int index) const;
  const UnicodeString& operator[](int index) const { return Strings(index); }

  int Add(const UnicodeString& text) { return AddObject(text, 0); }
  int AddObject(const UnicodeString& text, std::intptr_t object);
  void Delete(int index);
  void Clear();
  // The first item equal to text (exact comparison), or -1.
  int IndexOf(const UnicodeString& text) const;
  // The first item whose object is object, or -1.
  int IndexOfObject(std::intptr_t object) const;
  // Replaces the items with the lines of list (objects 0).
  void Assign(const TStringList& list);

  // Told after every change.
  std::function<void()> OnChange;

 private:
  struct Item {
    UnicodeString text;
    std::intptr_t object;
  };
  void Changed() {
    if (OnChange) OnChange();
  }
  const Item& At(int index) const;
  std::vector<Item> items_;
};
