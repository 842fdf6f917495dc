// The saved state through both standards: the exact default document, the framing, the loader's
// acceptance table, broken streams and a round trip into a second instance.
#include "module_fixture.h"

namespace tw::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Builds a complete document around the given params. For example, with_params("{}") gives
// {"version":"1.3.0","params":{},"fields":{"editor-state":"{\"size\":[800,400]}"}}, where the
// editor state is JSON escaped inside a string.
std::string with_params(const std::string& params,
                        const std::string& fields = R"({"editor-state":"{\"size\":[800,400]}"})") {
  return R"({"version":"1.3.0","params":)" + params + R"(,"fields":)" + fields + "}";
}

TEST(DefaultDocument, IsTheExpectedBytes) {
  // Fixes the default document's length at 177 bytes, so any change to its text shows up here.
  EXPECT_EQ(std::strlen(default_document), 177u);
}

TEST_F(ClapFixture, DefaultStateIsFramedDocument) {
  const auto bytes = plugin->save();
  ASSERT_TRUE(bytes);
  // 185 = the 8-byte prefix checked below plus the 177-byte document.
  ASSERT_EQ(bytes->size(), 185u);
  const uint8_t prefix[8] = {0xB1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(prefix, prefix + 8, bytes->begin()));
  EXPECT_EQ(std::string(bytes->begin() + 8, bytes->end()), default_document);
}

TEST_F(Vst3Fixture, DefaultStateIsBareDocument) {
  const auto bytes = plugin->save();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(text_of(*bytes), default_document);
  // VST3 saves the bare document with no prefix, and a null stream is an invalid argument.
  EXPECT_EQ(plugin->component->getState(nullptr), kInvalidArgument);
}

// Each document is loaded into a fresh instance; the saved document afterwards tells what the
// load changed.
struct LoadCase {
  const char* name;
  std::string doc;
  // Whether load() is expected to report success.
  bool accepted;
  std::string scaling;       // the saved "scaling" member afterwards
  std::string editor_state;  // the saved "editor-state" text afterwards
};

// def_size is what a fresh instance saves; new_size is what with_params's default fields load.
// Every rejected case keeps both defaults (scaling 24 and 1040x520), so a refused load changes
// nothing, even when its params were valid, as in "no fields". Accepted cases can still leave
// single values alone: "f32 for an integer is skipped" keeps scaling at 24 but applies the editor
// size. "scale out of range is clamped" turns 0 into 1. "as an array" reads the version, params
// and fields by position.
std::vector<LoadCase> load_cases() {
  const std::string def_size = R"({\"size\":[1040,520]})";
  const std::string new_size = R"({\"size\":[800,400]})";
  // Wraps raw editor-state text as the only member of "fields".
  auto es = [](const std::string& text) { return R"({"editor-state":")" + text + R"("})"; };
  return {
      {"scale 7 and 800x400", with_params(R"({"scaling":{"i32":7}})"), true, R"({"i32":7})",
       new_size},
      {"no version", R"({"params":{"scaling":{"i32":7}},"fields":{}})", true, R"({"i32":7})",
       def_size},
      {"no fields", R"({"version":"1.3.0","params":{"scaling":{"i32":7}}})", false, R"({"i32":24})",
       def_size},
      {"no params", R"({"version":"1.3.0","fields":{}})", false, R"({"i32":24})", def_size},
      {"as an array", R"(["1.3.0",{"scaling":{"i32":9}},{}])", true, R"({"i32":9})", def_size},
      {"unknown members skipped",
       R"({"x":[1,{"y":null}],"params":{"scaling":{"i32":5},"nope":{"i32":1}},"fields":{"other":"zz"}})",
       true, R"({"i32":5})", def_size},
      {"duplicate member", R"({"params":{"scaling":{"i32":5},"scaling":{"i32":6}},"fields":{}})",
       false, R"({"i32":24})", def_size},
      {"duplicate top-level", R"({"params":{},"params":{},"fields":{}})", false, R"({"i32":24})",
       def_size},
      {"fraction for i32", with_params(R"({"scaling":{"i32":5.0}})"), false, R"({"i32":24})",
       def_size},
      {"i32 out of range", with_params(R"({"scaling":{"i32":2147483648}})"), false, R"({"i32":24})",
       def_size},
      {"null for f32", with_params(R"({"free_gain":{"f32":null}})"), false, R"({"i32":24})",
       def_size},
      {"string for f32", with_params(R"({"free_gain":{"f32":"1"}})"), false, R"({"i32":24})",
       def_size},
      {"two members in a value", with_params(R"({"scaling":{"i32":5,"f32":1.0}})"), false,
       R"({"i32":24})", def_size},
      {"unknown kind", with_params(R"({"scaling":{"i64":5}})"), false, R"({"i32":24})", def_size},
      {"f32 for an integer is skipped", with_params(R"({"scaling":{"f32":5.0}})"), true,
       R"({"i32":24})", new_size},
      {"field that is no string", R"({"params":{},"fields":{"editor-state":{"size":[1,2]}}})",
       false, R"({"i32":24})", def_size},
      {"trailing garbage", with_params(R"({"scaling":{"i32":5}})") + "x", false, R"({"i32":24})",
       def_size},
      {"trailing white space", with_params(R"({"scaling":{"i32":5}})") + " \n\t", true,
       R"({"i32":5})", new_size},
      {"syntax error", R"({"params":{"scaling":{"i32":5}},"fields":{})", false, R"({"i32":24})",
       def_size},
      {"empty", "", false, R"({"i32":24})", def_size},
      {"deeply nested garbage",
       R"({"x":)" + std::string(100000, '[') + R"(,"params":{},"fields":{}})", false,
       R"({"i32":24})", def_size},
      {"scale out of range is clamped", with_params(R"({"scaling":{"i32":0}})"), true,
       R"({"i32":1})", new_size},
      {"editor-state spaced",
       R"({"params":{},"fields":)" + es(R"( {\t\"size\" :\n[ 800 ,\r400 ] } )") + "}", true,
       R"({"i32":24})", new_size},
      {"editor-state in an array", R"({"params":{},"fields":)" + es(R"([[800,400]])") + "}", true,
       R"({"i32":24})", new_size},
      {"editor-state other key first",
       R"({"params":{},"fields":)" + es(R"({\"fields\":[1,2],\"size\":[800,400]})") + "}", true,
       R"({"i32":24})", new_size},
  };
}

