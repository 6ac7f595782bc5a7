// The framework's collection templates: CArray, CList, CMap and the typed
// pointer wrappers CTypedPtrArray, CTypedPtrList, CTypedPtrMap.
//
// Rules kept from the framework:
// - CArray is contiguous (GetData), grows by value-initialised elements
//   (SetSize, SetAtGrow, InsertAt past the end) and is not copyable (Copy and
//   Append copy explicitly).
// - CList positions stay valid until their element is removed.
// - CMap iterates by GetStartPosition/GetNextAssoc in no promised order;
//   removing the key just returned by GetNextAssoc keeps the walk valid.
// - A bad index, a null position or a read of an empty list's head throws
//   CInvalidArgException* instead of reading outside the storage.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "mfc/afxobj.h"
#include "mfc/afxstr.h"

// An opaque tag type that is only pointed to. A POSITION is the address of a CList node or a CMap
// entry cast to this pointer type, so it means something only to the container that gave it. Null
// marks the end of a walk.
struct ZelvPosition__ {
  int unused;
};
typedef ZelvPosition__* POSITION;
// An address with all bits set, distinct from null. CList's Node and CMap's GetNextAssoc refuse it
// just as they refuse null.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<std::intptr_t>(-1)))

// ---- hashing and comparison used by CMap (specialise HashKey for a key
// type of your own, as the framework allows) ----
namespace mfc {
// Folds the upper 32 bits into the lower ones so that they count too: 0x100000002 gives 2 ^ 1 = 3,
// where a plain cast would give 2.
inline UINT MixHash(std::uint64_t v) { return static_cast<UINT>(v ^ (v >> 32)); }
inline UINT HashBytes(const char* p) {
  UINT h = 2166136261u;  // FNV-1a
  // A null pointer hashes like an empty string. The cast to unsigned char below keeps GBK bytes of
  // 0x80 and up from being sign-extended into the upper bits of h.
  if (p)
    for (; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}
// Depends on its template argument, so the static_assert in HashKey fires only when that branch is
// instantiated for an unsupported key type.
template <class>
inline constexpr bool kAlwaysFalse = false;
}  // namespace mfc

// Chooses the hash from the key type with const and reference stripped, so const int& hashes as
// int does.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  if constexpr (std::is_pointer_v<K>) {
    // Heap addresses tend to agree in their low bits, so four of them are dropped: 0x1000 and
    // 0x1008 both give 0x100. Such a collision costs only a longer chain, because CMap also
    // compares the keys.
    return mfc::MixHash(reinterpret_cast<std::uintptr_t>(key) >> 4);
  } else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
    // Signed keys are sign-extended first, so an int of -1 becomes 64 set bits and folds to 0, the
    // same hash as key 0.
    return mfc::MixHash(static_cast<std::uint64_t>(key));
  } else {
    static_assert(mfc::kAlwaysFalse<K>, "specialise HashKey for this key type");
    return 0;
  }
}
// Text is hashed by content, not by address. A map with CString keys and LPCSTR arguments
// therefore finds an entry whichever buffer the caller's text is in.
template <>
inline UINT HashKey<LPCSTR>(LPCSTR key) { return mfc::HashBytes(key); }
template <>
inline UINT HashKey<LPSTR>(LPSTR key) { return mfc::HashBytes(key); }
// CMap calls HashKey<ARG_KEY> with the argument type spelled out, so the reference form and the
// by-value form each need their own specialisation.
template <>
inline UINT HashKey<const CString&>(const CString& key) { return mfc::HashBytes(key.GetString()); }
template <>
inline UINT HashKey<CString>(CString key) { return mfc::HashBytes(key.GetString()); }

// The equality used by CList::Find and CMap. The two types may differ, for example a stored
// CString against an LPCSTR, as long as operator== accepts the pair.
template <class TYPE, class ARG_TYPE>
inline BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
  return *pElement1 == *pElement2;
}

