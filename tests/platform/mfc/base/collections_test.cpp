// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "invalid_arg_util.h"
#include "mfc/afxcoll.h"

namespace {

// Runs the MFC-style arrays, lists and maps through their operations and compares the resulting
// contents with plain std containers. Items copies an array out in index order, so one comparison
// covers both values and size. Lists and maps are walked with a POSITION that the Get call moves
// on while it returns the current element, and null ends the walk; that is why loops here may
// remove the element just returned. Range errors come as thrown exception pointers, which
// ThrowsInvalidArg turns into a bool.
template <class A>
std::vector<int> Items(const A& a) {
  std::vector<int> v;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(static_cast<int>(a[i]));
  return v;
}

TEST(CArray, InsertAndRemoveAsATable) {
  using V = std::vector<int>;
  // A row's op starts from a fresh {1, 2, 3}, and want is the whole content afterwards.
  // InsertAt(5, 8, 2), for example, fills indexes 3 and 4 with zeros and puts 8 at 5 and 6, giving
  // seven elements. Inserting the array into itself at 2 must use the content from before the
  // shift: 1 2, then 1 2 3, then the old 3.
  struct Case {
    const char* what;
    std::function<void(CArray<int, int>&)> op;
    V want;
  } cases[] = {
      {"insert one in the middle", [](auto& a) { a.InsertAt(1, 9); }, {1, 9, 2, 3}},
      {"insert three copies", [](auto& a) { a.InsertAt(0, 7, 3); }, {7, 7, 7, 1, 2, 3}},
      {"insert at the end", [](auto& a) { a.InsertAt(3, 4); }, {1, 2, 3, 4}},
      {"insert past the end grows with zeros", [](auto& a) { a.InsertAt(5, 8, 2); }, {1, 2, 3, 0, 0, 8, 8}},
      {"insert zero copies", [](auto& a) { a.InsertAt(1, 5, 0); }, {1, 2, 3}},
      {"insert an array", [](auto& a) {
         // The source dies when the lambda returns, before the comparison, so the target must hold
         // copies of its own.
         CArray<int, int> b;
         b.Add(5);
         b.Add(6);
         a.InsertAt(1, &b);
       }, {1, 5, 6, 2, 3}},
      {"insert itself", [](auto& a) { a.InsertAt(2, &a); }, {1, 2, 1, 2, 3, 3}},
      {"remove two", [](auto& a) { a.RemoveAt(0, 2); }, {3}},
      {"remove the last", [](auto& a) { a.RemoveAt(2); }, {1, 2}},
      {"remove none", [](auto& a) { a.RemoveAt(3, 0); }, {1, 2, 3}},
      {"set size grows with zeros", [](auto& a) { a.SetSize(5); }, {1, 2, 3, 0, 0}},
      {"set size shrinks", [](auto& a) { a.SetSize(1); }, {1}},
      {"set at grow", [](auto& a) { a.SetAtGrow(4, 6); }, {1, 2, 3, 0, 6}},
      {"append itself", [](auto& a) { EXPECT_EQ(a.Append(a), 3); }, {1, 2, 3, 1, 2, 3}},
      {"copy", [](auto& a) {
         // The source is shorter than the target, so Copy has to drop the old tail as well.
         CArray<int, int> b;
         b.Add(4);
         a.Copy(b);
       }, {4}},
  };
  for (const Case& c : cases) {
    CArray<int, int> a;
    for (int v : {1, 2, 3}) a.Add(v);
    c.op(a);
    EXPECT_EQ(Items(a), c.want) << c.what;
    EXPECT_EQ(a.GetCount(), static_cast<INT_PTR>(c.want.size())) << c.what;
    EXPECT_EQ(a.GetUpperBound(), static_cast<INT_PTR>(c.want.size()) - 1) << c.what;
  }
}

TEST(CArray, BadIndexesThrowAndStorageIsContiguous) {
  CArray<int, int> a;
  a.SetSize(3);
  // Taken after SetSize, since growing can move the storage and leave an older pointer dangling.
  int* d = a.GetData();
  d[0] = 4;
  d[2] = 6;
  a.ElementAt(1) = 5;
  EXPECT_EQ(Items(a), (std::vector<int>{4, 5, 6}));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.GetAt(3); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a[-1] = 0; }));
  // Index 2 is valid, but two elements from there would end at 4 in an array of 3: the range is
  // checked as a whole.
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(2, 2); }));
  // Negative is refused, while an index past the end grows the array, as the table above shows.
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.InsertAt(-1, 0); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetSize(-1); }));
  // The refused calls left the content as it was.
  EXPECT_EQ(Items(a), (std::vector<int>{4, 5, 6}));
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetData(), nullptr);

  // Adding one of the array's own elements while the array grows.
  CStringArray s;
  s.Add("first");
  for (int i = 0; i < 100; ++i) s.Add(s[0]);
  // The array now has 101 elements, so s[100] is the last. Fifty copies in front move it to index
  // 150 and bring the size to 151.
  s.InsertAt(0, s[100], 50);
  EXPECT_EQ(s.GetSize(), 151);
  EXPECT_EQ(s[150].str(), "first");
}

