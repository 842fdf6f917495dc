// The four parameters as VST3 and CLAP hosts see them: information records, values and the
// conversions between values and texts.
#include <pluginterfaces/vst/ivstunits.h>

#include <functional>
#include <optional>
#include <string>

#include "module_fixture.h"

namespace tw::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// getParameterInfo takes a position, not an id, so the table order (gain, length, scale, timing)
// is the order the plug-in lists them.
TEST_F(Vst3Fixture, ParameterInformation) {
  IEditController* c = plugin->controller;
  ASSERT_EQ(c->getParameterCount(), 4);
  struct Case {
    ParamID id;
    const char* title;
    const char* units;
    int32 steps;
    double def;
  } cases[] = {{id_gain, "Input Gain", " dB", 0, 0.5},
               {id_length, "Length", " ms", 0, 0.46634033},
               {id_scale, "Scale", " Skip", 99, 0.23232323},
               {id_timing, "Timing", "", 1, 0.0}};
  for (int32 i = 0; i < 4; ++i) {
    ParameterInfo info;
    // The 0x5A fill makes a field that is not written fail its check.
    std::memset(static_cast<void*>(&info), 0x5A, sizeof info);
    ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, cases[i].id);
    EXPECT_EQ(host::to_utf8(info.title), cases[i].title);
    EXPECT_EQ(host::to_utf8(info.shortTitle), cases[i].title);
    EXPECT_EQ(host::to_utf8(info.units), cases[i].units);
    EXPECT_EQ(info.stepCount, cases[i].steps);
    // Scale has 99 steps, so its default step 23 normalises to 23/99 ≈ 0.23232323. Timing has one
    // step: two values.
    EXPECT_NEAR(info.defaultNormalizedValue, cases[i].def, 1e-6);
    EXPECT_EQ(info.unitId, kRootUnitId);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    // A fresh instance holds every parameter at its default.
    EXPECT_NEAR(c->getParamNormalized(cases[i].id), cases[i].def, 1e-6);
  }
  ParameterInfo info{};
  // Both 4 (one past the last) and -1 are out of range.
  EXPECT_EQ(c->getParameterInfo(4, info), kInvalidArgument);
  EXPECT_EQ(c->getParameterInfo(-1, info), kInvalidArgument);
}

// This VST3 text carries no unit. Gain 0.5 gives "0.00", and 0 and 1 give -12.00 and 12.00. Scale
// shows step + 1, so 23/99 gives "24".
TEST_F(Vst3Fixture, ValueTextsWithoutUnits) {
  IEditController* c = plugin->controller;
  struct Case {
    ParamID id;
    double normalized;
    const char* text;
  } cases[] = {
      {id_gain, 0.5, "0.00"},         {id_gain, 1.0, "12.00"},  {id_gain, 0.0, "-12.00"},
      {id_length, 0.46634033, "100"}, {id_length, 1.0, "1000"}, {id_scale, 23.0 / 99, "24"},
      {id_scale, 0.0, "1"},           {id_timing, 0.0, "Beat"}, {id_timing, 1.0, "Bar"}};
  for (const auto& k : cases) EXPECT_EQ(plugin->value_text(k.id, k.normalized), k.text) << k.text;
  String128 s{};
  // Both an unknown id and a null output buffer give kInvalidArgument.
  EXPECT_EQ(c->getParamStringByValue(12345, 0.5, s), kInvalidArgument);
  EXPECT_EQ(c->getParamStringByValue(id_gain, 0.5, nullptr), kInvalidArgument);
}