// ---------------------------------------------------------------- CArray
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
  static_assert(!std::is_same_v<TYPE, bool>, "CArray<bool> has no contiguous storage; use BOOL");

 public:
  CArray() = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(data_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return data_.empty(); }
  // -1 for an empty array, so a loop running while i <= GetUpperBound() does nothing.
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // New elements are value-initialised; nGrowBy is accepted and ignored.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    (void)nGrowBy;
    if (nNewSize < 0) AfxThrowInvalidArgException();
    // Growing can move the storage, which leaves earlier GetData pointers and element references
    // stale.
    data_.resize(static_cast<std::size_t>(nNewSize));
  }
  void FreeExtra() { data_.shrink_to_fit(); }
  // Destroys the elements but keeps the capacity for reuse; call FreeExtra afterwards to ask for
  // the memory back.
  void RemoveAll() { data_.clear(); }

  const TYPE& GetAt(INT_PTR nIndex) const { return data_[Check(nIndex)]; }
  TYPE& GetAt(INT_PTR nIndex) { return data_[Check(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { data_[Check(nIndex)] = newElement; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return data_[Check(nIndex)]; }
  TYPE& ElementAt(INT_PTR nIndex) { return data_[Check(nIndex)]; }
  const TYPE& operator[](INT_PTR nIndex) const { return data_[Check(nIndex)]; }
  TYPE& operator[](INT_PTR nIndex) { return data_[Check(nIndex)]; }
  const TYPE* GetData() const { return data_.empty() ? nullptr : data_.data(); }
  TYPE* GetData() { return data_.empty() ? nullptr : data_.data(); }

  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    if (nIndex < 0) AfxThrowInvalidArgException();
    TYPE value(newElement);  // the argument may be one of our own elements
    // With size 2 and index 5 the array grows to 6: elements 2 to 4 stay value-initialised and
    // element 5 takes the value below. The growth may move the storage, which is why the copy is
    // made first.
    if (nIndex >= GetSize()) data_.resize(static_cast<std::size_t>(nIndex) + 1);
    data_[static_cast<std::size_t>(nIndex)] = std::move(value);
  }
  INT_PTR Add(ARG_TYPE newElement) {
    // Copied before the vector grows, so newElement may refer into this array; the copy is then
    // moved in.
    TYPE value(newElement);
    data_.push_back(std::move(value));
    return GetSize() - 1;
  }
  // Appends a copy of src's elements; returns the index of the first of them.
  INT_PTR Append(const CArray& src) {
    // The old size is the index the first appended element will get. For an empty src it is one
    // past the last element.
    INT_PTR old = GetSize();
    // A vector cannot insert a range of its own elements into itself, so appending an array to
    // itself goes through a temporary copy.
    if (&src == this) {
      std::vector<TYPE> copy(data_);
      data_.insert(data_.end(), copy.begin(), copy.end());
    } else {
      data_.insert(data_.end(), src.data_.begin(), src.data_.end());
    }
    return old;
  }
  void Copy(const CArray& src) {
    if (&src != this) data_ = src.data_;
  }

  // Inserts nCount copies at nIndex; past the end the array first grows to
  // nIndex with value-initialised elements.
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    // A count of 0 returns before any growth, even when nIndex is past the end; a negative index
    // or count throws.
    if (nIndex < 0 || nCount <= 0) {
      if (nIndex < 0 || nCount < 0) AfxThrowInvalidArgException();
      return;
    }
    TYPE value(newElement);
    // With size 3, nIndex 5 and nCount 2, the array first grows to 5, then two copies go in at 5
    // and 6, giving size 7.
    if (nIndex > GetSize()) data_.resize(static_cast<std::size_t>(nIndex));
    data_.insert(data_.begin() + nIndex, static_cast<std::size_t>(nCount), value);
  }
  // Inserts a copy of every element of pNewArray at nStartIndex.
  void InsertAt(INT_PTR nStartIndex, CArray* pNewArray) {
    if (!pNewArray || nStartIndex < 0) AfxThrowInvalidArgException();
    // The copy is taken before this array changes, so pNewArray may be this array. Unlike the
    // counted form, an empty source with nStartIndex past the end still grows the array to
    // nStartIndex.
    std::vector<TYPE> copy(pNewArray->data_);
    if (nStartIndex > GetSize()) data_.resize(static_cast<std::size_t>(nStartIndex));
    data_.insert(data_.begin() + nStartIndex, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    // The whole range must lie inside the array. nIndex equal to the size is accepted with a count
    // of 0 and removes nothing.
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize()) AfxThrowInvalidArgException();
    data_.erase(data_.begin() + nIndex, data_.begin() + nIndex + nCount);
  }

 private:
  // GetAt, SetAt, ElementAt and operator[] all index through here. The test is made on the signed
  // value, because -1 cast to size_t would become a huge index.
  std::size_t Check(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<std::size_t>(nIndex);
  }
  std::vector<TYPE> data_;
};