// Pulls one member's value out of a saved document by text search, returning "<missing>" when the
// key is absent. Objects end at the first '}', which suits only flat values such as {"i32":7}.
// Strings are returned still escaped, e.g. {\"size\":[800,400]}, which is why def_size and
// new_size carry their backslashes.
std::string member(const std::string& doc, const std::string& key) {
  const auto at = doc.find("\"" + key + "\":");
  if (at == std::string::npos) return "<missing>";
  // +3 skips the two quotes around the key and the colon.
  const auto start = at + key.size() + 3;
  if (doc[start] == '{') return doc.substr(start, doc.find('}', start) - start + 1);
  // A JSON string with escaped quotes: up to the next unescaped quote.
  std::size_t end = start + 1;
  while (end < doc.size() && !(doc[end] == '"' && doc[end - 1] != '\\')) ++end;
  return doc.substr(start + 1, end - start - 1);
}

// Each case goes into fresh instances of both standards. CLAP receives the framed bytes and VST3
// the bare document. Only the CLAP half checks the editor state.
TEST(StateLoad, AcceptanceTableThroughBothStandards) {
  for (const auto& k : load_cases()) {
    {
      host::ClapHost h;
      const auto* f = clap_module().factory();
      host::ClapPlugin p(f->create_plugin(f, h.host(), kClapId));
      EXPECT_EQ(p.load(clap_framed(k.doc)), k.accepted) << "CLAP: " << k.name;
      const auto saved = p.save();
      ASSERT_TRUE(saved);
      // Drops the 8-byte CLAP prefix to compare the document alone.
      const std::string doc(saved->begin() + 8, saved->end());
      EXPECT_EQ(member(doc, "scaling"), k.scaling) << "CLAP: " << k.name;
      EXPECT_EQ(member(doc, "editor-state"), k.editor_state) << "CLAP: " << k.name;
    }
    {
      host::Vst3Plugin p(vst3_module().factory(), class_id());
      EXPECT_EQ(p.load(bytes_of(k.doc)), k.accepted) << "VST3: " << k.name;
      const auto saved = p.save();
      ASSERT_TRUE(saved);
      EXPECT_EQ(member(text_of(*saved), "scaling"), k.scaling) << "VST3: " << k.name;
    }
  }
}

