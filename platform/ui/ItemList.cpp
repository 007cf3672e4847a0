/*
 * Keeps items in a vector and raises OnChange after each change; reads by index go through At,
 * which throws Exception with the index for anything outside 0..Count()-1.
 */
#include "ui/ItemList.h"

#include "rtl/Exceptions.h"

const TItemList::Item& TItemList::At(int index) const {
  if (index < 0 || index >= Count())
    throw Exception(L"List index out of bounds (" + IntToStr(index) + L")");
  return items_[static_cast<size_t>(index)];
}

const UnicodeString& TItemList::Strings(int index) const { return At(index).text; }

std::intptr_t TItemList::Objects(int index) const { return At(index).object; }

int TItemList::AddObject(const UnicodeString& text, std::intptr_t object) {
  items_.push_back({text, object});
  Changed();
  return Count() - 1;
}

void TItemList::Delete(int index) {
  // Called only for its bounds check, so a bad index throws before anything is erased or reported.
  At(index);
  items_.erase(items_.begin() + index);
  Changed();
}

void TItemList::Clear() {
  items_.clear();
  Changed();
}

int TItemList::IndexOf(const UnicodeString& text) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].text == text) return i;
  return -1;
}

int TItemList::IndexOfObject(std::intptr_t object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].object == object) return i;
  return -1;
}

// OnChange is raised once for the whole list, not once per line.
void TItemList::Assign(const TStringList& list) {
  items_.clear();
  for (const UnicodeString& line : list) items_.push_back({line, 0});
  Changed();
}