// ---------------------------------------------------------------- CList
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  // Each node is a separate heap object owned by the list. pPrev is null exactly at the head and
  // pNext exactly at the tail.
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }

  TYPE& GetHead() { return NonEmpty(head_)->data; }
  const TYPE& GetHead() const { return NonEmpty(head_)->data; }
  TYPE& GetTail() { return NonEmpty(tail_)->data; }
  const TYPE& GetTail() const { return NonEmpty(tail_)->data; }

  TYPE RemoveHead() {
    CNode* n = NonEmpty(head_);
    // The value is moved out first because Unlink deletes the node.
    TYPE v(std::move(n->data));
    Unlink(n);
    return v;
  }
  TYPE RemoveTail() {
    CNode* n = NonEmpty(tail_);
    TYPE v(std::move(n->data));
    Unlink(n);
    return v;
  }

  // On an empty list head_ is null, and LinkBefore then makes the new node both head and tail.
  POSITION AddHead(ARG_TYPE newElement) { return Pos(LinkBefore(head_, newElement)); }
  POSITION AddTail(ARG_TYPE newElement) { return Pos(LinkAfter(tail_, newElement)); }
  void AddHead(CList* pNewList) {
    if (!pNewList) AfxThrowInvalidArgException();
    // Walk from the tail so the new list keeps its order in front.
    std::vector<TYPE> items = pNewList->Items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) AddHead(*it);
  }
  void AddTail(CList* pNewList) {
    if (!pNewList) AfxThrowInvalidArgException();
    // Items is a snapshot, so a list can be added to itself: 1, 2 becomes 1, 2, 1, 2. Walking the
    // live list instead would keep meeting the nodes just added.
    std::vector<TYPE> items = pNewList->Items();
    for (const TYPE& v : items) AddTail(v);
  }
  void RemoveAll() {
    for (CNode* n = head_; n;) {
      // The link is read before the node holding it is deleted.
      CNode* next = n->pNext;
      delete n;
      n = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
  }

  POSITION GetHeadPosition() const { return Pos(head_); }
  POSITION GetTailPosition() const { return Pos(tail_); }
  // Returns the element at rPosition and moves rPosition on, to null after the tail. It must not
  // be null on entry, so loops test it before each call. A caller that kept the old position may
  // remove that element without disturbing the walk.
  TYPE& GetNext(POSITION& rPosition) {
    CNode* n = Node(rPosition);
    rPosition = Pos(n->pNext);
    return n->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    CNode* n = Node(rPosition);
    rPosition = Pos(n->pNext);
    return n->data;
  }
  // The same walk towards the head; rPosition becomes null once the head has been returned.
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* n = Node(rPosition);
    rPosition = Pos(n->pPrev);
    return n->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    CNode* n = Node(rPosition);
    rPosition = Pos(n->pPrev);
    return n->data;
  }
  TYPE& GetAt(POSITION position) { return Node(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
  void RemoveAt(POSITION position) { Unlink(Node(position)); }
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    // A null position means the head here and the tail in InsertAfter. BEFORE_START_POSITION is
    // not null, so it reaches Node and throws.
    if (!position) return AddHead(newElement);
    return Pos(LinkBefore(Node(position), newElement));
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    if (!position) return AddTail(newElement);
    return Pos(LinkAfter(Node(position), newElement));
  }
  // The first element equal to searchValue after startAfter (null: from the
  // head), or null.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    // The search starts behind startAfter, so passing the last hit finds the next one. In 7, 3, 7
    // a search for 7 gives the first node, then the third, then null.
    CNode* n = startAfter ? Node(startAfter)->pNext : head_;
    for (; n; n = n->pNext)
      if (CompareElements(&n->data, &searchValue))
        return Pos(n);
    return nullptr;
  }
  // The position of the nIndex-th element, or null.
  POSITION FindIndex(INT_PTR nIndex) const {
    // There is no index, so this walks from the head and its cost grows with nIndex.
    if (nIndex < 0 || nIndex >= count_) return nullptr;
    CNode* n = head_;
    while (nIndex-- > 0) n = n->pNext;
    return Pos(n);
  }

 private:
  static POSITION Pos(CNode* n) { return reinterpret_cast<POSITION>(n); }
  // Recognises only null and BEFORE_START_POSITION as bad. The caller must pass a position from
  // this list whose element has not been removed.
  static CNode* Node(POSITION p) {
    if (!p || p == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    return reinterpret_cast<CNode*>(p);
  }
  static CNode* NonEmpty(CNode* n) {
    if (!n) AfxThrowInvalidArgException();
    return n;
  }
  std::vector<TYPE> Items() const {
    std::vector<TYPE> v;
    v.reserve(static_cast<std::size_t>(count_));
    for (CNode* n = head_; n; n = n->pNext) v.push_back(n->data);
    return v;
  }
  // Links a new node in front of at; a null at puts it at the end. LinkAfter is the mirror image.
  CNode* LinkBefore(CNode* at, ARG_TYPE value) {
    // The node is complete before any link changes, so if the allocation or the element's copy
    // throws, the list stays as it was.
    CNode* n = new CNode{nullptr, nullptr, TYPE(value)};
    n->pNext = at;
    n->pPrev = at ? at->pPrev : tail_;
    // Without a neighbour on one side the node becomes that end of the list. Inserting B before C
    // in A, C sets A's pNext and C's pPrev to B and leaves head_ and tail_ alone.
    if (n->pPrev) n->pPrev->pNext = n; else head_ = n;
    if (at) at->pPrev = n; else tail_ = n;
    ++count_;
    return n;
  }
  CNode* LinkAfter(CNode* at, ARG_TYPE value) {
    CNode* n = new CNode{nullptr, nullptr, TYPE(value)};
    n->pPrev = at;
    n->pNext = at ? at->pNext : head_;
    if (n->pNext) n->pNext->pPrev = n; else tail_ = n;
    if (at) at->pNext = n; else head_ = n;
    ++count_;
    return n;
  }
  // A missing neighbour means n was at that end, so head_ or tail_ moves instead. Removing the
  // only node sets both to null.
  void Unlink(CNode* n) {
    if (n->pPrev) n->pPrev->pNext = n->pNext; else head_ = n->pNext;
    if (n->pNext) n->pNext->pPrev = n->pPrev; else tail_ = n->pPrev;
    delete n;
    --count_;
  }

  CNode* head_ = nullptr;
  CNode* tail_ = nullptr;
  INT_PTR count_ = 0;
};