// Out-of-range numbers clamp: "+24 dB" becomes 1.0, while "-40" and "-inf" become 0.0. The unit is
// optional but must match exactly with a space before it ("100ms" and "24 skip" fail). Scale needs
// an integer, and Timing is trimmed but case-sensitive.
TEST_F(Vst3Fixture, TextToValue) {
  IEditController* c = plugin->controller;
  struct Case {
    ParamID id;
    const char* text;
    tresult result;
    double normalized;
  } cases[] = {
      {id_gain, "+24 dB", kResultOk, 1.0},
      {id_gain, "-inf", kResultOk, 0.0},
      {id_gain, "-40", kResultOk, 0.0},
      {id_gain, "0 dB", kResultOk, 0.5},
      {id_gain, "loud", kResultFalse, 0},
      {id_length, "100 ms", kResultOk, 0.46634033},
      {id_length, "100", kResultOk, 0.46634033},
      {id_length, "100ms", kResultFalse, 0},
      {id_scale, "24 Skip", kResultOk, 23.0 / 99},
      {id_scale, "24", kResultOk, 23.0 / 99},
      {id_scale, "24.0", kResultFalse, 0},
      {id_scale, "24 skip", kResultFalse, 0},
      {id_timing, " Bar ", kResultOk, 1.0},
      {id_timing, "bar", kResultFalse, 0},
  };
  for (const auto& k : cases) {
    std::u16string t = host::to_utf16(k.text);
    ParamValue v = -7.0;
    EXPECT_EQ(c->getParamValueByString(k.id, reinterpret_cast<TChar*>(t.data()), v), k.result)
        << k.text;
    // The value is compared only after kResultOk. What a rejected parse leaves in v is not
    // checked.
    if (k.result == kResultOk) {
      EXPECT_NEAR(v, k.normalized, 1e-6) << k.text;
    }
  }
  std::u16string lone = u"1";
  lone += static_cast<char16_t>(0xD800);  // an unpaired surrogate is no text
  ParamValue v = 0;
  // Malformed UTF-16 is an invalid argument, distinct from the kResultFalse of readable but
  // unparsable text.
  EXPECT_EQ(c->getParamValueByString(id_length, reinterpret_cast<TChar*>(lone.data()), v),
            kInvalidArgument);
  std::u16string ok = u"5";
  // An unknown id gives kInvalidArgument even for a valid number.
  EXPECT_EQ(c->getParamValueByString(999, reinterpret_cast<TChar*>(ok.data()), v),
            kInvalidArgument);
  EXPECT_EQ(c->getParamValueByString(id_length, nullptr, v), kInvalidArgument);

  // 7.6 for "Length" becomes 8 ms once written: the normalised write snaps to the step.
  std::u16string t = u"7.6";
  ASSERT_EQ(c->getParamValueByString(id_length, reinterpret_cast<TChar*>(t.data()), v), kResultOk);
  ASSERT_EQ(c->setParamNormalized(id_length, v), kResultOk);
  EXPECT_EQ(plugin->value_text(id_length, c->getParamNormalized(id_length)), "8");
  // Writing to an unknown id gives kInvalidArgument.
  EXPECT_EQ(c->setParamNormalized(999, 0.5), kInvalidArgument);
}

// "Input Gain" text: trimmed at both ends, then every trailing blank and unit letter goes and
// the rest must be a number. White space between the number and the unit stays in the rest.
// `parse` is one standard's text-to-value call: the value, or nothing for a rejected text.
template <class Parse>
void check_gain_texts(Parse parse) {
  // Examples traced through the rule: "3 d B" loses B, space, d and space, leaving "3". "3\t dB"
  // loses B, d and the space but keeps the tab, leaving "3\t", which is rejected. "\t3dB " and
  // "3\r" are fixed by the end trim. Only spaces go with the unit letters.
  struct Case {
    const char* text;
    bool accepted;  // if so, the value of "3"
  } cases[] = {
      {"3", true},       {"3 dB", true},    {" 3 dB\n", true}, {"\t3dB ", true},
      {"3 d B", true},   {"3\t dB", false}, {"3\n dB", false}, {"3\tdB", false},
      {"3 \tdB", false}, {"3\r", true},     {"3\v dB", false},
  };
  // The value of "3" is the reference, so the table does not depend on how gain maps dB to a
  // value.
  const std::optional<double> three = parse("3");
  ASSERT_TRUE(three);
  for (const auto& k : cases) {
    const std::optional<double> v = parse(k.text);
    EXPECT_EQ(v.has_value(), k.accepted) << testing::PrintToString(k.text);
    // Values are compared only when the text was both accepted and expected to be.
    if (v && k.accepted) {
      EXPECT_EQ(*v, *three) << testing::PrintToString(k.text);
    }
  }
}

// kResultOk maps to the value and kResultFalse to nothing. Any other result fails the check and is
// also counted as rejected.
TEST_F(Vst3Fixture, GainTextWhiteSpace) {
  IEditController* c = plugin->controller;
  check_gain_texts([c](const char* text) -> std::optional<double> {
    std::u16string t = host::to_utf16(text);
    ParamValue v = -7.0;
    const tresult r = c->getParamValueByString(id_gain, reinterpret_cast<TChar*>(t.data()), v);
    EXPECT_TRUE(r == kResultOk || r == kResultFalse) << r;
    return r == kResultOk ? std::optional<double>(v) : std::nullopt;
  });
}

// CLAP's boolean result maps straight onto accepted or rejected.
TEST_F(ClapFixture, GainTextWhiteSpace) {
  const clap_plugin* p = plugin->get();
  const auto* params = plugin->params();
  check_gain_texts([p, params](const char* text) -> std::optional<double> {
    double v = -7.0;
    return params->text_to_value(p, id_gain, text, &v) ? std::optional<double>(v) : std::nullopt;
  });
}

