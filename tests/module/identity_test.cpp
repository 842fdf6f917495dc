// The module's entry points, factories, class records, descriptor and instance creation, as a
// host sees them through dlopen.
#include <dlfcn.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstnoteexpression.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <fstream>
#include <set>

#include "module_fixture.h"

namespace tw::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(ModuleExports, OnlyTheFourEntryPointsAreExported) {
  // The dynamic symbol table, as `nm -D --defined-only` would list it.
  const std::string cmd = std::string("nm -D --defined-only ") + TW_MODULE_PATH;
  // Needs `nm` on the PATH; if the command fails, `names` stays empty and the comparison below
  // fails instead of the ASSERT.
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    const auto last = s.find_last_of(' ');
    // The symbol name is the last space-separated field: "0000000000001a20 T clap_entry" yields
    // "clap_entry".
    std::string name = s.substr(last + 1);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (name.find('@') != std::string::npos) continue;  // versioned runtime symbols (none expected)
    names.insert(name);
  }
  pclose(p);
  // Comparing sets ignores order and collapses duplicates, but any extra or missing symbol fails.
  EXPECT_EQ(names,
            (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit", "clap_entry"}));
}

TEST(ClapEntry, VersionAndFactoryLookup) {
  auto& m = clap_module();
  ASSERT_TRUE(m.ok()) << m.error();
  const clap_plugin_entry* e = m.entry();
  EXPECT_EQ(e->clap_version.major, 1u);
  EXPECT_EQ(e->clap_version.minor, 0u);
  EXPECT_EQ(e->clap_version.revision, 3u);
  // Lookup needs the exact id: a prefix, a longer id, null and an empty string all give null, and
  // repeated lookups return the same pointer.
  const void* a = e->get_factory("clap.plugin-factory");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(e->get_factory("clap.plugin-factory"), a);
  EXPECT_EQ(e->get_factory("clap.plugin-factor"), nullptr);
  EXPECT_EQ(e->get_factory("clap.plugin-factoryy"), nullptr);
  EXPECT_EQ(e->get_factory(nullptr), nullptr);
  EXPECT_EQ(e->get_factory(""), nullptr);
  // A path that does not exist still lets init succeed, and init may be called again after the
  // module has already started.
  EXPECT_TRUE(e->init("/nowhere"));  // init is the shared start-up routine and may repeat
}

TEST(ClapFactory, DescriptorRecord) {
  const auto* f = clap_module().factory();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->get_plugin_count(f), 1u);
  // Index 1 is past the only plug-in, so it must give null, not a stale record.
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->clap_version.major, 1u);
  EXPECT_EQ(d->clap_version.minor, 0u);
  EXPECT_EQ(d->clap_version.revision, 3u);
  EXPECT_STREQ(d->id, "com.velmor.tracewinder");
  EXPECT_STREQ(d->name, "Tracewinder");
  EXPECT_STREQ(d->vendor, "Velmor");
  ASSERT_NE(d->url, nullptr);
  EXPECT_GT(std::strlen(d->url), 0u);
  ASSERT_NE(d->manual_url, nullptr);
  EXPECT_STREQ(d->manual_url, d->url);
  EXPECT_EQ(d->support_url, nullptr);
  EXPECT_STREQ(d->version, "1.3.0");
  EXPECT_STREQ(d->description, "A simple scrolling oscilloscope");
  const char* expected[] = {"audio-effect", "stereo", "mono", "utility"};
  // Exactly four features, with the list closed by a null pointer at index 4.
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(d->features[i], expected[i]);
  EXPECT_EQ(d->features[4], nullptr);
}