// ---------------------------------------------------------------- CMap
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 public:
  // What PLookup hands out. The key is const because changing it would leave the entry in the
  // wrong bucket, while the value may be changed in place.
  struct CPair {
    const KEY key;
    VALUE value;

   protected:
    // value() makes numbers 0 and pointers null, which operator[] relies on for a new key.
    explicit CPair(ARG_KEY k) : key(k), value() {}
  };

 private:
  // An entry in a bucket's chain. It keeps its full hash so that Rehash and GetNextAssoc can work
  // out its bucket without hashing the key again.
  struct CAssoc : CPair {
    explicit CAssoc(ARG_KEY k, UINT h) : CPair(k), nHashValue(h) {}
    CAssoc* pNext = nullptr;
    UINT nHashValue;
  };

 public:
  typedef KEY BASE_KEY;
  typedef ARG_KEY BASE_ARG_KEY;
  typedef VALUE BASE_VALUE;
  typedef ARG_VALUE BASE_ARG_VALUE;

  explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }

  // rValue is left untouched when the key is absent.
  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    const CAssoc* a = Find(key, HashKey<ARG_KEY>(key));
    if (!a) return FALSE;
    rValue = a->value;
    return TRUE;
  }
  const CPair* PLookup(ARG_KEY key) const { return Find(key, HashKey<ARG_KEY>(key)); }
  // The pointer stays good until the entry is removed, even if the table grows, because Rehash
  // relinks entries and does not move them.
  CPair* PLookup(ARG_KEY key) { return Find(key, HashKey<ARG_KEY>(key)); }
  // The value of key, added value-initialised when the key is new.
  VALUE& operator[](ARG_KEY key) {
    UINT h = HashKey<ARG_KEY>(key);
    if (CAssoc* a = Find(key, h)) return a->value;
    // Reading a missing key through operator[] therefore adds it; use Lookup or PLookup to test
    // for a key.
    return Insert(key, h)->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key) {
    // A map that has had no insertion may have no buckets, and the modulo below would divide by
    // zero.
    if (buckets_.empty()) return FALSE;
    UINT h = HashKey<ARG_KEY>(key);
    // link points at the pointer that leads to the current entry, either the bucket head or the
    // previous entry's pNext, so unlinking works the same way for both.
    CAssoc** link = &buckets_[h % buckets_.size()];
    for (CAssoc* a = *link; a; link = &a->pNext, a = a->pNext) {
      if (a->nHashValue == h && CompareElements(&a->key, &key)) {
        *link = a->pNext;
        delete a;
        --count_;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    // head is a reference to the bucket slot, so clearing it below changes the table. The bucket
    // count is kept.
    for (CAssoc*& head : buckets_) {
      for (CAssoc* a = head; a;) {
        CAssoc* next = a->pNext;
        delete a;
        a = next;
      }
      head = nullptr;
    }
    count_ = 0;
  }

  POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(FirstFrom(0)); }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    if (!rNextPosition || rNextPosition == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    CAssoc* a = reinterpret_cast<CAssoc*>(rNextPosition);
    rKey = a->key;
    rValue = a->value;
    // The rest of the chain comes first, then the next used bucket: with 17 buckets, hash 20 sits
    // in bucket 3 and the search goes on from 4. The successor is fixed before returning, so the
    // returned key may be removed. Adding keys during a walk can trigger Rehash and change the
    // order.
    CAssoc* next = a->pNext ? a->pNext : FirstFrom(a->nHashValue % buckets_.size() + 1);
    rNextPosition = reinterpret_cast<POSITION>(next);
  }

  UINT GetHashTableSize() const { return static_cast<UINT>(buckets_.size()); }
  // Sets the bucket count (used while the map is empty; the table still grows
  // by itself when it fills).
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
    (void)bAllocNow;
    // Assigning fresh buckets would drop the chains of a filled map, so the call has no effect
    // once there are entries. A size of 0 is ignored as well.
    if (count_ == 0 && hashSize > 0) buckets_.assign(hashSize, nullptr);
  }

 private:
  // Compares the stored hash first, so keys are compared only when their full hashes agree.
  CAssoc* Find(ARG_KEY key, UINT h) const {
    if (buckets_.empty()) return nullptr;
    for (CAssoc* a = buckets_[h % buckets_.size()]; a; a = a->pNext)
      if (a->nHashValue == h && CompareElements(&a->key, &key)) return a;
    return nullptr;
  }
  // Does not look for an existing entry; operator[] calls it only after Find has failed, which
  // keeps keys unique.
  CAssoc* Insert(ARG_KEY key, UINT h) {
    // The first insertion makes 17 buckets. The table grows when it holds twice as many entries as
    // buckets: the 35th entry takes it from 17 to 35, the 71st from 35 to 71.
    if (buckets_.empty()) buckets_.assign(17, nullptr);
    else if (static_cast<std::size_t>(count_) >= buckets_.size() * 2) Rehash(buckets_.size() * 2 + 1);
    CAssoc* a = new CAssoc(key, h);
    // The bucket is chosen after any Rehash, since the new size changes the modulo.
    CAssoc*& head = buckets_[h % buckets_.size()];
    a->pNext = head;
    head = a;
    ++count_;
    return a;
  }
  // Moves the existing entries into n buckets by relinking them, so positions and value references
  // stay valid. The new table is allocated before any link changes, so a failed allocation leaves
  // the map intact.
  void Rehash(std::size_t n) {
    std::vector<CAssoc*> fresh(n, nullptr);
    for (CAssoc* head : buckets_) {
      for (CAssoc* a = head; a;) {
        CAssoc* next = a->pNext;
        CAssoc*& slot = fresh[a->nHashValue % n];
        a->pNext = slot;
        slot = a;
        a = next;
      }
    }
    buckets_.swap(fresh);
  }
  // Gives null when bucket is at or past the end, which ends a walk and also covers a table
  // without buckets.
  CAssoc* FirstFrom(std::size_t bucket) const {
    for (; bucket < buckets_.size(); ++bucket)
      if (buckets_[bucket]) return buckets_[bucket];
    return nullptr;
  }

  // Chain heads, null for an unused bucket. The map owns the entries, and RemoveAll frees them.
  std::vector<CAssoc*> buckets_;
  INT_PTR count_ = 0;
};