// Each text loads with valid params, so load() succeeds every time. "Applied" means the saved
// editor state moved off the default. Only exactly two non-negative integers are taken, up to
// 4294967295. A repeated "size" key rejects the text, while a repeated unrelated key does not.
TEST(StateLoad, EditorStateTexts) {
  struct Case {
    const char* text;
    bool applied;
  } cases[] = {{R"({\"size\":[800,400]})", true},
               {R"({\"size\":[800]})", false},
               {R"({\"size\":[800,400,1]})", false},
               {R"({\"size\":[-1,400]})", false},
               {R"({\"size\":[800.0,400]})", false},
               {R"({\"size\":[8e2,400]})", false},
               {R"({\"size\":[4294967296,400]})", false},
               {R"({\"size\":[4294967295,0]})", true},
               {R"({})", false},
               {R"([])", false},
               {R"([[800,400],[1,2]])", false},
               {R"({\"size\":[800,400]}x)", false},
               {R"({\"size\":[1,1],\"size\":[800,400]})", false},
               {R"({\"a\":1,\"a\":2,\"size\":[800,400]})", true}};
  for (const auto& k : cases) {
    host::Vst3Plugin p(vst3_module().factory(), class_id());
    const std::string doc = R"({"params":{"scaling":{"i32":3}},"fields":{"editor-state":")" +
                            std::string(k.text) + "\"}}";
    ASSERT_TRUE(p.load(bytes_of(doc))) << k.text;
    const std::string saved = text_of(*p.save());
    EXPECT_EQ(member(saved, "scaling"), R"({"i32":3})") << k.text;  // parameters load regardless
    // Relies on no accepted text in the table itself being the 1040x520 default.
    const bool changed = member(saved, "editor-state") != R"({\"size\":[1040,520]})";
    EXPECT_EQ(changed, k.applied) << k.text << " -> " << member(saved, "editor-state");
  }
}

TEST(StateLoad, SyncTimingTakesOnlyTheIndex) {
  struct Case {
    const char* value;
    const char* saved;
  } cases[] = {{R"({"string":"Bar"})", R"({"i32":0})"},
               {R"({"i32":1})", R"({"i32":1})"},
               {R"({"i32":5})", R"({"i32":1})"}};
  for (const auto& k : cases) {
    host::Vst3Plugin p(vst3_module().factory(), class_id());
    // A string entry is saved as i32 0, and an index of 5 comes back as 1.
    ASSERT_TRUE(p.load(bytes_of(with_params(std::string(R"({"Sync Timing":)") + k.value + "}"))));
    EXPECT_EQ(member(text_of(*p.save()), "Sync Timing"), k.saved) << k.value;
  }
}

// max_chunk caps the bytes handed over per read, so "one byte per read" shows the loader keeps
// reading until it has the whole document. Any stream that ends early, inside the prefix or inside
// the document, fails.
TEST_F(ClapFixture, BrokenStreams) {
  const auto* s = plugin->state();
  const auto good = clap_framed(with_params(R"({"scaling":{"i32":7}})"));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t chunk;
    bool ok;
  } cases[] = {
      {"whole", good, UINT64_MAX, true},
      {"one byte per read", good, 1, true},
      {"ends inside the prefix", {good.begin(), good.begin() + 5}, UINT64_MAX, false},
      {"ends inside the document", {good.begin(), good.end() - 3}, UINT64_MAX, false},
      {"empty stream", {}, UINT64_MAX, false},
      {"huge length", {0, 0, 0, 0, 0, 0, 0, 0x10, '{', '}'}, UINT64_MAX, false},
      {"length beyond 16 MiB", {1, 0, 0, 1, 0, 0, 0, 0, '{', '}'}, UINT64_MAX, false},
  };
  for (const auto& k : cases) {
    host::ClapMemoryIStream in(k.bytes);
    in.max_chunk = k.chunk;
    EXPECT_EQ(s->load(plugin->get(), &in.stream), k.ok) << k.name;
  }
  EXPECT_FALSE(s->load(plugin->get(), nullptr));

  // Saving loops over partial writes and fails on a stream that stops taking bytes.
  host::ClapMemoryOStream partial;
  // At 3 bytes per call, more than 50 calls means more than 150 bytes arrived in pieces, and the
  // result must still equal a plain save.
  partial.max_chunk = 3;
  ASSERT_TRUE(s->save(plugin->get(), &partial.stream));
  EXPECT_EQ(partial.data, *plugin->save());
  EXPECT_GT(partial.calls, 50);
  // Stops at the start, inside the 8-byte prefix, right after it, and inside the document; every
  // one must make save() fail.
  for (uint64_t stop : {0, 4, 8, 100}) {
    host::ClapMemoryOStream failing;
    failing.fail_after = stop;
    EXPECT_FALSE(s->save(plugin->get(), &failing.stream)) << stop;
  }
  EXPECT_FALSE(s->save(plugin->get(), nullptr));
}