TEST(ClapFactory, CreateRules) {
  const auto* f = clap_module().factory();
  host::ClapHost h;
  struct Case {
    const char* id;
    bool created;
  } cases[] = {
      {"com.velmor.tracewinder", true},
      {"com.velmor.tracewinder2", false},
      {"com.velmor.tracewinde", false},
      {"COM.VELMOR.TRACEWINDER", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    const clap_plugin* p = f->create_plugin(f, h.host(), c.id);
    EXPECT_EQ(p != nullptr, c.created) << (c.id ? c.id : "(null)");
    if (p) {
      // Each instance carries its own descriptor with the same content.
      EXPECT_NE(p->desc, f->get_plugin_descriptor(f, 0));
      EXPECT_STREQ(p->desc->id, "com.velmor.tracewinder");
      // Every created instance is destroyed inside the loop, so no case leaks into the next.
      p->destroy(p);
    }
  }
  // A null host is refused even with a valid id.
  EXPECT_EQ(f->create_plugin(f, nullptr, kClapId), nullptr);
}

TEST_F(ClapFixture, OffersExactlyItsExtensions) {
  const clap_plugin* p = plugin->get();
  for (const char* id :
       {"clap.audio-ports", "clap.audio-ports-config", "clap.params", "clap.state", "clap.latency",
        "clap.tail", "clap.render", "clap.gui", "clap.timer-support"})
    EXPECT_NE(p->get_extension(p, id), nullptr) << id;
  // Near-miss ids must fail, so the lookup cannot be a prefix match.
  for (const char* id : {"clap.note-ports", "clap.voice-info", "clap.audio-ports.x", "clap.param",
                         "", "clap.posix-fd-support"})
    EXPECT_EQ(p->get_extension(p, id), nullptr) << id;
  EXPECT_EQ(p->get_extension(p, nullptr), nullptr);

  const auto* latency = plugin->ext<clap_plugin_latency>("clap.latency");
  EXPECT_EQ(latency->get(p), 0u);
  // These local structs mirror the function-pointer layouts of the tail and render extensions, so
  // their field order must match for the calls to go through the right slots.
  struct Tail {
    uint32_t (*get)(const clap_plugin*);
  };
  EXPECT_EQ(plugin->ext<Tail>("clap.tail")->get(p), 0u);
  struct Render {
    bool (*hard)(const clap_plugin*);
    bool (*set)(const clap_plugin*, int32_t);
  };
  const auto* render = plugin->ext<Render>("clap.render");
  EXPECT_FALSE(render->hard(p));
  // Both render modes, 0 and 1, are accepted.
  EXPECT_TRUE(render->set(p, 0));
  EXPECT_TRUE(render->set(p, 1));
}

TEST(Vst3Factory, FactoryAndClassRecords) {
  auto& m = vst3_module();
  ASSERT_TRUE(m.ok()) << m.error();
  IPluginFactory* f = m.factory();

  PFactoryInfo fi{};
  ASSERT_EQ(f->getFactoryInfo(&fi), kResultOk);
  EXPECT_STREQ(fi.vendor, "Velmor");
  EXPECT_EQ(fi.flags, 16);
  EXPECT_GT(std::strlen(fi.url), 0u);
  EXPECT_GT(std::strlen(fi.email), 0u);
  EXPECT_EQ(f->countClasses(), 1);

  PClassInfo ci{};
  ASSERT_EQ(f->getClassInfo(0, &ci), kResultOk);
  // The class id is compared as 16 raw bytes, with no terminator.
  EXPECT_EQ(std::memcmp(ci.cid, "TracewinderAAAAA", 16), 0);
  EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(ci.category, "Audio Module Class");
  EXPECT_STREQ(ci.name, "Tracewinder");

  void* obj = nullptr;
  // `queryInterface` adds a reference, which the `f3->release()` at the end gives back.
  ASSERT_EQ(f->queryInterface(IPluginFactory3_iid, &obj), kResultOk);
  auto* f3 = static_cast<IPluginFactory3*>(obj);
  PClassInfo2 c2{};
  ASSERT_EQ(f3->getClassInfo2(0, &c2), kResultOk);
  EXPECT_STREQ(c2.subCategories, "Fx|Analyzer");
  EXPECT_EQ(c2.classFlags, 2u);
  EXPECT_EQ(c2.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(c2.vendor, "Velmor");
  EXPECT_STREQ(c2.version, "1.3.0");
  EXPECT_STREQ(c2.sdkVersion, "VST 3.6.14");

  // Refused indices leave the record as it was.
  for (int32 bad : {1, -1, 7}) {
    // A 0x5A fill makes any write visible: the first and last bytes must still hold it after a
    // refusal; 1 and 7 lie past the only class and -1 is negative.
    PClassInfo2 untouched;
    std::memset(static_cast<void*>(&untouched), 0x5A, sizeof untouched);
    EXPECT_EQ(f3->getClassInfo2(bad, &untouched), kInvalidArgument);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&untouched)[0], 0x5A);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&untouched)[sizeof untouched - 1], 0x5A);
    EXPECT_EQ(f3->getClassInfo(bad, &ci), kInvalidArgument);
    PClassInfoW w{};
    EXPECT_EQ(f3->getClassInfoUnicode(bad, &w), kInvalidArgument);
  }
  // Null output pointers are refused instead of written through.
  EXPECT_EQ(f3->getClassInfo2(0, nullptr), kInvalidArgument);
  EXPECT_EQ(f3->getFactoryInfo(nullptr), kInvalidArgument);

  PClassInfoW w;
  // The 0x5A fill shows any character left unwritten: "Tracewinder" has 11 characters, so index 11
  // is the terminator and index 12 being zero proves the rest was zeroed.
  std::memset(static_cast<void*>(&w), 0x5A, sizeof w);
  ASSERT_EQ(f3->getClassInfoUnicode(0, &w), kResultOk);
  EXPECT_EQ(host::to_utf8(w.name), "Tracewinder");
  EXPECT_EQ(w.name[11], 0);
  EXPECT_EQ(w.name[12], 0);  // zeroed beyond the terminator
  EXPECT_STREQ(w.category, "Audio Module Class");
  EXPECT_STREQ(w.subCategories, "Fx|Analyzer");
  EXPECT_EQ(host::to_utf8(w.vendor), "Velmor");
  EXPECT_EQ(host::to_utf8(w.version), "1.3.0");
  EXPECT_EQ(host::to_utf8(w.sdkVersion), "VST 3.6.14");
  EXPECT_EQ(f3->setHostContext(nullptr), kResultOk);
  f3->release();
}

