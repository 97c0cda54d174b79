#include <gtest/gtest.h>

#include <string>

#include "files/MemoryStream.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"

namespace {

std::string Text(TJSONItem* I, TJSONWriteOptions O = 0) { return std::string(JSONItemToText(I, O).View()); }

// {"a":1,"b":[1,2]}
TRef<TJSONObject> Sample() {
  TRef<TJSONObject> O = TRef<TJSONObject>::Adopt(JSONObject());
  O->Items->Add(u"a", JSONInt(1));
  TJSONObject* B = JSONArray();
  B->Items->AddItem(JSONInt(1));
  B->Items->AddItem(JSONInt(2));
  O->Items->Add(u"b", B);
  return O;
}

}  // namespace

TEST(JSONWriter, Forms) {
  TRef<TJSONObject> O = Sample();
  TRef<TJSONObject> Empty = TRef<TJSONObject>::Adopt(JSONArray());
  TRef<TJSONObject> EmptyObject = TRef<TJSONObject>::Adopt(JSONObject());
  TRef<TJSONItem> Str = TRef<TJSONItem>::Adopt(JSONString(u"\t\"\\\x01/é\n\x1B\x1F"));
  TRef<TJSONItem> Nested = TRef<TJSONItem>::Adopt(JSONObject());
  Nested->SetValue("x.y", JSONBool(true));
  Nested->SetValue("x.z", JSONNull());
  Nested->SetValue("w", JSONArray());
  struct Case {
    TJSONItem* Item;
    TJSONWriteOptions Options;
    std::string Expected;
  } Cases[] = {
      {O.Get(), 0, R"({"a":1,"b":[1,2]})"},
      {O.Get(), jwo_NoQuotesIdents, "{a:1,b:[1,2]}"},
      {O.Get(), jwo_Multiline, "{\n  \"a\":1,\n  \"b\":[\n    1,\n    2\n  ]\n}"},
      {O.Get(), jwo_Multiline | jwo_NoQuotesIdents, "{\n  a:1,\n  b:[\n    1,\n    2\n  ]\n}"},
      {Empty.Get(), 0, "[]"},
      {Empty.Get(), jwo_Multiline, "[]"},
      {EmptyObject.Get(), 0, "{}"},
      {Str.Get(), 0, "\"\\t\\\"\\\\\\u0001/\xC3\xA9\\n\\u001b\\u001f\""},
      {Nested.Get(), 0, R"({"x":{"y":true,"z":null},"w":[]})"},
      {Nested.Get(), jwo_Multiline, "{\n  \"x\":{\n    \"y\":true,\n    \"z\":null\n  },\n  \"w\":[]\n}"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Text(C.Item, C.Options), C.Expected);
  EXPECT_EQ(JSONItemToCompactStr(O.Get()), "{a:1,b:[1,2]}");
  EXPECT_EQ(Text(nullptr), "");
}

// Standard JSON: every control character escaped, a character beyond the
// BMP as its 4-byte UTF-8 form, a lone surrogate as an escape.
TEST(JSONWriter, StandardEscapesAndFourByteCharacters) {
  struct {
    String Units;
    std::string Written;
  } const Cases[] = {
      {String(u"a\0b\a\x0B\x1B\x7F", 7), "\"a\\u0000b\\u0007\\u000b\\u001b\x7F\""},
      {u"\U0001F600!", "\"\xF0\x9F\x98\x80!\""},
      {u"x\U0010FFFF", "\"x\xF4\x8F\xBF\xBF\""},
      {String(1, char16_t(0xD83D)) + u"z", "\"\\ud83dz\""},
      {String(1, char16_t(0xDE00)), "\"\\ude00\""},
      {u"\uFFFD\uD7FF", "\"\xEF\xBF\xBD\xED\x9F\xBF\""},
  };
  for (const auto& C : Cases) {
    TRef<TJSONItem> S = TRef<TJSONItem>::Adopt(JSONString(C.Units));
    EXPECT_EQ(Text(S.Get()), C.Written);
  }
}

TEST(JSONWriter, ValuesAndDeepIndent) {
  struct Case {
    TJSONItem* Item;
    std::string Expected;
  } Cases[] = {
      {JSONFloat(0.5, 8), "0.5"},   {JSONFloat(2.0, 8), "2"},         {JSONFloat(-1.23456789012, 3), "-1.235"},
      {JSONBool(false), "false"},   {JSONInt64(-9000000000LL), "-9000000000"},
      {JSONNull(), "null"},         {JSONValue(Data2ByteString("7"), jit_Int), "7"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Text(C.Item), C.Expected);
    C.Item->Free();
  }
  TRef<TJSONItem> B = TRef<TJSONItem>::Adopt(JSONBool(true));
  EXPECT_EQ(B->Value.View(), "1");

  // Indentation beyond one 64-blank run.
  TRef<TJSONItem> Root = TRef<TJSONItem>::Adopt(JSONObject());
  Root->SetValue("a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.A.B.C.D.E.F.G", JSONInt(1));
  const std::string M = Text(Root.Get(), jwo_Multiline);
  EXPECT_NE(M.find("\n" + std::string(66, ' ') + "\"G\":1\n"), std::string::npos);
}

TEST(JSONWriter, StreamsFlushInSmallBuffers) {
  TRef<TJSONObject> O = Sample();
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  TJSONWriter W;
  W.Init(0, M.Get(), 3);
  ASSERT_TRUE(W.Write(O.Get()));
  EXPECT_EQ(W.CloseStream(), M.Get());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(M->GetMemory()), size_t(M->GetSize())), R"({"a":1,"b":[1,2]})");
  EXPECT_FALSE(JSONItemToStream(nullptr, O.Get(), 0));
}