// Gain and Length use 0..1, as in VST3. The stepped Scale and Timing report plain step numbers
// (Scale's maximum is 99 and its default 23.0), and their flags differ from the continuous ones in
// bit 0.
TEST_F(ClapFixture, ParameterInformation) {
  const clap_plugin* p = plugin->get();
  const auto* params = plugin->params();
  ASSERT_NE(params, nullptr);
  ASSERT_EQ(params->count(p), 4u);
  struct Case {
    clap_id id;
    const char* name;
    uint32_t flags;
    double max;
    double def;
  } cases[] = {{id_gain, "Input Gain", 0x420, 1.0, 0.5},
               {id_length, "Length", 0x420, 1.0, 0.46634033},
               {id_scale, "Scale", 0x421, 99.0, 23.0},
               {id_timing, "Timing", 0x421, 1.0, 0.0}};
  for (uint32_t i = 0; i < 4; ++i) {
    clap_param_info info;
    std::memset(static_cast<void*>(&info), 0x5A, sizeof info);
    ASSERT_TRUE(params->get_info(p, i, &info));
    EXPECT_EQ(info.id, cases[i].id);
    EXPECT_STREQ(info.name, cases[i].name);
    // An empty module path and a null cookie for every parameter.
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.cookie, nullptr);
    EXPECT_EQ(info.flags, cases[i].flags) << cases[i].name;
    EXPECT_EQ(info.min_value, 0.0);
    EXPECT_EQ(info.max_value, cases[i].max);
    EXPECT_NEAR(info.default_value, cases[i].def, 1e-5);
    double v = -1;
    ASSERT_TRUE(params->get_value(p, cases[i].id, &v));
    EXPECT_NEAR(v, cases[i].def, 1e-5);
  }
  clap_param_info info{};
  EXPECT_FALSE(params->get_info(p, 4, &info));
  double v = 0;
  // An unknown id 42 or a null output both give false.
  EXPECT_FALSE(params->get_value(p, 42, &v));
  EXPECT_FALSE(params->get_value(p, id_gain, nullptr));
}

// CLAP texts add the unit after a space, unlike the bare VST3 texts: "100 ms" here against "100"
// there.
TEST_F(ClapFixture, TextConversionsWithUnits) {
  const clap_plugin* p = plugin->get();
  const auto* params = plugin->params();
  struct Case {
    clap_id id;
    double value;
    const char* text;
  } cases[] = {{id_gain, 0.5, "0.00 dB"},   {id_length, 0.46634033, "100 ms"},
               {id_scale, 23.0, "24 Skip"}, {id_scale, 0.0, "1 Skip"},
               {id_timing, 0.0, "Beat"},    {id_timing, 1.0, "Bar"}};
  for (const auto& k : cases) EXPECT_EQ(plugin->value_text(k.id, k.value), k.text);

  // The text is cut to the buffer less one byte and terminated.
  char small[4] = {'x', 'x', 'x', 'x'};
  // "100 ms" in 4 bytes is cut to 3 characters plus the terminator, giving "100". The call still
  // reports success.
  ASSERT_TRUE(params->value_to_text(p, id_length, 0.46634033, small, sizeof small));
  EXPECT_STREQ(small, "100");
  // An unknown id 77 or a null buffer gives false.
  EXPECT_FALSE(params->value_to_text(p, 77, 0.5, small, sizeof small));
  EXPECT_FALSE(params->value_to_text(p, id_gain, 0.5, nullptr, 16));

  struct Parse {
    clap_id id;
    const char* text;
    bool ok;
    double value;
  } parses[] = {{id_scale, "24 Skip", true, 23.0}, {id_scale, "24 skip", false, 0},
                {id_timing, "Bar", true, 1.0},     {id_gain, "+24 dB", true, 1.0},
                {id_length, "100ms", false, 0},    {id_length, "1000 ms", true, 1.0}};
  // "1000 ms" reaches Length's top value 1.0, and "+24 dB" clamps Gain to 1.0.
  for (const auto& k : parses) {
    double v = -1;
    EXPECT_EQ(params->text_to_value(p, k.id, k.text, &v), k.ok) << k.text;
    if (k.ok) {
      EXPECT_NEAR(v, k.value, 1e-4) << k.text;
    }
  }
  double v = 0;
  EXPECT_FALSE(params->text_to_value(p, 77, "1", &v));
}

TEST_F(ClapFixture, FlushAppliesValueEventsWhileInactive) {
  const clap_plugin* p = plugin->get();
  host::ClapEventList in, out;
  in.add_param_value(0, id_scale, 6.0);   // "Scale" 7
  in.add_param_value(0, id_timing, 1.0);  // "Bar"
  in.add_param_value(0, 999, 1.0);        // no such parameter
  plugin->params()->flush(p, in.input(), out.output());
  EXPECT_EQ(plugin->value_text(id_scale, *plugin->value(id_scale)), "7 Skip");
  EXPECT_EQ(plugin->value_text(id_timing, *plugin->value(id_timing)), "Bar");
  EXPECT_EQ(out.size(), 0u);  // the host's own changes are not echoed
}

