#pragma once
// TObject, the root of the platform's classes, and the ways to free one.

class TObject {
 public:
  virtual ~TObject() = default;
  // Destroys the object the platform's way: BeforeDestruction first (while
  // every override still works), then the destructor. Null-safe via Free().
  void Free();
  // Runs before the destructors. Forms raise OnDestroy here.
  virtual void BeforeDestruction() {}
};

// Frees obj when it is not null.
inline void FreeAndNil(TObject*& obj) {
  TObject* doomed = obj;
  obj = nullptr;
  if (doomed) doomed->Free();
}

// unique_ptr deleter that frees a component the platform's way.
struct TFreeDeleter {
  void operator()(TObject* obj) const {
    if (obj) obj->Free();
  }
};