TEST(JSONModel, PathsAndMembers) {
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(JSONObject());
  ASSERT_NE(R->SetValue("a.b.c", JSONInt(5)), nullptr);
  EXPECT_EQ(R->Find("a.b.c")->ToInt(0), 5);
  EXPECT_EQ(R->Find("a..b.c"), R->Find("a.b.c"));
  EXPECT_EQ(R->Find(""), R.Get());
  EXPECT_EQ(R->Find("a.x"), nullptr);
  EXPECT_EQ(R->Find("A"), nullptr);  // byte-exact names

  // A number on the way is replaced by an empty object.
  R->SetValue("n", JSONInt(1));
  R->SetValue("n.m", JSONString(u"v"));
  EXPECT_EQ(R->Find("n.m")->ToString(), u"v");
  EXPECT_EQ(R->Find("n")->GetTip(), jit_Object);
  EXPECT_EQ(R->SetValue("", JSONInt(1)), nullptr);
  EXPECT_EQ(R->SetValue("a.", JSONInt(1)), nullptr);

  // AddID with an existing name keeps the position; nil deletes.
  TJSONList* L = R->GetItems();
  ASSERT_EQ(L->GetCount(), 2);
  EXPECT_EQ(L->AddID(Data2ByteString("a"), JSONInt(9)), 0);
  EXPECT_EQ(L->GetItem(0)->ToInt(0), 9);
  EXPECT_EQ(L->GetKey(0), u"a");
  EXPECT_EQ(L->GetItem(0)->GetKey(), u"a");
  EXPECT_EQ(L->AddID(Data2ByteString("a"), nullptr), 0);
  EXPECT_EQ(L->AddID(Data2ByteString("a"), nullptr), -1);
  EXPECT_EQ(L->GetCount(), 1);
  EXPECT_EQ(L->IndexOf(u"n"), 0);
  EXPECT_EQ(L->IndexOf(u""), -1);

  // Mixed: unnamed items before a named one hold empty names.
  TRef<TJSONObject> Arr = TRef<TJSONObject>::Adopt(JSONArray());
  Arr->Items->AddItem(JSONInt(1));
  EXPECT_TRUE(Arr->IsArray());
  Arr->Items->Add(u"k", JSONInt(2));
  EXPECT_EQ(Arr->GetTip(), jit_Object);
  EXPECT_EQ(Arr->Items->GetID(0).GetLen(), 0);
  EXPECT_EQ(Arr->Items->IndexOf(u"k"), 1);
  Arr->Items->InsertItem(0, JSONInt(0));
  EXPECT_EQ(Arr->Items->IndexOf(u"k"), 2);
  EXPECT_EQ(Arr->Items->GetItem(2)->Index, 2);
  EXPECT_FALSE(Arr->Items->InsertItem(5, nullptr));
  TJSONItem* K = Arr->Items->RemoveItem(2);
  EXPECT_EQ(K->Parent, nullptr);
  EXPECT_EQ(Arr->GetTip(), jit_Array);
  EXPECT_EQ(Arr->Items->RemoveItem(7), nullptr);

  // Moving a node between lists detaches it from the first.
  R->SetValue("moved", K);
  EXPECT_EQ(R->Find("moved"), K);
  Arr->Items->AddItem(K);
  EXPECT_EQ(R->Find("moved"), nullptr);
  EXPECT_EQ(Arr->Items->GetCount(), 3);
  EXPECT_TRUE(R->GetItems()->Delete(Data2ByteString("n")));
  EXPECT_FALSE(R->GetItems()->Delete(Data2ByteString("n")));

  // Freeing a member detaches it.
  TJSONItem* Two = Arr->Items->GetItem(1);
  Two->Free();
  EXPECT_EQ(Arr->Items->GetCount(), 2);
  EXPECT_EQ(Arr->Items->GetItem(1), K);
  EXPECT_EQ(K->Index, 1);
}

TEST(JSONModel, CloneAndNilTolerance) {
  TRef<TJSONObject> O = Sample();
  TRef<TJSONItem> C = TRef<TJSONItem>::Adopt(O->Clone());
  EXPECT_EQ(Text(C.Get()), Text(O.Get()));
  EXPECT_NE(C->Find("b"), O->Find("b"));
  O->Assign(O.Get());  // assigning a container to itself keeps its members
  EXPECT_EQ(Text(O.Get()), R"({"a":1,"b":[1,2]})");
  TRef<TJSONItem> Arr = TRef<TJSONItem>::Adopt(_Clone(O->Find("b")));
  EXPECT_EQ(Text(Arr.Get()), "[1,2]");
  EXPECT_EQ(_Clone(nullptr), nullptr);
  EXPECT_EQ(_GetTip(nullptr), jit_Null);
  EXPECT_EQ(_GetItems(nullptr), nullptr);
  EXPECT_TRUE(_GetValue(nullptr).IsEmpty());
  EXPECT_EQ(O->Find("a")->ToFloat(-1), 1.0);
  EXPECT_EQ(O->Find("b")->ToInt(-1), -1);
  EXPECT_TRUE(O->Find("b")->IsArray());
  EXPECT_FALSE(O->Find("b")->IsObject());
  TJSONItem* A = O->GetObject("a");  // an existing non-container is replaced
  EXPECT_EQ(O->Find("a"), A);
  EXPECT_EQ(O->Find("a")->GetTip(), jit_Object);  // made as an object, it stays one while empty
  EXPECT_TRUE(O->Find("a")->IsArray());
  TRef<TJSONItem> V = TRef<TJSONItem>::Adopt(JSONInt(1));
  EXPECT_EQ(V->GetObject("x"), nullptr);  // only containers hold members
}