TEST(CArray, TypedPointerArraysAndWordArrays) {
  struct Row {
    int n;
  };
  // The array stores the addresses of these stack objects, so removing an element must drop the
  // pointer and leave the row alone.
  Row r1{1}, r2{2}, r3{3};
  CTypedPtrArray<CPtrArray, Row*> rows;
  rows.Add(&r1);
  rows.Add(&r3);
  rows.InsertAt(1, &r2);
  EXPECT_EQ(rows[1]->n, 2);
  rows[2] = &r1;
  EXPECT_EQ(rows.GetAt(2), &r1);
  // The pointers are now r1, r2, r1; without the first, r2 leads.
  rows.RemoveAt(0);
  EXPECT_EQ(rows.GetSize(), 2);
  EXPECT_EQ(rows.GetAt(0)->n, 2);

  CUIntArray heights;
  heights.SetSize(2);
  heights[1] = 20;
  heights.InsertAt(0, 10u);
  EXPECT_EQ(Items(heights), (std::vector<int>{10, 0, 20}));
  CByteArray bytes;
  // The top value of the type: a signed element would read back as -1 and fail the comparison
  // below.
  bytes.Add(0xFF);
  CDWordArray dw;
  dw.Add(0xFFFFFFFFu);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(dw[0], 0xFFFFFFFFu);
}

TEST(CList, PositionsWalkInsertAndRemove) {
  CList<int, int> l;
  // A POSITION names a node and not an index, so p2 and p4 stay good while other elements are
  // added around them.
  POSITION p2 = l.AddTail(2);
  l.AddHead(1);
  POSITION p4 = l.AddTail(4);
  l.InsertBefore(p4, 3);
  l.InsertAfter(p4, 5);
  std::vector<int> fwd, back;
  for (POSITION p = l.GetHeadPosition(); p;) fwd.push_back(l.GetNext(p));
  for (POSITION p = l.GetTailPosition(); p;) back.push_back(l.GetPrev(p));
  EXPECT_EQ(fwd, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(back, (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(l.Find(4), p4);
  // The search starts after the given position, so the 2 at p2 itself is not found.
  EXPECT_EQ(l.Find(2, p2), nullptr);
  EXPECT_EQ(l.GetAt(l.FindIndex(2)), 3);
  // Indexes count from zero; 5 is one past the last of five elements.
  EXPECT_EQ(l.FindIndex(5), nullptr);
  // Removing 2 and turning 4 into 40 leaves 1, 3, 40, 5; taking both ends then leaves 3 and 40.
  l.RemoveAt(p2);
  l.SetAt(p4, 40);
  EXPECT_EQ(l.RemoveHead(), 1);
  EXPECT_EQ(l.RemoveTail(), 5);
  EXPECT_EQ(l.GetHead(), 3);
  EXPECT_EQ(l.GetTail(), 40);
  EXPECT_EQ(l.GetCount(), 2);
  l.RemoveAll();
  EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetHead(); }));
  // GetNext moves its argument on, so it needs a variable and not a literal null.
  EXPECT_TRUE(ThrowsInvalidArg([&] {
    POSITION none = nullptr;
    l.GetNext(none);
  }));

  // Removing while walking: the position has already moved on.
  CStringList names;
  for (const char* n : {"a", "b", "c", "b"}) names.AddTail(n);
  for (POSITION p = names.GetHeadPosition(); p;) {
    POSITION cur = p;
    if (names.GetNext(p) == "b") names.RemoveAt(cur);
  }
  EXPECT_EQ(names.GetCount(), 2);
  CStringList more;
  more.AddTail("x");
  more.AddTail("y");
  // A list added at the head keeps its own order: x, y, a, c.
  names.AddHead(&more);
  // Source and target are the same list, so the walk must stop at the old tail; otherwise it would
  // run on into its own additions.
  names.AddTail(&names);
  std::string all;
  for (POSITION p = names.GetHeadPosition(); p;) all += names.GetNext(p).str();
  EXPECT_EQ(all, "xyacxyac");
}