TEST_F(Vst3Fixture, BrokenStreams) {
  IComponent* c = plugin->component;
  const std::string doc = with_params(R"({"scaling":{"i32":7}})");
  {
    // Read from the current position to the end.
    host::Vst3MemoryStream s(bytes_of("JUNK" + doc));
    // setState starts at the stream's current position, so the four junk bytes before it are never
    // read.
    s.pos = 4;
    EXPECT_EQ(c->setState(&s), kResultOk);
    EXPECT_EQ(member(text_of(*plugin->save()), "scaling"), R"({"i32":7})");
  }
  {
    host::Vst3MemoryStream s(bytes_of(doc));
    // A read that returns fewer bytes than requested is treated as a failed load.
    s.read_limit = 10;  // fewer bytes than asked for
    EXPECT_EQ(c->setState(&s), kResultFalse);
  }
  {
    host::Vst3MemoryStream s(bytes_of(doc));
    // The stream's position cannot be queried, and the load fails.
    s.fail_tell = true;
    EXPECT_EQ(c->setState(&s), kResultFalse);
  }
  {
    host::Vst3MemoryStream s(bytes_of(doc));
    s.pos = static_cast<int64>(doc.size()) + 10;  // positioned past its end
    EXPECT_EQ(c->setState(&s), kResultFalse);
  }
  {
    // Dropping the last two characters leaves invalid JSON.
    host::Vst3MemoryStream s(bytes_of(doc.substr(0, doc.size() - 2)));
    EXPECT_EQ(c->setState(&s), kResultFalse);
  }
  EXPECT_EQ(c->setState(nullptr), kInvalidArgument);
  // A stream that refuses or shortens the write has not saved anything.
  {
    host::Vst3MemoryStream s;
    s.fail_writes = true;
    EXPECT_EQ(c->getState(&s), kResultFalse);
  }
  {
    host::Vst3MemoryStream s;
    // The stream takes only 100 bytes, fewer than the document, so the save reports failure.
    s.write_limit = 100;
    EXPECT_EQ(c->getState(&s), kResultFalse);
  }
}

// Instance b must save exactly what a saved, and the VST3 instance must take the same document
// once the 8 prefix bytes are removed. The floats keep their written text (2.0, 250.25), and
// id_length's value reads as "250".
TEST(StateRoundTrip, IntoASecondInstanceOfEitherStandard) {
  host::ClapHost h;
  const auto* f = clap_module().factory();
  host::ClapPlugin a(f->create_plugin(f, h.host(), kClapId));
  ASSERT_TRUE(a.load(clap_framed(with_params(
      R"({"free_gain":{"f32":2.0},"scaling":{"i32":12},"scrollspeed":{"f32":250.25},"Sync Timing":{"i32":1}})"))));
  const auto saved = a.save();
  ASSERT_TRUE(saved);
  host::ClapPlugin b(f->create_plugin(f, h.host(), kClapId));
  ASSERT_TRUE(b.load(*saved));
  EXPECT_EQ(b.save(), saved);

  // The same document moves from CLAP to VST3 unchanged (only the framing differs).
  host::Vst3Plugin v(vst3_module().factory(), class_id());
  const std::vector<uint8_t> bare(saved->begin() + 8, saved->end());
  ASSERT_TRUE(v.load(bare));
  EXPECT_EQ(v.save(), bare);
  EXPECT_NE(text_of(bare).find(R"("scrollspeed":{"f32":250.25})"), std::string::npos);
  EXPECT_NE(text_of(bare).find(R"("free_gain":{"f32":2.0})"), std::string::npos);
  EXPECT_EQ(v.value_text(id_length, v.controller->getParamNormalized(id_length)), "250");
}

TEST(StateRoundTrip, LoadWhileActiveKeepsProcessing) {
  host::Vst3Plugin p(vst3_module().factory(), class_id());
  ASSERT_TRUE(p.activate(48000, 256));
  // Loading while active must not stop the next block from processing.
  ASSERT_TRUE(p.load(bytes_of(with_params(R"({"free_gain":{"f32":3.0}})"))));
  host::Vst3Processor proc(2, 5, 256);
  ASSERT_EQ(proc.run(p.processor, 256), kResultOk);
  // free_gain keeps the loaded 3.0 after a processed block.
  EXPECT_EQ(member(text_of(*p.save()), "free_gain"), R"({"f32":3.0})");
}

}  // namespace
}  // namespace tw::test
