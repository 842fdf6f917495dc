// The saved-state document's writer and strict reader with real JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/state.h"

namespace tw::framework {
namespace {

// Each case writes a one-parameter document and compares its whole text. Floats print as the
// shortest text that reads back to the same 32-bit value, so 3.9810719f becomes 3.981072, and
// whole numbers keep a ".0". NaN and infinity, which JSON cannot hold, become null.
TEST(StateDocument, FloatsPrintAsShortest32BitText) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{1.0f, "1.0"},
               {100.0f, "100.0"},
               {0.46634033f, "0.46634033"},
               {0.1f, "0.1"},
               {-2.5f, "-2.5"},
               {3.9810719f, "3.981072"},
               {std::numeric_limits<float>::quiet_NaN(), "null"},
               {std::numeric_limits<float>::infinity(), "null"}};
  for (const auto& k : cases) {
    SavedState s;
    s.version = "v";
    s.params["p"] = k.value;
    const auto doc = write_saved_state(s);
    ASSERT_TRUE(doc);
    EXPECT_EQ(*doc, std::string(R"({"version":"v","params":{"p":{"f32":)") + k.text +
                        R"(}},"fields":{}})")
        << k.text;
  }
}

// The expected text puts "B" before "a" and "b" because keys sort by byte value. Each parameter is
// wrapped in an object naming its type, and a field is stored as an escaped JSON string rather
// than as nested JSON.
TEST(StateDocument, KeysInByteOrderAndStringsEscaped) {
  SavedState s;
  s.version = "1";
  s.params["b"] = int32_t{-3};
  s.params["B"] = true;
  s.params["a"] = std::string("x\"y");
  s.fields["k"] = "{\"q\":1}";
  EXPECT_EQ(*write_saved_state(s),
            R"({"version":"1","params":{"B":{"bool":true},"a":{"string":"x\"y"},"b":{"i32":-3}},)"
            R"("fields":{"k":"{\"q\":1}"}})");
  s.fields["bad"] = "\xFF";  // no valid UTF-8: the document cannot be written
  EXPECT_FALSE(write_saved_state(s));
}

TEST(StateDocument, ReaderRoundTripAndLimits) {
  SavedState s;
  s.version = "1.3.0";
  s.params["f"] = 0.25f;
  s.params["i"] = int32_t{7};
  s.fields["e"] = "[]";
  const auto back = read_saved_state(*write_saved_state(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->version, "1.3.0");
  EXPECT_EQ(std::get<float>(back->params.at("f")), 0.25f);
  EXPECT_EQ(std::get<int32_t>(back->params.at("i")), 7);
  EXPECT_EQ(back->fields.at("e"), "[]");

  // Nesting one level under max_json_depth parses and one level over fails, so the limit lies
  // between them; a repeated key fails as well.
  std::string nested(max_json_depth - 1, '[');
  nested += std::string(max_json_depth - 1, ']');
  EXPECT_TRUE(parse_strict_json(nested, nullptr));
  std::string deep(max_json_depth + 1, '[');
  deep += std::string(max_json_depth + 1, ']');
  EXPECT_FALSE(parse_strict_json(deep, nullptr));
  EXPECT_FALSE(parse_strict_json(R"({"a":1,"a":1})", nullptr));
  // The reader rejects a version that is not a string and a top-level array. It accepts a document
  // with no version, and takes i32 values only within the 32-bit range, -2147483648 included.
  EXPECT_FALSE(read_saved_state(R"({"version":3,"params":{},"fields":{}})"));
  EXPECT_FALSE(read_saved_state(R"(["1",{},{},4])"));
  EXPECT_TRUE(read_saved_state(R"({"params":{"x":{"i32":-2147483648}},"fields":{}})"));
  EXPECT_FALSE(read_saved_state(R"({"params":{"x":{"i32":-2147483649}},"fields":{}})"));
}

}  // namespace
}  // namespace tw::framework