// ---------------------------------------------------------------- typed pointer wrappers
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
  // Presents the stored pointer itself as a TYPE, so callers can assign through the reference.
  // Unlike the static_cast in GetAt this adjusts no address, so TYPE must point at the same
  // address as the stored pointer type.
  TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
  void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
  void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
  INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
  INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
  void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) {
    BASE_CLASS::InsertAt(nIndex, newElement, nCount);
  }
  void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) { BASE_CLASS::InsertAt(nStartIndex, pNewArray); }
  TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  // Gives the slot itself, so a[i] = p stores into the array; the const form returns a copy of the
  // pointer.
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

// Adds only types: storage, links and position checks stay in BASE_CLASS. The non-const accessors
// return the stored slot as a TYPE&, under the same address rule as CTypedPtrArray::ElementAt, and
// the const ones return a converted copy.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
  TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
  POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
  POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
  // Declared again because the single-element AddHead above hides the base's overloads of that
  // name.
  void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
  void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
  TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
  TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
  TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
  TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
  TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
  TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
  void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
  POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
  POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
  POSITION Find(TYPE searchValue, POSITION startAfter = nullptr) const {
    return BASE_CLASS::Find(searchValue, startAfter);
  }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
 public:
  explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  BOOL Lookup(KEY key, VALUE& rValue) const {
    // A VALUE& cannot bind to the base's value reference, so the result goes through a local and
    // is converted only on a hit; a miss leaves rValue alone.
    typename BASE_CLASS::BASE_VALUE v{};
    if (!BASE_CLASS::Lookup(key, v)) return FALSE;
    rValue = static_cast<VALUE>(v);
    return TRUE;
  }
  // The reference is to the base's own slot, so assigning through it updates the map. With a CMap
  // base, a missing key is added by this call.
  VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
  void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
  BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
  void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
    // The base fills locals of its own types, which are then cast to KEY and VALUE. It also
    // advances rPosition, and throws on a null one before the outputs are written when the base is
    // a CMap.
    typename BASE_CLASS::BASE_KEY k{};
    typename BASE_CLASS::BASE_VALUE v{};
    BASE_CLASS::GetNextAssoc(rPosition, k, v);
    rKey = static_cast<KEY>(k);
    rValue = static_cast<VALUE>(v);
  }
};