// The stepped parameters as CLAP hosts see them: every value the plug-in reports is the number
// of a step, so a host that casts it to an integer gets that step.
struct SteppedParam {
  // steps is the highest step number, so Scale runs over 0 to 99: 100 values.
  clap_id id;
  const char* name;
  int steps;
  int default_step;
  std::string (*text)(int step);  // the text of a step, with its unit
};
// Scale's text is step + 1, so step 23 reads "24 Skip". Timing has only steps 0 and 1.
const SteppedParam stepped_params[] = {
    {id_scale, "Scale", 99, 23, [](int k) { return std::to_string(k + 1) + " Skip"; }},
    {id_timing, "Timing", 1, 0, [](int k) { return std::string(k == 0 ? "Beat" : "Bar"); }},
};

// Each parameter is found by id, not position. Exact equality proves the maximum, the default and
// the held value are whole numbers.
TEST_F(ClapFixture, SteppedDefaultsAreWholeSteps) {
  const clap_plugin* p = plugin->get();
  const auto* params = plugin->params();
  for (const SteppedParam& s : stepped_params) {
    std::optional<clap_param_info> info;
    for (uint32_t i = 0; i < params->count(p); ++i) {
      clap_param_info candidate{};
      if (params->get_info(p, i, &candidate) && candidate.id == s.id) info = candidate;
    }
    ASSERT_TRUE(info) << s.name;
    EXPECT_EQ(info->max_value, s.steps) << s.name;
    EXPECT_EQ(info->default_value, s.default_step) << s.name;
    EXPECT_EQ(plugin->value(s.id), s.default_step) << s.name;
  }
}

// Each step is set once by flush and once by an in-block event during processing, then must read
// back as exactly that step.
TEST_F(ClapFixture, EveryStepSetByTheHostReadsBackAsItsNumber) {
  const clap_plugin* p = plugin->get();
  ASSERT_TRUE(plugin->activate(48000, 64));
  host::ClapProcessor proc(2, 5, 64);
  host::ClapEventList in, out;
  struct Delivery {
    const char* name;
    std::function<void(clap_id, double)> set;
  } deliveries[] = {
      {"flush",
       [&](clap_id id, double v) {
         // Clearing first keeps earlier events from being delivered again.
         in.clear();
         in.add_param_value(0, id, v);
         plugin->params()->flush(p, in.input(), out.output());
       }},
      {"process",
       [&](clap_id id, double v) {
         proc.in_events.clear();
         // Frame 17 lies inside the 64-frame block that run processes.
         proc.in_events.add_param_value(17, id, v);
         ASSERT_EQ(proc.run(p, 64), CLAP_PROCESS_CONTINUE);
       }},
  };
  for (const Delivery& d : deliveries) {
    for (const SteppedParam& s : stepped_params) {
      for (int k = 0; k <= s.steps; ++k) {
        SCOPED_TRACE(testing::Message() << d.name << ": " << s.name << " step " << k);
        d.set(s.id, k);
        const std::optional<double> v = plugin->value(s.id);
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, k);
        // Casting to int must also give k, so a held value just under a step would fail here.
        EXPECT_EQ(static_cast<int>(*v), k);
        EXPECT_EQ(plugin->value_text(s.id, *v), s.text(k));
      }
    }
  }
}

// Each step's text must parse back to exactly that step number.
TEST_F(ClapFixture, SteppedTextsAndTheirWholeValues) {
  const clap_plugin* p = plugin->get();
  const auto* params = plugin->params();
  for (const SteppedParam& s : stepped_params) {
    for (int k = 0; k <= s.steps; ++k) {
      SCOPED_TRACE(testing::Message() << s.name << " step " << k);
      EXPECT_EQ(plugin->value_text(s.id, k), s.text(k));
      double v = -1;
      ASSERT_TRUE(params->text_to_value(p, s.id, s.text(k).c_str(), &v));
      EXPECT_EQ(v, k);
    }
  }
  // A number alone (no unit) is read the same way.
  struct Parse {
    clap_id id;
    const char* text;
    double value;
  } parses[] = {{id_scale, "24", 23.0},
                {id_scale, "1", 0.0},
                {id_scale, "100", 99.0},
                {id_scale, "57", 56.0}};
  for (const auto& k : parses) {
    double v = -1;
    ASSERT_TRUE(params->text_to_value(p, k.id, k.text, &v)) << k.text;
    EXPECT_EQ(v, k.value) << k.text;
  }
}

}  // namespace
}  // namespace tw::test