TEST(Vst3Factory, FactoryObjectsAreIndependentAndCounted) {
  // Each call makes a new factory object; it starts with one reference, which `addRef` returning 2
  // confirms.
  IPluginFactory* a = vst3_module().new_factory();
  IPluginFactory* b = vst3_module().new_factory();
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  struct Case {
    const TUID& iid;
    tresult result;
  } cases[] = {{FUnknown_iid, kResultOk},        {IPluginFactory_iid, kResultOk},
               {IPluginFactory2_iid, kResultOk}, {IPluginFactory3_iid, kResultOk},
               {IComponent_iid, kNoInterface},   {IBStream_iid, kNoInterface}};
  for (const auto& c : cases) {
    // `obj` is preset to a non-null value so the test can see that a refusal writes null into it.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(a->queryInterface(c.iid, &obj), c.result);
    if (c.result == kResultOk) {
      EXPECT_EQ(obj, a);
      // Each successful query added a reference, which is released at once so the counts checked
      // below start from one.
      static_cast<FUnknown*>(obj)->release();
    } else {
      EXPECT_EQ(obj, nullptr);
    }
  }
  // The count goes 1 → 2 → 1 → 0, and `b` has its own count that drops to 0.
  EXPECT_EQ(a->addRef(), 2u);
  EXPECT_EQ(a->release(), 1u);
  EXPECT_EQ(a->release(), 0u);
  EXPECT_EQ(b->release(), 0u);
}

TEST(Vst3Factory, CreateInstanceRules) {
  IPluginFactory* f = vst3_module().factory();
  // The COM layout of the same GUID: the first three fields byte-swapped.
  char com_layout[16];
  const char* text = "TracewinderAAAAA";
  // First four bytes reversed, bytes 4–5 and 6–7 each swapped, last eight unchanged:
  // `com_layout[0]` is `text[3]`, 'c'.
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) com_layout[i] = text[order[i]];
  struct Case {
    const char* name;
    const void* cid;
    const TUID* iid;
    bool pass_obj;
    tresult result;
  } cases[] = {
      {"FUnknown", class_id(), &FUnknown_iid, true, kResultOk},
      {"IPluginBase", class_id(), &IPluginBase_iid, true, kResultOk},
      {"IComponent", class_id(), &IComponent_iid, true, kResultOk},
      {"IEditController", class_id(), &IEditController_iid, true, kResultOk},
      {"IAudioProcessor", class_id(), &IAudioProcessor_iid, true, kResultOk},
      {"IMidiMapping", class_id(), &IMidiMapping_iid, true, kResultOk},
      {"INoteExpressionController", class_id(), &INoteExpressionController_iid, true, kResultOk},
      {"IProcessContextRequirements", class_id(), &IProcessContextRequirements_iid, true,
       kResultOk},
      {"IUnitInfo", class_id(), &IUnitInfo_iid, true, kResultOk},
      {"foreign interface", class_id(), &IPluginFactory_iid, true, kNoInterface},
      {"COM layout id", com_layout, &IComponent_iid, true, kInvalidArgument},
      {"null class id", nullptr, &IComponent_iid, true, kInvalidArgument},
      {"null result", class_id(), &IComponent_iid, false, kInvalidArgument},
  };
  for (const auto& c : cases) {
    // The same non-null preset as above shows whether a refusal clears the output.
    void* obj = reinterpret_cast<void*>(1);
    const tresult r =
        f->createInstance(static_cast<FIDString>(c.cid), reinterpret_cast<FIDString>(*c.iid),
                          c.pass_obj ? &obj : nullptr);
    EXPECT_EQ(r, c.result) << c.name;
    // Without an output pointer there is nothing more to check.
    if (!c.pass_obj) continue;
    if (r == kResultOk) {
      ASSERT_NE(obj, nullptr) << c.name;
      // The host holds the only reference: releasing it destroys the instance.
      EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u) << c.name;
    } else if (r == kNoInterface) {
      // An unsupported interface clears `obj`; for kInvalidArgument the preset is not checked.
      EXPECT_EQ(obj, nullptr) << c.name;
    }
  }
}