TEST(CMap, LookupSetRemoveAndWalk) {
  CMap<int, int, CString, const CString&> m;
  // The keys are the multiples of 7 from 0 to 6993, so 5 is a sure miss below.
  for (int i = 0; i < 1000; ++i) {
    CString v;
    v.Format("v%d", i);
    m.SetAt(i * 7, v);
  }
  EXPECT_EQ(m.GetCount(), 1000);
  CString got;
  EXPECT_TRUE(m.Lookup(7 * 123, got));
  EXPECT_EQ(got.str(), "v123");
  EXPECT_FALSE(m.Lookup(5, got));
  m[7 * 123] = "changed";
  EXPECT_TRUE(m.Lookup(7 * 123, got));
  EXPECT_EQ(got.str(), "changed");
  // Walk, removing every even key as it is returned.
  std::set<int> seen;
  for (POSITION p = m.GetStartPosition(); p;) {
    int k;
    CString v;
    m.GetNextAssoc(p, k, v);
    // insert reports false for a key met twice, so together with the final size this proves one
    // visit per key despite the removals.
    EXPECT_TRUE(seen.insert(k).second);
    if (k % 2 == 0) {
      EXPECT_TRUE(m.RemoveKey(k));
    }
  }
  EXPECT_EQ(seen.size(), 1000u);
  // i * 7 is even exactly when i is, so half of the 1000 keys are gone, 0 among them, and 7 is
  // still there.
  EXPECT_EQ(m.GetCount(), 500);
  EXPECT_FALSE(m.RemoveKey(0));
  EXPECT_TRUE(m.Lookup(7, got));

  CMapStringToString ss;
  ss.SetAt("Key", "one");
  ss["key"] = "two";  // keys are exact, not folded
  EXPECT_EQ(ss.GetCount(), 2);
  EXPECT_TRUE(ss.Lookup("Key", got));
  EXPECT_EQ(got.str(), "one");

  CMap<CString, const CString&, int, int> counts;
  // The first access creates the entry with zero, so the sum is 0 + 2 + 3.
  counts[CString("x")] += 2;
  counts[CString("x")] += 3;
  int c = 0;
  EXPECT_TRUE(counts.Lookup(CString("x"), c));
  EXPECT_EQ(c, 5);
  CMapWordToPtr words;
  words[7] = &c;
  void* pv = nullptr;
  EXPECT_TRUE(words.Lookup(7, pv));
  EXPECT_EQ(pv, &c);

  struct Node {};
  // Node has no members, yet two objects still have different addresses, and the address is the
  // key.
  Node a, b;
  CMap<void*, void*, int, int> heights;
  heights[&a] = 20;
  heights[&b] = 30;
  int h = 0;
  EXPECT_TRUE(heights.Lookup(&b, h));
  EXPECT_EQ(h, 30);

  CTypedPtrMap<CMapStringToPtr, CString, Node*> byName;
  byName.SetAt("a", &a);
  byName["b"] = &b;
  Node* n = nullptr;
  EXPECT_TRUE(byName.Lookup("b", n));
  EXPECT_EQ(n, &b);
  // A sorted copy, so the comparison does not depend on the order in which the map is walked.
  std::map<std::string, Node*> walked;
  for (POSITION p = byName.GetStartPosition(); p;) {
    CString k;
    Node* v;
    byName.GetNextAssoc(p, k, v);
    walked[k.str()] = v;
  }
  EXPECT_EQ(walked, (std::map<std::string, Node*>{{"a", &a}, {"b", &b}}));
}

TEST(CTypedPtrList, KeepsItsElementType) {
  struct Item {
    int n;
  };
  Item x{1}, y{2};
  CTypedPtrList<CPtrList, Item*> l;
  l.AddTail(&x);
  l.AddHead(&y);
  EXPECT_EQ(l.GetHead()->n, 2);
  POSITION p = l.GetHeadPosition();
  // The list is y, x: one step from the head reaches x, and the call returns y.
  l.GetNext(p);
  EXPECT_EQ(l.GetAt(p), &x);
  EXPECT_EQ(l.Find(&x), p);
  EXPECT_EQ(l.RemoveTail(), &x);
}

}  // namespace