TEST_F(Vst3Fixture, InstanceAnswersItsNineInterfaces) {
  IComponent* c = plugin->component;
  const TUID* ok[] = {&FUnknown_iid,
                      &IPluginBase_iid,
                      &IComponent_iid,
                      &IEditController_iid,
                      &IAudioProcessor_iid,
                      &IMidiMapping_iid,
                      &INoteExpressionController_iid,
                      &IProcessContextRequirements_iid,
                      &IUnitInfo_iid};
  for (const TUID* iid : ok) {
    void* obj = nullptr;
    EXPECT_EQ(c->queryInterface(*iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<FUnknown*>(obj)->release();
  }
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(c->queryInterface(IPluginFactory_iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);

  // The three ids that share the component interface give the same pointer.
  void* a = nullptr;
  void* b = nullptr;
  c->queryInterface(FUnknown_iid, &a);
  c->queryInterface(IPluginBase_iid, &b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, c);
  static_cast<FUnknown*>(a)->release();
  static_cast<FUnknown*>(b)->release();

  TUID cid{};
  // Component and controller are one object, so there is no separate controller class to name.
  EXPECT_EQ(c->getControllerClassId(cid), kNoInterface);

  // `obj` is reused: each query overwrites it, and each interface is released after its checks.
  c->queryInterface(IProcessContextRequirements_iid, &obj);
  auto* req = static_cast<IProcessContextRequirements*>(obj);
  // The whole requirement mask is compared at once, so any added or dropped flag fails.
  EXPECT_EQ(req->getProcessContextRequirements(), 0x4DCu);
  req->release();

  c->queryInterface(IMidiMapping_iid, &obj);
  auto* midi = static_cast<IMidiMapping*>(obj);
  ParamID pid = 0;
  // No MIDI controller is mapped, so the lookup answers kResultFalse.
  EXPECT_EQ(midi->getMidiControllerAssignment(0, 0, 7, pid), kResultFalse);
  midi->release();

  c->queryInterface(INoteExpressionController_iid, &obj);
  auto* notes = static_cast<INoteExpressionController*>(obj);
  EXPECT_EQ(notes->getNoteExpressionCount(0, 0), 0);
  NoteExpressionTypeInfo ninfo{};
  // With zero note expressions, index 0 is out of range.
  EXPECT_EQ(notes->getNoteExpressionInfo(0, 0, 0, ninfo), kInvalidArgument);
  String128 s{};
  NoteExpressionValue nv = 0;
  EXPECT_EQ(notes->getNoteExpressionStringByValue(0, 0, 0, 0.5, s), kResultFalse);
  EXPECT_EQ(notes->getNoteExpressionValueByString(0, 0, 0, s, nv), kResultFalse);
  notes->release();

  c->queryInterface(IUnitInfo_iid, &obj);
  auto* units = static_cast<IUnitInfo*>(obj);
  // Only the root unit exists, with no parent, and index 1 is refused.
  EXPECT_EQ(units->getUnitCount(), 1);
  UnitInfo u{};
  ASSERT_EQ(units->getUnitInfo(0, u), kResultOk);
  EXPECT_EQ(u.id, kRootUnitId);
  EXPECT_EQ(u.parentUnitId, kNoParentUnitId);
  EXPECT_EQ(units->getUnitInfo(1, u), kInvalidArgument);
  units->release();

  EXPECT_EQ(plugin->processor->canProcessSampleSize(kSample32), kResultOk);
  // Only 32-bit float processing is accepted.
  EXPECT_EQ(plugin->processor->canProcessSampleSize(kSample64), kResultFalse);
  EXPECT_EQ(plugin->processor->getLatencySamples(), 0u);
  EXPECT_EQ(plugin->processor->getTailSamples(), 0u);
  // Any other view name, and null, gives no view.
  EXPECT_EQ(plugin->controller->createView("other"), nullptr);
  EXPECT_EQ(plugin->controller->createView(nullptr), nullptr);
}

}  // namespace
}  // namespace tw::test
